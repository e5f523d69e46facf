#include "dbtranslator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Database files beyond this size are refused rather than read into memory.
constexpr qint64 kMaxDbFileSize = 16 * 1024 * 1024;

QString fileSuffix() { return QStringLiteral(".lang"); }

QString unescape(const QString& s) {
  QString out;
  out.reserve(s.size());
  for (int i = 0; i < s.size(); ++i) {
    QChar c = s.at(i);
    if (c == QLatin1Char('\\') && i + 1 < s.size()) {
      QChar e = s.at(i + 1);
      if (e == QLatin1Char('n')) {
        out += QLatin1Char('\n');
        ++i;
        continue;
      }
      if (e == QLatin1Char('t')) {
        out += QLatin1Char('\t');
        ++i;
        continue;
      }
      if (e == QLatin1Char('s')) {
        out += QLatin1Char(' ');
        ++i;
        continue;
      }
      if (e == QLatin1Char('\\')) {
        out += QLatin1Char('\\');
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

// Reads table `table` of one file; false when the file is unreadable or has
// no such table.
bool readTable(const QString& path, const QString& table, QHash<QString, QString>* texts) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxDbFileSize) return false;
  const QString content = QString::fromUtf8(f.readAll());
  bool inTable = false;
  bool found = false;
  QHash<QString, QString> result;
  for (QString line : content.split(QLatin1Char('\n'))) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')) || trimmed.startsWith(QLatin1Char(';'))) continue;
    if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
      inTable = trimmed.mid(1, trimmed.size() - 2).trimmed() == table;
      found = found || inTable;
      continue;
    }
    if (!inTable) continue;
    int eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0) continue;
    QString id = line.left(eq).trimmed();
    if (id.isEmpty()) continue;
    int start = eq + 1;
    while (start < line.size() && (line.at(start) == QLatin1Char(' ') || line.at(start) == QLatin1Char('\t'))) ++start;
    result.insert(id, unescape(line.mid(start)));
  }
  if (!found) return false;
  *texts = std::move(result);
  return true;
}

bool hasTable(const QString& path, const QString& table) {
  QHash<QString, QString> ignored;
  return readTable(path, table, &ignored);
}

}  // namespace

DBTranslator::DBTranslator(QObject* parent) : QTranslator(parent) {}

DBTranslator::~DBTranslator() = default;

QString DBTranslator::getCurrentLanguage() const { return m_language; }

void DBTranslator::empty() {
  m_texts.clear();
  m_language.clear();
}

void DBTranslator::setDbLanguagesPath(const QString& path) { m_path = path; }

QString DBTranslator::dbLanguagesPath() const { return m_path; }

bool DBTranslator::loadDBFile(const QString& db, const QString& table, const QString& code) {
  // Names come from the settings file and the database folder: keep them
  // from leaving the folder.
  if (db.isEmpty() || code.isEmpty() || db.contains(QLatin1Char('/')) || code.contains(QLatin1Char('/')) ||
      db.contains(QLatin1String("..")) || code.contains(QLatin1String("..")))
    return false;
  QDir dir(m_path);
  QString name = db + QLatin1Char('_') + code + fileSuffix();
  QString path = dir.filePath(name);
  if (!QFileInfo::exists(path)) {
    // The same name in another letter case, as on a file system that
    // ignores case.
    const QStringList entries = dir.entryList({db + QStringLiteral("_*") + fileSuffix()}, QDir::Files);
    for (const QString& e : entries) {
      if (e.compare(name, Qt::CaseInsensitive) == 0) {
        path = dir.filePath(e);
        break;
      }
    }
  }
  QHash<QString, QString> texts;
  if (!readTable(path, table, &texts)) return false;
  m_texts = std::move(texts);
  m_language = code;
  return true;
}

QMap<QString, QString> DBTranslator::getLanguages(const QString& db, const QString& table) const {
  QMap<QString, QString> languages;
  if (db.isEmpty() || db.contains(QLatin1Char('/'))) return languages;
  QDir dir(m_path);
  const QString prefix = db + QLatin1Char('_');
  const QStringList entries = dir.entryList({prefix + QStringLiteral("*") + fileSuffix()}, QDir::Files, QDir::Name);
  for (const QString& e : entries) {
    QString code = e.mid(prefix.size(), e.size() - prefix.size() - fileSuffix().size());
    if (code.isEmpty() || !hasTable(dir.filePath(e), table)) continue;
    languages.insert(code, code);
  }
  return languages;
}

QString DBTranslator::translate(const char* context, const char* sourceText, const char* disambiguation,
                                int n) const {
  Q_UNUSED(context)
  Q_UNUSED(disambiguation)
  Q_UNUSED(n)
  if (sourceText == nullptr) return QString();
  auto it = m_texts.constFind(QString::fromUtf8(sourceText));
  return it == m_texts.constEnd() ? QString() : *it;
}

bool DBTranslator::isEmpty() const { return m_texts.isEmpty(); }

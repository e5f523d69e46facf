/*
 * Loads one table of a language database from a .qm file or a .lang file and answers translate()
 * from it, ignoring the context. loadDBFile looks for a .qm file first and only without one reads
 * the .lang file; a successful load replaces the other source, so at most one of m_qm and m_texts
 * is in use. getLanguages scans the same folder with the same preference. translate() can also
 * record the text ids it found no text for, in a set held under a mutex.
 */
#include "dbtranslator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

namespace {

// Database files beyond this size are refused rather than read into memory.
constexpr qint64 kMaxDbFileSize = 16 * 1024 * 1024;

QString langSuffix() { return QStringLiteral(".lang"); }
QString qmSuffix() { return QStringLiteral(".qm"); }

// The id every language's file holds in each of its tables.
const char* const kLanguageNameId = "ST_LANGNAME";

// Needs "XT_" or "ST_" and at least one more character, so "ST_" alone is not a text id.
bool looksLikeTextId(const char* s) {
  return (s[0] == 'X' || s[0] == 'S') && s[1] == 'T' && s[2] == '_' && s[3] != '\0';
}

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
  // Oversized files are refused before anything is read.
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
      // found stays true once the table has appeared, so a table with no lines still counts as
      // present; lines under a later header of the same name are added too, later ids overwriting
      // earlier ones.
      inTable = trimmed.mid(1, trimmed.size() - 2).trimmed() == table;
      found = found || inTable;
      continue;
    }
    if (!inTable) continue;
    // The untrimmed line is searched, so a line starting with '=' is skipped; the id is trimmed,
    // and the text keeps trailing blanks but loses leading blanks and tabs.
    int eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0) continue;
    QString id = line.left(eq).trimmed();
    if (id.isEmpty()) continue;
    int start = eq + 1;
    while (start < line.size() && (line.at(start) == QLatin1Char(' ') || line.at(start) == QLatin1Char('\t'))) ++start;
    result.insert(id, unescape(line.mid(start)));
  }
  // texts is written only on success, so a failed read leaves the caller's hash untouched.
  if (!found) return false;
  *texts = std::move(result);
  return true;
}

bool hasTable(const QString& path, const QString& table) {
  QHash<QString, QString> ignored;
  return readTable(path, table, &ignored);
}

// Loads a compiled Qt translation file that has table `table`.
std::unique_ptr<QTranslator> readQm(const QString& path, const QString& table) {
  QFileInfo info(path);
  if (!info.isFile() || info.size() > kMaxDbFileSize) return nullptr;
  auto qm = std::make_unique<QTranslator>();
  if (!qm->load(path)) return nullptr;
  // A .qm file counts only when it translates ST_LANGNAME in the context named by table.
  if (qm->translate(table.toUtf8().constData(), kLanguageNameId).isNull()) return nullptr;
  return qm;
}

// The file of database db for language code with the given suffix: the exact
// name, else the same name in another letter case (as on a file system that
// ignores case); empty when there is none.
QString findFile(const QDir& dir, const QString& db, const QString& code, const QString& suffix) {
  const QString name = db + QLatin1Char('_') + code + suffix;
  // Exact name first; only then are the db_*suffix entries compared ignoring case.
  if (QFileInfo(dir.filePath(name)).isFile()) return dir.filePath(name);
  const QStringList entries = dir.entryList({db + QStringLiteral("_*") + suffix}, QDir::Files);
  for (const QString& e : entries) {
    if (e.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(e);
  }
  return QString();
}

}  // namespace

DBTranslator::DBTranslator(QObject* parent) : QTranslator(parent) {}

DBTranslator::~DBTranslator() = default;

QString DBTranslator::getCurrentLanguage() const { return m_language; }

void DBTranslator::empty() {
  m_texts.clear();
  m_qm.reset();
  m_table.clear();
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
  const QDir dir(m_path);
  const QString qmPath = findFile(dir, db, code, qmSuffix());
  // A .qm file that exists but fails readQm makes the load fail without falling back to the .lang
  // file.
  if (!qmPath.isEmpty()) {
    std::unique_ptr<QTranslator> qm = readQm(qmPath, table);
    if (!qm) return false;
    m_qm = std::move(qm);
    m_texts.clear();
    m_table = table;
    m_language = code;
    return true;
  }
  const QString langPath = findFile(dir, db, code, langSuffix());
  QHash<QString, QString> texts;
  // Every member is changed only after the new table was read, so on failure the old translation
  // stays in use.
  if (langPath.isEmpty() || !readTable(langPath, table, &texts)) return false;
  m_qm.reset();
  m_texts = std::move(texts);
  m_table = table;
  m_language = code;
  return true;
}

QMap<QString, QString> DBTranslator::getLanguages(const QString& db, const QString& table) const {
  QMap<QString, QString> languages;
  if (db.isEmpty() || db.contains(QLatin1Char('/'))) return languages;
  const QDir dir(m_path);
  const QString prefix = db + QLatin1Char('_');
  // .qm files are scanned first; a code already listed from a .qm file is skipped in the .lang
  // pass by the contains check.
  for (const QString& suffix : {qmSuffix(), langSuffix()}) {
    const QStringList entries = dir.entryList({prefix + QStringLiteral("*") + suffix}, QDir::Files, QDir::Name);
    for (const QString& e : entries) {
      // The code is the name between prefix and suffix: for db "help" and "help_de.lang", prefix 5
      // and suffix 5 characters leave "de".
      const QString code = e.mid(prefix.size(), e.size() - prefix.size() - suffix.size());
      if (code.isEmpty() || languages.contains(code)) continue;
      const QString path = dir.filePath(e);
      if (suffix == qmSuffix()) {
        if (readQm(path, table)) languages.insert(code, code);
        continue;
      }
      // A .qm file of the language hides its .lang file, as in loadDBFile.
      if (findFile(dir, db, code, qmSuffix()).isEmpty() && hasTable(path, table)) languages.insert(code, code);
    }
  }
  return languages;
}

QString DBTranslator::translate(const char* context, const char* sourceText, const char* disambiguation,
                                int n) const {
  Q_UNUSED(context)
  Q_UNUSED(disambiguation)
  Q_UNUSED(n)
  if (sourceText == nullptr) return QString();
  QString text;
  if (m_qm) {
    // The loaded table name serves as the .qm context; the caller's context is ignored.
    text = m_qm->translate(m_table.toUtf8().constData(), sourceText);
  } else {
    auto it = m_texts.constFind(QString::fromUtf8(sourceText));
    if (it != m_texts.constEnd()) text = *it;
  }
  // Only strings shaped like text ids are recorded, so other source texts asked of this translator
  // do not fill the set.
  if (text.isNull() && m_recordMissing && looksLikeTextId(sourceText)) {
    QMutexLocker lock(&m_missingLock);
    m_missing.insert(QString::fromUtf8(sourceText));
  }
  return text;
}

bool DBTranslator::isEmpty() const { return !m_qm && m_texts.isEmpty(); }

void DBTranslator::setRecordMissing(bool on) {
  QMutexLocker lock(&m_missingLock);
  m_recordMissing = on;
  // The set is cleared whether recording is switched on or off.
  m_missing.clear();
}

QStringList DBTranslator::missingIds() const {
  QMutexLocker lock(&m_missingLock);
  // A sorted copy, so callers get a stable order.
  QStringList ids = m_missing.values();
  ids.sort();
  return ids;
}

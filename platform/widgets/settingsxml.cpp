#include "settingsxml.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QVector>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtDebug>
#include <map>
#include <mutex>
#include <utility>

namespace {

struct Entries {
  QVector<std::pair<QString, QVariant>> items;  // file order
  QHash<QString, int> index;                     // key -> position in items

  void set(const QString& key, const QVariant& v) {
    auto it = index.find(key);
    if (it == index.end()) {
      index.insert(key, items.size());
      items.push_back({key, v});
    } else {
      items[*it].second = v;
    }
  }
  bool remove(const QString& key) {
    auto it = index.find(key);
    if (it == index.end()) return false;
    items.remove(*it);
    index.clear();
    for (int i = 0; i < items.size(); ++i) index.insert(items[i].first, i);
    return true;
  }
  const QVariant* find(const QString& key) const {
    auto it = index.find(key);
    return it == index.end() ? nullptr : &items[*it].second;
  }
};

// What one process knows of one file: the bytes last seen and their parse.
// A read compares the file's bytes with the cached ones and parses only
// when they differ, so changes by other processes are always seen.
struct CachedFile {
  bool exists = false;
  QByteArray raw;
  Entries entries;
};

std::mutex g_mutex;
std::map<QString, CachedFile> g_cache;

bool xmlSafe(const QString& s) {
  for (QChar c : s) {
    ushort u = c.unicode();
    if (u < 0x20 && u != '\t' && u != '\n') return false;
    if (u == '\r' || u == 0xFFFE || u == 0xFFFF) return false;
  }
  return true;
}

QString typeName(const QVariant& v, QString* text) {
  switch (v.userType()) {
    case QMetaType::Bool:
      *text = v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
      return QStringLiteral("bool");
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
      *text = QString::number(v.toInt());
      return QStringLiteral("int");
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
      *text = QString::number(v.toUInt());
      return QStringLiteral("uint");
    case QMetaType::LongLong:
    case QMetaType::Long:
      *text = QString::number(v.toLongLong());
      return QStringLiteral("longlong");
    case QMetaType::ULongLong:
    case QMetaType::ULong:
      *text = QString::number(v.toULongLong());
      return QStringLiteral("ulonglong");
    case QMetaType::Double:
    case QMetaType::Float:
      *text = QString::number(v.toDouble(), 'g', 17);
      return QStringLiteral("double");
    default:
      break;
  }
  QString s = v.toString();
  if (xmlSafe(s)) {
    *text = s;
    return QStringLiteral("string");
  }
  // Control characters cannot stand in XML 1.0 text: keep such a text
  // as base64 of its UTF-8 bytes.
  *text = QString::fromLatin1(s.toUtf8().toBase64());
  return QStringLiteral("string64");
}

QVariant fromText(const QStringRef& type, const QString& text) {
  bool ok = false;
  if (type == QLatin1String("int")) {
    int v = text.toInt(&ok);
    return ok ? QVariant(v) : QVariant(text);
  }
  if (type == QLatin1String("uint")) {
    uint v = text.toUInt(&ok);
    return ok ? QVariant(v) : QVariant(text);
  }
  if (type == QLatin1String("bool")) return QVariant(text.trimmed() == QLatin1String("true"));
  if (type == QLatin1String("longlong")) {
    qlonglong v = text.toLongLong(&ok);
    return ok ? QVariant(v) : QVariant(text);
  }
  if (type == QLatin1String("ulonglong")) {
    qulonglong v = text.toULongLong(&ok);
    return ok ? QVariant(v) : QVariant(text);
  }
  if (type == QLatin1String("double")) {
    double v = text.toDouble(&ok);
    return ok ? QVariant(v) : QVariant(text);
  }
  if (type == QLatin1String("string64")) return QVariant(QString::fromUtf8(QByteArray::fromBase64(text.toLatin1())));
  return QVariant(text);
}

Entries parse(const QByteArray& raw, const QString& path) {
  Entries e;
  if (raw.isEmpty()) return e;
  QXmlStreamReader xml(raw);
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && xml.name() == QLatin1String("entry")) {
      QXmlStreamAttributes a = xml.attributes();
      if (!a.hasAttribute(QLatin1String("key"))) continue;
      QString key = a.value(QLatin1String("key")).toString();
      QString type = a.value(QLatin1String("type")).toString();
      QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
      if (xml.hasError()) break;
      e.set(key, fromText(QStringRef(&type), text));
    }
  }
  if (xml.hasError()) {
    // Keep what was readable before the damage rather than losing all.
    qWarning("settings file %s is damaged at line %lld: %s", qPrintable(path),
             static_cast<long long>(xml.lineNumber()), qPrintable(xml.errorString()));
  }
  return e;
}

QByteArray serialise(const Entries& e) {
  QByteArray out;
  QXmlStreamWriter xml(&out);
  xml.setAutoFormatting(true);
  xml.setAutoFormattingIndent(2);
  xml.writeStartDocument();
  xml.writeStartElement(QStringLiteral("settings"));
  xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
  for (const auto& kv : e.items) {
    QString text;
    QString type = typeName(kv.second, &text);
    xml.writeStartElement(QStringLiteral("entry"));
    xml.writeAttribute(QStringLiteral("key"), kv.first);
    xml.writeAttribute(QStringLiteral("type"), type);
    xml.writeCharacters(text);
    xml.writeEndElement();
  }
  xml.writeEndElement();
  xml.writeEndDocument();
  return out;
}

// Brings the cache of one path up to date with the file. Caller holds g_mutex.
CachedFile& refresh(const QString& path) {
  CachedFile& c = g_cache[path];
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    if (c.exists || !c.entries.items.isEmpty()) c = CachedFile();
    return c;
  }
  QByteArray raw = f.readAll();
  if (!c.exists || raw != c.raw) {
    c.exists = true;
    c.entries = parse(raw, path);
    c.raw = std::move(raw);
  }
  return c;
}

// Serialises writers of every process: an exclusive flock on the folder
// that holds the file (no lock file of our own is left behind).
class FolderLock {
 public:
  explicit FolderLock(const QString& dir) {
    fd_ = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ >= 0) {
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

// Applies one change to the file under the locks and writes it through.
template <typename Change>
bool modify(const QString& path, Change change) {
  if (path.isEmpty()) return false;
  std::lock_guard<std::mutex> guard(g_mutex);
  QString dir = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(dir)) return false;
  FolderLock lock(dir);
  CachedFile& c = refresh(path);
  // A file that exists but cannot be read is not replaced by one that
  // would hold only the new key.
  if (!c.exists && ::access(QFile::encodeName(path).constData(), F_OK) == 0) return false;
  Entries next = c.entries;
  if (!change(next)) return true;  // nothing to change
  QByteArray raw = serialise(next);
  if (c.exists && raw == c.raw) return true;
  QSaveFile out(path);
  // Write into a temporary file beside the target and rename it over, so a
  // reader never sees a half-written file and a crash keeps the old one.
  out.setDirectWriteFallback(false);
  if (!out.open(QIODevice::WriteOnly)) return false;
  if (out.write(raw) != raw.size()) {
    out.cancelWriting();
    return false;
  }
  if (!out.commit()) return false;
  c.exists = true;
  c.raw = std::move(raw);
  c.entries = std::move(next);
  return true;
}

}  // namespace

SettingsXml::SettingsXml(const QString& path) : m_path(path) {}

SettingsXml::~SettingsXml() = default;

QVariant SettingsXml::value(const QString& key) const {
  if (m_path.isEmpty()) return QVariant();
  std::lock_guard<std::mutex> guard(g_mutex);
  const QVariant* v = refresh(m_path).entries.find(key);
  return v ? *v : QVariant();
}

bool SettingsXml::contains(const QString& key) const {
  if (m_path.isEmpty()) return false;
  std::lock_guard<std::mutex> guard(g_mutex);
  return refresh(m_path).entries.find(key) != nullptr;
}

QStringList SettingsXml::allKeys() const {
  QStringList keys;
  if (m_path.isEmpty()) return keys;
  std::lock_guard<std::mutex> guard(g_mutex);
  for (const auto& kv : refresh(m_path).entries.items) keys << kv.first;
  return keys;
}

bool SettingsXml::setValue(const QString& key, const QVariant& value) {
  if (!value.isValid()) return remove(key);
  if (!xmlSafe(key)) return false;
  return modify(m_path, [&](Entries& e) {
    const QVariant* old = e.find(key);
    if (old && old->userType() == value.userType() && *old == value) return false;
    e.set(key, value);
    return true;
  });
}

bool SettingsXml::remove(const QString& key) {
  return modify(m_path, [&](Entries& e) { return e.remove(key); });
}

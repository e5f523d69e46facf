#include "settingsxml.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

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

// A settings file holds a few hundred entries two levels deep: anything
// far beyond is not one, and is refused rather than read (a file nested
// hundreds of thousands of levels deep, or of hundreds of megabytes, must
// not take the program down at every start).
constexpr qint64 kMaxFileBytes = 8 * 1024 * 1024;
constexpr int kMaxDepth = 64;

// What identifies one state of the file on disk: a write by rename gives a
// new inode, a change in place a new modification or change time.
struct FileStamp {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  timespec ctime{};

  static FileStamp of(const struct stat& st) {
    FileStamp f;
    f.exists = true;
    f.dev = st.st_dev;
    f.ino = st.st_ino;
    f.size = st.st_size;
    f.mtime = st.st_mtim;
    f.ctime = st.st_ctim;
    return f;
  }
  bool operator==(const FileStamp& o) const {
    return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

// What one process knows of one file: its state on disk when last read,
// its bytes and their parse. A read looks at the file's state only, and
// reads and parses the file again only when that changed, so changes by
// other processes are seen without reading the whole file for every value.
struct CachedFile {
  bool known = false;   // read at least once
  FileStamp stamp;      // state of the file when read (exists false: no file)
  bool regular = true;  // a regular file (or none) at the path
  QByteArray raw;
  Entries entries;
  // Why the file could not be read as it stands (empty: read whole, or
  // there is none): damaged, nested too deeply, too large or unreadable.
  QString problem;
};

std::mutex g_mutex;
std::map<QString, CachedFile> g_cache;
std::atomic<quint64> g_reads{0};
QStringList g_keptAside;  // under g_mutex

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

// Reads the entries of a file's bytes, without recursion: an element's
// text is gathered while the depth is counted, and a file nested deeper
// than any settings file is refused. *problem gets why the bytes could not
// be read whole (empty when they could); what was readable before is kept.
Entries parse(const QByteArray& raw, QString* problem) {
  Entries e;
  problem->clear();
  if (raw.isEmpty()) return e;
  QXmlStreamReader xml(raw);
  int depth = 0;
  int entryDepth = 0;  // depth of the entry being read, 0 when none
  QString key, type, text;
  while (!xml.atEnd()) {
    switch (xml.readNext()) {
      case QXmlStreamReader::StartElement:
        if (++depth > kMaxDepth) {
          xml.raiseError(QStringLiteral("elements nested more than %1 levels deep").arg(kMaxDepth));
          break;
        }
        if (entryDepth == 0 && xml.name() == QLatin1String("entry")) {
          const QXmlStreamAttributes a = xml.attributes();
          if (!a.hasAttribute(QLatin1String("key"))) break;
          entryDepth = depth;
          key = a.value(QLatin1String("key")).toString();
          type = a.value(QLatin1String("type")).toString();
          text.clear();
        }
        break;
      case QXmlStreamReader::Characters:
      case QXmlStreamReader::EntityReference:
        if (entryDepth != 0) text += xml.text();
        break;
      case QXmlStreamReader::EndElement:
        if (entryDepth != 0 && depth == entryDepth) {
          e.set(key, fromText(QStringRef(&type), text));
          entryDepth = 0;
        }
        --depth;
        break;
      default:
        break;
    }
  }
  if (xml.hasError()) {
    *problem = QStringLiteral("damaged at line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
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

QString errnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// Reads the file of a path into c, with the state of what was read.
void readFile(const QString& path, CachedFile& c) {
  c.known = true;
  c.raw.clear();
  c.entries = Entries();
  c.problem.clear();
  c.regular = true;
  const QByteArray name = QFile::encodeName(path);
  // Not blocking: a pipe or device at the path must not hang the program.
  int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const int err = errno;
    struct stat st {};
    if (err == ENOENT && ::lstat(name.constData(), &st) != 0) {
      c.stamp = FileStamp();  // no file: nothing to read, nothing wrong
      return;
    }
    c.stamp = ::stat(name.constData(), &st) == 0 ? FileStamp::of(st) : FileStamp();
    c.stamp.exists = true;
    c.regular = ::stat(name.constData(), &st) == 0 && S_ISREG(st.st_mode);
    c.problem = QStringLiteral("cannot be read: %1").arg(errnoText(err));
    return;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    c.stamp = FileStamp();
    c.stamp.exists = true;
    c.problem = QStringLiteral("cannot be read: %1").arg(errnoText(err));
    return;
  }
  c.stamp = FileStamp::of(st);
  c.regular = S_ISREG(st.st_mode);
  g_reads.fetch_add(1);
  if (!c.regular) {
    ::close(fd);
    c.problem = QStringLiteral("is not a file");
    return;
  }
  if (st.st_size > kMaxFileBytes) {
    ::close(fd);
    c.problem = QStringLiteral("too large (%1 bytes; a settings file holds at most %2)").arg(st.st_size).arg(kMaxFileBytes);
    return;
  }
  QByteArray raw;
  raw.resize(static_cast<int>(st.st_size));
  qint64 got = 0;
  int err = EIO;  // a file that ends early
  while (got < raw.size()) {
    const ssize_t n = ::read(fd, raw.data() + got, static_cast<size_t>(raw.size() - got));
    if (n > 0) {
      got += n;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      if (n < 0) err = errno;
      break;
    }
  }
  ::close(fd);
  if (got < raw.size()) {
    c.problem = QStringLiteral("cannot be read: %1").arg(errnoText(err));
    return;
  }
  c.entries = parse(raw, &c.problem);
  c.raw = std::move(raw);
}

// Brings the cache of one path up to date with the file: read again only
// when its state on disk changed. Caller holds g_mutex.
CachedFile& refresh(const QString& path) {
  CachedFile& c = g_cache[path];
  struct stat st {};
  FileStamp now;
  if (::stat(QFile::encodeName(path).constData(), &st) == 0) now = FileStamp::of(st);
  if (c.known && now == c.stamp && now.exists) return c;
  if (c.known && !now.exists && !c.stamp.exists && c.problem.isEmpty()) return c;
  readFile(path, c);
  if (!c.problem.isEmpty())
    qWarning("settings file %s %s", qPrintable(path), qPrintable(c.problem));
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

// A free name beside the file for keeping an unreadable file aside.
QString asideName(const QString& path) {
  QString name = path + QStringLiteral(".damaged");
  for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
    name = path + QStringLiteral(".damaged-%1").arg(n);
  return name;
}

// A file that exists but could not be read whole is never written over:
// it is kept aside under another name first (a path that holds no regular
// file is left alone, and no write happens). Caller holds both locks.
bool keepAside(const QString& path, CachedFile& c, QString* keptAs) {
  if (!c.regular) return false;
  const QString aside = asideName(path);
  if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0) {
    qWarning("settings file %s %s and cannot be kept aside: %s", qPrintable(path), qPrintable(c.problem),
             std::strerror(errno));
    return false;
  }
  qWarning("settings file %s %s: kept as %s", qPrintable(path), qPrintable(c.problem), qPrintable(aside));
  g_keptAside << QStringLiteral("%1 %2; kept as %3").arg(path, c.problem, aside);
  if (keptAs != nullptr) *keptAs = aside;
  c.stamp = FileStamp();
  c.raw.clear();
  c.problem.clear();
  return true;
}

// Writes the entries as the file: into a temporary file beside it, owner
// only (it holds the access-code hashes), renamed over the old one, so a
// reader never sees a half-written file and a crash keeps the old one.
bool writeFile(const QString& path, const Entries& next, CachedFile& c) {
  QByteArray raw = serialise(next);
  QSaveFile out(path);
  out.setDirectWriteFallback(false);
  if (!out.open(QIODevice::WriteOnly)) return false;
  if (::fchmod(out.handle(), S_IRUSR | S_IWUSR) != 0 || out.write(raw) != raw.size()) {
    out.cancelWriting();
    return false;
  }
  if (!out.commit()) return false;
  struct stat st {};
  c.known = ::stat(QFile::encodeName(path).constData(), &st) == 0;
  c.stamp = c.known ? FileStamp::of(st) : FileStamp();
  c.regular = true;
  c.raw = std::move(raw);
  c.entries = next;
  c.problem.clear();
  return true;
}

// Applies one change to the file under the locks and writes it through.
template <typename Change>
bool modify(const QString& path, Change change) {
  if (path.isEmpty()) return false;
  std::lock_guard<std::mutex> guard(g_mutex);
  QString dir = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(dir)) return false;
  FolderLock lock(dir);
  CachedFile& c = refresh(path);
  Entries next = c.entries;
  if (!change(next)) return true;  // nothing to change
  if (!c.problem.isEmpty() && !keepAside(path, c, nullptr)) return false;
  if (c.stamp.exists && serialise(next) == c.raw) return true;
  return writeFile(path, next, c);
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

QString SettingsXml::problem() const {
  if (m_path.isEmpty()) return QString();
  std::lock_guard<std::mutex> guard(g_mutex);
  return refresh(m_path).problem;
}

bool SettingsXml::keepAsideIfUnreadable(QString* keptAs, QString* why) {
  if (m_path.isEmpty()) return false;
  std::lock_guard<std::mutex> guard(g_mutex);
  const QString dir = QFileInfo(m_path).absolutePath();
  FolderLock lock(dir);
  CachedFile& c = refresh(m_path);
  if (c.problem.isEmpty()) return false;
  if (why != nullptr) *why = c.problem;
  const Entries readable = c.entries;
  if (!keepAside(m_path, c, keptAs)) return false;
  // What could be read goes on as the new file.
  if (!readable.items.isEmpty()) writeFile(m_path, readable, c);
  return true;
}

QStringList SettingsXml::takeKeptAside() {
  std::lock_guard<std::mutex> guard(g_mutex);
  QStringList out;
  out.swap(g_keptAside);
  return out;
}

quint64 SettingsXml::fileReads() { return g_reads.load(); }

/*
 * File-system helpers for the maintenance pages: walking, sizing and removing folder trees,
 * converting text for wide-character calls, dating files from calendar records, and writes,
 * renames, removals and folder creation that flush each file and then its folder so the result
 * survives a power loss. The durable operations go through folderSync and durableReport, and
 * consult three test hooks held in function-local statics: an observer told of each finished step,
 * a fault that fails a folder flush, and one that makes a path immutable. fileWriteDurable writes
 * to path + ".new", flushes it, renames it over path and then flushes the folder.
 */
#include "r7zzfileutils.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include <QDir>
#include <QFile>

namespace {

// Both tree walkers rely on this order, and on hidden and system entries being listed while "."
// and ".." never are.
QFileInfoList listEntries(const QString& path) {
  QDir dir(path);
  return dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                           QDir::DirsFirst | QDir::Name);
}

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1..12, which fileTimeFromRecord checks before calling; for example, 2000 is a leap
// year (divisible by 400) and 1900 is not.
int daysInMonth(int y, int m) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return (m == 2 && isLeapYear(y)) ? 29 : days[m - 1];
}

}  // namespace

bool dirRemoveRecursive(const QString& path) {
  QFileInfo top(path);
  if (top.isSymLink()) return QFile::remove(path);  // the link only, never its target
  if (!top.isDir()) return true;
  for (const QFileInfo& e : listEntries(path)) {
    bool ok;
    if (e.isDir() && !e.isSymLink())
      ok = dirRemoveRecursive(e.absoluteFilePath());
    else
      ok = QFile::remove(e.absoluteFilePath());
    if (!ok) return false;
  }
  // The folder is empty only if every entry went, so rmdir fails when anything is left in it.
  return QDir().rmdir(path);
}

qint64 dirSizeGet(const QString& path, QList<QFileInfo>& files) {
  QFileInfo top(path);
  if (!top.isDir()) return 0;
  qint64 total = 0;
  for (const QFileInfo& e : listEntries(path)) {
    // isDir follows links, so a link to a folder lands here and is neither walked nor counted.
    if (e.isDir()) {
      if (!e.isSymLink()) total += dirSizeGet(e.absoluteFilePath(), files);
    } else if (e.isFile()) {
      files.append(e);
      total += e.size();
    }
  }
  return total;
}

qint64 dirSizeGet(const QString& path, QList<QFileInfo>* files) {
  // With no list given, the names are collected into a throwaway list.
  QList<QFileInfo> ignored;
  return dirSizeGet(path, files != nullptr ? *files : ignored);
}

wchar_t* qStringToWide(const QString& text) {
  wchar_t* wide = new wchar_t[static_cast<size_t>(text.size()) + 1];
  // n can be less than size() when surrogate pairs merge into one code point, so the terminator
  // goes at n, not at size().
  int n = text.toWCharArray(wide);
  wide[n] = L'\0';
  return wide;
}

bool fileTimeFromRecord(const FileStampRecord* record, struct timespec* out) {
  if (record == nullptr || out == nullptr) return false;
  // Only the low 16 bits count, read unsigned: 67560 (0x107E8) gives 2024, and -1 gives 65535,
  // which is rejected.
  const int year = static_cast<int>(static_cast<uint16_t>(record->year & 0xFFFF));
  // The range of calendar times that file times can hold.
  if (year < 1601 || year > 30827) return false;
  if (record->month < 1 || record->month > 12) return false;
  if (record->day < 1 || record->day > daysInMonth(year, record->month)) return false;
  if (record->hour > 23 || record->minute > 59 || record->second > 59) return false;
  struct tm tm {};
  tm.tm_year = year - 1900;
  tm.tm_mon = record->month - 1;
  tm.tm_mday = record->day;
  tm.tm_hour = record->hour;
  tm.tm_min = record->minute;
  tm.tm_sec = record->second;
  // timegm reads the fields as UTC; they are already validated, so nothing is normalised.
  out->tv_sec = timegm(&tm);
  out->tv_nsec = 0;
  return true;
}

bool fileTimesSet(const wchar_t* path, const FileStampRecord* creation, const FileStampRecord* lastAccess,
                  const FileStampRecord* lastWrite) {
  if (path == nullptr) return false;
  const QByteArray name = QFile::encodeName(QString::fromWCharArray(path));
  if (name.isEmpty()) return false;
  int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct timespec created {};
  struct timespec times[2];
  // UTIME_OMIT leaves the access or write time alone when its record is null.
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1] = times[0];
  // The creation record is converted only to validate it; the result is never applied.
  bool ok = (creation == nullptr || fileTimeFromRecord(creation, &created)) &&
            (lastAccess == nullptr || fileTimeFromRecord(lastAccess, &times[0])) &&
            (lastWrite == nullptr || fileTimeFromRecord(lastWrite, &times[1]));
  // When only a creation record is given, the file is opened but its times are not touched.
  if (ok && (lastAccess != nullptr || lastWrite != nullptr)) ok = ::futimens(fd, times) == 0;
  ::close(fd);
  return ok;
}

namespace {

DurableObserver& durableObserver() {
  static DurableObserver observer;
  return observer;
}

DurableFault& durableFault() {
  static DurableFault fault;
  return fault;
}

ImmutableFault& immutableFault() {
  static ImmutableFault fault;
  return fault;
}

// The path is one the test made immutable: errno is set as the system sets
// it for such a file.
bool immutable(const QString& path) {
  // The fault is asked with the absolute path, whatever form the caller used.
  if (!immutableFault() || !immutableFault()(QFileInfo(path).absoluteFilePath())) return false;
  errno = EPERM;
  return true;
}

void durableReport(DurableStep step, const QString& path) {
  if (durableObserver()) durableObserver()(step, path);
}

// Flushes the folder that holds path, so that path's name in it is on the
// disk.
bool folderSync(const QString& path) {
  const QString folder = QFileInfo(path).absolutePath();
  const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  bool ok = ::fsync(dir) == 0;
  ::close(dir);
  // The real fsync has already run; the fault only turns its success into EIO, and nothing is
  // reported.
  if (ok && durableFault() && durableFault()(DurableStep::FolderSynced, folder)) {
    errno = EIO;
    ok = false;
  }
  if (ok) durableReport(DurableStep::FolderSynced, folder);
  return ok;
}

}  // namespace

void durableObserverSet(DurableObserver observer) { durableObserver() = std::move(observer); }

void durableFaultSet(DurableFault fault) { durableFault() = std::move(fault); }

void immutableFaultSet(ImmutableFault fault) { immutableFault() = std::move(fault); }

bool fileRemoveDurable(const QString& path) {
  if (QFileInfo::exists(path) && immutable(path)) return false;
  // A name that is already gone still has its folder flushed.
  if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) return false;
  return folderSync(path);
}

bool fileWriteDurable(const QString& path, const QByteArray& data, qint64 mtime) {
  return fileWriteDurable(path, data, mtime, nullptr);
}

bool fileWriteDurable(const QString& path, const QByteArray& data, qint64 mtime, QString* error) {
  const QByteArray target = QFile::encodeName(path);
  const QByteArray temp = target + ".new";
  // The first step that failed tells why, in the system's words.
  int failure = 0;
  auto fail = [&] {
    // Only the first failure is kept; errno is cleared beforehand so a stale value is not blamed,
    // and a step that left it at 0 reports EIO.
    if (failure == 0) failure = errno != 0 ? errno : EIO;
    return false;
  };
  errno = 0;
  const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = fd >= 0 || fail();
  for (qint64 done = 0; ok && done < data.size();) {
    const ssize_t n = ::write(fd, data.constData() + done, static_cast<size_t>(data.size() - done));
    if (n < 0 && errno == EINTR) continue;
    // A write that returns 0 counts as a failure and would otherwise loop forever.
    ok = n > 0 || fail();
    if (ok) done += n;
  }
  // A negative mtime leaves the time the write gave the file.
  if (ok && mtime >= 0) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(mtime);
    times[1].tv_nsec = 0;
    ok = ::futimens(fd, times) == 0 || fail();
  }
  if (ok) ok = ::fsync(fd) == 0 || fail();
  if (fd >= 0 && ::close(fd) != 0 && ok) ok = fail();
  if (ok) durableReport(DurableStep::FileSynced, path);
  // The rename comes only after the fsync, so path never names partly written bytes.
  if (ok)
    ok = (!(QFileInfo::exists(path) && immutable(path)) && ::rename(temp.constData(), target.constData()) == 0) ||
         fail();
  if (ok) {
    durableReport(DurableStep::Renamed, path);
    ok = folderSync(path) || fail();
    if (ok) return true;
  } else if (fd >= 0) {
    ::unlink(temp.constData());
  }
  if (error != nullptr) *error = QString::fromLocal8Bit(std::strerror(failure));
  return false;
}

bool dirMakeDurable(const QString& path, const QString& base) {
  const QString target = QFileInfo(path).absoluteFilePath();
  const QString top = base.isEmpty() ? QString() : QFileInfo(base).absoluteFilePath();
  // Within base, a level that is there is flushed into its parent all the
  // same: whoever made it may not have.
  const bool within = !top.isEmpty() && (target == top || target.startsWith(top + QLatin1Char('/')));
  // A folder outside base that already exists is taken as already on the disk.
  if (QFileInfo(target).isDir() && !within) return true;
  const QString parent = QFileInfo(target).absolutePath();
  // At the root a path is its own parent, which ends the recursion.
  if (parent == target) return QFileInfo(target).isDir();
  // Parents are made first, from the root down; once target is top, base is dropped, so levels
  // above base are only made if missing.
  if (!dirMakeDurable(parent, target == top ? QString() : base)) return false;
  if (::mkdir(QFile::encodeName(target).constData(), 0755) != 0 && errno != EEXIST) return false;
  // Flushing target's parent records target's name in it.
  return QFileInfo(target).isDir() && folderSync(target);
}

bool fileRenameDurable(const QString& from, const QString& to) {
  if (immutable(from) || (QFileInfo::exists(to) && immutable(to))) return false;
  if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) return false;
  durableReport(DurableStep::Renamed, to);
  return folderSync(to);
}

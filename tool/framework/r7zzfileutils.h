#pragma once
// File-system helpers of the maintenance pages.
#include <QFileInfo>
#include <QList>
#include <QString>
#include <cstdint>
#include <ctime>
#include <functional>

// A calendar time in UTC, as the file-time setter takes it.
struct FileStampRecord {
  int32_t year;    // only the low 16 bits are used
  uint8_t month;   // 1..12
  uint8_t day;     // 1..31
  uint8_t hour;    // 0..23
  uint8_t minute;  // 0..59
  uint8_t second;  // 0..59
};

// Removes a directory tree. Entries are removed in listing order
// (directories first, then by name; hidden entries included); a symbolic
// link is removed as a link, never followed. Stops at the first failure and
// answers false, leaving what was not reached. True when the tree is gone
// or was not there.
bool dirRemoveRecursive(const QString& path);

// Total byte size of every file below path; every file is appended to
// files (in each folder its subfolders first, each with its own files, then
// its files, both by name). Symbolic links to folders are not followed. A
// missing folder gives 0 and appends nothing.
qint64 dirSizeGet(const QString& path, QList<QFileInfo>& files);
qint64 dirSizeGet(const QString& path, QList<QFileInfo>* files);

// A new zero-terminated wide copy of text (wchar_t holds one code point on
// this platform), to be freed with delete[].
wchar_t* qStringToWide(const QString& text);

// The record as a time since the epoch; false when the record is not a
// valid date and time.
bool fileTimeFromRecord(const FileStampRecord* record, struct timespec* out);

// Sets the times of an existing file; each record may be null (that time is
// left alone). The creation time cannot be set on this platform: a given
// creation record is only checked. False without a path, when the file
// cannot be opened for writing, when a record is invalid or the times cannot
// be set.
bool fileTimesSet(const wchar_t* path, const FileStampRecord* creation, const FileStampRecord* lastAccess,
                  const FileStampRecord* lastWrite);

// Writes data to path through a file of its own, so that path holds either
// the old file or the whole new one: written to path + ".new", dated mtime
// (seconds since 1970, UTC; negative: now), flushed to the disk (fsync),
// renamed over path, and the folder flushed. The folder must exist. False
// when any step failed (the old file is then left as it was).
bool fileWriteDurable(const QString& path, const QByteArray& data, qint64 mtime = -1);
// The same; on failure *error (when given) says why, in the system's words.
bool fileWriteDurable(const QString& path, const QByteArray& data, qint64 mtime, QString* error);
// Makes a folder and every missing parent, each flushed into its parent:
// the folder is on the disk when the call returns true. base: a folder
// that path lies in; every level from base down to path is flushed into
// its parent, also one that was there already (made by code that did not
// flush it).
bool dirMakeDurable(const QString& path, const QString& base = QString());
// Renames a file within its folder and flushes the folder: the new name
// is on the disk when the call returns true.
bool fileRenameDurable(const QString& from, const QString& to);
// Removes a file (one that is not there counts as removed) and flushes its
// folder: the name is gone from the disk when the call returns true.
bool fileRemoveDurable(const QString& path);

// The steps of the durable writes above as they are done, for a test that
// checks their order against what else happens: FileSynced (path: the
// file's final name; its bytes are on the disk under the temporary name),
// Renamed (path: the new name), FolderSynced (path: the folder flushed,
// which now holds the names made in it).
enum class DurableStep { FileSynced, Renamed, FolderSynced };
using DurableObserver = std::function<void(DurableStep step, const QString& path)>;
// Sets the observer (an empty one: none).
void durableObserverSet(DurableObserver observer);
// For a test of what a failed flush leaves: a folder flush (FolderSynced,
// path: the folder) for which the fault returns true is done, and then
// reported failed (an empty fault: none).
using DurableFault = std::function<bool(DurableStep step, const QString& path)>;
void durableFaultSet(DurableFault fault);
// For a test of a file that can be neither removed nor replaced (an
// immutable file in a writable folder): fileRemoveDurable of a path, and a
// rename from or onto it (fileRenameDurable, fileWriteDurable's), for
// which the fault returns true fail (EPERM) and leave the file as it is
// (an empty fault: none).
using ImmutableFault = std::function<bool(const QString& path)>;
void immutableFaultSet(ImmutableFault fault);

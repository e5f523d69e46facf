#pragma once
// A console stood in for by a script, for the update's file-system step:
// replies no device file system would give (names with separators, empty
// listings) and archives of any size without sending them.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

#include "r7zzstdupdate.h"

namespace updtest {

class ScriptConsole {
 public:
  struct Answer {
    int code = 0;
    QString reply;
    QByteArray file;  // what a "get" writes into its local file
  };
  // Replaces the page's console operations (the flashing and the untar
  // stay); the waits are recorded.
  void install(r7zzStdUpdatePage& page);
  // The answers to commands that start with `prefix` (the longest prefix
  // that fits wins), used in order, the last one again and again. A "cd"
  // answered 0 without a reply of its own (a null one) replies the folder
  // it went to, as the device does; a "get" without an answer is refused
  // (2), as by a device without that file. A "dir"
  // sent in a folder (after "cd X") takes the answers of "dir X" when
  // there are any: kCalibDir in the calibration's folder, kRootC in C:\.
  // A "dir" of C:\ with no answer of its own lists the folder CONFIG.
  void answer(const QString& prefix, const QList<Answer>& answers);
  static const char* const kCalibDir;
  static const char* const kRootC;
  // A root listing: a summary line, then the lines.
  static QString listing(const QStringList& lines);
  // A listing of C:\CALIB as the device gives it: a summary line, "." and
  // "..", then the lines.
  static QString calibListing(const QStringList& lines, qint64 folderTime = 1700000000);
  // The same for another folder below a drive's root ("B:\\DATA").
  static QString folderListing(const QString& folder, const QStringList& lines, qint64 folderTime = 1700000000);

  QStringList commands;  // every command, and "xmpack256 1" / "xmpack1024 0 reduced"... switches
  // What the device answers the next switches on of the block size, in
  // turn (then 0: taken); one not taken leaves the session at 128.
  QList<int> xmpackCodes;
  QList<std::uint32_t> waits;
  int connectResult = 1;  // what opening the console returns
  // The device the console reaches (by default one without serial number),
  // and, when set, the one it reaches from the next opening on.
  r7zzDeviceIdentity identity = defaultIdentity();
  std::optional<r7zzDeviceIdentity> nextIdentity;
  static r7zzDeviceIdentity defaultIdentity();

 private:
  Answer take(const QString& command);
  int xmpackAnswer(bool on, int block);
  int blockSize_ = 128;
  QMap<QString, QList<Answer>> answers_;
  QString folder_;  // where the last "cd" went
};

}  // namespace updtest

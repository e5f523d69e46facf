#pragma once
// The standard update page and the update it runs.
//
// The operator picks an update package (a tar file, plain or a container of
// two hardware variants), may tick "overwrite all", and presses OK: the page
// opens the device console, unpacks the package, checks it against the
// connected hardware, decides from the versions what to flash (asking before
// an older firmware goes in), flashes the main unit and then the panel,
// waits for the device, brings its file system in line with the package
// (everything anew with the calibration kept, or only the files that
// differ) and ends with one result box and a closed update log.
//
// The page lives in the framework; what it does on the device goes through
// r7zzUpdateOps, which the device maintenance fills when it makes the page
// (console session, tar extractor, firmware flashing). Tests replace single
// operations: the flashing, and the waits (the update waits up to 40 s for
// a restarting device).
//
// Everything runs on the GUI thread. The update blocks it but keeps
// processing events while it waits for the device, so the window and the
// progress stay alive; user input is held back during those waits, so
// nothing can start a second console command under the running one.
//
// Files (update working folder = updFolderGet()):
//   log/log_update_00.txt .. _09.txt  update logs, one per run, rotating
//   configcopy/config.bin             the device configuration of the last run
//   package_s0, package_s1, package_s2  the unpacked package (and variants)
//   tcalibcopy/tcalib.bin             the last calibration fetched completely
//   tcalibcopy/dev_<hex serial>/ and  the calibration of a device kept while
//   tcalibcopy/unidentified_<time>/   the device may lack it, its record,
//                                     and the device's own calibration files
//                                     kept before anything went over them
//                                     (r7zzstdupdate_keep.cpp; the record:
//                                     r7zzcalibrecord.h)
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "plainpage.h"
#include "r7zzcalibcustody.h"
#include "r7zzcalibrecord.h"
#include "r7zzdeviceidentity.h"
#include "r7zzguiutils.h"

class ModelOptions;
class ProgLayout;
class QProgressDialog;
class QTimer;
class r7zzDirector;

// The firmware flashing as the update asks for it (the arguments of the
// flashing dialog, in its order).
struct r7zzFwFlashRequest {
  bool bootFirst = true;
  bool exitFlag = true;
  bool reportErrors = true;
  int target = 0;  // 0 main unit, 1 panel
  QString files[4];
  bool forceScan = true;
  bool reportConnErrors = false;
  bool quiet = false;
  bool forgiveArch4 = false;  // a failure on architecture 4 is forgiven: no box
};

// One entry of a tar archive as r7zzUpdateOps::untarNames reports it.
struct r7zzTarEntry {
  QString name;
  char type = '0';    // the header's type flag ('0' or NUL a file, '5' a folder, ...)
  bool plain = true;  // the whole name stands in the header's name field
  // Read as headers: the name a reader of GNU and POSIX extensions takes
  // from this header (a long-name entry's, an extended header's, or the
  // ustar prefix + "/" + name); empty when there is none.
  QString longName;
  // Read as headers: the first header field that tar readers may read
  // otherwise ("mode", "uid", "gid", "size", "mtime", "chksum",
  // "devmajor", "devminor": not plain octal text; "prefix": a name
  // prefix); empty when there is none.
  QString field;
  // The header's size field (a file's length).
  qint64 size = 0;
  // The header's mtime field (seconds since 1970).
  qint64 mtime = 0;
};

// What the update does on the device and on the package. Every member must
// be set (the device maintenance sets all of them).
struct r7zzUpdateOps {
  // Opens the console session: > 0 open, 0 device reached without console,
  // < 0 failure (-2: the Ethernet recovery failed). version: 8 characters
  // the main unit's version is written into (left as given when the device
  // was not asked), or null. bootState: status item 113, or null.
  std::function<int(r7zzDirector&, QString* version, bool showErrors, bool force, bool recovery, int* bootState)>
      connect;
  // Closes the session (sayBye: "byebye" first).
  std::function<void(r7zzDirector&, bool sayBye)> disconnect;
  // One console command. localFile/expectedSize: the file of a "put" or
  // "get" and its size (-1 unknown). progress: drive the shared progress
  // dialog with progressTotal bytes (0: go on with the run of the previous
  // transfer); without it the transfer shows nothing.
  std::function<int(r7zzDirector&, const QString& command, QString* reply, const QString& localFile,
                    long expectedSize, long progressTotal, bool progress, bool showErrors)>
      command;
  // XMODEM block sizes of the session for a group of transfers.
  std::function<int(r7zzDirector&, bool enable)> xmpack256;
  std::function<int(r7zzDirector&, bool enable, bool reducedRate)> xmpack1024;
  // The block size the session's last "xmpack" the device took set (a
  // serial switch the device did not take leaves 128 and reports success).
  std::function<int(r7zzDirector&)> blockSize;
  // Unpacks a tar archive into a folder (the folder text ends with "/").
  // Results: 0 done, 1 cannot open, 2 corrupt, 3 write, 4 file time, 7 a
  // name that leaves the folder or holds a control character or backslash,
  // 8 an entry of a kind that is not read, 9 a path too long to unpack.
  std::function<int(const QString& archive, const QString& destFolder)> untar;
  // Walks the entries of a tar archive without unpacking it; visit gets
  // each entry, links and the like included, and returns 0 to go on or a
  // result that ends the walk. asHeaders false: as untar reads the archive
  // (long names, extended headers and prefixes applied to their entry);
  // true: as the device's own unpacking reads it, every header an entry of
  // its own, named by its name field and followed by the data of its own
  // size field. Results as untar, or visit's.
  std::function<int(const QString& archive, bool asHeaders, const std::function<int(const r7zzTarEntry&)>& visit)>
      untarNames;
  // The name of the entry the last untar or untarNames stopped at.
  std::function<QString()> untarEntryName;
  // Flashes the device through its boot loader; the loader result (0 ok).
  std::function<int(r7zzDirector&, const r7zzFwFlashRequest&)> flash;
  // Waits ms milliseconds (see updWaitProcessing).
  std::function<void(std::uint32_t ms)> wait;
  // The identity of the device the last connect reached (not read when
  // it is not known). Optional: without it no device is known.
  std::function<r7zzDeviceIdentity(r7zzDirector&)> identity;
};

// Waits ms milliseconds while the GUI keeps processing its events (timers,
// painting), except user input, which waits for the end. The update's
// waits for the device (up to 40 s) use it.
void updWaitProcessing(std::uint32_t ms);

// Compares two firmware version texts ("V1.10.0"): the numbers between the
// points compare as numbers, part by part, so V1.10.0 is newer than V1.9.0.
// Texts that are not of that form compare as plain texts. -1, 0 or 1.
int updVersionCompare(const QString& a, const QString& b);

// A name from the device that may become part of a local path: not empty,
// no "/" or "\", not "." or "..", no control character.
bool updDeviceNameSafe(const QString& name);

// A file or folder name the device's file system holds as it is, and its
// "dir" listing shows whole (12 columns): an 8.3 name, that is one to eight
// characters, then optionally a point and one to three characters, each a
// letter, a digit or one of ! # $ % & ' ( ) - @ ^ _ ` { } ~. No blank, no
// second point, nothing that would end or split a console command.
bool updDeviceNameValid(const QString& name);

// One line of the device's "dir" listing (columns count from 0): name 0-11,
// size 13-20, date 22-31 "MM-dd-yyyy", time 33-40 (UTC), "D" at 46 for a
// folder, "A" at 47 for a file with the archive mark.
struct updListingLine {
  QString name;
  bool folder = false;
  bool archive = false;
  bool sizeValid = false;
  qint64 size = 0;
  bool timeValid = false;
  qint64 time = 0;  // seconds since 1970 (UTC)
};
updListingLine updListingParse(const QString& line);

// The same line read whole as an entry: a name ("." and ".." as folders),
// the blanks between the fields, a file's size of digits alone, a date and
// a time. false: the line is no entry (cut, broken in two, shifted or
// garbled on its way). The name may hold any byte: what the device holds
// under an odd name is told from a name garbled on its way only by two
// readings that show it alike.
bool updListingEntry(const QString& line, updListingLine* out);

// What a reply to "dir" shows of the folder it lists. Its first line is the
// listing's own, never an entry; a line that holds nothing but blanks holds
// no entry either.
struct updListing {
  // Every other line reads as an entry. Only a whole listing tells that
  // something is not there.
  bool whole = false;
  // How often "." and ".." are listed: once each in a folder below a
  // drive's root, never in the root.
  int dot = 0;
  int dotDot = 0;
  QList<updListingLine> entries;  // the lines that read as entries

  bool subfolder() const { return dot == 1 && dotDot == 1; }
  bool root() const { return dot == 0 && dotDot == 0; }
  // The entries of that name (compared without regard to case, as the
  // device's file system does).
  QList<updListingLine> named(const QString& name) const;
  // Both list the same entries (in whatever order): the same names, kinds,
  // marks, lengths and times.
  bool sameAs(const updListing& other) const;
};
updListing updListingRead(const QString& reply);

// Whether the reply to "cd" shows the device in `folder`: its first line is
// the current folder (compared without regard to case; a folder below a
// drive's root with its "\" or without).
bool updCdShows(const QString& reply, const QString& folder);

// A kind of stop of the update's download: the text id its box shows, the
// words the update log gives it (the log is plain English), and for a stop
// at a command of the device's, what goes before what the stop names to make
// it that command (null: no command).
struct updStopKind {
  const char* text;
  const char* logged;
  const char* command = nullptr;
};

class r7zzStdUpdatePage : public PlainPage {
  Q_OBJECT

 public:
  // director: the controller (not owned); its display name labels the
  // page's progress dialog.
  r7zzStdUpdatePage(QWidget* parent, r7zzDirector* director);
  ~r7zzStdUpdatePage() override;

  // The operations of the update; the maintenance sets them after making
  // the page, tests replace single members.
  r7zzUpdateOps& ops() { return updOps; }

  // The overwrite-all choice and its check mark.
  void modelOptionsCheckedSet(bool checked);

  QString updFolderGet() const;
  // Appends "dd.MM.yyyy hh:mm:ss - text" to the update log, opening the
  // next log file first when none is open.
  void updLogWrite(const QString& text);
  void updLogClose();
  // The log file open now (empty when none).
  QString updLogFileName() const;

  // Checks of the main frame's type text (its letter, "?" when not read).
  static bool updVerKnown(const QString& type);
  static bool updTypeIsLower(const QString& type);
  static bool updTypeLetterValid(const QString& type);
  // 0 when the file exists, else 42 (with report: after an error box).
  int updFileCheck(const QString& path, bool report);
  // 0 when the firmware file of the mode (0..4) for the type is in the
  // unpacked package (or the type is "?"), 42 when it is missing, 65 for
  // a mode outside 0..4.
  int updFwFileName(const QString& type, int mode);
  // The path updFwFileName checks.
  QString updFwFilePath(const QString& type, int mode) const;

  // The page's rows and bar (for tests and the gallery).
  ModelOptions* model() const { return pModel; }
  ProgLayout* progLayout() const { return pLayout; }
  QProgressDialog* progressDialog() const { return pProgressDlg; }
  QTimer* progressTimer() const { return pProgressTimer; }

  // The members the update works with.
  bool bOvwAll = false;
  QString qPackageFile;
  qint64 iProgressTotal = 0;
  qint64 iProgressCount = 0;
  QString qPanelPkgDir;
  QString qS19PkgDir;
  QString qCriPkgDir;

 signals:
  void cancelClicked();

 public slots:
  void itemClick(const QModelIndex& index);
  void updateStart();
  void download(bool bFWwasUpdated, QString sMainfTyp, bool bRemotePanel);
  void OvwUpdateTimer();
  void checkfile(QString qSrcFilName, QString qDirLine);
  int full_download(QString sMainfrType, bool bRemotePanel);

 private:
  struct Run;
  class RunCursor;
  // The phases of one update run (r7zzstdupdate_seq.cpp, r7zzstdupdate_fw.cpp).
  bool startPhase(Run& run);
  bool unpackPhase(Run& run);
  bool firmwarePhase(Run& run);
  bool languagePackage(Run& run);
  bool firmwareDecisions(Run& run);
  int versionDecision(Run& run, const QString& deviceVersion, const QString& versionFile, const char* title,
                      const char* question);
  bool flashMainUnit(Run& run);
  bool flashPanel(Run& run);
  void firmwareMissing(Run& run, const QString& path);
  // The entries the package gives the device (the file-system archive's,
  // read as the device reads it, and the additional files' of every
  // unpacked folder): 0 when the device takes each of them as it stands,
  // else an unpack result (r7zzstdupdaterun.h) with the name it refuses in
  // *refused. unpackedFrom: the archive each package folder was unpacked
  // from.
  int packageNamesCheck(const QHash<QString, QString>& unpackedFrom, QString* refused);
  bool fileSystemPhase(Run& run);
  void finalReport(Run& run);
  // Closes the console after the run's last box: its "byebye" goes as
  // always, and a send that fails on a link already lost shows no further
  // box.
  void consoleCloseAfterLastBox();
  void errorBox(Run& run);

  // --- The device's console (r7zzstdupdate_fs.cpp) ---
  // One console command without a file: its code; *reply: its text.
  // showErrors: the console shows its own box for a failure.
  int deviceCommand(const QString& command, bool showErrors = false, QString* reply = nullptr);
  // A "put" or "get" of localFile (expectedSize -1: not known); progress:
  // the shared progress dialog runs, over progressTotal bytes (0: on with
  // the run of the previous transfer). *reply: the device's text where it
  // answered the command itself (a refusal).
  int deviceTransfer(const QString& command, const QString& localFile, long expectedSize, bool showErrors = false,
                     bool progress = false, long progressTotal = 0, QString* reply = nullptr);
  // The session's larger XMODEM blocks for a group of transfers, back to
  // normal on every way out (r7zzstdupdaterun.h).
  class XmodemBlocks;

  // --- The file-system download (r7zzstdupdate_fs.cpp) ---
  // Puts the files (below baseDir) to B: and copies each to A:, in the
  // group of transfers `blocks`.
  int sendFiles(const QList<QFileInfo>& files, qint64 total, const QString& baseDir, bool logSteps,
                const XmodemBlocks& blocks);
  // The stop of a put of the package (to target) that failed with code: the
  // switch's where the session is not at the block size `blocks` asked for.
  int packagePutStops(const XmodemBlocks& blocks, const QString& target, int code);
  int flushA(bool logStep);
  // "dbstatus" until the device is ready, then "check" (its bad sectors,
  // 19, are no failure): check's code. A link that fails shows no box (the
  // run tells at its end what came of it); any other failure shows the
  // console's box.
  int formatSettle();
  // What the update sent to the device, by the path it has on each of the
  // drives it goes to (B: and A:), "\" between folders: a file's size and
  // the time it went with (its put's; an archive's file has the time of its
  // header, which the device's unpacking gives it, and a copy to A: keeps
  // the time of B:'s file), or a size of -1 for a folder.
  struct SentFile {
    qint64 size = -1;
    qint64 time = 0;  // seconds since 1970 (UTC)
  };
  using SentFiles = QMap<QString, SentFile>;
  // The package's files and folders as the device makes them of the
  // archive and the additional files; false when the archive cannot be
  // read so (it was read so before anything was sent).
  bool packageSent(SentFiles* sent);
  // What the listings of the device show of what was sent
  // (r7zzstdupdate_check.cpp): files missing, of another size or (to
  // within r7zzfw::kUpdSameFileTimeMs) of another time, and (with
  // a device formatted before) files the package does not hold, each named
  // with its drive; a folder shown missing is named once in place of what
  // was sent into it; folders whose listing could not be read; a link that
  // failed (its code). Every name as a box shows it (updCharsShown).
  struct SentCheck {
    QStringList missing, otherSize, otherTime, extra, notRead;
    int linkCode = 0;
    bool differs() const {
      return !missing.isEmpty() || !otherSize.isEmpty() || !otherTime.isEmpty() || !extra.isEmpty();
    }
    bool clean() const { return !differs() && notRead.isEmpty() && linkCode == 0; }
  };
  // Lists, on B: and A:, the folders that hold what was sent (every folder,
  // extrasToo) and compares them with it. Each drive is selected ("drive
  // X:") before its folders are read, and driveNow ("A:" or "B:", the drive
  // the device is on) last, so that the device ends on it. A folder the
  // device refuses is missing only where the listing of the folder it lies
  // in lacks it. Reads only.
  SentCheck sentCheck(const SentFiles& sent, bool extrasToo, const QString& driveNow);
  class SentChecker;

  // --- Listings read until two readings show the same (r7zzstdupdate_read.cpp) ---
  // One reading of a listing (r7zzstdupdaterun.h).
  struct Reading;
  // Reads with `once` until two whole readings show the same (what noise
  // on the line made of one reply does not come again byte for byte), at
  // most kUpdListingReadings times; a link that is gone ends it at once.
  Reading readAlike(const std::function<Reading()>& once, const char* what);
  // One reading of a folder of a drive ("cd", then "dir"): whole, and a
  // listing of that folder (a root without "." and "..", a folder below it
  // with them). *cd: the code of its "cd".
  Reading folderReadOnce(const QString& folder, int* cd = nullptr);
  // "drive X:" when *needDrive (cleared once the device took it): a Seen
  // reading when the device is on the drive, else why not.
  Reading driveSelectOnce(const QString& drive, bool* needDrive);

  // --- The device's calibration ---
  // Where it stands on the device, as far as the device has shown it: a
  // file with its length (Empty: a file of 0 bytes), none, or not known.
  enum class CalibOnDevice { Found, Empty, Absent, Unknown };
  struct CalibLook {
    CalibOnDevice on = CalibOnDevice::Unknown;
    updListingLine entry;  // Found, Empty: the file's entry (its length and time)
    // Found, Empty, Absent: what the listing of C:\CALIB showed (empty
    // when the device has no such folder).
    updListing folder;
    // Absent for want of the folder: the listing of C:\ that showed it.
    updListing root;
    bool rootSeen = false;
    int code = 0;  // the console's code (updCodeOther: a reply that tells nothing)
    // Why it is unknown: the link failed, drive C: or the calibration's
    // folder was refused, "cd" refused into every folder, or a reply on
    // the way told nothing (a listing not whole, garbled or of another
    // folder, a "cd" that did not take the device there, readings that
    // never showed the same twice). Why the calibration could not be
    // taken: an empty file, a file the device sent longer or shorter than
    // its listing says, a file it sent where its listing shows none or an
    // empty one (Unlisted), a fetch that failed, a device that neither sent
    // nor refused the file its listing shows absent or empty
    // (AbsenceNotConfirmed).
    enum class Why {
      Seen,
      Link,
      DriveRefused,
      FolderRefused,
      CdRefused,
      ListingNotRead,
      Empty,
      NotAsListed,
      Unlisted,
      NotFetched,
      AbsenceNotConfirmed
    };
    Why why = Why::Seen;
  };
  // What the device holds at C:\CALIB\TCALIB.BIN: its look, and its bytes
  // where they were fetched whole, or the device refused the file its
  // listing shows absent or empty (formatted: the run has just formatted
  // the device, which holds nothing of its own there).
  struct CalibHeld {
    CalibLook look;
    bool fetched = false;
    QByteArray bytes;
    // What the device sent where its listing says otherwise (whole blocks
    // as they came): its file, which the listing misdescribes.
    QByteArray sent;
    bool formatted = false;
    // Read back right after a put of this run's: what the put made there,
    // or, where it was refused, what was there before it (kept then).
    bool ownPut = false;
    // Seen whole: no file or an empty one, each as the device confirmed it,
    // or one fetched whole.
    bool whole() const;
    r7zzCalibSeen seen() const;
  };

  // The look (r7zzstdupdate_look.cpp). Reads the way to the calibration
  // ("drive C:", then "cd C:\CALIB" and "dir") until two readings show the
  // same. The device holds a file (with that length and time) or none only
  // where two readings showed it so: none where the folder's listing lacks
  // the file, or, when the folder is refused, where the listing of the
  // drive's root C:\ lacks the folder.
  CalibLook calibrationLook();
  // One reading (*needDrive: "drive C:" goes first, and is cleared once the
  // device took it).
  Reading calibrationReadOnce(bool* needDrive);
  // The listing of C:\ read until two readings agree.
  Reading calibRootRead();
  // Logs which command the device refused where a look ended on one.
  void calibLookRefusalLog(const CalibLook& look);
  // The line the update's boxes add for why a look saw nothing or the
  // calibration could not be taken (empty for a link that failed: the
  // box's code says it).
  static QString calibLookWhyText(CalibLook::Why why);
  // The same for a device that refused a command only (else empty).
  static QString calibRefusedWhyText(CalibLook::Why why);

  // The fetch (r7zzstdupdate_fetch.cpp). What the device's answers let the
  // update do before "format *": fetched (and kept for the device on the
  // PC), none (the device has no calibration file) or neither (no format;
  // *why: what the device showed).
  enum class CalibState { Fetched, None, Unsafe };
  int calibrationSave(CalibState* state, CalibLook::Why* why);
  // What the device sends when asked for its calibration ("get"), as the
  // look described it: a file listed is fetched whole or not at all; a file
  // listed absent or empty is absent or empty only where the device
  // refused it twice alike, or sent nothing. Whatever the device sends
  // otherwise than listed is its file.
  struct CalibFetched {
    // Fetched: its bytes (at the listed length); Refused: the device
    // refused it, twice alike; NotAsListed: it sent bytes (in `sent`)
    // the listing does not describe; Link: the link failed; Local: this PC
    // could not store it; Failed: neither sent whole nor refused.
    enum class Outcome { Fetched, Refused, NotAsListed, Link, Local, Failed };
    Outcome outcome = Outcome::Failed;
    int code = 0;
    QByteArray bytes;
    QByteArray sent;
  };
  CalibFetched calibrationFetch(const CalibLook& look);
  // A look, then what the device sends of the file (*code, *why: of the
  // look, or of the fetch). A file the device sent otherwise than listed
  // is in `sent`, not whole.
  CalibHeld calibrationHeldRead(int* code, CalibLook::Why* why);
  // A look whose word that the file is absent or empty the device
  // confirmed (else not known); a file it lists is not fetched.
  CalibLook calibrationLookConfirmed();
  QString calibCopyPath() const;

  // What is kept on this PC (r7zzstdupdate_keep.cpp). Writes the device's
  // calibration durably into the folder as its copy, with its record; it
  // becomes calibKept. listed: the file's time in the device's listing
  // (-1: none), which the copy keeps.
  bool calibrationKeep(const QByteArray& bytes, qint64 fetched, qint64 listed, const QString& folder);
  // The folder that keeps what is kept for the device of this run: its
  // serial number's, or one of its own for a device without one.
  QString calibDeviceFolder();
  // A kept copy against its record: Good when its bytes are those the
  // record describes and the record names the device of this run (then
  // *record and *kept are filled, when given).
  enum class CopyCheck { Good, NoRecord, Changed, OtherDevice };
  CopyCheck calibCopyCheck(const QString& copy, r7zzCalibRecord* record, r7zzCalibCopy* kept) const;
  // Changes the copy's record durably; a record that cannot be written is
  // logged and told in the run's last box (calibRecordTrouble).
  bool calibNoteSet(const QString& copy, const std::function<void(r7zzCalibRecord&)>& change);
  // Keeps a file of the device (its bytes, its time, -1 when not known) in
  // the folder, durably, with a record that says what it was found to be
  // (found: r7zzCalibRecord::found), unless the same is kept there already.
  // A file a put of the copy made (ownPut) is named as the update's own put
  // (tcalib_ownput_), never as the device's calibration (tcalib_device_).
  // What an earlier keep left half-written goes first. false: it could not
  // be kept (calibNotKeptPath, logged), and nothing of it is left.
  bool calibDeviceFileKeep(const QString& folder, const QByteArray& bytes, qint64 time, const QByteArray& found,
                           bool ownPut);
  // The same for a file the device holds where a copy goes, as the copy's
  // record and the decision on whose it is (r7zzcalibcustody.h) find it.
  bool calibHeldFileKeep(const QString& copy, const r7zzCalibRecord& record, const r7zzCalibCopy& kept,
                         const r7zzCalibSeen& seen);
  // Keeps what the device sent otherwise than its listing says (held.sent,
  // why: Unlisted or NotAsListed) in the folder: calibSentKept, or
  // calibSentNotKept where it could not be.
  void calibSentKeep(const QString& folder, const CalibHeld& held, CalibLook::Why why);
  // Removes what a keep killed or failed halfway left in the folder: a
  // file still under its temporary name, a record without its file.
  void calibKeepLeftoversClear(const QString& folder);
  // Sets a kept copy aside, the operator having kept the device's (its
  // record goes with it, without notes).
  bool calibCopySetAside(const QString& copy);
  // Drops a kept copy once the device holds it, and its record (the folder
  // too when nothing else of the device is left in it). again: the device
  // did not hold it when the run began.
  void calibKeptDrop(const QString& kept, bool again = false);
  // The folder that keeps the calibration of the device with that serial
  // number while the device may lack it.
  QString calibPendingFolder(const QString& serial) const;
  // Every copy kept for the device of this run: its folder's, then those
  // of folders an earlier version named after it.
  QStringList calibPendingCopies() const;
  // The copies kept for devices without serial number (identifiedToo:
  // and those of every other device).
  QStringList calibKeptCopies(bool identifiedToo) const;

  // The put (r7zzstdupdate_put.cpp). Puts the calibration file `copy` on
  // the device and reads it back whole after each put: its length and time
  // as the device lists them, and its bytes. start: what the device holds
  // there now. A file there that is not the copy byte for byte is kept on
  // this PC before the first put goes over it (what a put of these makes
  // needs no keeping); one not seen whole is read first, and what the
  // device sends otherwise than its listing says is kept as it comes. What
  // differs after a put is the run's own put and goes again, as does a put
  // the device refused or aborted and one whose read-back told nothing, a
  // few times in all: on a device this run formatted at once, else once a
  // reading tells what the device holds. A put goes only at a block size
  // the device confirmed. Files the puts made besides the calibration, in
  // C:\CALIB or C:\, as the last look showed them against what `account`
  // holds from before the first put, go to calibStrays.
  // Held: a read-back showed the copy; NotSent: the copy failed its check
  // (check), nothing was sent; NotKept: the device's file could not be kept
  // on this PC, nothing was put over it; LinkLost: the link failed (code);
  // NotConfirmed: what the device holds after the last put could not be
  // read (code, why; notStored: this PC could not store it); NotTaken: no
  // put reached the device: none was sent for want of a confirmed block
  // size (puts 0; code: the switch's), or the device took none and holds
  // what it held before them (code: the last put's); Differs: the device
  // took a put and holds another file after the last one (its record says
  // so where that file is what a put made); Absent: it took a put and
  // holds none after the last one.
  enum class Put { Held, NotSent, NotKept, LinkLost, NotConfirmed, NotTaken, Differs, Absent };
  // What the next update of the device does with the copy, as the device
  // was last read: puts it back unasked, asks which calibration the device
  // keeps, or looks first (what the device holds was not read after the
  // last put).
  enum class NextRun { PutsBack, Asks, Looks };
  struct PutResult {
    Put put = Put::NotSent;
    int code = 0;
    CopyCheck check = CopyCheck::Good;
    CalibLook::Why why = CalibLook::Why::Seen;
    int puts = 0;             // puts sent, across a reconnect
    bool lastTaken = false;   // the device answered the last put with success
    bool notStored = false;   // NotConfirmed: the read-back could not be stored here
    // What the last whole reading showed the device to hold (Unknown: none
    // since the device was formatted, or none at all; Found: a file that is
    // not the copy, sameBytes: with the copy's bytes), and whether that
    // file is what a put left (not what the device held before the first
    // put): the copy's record notes it.
    CalibOnDevice held = CalibOnDevice::Unknown;
    bool sameBytes = false;
    bool putLeft = false;
    NextRun next = NextRun::Looks;
  };
  // The account of one put-back, across a reconnect between two calls of
  // calibrationPut: C:\ and C:\CALIB as they were before the first put
  // (what the puts left besides the calibration is told against them), the
  // puts sent and how the device answered them, what it held when the
  // first went and what the last whole reading showed.
  struct PutAccount {
    bool rootRead = false;  // a reading of C:\ was tried (rootSeen: it showed rootListing)
    bool rootSeen = false;
    updListing rootListing;
    bool folderSet = false;  // C:\CALIB when the first put went
    updListing folder;
    int puts = 0;           // sent
    int lastCode = 0;       // of the last reading that told nothing, the last put or switch
    int lastPutCode = 0;    // of the last put sent
    bool lastTaken = false;  // the device answered the last put with success
    bool answered = false;  // the device answered a put with success
    bool firstSent = false;
    r7zzCalibSeen first;    // what the device held when the first put went
    bool lastRead = false;  // a whole reading since the first put went
    CalibOnDevice lastOn = CalibOnDevice::Unknown;  // what it showed
    r7zzCalibSeen last;
  };
  PutResult calibrationPut(const QString& copy, bool bRemotePanel, const CalibHeld& start, PutAccount& account);
  // How the put-back ends, from the account and what the device holds now
  // (its copy's record, kept and the check's r7zzCalibCopy): the ending,
  // the note of the copy's record where the device holds what a taken put
  // left, and what the next update does, decided together.
  void calibPutEnd(PutResult& out, const PutAccount& account, const CalibHeld& now, bool holdsCopy,
                   const QString& copy, const r7zzCalibCopy& kept);
  // The files the puts left besides the calibration, from the last look at
  // C:\CALIB and C:\ read now, against what they listed before the puts.
  void calibStraysSee(const PutAccount& account, const CalibLook& last);

  // At the start of a run (r7zzstdupdate_pending.cpp): every calibration
  // kept for this device by an earlier run (in its folder, or in a folder
  // of an earlier version's naming) goes back before anything else, or is
  // dropped, or set aside, when the device holds one again. A copy that
  // does not match its record ends the run before anything is sent.
  // false: the run ends (the operator was told).
  bool calibrationPending(Run& run);
  bool calibrationPendingResolve(Run& run, const QString& pending);
  // Asks which of two calibrations the device keeps (yes: the device's).
  QuestionAnswerE calibChoose(const r7zzCalibSeen& seen, const r7zzCalibCopy& kept);
  // The box of a pending copy's put that did not leave it on the device
  // (held: what the device was seen to hold before it).
  void calibPendingPutTell(const PutResult& put, const QString& pending, CalibOnDevice held);

  // After the format (r7zzstdupdate_calib.cpp): puts back the calibration
  // kept in this run, reopening the console when the link was lost. Done:
  // a read-back showed the device holds it (the copy is gone); Refused: the
  // device does not hold it, or it could not be confirmed that it does, or
  // the copy failed its check (calibEnd says so); Lost: the device of the
  // run is not reached (nothing more may be sent; the operator was told).
  // Unless done the copy stays.
  enum class Restored { Done, Refused, Lost };
  // formatDone: the device answered "format *" with success.
  Restored calibrationRestore(bool bRemotePanel, bool formatDone);
  // Reopens the console after a lost link: the device of the run, another
  // one (or one that cannot be identified), or none.
  enum class Reached { Same, Other, None };
  Reached linkRegain();
  // After a reconnect: the device that answers (reachedDevice) is known to
  // be the one the run started on (false also when either of the two was
  // not identified).
  bool sameDeviceAgain();
  r7zzDeviceIdentity deviceIdentity();

  // The run's last box (r7zzstdupdate_report.cpp). What a box says of the
  // calibration, with `code`, and where the copy `kept` is: the device was
  // seen to hold no calibration; what the device holds after the put could
  // not be read back (taken or not by the device, stored or not on this
  // PC; what it most likely holds, as the last whole reading showed it);
  // the link was lost before it could be looked at; the device still holds
  // the put otherwise than it was; no put reached the device, why, and what
  // it holds as the last whole reading showed it (formatDone: this run
  // formatted it, and nothing read since says otherwise); a copy that was
  // not sent and why (formatted: the device lacks its calibration now; else
  // held: what the device was seen to hold, which the box adds unless it is
  // Found). Each but the last ends with what the person does next
  // (calibNextStep).
  struct CalibEnd {
    QString text;
    int code = -1;
  };
  CalibEnd calibMissingEnd(const QString& kept, int code);
  CalibEnd calibUnconfirmedEnd(const QString& kept, const PutResult& put, bool formatDone);
  CalibEnd calibNotLookedAtEnd(const QString& kept, int code);
  CalibEnd calibDiffersEnd(const QString& kept, const PutResult& put);
  CalibEnd calibNotTakenEnd(const QString& kept, const PutResult& put, bool formatDone);
  // The line a box adds for the copy `kept`: what the next update of a
  // device with a serial number does with it, as that update decides
  // (next); for a device without one, which no later update gives its copy,
  // how to put it back by hand, from the archive of it written beside it
  // (calibHandArchiveWrite: tcalib.tar, which the file-system page sends
  // and the device unpacks to C:\CALIB\TCALIB.BIN; false: not written).
  QString calibNextStep(NextRun next, const QString& kept);
  bool calibHandArchiveWrite(const QString& kept);
  CalibEnd calibCopyRefusedEnd(const QString& copy, CopyCheck why, bool formatted,
                               CalibOnDevice held = CalibOnDevice::Found);
  // What a run knows of the calibration, forgotten when the next begins.
  void calibRunReset();
  // The lines every last box adds: files a put left, a record that could
  // not be written, a copy set aside, a folder of the copies that could not
  // be removed.
  QString calibNotices() const;
  // Some of them tell of trouble (not only of a copy set aside).
  bool calibNoticesWarn() const;
  // The same lines in the update log.
  void calibNoticesLog();
  // Shows the run's last box.
  void lastBox(int kind, const QString& text, int code);
  // Shows `end` as the run's last box, with the notices.
  void calibEndTell(const CalibEnd& end, int kind = messageError);
  // At the end of a download or run, when no last box was shown: where the
  // download stopped, with the calibration's state, or the calibration's
  // state in a box of its own.
  void calibStateUntoldBox();
  // The line a last box of the download adds after what stopped it where
  // this run flashed the firmware before (else empty).
  QString firmwareUpdatedLine() const;
  // Tells the operator that another device answered after a reconnect (or
  // one that could not be compared with the run's), naming both, and
  // where the run's copy is (when there is one).
  void otherDeviceTell(const QString& kept);
  // The run's last box once the download went through: plain success only
  // while the device holds its calibration and the listings show what was
  // sent (downloaded: files were sent).
  void successReport(bool downloaded, const SentCheck& sent);
  // The folders of the kept copies that may be the calibration of the
  // device of this run, as the operator reads them.
  QStringList calibMaybeOwnCopies() const;
  // The run's last box (text, logged as `logged`) on a device that holds no
  // calibration (held Absent or Empty) or whose calibration could not be
  // looked at (Unknown, why): a warning that says so and names those
  // copies.
  void calibMaybeMissingBox(const QString& logged, const QString& text, CalibOnDevice held,
                            CalibLook::Why why = CalibLook::Why::Seen);

  // --- The download's steps (r7zzstdupdate_fs.cpp) ---
  // What a download sent: the files, by their device path (the whole
  // package: filled from it after the sends), whether it went as the whole
  // package, whether any file went, and the drive the device is left on.
  struct DownloadSent {
    SentFiles files;
    bool wholePackage = false;
    bool differing = false;
    QString drive;
  };
  // The calibration kept (*fetched: a file was), the device formatted and
  // checked (*check: the check's code). Ended: the download ends here
  // (the operator was told); otherwise the calibration goes back first,
  // and then the download ends or goes on.
  enum class Formatted { Ended, PutBackThenEnd, PutBackThenSend };
  Formatted keepAndFormat(bool* fetched, int* check);
  // keepAndFormat and the calibration put back; false: the download ends.
  bool formatAndPutBack(bool bRemotePanel);
  // "drive B:", then the whole package or the files that differ; false:
  // the download ends.
  bool sendPackage(const QString& sMainfTyp, bool bRemotePanel, DownloadSent* sent);
  // The incremental send: 0 done, -1 the download ends without "End eErr",
  // any other code the download ends with it.
  int sendDiffering(const QString& sMainfTyp, bool bRemotePanel, DownloadSent* sent);
  // What the device's listings show of what was sent, and the last box.
  void checkAndReport(bool bFWwasUpdated, DownloadSent& sent);
  int incrementalWalk(const QString& rootListing);
  // Where a download stopped: its kind, the file, folder or command it
  // names as a box shows it (empty: none), the code, and the text id of
  // what to do. A download's first stop is the one its last box tells
  // (calibStateUntoldBox). Returns the code.
  struct DownloadStop {
    const updStopKind* kind = nullptr;
    QString named;
    int code = 0;
    const char* advice = "";
  };
  int downloadStops(const updStopKind& kind, const QString& named, int code,
                    const char* advice = "ST_DOWNLOAD_STOPPED_RUN_AGAIN");
  void sharedProgressLabel();
  // A message box of the update, shown with the normal cursor: the wait
  // cursors are taken back for it and set again after it.
  bool updBox(int kind, const QString& text, int code);
  // The same for a question that may be left without an answer.
  QuestionAnswerE updQuestion(const QString& text);

  bool bUpdLogOpen = false;
  QFile qUpdLogFile;
  r7zzDirector* pDirector = nullptr;
  ModelOptions* pModel = nullptr;
  ProgLayout* pLayout = nullptr;
  QProgressDialog* pProgressDlg = nullptr;
  QTimer* pProgressTimer = nullptr;
  r7zzUpdateOps updOps;
  // A run of updateStart is going on (a second OK does nothing).
  bool running = false;
  // The device of this run, as the console's first opening read it, and
  // the one the last reconnect reached.
  r7zzDeviceIdentity runDevice;
  r7zzDeviceIdentity reachedDevice;
  // The calibration copy this run kept before the format (empty: none),
  // and what C:\CALIB held then.
  QString calibKept;
  updListing calibFolderBefore;
  // What an overwrite-all run left on the device: its calibration put back
  // (Found) or none to put back (Absent).
  CalibOnDevice calibHeld = CalibOnDevice::Unknown;
  // A kept copy the operator set aside, keeping the device's calibration
  // (where it went), and, once the device held its copy, a copy that could
  // not be removed or the folder it was in: told in the run's last box
  // (again: the device did not hold the copy when the run began).
  QString calibSetAside;
  QString calibCopyNotRemoved;
  QString calibFolderNotRemoved;
  bool calibHeldAgain = false;
  // The folder that keeps what the device sent otherwise than its listing
  // says (told in the run's last box), and the folder of this run for a
  // device without serial number.
  QString calibSentKept;
  QString calibSentNotKept;
  QString calibUnidentifiedFolder;
  // Files the puts of the calibration made besides it (a name or a path
  // the line changed on its way), as the last look showed them: device
  // paths, for the run's last box.
  QStringList calibStrays;
  // The copy's record that could not be written: its file and why.
  QString calibRecordTrouble;
  // The file that could not be kept on this PC.
  QString calibNotKeptPath;
  // The device does not hold its calibration after the format: what the
  // run's last box says first.
  std::optional<CalibEnd> calibEnd;
  // A last box of the run carried the calibration's state.
  bool calibCarried = false;
  // The download stopped there (none: it did not).
  std::optional<DownloadStop> downloadStop;
  // The download runs after this run flashed the firmware.
  bool downloadAfterFirmware = false;
};

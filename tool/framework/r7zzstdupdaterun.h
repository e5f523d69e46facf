#pragma once
// The state of one update run of the standard update page, shared by its
// phases (r7zzstdupdate_seq.cpp, r7zzstdupdate_fw.cpp), and the run's wait
// cursor. Internal to the page.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "r7zzcharsshown.h"
#include "r7zzfwtiming.h"
#include "r7zzsrvcli.h"
#include "r7zzstdupdate.h"

// Unpack results of the tar extractor and the codes the update reports
// for them.
enum UpdUntarResultE {
  updUntarOk = 0,
  updUntarOpen = 1,
  updUntarCorrupt = 2,
  updUntarWrite = 3,
  updUntarTime = 4,
  updUntarName = 7,          // a name that leaves its folder or holds a control character or backslash
  updUntarUnsupported = 8,   // an entry of a kind that is not read
  updUntarTooLong = 9,       // a path too long to unpack on the PC
  // The package checked against the device (packageNamesCheck):
  updUntarDeviceName = 10,   // a name the device's file system cannot hold
  updUntarDeviceUnpack = 11,  // a name prefix, which tar readers join to the name or not (no plain tar name)
  updUntarExtension = 12,    // a long-name entry or extended header, which the device's unpacking does not read
  updUntarNotPlain = 13,     // an entry that is neither a plain file nor a folder (a link, a device, ...)
  updUntarTwice = 14,        // a path the device is given twice, or two that differ only in case
  updUntarFileAndFolder = 15,  // a path the device is given both as a file and as a folder
  // A numeric header field that tar readers may read otherwise (not plain
  // octal text), one code a field in the header's order:
  updUntarNumberMode = 16,
  updUntarNumberUid = 17,
  updUntarNumberGid = 18,
  updUntarNumberSize = 19,
  updUntarNumberMtime = 20,
  updUntarNumberChksum = 21,
  updUntarNumberDevmajor = 22,
  updUntarNumberDevminor = 23
};

// Console result codes the update itself sets.
enum UpdCodeE {
  updCodeTryAgain = 1,      // the device's own "try again" (it was busy)
  updCodeOpenFile = 42,     // a local file missing or not readable
  updCodeWriteFile = 43,    // a local file could not be written
  updCodeCorrupt = 47,      // a package that is not a good tar file
  updCodeFileTime = 23,     // a file time could not be set
  updCodeOther = 61,        // any other failure (also an empty listing)
  updCodeReconnect = 12,    // the console could not be opened again after formatting
  updCodeBadMode = 65,      // updFwFileName with a mode outside 0..4
  updCodeCheckSectors = 19,  // "check" found bad sectors (counts as success)
  updCodeNoConsole = 57      // the device was reached without a console (no link to it)
};

// The console link's own result codes (the device's result numbers travel
// in the same integer): a transfer that failed on this PC or on the line, a
// reply that did not come whole, a link that could not be opened or is gone,
// a command that was not sent.
enum UpdConsoleCodeE {
  updConsoleFileRead = 44,    // a local file could not be read for a put
  updConsoleXmTimeOut = 48,   // XMODEM: time-out, too many retries, a block out of sequence
  updConsoleXmCancel = 49,    // XMODEM: cancelled by the device or by the operator
  updConsoleSend = 50,        // sending on the link failed
  updConsoleMalformed = 51,   // a reply without its result field
  updConsoleOverflow = 53,    // a reply longer than its buffer
  updConsolePortRange = 54,   // a serial port number outside its range (link not opened)
  updConsoleLinkOpen = 55,    // the link could not be opened
  updConsoleLinkType = 56,    // an unknown link type (link not opened)
  updConsoleNoLink = 57,      // no link is open
  updConsoleTimeOut = 58,     // no complete reply within the reply time-out
  updConsoleBusy = 59,        // another console command is running
  updConsoleXmFail = 61,      // XMODEM: a block size out of range, another transfer failure
  updConsoleBadCommand = 62   // the command holds a line end of its own: nothing was sent
};

// A console code that tells of a link that is gone (nothing can be sent,
// the device closed it, the console is taken): nothing more can come.
inline bool updCodeIsLinkGone(int code) {
  return code == updConsoleSend || code == updConsoleNoLink || code == updConsoleBusy;
}
// The console's code for a reply that did not come whole in time.
inline constexpr int kUpdCodeReplyTimeOut = updConsoleTimeOut;

// A console code that tells of a failed link (send, reply, time-out), not
// of a device's answer.
inline bool updCodeIsLinkFailure(int code) {
  switch (code) {
    case updConsoleSend:
    case updConsoleMalformed:
    case updConsoleOverflow:
    case updConsoleNoLink:
    case updConsoleTimeOut:
    case updConsoleBusy:
      return true;
    default:
      return false;
  }
}

// A code the console link sets of its own for a link it could not open or
// a command it did not send: no answer of the device.
inline bool updCodeIsLinkOwn(int code) {
  return code == updConsolePortRange || code == updConsoleLinkOpen || code == updConsoleLinkType ||
         code == updConsoleBadCommand;
}

// The device's own result numbers share one integer with the console
// link's codes. A number above every code of the console's is taken as one
// neither gives: a result field the line changed on its way ("#00000"
// arriving as "#20000"). Taken so, it is never a refusal nor a success:
// whether the command was carried out is not known, which errs on the
// careful side should a device ever give such a number.
inline bool updCodeNeverGiven(int code) { return code > updConsoleBadCommand; }

// A console code that tells that the answer to a command that went came
// garbled (malformed, too long, a number no one gives), did not come in
// time, or did not come at all, the link gone while it was awaited: whether
// the device carried the command out is not known.
inline bool updCodeReplyNotKnown(int code) {
  return code == updConsoleMalformed || code == updConsoleOverflow || code == updConsoleTimeOut ||
         code == updConsoleNoLink || updCodeNeverGiven(code);
}

// The device's own refusal of a command: neither a reply the line garbled
// (a number no one gives included) or a time-out, nor a code of the link's
// own, nor a device that asks to try again (it was busy).
inline bool updCodeIsRefusal(int code) {
  return code != 0 && code != updCodeTryAgain && !updCodeIsLinkFailure(code) && !updCodeIsLinkOwn(code) &&
         !updCodeNeverGiven(code);
}

// The boot-state value of a remote panel (status item 113).
inline constexpr int kUpdRemotePanelIndex = 2;

// The run's wait cursor: every level it set is taken back, and no more.
class r7zzStdUpdatePage::RunCursor {
 public:
  ~RunCursor() { restore(); }
  void wait() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ++depth_;
  }
  // Back to the cursor before the run (other code may have taken levels
  // back meanwhile: no more than there are).
  void restore() {
    while (depth_ > 0) {
      --depth_;
      if (QGuiApplication::overrideCursor() == nullptr) break;
      QGuiApplication::restoreOverrideCursor();
    }
    depth_ = 0;
  }

 private:
  int depth_ = 0;
};

// A group of transfers with the session's larger XMODEM blocks (256 or
// 1024 bytes, the latter at the reduced rate of a remote panel): switched
// on when made, and off again when it goes, or at off(), on every way out;
// a switch-on that failed is not switched off. Confirmed: the switch-on is
// sent again until the device took it (the session is at the size asked
// for), a few times; its transfers go only when onCode() is 0.
class r7zzStdUpdatePage::XmodemBlocks {
 public:
  enum Size { Blocks256, Blocks1024 };
  enum Policy { AsSent, Confirmed };
  XmodemBlocks(r7zzStdUpdatePage& page, Size size, bool reducedRate = false, Policy policy = AsSent)
      : page_(page), size_(size), reduced_(reducedRate) {
    const int attempts = policy == Confirmed ? r7zzfw::kUpdXmpackAttempts : 1;
    for (int attempt = 0; attempt < attempts; ++attempt) {
      on_ = switchOn(true);
      if (policy == AsSent || updCodeIsLinkGone(on_)) break;
      if (on_ == 0 && taken()) break;
      // Refused, or its answer garbled (a serial session then reports
      // success at 128-byte blocks): the device's size is not known.
      if (on_ == 0) on_ = updCodeOther;
    }
    open_ = on_ == 0;
  }
  ~XmodemBlocks() { off(); }
  XmodemBlocks(const XmodemBlocks&) = delete;
  XmodemBlocks& operator=(const XmodemBlocks&) = delete;
  // The switch-on's code.
  int onCode() const { return on_; }
  // The session is at the size asked for (a serial session takes a switch
  // the device refused for success, at 128-byte blocks).
  bool taken() const {
    return !page_.updOps.blockSize || page_.updOps.blockSize(*page_.pDirector) == (size_ == Blocks256 ? 256 : 1024);
  }
  // Switches off now (once): its code (0 when it was not on).
  int off() {
    if (!open_) return 0;
    open_ = false;
    return switchOn(false);
  }

 private:
  int switchOn(bool enable) {
    return size_ == Blocks256 ? page_.updOps.xmpack256(*page_.pDirector, enable)
                              : page_.updOps.xmpack1024(*page_.pDirector, enable, reduced_);
  }

  r7zzStdUpdatePage& page_;
  Size size_;
  bool reduced_;
  int on_ = 0;
  bool open_ = false;
};

// One reading of a listing: whole and of the folder asked for (Seen), a
// link that is gone (Link), or a reply that told nothing (Nothing: a
// listing not whole or of another folder, a refusal, a reply garbled).
struct r7zzStdUpdatePage::Reading {
  enum class Kind { Seen, Link, Nothing };
  Kind kind = Kind::Nothing;
  int code = 0;  // the console's code (updCodeOther: a reply that told nothing)
  CalibLook::Why why = CalibLook::Why::ListingNotRead;  // Nothing: why
  // A folder refused, and the folder it lies in listed in its place (on
  // the way to the calibration: the drive's root, without it).
  bool rootOnly = false;
  updListing listing;  // Seen: what it listed
  bool sameAs(const Reading& other) const { return rootOnly == other.rootOnly && listing.sameAs(other.listing); }
};

struct r7zzStdUpdatePage::Run {
  std::uint8_t uConnTimeOut = 0;
  std::uint32_t WaitAfterSWResetForBrandNewBlind_iMXRT_MF_ms = 0;
  std::uint32_t WaitBeforeLoaderOverEthernet_ms = 0;
  std::uint32_t WaitAfterSWResetForFilesystemDownload_ms = 0;
  unsigned char connMode = 0;  // 1: Ethernet
  R7ZZProt_LnkDescrT sLinkDescr{};
  int iFileSystemAccess = 0;
  int iPanel = 0;
  QString sMainFrameVer;
  QString sMainFrameType;
  int iResUntarPckg = 0;
  int eErr = 0;
  QString qErrInfo;
  QString sLangVer;
  bool bUpdatePanelFW = false;
  bool bUpdateMainfFW = false;
  bool bSkipPanelFW = false;
  bool bSkipMainfFW = false;
  int eLoaderErr = 0;
  int eArch = 0;
  RunCursor cursor;

  bool remotePanel() const { return iPanel == kUpdRemotePanelIndex; }
  bool ethernet() const { return connMode == 1; }
};

// " size mtime" behind the device path of a "put": the local file's byte
// size and its modification time in seconds since 1970 (UTC).
QString updPutSuffix(const QFileInfo& file);
// The same with the size and the time given.
QString updPutSuffix(qint64 size, qint64 mtime);
// The path a file of a folder on this PC has on the device below the
// folder the device takes for `base` ("SUB\\F.BIN").
QString updDeviceRelative(const QDir& base, const QFileInfo& file);
// The lines of a console reply, without their line ends.
QStringList updReplyLines(const QString& reply);
// A file's modification time on this PC (in ms since 1970) and the time a
// device listing gives a file (in seconds) are the same to the device's
// precision (r7zzfw::kUpdSameFileTimeMs).
bool updSameFileTime(qint64 localMs, qint64 listedSecs);

// The first line of a text file, without its line end and outer blanks;
// empty when the file cannot be read.
QString updFirstLine(const QString& path);

// An unpack result that refuses the package for one of its names or
// entries (the message names it).
inline bool updIsRefusal(int result) { return result >= updUntarName && result <= updUntarNumberDevminor; }
// An unpack result whose message names the entry `name`: a refusal (for
// whatever name), or a file that could not be written (when it is known).
inline bool updNamesEntry(int result, const QString& name) {
  return updIsRefusal(result) || (result == updUntarWrite && !name.isEmpty());
}
// The message text of such a result (translated).
QString updRefusalText(int result);
// A name as a message shows it: in quotes, control characters as \xNN,
// cut after 120 characters.
QString updNameShown(const QString& name);

// --- What the update's boxes and log show (r7zzstdupdate_names.cpp) ---
// A path of this PC as the operator reads it.
QString updPathShown(const QString& path);
// The text of an update's error box: what went wrong, and the file or
// folder on this PC it concerns (empty: none).
QString updErrorText(const char* what, const QString& path = QString());
// A time as the operator reads it (local time; "?" for -1).
QString updTimeShown(qint64 secs);
// A time stamp for file names: sortable, the same on every file system.
QString updStamp();
// The folder a kept file is in, as the boxes name it.
QString updFolderOf(const QString& file);
// A local file that could not be made or written: the failure is this PC's.
inline bool updLocalFailure(int code) { return code == updCodeOpenFile || code == updCodeWriteFile; }

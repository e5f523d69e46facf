// The file-system step of the standard update: bringing the device's
// flash file system in line with the package, either anew (calibration
// kept, "format *", the whole package) or by sending only the files that
// differ from the device's listing.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProgressDialog>
#include <QTimer>

#include "r7zzdirector.h"
#include "r7zzfileutils.h"
#include "r7zzfwtiming.h"
#include "r7zzguiutils.h"
#include "r7zzprogress.h"
#include "r7zzstdupdate.h"
#include "r7zzstdupdaterun.h"

namespace {

// More differing files than this go as the whole archive.
constexpr int kFileByFileMax = 50;

// Results for which the console shows no box of its own.
bool consoleBoxSilent(int code) { return code == updCodeCheckSectors || code == updConsoleXmCancel; }

// Where a download stops, its box's text and its log's words: a command
// the device did not carry out, a file not sent, a command whose answer came
// garbled or not at all, the block size of a group of transfers not
// switched, a folder not listed or listed empty, the console not opened
// again after the format, an additional file not copied on this computer.
// The archive's device path.
constexpr updStopKind kStopNotDone{"ST_DOWNLOAD_STOPPED_NOT_DONE", "command not carried out", ""};
constexpr updStopKind kStopNotSent{"ST_DOWNLOAD_STOPPED_FILE_NOT_SENT", "file not sent", "put "};
constexpr updStopKind kStopNotKnown{"ST_DOWNLOAD_STOPPED_NOT_KNOWN", "outcome not known, answer garbled or missing"};
constexpr updStopKind kStopBlocks{"ST_DOWNLOAD_STOPPED_BLOCKS_NOT_SWITCHED", "block size not switched"};
constexpr updStopKind kStopNotListed{"ST_DOWNLOAD_STOPPED_FOLDER_NOT_LISTED", "folder not listed"};
constexpr updStopKind kStopEmpty{"ST_DOWNLOAD_STOPPED_LISTING_EMPTY", "folder listed empty"};
constexpr updStopKind kStopNotReopened{"ST_DOWNLOAD_STOPPED_CONSOLE_NOT_REOPENED",
                                       "console not opened again after the format"};
constexpr updStopKind kStopNotCopied{"ST_DOWNLOAD_STOPPED_FILE_NOT_COPIED",
                                     "additional file not copied on this computer"};
const char* const kArchiveOnDevice = "A:\\filesys.tar";

// The ticks of 500 ms the device takes to unpack an archive of `bytes`.
qint64 unpackEstimate(qint64 bytes, bool lowerType, bool remotePanel) {
  const qint64 s = bytes < 1048576 ? 1048576 : bytes;
  qint64 t = (s * 50 / 1048576 + 180) / 5;
  if (lowerType && !remotePanel) t *= 5;
  return t;
}

}  // namespace

QString updPutSuffix(qint64 size, qint64 mtime) { return QStringLiteral(" %1 %2").arg(size).arg(mtime); }

QString updPutSuffix(const QFileInfo& file) { return updPutSuffix(file.size(), file.lastModified().toSecsSinceEpoch()); }

QString updDeviceRelative(const QDir& base, const QFileInfo& file) {
  return base.relativeFilePath(file.filePath()).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

QStringList updReplyLines(const QString& reply) {
  QStringList lines = reply.split(QLatin1Char('\n'));
  for (QString& l : lines)
    if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

void r7zzStdUpdatePage::sharedProgressLabel() {
  if (QProgressDialog* shared = pDirector->progressDialog) {
    shared->setLabelText(tr("ST_DOWNLOADING"));
    shared->setCancelButtonText(tr("ST_ABORT"));
  }
}

namespace {

// The run's wait cursors (and any other) go for a box and come back after
// it, in their order, for the rest of the run.
class CursorsAside {
 public:
  CursorsAside() {
    while (const QCursor* c = QGuiApplication::overrideCursor()) {
      cursors_.prepend(*c);
      QGuiApplication::restoreOverrideCursor();
    }
  }
  ~CursorsAside() {
    for (const QCursor& c : cursors_) QGuiApplication::setOverrideCursor(c);
  }

 private:
  QList<QCursor> cursors_;
};

}  // namespace

int r7zzStdUpdatePage::deviceCommand(const QString& command, bool showErrors, QString* reply) {
  return updOps.command(*pDirector, command, reply, QString(), 0, 0, false, showErrors);
}

int r7zzStdUpdatePage::deviceTransfer(const QString& command, const QString& localFile, long expectedSize,
                                      bool showErrors, bool progress, long progressTotal, QString* reply) {
  return updOps.command(*pDirector, command, reply, localFile, expectedSize, progressTotal, progress, showErrors);
}

bool r7zzStdUpdatePage::updBox(int kind, const QString& text, int code) {
  CursorsAside aside;
  return showMessageBox(kind, text, pDirector->currentPage(), code);
}

QuestionAnswerE r7zzStdUpdatePage::updQuestion(const QString& text) {
  CursorsAside aside;
  return showQuestionBox(text, pDirector->currentPage(), -1);
}

int r7zzStdUpdatePage::downloadStops(const updStopKind& kind, const QString& named, int code, const char* advice) {
  // A command the device did not carry out, or a file not sent, only where
  // its answer said so: one garbled or missing leaves it open.
  if (kind.command != nullptr && updCodeReplyNotKnown(code))
    return downloadStops(kStopNotKnown, QLatin1String(kind.command) + named, code, advice);
  if (!downloadStop) downloadStop = DownloadStop{&kind, named, code, advice};
  return code;
}

int r7zzStdUpdatePage::packagePutStops(const XmodemBlocks& blocks, const QString& target, int code) {
  // A put at another block size than the device's fails for the switch
  // (the session took the device's refusal for success): that is where the
  // download stopped.
  if (!blocks.taken()) return downloadStops(kStopBlocks, QString(), code);
  return downloadStops(kStopNotSent, target, code);
}

int r7zzStdUpdatePage::sendFiles(const QList<QFileInfo>& files, qint64 total, const QString& baseDir, bool logSteps,
                                 const XmodemBlocks& blocks) {
  const QDir base(baseDir);
  for (int i = 0; i < files.size(); ++i) {
    const QFileInfo& file = files.at(i);
    const QString relative = updDeviceRelative(base, file);
    sharedProgressLabel();
    // One progress run covers the whole list.
    const QString target = QStringLiteral("B:\\") + relative;
    int r = deviceTransfer(QStringLiteral("put ") + target + updPutSuffix(file), file.filePath(),
                           static_cast<long>(file.size()), true, true, i == 0 ? static_cast<long>(total) : 0);
    if (logSteps) updLogWrite(QStringLiteral("Put %1 eErr = %2").arg(i).arg(r));
    if (r != 0) {
      packagePutStops(blocks, target, r);
    } else {
      RunCursor cursor;
      cursor.wait();
      QCoreApplication::processEvents();
      const QString copy = QStringLiteral("copy ") + target + QStringLiteral(" A:") + QStringLiteral(" 0");
      r = deviceCommand(copy, true);
      cursor.restore();
      if (logSteps) updLogWrite(QStringLiteral("Copy %1 eErr = %2").arg(i).arg(r));
      if (r != 0) downloadStops(kStopNotDone, copy, r);
    }
    if (r != 0) {
      updBox(messageError, tr("ST_ERROR_WHILE_DOWNLOADING_FILE") + QLatin1Char(' ') + file.fileName(), r);
      progressSet(-1);
      return r;
    }
  }
  return 0;
}

int r7zzStdUpdatePage::flushA(bool logStep) {
  RunCursor cursor;
  cursor.wait();
  QCoreApplication::processEvents();
  const int r = deviceCommand(QStringLiteral("flush A:"), true);
  if (logStep) updLogWrite(QStringLiteral("Flush A: eErr = %1").arg(r));
  cursor.restore();
  if (r != 0) {
    updBox(messageError, tr("ST_COULD_NOT_FLUSH_FILESYSTEM"), r);
    downloadStops(kStopNotDone, QStringLiteral("flush A:"), r);
  }
  return r;
}

int r7zzStdUpdatePage::full_download(QString sMainfrType, bool bRemotePanel) {
  updLogWrite(QStringLiteral("full_download start"));
  const QString archive = qPanelPkgDir + QStringLiteral("/filesys.tar");
  // A switch of the block size that failed stops the download there.
  auto blocksSwitched = [this](int code) {
    if (code != 0) downloadStops(kStopBlocks, QString(), code);
    return code == 0;
  };
  int result = 0;
  do {
    if (!QFileInfo::exists(archive)) {
      result = updCodeOpenFile;
      downloadStops(kStopNotSent, QLatin1String(kArchiveOnDevice), result);
      break;
    }
    updLogWrite(QStringLiteral("Additional files"));
    const QString addDir = qPanelPkgDir + QStringLiteral("/addfiles");
    QList<QFileInfo> files;
    const qint64 total = dirSizeGet(addDir, files);
    if (!files.isEmpty()) {
      XmodemBlocks blocks(*this, XmodemBlocks::Blocks1024, bRemotePanel);
      result = blocks.onCode();
      updLogWrite(QStringLiteral("Tune download on 1 bRemotePanel = %1, eErr = %2").arg(bRemotePanel ? 1 : 0).arg(result));
      if (!blocksSwitched(result)) break;
      const int loop = sendFiles(files, total, addDir, true, blocks);
      const int off = blocks.off();
      updLogWrite(QStringLiteral("Tune download off 1 eErr2 = %1").arg(off));
      result = loop != 0 ? loop : off;
      if (loop != 0 || !blocksSwitched(off)) break;
      result = flushA(true);
      if (result != 0) break;
    }

    XmodemBlocks blocks(*this, XmodemBlocks::Blocks1024, bRemotePanel);
    result = blocks.onCode();
    updLogWrite(QStringLiteral("Tune download on 2 bRemotePanel = %1, eErr = %2").arg(bRemotePanel ? 1 : 0).arg(result));
    if (!blocksSwitched(result)) break;

    const QFileInfo tar(archive);
    sharedProgressLabel();
    int step = deviceTransfer(QStringLiteral("put A:\\filesys.tar") + updPutSuffix(tar), archive,
                              static_cast<long>(tar.size()), true, true, static_cast<long>(tar.size()));
    updLogWrite(QStringLiteral("Put tar eErr = %1").arg(step));
    if (step != 0 && consoleBoxSilent(step)) {
      // The console shows nothing for a cancelled transfer; the update
      // still says it failed.
      updBox(messageError, tr("ST_ERROR_WHILE_DOWNLOADING_FILE") + QStringLiteral(" filesys.tar"), step);
    }
    if (step != 0) packagePutStops(blocks, QLatin1String(kArchiveOnDevice), step);
    if (step == 0) {
      // The device unpacks for a while: the bar moves with the estimate.
      pProgressDlg->setLabelText(tr("ST_UNPACKING"));
      pProgressDlg->setValue(0);
      // Up now: set to its first value while hidden, the dialog would come
      // up on a timer of its own at the next pass of the event loop. An
      // unpack command that fails at once (the device dropped the link)
      // shows its box before that pass; the dialog, application-modal,
      // would then come up over the box and take every touch from it, and
      // the run would stay in the box for good.
      pProgressDlg->show();
      iProgressTotal = unpackEstimate(tar.size(), updTypeIsLower(sMainfrType), bRemotePanel);
      iProgressCount = 0;
      pProgressTimer->start(r7zzfw::kUpdUnpackTickMs);
      struct Unpack {
        const char* command;
        const char* log;
      };
      static const Unpack kUnpack[] = {{"untar A:\\filesys.tar", "UNTAR A to B eErr = %1"},
                                       {"drive A:", "DRIVE A eErr = %1"},
                                       {"untar A:\\filesys.tar", "UNTAR A to A eErr = %1"},
                                       {"del A:\\filesys.tar", "DELETE TAR eErr = %1"}};
      for (const Unpack& u : kUnpack) {
        step = deviceCommand(QString::fromLatin1(u.command), true);
        updLogWrite(QString::fromLatin1(u.log).arg(step));
        if (step != 0) {
          downloadStops(kStopNotDone, QString::fromLatin1(u.command), step);
          break;
        }
      }
      pProgressTimer->stop();
      pProgressDlg->setValue(100);
    }
    const int off = blocks.off();
    updLogWrite(QStringLiteral("Tune download off 2 eErr2 = %1").arg(off));
    result = step != 0 ? step : off;
    if (step == 0) blocksSwitched(off);
  } while (false);
  updLogWrite(QStringLiteral("full_download end eErr = %1").arg(result));
  return result;
}

int r7zzStdUpdatePage::incrementalWalk(const QString& rootListing) {
  const QString tree = qPanelPkgDir + QStringLiteral("/filesys/");
  const QStringList root = updReplyLines(rootListing);
  for (int i = 1; i < root.size(); ++i) {
    const updListingLine entry = updListingParse(root.at(i));
    if (entry.folder) {
      if (entry.name == QLatin1String(".") || entry.name == QLatin1String("..")) continue;
      // Device names never make local paths unchecked.
      if (!updDeviceNameSafe(entry.name)) continue;
      // A failure stops the walk where it is: the device may not be in the
      // folder the next step would take for granted.
      QString listing;
      const QString folder = updCharsShown(QStringLiteral("B:\\") + entry.name, true);
      int r = deviceCommand(QStringLiteral("cd ") + entry.name, true);
      if (r == 0) r = deviceCommand(QStringLiteral("dir"), true, &listing);
      if (r != 0) return downloadStops(kStopNotListed, folder, r);
      const QStringList lines = updReplyLines(listing);
      if (lines.isEmpty()) return downloadStops(kStopEmpty, folder, updCodeOther);
      for (int k = 1; k < lines.size(); ++k) {
        const updListingLine file = updListingParse(lines.at(k));
        if (file.folder || !file.archive || !updDeviceNameSafe(file.name)) continue;
        checkfile(tree + entry.name + QLatin1Char('/') + file.name, lines.at(k));
      }
      r = deviceCommand(QStringLiteral("cd B:\\"), true);
      if (r != 0) return downloadStops(kStopNotDone, QStringLiteral("cd B:\\"), r);
    } else if (entry.archive && updDeviceNameSafe(entry.name)) {
      checkfile(tree + entry.name, root.at(i));
    }
  }
  return 0;
}

int r7zzStdUpdatePage::formatSettle() {
  for (int iDBTest = 0; iDBTest < r7zzfw::kUpdDbstatusPolls; ++iDBTest) {
    QString out;
    const int r = deviceCommand(QStringLiteral("dbstatus"), false, &out);
    updLogWrite(QStringLiteral("iDBTest = %1, eErr = %2, sOut = %3").arg(iDBTest).arg(r).arg(updCharsShown(out, true)));
    if (r != 0 || out == QLatin1String("0")) break;
    updOps.wait(r7zzfw::kUpdDbstatusPauseMs);
  }
  int r = deviceCommand(QStringLiteral("check"));
  if (r == updCodeCheckSectors) r = 0;
  updLogWrite(QStringLiteral("FS check eErr = %1").arg(r));
  if (r != 0 && !updCodeIsLinkFailure(r)) updBox(messageError, tr("ST_COMMUNICATION_ERROR"), r);
  return r;
}

r7zzStdUpdatePage::Formatted r7zzStdUpdatePage::keepAndFormat(bool* fetched, int* check) {
  CalibState calib = CalibState::Unsafe;
  CalibLook::Why why = CalibLook::Why::Seen;
  const int eErrGetCal = calibrationSave(&calib, &why);
  updLogWrite(QStringLiteral("eErrGetCal = %1").arg(eErrGetCal));
  if (calib == CalibState::Unsafe) {
    // The device may hold a calibration that is not on the PC: formatting
    // now could lose it for good. The box says why.
    updLogWrite(QStringLiteral("Calibration not saved - format skipped"));
    lastBox(messageError,
            tr("ST_UPDATE_ERROR") + QStringLiteral(" - ") + tr("ST_CALIBRATION_NOT_SAVED") + firmwareUpdatedLine() +
                calibLookWhyText(why) + calibNotices(),
            eErrGetCal);
    return Formatted::Ended;
  }
  *fetched = calib == CalibState::Fetched;
  calibHeld = *fetched ? CalibOnDevice::Found : CalibOnDevice::Absent;
  const int r = deviceCommand(QStringLiteral("format *"), true);
  updLogWrite(QStringLiteral("format all eErr = %1").arg(r));
  if (r != 0) {
    downloadStops(kStopNotDone, QStringLiteral("format *"), r);
    return Formatted::PutBackThenEnd;
  }
  // Whatever an earlier put left on the device is gone with the format.
  calibStrays.clear();

  if (eErrGetCal != 0) {
    // The calibration's drive or folder was missing: the device sets up
    // its new file system only after a restart of its console.
    updOps.disconnect(*pDirector, true);
    updOps.wait(r7zzfw::kUpdWaitAfterFormatMs);
    const int reopened = updOps.connect(*pDirector, nullptr, true, false, false, nullptr) < 0 ? updCodeReconnect : 0;
    updLogWrite(QStringLiteral("wait after format all eErr = %1").arg(reopened));
    if (reopened != 0) {
      downloadStops(kStopNotReopened, QString(), reopened);
      return Formatted::Ended;
    }
    if (!sameDeviceAgain()) {
      otherDeviceTell(QString());
      return Formatted::Ended;
    }
  }

  *check = formatSettle();
  if (!updCodeIsLinkFailure(*check)) return Formatted::PutBackThenSend;
  // The link went during the check: the device of the run is waited for
  // and checked anew; the log keeps what was lost.
  updLogWrite(QStringLiteral("Link lost after the format eErr = %1").arg(*check));
  switch (linkRegain()) {
    case Reached::Same:
      *check = formatSettle();
      return Formatted::PutBackThenSend;
    case Reached::Other:
      otherDeviceTell(calibKept);
      return Formatted::Ended;
    case Reached::None:
      // One last box: the calibration's state, and the check not done.
      if (*fetched) calibEnd = calibMissingEnd(calibKept, *check);
      downloadStops(kStopNotDone, QStringLiteral("check"), *check);
      return Formatted::Ended;
  }
  return Formatted::Ended;
}

bool r7zzStdUpdatePage::formatAndPutBack(bool bRemotePanel) {
  bool fetched = false;
  int check = 0;
  const Formatted formatted = keepAndFormat(&fetched, &check);
  if (formatted == Formatted::Ended) return false;
  // From the format on, every way out puts the calibration fetched now
  // back first (only that copy: an older one may be another device's).
  // Lost: the device of the run is gone, another one may be there.
  if (fetched && calibrationRestore(bRemotePanel, formatted != Formatted::PutBackThenEnd) == Restored::Lost) return false;
  if (formatted == Formatted::PutBackThenEnd) return false;
  if (check != 0) {
    // Refused, or lost again: the run ends here, and its last box says so.
    downloadStops(kStopNotDone, QStringLiteral("check"), check);
    return false;
  }
  return true;
}

int r7zzStdUpdatePage::sendDiffering(const QString& sMainfTyp, bool bRemotePanel, DownloadSent* sent) {
  QString rootListing;
  int code = deviceCommand(QStringLiteral("cd B:\\"), true);
  if (code == 0) code = deviceCommand(QStringLiteral("dir"), true, &rootListing);
  // The download ends, without "End eErr": there is nothing to compare.
  if (code != 0) {
    downloadStops(kStopNotListed, QStringLiteral("B:\\"), code);
    return -1;
  }
  if (rootListing.isEmpty()) {
    downloadStops(kStopEmpty, QStringLiteral("B:\\"), updCodeOther);
    return -1;
  }

  // The additional files join the unpacked tree; where the archive has
  // the same file, its version stays.
  const QString addDir = qPanelPkgDir + QStringLiteral("/addfiles");
  const QString tree = qPanelPkgDir + QStringLiteral("/filesys");
  QList<QFileInfo> extra;
  dirSizeGet(addDir, extra);
  for (const QFileInfo& f : extra) {
    const QString target = tree + QLatin1Char('/') + QDir(addDir).relativeFilePath(f.filePath());
    if (QFileInfo::exists(target)) continue;
    QDir().mkpath(QFileInfo(target).absolutePath());
    if (!QFile::copy(f.filePath(), target))
      return downloadStops(kStopNotCopied, updPathShown(target), updCodeWriteFile,
                           "ST_DOWNLOAD_STOPPED_PC_RUN_AGAIN");
    // The copy keeps the time the device is compared with.
    QFile copied(target);
    if (copied.open(QIODevice::ReadWrite)) copied.setFileTime(f.lastModified(), QFileDevice::FileModificationTime);
  }

  code = incrementalWalk(rootListing);
  if (code != 0) return code;
  QList<QFileInfo> files;
  const qint64 total = dirSizeGet(tree, files);
  sent->differing = !files.isEmpty();
  if (files.size() > kFileByFileMax) {
    sent->wholePackage = true;
    sent->drive = QStringLiteral("A:");
    code = deviceCommand(QStringLiteral("drive B:"), true);
    return code != 0 ? downloadStops(kStopNotDone, QStringLiteral("drive B:"), code)
                     : full_download(sMainfTyp, bRemotePanel);
  }
  sent->drive = QStringLiteral("B:");
  XmodemBlocks blocks(*this, XmodemBlocks::Blocks1024, bRemotePanel);
  code = blocks.onCode();
  if (code != 0) {
    downloadStops(kStopBlocks, QString(), code);
  } else {
    const int loop = sendFiles(files, total, tree, false, blocks);
    const int off = blocks.off();
    code = loop != 0 ? loop : off;
    if (loop == 0 && off != 0) downloadStops(kStopBlocks, QString(), off);
    if (code == 0) code = flushA(false);
  }
  // What went one by one, by its path on the device, with its put's size
  // and time.
  for (const QFileInfo& f : files)
    sent->files.insert(updDeviceRelative(QDir(tree), f), SentFile{f.size(), f.lastModified().toSecsSinceEpoch()});
  return code;
}

bool r7zzStdUpdatePage::sendPackage(const QString& sMainfTyp, bool bRemotePanel, DownloadSent* sent) {
  int code = deviceCommand(QStringLiteral("drive B:"), true);
  updLogWrite(QStringLiteral("drive b: eErr = %1").arg(code));
  if (code != 0) {
    downloadStops(kStopNotDone, QStringLiteral("drive B:"), code);
    return false;
  }
  if (bOvwAll) {
    updLogWrite(QStringLiteral("full_download(sMainfTyp = %1, bRemotePanel = %2)").arg(sMainfTyp).arg(bRemotePanel ? 1 : 0));
    if (full_download(sMainfTyp, bRemotePanel) != 0) return false;
    // The unpacking left the device on drive A:.
    sent->wholePackage = true;
    sent->drive = QStringLiteral("A:");
  } else {
    code = sendDiffering(sMainfTyp, bRemotePanel, sent);
    if (code < 0) return false;
  }
  updLogWrite(QStringLiteral("End eErr = %1").arg(code));
  return code == 0;
}

void r7zzStdUpdatePage::checkAndReport(bool bFWwasUpdated, DownloadSent& sent) {
  progressSet(-1);
  // The device's answers to the sends cannot show a file that went
  // elsewhere (a name the line changed on its way): its listings can. A
  // device formatted before holds nothing but the package.
  SentCheck check;
  if (sent.wholePackage && !packageSent(&sent.files)) check.notRead << QStringLiteral("filesys.tar");
  if (!sent.files.isEmpty()) {
    RunCursor cursor;
    cursor.wait();
    // The device stays on the drive the sends left it on.
    const SentCheck seen = sentCheck(sent.files, bOvwAll, sent.drive);
    check.missing = seen.missing;
    check.otherSize = seen.otherSize;
    check.otherTime = seen.otherTime;
    check.extra = seen.extra;
    check.notRead += seen.notRead;
    check.linkCode = seen.linkCode;
  }
  successReport(bOvwAll || bFWwasUpdated || sent.differing, check);
}

void r7zzStdUpdatePage::download(bool bFWwasUpdated, QString sMainfTyp, bool bRemotePanel) {
  updLogWrite(QStringLiteral("download start - bOverWrite = %1").arg(bOvwAll ? 1 : 0));
  calibEnd.reset();
  calibCarried = false;
  downloadStop.reset();
  downloadAfterFirmware = bFWwasUpdated;
  calibHeld = CalibOnDevice::Unknown;
  if (!running) {
    // Called outside a run, the device of the open console is the run's.
    calibRunReset();
    runDevice = deviceIdentity();
  }
  if (!bOvwAll || formatAndPutBack(bRemotePanel)) {
    DownloadSent sent;
    if (sendPackage(sMainfTyp, bRemotePanel, &sent)) checkAndReport(bFWwasUpdated, sent);
  }
  calibStateUntoldBox();
  // Told now, in that box or a last box before it: the stop is this
  // download's alone.
  downloadStop.reset();
  downloadAfterFirmware = false;
}

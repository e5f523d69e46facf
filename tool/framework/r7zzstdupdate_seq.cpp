// The update run of the standard update page: the start (console, device
// configuration copy, unpacking of the package, hardware check), the
// file-system phase after the firmware, and the final report. The firmware
// decisions and the flashing are in r7zzstdupdate_fw.cpp.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "r7zzdirector.h"
#include "r7zzfileutils.h"
#include "r7zzfwtiming.h"
#include "r7zzguiutils.h"
#include "r7zzsettings.h"
#include "r7zzstdupdate.h"
#include "r7zzstdupdaterun.h"
#include "settingsxml.h"

namespace {

const char* const kVersionUnknown = "V?.?.?-?";

// The configured languages whose device needs the long wait after flashing.
bool largeFontLanguage(const QByteArray& config) {
  QByteArray lang;
  for (int i = 8; i <= 10 && i < config.size() && config.at(i) != '\0'; ++i) lang += config.at(i);
  return lang == "CHS" || lang == "JAP" || lang == "RUS";
}

// The error text and code of an unpack result.
void untarError(int result, QString* text, int* code) {
  if (updIsRefusal(result)) {
    *text = updRefusalText(result);
    *code = updCodeCorrupt;
    return;
  }
  switch (result) {
    case updUntarOpen:
      *text = r7zzStdUpdatePage::tr("ST_FAILED_TO_OPEN_FILE");
      *code = updCodeOpenFile;
      break;
    case updUntarCorrupt:
      *text = r7zzStdUpdatePage::tr("ST_CORRUPTED_FILE");
      *code = updCodeCorrupt;
      break;
    case updUntarWrite:
      *text = r7zzStdUpdatePage::tr("ST_FAILED_TO_WRITE_FILE");
      *code = updCodeWriteFile;
      break;
    case updUntarTime:
      *text = r7zzStdUpdatePage::tr("ST_COULD_NOT_SET_FILE_TIME");
      *code = updCodeFileTime;
      break;
    default:
      *code = updCodeOther;
      break;
  }
}

// An empty folder at path (what was there is removed first).
void folderRenew(const QString& path) {
  if (QFileInfo::exists(path)) dirRemoveRecursive(path);
  QDir().mkpath(path);
}

}  // namespace

void r7zzStdUpdatePage::errorBox(Run& run) {
  updBox(messageError, tr("ST_UPDATE_ERROR") + QStringLiteral(" - ") + run.qErrInfo, -1);
}

void r7zzStdUpdatePage::updateStart() {
  // The OK button stays reachable while the run processes events; a page
  // made without the device's operations has nothing to run.
  const r7zzUpdateOps& o = updOps;
  if (running || pDirector == nullptr || !o.connect || !o.disconnect || !o.command || !o.xmpack256 || !o.xmpack1024 ||
      !o.untar || !o.untarNames || !o.untarEntryName || !o.flash || !o.wait)
    return;
  running = true;
  runDevice = r7zzDeviceIdentity();
  reachedDevice = r7zzDeviceIdentity();
  calibRunReset();
  Run run;
  if (startPhase(run)) {
    if (unpackPhase(run)) {
      // A failed unpacking goes straight to the report.
      const bool unpacked = run.iResUntarPckg == 0;
      if (!unpacked || (firmwarePhase(run) && fileSystemPhase(run))) finalReport(run);
    }
  }
  run.cursor.restore();
  // What became of the calibration is told, however the run ended.
  calibStateUntoldBox();
  running = false;
}

bool r7zzStdUpdatePage::startPhase(Run& run) {
  run.cursor.wait();
  QCoreApplication::processEvents();
  const int connTimeOut = SettingsXml(settingsFilePath()).value(QStringLiteral("link/connTimeOut")).toInt();
  run.uConnTimeOut = static_cast<std::uint8_t>(connTimeOut & 0xFF);
  const bool slow = run.uConnTimeOut != 0;
  run.WaitAfterSWResetForBrandNewBlind_iMXRT_MF_ms =
      slow ? r7zzfw::kUpdWaitBrandNewMainSlowMs : r7zzfw::kUpdWaitBrandNewMainMs;
  run.WaitBeforeLoaderOverEthernet_ms = slow ? r7zzfw::kUpdWaitBeforeLoaderEthSlowMs : r7zzfw::kUpdWaitBeforeLoaderEthMs;
  run.WaitAfterSWResetForFilesystemDownload_ms = run.WaitBeforeLoaderOverEthernet_ms;
  updLogWrite(QStringLiteral("UPDATE START (uConnTimeOut = %1)").arg(run.uConnTimeOut));

  pDirector->ConnectModeGet(&run.connMode, &run.sLinkDescr);
  updLogWrite(QStringLiteral("sLinkDescr eType = %1, uCOMIdx = %2, sAddr = %3.%4.%5.%6")
                  .arg(static_cast<int>(run.sLinkDescr.eType))
                  .arg(run.sLinkDescr.uCOMIdx)
                  .arg(run.sLinkDescr.sAddr[0])
                  .arg(run.sLinkDescr.sAddr[1])
                  .arg(run.sLinkDescr.sAddr[2])
                  .arg(run.sLinkDescr.sAddr[3]));

  QString version = QString::fromLatin1(kVersionUnknown);
  int result = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    result = updOps.connect(*pDirector, &version, !bOvwAll, false, true, &run.iPanel);
    if (result != 0) break;
    updOps.wait(r7zzfw::kUpdConsoleRetryPauseMs);
  }
  run.iFileSystemAccess = result;
  updLogWrite(QStringLiteral("iFileSystemAccess = %1").arg(run.iFileSystemAccess));
  runDevice = deviceIdentity();
  if (!calibrationPending(run)) return false;

  if (run.iFileSystemAccess > 0) {
    const QString folder = updFolderGet() + QStringLiteral("/configcopy");
    QDir().mkpath(folder);
    const QString copy = folder + QStringLiteral("/config.bin");
    int got = 0;
    {
      XmodemBlocks blocks(*this, XmodemBlocks::Blocks256);
      got = deviceTransfer(QStringLiteral("get C:\\CONFIG\\CONFIG.BIN"), copy, -1);
    }
    QFile file(copy);
    if (got == 0 && file.open(QIODevice::ReadOnly) && largeFontLanguage(file.readAll()))
      run.WaitAfterSWResetForFilesystemDownload_ms = slow ? r7zzfw::kUpdWaitFsLargeFontSlowMs : r7zzfw::kUpdWaitFsLargeFontMs;
  }

  if ((run.iFileSystemAccess < 0 && !bOvwAll) || run.iFileSystemAccess == -2) {
    updLogWrite(QStringLiteral("CONNECTION FAILED"));
    run.cursor.restore();
    run.qErrInfo = tr("ST_CONNECTION_FAILED");
    errorBox(run);
    return false;
  }

  run.sMainFrameVer = version;
  run.sMainFrameType = version.mid(7, 1);
  updLogWrite(QStringLiteral("sMainFrameVer = %1").arg(updCharsShown(run.sMainFrameVer, true)));
  return true;
}

bool r7zzStdUpdatePage::unpackPhase(Run& run) {
  const QString folder = updFolderGet();
  const QString sourceFolder = folder + QStringLiteral("/package_s0");
  qPanelPkgDir = qS19PkgDir = qCriPkgDir = sourceFolder;
  QString source = qPackageFile;
  // The base name of a container's variants: the package's name up to its
  // first point.
  const QString base = QFileInfo(qPackageFile).fileName().section(QLatin1Char('.'), 0, 0);
  const bool known = updVerKnown(run.sMainFrameType);

  QString refused;
  QString variant;  // the file name of the variant unpacked in this pass (none in pass 0)
  QHash<QString, QString> unpackedFrom;
  for (int pass = 0; pass <= 2; ++pass) {
    folderRenew(qPanelPkgDir);
    run.iResUntarPckg = updOps.untar(source, qPanelPkgDir + QLatin1Char('/'));
    if (run.iResUntarPckg != 0) {
      refused = updOps.untarEntryName();
      break;
    }
    unpackedFrom.insert(qPanelPkgDir, source);
    if (pass == 2) break;
    if (pass == 1 && known) break;
    if (pass == 0 && QFileInfo::exists(qPanelPkgDir + QStringLiteral("/filesys.tar"))) break;

    QString suffix;
    if (known) {
      suffix = updTypeIsLower(run.sMainFrameType) ? QStringLiteral("_hw2.tar") : QStringLiteral("_hw1.tar");
      qPanelPkgDir = qS19PkgDir = qCriPkgDir = folder + QStringLiteral("/package_s1");
    } else if (pass == 0) {
      suffix = QStringLiteral("_hw1.tar");
      qS19PkgDir = qPanelPkgDir = folder + QStringLiteral("/package_s1");
    } else {
      suffix = QStringLiteral("_hw2.tar");
      qCriPkgDir = qPanelPkgDir = folder + QStringLiteral("/package_s2");
    }
    variant = base + suffix;
    source = sourceFolder + QLatin1Char('/') + variant;
  }

  // Before anything goes to the device: every name the package gives it
  // must be one the device takes as it is.
  if (run.iResUntarPckg == 0) run.iResUntarPckg = packageNamesCheck(unpackedFrom, &refused);
  if (run.iResUntarPckg != 0) {
    untarError(run.iResUntarPckg, &run.qErrInfo, &run.eErr);
    if (updNamesEntry(run.iResUntarPckg, refused)) run.qErrInfo += QStringLiteral(": ") + updNameShown(refused);
    // The container holds no variant of that name: the package was most
    // likely renamed after it was made, and the variants inside still
    // carry the name it was made with. The box names the file looked for
    // and the rule.
    if (run.iResUntarPckg == updUntarOpen && !variant.isEmpty() && !QFileInfo::exists(source))
      run.qErrInfo += QStringLiteral(": ") + updNameShown(variant) + QStringLiteral(" - ") +
                      tr("ST_VARIANT_PACKAGE_KEEPS_ITS_NAME");
    run.bUpdatePanelFW = run.bUpdateMainfFW = run.bSkipPanelFW = run.bSkipMainfFW = false;
    run.eLoaderErr = 0;
    return true;
  }

  run.qErrInfo.clear();
  if (updFwFileName(run.sMainFrameType, 0) != 0) {
    run.qErrInfo = tr("ST_WRONG_PACKAGE_FILE_FOR_CONNECTED_HARDWARE");
    updLogWrite(QStringLiteral("WRONG_PACKAGE_FILE_FOR_CONNECTED_HARDWARE 3"));
  }
  if (!run.qErrInfo.isEmpty()) {
    run.cursor.restore();
    errorBox(run);
    updLogWrite(QStringLiteral("UPDATE_ERROR 2 - ") + run.qErrInfo);
    if (run.iFileSystemAccess > 0) {
      updLogWrite(QStringLiteral("ABORT 2"));
      run.cursor.wait();
      updOps.disconnect(*pDirector, true);
      run.cursor.restore();
    }
    return false;
  }
  return true;
}

bool r7zzStdUpdatePage::fileSystemPhase(Run& run) {
  if (run.iFileSystemAccess <= 0) return true;
  if ((run.bUpdatePanelFW || run.bUpdateMainfFW) && run.eLoaderErr == 0) {
    run.cursor.wait();
    QCoreApplication::processEvents();
    updOps.wait(run.WaitAfterSWResetForFilesystemDownload_ms);
    updLogWrite(QStringLiteral("WaitAfterSWResetForFilesystemDownload_ms = %1 (1)")
                    .arg(run.WaitAfterSWResetForFilesystemDownload_ms));
    if (updOps.connect(*pDirector, nullptr, true, false, false, nullptr) < 0) {
      updLogWrite(QStringLiteral("FileSysOpen FAIL 1"));
      run.cursor.restore();
      return false;
    }
    // The flashing restarted the device: the one that answers now must be
    // the one the run started on before anything of it is read or changed.
    if (!sameDeviceAgain()) {
      run.cursor.restore();
      otherDeviceTell(QString());
      run.cursor.wait();
      consoleCloseAfterLastBox();
      run.cursor.restore();
      return false;
    }
  } else if (run.eLoaderErr != 0) {
    return true;
  }

  const QString archive = qPanelPkgDir + QStringLiteral("/filesys.tar");
  if (bOvwAll) {
    if (!QFileInfo::exists(archive)) {
      updLogWrite(QStringLiteral("FAILED TO OPEN PACKAGE_FILESYS_TAR"));
      run.qErrInfo = tr("ST_FAILED_TO_OPEN_FILE");
      run.eErr = updCodeOpenFile;
    } else {
      run.eErr = 0;
    }
  } else {
    const QString tree = qPanelPkgDir + QStringLiteral("/filesys");
    folderRenew(tree);
    const int result = updOps.untar(archive, tree + QLatin1Char('/'));
    run.eErr = 0;
    if (result != 0) untarError(result, &run.qErrInfo, &run.eErr);
    const QString entry = updOps.untarEntryName();
    if (updNamesEntry(result, entry)) run.qErrInfo += QStringLiteral(": ") + updNameShown(entry);
  }
  return true;
}

void r7zzStdUpdatePage::consoleCloseAfterLastBox() {
  // A link the device dropped fails the send of "byebye": what came of the
  // run was told, one box for one failure.
  deviceCommand(QStringLiteral("byebye"));
  updOps.disconnect(*pDirector, false);
}

void r7zzStdUpdatePage::finalReport(Run& run) {
  updLogWrite(QStringLiteral("Done iResUntarPckg = %1, eErr = %2, qErrInfo = %3, eLoaderErr = %4, iFileSystemAccess = %5")
                  .arg(run.iResUntarPckg)
                  .arg(run.eErr)
                  .arg(run.qErrInfo)
                  .arg(run.eLoaderErr)
                  .arg(run.iFileSystemAccess));
  if (run.eLoaderErr != 0 || run.eErr != 0) {
    if (run.iFileSystemAccess > 0) updOps.disconnect(*pDirector, true);
  } else if (run.iFileSystemAccess <= 0) {
    run.cursor.restore();
    // Without a console no file system was brought in line: the box says
    // what was done, and never that a download completed when none ran.
    QString logged, text;
    if (run.bSkipMainfFW) {
      logged = QStringLiteral("Update end - Nothing was updated");
      text = tr("ST_NOTHING_WAS_UPDATED");
    } else if (run.bUpdateMainfFW) {
      logged = QStringLiteral("Update success - Firmware updated, file system not updated");
      text = tr("ST_UPDATE_SUCCESS") + QStringLiteral(" - ") + tr("ST_FIRMWARE_UPDATED") + QStringLiteral(" - ") +
             tr("ST_FILESYSTEM_NOT_UPDATED");
    } else {
      logged = QStringLiteral("Update success - Device is already up to date");
      text = tr("ST_UPDATE_SUCCESS") + QStringLiteral(" - ") + tr("ST_DEVICE_IS_ALREADY_UP_TO_DATE");
    }
    // Nor could the calibration be looked at: while copies are kept that
    // may be this device's own, the box says so and names them.
    if (calibMaybeOwnCopies().isEmpty()) {
      updLogWrite(logged);
      updBox(messageInformation, text, -1);
    } else {
      calibMaybeMissingBox(logged, text, CalibOnDevice::Unknown);
    }
  } else {
    updLogWrite(QStringLiteral("Before download: bSkipPanelFW = %1, bUpdateMainfFW = %2, sMainFrameType = %3, "
                               "pDirector->isRemotePanelIndex(iPanel) = %4")
                    .arg(run.bSkipPanelFW ? 1 : 0)
                    .arg(run.bUpdateMainfFW ? 1 : 0)
                    .arg(updCharsShown(run.sMainFrameType, true))
                    .arg(run.remotePanel() ? 1 : 0));
    if (run.bSkipPanelFW) {
      // The file system belongs to the panel firmware the operator kept:
      // it is left as it is, and the operator is told so, and that the
      // firmware was updated only where this run flashed the main unit.
      updLogWrite(QStringLiteral("Download skipped - older panel firmware declined"));
      run.cursor.restore();
      updBox(messageWarning,
             tr("ST_PANEL_UPDATE") + QStringLiteral(" - ") +
                 tr(run.bUpdateMainfFW ? "ST_FILESYSTEM_NOT_UPDATED" : "ST_NOTHING_WAS_UPDATED"),
             -1);
    } else {
      download(run.bUpdateMainfFW || run.bUpdatePanelFW, run.sMainFrameType,
               run.remotePanel() || pDirector->loaderArchGet() == 4);
    }
    run.cursor.wait();
    consoleCloseAfterLastBox();
  }
  run.cursor.restore();
  if (run.eErr != 0 && run.eLoaderErr == 0)
    updBox(messageError, tr("ST_UNPACK_ERROR") + QStringLiteral(" - ") + run.qErrInfo, run.eErr);
  updLogClose();
}

// The firmware phase of the update run: language packages, the version
// decisions (with the operator's consent before an older firmware goes in)
// and the flashing of the main unit, then the panel.
#include <QCoreApplication>
#include <QFileInfo>

#include "r7zzdirector.h"
#include "r7zzguiutils.h"
#include "r7zzstdupdate.h"
#include "r7zzstdupdaterun.h"

namespace {

// The device's version text when it did not know its version: it is six characters long and is
// compared with the six characters taken from a version reply or from the main unit's version.
const char* const kDeviceVersionUnknown = "V?.?.?";

// What a version decision found.
enum DecisionE { decideKeep = 0, decideFlash = 1, decideDeclined = -1 };

}  // namespace

// Runs one of two ways, and returns false only where a step has already ended the run with its
// box. If lang.ver has a first line, the language package is checked and no firmware is flashed.
// Otherwise the version decisions set which units get flashed. The panel is then flashed only if
// the main unit's flashing left no loader error.
bool r7zzStdUpdatePage::firmwarePhase(Run& run) {
  run.sLangVer = updFirstLine(qPanelPkgDir + QStringLiteral("/lang.ver"));
  if (!run.sLangVer.isEmpty()) {
    modelOptionsCheckedSet(false);
    if (!languagePackage(run)) return false;
  } else if (!firmwareDecisions(run)) {
    return false;
  }

  // Cleared first so that skipping the main unit does not hold back the panel on a stale loader
  // error.
  run.eLoaderErr = 0;
  if (run.bUpdateMainfFW && !flashMainUnit(run)) return false;
  if (run.bUpdatePanelFW && run.eLoaderErr == 0 && !flashPanel(run)) return false;
  updLogWrite(QStringLiteral("iFileSystemAccess = %1, bUpdatePanelFW = %2, bUpdateMainfFW = %3, eLoaderErr = %4")
                  .arg(run.iFileSystemAccess)
                  .arg(run.bUpdatePanelFW ? 1 : 0)
                  .arg(run.bUpdateMainfFW ? 1 : 0)
                  .arg(run.eLoaderErr));
  return true;
}

// Fails without a console (iFileSystemAccess <= 0) with eErr left 0. It also fails when the
// version field is unreadable or unknown, or when its first four characters differ from the
// package's. For example, lang.ver "V1.2" matches a field "V1.2.7", since mid(9, 4) gives "V1.2".
bool r7zzStdUpdatePage::languagePackage(Run& run) {
  run.qErrInfo.clear();
  if (run.iFileSystemAccess <= 0) {
    run.qErrInfo = tr("ST_PANEL_IS_NOT_PRESENT");
    run.eErr = 0;
  } else {
    QString reply;
    run.eErr = deviceCommand(QStringLiteral("version"), false, &reply);
    if (run.eErr != 0 || reply.mid(9, 6) == QLatin1String(kDeviceVersionUnknown))
      run.qErrInfo = tr("ST_COULD_NOT_GET_THE_CURRENT_PANEL_FIRMWARE_VERSION");
    else if (reply.mid(9, 4) != run.sLangVer)
      run.qErrInfo = tr("ST_THE_LANGUAGE_PACKAGE_IS_NOT_COMPATIBLE_WITH_CURRENT_PANEL_FIRMWARE");
  }
  if (!run.qErrInfo.isEmpty()) {
    run.cursor.restore();
    errorBox(run);
    // The console is closed only where it was reached; a run without one has nothing to close.
    if (run.iFileSystemAccess > 0) updOps.disconnect(*pDirector, true);
    return false;
  }
  // A language package flashes nothing, and a later step may not take a skip for a refusal.
  run.bUpdatePanelFW = run.bUpdateMainfFW = run.bSkipPanelFW = run.bSkipMainfFW = false;
  return true;
}

// Returns decideKeep when the package has no version file, or when its version equals the device's
// text or compares as equal. A newer package gives decideFlash. Only an older package asks the
// operator: yes flashes, and no gives decideDeclined, which the caller records as a skip.
int r7zzStdUpdatePage::versionDecision(Run& run, const QString& deviceVersion, const QString& versionFile,
                                       const char* title, const char* question) {
  if (!QFileInfo::exists(versionFile)) return decideKeep;
  const QString packageVersion = updFirstLine(versionFile);
  if (packageVersion == deviceVersion) return decideKeep;
  // Numbers compare as numbers: V1.10.0 is newer than V1.9.0.
  const int order = updVersionCompare(packageVersion, deviceVersion);
  if (order == 0) return decideKeep;
  if (order > 0) return decideFlash;
  // The wait cursor goes for the box and comes back after it, with the events handled so that it
  // shows before the next long step.
  run.cursor.restore();
  const bool yes = showMessageBox(messageQuestion, tr(title) + QStringLiteral(" - ") + tr(question),
                                  pDirector->currentPage(), -1);
  run.cursor.wait();
  QCoreApplication::processEvents();
  return yes ? decideFlash : decideDeclined;
}

// Overwrite-all flashes both units without comparing or asking. Otherwise the panel is decided
// first, through the console, and then the main unit from the version read when the console
// opened. Both flag pairs end consistent: flash, skip, or neither.
bool r7zzStdUpdatePage::firmwareDecisions(Run& run) {
  if (bOvwAll) {
    run.bUpdatePanelFW = run.bUpdateMainfFW = true;
    run.bSkipPanelFW = run.bSkipMainfFW = false;
    run.eErr = 0;
    return true;
  }

  // The panel: only a console reaches it, and a lower-case main frame has
  // no panel of its own to compare unless a remote one is attached.
  run.bUpdatePanelFW = false;
  if (run.iFileSystemAccess > 0 && !(updTypeIsLower(run.sMainFrameType) && !run.remotePanel())) {
    QString reply;
    const int r = deviceCommand(QStringLiteral("version"), false, &reply);
    // A panel version that cannot be read ends the run: the error box is shown and the console
    // closed.
    if (r != 0) {
      run.qErrInfo = tr("ST_COULD_NOT_GET_THE_CURRENT_PANEL_FIRMWARE_VERSION");
      run.cursor.restore();
      errorBox(run);
      updOps.disconnect(*pDirector, true);
      return false;
    }
    const QString panel = reply.mid(9, 6);
    // A panel that reports the unknown version is flashed without a question.
    const int d = panel == QLatin1String(kDeviceVersionUnknown)
                      ? decideFlash
                      : versionDecision(run, panel, qPanelPkgDir + QStringLiteral("/fwpanel.lsf"), "ST_PANEL_UPDATE",
                                        "ST_CURRENT_PANEL_FIRMWARE_IS_NEWER_DOWNLOAD_ANYWAY");
    run.bUpdatePanelFW = d == decideFlash;
    run.bSkipPanelFW = d == decideDeclined;
  }

  // The main unit, also without console (its version came with the
  // console opening).
  const QString type = run.sMainFrameType;
  QString versionFile;
  // The lowercase types take their version file from the .cri package and "C", "R" or an empty
  // type from the .s19 one. Any other type leaves no file, so the main unit is flashed.
  if (type == QLatin1String("c"))
    versionFile = qCriPkgDir + QStringLiteral("/fwmainc/fwmainc.lsf");
  else if (type == QLatin1String("C") || type.isEmpty())
    versionFile = qS19PkgDir + QStringLiteral("/fwmainc/fwmainc.lsf");
  else if (type == QLatin1String("r"))
    versionFile = qCriPkgDir + QStringLiteral("/fwmainr/fwmainr.lsf");
  else if (type == QLatin1String("R"))
    versionFile = qS19PkgDir + QStringLiteral("/fwmainr/fwmainr.lsf");
  const QString mainVersion = run.sMainFrameVer.left(6);
  int d = decideFlash;
  if (mainVersion != QLatin1String(kDeviceVersionUnknown) && !versionFile.isEmpty())
    d = versionDecision(run, mainVersion, versionFile, "ST_MAIN_UNIT_UPDATE",
                        "ST_CURRENT_MAINFRAME_FIRMWARE_IS_NEWER_DOWNLOAD_ANYWAY");
  run.bUpdateMainfFW = d == decideFlash;
  run.bSkipMainfFW = d == decideDeclined;
  run.eErr = 0;
  return true;
}

// Closes the console and checks that both main-unit images (indices 0 and 1) are present; if one
// is missing, the first missing one is reported. It returns true even when the loader failed: that
// failure lives on in eLoaderErr, which keeps the panel from being flashed. The architecture the
// loader reports then picks the package directory that the panel and file-system steps use
// afterwards.
bool r7zzStdUpdatePage::flashMainUnit(Run& run) {
  updOps.disconnect(*pDirector, true);
  if (updFwFileName(run.sMainFrameType, 0) != 0 || updFwFileName(run.sMainFrameType, 1) != 0) {
    firmwareMissing(run, updFwFileName(run.sMainFrameType, 0) != 0 ? updFwFilePath(run.sMainFrameType, 0)
                                                                    : updFwFilePath(run.sMainFrameType, 1));
    return false;
  }
  if (run.ethernet()) {
    run.cursor.wait();
    QCoreApplication::processEvents();
    // Over Ethernet the loader is started only after this pause.
    updOps.wait(run.WaitBeforeLoaderOverEthernet_ms);
  }
  updLogWrite(QStringLiteral("fwDownload MAINFRAME: bEnterBootMd = %1, bExitBootMd = %2").arg(1).arg(1));
  r7zzFwFlashRequest request;
  request.reportErrors = true;
  request.target = 0;
  request.files[0] = qS19PkgDir + QStringLiteral("/fwmainc/r7kte_c.s19");
  request.files[1] = qS19PkgDir + QStringLiteral("/fwmainr/r7kte_r.s19");
  request.files[2] = qCriPkgDir + QStringLiteral("/fwmainc/t4kvr_m7_c.bin.cri");
  request.files[3] = qCriPkgDir + QStringLiteral("/fwmainr/t4kvr_m7_r.bin.cri");
  run.eLoaderErr = updOps.flash(*pDirector, request);
  updLogWrite(QStringLiteral("fwDownload result eLoaderErr = %1").arg(run.eLoaderErr));

  run.eArch = pDirector->loaderArchGet();
  updLogWrite(QStringLiteral("eArch = %1").arg(run.eArch));
  // Any architecture other than 3 and 4 takes the panel image and archive from the .s19 package.
  if (run.eArch != 3 && run.eArch != 4) {
    qPanelPkgDir = qS19PkgDir;
    return true;
  }
  // Architectures 3 and 4 take panel image and archive from the second
  // variant; their main unit carries the panel unless one is remote (or
  // there is none on architecture 4).
  if (!(run.remotePanel() || (run.iPanel == 0 && run.eArch == 4))) {
    updLogWrite(QStringLiteral("pDirector->isRemotePanelIndex(iPanel) = %1, iPanel = %2")
                    .arg(run.remotePanel() ? 1 : 0)
                    .arg(run.iPanel));
    run.bUpdatePanelFW = false;
    if (run.eLoaderErr == 0) {
      updLogWrite(QStringLiteral("iFileSystemAccess = 1 (1)"));
      run.iFileSystemAccess = 1;
    }
  }
  qPanelPkgDir = qCriPkgDir;
  // On architecture 4 the panel loader starts only after the main unit's reset wait.
  if (run.bUpdatePanelFW && run.eArch == 4) {
    updLogWrite(QStringLiteral("Waiting WaitAfterSWResetForBrandNewBlind_iMXRT_MF_ms (%1 ms)...")
                    .arg(run.WaitAfterSWResetForBrandNewBlind_iMXRT_MF_ms));
    run.cursor.wait();
    updOps.wait(run.WaitAfterSWResetForBrandNewBlind_iMXRT_MF_ms);
  }
  return true;
}

// Needs panel image index 4. Errors are reported only when a console is reachable. Success makes
// the file system reachable. Loader error 4 with no console and a wait-for-reset text, or any
// result on architecture 4, counts as success with no file system. It always returns true: a
// remaining failure stays in eLoaderErr.
bool r7zzStdUpdatePage::flashPanel(Run& run) {
  updOps.disconnect(*pDirector, true);
  if (updFwFileName(run.sMainFrameType, 4) != 0) {
    firmwareMissing(run, updFwFilePath(run.sMainFrameType, 4));
    return false;
  }
  if (run.ethernet()) {
    run.cursor.wait();
    QCoreApplication::processEvents();
    updOps.wait(run.WaitBeforeLoaderOverEthernet_ms);
  }
  updLogWrite(QStringLiteral("fwDownload PANEL: bEnterBootMd = %1, bExitBootMd = %2, iFileSystemAccess = %3")
                  .arg(1)
                  .arg(1)
                  .arg(run.iFileSystemAccess));
  r7zzFwFlashRequest request;
  request.reportErrors = run.iFileSystemAccess > 0;
  request.target = 1;
  // The run forgives a panel failure on architecture 4 below: the flashing
  // must not show an error box before the run's own result.
  request.forgiveArch4 = true;
  // Every entry of the request's file list names the same panel image.
  for (QString& f : request.files) f = qPanelPkgDir + QStringLiteral("/fwpanel/r7ktp.s19");
  run.eLoaderErr = updOps.flash(*pDirector, request);
  updLogWrite(QStringLiteral("fwDownload result eLoaderErr = %1").arg(run.eLoaderErr));

  if (run.eLoaderErr == 0) {
    run.iFileSystemAccess = 1;
  } else if ((run.eLoaderErr == 4 && run.iFileSystemAccess <= 0 &&
              pDirector->loaderTextGet() == QLatin1String("ST_LOADER_WAIT_RESET")) ||
             pDirector->loaderArchGet() == 4) {
    // A device without a panel of its own does not answer as one.
    run.eLoaderErr = 0;
    run.iFileSystemAccess = 0;
  }
  return true;
}

// The caller returns false right after this, so the log closed here is the run's last entry.
void r7zzStdUpdatePage::firmwareMissing(Run& run, const QString& path) {
  // The package lacks an image the device needs: nothing is flashed, and
  // the run ends with a message and its log closed.
  updLogWrite(QStringLiteral("FIRMWARE FILE MISSING ") + QFileInfo(path).fileName());
  run.cursor.restore();
  run.qErrInfo = tr("ST_FIRMWARE_FILE_MISSING");
  showMessageBox(messageError, tr("ST_UPDATE_ERROR") + QStringLiteral(" - ") + run.qErrInfo,
                 pDirector->currentPage(), updCodeOpenFile);
  updLogClose();
}

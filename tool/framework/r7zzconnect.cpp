// Connection control: connecting to the device through the server and
// disconnecting again, in the four link modes, with every step in the
// operation log.
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

#include "apithread.h"
#include "clickablelabel.h"
#include "gugridmenu.h"
#include "gumainstack.h"
#include "guplainbar.h"
#include "guplainpagescontainer.h"
#include "gustatusbar.h"
#include "r7zzdirector.h"
#include "r7zzfwtiming.h"
#include "r7zzguiutils.h"
#include "r7zzmaintutil.h"
#include "r7zzsettings.h"
#include "r7zztiming.h"
#include "settingsxml.h"

namespace {

// Connection modes of "link/connMode".
constexpr unsigned char kConnModeSerial = 0;
constexpr unsigned char kConnModeEthernet = 1;


// The wait cursor, and the status bar's working look (a connection attempt
// blocks the program for seconds: the bar is painted before it does).
class WaitCursor {
 public:
  WaitCursor(guStatusBar* bar, const QString& busyText) : bar_(bar) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    if (bar_) bar_->beginBusy(busyText);
  }
  ~WaitCursor() { restore(); }
  void restore() {
    if (active_) {
      QGuiApplication::restoreOverrideCursor();
      if (bar_) bar_->endBusy();
    }
    active_ = false;
  }

 private:
  QPointer<guStatusBar> bar_;
  bool active_ = true;
};

QString descrText(const R7ZZProt_LnkDescrT& d) {
  return QStringLiteral("sLinkDescr eType = %1, uCOMIdx = %2, sAddr = %3.%4.%5.%6")
      .arg(d.eType)
      .arg(d.uCOMIdx)
      .arg(d.sAddr[0])
      .arg(d.sAddr[1])
      .arg(d.sAddr[2])
      .arg(d.sAddr[3]);
}

}  // namespace

bool r7zzDirector::ConnectModeGet(unsigned char* pConnMode, R7ZZProt_LnkDescrT* pLinkDescr) {
  SettingsXml settings(settingsFilePath());
  *pConnMode = static_cast<unsigned char>(settings.value(QStringLiteral("link/connMode")).toInt() & 0xFF);
  switch (*pConnMode) {
    case kConnModeSerial:
      pLinkDescr->eType = R7ZZPROT_LNK_SERIAL;
      pLinkDescr->uCOMIdx = settings.value(QStringLiteral("link/communicationPort")).toUInt();
      return true;
    case kConnModeEthernet: {
      pLinkDescr->eType = R7ZZPROT_LNK_ETHERNET;
      QString text = QString::fromLatin1(
          settings.value(QStringLiteral("link/communicationIpAddr")).toString().toLatin1());
      return IpTextNormalize(text, pLinkDescr->sAddr);
    }
    default:
      // No link kind for this mode: the descriptor stays as it was and must
      // not be used.
      return false;
  }
}

std::uint32_t r7zzDirector::ConnectOn(R7ZZProt_LnkModeT eMode, R7ZZProt_LnkDescrT sLinkDescr, bool bShowErrorMsg) {
  guMainStack* stack = mainStackGet();
  WaitCursor cursor(stack != nullptr ? stack->pagesContainer()->statusBar() : nullptr, tr("ST_CONNECTING"));
  connectErrorShown = false;
  logWrite(QStringLiteral("ConnectOn START eMode = %1, bShowErrorMsg = %2").arg(eMode).arg(bShowErrorMsg ? 1 : 0));
  logWrite(descrText(sLinkDescr));

  std::uint32_t e = r7zzServerI_Init();
  logWrite(QStringLiteral("r7zzServerI_Init() eErr = %1").arg(e));
  if (e == 0) {
    e = r7zzServerI_Start(R7ZZ_TIM_CLIENT_MMTIMER_PERIOD_MS, R7ZZ_TIM_CLIENT_TICK_PERIOD_MS);
    logWrite(QStringLiteral("r7zzServerI_Start() eErr = %1").arg(e));
  }
  if (e == 0) {
    if (eMode == R7ZZ_LNKMODE_LOAD || eMode == R7ZZ_LNKMODE_DOWNLOAD) {
      paramsFileFailed = false;
      importParamsXml(targetFile);
      if (paramsFileFailed) {
        // Nothing of a file that was refused or only partly taken may reach
        // the device: the server goes with its image. The import has told
        // the user why.
        const std::uint32_t eStop = r7zzServerI_Stop(false, true);
        logWrite(QStringLiteral("importParamsXml failed, r7zzServerI_Stop() eErr = %1").arg(eStop));
        cursor.restore();
        logWrite(QStringLiteral("ConnectOn END eErr = %1").arg(R7ZZSRVI_FAILED));
        logCloseIfOpen();
        connectErrorShown = true;
        return R7ZZSRVI_FAILED;
      }
      _APIThread_Thread_Sleep(r7zzfw::kImportSettleMs);
      if (eMode == R7ZZ_LNKMODE_LOAD) {
        // Loading needs the server's image only: stop it again, and keep the
        // log open for the rest of the load.
        e = r7zzServerI_Stop(false, true);
        logWrite(QStringLiteral("r7zzServerI_Stop() eErr = %1").arg(e));
        return e;
      }
    }
    e = r7zzServerI_LinkOpen(&sLinkDescr);
    logWrite(QStringLiteral("r7zzServerI_LinkOpen() eErr = %1").arg(e));
    if (e != 0) {
      r7zzServerI_Stop(false, true);
    } else {
      const int timeOutSetting =
          SettingsXml(settingsFilePath()).value(QStringLiteral("link/connTimeOut")).toInt() & 0xFF;
      logWrite(QStringLiteral("uConnTimeOut = %1").arg(timeOutSetting));
      const std::uint32_t timeOut = timeOutSetting == 0 ? R7ZZ_TMO_LINK_MODE_MS : R7ZZ_TMO_LINK_MODE_SLOW_MS;
      e = r7zzServerI_LinkMode(eMode, timeOut);
      logWrite(QStringLiteral("r7zzServerI_LinkMode(%1, %2) eErr = %3").arg(eMode).arg(timeOut).arg(e));
      if (e != 0) {
        const std::uint32_t eClose = r7zzServerI_LinkClose(&sLinkDescr);
        logWrite(QStringLiteral("r7zzServerI_LinkClose(...) eErrPrt = %1").arg(eClose));
        const std::uint32_t eStop = r7zzServerI_Stop(false, true);
        logWrite(QStringLiteral("r7zzServerI_Stop() eErrPrt = %1").arg(eStop));
      }
    }
  }
  cursor.restore();
  logWrite(QStringLiteral("ConnectOn END eErr = %1").arg(e));
  logCloseIfOpen();
  if (e != 0 && bShowErrorMsg) {
    connectErrorShown = true;
    showMessageBox(messageError, tr("ST_CONNECTION_ERROR"), currentPage(), static_cast<int>(e));
  }
  return e;
}

std::uint32_t r7zzDirector::ConnectOff(R7ZZProt_LnkDescrT sLinkDescr) {
  logWrite(QStringLiteral("ConnectOff START"));
  std::uint32_t e = r7zzServerI_LinkClose(&sLinkDescr);
  logWrite(QStringLiteral("r7zzServerI_LinkClose(...) eErr = %1").arg(e));
  if (e != 0) {
    debugPrint("r7zzDirector", "Error on r7zzServerI_LinkClose: %d", static_cast<int>(e));
    return e;
  }
  e = r7zzServerI_Stop(false, true);
  logWrite(QStringLiteral("r7zzServerI_Stop() eErr = %1").arg(e));
  if (e != 0) {
    debugPrint("r7zzDirector", "Error on r7zzServerI_Stop: %d", static_cast<int>(e));
    return e;
  }
  logWrite(QStringLiteral("ConnectOff END eErr = %1").arg(0));
  logCloseIfOpen();
  return 0;
}

std::uint32_t r7zzDirector::connectToggle(R7ZZProt_LnkModeT eMode) {
  connectErrorShown = false;
  unsigned char connMode = 0;
  R7ZZProt_LnkDescrT descr{};
  if (!ConnectModeGet(&connMode, &descr)) {
    if (connMode != kConnModeSerial && connMode != kConnModeEthernet) {
      // A connection mode without a link kind: refuse it plainly.
      connectErrorShown = true;
      showMessageBox(messageError, tr("ST_CONNECTION_ERROR"), currentPage(), static_cast<int>(R7ZZSRVI_BAD_KIND));
    }
    return R7ZZSRVI_BAD_KIND;
  }

  guMainStack* stack = mainStackGet();
  guPlainPagesContainer* container = stack != nullptr ? stack->pagesContainer() : nullptr;
  guStatusBar* statusBar = container != nullptr ? container->statusBar() : nullptr;

  if (!connected) {
    const std::uint32_t r = ConnectOn(eMode, descr, true);
    if (r == 0 && eMode != R7ZZ_LNKMODE_LOAD) {
      if (statusBar != nullptr) statusBar->updateConnectionStatus(true);
      connected = true;
      ethernetLink = connMode == kConnModeEthernet;
      resetDeviceState();
      if (headerTimer != nullptr) headerTimer->start(r7zzfw::kHeaderTimerMs);
      homePageShow(mainMenu);
    }
    return r;
  }

  homePageShow(mainMenu);
  if (container != nullptr) {
    container->header()->homeButton()->setClickEnabled(false);
    container->header()->backButton()->setClickEnabled(false);
  }
  const std::uint32_t r = ConnectOff(descr);
  if (r == 0) {
    if (headerTimer != nullptr) headerTimer->stop();
    connected = false;
    ethernetLink = false;
    if (statusBar != nullptr) {
      statusBar->updateConnectionStatus(false);
      statusBar->updateModeStatus(2);
      statusBar->updateAlarmStatus(3);
    }
  }
  return r;
}

void r7zzDirector::ConnectDevice(R7ZZProt_LnkModeT eMode) { connectToggle(eMode); }

void r7zzDirector::ConnectDeviceOperative() {
  loadMode = false;
  ConnectDevice(R7ZZ_LNKMODE_OPERATIVE);
}

void r7zzDirector::ConnectDeviceLoad() {
  const bool wasConnected = connected;
  const bool wasLoaded = loadMode;
  loadMode = true;
  const std::uint32_t r = connectToggle(R7ZZ_LNKMODE_LOAD);
  // Nothing was loaded when the toggle took a link down or the load failed:
  // the set pages then keep what they had.
  if (wasConnected) loadMode = false;
  else if (r != 0) loadMode = wasLoaded;
  homePageShow(mainMenu);
  if (wasConnected) return;
  if (r == 0)
    showMessageBox(messageInformation, tr("ST_OPERATION_SUCCESS"), currentPage(), -1);
  else if (!connectErrorShown)
    showMessageBox(messageError, tr("ST_CONNECTION_ERROR"), currentPage(), static_cast<int>(r));
}

void r7zzDirector::ConnectDeviceDownload() {
  loadMode = false;
  if (connected) {
    // As every connect slot: a link that is up is taken down.
    connectToggle(R7ZZ_LNKMODE_DOWNLOAD);
    return;
  }
  // The file's hardware type is checked against the device over an
  // upload-only link, before anything is written to the device.
  connectToggle(R7ZZ_LNKMODE_UPLOAD);
  if (!connected) return;
  const bool ok = checkParamsFileHwType(targetFile);
  connectToggle(R7ZZ_LNKMODE_UPLOAD);
  if (connected) return;  // the check link could not be closed; ConnectOff reported it
  if (!ok) {
    showMessageBox(messageError, tr("ST_WRONG_HW_TYPE"), currentPage(), -1);
    return;
  }
  connectToggle(R7ZZ_LNKMODE_DOWNLOAD);
  if (!connected) return;
  connectToggle(R7ZZ_LNKMODE_DOWNLOAD);
  showMessageBox(messageInformation, tr("ST_OPERATION_SUCCESS"), currentPage(), -1);
}

void r7zzDirector::ConnectDeviceUpload() {
  const bool wasConnected = connected;
  loadMode = false;
  if (!wasConnected) {
    connectToggle(R7ZZ_LNKMODE_UPLOAD);
    if (!connected) return;
    _APIThread_Thread_Sleep(r7zzfw::kUploadSettleMs);
  }
  paramsFileFailed = false;
  exportParamsXml(targetFile, wasConnected);
  if (wasConnected)
    homePageShow(mainMenu);
  else
    connectToggle(R7ZZ_LNKMODE_UPLOAD);
  // A failed export has told the user why.
  if (!paramsFileFailed) showMessageBox(messageInformation, tr("ST_OPERATION_SUCCESS"), currentPage(), -1);
}

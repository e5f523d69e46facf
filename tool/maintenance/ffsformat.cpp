#include "ffsformat.h"

#include <QCursor>
#include <QGuiApplication>

#include "devcon.h"
#include "fwflash.h"
#include "loaderutil.h"
#include "mainttiming.h"
#include "r7zzdirector.h"
#include "r7zzguiutils.h"
#include "t4kzzloader.h"

FFS_FmtThread::FFS_FmtThread(r7zzDirector* director) : QThread(nullptr), director(director) {}

FFS_FmtThread::~FFS_FmtThread() = default;

void FFS_FmtThread::run() {
  r7zzDirector& d = *director;
  d.loaderBusySet(true);
  d.loaderErrSet(R7ZZLOADER_OK);

  unsigned char connMode = 0;
  R7ZZProt_LnkDescrT descr{};
  R7ZZLoader_LnkDescrS link{};
  // The result of a call goes into the status; the run goes on after a
  // success while it is not told to stop.
  auto carryOn = [&d](int result) {
    d.loaderErrSet(result);
    return result == R7ZZLOADER_OK && d.loaderBusyGet();
  };

  // Without link settings, or when the link could not be opened (1),
  // there is nothing to leave or close. A 1 of a later step (the link
  // lost) still leaves the boot loader and closes the link.
  bool opened = false;
  if (!d.ConnectModeGet(&connMode, &descr)) {
    d.loaderErrSet(1);
  } else {
    loaderLinkDescrCopy(descr, link);
    const int openResult = r7zzloader__OpenLink(&link);
    opened = openResult != R7ZZLOADER_ERR_LINK;
    [&] {
      if (!carryOn(openResult)) return;
      if (!carryOn(r7zzloader_WaitReset(MAINT_TMO_LOADER_RESET_MS))) return;
      loaderSleep(MAINT_TIM_LOADER_ENTER_PAUSE_MS);
      // The panel's boot loader formats when there is one, else the main
      // frame's.
      for (const R7ZZLoaderTargE target : {R7ZZLOADER_TARG_PANEL, R7ZZLOADER_TARG_MAIN}) {
        const int entered = r7zzloader_BootEnter(target, nullptr);
        d.loaderErrSet(entered);
        if (!d.loaderBusyGet()) return;
        if (entered == R7ZZLOADER_OK) {
          d.loaderErrSet(r7zzloader___FFS_Fmt());
          return;
        }
      }
    }();
  }
  if (opened) {
    loaderSleep(MAINT_TIM_LOADER_EXIT_PAUSE_MS);
    r7zzloader__BootExit(descr.eType == R7ZZPROT_LNK_ETHERNET, false);
    r7zzloader_CloseLink(&link);
  }
  d.loaderBusySet(false);
}

void filesysForceFormatAll(r7zzDirector& d) {
  if (!showMessageBox(messageQuestion, r7zzDirector::tr("ST_FORCE_FORMAT_ALL_CONFIRM_QUESTION"), d.currentPage(),
                      -1))
    return;
  const QString failed = r7zzDirector::tr("ST_FILESYSTEM_FORMAT_ALL_ERROR");
  unsigned char connMode = 0;
  R7ZZProt_LnkDescrT descr{};
  if (!d.ConnectModeGet(&connMode, &descr)) {
    showMessageBox(messageError, failed, d.currentPage(), 1);
    return;
  }

  FFS_FmtThread thread(&d);
  LoaderCursor cursor;
  if (connMode == 0) {
    // The box needs the ordinary cursor, whoever set the wait cursor.
    QGuiApplication::restoreOverrideCursor();
    showMessageBox(messageInformation, r7zzDirector::tr("ST_SWITCH_OFF_THEN_PRESS_CLOSE_THEN_SWITCH_ON"),
                   d.currentPage(), -1);
  } else {
    cursor.wait();
    loaderProcessEvents();
    if (loaderConsoleBoot(d, false, true, nullptr) != R7ZZP_COM_OK) {
      cursor.restore();
      showMessageBox(messageError, failed, d.currentPage(), 3);
      return;
    }
    // The device is found again, now in its boot loader.
    if (fwLoaderRecover(d, false) != 0) {
      cursor.restore();
      showMessageBox(messageError, failed, d.currentPage(), 4);
      return;
    }
    cursor.restore();
  }

  cursor.wait();
  loaderProcessEvents();
  thread.start(QThread::InheritPriority);
  thread.wait();
  cursor.restore();
  // A format that failed in the boot loader is told like a failed flashing.
  loaderErrorText(d, d.loaderErrGet());
}

#include "ffsformat.h"

#include <QCursor>
#include <QGuiApplication>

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
  const bool haveLink = d.ConnectModeGet(&connMode, &descr);
  // The result of a call goes into the status; the run goes on after a
  // success while it is not told to stop.
  auto carryOn = [&d](int result) {
    d.loaderErrSet(result);
    return result == R7ZZLOADER_OK && d.loaderBusyGet();
  };

  if (!haveLink) {
    d.loaderErrSet(1);
  } else {
    loaderLinkDescrCopy(descr, link);
    [&] {
      if (!carryOn(r7zzloader__OpenLink(&link))) return;
      if (!carryOn(r7zzloader_WaitReset(MAINT_TMO_LOADER_RESET_MS))) return;
      loaderSleep(MAINT_TIM_LOADER_ENTER_PAUSE_MS);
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
    // Whatever failed, the boot loader is left and the link closed: only a
    // run without link settings has nothing to close.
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
  int cursors = 0;  // wait cursors set here, each taken back once
  auto wait = [&cursors] {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ++cursors;
  };
  auto restore = [&cursors] {
    if (cursors == 0) return;
    QGuiApplication::restoreOverrideCursor();
    --cursors;
  };

  if (connMode == 0) {
    // The box needs the ordinary cursor, whoever set the wait cursor.
    QGuiApplication::restoreOverrideCursor();
    showMessageBox(messageInformation, r7zzDirector::tr("ST_SWITCH_OFF_THEN_PRESS_CLOSE_THEN_SWITCH_ON"),
                   d.currentPage(), -1);
  } else {
    wait();
    loaderProcessEvents();
    if (d.filesysConnect(nullptr, false, 0, true, nullptr) >= 0) {
      QString reply;
      const int r = d.filesysCommand(QStringLiteral("boot 1"), &reply, nullptr, 0, 0, 0, 0, false);
      // The device restarts into its boot loader, maybe before its answer
      // is complete (58).
      if (r == 0 || r == 58) {
        d.filesysDisconnect(false);
      } else {
        d.filesysDisconnect(true);
        restore();
        showMessageBox(messageError, failed, d.currentPage(), 3);
        return;
      }
    }
    if (fwLoaderRecover(d, false) != 0) {
      restore();
      showMessageBox(messageError, failed, d.currentPage(), 4);
      return;
    }
    restore();
  }

  wait();
  loaderProcessEvents();
  thread.start(QThread::InheritPriority);
  thread.wait();
  restore();
}

#include "fwflash.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QProgressDialog>

#include "ethscan.h"
#include "loaderthread.h"
#include "loaderutil.h"
#include "mainttiming.h"
#include "r7zzdirector.h"
#include "r7zzguiutils.h"
#include "r7zzprogress.h"
#include "r7zzsettings.h"
#include "settingsxml.h"
#include "t4kzzloader.h"

namespace {

FwRecoverFn& recoverFn() {
  static FwRecoverFn fn;
  return fn;
}

// The wait cursor of this run; taken back only as often as it was set.
class RunCursor {
 public:
  ~RunCursor() {
    while (depth_ > 0) restore();
  }
  void wait() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ++depth_;
  }
  void restore() {
    if (depth_ == 0) return;
    QGuiApplication::restoreOverrideCursor();
    --depth_;
  }

 private:
  int depth_ = 0;
};

QString targetLabel(int target) {
  return target == 1 ? r7zzDirector::tr("ST_PANEL") : r7zzDirector::tr("ST_MAINFRAME");
}

}  // namespace

void fwLoaderRecoverSet(FwRecoverFn fn) { recoverFn() = std::move(fn); }

int fwLoaderRecover(r7zzDirector& director, bool force) {
  if (recoverFn()) return recoverFn()(director, force);
  return ethDeviceRecover(director, force);
}

void fwLoaderProgressShow(r7zzDirector& director, int target, const QString& statusKey, int percent) {
  if (QProgressDialog* dialog = director.progressDialog) {
    dialog->setLabelText(targetLabel(target) + QStringLiteral(": ") +
                         r7zzDirector::tr(statusKey.toLatin1().constData()));
    dialog->setCancelButtonText(r7zzDirector::tr("ST_ABORT"));
  }
  progressSet(percent);
}

int fwLoaderRun(r7zzDirector& director, bool bootFirst, bool exitFlag, bool reportErrors, int target,
                const QString& first, const QString& second, const QString& third, const QString& fourth,
                bool forceScan, bool reportConnErrors, bool quiet) {
  FwLoaderArgs a;
  a.bootFirst = bootFirst;
  a.exitFlag = exitFlag;
  a.reportErrors = reportErrors;
  a.target = target;
  a.files[0] = first;
  a.files[1] = second;
  a.files[2] = third;
  a.files[3] = fourth;
  a.forceScan = forceScan;
  a.reportConnErrors = reportConnErrors;
  a.quiet = quiet;
  return fwLoaderRun(director, a);
}

int fwLoaderRun(r7zzDirector& d, const FwLoaderArgs& args) {
  unsigned char connMode = 0;
  R7ZZProt_LnkDescrT descr{};
  if (!d.ConnectModeGet(&connMode, &descr)) return 1;

  RunCursor cursor;
  bool exitFlag = args.exitFlag;
  int panelIndex = 0;
  const bool reportConn = args.reportErrors && args.reportConnErrors;

  if (connMode == 0) {
    // Serial: the device is switched off and on; it cannot be told to
    // start its firmware afterwards.
    exitFlag = false;
    if (args.bootFirst) {
      // The box needs the ordinary cursor, whoever set the wait cursor.
      QGuiApplication::restoreOverrideCursor();
      showMessageBox(messageInformation, r7zzDirector::tr("ST_SWITCH_OFF_THEN_PRESS_CLOSE_THEN_SWITCH_ON"),
                     d.currentPage(), -1);
    }
  } else {
    if (args.bootFirst) {
      cursor.wait();
      loaderProcessEvents();
      // Any console (also a forced one) will do for "boot"; a console that
      // cannot be opened may mean the device already waits in its boot
      // loader.
      if (d.filesysConnect(nullptr, false, args.forceScan ? 1 : 0, args.forceScan, &panelIndex) >= 0) {
        QString reply;
        const int r = d.filesysCommand(QStringLiteral("boot 1"), &reply, nullptr, 0, 0, 0, 0, false);
        // The device restarts into its boot loader; it may do so before
        // its answer is complete (58).
        if (r == 0 || r == 58) {
          d.filesysDisconnect(false);
        } else {
          d.filesysDisconnect(true);
          cursor.restore();
          if (reportConn) loaderErrorText(d, 1);
          return 1;
        }
      }
    }
    if (fwLoaderRecover(d, !args.bootFirst && args.forceScan) != 0) {
      cursor.restore();
      if (reportConn) loaderErrorText(d, 1);
      return 1;
    }
    cursor.restore();
  }

  cursor.wait();
  loaderProcessEvents();

  d.loaderBusySet(false);
  LoaderThread thread(&d, args.target, args.files[0], args.files[1], args.files[2], args.files[3], exitFlag,
                      panelIndex);
  thread.start(QThread::InheritPriority);

  // Until the thread has begun; a thread that has already ended (an early
  // failure) counts as begun.
  while (!d.loaderBusyGet() && !thread.wait(MAINT_TIM_LOADER_START_POLL_MS)) {
  }

  while (d.loaderBusyGet()) {
    fwLoaderProgressShow(d, args.target, d.loaderTextGet(), r7zzloaderPercentGet());
    if (progressCanceled()) {
      // The running call ends soon; the thread then leaves the boot loader.
      progressSet(-1);
      r7zzloader_BootAbort();
      d.loaderBusySet(false);
      break;
    }
    loaderProcessEvents();
    thread.wait(MAINT_TIM_LOADER_PROGRESS_POLL_MS);
  }

  // The thread leaves the boot loader and closes its link before it ends.
  thread.wait();
  progressSet(-1);
  cursor.restore();

  const int result = d.loaderErrGet();
  // Architecture 4 has no panel of its own: a failing panel run there is
  // expected and not worth a message. A main-frame failure always is.
  const bool panelOnArch4 = args.target == 1 && d.loaderArchGet() == R7ZZLOADER_ARCH_4;
  if (!args.quiet && !panelOnArch4) {
    if (args.reportErrors)
      loaderErrorText(d, result);
    else if (!args.reportConnErrors &&
             !(result == R7ZZLOADER_ERR_NORESET && d.loaderTextGet() == QLatin1String(kLoaderTextWaitReset)))
      loaderErrorText(d, result);
  }
  return result;
}

void selFWUpdate(r7zzDirector& d, int& targetIndex) {
  QPointer<QFileDialog> dialog = new QFileDialog(nullptr, Qt::FramelessWindowHint);
  dialog->setOption(QFileDialog::DontUseNativeDialog, true);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  fileDialogStyle(dialog.data());

  SettingsXml settings(settingsFilePath());
  const QString last = settings.value(QStringLiteral("update/fwbinaryfile")).toString();
  if (!last.isEmpty()) dialog->setDirectory(QFileInfo(last).absolutePath());

  const int answer = dialog->exec();
  QStringList chosen;
  if (dialog) {
    chosen = dialog->selectedFiles();
    delete dialog.data();
  }
  if (answer != QDialog::Accepted || chosen.isEmpty()) return;
  const QString file = chosen.first();
  // Accepted without a file the dialog may answer with its folder.
  if (file.isEmpty() || QFileInfo(file).isDir() || targetIndex > 1) return;

  settings.setValue(QStringLiteral("update/fwbinaryfile"), file);
  fwLoaderRun(d, true, true, true, targetIndex == 1 ? 1 : 0, file, file, file, file, true, true, false);
}

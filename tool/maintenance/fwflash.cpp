#include "fwflash.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QProgressDialog>

#include "filesyssession.h"
#include "loaderthread.h"
#include "loaderutil.h"
#include "mainttiming.h"
#include "r7zzdirector.h"
#include "r7zzfilechoice.h"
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

// The dialog's label during a run: the target's name, ": " and the step.
void stepLabelSet(QProgressDialog* dialog, int target, const char* stepKey) {
  const QString name = target == 1 ? r7zzDirector::tr("ST_PANEL") : r7zzDirector::tr("ST_MAINFRAME");
  dialog->setLabelText(name + QStringLiteral(": ") + r7zzDirector::tr(stepKey));
}

// The message after a run. A failure is always told (the caller's quiet
// flag aside), on every architecture and for either target; only a target
// that never showed up in its boot loader while report errors is clear (a
// device without that panel, which the update forgives) stays silent.
void reportRun(r7zzDirector& d, const FwLoaderArgs& args, int result) {
  if (args.quiet) return;
  if (args.forgiveArch4 && d.loaderArchGet() == 4) return;
  const bool neverCame = result == R7ZZLOADER_ERR_NORESET && d.loaderTextGet() == QLatin1String(kLoaderTextWaitReset);
  if (!args.reportErrors && neverCame) return;
  loaderErrorText(d, result);
}

}  // namespace

void fwLoaderRecoverSet(FwRecoverFn fn) { recoverFn() = std::move(fn); }

int fwLoaderRecover(r7zzDirector& director, bool force) {
  if (recoverFn()) return recoverFn()(director, force);
  return filesysRecover(director, force);
}

void fwLoaderProgressShow(r7zzDirector& director, int target, const QString& statusKey, int percent) {
  // The run's status starts as the link error, so that a run that fails
  // before its first step still tells it afterwards; while the run goes on
  // it has not failed but is still reaching the boot loader, and the
  // library's percent is still the one its previous call left.
  const bool connecting = statusKey == QLatin1String(kLoaderTextComErr);
  const QString shown = connecting ? QString::fromLatin1(kLoaderTextConnecting) : statusKey;
  if (QProgressDialog* dialog = director.progressDialog) {
    stepLabelSet(dialog, target, shown.toLatin1().constData());
    dialog->setCancelButtonText(r7zzDirector::tr("ST_ABORT"));
  }
  progressSet(connecting ? 0 : percent);
}

void fwLoaderProgressConnecting(r7zzDirector& director, int target) {
  if (QProgressDialog* dialog = director.progressDialog) stepLabelSet(dialog, target, kLoaderTextConnecting);
  progressBusy();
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

  LoaderCursor cursor;
  bool exitFlag = args.exitFlag;
  int panelIndex = 0;

  if (connMode == 0) {
    // Serial: the user switches the device off and on; the boot loader
    // then hands over to the firmware directly.
    exitFlag = false;
    if (args.bootFirst) {
      // The box needs the ordinary cursor, whoever set the wait cursor.
      QGuiApplication::restoreOverrideCursor();
      showMessageBox(messageInformation, r7zzDirector::tr("ST_SWITCH_OFF_THEN_PRESS_CLOSE_THEN_SWITCH_ON"),
                     d.currentPage(), -1);
    }
  } else {
    // Sending the device into its boot loader and finding it again takes
    // seconds: the flashing's dialog is up from here, naming the target,
    // with a busy bar and no Abort (nothing of this can be stopped half
    // way; Abort comes with the loader's own steps).
    fwLoaderProgressConnecting(d, args.target);
    if (args.bootFirst) {
      cursor.wait();
      loaderProcessEvents();
      if (loaderConsoleBoot(d, args.forceScan, args.forceScan, &panelIndex) != R7ZZP_COM_OK) {
        progressSet(-1);
        cursor.restore();
        if (!args.quiet) loaderErrorText(d, R7ZZLOADER_ERR_LINK);
        return 1;
      }
    }
    // The device is looked for again: it may come up under another address.
    if (fwLoaderRecover(d, !args.bootFirst && args.forceScan) != 0) {
      progressSet(-1);
      cursor.restore();
      if (!args.quiet) loaderErrorText(d, R7ZZLOADER_ERR_LINK);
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

  // Until the thread has begun. A thread that has ended already (an early
  // failure) counts as begun: its end must not be waited for forever.
  while (!d.loaderBusyGet() && !thread.wait(MAINT_TIM_LOADER_START_POLL_MS)) {
  }

  // The progress while the run goes on; events are handled between looks,
  // so that the dialog and its cancel button stay live. A look shows a
  // step with a percent of that step only.
  LoaderStepView step;
  while (d.loaderBusyGet()) {
    if (step.look(d)) fwLoaderProgressShow(d, args.target, step.text(), step.percent());
    if (progressCanceled()) {
      // The running call ends soon; the thread then leaves the boot loader
      // and closes its link.
      progressSet(-1);
      r7zzloader_BootAbort();
      d.loaderBusySet(false);
      break;
    }
    loaderProcessEvents();
    thread.wait(MAINT_TIM_LOADER_PROGRESS_POLL_MS);
  }

  thread.wait();
  progressSet(-1);
  cursor.restore();

  const int result = d.loaderErrGet();
  reportRun(d, args, result);
  return result;
}

void selFWUpdate(r7zzDirector& d, int& targetIndex) {
  const QString file = fileChooseExisting(QStringLiteral("update/fwbinaryfile"));
  if (file.isEmpty() || targetIndex > 1) return;
  SettingsXml(settingsFilePath()).setValue(QStringLiteral("update/fwbinaryfile"), file);
  fwLoaderRun(d, true, true, true, targetIndex == 1 ? 1 : 0, file, file, file, file, true, true, false);
}

#include "r7zzprogress.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QProgressDialog>

#include "r7zzstyles.h"

namespace {
QPointer<QProgressDialog> registeredProgressDialog;
bool progressWaitCursor = false;

void waitCursorRelease() {
  if (progressWaitCursor) {
    QGuiApplication::restoreOverrideCursor();
    progressWaitCursor = false;
  }
}

// A percent on the dialog, whose bar goes from 0 to maximum (0: a busy
// bar).
void progressShow(QProgressDialog* dialog, int percent, int maximum) {
  if (dialog->maximum() != maximum) dialog->setRange(0, maximum);
  if (percent <= 1) {
    if (!progressWaitCursor) {
      QGuiApplication::setOverrideCursor(Qt::WaitCursor);
      progressWaitCursor = true;
    }
  } else {
    waitCursorRelease();
  }
  // The dialog stays up for the whole run: a run's steps (the loader's
  // erase, programming and check, the files of one send) each end at 100,
  // which must not reset and close it. Only -1 ends the run.
  const bool autoReset = dialog->autoReset();
  dialog->setAutoReset(false);
  dialog->setValue(percent);
  dialog->setAutoReset(autoReset);
}
}  // namespace

QString progressStyleSheet() {
  return QStringLiteral("QDialog{ background:") + paletteGrey5.name() + QStringLiteral(";}QLabel{color:") +
         paletteAnthracite.name() + QStringLiteral(";}QProgressBar{background-color:") + paletteGrey4.name() +
         QStringLiteral("; border: 2px solid") + paletteGrey5.name() +
         QStringLiteral("; text-align: center; color:") + paletteAnthracite.name() +
         QStringLiteral(";}QProgressBar::chunk{background-color:") + paletteAccent.name() +
         QStringLiteral(";}QPushButton{background-color:") + paletteAccent.name() +
         QStringLiteral("; min-width:80 px; font-size: 13px; color:") + paletteWhite.name() +
         QStringLiteral("; border-radius: 0px; padding: 5px; }");
}

void progressDialogRegister(QProgressDialog* dialog) {
  waitCursorRelease();
  registeredProgressDialog = dialog;
  if (dialog != nullptr) dialog->setStyleSheet(progressStyleSheet());
}

void progressSet(int percent) {
  QProgressDialog* dialog = registeredProgressDialog.data();
  if (dialog == nullptr) return;
  if (percent < 0) {
    // The run is over: the dialog goes, with its percent range for the
    // next run.
    dialog->reset();
    dialog->setRange(0, 100);
    waitCursorRelease();
    return;
  }
  // Abort was pressed: the dialog stays away and the press stays noted
  // until the run ends.
  if (dialog->wasCanceled()) return;
  progressShow(dialog, percent > 100 ? 100 : percent, 100);
}

void progressBusy() {
  QProgressDialog* dialog = registeredProgressDialog.data();
  if (dialog == nullptr || dialog->wasCanceled()) return;
  dialog->setCancelButtonText(QString());
  progressShow(dialog, 0, 0);
}

bool progressCanceled() {
  QProgressDialog* dialog = registeredProgressDialog.data();
  return dialog != nullptr && dialog->wasCanceled();
}

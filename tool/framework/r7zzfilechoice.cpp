#include "r7zzfilechoice.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include "r7zzguiutils.h"
#include "r7zzsettings.h"
#include "settingsxml.h"

QString fileChooseExisting(const QString& settingsKey) {
  QPointer<QFileDialog> dialog = new QFileDialog(nullptr, Qt::FramelessWindowHint);
  dialog->setOption(QFileDialog::DontUseNativeDialog, true);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  fileDialogStyle(dialog.data());
  const QString last = SettingsXml(settingsFilePath()).value(settingsKey).toString();
  if (!last.isEmpty()) dialog->setDirectory(QFileInfo(last).absolutePath());

  const int answer = dialog->exec();
  QStringList chosen;
  // The dialog may have gone with its parent while it ran.
  if (dialog) {
    chosen = dialog->selectedFiles();
    delete dialog.data();
  }
  if (answer != QDialog::Accepted || chosen.isEmpty()) return QString();
  const QString file = chosen.first();
  // An accepted dialog may answer with its folder when no file was picked.
  if (file.isEmpty() || QFileInfo(file).isDir()) return QString();
  return file;
}

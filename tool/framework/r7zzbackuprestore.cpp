#include "r7zzbackuprestore.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QPointer>
#include <QTableView>

#include "modeloptions.h"
#include "proglayout.h"
#include "r7zzdirector.h"
#include "r7zzguiutils.h"
#include "r7zzsettings.h"
#include "r7zztrace.h"
#include "settingsxml.h"

namespace {

// The row's value while no file has been chosen (also the controller's
// target file until one is set).
const char* const kNoFile = "--------";

enum { rowFile = 0 };

// A path is shown as it stands (never as a text id to translate).
void showFile(ModelOptions* model, const QString& file) {
  model->setData(model->index(rowFile, ModelOptions::ColValue), file, Qt::DisplayRole);
}

// The dialog's choice: the first selected file, or empty when the dialog
// was rejected or accepted without a file (it then answers with its folder
// or with nothing).
QString chooseFile(BackupRestoreModeE mode) {
  QPointer<QFileDialog> dialog = new QFileDialog(nullptr, Qt::FramelessWindowHint);
  dialog->setOption(QFileDialog::DontUseNativeDialog, true);
  dialog->setNameFilter(QStringLiteral("*.") + QLatin1String(r7zzBckRstPage::kFileSuffix));
  dialog->setDefaultSuffix(QLatin1String(r7zzBckRstPage::kFileSuffix));
  if (mode == backup_mode) {
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
  } else {
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
  }
  fileDialogStyle(dialog.data());
  const QString last = SettingsXml(settingsFilePath()).value(QLatin1String(r7zzBckRstPage::kSettingsKey)).toString();
  if (!last.isEmpty()) dialog->setDirectory(QFileInfo(last).absolutePath());

  const int answer = dialog->exec();
  QString chosen;
  if (dialog) {
    if (answer == QDialog::Accepted) chosen = dialog->selectedFiles().value(0);
    delete dialog.data();
  }
  if (chosen.isEmpty() || QFileInfo(chosen).isDir()) return QString();
  return chosen;
}

}  // namespace

const char* const r7zzBckRstPage::kFileSuffix = "tvr";
const char* const r7zzBckRstPage::kSettingsKey = "backup/backuprestorefile";

r7zzBckRstPage::r7zzBckRstPage(QWidget* parent, r7zzDirector* director) : PlainPage(0, parent), pDirector(director) {
  qRegisterMetaType<BackupRestoreModeE>("BackupRestoreModeE");
  pModel = new ModelOptions(this);
  // The layout installs itself on the page.
  pLayout = new ProgLayout(this, true, nullptr, rescalePercentGet());
  connect(pLayout, &ProgLayout::viewClicked, this, &r7zzBckRstPage::itemClick);
}

r7zzBckRstPage::~r7zzBckRstPage() { R7ZZ_TRACE_DTOR("r7zzbackuprestore.h", "~r7zzBckRstPage"); }

void r7zzBckRstPage::bckRstFileListFill(BackupRestoreModeE mode) {
  eBckRstMode = mode;
  for (int r = pModel->rowCount() - 1; r >= 0; --r) pModel->removeRow(r);
  const QString none = QLatin1String(kNoFile);
  if (mode == backup_mode) {
    pModel->append(QStringLiteral("XT_FILE"), QString(), none, ModelOptions::TypeNumeric, true);
  } else {
    pModel->append(QStringLiteral("XT_FILE"), QString(), QString(), ModelOptions::TypeNumeric, true);
    showFile(pModel, pDirector != nullptr ? pDirector->qTargetFileGet() : none);
  }

  QTableView* view = pLayout->viewPtr();
  view->setModel(pModel);
  pLayout->viewSetColumnSeparator(ModelOptions::ColLabel, ModelOptions::ColSecond);
  view->horizontalHeader()->setStretchLastSection(false);
  view->horizontalHeader()->setSectionResizeMode(ModelOptions::ColLabel, QHeaderView::Stretch);
  view->setColumnHidden(ModelOptions::ColSecond, true);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  // A file chosen earlier serves a load or a restore again without a new
  // choice; a backup always names its file anew.
  pLayout->okcancSetVisible(false);
  if (mode != backup_mode && pDirector != nullptr && pDirector->qTargetFileGet() != none)
    pLayout->okcancSetVisible(true);
}

void r7zzBckRstPage::itemClick(const QModelIndex& index) {
  if (index.row() != rowFile || index.column() != ModelOptions::ColAction) return;
  QPointer<r7zzBckRstPage> self(this);
  const QString file = chooseFile(eBckRstMode);
  // A dialog left without a file changes nothing: the target file, the row,
  // the settings and the OK bar stay as they were.
  if (!self || file.isEmpty()) return;
  if (pDirector != nullptr) pDirector->qTargetFileSet(file);
  showFile(pModel, file);
  SettingsXml(settingsFilePath()).setValue(QLatin1String(kSettingsKey), file);
  pLayout->okcancSetVisible(true);
}

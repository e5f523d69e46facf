#include "r7ktparamlogbal.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include "modeloptions.h"
#include "proglayout.h"
#include "r7ktparamoptview.h"
#include "r7zzguiutils.h"
#include "r7zzsettings.h"
#include "r7zztrace.h"
#include "settingsxml.h"

namespace {

const char* const kKeyEnabled = "balancinglog/logEnab";
const char* const kKeyFile = "balancinglog/logFile";

enum RowE { rowEnabled = 0, rowFile = 1 };

}  // namespace

const QString r7ktParamLogBal::kNoLogFile = QStringLiteral("--------");
const QString r7ktParamLogBal::kSuggestedFileName = QStringLiteral("logbal.csv");

r7ktParamLogBal::r7ktParamLogBal(bool canEdit, bool initialPending, int pageKind, QWidget* parent)
    : ParamViewer(initialPending, pageKind, parent) {
  Q_UNUSED(canEdit);
  m_model = new ModelOptions(this);
  r7ktParamSetPage();
  // The layout installs itself on the page.
  m_layout = new ProgLayout(this, true, nullptr, rescalePercentGet());
  listLayout = m_layout;
  optionsViewSetUp(m_layout, m_model, 0, 1, ModelOptions::ColLabel, ModelOptions::ColSecond);
  connect(m_layout, &ProgLayout::viewClicked, this, &r7ktParamLogBal::itemClick);
}

r7ktParamLogBal::~r7ktParamLogBal() { R7ZZ_TRACE_DTOR("setparam/r7ktparamlogbal.h", "~r7ktParamLogBal"); }

void r7ktParamLogBal::r7ktParamSetPage() {
  SettingsXml settings(settingsFilePath());
  const QVariant file = settings.value(QLatin1String(kKeyFile));
  if (file.isNull()) {
    m_logFile = kNoLogFile;
    settings.setValue(QLatin1String(kKeyFile), m_logFile);
  } else {
    m_logFile = file.toString();
  }
  const QVariant enabled = settings.value(QLatin1String(kKeyEnabled));
  if (enabled.isNull()) {
    m_logEnabled = false;
    settings.setValue(QLatin1String(kKeyEnabled), QVariant(false));
  } else {
    m_logEnabled = enabled.toBool();
  }
  optionsRowsClear(m_model);
  m_model->append(QStringLiteral("XT_LOG_FILE_ENABLED"), QString(), QString(), ModelOptions::TypeOnOff, true);
  m_model->setChecked(rowEnabled, m_logEnabled, true);
  m_model->append(QStringLiteral("XT_LOG_FILE_BALANCING"), QString(), m_logFile, ModelOptions::TypeNumeric, true);
  m_model->setEditEnable(rowFile, m_logEnabled);
}

void r7ktParamLogBal::enterParam() { r7ktParamSetPage(); }

void r7ktParamLogBal::itemClick(QModelIndex index) {
  if (index.column() != ModelOptions::ColAction) return;
  if (index.row() == rowEnabled) {
    SettingsXml settings(settingsFilePath());
    m_logEnabled = !m_logEnabled;
    m_model->setChecked(rowEnabled, m_logEnabled, true);
    m_model->setEditEnable(rowFile, m_logEnabled);
    settings.setValue(QLatin1String(kKeyEnabled), QVariant(m_logEnabled));
  } else if (index.row() == rowFile && m_logEnabled) {
    chooseFile();
  }
}

void r7ktParamLogBal::chooseFile() {
  QPointer<r7ktParamLogBal> self(this);
  // A child of the page: it goes with the page at the latest.
  QPointer<QFileDialog> dialog = new QFileDialog(this, Qt::FramelessWindowHint);
  dialog->setOption(QFileDialog::DontUseNativeDialog, true);
  dialog->setNameFilter(tr("*.csv"));
  dialog->setDefaultSuffix(QStringLiteral("csv"));
  // The user may name a file that does not exist yet.
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setLabelText(QFileDialog::Accept, tr("ST_OK"));
  dialog->setLabelText(QFileDialog::Reject, tr("ST_CANCEL"));
  // The styling opens the dialog in the home folder; the file chosen before
  // is selected after it, so that the dialog opens in that file's folder.
  fileDialogStyle(dialog.data());
  dialog->selectFile(m_logFile == kNoLogFile ? kSuggestedFileName : m_logFile);

  const int answer = dialog->exec();
  // The page (and the dialog with it) may have gone while the dialog ran.
  if (!self) return;
  QString chosen;
  if (answer == QDialog::Accepted && dialog) {
    const QStringList files = dialog->selectedFiles();
    // Accepted without a file name the dialog answers with its folder (or
    // nothing): that is no choice, and the path stays as it was.
    if (!files.isEmpty() && !files.first().isEmpty() && !QFileInfo(files.first()).isDir()) chosen = files.first();
  }
  delete dialog.data();

  SettingsXml settings(settingsFilePath());
  if (!chosen.isEmpty()) {
    m_logFile = chosen;
    m_model->setValue(rowFile, m_logFile);
  }
  settings.setValue(QLatin1String(kKeyFile), m_logFile);
}

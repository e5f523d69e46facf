#include "r7ktparamclient.h"

#include <QCoreApplication>
#include <QProcess>

#include "gumainstack.h"
#include "guplainpagescontainer.h"
#include "modeloptions.h"
#include "proglayout.h"
#include "r7ktparamoptview.h"
#include "r7zzguiutils.h"
#include "r7zzsettings.h"
#include "r7zztrace.h"
#include "settingsxml.h"
#include "widgetutils.h"

namespace {

const char* const kKeyMessage = "options/messageVisible";
const char* const kKeyBreadcrumb = "options/breadcrumbVisible";
const char* const kKeyScale = "options/rescalePercent";

enum RowE { rowMessage = 0, rowBreadcrumb = 1, rowScale = 2 };

const int kScales[] = {75, 100, 125, 150, 200};
constexpr int kScaleOfOtherRows = 100;

r7ktParamClient::RestartHooks& restartHooks() {
  static r7ktParamClient::RestartHooks hooks;
  return hooks;
}

bool startDefault(const QString& program, const QStringList& arguments) {
  return QProcess::startDetached(program, arguments);
}

void quitDefault() { QCoreApplication::quit(); }

}  // namespace

void r7ktParamClient::setRestartHooks(RestartHooks hooks) { restartHooks() = std::move(hooks); }

r7ktParamClient::r7ktParamClient(bool canEdit, bool initialPending, int pageKind, QWidget* mainStack)
    : ParamViewer(initialPending, pageKind, mainStack) {
  const SettingsXml settings(settingsFilePath());
  // Kept now: the page container takes the page over as its parent.
  m_mainStack = qobject_cast<guMainStack*>(mainStack);
  m_model = new ModelOptions(this);
  // The layout installs itself on the page.
  m_layout = new ProgLayout(this, true, nullptr, rescalePercentGet());
  listLayout = m_layout;
  m_scalePercent = settings.value(QLatin1String(kKeyScale)).toInt();
  m_messageVisible = settings.value(QLatin1String(kKeyMessage)).toBool() ? 1 : 0;
  m_breadcrumbVisible = settings.value(QLatin1String(kKeyBreadcrumb)).toBool() ? 1 : 0;
  m_canEdit = canEdit;
  r7ktParamSetPage();
  optionsViewSetUp(m_layout, m_model, 1, 2, ModelOptions::ColValue, -1);
  if (m_canEdit) connect(m_layout, &ProgLayout::viewClicked, this, &r7ktParamClient::getIndex);
}

r7ktParamClient::~r7ktParamClient() { R7ZZ_TRACE_DTOR("setparam/r7ktparamclient.h", "~r7ktParamClient"); }

int r7ktParamClient::scaleOfRow(int row) {
  if (row < 0 || row >= int(sizeof kScales / sizeof kScales[0])) return kScaleOfOtherRows;
  return kScales[row];
}

guPlainPagesContainer* r7ktParamClient::container() const {
  return m_mainStack ? m_mainStack->pagesContainer() : nullptr;
}

void r7ktParamClient::r7ktParamSetPage() {
  optionsRowsClear(m_model);
  m_model->append(QStringLiteral("XT_MESSAGEVISIBLE"), QString(), QString(), ModelOptions::TypeOnOff, true);
  m_model->setChecked(rowMessage, m_messageVisible != 0, m_canEdit);
  m_model->append(QStringLiteral("XT_BREADCRUMBVISIBLE"), QString(), QString(), ModelOptions::TypeOnOff, true);
  m_model->setChecked(rowBreadcrumb, m_breadcrumbVisible != 0, m_canEdit);
  m_model->append(QStringLiteral("XT_RESIZE"), WidgetUtils::getUnitIconPath(12, 0, 0), QString::number(m_scalePercent),
                  ModelOptions::TypeChoice, m_canEdit);
}

void r7ktParamClient::enterParam() {
  if (!isEditable()) emit enablingBackSIGN(true);
  r7ktParamSetPage();
}

void r7ktParamClient::leaveParam() {
  if (isEditable()) emit enablingBackSIGN(false);
}

void r7ktParamClient::getIndex(QModelIndex id) {
  if (id.column() == ModelOptions::ColAction) setEditable(id);
}

void r7ktParamClient::setEditable(QModelIndex id) {
  SettingsXml settings(settingsFilePath());
  guPlainPagesContainer* pages = container();
  switch (id.row()) {
    case rowMessage:
      m_messageVisible = m_messageVisible == 0 ? 1 : 0;
      settings.setValue(QLatin1String(kKeyMessage), QVariant(m_messageVisible));
      if (pages) pages->helpVisible(m_messageVisible != 0);
      r7ktParamSetPage();
      break;
    case rowBreadcrumb:
      m_breadcrumbVisible = m_breadcrumbVisible == 0 ? 1 : 0;
      settings.setValue(QLatin1String(kKeyBreadcrumb), QVariant(m_breadcrumbVisible));
      if (pages) pages->breadcrumbVisible(m_breadcrumbVisible != 0);
      r7ktParamSetPage();
      break;
    case rowScale:
      emit RescaleListMenuSIGN();
      break;
    default:
      break;
  }
}

void r7ktParamClient::RescaleListMenuChange(QModelIndex index) {
  const int percent = scaleOfRow(index.row());
  if (percent == m_scalePercent) {
    r7ktParamSetPage();
    return;
  }
  m_scalePercent = percent;
  QPointer<r7ktParamClient> self(this);
  guPlainPagesContainer* pages = container();
  QWidget* shown = pages ? pages->getPage() : nullptr;
  showMessageBox(messageInformation, tr("ST_REQUIRE_RESTART_HI"), shown ? shown : this, -1);
  // The new instance reads the scale at its start: it is in the file before
  // that one starts (every store is written through at once).
  {
    SettingsXml settings(settingsFilePath());
    settings.setValue(QLatin1String(kKeyScale), QString::number(percent));
  }
  restartProgram();
  // The page may have gone while the box was open.
  if (self) r7ktParamSetPage();
}

void r7ktParamClient::restartProgram() {
  const RestartHooks& hooks = restartHooks();
  QStringList arguments = QCoreApplication::arguments();
  // The program file as the system knows it: the first argument need not
  // name it in a way that finds it again.
  QString program = QCoreApplication::applicationFilePath();
  if (program.isEmpty() && !arguments.isEmpty()) program = arguments.first();
  // The new instance gets the arguments this one was started with.
  if (!arguments.isEmpty()) arguments.removeFirst();
  const bool started = hooks.start ? hooks.start(program, arguments) : startDefault(program, arguments);
  // When no new instance runs this one stays: the new scale takes effect at
  // the next start.
  if (!started) return;
  if (hooks.quit)
    hooks.quit();
  else
    quitDefault();
}

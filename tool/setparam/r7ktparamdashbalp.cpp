/*
 * Shows and stores three dashboard options in the client settings file: a zero position and two
 * on/off switches. Each rebuild reads the file again into the model. Touches reach setEditable
 * only when canEdit, since getIndex is connected only then, and only for the action column. Rows 1
 * and 2 toggle in place. Row 0 only emits a signal; the controller's list page then calls
 * GonioZeroPosListMenuChange, which writes the text and rebuilds.
 */
#include "r7ktparamdashbalp.h"

#include "modeloptions.h"
#include "proglayout.h"
#include "r7ktparamoptview.h"
#include "r7zzsettings.h"
#include "r7zztrace.h"
#include "settingsxml.h"

namespace {

const char* const kKeyZero = "balp/goniozero";
const char* const kKeyStart3 = "balp/start3DisabledBelowL1";
const char* const kKeyRebal = "balp/rebalDisabledBelowL2";

// These numbers must match the order of the appends in r7ktParamSetPage.
enum RowE { rowZero = 0, rowStart3 = 1, rowRebal = 2 };

// Any text other than "right" is read by zeroAtRight as up.
QString storedZero(const SettingsXml& settings) { return settings.value(QLatin1String(kKeyZero)).toString(); }

}  // namespace

r7ktParamDashBalp::r7ktParamDashBalp(bool canEdit, bool initialPending, int pageKind, QWidget* parent)
    : ParamViewer(initialPending, pageKind, parent) {
  m_model = new ModelOptions(this);
  // The layout installs itself on the page.
  m_layout = new ProgLayout(this, true, nullptr, rescalePercentGet());
  listLayout = m_layout;
  m_canEdit = canEdit;
  r7ktParamSetPage();
  optionsViewSetUp(m_layout, m_model, 2, 3, ModelOptions::ColValue, ModelOptions::ColSecond);
  if (m_canEdit) connect(m_layout, &ProgLayout::viewClicked, this, &r7ktParamDashBalp::getIndex);
}

r7ktParamDashBalp::~r7ktParamDashBalp() {
  R7ZZ_TRACE_DTOR("setparam/r7ktparamdashbalp.h", "~r7ktParamDashBalp");
}

bool r7ktParamDashBalp::zeroAtRight(const QString& stored) { return stored == QLatin1String("right"); }

void r7ktParamDashBalp::r7ktParamSetPage() {
  const SettingsXml settings(settingsFilePath());
  optionsRowsClear(m_model);
  const bool right = zeroAtRight(storedZero(settings));
  m_model->append(QStringLiteral("XT_SCALE_ZERO_POSITION"), QString(),
                  right ? QStringLiteral("ST_RIGHT") : QStringLiteral("ST_UP"), ModelOptions::TypeChoice, m_canEdit);
  // Unlike the other labels, this one is translated here with tr, and a number is appended to it.
  m_model->append(tr("ST_START") + QStringLiteral(" 3"), QString(), QStringLiteral("XT_DISABLED_BELOW_L1"),
                  ModelOptions::TypeOnOff, m_canEdit);
  m_model->setChecked(rowStart3, settings.value(QLatin1String(kKeyStart3)).toBool(), true);
  m_model->append(QStringLiteral("XT_UPDATE_BALANCING"), QString(), QStringLiteral("XT_DISABLED_BELOW_L2"),
                  ModelOptions::TypeOnOff, m_canEdit);
  m_model->setChecked(rowRebal, settings.value(QLatin1String(kKeyRebal)).toBool(), true);
}

void r7ktParamDashBalp::enterParam() { r7ktParamSetPage(); }

void r7ktParamDashBalp::getIndex(QModelIndex id) {
  if (id.column() == ModelOptions::ColAction) setEditable(id);
}

void r7ktParamDashBalp::setEditable(QModelIndex id) {
  SettingsXml settings(settingsFilePath());
  // key is used only on the paths that set it; the other cases return first.
  const char* key = nullptr;
  switch (id.row()) {
    case rowZero:
      emit GonioZeroPosListMenuSIGN();
      return;
    case rowStart3:
      key = kKeyStart3;
      break;
    case rowRebal:
      key = kKeyRebal;
      break;
    default:
      return;
  }
  // The file holds the option, not the row: a missing key (off) turns on.
  const bool on = !settings.value(QLatin1String(key)).toBool();
  settings.setValue(QLatin1String(key), QVariant(on));
  // Only the model row is updated; no full rebuild follows.
  m_model->setChecked(id.row(), on, true);
}

void r7ktParamDashBalp::GonioZeroPosListMenuChange(QModelIndex index) {
  SettingsXml settings(settingsFilePath());
  // Row 1 stores "right"; any other row, including an invalid index (row -1), stores "up".
  settings.setValue(QLatin1String(kKeyZero), index.row() == 1 ? QStringLiteral("right") : QStringLiteral("up"));
  r7ktParamSetPage();
}

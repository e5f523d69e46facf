/*
 * Builds two linked pages for the balancing algorithm's parameters: a selector listing three
 * algorithm sets, and a parameter page filled for one set. A touch on a selector row stores that
 * row as the chosen set and emits AlgoParamListMenuSIGN. The parameter page is then filled through
 * r7ktParamSetPage(canEdit, set). readValues reads the unit and the five parameters of the set,
 * and buildRows turns the ones the user level may see into table rows. While it is entered, the
 * selector polls the device state on a timer and runs the manual gate again when manual mode is
 * left.
 */
#include "r7ktparamalghw.h"

#include <QTableView>
#include <QTimer>

#include "modeld.h"
#include "modeloptions.h"
#include "proglayout.h"
#include "r7ktparamtiming.h"
#include "r7zzguiutils.h"
#include "r7zzsettings.h"
#include "r7zztrace.h"
#include "r7zzuserlevel.h"
#include "widgetutils.h"

namespace {

constexpr int kIdUnit = 63;
// Data item of the algorithm parameters, read with the index byte set to the algorithm set and the
// sub-index set to the parameter number.
constexpr int kIdAlgParam = 67;
// Write code put into every row's editor.
constexpr int kCodeAlgParam = 35;
// Sub-index under which readValues reads the unit item kIdUnit.
constexpr std::uint8_t kSubVibration = 3;
// Unit value that selects the first unit icon for row D in buildRows; any other value selects the
// second.
constexpr std::int32_t kUnitMmPerS = 4;
constexpr int kAlgorithmSets = 3;
// The page keeps its own fixed scale.
constexpr int kFixedScalePercent = 100;

// One row of the parameter table.
struct ParamRow {
  const char* label;
  // Parameter number: the index into m_param and the sub-index written, which is not the position
  // in kRows (D is row 0 but number 1).
  int number;
  const char* title;
  bool translateTitle;
  // scale and decimals go both to valueFormat for the shown text and to the editor, so the two
  // stay consistent.
  int scale;
  std::uint8_t decimals;
  std::int32_t min;
  std::int32_t max;
};

// buildRows shows only the first 1, 2 or 5 entries by user level, so D and LF must stay first and
// in this order.
const ParamRow kRows[5] = {
    {"XT_ALGO_D", r7ktParamAlgParam::ParamD, "ST_ALGO_D", true, 1000, 3, 10, 9999},
    {"XT_ALGO_LF", r7ktParamAlgParam::ParamLF, "ST_ALGO_LF", true, 1000, 3, 10, 9999},
    {"A", r7ktParamAlgParam::ParamA, "A", false, 1, 0, 1, 10},
    {"K1", r7ktParamAlgParam::ParamK1, "K1", false, 1000, 3, 500, 2000},
    {"K2", r7ktParamAlgParam::ParamK2, "K2", false, 1000, 3, 500, 2000},
};

// Base configuration: options model, edits gated on manual mode, touches needing manual mode, a
// fixed scale and a rebuild on entry.
DeviceParamPage::PageConfig paramPageConfig() {
  DeviceParamPage::PageConfig c;
  c.model = DeviceParamPage::OptionsModel;
  c.manualGate = true;
  c.touchNeedsManual = true;
  c.rescalePercent = kFixedScalePercent;
  c.enter = DeviceParamPage::EnterRebuild;
  // The controller takes the page's pending edit to the selector when it
  // is left; an open keyboard closes.
  c.leave = DeviceParamPage::LeaveCloseKeyboard;
  return c;
}

}  // namespace

// ---------------------------------------------------------------------------
// Selector
// ---------------------------------------------------------------------------

r7ktParamAlgHw::r7ktParamAlgHw(bool initialPending, int pageKind, QWidget* parent)
    : ParamViewer(initialPending, pageKind, parent) {
  m_layout = new ProgLayout(this, true, nullptr, rescalePercentGet());
  listLayout = m_layout;
  m_layout->viewSetArrowItemDelegateForColumn(ModelD::ColText);
  m_model = new ModelD(this);
  m_layout->viewPtr()->setModel(m_model);
  m_layout->viewPtr()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  connect(m_layout, &ProgLayout::viewClicked, this, &r7ktParamAlgHw::getIndex);
  // Row positions 0, 1 and 2 are the set numbers that getIndex passes on, so the three ids must
  // keep this order.
  for (const char* id : {"XT_NORMAL", "XT_SLOW", "XT_FAST"})
    m_model->append(QLatin1String(id), QPixmap(), QPixmap(), false);
  // Runs only between enterParam and leaveParam.
  m_watch = new QTimer(this);
  m_watch->setInterval(r7ktparam::kManualWatchMs);
  connect(m_watch, &QTimer::timeout, this, &r7ktParamAlgHw::watchDeviceState);
}

r7ktParamAlgHw::~r7ktParamAlgHw() { R7ZZ_TRACE_DTOR("setparam/r7ktparamalghw.h", "~r7ktParamAlgHw"); }

bool r7ktParamAlgHw::isWatching() const { return m_watch->isActive(); }

void r7ktParamAlgHw::getIndex(QModelIndex id) {
  // An invalid index (row -1) or a row past the third set is ignored, so m_chosen stays within
  // 0..2.
  if (id.row() < 0 || id.row() >= kAlgorithmSets) return;
  m_chosen = id.row();
  emit AlgoParamListMenuSIGN();
}

// The gate's result becomes the cached mode that watchDeviceState compares against; notices
// collected by the gate are shown afterwards.
void r7ktParamAlgHw::gate() {
  QList<ParamNotice> notices;
  // An edit made on the parameter page is dropped from the client copy
  // (request 19) rather than left there unseen, where another page's OK
  // would store it.
  m_manual = paramManualGate(*this, m_layout, ReloadWhenPending, &notices);
  paramShowNotices(this, notices);
}

void r7ktParamAlgHw::enterParam() {
  // The gate is applied at once because the timer's first timeout comes only after one full
  // interval.
  m_watch->start();
  gate();
}

void r7ktParamAlgHw::leaveParam() { m_watch->stop(); }

void r7ktParamAlgHw::watchDeviceState() {
  // Only while the selector is on show: beneath the parameter page that
  // page watches for itself.
  if (!isVisible()) return;
  // Only a change of mode acts: entering manual mode just records it, while leaving it runs the
  // gate again.
  const bool manual = paramDevState() == kParamManualState;
  if (manual == m_manual) return;
  m_manual = manual;
  if (!manual) gate();
}

// ---------------------------------------------------------------------------
// Parameter page
// ---------------------------------------------------------------------------

r7ktParamAlgParam::r7ktParamAlgParam(bool initialPending, int pageKind, QWidget* parent)
    : DeviceParamPage(paramPageConfig(), false, initialPending, 0, pageKind, parent) {
  finishConstruction();
}

r7ktParamAlgParam::~r7ktParamAlgParam() { R7ZZ_TRACE_DTOR("setparam/r7ktparamalghw.h", "~r7ktParamAlgParam"); }

void r7ktParamAlgParam::r7ktParamSetPage(bool canEdit, int set) {
  setCanEdit(canEdit);
  // A set outside 0..2 falls back to 0 (set 5 fills set 0). Both values are stored before the base
  // rebuild so the rows are built for them.
  setSetNumber(set >= 0 && set < kAlgorithmSets ? set : 0);
  DeviceParamPage::r7ktParamSetPage();
}

void r7ktParamAlgParam::readValues() {
  // The unit is read at index 0, sub-index kSubVibration. m_rec is then reused with the index byte
  // set to the algorithm set, and sub-indices 0..4 fill m_param[0..4]. The set field stays 0
  // throughout.
  m_rec.index = 0;
  m_rec.subIndex = kSubVibration;
  m_rec.set = 0;
  m_unit = paramDataGet(kIdUnit, m_rec);
  m_rec.index = static_cast<std::uint8_t>(algorithmSet());
  for (int n = 0; n < 5; ++n) {
    m_rec.subIndex = static_cast<std::uint8_t>(n);
    m_param[n] = paramDataGet(kIdAlgParam, m_rec);
  }
}

QVector<DeviceParamPage::Row> r7ktParamAlgParam::buildRows() {
  const int level = userLevelGet();
  const bool manual = builtForManual();
  // OEM USER: D and LF; SERVICE USER: all five; the others D alone.
  const int count = level == userLevelOem ? 2 : level == userLevelService ? 5 : 1;
  QVector<Row> rows;
  for (int i = 0; i < count; ++i) {
    const ParamRow& p = kRows[i];
    Row r;
    r.type = ModelOptions::TypeNumeric;
    r.label = QLatin1String(p.label);
    // Only D carries a unit icon, picked by the unit read in readValues; the other rows get the
    // plain icon.
    if (p.number == ParamD)
      r.unitIcon = m_unit == kUnitMmPerS ? WidgetUtils::getUnitIconPath(4, 3, 0) : WidgetUtils::getUnitIconPath(2, 6, 0);
    else
      r.unitIcon = WidgetUtils::getPureIconPath();
    // m_param is indexed by parameter number, not by row, so row 0 shows m_param[1].
    valueFormat(m_param[p.number], p.scale, p.decimals, r.valueText);
    // D and LF need a user above OEM USER; all rows need manual mode.
    r.editable = i < 2 ? level > userLevelOem && manual : manual;
    r.edit.title = QLatin1String(p.title);
    r.edit.translateTitle = p.translateTitle;
    r.edit.scale = p.scale;
    r.edit.decimals = p.decimals;
    r.edit.min = p.min;
    r.edit.max = p.max;
    r.edit.writeCode = kCodeAlgParam;
    // The editor keeps the value read and addresses the same item readValues read: index
    // algorithmSet(), sub-index p.number.
    r.edit.cached = m_param[p.number];
    r.edit.index = algorithmSet();
    r.edit.subIndex = p.number;
    rows << r;
  }
  return rows;
}

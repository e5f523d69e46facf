/*
 * Reads the vibration parameters of one program set and turns them into six rows. readValues fills
 * the members with the three levels, the two filter values, the filter type and the vibration
 * unit, and buildRows makes the rows from those members, so a rebuild shows what the last read
 * found. The five numeric rows come from one lambda that carries each value's scale, limits and
 * write code. The filter type row only emits VIBListMenuSIGN, and the controller's pick returns
 * through VIBListMenuChange, which writes it.
 */
#include "r7ktparamvib.h"

#include "r7zzguiutils.h"
#include "r7zztrace.h"
#include "widgetutils.h"

namespace {

constexpr int kIdLevel[3] = {76, 77, 78};
constexpr int kIdFilterUp = 81;
constexpr int kIdFilterDown = 82;
constexpr int kIdFilterType = 86;
constexpr int kIdUnit = 63;
constexpr int kCodeLevel[3] = {44, 45, 46};
constexpr int kCodeFilterUp = 49;
constexpr int kCodeFilterDown = 50;
constexpr int kCodeFilterType = 54;
// Sub-index 3: the vibration measurement.
constexpr std::uint8_t kSubIndexVibration = 3;
// Unit code of mm/s (any other code: micrometres).
constexpr std::int32_t kUnitMmPerS = 4;

DeviceParamPage::PageConfig pageConfig() {
  DeviceParamPage::PageConfig c;
  c.model = DeviceParamPage::ValueModel;
  return c;
}

}  // namespace

r7ktParamVib::r7ktParamVib(bool canEdit, bool initialPending, int setNo, int pageKind, QWidget* parent)
    : DeviceParamPage(pageConfig(), canEdit, initialPending, setNo, pageKind, parent) {
  finishConstruction();
}

r7ktParamVib::~r7ktParamVib() { R7ZZ_TRACE_DTOR("setparam/r7ktparamvib.h", "~r7ktParamVib"); }

void r7ktParamVib::readValues() {
  m_rec.index = 0;
  m_rec.subIndex = kSubIndexVibration;
  // The record carries the set in one byte, so only the low eight bits of setNumber() reach the
  // device.
  m_rec.set = static_cast<std::uint8_t>(setNumber());
  for (int i = 0; i < 3; ++i) m_level[i] = paramDataGet(kIdLevel[i], m_rec);
  m_filterT1 = paramDataGet(kIdFilterUp, m_rec);
  m_filterT2 = paramDataGet(kIdFilterDown, m_rec);
  m_filterType = paramDataGet(kIdFilterType, m_rec);
  // Sub-index 3 is still in the record here, so the unit read is the vibration entry of the unit
  // table, matching what the units page writes.
  m_unit = paramDataGet(kIdUnit, m_rec);
}

QVector<DeviceParamPage::Row> r7ktParamVib::buildRows() {
  const bool editable = rowsEditable();
  // The levels keep their numbers in either unit; only the icon follows it.
  const QString levelUnit =
      m_unit == kUnitMmPerS ? WidgetUtils::getUnitIconPath(4, 3, 0) : WidgetUtils::getUnitIconPath(2, 6, 0);
  // Labels and keyboard titles are the plain texts "L1" .. "T2".
  auto numeric = [&](const QString& label, const QString& unit, std::int32_t value, int scale, std::uint8_t decimals,
                     std::int32_t min, std::int32_t max, int code) {
    Row r;
    r.type = 0;
    r.label = label;
    r.unitIcon = unit;
    valueFormat(value, scale, decimals, r.valueText);
    r.editable = editable;
    r.edit.title = label;
    r.edit.translateTitle = false;
    r.edit.scale = scale;
    r.edit.decimals = decimals;
    r.edit.min = min;
    r.edit.max = max;
    r.edit.writeCode = code;
    r.edit.cached = value;
    return r;
  };

  QVector<Row> rows;
  // Each level row gets its own level icon in the value column, beside the shared unit icon.
  static const int levelIcons[3] = {WidgetUtils::IconLevel1, WidgetUtils::IconLevel2, WidgetUtils::IconLevel3};
  for (int i = 0; i < 3; ++i) {
    // Levels are kept in thousandths and shown with two decimals; the limits 0 to 50000 allow 0 to
    // 50 of the chosen unit.
    Row r = numeric(QStringLiteral("L%1").arg(i + 1), levelUnit, m_level[i], 1000, 2, 0, 50000, kCodeLevel[i]);
    r.valueIcon = WidgetUtils::getModelIcon(2, levelIcons[i], true, QString());
    rows << r;
  }
  const QString seconds = WidgetUtils::getUnitIconPath(3, 0, 0);
  // T1 and T2 are millionths shown with three decimals, so the limits 10000 to 10000000 span 0.010
  // to 10.000.
  rows << numeric(QStringLiteral("T1"), seconds, m_filterT1, 1000000, 3, 10000, 10000000, kCodeFilterUp);
  rows << numeric(QStringLiteral("T2"), seconds, m_filterT2, 1000000, 3, 10000, 10000000, kCodeFilterDown);

  Row type;
  type.type = 1;
  type.label = QStringLiteral("XT_FILTER_TYPE");
  // Only code 1 shows medium Q factor; 0 or any other value shows high.
  type.valueText = m_filterType == 1 ? QStringLiteral("XT_MEDIUM_Q_FACTOR") : QStringLiteral("XT_HIGH_Q_FACTOR");
  type.editable = editable;
  type.choose = [this] { emit VIBListMenuSIGN(); };
  rows << type;
  return rows;
}

void r7ktParamVib::VIBListMenuChange(QModelIndex index) {
  // A negative row means nothing was picked, and nothing is written.
  if (index.row() < 0) return;
  // The picked row number is stored as the filter type: row 0 is high Q and row 1 medium Q,
  // matching the text test in buildRows.
  m_filterType = index.row();
  writeChoice(kCodeFilterType, m_filterType, choiceTail());
}

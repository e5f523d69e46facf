#include "r7ktparamunits.h"

#include "modeloptions.h"
#include "r7zztrace.h"

namespace {

constexpr int kIdUnit = 63;
constexpr int kCodeUnit = 31;
constexpr int kStatHwType = 60;
constexpr std::uint32_t kHwTypeReduced = 17;
// Unit table entries: the two vibration values, the AE gap and crash values.
constexpr std::uint8_t kSubVibration = 3;
constexpr std::uint8_t kSubAe = 9;

DeviceParamPage::PageConfig pageConfig() {
  DeviceParamPage::PageConfig c;
  c.model = DeviceParamPage::OptionsModel;
  c.okCancel = true;
  c.touchNeedsManual = true;
  c.columnSeparator = false;
  c.stretchColumn = ModelOptions::ColValue;
  c.hiddenColumns = {ModelOptions::ColSecond};
  c.enter = DeviceParamPage::EnterRebuild;
  c.leave = DeviceParamPage::LeaveNothing;
  return c;
}

}  // namespace

r7ktParamUnits::r7ktParamUnits(bool initialPending, int pageKind, QWidget* parent)
    : DeviceParamPage(pageConfig(), true, initialPending, 0, pageKind, parent) {
  m_rec.index = 0;
  m_rec.set = 0;
  m_hwType = static_cast<std::uint32_t>(paramStatGet(kStatHwType));
  finishConstruction();
}

r7ktParamUnits::~r7ktParamUnits() { R7ZZ_TRACE_DTOR("setparam/r7ktparamunits.h", "~r7ktParamUnits"); }

void r7ktParamUnits::readValues() {
  m_rec.subIndex = kSubVibration;
  m_vibUnit = paramDataGet(kIdUnit, m_rec);
  // The reduced hardware has no AE unit: it is neither read nor offered.
  if (m_hwType != kHwTypeReduced) {
    m_rec.subIndex = kSubAe;
    m_aeUnit = paramDataGet(kIdUnit, m_rec);
  }
}

QVector<DeviceParamPage::Row> r7ktParamUnits::buildRows() {
  const bool editable = rowsEditable();
  Row vib;
  vib.type = ModelOptions::TypeChoice;
  vib.label = QStringLiteral("XT_UNBAL");
  vib.valueText = m_vibUnit == kMmPerS ? QStringLiteral("mm/s") : QStringLiteral("XT_UM");
  vib.editable = editable;
  vib.choose = [this] { emit UnitVibListMenuSIGN(); };
  QVector<Row> rows{vib};
  if (m_hwType != kHwTypeReduced) {
    Row ae;
    ae.type = ModelOptions::TypeChoice;
    ae.label = QStringLiteral("XT_AE");
    ae.valueText = m_aeUnit == kDecibel ? QStringLiteral("XT_DECIBEL") : QStringLiteral("XT_LINEAR");
    ae.editable = editable;
    ae.choose = [this] { emit UnitAeListMenuSIGN(); };
    rows << ae;
  }
  return rows;
}

void r7ktParamUnits::writePair(std::uint8_t firstSub, std::int32_t code) {
  // A list still open when the device left manual mode writes nothing: the
  // page shows the device's units again.
  if (paramDevState() != kParamManualState) {
    r7ktParamSetPage();
    return;
  }
  m_rec.value = code;
  QVector<std::uint32_t> results;
  m_rec.subIndex = firstSub;
  results << paramCommand(kCodeUnit, m_rec);
  // The second entry only when the first went in: a pair is never split
  // by a ring that became free in between.
  if (results.first() == 0) {
    m_rec.subIndex = static_cast<std::uint8_t>(firstSub + 1);
    results << paramCommand(kCodeUnit, m_rec);
  }
  finishWrites(results, choiceTail());
}

void r7ktParamUnits::UnitVibListMenuChange(QModelIndex index) {
  if (index.row() < 0) return;
  m_vibUnit = index.row() == 1 ? kMmPerS : kMicrometres;
  writePair(kSubVibration, m_vibUnit);
}

void r7ktParamUnits::UnitAeListMenuChange(QModelIndex index) {
  if (index.row() < 0 || m_hwType == kHwTypeReduced) return;
  m_aeUnit = index.row() == 1 ? kDecibel : kLinear;
  writePair(kSubAe, m_aeUnit);
}

/*
 * Acceleration sensor page of one set with two editable number rows. readValues takes both values
 * afresh from data items 75 and 70 at sub-index 1 before each rebuild. buildRows then turns them
 * into rows whose edits are written with codes 43 and 38.
 */
#include "r7ktparamacc.h"

#include "r7zzguiutils.h"
#include "r7zztrace.h"
#include "widgetutils.h"

namespace {

constexpr int kIdMaxAcc = 75;
constexpr int kIdMinTime = 70;
constexpr int kCodeMaxAcc = 43;
constexpr int kCodeMinTime = 38;
// Sub-index 1 selects the acceleration sensor's minimum time.
constexpr std::uint8_t kSubIndexAccSensor = 1;

DeviceParamPage::PageConfig pageConfig() {
  DeviceParamPage::PageConfig c;
  c.model = DeviceParamPage::ValueModel;
  return c;
}

}  // namespace

r7ktParamAcc::r7ktParamAcc(bool canEdit, bool initialPending, int setNo, int pageKind, QWidget* parent)
    : DeviceParamPage(pageConfig(), canEdit, initialPending, setNo, pageKind, parent) {
  finishConstruction();
}

r7ktParamAcc::~r7ktParamAcc() { R7ZZ_TRACE_DTOR("setparam/r7ktparamacc.h", "~r7ktParamAcc"); }

void r7ktParamAcc::readValues() {
  m_rec.index = 0;
  // Both items are read with the same record, so the sub-index applies to the maximum acceleration
  // as well.
  m_rec.subIndex = kSubIndexAccSensor;
  m_rec.set = static_cast<std::uint8_t>(setNumber());
  m_maxAcc = paramDataGet(kIdMaxAcc, m_rec);
  m_minTime = paramDataGet(kIdMinTime, m_rec);
}

QVector<DeviceParamPage::Row> r7ktParamAcc::buildRows() {
  const bool editable = rowsEditable();
  // Every row uses scale 1000 and a lower limit of 0; the upper limit is in raw thousandths, so
  // 4000 allows at most 4 units and 9000 at most 9.
  auto row = [&](const char* label, const QString& unit, const char* title, std::int32_t value, std::uint8_t decimals,
                 std::int32_t max, int code) {
    Row r;
    r.type = 0;
    r.label = QLatin1String(label);
    r.unitIcon = unit;
    valueFormat(value, 1000, decimals, r.valueText);
    r.editable = editable;
    r.edit.title = QLatin1String(title);
    r.edit.scale = 1000;
    r.edit.decimals = decimals;
    r.edit.min = 0;
    r.edit.max = max;
    r.edit.writeCode = code;
    r.edit.cached = value;
    return r;
  };
  Row acc = row("XT_ACC_MAX", WidgetUtils::getUnitIconPath(11, 0, 0), "ST_ACC_MAX", m_maxAcc, 2, 4000, kCodeMaxAcc);
  acc.valueIcon = WidgetUtils::getModelIcon(2, WidgetUtils::IconAccMax, true, QString());
  Row time = row("XT_MINTIME", WidgetUtils::getUnitIconPath(3, 0, 0), "ST_MINTIME", m_minTime, 3, 9000, kCodeMinTime);
  return {acc, time};
}

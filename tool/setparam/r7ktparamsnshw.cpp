#include "r7ktparamsnshw.h"

#include "modeloptions.h"
#include "r7zzguiutils.h"
#include "r7ktparamsyspage.h"
#include "r7zztrace.h"
#include "widgetutils.h"

namespace {

constexpr int kStatProtocol = 94;
constexpr int kIdAccAlarm = 140;
constexpr int kIdRpmAlarm = 142;
constexpr int kCodeAccAlarm = 141;
constexpr int kCodeRpmAlarm = 143;
// Protocol versions from which the device has each sensor's alarm.
constexpr std::int32_t kProtocolAccAlarm = 5;
constexpr std::int32_t kProtocolRpmAlarm = 7;

// The delay: thousandths of a second, shown in whole seconds, 0 to 60 s.
constexpr int kScale = 1000;
constexpr std::uint8_t kDecimals = 0;
constexpr std::int32_t kDelayMax = 60000;
constexpr int kIconTime = 3;

}  // namespace

r7ktParamSnsHw::r7ktParamSnsHw(int sensor, bool canEdit, bool initialPending, int pageKind, QWidget* parent)
    : DeviceParamPage(r7ktSystemPageConfig(), canEdit, initialPending, 0, pageKind, parent),
      m_sensor(sensor == AccelerationSensor ? AccelerationSensor : SpeedSensor) {
  // What the device has does not change while the page lives.
  m_protocol = paramStatGet(kStatProtocol);
  m_available = m_protocol >= (m_sensor == AccelerationSensor ? kProtocolAccAlarm : kProtocolRpmAlarm);
  finishConstruction();
}

r7ktParamSnsHw::~r7ktParamSnsHw() { R7ZZ_TRACE_DTOR("setparam/r7ktparamsnshw.h", "~r7ktParamSnsHw"); }

int r7ktParamSnsHw::readId() const { return m_sensor == AccelerationSensor ? kIdAccAlarm : kIdRpmAlarm; }

int r7ktParamSnsHw::writeCode() const { return m_sensor == AccelerationSensor ? kCodeAccAlarm : kCodeRpmAlarm; }

void r7ktParamSnsHw::readValues() {
  m_rec.index = 0;
  m_word = paramDataGet(readId(), m_rec);
}

QVector<DeviceParamPage::Row> r7ktParamSnsHw::buildRows() {
  const bool editable = rowsEditable() && m_available;

  Row alarm;
  alarm.type = ModelOptions::TypeOnOff;
  alarm.label = QStringLiteral("XT_SENS_ALARM");
  alarm.valueText = QStringLiteral("XT_SENS_ALARM_DELAY_ENA");
  alarm.checked = alarmOn();
  alarm.editable = editable;

  Row delay;
  delay.type = ModelOptions::TypeNumeric;
  delay.label = QStringLiteral("XT_SENS_ALARM_DELAY");
  delay.unitIcon = WidgetUtils::getUnitIconPath(kIconTime, 0, 0);
  valueFormat(alarmOn() ? m_word : 0, kScale, kDecimals, delay.valueText);
  delay.editable = editable && alarmOn();
  delay.edit.title = QStringLiteral("ST_SENS_ALARM_DELAY");
  delay.edit.scale = kScale;
  delay.edit.decimals = kDecimals;
  delay.edit.min = 0;
  delay.edit.max = kDelayMax;
  delay.edit.writeCode = writeCode();
  delay.edit.cached = m_word;
  return {alarm, delay};
}

void r7ktParamSnsHw::setEditable(QModelIndex id) {
  // The device may have left manual mode since the rows were drawn.
  if (!canEdit() || !m_available || paramDevState() != kParamManualState) return;
  const int row = id.row();
  if (row != RowAlarm && row != RowDelay) return;
  m_rec.index = 0;
  const std::int32_t word = paramDataGet(readId(), m_rec);
  if (row == RowAlarm) {
    // Switching on starts with no delay; switching off drops the delay.
    writeChoice(writeCode(), word == kAlarmOff ? 0 : kAlarmOff, systemTail());
    return;
  }
  if (word == kAlarmOff) return;
  DeviceParamPage::setEditable(id);
}

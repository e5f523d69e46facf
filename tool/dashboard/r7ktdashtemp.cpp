/*
 * Shows the device's temperature on a 0 to 100 gauge and as a whole number, with the vibration
 * (two decimals) and the spindle speed, while cycle 3 runs. Entry and exit both go through the
 * base's cycleEnter and cycleLeave with the same cycle spec. bindWidgets ends by making the timer
 * whose slot, onTimerTemp, reads measured items 3, 0 and 8 on every tick.
 */
#include "r7ktdashtemp.h"

#include "mwadvvalue.h"
#include "mwanaloggauge.h"
#include "widgetutils.h"

namespace {

constexpr std::uint8_t kSpeedItem = 0;
constexpr std::uint8_t kVibItem = 3;
constexpr std::uint8_t kTemperatureItem = 8;
// Gauge: 0 to 100 degrees, too hot from 75.
constexpr double kGaugeMax = 100.0;
constexpr double kHotThreshold = 75.0;

// Built anew for each call, so entry and exit always name the same cycle and failure text.
r7ktDashBase::CycleSpec temperatureCycle() {
  r7ktDashBase::CycleSpec s;
  s.cycle = 3;
  s.failTextId = "ST_TEMPCYCLE_FAIL";
  return s;
}

}  // namespace

r7ktDashTemp::r7ktDashTemp(int pageKind, QWidget* parent) : r7ktDashBase(pageKind, parent) {}

bool r7ktDashTemp::enterDash() { return cycleEnter(temperatureCycle()); }

void r7ktDashTemp::leaveDash() { cycleLeave(temperatureCycle()); }

void r7ktDashTemp::bindWidgets(std::uint32_t vibUnit) {
  m_vibValue = bind<mwAdvValue>("VibValue");
  setupValue(m_vibValue, vibIconPath(vibUnit));
  m_rpmValue = bind<mwAdvValue>("RpmValue");
  setupValue(m_rpmValue, speedIconPath());
  m_tmpValue = bind<mwAdvValue>("TmpValue");
  setupValue(m_tmpValue, WidgetUtils::getUnitIconPath(7, 0, 0));
  m_gauge = bind<mwAnalogGauge>("AnalogTmp");
  if (m_gauge != nullptr) {
    m_gauge->setLabelVisible(false);
    m_gauge->gauge()->setScale(0.0, kGaugeMax, 10, 0);
    m_gauge->setDecimalValue(0);
    m_gauge->gauge()->setThresholds({kHotThreshold});
    m_gauge->setScaleDirection(true);
  }
  makeTimer(SLOT(onTimerTemp()));
}

void r7ktDashTemp::onTimerTemp() {
  showValue(m_vibValue, measured(kVibItem).iValue, 2);
  showValue(m_rpmValue, measured(kSpeedItem).iValue, 0);
  // 0 degrees is a reading like any other.
  const std::int32_t temperature = measured(kTemperatureItem).iValue;
  // One reading feeds both the gauge and the number, so within a tick they cannot disagree.
  showGauge(m_gauge, temperature);
  showValue(m_tmpValue, temperature, 0);
}

#pragma once
// Temperature page: while it is shown the device runs its temperature
// cycle (cycle 3); the page shows the temperature on a gauge and as a
// number, with the vibration and the spindle speed. The values' status
// words are not shown here. Form "wb_temp.ui": VibValue, RpmValue,
// TmpValue (mwAdvValue), AnalogTmp (mwAnalogGauge).
#include <cstdint>

#include "r7ktdashbase.h"
#include "r7zztrace.h"

class mwAdvValue;
class mwAnalogGauge;

class r7ktDashTemp : public r7ktDashBase {
  Q_OBJECT

 public:
  r7ktDashTemp(int pageKind = 0, QWidget* parent = nullptr);
  ~r7ktDashTemp() override { R7ZZ_TRACE_DTOR("dashboard/r7ktdashtemp.h", "~r7ktDashTemp"); }

  // Starts cycle 3 ("ST_TEMPCYCLE_FAIL" when the device refuses).
  bool enterDash() override;
  // Stops the cycle when it runs.
  void leaveDash() override;

 public slots:
  void onTimerTemp();

 protected:
  void bindWidgets(std::uint32_t vibUnit) override;
  void refresh() override { onTimerTemp(); }

 private:
  mwAdvValue* m_vibValue = nullptr;
  mwAdvValue* m_rpmValue = nullptr;
  mwAdvValue* m_tmpValue = nullptr;
  mwAnalogGauge* m_gauge = nullptr;
};

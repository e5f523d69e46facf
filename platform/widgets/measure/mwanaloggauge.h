#pragma once
// Form widget of the round gauge.
#include "analoggauge.h"
#include "qvxwidget.h"

class mwAnalogGauge : public QvxWidget {
  Q_OBJECT
 public:
  explicit mwAnalogGauge(QWidget* parent = nullptr);
  AnalogGauge* gauge() const { return m_gauge; }

  void setDecimalValue(int decimals) { m_gauge->setDecimalValue(decimals); }
  // true: high values are the bad ones (see AnalogGauge).
  void setScaleDirection(bool highIsBad) { m_gauge->setScaleDirection(highIsBad); }

 private:
  AnalogGauge* m_gauge = nullptr;
};

/*
 * Wraps an AnalogGauge as the content of a QvxWidget.
 */
#include "mwanaloggauge.h"

mwAnalogGauge::mwAnalogGauge(QWidget* parent) : QvxWidget(parent) {
  m_gauge = new AnalogGauge;
  m_gauge->setObjectName(QStringLiteral("Gauge"));
  setContentWidget(m_gauge);
}

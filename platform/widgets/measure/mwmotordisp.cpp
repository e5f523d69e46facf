/*
 * Hosts a MotorDisp as the content of a form widget.
 */
#include "mwmotordisp.h"

mwMotorDisp::mwMotorDisp(QWidget* parent) : QvxWidget(parent) {
  m_disp = new MotorDisp;
  m_disp->setObjectName(QStringLiteral("MotorDisp"));
  setContentWidget(m_disp);
}

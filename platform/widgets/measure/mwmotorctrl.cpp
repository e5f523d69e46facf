/*
 * Hosts a MotorCtrl in a form widget and forwards its moveSIGN unchanged as its own.
 */
#include "mwmotorctrl.h"

mwMotorCtrl::mwMotorCtrl(QWidget* parent) : QvxWidget(parent) {
  m_ctrl = new MotorCtrl;
  m_ctrl->setObjectName(QStringLiteral("MotorCtrl"));
  setContentWidget(m_ctrl);
  connect(m_ctrl, &MotorCtrl::moveSIGN, this, &mwMotorCtrl::moveSIGN);
}

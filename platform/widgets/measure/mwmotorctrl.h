#pragma once
// Form widget of the motor jog control; re-emits the control's moveSIGN.
#include "motorctrl.h"
#include "qvxwidget.h"

class mwMotorCtrl : public QvxWidget {
  Q_OBJECT
 public:
  explicit mwMotorCtrl(QWidget* parent = nullptr);
  MotorCtrl* motorCtrl() const { return m_ctrl; }
  void abort() { m_ctrl->abort(); }

 signals:
  void moveSIGN(bool bOn, int iSignM1, int iSignM2, int iSpeed);

 private:
  MotorCtrl* m_ctrl = nullptr;
};

#pragma once
// Form widget of the motor display. A disabled display (setEnabled(false):
// the head has no motors) is drawn greyed and ignores nothing: the last
// move stays readable through the getters.
#include "motordisp.h"
#include "qvxwidget.h"

class mwMotorDisp : public QvxWidget {
  Q_OBJECT
 public:
  explicit mwMotorDisp(QWidget* parent = nullptr);
  MotorDisp* motorDisp() const { return m_disp; }

  // Signs -1/0/+1 of motor 1 and 2, speed level 0..4.
  void move(int signM1, int signM2, int level) { m_disp->move(signM1, signM2, level); }

 private:
  MotorDisp* m_disp = nullptr;
};

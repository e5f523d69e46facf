#pragma once
// Jog control of the two balancing motors. Each jog button drives while it
// is held: a press emits moveSIGN(true, signM1, signM2, speed), its release
// emits moveSIGN(false, 0, 0, speed). Buttons: motor 1 back/forward, motor 2
// back/forward, both motors back/forward; a speed level 1 to 4 is chosen
// with the two speed buttons.
//
// Only one jog runs at a time: a second button pressed while one is held is
// ignored. abort() ends the shown move when the page could not run it; the
// release of the held button still emits the stop, because a stop costs
// nothing and covers a move that the device started although its command
// reported a failure. A release counts wherever the finger lifts, also off
// the button. A control hidden or disabled while a button is held, or whose
// window loses the input, emits the stop at once.
#include <QAbstractButton>
#include <QWidget>

class MotorJogButton;

class MotorCtrl : public QWidget {
  Q_OBJECT
 public:
  explicit MotorCtrl(QWidget* parent = nullptr);

  void abort();

  void setSpeed(int speed);  // clamped to 1..4
  int speed() const { return m_speed; }
  bool isMoving() const { return m_moving; }
  int signM1() const { return m_sign1; }
  int signM2() const { return m_sign2; }
  bool isHeld() const { return m_held != nullptr; }

  // The buttons, for layouts and tests: "M1Minus", "M1Plus", "M2Minus",
  // "M2Plus", "BothMinus", "BothPlus", "SpeedDown", "SpeedUp".
  QAbstractButton* button(const QString& name) const;

  QSize sizeHint() const override;

 signals:
  void moveSIGN(bool bOn, int iSignM1, int iSignM2, int iSpeed);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void jogPressed(MotorJogButton* b);
  void jogReleased(MotorJogButton* b);
  void releaseHeld();
  void layoutButtons();

  QList<MotorJogButton*> m_jogs;
  QAbstractButton* m_speedDown = nullptr;
  QAbstractButton* m_speedUp = nullptr;
  MotorJogButton* m_held = nullptr;
  bool m_moving = false;
  int m_sign1 = 0;
  int m_sign2 = 0;
  int m_speed = 1;
  QRectF m_levelRect;
};

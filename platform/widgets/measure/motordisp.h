#pragma once
// Display of the two balancing motors of the head: for each motor whether
// it turns and which way, and the speed level (0 to 4) they run at.
#include <QWidget>

class MotorDisp : public QWidget {
  Q_OBJECT
 public:
  explicit MotorDisp(QWidget* parent = nullptr);

  // Signs -1, 0, +1 per motor (other values count by their sign); level 0
  // to 4 (clamped).
  void move(int signM1, int signM2, int level);

  int signM1() const { return m_sign1; }
  int signM2() const { return m_sign2; }
  int speedLevel() const { return m_level; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  int m_sign1 = 0;
  int m_sign2 = 0;
  int m_level = 0;
};

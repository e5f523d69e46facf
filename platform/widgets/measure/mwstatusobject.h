#pragma once
// A status lamp with a caption: colour 0 is off (grey), 1 lit (green);
// 2 and 3 light it in the warning and alarm colours.
#include "qvxwidget.h"

class StatusLamp : public QWidget {
  Q_OBJECT
 public:
  explicit StatusLamp(QWidget* parent = nullptr);
  void setColor(int color);  // values outside 0..3 count as 0
  int color() const { return m_color; }
  QColor lampColor() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int m_color = 0;
};

class mwStatusObject : public QvxWidget {
  Q_OBJECT
 public:
  explicit mwStatusObject(QWidget* parent = nullptr);
  void setColor(int color) { m_lamp->setColor(color); }
  int color() const { return m_lamp->color(); }
  StatusLamp* lamp() const { return m_lamp; }

 private:
  StatusLamp* m_lamp = nullptr;
};

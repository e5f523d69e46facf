/*
 * Sends jog commands for two motors, and shows and changes the speed level from 1 to 4. Six
 * MotorJogButtons (motor 1, motor 2 and both, each minus and plus) report press and release to
 * jogPressed and jogReleased. A press emits moveSIGN(true, signs, speed) and a release emits
 * moveSIGN(false, 0, 0, speed). m_held allows one jog at a time, and hide, disable or loss of the
 * active window release the held jog through releaseHeld. layoutButtons runs on every resize and
 * also gives paintEvent the rectangle for the speed bars.
 */
#include "motorctrl.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "measurestyle.h"

// One touch button of the control, drawn by the control's style.
class MotorJogButton : public QAbstractButton {
 public:
  MotorJogButton(const QString& caption, int s1, int s2, QWidget* parent)
      : QAbstractButton(parent), caption(caption), sign1(s1), sign2(s2) {
    setFocusPolicy(Qt::NoFocus);
  }
  QString caption;
  int sign1;
  int sign2;
  bool active = false;  // the move of this button is shown as running
  // Buttons with both signs zero (the speed buttons) use the plain QAbstractButton behaviour in
  // every handler.
  bool jog() const { return sign1 != 0 || sign2 != 0; }

 protected:
  // A jog button stays held until the finger lifts, wherever it lifts: a
  // plain button forgets a press that slid off it and would never report
  // the release, leaving the motor running.
  void mousePressEvent(QMouseEvent* e) override {
    if (!jog()) return QAbstractButton::mousePressEvent(e);
    // Other buttons, and presses on a disabled button, are ignored so they neither start a move
    // nor set the down state.
    if (e->button() != Qt::LeftButton || !isEnabled()) return e->ignore();
    setDown(true);
    emit pressed();
    e->accept();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!jog()) return QAbstractButton::mouseMoveEvent(e);
    // Moves are accepted without base handling, which would clear the down state when the finger
    // slides off.
    e->accept();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (!jog()) return QAbstractButton::mouseReleaseEvent(e);
    // Only a release matching an earlier press counts, so a stray release never emits released.
    if (e->button() != Qt::LeftButton || !isDown()) return e->ignore();
    setDown(false);
    emit released();
    e->accept();
  }

  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    // Grey when disabled, the accent colour darkened by 120 while its move runs, otherwise the
    // plain accent colour.
    QColor face = !isEnabled() ? MeasureStyle::disabled()
                  : active     ? MeasureStyle::primary().darker(120)
                               : MeasureStyle::primary();
    MeasureStyle::drawFace(p, r, face, std::min(8.0, r.height() / 4));
    QColor ink = MeasureStyle::onPrimary();
    if (jog()) {
      // The arrow follows motor 1's sign, or motor 2's when motor 1 is zero; the both-motor
      // buttons carry equal signs.
      int sign = sign1 != 0 ? sign1 : sign2;
      QRectF icon(r.left(), r.top(), r.width() * 0.5, r.height());
      MeasureStyle::drawRotation(p, icon, sign, ink);
      // The caption is 30% of the height, clamped to 10..32 pixels: a 50-pixel button gets a
      // 15-pixel font.
      p.setFont(MeasureStyle::font(std::clamp(static_cast<int>(r.height() * 0.3), 10, 32), true));
      p.setPen(ink);
      p.drawText(QRectF(r.left() + r.width() * 0.45, r.top(), r.width() * 0.55, r.height()),
                 Qt::AlignCenter, caption);
    } else {
      p.setFont(MeasureStyle::font(std::clamp(static_cast<int>(r.height() * 0.5), 10, 48), true));
      p.setPen(ink);
      p.drawText(r, Qt::AlignCenter, caption);
    }
  }
};

MotorCtrl::MotorCtrl(QWidget* parent) : QWidget(parent) {
  struct Def {
    const char* name;
    const char* caption;
    int s1, s2;
  };
  // The order sets the layout: entry i goes to row i/2 and column i%2, so minus is on the left and
  // plus on the right.
  const Def defs[] = {{"M1Minus", "M1 -", -1, 0},    {"M1Plus", "M1 +", 1, 0},
                      {"M2Minus", "M2 -", 0, -1},    {"M2Plus", "M2 +", 0, 1},
                      {"BothMinus", "1+2 -", -1, -1}, {"BothPlus", "1+2 +", 1, 1}};
  for (const Def& d : defs) {
    auto* b = new MotorJogButton(QString::fromLatin1(d.caption), d.s1, d.s2, this);
    b->setObjectName(QString::fromLatin1(d.name));
    // Each lambda captures its button, so the handlers know which jog was pressed.
    connect(b, &QAbstractButton::pressed, this, [this, b] { jogPressed(b); });
    connect(b, &QAbstractButton::released, this, [this, b] { jogReleased(b); });
    m_jogs.append(b);
  }
  auto* down = new MotorJogButton(QStringLiteral("-"), 0, 0, this);
  down->setObjectName(QStringLiteral("SpeedDown"));
  auto* up = new MotorJogButton(QStringLiteral("+"), 0, 0, this);
  up->setObjectName(QStringLiteral("SpeedUp"));
  m_speedDown = down;
  m_speedUp = up;
  // The speed buttons use clicked; setSpeed clamps, so "-" at speed 1 leaves it at 1.
  connect(down, &QAbstractButton::clicked, this, [this] { setSpeed(m_speed - 1); });
  connect(up, &QAbstractButton::clicked, this, [this] { setSpeed(m_speed + 1); });
}

QAbstractButton* MotorCtrl::button(const QString& name) const {
  for (MotorJogButton* b : m_jogs)
    if (b->objectName() == name) return b;
  if (m_speedDown->objectName() == name) return m_speedDown;
  if (m_speedUp->objectName() == name) return m_speedUp;
  return nullptr;
}

void MotorCtrl::setSpeed(int speed) {
  // Speed changes emit nothing; the new level travels with the next moveSIGN, and update redraws
  // the level bars.
  m_speed = std::clamp(speed, 1, 4);
  update();
}

void MotorCtrl::jogPressed(MotorJogButton* b) {
  // While one jog is held, a second press is dropped; its release is then dropped too, because it
  // does not match m_held.
  if (m_held != nullptr) return;  // one jog at a time
  m_held = b;
  m_moving = true;
  m_sign1 = b->sign1;
  m_sign2 = b->sign2;
  b->active = true;
  b->update();
  emit moveSIGN(true, m_sign1, m_sign2, m_speed);
}

void MotorCtrl::jogReleased(MotorJogButton* b) {
  if (b != m_held) return;
  releaseHeld();
}

void MotorCtrl::releaseHeld() {
  // m_held is cleared before the emit, so slots reacting to the stop already see no jog held.
  MotorJogButton* b = m_held;
  if (b == nullptr) return;
  m_held = nullptr;
  m_moving = false;
  m_sign1 = m_sign2 = 0;
  b->active = false;
  b->update();
  // The stop carries zero signs and the current speed.
  emit moveSIGN(false, 0, 0, m_speed);
}

void MotorCtrl::abort() {
  // Clears the shown move and the signs without emitting moveSIGN.
  m_moving = false;
  m_sign1 = m_sign2 = 0;
  for (MotorJogButton* b : m_jogs) {
    b->active = false;
    b->update();
  }
}

void MotorCtrl::hideEvent(QHideEvent* event) {
  if (m_held != nullptr) {
    // The button is raised first so it is not drawn pressed when the widget shows again.
    m_held->setDown(false);
    releaseHeld();
  }
  QWidget::hideEvent(event);
}

void MotorCtrl::changeEvent(QEvent* event) {
  // Disabled, or the window lost the input (a dialog opened over it): the
  // release may never reach the button, so stop now.
  const bool lost = (event->type() == QEvent::EnabledChange && !isEnabled()) ||
                    (event->type() == QEvent::ActivationChange && !isActiveWindow());
  if (lost && m_held != nullptr) {
    m_held->setDown(false);
    releaseHeld();
  }
  QWidget::changeEvent(event);
}

QSize MotorCtrl::sizeHint() const { return QSize(360, 260); }

void MotorCtrl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutButtons();
}

void MotorCtrl::layoutButtons() {
  // Three rows of jog buttons (motor 1, motor 2, both) and a speed row.
  const double pad = std::max(4.0, std::min(width(), height()) * 0.03);
  const double rowH = (height() - 5 * pad) / 4.0;
  const double colW = (width() - 3 * pad) / 2.0;
  for (int i = 0; i < m_jogs.size(); ++i) {
    int row = i / 2, col = i % 2;
    m_jogs[i]->setGeometry(QRectF(pad + col * (colW + pad), pad + row * (rowH + pad), colW, rowH).toRect());
  }
  const double y = pad + 3 * (rowH + pad);
  // The speed buttons are min(half a column, 1.6 rows) wide: min(84.15, 88.4) = 84.15 in the
  // example.
  const double sw = std::min(colW / 2.0, rowH * 1.6);
  m_speedDown->setGeometry(QRectF(pad, y, sw, rowH).toRect());
  m_speedUp->setGeometry(QRectF(width() - pad - sw, y, sw, rowH).toRect());
  // The level sits between the two speed buttons, with one pad on each side: 160.5 wide in the
  // example.
  m_levelRect = QRectF(pad * 2 + sw, y, width() - 4 * pad - 2 * sw, rowH);
}

void MotorCtrl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  MeasureStyle::drawFace(p, QRectF(rect()), MeasureStyle::panel());
  // Speed level between the speed buttons.
  const QRectF r = m_levelRect;
  // Below 10 pixels of width the level bars are not drawn at all.
  if (r.width() < 10) return;
  const double gap = r.width() * 0.04;
  const double w = (r.width() - 3 * gap) / 4.0;
  for (int s = 1; s <= 4; ++s) {
    // Bars rise from 50% to 95% of the row height in 15% steps and share one bottom edge.
    double h = r.height() * (0.35 + 0.15 * s);
    QRectF bar(r.left() + (s - 1) * (w + gap), r.bottom() - h, w, h);
    p.setPen(Qt::NoPen);
    // Bars up to the current speed take the accent colour, only while the control is enabled.
    p.setBrush(isEnabled() && s <= m_speed ? MeasureStyle::primary() : MeasureStyle::track());
    p.drawRoundedRect(bar, 3, 3);
  }
}

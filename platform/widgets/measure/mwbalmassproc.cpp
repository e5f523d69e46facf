/*
 * BalMassProc keeps one status and derives from it the button's text and colour (applyButton) and
 * the picture's colour and symbol (paintEvent). Each button click is forwarded as
 * clickStartStopSIGN whatever the status, and the status changes only through setStatus.
 * pictureRect places the square picture on the left, and resizeEvent gives the button the width to
 * its right, so both follow one geometry rule. mwBalMassProc hosts one BalMassProc and relays its
 * signal.
 */
#include "mwbalmassproc.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "measurestyle.h"
#include "qvxbutton.h"
#include "widgetutils.h"

BalMassProc::BalMassProc(QWidget* parent) : QWidget(parent) {
  m_button = new QvxButton(this);
  m_button->setObjectName(QStringLiteral("StartStopBtn"));
  m_button->setFrameThickness(0);
  // The click is forwarded as it is; the widget never changes its own status, so the shown state
  // holds until the page calls setStatus.
  connect(m_button, &QAbstractButton::clicked, this, &BalMassProc::clickStartStopSIGN);
  applyButton();
}

void BalMassProc::setStatus(BalMassProcStatusE status) {
  int s = static_cast<int>(status);
  // An out-of-range value such as 9 is stored as Idle, so status() reports Idle as well.
  m_status = (s >= 0 && s <= 4) ? status : BalMassProcIdle;
  applyButton();
  update();
}

bool BalMassProc::offersStop() const {
  return m_status == BalMassProcRunning || m_status == BalMassProcWaiting;
}

void BalMassProc::applyButton() {
  // The button always shows the action a press asks for.
  const bool stop = offersStop();
  const QString text = WidgetUtils::trId(stop ? QStringLiteral("ST_STOP") : QStringLiteral("ST_START"));
  // Both texts get the same string, so the label does not depend on the button's on/off state.
  m_button->setOnText(text);
  m_button->setOffText(text);
  // The button is coloured Stop while running or waiting and Start otherwise.
  m_button->setOnColor(stop ? MeasureStyle::stop() : MeasureStyle::start());
  m_button->setFontColor(MeasureStyle::onPrimary());
}

QColor BalMassProc::stateColor() const {
  switch (m_status) {
    case BalMassProcDone: return MeasureStyle::good();
    case BalMassProcStopped: return MeasureStyle::warning();
    case BalMassProcRunning:
    case BalMassProcWaiting: return MeasureStyle::primary();
    // After setStatus maps out-of-range values, only Idle reaches this branch.
    default: return MeasureStyle::track();
  }
}

QSize BalMassProc::sizeHint() const { return QSize(340, 110); }

QRectF BalMassProc::pictureRect() const {
  const double pad = 6;
  // The side is the smaller of the height minus both pads and 35% of the width. At 340x110 that is
  // min(98, 119) = 98, giving a square at (6, 6, 98, 98).
  const double side = std::min(height() - 2 * pad, width() * 0.35);
  return QRectF(pad, (height() - side) / 2.0, side, side);
}

void BalMassProc::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const QRectF pic = pictureRect();
  const double pad = 6;
  // The button starts two pads right of the picture: at 340x110, x = 116, and the button is 218
  // wide and 98 high.
  const double x = pic.right() + 2 * pad;
  m_button->setGeometry(QRectF(x, pad, width() - x - pad, height() - 2 * pad).toRect());
}

void BalMassProc::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  MeasureStyle::drawFace(p, QRectF(rect()), MeasureStyle::panel());
  const QRectF pic = pictureRect();
  // Under 8 px wide only the face is drawn; a widget under 12 px high even gives a negative side
  // and lands here too.
  if (pic.width() < 8) return;
  p.setPen(Qt::NoPen);
  p.setBrush(stateColor());
  p.drawEllipse(pic);
  // Idle draws on the track colour, so its symbol uses the text colour; the other states draw on a
  // coloured disc and use on-primary.
  const QColor ink = m_status == BalMassProcIdle ? MeasureStyle::text() : MeasureStyle::onPrimary();
  const QPointF c = pic.center();
  const double s = pic.width();
  // The stroke is 9% of the picture, at least 2 px; a 98 px picture gives about 8.8 px.
  QPen pen(ink, std::max(2.0, s * 0.09), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  switch (m_status) {
    case BalMassProcDone: {
      QPainterPath check;
      // The tick's points are fractions of the side: for s = 98 it starts 21.6 px left of the
      // centre and ends 23.5 px right and 16.7 px up.
      check.moveTo(c.x() - s * 0.22, c.y() + s * 0.0);
      check.lineTo(c.x() - s * 0.06, c.y() + s * 0.17);
      check.lineTo(c.x() + s * 0.24, c.y() - s * 0.17);
      p.setPen(pen);
      p.setBrush(Qt::NoBrush);
      p.drawPath(check);
      break;
    }
    case BalMassProcStopped: {
      p.setPen(pen);
      // An exclamation mark: a bar from 0.24·s above the centre to 0.06·s below, then a dot at
      // 0.22·s below.
      p.drawLine(QPointF(c.x(), c.y() - s * 0.24), QPointF(c.x(), c.y() + s * 0.06));
      p.setPen(Qt::NoPen);
      p.setBrush(ink);
      p.drawEllipse(QPointF(c.x(), c.y() + s * 0.22), s * 0.06, s * 0.06);
      break;
    }
    case BalMassProcRunning:
      MeasureStyle::drawRotation(p, pic, 1, ink);
      break;
    case BalMassProcWaiting: {
      p.setPen(Qt::NoPen);
      p.setBrush(ink);
      // Three dots at -0.2·s, 0 and +0.2·s from the centre.
      for (int i = -1; i <= 1; ++i) p.drawEllipse(QPointF(c.x() + i * s * 0.2, c.y()), s * 0.06, s * 0.06);
      break;
    }
    default: {
      // Idle: a wheel with its two balancing masses at rest.
      p.setPen(QPen(ink, std::max(2.0, s * 0.06)));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(c, s * 0.3, s * 0.3);
      p.setPen(Qt::NoPen);
      p.setBrush(ink);
      p.drawEllipse(QPointF(c.x() - s * 0.3, c.y()), s * 0.07, s * 0.07);
      p.drawEllipse(QPointF(c.x() + s * 0.3, c.y()), s * 0.07, s * 0.07);
      break;
    }
  }
}

mwBalMassProc::mwBalMassProc(QWidget* parent) : QvxWidget(parent) {
  // Created without a parent and handed to setContentWidget.
  m_proc = new BalMassProc;
  m_proc->setObjectName(QStringLiteral("BalMassProc"));
  setContentWidget(m_proc);
  // Signal-to-signal connection, so pages can connect to the form widget without reaching the
  // inner control.
  connect(m_proc, &BalMassProc::clickStartStopSIGN, this, &mwBalMassProc::clickStartStopSIGN);
}

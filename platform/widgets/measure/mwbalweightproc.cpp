/*
 * mwBalWeightProc stores the angles, directions, zero position, step and decimals flag. Each
 * setter asks the BalWeightGoniometer to repaint, and the goniometer reads the values back through
 * the owner's getters, angleText and screenAngle. screenAngle turns a device angle into degrees
 * clockwise from the top of the screen, and angleText formats it; both treat an out-of-range angle
 * as no value. Reset may jump to step 0 before emitting phaseInitSIGN, while Start emits
 * phaseRunSIGN directly; neither touches the angles.
 */
#include "mwbalweightproc.h"

#include <QHBoxLayout>
#include <QtMath>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "measurestyle.h"
#include "qvxbutton.h"
#include "widgetutils.h"

namespace {
// The known range is inclusive: -3600 and 3600 tenths count, while 3601 is the no-value case.
bool angleKnown(int tenths) { return tenths >= -3600 && tenths <= 3600; }
}  // namespace

// The drawing part: goniometer with the weights and the step indicator.
class BalWeightGoniometer : public QWidget {
 public:
  // Built without a parent; it gets one when the constructor adds it to the content layout. It
  // keeps a raw pointer to the owner for all of its data.
  explicit BalWeightGoniometer(mwBalWeightProc* owner) : QWidget(nullptr), m_owner(owner) {}
  QSize sizeHint() const override { return QSize(360, 300); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF all = QRectF(rect());
    MeasureStyle::drawFace(p, all, MeasureStyle::panel());

    // Step indicator along the top.
    const double stepH = std::clamp(all.height() * 0.14, 18.0, 48.0);
    drawSteps(p, QRectF(all.left() + 6, all.top() + 6, all.width() - 12, stepH));

    // Goniometer below it.
    const QRectF area(all.left(), all.top() + stepH + 12, all.width(), all.height() - stepH - 18);
    const double side = std::min(area.width(), area.height());
    const double labelPx = std::clamp(side * 0.07, 10.0, 26.0);
    // The radius leaves 1.8 label sizes of margin for the zero mark and the discs. At 360x300:
    // stepH 42, area 240 high, side 240, labelPx 16.8, r = 120 - 30.24 ≈ 89.8.
    const double r = side / 2.0 - labelPx * 1.8;
    // Under 10 px of radius only the face and the steps are drawn.
    if (r < 10) return;
    const QPointF c = area.center();

    // Ring with ticks every 30 degrees and labels every 90.
    p.setPen(QPen(MeasureStyle::track(), std::max(3.0, r * 0.08)));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);
    p.setFont(MeasureStyle::font(static_cast<int>(labelPx * 0.8)));
    for (int deg = 0; deg < 360; deg += 30) {
      // Angles run clockwise from the top, so the direction is (sin a, -cos a) because screen y
      // grows downward. A zero at the right adds 90 degrees to every tick.
      double a = qDegreesToRadians(static_cast<double>(deg) + zeroOffset());
      QPointF dir(std::sin(a), -std::cos(a));
      // Multiples of 90 get a tick starting at 0.82·r with a 2.5 px pen; the others start at 0.9·r
      // with 1.5 px.
      double inner = deg % 90 == 0 ? r * 0.82 : r * 0.9;
      p.setPen(QPen(MeasureStyle::textDim(), deg % 90 == 0 ? 2.5 : 1.5));
      p.drawLine(c + dir * inner, c + dir * (r * 1.0));
    }
    // Zero mark.
    {
      double a = qDegreesToRadians(zeroOffset());
      QPointF dir(std::sin(a), -std::cos(a));
      // The triangle's tip sits just outside the ring, pointing inward at the zero; its base lies
      // 0.9 label sizes further out and is one label size wide.
      QPointF tip = c + dir * (r + labelPx * 0.2);
      QPointF normal(-dir.y(), dir.x());
      QPainterPath tri;
      tri.moveTo(tip);
      tri.lineTo(tip + dir * labelPx * 0.9 + normal * labelPx * 0.5);
      tri.lineTo(tip + dir * labelPx * 0.9 - normal * labelPx * 0.5);
      tri.closeSubpath();
      p.fillPath(tri, MeasureStyle::text());
    }

    // Weights: a disc on the ring, its number inside, its angle outside.
    const QColor colors[2] = {MeasureStyle::primary(), MeasureStyle::warning()};
    for (int w = 1; w <= 2; ++w) {
      double sa = m_owner->screenAngle(w);
      // screenAngle returns NaN for an unknown angle, and that weight's disc is skipped; its text
      // line below is still drawn, showing " --- ".
      if (std::isnan(sa)) continue;
      double a = qDegreesToRadians(sa);
      QPointF dir(std::sin(a), -std::cos(a));
      QPointF pos = c + dir * r;
      // The disc radius is 13% of the ring radius, at least 8 px.
      double dr = std::max(8.0, r * 0.13);
      p.setPen(QPen(Qt::white, 2));
      p.setBrush(colors[w - 1]);
      p.drawEllipse(pos, dr, dr);
      p.setPen(Qt::white);
      p.setFont(MeasureStyle::font(static_cast<int>(dr * 1.1), true));
      p.drawText(QRectF(pos.x() - dr, pos.y() - dr, 2 * dr, 2 * dr), Qt::AlignCenter, QString::number(w));
    }

    // Angle texts in the middle of the ring.
    p.setFont(MeasureStyle::font(static_cast<int>(std::clamp(r * 0.2, 10.0, 44.0)), true));
    const QFontMetricsF fm(p.font());
    for (int w = 1; w <= 2; ++w) {
      QRectF line(c.x() - r * 0.75, c.y() - fm.height() * (w == 1 ? 1.05 : -0.05), r * 1.5, fm.height());
      p.setPen(colors[w - 1]);
      p.drawText(line, Qt::AlignCenter, QStringLiteral("%1: %2").arg(w).arg(m_owner->angleText(w)));
    }
  }

 private:
  // This must match the base term in screenAngle so the ticks, the zero mark and the weights share
  // one zero.
  double zeroOffset() const { return m_owner->goniometerZeroUp() ? 0.0 : 90.0; }

  void drawSteps(QPainter& p, const QRectF& r) {
    const int n = 4;
    const double gap = 8;
    const double w = (r.width() - (n - 1) * gap) / n;
    p.setFont(MeasureStyle::font(static_cast<int>(r.height() * 0.55), true));
    for (int i = 0; i < n; ++i) {
      QRectF box(r.left() + i * (w + gap), r.top(), w, r.height());
      // Steps before the current one are good-coloured, the current one primary, and later ones
      // track. Numbers up to the current step use on-primary text.
      int ph = static_cast<int>(m_owner->phase());
      QColor fill = i < ph ? MeasureStyle::good() : (i == ph ? MeasureStyle::primary() : MeasureStyle::track());
      p.setPen(Qt::NoPen);
      p.setBrush(fill);
      p.drawRoundedRect(box, 4, 4);
      p.setPen(i <= ph ? MeasureStyle::onPrimary() : MeasureStyle::textDim());
      p.drawText(box, Qt::AlignCenter, QString::number(i + 1));
    }
  }

  mwBalWeightProc* m_owner;
};

mwBalWeightProc::mwBalWeightProc(QWidget* parent) : QvxWidget(parent) {
  auto* content = new QWidget;
  auto* lay = new QHBoxLayout(content);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(8);
  // The owner pointer is this object, but the Qt parent comes from the layout.
  m_view = new BalWeightGoniometer(this);
  m_view->setObjectName(QStringLiteral("Goniometer"));
  auto* buttons = new QVBoxLayout;
  buttons->setSpacing(8);
  m_reset = new QvxButton;
  m_reset->setObjectName(QStringLiteral("ResetBtn"));
  m_reset->setOnText(WidgetUtils::trId(QStringLiteral("ST_RESET")));
  m_reset->setOffText(m_reset->onText());
  m_reset->setFrameThickness(0);
  m_start = new QvxButton;
  m_start->setObjectName(QStringLiteral("StartBtn"));
  m_start->setOnText(WidgetUtils::trId(QStringLiteral("ST_START")));
  m_start->setOffText(m_start->onText());
  m_start->setOnColor(MeasureStyle::start());
  m_start->setFrameThickness(0);
  // Stretch 1 against 2 gives Start twice the height of Reset; the view gets three quarters of the
  // width.
  buttons->addWidget(m_reset, 1);
  buttons->addWidget(m_start, 2);
  lay->addWidget(m_view, 3);
  lay->addLayout(buttons, 1);
  setContentWidget(content);
  connect(m_reset, &QAbstractButton::clicked, this, &mwBalWeightProc::onReset);
  connect(m_start, &QAbstractButton::clicked, this, &mwBalWeightProc::phaseRunSIGN);
}

void mwBalWeightProc::onReset() {
  // The step is set before the signal, so a slot that answers with its own setPhase overrides it.
  if (m_phaseFirstOnReset) setPhase(mwBalWeightProcPhase0);
  emit phaseInitSIGN();
}

void mwBalWeightProc::setDirections(mwBalWeightProcDirE dir1, mwBalWeightProcDirE dir2) {
  // Any value other than Ccw, such as 5, is stored as Cw.
  m_dir1 = dir1 == mwBalWeightProcDirCcw ? mwBalWeightProcDirCcw : mwBalWeightProcDirCw;
  m_dir2 = dir2 == mwBalWeightProcDirCcw ? mwBalWeightProcDirCcw : mwBalWeightProcDirCw;
  m_view->update();
}

void mwBalWeightProc::setGoniometerZeroUp(bool zeroUp) {
  m_zeroUp = zeroUp;
  m_view->update();
}

void mwBalWeightProc::setPhaseFirstOnResetClick(bool enable) { m_phaseFirstOnReset = enable; }

void mwBalWeightProc::setStartEnabled(bool enabled) { m_start->setPushEnabled(enabled); }

bool mwBalWeightProc::isStartEnabled() const { return m_start->isPushEnabled(); }

void mwBalWeightProc::setAngles(int angle1, int angle2) {
  m_angle1 = angle1;
  m_angle2 = angle2;
  m_view->update();
}

void mwBalWeightProc::setPhase(mwBalWeightProcPhaseE phase) {
  // A step such as 7 is shown as step 3, with the fourth box current; -1 shows step 0.
  m_phase = static_cast<mwBalWeightProcPhaseE>(std::clamp(static_cast<int>(phase), 0, 3));
  m_view->update();
}

void mwBalWeightProc::showDecimals(bool show) {
  m_decimals = show;
  m_view->update();
}

QString mwBalWeightProc::angleText(int weight) const {
  int a = weight == 1 ? m_angle1 : m_angle2;
  if (!angleKnown(a)) return QStringLiteral(" --- ");
  // Tenths become degrees: 602 becomes 60.2, printed as "60.2°" with decimals and "60°" without.
  double deg = a / 10.0;
  return QString::number(deg, 'f', m_decimals ? 1 : 0) + QChar(0x00B0);
}

double mwBalWeightProc::screenAngle(int weight) const {
  int a = weight == 1 ? m_angle1 : m_angle2;
  if (!angleKnown(a)) return std::numeric_limits<double>::quiet_NaN();
  mwBalWeightProcDirE dir = weight == 1 ? m_dir1 : m_dir2;
  double deg = a / 10.0;
  // Ccw subtracts the angle and Cw adds it, after the zero offset. With zero at the right and Ccw,
  // 450 tenths gives 90 - 45 = 45; with zero up and Cw, -900 gives -90.
  double s = (m_zeroUp ? 0.0 : 90.0) + (dir == mwBalWeightProcDirCcw ? -deg : deg);
  // fmod keeps the sign, so -90 stays -90 and is lifted to 270; 3600 becomes 0. The result lies in
  // 0 up to but not including 360.
  s = std::fmod(s, 360.0);
  if (s < 0) s += 360.0;
  return s;
}

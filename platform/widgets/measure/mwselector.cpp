/*
 * Implements the arrow selector: two painted chevron buttons around a clickable label that holds
 * the value. The arrows call step(). For a list it wraps the index. For a number it reparses the
 * label, snaps it to the step grid and writes the result back before LeftSIGN or RightSIGN is
 * emitted. In number mode, a touch on the label opens a numeric keyboard and writes back a typed
 * number; in list mode it only emits CenterSIGN. mwSelector wraps one Selector and forwards its
 * three signals.
 */
#include "mwselector.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <algorithm>
#include <cmath>

#include "clickabledynamiclabel.h"
#include "measurestyle.h"
#include "qvxkeyboard.h"

// A chevron button at either end of the selector.
class SelectorArrow : public QAbstractButton {
 public:
  SelectorArrow(bool left, QWidget* parent) : QAbstractButton(parent), m_leftArrow(left) {
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  }
  QSize sizeHint() const override { return QSize(64, 64); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor face = isEnabled() ? MeasureStyle::primary() : MeasureStyle::disabled();
    if (isDown()) face = face.darker(125);
    p.setPen(Qt::NoPen);
    p.setBrush(face);
    p.drawRoundedRect(r, 6, 6);
    // s is 22% of the shorter side of the face, so the chevron is 2s tall and 1.2s wide. For the
    // 64x64 hint, r is 62 wide and s is about 13.6, giving a pen of about 6 px.
    const double s = std::min(r.width(), r.height()) * 0.22;
    const QPointF c = r.center();
    // The sign of d sets the direction. For the left arrow both ends sit at +d and the tip at -d,
    // so the chevron points left.
    const double d = m_leftArrow ? s * 0.6 : -s * 0.6;
    QPainterPath chev;
    chev.moveTo(c.x() + d, c.y() - s);
    chev.lineTo(c.x() - d, c.y());
    chev.lineTo(c.x() + d, c.y() + s);
    p.setPen(QPen(isEnabled() ? MeasureStyle::onPrimary() : MeasureStyle::textDim(), std::max(2.0, s * 0.45),
                  Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(chev);
  }

 private:
  bool m_leftArrow;
};

Selector::Selector(QWidget* parent) : QWidget(parent) {
  m_left = new SelectorArrow(true, this);
  m_left->setObjectName(QStringLiteral("Left"));
  m_right = new SelectorArrow(false, this);
  m_right->setObjectName(QStringLiteral("Right"));
  m_label = new ClickableDynamicLabel(this);
  m_label->setObjectName(QStringLiteral("Value"));
  m_label->setAlignment(Qt::AlignCenter);
  m_label->setFont(MeasureStyle::font(28, true));
  m_label->setMaxPixelSize(64);
  QPalette pal = m_label->palette();
  pal.setColor(QPalette::WindowText, MeasureStyle::text());
  m_label->setPalette(pal);
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(4, 4, 4, 4);
  lay->setSpacing(6);
  lay->addWidget(m_left);
  lay->addWidget(m_label, 1);
  lay->addWidget(m_right);
  connect(m_left, &QAbstractButton::clicked, this, &Selector::stepLeft);
  connect(m_right, &QAbstractButton::clicked, this, &Selector::stepRight);
  connect(m_label, &ClickableDynamicLabel::clicked, this, &Selector::pressCenter);
}

QLabel* Selector::valueLabel() const { return m_label; }
QString Selector::text() const { return m_label->text(); }

void Selector::setType(int type) {
  // Any other value becomes SelectorNone, for which step() returns false and the arrows do
  // nothing. Only a list redraws its text here.
  m_type = (type == SelectorList || type == SelectorNumber) ? type : SelectorNone;
  if (m_type == SelectorList) showIndex();
}

void Selector::setTexts(const QStringList& texts) {
  m_texts = texts;
  // The index resets to 0 when it falls outside the new list. With an empty list, index 0 is then
  // invalid and showIndex writes nothing.
  if (m_index < 0 || m_index >= m_texts.size()) m_index = 0;
  // A disabled selector keeps the text given to enableSelector.
  if (m_type == SelectorList && m_enabled) showIndex();
}

void Selector::updateSelector(int index) {
  // Out-of-range indexes are ignored. Unlike setTexts, this writes the label even while the
  // selector is disabled.
  if (index < 0 || index >= m_texts.size()) return;
  m_index = index;
  showIndex();
}

void Selector::showIndex() {
  if (m_index >= 0 && m_index < m_texts.size()) m_label->setText(m_texts.at(m_index));
}

void Selector::enableSelector(bool enabled, const QString& text) {
  m_enabled = enabled;
  m_left->setEnabled(enabled);
  m_right->setEnabled(enabled);
  m_label->setClickEnabled(enabled);
  // The given text replaces the label in both states; a list is not redrawn from its index here.
  m_label->setText(text);
  update();
}

int Selector::decimals() const {
  // Non-finite values count as 0; others are rounded and kept within 0..9, so 2.6 gives 3.
  if (!std::isfinite(dDecimals)) return 0;
  return std::clamp(static_cast<int>(std::lround(dDecimals)), 0, 9);
}

double Selector::stepValue() const {
  int digit = std::isfinite(dStepDigit) ? std::clamp(static_cast<int>(std::lround(dStepDigit)), -9, 9) : 0;
  // The step is 10^(digit - decimals), with the digit rounded and kept within -9..9. Decimals 3
  // and step digit 2 give 10^-1 = 0.1.
  return std::pow(10.0, digit - decimals());
}

void Selector::stepNumber(int direction) {
  bool ok = false;
  QString t = m_label->text().trimmed();
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  double v = t.toDouble(&ok);
  // A label that does not parse as a number steps from 0.
  if (!ok) v = 0.0;
  // Snap to the step grid so that a typed value steps onto round numbers.
  const double step = stepValue();
  double units = std::round(v / step);
  // Off-grid values step onto the neighbouring grid point. With step 0.1 and v 1.23, round gives
  // 12 units, and 1.2 misses 1.23. Right then uses floor (12 units) and writes 1.3; left uses ceil
  // (13 units) and writes 1.2. On-grid values move by exactly one unit.
  if (std::fabs(units * step - v) > step * 1e-6) units = direction > 0 ? std::floor(v / step) : std::ceil(v / step);
  double nv = (units + direction) * step;
  // Rounding residue near zero is written as 0.
  if (std::fabs(nv) < step * 1e-9) nv = 0.0;
  m_label->setText(QString::number(nv, 'f', decimals()));
}

bool Selector::step(int direction) {
  if (!m_enabled) return false;
  if (m_type == SelectorList) {
    if (m_texts.isEmpty()) return false;
    // Adding the size keeps the sum non-negative. With 3 texts at index 0, a left step gives (0 -
    // 1 + 3) % 3 = 2, the last text.
    m_index = (m_index + direction + m_texts.size()) % m_texts.size();
    showIndex();
  } else if (m_type == SelectorNumber) {
    stepNumber(direction);
  } else {
    return false;
  }
  return true;
}

void Selector::stepLeft() {
  if (step(-1)) emit LeftSIGN();
}

void Selector::stepRight() {
  if (step(+1)) emit RightSIGN();
}

void Selector::pressCenter() {
  if (!m_enabled) return;
  if (m_type == SelectorNumber) {
    // Direct entry on the numeric keypad. The keyboard is a window of its
    // own, so that a page torn down while it is open cannot delete it under
    // its running execKB; the selector may be gone when it returns.
    QPointer<Selector> self(this);
    QString title;
    // The keyboard title is the label of the nearest QvxWidget ancestor, normally the wrapping
    // mwSelector; it stays empty when there is none.
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
      if (auto* q = qobject_cast<QvxWidget*>(w)) {
        title = q->label();
        break;
      }
    }
    auto* kb = new QvxKeyboard(QvxKeyboard::KindNumeric, title, m_label->text(), 2, nullptr);
    bool ok = false;
    const QString typed = kb->execKB(&ok);
    delete kb;
    // A deleted selector, a cancel, or a selector disabled while the keyboard was open ends here
    // without CenterSIGN.
    if (self.isNull() || !ok || !m_enabled) return;
    bool isNumber = false;
    QString t = typed.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const double v = t.toDouble(&isNumber);
    if (!isNumber || !std::isfinite(v)) return;  // nothing usable was typed
    m_label->setText(QString::number(v, 'f', decimals()));
  }
  // In list mode this is reached directly: CenterSIGN reports a touch with no change of value.
  emit CenterSIGN();
}

QSize Selector::sizeHint() const { return QSize(300, 72); }

void Selector::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The disabled face uses status colour 0.
  MeasureStyle::drawFace(p, QRectF(rect()), m_enabled ? MeasureStyle::panel() : MeasureStyle::statusColor(0));
}

mwSelector::mwSelector(QWidget* parent) : QvxWidget(parent) {
  m_sel = new Selector;
  m_sel->setObjectName(QStringLiteral("Selector"));
  setContentWidget(m_sel);
  connect(m_sel, &Selector::LeftSIGN, this, &mwSelector::LeftSIGN);
  connect(m_sel, &Selector::RightSIGN, this, &mwSelector::RightSIGN);
  connect(m_sel, &Selector::CenterSIGN, this, &mwSelector::CenterSIGN);
}

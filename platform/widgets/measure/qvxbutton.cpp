/*
 * Implements the two-face touch button. Each setter stores its value and repaints, and paintEvent
 * picks the face and text through shownColor and shownText. While pushes are disabled, mouse and
 * key presses are ignored before QAbstractButton sees them, so no pressed state or clicked()
 * follows. The label font fits the face height unless a fixed pixel size is set, then shrinks
 * until the text fits the width.
 */
#include "qvxbutton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "measurestyle.h"

QvxButton::QvxButton(QWidget* parent)
    : QAbstractButton(parent),
      m_onColor(MeasureStyle::primary()),
      m_offColor(MeasureStyle::disabled()),
      m_fontColor(MeasureStyle::onPrimary()) {
  setFocusPolicy(Qt::NoFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void QvxButton::setOnText(const QString& text) { m_onText = text; update(); }
void QvxButton::setOffText(const QString& text) { m_offText = text; update(); }
void QvxButton::setOnColor(const QColor& color) { m_onColor = color; update(); }
void QvxButton::setOffColor(const QColor& color) { m_offColor = color; update(); }
void QvxButton::setFontColor(const QColor& color) { m_fontColor = color; update(); }
// Negative values count as 0. A frame of 0 draws no ring; a font size of 0 means fit to the
// height.
void QvxButton::setFrameThickness(int pixels) { m_frame = std::max(0, pixels); update(); }
void QvxButton::setFontPixelSize(int pixels) { m_fontPx = std::max(0, pixels); update(); }
// Any nonzero status is stored as 1.
void QvxButton::setStatus(int status) { m_status = status == 0 ? 0 : 1; update(); }

void QvxButton::setPushEnabled(bool enabled) {
  m_pushEnabled = enabled;
  // Releases a button held down when pushes are disabled; setDown does not emit clicked().
  if (!enabled) setDown(false);
  update();
}

void QvxButton::mousePressEvent(QMouseEvent* event) {
  if (!m_pushEnabled) {
    // Ignored events go on to the parent widget.
    event->ignore();
    return;
  }
  QAbstractButton::mousePressEvent(event);
}

void QvxButton::keyPressEvent(QKeyEvent* event) {
  if (!m_pushEnabled) {
    event->ignore();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

QSize QvxButton::sizeHint() const { return QSize(200, 70); }
QSize QvxButton::minimumSizeHint() const { return QSize(60, 36); }

void QvxButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
  QColor face = shownColor();
  if (isDown()) face = face.darker(125);
  QColor text = m_fontColor;
  if (!m_pushEnabled) text = MeasureStyle::textDim();
  // The corner radius is at most 8 and shrinks on low buttons: a face 20 px high gets 5.
  const double radius = std::min(8.0, r.height() / 4.0);
  p.setPen(Qt::NoPen);
  // The frame is a darker fill of the whole rect, with the face drawn over it, inset by the frame
  // width.
  if (m_frame > 0) {
    p.setBrush(face.darker(140));
    p.drawRoundedRect(r, radius, radius);
    r.adjust(m_frame, m_frame, -m_frame, -m_frame);
  }
  p.setBrush(face);
  p.drawRoundedRect(r, radius, radius);

  // Fit to height: the 70 px hint, less 2 for the edge and 4 for the frame, leaves 64, and 64 *
  // 0.36 gives 23 px. The result stays within 10..40.
  int px = m_fontPx > 0 ? m_fontPx : std::clamp(static_cast<int>(r.height() * 0.36), 10, 40);
  QFont f = MeasureStyle::font(px, true);
  // Long texts shrink to the width rather than being cut.
  QFontMetricsF fm(f);
  const QString s = shownText();
  double avail = r.width() - 12;
  // Shrinks one pixel at a time against the width less 12 px, stopping at 8 px even if the text is
  // still too wide.
  while (px > 8 && fm.horizontalAdvance(s) > avail) {
    --px;
    f.setPixelSize(px);
    fm = QFontMetricsF(f);
  }
  p.setFont(f);
  p.setPen(text);
  p.drawText(r, Qt::AlignCenter, s);
}

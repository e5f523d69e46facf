/*
 * Draws the label text itself at the largest pixel size that fits the contents rect, searching
 * between the minimum and maximum sizes on every paint and remembering the result. setText
 * repaints only when the text really changes, and the size hints let layouts shrink the label to
 * nothing. A left press followed by a left release inside the label emits clicked() while clicks
 * are enabled; any other release goes to QLabel.
 */
#include "clickabledynamiclabel.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include "widgetstyles.h"

ClickableDynamicLabel::ClickableDynamicLabel(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
  setMinimumSize(0, 0);
  QFont f = WidgetStyles::defaultFont(QString());
  setFont(f);
}

void ClickableDynamicLabel::setText(const QString& text) {
  if (text == QLabel::text()) return;
  QLabel::setText(text);
  update();
}

void ClickableDynamicLabel::setMaxPixelSize(int px) {
  m_maxPx = qMax(1, px);
  update();
}

void ClickableDynamicLabel::setMinPixelSize(int px) {
  m_minPx = qMax(1, px);
  update();
}

int ClickableDynamicLabel::fitPixelSize(const QString& text, const QSize& size) const {
  // An empty area gets the minimum size without measuring anything.
  if (size.isEmpty()) return m_minPx;
  QFont f = font();
  // Binary search on the pixel size: the largest one whose text box fits.
  int lo = m_minPx, hi = qMax(m_minPx, qMin(m_maxPx, size.height()));
  // Empty text is measured as "0", so an empty label still gets a size.
  const QString probe = text.isEmpty() ? QStringLiteral("0") : text;
  while (lo < hi) {
    // mid rounds up so that lo = mid always moves: with lo 6 and hi 7 it tests 7, and the loop
    // ends either way.
    const int mid = (lo + hi + 1) / 2;
    f.setPixelSize(mid);
    const QFontMetrics fm(f);
    const QRect br = fm.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop, probe);
    // The height needed is one line height per line: two lines at 20 px need 40 px.
    if (br.width() <= size.width() && fm.height() * probe.count(QLatin1Char('\n')) + fm.height() <= size.height())
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

void ClickableDynamicLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  drawFrame(&p);
  const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  QFont f = font();
  // Refitted on each paint, so a new size or text needs no extra call; fittedPixelSize() reports
  // this value.
  m_fitted = fitPixelSize(QLabel::text(), r.size());
  f.setPixelSize(m_fitted);
  p.setFont(f);
  p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
  p.drawText(r, int(alignment()), QLabel::text());
}

QSize ClickableDynamicLabel::sizeHint() const {
  QFontMetrics fm(font());
  // Empty text is sized as if it read "00.00", using the base font, not the fitted one.
  return QSize(fm.horizontalAdvance(QLabel::text().isEmpty() ? QStringLiteral("00.00") : QLabel::text()) + 8,
               fm.height() + 4);
}

QSize ClickableDynamicLabel::minimumSizeHint() const { return QSize(0, 0); }

void ClickableDynamicLabel::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) m_pressed = true;
  QLabel::mousePressEvent(e);
}

void ClickableDynamicLabel::mouseReleaseEvent(QMouseEvent* e) {
  // The flag is cleared on every release, so a later release without a press never clicks.
  const bool wasPressed = m_pressed;
  m_pressed = false;
  if (wasPressed && m_clickEnabled && e->button() == Qt::LeftButton && rect().contains(e->pos())) {
    emit clicked();
    return;
  }
  QLabel::mouseReleaseEvent(e);
}

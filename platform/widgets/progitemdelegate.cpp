/*
 * Paints table cells from model roles in a fixed order: background, an optional value box, an
 * arrow in one chosen column, a picture, elided text, then a row hairline and an optional column
 * separator. Colours come from WidgetStyles unless the model supplies BackgroundRole,
 * ForegroundRole or BoxColorRole. DimmedRole switches text to the disabled colour and pictures to
 * 45 percent opacity. sizeHint uses the same font size, padding and arrow allowance, and its
 * height is always the delegate's row height.
 */
#include "progitemdelegate.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include "progitemroles.h"
#include "widgetstyles.h"
#include "widgetutils.h"

ProgItemDelegate::ProgItemDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void ProgItemDelegate::setSeparators(int first, int second) {
  // Negative values mean no separator; equal values give a single one.
  m_separators.clear();
  if (first >= 0) m_separators.insert(first);
  if (second >= 0) m_separators.insert(second);
}

namespace {

QPixmap decorationOf(const QVariant& v, const QSize& max) {
  // Tries a pixmap first, then an icon rendered at max; anything else gives a null pixmap.
  if (v.canConvert<QPixmap>()) {
    QPixmap pm = v.value<QPixmap>();
    if (!pm.isNull()) return pm;
  }
  if (v.canConvert<QIcon>()) {
    const QIcon icon = v.value<QIcon>();
    if (!icon.isNull()) return icon.pixmap(max);
  }
  return QPixmap();
}

}  // namespace

void ProgItemDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  p->save();
  const QRect r = option.rect;
  const QVariant bg = index.data(Qt::BackgroundRole);
  // A brush of NoBrush style counts as absent and falls back to the surface colour.
  p->fillRect(r, bg.canConvert<QBrush>() && bg.value<QBrush>().style() != Qt::NoBrush ? bg.value<QBrush>()
                                                                                       : QBrush(WidgetStyles::getSurfaceColor()));
  const int pad = WidgetStyles::rescaled(10);
  // Content is padded left and right only; items are centred vertically on the cell below.
  QRect content = r.adjusted(pad, 0, -pad, 0);

  // Value box (options and value rows draw their value on a light box).
  const QVariant box = index.data(ProgItemRoles::BoxColorRole);
  if (box.canConvert<QColor>() && box.value<QColor>().isValid()) {
    const int m = WidgetStyles::rescaled(8);
    // The box is inset by m at top and bottom and m/2 at the sides, so with m at 8 a 56-high cell
    // gets a 40-high box.
    p->fillRect(r.adjusted(m / 2, m, -m / 2, -m), box.value<QColor>());
  }

  const bool dimmed = index.data(ProgItemRoles::DimmedRole).toBool();
  QColor fg = WidgetStyles::getOnSurfaceColor();
  const QVariant fgv = index.data(Qt::ForegroundRole);
  // A brush in ForegroundRole takes precedence over a plain colour.
  if (fgv.canConvert<QBrush>() && fgv.value<QBrush>().style() != Qt::NoBrush) fg = fgv.value<QBrush>().color();
  else if (fgv.canConvert<QColor>() && fgv.value<QColor>().isValid()) fg = fgv.value<QColor>();
  // Dimming overrides any foreground colour the model gave.
  if (dimmed) fg = WidgetStyles::getOnSurfaceDisabledColor();

  // Arrow of menu rows.
  if (index.column() == m_arrowColumn) {
    // Arrow side is two thirds of the row height capped at rescaled(28); a 30-high row gives 20
    // when the cap is larger.
    const int s = qMin(r.height() * 2 / 3, WidgetStyles::rescaled(28));
    const QRect ar(r.right() - pad - s, r.center().y() - s / 2, s, s);
    p->drawPixmap(ar, WidgetUtils::getPixmapFromSVG(QStringLiteral(":/IMAGES/images/controls/arrow.svg"), ar.size(),
                                                    WidgetStyles::getPrimaryColor(), !dimmed, ar.size(), 100));
    // Text and picture stay left of the arrow with half a pad between.
    content.setRight(ar.left() - pad / 2);
  }

  const QString text = index.data(Qt::DisplayRole).toString();
  // Pictures may take the full content width but leave 8 scaled pixels of height; qMax keeps both
  // sides positive on tiny cells.
  const QSize maxIcon(qMax(1, content.width()), qMax(1, r.height() - WidgetStyles::rescaled(8)));
  QPixmap pm = decorationOf(index.data(Qt::DecorationRole), maxIcon);
  if (!pm.isNull()) {
    // Only larger pictures are scaled down, keeping aspect ratio; smaller ones are drawn at their
    // own size.
    if (pm.width() > maxIcon.width() || pm.height() > maxIcon.height())
      pm = pm.scaled(maxIcon, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // A lone picture is placed by the horizontal bits of TextAlignmentRole and centred when none
    // is set; with text it sits at the left and the text starts one pad after it.
    if (text.isEmpty()) {
      const QVariant al = index.data(Qt::TextAlignmentRole);
      const Qt::Alignment a = al.isValid() ? Qt::Alignment(al.toInt()) : Qt::AlignCenter;
      int x = content.center().x() - pm.width() / 2;
      if (a & Qt::AlignLeft) x = content.left();
      else if (a & Qt::AlignRight) x = content.right() - pm.width();
      if (dimmed) p->setOpacity(0.45);
      p->drawPixmap(x, r.center().y() - pm.height() / 2, pm);
      p->setOpacity(1.0);
    } else {
      if (dimmed) p->setOpacity(0.45);
      p->drawPixmap(content.left(), r.center().y() - pm.height() / 2, pm);
      p->setOpacity(1.0);
      content.setLeft(content.left() + pm.width() + pad);
    }
  }
  if (!text.isEmpty()) {
    QFont f = option.font;
    f.setPixelSize(m_fontPx);
    const QVariant fv = index.data(Qt::FontRole);
    if (fv.canConvert<QFont>()) {
      f = fv.value<QFont>();
      // A model font without a pixel size takes the delegate's size.
      if (f.pixelSize() <= 0) f.setPixelSize(m_fontPx);
    }
    p->setFont(f);
    p->setPen(fg);
    const QVariant al = index.data(Qt::TextAlignmentRole);
    // Default alignment is left and vertically centred.
    const int align = al.isValid() ? al.toInt() : int(Qt::AlignLeft | Qt::AlignVCenter);
    // Text wider than the remaining content is cut with an ellipsis at the right.
    const QString shown = p->fontMetrics().elidedText(text, Qt::ElideRight, content.width());
    p->drawText(content, align, shown);
  }

  // Hairline under every row and separators beside chosen columns.
  p->setPen(QPen(WidgetStyles::getSeparatorColor(), 1));
  p->drawLine(r.bottomLeft(), r.bottomRight());
  // The separator runs down the cell's right edge, inset by m at top and bottom.
  if (m_separators.contains(index.column())) {
    p->setPen(QPen(WidgetStyles::getSeparatorColor(), WidgetStyles::rescaled(2)));
    const int m = WidgetStyles::rescaled(8);
    p->drawLine(QPoint(r.right(), r.top() + m), QPoint(r.right(), r.bottom() - m));
  }
  p->restore();
}

QSize ProgItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QFont f = option.font;
  f.setPixelSize(m_fontPx);
  const QFontMetrics fm(f);
  const QString text = index.data(Qt::DisplayRole).toString();
  // Width is the text advance plus the pad on both sides plus 4 pixels; a decoration adds at most
  // twice the row height plus one pad.
  int w = fm.horizontalAdvance(text) + 2 * WidgetStyles::rescaled(10) + 4;
  const QVariant dec = index.data(Qt::DecorationRole);
  QPixmap pm = decorationOf(dec, QSize(m_rowHeight, m_rowHeight));
  if (!pm.isNull()) w += qMin(pm.width(), m_rowHeight * 2) + WidgetStyles::rescaled(10);
  if (index.column() == m_arrowColumn) w += WidgetStyles::rescaled(40);
  // Height is always the row height; width is at least rescaled(24).
  return QSize(qMax(w, WidgetStyles::rescaled(24)), m_rowHeight);
}

/*
 * Paints each menu tile itself, as a rounded box, an accent strip while enabled, the icon centred
 * and shrunk to fit above a bottom text band, and the translated text, and turns a left press and
 * release inside an enabled tile into clicked(). guGridMenu places tiles in a grid layout keyed by
 * row and column, with the two logos in a footer row below. Adding a tile where one already is
 * deletes the old tile, so pointers to it no longer hold.
 */
#include "gugridmenu.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "widgetstyles.h"
#include "widgetutils.h"

guGridMenuCell::guGridMenuCell(const QString& textId, const QPixmap& icon, QWidget* parent)
    : QFrame(parent), m_textId(textId), m_icon(icon) {
  setMinimumSize(WidgetStyles::rescaled(150), WidgetStyles::rescaled(120));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setCursor(Qt::PointingHandCursor);
}

// Translated on each call, so a repaint after a language change shows the new text.
QString guGridMenuCell::text() const { return WidgetUtils::trId(m_textId); }

void guGridMenuCell::setContentEnabled(bool enabled, const QPixmap& disabledIcon) {
  m_enabled = enabled;
  // A null disabledIcon keeps the one set before, so later toggles need not pass it again.
  if (!disabledIcon.isNull()) m_disabledIcon = disabledIcon;
  setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
  update();
}

bool guGridMenuCell::click() {
  // Only the content flag and the widget's enabled state are checked, not visibility.
  if (!m_enabled || !isEnabled()) return false;
  emit clicked();
  return true;
}

void guGridMenuCell::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const int r = WidgetStyles::rescaled(8);
  const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
  // A pressed tile gets a 3 px primary border, else a 1.5 px separator border.
  p.setPen(QPen(m_pressed ? WidgetStyles::getPrimaryColor() : WidgetStyles::getSeparatorColor(), m_pressed ? 3 : 1.5));
  p.setBrush(WidgetStyles::getSurfaceColor());
  p.drawRoundedRect(box, r, r);
  // Accent strip at the top of usable tiles.
  if (m_enabled) {
    p.setPen(Qt::NoPen);
    p.setBrush(WidgetStyles::getPrimaryColor());
    p.drawRoundedRect(QRectF(box.left(), box.top(), box.width(), WidgetStyles::rescaled(6)), 2, 2);
  }
  const int textH = WidgetStyles::rescaled(44);
  // The icon area is inset by the corner radius at the sides, starts below the strip and ends
  // above the 44 design-pixel text band.
  const QRect iconArea = rect().adjusted(r, r + WidgetStyles::rescaled(6), -r, -textH);
  QPixmap pm = m_enabled ? m_icon : (m_disabledIcon.isNull() ? m_icon : m_disabledIcon);
  if (!pm.isNull()) {
    // Only pixmaps larger than the area are scaled down: 200x200 into 150x100 becomes 100x100;
    // smaller ones keep their size.
    if (pm.width() > iconArea.width() || pm.height() > iconArea.height())
      pm = pm.scaled(iconArea.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Dimmed only when disabled without a disabled icon of its own.
    if (!m_enabled && m_disabledIcon.isNull()) p.setOpacity(0.35);
    p.drawPixmap(iconArea.center().x() - pm.width() / 2, iconArea.center().y() - pm.height() / 2, pm);
    p.setOpacity(1.0);
  }
  QFont f = WidgetStyles::defaultFont(QString());
  f.setPixelSize(WidgetStyles::rescaled(19));
  f.setBold(true);
  p.setFont(f);
  p.setPen(m_enabled ? WidgetStyles::getOnBackgroundColor() : WidgetStyles::getOnBackgroundDisabledColor());
  const QRect textRect(r, height() - textH, width() - 2 * r, textH - r / 2);
  p.drawText(textRect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap, text());
}

void guGridMenuCell::mousePressEvent(QMouseEvent* e) {
  // Disabled tiles never enter the pressed state, so their release never clicks.
  if (e->button() == Qt::LeftButton && m_enabled) {
    m_pressed = true;
    update();
  }
}

void guGridMenuCell::mouseReleaseEvent(QMouseEvent* e) {
  const bool was = m_pressed;
  m_pressed = false;
  // Repainted on every release to clear the pressed border.
  update();
  if (was && e->button() == Qt::LeftButton && rect().contains(e->pos())) click();
}

void guGridMenuCell::changeEvent(QEvent* e) {
  if (e->type() == QEvent::LanguageChange) update();
  QFrame::changeEvent(e);
}

guGridMenu::guGridMenu(const QPixmap& makerLogo, const QPixmap& productLogo, QWidget* parent) : PlainPage(0, parent) {
  auto* root = new QVBoxLayout(this);
  const int m = WidgetStyles::rescaled(16);
  root->setContentsMargins(m, m, m, WidgetStyles::rescaled(8));
  root->setSpacing(m);
  m_grid = new QGridLayout();
  m_grid->setSpacing(m);
  // Stretch 1 gives the grid all spare height, keeping the footer at the bottom.
  root->addLayout(m_grid, 1);
  auto* footer = new QHBoxLayout();
  auto* maker = new QLabel(this);
  maker->setObjectName(QStringLiteral("gridMakerLogo"));
  maker->setPixmap(makerLogo);
  auto* product = new QLabel(this);
  product->setObjectName(QStringLiteral("gridProductLogo"));
  product->setPixmap(productLogo);
  footer->addWidget(maker, 0, Qt::AlignLeft | Qt::AlignBottom);
  footer->addStretch(1);
  footer->addWidget(product, 0, Qt::AlignRight | Qt::AlignBottom);
  root->addLayout(footer);
}

guGridMenuCell* guGridMenu::addContent(int row, int column, const QString& textId, const QPixmap& icon) {
  const QPair<int, int> key(row, column);
  // The old tile is removed from the layout before it is deleted.
  if (guGridMenuCell* old = m_cells.value(key)) {
    m_grid->removeWidget(old);
    delete old;
  }
  auto* c = new guGridMenuCell(textId, icon, this);
  c->setObjectName(textId);
  m_grid->addWidget(c, row, column);
  m_cells.insert(key, c);
  return c;
}

void guGridMenu::enableContent(int row, int column, const QPixmap& pixmap, bool enabled) {
  // A position without a tile is ignored.
  if (guGridMenuCell* c = cell(row, column)) c->setContentEnabled(enabled, pixmap);
}

// value() gives nullptr for a position without a tile.
guGridMenuCell* guGridMenu::cell(int row, int column) const { return m_cells.value(QPair<int, int>(row, column)); }

/*
 * AdvValue lays a right-aligned value label and a unit icon in a row over a face painted in the
 * state colour. setStatusValue stores the state, then applyColors derives the text and icon
 * colours from it, and the repaint refreshes the face. mwAdvValue hosts one AdvValue and a
 * function button as its content. The button's visibility, icon path and push flag are kept in
 * fields that the getters return. setPushEnabled drives both the button and the click on the value
 * label.
 */
#include "mwadvvalue.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <algorithm>

#include "clickabledynamiclabel.h"
#include "measurestyle.h"
#include "widgeticon.h"
#include "widgetstyles.h"
#include "widgetutils.h"

AdvValue::AdvValue(QWidget* parent) : QWidget(parent) {
  m_value = new ClickableDynamicLabel(this);
  m_value->setObjectName(QStringLiteral("Value"));
  m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QFont f = MeasureStyle::font(32, true);
  m_value->setFont(f);
  m_value->setMaxPixelSize(120);
  m_unit = new WidgetIcon(this);
  m_unit->setObjectName(QStringLiteral("Unit"));
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(8, 4, 8, 4);
  lay->setSpacing(6);
  // Stretch 1 against 0, so any extra width goes to the value and the icon keeps the size
  // resizeEvent gives it.
  lay->addWidget(m_value, 1);
  lay->addWidget(m_unit, 0);
  // Run once here so the label and icon carry the None colours before any state is set.
  applyColors();
}

void AdvValue::setStatusValue(AdvValStatusValueE state) {
  int s = static_cast<int>(state);
  // A value such as 7 or -1 is stored as None, so statusValue() also reports None afterwards.
  m_state = (s >= 0 && s <= 4) ? state : AdvValStatusNone;
  applyColors();
  update();
}

QColor AdvValue::statusColor() const { return MeasureStyle::statusColor(m_state); }

QString AdvValue::valueText() const { return m_value->text(); }

void AdvValue::applyColors() {
  // Starts from the label's own palette so the other roles stay. Active and Inactive get the same
  // ink, so the text keeps its colour when the window loses focus. Disabled text is dim for every
  // state.
  QPalette pal = m_value->palette();
  QColor ink = MeasureStyle::statusTextColor(m_state);
  pal.setColor(QPalette::Active, QPalette::WindowText, ink);
  pal.setColor(QPalette::Inactive, QPalette::WindowText, ink);
  pal.setColor(QPalette::Disabled, QPalette::WindowText, MeasureStyle::textDim());
  m_value->setPalette(pal);
  m_unit->setIconColor(ink);
}

QSize AdvValue::sizeHint() const { return QSize(240, 80); }

void AdvValue::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The unit icon takes a square of most of the height.
  int side = std::max(12, static_cast<int>(height() * 0.6));
  m_unit->setFixedSize(std::min(side, width() / 3), std::min(side, height()));
}

void AdvValue::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The face colour comes from statusColor(), which is why setStatusValue calls update().
  MeasureStyle::drawFace(p, QRectF(rect()), statusColor());
}

mwAdvValue::mwAdvValue(QWidget* parent) : QvxWidget(parent) {
  // Created without a parent and handed to setContentWidget below.
  auto* content = new QWidget;
  auto* lay = new QHBoxLayout(content);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(6);
  m_adv = new AdvValue(content);
  m_funct = new QToolButton(content);
  m_funct->setObjectName(QStringLiteral("FunctBtn"));
  m_funct->setFocusPolicy(Qt::NoFocus);
  // Fixed width and expanding height, at least one touch row wide, so the button stays a tall
  // strip beside the value.
  m_funct->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  m_funct->setMinimumWidth(WidgetStyles::getTouchRowHeight());
  // The colours are read into the style sheet once, here; the pressed state uses the primary
  // colour darkened by a factor of 125.
  m_funct->setStyleSheet(QStringLiteral("QToolButton{background:%1;border:none;border-radius:6px;}"
                                        "QToolButton:pressed{background:%2;}"
                                        "QToolButton:disabled{background:%3;}")
                             .arg(MeasureStyle::primary().name(), MeasureStyle::primary().darker(125).name(),
                                  MeasureStyle::disabled().name()));
  lay->addWidget(m_adv, 1);
  lay->addWidget(m_funct, 0);
  setContentWidget(content);
  // Hidden until a page asks for it.
  setFunctBtnVisible(false);
}

void mwAdvValue::setFunctBtnVisible(bool visible) {
  // Stored separately because QWidget::isVisible() also reports false while an ancestor is hidden,
  // and the getter must return what was set.
  m_functVisible = visible;
  m_funct->setVisible(visible);
}

void mwAdvValue::setFunctBtnPixmap(const QString& path) {
  m_functPath = path;
  refreshFunctIcon();
}

void mwAdvValue::refreshFunctIcon() {
  // An empty path clears the icon instead of rendering an SVG.
  if (m_functPath.isEmpty()) {
    m_funct->setIcon(QIcon());
    return;
  }
  // The icon size and the pixmap size are both the touch icon size, with the on-primary colour
  // passed for the rendering.
  QSize sz = WidgetStyles::getIconSizeForTouch();
  m_funct->setIconSize(sz);
  m_funct->setIcon(QIcon(WidgetUtils::getPixmapFromSVG(m_functPath, sz, MeasureStyle::onPrimary(), true, sz, 100)));
}

void mwAdvValue::setPushEnabled(bool enabled) {
  // One flag governs both the button and a touch on the value label.
  m_pushEnabled = enabled;
  m_funct->setEnabled(enabled);
  m_adv->valueLabel()->setClickEnabled(enabled);
}

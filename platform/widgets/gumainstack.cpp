/*
 * Main window holding one page container with no margins. It places itself at a stored geometry
 * kept inside the primary screen. It reports each move or resize while it is visible, so the owner
 * can store the geometry.
 */
#include "gumainstack.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "guplainpagescontainer.h"
#include "widgetstyles.h"

guMainStack::guMainStack(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("guMainStack"));
  auto* l = new QVBoxLayout(this);
  WidgetStyles::unmarginLayout(l, true);
  m_container = new guPlainPagesContainer(this);
  l->addWidget(m_container);
  setMinimumSize(WidgetStyles::rescaled(640), WidgetStyles::rescaled(400));
}

guMainStack::~guMainStack() = default;

void guMainStack::setStoredGeometry(const QRect& geometry) { m_stored = geometry; }

void guMainStack::setLastPosition() {
  // Used only when there is no primary screen.
  QRect screen(0, 0, 1920, 1080);
  if (QScreen* s = QGuiApplication::primaryScreen()) screen = s->availableGeometry();
  QRect g = m_stored;
  // A stored rectangle smaller than the minimum size is treated as missing.
  if (!g.isValid() || g.width() < minimumWidth() || g.height() < minimumHeight()) {
    g = QRect(0, 0, qMax(800, minimumWidth()), qMax(480, minimumHeight()));
    g.moveCenter(screen.center());
  }
  // Keep the window reachable on the screen it is shown on.
  g.setWidth(qMin(g.width(), screen.width()));
  g.setHeight(qMin(g.height(), screen.height()));
  // The size is clamped first, so these shifts can't push the opposite edge off the screen; e.g.
  // an 800 x 480 window stored at (1800, 900) on a 1920 x 1080 screen ends at (1120, 600).
  if (g.right() > screen.right()) g.moveRight(screen.right());
  if (g.bottom() > screen.bottom()) g.moveBottom(screen.bottom());
  if (g.left() < screen.left()) g.moveLeft(screen.left());
  if (g.top() < screen.top()) g.moveTop(screen.top());
  resize(g.size());
  move(g.topLeft());
}

void guMainStack::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  // Hidden windows emit nothing, so placing the window before it is shown reports no geometry.
  if (isVisible()) emit geometryChanged(geometry());
}

void guMainStack::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (isVisible()) emit geometryChanged(geometry());
}

/*
 * Builds the scope form: a grid with the label in row 0, column 0, the run button in row 0, column
 * 1, and the Scope spanning row 1 below them. The button and setRun share one path. A touch calls
 * setRun(!bRun), which stores the flag, redraws the button through styleRun and emits runChanged.
 * The label starts hidden and appears only after showScopeLabel(true); touching it is passed on as
 * scopeLabelCustomSIGN.
 */
#include "guscope.h"

#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include "clickablelabel.h"
#include "measurestyle.h"
#include "widgetstyles.h"

namespace {
// Run/pause picture: two bars while running (a touch pauses), a triangle
// while paused (a touch runs).
QPixmap runPicture(bool running, int side, const QColor& color) {
  QPixmap pm(side, side);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  // Every coordinate is a fraction of side; for side 48 the two bars start at x 11.5 and 27.8,
  // each 8.6 wide and 28.8 tall from y 9.6.
  const double s = side;
  if (running) {
    p.drawRoundedRect(QRectF(s * 0.24, s * 0.2, s * 0.18, s * 0.6), 2, 2);
    p.drawRoundedRect(QRectF(s * 0.58, s * 0.2, s * 0.18, s * 0.6), 2, 2);
  } else {
    QPainterPath tri;
    tri.moveTo(s * 0.3, s * 0.18);
    tri.lineTo(s * 0.82, s * 0.5);
    tri.lineTo(s * 0.3, s * 0.82);
    tri.closeSubpath();
    p.drawPath(tri);
  }
  return pm;
}
}  // namespace

GuScope::GuScope(QWidget* parent) : QvxWidget(parent) {
  auto* content = new QWidget;
  auto* grid = new QGridLayout(content);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(4);
  m_label = new ClickableLabel(content);
  m_label->setObjectName(QStringLiteral("ScopeLabel"));
  m_label->setFont(MeasureStyle::font(18, true));
  QPalette pal = m_label->palette();
  pal.setColor(QPalette::WindowText, MeasureStyle::primary());
  m_label->setPalette(pal);
  // Hidden at start to agree with m_labelShown, which defaults to false.
  m_label->setVisible(false);
  m_run = new QToolButton(content);
  m_run->setObjectName(QStringLiteral("RunBtn"));
  m_run->setFocusPolicy(Qt::NoFocus);
  m_scope = new Scope(content);
  m_scope->setObjectName(QStringLiteral("Scope"));
  grid->addWidget(m_label, 0, 0);
  grid->addWidget(m_run, 0, 1);
  grid->addWidget(m_scope, 1, 0, 1, 2);
  // The stretch gives the spare height to the scope and the spare width to the label column, so
  // the button keeps its own size at the right.
  grid->setRowStretch(1, 1);
  grid->setColumnStretch(0, 1);
  setContentWidget(content);
  // Called once here so that the button shows the picture for the initial bRun (true, two bars)
  // before any touch.
  styleRun();
  connect(m_label, &ClickableLabel::clicked, this, &GuScope::scopeLabelCustomSIGN);
  // The button goes through setRun rather than flipping bRun itself, so runChanged is emitted for
  // touches as well.
  connect(m_run, &QToolButton::clicked, this, [this] { setRun(!bRun); });
}

void GuScope::setRun(bool run) {
  // Computed before the assignment; the button is restyled on every call, but runChanged fires
  // only when the flag really changes.
  const bool changed = run != bRun;
  bRun = run;
  styleRun();
  if (changed) emit runChanged(run);
}

void GuScope::styleRun() {
  const int side = WidgetStyles::getIconSizeForTouch().height();
  m_run->setIcon(QIcon(runPicture(bRun, side, MeasureStyle::onPrimary())));
  m_run->setIconSize(QSize(side, side));
  // Blue-accent face while running, warning face while paused; the pressed state darkens the face
  // by darker(125).
  QColor face = bRun ? MeasureStyle::primary() : MeasureStyle::warning();
  m_run->setStyleSheet(QStringLiteral("QToolButton{background:%1;border:none;border-radius:6px;padding:4px;}"
                                      "QToolButton:pressed{background:%2;}")
                           .arg(face.name(), face.darker(125).name()));
}

void GuScope::setScopeLabel(const QString& text, Qt::Alignment alignment) {
  m_label->setText(text);
  m_label->setAlignment(alignment);
}

void GuScope::showScopeLabel(bool show) {
  m_labelShown = show;
  m_label->setVisible(show);
}

QString GuScope::scopeLabel() const { return m_label->text(); }
QLabel* GuScope::scopeLabelWidget() const { return m_label; }

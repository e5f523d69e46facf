/*
 * Lays out a caption label and one content widget in a two-by-two grid, and can paint a small
 * triangle in the top right corner. relayout() places the two widgets by the stored label
 * position, and it runs again after any change of position or content. Caption visibility is kept
 * in its own flag so that each relayout can apply it again. Left-button releases are turned into
 * signals: releases over the corner square come through mouseReleaseEvent, and releases over the
 * caption come through an event filter installed on the label.
 */
#include "qvxwidget.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "widgetstyles.h"

// The label gets an event filter so that its clicks reach eventFilter(). An empty placeholder
// widget serves as content until setContentWidget() replaces and deletes it.
QvxWidget::QvxWidget(QWidget* parent) : QFrame(parent) {
  m_grid = new QGridLayout(this);
  WidgetStyles::unmarginLayout(m_grid, false);
  m_grid->setSpacing(WidgetStyles::rescaled(2));
  m_label = new QLabel(this);
  m_label->setObjectName(QStringLiteral("QvxWidgetLabel"));
  QFont f = WidgetStyles::defaultFont(QString());
  f.setPixelSize(WidgetStyles::rescaled(14));
  m_label->setFont(f);
  m_label->setStyleSheet(QStringLiteral("color:%1;background:transparent;")
                             .arg(WidgetStyles::getOnBackgroundColor().name()));
  m_label->installEventFilter(this);
  m_content = new QWidget(this);
  relayout();
}

QvxWidget::~QvxWidget() = default;

void QvxWidget::setLabel(const QString& text) { m_label->setText(text); }

QString QvxWidget::label() const { return m_label->text(); }

void QvxWidget::setLabelPos(int pos) {
  // A value out of range falls back to LabelTop, so 9 becomes 1. An unchanged position skips the
  // relayout.
  if (pos < LabelTopLeft || pos > LabelBottomRight) pos = LabelTop;
  if (pos == m_labelPos) return;
  m_labelPos = pos;
  relayout();
}

int QvxWidget::labelPos() const { return m_labelPos; }

void QvxWidget::setLabelVisible(bool visible) {
  m_labelVisible = visible;
  m_label->setVisible(visible);
}

bool QvxWidget::isLabelVisible() const { return m_labelVisible; }

// The old content is deleted even when the caller still holds it, and nullptr leaves only the
// label in the grid. show() is needed because reparenting a widget hides it.
void QvxWidget::setContentWidget(QWidget* content) {
  if (content == m_content) return;
  if (m_content) {
    m_grid->removeWidget(m_content);
    delete m_content;
  }
  m_content = content;
  if (m_content) m_content->setParent(this);
  relayout();
  if (m_content) m_content->show();
}

void QvxWidget::setActionAreaVisible(bool visible) {
  if (m_actionArea == visible) return;
  m_actionArea = visible;
  update();
}

void QvxWidget::relayout() {
  m_grid->removeWidget(m_label);
  if (m_content) m_grid->removeWidget(m_content);
  Qt::Alignment a = Qt::AlignHCenter;
  // With the defaults, the label sits in row 0 above the content in row 1. Left and right
  // positions share row 0 and swap columns, and bottom positions swap the rows. The alignment
  // pushes the caption text toward the content.
  int lr = 0, lc = 0, cr = 1, cc = 0;
  switch (m_labelPos) {
    case LabelTopLeft: a = Qt::AlignLeft | Qt::AlignBottom; break;
    case LabelTop: a = Qt::AlignHCenter | Qt::AlignBottom; break;
    case LabelTopRight: a = Qt::AlignRight | Qt::AlignBottom; break;
    case LabelLeft: lr = 0; lc = 0; cr = 0; cc = 1; a = Qt::AlignRight | Qt::AlignVCenter; break;
    case LabelRight: lr = 0; lc = 1; cr = 0; cc = 0; a = Qt::AlignLeft | Qt::AlignVCenter; break;
    case LabelBottom: lr = 1; cr = 0; a = Qt::AlignHCenter | Qt::AlignTop; break;
    case LabelBottomLeft: lr = 1; cr = 0; a = Qt::AlignLeft | Qt::AlignTop; break;
    case LabelBottomRight: lr = 1; cr = 0; a = Qt::AlignRight | Qt::AlignTop; break;
  }
  m_label->setAlignment(a);
  // The stretches of both rows and columns are cleared first, because the previous position may
  // have stretched a different cell. For example, LabelLeft then stretches row 0 and column 1.
  for (int i = 0; i < 2; ++i) {
    m_grid->setRowStretch(i, 0);
    m_grid->setColumnStretch(i, 0);
  }
  m_grid->addWidget(m_label, lr, lc);
  if (m_content) {
    m_grid->addWidget(m_content, cr, cc);
    m_grid->setRowStretch(cr, 1);
    m_grid->setColumnStretch(cc, 1);
  }
  m_label->setVisible(m_labelVisible);
}

// At 100% and a width of 200, this gives QRect(182, 0, 18, 18).
QRect QvxWidget::actionAreaRect() const {
  const int s = WidgetStyles::rescaled(18);
  return QRect(width() - s, 0, s, s);
}

void QvxWidget::paintEvent(QPaintEvent* e) {
  QFrame::paintEvent(e);
  if (!m_actionArea) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRect r = actionAreaRect();
  QPainterPath tri;
  // The path covers the upper right half of the square. mouseReleaseEvent tests clicks against the
  // whole square.
  tri.moveTo(r.topLeft());
  tri.lineTo(r.topRight());
  tri.lineTo(r.bottomRight());
  tri.closeSubpath();
  p.fillPath(tri, WidgetStyles::getPrimaryColor());
}

void QvxWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (m_actionArea && e->button() == Qt::LeftButton && actionAreaRect().contains(e->pos())) {
    emit actionAreaClicked();
    return;
  }
  QFrame::mouseReleaseEvent(e);
}

bool QvxWidget::eventFilter(QObject* watched, QEvent* e) {
  if (watched == m_label && e->type() == QEvent::MouseButtonRelease) {
    auto* me = static_cast<QMouseEvent*>(e);
    // A press on the label that is released outside it emits nothing. The event is not consumed,
    // so the label still receives it.
    if (me->button() == Qt::LeftButton && m_label->rect().contains(me->pos())) emit labelClicked();
  }
  return QFrame::eventFilter(watched, e);
}

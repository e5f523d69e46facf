/*
 * Header bar on the primary colour, with three picture buttons built from SVG resources and a
 * centred bold title that takes the free width. The busy indicator is a plain label that this
 * object paints through its event filter while a timer turns it. startLoader and stopLoader keep a
 * nesting count, so the indicator runs from the first start until the matching last stop.
 */
#include "guplainbar.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>

#include "clickablelabel.h"
#include "widgetstyles.h"
#include "widgetutils.h"

namespace {

// Each button is a 64-pixel square (before rescaling) holding a 40-pixel picture in the on-primary
// colour.
ClickableLabel* makeButton(QWidget* parent, const QString& icon) {
  auto* b = new ClickableLabel(parent);
  const int s = WidgetStyles::rescaled(40);
  const int box = WidgetStyles::rescaled(64);
  b->setFixedSize(box, box);
  b->setPixmapEnabled(WidgetUtils::getPixmapFromSVG(icon, QSize(s, s), WidgetStyles::getOnPrimaryColor(), true,
                                                     QSize(s, s), 100));
  // Disabled: the same picture, faint on the bar.
  QPixmap off(QSize(s, s));
  // A new QPixmap holds undefined pixels, so it is cleared to transparent before the picture is
  // drawn at 30 % opacity.
  off.fill(Qt::transparent);
  {
    // The painter lives in its own scope, so painting on off has ended before the pixmap is handed
    // to the button.
    QPainter p(&off);
    p.setOpacity(0.3);
    p.drawPixmap(0, 0, WidgetUtils::getPixmapFromSVG(icon, QSize(s, s), WidgetStyles::getOnPrimaryColor(), true,
                                                     QSize(s, s), 100));
  }
  b->setPixmapDisabled(off);
  return b;
}

}  // namespace

guPlainBar::guPlainBar(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("guPlainBar"));
  setFixedHeight(WidgetStyles::rescaled(68));
  setStyleSheet(QStringLiteral("QFrame#guPlainBar{background:%1;}").arg(WidgetStyles::getPrimaryColor().name()));
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(WidgetStyles::rescaled(4), 0, WidgetStyles::rescaled(8), 0);
  l->setSpacing(WidgetStyles::rescaled(4));
  m_back = makeButton(this, QStringLiteral(":/IMAGES/images/controls/back.svg"));
  m_back->setObjectName(QStringLiteral("headerBack"));
  m_home = makeButton(this, QStringLiteral(":/IMAGES/images/controls/home.svg"));
  m_home->setObjectName(QStringLiteral("headerHome"));
  m_function = makeButton(this, QStringLiteral(":/IMAGES/images/controls/newset.svg"));
  m_function->setObjectName(QStringLiteral("headerFunction"));
  m_title = new QLabel(this);
  QFont f = WidgetStyles::defaultFont(QString());
  f.setPixelSize(WidgetStyles::rescaled(24));
  f.setBold(true);
  m_title->setFont(f);
  m_title->setStyleSheet(QStringLiteral("color:white;background:transparent;"));
  m_title->setAlignment(Qt::AlignCenter);
  m_loader = new QLabel(this);
  m_loader->setFixedSize(WidgetStyles::rescaled(40), WidgetStyles::rescaled(40));
  // The filter draws the ring in place of the label's own painting.
  m_loader->installEventFilter(this);
  m_loader->hide();
  m_loaderTimer = new QTimer(this);
  // Each 80 ms tick advances 30 degrees, so a full turn takes 12 ticks, or 960 ms.
  m_loaderTimer->setInterval(80);
  connect(m_loaderTimer, &QTimer::timeout, this, [this] {
    m_loaderAngle = (m_loaderAngle + 30) % 360;
    m_loader->update();
  });
  l->addWidget(m_back);
  l->addWidget(m_home);
  l->addWidget(m_title, 1);
  l->addWidget(m_loader);
  l->addWidget(m_function);
}

void guPlainBar::setTitle(const QString& text) { m_title->setText(text); }

QString guPlainBar::title() const { return m_title->text(); }

void guPlainBar::setHomeButtonEnabled(bool enabled) { m_home->setClickEnabled(enabled); }

void guPlainBar::setBackButtonEnabled(bool enabled) { m_back->setClickEnabled(enabled); }

void guPlainBar::startLoader() {
  if (m_loaderDepth++ == 0) {
    m_loader->show();
    m_loaderTimer->start();
  }
}

void guPlainBar::stopLoader() {
  // Extra stop calls at depth zero are ignored, so the count never goes negative.
  if (m_loaderDepth == 0) return;
  if (--m_loaderDepth == 0) {
    m_loaderTimer->stop();
    m_loader->hide();
  }
}

bool guPlainBar::eventFilter(QObject* watched, QEvent* e) {
  if (watched == m_loader && e->type() == QEvent::Paint) {
    QPainter p(m_loader);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = WidgetStyles::rescaled(4);
    const QRect r = m_loader->rect().adjusted(w, w, -w, -w);
    // A faint full ring is drawn first, then a 100-degree white arc. Qt measures arcs in 1/16
    // degree, counterclockwise for positive values, so the negated angle makes the arc travel
    // clockwise as m_loaderAngle grows.
    p.setPen(QPen(QColor(255, 255, 255, 70), w));
    p.drawEllipse(r);
    p.setPen(QPen(Qt::white, w, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(r, -m_loaderAngle * 16, 100 * 16);
    // Returning true consumes the paint event, so QLabel does not paint over the ring.
    return true;
  }
  return QFrame::eventFilter(watched, e);
}

/*
 * Builds the standard body of a list page as a vertical layout on the page: a ProgTableView drawn
 * by a ProgItemDelegate fills the space, an optional second widget sits beneath it, and a hidden
 * OK/Cancel bar is at the bottom. Row height, font, icon size and scroll bars all come from one
 * rescale percent. View clicks and the two bar buttons are connected to viewClicked,
 * okcancOkClicked and okcancCancelClicked. Button captions come from text ids that an event filter
 * on the bar translates again on each language change, and clickCell, clickOk and clickCancel
 * press the list or buttons from code.
 */
#include "proglayout.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>

#include "progitemdelegate.h"
#include "progtableview.h"
#include "widgetstyles.h"
#include "widgetutils.h"

namespace {

// Filled buttons use the primary colour as background with white text, others the reverse; both
// get a primary border and the secondary colour while pressed, with radius, font, minimum sizes
// and padding scaled by percent from 4, 18, 48, 150 and 18.
QString barButtonStyle(bool filled, int percent) {
  const QColor primary = WidgetStyles::getPrimaryColor();
  auto R = [percent](int v) { return WidgetStyles::calculateRescaledValue(v, percent); };
  return QStringLiteral(
             "QPushButton{background:%1;color:%2;border:2px solid %3;border-radius:%4px;font-size:%5px;"
             "min-height:%6px;min-width:%7px;padding:0px %8px;}"
             "QPushButton:pressed{background:%9;color:white;}")
      .arg(filled ? primary.name() : QStringLiteral("white"), filled ? QStringLiteral("white") : primary.name(),
           primary.name())
      .arg(R(4))
      .arg(R(18))
      .arg(R(48))
      .arg(R(150))
      .arg(R(18))
      .arg(WidgetStyles::getSecondaryColor().name());
}

}  // namespace

ProgLayout::ProgLayout(QWidget* page, bool withOkCancel, QWidget* second, int rescalePercent)
    : QVBoxLayout(page),
      m_page(page),
      m_second(second),
      m_withOkCancel(withOkCancel),
      m_percent(rescalePercent > 0 ? rescalePercent : WidgetStyles::getRescalePercent()) {
  setContentsMargins(0, 0, 0, 0);
  setSpacing(0);
  m_view = new ProgTableView(page);
  m_delegate = new ProgItemDelegate(m_view);
  m_view->setItemDelegate(m_delegate);
  // Stretch 1 gives the view all spare height; the second widget and the bar keep their own
  // heights.
  addWidget(m_view, 1);
  if (m_second) {
    // The second widget is reparented to the page only when a page is given.
    if (page) m_second->setParent(page);
    addWidget(m_second);
    m_second->show();
  }

  m_bar = new QFrame(page);
  m_bar->setObjectName(QStringLiteral("ProgLayoutOkCancel"));
  m_bar->setStyleSheet(QStringLiteral("QFrame#ProgLayoutOkCancel{background:%1;border-top:1px solid %2;}")
                           .arg(WidgetStyles::getBackgroundColor().name(), WidgetStyles::getSeparatorColor().name()));
  auto* bl = new QHBoxLayout(m_bar);
  const int m = WidgetStyles::calculateRescaledValue(10, m_percent);
  bl->setContentsMargins(m, m, m, m);
  bl->setSpacing(m * 2);
  m_cancel = new QPushButton(m_bar);
  m_ok = new QPushButton(m_bar);
  m_cancel->setStyleSheet(barButtonStyle(false, m_percent));
  m_ok->setStyleSheet(barButtonStyle(true, m_percent));
  m_cancel->setFocusPolicy(Qt::NoFocus);
  m_ok->setFocusPolicy(Qt::NoFocus);
  bl->addStretch(1);
  bl->addWidget(m_cancel);
  bl->addWidget(m_ok);
  addWidget(m_bar);
  // The bar starts hidden; okcancSetVisible shows it.
  m_bar->hide();
  // The filter watches the bar for LanguageChange so the captions follow the language.
  m_bar->installEventFilter(this);
  // The ids are stored as well as shown, so eventFilter can translate them again.
  setOkButtonStrID(QStringLiteral("ST_OK"));
  setCancelButtonStrID(QStringLiteral("ST_CANCEL"));

  connect(m_view, &QAbstractItemView::clicked, this, &ProgLayout::viewClicked);
  connect(m_ok, &QPushButton::clicked, this, &ProgLayout::okcancOkClicked);
  connect(m_cancel, &QPushButton::clicked, this, &ProgLayout::okcancCancelClicked);
  applyScale();
}

ProgLayout::~ProgLayout() = default;

QTableView* ProgLayout::viewPtr() const { return m_view; }

void ProgLayout::applyScale() {
  const int rowH = WidgetStyles::calculateRescaledValue(56, m_percent);
  const int fontPx = WidgetStyles::calculateRescaledValue(18, m_percent);
  m_delegate->setRowHeight(rowH);
  m_delegate->setFontPixelSize(fontPx);
  m_view->verticalHeader()->setDefaultSectionSize(rowH);
  QFont f = WidgetStyles::defaultFont(QString());
  f.setPixelSize(fontPx);
  m_view->setFont(f);
  // Icons fit the row with 8 pixels to spare, e.g. 48x48 when rows are 56 high.
  m_view->setIconSize(QSize(rowH - 8, rowH - 8));
  WidgetStyles::styleScrollBar(m_view->verticalScrollBar(), WidgetStyles::getPrimaryColor(), m_percent);
  WidgetStyles::styleScrollBar(m_view->horizontalScrollBar(), WidgetStyles::getPrimaryColor(), m_percent);
  m_view->setStyleSheet(QStringLiteral("QTableView{background:%1;border:none;}")
                            .arg(WidgetStyles::getBackgroundColor().name()));
}

void ProgLayout::okcancSetVisible(bool visible) { m_bar->setVisible(visible); }

// isHidden instead of isVisible, so the answer holds even while the page itself is not shown.
bool ProgLayout::okcancIsVisible() const { return !m_bar->isHidden(); }

void ProgLayout::okcancSetCancelButtonVisible(bool visible) { m_cancel->setVisible(visible); }

bool ProgLayout::okcancIsCancelButtonVisible() const { return !m_cancel->isHidden(); }

void ProgLayout::setOkButtonStrID(const QString& id) {
  m_okId = id;
  // The default id gets an English fallback through trIdOr; any other id goes through trId alone.
  m_ok->setText(id == QLatin1String("ST_OK") ? WidgetUtils::trIdOr(id, QStringLiteral("OK")) : WidgetUtils::trId(id));
}

void ProgLayout::setCancelButtonStrID(const QString& id) {
  m_cancelId = id;
  m_cancel->setText(id == QLatin1String("ST_CANCEL") ? WidgetUtils::trIdOr(id, QStringLiteral("Cancel"))
                                                     : WidgetUtils::trId(id));
}

QString ProgLayout::okButtonText() const { return m_ok->text(); }

QString ProgLayout::cancelButtonText() const { return m_cancel->text(); }

void ProgLayout::viewSetColumnSeparator(int first, int second) {
  m_delegate->setSeparators(first, second);
  // Only the delegate changed and nothing in the model did, so the viewport is repainted by hand.
  m_view->viewport()->update();
}

void ProgLayout::viewSetArrowItemDelegateForColumn(int column) {
  m_delegate->setArrowColumn(column);
  m_view->viewport()->update();
}

bool ProgLayout::clickCell(int row, int column) {
  if (!m_view->model()) return false;
  // False without a model; otherwise touchCell decides, also for an out-of-range cell, which
  // arrives as an invalid index.
  return m_view->touchCell(m_view->model()->index(row, column));
}

bool ProgLayout::clickOk() {
  // Refuses when the bar or the button is hidden or disabled; otherwise click emits clicked just
  // as a touch would.
  if (m_bar->isHidden() || m_ok->isHidden() || !m_ok->isEnabled()) return false;
  m_ok->click();
  return true;
}

bool ProgLayout::clickCancel() {
  if (m_bar->isHidden() || m_cancel->isHidden() || !m_cancel->isEnabled()) return false;
  m_cancel->click();
  return true;
}

bool ProgLayout::eventFilter(QObject* watched, QEvent* e) {
  // Reapplies the stored ids so the captions are translated anew; the event is still passed on.
  if (watched == m_bar && e->type() == QEvent::LanguageChange) {
    setOkButtonStrID(m_okId);
    setCancelButtonStrID(m_cancelId);
  }
  return QVBoxLayout::eventFilter(watched, e);
}

/*
 * Page container that stacks, top to bottom, a header bar, a breadcrumb line, a help line, a
 * stacked widget with the pages and a status bar. Pages are registered in m_pages with a title id
 * and a help id. showPage, backPage and homePage move between them through a back history of
 * guarded pointers. Every switch goes through display, which resets the per-page text overrides
 * and calls refreshTexts. refreshTexts rebuilds the title, help line and breadcrumb trail, and
 * elideBreadcrumb fits the trail into the label's width.
 */
#include "guplainpagescontainer.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "guplainbar.h"
#include "gustatusbar.h"
#include "widgetstyles.h"
#include "widgetutils.h"

namespace {

// A right-pointing angle quote with two spaces on each side.
QString breadcrumbSeparator() { return QStringLiteral("  \u203A  "); }

}  // namespace

guPlainPagesContainer::guPlainPagesContainer(QWidget* parent) : QWidget(parent) {
  auto* l = new QVBoxLayout(this);
  WidgetStyles::unmarginLayout(l, true);
  m_header = new guPlainBar(this);
  l->addWidget(m_header);

  m_breadcrumb = new QLabel(this);
  m_breadcrumb->setObjectName(QStringLiteral("containerBreadcrumb"));
  QFont bf = WidgetStyles::defaultFont(QString());
  bf.setPixelSize(WidgetStyles::rescaled(14));
  m_breadcrumb->setFont(bf);
  m_breadcrumb->setContentsMargins(WidgetStyles::rescaled(14), WidgetStyles::rescaled(4), WidgetStyles::rescaled(14),
                                   WidgetStyles::rescaled(4));
  m_breadcrumb->setStyleSheet(QStringLiteral("QLabel#containerBreadcrumb{background:%1;color:%2;}")
                                  .arg(WidgetStyles::paletteName(WidgetStyles::PaletteGrey2),
                                       WidgetStyles::paletteName(WidgetStyles::PaletteGrey6)));
  // The line never widens the window: it shows what fits (elideBreadcrumb).
  m_breadcrumb->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  m_breadcrumb->setMinimumWidth(1);
  m_breadcrumb->installEventFilter(this);
  l->addWidget(m_breadcrumb);

  m_help = new QLabel(this);
  m_help->setObjectName(QStringLiteral("containerHelp"));
  m_help->setWordWrap(true);
  QFont hf = WidgetStyles::defaultFont(QString());
  hf.setPixelSize(WidgetStyles::rescaled(15));
  hf.setItalic(true);
  m_help->setFont(hf);
  m_help->setContentsMargins(WidgetStyles::rescaled(14), WidgetStyles::rescaled(6), WidgetStyles::rescaled(14),
                             WidgetStyles::rescaled(6));
  m_help->setStyleSheet(QStringLiteral("QLabel#containerHelp{background:%1;color:%2;border-bottom:1px solid %3;}")
                            .arg(WidgetStyles::getBackgroundColor().name(), WidgetStyles::getSecondaryColor().name(),
                                 WidgetStyles::getSeparatorColor().name()));
  l->addWidget(m_help);

  m_stack = new QStackedWidget(this);
  // m_blank is the stack's first widget, and display shows it when there is no current page.
  m_blank = new QWidget(m_stack);
  m_blank->setAutoFillBackground(true);
  m_stack->addWidget(m_blank);
  l->addWidget(m_stack, 1);

  m_status = new guStatusBar(this);
  l->addWidget(m_status);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, WidgetStyles::getBackgroundColor());
  setPalette(pal);
  m_blank->setPalette(pal);
  // Runs last, after every label it writes has been created.
  refreshTexts();
}

guPlainPagesContainer::~guPlainPagesContainer() {
  // The pages die with the stack after this body; their destroyed() must not
  // reach a container whose members are gone.
  for (auto it = m_pages.constBegin(); it != m_pages.constEnd(); ++it) disconnect(it.key(), nullptr, this, nullptr);
  m_pages.clear();
}

void guPlainPagesContainer::addPage(QWidget* page, const QString& titleId, const QString& helpId) {
  if (!page || page == m_blank) return;
  // Adding a known page again only replaces its title and help ids; the stack entry and the
  // destroyed connection are made once per page.
  const bool known = m_pages.contains(page);
  m_pages.insert(page, PageInfo{titleId, helpId});
  if (!known) {
    m_stack->addWidget(page);
    // A page deleted by its owner leaves the container by itself.
    connect(page, &QObject::destroyed, this, [this](QObject* o) {
      QWidget* w = static_cast<QWidget*>(o);
      m_pages.remove(w);
      pruneHistory();
      // If m_current no longer holds a page, the blank page is shown and a null current page is
      // announced.
      if (!m_current) display(nullptr);
    });
  }
  if (page == m_current) refreshTexts();
}

void guPlainPagesContainer::removePage(QWidget* page) {
  if (!page || !m_pages.contains(page)) return;
  m_pages.remove(page);
  // With the destroyed connection cut, a page deleted later by its owner no longer touches the
  // container.
  disconnect(page, &QObject::destroyed, this, nullptr);
  m_stack->removeWidget(page);
  page->hide();
  // Every history entry for the page is removed, not just the last one.
  for (int i = m_history.size() - 1; i >= 0; --i)
    if (m_history.at(i) == page) m_history.removeAt(i);
  if (m_home == page) m_home = nullptr;
  if (m_current == page) display(nullptr);
}

bool guPlainPagesContainer::hasPage(QWidget* page) const { return page && m_pages.contains(page); }

void guPlainPagesContainer::pruneHistory() {
  for (int i = m_history.size() - 1; i >= 0; --i)
    if (!m_history.at(i) || !m_pages.contains(m_history.at(i))) m_history.removeAt(i);
}

QWidget* guPlainPagesContainer::showPage(QWidget* page, bool history) {
  // A null page changes nothing and returns the current page.
  if (!page) return getPage();
  if (!m_pages.contains(page)) addPage(page, QString(), QString());
  // Example: with history [H, A, B] and C current, showPage(A) cuts the history to [H] and shows
  // A, so Back then leads to H.
  for (int i = 0; i < m_history.size(); ++i) {
    if (m_history.at(i) == page) {
      // Already on the way back: return to that place.
      while (m_history.size() > i) m_history.removeLast();
      display(page);
      return page;
    }
  }
  // The current page is pushed only when history is true and it differs from the new page. Showing
  // the current page again leaves the history as it is, though display still resets the text
  // overrides.
  if (history && m_current && m_current != page) m_history.append(m_current);
  display(page);
  return page;
}

QWidget* guPlainPagesContainer::backPage() {
  // Pruning first drops entries for deleted or removed pages, so takeLast yields a live,
  // registered page; with an empty history the current page stays.
  pruneHistory();
  if (m_history.isEmpty()) return getPage();
  QWidget* prev = m_history.takeLast();
  display(prev);
  return prev;
}

QWidget* guPlainPagesContainer::homePage(QWidget* page) {
  if (!page) return getPage();
  if (!m_pages.contains(page)) addPage(page, QString(), QString());
  m_home = page;
  // The home page starts a new history, so Back has nowhere to go from it.
  m_history.clear();
  display(page);
  return page;
}

QWidget* guPlainPagesContainer::getPage() const { return m_current.data(); }

QList<QWidget*> guPlainPagesContainer::history() const {
  QList<QWidget*> out;
  for (const QPointer<QWidget>& p : m_history)
    if (p) out.append(p.data());
  return out;
}

void guPlainPagesContainer::display(QWidget* page) {
  m_current = page;
  // Overrides belong to one page: texts set by titleTextUpdate and setDescr vanish at the next
  // page switch.
  m_titleOverridden = false;
  m_descrOverridden = false;
  m_stack->setCurrentWidget(page ? page : m_blank);
  refreshTexts();
  emit currentPageChanged(page);
}

void guPlainPagesContainer::titleTextUpdate(const QString& text) {
  m_titleOverride = text;
  m_titleOverridden = true;
  refreshTexts();
}

QString guPlainPagesContainer::titleText() const { return m_header->title(); }

void guPlainPagesContainer::setDescr(const QString& text) {
  m_descrOverride = text;
  m_descrOverridden = true;
  refreshTexts();
}

QString guPlainPagesContainer::descrText() const { return m_help->text(); }

QString guPlainPagesContainer::breadcrumbText() const { return m_trail.join(breadcrumbSeparator()); }

QString guPlainPagesContainer::breadcrumbShownText() const { return m_breadcrumb->text(); }

QString guPlainPagesContainer::pageTitleId(QWidget* page) const { return m_pages.value(page).titleId; }

QString guPlainPagesContainer::pageHelpId(QWidget* page) const { return m_pages.value(page).helpId; }

void guPlainPagesContainer::helpVisible(bool visible) {
  m_helpVisible = visible;
  refreshTexts();
}

void guPlainPagesContainer::breadcrumbVisible(bool visible) {
  m_breadcrumbVisible = visible;
  refreshTexts();
}

void guPlainPagesContainer::refreshTexts() {
  const PageInfo info = m_current ? m_pages.value(m_current) : PageInfo();
  m_header->setTitle(m_titleOverridden ? m_titleOverride : WidgetUtils::trId(info.titleId));
  const QString help = m_descrOverridden ? m_descrOverride : WidgetUtils::trId(info.helpId);
  m_help->setText(help);
  // The help line is hidden after helpVisible(false) or when the help text is empty.
  m_help->setVisible(m_helpVisible && !help.isEmpty());
  QStringList trail;
  // History entries contribute their title ids through trId, but the current page contributes the
  // header's title, so a title override also shows in the trail. Empty titles are dropped before
  // the trail is stored.
  for (const QPointer<QWidget>& p : m_history)
    if (p) trail << WidgetUtils::trId(m_pages.value(p).titleId);
  if (m_current) trail << m_header->title();
  trail.removeAll(QString());
  m_trail = trail;
  elideBreadcrumb();
  m_breadcrumb->setVisible(m_breadcrumbVisible && !trail.isEmpty());
}

void guPlainPagesContainer::elideBreadcrumb() {
  const QFontMetrics fm(m_breadcrumb->font());
  const int room = m_breadcrumb->contentsRect().width();
  const QString dots = QStringLiteral("...");
  QString shown = m_trail.join(breadcrumbSeparator());
  // Before the first layout the label has no width yet: show the whole trail.
  if (room > 0 && fm.horizontalAdvance(shown) > room) {
    // Example with the trail "Home › Setup › Network" too wide: first try "... › Setup › Network",
    // then "... › Network". If that is still too wide, "Network" is shown alone, and if even that
    // fails it is cut letter by letter and ends in "...".
    QStringList kept = m_trail;
    while (kept.size() > 1) {
      kept.removeFirst();
      shown = dots + breadcrumbSeparator() + kept.join(breadcrumbSeparator());
      if (fm.horizontalAdvance(shown) <= room) break;
    }
    // m_trail is not empty here, because an empty trail has zero width and never exceeds room.
    if (fm.horizontalAdvance(shown) > room) shown = m_trail.last();
    if (fm.horizontalAdvance(shown) > room) {
      // The last title alone does not fit: cut it and end it in "...".
      QString last = m_trail.last();
      while (!last.isEmpty() && fm.horizontalAdvance(last + dots) > room) last.chop(1);
      // If no letter fits, only "..." is shown.
      shown = last + dots;
    }
  }
  m_breadcrumb->setText(shown);
}

bool guPlainPagesContainer::eventFilter(QObject* watched, QEvent* e) {
  // Re-eliding on each resize lets the trail grow back when the window widens; the event is still
  // passed on.
  if (watched == m_breadcrumb && e->type() == QEvent::Resize) elideBreadcrumb();
  return QWidget::eventFilter(watched, e);
}

void guPlainPagesContainer::changeEvent(QEvent* e) {
  // A language change re-reads every title and help id through WidgetUtils::trId, so the title,
  // help line and trail are rebuilt.
  if (e->type() == QEvent::LanguageChange) refreshTexts();
  QWidget::changeEvent(e);
}

#pragma once
// The page container: header bar (Back, Home, title, function button), the
// breadcrumb line, the help line, the shown page and the status bar.
//
// It keeps the pages added to it and a history of shown pages:
//  - showPage(page, true) remembers the page shown before, so that backPage
//    returns to it; showing a page that is already in the history goes back
//    to that place in it (a page never stands twice in the history);
//  - homePage(page) shows the home page and forgets the history;
//  - removePage(page) takes a page out of the container and the history; if
//    it was the shown page, no page is shown until the next show or back.
// The container never changes whether Home and Back are clickable: the
// owner and the pages do that through the header's slots.
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QStackedWidget;
class guPlainBar;
class guStatusBar;

class guPlainPagesContainer : public QWidget {
  Q_OBJECT
 public:
  explicit guPlainPagesContainer(QWidget* parent = nullptr);
  ~guPlainPagesContainer() override;

  // Registers page with its title id (header title and breadcrumb) and help
  // id (help line). Adding a page again updates its texts.
  void addPage(QWidget* page, const QString& titleId, const QString& helpId);
  void removePage(QWidget* page);
  bool hasPage(QWidget* page) const;

  // Shows page (added on the fly when it was not). Returns the page shown.
  QWidget* showPage(QWidget* page, bool history);
  // Returns to the previous page of the history; nothing when it is empty.
  QWidget* backPage();
  QWidget* homePage(QWidget* page);
  // The shown page, or null.
  QWidget* getPage() const;
  QWidget* homePageWidget() const { return m_home; }
  // Pages that Back would return to, oldest first.
  QList<QWidget*> history() const;
  int pageCount() const { return m_pages.size(); }

  // Replaces the header title of the shown page by text (until another page shows).
  void titleTextUpdate(const QString& text);
  QString titleText() const;
  // Replaces the help line of the shown page by text (until another page shows).
  void setDescr(const QString& text);
  QString descrText() const;
  // The whole trail of titles; the line shows as much of it as fits: the
  // oldest titles give way to "...", and a last title too long alone ends
  // in "...".
  QString breadcrumbText() const;
  QString breadcrumbShownText() const;
  QString pageTitleId(QWidget* page) const;
  QString pageHelpId(QWidget* page) const;

  void helpVisible(bool visible);
  void breadcrumbVisible(bool visible);
  bool isHelpVisible() const { return m_helpVisible; }
  bool isBreadcrumbVisible() const { return m_breadcrumbVisible; }

  guPlainBar* header() const { return m_header; }
  guStatusBar* statusBar() const { return m_status; }

 signals:
  void currentPageChanged(QWidget* page);

 protected:
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  struct PageInfo {
    QString titleId;
    QString helpId;
  };
  void display(QWidget* page);
  void refreshTexts();
  void elideBreadcrumb();
  void pruneHistory();

  guPlainBar* m_header = nullptr;
  QLabel* m_breadcrumb = nullptr;
  QStringList m_trail;
  QLabel* m_help = nullptr;
  QStackedWidget* m_stack = nullptr;
  QWidget* m_blank = nullptr;
  guStatusBar* m_status = nullptr;
  QHash<QWidget*, PageInfo> m_pages;
  QList<QPointer<QWidget>> m_history;
  QPointer<QWidget> m_current;
  QPointer<QWidget> m_home;
  QString m_titleOverride;
  QString m_descrOverride;
  bool m_titleOverridden = false;
  bool m_descrOverridden = false;
  bool m_helpVisible = true;
  bool m_breadcrumbVisible = true;
};

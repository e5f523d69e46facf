#pragma once
// Base of every dashboard: a page that hosts one dashboard form in a
// PageViewer and starts and stops the dashboard's device cycle through two
// virtual operations.
#include <QString>

#include "pageviewer.h"
#include "plainpage.h"

class DashboardViewer : public PlainPage {
  Q_OBJECT

 public:
  enum DashboardViewerLoadResultE {
    load_ok = 0,            // form loaded and the page started
    load_void = 1,          // empty form name: the page was cleared
    load_does_not_fit = 2,  // declared for callers; never returned
    load_failed = 3,        // the loader rejected the form
    load_start_failed = 4,  // form loaded, but enterDash returned false
  };
  Q_ENUM(DashboardViewerLoadResultE)

  DashboardViewer(int pageKind, QWidget* parent);
  ~DashboardViewer() override;

  // Stops the dashboard (base: nothing).
  virtual void leaveDash();
  // Starts the dashboard once its form is loaded; false when it could not
  // start (base: false).
  virtual bool enterDash();

  // The form widget with this object name, null when there is none.
  QWidget* pageWidget(QString objectName);

  PageViewer* pageViewer() const { return m_viewer; }

 public slots:
  // Loads the form file dashb into the page and starts the page (see
  // DashboardViewerLoadResultE). An empty name clears the page.
  // bShowTriangleActionArea shows or hides the widgets' action areas.
  DashboardViewer::DashboardViewerLoadResultE setDashboard(QString dashb, bool bShowTriangleActionArea = true);

 private:
  PageViewer* m_viewer = nullptr;
};

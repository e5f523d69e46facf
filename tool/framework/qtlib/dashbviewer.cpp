/*
 * Hosts one dashboard form in a PageViewer that fills the page from edge to edge, and loads a form
 * file through setDashboard. A load sits between startLoaderSIGN and stopLoaderSIGN. It forgets
 * the previous form's widgets, loads the file, names the page after the file and then calls the
 * virtual enterDash, whose result decides between load_ok and load_start_failed.
 */
#include "dashbviewer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QScrollBar>

#include "r7zztrace.h"
#include "widgetstyles.h"

DashboardViewer::DashboardViewer(int pageKind, QWidget* parent) : PlainPage(pageKind, parent) {
  // Page resizing is turned off, and the viewer and both of its scroll bars follow the style's
  // rescale percent.
  m_viewer = new PageViewer(this);
  const int percent = WidgetStyles::getRescalePercent();
  m_viewer->setPageResizeEnable(false, percent);
  WidgetStyles::styleScrollBar(m_viewer->verticalScrollBar(), WidgetStyles::getPrimaryColor(), percent);
  WidgetStyles::styleScrollBar(m_viewer->horizontalScrollBar(), WidgetStyles::getPrimaryColor(), percent);
  auto* grid = new QGridLayout;
  WidgetStyles::unmarginLayout(grid, false);
  grid->addWidget(m_viewer);
  setLayout(grid);
}

DashboardViewer::~DashboardViewer() { R7ZZ_TRACE_DTOR("qtlib/dashbviewer.h", "~DashboardViewer"); }

void DashboardViewer::leaveDash() {}

bool DashboardViewer::enterDash() { return false; }

QWidget* DashboardViewer::pageWidget(QString objectName) { return m_viewer->findChildWidget(objectName); }

DashboardViewer::DashboardViewerLoadResultE DashboardViewer::setDashboard(QString dashb,
                                                                          bool bShowTriangleActionArea) {
  // An empty name clears the page without emitting the loader signals and without calling
  // enterDash.
  if (dashb.isEmpty()) {
    m_viewer->clearPage();
    m_viewer->forgetCreatedWidgets();
    return load_void;
  }
  emit startLoaderSIGN();
  // Let the busy indication show before the form is built.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  DashboardViewerLoadResultE result;
  // The widgets of a form that the new one replaces must not be found any more.
  m_viewer->forgetCreatedWidgets();
  if (!m_viewer->loadPage(dashb)) {
    result = load_failed;
  } else {
    m_viewer->enablePageWidgetsActionArea(bShowTriangleActionArea);
    // The page name is the file name up to its first dot, upper-cased: "/forms/main.v2.ui" gives
    // "main.v2.ui", the dot at index 4 cuts it to "main", and the page is named "MAIN".
    QString name = QFileInfo(dashb).fileName();
    const int dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0) name.truncate(dot);
    setPageName(name.toUpper());
    result = enterDash() ? load_ok : load_start_failed;
  }
  // Every load that emitted startLoaderSIGN reaches this line, also one that failed.
  emit stopLoaderSIGN();
  return result;
}

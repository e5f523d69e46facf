/*
 * Passes language and dynamic-property changes to its own guLanguageTool and turns off the focus
 * policy of any table view that gets a child. installOnApplication creates one filter on first use
 * and installs it on the application.
 */
#include "r7zzappeventfilter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTableView>

#include "gulanguagetool.h"

appEventFilter::appEventFilter() : QObject(nullptr), m_languageTool(new guLanguageTool(this)) {}

bool appEventFilter::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::LanguageChange:
    case QEvent::DynamicPropertyChange:
      m_languageTool->guLanguageEventFilter(watched, event);
      break;
    case QEvent::ChildAdded:
      if (watched->inherits("QTableView")) static_cast<QTableView*>(watched)->setFocusPolicy(Qt::NoFocus);
      break;
    default:
      break;
  }
  // The base implementation returns false, so every event still reaches its target.
  return QObject::eventFilter(watched, event);
}

appEventFilter* appEventFilter::installOnApplication() {
  // Never deleted: it must outlive every widget it watches, and the
  // application object goes last.
  static appEventFilter* filter = nullptr;
  QCoreApplication* app = QCoreApplication::instance();
  // Before the application object exists, nothing is made and null is returned; a later call makes
  // and installs the filter.
  if (filter == nullptr && app != nullptr) {
    filter = new appEventFilter;
    app->installEventFilter(filter);
  }
  return filter;
}

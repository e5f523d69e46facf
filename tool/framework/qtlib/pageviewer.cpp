/*
 * Builds form widgets by exact class name from a fixed table of constructors and keeps a guarded
 * list of the widgets it built. The list serves the lookups by object name. Its QPointer entries
 * read null once a widget is destroyed, so findChildWidget and createdWidgets skip them.
 * forgetCreatedWidgets empties the list before a new form is loaded.
 */
#include "pageviewer.h"

#include "guscope.h"
#include "mwadvvalue.h"
#include "mwanaloggauge.h"
#include "mwbalmassproc.h"
#include "mwbalweightproc.h"
#include "mwbargraphwithmarkers.h"
#include "mwhistogram.h"
#include "mwmotorctrl.h"
#include "mwmotordisp.h"
#include "mwqvxbutton.h"
#include "mwselector.h"
#include "mwstatusobject.h"

namespace {

// One constructor per class, so that each table entry can hold it as a plain function pointer.
template <typename W>
QWidget* make(QWidget* parent) {
  return new W(parent);
}

struct FactoryEntry {
  const char* className;
  QWidget* (*create)(QWidget*);
};

// Compared in this order; the first equal name decides.
const FactoryEntry kFactory[] = {
    {"mwMotorCtrl", &make<mwMotorCtrl>},
    {"mwMotorDisp", &make<mwMotorDisp>},
    {"mwBalWeightProc", &make<mwBalWeightProc>},
    {"mwAdvValue", &make<mwAdvValue>},
    {"mwBargraphWithMarkers", &make<mwBargraphWithMarkers>},
    {"mwHistogram", &make<mwHistogram>},
    {"mwQvxButton", &make<mwQvxButton>},
    {"mwAnalogGauge", &make<mwAnalogGauge>},
    {"mwBalMassProc", &make<mwBalMassProc>},
    {"mwStatusObject", &make<mwStatusObject>},
    {"GuScope", &make<GuScope>},
    {"mwSelector", &make<mwSelector>},
};

}  // namespace

PageViewer::PageViewer(QWidget* parent) : PageViewerBase(parent) {}

PageViewer::~PageViewer() = default;

QWidget* PageViewer::createWidget(const QString& className, QWidget* parent) {
  // A linear search; a name that is missing from the table yields null and records nothing.
  for (const FactoryEntry& entry : kFactory) {
    if (className == QLatin1String(entry.className)) {
      QWidget* w = entry.create(parent);
      w->setMinimumSize(0, 0);
      w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      // A widget is recorded only after it is constructed, so the list keeps creation order for
      // findChildWidget.
      m_created.append(w);
      return w;
    }
  }
  return nullptr;
}

QWidget* PageViewer::findChildWidget(const QString& objectName) {
  for (const QPointer<QWidget>& w : m_created) {
    // A destroyed widget's guard reads null and is passed over; its entry stays in the list until
    // forgetCreatedWidgets.
    if (w && w->objectName() == objectName) return w.data();
  }
  return nullptr;
}

void PageViewer::forgetCreatedWidgets() { m_created.clear(); }

QList<QWidget*> PageViewer::createdWidgets() const {
  QList<QWidget*> alive;
  for (const QPointer<QWidget>& w : m_created) {
    if (w) alive.append(w.data());
  }
  return alive;
}

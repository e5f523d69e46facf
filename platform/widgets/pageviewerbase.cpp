/*
 * Loads a Qt Designer form from a file into a scroll area and keeps it scaled. loadPage clears the
 * old form and reads the file through a QUiLoader subclass that asks the viewer's virtual
 * createWidget first for each class. When the form has no layout, it records each named child's
 * design geometry, then shows the form and applies the action-area flag and scale. applyScale
 * takes x and y factors from the viewport size when resizing is on, or from the rescale percent,
 * and resizes the form and each recorded child from its design rectangle. resizeEvent and
 * setPageResizeEnable call it, and updateWidgetGeometry writes back design rectangles so later
 * scaling keeps moves.
 */
#include "pageviewerbase.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QLayout>
#include <QResizeEvent>
#include <QScrollBar>
#include <QUiLoader>

#include "qvxwidget.h"
#include "widgetstyles.h"

namespace {

// Offers every class name to the viewer's factory first.
class FormLoader : public QUiLoader {
 public:
  explicit FormLoader(PageViewerBase* viewer) : m_viewer(viewer) {}
  // QUiLoader's own factory is used only when the viewer returns null; widgets the viewer builds
  // get the object name the form gives.
  QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override {
    QWidget* w = m_viewer->createWidget(className, parent);
    if (w) {
      w->setObjectName(name);
      return w;
    }
    return QUiLoader::createWidget(className, parent, name);
  }

 private:
  PageViewerBase* m_viewer;
};

// One row of the class table: class name, description text, text id, and default width and height.
struct WidgetDescr {
  const char* cls;
  const char* text;
  const char* id;
  int w, h;
};

const WidgetDescr kDescr[] = {
    {"mwMotorCtrl", "Motor control", "XT_WIDGET_MOTOR_CTRL", 240, 160},
    {"mwMotorDisp", "Motor display", "XT_WIDGET_MOTOR_DISP", 240, 120},
    {"mwBalWeightProc", "Trial-weight procedure", "XT_WIDGET_BAL_WEIGHT_PROC", 360, 300},
    {"mwAdvValue", "Value", "XT_WIDGET_ADV_VALUE", 240, 100},
    {"mwBargraphWithMarkers", "Bar graph", "XT_WIDGET_BARGRAPH", 120, 300},
    {"mwHistogram", "Spectrum", "XT_WIDGET_HISTOGRAM", 480, 300},
    {"mwQvxButton", "Button", "XT_WIDGET_BUTTON", 160, 60},
    {"mwAnalogGauge", "Gauge", "XT_WIDGET_ANALOG_GAUGE", 240, 240},
    {"mwBalMassProc", "Balancing head start/stop", "XT_WIDGET_BAL_MASS_PROC", 240, 120},
    {"mwStatusObject", "Status", "XT_WIDGET_STATUS", 60, 60},
    {"GuScope", "Scope", "XT_WIDGET_SCOPE", 480, 300},
    {"mwSelector", "Selector", "XT_WIDGET_SELECTOR", 240, 80},
};

// Linear search by exact, case-sensitive class name; null when no row matches.
const WidgetDescr* findDescr(const QString& className) {
  for (const WidgetDescr& d : kDescr)
    if (className == QLatin1String(d.cls)) return &d;
  return nullptr;
}

}  // namespace

PageViewerBase::PageViewerBase(QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(false);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setBackgroundRole(QPalette::Window);
}

PageViewerBase::~PageViewerBase() = default;

QWidget* PageViewerBase::createWidget(const QString&, QWidget*) { return nullptr; }

QString PageViewerBase::getQvxWidgetDescriptionStrBase(const QString& className) {
  const WidgetDescr* d = findDescr(className);
  return d ? QString::fromLatin1(d->text) : QString();
}

QString PageViewerBase::getQvxWidgetDescriptionStrIdBase(const QString& className) {
  const WidgetDescr* d = findDescr(className);
  return d ? QString::fromLatin1(d->id) : QString();
}

QRect PageViewerBase::getQvxWidgetDefaultGeometryBase(const QString& className) {
  const WidgetDescr* d = findDescr(className);
  return d ? QRect(0, 0, d->w, d->h) : QRect();
}

bool PageViewerBase::loadPage(const QString& file) {
  // Clears first, so a failed load leaves the viewer empty rather than showing the old form.
  clearPage();
  m_error.clear();
  QFile f(file);
  // An empty path is reported as "no form file" without trying to open it.
  if (file.isEmpty() || !f.open(QIODevice::ReadOnly)) {
    m_error = file.isEmpty() ? QStringLiteral("no form file") : f.errorString();
    return false;
  }
  FormLoader loader(this);
  // Relative paths named in the form are resolved against the form file's own folder.
  loader.setWorkingDirectory(QFileInfo(file).absoluteDir());
  // The form is built without a parent; setWidget below hands it to the scroll area.
  QWidget* form = loader.load(&f, nullptr);
  if (!form) {
    m_error = loader.errorString();
    return false;
  }
  m_file = file;
  m_designSize = form->size();
  // Only forms without a top layout are tracked; with a layout, m_design stays empty and
  // applyScale resizes just the form.
  if (!form->layout()) {
    // Fixed-position form: remember where each widget sits by design.
    for (QObject* o : form->children()) {
      QWidget* w = qobject_cast<QWidget*>(o);
      // Child windows and unnamed widgets are skipped because both hashes are keyed by object
      // name; with duplicate names the last child wins.
      if (!w || w->isWindow()) continue;
      const QString name = w->objectName();
      if (name.isEmpty()) continue;
      m_design.insert(name, w->geometry());
      m_widgets.insert(name, w);
    }
  }
  m_form = form;
  setWidget(form);
  form->show();
  // Reapplies the stored action-area flag so a new form matches the setting chosen before it
  // loaded.
  enablePageWidgetsActionArea(m_actionArea);
  applyScale();
  emit pageLoaded();
  return true;
}

void PageViewerBase::clearPage() {
  // takeWidget detaches the form so it can be deleted here; pageCleared fires only when a form was
  // actually shown.
  QWidget* old = takeWidget();
  m_design.clear();
  m_widgets.clear();
  m_designSize = QSize();
  m_file.clear();
  m_form = nullptr;
  if (old) {
    delete old;
    emit pageCleared();
  }
}

void PageViewerBase::enablePageWidgetsActionArea(bool enable) {
  m_actionArea = enable;
  // The flag is stored even without a form so loadPage applies it later.
  if (!m_form) return;
  for (QvxWidget* w : m_form->findChildren<QvxWidget*>()) w->setActionAreaVisible(enable);
  // findChildren does not return the form itself, so a top widget that is a QvxWidget is handled
  // separately.
  if (auto* top = qobject_cast<QvxWidget*>(m_form.data())) top->setActionAreaVisible(enable);
}

void PageViewerBase::setPageResizeEnable(bool enable, int rescalePercent) {
  m_resizeEnabled = enable;
  // Zero or a negative percent falls back to 100.
  m_rescalePercent = rescalePercent > 0 ? rescalePercent : 100;
  setHorizontalScrollBarPolicy(enable ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(enable ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  applyScale();
}

double PageViewerBase::scaleX() const {
  // With resizing on, the factor is viewport over design size, e.g. a 1200-pixel viewport and an
  // 800-pixel design give 1.5; with resizing off or a zero design size it is the percent over 100,
  // e.g. 125 gives 1.25.
  if (m_resizeEnabled && m_designSize.width() > 0)
    return double(viewport()->width()) / double(m_designSize.width());
  return m_rescalePercent / 100.0;
}

double PageViewerBase::scaleY() const {
  if (m_resizeEnabled && m_designSize.height() > 0)
    return double(viewport()->height()) / double(m_designSize.height());
  return m_rescalePercent / 100.0;
}

void PageViewerBase::applyScale() {
  if (!m_form) return;
  const double sx = scaleX(), sy = scaleY();
  // qMax keeps the form at least 1x1 even when the design size is empty.
  m_form->resize(qMax(1, qRound(m_designSize.width() * sx)), qMax(1, qRound(m_designSize.height() * sy)));
  for (auto it = m_design.constBegin(); it != m_design.constEnd(); ++it) {
    QWidget* w = m_widgets.value(it.key());
    if (!w) continue;
    const QRect& d = it.value();
    // Each widget is placed from its unscaled design rectangle every time, so rounding errors do
    // not build up across resizes.
    w->setGeometry(qRound(d.x() * sx), qRound(d.y() * sy), qRound(d.width() * sx), qRound(d.height() * sy));
  }
}

void PageViewerBase::updateWidgetGeometry(const QString& objectName, const QRect& rect) {
  if (!m_form) return;
  QWidget* w = m_widgets.value(objectName);
  // Widgets not recorded at load, such as those on a form with a layout, are found by name and
  // added to the tracked set.
  if (!w) {
    w = m_form->findChild<QWidget*>(objectName);
    if (!w) return;
    m_widgets.insert(objectName, w);
  }
  const double sx = scaleX(), sy = scaleY();
  // Stores rect divided by the current scale, e.g. x 300 at scale 1.5 becomes design x 200, so the
  // next applyScale puts it back at 300.
  if (sx > 0 && sy > 0)
    m_design.insert(objectName, QRect(qRound(rect.x() / sx), qRound(rect.y() / sy), qRound(rect.width() / sx),
                                      qRound(rect.height() / sy)));
  w->setGeometry(rect);
}

QRect PageViewerBase::designGeometry(const QString& objectName) const { return m_design.value(objectName); }

void PageViewerBase::resizeEvent(QResizeEvent* e) {
  QScrollArea::resizeEvent(e);
  // With resizing off the form keeps its scaled size and the scroll area scrolls instead.
  if (m_resizeEnabled) applyScale();
}

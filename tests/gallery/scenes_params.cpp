// Gallery scenes of the device parameter pages (speed, acceleration,
// vibration, hardware gain), each built by its own class from sample values
// and shown in the main window as the controller shows it.
#include <QHash>
#include <QTableView>
#include <QTimer>
#include <functional>

#include "gallery.h"
#include "gumainstack.h"
#include "guplainbar.h"
#include "guplainpagescontainer.h"
#include "gustatusbar.h"
#include "proglayout.h"
#include "r7ktparam_hw.h"
#include "r7ktparamacc.h"
#include "r7ktparamaccess.h"
#include "r7ktparamrpm.h"
#include "r7ktparamvib.h"
#include "widgetstyles.h"
#include "widgetutils.h"

namespace {

void prepare() {
  static const bool installed = [] {
    gallery::useScratchHome(QStringLiteral("params-"));
    return true;
  }();
  (void)installed;
}

// Builds a page from the sample values (data id -> value) in the given
// device state; the page reads them while it is built.
template <class Page>
Page* fromSamples(const QHash<int, std::int32_t>& samples, std::uint32_t state, bool canEdit = true) {
  ParamValueSource source;
  source.value = [samples](int id, const ParamAccessRec&) { return samples.value(id, 0); };
  source.state = [state] { return state; };
  paramValueSourceSet(source);
  Page* page = new Page(canEdit, false, 1, 0, nullptr);
  paramValueSourceSet(ParamValueSource());
  return page;
}

// The main window showing the page under its title, connected in manual mode.
QWidget* frame(QWidget* page, const QString& title) {
  auto* stack = new guMainStack();
  guPlainPagesContainer* c = stack->pagesContainer();
  page->setParent(stack);
  c->addPage(page, title, title);
  c->showPage(page, true);
  c->header()->setHomeButtonEnabled(true);
  c->header()->setBackButtonEnabled(true);
  c->header()->functionButton()->setVisible(false);
  guStatusBar* sb = c->statusBar();
  sb->updateConnectionStatus(true);
  sb->updateModeStatus(2);
  sb->updateAlarmStatus(0);
  sb->updateBottomLabel("SERVICE USER");
  return stack;
}

QWidget* rpmDefault() {
  prepare();
  return frame(fromSamples<r7ktParamRpm>({{68, 2400000}, {73, 800000}, {74, 3200000}}, 12), "XT_RPM");
}

QWidget* rpmWindow() {
  prepare();
  return frame(fromSamples<r7ktParamRpm>({{68, INT32_MIN}, {73, 800000}, {74, 3200000}, {61, 0x21}}, 12), "XT_RPM");
}

QWidget* acceleration() {
  prepare();
  return frame(fromSamples<r7ktParamAcc>({{75, 2500}, {70, 1500}}, 12), "XT_ACCEL");
}

QWidget* vibration() {
  prepare();
  return frame(fromSamples<r7ktParamVib>(
                   {{76, 1500}, {77, 3000}, {78, 6000}, {81, 500000}, {82, 2000000}, {86, 1}, {63, 5}}, 12),
               "XT_WB_BALANCING");
}

// Scrolled to its last row, the filter type.
QWidget* vibrationMmPerSecond() {
  prepare();
  auto* page = fromSamples<r7ktParamVib>(
      {{76, 1200}, {77, 2500}, {78, 4000}, {81, 10000}, {82, 10000000}, {86, 0}, {63, 4}}, 12);
  QWidget* shown = frame(page, "XT_WB_BALANCING");
  QTableView* view = page->layout()->viewPtr();
  QTimer::singleShot(0, view, [view] { view->scrollToBottom(); });
  return shown;
}

QWidget* gain() {
  prepare();
  return frame(fromSamples<r7ktParam_Hw>({{61, 0x21}, {62, 0x0321}}, 12), "XT_GAIN");
}

QWidget* bandOutsideManual() {
  prepare();
  return frame(fromSamples<r7ktParam_Hw>({{61, 0x11}, {62, 0x0302}}, 10), "XT_GAIN");
}

QWidget* speedReadOnly() {
  prepare();
  return frame(fromSamples<r7ktParamRpm>({{68, 1500000}}, 12, false), "XT_RPM");
}

}  // namespace

GALLERY_SCENE(params_rpm_default, "params_rpm_default", rpmDefault);
GALLERY_SCENE(params_rpm_window, "params_rpm_window_limits", rpmWindow);
GALLERY_SCENE(params_rpm_readonly, "params_rpm_not_connected", speedReadOnly);
GALLERY_SCENE(params_acc, "params_acceleration", acceleration);
GALLERY_SCENE(params_vib, "params_vibration_um", vibration);
GALLERY_SCENE(params_vib_mms, "params_vibration_mm_s", vibrationMmPerSecond);
GALLERY_SCENE(params_gain, "params_gain_medium", gain);
GALLERY_SCENE(params_band, "params_band_outside_manual", bandOutsideManual);

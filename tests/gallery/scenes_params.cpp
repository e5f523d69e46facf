// Gallery scenes of the device parameter pages (speed, acceleration,
// vibration, hardware gain, units, balancing head, balancing algorithm and
// its parameters), each built by its own class from sample values and shown
// in the main window as the controller shows it.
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
#include "qvxmessagebox.h"
#include "r7ktparamalg.h"
#include "r7ktparamalghw.h"
#include "r7ktparamclock.h"
#include "r7ktparamhead.h"
#include "r7ktparamrpm.h"
#include "r7ktparamunits.h"
#include "r7ktparamvib.h"
#include "r7zzuserlevel.h"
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
QWidget* frame(QWidget* page, const QString& title) { return gallery::inMainWindow(page, title); }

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

// ---- hardware programming, units and the balancing algorithm -----------------------

namespace {


// The sample values as a value source (id -> value) in the given state and
// protocol version, for pages whose constructors take other arguments.
class Samples {
 public:
  Samples(const QHash<int, std::int32_t>& values, std::uint32_t state, std::int32_t protocol, std::int32_t hwType = 1) {
    ParamValueSource source;
    source.value = [values](int id, const ParamAccessRec& rec) {
      // The algorithm parameters by set and number, the units by entry.
      if (id == 67) return values.value(1000 + 10 * rec.index + rec.subIndex, 0);
      if (id == 63) return values.value(630 + rec.subIndex, 0);
      return values.value(id, 0);
    };
    source.state = [state] { return state; };
    source.status = [protocol, hwType](int item) { return item == 94 ? protocol : item == 60 ? hwType : 0; };
    paramValueSourceSet(source);
  }
  ~Samples() { paramValueSourceSet(ParamValueSource()); }
};

QWidget* units() {
  prepare();
  Samples s({{633, 4}, {639, 10}}, 12, 5);
  return frame(new r7ktParamUnits(false), "XT_UNITS");
}

QWidget* unitsReduced() {
  prepare();
  Samples s({{633, 5}}, 10, 5, 17);
  return frame(new r7ktParamUnits(false), "XT_UNITS");
}

QWidget* head() {
  prepare();
  Samples s({{61, 0x2531}}, 12, 5);
  return frame(new r7ktParamHead(true, false), "XT_HEAD_SETUP");
}

QWidget* headNotConnected() {
  prepare();
  Samples s({{61, 0x2530}}, 12, 5);
  return frame(new r7ktParamHead(true, false), "XT_HEAD_SETUP");
}

QWidget* headReduced() {
  prepare();
  Samples s({{61, 0x2B31}}, 12, 5, 17);
  return frame(new r7ktParamHead(true, false), "XT_HEAD_SETUP");
}

int g_angles[4] = {-1, -1, -1, -1};

QWidget* algType() {
  prepare();
  Samples s({{61, 0x21}, {66, 1}}, 12, 5);
  return frame(new r7ktParamAlg(true, false, 1, false, true, nullptr, nullptr, nullptr, nullptr), "XT_BALA_DASHBOARD");
}

QWidget* gonioSet() {
  prepare();
  Samples s({{61, 0x21}, {65, 2}, {64, 1}}, 12, 5);
  g_angles[0] = 30000;
  g_angles[1] = 210000;
  g_angles[2] = 30000;
  g_angles[3] = 210000;
  return frame(new r7ktParamAlg(true, false, 1, true, true, &g_angles[0], &g_angles[1], &g_angles[2], &g_angles[3]),
               "XT_BALP_DASHBOARD");
}

// The hardware form with angles the device did not report: no value.
QWidget* gonioHardwareNoAngles() {
  prepare();
  Samples s({{61, 0x21}, {64, 3}, {99, -1}, {101, -1}}, 12, 5);
  for (int& a : g_angles) a = -1;
  // The device answers nothing: the page is shown as it ends (its message
  // is left out of the picture).
  ParamClock clock;
  std::uint32_t now = 0;
  clock.tick = [&now] { return now; };
  clock.sleep = [&now](std::uint32_t ms) { now += ms; };
  paramClockSet(clock);
  QvxMessageBox::setResponder([](const QvxMessageBoxRequest&) { return int(QDialog::Accepted); });
  auto* page = new r7ktParamAlg(true, false, -1, true, true, &g_angles[0], &g_angles[1], &g_angles[2], &g_angles[3]);
  QvxMessageBox::setResponder({});
  paramClockSet(ParamClock());
  page->layout()->okcancSetVisible(true);
  return frame(page, "XT_BALP_DASHBOARD");
}

QWidget* algSelector() {
  prepare();
  auto* page = new r7ktParamAlgHw(true);
  page->layout()->okcancSetVisible(true);
  return frame(page, "XT_BALA_DASHBOARD");
}

QWidget* algParams(int level, std::uint32_t state) {
  prepare();
  Samples s({{633, 5}, {1010, 400}, {1011, 3000}, {1012, 1}, {1013, 1200}, {1014, 1100}}, state, 5);
  userLevelReset();
  if (level == 2) userLevelLogin(3, "482915");
  auto* page = new r7ktParamAlgParam(false);
  page->r7ktParamSetPage(level > 1, 1);
  QWidget* shown = frame(page, "XT_SLOW");
  userLevelReset();
  return shown;
}

QWidget* algParamsService() { return algParams(2, 12); }
QWidget* algParamsEndUserOutsideManual() { return algParams(0, 10); }

}  // namespace

GALLERY_SCENE(params_units, "params_units", units);
GALLERY_SCENE(params_units_reduced, "params_units_reduced_outside_manual", unitsReduced);
GALLERY_SCENE(params_head, "params_head", head);
GALLERY_SCENE(params_head_off, "params_head_not_connected", headNotConnected);
GALLERY_SCENE(params_head_reduced, "params_head_reduced", headReduced);
GALLERY_SCENE(params_alg_type, "params_algorithm_type", algType);
GALLERY_SCENE(params_alg_gonio_set, "params_algorithm_goniometer_set", gonioSet);
GALLERY_SCENE(params_alg_gonio_hw, "params_algorithm_goniometer_hardware_no_angles", gonioHardwareNoAngles);
GALLERY_SCENE(params_alg_selector, "params_algorithm_sets", algSelector);
GALLERY_SCENE(params_alg_params, "params_algorithm_parameters_service", algParamsService);
GALLERY_SCENE(params_alg_params_end, "params_algorithm_parameters_end_user_outside_manual",
              algParamsEndUserOutsideManual);

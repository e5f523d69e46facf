// Gallery scenes of the balancing and watch dashboards: each page with its
// form from the program's dashb folder (next to the gallery program), filled
// from a device that answers sample values, at the size of the page area of
// the 800x480 panel (between the header and the status bar).
#include <QCoreApplication>
#include <QMap>
#include <QTimer>
#include <functional>

#include "dashbviewer.h"
#include "gallery.h"
#include "mwmotorctrl.h"
#include "motorctrl.h"
#include "r7ktdashbala.h"
#include "r7ktdashbalm.h"
#include "r7ktdashdevice.h"
#include "r7ktdashhome.h"
#include "r7ktdashsurv.h"

namespace {

// The page area of the panel: 480 less the header, status bar, breadcrumb
// and help line.
const QSize kPageArea(800, 292);

class SceneDevice : public r7ktDashDeviceI {
 public:
  std::uint32_t command(std::int32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override {
    return 0;
  }
  std::uint32_t request(std::int32_t) override { return 0; }
  std::uint32_t dataGet(std::int32_t item, std::uint32_t, std::uint32_t, std::int32_t, std::uint32_t,
                        std::uint32_t* value) override {
    switch (item) {
      case 61: *value = 0x21; break;  // a head with motors
      case 63: *value = 4; break;     // vibration in mm/s
      case 76: *value = 1500; break;  // L1
      case 77: *value = 4500; break;  // L2
      default: *value = 0; break;
    }
    return 0;
  }
  std::uint32_t statGet(std::int32_t item, std::uint32_t* value) override {
    *value = item == 112 ? setup : 0;
    return 0;
  }
  bool statusRecGet(std::uint8_t, R7ZZServerI_StatusRecS* rec) override {
    rec->uWord[0] = (static_cast<std::uint32_t>(motors) << 16) | (state << 4) | 1u;  // set 2
    rec->uWord[1] = 0;
    return true;
  }
  std::uint32_t devStateGet(std::uint8_t) override { return state; }
  bool measValueGet(std::uint8_t, std::uint8_t item, R7ZZSrvCliMeasS* rec) override {
    if (!meas.contains(item)) return false;
    *rec = meas.value(item);
    return true;
  }
  std::uint32_t msTick() override { return now; }
  void sleepMs(std::uint32_t ms) override { now += ms == 0 ? 1 : ms; }

  std::uint32_t state = 12;
  std::uint32_t setup = 2;
  std::uint8_t motors = 0;
  QMap<int, R7ZZSrvCliMeasS> meas;
  std::uint32_t now = 0;
};

SceneDevice& device() {
  static SceneDevice d;
  r7ktDashDeviceSet(&d);
  return d;
}

// The page loaded with its form and entered, its refresh stopped so that the
// picture shows the values of the entry (and of `more`, run afterwards).
DashboardViewer* show(DashboardViewer* page, const char* form, const std::function<void()>& more = {}) {
  page->setDashboard(QCoreApplication::applicationDirPath() + QStringLiteral("/dashb/") + QLatin1String(form),
                     false);
  if (more) more();
  if (QTimer* t = page->findChild<QTimer*>()) t->stop();
  return page;
}

}  // namespace

GALLERY_SCENE(dash_balm, "dash_balm_running", [] {
  SceneDevice& d = device();
  d.state = 12;
  d.setup = 2;
  d.meas = {{4, {0x10, 1234}}, {0, {0x12, 1500000}}};
  auto* page = new r7ktDashBalm;
  return show(page, "wb_balm.ui", [page] {
    qobject_cast<mwMotorCtrl*>(page->pageWidget("MotorCtrl"))->motorCtrl()->setSpeed(2);
  });
}, kPageArea);

GALLERY_SCENE(dash_bala_idle, "dash_bala_idle", [] {
  SceneDevice& d = device();
  d.state = 11;
  d.setup = 0;
  d.motors = 0;
  d.meas = {{3, {0x10, 820}}, {0, {0x00, 0}}};
  d.state = 12;  // the page opens in manual mode; the device then goes idle
  auto* page = new r7ktDashBala;
  return show(page, "wb_bala.ui", [page, &d] {
    d.state = 11;
    page->onTimerBala();
  });
}, kPageArea);

GALLERY_SCENE(dash_bala_running, "dash_bala_running", [] {
  SceneDevice& d = device();
  d.state = 12;
  d.setup = 0;
  d.motors = 0x27;  // both motors, direction 1, level 2
  d.meas = {{3, {0x20, 3120}}, {4, {0x20, 3420}}, {0, {0x12, 1800000}}};
  auto* page = new r7ktDashBala;
  return show(page, "wb_bala.ui", [page, &d] {
    page->startstop();
    d.setup = 2;
    page->onTimerBala();
  });
}, kPageArea);

GALLERY_SCENE(dash_surv, "dash_surv", [] {
  SceneDevice& d = device();
  d.state = 5;
  d.setup = 0;
  d.motors = 0x15;  // motor 1 back, level 1
  d.meas = {{4, {0x10, 1170}}, {3, {0x10, 1100}}, {0, {0x12, 2400000}}, {1, {0x30, 4370}}};
  return show(new r7ktDashSurv, "wb_surv.ui");
}, kPageArea);

GALLERY_SCENE(dash_surv_idle, "dash_surv_idle", [] {
  SceneDevice& d = device();
  d.state = 0;
  d.setup = 0;
  d.motors = 0;
  d.meas = {{3, {0x10, 100}}, {0, {0x00, 0}}, {1, {0x00, INT32_MIN}}};
  return show(new r7ktDashSurv, "wb_surv.ui");
}, kPageArea);

GALLERY_SCENE(dash_home_running, "dash_home_running", [] {
  SceneDevice& d = device();
  d.state = 12;
  d.setup = 0;
  d.meas = {{3, {0x20, 2200}}, {0, {0x12, 600000}}};
  auto* page = new r7ktDashHome;
  return show(page, "wb_home.ui", [page, &d] {
    page->startstop();
    d.setup = 2;
    page->onTimerHome();
  });
}, kPageArea);

GALLERY_SCENE(dash_home_done, "dash_home_done", [] {
  SceneDevice& d = device();
  d.state = 12;
  d.setup = 0;
  d.meas = {{3, {0x10, 350}}, {0, {0x00, 0}}};
  auto* page = new r7ktDashHome;
  return show(page, "wb_home.ui", [page, &d] {
    page->startstop();
    d.setup = 2;
    page->onTimerHome();
    d.setup = 3;
    page->onTimerHome();
    d.setup = 0;
  });
}, kPageArea);

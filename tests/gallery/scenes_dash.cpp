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
#include "scenedevice.h"

namespace {

// The page area of the panel: 480 less the header, status bar, breadcrumb
// and help line.
const QSize kPageArea(800, 292);

// A head with motors, vibration in mm/s, the limits L1 1.5 and L2 4.5.
class SceneDevice : public gallery::SceneDashDevice {
 public:
  SceneDevice() { data = {{61, 0x21}, {63, 4}, {76, 1500}, {77, 4500}}; }
};

SceneDevice& device() {
  static SceneDevice d;
  r7ktDashDeviceSet(&d);
  return d;
}

using gallery::show;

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

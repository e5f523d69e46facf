// Gallery scenes of the service and signal dashboards (motor current,
// voltage, temperature, acoustic emission, spectrum): each page with its
// form from the program's dashb folder, once fed by a device that answers
// sample values and once by one that delivers no measured values at all
// (the page as it looks before the first samples arrive).
#include <QCoreApplication>
#include <QTimer>
#include <cmath>
#include <functional>

#include "dashbviewer.h"
#include "gallery.h"
#include "histogram.h"
#include "mwhistogram.h"
#include "r7ktdashae.h"
#include "r7ktdashcurr.h"
#include "r7ktdashdevice.h"
#include "r7ktdashspec.h"
#include "r7ktdashtemp.h"
#include "r7ktdashvolt.h"
#include "scenedevice.h"

namespace {

// The page area of the panel between the header and the status bar.
const QSize kPageArea(800, 292);

// A device in manual mode, set 1, data version 6.
class ServiceSceneDevice : public gallery::SceneDashDevice {
 public:
  ServiceSceneDevice() { stat = {{94, 6}}; }
};

ServiceSceneDevice& device(bool samples) {
  static ServiceSceneDevice d;
  d.samples = samples;
  d.data = {{61, 0x0321}, {63, 4}, {79, 12500}, {80, 31000}};
  r7ktDashDeviceSet(&d);
  return d;
}

using gallery::show;

// A spectrum with a falling floor and peaks at the running speed and its
// second and third harmonic.
void fillSpectrum(ServiceSceneDevice& d) {
  for (int i = 0; i < 256; ++i) {
    double v = 0.08 + 0.25 * std::exp(-i / 40.0);
    for (int peak : {24, 48, 73}) v += 1.6 * std::exp(-std::pow((i - peak) / 1.6, 2.0)) * (peak == 24 ? 1.0 : 0.45);
    d.spectrum[i] = static_cast<std::uint16_t>(v * 1000.0);
  }
}

}  // namespace

GALLERY_SCENE(dash_curr_moving, "dash_curr_moving", [] {
  ServiceSceneDevice& d = device(true);
  d.meas = {{3, {0x10, 1420}}, {7, {0x02, 512000}}};  // mA
  auto* page = new r7ktDashCurr;
  return show(page, "wb_curr.ui", [page, &d] {
    // Motor 2 ran back first (its extremes stay), then motor 1 runs forward.
    page->motorcmd_move(true, 0, -1, 1);
    d.now += 2500;
    page->onTimerCurr();
    d.meas[7] = {0x02, 486000};
    page->onTimerCurr();
    page->motorcmd_move(false, 0, 0, 1);
    d.meas[7] = {0x02, 431000};
    page->motorcmd_move(true, 1, 0, 1);
    d.now += 2500;
    page->onTimerCurr();
    d.meas[7] = {0x02, 447000};
    page->onTimerCurr();
  });
}, kPageArea);

GALLERY_SCENE(dash_curr_no_samples, "dash_curr_no_samples", [] {
  device(false);
  return show(new r7ktDashCurr, "wb_curr.ui");
}, kPageArea);

GALLERY_SCENE(dash_volt, "dash_volt", [] {
  ServiceSceneDevice& d = device(true);
  d.meas = {{3, {0x10, 870}}, {6, {0x02, 23400}}, {0, {0x8002, 1200000}}};
  return show(new r7ktDashVolt, "wb_volt.ui");
}, kPageArea);

GALLERY_SCENE(dash_volt_no_samples, "dash_volt_no_samples", [] {
  device(false);
  return show(new r7ktDashVolt, "wb_volt.ui");
}, kPageArea);

GALLERY_SCENE(dash_temp, "dash_temp", [] {
  ServiceSceneDevice& d = device(true);
  d.meas = {{3, {0x10, 650}}, {0, {0x12, 1800000}}, {8, {0x02, 41000}}};
  return show(new r7ktDashTemp, "wb_temp.ui");
}, kPageArea);

GALLERY_SCENE(dash_temp_no_samples, "dash_temp_no_samples", [] {
  device(false);
  return show(new r7ktDashTemp, "wb_temp.ui");
}, kPageArea);

GALLERY_SCENE(dash_ae, "dash_ae", [] {
  ServiceSceneDevice& d = device(true);
  d.meas = {{9, {0x12, 8400}}, {10, {0x02, 36700}}};
  return show(new r7ktDashAe, "wb_ae.ui");
}, kPageArea);

GALLERY_SCENE(dash_ae_no_samples, "dash_ae_no_samples", [] {
  device(false);
  return show(new r7ktDashAe, "wb_ae.ui");
}, kPageArea);

GALLERY_SCENE(dash_spec, "dash_spec", [] {
  ServiceSceneDevice& d = device(true);
  d.meas = {{0, {0x12, 1420000}}};
  fillSpectrum(d);
  auto* page = new r7ktDashSpec;
  return show(page, "wb_spec.ui", [page] {
    Histogram* h = qobject_cast<mwHistogram*>(page->pageWidget("AccHistogram"))->histogram();
    h->setCursorPosition(24);
    page->onTimerSpec();
  });
}, kPageArea);

GALLERY_SCENE(dash_spec_no_samples, "dash_spec_no_samples", [] {
  device(false);
  return show(new r7ktDashSpec, "wb_spec.ui");
}, kPageArea);

// Gallery scenes of the PLC I/O page, the sensor alarm page and the two I/O
// test pages, each built by its own class from sample device values and
// shown in the main window as the controller shows it.
#include <QHash>
#include <QPair>

#include "gallery.h"
#include "proglayout.h"
#include "r7ktparamaccess.h"
#include "r7ktparamio.h"
#include "r7ktparamsnshw.h"
#include "r7kttestbitin.h"
#include "r7kttestbitout.h"

namespace {

void ensureTexts() {
  static const bool installed = [] {
    gallery::useScratchHome(QStringLiteral("iopages-"));
    return true;
  }();
  (void)installed;
}

// Sample device values: data items by (id, index byte; -1 any index),
// status items and the device state.
struct Samples {
  QHash<QPair<int, int>, std::int32_t> data;
  QHash<int, std::int32_t> status;
  std::uint32_t state = 12;
};

// Builds a page while the samples stand for the device.
template <class Make>
auto fromSamples(const Samples& s, Make make) -> decltype(make()) {
  ParamValueSource source;
  source.value = [s](int id, const ParamAccessRec& rec) {
    return s.data.value(qMakePair(id, int(rec.index)), s.data.value(qMakePair(id, -1), 0));
  };
  source.state = [s] { return s.state; };
  source.status = [s](int item) { return s.status.value(item, 0); };
  paramValueSourceSet(source);
  auto page = make();
  paramValueSourceSet(ParamValueSource());
  return page;
}

// The main window showing the page under its title; the mode icon shows
// manual mode (2) or not.
QWidget* frame(QWidget* page, const QString& title, bool manual, const char* level = "SERVICE USER") {
  return gallery::inMainWindow(page, title, manual ? 2 : 1, QLatin1String(level));
}

// Enhanced flow control with every bit on, edited: the OK/Cancel bar shows.
QWidget* ioEnhancedEdited() {
  ensureTexts();
  Samples s;
  s.status = {{60, 1}, {71, 120}, {72, 0x69}, {94, 7}};
  s.data[qMakePair(85, 11)] = 0x990000;
  auto* page = fromSamples(s, [] { return new r7ktParamIO(true, true); });
  page->layout()->okcancSetVisible(true);
  return frame(page, "XT_IO_PROG", true);
}

// Legacy flow control on the reduced hardware, protocol 4: the WC cycle and
// output-manual rows cannot be used.
QWidget* ioLegacyReduced() {
  ensureTexts();
  Samples s;
  s.status = {{60, 17}, {71, 5}, {72, 0x08}, {94, 4}};
  return frame(fromSamples(s, [] { return new r7ktParamIO(true, false); }), "XT_IO_PROG", true);
}

QWidget* ioOutsideManual() {
  ensureTexts();
  Samples s;
  s.status = {{60, 1}, {71, 250}, {72, 0x21}, {94, 5}};
  s.data[qMakePair(85, 11)] = 0x900000;
  s.state = 10;
  return frame(fromSamples(s, [] { return new r7ktParamIO(true, false); }), "XT_IO_PROG", false);
}

QWidget* accAlarmOn() {
  ensureTexts();
  Samples s;
  s.status = {{94, 7}};
  s.data[qMakePair(140, -1)] = 12000;
  return frame(fromSamples(s, [] { return new r7ktParamSnsHw(1, true, false); }), "XT_ACC_SENS_SETUP", true);
}

// Protocol 5 has no speed sensor alarm: both rows read-only.
QWidget* speedAlarmNotAvailable() {
  ensureTexts();
  Samples s;
  s.status = {{94, 5}};
  s.data[qMakePair(142, -1)] = INT32_MIN;
  return frame(fromSamples(s, [] { return new r7ktParamSnsHw(0, true, false); }), "XT_RPM_SENS_SETUP", true);
}

// Eight points: six inputs (two of them on), two outputs.
Samples ioPoints() {
  Samples s;
  s.status = {{89, 8}, {94, 7}, {72, 0x01}};
  const std::int32_t dirs[] = {1, 1, 1, 2, 1, 1, 2, 1};
  const std::int32_t functions[] = {0x10000, 0x20000, 0x110000, 0x990000, 0x120000, 0x140000, 0x960000, 0};
  const std::int32_t states[] = {1, 0, 0, 1, 1, 0, 0, 0};
  for (int i = 0; i < 8; ++i) {
    s.data[qMakePair(90, i)] = dirs[i];
    s.data[qMakePair(85, i)] = functions[i];
    s.data[qMakePair(91, i)] = states[i];
  }
  return s;
}

QWidget* inputs() {
  ensureTexts();
  return frame(fromSamples(ioPoints(), [] { return new r7ktTestBitIn(); }), "XT_TEST_INPUT", true);
}

QWidget* outputs() {
  ensureTexts();
  return frame(fromSamples(ioPoints(), [] { return new r7ktTestBitOut(false); }), "XT_TEST_OUTPUT", true);
}

// The end user sees the outputs but cannot force them.
QWidget* outputsLocked() {
  ensureTexts();
  return frame(fromSamples(ioPoints(), [] { return new r7ktTestBitOut(true); }), "XT_TEST_OUTPUT", true,
               "END USER");
}

}  // namespace

GALLERY_SCENE(params_io_enhanced, "params_io_enhanced_edited", ioEnhancedEdited);
GALLERY_SCENE(params_io_legacy, "params_io_legacy_reduced_hw", ioLegacyReduced);
GALLERY_SCENE(params_io_not_manual, "params_io_outside_manual", ioOutsideManual);
GALLERY_SCENE(params_sns_acc, "params_sensor_alarm_acc_on", accAlarmOn);
GALLERY_SCENE(params_sns_rpm, "params_sensor_alarm_speed_not_available", speedAlarmNotAvailable);
GALLERY_SCENE(testbit_in, "testbit_inputs", inputs);
GALLERY_SCENE(testbit_out, "testbit_outputs", outputs);
GALLERY_SCENE(testbit_out_locked, "testbit_outputs_end_user", outputsLocked);

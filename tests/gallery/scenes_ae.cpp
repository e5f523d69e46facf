// Gallery scenes of the acoustic-emission pages: the AE scope dashboard and
// the AE zeroing dashboard with their forms, fed by a device that answers
// sample values (the scope's rings as a noisy gap signal with bursts above
// its threshold), and the gap and crash detection pages built from sample
// values and shown in the main window.
#include <QCoreApplication>
#include <QTimer>
#include <cmath>

#include "dashbviewer.h"
#include "gallery.h"
#include "gumainstack.h"
#include "guplainbar.h"
#include "guplainpagescontainer.h"
#include "gustatusbar.h"
#include "r7ktdashdevice.h"
#include "r7ktdashgrap.h"
#include "r7ktdashzero.h"
#include "r7ktparamaccess.h"
#include "r7ktparamcra.h"
#include "r7ktparamgap.h"
#include "r7zzsettings.h"
#include "scenedevice.h"
#include "settingsxml.h"
#include "proglayout.h"
#include <QTableView>

namespace {

// The page area of the panel between the header and the status bar.
const QSize kPageArea(800, 292);

void prepare() {
  static const bool installed = [] {
    gallery::useScratchHome(QStringLiteral("ae-"));
    return true;
  }();
  (void)installed;
}

// A device in manual mode, set 1, with the AE values of the scenes.
class AeSceneDevice : public gallery::SceneDashDevice {
 public:
  AeSceneDevice() {
    data = {{62, 0x0121},   // zeroing with automatic zeroing
            {63, 9},        // decibel
            {79, 18500},    // gap threshold 18.5
            {80, 42000},    // crash threshold 42.0
            {84, 1500},     // zeroing time 1.5 s
            {121, 23000}};  // zeroed
    stat = {{94, 5}};
    setup = 1;
    meas = {{9, {0x12, 14800}}, {10, {0x12, 9300}}};
  }
  bool scopeFifoRead(std::uint8_t, std::uint8_t, std::uint8_t, R7ZZServerI_ScopeRecS* gap,
                     R7ZZServerI_ScopeRecS* crash) override {
    const int n = scopeSamples ? 25 : 0;
    gap->uCount = crash->uCount = static_cast<std::uint16_t>(n);
    for (int i = 0; i < n; ++i, ++t) {
      // A noise floor with a burst every 80 pairs; the crash channel quieter
      // but with one large spike.
      const double noise = 6.0 + 2.5 * std::sin(t * 0.7) + 1.5 * std::sin(t * 2.3);
      const double burst = (t % 80) > 60 ? 16.0 * std::sin((t % 80 - 60) * 0.157) : 0.0;
      const double low = noise + burst;
      gap->sEntry[i].iVal0 = static_cast<std::int32_t>(low * 1000);
      gap->sEntry[i].iVal1 = static_cast<std::int32_t>((low + 2.0 + std::fabs(std::sin(t * 1.1))) * 1000);
      const double c = 4.0 + 1.5 * std::sin(t * 0.9) + (t == 170 || t == 171 ? 31.0 : 0.0);
      crash->sEntry[i].iVal0 = static_cast<std::int32_t>(c * 1000);
      crash->sEntry[i].iVal1 = static_cast<std::int32_t>((c + 1.2) * 1000);
    }
    return true;
  }
  bool scopeSamples = true;  // the scope rings deliver samples
  int t = 0;
};

AeSceneDevice& device() {
  prepare();
  static AeSceneDevice d;
  r7ktDashDeviceSet(&d);
  return d;
}

DashboardViewer* load(DashboardViewer* page, const char* form) {
  page->setDashboard(QCoreApplication::applicationDirPath() + QStringLiteral("/dashb/") + QLatin1String(form), false);
  return page;
}

void stopRefresh(QObject* page) {
  if (QTimer* t = page->findChild<QTimer*>()) t->stop();
}

// A page built from sample values (data id -> value) in manual mode, shown
// in the main window under its title.
template <class Page>
QWidget* paramPage(const QHash<int, std::int32_t>& samples, bool notEndUser, std::uint32_t state,
                   const QString& title, bool scrolled = false) {
  prepare();
  ParamValueSource source;
  source.value = [samples](int id, const ParamAccessRec&) { return samples.value(id, 0); };
  source.state = [state] { return state; };
  source.status = [](int item) { return item == 94 ? 5 : item == 72 ? 1 : 0; };
  paramValueSourceSet(source);
  Page* page = new Page(true, notEndUser, false, 1, 0, nullptr);
  paramValueSourceSet(ParamValueSource());

  QWidget* stack =
      gallery::inMainWindow(page, title, 2, notEndUser ? QStringLiteral("SERVICE USER") : QStringLiteral("END USER"));
  if (scrolled) {
    QTableView* view = page->layout()->viewPtr();
    QTimer::singleShot(0, view, [view] { view->scrollToBottom(); });
  }
  return stack;
}

}  // namespace

GALLERY_SCENE(ae_scope_running, "ae_scope_running", [] {
  AeSceneDevice& d = device();
  SettingsXml(settingsFilePath()).setValue(QStringLiteral("grap/tbaseAE1"), 2);
  d.scopeSamples = true;
  d.t = 0;
  auto* page = new r7ktDashGrap;
  load(page, "wb_grap.ui");
  // Ten seconds of samples at 0.5 s/div.
  for (int i = 0; i < 9; ++i) page->onTimerGrap();
  stopRefresh(page);
  return page;
}, kPageArea);

GALLERY_SCENE(ae_scope_no_samples, "ae_scope_no_samples", [] {
  AeSceneDevice& d = device();
  d.scopeSamples = true;
  d.t = 0;
  auto* page = new r7ktDashGrap;
  load(page, "wb_grap.ui");
  for (int i = 0; i < 4; ++i) page->onTimerGrap();
  d.scopeSamples = false;
  page->onTimerGrap();
  stopRefresh(page);
  return page;
}, kPageArea);

GALLERY_SCENE(ae_zero, "ae_zero_zeroed", [] {
  device();
  auto* page = new r7ktDashZero(0, 23000, nullptr);
  load(page, "wb_zero.ui");
  stopRefresh(page);
  return page;
}, kPageArea);

GALLERY_SCENE(ae_zero_not_zeroed, "ae_zero_not_zeroed", [] {
  device();
  auto* page = new r7ktDashZero(0, r7ktDashZero::kNotZeroed, nullptr);
  load(page, "wb_zero.ui");
  stopRefresh(page);
  return page;
}, kPageArea);

GALLERY_SCENE(params_gap, "params_gap_zeroing", [] {
  return paramPage<r7ktParamGap>(
      {{63, 9}, {79, 18500}, {81, 20000}, {70, 250}, {83, 6}, {84, 1500}, {62, 0x0221}, {69, 3}}, true, 12, "XT_GAP");
});

// Scrolled to the zeroing rows.
GALLERY_SCENE(params_gap_zeroing_rows, "params_gap_zeroing_rows", [] {
  return paramPage<r7ktParamGap>(
      {{63, 9}, {79, 18500}, {81, 20000}, {70, 250}, {83, 6}, {84, 1500}, {62, 0x0221}, {69, 3}}, true, 12, "XT_GAP",
      true);
});

GALLERY_SCENE(params_crash_end_user, "params_crash_end_user", [] {
  return paramPage<r7ktParamCra>({{63, 10}, {80, 42000}, {81, 5000}, {70, 1000}, {83, 2}, {69, 5}}, false, 12,
                                 "XT_CRASH");
});

GALLERY_SCENE(params_gap_automatic, "params_gap_outside_manual", [] {
  return paramPage<r7ktParamGap>(
      {{63, 10}, {79, 12000}, {81, 10000}, {70, 0}, {83, 0}, {84, 500}, {62, 0x0100}, {69, 1}}, true, 11, "XT_GAP",
      true);
});

// Gallery scenes of the trial-weight balancing page and its summary: the
// page of a service user in the middle of the procedure, the page of an end
// user before the first start with no measured values, the page of a device
// of data version 3 (no summary, no update), and the controller's summary
// list and the detail page of a trial.
#include <QCoreApplication>
#include <QMap>
#include <QTableView>
#include <QTimer>
#include <functional>

#include "dashbviewer.h"
#include "gallery.h"
#include "gumainstack.h"
#include "gumodeldlista.h"
#include "guplainpagescontainer.h"
#include "r7ktdashbalp.h"
#include "r7ktdashdevice.h"
#include "r7ktdevice.h"
#include "r7ktdirector.h"
#include "r7ktprogram.h"
#include "r7zzuserlevel.h"

namespace {

const QSize kPageArea(800, 292);
constexpr std::uint32_t kNone = 0x80000000u;

// The trials of a procedure: speed, unbalance, phase, reference angles,
// output angles (thousandths).
const std::int32_t kTrials[6][7] = {
    {1500000, 3456, 123400, 60000, 300000, 95000, 215000},
    {1500000, 2870, -45000, 60000, 240000, 87500, 207300},
    {1500000, 640, 98700, 87500, 207300, 84200, 203100},
    {1500000, 210, -12300, 84200, 203100, 83900, 202800},
    {1500000, 650, 98000, 84200, 203100, 84200, 203100},
    {1500000, 205, -12000, 83900, 202800, 83900, 202800},
};

class BalpSceneDevice : public r7ktDashDeviceI {
 public:
  std::uint32_t command(std::int32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override {
    return 0;
  }
  std::uint32_t request(std::int32_t) override { return 0; }
  std::uint32_t dataGet(std::int32_t item, std::uint32_t index, std::uint32_t, std::int32_t, std::uint32_t,
                        std::uint32_t* value) override {
    const int trial = static_cast<int>((index >> 8) & 0xFF);
    static const int items[] = {96, 97, 98, 99, 101, 103, 104};
    for (int i = 0; i < 7; ++i) {
      if (item != items[i] || trial > 5) continue;
      const bool tableAngle = trial < 2 && (i == 3 || i == 4);
      *value = trial < done || tableAngle ? static_cast<std::uint32_t>(kTrials[trial][i]) : kNone;
      return 0;
    }
    switch (item) {
      case 63: *value = 4; break;        // mm/s
      case 65: *value = 1; break;        // weight 2 counter-clockwise
      case 68: *value = kNone; break;    // no default speed
      case 76: *value = 1500; break;     // L1
      case 77: *value = 4500; break;     // L2
      default: *value = 0; break;
    }
    return 0;
  }
  std::uint32_t statGet(std::int32_t item, std::uint32_t* value) override {
    *value = item == 94 ? version : 0;
    return 0;
  }
  bool statusRecGet(std::uint8_t, R7ZZServerI_StatusRecS* rec) override {
    rec->uWord[0] = 0xC0;
    rec->uWord[1] = 0;
    return true;
  }
  std::uint32_t devStateGet(std::uint8_t) override { return 12; }
  bool measValueGet(std::uint8_t, std::uint8_t item, R7ZZSrvCliMeasS* rec) override {
    if (!meas.contains(item)) return false;
    *rec = meas.value(item);
    return true;
  }
  std::uint32_t msTick() override { return now; }
  void sleepMs(std::uint32_t ms) override { now += ms == 0 ? 1 : ms; }

  std::uint32_t version = 6;
  int done = 0;  // trials 0 .. done - 1 are done
  QMap<int, R7ZZSrvCliMeasS> meas;
  std::uint32_t now = 0;
};

BalpSceneDevice& device() {
  static BalpSceneDevice d;
  static const bool ready = [] {
    gallery::useScratchHome(QStringLiteral("balp-"));
    return true;
  }();
  (void)ready;
  r7ktDashDeviceSet(&d);
  return d;
}

// The page with its form, entered, its refresh stopped.
DashboardViewer* show(r7ktDashBalp* page) {
  page->setDashboard(QCoreApplication::applicationDirPath() + QStringLiteral("/dashb/wb_balp.ui"), false);
  if (QTimer* t = page->findChild<QTimer*>()) t->stop();
  return page;
}

}  // namespace

GALLERY_SCENE(dash_balp_running, "dash_balp_running", [] {
  BalpSceneDevice& d = device();
  d.version = 6;
  d.done = 2;  // two starts done: the third is next
  d.meas = {{4, {0x10, 2340}}, {0, {0x12, 1500000}}, {5, {0x10, 123400}}};
  return show(new r7ktDashBalp(true));
}, kPageArea);

GALLERY_SCENE(dash_balp_first_start_no_values, "dash_balp_first_start_no_values", [] {
  BalpSceneDevice& d = device();
  d.version = 6;
  d.done = 0;
  d.meas.clear();
  return show(new r7ktDashBalp(false));
}, kPageArea);

GALLERY_SCENE(dash_balp_version3, "dash_balp_version3", [] {
  BalpSceneDevice& d = device();
  d.version = 3;
  d.done = 3;
  d.meas = {{4, {0x20, 3120}}, {0, {0x12, 1480000}}};
  return show(new r7ktDashBalp(false));
}, kPageArea);

namespace {

class SummarySceneDevice : public r7ktDeviceI {
 public:
  std::uint32_t command(std::int32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override {
    return 0;
  }
  std::uint32_t request(std::int32_t) override { return 0; }
  std::uint32_t dataGet(std::int32_t item, std::uint32_t, std::uint32_t, std::int32_t, std::uint32_t,
                        std::uint32_t* value) override {
    *value = item == 63 ? 4 : 0;
    return 0;
  }
  std::uint32_t statGet(std::int32_t, std::uint32_t* value) override {
    *value = 0;
    return 0;
  }
  bool statusRecGet(std::uint8_t, R7ZZServerI_StatusRecS* rec) override {
    rec->uWord[0] = 0xC0;
    rec->uWord[1] = 0;
    return true;
  }
  std::uint32_t devStateGet(std::uint8_t) override { return 12; }
};

// The main window with the controller holding the summary of a procedure
// with the three starts and the save after them done; step shows a page.
QWidget* summaryScene(const std::function<void(r7ktDirector&)>& step) {
  device();
  static SummarySceneDevice dev;
  r7ktDeviceI* before = &r7ktDevice();
  r7ktDeviceSet(&dev);
  auto* stack = new guMainStack;
  auto* d = new r7ktDirector(stack, QStringLiteral("T4kVRTool"), r7ktLogoRender(), QStringLiteral("t4kvrtool"));
  BalpSummaryT records[r7ktBalpTrials];
  for (int t = 0; t < r7ktBalpTrials; ++t)
    for (int i = 0; i < BalpSummaryT::ValueCount; ++i) records[t].iValue[i] = t == 3 || t == 5 ? r7ktBalpMissing : kTrials[t][i];
  d->BalPSummaryListMenuRefresh(0b010111, records);
  // The list is shown over the trial-weight page, which is not part of the scene.
  d->mainStack->pagesContainer()->showPage(d->pSummaryList, true);
  step(*d);
  r7ktDeviceSet(before);
  return stack;
}

}  // namespace

GALLERY_SCENE(product_balp_summary_list, "product_balp_summary_list", [] {
  return summaryScene([](r7ktDirector&) {});
});

GALLERY_SCENE(product_balp_summary_detail, "product_balp_summary_detail", [] {
  return summaryScene([](r7ktDirector& d) {
    // A service user sees the phase too.
    userLevelLogin(3, "482915");
    d.BalPSummaryViewMenuView(d.pSummaryList->view()->model()->index(1, guModelDListA::ColText));
    userLevelReset();
  });
});

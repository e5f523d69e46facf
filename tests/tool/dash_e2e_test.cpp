// The dashboards against the real server and the simulated device (in this
// process, on loopback TCP), in manual mode: what the device receives when
// the manual balancing page is opened, jogged and left; an automatic run
// that the device ends; the surveillance page's values and limits.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QPointer>
#include <QTableView>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <memory>

#include "bargraphwithmarkers.h"
#include "dash_support.h"
#include "gumainstack.h"
#include "gumodeldlista.h"
#include "proglayout.h"
#include "devsimdevice.h"
#include "devsimulator.h"
#include "motorctrl.h"
#include "mwadvvalue.h"
#include "mwbargraphwithmarkers.h"
#include "mwmotorctrl.h"
#include "mwqvxbutton.h"
#include "r7ktdashbala.h"
#include "r7ktdashbalm.h"
#include "r7ktdashsurv.h"
#include "r7ktdirector.h"
#include "r7ktpagemakers.h"
#include "r7zzserveri.h"
#include "r7zzsettings.h"
#include "r7zzuserlevel.h"
#include "settingsxml.h"
#include "r7zztiming.h"
#include "qtwait.h"
#include "testenv.h"

using namespace dashtest;

namespace {

// Runs the event loop (page timers tick) until cond holds or ms pass.
bool waitFor(const std::function<bool()>& cond, int ms = 5000) { return t4kvrtest::qtWaitUntil(cond, ms, {5, true, r7zzServerI_KeepAlive}); }

// The simulated device, serving on a loopback address.
class SimulatedDevice : public ::testing::Test {
 protected:
  void startDevice() {
    dev = std::make_shared<devsim::Device>();
    // Manual balancing runs at once; automatic balancing starts, then runs.
    dev->setCycle(4, {0, {2}});
    dev->setCycle(6, {0, {1, 2}});
    dev->setField("RemAct__Hw", 0xC21);  // head flags: balancing head with motors and homing
    dev->setField("Control_X[3][0]", 1500, 0);  // vibration limits L1, L2 of set 0
    dev->setField("Control_X[3][1]", 4500, 0);
    dev->setMeasured(0, 0x12, 1800000);
    dev->setMeasured(3, 0x10, 2340);
    sim = std::make_unique<devsim::Simulator>(dev);
    std::string err;
    ASSERT_TRUE(sim->startTcp(t4kvrtest::freeLoopbackAddress(), devsim::kDevicePort, &err)) << err;
  }

  // The device writes of group 9 (cycles and motors) received so far.
  QStringList writes() const {
    QStringList out;
    for (const devsim::Device::JournalEntry& e : dev->journal())
      if ((e.cmd & 0xFFF00000u) == 0x00900000u)
        out << QStringLiteral("%1=%2").arg(e.cmd, 8, 16, QLatin1Char('0')).arg(e.value, 0, 16);
    return out;
  }
  bool received(const QString& write) const { return writes().contains(write); }
  int count(const QString& write) const { return writes().count(write); }

  std::shared_ptr<devsim::Device> dev;
  std::unique_ptr<devsim::Simulator> sim;
  BoxAnswerer boxes;
};

// The pages on the server client interface, connected to the device.
class DashDevice : public SimulatedDevice {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startDevice());
    ASSERT_EQ(r7zzServerI_Init(), 0u);
    ASSERT_EQ(r7zzServerI_Start(R7ZZ_TIM_CLIENT_MMTIMER_PERIOD_MS, R7ZZ_TIM_CLIENT_TICK_PERIOD_MS), 0u);
    R7ZZProt_LnkDescrT link{};
    link.eType = R7ZZPROT_LNK_ETHERNET;
    const QStringList parts = QString::fromStdString(sim->address()).split(QLatin1Char('.'));
    ASSERT_EQ(parts.size(), 4);
    for (int i = 0; i < 4; ++i) link.sAddr[i] = static_cast<std::uint8_t>(parts[i].toUInt());
    ASSERT_EQ(r7zzServerI_LinkOpen(&link), 0u);
    ASSERT_EQ(r7zzServerI_LinkMode(R7ZZ_LNKMODE_OPERATIVE, R7ZZ_TMO_LINK_MODE_MS), 0u);
    ASSERT_TRUE(waitFor([] { return r7zzServerI_DevStateGet(0) == 12; }));
    dev->clearJournal();
  }
  void TearDown() override {
    page.reset();
    while (r7zzServerI_LocalCountGet() != 0) r7zzServerI_Stop(true, true);
    if (sim) sim->stop();
  }

  // A page as the controller makes it: by class name, with its form.
  template <typename P>
  P* open(const char* cls, const char* form) {
    page.reset(r7ktDashboardMake(QLatin1String(cls), r7ktDashArgs{}));
    EXPECT_NE(page, nullptr);
    if (page == nullptr) return nullptr;
    EXPECT_EQ(page->setDashboard(formPath(form), false), DashboardViewer::load_ok);
    return qobject_cast<P*>(page.get());
  }

  std::unique_ptr<DashboardViewer> page;
};

TEST_F(DashDevice, ManualBalancingStartsJogsAndStops) {
  auto* balm = open<r7ktDashBalm>("r7ktDashBalm", "wb_balm.ui");
  ASSERT_NE(balm, nullptr);
  EXPECT_TRUE(balm->isRunning());
  EXPECT_TRUE(boxes.boxes().isEmpty());
  ASSERT_TRUE(waitFor([this] { return received("00910004=0"); }));
  EXPECT_EQ(dev->runningCycle(), 4u);

  // Jog motor 1 forward at speed 2, then let go.
  MotorCtrl* ctrl = qobject_cast<mwMotorCtrl*>(balm->pageWidget("MotorCtrl"))->motorCtrl();
  ctrl->setSpeed(2);
  emit ctrl->button("M1Plus")->pressed();
  ASSERT_TRUE(waitFor([this] { return received("00910000=5"); }));
  EXPECT_EQ(dev->motorWord(), 5u);
  emit ctrl->button("M1Plus")->released();
  ASSERT_TRUE(waitFor([this] { return received("00910000=0"); }));
  EXPECT_EQ(dev->motorWord(), 0u);

  // The page shows the device's values.
  ASSERT_TRUE(waitFor([balm] {
    return qobject_cast<mwAdvValue*>(balm->pageWidget("RpmValue"))->advValue()->valueText() == "1800";
  }));

  balm->leaveDash();
  ASSERT_TRUE(waitFor([this] { return received("00900004=0"); }));
  EXPECT_EQ(dev->runningCycle(), 0u);
  EXPECT_EQ(writes(), (QStringList{"00910004=0", "00910000=5", "00910000=0", "00900004=0"}));
}

TEST_F(DashDevice, AutomaticRunEndedByTheDeviceReturnsToStartWithOneStop) {
  auto* bala = open<r7ktDashBala>("r7ktDashBala", "wb_bala.ui");
  ASSERT_NE(bala, nullptr);
  QvxButton* button = qobject_cast<mwQvxButton*>(bala->pageWidget("StartStop"))->button();
  EXPECT_TRUE(writes().isEmpty());  // entering sends no cycle

  emit button->clicked();
  ASSERT_TRUE(waitFor([this] { return received("00910006=0"); }));
  ASSERT_TRUE(waitFor([button] { return button->status() == 1 && button->offText() == "ST_STOP"; }));

  // The device completes the cycle.
  dev->setCycle(6, {0, {3}});
  ASSERT_TRUE(waitFor([button, bala] { return button->status() == 0 && bala->isCycleIdle(); }));
  EXPECT_EQ(button->shownText(), "ST_START");
  // A few more refreshes: the stop is not repeated once the device stopped.
  waitFor([] { return false; }, 600);
  EXPECT_EQ(count("00900006=0"), 1);
  EXPECT_EQ(dev->runningCycle(), 0u);
  EXPECT_TRUE(boxes.boxes().isEmpty());

  bala->leaveDash();
  waitFor([] { return false; }, 200);
  EXPECT_EQ(count("00900006=0"), 1);
}

TEST_F(DashDevice, SurveillanceShowsTheVibrationAndTheLimitsOfTheActiveSet) {
  auto* surv = open<r7ktDashSurv>("r7ktDashSurv", "wb_surv.ui");
  ASSERT_NE(surv, nullptr);
  auto* vib = qobject_cast<mwAdvValue*>(surv->pageWidget("VibValue"));
  BargraphWithMarkers* bar = qobject_cast<mwBargraphWithMarkers*>(surv->pageWidget("VibBargraph"))->bargraph();
  ASSERT_TRUE(waitFor([vib] { return vib->advValue()->valueText() == "2.34"; }));
  EXPECT_EQ(vib->advValue()->statusValue(), 1);
  EXPECT_DOUBLE_EQ(bar->value(), 2.34);
  EXPECT_DOUBLE_EQ(bar->markerValue("L1"), 1.5);
  EXPECT_DOUBLE_EQ(bar->markerValue("L2"), 4.5);
  EXPECT_DOUBLE_EQ(bar->scaleMax(), 6.0);
  // The device's vibration changes: the page follows.
  dev->setMeasured(3, 0x20, 3100);
  ASSERT_TRUE(waitFor([vib] { return vib->advValue()->valueText() == "3.10"; }));
  EXPECT_EQ(vib->advValue()->statusValue(), 2);
  surv->leaveDash();
  EXPECT_TRUE(writes().isEmpty());  // no cycle, no motor command
}

// The controller's way: the dashboards list of a connected controller, a
// row chosen, the page left with Home.
class DashController : public SimulatedDevice {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startDevice());
    QFile::remove(settingsFilePath());
    userLevelReset();
    stack = new guMainStack;
    d = new r7ktDirector(stack, "T4kVRTool", QPixmap(), "t4kvrtool");
    d->dashboardsFolder = QString::fromStdString(t4kvrtest::programDir()) + QStringLiteral("/dashb");
    {
      SettingsXml settings(settingsFilePath());
      settings.setValue("link/connMode", 1);
      settings.setValue("link/communicationIpAddr", QString::fromStdString(sim->address()));
    }
    d->ConnectDeviceOperative();
    ASSERT_TRUE(d->connected);
    dev->clearJournal();
  }
  void TearDown() override {
    if (d != nullptr && d->connected) d->ConnectDeviceOperative();
    delete stack;
    while (r7zzServerI_LocalCountGet() != 0) r7zzServerI_Stop(true, true);
    if (sim) sim->stop();
  }
  // Chooses the row of the dashboard class in the dashboards list.
  void choose(const char* cls) {
    d->Dashboards();
    int row = -1;
    for (int i = 0; i < d->dashboardEntries.size(); ++i)
      if (d->dashboardEntries[i].className == QLatin1String(cls)) row = i;
    ASSERT_GE(row, 0) << cls;
    d->selDashByIdx(d->dashboardsList->progLayout()->viewPtr()->model()->index(row, 0));
  }

  guMainStack* stack = nullptr;
  r7ktDirector* d = nullptr;
};

TEST_F(DashController, ManualBalancingOpenedFromTheMenuRunsUntilLeft) {
  ASSERT_NO_FATAL_FAILURE(choose("r7ktDashBalm"));
  QPointer<QWidget> shown = d->currentPage();
  ASSERT_NE(qobject_cast<r7ktDashBalm*>(shown.data()), nullptr);
  EXPECT_TRUE(boxes.boxes().isEmpty());
  ASSERT_TRUE(waitFor([this] { return received("00910004=0"); }));
  // Shown and entered again by the controller: one start only.
  EXPECT_EQ(count("00910004=0"), 1);

  d->Home();
  ASSERT_TRUE(waitFor([this] { return received("00900004=0"); }));
  EXPECT_EQ(writes(), (QStringList{"00910004=0", "00900004=0"}));
  // The page goes when left.
  ASSERT_TRUE(waitFor([&shown] { return shown.isNull(); }));
}

TEST_F(DashController, SurveillanceOpensOutsideManualModeAndOthersDoNot) {
  dev->setDeviceState(11);
  ASSERT_TRUE(waitFor([] { return r7zzServerI_DevStateGet(0) == 11; }));
  ASSERT_NO_FATAL_FAILURE(choose("r7ktDashSurv"));
  EXPECT_NE(qobject_cast<r7ktDashSurv*>(d->currentPage()), nullptr);
  d->Home();
  QWidget* home = d->currentPage();
  // The automatic balancing page needs manual mode: its row opens nothing.
  ASSERT_NO_FATAL_FAILURE(choose("r7ktDashBala"));
  EXPECT_EQ(qobject_cast<r7ktDashBala*>(d->currentPage()), nullptr);
  EXPECT_NE(d->currentPage(), home);  // still the dashboards list
  EXPECT_TRUE(writes().isEmpty());
}

}  // namespace

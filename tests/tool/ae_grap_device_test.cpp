// The AE scope dashboard against the real server and the simulated device:
// the device's gap and crash sample rings reach the scope's traces, the
// maxima and the current values, which show no value once the samples stop;
// a threshold changed on a selector reaches the device once, after the
// store delay; a time base chosen on the list goes out at the next entry;
// leaving stops the noise-measuring cycle in manual mode only.
#include <QHash>
#include <QStandardItemModel>
#include <QToolButton>
#include <algorithm>
#include <memory>

#include "ae_device.h"
#include "clickabledynamiclabel.h"
#include "guscope.h"
#include "mwadvvalue.h"
#include "mwselector.h"
#include "qvxmessagebox.h"
#include "r7ktdashgrap.h"
#include "r7zzsettings.h"
#include "settingsxml.h"

using namespace aetest;

namespace {

constexpr std::uint32_t kNoiseStart = 0x00910007;
constexpr std::uint32_t kNoiseStop = 0x00900007;
constexpr std::uint32_t kDecimation = 0x00000004;

class GrapOnDevice : public AeDeviceFixture {
 protected:
  // The page with its form loaded and started.
  std::unique_ptr<r7ktDashGrap> open() {
    auto page = std::make_unique<r7ktDashGrap>(0, nullptr);
    EXPECT_EQ(page->setDashboard(formPath("wb_grap.ui"), false), DashboardViewer::load_ok);
    return page;
  }
  template <typename W>
  static W* widget(r7ktDashGrap& p, const char* name) {
    return qobject_cast<W*>(p.pageWidget(QString::fromLatin1(name)));
  }
  static QString shown(r7ktDashGrap& p, const char* name) {
    mwAdvValue* w = widget<mwAdvValue>(p, name);
    return w ? w->advValue()->valueText() : QStringLiteral("<none>");
  }
  static QString selectorText(r7ktDashGrap& p, const char* name) {
    mwSelector* w = widget<mwSelector>(p, name);
    return w ? w->selector()->text() : QStringLiteral("<none>");
  }
};

TEST_F(GrapOnDevice, SamplesOfTheDeviceReachTracesMaximaAndValuesUntilTheyStop) {
  // A ramp in both rings: gap pair k = (k, k + 0.5), crash pair k = (2k, 2k + 0.9),
  // fed in pieces the server's rings hold whole.
  constexpr int kPairs = 100;
  constexpr int kPiece = 25;
  int fed = 0;
  auto feed = [&] {
    std::vector<devsim::Device::ScopePair> gap, crash;
    for (int k = fed; k < fed + kPiece; ++k) {
      gap.emplace_back(1000u * k, 1000u * k + 500u);
      crash.emplace_back(2000u * k, 2000u * k + 900u);
    }
    dev->queueScope(9, gap);
    dev->queueScope(10, crash);
    fed += kPiece;
  };
  feed();
  connect();
  auto page = open();
  ASSERT_TRUE(page->isRunning());
  EXPECT_EQ(journalOf(kNoiseStart).size(), 1u);
  Scope* scope = widget<GuScope>(*page, "Grap")->scope();
  for (;;) {
    ASSERT_TRUE(waitFor([&] { return scope->traceValues(0).size() == 2 * fed; }))
        << scope->traceValues(0).size() << " points for " << fed << " pairs";
    if (fed == kPairs) break;
    feed();
  }
  EXPECT_EQ(shown(*page, "GapValueMax"), "99.5");
  EXPECT_EQ(shown(*page, "CrashValueMax"), "198.9");
  EXPECT_EQ(page->gapMaximum(), 99500);
  EXPECT_EQ(page->crashMaximum(), 198900);

  // The traces hold every pair in order, second word then first word, in
  // the shown unit.
  const QVector<double> g = scope->traceValues(0);
  const QVector<double> c = scope->traceValues(1);
  ASSERT_EQ(c.size(), g.size());
  for (int k = 0; k < kPairs; ++k) {
    EXPECT_EQ(g[2 * k], k + 0.5) << "pair " << k;
    EXPECT_EQ(g[2 * k + 1], k) << "pair " << k;
    EXPECT_DOUBLE_EQ(c[2 * k], 2 * k + 0.9) << "pair " << k;
    EXPECT_EQ(c[2 * k + 1], 2 * k) << "pair " << k;
  }

  // The rings run dry: no current value, the maxima stay.
  ASSERT_TRUE(waitFor([&] { return shown(*page, "GapValue") == QLatin1String(" INV "); }));
  EXPECT_EQ(shown(*page, "CrashValue"), " INV ");
  EXPECT_EQ(shown(*page, "GapValueMax"), "99.5");

  page->leaveDash();
  EXPECT_EQ(journalOf(kNoiseStop).size(), 1u);
}

// A live device, as the demo's, feeds both rings with its moving gap and
// crash: each trace moves within its value's range, the crash one too (not
// a block standing at 10.0).
TEST_F(GrapOnDevice, ALiveDevicesTracesFollowItsMovingGapAndCrash) {
  dev->setLive(true);
  connect();
  auto page = open();
  ASSERT_TRUE(page->isRunning());
  Scope* scope = widget<GuScope>(*page, "Grap")->scope();
  ASSERT_TRUE(waitFor([&] { return scope->traceValues(1).size() >= 40; })) << scope->traceValues(1).size();
  struct Trace {
    int index;
    double lo, hi;  // the live wave's range
  } traces[] = {{0, 4.0, 46.0}, {1, 2.0, 9.0}};
  for (const Trace& t : traces) {
    const QVector<double> v = scope->traceValues(t.index);
    ASSERT_FALSE(v.isEmpty());
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    EXPECT_GE(*lo, t.lo - 0.1) << "trace " << t.index;
    EXPECT_LE(*hi, t.hi + 0.1) << "trace " << t.index;
    EXPECT_GT(*hi, *lo) << "trace " << t.index << " stands still";
  }
  EXPECT_GE(page->crashMaximum(), 2000);
  EXPECT_LE(page->crashMaximum(), 9100);
  page->leaveDash();
}

TEST_F(GrapOnDevice, AThresholdChangeReachesTheDeviceOnceAfterTheStoreDelay) {
  connect();
  auto page = open();
  ASSERT_EQ(selectorText(*page, "GapThreshold"), "20.0");  // the device's default
  const std::uint32_t write = writeWord("Control_X[9][0]");
  ASSERT_NE(write, 0u);

  // Two presses of the right arrow: each writes the client copy.
  Selector* s = widget<mwSelector>(*page, "GapThreshold")->selector();
  s->stepRight();
  s->stepRight();
  EXPECT_EQ(selectorText(*page, "GapThreshold"), "20.2");
  EXPECT_TRUE(page->storePending());
  // A few refreshes within the delay store nothing.
  waitFor([] { return false; }, 600);
  EXPECT_TRUE(journalOf(write).empty());
  EXPECT_EQ(dev->field("Control_X[9][0]", 0).value_or(0), 20000u);

  clock.offsetMs += 5000;
  ASSERT_TRUE(waitFor([&] { return !journalOf(write).empty(); }));
  waitFor([] { return false; }, 600);
  const auto writes = journalOf(write);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].value, 20200u);
  EXPECT_EQ(dev->field("Control_X[9][0]", 0).value_or(0), 20200u);
  EXPECT_FALSE(page->storePending());
  // The refresh shows the set's threshold as the device has it now.
  EXPECT_EQ(selectorText(*page, "GapThreshold"), "20.2");
  page->leaveDash();
}

TEST_F(GrapOnDevice, LeavingBeforeTheDelayStoresTheChange) {
  connect();
  auto page = open();
  widget<mwSelector>(*page, "CrashThreshold")->selector()->stepLeft();
  page->leaveDash();
  const std::uint32_t write = writeWord("Control_X[10][0]");
  ASSERT_TRUE(waitFor([&] { return !journalOf(write).empty(); }));
  EXPECT_EQ(journalOf(write)[0].value, 49900u);
}

TEST_F(GrapOnDevice, ATimeBaseChosenOnTheListGoesOutAtTheNextEntry) {
  {
    SettingsXml settings(settingsFilePath());
    settings.setValue(QStringLiteral("grap/tbaseAE1"), 1);
  }
  connect();
  auto page = open();
  ASSERT_TRUE(waitFor([&] { return !journalOf(kDecimation).empty(); }));
  EXPECT_EQ(journalOf(kDecimation).back().value, 4u);
  GuScope* scope = widget<GuScope>(*page, "Grap");
  EXPECT_EQ(scope->scopeLabel(), "ST_TIMEBASE 0.200 s/div");

  QStandardItemModel list(5, 1);
  page->TBaseListMenuChange(list.index(3, 0));
  EXPECT_EQ(SettingsXml(settingsFilePath()).value(QStringLiteral("grap/tbaseAE1")).toInt(), 3);
  waitFor([] { return false; }, 300);
  EXPECT_EQ(journalOf(kDecimation).size(), 1u) << "nothing sent on the choice itself";

  // The controller enters the page again when it is shown after the list.
  EXPECT_TRUE(page->enterDash());
  ASSERT_EQ(journalOf(kDecimation).size(), 2u);
  EXPECT_EQ(journalOf(kDecimation).back().value, 20u);
  EXPECT_EQ(scope->scopeLabel(), "ST_TIMEBASE 1.000 s/div");
  EXPECT_EQ(journalOf(kNoiseStart).size(), 1u) << "a running page starts no second cycle";
  page->leaveDash();
}

TEST_F(GrapOnDevice, OutsideManualModeNoCycleIsStartedOrStopped) {
  dev->setDeviceState(11);
  connect();
  auto page = open();
  EXPECT_TRUE(page->isRunning());
  EXPECT_FALSE(page->cycleActive());
  page->leaveDash();
  EXPECT_FALSE(page->isRunning());
  EXPECT_TRUE(journalOf(kNoiseStart).empty());
  EXPECT_TRUE(journalOf(kNoiseStop).empty());
}

TEST_F(GrapOnDevice, TheCycleStartsOnceTheDeviceReachesManualMode) {
  dev->setDeviceState(11);
  connect();
  auto page = open();
  EXPECT_TRUE(journalOf(kNoiseStart).empty());
  dev->setDeviceState(12);
  ASSERT_TRUE(waitFor([&] { return !journalOf(kNoiseStart).empty(); }));
  EXPECT_TRUE(page->cycleActive());
  page->leaveDash();
  EXPECT_EQ(journalOf(kNoiseStop).size(), 1u);
}

TEST_F(GrapOnDevice, AfterARefusedRestartTheScopeStartsAgainFromItsRunButton) {
  // The rings give only what the test queues: without this, a refresh
  // before the queueing below would read the device's standing samples.
  dev->queueScope(9, {});
  dev->queueScope(10, {});
  dev->setDeviceState(11);
  connect();
  auto page = open();
  ASSERT_TRUE(page->isRunning());
  // Back in manual mode the device refuses the noise-measuring cycle.
  dev->setCycle(7, devsim::Device::CycleSpec{1, {1}});
  dev->setDeviceState(12);
  ASSERT_TRUE(waitFor([&] { return !QvxMessageBox::requests().isEmpty(); }));
  EXPECT_EQ(QvxMessageBox::requests()[0].text, "ST_NOISE_FAIL");
  GuScope* grap = widget<GuScope>(*page, "Grap");
  EXPECT_FALSE(page->isRunning());
  EXPECT_FALSE(grap->bRun);

  // Once the device takes the cycle again, the run button starts the scope:
  // the cycle runs and the samples come.
  dev->setCycle(7, devsim::Device::CycleSpec{0, {1}});
  const std::size_t starts = journalOf(kNoiseStart).size();
  grap->runButton()->click();
  EXPECT_TRUE(page->isRunning());
  EXPECT_TRUE(grap->bRun);
  EXPECT_EQ(journalOf(kNoiseStart).size(), starts + 1);
  const int before = grap->scope()->traceValues(0).size();
  dev->queueScope(9, {{1000u, 1500u}, {2000u, 2500u}});
  dev->queueScope(10, {{3000u, 3500u}, {4000u, 4500u}});
  ASSERT_TRUE(waitFor([&] { return grap->scope()->traceValues(0).size() == before + 4; }))
      << grap->scope()->traceValues(0).size() - before << " new points";
  EXPECT_EQ(grap->scope()->traceValues(0).mid(before), (QVector<double>{1.5, 1.0, 2.5, 2.0}));
  EXPECT_EQ(QvxMessageBox::requests().size(), 1);
  const std::size_t stops = journalOf(kNoiseStop).size();
  page->leaveDash();
  EXPECT_EQ(journalOf(kNoiseStop).size(), stops + 1);
}

}  // namespace

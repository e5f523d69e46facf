// Acoustic-emission page: the noise cycle by the device's data version and
// readiness (started when the device reaches manual mode, started again
// after it left and came back, a refused restart that freezes the page),
// the thresholds of the active set on the bargraphs, and the values'
// texts, bars and states.
#include <gtest/gtest.h>

#include "ae_support.h"
#include "bargraphwithmarkers.h"
#include "mwadvvalue.h"
#include "mwbargraphwithmarkers.h"
#include "r7ktdashae.h"
#include "widgetutils.h"

using namespace dashtest;
using aetest::noiseStart;
using aetest::noiseStop;
using aetest::selectSet;

namespace {

class DashAe : public ::testing::Test {
 protected:
  void SetUp() override {
    dev.stat[94] = 6;
    dev.setSetup(1);
    dev.setMeas(9, 0x12, 8400);
    dev.setMeas(10, 0x02, 36700);
    // Thresholds of sets 0 and 2.
    dev.setData(79, 0 << 16, 12500);
    dev.setData(80, 0 << 16, 31000);
    dev.setData(79, 2 << 16, 4000);
    dev.setData(80, 2 << 16, 60000);
    page = pageWithForm<r7ktDashAe>("wb_ae.ui");
  }
  mwAdvValue* value(const char* n) { return qobject_cast<mwAdvValue*>(page->pageWidget(n)); }
  BargraphWithMarkers* bar(const char* n) {
    return qobject_cast<mwBargraphWithMarkers*>(page->pageWidget(n))->bargraph();
  }
  void tick() { ASSERT_TRUE(QMetaObject::invokeMethod(page->pageTimer(), "timeout", Qt::DirectConnection)); }

  FakeDashDevice dev;
  BoxAnswerer boxes;
  std::unique_ptr<r7ktDashAe> page;
};

// From data version 3 on the cycle gets argument 2 and reports setup status
// 1; before it argument 0 and status 2.
TEST_F(DashAe, NoiseCycleByDataVersion) {
  struct Case {
    std::uint32_t version;
    std::uint32_t argument;
    std::uint32_t expected;
    std::uint32_t other;
  } cases[] = {{3, 2, 1, 2}, {6, 2, 1, 2}, {2, 0, 2, 1}, {0, 0, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    dev.stat[94] = c.version;
    for (bool accepted : {true, false}) {
      page = pageWithForm<r7ktDashAe>("wb_ae.ui");
      dev.clear();
      QvxMessageBox::clearRequests();
      dev.setSetupAfterStart([&c, accepted](std::uint32_t since) {
        return since < 30 ? 0u : accepted ? c.expected : c.other;
      });
      EXPECT_EQ(page->enterDash(), accepted);
      EXPECT_TRUE(page->isMeasuring());
      if (accepted) {
        EXPECT_EQ(dev.commandsOf(24), QStringList{noiseStart(c.argument)});
        EXPECT_TRUE(page->pageTimer()->isActive());
        EXPECT_TRUE(boxes.boxes().isEmpty());
        dev.clear();
        page->leaveDash();
        EXPECT_EQ(dev.commands(), QStringList{noiseStop(c.argument)});
      } else {
        EXPECT_EQ(dev.commandsOf(24), (QStringList{noiseStart(c.argument), noiseStop(c.argument)}));
        EXPECT_EQ(boxes.texts(), QStringList{"ST_NOISE_FAIL"});
        EXPECT_FALSE(page->pageTimer()->isActive());
        EXPECT_FALSE(page->isRunning());
      }
    }
  }
}

TEST_F(DashAe, TheCycleFollowsTheDevicesReadiness) {
  dev.setState(11);
  ASSERT_TRUE(page->enterDash());  // bound and running, nothing started
  EXPECT_TRUE(page->pageTimer()->isActive());
  EXPECT_FALSE(page->isMeasuring());
  EXPECT_TRUE(dev.commandsOf(24).isEmpty());
  tick();
  EXPECT_TRUE(dev.commandsOf(24).isEmpty());

  // Ready: the next tick starts the cycle.
  dev.setState(12);
  tick();
  EXPECT_EQ(dev.commandsOf(24), QStringList{noiseStart(2)});
  EXPECT_TRUE(page->isMeasuring());
  tick();
  EXPECT_EQ(dev.commandsOf(24).size(), 1);

  // The device drops out of manual mode and comes back: started again.
  dev.setState(11);
  tick();
  EXPECT_FALSE(page->isMeasuring());
  dev.setState(12);
  tick();
  EXPECT_EQ(dev.commandsOf(24), (QStringList{noiseStart(2), noiseStart(2)}));

  // Left while not ready: no stop.
  dev.setState(11);
  dev.clear();
  page->leaveDash();
  EXPECT_TRUE(dev.commandsOf(24).isEmpty());
  EXPECT_FALSE(page->pageTimer()->isActive());
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

// A restart the device refuses shows the alarm once and freezes the page
// until it is left; an entry meanwhile changes nothing.
TEST_F(DashAe, ARefusedRestartFreezesThePage) {
  dev.setState(11);
  ASSERT_TRUE(page->enterDash());
  dev.setState(12);
  dev.commandResults[24] = 22;
  tick();
  EXPECT_EQ(boxes.texts(), QStringList{"ST_NOISE_FAIL"});
  EXPECT_FALSE(page->pageTimer()->isActive());
  EXPECT_TRUE(page->isRunning());
  dev.clear();
  EXPECT_TRUE(page->enterDash());
  EXPECT_TRUE(dev.sent.isEmpty());
  dev.commandResults[24] = 0;
  page->leaveDash();
  EXPECT_EQ(dev.commands(), QStringList{noiseStop(2)});
  // Entered again it starts anew.
  dev.clear();
  EXPECT_TRUE(page->enterDash());
  EXPECT_EQ(dev.commandsOf(24), QStringList{noiseStart(2)});
  EXPECT_TRUE(page->pageTimer()->isActive());
}

TEST_F(DashAe, BargraphsCarryTheThresholdsOfTheActiveSet) {
  ASSERT_TRUE(page->enterDash());
  EXPECT_EQ(page->shownSet(), 0);
  EXPECT_TRUE(dev.sent.contains(selectSet(0)));
  EXPECT_DOUBLE_EQ(bar("GapBargraph")->markerValue("G"), 12.5);
  EXPECT_DOUBLE_EQ(bar("GapBargraph")->scaleMax(), 20.0);
  EXPECT_DOUBLE_EQ(bar("GapBargraph")->scaleStep(), 4.0);
  EXPECT_DOUBLE_EQ(bar("CrashBargraph")->markerValue("C"), 31.0);
  EXPECT_DOUBLE_EQ(bar("CrashBargraph")->scaleMax(), 50.0);
  EXPECT_DOUBLE_EQ(bar("CrashBargraph")->scaleStep(), 10.0);
  EXPECT_EQ(bar("GapBargraph")->barColor(), QColor("#126699"));
  EXPECT_EQ(bar("CrashBargraph")->barColor(), QColor("#F39200"));

  // Same set: nothing is selected again.
  dev.clear();
  tick();
  EXPECT_TRUE(dev.commandsOf(16).isEmpty());

  // The device changes to set 2: selected, latched, markers moved.
  dev.setState(12, 2);
  dev.clear();
  tick();
  EXPECT_EQ(dev.sent.mid(0, 2), (QStringList{selectSet(2), "R19"}));
  EXPECT_DOUBLE_EQ(bar("GapBargraph")->markerValue("G"), 4.0);
  EXPECT_DOUBLE_EQ(bar("GapBargraph")->scaleMax(), 10.0);
  EXPECT_DOUBLE_EQ(bar("CrashBargraph")->markerValue("C"), 60.0);
  EXPECT_DOUBLE_EQ(bar("CrashBargraph")->scaleMax(), 100.0);
}

TEST_F(DashAe, ValuesTheirBarsAndStates) {
  ASSERT_TRUE(page->enterDash());
  struct Case {
    std::uint32_t status;
    std::int32_t raw;
    int deviceState;
    const char* text;
    double bar;
    int gapState, crashState;
  } cases[] = {
      {0x12, 8400, 12, "8.4", 8.4, 1, 1},
      {0x02, 8400, 12, "8.4", 8.4, 2, 3},
      {0x10, 8400, 12, "8.4", 8.4, 0, 0},   // not measured (bit 0x02 clear)
      {0x12, 8400, 11, "8.4", 8.4, 0, 0},   // device idle
      {0x02, 8400, 3, "8.4", 8.4, 2, 3},
      {0x02, 0, 12, "0.0", 0.0, 2, 3},
      {0x02, -1500, 12, "-1.5", 0.0, 2, 3},  // at or below 0: an empty bar
      {0x02, INT32_MIN, 12, " INV ", 0.0, 2, 3},
      {0x02, 0x7FFFFFFF, 12, "+OVR+", 0.0, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " state " + std::to_string(c.deviceState));
    dev.setMeas(9, c.status, c.raw);
    dev.setMeas(10, c.status, c.raw);
    dev.setState(c.deviceState);
    page->onTimerAe();
    EXPECT_EQ(value("GapValue")->advValue()->valueText(), c.text);
    EXPECT_EQ(value("CrashValue")->advValue()->valueText(), c.text);
    EXPECT_DOUBLE_EQ(bar("GapBargraph")->value(), c.bar);
    EXPECT_DOUBLE_EQ(bar("CrashBargraph")->value(), c.bar);
    EXPECT_EQ(value("GapValue")->advValue()->statusValue(), c.gapState);
    EXPECT_EQ(value("CrashValue")->advValue()->statusValue(), c.crashState);
  }
}

TEST_F(DashAe, UnitIconByTheGapUnit) {
  for (auto [unit, icon] : {std::pair<std::uint32_t, int>{9, 5}, {4, 12}, {0, 12}}) {
    dev.setData(63, 9 << 8, unit);
    page = pageWithForm<r7ktDashAe>("wb_ae.ui");
    ASSERT_TRUE(page->enterDash());
    for (const char* n : {"GapValue", "CrashValue"})
      EXPECT_EQ(value(n)->advValue()->unitIcon()->iconPath(), WidgetUtils::getUnitIconPath(icon, 0, 0)) << unit;
    EXPECT_FALSE(qobject_cast<mwBargraphWithMarkers*>(page->pageWidget("GapBargraph"))->isLabelVisible());
  }
}

}  // namespace

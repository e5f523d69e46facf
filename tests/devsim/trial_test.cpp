// The trial-weight procedure of the simulated device: a run of a trial step
// fills that trial's results, a reset clears from its trial on, a refused
// run changes no result and raises the warning with its reason, and the
// settings that change all this as control lines.
#include <gtest/gtest.h>

#include <string>

#include "devsimdevice.h"
#include "devsimoptions.h"
#include "modelask.h"

using namespace devsim;
using devsimtest::ask;

namespace {

constexpr uint32_t kNotDone = 0x80000000u;

// Results of trial c as the server's read chain reads them.
Device::TrialResult read(Device& d, unsigned c) {
  const uint32_t t = c << 16;
  return {ask(d, 0x0090000B + t).value, ask(d, 0x0090000C + t).value, ask(d, 0x0090000D + t).value,
          ask(d, 0x0090000E + t).value, ask(d, 0x0090000F + t).value, ask(d, 0x00900010 + t).value,
          ask(d, 0x00900011 + t).value};
}

std::string text(const Device::TrialResult& r) {
  return std::to_string(r.rpm) + ":" + std::to_string(r.balMass) + ":" + std::to_string(static_cast<int32_t>(r.balPos)) +
         ":" + std::to_string(r.refAngle0) + ":" + std::to_string(r.refAngle1) + ":" + std::to_string(r.outAngle0) +
         ":" + std::to_string(r.outAngle1);
}

TEST(DevsimTrial, RunsFillTheirTrialAndTheFirstTwoKeepTheTableAngles) {
  Device d;
  d.setField("WB2WeRefAnglTr[0][0]", 60000);
  d.setField("WB2WeRefAnglTr[1][0]", 300000);
  d.setTrialPlan(0, {1500000, 3456, static_cast<uint32_t>(-45000), 1, 2, 95000, 215000});
  d.setTrialPlan(2, {1400000, 640, 98700, 87500, 207300, 84200, 203100});
  for (unsigned c = 0; c < 6; ++c) EXPECT_EQ(read(d, c).rpm, kNotDone) << c;

  EXPECT_EQ(ask(d, 0x0090000A).value, 3u);  // step 0 run: done
  EXPECT_EQ(text(read(d, 0)), "1500000:3456:-45000:60000:300000:95000:215000");
  EXPECT_EQ(read(d, 1).rpm, kNotDone);
  EXPECT_EQ(ask(d, 0x0092000A).value, 3u);
  EXPECT_EQ(text(read(d, 2)), "1400000:640:98700:87500:207300:84200:203100");
  // The same step again gives the same trial its results again.
  d.setTrialPlan(2, {1400000, 600, 98700, 87500, 207300, 84000, 203000});
  ask(d, 0x0092000A);
  EXPECT_EQ(read(d, 2).balMass, 600u);
  EXPECT_EQ(d.field("Warnings"), 0u);
}

TEST(DevsimTrial, ResetClearsFromItsTrialOnAndKeepsTheTable) {
  Device d;
  d.setField("WB2WeRefAnglTr[0][1]", 60000);
  for (uint32_t w : {0x0090000Au, 0x0091000Au, 0x0092000Au, 0x0093000Au, 0x0095000Au}) ask(d, w);
  ask(d, 0x00950009);  // clears trial 5 only
  EXPECT_EQ(read(d, 5).rpm, kNotDone);
  EXPECT_NE(read(d, 3).rpm, kNotDone);
  EXPECT_EQ(ask(d, 0x00900009).value, 3u);  // the whole procedure
  for (unsigned c = 0; c < 6; ++c) {
    const Device::TrialResult r = read(d, c);
    EXPECT_EQ(r.rpm, kNotDone) << c;
    EXPECT_EQ(r.outAngle1, kNotDone) << c;
    EXPECT_EQ(r.refAngle0, c == 1 ? 60000u : c < 2 ? 0u : kNotDone) << c;
  }
}

TEST(DevsimTrial, RefusedRunsAndResetsChangeNothingAndGiveTheReason) {
  Device d;
  ask(d, 0x0090000A);
  d.setCycleEndCode(5);
  d.setTrialReason(0x8000);
  EXPECT_EQ(ask(d, 0x0091000A).value, 5u);
  EXPECT_EQ(read(d, 1).rpm, kNotDone);
  EXPECT_EQ(d.field("Warnings"), 0x8001u);
  EXPECT_EQ(ask(d, 0x00900009).value, 5u);
  EXPECT_NE(read(d, 0).rpm, kNotDone);  // the reset was refused too
}

TEST(DevsimTrial, StoresAndReferenceReadsOfTheProgrammingSet) {
  Device d;
  EXPECT_EQ(ask(d, 0x00920015, 1).value, 1u);
  EXPECT_EQ(d.trialStored(2), 1u);
  EXPECT_EQ(d.trialStoreCount(), 1u);
  // Reference angle read with no set named: the programming set's.
  d.setField("WB2We_Data__Tr[23][1]", 45000, 0);
  EXPECT_EQ(ask(d, 0x0091001A, 0).value, 45000u);
}

TEST(DevsimTrial, SettingsByNameAsControlLinesGiveThem) {
  Device d;
  struct Case {
    const char* name;
    const char* arg;
    bool ok;
  } cases[] = {
      {"trial", "1=1500000:2870:-45000:0:0:87500:207300", true},
      {"trial-result", "3=1200000:210:-12300:84200:203100:83900:202800", true},
      {"trial-reason", "0x40000", true},
      {"trial", "6=1:2:3:4:5:6:7", false},
      {"trial", "1=1:2:3", false},
      {"trial-result", "1=1:2:x:4:5:6:7", false},
      {"trial-clear", "9", false},
  };
  for (const Case& c : cases) {
    std::string err;
    EXPECT_TRUE(isDeviceOption(c.name)) << c.name;
    EXPECT_EQ(applyDeviceOption(d, c.name, c.arg, &err), c.ok) << c.name << " " << c.arg;
    EXPECT_EQ(err.empty(), c.ok) << c.name << " " << c.arg;
  }
  EXPECT_EQ(text(read(d, 3)), "1200000:210:-12300:84200:203100:83900:202800");
  ask(d, 0x0091000A);
  EXPECT_EQ(text(read(d, 1)), "1500000:2870:-45000:0:0:87500:207300");
  ASSERT_TRUE(applyDeviceOption(d, "trial-clear", "1"));
  EXPECT_EQ(read(d, 1).rpm, kNotDone);
  EXPECT_EQ(read(d, 3).rpm, kNotDone);
  d.setCycleEndCode(4);
  ask(d, 0x0090000A);
  EXPECT_EQ(d.field("Warnings"), 0x40001u);
}

}  // namespace

// Moving values of the demo's device: the measured items move within the
// ranges a dashboard expects, the extra items follow the running cycle, and
// switching off gives the values set by hand back.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>

#include "devsimdevice.h"
#include "devsimframe.h"
#include "devsimlive.h"
#include "devsimoptions.h"
#include "modelask.h"

namespace {

using devsim::Device;

int32_t value(const std::array<uint32_t, devsim::kLiveStatusWords>& w, std::size_t i) {
  return static_cast<int32_t>(w[i]);
}

TEST(DevsimLive, MeasuredItemsMoveWithinTheirRanges) {
  struct Range {
    const char* name;
    std::size_t word;
    int32_t lo, hi;     // thousandths
    int32_t minSwing;  // the least it moves over a minute
  };
  const Range ranges[] = {{"speed", 4, 1400000, 1600000, 50000},
                          {"acceleration", 6, 100, 700, 200},
                          {"load", 8, 30000, 65000, 15000},
                          {"vibration", 10, 200, 3800, 2000},
                          {"second vibration", 12, 200, 3200, 1500},
                          {"temperature", 14, 30000, 35000, 1000}};
  for (const Range& r : ranges) {
    int32_t lo = INT32_MAX, hi = INT32_MIN;
    for (int i = 0; i <= 240; ++i) {
      std::array<uint32_t, devsim::kLiveStatusWords> w{};
      devsim::liveStatus(i * 0.25, 0, w);
      EXPECT_EQ(w[2], 0x10u | 0x20u);
      lo = std::min(lo, value(w, r.word));
      hi = std::max(hi, value(w, r.word));
    }
    EXPECT_GE(lo, r.lo) << r.name;
    EXPECT_LE(hi, r.hi) << r.name;
    EXPECT_GE(hi - lo, r.minSwing) << r.name;
  }
}

// The vibration's status follows its limits as it rises and falls: the
// dashboards show green, orange and red in turn.
TEST(DevsimLive, VibrationStatusFollowsTheLimits) {
  std::set<uint32_t> seen;
  for (int i = 0; i <= 170; ++i) {
    std::array<uint32_t, devsim::kLiveStatusWords> w{};
    devsim::liveStatus(i * 0.1, 0, w);
    const double vib = value(w, 10) / 1000.0;
    const uint32_t expected = vib < 1.0 ? 0x10u : vib < 2.0 ? 0x20u : 0u;
    EXPECT_EQ(w[9], expected) << vib;
    EXPECT_EQ(w[3] & 0x02u, 0x02u);  // a valid speed
    seen.insert(w[9]);
  }
  EXPECT_EQ(seen, (std::set<uint32_t>{0u, 0x10u, 0x20u}));
}

TEST(DevsimLive, AcousticCyclesCarryGapAndCrash) {
  for (unsigned cycle : {7u, 8u}) {
    std::array<uint32_t, devsim::kLiveStatusWords> w{};
    devsim::liveStatus(1.0, cycle, w);
    EXPECT_EQ(w[2], 0x200u | 0x400u) << cycle;  // items 9 and 10
    EXPECT_GT(value(w, 12), 0) << cycle;
    EXPECT_GT(value(w, 14), 0) << cycle;
  }
  std::array<uint32_t, devsim::kLiveStatusWords> w{};
  devsim::liveStatus(1.0, 3, w);
  EXPECT_EQ(w[2], 0x10u | 0x20u);
}

// The demo's AE pages run cycle 7: its gap and crash are the moving ones,
// valid, not the values set by hand for a device that stands still.
TEST(DevsimLive, TheAcousticCycleOfALiveDeviceMeasuresMovingValues) {
  Device d;
  std::string error;
  ASSERT_TRUE(devsim::applyDeviceOption(d, "measure", "9=0x12:99000", &error)) << error;
  ASSERT_TRUE(devsim::applyDeviceOption(d, "measure", "10=0x12:98000", &error)) << error;
  ASSERT_TRUE(devsim::applyDeviceOption(d, "live", "on", &error)) << error;
  auto status = [&] { return devsimtest::askFull(d, devsim::kHeadStatus); };
  auto word = [](const devsim::AnswerContent& a, std::size_t i) { return devsim::getU32(&a.data[4 * i]); };
  devsimtest::ask(d, 0x00910007u, 0);  // cycle 7 started
  const devsim::AnswerContent a = status();
  EXPECT_EQ(word(a, 2), 0x200u | 0x400u);
  EXPECT_EQ(word(a, 11), 0x12u);
  EXPECT_EQ(word(a, 13), 0x12u);
  EXPECT_LT(word(a, 12), 50000u);  // the gap's wave, 4 .. 46
  EXPECT_LT(word(a, 14), 10000u);  // the crash's wave, 2 .. 9
  EXPECT_GT(word(a, 12), 0u);
  EXPECT_GT(word(a, 14), 0u);
  devsimtest::ask(d, 0x00900007u, 0);
  // Standing still again: the values set by hand.
  ASSERT_TRUE(devsim::applyDeviceOption(d, "live", "off", &error)) << error;
  devsimtest::ask(d, 0x00910007u, 0);
  EXPECT_EQ(word(status(), 12), 99000u);
  EXPECT_EQ(word(status(), 14), 98000u);
}

TEST(DevsimLive, TheSpectrumPeakWanders) {
  auto peakAt = [](double t) {
    std::array<uint16_t, devsim::kLiveSpectrumValues> v{};
    devsim::liveSpectrum(t, 0, v);
    return std::max_element(v.begin(), v.end()) - v.begin();
  };
  EXPECT_NE(peakAt(0.0), peakAt(3.0));
  for (double t : {0.0, 3.0, 6.0}) EXPECT_GE(peakAt(t), 20) << t;
}

TEST(DevsimLive, SwitchedOnAndOffAsADeviceSetting) {
  Device d;
  d.setMeasured(0, 0x12, 1);
  d.setMeasured(3, 0x12, 2);
  auto word = [&](std::size_t i) { return devsim::getU32(&devsimtest::askFull(d, devsim::kHeadStatus).data[4 * i]); };
  std::string error;
  ASSERT_TRUE(devsim::applyDeviceOption(d, "live", "on", &error)) << error;
  EXPECT_TRUE(d.live());
  EXPECT_GT(word(4), 1400000u);  // the speed, not the value set by hand
  ASSERT_TRUE(devsim::applyDeviceOption(d, "live", "off", &error)) << error;
  EXPECT_EQ(word(4), 1u);
  EXPECT_EQ(word(10), 2u);
  EXPECT_FALSE(devsim::applyDeviceOption(d, "live", "maybe", &error));
  EXPECT_FALSE(d.live());
}

}  // namespace

// Moving values of the demo's device: the measured items move within the
// ranges a dashboard expects, the extra items follow the running cycle, the
// acoustic-emission scope rings carry the gap and crash that move, and
// switching off gives the values set by hand back.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "devsimdevice.h"
#include "devsimframe.h"
#include "devsimlive.h"
#include "devsimoptions.h"
#include "modelask.h"
#include "testenv.h"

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

// The pairs of one scope answer of a ring, as (first word, second word).
using Pairs = std::vector<std::pair<int32_t, int32_t>>;

Pairs scopeAnswer(Device& d, unsigned ring) {
  const devsim::AnswerContent a = devsimtest::askFull(d, static_cast<uint16_t>(devsim::kHeadScope0 + 0x100 * ring));
  const uint32_t count = devsim::getU32(&a.data[0]) >> 16;
  Pairs out;
  for (uint32_t i = 0; i < count && i < devsim::kScopeMaxPairs; ++i)
    out.emplace_back(static_cast<int32_t>(devsim::getU32(&a.data[4 * (2 * i + 1)])),
                     static_cast<int32_t>(devsim::getU32(&a.data[4 * (2 * i + 2)])));
  return out;
}

// At least `least` pairs of a ring, from as many answers as the device
// needs to bring them.
Pairs scopePairs(Device& d, unsigned ring, std::size_t least) {
  Pairs all;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(t4kvrtest::scaledWaitMs(5000));
  while (all.size() < least && std::chrono::steady_clock::now() < end) {
    const Pairs p = scopeAnswer(d, ring);
    all.insert(all.end(), p.begin(), p.end());
    if (all.size() < least) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return all;
}

// The live waves' ranges, in thousandths: gap 4 .. 46, crash 2 .. 9.
constexpr int32_t kGapLo = 3900, kGapHi = 46100, kCrashLo = 1900, kCrashHi = 9100;

void expectWithin(const Pairs& pairs, int32_t lo, int32_t hi, const char* what) {
  ASSERT_GE(pairs.size(), 8u) << what;
  for (const auto& p : pairs) {
    EXPECT_LE(p.first, p.second) << what << ": a pair is the low and the high of its interval";
    EXPECT_GE(p.first, lo) << what;
    EXPECT_LE(p.second, hi) << what;
  }
}

// A scope pair is the low and the high of its interval of the same waves
// the status answers carry: the value at the interval's start lies within
// it; the pairs of several intervals are those of each in turn.
TEST(DevsimLive, ScopePairsFollowTheValuesOfTheStatusAnswers) {
  for (int i = 0; i <= 120; ++i) {
    const double t = i * 0.1;
    std::array<uint32_t, devsim::kLiveStatusWords> w{};
    devsim::liveStatus(t, 7, w);
    for (const auto& [ring, word] : {std::pair<unsigned, std::size_t>{9, 12}, {10, 14}}) {
      const auto pairs = devsim::liveScopePairs(ring, t, 0.01, 1);
      ASSERT_EQ(pairs.size(), 1u);
      EXPECT_LE(static_cast<int32_t>(pairs[0].first), value(w, word)) << ring << " at " << t;
      EXPECT_GE(static_cast<int32_t>(pairs[0].second), value(w, word)) << ring << " at " << t;
    }
  }
  const auto three = devsim::liveScopePairs(10, 2.0, 0.05, 3);
  ASSERT_EQ(three.size(), 3u);
  for (unsigned k = 0; k < 3; ++k) EXPECT_EQ(three[k], devsim::liveScopePairs(10, 2.0 + k * 0.05, 0.05, 1).at(0)) << k;
  EXPECT_TRUE(devsim::liveScopePairs(8, 0.0, 0.01, 4).empty());
}

// The AE scope rings of a live device carry its moving gap (ring 9) and
// crash (ring 10), as its status answers do: the AE graph draws what the
// AE page shows, not the fixed pairs of a device that stands still.
TEST(DevsimLive, TheAcousticScopeRingsCarryTheMovingGapAndCrash) {
  Device d;
  std::string error;
  ASSERT_TRUE(devsim::applyDeviceOption(d, "live", "on", &error)) << error;
  devsimtest::ask(d, 0x00910007u, 0);  // the AE cycle, as the AE graph starts it
  expectWithin(scopePairs(d, 9, 8), kGapLo, kGapHi, "gap");
  expectWithin(scopePairs(d, 10, 8), kCrashLo, kCrashHi, "crash");
  // A ring set by hand keeps what it was given.
  ASSERT_TRUE(devsim::applyDeviceOption(d, "scope-ramp", "10=20000:21000:500:2", &error)) << error;
  EXPECT_EQ(scopeAnswer(d, 10), (Pairs{{20000, 20250}, {20500, 20750}}));
  expectWithin(scopePairs(d, 9, 8), kGapLo, kGapHi, "gap beside a ring set by hand");
  // Standing still again: the fixed pairs (i, 1000 * ring + i).
  ASSERT_TRUE(devsim::applyDeviceOption(d, "live", "off", &error)) << error;
  EXPECT_EQ(scopeAnswer(d, 9), (Pairs{{0, 9000}, {1, 9001}, {2, 9002}, {3, 9003}}));
}

// The demo's device (scripts/demo-device.args) feeds both traces of the AE
// graph with the moving values.
TEST(DevsimLive, TheDemoDevicesAcousticRingsMove) {
  std::ifstream file(std::string(T4KVR_SOURCE_DIR) + "/scripts/demo-device.args");
  ASSERT_TRUE(file.good()) << "scripts/demo-device.args cannot be read";
  std::vector<std::string> words;
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
  }
  Device d;
  int applied = 0;
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    if (words[i].rfind("--", 0) != 0 || !devsim::isDeviceOption(words[i].substr(2))) continue;
    std::string error;
    ASSERT_TRUE(devsim::applyDeviceOption(d, words[i].substr(2), words[i + 1], &error)) << words[i] << ": " << error;
    ++applied;
  }
  ASSERT_GT(applied, 5);
  ASSERT_TRUE(d.live());
  devsimtest::ask(d, 0x00910007u, 0);
  expectWithin(scopePairs(d, 9, 8), kGapLo, kGapHi, "the demo's gap trace");
  expectWithin(scopePairs(d, 10, 8), kCrashLo, kCrashHi, "the demo's crash trace");
}

}  // namespace

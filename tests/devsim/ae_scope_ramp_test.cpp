// The simulated device's scope ramp: a sawtooth per ring that each scope
// answer continues, set from the command line or a control line, ended by a
// fixed or a streamed ring; and the settings it refuses.
#include <gtest/gtest.h>

#include <string>

#include "devsimdevice.h"
#include "devsimframe.h"
#include "devsimoptions.h"

namespace {

using devsim::Device;

// The ring's answer as (count, pairs).
struct Answer {
  // The number of pairs the answer announces, taken from the upper 16 bits of its first data word.
  std::uint32_t count = 0;
  std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
};

// Builds a scope request for the ring (kHeadScope0 plus 0x100 per ring), lets the device fill the
// answer, and decodes the count and pairs; at most kScopeMaxPairs pairs are read even when the
// count is larger.
Answer ask(Device& d, unsigned ring) {
  devsim::Request rq;
  rq.head = static_cast<std::uint16_t>(devsim::kHeadScope0 + 0x100 * ring);
  devsim::AnswerContent out;
  d.fillAnswerData(rq, out);
  Answer a;
  a.count = devsim::getU32(&out.data[0]) >> 16;
  // Pair i follows the count word: its two values sit in words 2i+1 and 2i+2.
  for (std::uint32_t i = 0; i < a.count && i < devsim::kScopeMaxPairs; ++i)
    a.pairs.emplace_back(static_cast<std::int32_t>(devsim::getU32(&out.data[4 * (2 * i + 1)])),
                         static_cast<std::int32_t>(devsim::getU32(&out.data[4 * (2 * i + 2)])));
  return a;
}

// With "9=0:1000:300:3" the expected starts run 0, 300, 600, then 900, then 0 again because 1200
// passes 1000; each pair's second value lies half a step (150) above its first, so the ramp's
// place is kept from one answer to the next.
TEST(DevsimScopeRamp, EachAnswerContinuesTheSawtooth) {
  Device d;
  std::string error;
  ASSERT_TRUE(devsim::applyDeviceOption(d, "scope-ramp", "9=0:1000:300:3", &error)) << error;
  Answer a = ask(d, 9);
  ASSERT_EQ(a.count, 3u);
  EXPECT_EQ(a.pairs, (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 150}, {300, 450}, {600, 750}}));
  a = ask(d, 9);
  EXPECT_EQ(a.pairs, (std::vector<std::pair<std::int32_t, std::int32_t>>{{900, 1050}, {0, 150}, {300, 450}}));
  // Other rings keep their fixed answer.
  EXPECT_EQ(ask(d, 10).count, 4u);
}

// With no pair count given, four pairs come back; the starts go -2000, -1500, -1000, and -500
// would pass -1000, so the fourth begins at -2000 again, with -1750 half a step (250) above it.
TEST(DevsimScopeRamp, NegativeValuesAndTheDefaultPairCount) {
  Device d;
  ASSERT_TRUE(devsim::applyDeviceOption(d, "scope-ramp", "10=-2000:-1000:500"));
  const Answer a = ask(d, 10);
  ASSERT_EQ(a.count, 4u);
  EXPECT_EQ(a.pairs.front(), std::make_pair(-2000, -1750));
  EXPECT_EQ(a.pairs.back(), std::make_pair(-2000, -1750)) << "-2000, -1500, -1000, then from the start";
}

// A fixed "scope" setting ends the ramp at once (0 pairs). A queued stream answer is given once,
// and afterwards the ring answers 0 pairs instead of going back to the ramp.
TEST(DevsimScopeRamp, AFixedOrStreamedRingEndsTheRamp) {
  Device d;
  ASSERT_TRUE(devsim::applyDeviceOption(d, "scope-ramp", "9=0:1000:100"));
  ASSERT_TRUE(devsim::applyDeviceOption(d, "scope", "9=0"));
  EXPECT_EQ(ask(d, 9).count, 0u);
  ASSERT_TRUE(devsim::applyDeviceOption(d, "scope-ramp", "9=0:1000:100"));
  d.queueScope(9, {{7, 8}});
  EXPECT_EQ(ask(d, 9).pairs, (std::vector<std::pair<std::int32_t, std::int32_t>>{{7, 8}}));
  EXPECT_EQ(ask(d, 9).count, 0u);
}

// Refused: ring 11 (9 and 10 are accepted), a start above the end, a step of 0, a pair count of 65
// or 0, too few or too many fields, no '=', and a ring or start that is not a number. Each error
// names the option, and ring 9 still gives its fixed four pairs afterwards.
TEST(DevsimScopeRamp, BadSettingsAreRefusedAndChangeNothing) {
  Device d;
  for (const char* bad : {"11=0:10:1", "9=10:0:1", "9=0:10:0", "9=0:10:1:65", "9=0:10:1:0", "9=0:10", "9", "x=0:1:1",
                          "9=0:10:1:2:3", "9=a:10:1"}) {
    std::string error;
    EXPECT_FALSE(devsim::applyDeviceOption(d, "scope-ramp", bad, &error)) << bad;
    EXPECT_NE(error.find("scope-ramp"), std::string::npos) << bad;
  }
  EXPECT_EQ(ask(d, 9).count, 4u);
  EXPECT_TRUE(devsim::isDeviceOption("scope-ramp"));
}

}  // namespace

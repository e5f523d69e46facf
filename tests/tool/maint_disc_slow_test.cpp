// The discovery's waits at their real length, as a device sees them: a scan
// of three answer phases of a second, and an unanswered configuration sent
// three times five seconds apart.
#include <gtest/gtest.h>

#include <chrono>

#include "ethdisc.h"
#include "maint_disc_support.h"
#include "testenv.h"

static const bool kNet = discnet::enter(discnet::Topology::Loopback);

namespace {

using Clock = std::chrono::steady_clock;

struct RealTime : ::testing::Test {
  void SetUp() override {
    if (!discnet::state().ok) GTEST_SKIP() << discnet::state().why;
    rig.setUp(100);
    disctest::Rig::loopbackOnly();
  }
  void TearDown() override { rig.tearDown(); }
  disctest::Rig rig;
};

TEST_F(RealTime, AScanTakesThreeAnswerPhasesOfASecond) {
  ASSERT_TRUE(rig.startLo({disctest::device("T4K0000001", "00:1a:2b:3c:4d:5e", "192.168.1.10")}));
  const auto start = Clock::now();
  EthDiscScanRun();
  const auto took = Clock::now() - start;
  EXPECT_EQ(EthDiscScanCopyCount(), 1);
  EXPECT_GE(took, std::chrono::milliseconds(3000));
  EXPECT_LT(took, std::chrono::milliseconds(3000 + t4kvrtest::loadSlackMs()));
  // The Scan messages open the phases, a second apart.
  const auto scans = disctest::received(rig.onLo, "QuorvexDiscoveryScan");
  ASSERT_EQ(scans.size(), 3u);
  EXPECT_GE(scans[1].timeMs - scans[0].timeMs, 990);
  EXPECT_GE(scans[2].timeMs - scans[1].timeMs, 990);
}

TEST_F(RealTime, AnUnansweredConfigurationIsSentThreeTimesFiveSecondsApart) {
  ASSERT_TRUE(rig.startLo({disctest::device("T4K0000001", "00:1a:2b:3c:4d:5e", "192.168.1.10")}));
  rig.onLo.setFault(0, devsim::DiscoveryFault::Silence);
  const std::uint8_t ip[4] = {192, 168, 1, 20}, mask[4] = {255, 255, 255, 0}, gw[4] = {192, 168, 1, 1};
  const auto start = Clock::now();
  EXPECT_EQ(EthDiscDeviceConfig("T4K0000001", 0, ip, mask, gw), ETHDISC_NOT_CONFIRMED);
  const auto took = Clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(15000));
  EXPECT_LT(took, std::chrono::milliseconds(15000 + t4kvrtest::loadSlackMs()));
  const auto sent = disctest::received(rig.onLo, "QuorvexDeviceConfig");
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_GE(sent[1].timeMs - sent[0].timeMs, 4990);
  EXPECT_GE(sent[2].timeMs - sent[1].timeMs, 4990);
}

}  // namespace

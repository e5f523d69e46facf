// Link modes and image requests through the real t4kvrserver, with the
// simulated device answering at once over loopback TCP: a download ends in
// a few milliseconds and nothing follows it, yet every download link mode
// reports its success; a download to a device of another hardware type
// reports its failure at once and writes nothing; uploads and the image
// requests are reported when their data is there.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "devsimdevice.h"
#include "devsimulator.h"
#include "r7zzserveri.h"
#include "srvtest.h"
#include "r7zztiming.h"
#include "testenv.h"

namespace {

using Clock = std::chrono::steady_clock;

long msSince(Clock::time_point t0) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
}

class Completion : public ::testing::Test {
 protected:
  void SetUp() override {
    dev_ = std::make_shared<devsim::Device>();
    dev_->setVersion("V1.7");
    dev_->setHwType(5);
    dev_->setSetExists(1, true);
    sim_ = std::make_unique<devsim::Simulator>(dev_);
    const std::string addr = t4kvrtest::freeLoopbackAddress();
    std::string err;
    ASSERT_TRUE(sim_->startTcp(addr, devsim::kDevicePort, &err)) << err;
    unsigned a, b, c, d;
    ASSERT_EQ(std::sscanf(addr.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d), 4);
    descr_ = R7ZZProt_LnkDescrT{R7ZZPROT_LNK_ETHERNET, 0,
                                {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b),
                                 static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(d)}};
    ASSERT_EQ(r7zzServerI_Start(R7ZZ_TIM_CLIENT_MMTIMER_PERIOD_MS, R7ZZ_TIM_CLIENT_TICK_PERIOD_MS), 0u);
    ASSERT_EQ(r7zzServerI_LinkOpen(&descr_), 0u);
  }
  void TearDown() override {
    while (r7zzServerI_LocalCountGet() != 0) r7zzServerI_Stop(true, true);
    if (sim_) sim_->stop();
  }

  std::uint32_t stat(std::int32_t item) {
    std::uint32_t v = 0xDEADBEEF;
    EXPECT_EQ(r7zzServerI_StatGet(item, &v), 0u) << "item " << item;
    return v;
  }
  // The hardware type of the client copy, as a parameter file's import
  // sets it (code 58 takes it from byte 0 of its second argument).
  void clientHwType(std::uint32_t type) { ASSERT_EQ(r7zzServerI_Command(58, 0, type, 0, 0), 0u); }

  std::shared_ptr<devsim::Device> dev_;
  std::unique_ptr<devsim::Simulator> sim_;
  R7ZZProt_LnkDescrT descr_{};
};

TEST_F(Completion, FiftyDownloadsInARowAllSucceed) {
  clientHwType(5);
  for (int i = 0; i < 50; ++i) {
    const std::uint64_t saves = dev_->saveCount();
    const auto t0 = Clock::now();
    ASSERT_EQ(r7zzServerI_LinkMode(R7ZZ_LNKMODE_DOWNLOAD, R7ZZ_TMO_LINK_MODE_MS), 0u) << "download " << i;
    EXPECT_LT(msSince(t0), static_cast<long>(R7ZZ_TMO_LINK_MODE_MS)) << "download " << i << " within its wait";
    EXPECT_GT(dev_->saveCount(), saves) << "download " << i << " ended with its save";
    EXPECT_EQ(stat(109), 1u) << "data available, as before";
  }
  EXPECT_EQ(dev_->factoryCount(), 50u);
}

TEST_F(Completion, DownloadToAnotherHardwareTypeFailsAtOnceAndWritesNothing) {
  clientHwType(17);
  dev_->clearJournal();
  const std::uint64_t factory = dev_->factoryCount(), saves = dev_->saveCount();
  const auto t0 = Clock::now();
  EXPECT_EQ(r7zzServerI_LinkMode(R7ZZ_LNKMODE_DOWNLOAD, R7ZZ_TMO_LINK_MODE_MS), 14u);
  EXPECT_LT(msSince(t0), static_cast<long>(R7ZZ_TMO_LINK_MODE_MS)) << "reported, not timed out";
  EXPECT_EQ(dev_->factoryCount(), factory);
  EXPECT_EQ(dev_->saveCount(), saves);
  for (const auto& j : dev_->journal()) ADD_FAILURE() << j.what << " 0x" << std::hex << j.cmd;
  // The right type: the same link downloads.
  clientHwType(5);
  EXPECT_EQ(r7zzServerI_LinkMode(R7ZZ_LNKMODE_DOWNLOAD, R7ZZ_TMO_LINK_MODE_MS), 0u);
  EXPECT_EQ(dev_->factoryCount(), factory + 1);
}

TEST_F(Completion, UploadsAndImageRequestsAreReportedWithTheirData) {
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(r7zzServerI_LinkMode(R7ZZ_LNKMODE_UPLOAD, R7ZZ_TMO_LINK_MODE_MS), 0u) << "upload " << i;
    ASSERT_EQ(r7zzServerI_Request(19), 0u);
    EXPECT_EQ(stat(60), 5u) << "hardware type";
    EXPECT_EQ(stat(92), *dev_->field("Sw____Vers[0]"));
  }
  ASSERT_EQ(r7zzServerI_LinkMode(R7ZZ_LNKMODE_OPERATIVE, R7ZZ_TMO_LINK_MODE_MS), 0u);
  ASSERT_EQ(r7zzServerI_Request(19), 0u);
  EXPECT_EQ(stat(94), 7u) << "protocol class of V1.7";
  // A second client's choice of the mode that already runs is answered at
  // once; a download cannot run beside it.
  EXPECT_EQ(r7zzServerI_LinkMode(R7ZZ_LNKMODE_OPERATIVE, R7ZZ_TMO_LINK_MODE_MS), 0u);
  const auto t0 = Clock::now();
  EXPECT_EQ(r7zzServerI_LinkMode(R7ZZ_LNKMODE_DOWNLOAD, R7ZZ_TMO_LINK_MODE_MS), 14u);
  EXPECT_LT(msSince(t0), static_cast<long>(R7ZZ_TMO_LINK_MODE_MS)) << "refused, not timed out";
  // Requests while the cyclic exchange runs.
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(r7zzServerI_Request(i % 2 == 0 ? 19 : 20), 0u) << i;
    EXPECT_TRUE(r7zzServerI_IsDataReady());
  }
}

// A long upload while a second client posts records that wait and
// complete (its own wait and keep-alives go on too): the upload's wait ends
// with its success, not with the time-out an unrelated record caused.
TEST_F(Completion, LongUploadWhileASecondClientPostsRecordsReportsItsSuccess) {
  srvtest::Child other(srvtest::programPath("client_helper"), {});
  ASSERT_EQ(other.cmd("start"), "0");
  // Slow answers make the upload long enough for many records to pass.
  sim_->setAnswerLatencyUs(15000);
  const R7ZZSrvCliCommU* comm = r7zzServerI_CommBlockGet();
  const std::uint32_t seq0 = comm->sBlk.uCmdSeqNext;
  other.send("burst 6000 28");
  // The other client's records are flowing before the upload is asked for.
  const auto t0 = Clock::now();
  while (comm->sBlk.uCmdSeqNext - seq0 < 5 && msSince(t0) < t4kvrtest::scaledWaitMs(10000)) usleep(1000);
  const std::uint32_t seq1 = comm->sBlk.uCmdSeqNext;
  EXPECT_EQ(r7zzServerI_LinkMode(R7ZZ_LNKMODE_UPLOAD, t4kvrtest::scaledWaitMs(30000)), 0u);
  const std::uint32_t passed = comm->sBlk.uCmdSeqNext - seq1;
  EXPECT_GT(passed, 20u) << "records of the other client taken during the upload";
  const std::string burst = other.readLine(t4kvrtest::scaledWaitMs(20000));
  unsigned n = 0, failed = 99;
  ASSERT_EQ(std::sscanf(burst.c_str(), "%u %u", &n, &failed), 2) << burst;
  EXPECT_EQ(failed, 0u) << "of " << n << " requests of the other client";
  EXPECT_EQ(other.cmd("stop"), "0");
}

}  // namespace

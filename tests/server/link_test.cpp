// A whole session of the real t4kvrserver with the simulated device, over
// loopback TCP and over a pseudo-terminal: link open, link mode, reads of
// the image and the status items, a parameter change stored on the device,
// cycle starts and their results, link close and stop.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "devsimdevice.h"
#include "devsimulator.h"
#include "r7zzserveri.h"
#include "r7zztiming.h"
#include "srvtest.h"
#include "testenv.h"

namespace {

using Clock = std::chrono::steady_clock;

enum class Transport { Tcp, Pty };

class LinkSession : public ::testing::TestWithParam<Transport> {
 protected:
  void SetUp() override {
    dev_ = std::make_shared<devsim::Device>();
    dev_->setVersion("V1.5");
    dev_->setHwType(5);
    dev_->setSetExists(1, true);
    dev_->setField("RpmDefault", 1500, 0);
    dev_->setField("RpmDefault", 2500, 1);
    sim_ = std::make_unique<devsim::Simulator>(dev_);
    std::string err;
    if (GetParam() == Transport::Tcp) {
      const std::string addr = t4kvrtest::freeLoopbackAddress();
      ASSERT_TRUE(sim_->startTcp(addr, devsim::kDevicePort, &err)) << err;
      unsigned a, b, c, d;
      ASSERT_EQ(std::sscanf(addr.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d), 4);
      descr_ = R7ZZProt_LnkDescrT{R7ZZPROT_LNK_ETHERNET, 0,
                                  {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b),
                                   static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(d)}};
    } else {
      ASSERT_TRUE(sim_->startPty(&err)) << err;
      const std::string link = t4kvrtest::tempDir() + "/com7";
      ASSERT_TRUE(sim_->setSlaveLink(link, &err)) << err;
      // The server started next inherits the port's place.
      setenv("T4KVR_COM7", link.c_str(), 1);
      descr_ = R7ZZProt_LnkDescrT{R7ZZPROT_LNK_SERIAL, 7, {0, 0, 0, 0}};
    }
    ASSERT_EQ(r7zzServerI_Start(16, 16), 0u);
    ASSERT_EQ(r7zzServerI_LinkOpen(&descr_), 0u);
  }

  void TearDown() override {
    while (r7zzServerI_LocalCountGet() != 0) r7zzServerI_Stop(true, true);
    if (sim_) sim_->stop();
  }

  std::uint32_t data(std::int32_t item, std::uint32_t idx, std::int32_t a3 = 0) {
    std::uint32_t v = 0xDEADBEEF;
    EXPECT_EQ(r7zzServerI_DataGet(item, idx, 0, a3, 0, &v), 0u) << "item " << item;
    return v;
  }
  std::uint32_t stat(std::int32_t item) {
    std::uint32_t v = 0xDEADBEEF;
    EXPECT_EQ(r7zzServerI_StatGet(item, &v), 0u) << "item " << item;
    return v;
  }

  std::shared_ptr<devsim::Device> dev_;
  std::unique_ptr<devsim::Simulator> sim_;
  R7ZZProt_LnkDescrT descr_{};
};

TEST_P(LinkSession, OpenShowsTheLinkAndTheUploadedImageEqualsTheDevice) {
  // Comm +328 names the link the server exchanges on.
  const R7ZZSrvCliCommU* comm = r7zzServerI_CommBlockGet();
  EXPECT_EQ(std::memcmp(&comm->sBlk.sLnkDescr, &descr_, sizeof(descr_)), 0);
  EXPECT_EQ(r7zzServerI_LinkWait(&descr_, 0), 0u);

  ASSERT_EQ(r7zzServerI_LinkMode(R7ZZ_LNKMODE_OPERATIVE, t4kvrtest::scaledWaitMs(10000)), 0u);
  // What the device was asked before the image was latched (the last few
  // answers may still be on their way into the server's copy).
  std::vector<devsim::Exchange> asked = sim_->lastExchanges();
  asked.resize(asked.size() > 3 ? asked.size() - 3 : 0);
  ASSERT_EQ(r7zzServerI_Request(19), 0u);

  EXPECT_EQ(stat(60), 5u) << "hardware type";
  EXPECT_EQ(stat(88), 8u) << "sets";
  EXPECT_EQ(stat(89), 25u) << "pins";
  EXPECT_EQ(stat(92), *dev_->field("Sw____Vers[0]"));
  EXPECT_EQ(stat(94), 5u) << "protocol class of V1.5";
  EXPECT_EQ(data(68, 0x00000000), 1500u) << "RpmDefault of set 0";
  EXPECT_EQ(data(68, 0x00010000), 2500u) << "RpmDefault of set 1";
  EXPECT_EQ(data(87, 0x00010000), 1u) << "set 1 exists";
  EXPECT_EQ(data(87, 0x00020000), 0u) << "set 2 does not";
  EXPECT_EQ(data(63, 0x0300), *dev_->field("MeasUnit[3]"));
  EXPECT_EQ(data(67, 0x0401), *dev_->field("BalAlgPar[1][4]"));
  EXPECT_EQ(data(65, 0x00010000), *dev_->field("AGonWheDir", 1));
  EXPECT_EQ(data(115, 0), 0u) << "no alarm";

  // Every field the device answered, as the image in the comm block holds it.
  const auto* img = reinterpret_cast<const std::uint8_t*>(&comm->sBlk.sImage);
  auto wasAsked = [&asked](const devsim::Device::UploadWord& w) {
    for (const auto& e : asked)
      if (e.cmd == w.cmd && e.value == w.requestValue) return true;
    return false;
  };
  int compared = 0;
  for (const auto& w : dev_->uploadWords()) {
    if (w.imageByte < 0 || !wasAsked(w)) continue;
    std::uint32_t v = 0;
    std::memcpy(&v, img + w.imageByte, static_cast<std::size_t>(w.width));
    EXPECT_EQ(v, w.imageValue) << w.field << " set " << w.set;
    ++compared;
  }
  EXPECT_GT(compared, 100);
}

TEST_P(LinkSession, ParameterExchangeAndStoreChangeTheDevice) {
  ASSERT_EQ(r7zzServerI_LinkMode(R7ZZ_LNKMODE_OPERATIVE, t4kvrtest::scaledWaitMs(10000)), 0u);
  const auto t0 = Clock::now();
  EXPECT_EQ(r7zzServerI_Command(36, 0, 1777, 0, 0), 0u);
  // A command that waited for its completion would time out: it is not sent
  // before the store.
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count(),
            static_cast<long>(R7ZZ_TMO_CMD_DONE_MS))
      << "an exchange returns once queued";
  EXPECT_EQ(dev_->field("RpmDefault", dev_->programmingSet()), 1500u) << "not sent before the store";
  dev_->clearJournal();
  ASSERT_EQ(r7zzServerI_Command(23, 0, 0, 0, 0), 0u);
  EXPECT_EQ(dev_->field("RpmDefault", dev_->programmingSet()), 1777u);
  bool write = false, save = false;
  for (const auto& j : dev_->journal()) {
    if (j.cmd == 0x00400001u && j.value == 1777u) write = true;
    if (j.cmd == 0x00200003u && j.value == 0u && write) save = true;
  }
  EXPECT_TRUE(write);
  EXPECT_TRUE(save) << "the store ends with the save";
  // A store with nothing to send completes at once.
  EXPECT_EQ(r7zzServerI_Command(23, 0, 0, 0, 0), 0u);
  ASSERT_EQ(r7zzServerI_Request(19), 0u);
  EXPECT_EQ(data(68, static_cast<std::uint32_t>(dev_->programmingSet()) << 16), 1777u);
}

TEST_P(LinkSession, CycleStartGivesTheDevicesResult) {
  ASSERT_EQ(r7zzServerI_LinkMode(R7ZZ_LNKMODE_OPERATIVE, t4kvrtest::scaledWaitMs(10000)), 0u);
  struct {
    std::uint32_t deviceResult;
    std::uint32_t expected;
  } cases[] = {{0, 0}, {1, 22}, {2, 14}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deviceResult);
    dev_->setCycle(1, devsim::Device::CycleSpec{c.deviceResult, {1, 2}});
    // Setup cycle, step 1, start (flag in the fourth argument).
    EXPECT_EQ(r7zzServerI_Command(24, 0x0100, 0, 0, 1), c.expected);
    // Stop it again.
    r7zzServerI_Command(24, 0x0100, 0, 0, 0);
  }
}

TEST_P(LinkSession, CloseTakesTheLinkDownAndStopEndsTheServer) {
  ASSERT_EQ(r7zzServerI_LinkMode(R7ZZ_LNKMODE_OPERATIVE, t4kvrtest::scaledWaitMs(10000)), 0u);
  const pid_t pid = static_cast<pid_t>(r7zzServerI_ServerPidGet());
  ASSERT_EQ(r7zzServerI_LinkClose(&descr_), 0u);
  const R7ZZSrvCliCommU* comm = r7zzServerI_CommBlockGet();
  const auto t0 = Clock::now();
  while (comm->sBlk.sLnkDescr.eType != 0 &&
         std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count() <
             t4kvrtest::scaledWaitMs(10000)) {
    r7zzServerI_KeepAlive();
    usleep(1000);
  }
  EXPECT_EQ(comm->sBlk.sLnkDescr.eType, 0);
  EXPECT_EQ(r7zzServerI_LinkWait(&descr_, 100), 8u);
  EXPECT_EQ(r7zzServerI_Stop(false, true), 0u);
  EXPECT_FALSE(srvtest::processAlive(pid));
  sim_->stop();
  EXPECT_TRUE(srvtest::waitNoIpcObjects(t4kvrtest::scaledWaitMs(2000)));
}

// A device that answers only with garbage (every checksum wrong) is a lost
// link, also for a client that latches the image before each read, on every
// such read; once the answers are good again the alarm word is the device's.
TEST_P(LinkSession, DeviceAnsweringGarbageIsLostAlsoForAClientThatLatchesBeforeReading) {
  ASSERT_EQ(r7zzServerI_LinkMode(R7ZZ_LNKMODE_OPERATIVE, t4kvrtest::scaledWaitMs(10000)), 0u);
  auto latchedAlarm = [this] {
    r7zzServerI_Request(19);  // may time out while the link is down; the read still counts
    return data(115, 0);
  };
  auto alarmBecomes = [&](bool bLost) {
    const auto t0 = Clock::now();
    while (std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count() < t4kvrtest::scaledWaitMs(10000)) {
      if ((latchedAlarm() == 0x0FFFFFFFu) == bLost) return true;
      usleep(2000);
    }
    return false;
  };
  ASSERT_TRUE(alarmBecomes(false));
  sim_->injectFault({devsim::FaultKind::BadChecksum, 0}, devsim::kFaultAlways);
  ASSERT_TRUE(alarmBecomes(true)) << "garbage reported as a lost link";
  // Once lost, it stays so for every latched read, not only for some.
  constexpr int kReads = 30;
  int lostReads = 0;
  for (int i = 0; i < kReads; ++i) lostReads += latchedAlarm() == 0x0FFFFFFFu;
  EXPECT_EQ(lostReads, kReads);
  sim_->clearFaults();
  EXPECT_TRUE(alarmBecomes(false));
}

// The device restarts under a connected client (TCP: it closes the
// connection and listens again a little later): the client sees the
// connection lost and the link no longer shown; an open of the same link
// connects anew instead of reporting success over the dead connection. A
// device that does not come back gives 9 (link open failed).
TEST_P(LinkSession, DeviceThatRestartsIsLostAndAnOpenOfTheSameLinkReconnects) {
  if (GetParam() != Transport::Tcp) GTEST_SKIP() << "a serial line has no connection to lose";
  ASSERT_EQ(r7zzServerI_LinkMode(R7ZZ_LNKMODE_OPERATIVE, t4kvrtest::scaledWaitMs(10000)), 0u);
  auto alarmIs = [this](bool bLost) {
    const auto t0 = Clock::now();
    while (std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count() < t4kvrtest::scaledWaitMs(10000)) {
      if ((data(115, 0) == 0x0FFFFFFFu) == bLost) return true;
      r7zzServerI_KeepAlive();
      usleep(2000);
    }
    return false;
  };
  ASSERT_TRUE(alarmIs(false));
  sim_->injectFault({devsim::FaultKind::Restart, 300}, 1);
  ASSERT_TRUE(alarmIs(true)) << "lost connection reported";
  EXPECT_EQ(r7zzServerI_LinkWait(&descr_, 0), 8u) << "a dead link is not shown";
  EXPECT_EQ(r7zzServerI_LinkOpen(&descr_), 0u);
  EXPECT_TRUE(sim_->waitForConnections(2, t4kvrtest::scaledWaitMs(5000)));
  EXPECT_TRUE(alarmIs(false)) << "the exchange goes on";

  // Gone for good.
  sim_->stop();
  ASSERT_TRUE(alarmIs(true));
  EXPECT_EQ(r7zzServerI_LinkOpen(&descr_), 9u);
  EXPECT_EQ(r7zzServerI_LinkWait(&descr_, 0), 8u);
}

INSTANTIATE_TEST_SUITE_P(Server, LinkSession, ::testing::Values(Transport::Tcp, Transport::Pty),
                         [](const ::testing::TestParamInfo<Transport>& i) {
                           return i.param == Transport::Tcp ? std::string("Tcp") : std::string("Pty");
                         });

}  // namespace

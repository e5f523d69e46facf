// A serial device that answers about 150 ms late on every telegram, later
// than one read time-out (118 ms for a status answer) but within the four
// reads a receive may make: the real t4kvrserver uploads its whole image
// and keeps the cyclic exchange going, without sending any request twice.
// (Slow: some hundred telegrams of 150 ms each.)
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "devsimdevice.h"
#include "devsimulator.h"
#include "r7zzserveri.h"
#include "r7zztiming.h"
#include "testenv.h"

namespace {

TEST(LateSerialDevice, UploadsAndExchangesWithEveryRequestSentOnce) {
  auto dev = std::make_shared<devsim::Device>();
  dev->setVersion("V1.5");
  dev->setHwType(5);
  devsim::Simulator sim(dev);
  std::string err;
  ASSERT_TRUE(sim.startPty(&err)) << err;
  const std::string link = t4kvrtest::tempDir() + "/com7";
  ASSERT_TRUE(sim.setSlaveLink(link, &err)) << err;
  setenv("T4KVR_COM7", link.c_str(), 1);
  sim.injectFault({devsim::FaultKind::Delay, 150}, devsim::kFaultAlways);

  const R7ZZProt_LnkDescrT d{R7ZZPROT_LNK_SERIAL, 7, {0, 0, 0, 0}};
  ASSERT_EQ(r7zzServerI_Start(16, 16), 0u);
  ASSERT_EQ(r7zzServerI_LinkOpen(&d), 0u);
  // Some 160 telegrams of a good 150 ms each: the upload's end is waited
  // for with a bound of its own, far beyond what it takes even on a loaded
  // machine (the connection control's 30 s would be a margin, not a state).
  ASSERT_EQ(r7zzServerI_LinkMode(R7ZZ_LNKMODE_OPERATIVE, 0), 0u);
  ASSERT_EQ(r7zzServerI_WaitDataAvail(t4kvrtest::scaledWaitMs(120000)), 0u) << "the upload ended";
  // Every request answered (but the one on its way, once the cyclic
  // exchange has begun): none was sent again after a read time-out.
  EXPECT_LE(sim.requestCount() - sim.answerCount(), 1u);
  ASSERT_EQ(r7zzServerI_Request(19), 0u);
  std::uint32_t v = 0;
  EXPECT_EQ(r7zzServerI_StatGet(60, &v), 0u);
  EXPECT_EQ(v, 5u) << "hardware type";

  // Cyclic exchange: twenty more telegrams, each answered, none sent twice.
  const std::uint64_t n0 = sim.requestCount();
  const auto t0 = std::chrono::steady_clock::now();
  while (sim.requestCount() < n0 + 20 &&
         std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(t4kvrtest::scaledWaitMs(30000))) {
    r7zzServerI_KeepAlive();
    usleep(10000);
  }
  EXPECT_GE(sim.requestCount(), n0 + 20);
  EXPECT_EQ(r7zzServerI_DataGet(115, 0, 0, 0, 0, &v), 0u);
  EXPECT_NE(v, 0x0FFFFFFFu) << "the link is not taken for lost";
  // Every request got its answer: the one on its way at most is missing.
  EXPECT_LE(sim.requestCount() - sim.answerCount(), 1u);

  EXPECT_EQ(r7zzServerI_LinkClose(&d), 0u);
  EXPECT_EQ(r7zzServerI_Stop(false, true), 0u);
  sim.stop();
  unsetenv("T4KVR_COM7");
}

}  // namespace

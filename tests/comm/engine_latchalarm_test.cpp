// The lost-link alarm and the client's latch: a reader that latches the
// image (request 19) or fetches it (20) before every read must see the
// alarm on every read while the link stays lost, not the device's last
// alarm word that the copy brings along.
//
// A client reads as soon as the server reports its copy done, and the
// server does so in the dispatcher, before the same tick's exchange. So the
// reader here reads between the two halves of the tick, where a real reader
// wakes while the exchange still waits for the device; reading only after
// the whole tick would see the alarm that the tick's failed exchange writes
// anew, whatever the copy brought.
#include "engine_fixture.h"

using namespace enginetest;

namespace {

class LatchAlarmTest : public EngineTest, public ::testing::WithParamInterface<bool> {
 protected:
  // One tick as the server runs it, with the reader between its halves:
  // the dispatcher takes the reader's request, the reader waits for its
  // ticket and reads the alarm word, then the exchange runs.
  std::uint32_t latchAndRead(std::uint32_t code) {
    const std::uint32_t ticket = postTicket(code);
    r7zzServerG_ServeClientCommands(comm.get());
    EXPECT_EQ(r7zzSrvCli_CommandState(comm.get(), ticket), R7ZZSRVCLI_CMD_DONE) << "request " << code;
    r7zzSrvCli_CommandRelease(comm.get(), ticket);
    std::uint32_t alarm = 0;
    if (r7zzSrvCli_LockShare()) {
      alarm = comm->sBlk.sImage.uAlarms;
      r7zzSrvCli_ReleaseShare();
    }
    exchangeResult = r7zzProtTxRxBody(&link);
    return alarm;
  }

  R7ZZProt_LnkDescrS link{};
  int exchangeResult = 0;
};

TEST_P(LatchAlarmTest, EveryLatchedReadShowsTheLostLinkUntilTheDeviceAnswersAgain) {
  link = connect(GetParam());
  ASSERT_GT(runMode(1), 0);
  {
    std::lock_guard<std::mutex> g(dev->lock());
    dev->store().sys[0x00300008] = 0x21;  // the device's alarm word
  }
  ASSERT_GT(tickUntil([&] { return comm->sBlk.sImage.uAlarms == 0x21u; }), 0);
  EXPECT_EQ(latchAndRead(19), 0x21u) << "a good link reads the device's alarm word";

  // Only garbage from now on: after the retries the link is lost.
  sim->injectFault({devsim::FaultKind::BadChecksum, 0}, devsim::kFaultAlways);
  ASSERT_GT(tickUntil([&] { return comm->sBlk.sImage.uAlarms == R7KTPROT_ALARM_LINK_LOST; }, 8), 0);

  // Many reads, each after its own latch or fetch, and every one sees it.
  constexpr int kReads = 40;
  int lostReads = 0, firstMissed = 0;
  std::uint32_t missedAlarm = 0;
  for (int i = 1; i <= kReads; ++i) {
    const std::uint32_t alarm = latchAndRead(i % 2 != 0 ? 19u : 20u);
    ASSERT_EQ(exchangeResult, R7KTPROT_RES_FRAME) << "read " << i;
    if (alarm == R7KTPROT_ALARM_LINK_LOST) {
      ++lostReads;
    } else if (firstMissed == 0) {
      firstMissed = i;
      missedAlarm = alarm;
    }
  }
  EXPECT_EQ(lostReads, kReads) << "read " << firstMissed << " showed the alarm word 0x" << std::hex << missedAlarm;

  // Good answers again: the first decoded answer gives the word back to the
  // device, and a latch then brings the device's word.
  sim->clearFaults();
  EXPECT_EQ(latchAndRead(19), R7KTPROT_ALARM_LINK_LOST) << "still lost until an answer is decoded";
  EXPECT_EQ(exchangeResult, 0);
  EXPECT_EQ(comm->sBlk.sImage.uAlarms, 0x21u);
  EXPECT_EQ(latchAndRead(19), 0x21u);
}

INSTANTIATE_TEST_SUITE_P(Media, LatchAlarmTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Tcp" : "Pty"; });

}  // namespace

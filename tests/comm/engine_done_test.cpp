// Command completion as a polling client sees it, with the device answering
// at once over loopback TCP: a command the device acknowledged is reported
// done and stays so; an earlier command's completion never counts for a
// later one; a command with nothing to send completes at once; the pairs a
// parameter exchange and a store send are exactly the changed fields.
#include <vector>

#include "engine_fixture.h"

using namespace enginetest;

namespace {

class DoneTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    dev->reset(1, "V1.7");
    connectTcp();
    ASSERT_GT(runMode(1), 0);
    post(19);
    tick();
    dev->clearRequests();
  }
  // Requests of the write groups the device received, in order.
  std::vector<Req> writes() const {
    std::vector<Req> out;
    for (const Req& r : dev->requests()) {
      const unsigned g = (r.cmd >> 20) & 0xFFu;
      if (g == 0x002 || g == 0x004 || g == 0x008 || g == 0x00B || r.cmd == 0x00F60000u || r.cmd == 0x00F80000u)
        out.push_back(r);
    }
    return out;
  }
};

}  // namespace

// The write a command queues goes in the telegram of the very tick that
// takes the command (queued pairs go before reads, chosen at send time), so
// the command is done on that tick.
TEST_F(DoneTest, AcknowledgedCommandIsDoneOnTheTickThatTakesItAndStaysDone) {
  for (int i = 0; i < 7; ++i) tick();  // somewhere in the read chain
  dev->clearRequests();
  const std::uint32_t t = postTicket(117, 0, 0x0F);
  EXPECT_FALSE(done(t));
  EXPECT_EQ(tickUntil([&] { return done(t); }, 10), 1);
  const std::vector<Req> reqs = dev->requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].cmd, 0x00400008u);
  EXPECT_EQ(reqs[0].value, 0x0Fu);
  EXPECT_EQ(comm->sBlk.bCmdDone, 1);
  // A fast device does not make it a one-answer flag: it stands.
  for (int i = 0; i < 30; ++i) tick();
  EXPECT_TRUE(done(t));
  EXPECT_EQ(comm->sBlk.bCmdDone, 1);
}

// A store of two fields and the save: one pair per telegram from the tick
// that takes it, done on the third.
TEST_F(DoneTest, StorePairsGoOutOnePerTickFromTheTickThatTakesTheStore) {
  post(36, 0, 4321);
  post(41, 0, 777);
  const std::uint32_t t = postTicket(23);
  EXPECT_EQ(tickUntil([&] { return done(t); }, 20), 3);
  const std::vector<Req> reqs = dev->requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[0].cmd, 0x00400001u);
  EXPECT_EQ(reqs[1].cmd, 0x00800003u);
  EXPECT_EQ(reqs[2].cmd, 0x00200003u);
}

// Choosing at send time keeps the acceptance rule: a write whose word is
// the one just acknowledged waits behind the pair already chosen (the null
// request when both were queued together, else the chain's read).
TEST_F(DoneTest, EqualWordsStaySeparatedWhenChosenAtSendTime) {
  const std::uint32_t a = postTicket(117, 0, 1);
  const std::uint32_t b = postTicket(117, 0, 2);
  ASSERT_GT(tickUntil([&] { return done(b); }, 10), 0);
  EXPECT_TRUE(done(a));
  std::vector<Req> reqs = dev->requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[0].cmd, 0x00400008u);
  EXPECT_EQ(reqs[1].cmd, 0u);
  EXPECT_EQ(reqs[2].cmd, 0x00400008u);

  dev->clearRequests();
  const std::uint32_t c = postTicket(117, 0, 3);
  ASSERT_GT(tickUntil([&] { return done(c); }, 10), 0);
  reqs = dev->requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_NE(reqs[0].cmd, 0x00400008u);  // the read chosen after the last write
  EXPECT_EQ(reqs[1].cmd, 0x00400008u);
  EXPECT_EQ(reqs[1].value, 3u);
}

// After a failed receive the request goes out again unchanged, also when a
// write waits; the write follows its answer.
TEST_F(DoneTest, RequestAfterAFailedReceiveIsNotReplacedByAWrite) {
  tick();
  const bfPyPComCmndChanS read = *txkvrpcom_TxPtr_Get();
  ASSERT_EQ(txkvrpcom_TxRingSeq(), 0u);
  dev->clearRequests();
  sim->injectFault({devsim::FaultKind::Silence, 0}, 1);  // the request is taken, no answer
  EXPECT_EQ(tick(), R7KTPROT_RES_RX);                     // sent, no answer
  const std::uint32_t t = postTicket(118, 0, 5);
  EXPECT_EQ(tick(), R7KTPROT_RES_RX);                     // read again only, no answer
  ASSERT_GT(tickUntil([&] { return done(t); }, 10), 0);
  const std::vector<Req> reqs = dev->requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[0].cmd, read.uCmnd);
  EXPECT_EQ(reqs[1].cmd, read.uCmnd);
  EXPECT_EQ(reqs[2].cmd, 0x00400009u);
}

TEST_F(DoneTest, EarlierCompletionNeverSatisfiesALaterCommand) {
  // A store with two changed fields (three pairs), then a command posted
  // while the store is still going out.
  post(36, 0, 4321);
  post(41, 0, 777);
  const std::uint32_t store = postTicket(23);
  tick();
  EXPECT_EQ(comm->sBlk.bCmdDone, 0);
  const std::uint32_t clr = postTicket(118, 0, 1);
  ASSERT_GT(tickUntil([&] { return done(store); }, 20), 0);
  EXPECT_FALSE(done(clr));
  EXPECT_EQ(comm->sBlk.bCmdDone, 0);  // the latest command (118) is not done yet
  ASSERT_GT(tickUntil([&] { return done(clr); }, 20), 0);
  EXPECT_EQ(comm->sBlk.bCmdDone, 1);
  EXPECT_TRUE(done(store));
  // The ticket of a record that has not been taken is not done either.
  EXPECT_FALSE(done(clr + 1));
  EXPECT_FALSE(done(clr + 16));
}

TEST_F(DoneTest, ParameterExchangeAndStoreSendExactlyTheChangedFields) {
  post(36, 0, 4321);  // RpmDefault of the programming set
  post(44, 0, 555);   // Control_X kind 3 item 0
  const std::uint32_t t = postTicket(23);
  ASSERT_GT(tickUntil([&] { return done(t); }, 30), 0);
  const std::vector<Req> w = writes();
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[0].cmd, 0x00400001u);
  EXPECT_EQ(w[0].value, 4321u);
  EXPECT_EQ(w[1].cmd, 0x00830003u);
  EXPECT_EQ(w[1].value, 555u);
  EXPECT_EQ(w[2].cmd, 0x00200003u);
  EXPECT_EQ(w[2].value, 0u);
  {
    std::lock_guard<std::mutex> g(dev->lock());
    const unsigned prog = dev->store().progSet;
    EXPECT_EQ(dev->store().set[prog].at(0x00300001), 4321u);
    EXPECT_EQ(dev->store().set[prog].at(0x00730003), 555u);
  }
  // Nothing changed now: a store sends nothing and is done at once.
  dev->clearRequests();
  const std::uint32_t again = postTicket(23);
  const std::uint32_t sys = postTicket(22);
  tick();
  EXPECT_TRUE(done(again));
  EXPECT_TRUE(done(sys));
  for (int i = 0; i < 10; ++i) tick();
  EXPECT_TRUE(writes().empty());
}

// A wait ends with its own outcome however many records are taken while it
// runs: keep-alives (which wait for nothing), and commands of another client
// that wait and complete, some of whose outcomes that client never takes.
TEST_F(DoneTest, LongWaitEndsWithItsOutcomeWhateverOtherRecordsPassMeanwhile) {
  post(3);  // stopped, so that the upload runs anew
  tick();
  const std::uint32_t upload = postTicket(5);
  int taken = 0;
  std::vector<std::uint32_t> others;
  const int ticks = tickUntil(
      [&] {
        // Between two ticks: two keep-alives and one command of another client.
        post(0);
        post(0);
        others.push_back(postTicket(28));
        taken += 3;
        return r7ktProt_State().eCommState == R7KTPROT_ST_IDLE;
      },
      3000);
  ASSERT_GT(ticks, 0) << "upload did not end";
  tick();
  ASSERT_GT(taken, 3 * 16) << "the upload is too short to show anything";
  EXPECT_EQ(r7zzSrvCli_CommandState(comm.get(), upload), R7ZZSRVCLI_CMD_DONE);
  // The other client's commands got their own outcomes; it takes every
  // second one, and the outcomes it leaves do not crowd out later waits.
  for (std::size_t i = 0; i < others.size(); ++i) {
    if (i + 16 < others.size()) continue;  // the per-slot record is gone; the entry may be too
    EXPECT_EQ(r7zzSrvCli_CommandState(comm.get(), others[i]), R7ZZSRVCLI_CMD_DONE) << i;
  }
  for (std::size_t i = 0; i < others.size(); i += 2) r7zzSrvCli_CommandRelease(comm.get(), others[i]);
  post(3);
  tick();
  const std::uint32_t next = postTicket(5);
  ASSERT_GT(tickUntil([&] { return r7zzSrvCli_CommandState(comm.get(), next) != R7ZZSRVCLI_CMD_PENDING; }, 3000), 0);
  EXPECT_EQ(r7zzSrvCli_CommandState(comm.get(), next), R7ZZSRVCLI_CMD_DONE);
  r7zzSrvCli_CommandRelease(comm.get(), next);
  EXPECT_EQ(r7zzSrvCli_CommandState(comm.get(), upload), R7ZZSRVCLI_CMD_DONE) << "still there until released";
}

// The outcome table is bounded: with more records waiting than it holds,
// the newest keep theirs, the oldest time out rather than get another's.
TEST_F(DoneTest, MoreWaitingRecordsThanEntriesNeverMixOutcomes) {
  {
    std::lock_guard<std::mutex> g(dev->lock());
    dev->store().errorWords.insert(0x00400009u);  // refused by the device: never done
  }
  std::vector<std::uint32_t> stuck;
  for (unsigned i = 0; i < R7ZZ_SRVCLI_OUTCOMES + 8u; ++i) {
    stuck.push_back(postTicket(118, 0, static_cast<std::int32_t>(i)));
    tick();
  }
  for (int i = 0; i < 20; ++i) tick();
  for (std::uint32_t t : stuck) EXPECT_EQ(r7zzSrvCli_CommandState(comm.get(), t), R7ZZSRVCLI_CMD_PENDING);
  // A command that completes still gets its outcome.
  const std::uint32_t t = postTicket(28);
  tick();
  EXPECT_EQ(r7zzSrvCli_CommandState(comm.get(), t), R7ZZSRVCLI_CMD_DONE);
}

TEST_F(DoneTest, CommandsWithoutADeviceAnswerCompleteAtOnce) {
  // The set that is already current; "clear command-done".
  const std::uint32_t cur = postTicket(15, static_cast<std::int32_t>(txkvrpcomCurSetIndexGet()));
  r7zzServerG_ServeClientCommands(comm.get());
  EXPECT_TRUE(done(cur));
  EXPECT_EQ(comm->sBlk.bCmdDone, 1);
  const std::uint32_t clr = postTicket(28);
  r7zzServerG_ServeClientCommands(comm.get());
  EXPECT_TRUE(done(clr));
  EXPECT_EQ(comm->sBlk.bCmdDone, 0);
}

TEST_F(DoneTest, RefusedCommandsNeverComplete) {
  {
    std::lock_guard<std::mutex> g(dev->lock());
    dev->store().errorWords.insert(0x00400009u);
  }
  const std::uint32_t refusedByDevice = postTicket(118, 0, 1);
  const std::uint32_t badChannel = postTicket(117, 3, 1);
  for (int i = 0; i < 20; ++i) tick();
  EXPECT_FALSE(done(refusedByDevice));
  EXPECT_FALSE(done(badChannel));
  EXPECT_EQ(comm->sBlk.bCmdDone, 0);
}

TEST_F(DoneTest, CycleResultIsPublishedWithTheCompletion) {
  struct Case { std::uint32_t start; std::uint8_t result; };
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}}) {
    {
      std::lock_guard<std::mutex> g(dev->lock());
      dev->store().cycleStart = c.start;
    }
    const std::uint32_t t = postTicket(24, 0x0200, 5, 0, 1);  // start step 2
    ASSERT_GT(tickUntil([&] { return done(t); }, 10), 0);
    EXPECT_EQ(comm->sBlk.bCycleDone, c.result);
    post(24, 0x0200, 0, 0, 0);  // stop
    tick();
    tick();
  }
}

TEST_F(DoneTest, TicketsFollowTheRingAcrossItsWrap) {
  for (int round = 0; round < 40; ++round) {
    const std::uint32_t t = postTicket(119);
    EXPECT_EQ(t % 16, (comm->sBlk.uPutIdx + 15) % 16);
    ASSERT_GT(tickUntil([&] { return done(t); }, 10), 0) << "round " << round;
  }
}

// A server that starts anew on a block a client kept: the ring indexes are 0
// again, the ticket counter is not; tickets still match their slots.
TEST_F(DoneTest, TicketsStayUniqueWhenTheRingIndexesStartOver) {
  for (int i = 0; i < 5; ++i) {
    post(0);
    tick();
  }
  const std::uint32_t before = comm->sBlk.uCmdSeqNext;
  comm->sBlk.uPutIdx = comm->sBlk.uGetIdx = 0;
  const std::uint32_t t = postTicket(119);
  EXPECT_GE(t, before);
  EXPECT_EQ(t % 16, 0u);
  ASSERT_GT(tickUntil([&] { return done(t); }, 10), 0);
}

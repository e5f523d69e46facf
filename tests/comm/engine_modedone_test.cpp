// Completion of link modes (codes 3 to 6) and of the image copies (19, 20)
// through their tickets, with the simulated device answering at once over
// loopback TCP: a mode is done when its upload or download has ended with
// the data available, and not before; a download the device refuses fails;
// a mode that cannot start because another phase runs is done, waits or
// fails as what runs allows; a copy is done once made, also without device
// data. The data-available byte keeps being written as before.
#include "engine_fixture.h"

using namespace enginetest;

namespace {

class ModeDoneTest : public EngineTest {
 protected:
  R7ZZSrvCli_CmdStateE state(std::uint32_t ticket) { return r7zzSrvCli_CommandState(comm.get(), ticket); }
  // Ticks until the ticket is no longer pending; the ticks taken, or -1.
  int tickUntilReported(std::uint32_t ticket, int maxTicks = 3000) {
    return tickUntil([&] { return state(ticket) != R7ZZSRVCLI_CMD_PENDING; }, maxTicks);
  }
  static std::int32_t phase() { return r7ktProt_State().eCommState; }
  // Uploads (mode 2) and latches, so that the client copy is the device's.
  void uploadAndLatch() {
    ASSERT_GT(runMode(2), 0);
    post(19);
    tick();
  }
};

}  // namespace

// The ticket of each mode is reported on the very tick its phase ends, in
// the same lock hold as the data-available byte, and not on any tick before.
TEST_F(ModeDoneTest, UploadAndDownloadModesAreDoneWhenTheirPhaseEnds) {
  dev->reset(1, "V1.7");
  connectTcp();
  struct Case {
    std::uint32_t code;
    std::int32_t endPhase;
  } cases[] = {{5, R7KTPROT_ST_IDLE}, {6, R7KTPROT_ST_IDLE}, {3, R7KTPROT_ST_IDLE}, {4, R7KTPROT_ST_CYCLIC}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    if (c.code == 6) {
      post(19);  // the client copy now holds the device's hardware type
      tick();
    }
    const std::uint32_t t = postTicket(c.code);
    int ticks = 0;
    std::int32_t before = phase();
    while (state(t) == R7ZZSRVCLI_CMD_PENDING && ticks < 3000) {
      before = phase();
      tick();
      ++ticks;
    }
    ASSERT_EQ(state(t), R7ZZSRVCLI_CMD_DONE);
    EXPECT_EQ(phase(), c.endPhase);
    if (c.code == 3) {
      EXPECT_EQ(ticks, 1) << "a stop is done when taken";
      continue;
    }
    // Reported on the tick its phase ended, not on any tick before.
    EXPECT_NE(before, c.endPhase);
    EXPECT_GT(ticks, 10);
    EXPECT_EQ(comm->sBlk.bDataAvail, 1);
  }
  // Modes and copies leave the command-done byte to the device commands.
  EXPECT_EQ(comm->sBlk.bCmdDone, 0);
}

// A download to a device of another hardware type writes nothing and fails;
// the data-available byte still reads 1, as the chain has it.
TEST_F(ModeDoneTest, DownloadToAnotherHardwareTypeFails) {
  dev->reset(1, "V1.5");
  connectTcp();
  uploadAndLatch();
  txkvrpcom_HwType____Xch(17);
  dev->clearRequests();
  const std::uint32_t t = postTicket(6);
  const int n = tickUntilReported(t, 100);
  ASSERT_GT(n, 0);
  EXPECT_LE(n, 3) << "the type is the first thing read";
  EXPECT_EQ(state(t), R7ZZSRVCLI_CMD_FAILED);
  EXPECT_FALSE(done(t));
  EXPECT_EQ(comm->sBlk.bDataAvail, 1);
  EXPECT_EQ(phase(), R7KTPROT_ST_IDLE);
  std::lock_guard<std::mutex> g(dev->lock());
  EXPECT_EQ(dev->store().factoryResets, 0u);
  EXPECT_EQ(dev->store().saves, 0u);
}

// A device that refuses one pair of the download with an error word: the
// chain ends there without the closing save, and the mode fails. The same
// device without the refusal takes the whole download.
TEST_F(ModeDoneTest, DownloadCutShortByAnErrorWordFails) {
  dev->reset(1, "V1.5");
  connectTcp();
  uploadAndLatch();
  {
    std::lock_guard<std::mutex> g(dev->lock());
    dev->store().errorWords.insert(0x00B10002u);  // a balancing parameter of row 1
  }
  std::uint32_t t = postTicket(6);
  ASSERT_GT(tickUntilReported(t), 0);
  EXPECT_EQ(state(t), R7ZZSRVCLI_CMD_FAILED);
  EXPECT_EQ(comm->sBlk.bDataAvail, 1);
  {
    std::lock_guard<std::mutex> g(dev->lock());
    EXPECT_EQ(dev->store().saves, 0u) << "the closing save was never sent";
    dev->store().errorWords.clear();
  }
  t = postTicket(6);
  ASSERT_GT(tickUntilReported(t), 0);
  EXPECT_EQ(state(t), R7ZZSRVCLI_CMD_DONE);
  std::lock_guard<std::mutex> g(dev->lock());
  EXPECT_GE(dev->store().saves, 1u);
}

// A mode posted while another phase runs (a second client): done at once
// when the cyclic phase already gives what it asks, done with the running
// upload, failed when what runs cannot give it.
TEST_F(ModeDoneTest, ModeWhileAnotherPhaseRuns) {
  dev->reset(1, "V1.7");
  connectTcp();

  // Upload then cyclic runs; an upload-only mode and a second operative
  // mode wait for its upload, a download fails at once.
  const std::uint32_t op = postTicket(4);
  tick();
  tick();
  ASSERT_EQ(phase(), R7KTPROT_ST_UPLOAD_CYCLIC);
  const std::uint32_t up = postTicket(5);
  const std::uint32_t op2 = postTicket(4);
  const std::uint32_t dl = postTicket(6);
  tick();
  EXPECT_EQ(state(dl), R7ZZSRVCLI_CMD_FAILED);
  EXPECT_EQ(state(up), R7ZZSRVCLI_CMD_PENDING);
  ASSERT_GT(tickUntilReported(op), 0);
  EXPECT_EQ(state(op), R7ZZSRVCLI_CMD_DONE);
  EXPECT_EQ(state(up), R7ZZSRVCLI_CMD_DONE);
  EXPECT_EQ(state(op2), R7ZZSRVCLI_CMD_DONE);
  ASSERT_EQ(phase(), R7KTPROT_ST_CYCLIC);

  // The cyclic phase runs: both upload modes are done at once, a download
  // fails at once; the exchange goes on.
  const std::uint32_t up3 = postTicket(5);
  const std::uint32_t op3 = postTicket(4);
  const std::uint32_t dl3 = postTicket(6);
  r7zzServerG_ServeClientCommands(comm.get());
  EXPECT_EQ(state(up3), R7ZZSRVCLI_CMD_DONE);
  EXPECT_EQ(state(op3), R7ZZSRVCLI_CMD_DONE);
  EXPECT_EQ(state(dl3), R7ZZSRVCLI_CMD_FAILED);
  EXPECT_EQ(phase(), R7KTPROT_ST_CYCLIC);

  // An upload-only phase runs: an operative mode cannot get its cyclic
  // phase from it.
  post(3);
  const std::uint32_t up4 = postTicket(5);
  tick();
  const std::uint32_t op4 = postTicket(4);
  tick();
  EXPECT_EQ(state(op4), R7ZZSRVCLI_CMD_FAILED);
  ASSERT_GT(tickUntilReported(up4), 0);
  EXPECT_EQ(state(up4), R7ZZSRVCLI_CMD_DONE);
}

// A stop ends a phase before its data: the mode that waited for it fails.
TEST_F(ModeDoneTest, StopBeforeTheDataFailsTheWaitingMode) {
  dev->reset(1, "V1.5");
  connectTcp();
  const std::uint32_t up = postTicket(5);
  tick();
  tick();
  ASSERT_EQ(state(up), R7ZZSRVCLI_CMD_PENDING);
  const std::uint32_t stop = postTicket(3);
  tick();
  EXPECT_EQ(state(stop), R7ZZSRVCLI_CMD_DONE);
  EXPECT_EQ(state(up), R7ZZSRVCLI_CMD_FAILED);
  EXPECT_EQ(phase(), R7KTPROT_ST_IDLE);
}

// Without a link (load mode) the image copies are done as soon as they are
// made, though the image's first word stays 0; with the device's data they
// carry it. A mode without a link never gets its data.
TEST_F(ModeDoneTest, ImageCopiesAreDoneWhenMadeAlsoWithoutDeviceData) {
  // An imported value in the client copy: request 20 carries it, request 19
  // first latches the device copy over it.
  txkvrpcom_RpmDefaultXch(0, 1234);
  const auto rpmDefaultOfSet0 = [this] {
    std::uint32_t v = 0;
    std::memcpy(&v, comm->sBlk.sImage.bfRes372 + 4, sizeof v);  // image word 94
    return v;
  };
  struct Case {
    std::uint32_t code;
    std::uint32_t rpm;
  } cases[] = {{20, 1234}, {19, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    comm->sBlk.sImage.bfRes000[0] = 0xEE;
    const std::uint32_t t = postTicket(c.code);
    EXPECT_EQ(tick(), R7ZZSERVERG_TICK_NO_EXCHANGE);
    EXPECT_EQ(state(t), R7ZZSRVCLI_CMD_DONE);
    EXPECT_EQ(comm->sBlk.sImage.bfRes000[0], 0u) << "the copy was made";
    EXPECT_EQ(rpmDefaultOfSet0(), c.rpm);
  }
  const std::uint32_t m = postTicket(5);
  for (int i = 0; i < 20; ++i) tick();
  EXPECT_EQ(state(m), R7ZZSRVCLI_CMD_PENDING);

  post(3);
  connectTcp();
  uploadAndLatch();
  const std::uint32_t t = postTicket(20);
  tick();
  EXPECT_EQ(state(t), R7ZZSRVCLI_CMD_DONE);
  std::uint32_t w0 = 0;
  std::memcpy(&w0, &comm->sBlk.sImage, sizeof w0);
  EXPECT_EQ(w0, chars4("V1.5"));
}

// Commands that clear data available show it on the tick that takes them,
// also when no answer follows (a device silent on the first request, or no
// exchange at all): a reader of the byte never takes the data before for
// the data after.
TEST_F(ModeDoneTest, CommandsThatClearDataAvailableShowItAtOnce) {
  dev->reset(1, "V1.5");
  connectTcp();
  uploadAndLatch();
  ASSERT_EQ(comm->sBlk.bDataAvail, 1);
  post(3);
  post(27);  // factory restore, in the idle phase: no telegram this tick
  EXPECT_EQ(tick(), 0);
  EXPECT_EQ(comm->sBlk.bDataAvail, 0);

  post(3);
  uploadAndLatch();
  ASSERT_EQ(comm->sBlk.bDataAvail, 1);
  sim->injectFault({devsim::FaultKind::Silence, 0}, 1);
  const std::uint32_t t = postTicket(5);
  EXPECT_EQ(tick(), R7KTPROT_RES_RX);
  EXPECT_EQ(comm->sBlk.bDataAvail, 0);
  ASSERT_GT(tickUntilReported(t), 0);
  EXPECT_EQ(state(t), R7ZZSRVCLI_CMD_DONE);
  EXPECT_EQ(comm->sBlk.bDataAvail, 1);
}

// The telegram layer: frames and checksums, the schedule and the monitor
// mask, the decode into the comm block, and the exchange's answers to a
// device that answers wrongly or not at all (TCP and pty).
#include <vector>

#include "engine_fixture.h"

using namespace enginetest;

namespace {

// Puts an answer frame into the answer buffer, as if it had been received.
void receive(std::uint16_t head, std::size_t len, std::uint32_t cmd, std::uint32_t value,
             const std::vector<std::uint32_t>& words) {
  std::vector<std::uint8_t> data(len - 12, 0);
  for (std::size_t i = 0; i < words.size() && 4 * i + 4 <= data.size(); ++i) devsim::putU32(&data[4 * i], words[i]);
  devsim::AnswerFrame f;
  ASSERT_TRUE(devsim::encodeAnswer(head, len, cmd, value, data.data(), data.size(), f));
  std::memcpy(r7ktProt_RxTelegram(), f.bytes.data(), len);
}

class DecodeTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    r7ktProt_CommBlockSet(comm.get());
    r7ktProt_State().eCommState = R7KTPROT_ST_CYCLIC;
    txkvrpcom_____Init_(eTxkInit_UpLdCyc);
    txkvrpcom_____Init_(eTxkInit_Cyclic);
  }
  std::vector<std::uint8_t> block() const { return {comm->bfRaw, comm->bfRaw + sizeof(*comm)}; }
};

}  // namespace

TEST(EngineFrame, RequestAndAnswerChecksums) {
  r7ktProt_TxTelegram_SetHead(0x6055, 72);
  r7ktProt_TxTelegram_SetCmnd(0x0020000Au, 5);
  const std::uint8_t* tx = r7ktProt_State().sTxData;
  EXPECT_EQ(tx[0] | (tx[1] << 8), 0x6055);
  EXPECT_EQ(tx[2] | (tx[3] << 8), 0x002F);
  // Halves above 0x7FFF: signed words, sum masked.
  r7ktProt_TxTelegram_SetCmnd(0x8001FFFFu, 0x00020003u);
  std::uint8_t req[12];
  devsim::encodeRequest(0x6055, 0x8001FFFFu, 0x00020003u, req);
  EXPECT_EQ(std::memcmp(req, tx, 12), 0);
  // The answer checksum agrees with the device's own codec.
  std::vector<std::uint8_t> data(60);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(0x91 * i + 7);
  devsim::AnswerFrame f;
  ASSERT_TRUE(devsim::encodeAnswer(0x6055, 72, 0xFFFF8001u, 0x12345678u, data.data(), data.size(), f));
  EXPECT_EQ(r7ktProt_TxRxChecksum(34, f.bytes.data() + 4), devsim::getU16(f.bytes.data() + 2));
  r7ktProt_StateReset();
}

TEST(EngineFrame, ScheduleFollowsTheMonitorMask) {
  r7ktProt_StateReset();
  struct Case { std::uint32_t mask; std::vector<unsigned> steps; };
  const Case cases[] = {{0x0000, {0, 0, 0}}, {0x0003, {0, 1, 2, 0, 1, 2}}, {0x4000, {0, 15, 0, 15}}, {0x0012, {0, 2, 5, 0}}};
  for (const Case& c : cases) {
    unsigned s = 0;
    for (std::size_t i = 1; i < c.steps.size(); ++i) {
      s = r7ktProt_NextStep(s, c.mask);
      EXPECT_EQ(s, c.steps[i]) << "mask " << c.mask << " position " << i;
    }
  }
  EXPECT_EQ(sMoniCmnd[15].uHead, 0x5A55);
  EXPECT_EQ(sMoniCmnd[15].uRxLen, 528);
  EXPECT_EQ(sMoniCmnd[3].uHead, 0x4255);
}

TEST_F(DecodeTest, MonitorUsersCountAndPlaneIsBounded) {
  comm->sBlk.uScopeRdIdx[2] = 5;
  comm->sBlk.uScopeWrIdx[2] = 9;
  r7ktProt_MoniSet(0, 0x0080, 1);  // step 8: scope ring 3
  EXPECT_EQ(comm->sBlk.uScopeWrIdx[2], 9u);
  r7ktProt_MoniSet(0, 0x0040 | 0x0001, 1);  // step 7: ring 2, and the 1 KB block
  EXPECT_EQ(comm->sBlk.uScopeRdIdx[2], 0u);
  EXPECT_EQ(comm->sBlk.uScopeWrIdx[2], 0u);
  r7ktProt_MoniSet(0, 0x0001, 1);
  r7ktProt_MoniSet(0, 0x0001, 0);
  EXPECT_EQ(r7ktProt_State().uMoniFlag, 0x00C1u);
  r7ktProt_MoniSet(0, 0x0001, 0);
  EXPECT_EQ(r7ktProt_State().uMoniFlag, 0x00C0u);
  r7ktProt_MoniSet(0, 0x0001, 0);  // more releases than users
  EXPECT_EQ(r7ktProt_State().uMoniFlag, 0x00C0u);
  // Another plane names index pairs the block does not have: refused.
  r7ktProt_MoniSet(3, 0x4000, 1);
  EXPECT_EQ(r7ktProt_State().uMoniFlag, 0x00C0u);
  // Choosing a phase while one runs: busy, only the failure count reset.
  r7ktProt_State().uRxErrCnt = 2;
  EXPECT_EQ(r7ktComm_Init(2), R7KTPROT_RES_BUSY);
  EXPECT_EQ(r7ktProt_State().uRxErrCnt, 0);
  EXPECT_EQ(r7ktProt_State().uMoniFlag, 0x00C0u);
  EXPECT_EQ(r7ktComm_Init(0), R7KTPROT_RES_OK);
  EXPECT_EQ(r7ktProt_State().uMoniFlag, 0u);
}

TEST_F(DecodeTest, StatusAnswerFillsStatusMeasuredValuesAndStateByte) {
  struct Case {
    std::uint32_t flags;
    unsigned first, second;  // items that get the spare pairs (11 = none)
  };
  const Case cases[] = {{0x0000, 11, 11}, {0x0010, 4, 11}, {0x0240, 6, 11}, {0x0280, 7, 11},
                        {0x0200, 9, 11},  {0x0020, 11, 5}, {0x0500, 11, 8}, {0x0410, 4, 10}};
  for (const Case& c : cases) {
    std::vector<std::uint32_t> w = {0x2F000001u, 0x77u, c.flags};
    for (std::uint32_t i = 3; i <= 14; ++i) w.push_back(1000 + i);
    receive(0x6055, 72, txkvrpcom_TxPtr_Get()->uCmnd, 0, w);
    ASSERT_EQ(r7ktProt_RxHandle(0x6055, 72), 0);
    EXPECT_EQ(comm->sBlk.uStatus[0], 0x2F000001u);
    EXPECT_EQ(comm->sBlk.uStatus[1], 0x77u);
    EXPECT_EQ(comm->sBlk.bDevState, 0x2E);  // bit 0 cleared
    for (unsigned item = 0; item < 4; ++item) {
      EXPECT_EQ(comm->sBlk.sMeas[item].uStat, 1003 + 2 * item);
      EXPECT_EQ(comm->sBlk.sMeas[item].iValue, static_cast<std::int32_t>(1004 + 2 * item));
    }
    for (unsigned item = 4; item < 11; ++item) {
      const bool first = item == c.first, second = item == c.second;
      EXPECT_EQ(comm->sBlk.sMeas[item].uStat, first ? 1011u : second ? 1013u : 0u) << c.flags << " item " << item;
      EXPECT_EQ(static_cast<std::uint32_t>(comm->sBlk.sMeas[item].iValue),
                first ? 1012u : second ? 1014u : 0x80000000u)
          << c.flags << " item " << item;
    }
  }
  // A state byte of 0x80 or more is not stored.
  receive(0x6055, 72, txkvrpcom_TxPtr_Get()->uCmnd, 0, {0x80000000u});
  ASSERT_EQ(r7ktProt_RxHandle(0x6055, 72), 0);
  EXPECT_EQ(comm->sBlk.bDevState, 0x2E);
}

TEST_F(DecodeTest, WrongHeadOrChecksumTouchesNothing) {
  txkvrpcom_State().bfPyPCom_Data.Alarms = 0x1234;
  receive(0x6055, 72, txkvrpcom_TxPtr_Get()->uCmnd, 0, {0x01000000u});
  r7ktProt_RxTelegram()[0] ^= 0x01;  // head off by one bit (checksum still good)
  const auto before = block();
  const bfPyPComCmndChanS tx = *txkvrpcom_TxPtr_Get();
  EXPECT_EQ(r7ktProt_RxHandle(0x6055, 72), R7KTPROT_RES_FRAME);
  receive(0x6055, 72, tx.uCmnd, 0, {0x01000000u});
  r7ktProt_RxTelegram()[40] ^= 0x10;  // a data bit: checksum wrong
  EXPECT_EQ(r7ktProt_RxHandle(0x6055, 72), R7KTPROT_RES_FRAME);
  EXPECT_EQ(block(), before);
  EXPECT_EQ(txkvrpcom_TxPtr_Get()->uCmnd, tx.uCmnd);
  EXPECT_EQ(txkvrpcom_State().bfPyPComRx_Cmnd.uCmnd, 0u);
}

TEST_F(DecodeTest, DataBlocksAndScopeRings) {
  std::vector<std::uint32_t> w(256);
  for (std::uint32_t i = 0; i < 256; ++i) w[i] = 0xA0000000u + i;
  receive(0x3055, 1036, 0, 0, w);
  ASSERT_EQ(r7ktProt_RxHandle(0x3055, 1036), 0);
  EXPECT_EQ(comm->sBlk.uBlock1K[0], 0xA0000000u);
  EXPECT_EQ(comm->sBlk.uBlock1K[255], 0xA00000FFu);
  for (std::uint16_t head : {0x4055, 0x4255, 0x4455}) {
    std::vector<std::uint32_t> sp(128, (static_cast<std::uint32_t>(head) << 16) | head);
    receive(head, 524, 0, 0, sp);
    ASSERT_EQ(r7ktProt_RxHandle(head, 524), 0);
    EXPECT_EQ(comm->sBlk.uSpectrum[255], head);
  }
  // Scope ring 4: three pairs after the entries already there.
  comm->sBlk.uScopeRdIdx[4] = 60;
  comm->sBlk.uScopeWrIdx[4] = 62;
  receive(0x5455, 528, 0, 0, {3u << 16, 1, 2, 3, 4, 5, 6});
  ASSERT_EQ(r7ktProt_RxHandle(0x5455, 528), 0);
  EXPECT_EQ(comm->sBlk.uScopeWrIdx[4], 1u);
  EXPECT_EQ(comm->sBlk.sScope[4].sEntry[62].iVal0, 1);
  EXPECT_EQ(comm->sBlk.sScope[4].sEntry[63].iVal1, 4);
  EXPECT_EQ(comm->sBlk.sScope[4].sEntry[0].iVal0, 5);
  // Full: the reader is at 3; of ten pairs only two fit, the rest is dropped.
  comm->sBlk.uScopeRdIdx[4] = 3;
  std::vector<std::uint32_t> ten = {10u << 16};
  for (std::uint32_t i = 0; i < 20; ++i) ten.push_back(100 + i);
  receive(0x5455, 528, 0, 0, ten);
  ASSERT_EQ(r7ktProt_RxHandle(0x5455, 528), 0);
  EXPECT_EQ(comm->sBlk.uScopeWrIdx[4], 2u);  // (2 + 1) & 63 == read index: stop
  EXPECT_EQ(comm->sBlk.sScope[4].sEntry[1].iVal0, 100);
  // A count beyond what the answer holds, and damaged indexes from shared
  // memory, stay inside the answer and the ring.
  comm->sBlk.uScopeRdIdx[0] = 0xFFFF0000u;
  comm->sBlk.uScopeWrIdx[0] = 0x12345u;
  receive(0x5055, 528, 0, 0, {0xFFFFu << 16});
  ASSERT_EQ(r7ktProt_RxHandle(0x5055, 528), 0);
  EXPECT_LT(comm->sBlk.uScopeWrIdx[0], 64u);
  // A count of 0 stores nothing but refreshes the alarm word and the status bytes.
  txkvrpcom_State().bfPyPCom_Data.Alarms = 0x55;
  const std::uint32_t wr = comm->sBlk.uScopeWrIdx[4];
  receive(0x5455, 528, 0, 0, {0});
  ASSERT_EQ(r7ktProt_RxHandle(0x5455, 528), 0);
  EXPECT_EQ(comm->sBlk.uScopeWrIdx[4], wr);
  EXPECT_EQ(comm->sBlk.sImage.uAlarms, 0x55u);
}

// --- over a link ------------------------------------------------------------

class LinkXchgTest : public EngineTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LinkXchgTest, FourSilentAnswersInTheCyclicPhaseMeanLinkLost) {
  const bool bTcp = GetParam();
  connect(bTcp);
  ASSERT_GT(runMode(1), 0);
  {
    std::lock_guard<std::mutex> g(dev->lock());
    dev->store().sys[0x00300008] = 0x21;  // the device's alarm word
  }
  tickUntil([&] { return comm->sBlk.sImage.uAlarms == 0x21u; });
  ASSERT_EQ(comm->sBlk.sImage.uAlarms, 0x21u);
  // TCP: each failure after a send is read once more before the next send.
  sim->injectFault({devsim::FaultKind::Silence, 0}, bTcp ? 2 : 4);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(tick(), R7KTPROT_RES_RX);
    EXPECT_NE(comm->sBlk.sImage.uAlarms, R7KTPROT_ALARM_LINK_LOST) << "failure " << i + 1;
  }
  EXPECT_EQ(tick(), R7KTPROT_RES_RX);
  EXPECT_EQ(comm->sBlk.sImage.uAlarms, R7KTPROT_ALARM_LINK_LOST);
  // A good answer resets the count and the alarm word is the device's again.
  EXPECT_EQ(tick(), 0);
  EXPECT_EQ(r7ktProt_State().uRxErrCnt, 0);
  EXPECT_NE(comm->sBlk.sImage.uAlarms, R7KTPROT_ALARM_LINK_LOST);
}

// A device that goes away (its end of the connection closed) must end in
// the lost-link alarm too, whether the failure shows in the send or in the
// receive.
TEST_F(EngineTest, DeviceClosingTheConnectionMeansLinkLost) {
  connect(true);
  ASSERT_GT(runMode(1), 0);
  tick();
  sim->stop();
  bool lost = false;
  for (int i = 0; i < 12 && !lost; ++i) {
    tick();
    lost = comm->sBlk.sImage.uAlarms == R7KTPROT_ALARM_LINK_LOST;
  }
  EXPECT_TRUE(lost);
}

// A device that restarts (it closes the connection and listens again a
// little later): the link is reported lost at once and no longer shown at
// +328, so nothing takes it for up; an open of the same link connects anew
// and the exchange goes on.
TEST_F(EngineTest, DeviceThatRestartsIsLostAtOnceAndAnOpenOfTheLinkReconnects) {
  const R7ZZProt_LnkDescrS d = connectTcp();
  ASSERT_GT(runMode(1), 0);
  tick();
  sim->injectFault({devsim::FaultKind::Restart, 200}, 1);
  EXPECT_EQ(tick(), R7KTPROT_RES_RX);
  EXPECT_EQ(comm->sBlk.sImage.uAlarms, R7KTPROT_ALARM_LINK_LOST);
  EXPECT_EQ(comm->sBlk.sLnkDescr.eType, R7ZZPROT_LNK_NONE);
  EXPECT_EQ(tick(), R7ZZSERVERG_TICK_NO_EXCHANGE);
  post(1, d.eType, 0, addrArg(d));
  tick();
  EXPECT_TRUE(r7zzUtil_CmpLnk(&comm->sBlk.sLnkDescr, &d)) << "shown again once connected";
  EXPECT_TRUE(sim->waitForConnections(2, t4kvrtest::scaledWaitMs(5000)));
  EXPECT_EQ(tick(), 0);
  EXPECT_NE(comm->sBlk.sImage.uAlarms, R7KTPROT_ALARM_LINK_LOST);
  EXPECT_EQ(r7zzProt_LinkTableGet().uRefCnt, 2u);
}

TEST_P(LinkXchgTest, WrongHeadOrChecksumFromTheDeviceIsRepeated) {
  connect(GetParam());
  ASSERT_GT(runMode(1), 0);
  tick();
  const bfPyPComCmndChanS pendingPair = *txkvrpcom_TxPtr_Get();
  sim->injectFault({devsim::FaultKind::WrongHead, 0}, 1);
  sim->injectFault({devsim::FaultKind::BadChecksum, 0}, 1);
  EXPECT_EQ(tick(), R7KTPROT_RES_FRAME);
  EXPECT_EQ(tick(), R7KTPROT_RES_FRAME);
  EXPECT_EQ(txkvrpcom_TxPtr_Get()->uCmnd, pendingPair.uCmnd);
  EXPECT_EQ(tick(), 0);
  const auto reqs = dev->requests();
  ASSERT_GE(reqs.size(), 3u);
  for (std::size_t i = reqs.size() - 3; i < reqs.size(); ++i) EXPECT_EQ(reqs[i].cmd, pendingPair.uCmnd);
}

// Answers the server rejects count like missing ones: a device that sends
// only garbage ends in the lost-link alarm, and the alarm survives the
// latch and copy requests a client makes before it reads.
TEST_P(LinkXchgTest, RejectedAnswersMeanLinkLostAndTheAlarmSurvivesALatch) {
  connect(GetParam());
  ASSERT_GT(runMode(1), 0);
  tick();
  ASSERT_NE(comm->sBlk.sImage.uAlarms, R7KTPROT_ALARM_LINK_LOST);
  sim->injectFault({devsim::FaultKind::BadChecksum, 0}, devsim::kFaultAlways);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(tick(), R7KTPROT_RES_FRAME);
    EXPECT_NE(comm->sBlk.sImage.uAlarms, R7KTPROT_ALARM_LINK_LOST) << "rejected answer " << i + 1;
  }
  EXPECT_EQ(tick(), R7KTPROT_RES_FRAME);
  EXPECT_EQ(comm->sBlk.sImage.uAlarms, R7KTPROT_ALARM_LINK_LOST);
  for (std::uint32_t code : {19u, 20u}) {
    post(code);
    tick();
    EXPECT_EQ(comm->sBlk.sImage.uAlarms, R7KTPROT_ALARM_LINK_LOST) << "after request " << code;
  }
  // Good answers again: the alarm word is the device's.
  sim->clearFaults();
  EXPECT_EQ(tick(), 0);
  EXPECT_NE(comm->sBlk.sImage.uAlarms, R7KTPROT_ALARM_LINK_LOST);
  post(19);
  tick();
  EXPECT_NE(comm->sBlk.sImage.uAlarms, R7KTPROT_ALARM_LINK_LOST);
}

// A serial device that answers later than one read time-out (118 ms for a
// status answer) is still heard: every late answer is received in the tick
// that asked for it, so no exchange fails and the upload runs to its end
// with one request per telegram. (A receive that gave up after one read
// would fail those ticks and send their requests again, yet still end the
// upload.) Twenty late answers keep the test short; a device late on every
// answer uploads the same way, only slower.
TEST_F(EngineTest, SerialDeviceAnsweringLateStillUploads) {
  connectPty();
  constexpr int kLate = 20;
  sim->injectFault({devsim::FaultKind::Delay, 150}, kLate);
  post(3 + 2);  // upload only
  int ticks = 0, failed = 0, firstFailure = 0, firstResult = 0;
  bool ended = false;
  while (!ended && ticks < 400) {
    const int res = tick();
    ++ticks;
    if (res != R7KTPROT_RES_OK && failed++ == 0) {
      firstFailure = ticks;
      firstResult = res;
    }
    const std::int32_t s = r7ktProt_State().eCommState;
    ended = s == R7KTPROT_ST_IDLE || s == R7KTPROT_ST_CYCLIC;
  }
  ASSERT_TRUE(ended) << "upload did not end";
  EXPECT_EQ(failed, 0) << "first failed exchange: tick " << firstFailure << ", result " << firstResult;
  EXPECT_GT(ticks, kLate);
  EXPECT_EQ(sim->requestCount(), static_cast<std::uint64_t>(ticks));
  EXPECT_EQ(sim->answerCount(), sim->requestCount());
}

INSTANTIATE_TEST_SUITE_P(Media, LinkXchgTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Tcp" : "Pty"; });

// On Ethernet a lost request must not stall the link: after one more read
// the request is sent again.
TEST_F(EngineTest, EthernetRecoversFromALostRequest) {
  connectTcp();
  ASSERT_GT(runMode(1), 0);
  tick();
  const std::uint64_t sent = sim->requestCount();
  sim->injectFault({devsim::FaultKind::Silence, 0}, 1);  // the request is taken, no answer
  EXPECT_EQ(tick(), R7KTPROT_RES_RX);                     // sent, no answer
  EXPECT_EQ(tick(), R7KTPROT_RES_RX);                     // read again only
  EXPECT_EQ(sim->requestCount(), sent + 1);
  EXPECT_EQ(tick(), 0);                                   // sent again: answered
  EXPECT_EQ(sim->requestCount(), sent + 2);
  EXPECT_EQ(tick(), 0);
  EXPECT_NE(comm->sBlk.sImage.uAlarms, R7KTPROT_ALARM_LINK_LOST);
}

// A late answer (after the receive deadline) is still taken by the read
// that follows, and the exchange goes on in step.
TEST_F(EngineTest, EthernetTakesALateAnswerByReadingAgain) {
  connectTcp();
  ASSERT_GT(runMode(1), 0);
  tick();
  const std::uint64_t sent = sim->requestCount();
  sim->injectFault({devsim::FaultKind::Delay, 600}, 1);
  EXPECT_EQ(tick(), R7KTPROT_RES_RX);
  EXPECT_EQ(tick(), 0);
  EXPECT_EQ(sim->requestCount(), sent + 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(tick(), 0);
}

TEST_F(EngineTest, CyclicPhaseAsksForTheMonitoredTelegrams) {
  connectTcp();
  ASSERT_GT(runMode(1), 0);
  post(8, 0, 0x4001, 1);  // 1 KB block and scope ring 10
  tick();
  dev->clearRequests();
  for (int i = 0; i < 6; ++i) ASSERT_EQ(tick(), 0);
  const auto reqs = dev->requests();
  ASSERT_EQ(reqs.size(), 6u);
  const std::uint16_t want[] = {0x3055, 0x5A55, 0x6055, 0x3055, 0x5A55, 0x6055};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(reqs[i].head, want[i]) << i;
  // Released: the status telegram alone.
  post(8, 0, 0x4001, 0);
  tick();
  dev->clearRequests();
  for (int i = 0; i < 3; ++i) tick();
  for (const Req& r : dev->requests()) EXPECT_EQ(r.head, 0x6055);
}

TEST_F(EngineTest, NoTelegramInEchoModeOrWhenIdle) {
  connectTcp();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(tick(), 0);
  EXPECT_EQ(sim->requestCount(), 0u);  // idle: the link is open, nothing is sent
  ASSERT_GT(runMode(1), 0);
  post(7, 0x0104);  // echo from source 4, on
  ASSERT_GT(tickUntil([] { return txkvrpcom___IsEcho___On() != 0; }, 20), 0);
  EXPECT_EQ(comm->sBlk.bEcho, 1);
  const std::uint64_t n = sim->requestCount();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(tick(), 0);
  EXPECT_EQ(sim->requestCount(), n);
}

TEST_F(EngineTest, ExchangeOnlyOnTheOpenLink) {
  const R7ZZProt_LnkDescrS d = connectTcp();
  R7ZZProt_LnkDescrS other = d;
  other.sAddr[3] ^= 1;
  EXPECT_EQ(r7zzProtTxRxBody(&other), R7KTPROT_RES_NOT_LINK);
  EXPECT_EQ(r7zzProtTxRxBody(&d), 0);
  post(2, d.eType, 0, addrArg(d));
  EXPECT_EQ(tick(), R7ZZSERVERG_TICK_NO_EXCHANGE);
  EXPECT_EQ(r7zzProtTxRxBody(&d), R7KTPROT_RES_NOT_LINK);
}

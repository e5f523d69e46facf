// The answer handlers in one process, fed with the device's answers by hand:
// acceptance, the write ring before the cyclic reads, the null request
// between equal words, cycles, pins, and every index an answer brings
// bounded before it addresses the image.
#include "image_fixture.h"
#include "txkvrpcom_rx.h"

namespace {

class CyclicTest : public ImageTest {
 protected:
  void SetUp() override {
    ImageTest::SetUp();
    txkvrpcom_RxReset();
    txkvrpcom_____Init_(eTxkInit_Cyclic);
  }
  static bfPyPComCmndChanS tx() { return *txkvrpcom_TxPtr_Get(); }
  // The device answers the pending request with value v.
  static bfPyPComCmndChanS answer(std::uint32_t v = 0) {
    const bfPyPComCmndChanS a{tx().uCmnd, v};
    txkvrpcom_DataRxAck(&a);
    return a;
  }
  static void feed(std::uint32_t cmd, std::uint32_t v = 0) {
    const bfPyPComCmndChanS a{cmd, v};
    txkvrpcom_DataRxAck(&a);
  }
  // Forces the pending request (as if the chain had got there).
  static void pending(std::uint32_t cmd, std::uint32_t v = 0) { st().bfPyPComTx_Cmnd = {cmd, v}; }
};

}  // namespace

TEST_F(CyclicTest, QueuedPairsGoBeforeReadsAndEqualWordsAreSeparatedByANullRequest) {
  ASSERT_TRUE(txkvrpcom_RingPut(0x00F80000u, 0x00010001u));
  ASSERT_TRUE(txkvrpcom_RingPut(0x00F80000u, 0x00020002u));
  answer(0x31);  // 0x00100001: the version word
  EXPECT_EQ(tx(), (bfPyPComCmndChanS{0x00F80000u, 0x00010001u}));
  EXPECT_NE(txkvrpcom_TxRingSeq(), 0u);
  answer(0x00010001u);
  EXPECT_EQ(tx(), (bfPyPComCmndChanS{0, 0}));  // same word as the one just acknowledged
  EXPECT_EQ(txkvrpcom_RingCount(), 1u);
  EXPECT_EQ(txkvrpcom_TxRingSeq(), 0u);
  answer(0);
  EXPECT_EQ(tx(), (bfPyPComCmndChanS{0x00F80000u, 0x00020002u}));
  answer(0x00020002u);
  EXPECT_TRUE(txkvrpcom_RingEmpty());
  EXPECT_EQ(tx().uCmnd, 0x00100001u);  // the reads go on
}

TEST_F(CyclicTest, AcceptanceIgnoresRepeatsAndNullsErrorWords) {
  pending(0x00300008u);
  answer(0x55);
  EXPECT_EQ(dev().Alarms, 0x55u);
  EXPECT_EQ(tx().uCmnd, 0x00300009u);
  // A late repeat of the accepted word, with another value, changes nothing.
  feed(0x00300008u, 0x66);
  EXPECT_EQ(dev().Alarms, 0x55u);
  EXPECT_EQ(tx().uCmnd, 0x00300009u);
  // An answer to another word is dropped; the request stays.
  feed(0x00300005u, 1);
  EXPECT_EQ(tx().uCmnd, 0x00300009u);
  // Error word and a channel above 10: the null request.
  feed(0xFFF00009u);
  EXPECT_EQ(tx(), (bfPyPComCmndChanS{0, 0}));
  pending(0x00300009u);
  feed(0x00BB0000u);
  EXPECT_EQ(tx(), (bfPyPComCmndChanS{0, 0}));
}

TEST_F(CyclicTest, NullRequestAfterAnAcceptedNullIsAnswered) {
  // A fresh chain (last accepted word 0) whose first request draws an error
  // word: the null request's answer must still move the chain on.
  feed(0xFFF00001u);
  ASSERT_EQ(tx().uCmnd, 0u);
  answer(0);
  EXPECT_EQ(tx().uCmnd, 0x00100001u);
  feed(0xFFF00001u);
  answer(0);
  EXPECT_EQ(tx().uCmnd, 0x00100001u);
}

TEST_F(CyclicTest, CycleStepAcceptedPollsUntilTheDeviceEndsIt) {
  pending(0x00910003u, 5);
  txkvrpcom__CycleDonePut(0xFFFFFFFFu);
  answer(0);  // accepted
  EXPECT_EQ(txkvrpcom__Cmnd_DonePeek(), 1);
  EXPECT_EQ(txkvrpcom__CycleDoneGet(), 0u);
  EXPECT_EQ(st().bfPyPCom__SetupSta, 3);
  const std::uint32_t loop[] = {0x00920000u, 0x00920003u, 0x00300008u, 0x00300009u, 0x00920000u};
  for (std::uint32_t w : loop) {
    EXPECT_EQ(tx().uCmnd, w);
    answer(w == 0x00920003u ? 7u : 0u);
  }
  EXPECT_EQ(st().bfPyPCom__CycState, 7u);
  // Stopped by the device's stop acknowledgement.
  pending(0x00900003u);
  answer(0);
  EXPECT_EQ(st().bfPyPCom__SetupSta, 0);
  EXPECT_EQ(st().bfPyPCom__CycState, 0u);
  EXPECT_EQ(tx().uCmnd, 0x00100008u);
}

TEST_F(CyclicTest, CycleStepRefusedEndsWithTheDevicesCode) {
  pending(0x00910002u);
  answer(2);
  EXPECT_EQ(txkvrpcom__CycleDoneGet(), 2u);
  EXPECT_EQ(txkvrpcom__Cmnd_DonePeek(), 1);
  EXPECT_EQ(st().bfPyPCom__SetupSta, 0);
  EXPECT_EQ(tx(), (bfPyPComCmndChanS{0, 0}));  // the null request; the reads then start over
  answer(0);
  EXPECT_EQ(tx().uCmnd, 0x00100001u);
}

TEST_F(CyclicTest, StopAcknowledgedWithoutARunningCycleIsDone) {
  pending(0x00900001u);
  answer(0);
  EXPECT_EQ(txkvrpcom__Cmnd_DonePeek(), 1);
  EXPECT_EQ(txkvrpcom__CycleDoneGet(), 0u);
}

TEST_F(CyclicTest, StepResultsWalkTheStepsAndStopAtStepFourForOldDevices) {
  dev().ProtocVers = 5;
  pending(0x0090000Bu);
  for (unsigned c = 0; c < 4; ++c) {
    EXPECT_EQ(tx().uCmnd, 0x0090000Bu + (c << 16));
    answer(1000 + c);
  }
  EXPECT_EQ(tx().uCmnd, 0x0090000Cu);
  for (unsigned c = 0; c < 4; ++c) EXPECT_EQ(dev().WB2WeRefRPM_Tr[c], 1000 + c);
  // A step the image does not have stores nothing.
  const txkvrpcom_DataS before = dev();
  pending(0x0096000Eu);
  answer(9);
  EXPECT_EQ(std::memcmp(&before, &dev(), sizeof before), 0);
  EXPECT_EQ(tx().uCmnd, 0x00100001u);
}

TEST_F(CyclicTest, PinLoopReadsTypeAndStateOfEveryPinAndEnds) {
  dev()._24VIO_Num = 3;
  st().bfPyPComPin_Idx = 0;
  pending(0x00F10000u, 1);
  answer(2);  // type 2: state from 0x00F4
  EXPECT_EQ(tx(), (bfPyPComCmndChanS{0x00F40000u, 1}));
  answer(0x0200);
  EXPECT_EQ(dev().Pin24VIn[0], 1);
  EXPECT_EQ(tx(), (bfPyPComCmndChanS{0x00F10000u, 2}));
  answer(1);
  EXPECT_EQ(tx(), (bfPyPComCmndChanS{0x00F20000u, 2}));
  answer(0x0100);
  EXPECT_EQ(dev().Pin24VIn[1], 0);
  answer(1);
  answer(0x0200);
  EXPECT_EQ(dev()._24VIO_Type[2], 1);
  EXPECT_EQ(st().bfPyPComPin_Idx, 0);
  EXPECT_EQ(tx().uCmnd, 0x00F00000u);  // after the last pin: the I/O words again
}

TEST_F(CyclicTest, OutputSwitchAcknowledgedIsDone) {
  ASSERT_EQ(txkvrpcom_Pin24VOWr_Cmd(4, 1), 1);
  EXPECT_EQ(txkvrpcom__Cmnd_DonePeek(), 0);
  answer(0x31);  // the read in flight; then the queued output
  EXPECT_EQ(tx(), (bfPyPComCmndChanS{0x00F30000u, 0x205}));
  answer(0x205);
  EXPECT_EQ(txkvrpcom__Cmnd_DonePeek(), 1);
  EXPECT_EQ(tx(), (bfPyPComCmndChanS{0x00F10000u, 5}));
}

TEST_F(CyclicTest, EchoAcknowledgedTurnsEchoModeOn) {
  pending(0x00F10001u);
  answer(0);
  EXPECT_EQ(txkvrpcom___IsEcho___On(), 1);
  EXPECT_EQ(txkvrpcom__Cmnd_DonePeek(), 1);
  answer(0);  // group 0 turns it off again
  EXPECT_EQ(txkvrpcom___IsEcho___On(), 0);
}

// Device values that would address memory outside the image are held to
// what the image has.
TEST_F(CyclicTest, DeviceIndexesAreBounded) {
  const txkvrpcom_StateS before = st();
  // Programming set beyond the sets the device has: not taken.
  dev().SetMaxN = 4;
  pending(0x00100006u);
  answer(200);
  EXPECT_EQ(st().bfPyPComProgSet, before.bfPyPComProgSet);
  answer(1);  // 0x00100004 value S
  pending(0x00100006u);
  answer(3);
  EXPECT_EQ(st().bfPyPComProgSet, 3);
  // Pin count and set count of the upload words.
  pending(0x00F00000u);
  answer(200);
  EXPECT_EQ(dev()._24VIO_Num, TXKVRPCOM_PINS);
  pending(0x00100003u);
  answer(77);
  EXPECT_EQ(dev().SetMaxN, TXKVRPCOM_SETS);
  EXPECT_EQ(st().bfPyPComStatSet, TXKVRPCOM_SETS - 1);
  // A pin counter left beyond the pins (25th pin read) wraps to pin 0.
  st().bfPyPComPin_Idx = 200;
  pending(0x00F10000u, 201);
  answer(1);
  EXPECT_EQ(dev()._24VIO_Type[0], 1);
  // BalAlgPar row or item outside 3 x 5.
  const txkvrpcom_DataS img = dev();
  pending(0x00A30000u);
  answer(5);
  pending(0x00A00005u);
  answer(5);
  EXPECT_EQ(std::memcmp(&img, &dev(), sizeof img), 0);
}

TEST_F(CyclicTest, UploadHoldsSetAndPinCountsToTheImage) {
  txkvrpcom_____Init_(eTxkInit_UpLoad);
  const bfPyPComCmndChanS a1{0x00100001u, 0x56312E35u};  // "V1.5"
  txkvrpcom_UpLdRxAck(&a1);
  st().bfPyPComTx_Cmnd = {0x00F00000u, 0};
  const bfPyPComCmndChanS a2{0x00F00000u, 0xFF};
  txkvrpcom_UpLdRxAck(&a2);
  EXPECT_EQ(dev()._24VIO_Num, TXKVRPCOM_PINS);
  // Walk all 25 pins: never beyond the 25 logic words.
  for (unsigned pin = 0; pin < TXKVRPCOM_PINS; ++pin) {
    ASSERT_EQ(tx(), (bfPyPComCmndChanS{0x00F70000u, pin + 1}));
    const bfPyPComCmndChanS l{0x00F70000u, 0x00AB0000u | pin};
    txkvrpcom_UpLdRxAck(&l);
    const bfPyPComCmndChanS f{0x00F50000u, 1};
    txkvrpcom_UpLdRxAck(&f);
  }
  EXPECT_EQ(tx().uCmnd, 0x00100003u);
  EXPECT_EQ(dev()._24VIO_Log[24], 0x00AB0000u);
  const bfPyPComCmndChanS sets{0x00100003u, 0x0C};
  txkvrpcom_UpLdRxAck(&sets);
  EXPECT_EQ(dev().SetMaxN, TXKVRPCOM_SETS);
  EXPECT_EQ(st().bfPyPComStatSet, TXKVRPCOM_SETS - 1);
}

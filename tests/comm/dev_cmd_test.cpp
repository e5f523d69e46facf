// The device-independent part of the device classes: the time-out formula,
// when the device is asked to change its time-outs, and how command blocks
// are sent and received (queue clearing on short transfers).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "commdevcmd.h"

namespace {

// A device that records what the base class asks of it.
class RecordingDev : public CommDevCmdT {
 public:
  // The divisor is passed to the base class and scales every receive total. The default of 4
  // matches the serial rows of the table below, and 1 matches the Ethernet and TCP rows.
  explicit RecordingDev(std::uint8_t uDivisor = 4) : CommDevCmdT(uDivisor) {}

  BaudRateE eBaud = BAUDRATE_115200;
  bool bSetTimeOutResult = true;
  bool bSetBaudResult = true;
  int iSendResult = -2;     // -2: send everything
  int iReceiveResult = -2;  // -2: receive everything
  int iUdpResult = 0;
  // Each override appends one tag here in call order, so the block tests can check both which
  // queue clears happen and when they happen relative to send and receive.
  std::vector<std::string> calls;
  struct TimeOuts {
    std::uint32_t u[5];
  };
  // Keeps the five time-out values of each device call in order. Only slot 2 (the receive total)
  // and slot 4 (the transmit total) are ever nonzero in these tests.
  std::vector<TimeOuts> timeOuts;

  BaudRateE CommDevGetBaudRate() override { return eBaud; }
  bool CommDevSetBaudRate(BaudRateE e) override {
    calls.push_back("baud:" + std::to_string(e));
    eBaud = e;
    return bSetBaudResult;
  }
  bool CommDevSetTimeOut(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                         std::uint32_t e) override {
    calls.push_back("timeout");
    timeOuts.push_back({{a, b, c, d, e}});
    return bSetTimeOutResult;
  }
  int CommDevSendBlock(const void*, std::uint16_t uLen) override {
    calls.push_back("send");
    // Any value other than -2 stands in for the device's count, so short, zero and failed
    // transfers can be tested.
    return iSendResult == -2 ? uLen : iSendResult;
  }
  int CommDevReceiveBlock(void*, std::uint16_t uLen) override {
    calls.push_back("receive");
    return iReceiveResult == -2 ? uLen : iReceiveResult;
  }
  int CommDevReceiveUDPBlock(void*, std::uint16_t) override {
    calls.push_back("udp");
    return iUdpResult;
  }
  void CommDevRXQueueClear() override { calls.push_back("rxclear"); }
  void CommDevTXQueueClear() override { calls.push_back("txclear"); }
};

// One row of the receive-total table: the baud rate is a raw int so that out-of-range values can
// be passed, and expected is in the same unit as the device time-outs.
struct RxCase {
  int baud;
  std::uint32_t factor;
  std::uint32_t constant;
  std::uint8_t divisor;
  std::uint16_t amount;
  std::uint32_t expected;
};

}  // namespace

TEST(DevCmdTimeOut, ReceiveTotalTable) {
  // The expected values match this rule: round the amount up to whole tens, multiply by factor and
  // the speed factor g, add the constant, then divide by the divisor rounding up. For 25 bytes
  // with divisor 4: 25 becomes 30, and (390 + 30) / 4 = 105. For 1036 bytes: 1040 + 390 = 1430,
  // and 1430 / 4 = 357.5, which gives 358.
  const RxCase cases[] = {
      {BAUDRATE_115200, 1, 390, 4, 25, 105},    // serial link, 25 bytes
      {BAUDRATE_4800, 1, 390, 4, 25, 113},      // g = 2
      {BAUDRATE_115200, 1, 390, 1, 100, 490},   // Ethernet link
      {BAUDRATE_115200, 1, 390, 4, 72, 118},    // status answer, serial
      {BAUDRATE_115200, 1, 390, 1, 72, 470},    // status answer, TCP
      {BAUDRATE_115200, 1, 390, 4, 524, 230},   // spectrum
      {BAUDRATE_115200, 1, 390, 4, 528, 230},   // scope
      {BAUDRATE_115200, 1, 390, 4, 1036, 358},  // 1 KB block
      {BAUDRATE_115200, 1, 390, 1, 1036, 1430},
      {BAUDRATE_SLOW0, 1, 390, 4, 25, 218},     // g = 16
      {BAUDRATE_SLOW1, 1, 390, 4, 25, 158},     // g = 8
      {BAUDRATE_SLOW2, 1, 390, 4, 25, 128},     // g = 4
      {BAUDRATE_9600, 1, 390, 4, 25, 105},      // g = 1 from 9600 on
      {12, 1, 390, 4, 25, 105},                 // out of range: g = 1
      {-1, 1, 390, 4, 25, 105},
      {BAUDRATE_115200, 1, 390, 4, 10, 100},    // whole tens stay
      {BAUDRATE_115200, 1, 390, 4, 11, 103},
      {BAUDRATE_115200, 0, 500, 1, 72, 500},    // unprogrammed defaults
      {BAUDRATE_115200, 1, 390, 4, 65535, 16483},  // no 16-bit wrap of the rounded amount
      {BAUDRATE_115200, 1, 390, 0, 72, 470},    // divisor 0 divides by 1
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CommDevCmdT::CommDevRxTotal(static_cast<BaudRateE>(c.baud), c.factor, c.constant, c.divisor, c.amount),
              c.expected)
        << "baud " << c.baud << " divisor " << int(c.divisor) << " amount " << c.amount;
  }
}

TEST(DevCmdTimeOut, TransmitTotalHasNoDivisor) {
  // The same rounding and speed factor as the receive side, but with no divisor. At 4800, 12 bytes
  // round up to 20, and 2 × 2 × 20 + 5 = 85. For SLOW0, 1 byte becomes 10, and 10 × 16 = 160.
  EXPECT_EQ(CommDevCmdT::CommDevTxTotal(BAUDRATE_115200, 0, 0, 12), 0u);
  EXPECT_EQ(CommDevCmdT::CommDevTxTotal(BAUDRATE_4800, 2, 5, 12), 2u * 2u * 20u + 5u);
  EXPECT_EQ(CommDevCmdT::CommDevTxTotal(BAUDRATE_SLOW0, 1, 0, 1), 160u);
}

TEST(DevCmdTimeOut, AppliesScaledTotalsToTheDevice) {
  RecordingDev dev(4);
  // The arguments are receive factor, receive constant, transmit factor and transmit constant.
  // SetTimeOut then takes the receive amount first and the transmit amount second.
  dev.CommDevCmdPrgTimeOut(1, 390, 2, 7);
  ASSERT_TRUE(dev.CommDevCmdSetTimeOut(25, 12, false));
  ASSERT_EQ(dev.timeOuts.size(), 1u);
  const auto& t = dev.timeOuts[0].u;
  EXPECT_EQ(t[0], 0u);
  EXPECT_EQ(t[1], 0u);
  EXPECT_EQ(t[2], 105u);
  EXPECT_EQ(t[3], 0u);
  // Transmit: 12 bytes round up to 20, and 2 × 20 + 7 = 47.
  EXPECT_EQ(t[4], 2u * 20u + 7u);
  EXPECT_EQ(dev.CommDevRxTotalApplied(), 105u);
  EXPECT_EQ(dev.CommDevTxTotalApplied(), 47u);
}

// The base class remembers the totals it last applied and skips the device call when they are
// unchanged. Passing true as the third argument forces the call anyway.
TEST(DevCmdTimeOut, SameAmountsCallTheDeviceOnceUnlessForced) {
  RecordingDev dev(4);
  dev.CommDevCmdPrgTimeOut(1, 390, 0, 0);
  EXPECT_TRUE(dev.CommDevCmdSetTimeOut(72, 12, false));
  EXPECT_TRUE(dev.CommDevCmdSetTimeOut(72, 12, false));
  EXPECT_EQ(dev.timeOuts.size(), 1u);
  EXPECT_TRUE(dev.CommDevCmdSetTimeOut(72, 12, true));
  EXPECT_EQ(dev.timeOuts.size(), 2u);
  // A different answer length changes the receive total.
  EXPECT_TRUE(dev.CommDevCmdSetTimeOut(1036, 12, false));
  ASSERT_EQ(dev.timeOuts.size(), 3u);
  EXPECT_EQ(dev.timeOuts[2].u[2], 358u);
}

TEST(DevCmdTimeOut, ZeroAmountKeepsTheLastTotalOfThatDirection) {
  RecordingDev dev(4);
  dev.CommDevCmdPrgTimeOut(1, 390, 1, 0);
  ASSERT_TRUE(dev.CommDevCmdSetTimeOut(72, 12, false));  // rx 118, tx 20
  ASSERT_TRUE(dev.CommDevCmdSetTimeOut(0, 30, false));   // rx stays, tx 30
  ASSERT_EQ(dev.timeOuts.size(), 2u);
  EXPECT_EQ(dev.timeOuts[1].u[2], 118u);
  EXPECT_EQ(dev.timeOuts[1].u[4], 30u);
  // Both 0 and not forced: nothing changes, nothing is called.
  ASSERT_TRUE(dev.CommDevCmdSetTimeOut(0, 0, false));
  EXPECT_EQ(dev.timeOuts.size(), 2u);
}

TEST(DevCmdTimeOut, RefusedTimeOutsAreTriedAgain) {
  RecordingDev dev(4);
  dev.CommDevCmdPrgTimeOut(1, 390, 0, 0);
  dev.bSetTimeOutResult = false;
  EXPECT_FALSE(dev.CommDevCmdSetTimeOut(72, 12, false));
  // A refused device call does not record the totals, so the same amounts count as new on the next
  // call and reach the device again.
  EXPECT_EQ(dev.CommDevRxTotalApplied(), 0u);
  dev.bSetTimeOutResult = true;
  EXPECT_TRUE(dev.CommDevCmdSetTimeOut(72, 12, false));
  EXPECT_EQ(dev.timeOuts.size(), 2u);
  EXPECT_EQ(dev.CommDevRxTotalApplied(), 118u);
}

TEST(DevCmdTimeOut, SpeedFactorFollowsTheCurrentBaudRate) {
  RecordingDev dev(4);
  dev.CommDevCmdPrgTimeOut(1, 390, 0, 0);
  // The speed factor is read from the device's current baud rate at the time SetTimeOut runs, not
  // when PrgTimeOut ran. At 4800 (g = 2), 25 bytes give (390 + 60) / 4 = 113.
  dev.eBaud = BAUDRATE_4800;
  ASSERT_TRUE(dev.CommDevCmdSetTimeOut(25, 0, false));
  EXPECT_EQ(dev.CommDevRxTotalApplied(), 113u);
}

TEST(DevCmdBlocks, SendEmptiesTheReceiveSideFirst) {
  RecordingDev dev;
  std::uint8_t req[12] = {};
  EXPECT_TRUE(dev.CommDevCmdTxCmd(req, sizeof(req)));
  // Clearing the receive queue before each command drops stale bytes, so the answer read next
  // belongs to this request.
  EXPECT_EQ(dev.calls, (std::vector<std::string>{"rxclear", "send"}));
}

TEST(DevCmdBlocks, ShortOrFailedSendClearsBothQueues) {
  for (int result : {5, -1, 0}) {
    RecordingDev dev;
    dev.iSendResult = result;
    std::uint8_t req[12] = {};
    EXPECT_FALSE(dev.CommDevCmdTxCmd(req, sizeof(req))) << result;
    // Any count other than the full length fails the command: a partial count, -1 and 0 all end
    // with the transmit queue cleared after the send.
    EXPECT_EQ(dev.calls, (std::vector<std::string>{"rxclear", "send", "txclear"})) << result;
  }
}

TEST(DevCmdBlocks, FailureNeverPassesForAFullBlock) {
  // -1 has all bits set; its low 16 bits equal a 0xFFFF-byte length.
  RecordingDev dev;
  dev.iSendResult = -1;
  dev.iReceiveResult = -1;
  // Static, so the 64 KiB buffer does not sit on the test thread's stack.
  static std::uint8_t big[0xFFFF];
  EXPECT_FALSE(dev.CommDevCmdTxCmd(big, 0xFFFF));
  EXPECT_FALSE(dev.CommDevCmdRxCmd(big, 0xFFFF));
}

TEST(DevCmdBlocks, ReceiveClearsTheQueueOnlyAfterAShortAnswer) {
  RecordingDev ok;
  std::uint8_t buf[72];
  EXPECT_TRUE(ok.CommDevCmdRxCmd(buf, sizeof(buf)));
  EXPECT_EQ(ok.calls, (std::vector<std::string>{"receive"}));

  RecordingDev shortDev;
  shortDev.iReceiveResult = 40;
  EXPECT_FALSE(shortDev.CommDevCmdRxCmd(buf, sizeof(buf)));
  // A full answer leaves the queue alone, while a short one clears whatever is left over so it
  // cannot prefix the next answer.
  EXPECT_EQ(shortDev.calls, (std::vector<std::string>{"receive", "rxclear"}));
}

TEST(DevCmdBlocks, UdpReceiveReportsCountOrFailure) {
  RecordingDev dev;
  std::uint8_t buf[64];
  std::uint16_t len = sizeof(buf);
  dev.iUdpResult = 17;
  EXPECT_TRUE(dev.CommDevCmdRxUDPCmd(buf, &len));
  EXPECT_EQ(len, 17u);

  // A failed receive is reported as one, and the length says so as well.
  len = sizeof(buf);
  dev.iUdpResult = -1;
  EXPECT_FALSE(dev.CommDevCmdRxUDPCmd(buf, &len));
  // A failed UDP receive sets the caller's length to all ones (0xFFFF). With a null length pointer
  // the call fails outright.
  EXPECT_EQ(len, 0xFFFFu);
  EXPECT_FALSE(dev.CommDevCmdRxUDPCmd(buf, nullptr));
}

TEST(DevCmdBlocks, DefaultConditionsRestore9600AndResendTheLastTimeOuts) {
  RecordingDev dev;
  dev.CommDevCmdPrgTimeOut(1, 390, 0, 0);
  ASSERT_TRUE(dev.CommDevCmdSetTimeOut(72, 12, false));
  dev.calls.clear();
  dev.bSetBaudResult = false;
  EXPECT_FALSE(dev.CommDevCmdSetRxDefaultConditions());
  // Every step is still taken after the baud rate is refused, and the call reports the failure.
  // The time-out call resends the last applied totals, as index 1 shows (118).
  EXPECT_EQ(dev.calls, (std::vector<std::string>{"baud:4", "timeout", "rxclear", "txclear"}));
  ASSERT_EQ(dev.timeOuts.size(), 2u);
  EXPECT_EQ(dev.timeOuts[1].u[2], 118u);

  dev.calls.clear();
  dev.bSetBaudResult = true;
  EXPECT_TRUE(dev.CommDevCmdSetTxDefaultConditions());
  EXPECT_EQ(dev.calls, (std::vector<std::string>{"baud:4", "timeout", "rxclear", "txclear"}));
}

TEST(DevCmdBase, DefaultBodiesAreHarmless) {
  CommDevCmdT dev(1);
  std::uint8_t buf[8] = {};
  EXPECT_EQ(dev.CommDevOpen(), 0);
  EXPECT_TRUE(dev.CommDevSetBaudRate(BAUDRATE_115200));
  EXPECT_EQ(dev.CommDevGetState(), COMMCODE_CLOSED);
  EXPECT_EQ(dev.CommDevGetBaudRate(), BAUDRATE_9600);
  EXPECT_EQ(dev.CommDevGetParity(), PARITY_NONE);
  EXPECT_EQ(dev.CommDevGetStopBits(), STOPBITS_ONE);
  EXPECT_EQ(dev.CommDevGetByteSize(), BYTESIZE_8);
  EXPECT_EQ(dev.CommDevSendBlock(buf, 8), 0);
  EXPECT_EQ(dev.CommDevReceiveBlock(buf, 8), 0);
  EXPECT_EQ(dev.CommDevGetLastCommError(), 0u);
  EXPECT_TRUE(dev.CommDevIsOpened());
  EXPECT_TRUE(dev.CommDevLineBreakGet());
  EXPECT_EQ(dev.CommDevLineBreakTms(BAUDRATE_9600), 0u);
  // The bare base class reports a command size of 1024. Its send returns 0, which is shorter than
  // 8 bytes, so TxCmd fails.
  EXPECT_EQ(dev.CommDevCmdGetCmdSize(), 1024u);
  // Nothing was sent, so a command block does not go out either.
  EXPECT_FALSE(dev.CommDevCmdTxCmd(buf, 8));
}

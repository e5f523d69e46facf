// XMODEM on an in-memory link with a virtual tick: check values, packet
// layout, the retry budget and its waits (3000, 1000, 1800 ms), the CRC to
// sum fall-back, bad, repeated and out-of-sequence blocks, the receive
// limit, EOT handling, abort and CAN.
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "devcon.h"
#include "maint_console.h"
#include "testenv.h"
#include "xmodem.h"

using namespace mainttest;

namespace {

// XMODEM control bytes: SOH starts a packet, EOT ends the file, ACK and NAK answer, and CAN
// cancels.
constexpr std::uint8_t SOH = 0x01, EOT = 0x04, ACK = 0x06, NAK = 0x15, CAN = 0x18;

// Turns a UTF-8 path into the wide string that Xmodem_FileSend and Xmodem_FileReceive take.
std::wstring wide(const std::string& s) { return QString::fromStdString(s).toStdWString(); }

// Builds a packet: SOH, the number, its complement, and the data cut or zero-padded to bs bytes.
// Then comes either the CRC-16, high byte first, or the 8-bit sum. "hello" with bs 128 gives 133
// bytes in CRC mode and 132 with the sum.
std::vector<std::uint8_t> makePacket(std::uint8_t number, const std::vector<std::uint8_t>& data, int bs, bool crc) {
  std::vector<std::uint8_t> p{SOH, number, static_cast<std::uint8_t>(~number)};
  std::vector<std::uint8_t> block(static_cast<std::size_t>(bs), 0);
  std::copy(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(data.size(), block.size())),
            block.begin());
  p.insert(p.end(), block.begin(), block.end());
  if (crc) {
    int c = Xmodem_Crc16(block.data(), bs);
    p.push_back(static_cast<std::uint8_t>(c >> 8));
    p.push_back(static_cast<std::uint8_t>(c & 0xFF));
  } else {
    p.push_back(Xmodem_Sum8(block.data(), bs));
  }
  return p;
}

// Returns up to n bytes starting at `from`, fewer at the end and none past it. For example, slice
// of 200 bytes from 128 with n = 128 gives 72.
std::vector<std::uint8_t> slice(const std::vector<std::uint8_t>& d, std::size_t from, std::size_t n) {
  if (from >= d.size()) return {};
  return std::vector<std::uint8_t>(d.begin() + static_cast<std::ptrdiff_t>(from),
                                   d.begin() + static_cast<std::ptrdiff_t>(std::min(d.size(), from + n)));
}

class XmodemUnitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetMaintenanceModules();
    link = openFakeLink();
    ASSERT_NE(link, nullptr);
    // Each test gets its own directory, named after the test and made with mkdir -p, so its files
    // do not meet another test's files.
    dir = t4kvrtest::tempDir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string mk = "mkdir -p '" + dir + "'";
    ASSERT_EQ(std::system(mk.c_str()), 0);
  }
  void TearDown() override { resetMaintenanceModules(); }

  // Plays the device as XMODEM sender: every request byte ("C", NAK, ACK)
  // of the program releases the next item of the script.
  void scriptSender(std::deque<std::vector<std::uint8_t>> script) {
    // The queue sits behind a shared_ptr, so every call of the copied responder takes from the
    // same script.
    auto items = std::make_shared<std::deque<std::vector<std::uint8_t>>>(std::move(script));
    link->responder = [items](FakeLink& l, const std::vector<std::uint8_t>& b) {
      // Only single-byte requests release an item, so packets and CAN from the program release
      // nothing. Once the script is empty, nothing more arrives and the program runs into its
      // time-outs.
      if (b.size() != 1 || (b[0] != 'C' && b[0] != NAK && b[0] != ACK) || items->empty()) return;
      l.feed(items->front());
      items->pop_front();
    };
  }
  // Plays the device as XMODEM receiver: asks with `start` once the
  // program's first drain is over, then answers every packet and EOT from
  // the answer lists (ACK when they run out).
  void scriptReceiver(std::uint8_t start, std::deque<std::uint8_t> packetAnswers, std::deque<std::uint8_t> eotAnswers) {
    auto empties = std::make_shared<int>(0);
    link->onEmpty = [empties, start](FakeLink& l) {
      // The start byte arrives on the second empty read, once the drain's empty read has passed,
      // so the drain cannot throw the request away.
      if (++*empties == 2) l.feed(std::vector<std::uint8_t>{start});
    };
    auto pa = std::make_shared<std::deque<std::uint8_t>>(std::move(packetAnswers));
    auto ea = std::make_shared<std::deque<std::uint8_t>>(std::move(eotAnswers));
    link->responder = [pa, ea](FakeLink& l, const std::vector<std::uint8_t>& b) {
      std::deque<std::uint8_t>* q = nullptr;
      // A send is taken as a packet when it is over 100 bytes and starts with SOH; the smallest
      // packet is 132 bytes. A single EOT takes the EOT answers. Anything else gets no answer.
      if (b.size() > 100 && b[0] == SOH) q = pa.get();
      if (b.size() == 1 && b[0] == EOT) q = ea.get();
      if (q == nullptr) return;
      std::uint8_t a = ACK;
      if (!q->empty()) {
        a = q->front();
        q->pop_front();
      }
      l.feed(std::vector<std::uint8_t>{a});
    };
  }
  // The packets the program sent.
  std::vector<std::vector<std::uint8_t>> packetsSent() const {
    // Control bytes go out as one-byte sends, so any send over 100 bytes is a packet.
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& s : link->sends)
      if (s.bytes.size() > 100) out.push_back(s.bytes);
    return out;
  }
  // The virtual tick of each one-byte send of b; differences between these ticks measure the waits
  // between requests.
  std::vector<std::uint32_t> ticksOfByte(std::uint8_t b) const {
    std::vector<std::uint32_t> out;
    for (const auto& s : link->sends)
      if (s.bytes.size() == 1 && s.bytes[0] == b) out.push_back(s.tick);
    return out;
  }
  bool endsWithCanCan() const {
    std::vector<std::uint8_t> all = link->sentBytes();
    return all.size() >= 2 && all[all.size() - 1] == CAN && all[all.size() - 2] == CAN;
  }

  FakeLink* link = nullptr;
  std::string dir;
};

}  // namespace

TEST(XmodemChecks, CrcAndSumOfKnownData) {
  const std::string nine = "123456789";
  const auto* p = reinterpret_cast<const std::uint8_t*>(nine.data());
  // 0x31C3 is the usual CRC-16/XMODEM check value for "123456789". The digits 0x31 to 0x39 add up
  // to 0x1DD, which leaves the sum 0xDD.
  EXPECT_EQ(Xmodem_Crc16(p, 9), 0x31C3);
  EXPECT_EQ(Xmodem_Sum8(p, 9), static_cast<std::uint8_t>(0x1DD & 0xFF));
  std::vector<std::uint8_t> zeros(128, 0);
  // With a zero start value, a block of zeros has CRC 0.
  EXPECT_EQ(Xmodem_Crc16(zeros.data(), 128), 0);
  std::vector<std::uint8_t> ff(1024, 0xFF);
  // 1024 times 0xFF is 0x3FC00, which leaves the low byte 0x00; 3 times 0xFF is 0x2FD, which
  // leaves 0xFD.
  EXPECT_EQ(Xmodem_Sum8(ff.data(), 1024), 0x00);
  EXPECT_EQ(Xmodem_Sum8(ff.data(), 3), 0xFD);
}

TEST(XmodemChecks, BlockSizeOutsideTheRangeIsRefusedAndTheOldOneStays) {
  Xmodem_Reset();
  EXPECT_EQ(Xmodem_BlockSizeGet(), 128);
  EXPECT_EQ(Xmodem_BlockSizeSet(256), 0);
  // 127 and 1025 lie just outside 128 to 1024. Each refusal returns 1 and leaves 256 in place.
  for (int bad : {127, 1025, 0, -1}) {
    EXPECT_EQ(Xmodem_BlockSizeSet(bad), 1);
    EXPECT_EQ(Xmodem_BlockSizeGet(), 256);
  }
  EXPECT_EQ(Xmodem_BlockSizeSet(1024), 0);
  EXPECT_EQ(Xmodem_BlockSizeSet(128), 0);
  Xmodem_Reset();
}

TEST_F(XmodemUnitTest, SenderPacketsInCrcAndSumMode) {
  const std::vector<std::uint8_t> data{'h', 'e', 'l', 'l', 'o'};
  writeBytes(dir + "/five.bin", data);
  for (bool crc : {true, false}) {
    link->sends.clear();
    // The receiver's first byte picks the mode: 'C' gives CRC and NAK gives the 8-bit sum.
    // Xmodem_CrcModeGet then reports the mode that was chosen.
    scriptReceiver(crc ? 'C' : NAK, {}, {});
    EXPECT_EQ(Xmodem_FileSend(wide(dir + "/five.bin").c_str()), XMODEM_DONE);
    auto packets = packetsSent();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0], makePacket(1, data, 128, crc));
    EXPECT_EQ(Xmodem_CrcModeGet(), crc);
    // EOT acknowledged: no CAN after a sent file.
    EXPECT_EQ(link->sentBytes().back(), EOT);
  }
}

TEST_F(XmodemUnitTest, FileOfWholeBlocksEndsWithAFullBlockThenEot) {
  const std::vector<std::uint8_t> data = pattern(256);
  writeBytes(dir + "/two.bin", data);
  ASSERT_EQ(Xmodem_BlockSizeSet(128), 0);
  scriptReceiver('C', {}, {});
  EXPECT_EQ(Xmodem_FileSend(wide(dir + "/two.bin").c_str()), XMODEM_DONE);
  auto packets = packetsSent();
  // 256 bytes fill exactly two blocks, so no empty third packet goes out before the single EOT.
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[1], makePacket(2, slice(data, 128, 128), 128, true));
  EXPECT_EQ(ticksOfByte(EOT).size(), 1u);
}

TEST_F(XmodemUnitTest, NakedPacketIsSentAgainUntilTheBudgetIsSpent) {
  writeBytes(dir + "/a.bin", pattern(100));
  scriptReceiver('C', {NAK, NAK, ACK}, {});
  EXPECT_EQ(Xmodem_FileSend(wide(dir + "/a.bin").c_str()), XMODEM_DONE);
  auto packets = packetsSent();
  ASSERT_EQ(packets.size(), 3u);
  // The packet sent after two NAKs is byte for byte the first one.
  EXPECT_EQ(packets[0], packets[2]);

  link->sends.clear();
  scriptReceiver('C', std::deque<std::uint8_t>(20, NAK), {});
  // Twenty NAKs are more than the budget of ten resends.
  EXPECT_EQ(Xmodem_FileSend(wide(dir + "/a.bin").c_str()), XMODEM_EXHAUSTED);
  // The first send and ten more; the eleventh NAK ends it.
  EXPECT_EQ(packetsSent().size(), 11u);
  EXPECT_TRUE(endsWithCanCan());
}

TEST_F(XmodemUnitTest, NakToEotSendsEotAgain) {
  writeBytes(dir + "/a.bin", pattern(10));
  scriptReceiver('C', {}, {NAK, NAK, ACK});
  EXPECT_EQ(Xmodem_FileSend(wide(dir + "/a.bin").c_str()), XMODEM_DONE);
  // Two NAKed EOTs and the acknowledged third.
  EXPECT_EQ(ticksOfByte(EOT).size(), 3u);
}

TEST_F(XmodemUnitTest, SenderWithoutAReceiverGivesUpAfterElevenStartPeriods) {
  writeBytes(dir + "/a.bin", pattern(10));
  std::uint32_t t0 = virtualTick();
  EXPECT_EQ(Xmodem_FileSend(wide(dir + "/a.bin").c_str()), XMODEM_EXHAUSTED);
  std::uint32_t spent = virtualTick() - t0;
  // Nothing ever answers, so the sender waits out 11 start periods of 1800 ms, that is 19800 to
  // 21600 virtual ms, and sends no packet.
  EXPECT_GE(spent, 11u * 1800u);
  EXPECT_LT(spent, 12u * 1800u);
  EXPECT_TRUE(packetsSent().empty());
  EXPECT_TRUE(endsWithCanCan());
}

TEST_F(XmodemUnitTest, SenderSilentAfterAPacketGivesUpAfterElevenAckPeriods) {
  writeBytes(dir + "/a.bin", pattern(10));
  auto empties = std::make_shared<int>(0);
  link->onEmpty = [empties](FakeLink& l) {
    if (++*empties == 2) l.feed(std::vector<std::uint8_t>{'C'});
  };
  std::uint32_t t0 = virtualTick();
  EXPECT_EQ(Xmodem_FileSend(wide(dir + "/a.bin").c_str()), XMODEM_EXHAUSTED);
  // The packet is never answered, so 11 periods of 3000 ms (33000 ms) pass before the sender gives
  // up.
  EXPECT_GE(virtualTick() - t0, 11u * 3000u);
  // The block is not sent again on a time-out.
  EXPECT_EQ(packetsSent().size(), 1u);
}

TEST_F(XmodemUnitTest, CanOrAbortEndsTheSend) {
  writeBytes(dir + "/a.bin", pattern(1000));
  scriptReceiver('C', {ACK, CAN}, {});
  // Block 1 is ACKed and block 2 is answered with CAN.
  EXPECT_EQ(Xmodem_FileSend(wide(dir + "/a.bin").c_str()), XMODEM_CANCELLED);
  EXPECT_EQ(packetsSent().size(), 2u);
  EXPECT_TRUE(endsWithCanCan());

  // The abort callback comes with a transfer command; it is asked before
  // every read.
  static int polls = 0;
  polls = 0;
  link->sends.clear();
  char reply[32];
  // Answers the "put" line with "ready" and every packet with ACK, so only the abort callback can
  // end this transfer.
  link->responder = [](FakeLink& l, const std::vector<std::uint8_t>& b) {
    if (b.size() > 3 && b[0] == 'p') l.feed("ready\r\n");
    if (b.size() > 100) l.feed(std::vector<std::uint8_t>{ACK});
  };
  auto empties = std::make_shared<int>(0);
  link->onEmpty = [empties](FakeLink& l) {
    if (++*empties == 2) l.feed(std::vector<std::uint8_t>{'C'});
  };
  std::wstring name = wide(dir + "/a.bin");
  // 17 is the length of the command line, CR LF included. The size, the limit and the block are
  // 1000, 1000 and 128, and the progress callback is null. The abort callback returns 1 from its
  // fourth call on.
  int code = DevCon_Command("put B:\\A 1000 0\r\n", 17, reply, sizeof reply, name.c_str(), 1000, 1000, 128, nullptr,
                            [] { return ++polls > 3 ? 1 : 0; }, nullptr);
  EXPECT_EQ(code, R7ZZP_COM_XM_CANCEL);
  // Asked before the start request and before each of three answers.
  EXPECT_EQ(packetsSent().size(), 3u);
  EXPECT_TRUE(endsWithCanCan());
}

TEST_F(XmodemUnitTest, ReceiverFallsBackToSumAfterSixCrcRequestsAndGivesUpAfterEleven) {
  std::uint32_t t0 = virtualTick();
  EXPECT_EQ(Xmodem_FileReceive(wide(dir + "/r.bin").c_str(), -1), XMODEM_EXHAUSTED);
  std::vector<std::uint32_t> cs = ticksOfByte('C'), naks = ticksOfByte(NAK);
  // Six "C" requests, all before the five NAKs, each 3000 to 3300 virtual ms after the previous
  // request.
  ASSERT_EQ(cs.size(), 6u);
  ASSERT_EQ(naks.size(), 5u);
  EXPECT_LT(cs.back(), naks.front());
  std::vector<std::uint32_t> all = cs;
  all.insert(all.end(), naks.begin(), naks.end());
  for (std::size_t i = 1; i < all.size(); ++i) {
    EXPECT_GE(all[i] - all[i - 1], 3000u) << i;
    EXPECT_LT(all[i] - all[i - 1], 3300u) << i;
  }
  EXPECT_GE(virtualTick() - t0, 11u * 3000u);
  EXPECT_TRUE(endsWithCanCan());
  // After the fall-back, the mode stays on the sum.
  EXPECT_FALSE(Xmodem_CrcModeGet());
}

TEST_F(XmodemUnitTest, ReceiverTakesSumModeBlocksAfterTheFallBack) {
  const std::vector<std::uint8_t> data = pattern(200, 7);
  // Six "C" requests go unanswered; the first NAK gets the sum-mode blocks.
  auto items = std::make_shared<std::deque<std::vector<std::uint8_t>>>(std::deque<std::vector<std::uint8_t>>{
      makePacket(1, slice(data, 0, 128), 128, false), makePacket(2, slice(data, 128, 128), 128, false), {EOT}});
  // Answers only NAK and ACK, so the six "C" requests get nothing. 200 bytes arrive as block 1 and
  // a zero-padded block 2, and the limit of 200 cuts off the padding.
  link->responder = [items](FakeLink& l, const std::vector<std::uint8_t>& b) {
    if (b.size() != 1 || (b[0] != NAK && b[0] != ACK) || items->empty()) return;
    l.feed(items->front());
    items->pop_front();
  };
  EXPECT_EQ(Xmodem_FileReceive(wide(dir + "/r.bin").c_str(), 200), XMODEM_DONE);
  EXPECT_EQ(fileBytes(dir + "/r.bin"), data);
  EXPECT_EQ(ticksOfByte('C').size(), 6u);
}

TEST_F(XmodemUnitTest, ReceiverChecksEveryPacket) {
  const std::vector<std::uint8_t> data = pattern(384, 3);
  std::vector<std::uint8_t> badCrc = makePacket(2, slice(data, 128, 128), 128, true);
  // Flips the lowest bit of the CRC's low byte; the next packet flips one bit of the complement
  // instead. Each is NAKed, so two NAKs in all.
  badCrc.back() ^= 1;
  std::vector<std::uint8_t> badComplement = makePacket(2, slice(data, 128, 128), 128, true);
  badComplement[2] ^= 0x10;
  scriptSender({makePacket(1, slice(data, 0, 128), 128, true), badCrc, badComplement,
                makePacket(2, slice(data, 128, 128), 128, true),
                makePacket(2, slice(data, 128, 128), 128, true),  // repeated: ACKed, not written
                makePacket(3, slice(data, 256, 128), 128, true), {EOT}});
  EXPECT_EQ(Xmodem_FileReceive(wide(dir + "/r.bin").c_str(), -1), XMODEM_DONE);
  EXPECT_EQ(fileBytes(dir + "/r.bin"), data);
  EXPECT_EQ(ticksOfByte(NAK).size(), 2u);
  // ACK for blocks 1, 2, the repeat of 2, 3 and EOT.
  EXPECT_EQ(ticksOfByte(ACK).size(), 5u);
  // CAN twice after a received file too.
  EXPECT_TRUE(endsWithCanCan());
}

TEST_F(XmodemUnitTest, BlockOutOfSequenceEndsTheReceive) {
  const std::vector<std::uint8_t> data = pattern(384, 3);
  // Block 3 follows block 1, so the receive ends with only block 1 on disk.
  scriptSender({makePacket(1, slice(data, 0, 128), 128, true), makePacket(3, slice(data, 256, 128), 128, true)});
  EXPECT_EQ(Xmodem_FileReceive(wide(dir + "/r.bin").c_str(), -1), XMODEM_EXHAUSTED);
  EXPECT_EQ(fileBytes(dir + "/r.bin"), slice(data, 0, 128));
  EXPECT_TRUE(endsWithCanCan());
}

TEST_F(XmodemUnitTest, ReceiveLimitWritesOnlyTheAllowedBytes) {
  // Static, so the capture-less lambda passed as the callback can reach it.
  static std::vector<int> seen;
  seen.clear();
  const std::vector<std::uint8_t> data = pattern(640, 5);
  std::deque<std::vector<std::uint8_t>> script;
  for (int i = 0; i < 5; ++i)
    script.push_back(makePacket(static_cast<std::uint8_t>(i + 1), slice(data, static_cast<std::size_t>(i) * 128, 128),
                                128, true));
  script.push_back({EOT});
  scriptSender(script);
  // Through a "get" so that the progress callback is installed.
  auto responder = link->responder;
  // Answers the "get" line with "ready" and hands every other send to the scripted sender.
  link->responder = [responder](FakeLink& l, const std::vector<std::uint8_t>& b) {
    if (b.size() > 3 && b[0] == 'g') {
      l.feed("ready\r\n");
      return;
    }
    responder(l, b);
  };
  EXPECT_EQ(consoleTransfer("get B:\\D.BIN", dir + "/r.bin", 300, 300, 128, [](int p) { seen.push_back(p); }), 0);
  EXPECT_EQ(fileBytes(dir + "/r.bin"), slice(data, 0, 300));
  // 0 at the start, then one report per written block (total 300 / 128 = 2).
  EXPECT_EQ(seen, (std::vector<int>{0, 50, 100, 150}));
  // All five blocks and the EOT are acknowledged, although only 300 bytes are written.
  EXPECT_EQ(ticksOfByte(ACK).size(), 6u);
}

TEST_F(XmodemUnitTest, BrokenOffPacketCountsRetriesWithoutSending) {
  const std::vector<std::uint8_t> data = pattern(128, 3);
  std::vector<std::uint8_t> half = makePacket(1, data, 128, true);
  // 60 of the 133 bytes: the rest never comes.
  half.resize(60);
  scriptSender({half});
  std::uint32_t t0 = virtualTick();
  EXPECT_EQ(Xmodem_FileReceive(wide(dir + "/r.bin").c_str(), -1), XMODEM_EXHAUSTED);
  // Each of the 11 periods waits 1000 ms for the rest of the packet, 11000 to 12100 virtual ms in
  // all. No NAK or new "C" goes out meanwhile.
  EXPECT_GE(virtualTick() - t0, 11u * 1000u);
  EXPECT_LT(virtualTick() - t0, 11u * 1100u);
  // Only the first start request went out before the end.
  EXPECT_EQ(ticksOfByte('C').size(), 1u);
  EXPECT_TRUE(ticksOfByte(NAK).empty());
}

TEST_F(XmodemUnitTest, CanFromTheSenderOrAbortEndsTheReceive) {
  const std::vector<std::uint8_t> data = pattern(256, 3);
  scriptSender({makePacket(1, slice(data, 0, 128), 128, true), {CAN}});
  EXPECT_EQ(Xmodem_FileReceive(wide(dir + "/r.bin").c_str(), -1), XMODEM_CANCELLED);
  // Block 1 stays on disk after the CAN.
  EXPECT_EQ(fileBytes(dir + "/r.bin"), slice(data, 0, 128));
}

TEST_F(XmodemUnitTest, UncreatableLocalFileCancelsAtOnce) {
  EXPECT_EQ(Xmodem_FileReceive(wide(dir + "/no/such/dir/r.bin").c_str(), -1), XMODEM_FILE_OPEN);
  // The receive ends before any request: only the two CANs go out.
  EXPECT_EQ(link->sentBytes(), (std::vector<std::uint8_t>{CAN, CAN}));
  link->sends.clear();
  EXPECT_EQ(Xmodem_FileSend(wide(dir + "/missing.bin").c_str()), XMODEM_FILE_OPEN);
  EXPECT_EQ(link->sentBytes(), (std::vector<std::uint8_t>{CAN, CAN}));
  EXPECT_EQ(Xmodem_FileSend(nullptr), XMODEM_FILE_OPEN);
}

TEST_F(XmodemUnitTest, ReadErrorOfTheLocalFileEndsTheSend) {
  // A folder opens for reading but every read fails.
  scriptReceiver('C', {}, {});
  // A directory path makes the file read fail, and the send ends with XMODEM_FILE_IO and two CANs.
  EXPECT_EQ(Xmodem_FileSend(wide(dir).c_str()), XMODEM_FILE_IO);
  EXPECT_TRUE(endsWithCanCan());
}

TEST_F(XmodemUnitTest, FailingLinkEndsTheTransferAtOnce) {
  writeBytes(dir + "/a.bin", pattern(10));
  scriptReceiver('C', {}, {});
  // Every send fails, so each transfer ends with XMODEM_LINK before a single 3000 ms period has
  // passed, in both directions.
  link->failSend = true;
  std::uint32_t t0 = virtualTick();
  EXPECT_EQ(Xmodem_FileSend(wide(dir + "/a.bin").c_str()), XMODEM_LINK);
  EXPECT_LT(virtualTick() - t0, 3000u);
  EXPECT_EQ(Xmodem_FileReceive(wide(dir + "/r.bin").c_str(), -1), XMODEM_LINK);
  EXPECT_LT(virtualTick() - t0, 3000u);
}

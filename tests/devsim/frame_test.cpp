// The device's frame codec: request checksum, answer checksum over signed
// 16-bit words, head words and their answer lengths.
#include <gtest/gtest.h>

#include <vector>

#include "devsimframe.h"

using namespace devsim;

namespace {

// One row of the request checksum table: the command and value words of a request and the 15-bit
// checksum expected for them.
struct RequestCase {
  uint32_t cmd, value;
  uint16_t checksum;
};

// Every row fits one rule: the four 16-bit halves of cmd and value are added and the sum is masked
// to its low 15 bits. For example, 0x0020 + 0x000A + 0x0000 + 0x0005 = 0x002F, while 0x7FFF +
// 0x0001 = 0x8000 loses its only set bit to the mask.
TEST(DevsimFrame, RequestChecksumTable) {
  const RequestCase cases[] = {
      {0x0020000A, 0x00000005, 0x002F},  // the documented example
      {0x00000000, 0x00000000, 0x0000},  // null request
      {0x00100001, 0x00000000, 0x0011},
      {0xFFFFFFFF, 0xFFFFFFFF, 0x7FFC},  // 4 x 0xFFFF = 0x3FFFC, masked
      {0x80008000, 0x00000000, 0x0000},  // 0x10000 masked away
      {0x00007FFF, 0x00000001, 0x0000},  // carry into bit 15 is masked
  };
  for (const auto& c : cases) {
    // The hex words in the message name the failing row, since the table has no row labels.
    EXPECT_EQ(requestChecksum(c.cmd, c.value), c.checksum) << std::hex << c.cmd << " " << c.value;
  }
}

TEST(DevsimFrame, RequestEncodeDecodeRoundTrip) {
  uint8_t bytes[kRequestSize];
  encodeRequest(0x6055, 0x0020000A, 5, bytes);
  // The expected bytes give the little-endian layout: head at 0, checksum at 2, cmd at 4 and value
  // at 8, 12 bytes in all.
  const uint8_t expected[kRequestSize] = {0x55, 0x60, 0x2F, 0x00, 0x0A, 0x00, 0x20, 0x00, 0x05, 0x00, 0x00, 0x00};
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 12), std::vector<uint8_t>(expected, expected + 12));
  Request r;
  EXPECT_TRUE(decodeRequest(bytes, r));
  EXPECT_EQ(r.head, 0x6055);
  EXPECT_EQ(r.cmd, 0x0020000Au);
  EXPECT_EQ(r.value, 5u);
  // A frame whose stored checksum no longer matches its words is refused. The bit is flipped back
  // so that the next step changes only the value.
  bytes[2] ^= 0x01;  // checksum off by one bit
  EXPECT_FALSE(decodeRequest(bytes, r));
  bytes[2] ^= 0x01;
  // Byte 9 is the second byte of the value, so the value grows by 0x1000 while the stored checksum
  // still fits the old value.
  bytes[9] ^= 0x10;  // value changed, checksum kept
  EXPECT_FALSE(decodeRequest(bytes, r));
}

// Bytes 0 to 3 are skipped. Each later pair of bytes is read as a signed 16-bit word, the words
// are summed, and the low 15 bits of the sum are kept.
TEST(DevsimFrame, AnswerChecksumSumsSignedWordsFromOffsetFour) {
  // Head and checksum fields are not part of the sum.
  std::vector<uint8_t> f(16, 0);
  putU16(&f[0], 0xFFFF);
  putU16(&f[2], 0xFFFF);
  // Bytes 0 to 3 are all set, yet the checksum stays 0, which shows that the head and checksum
  // fields are outside the sum.
  EXPECT_EQ(answerChecksum(f.data(), f.size()), 0);
  // Words 0x0001 and 0xFFFE (-2): signed sum -1 -> 0x7FFF after the mask.
  putU16(&f[4], 0x0001);
  putU16(&f[6], 0xFFFE);
  EXPECT_EQ(answerChecksum(f.data(), f.size()), 0x7FFF);
  // Add 0x8000 (-32768) and 0x7FFF (+32767): sum -2 -> 0x7FFE.
  putU16(&f[8], 0x8000);
  putU16(&f[10], 0x7FFF);
  EXPECT_EQ(answerChecksum(f.data(), f.size()), 0x7FFE);
  // Only the given length counts: a 12-byte frame sees words at 4..11.
  putU16(&f[12], 0x1234);
  EXPECT_EQ(answerChecksum(f.data(), 12), 0x7FFE);
  // With 14 bytes, the word 0x1234 at offset 12 joins the earlier sum of -2, giving 0x1232.
  EXPECT_EQ(answerChecksum(f.data(), 14), (0x1234 - 2) & 0x7FFF);
}

// A full-length frame of extreme words checks that the running sum is kept wide enough for every
// word of the longest answer.
TEST(DevsimFrame, AnswerChecksumOfLongestAnswerDoesNotOverflow) {
  std::vector<uint8_t> f(kMaxAnswerSize, 0);
  for (std::size_t off = 4; off < f.size(); off += 2) putU16(&f[off], 0x8000);  // all -32768
  int32_t sum = -32768 * static_cast<int32_t>((kMaxAnswerSize - 4) / 2);
  // The sum goes through uint32_t before the mask, so a negative sum keeps its two's-complement
  // low bits. Because 32768 is 2^15, any multiple of -32768 masks to 0.
  EXPECT_EQ(answerChecksum(f.data(), f.size()), static_cast<uint16_t>(static_cast<uint32_t>(sum) & 0x7FFF));
  for (std::size_t off = 4; off < f.size(); off += 2) putU16(&f[off], 0x7FFF);
  sum = 32767 * static_cast<int32_t>((kMaxAnswerSize - 4) / 2);
  // 32767 equals -1 modulo 32768, so n such words mask to (-n) mod 32768.
  EXPECT_EQ(answerChecksum(f.data(), f.size()), static_cast<uint16_t>(sum & 0x7FFF));
}

// Each head is checked three ways: its kind, its answer length and its scope ring, which is -1 for
// heads that are not scope heads. In these rows scope heads run from 0x5055 (ring 0) to 0x5A55
// (ring 10), so 0x5B55 falls outside. Spectrum heads are only 0x40, 0x42 and 0x44 in the high
// byte, and a head with a different low byte, such as 0x6054 or 0x5056, is Unknown.
TEST(DevsimFrame, HeadTable) {
  struct HeadCase {
    uint16_t head;
    HeadKind kind;
    std::size_t length;
    int ring;
  };
  const HeadCase cases[] = {
      {0x6055, HeadKind::Status, 72, -1},    {0x3055, HeadKind::Block, 1036, -1},
      {0x4055, HeadKind::Spectrum, 524, -1}, {0x4255, HeadKind::Spectrum, 524, -1},
      {0x4455, HeadKind::Spectrum, 524, -1}, {0x4155, HeadKind::Unknown, 0, -1},
      {0x5055, HeadKind::Scope, 528, 0},     {0x5555, HeadKind::Scope, 528, 5},
      {0x5A55, HeadKind::Scope, 528, 10},    {0x5B55, HeadKind::Unknown, 0, -1},
      {0x6054, HeadKind::Unknown, 0, -1},    {0x0000, HeadKind::Unknown, 0, -1},
      {0x5056, HeadKind::Unknown, 0, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(headKind(c.head), c.kind) << std::hex << c.head;
    EXPECT_EQ(answerLength(c.head), c.length) << std::hex << c.head;
    EXPECT_EQ(scopeRing(c.head), c.ring) << std::hex << c.head;
  }
}

TEST(DevsimFrame, AnswerEncodeDecode) {
  std::vector<uint8_t> data(60);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0xA0 + i);
  AnswerFrame f;
  // Sixty data bytes exactly fill a 72-byte answer after its 12 header bytes.
  ASSERT_TRUE(encodeAnswer(0x6055, 72, 0x00100001, 0x56312E35, data.data(), data.size(), f));
  EXPECT_EQ(f.length, 72u);
  EXPECT_EQ(getU16(f.bytes.data()), 0x6055);
  EXPECT_EQ(getU32(f.bytes.data() + 4), 0x00100001u);
  EXPECT_EQ(getU32(f.bytes.data() + 8), 0x56312E35u);
  // The data starts at offset 12 and its words are little-endian, so bytes A0 to A3 read as
  // 0xA3A2A1A0.
  EXPECT_EQ(answerDataWord(f.bytes.data(), 0), 0xA3A2A1A0u);
  // The last data byte, 0xA0 + 59, lands at 12 + 59 = 71.
  EXPECT_EQ(f.bytes[71], 0xA0 + 59);
  Answer a;
  ASSERT_TRUE(decodeAnswer(f.bytes.data(), f.length, a));
  EXPECT_TRUE(a.checksumOk);
  EXPECT_EQ(a.checksum, answerChecksum(f.bytes.data(), 72));
  EXPECT_EQ(a.cmd, 0x00100001u);
  // Any flipped bit in the checked part is noticed.
  f.bytes[40] ^= 0x04;
  // A checksum mismatch does not make the decode fail. It is reported through checksumOk, and the
  // flipped byte 40 lies inside the summed region that starts at offset 4.
  ASSERT_TRUE(decodeAnswer(f.bytes.data(), f.length, a));
  EXPECT_FALSE(a.checksumOk);
}

TEST(DevsimFrame, AnswerEncodeShortDataIsZeroFilledAndBadLengthsRefused) {
  const uint8_t data[4] = {1, 2, 3, 4};
  AnswerFrame f;
  ASSERT_TRUE(encodeAnswer(0x3055, 1036, 0, 0, data, sizeof(data), f));
  // A block answer of 1036 bytes holds (1036 - 12) / 4 = 256 data words. Only the first word comes
  // from the 4 bytes given, and the rest are zero up to index 255.
  EXPECT_EQ(answerDataWord(f.bytes.data(), 0), 0x04030201u);
  EXPECT_EQ(answerDataWord(f.bytes.data(), 255), 0u);
  EXPECT_FALSE(encodeAnswer(0x6055, 10, 0, 0, nullptr, 0, f));
  EXPECT_FALSE(encodeAnswer(0x6055, 73, 0, 0, nullptr, 0, f));
  EXPECT_FALSE(encodeAnswer(0x6055, 1038, 0, 0, nullptr, 0, f));
  Answer a;
  // Eleven bytes are fewer than the 12-byte header, so decoding fails.
  EXPECT_FALSE(decodeAnswer(f.bytes.data(), 11, a));
}

}  // namespace

// The console's line noise, driven through the console alone: what a seed
// makes of the same bytes, that every byte hit has one bit flipped, how
// often bytes are hit, and the setting's texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "devsim.h"

using namespace devsim;

namespace {

using Clock = Console::Clock;

std::vector<uint8_t> bytesOf(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A session of commands and an XMODEM put, as the tool runs one; returns
// every byte the device sent. All at one time point: nothing waits.
std::vector<uint8_t> session(Console& c) {
  const Clock::time_point t = Clock::now();
  std::vector<uint8_t> sent;
  auto feed = [&](const std::vector<uint8_t>& in) {
    c.input(in.data(), in.size(), t);
    const std::vector<uint8_t> out = c.take(t).bytes;
    sent.insert(sent.end(), out.begin(), out.end());
  };
  for (int i = 0; i < 20; ++i) {
    feed(bytesOf("keepalive\r\n"));
    feed(bytesOf("dir C:\\CALIB\r\n"));
    feed(bytesOf("version\r\n"));
  }
  feed(bytesOf("put C:\\CALIB\\TCALIB.BIN 256 1780000000\r"));
  std::vector<uint8_t> blocks;
  for (uint8_t n = 1; n <= 2; ++n) {
    std::vector<uint8_t> data(128, static_cast<uint8_t>(0x30 + n));
    const uint16_t crc = XmodemPeer::crc16(data.data(), data.size());
    blocks.insert(blocks.end(), {0x01, n, static_cast<uint8_t>(~n)});
    blocks.insert(blocks.end(), data.begin(), data.end());
    blocks.insert(blocks.end(), {static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc)});
  }
  blocks.push_back(0x04);
  feed(blocks);
  feed(bytesOf("\r"));
  return sent;
}

std::vector<std::string> lines(const Console& c) {
  std::vector<std::string> out;
  for (const ConsoleRecord& r : c.journal()) out.push_back(r.line);
  return out;
}

struct Session {
  std::vector<uint8_t> sent;
  std::vector<std::string> journal;
  LineNoise noise;
};

// A fresh active console, noise set unless p is negative, the session run.
Session run(double p, uint64_t seed) {
  Console c;
  c.setActive(true);
  if (p >= 0) c.setLineNoise(p, seed);
  Session r;
  r.sent = session(c);
  r.journal = lines(c);
  r.noise = c.lineNoise();
  return r;
}

}  // namespace

TEST(ConsoleLineNoise, SameSeedSameFlipsAndNoneAtZero) {
  const Session clean = run(-1, 0);
  ASSERT_GT(clean.sent.size(), 2000u);

  const Session zero = run(0, 7);
  EXPECT_EQ(zero.sent, clean.sent);
  EXPECT_EQ(zero.journal, clean.journal);
  EXPECT_EQ(zero.noise.receivedFlips + zero.noise.sentFlips, 0u);
  EXPECT_EQ(zero.noise.sentBytes, clean.sent.size());
  EXPECT_EQ(zero.noise.receivedBytes, clean.noise.receivedBytes);

  // Noise strong enough to hit commands, replies and blocks.
  const Session a = run(0.02, 7), b = run(0.02, 7), other = run(0.02, 8);
  EXPECT_GT(a.noise.receivedFlips, 5u);
  EXPECT_GT(a.noise.sentFlips, 5u);
  EXPECT_NE(a.sent, clean.sent);
  EXPECT_EQ(a.sent, b.sent);
  EXPECT_EQ(a.journal, b.journal);
  EXPECT_EQ(a.noise.receivedFlips, b.noise.receivedFlips);
  EXPECT_EQ(a.noise.sentFlips, b.noise.sentFlips);
  EXPECT_EQ(a.noise.receivedBytes, b.noise.receivedBytes);
  EXPECT_NE(a.sent, other.sent);
}

TEST(ConsoleLineNoise, AtOneEveryByteHasOneBitFlippedEachWay) {
  Console c;
  c.setActive(true);
  c.setLineNoise(1, 3);

  // Out: bytes queued unasked leave with one bit changed each, every bit
  // position taking its turn.
  std::vector<uint8_t> queued;
  for (int i = 0; i < 4096; ++i) queued.push_back(static_cast<uint8_t>(i));
  c.sendUnsolicited(std::string(queued.begin(), queued.end()));
  const Clock::time_point t = Clock::now();  // not before the bytes were queued: they are due
  const std::vector<uint8_t> left = c.take(t).bytes;
  ASSERT_EQ(left.size(), queued.size());
  std::bitset<8> positions;
  for (std::size_t i = 0; i < left.size(); ++i) {
    const uint8_t diff = static_cast<uint8_t>(left[i] ^ queued[i]);
    ASSERT_EQ(std::bitset<8>(diff).count(), 1u) << "byte " << i;
    positions |= diff;
  }
  EXPECT_TRUE(positions.all());
  LineNoise n = c.lineNoise();
  EXPECT_EQ(n.sentBytes, 4096u);
  EXPECT_EQ(n.sentFlips, 4096u);

  // In: "-" (0x2D) is one bit away from "\r" (0x0D) and otherwise from
  // printable bytes only, so every byte shows in the lines the device took:
  // none arrives as "-", each as one of its neighbours, a "\r" among them
  // ending a line.
  const std::string kNeighbours = std::string(",/)%=m") + '\xAD';
  const std::string dashes(3000, '-');
  ASSERT_EQ(c.input(reinterpret_cast<const uint8_t*>(dashes.data()), dashes.size(), t), dashes.size());
  n = c.lineNoise();
  EXPECT_EQ(n.receivedBytes, dashes.size());
  EXPECT_EQ(n.receivedFlips, dashes.size());
  c.setLineNoise(0, 3);
  ASSERT_EQ(c.input(reinterpret_cast<const uint8_t*>("\r"), 1, t), 1u);  // the last line ends
  const std::vector<ConsoleRecord> j = c.journal();
  ASSERT_GT(j.size(), 100u);
  std::size_t bytes = j.size() - 1;  // the "\r" of every line but the last
  for (const ConsoleRecord& r : j) {
    ASSERT_EQ(r.line.find_first_not_of(kNeighbours), std::string::npos) << r.line;
    bytes += r.line.size();
  }
  EXPECT_EQ(bytes, dashes.size());
}

TEST(ConsoleLineNoise, HitsBytesAtItsRate) {
  // At P = 0.01 over 10^6 bytes each way the flips lie within 10 % of
  // 10^4: by Chernoff's bound a count outside comes with probability below
  // 1e-14, whatever the seed.
  constexpr std::size_t kBytes = 1000000;
  constexpr uint64_t kLow = 9000, kHigh = 11000;
  for (uint64_t seed : {1u, 99u}) {
    SCOPED_TRACE(seed);
    Console c;
    c.setActive(true);
    std::string err;
    ASSERT_TRUE(applyConsoleControl(c, "line-noise", "1/100:" + std::to_string(seed), &err)) << err;
    c.sendUnsolicited(std::string(kBytes, 'x'));
    const Clock::time_point t = Clock::now();
    EXPECT_EQ(c.take(t).bytes.size(), kBytes);
    // In: line feeds, which the console passes over; those the noise turns
    // into text only make an overlong line, never a line end.
    const std::vector<uint8_t> feeds(kBytes, '\n');
    ASSERT_EQ(c.input(feeds.data(), feeds.size(), t), kBytes);
    const LineNoise n = c.lineNoise();
    EXPECT_EQ(n.sentBytes, kBytes);
    EXPECT_EQ(n.receivedBytes, kBytes);
    EXPECT_GE(n.sentFlips, kLow);
    EXPECT_LE(n.sentFlips, kHigh);
    EXPECT_GE(n.receivedFlips, kLow);
    EXPECT_LE(n.receivedFlips, kHigh);
    EXPECT_TRUE(c.journal().empty());
  }
}

TEST(ConsoleLineNoise, SettingTexts) {
  struct Row {
    const char* text;
    double p;
    uint64_t seed;
  } rows[] = {
      {"0.001", 0.001, 1}, {"1/1000:42", 0.001, 42}, {"1e-3:18446744073709551615", 0.001, 18446744073709551615ull},
      {"1", 1, 1},         {"0", 0, 1},              {"off", 0, 1},
      {"0.25:0", 0.25, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    Console c;
    c.setLineNoise(0.5, 5);
    std::string err;
    ASSERT_TRUE(applyConsoleOption(c, "line-noise", r.text, &err)) << err;
    EXPECT_DOUBLE_EQ(c.lineNoise().p, r.p);
    EXPECT_EQ(c.lineNoise().seed, r.seed);
  }
  // "0.001/7" would read as a far smaller probability: refused, as is all
  // else that is no probability or no seed.
  for (const char* bad : {"", "1.5", "-0.1", "+0.1", " 0.1", "0.001/7", "2/1", "1/0", "1/", "/2", "nan", "inf",
                          "0.1:", "0.1:x", "0.1:-1", "0.1:18446744073709551616", "0.1:2:3", "on"}) {
    SCOPED_TRACE(bad);
    Console c;
    c.setLineNoise(0.5, 5);
    std::string err;
    EXPECT_FALSE(applyConsoleControl(c, "line-noise", bad, &err));
    EXPECT_FALSE(err.empty());
    EXPECT_EQ(c.lineNoise().p, 0.5);
  }
  EXPECT_TRUE(isConsoleOption("line-noise"));
  EXPECT_TRUE(isConsoleControl("line-noise"));
  EXPECT_TRUE(isConsoleOption("listing-blanks"));
  EXPECT_TRUE(isConsoleControl("listing-blanks"));
}

// The parts of the simulated device's console on their own: the file
// system (paths, listing columns, removal and format), the XMODEM peer
// driven by hand with a chosen clock, and the console fault texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "devsim.h"

using namespace devsim;

namespace {

using Clock = XmodemPeer::Clock;
// The XMODEM control bytes that the tests write to the peer and expect back from it; 'C' is
// written as a literal where a CRC start request is meant.
constexpr uint8_t SOH = 0x01, EOT = 0x04, ACK = 0x06, NAK = 0x15, CAN = 0x18;

// Uses the peer's own CRC routine, so a packet built here checks out only if the peer computes the
// same value over the same padded data.
uint16_t crc16(const std::vector<uint8_t>& d) { return XmodemPeer::crc16(d.data(), d.size()); }

// Builds one packet as the peer must send or accept it: SOH, the block number and its complement,
// the data zero-padded to bs, then a two-byte CRC (high byte first) or a one-byte sum. With bs 128
// that is 133 bytes with CRC and 132 with the sum.
std::vector<uint8_t> packet(uint8_t number, std::vector<uint8_t> data, std::size_t bs, bool crc) {
  // The padding comes before the check is computed, so the zeros are covered by the CRC or sum,
  // and the receiver stores them (the first receiver test expects 256 bytes back from 200 sent).
  data.resize(bs, 0);
  std::vector<uint8_t> p(3 + bs);
  p[0] = SOH;
  p[1] = number;
  // For example, block 1 is followed by 0xFE and block 2 by 0xFD.
  p[2] = static_cast<uint8_t>(~number);
  std::copy(data.begin(), data.end(), p.begin() + 3);
  if (crc) {
    uint16_t c = crc16(data);
    p.push_back(static_cast<uint8_t>(c >> 8));
    p.push_back(static_cast<uint8_t>(c));
  } else {
    unsigned s = 0;
    for (uint8_t b : data) s += b;
    p.push_back(static_cast<uint8_t>(s));
  }
  return p;
}

// Gives repeatable data: seed + 13*i cut to 8 bits, e.g. seed 3 gives 3, 16, 29. Since 13 is odd,
// all 256 positions in a cycle differ, so no two bytes of one 128-byte block are equal.
std::vector<uint8_t> bytes(std::size_t n, uint8_t seed) {
  std::vector<uint8_t> d(n);
  for (std::size_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(seed + i * 13);
  return d;
}

// Hands the whole vector to the peer as a single arrival at time t, so a test chooses exactly what
// the peer's clock reads.
void feed(XmodemPeer& p, const std::vector<uint8_t>& b, Clock::time_point t) { p.input(b.data(), b.size(), t); }

}  // namespace

// --- File system ---------------------------------------------------------

TEST(ConsoleVfs, PathsResolveLikeTheDevice) {
  // One case for Vfs::resolve: the current folder, the typed argument and the expected absolute
  // path. An empty expected path is the result for the argument on the Q: drive.
  struct Row {
    const char* cwd;
    const char* arg;
    const char* path;
  } rows[] = {
      {"B:\\", "X.BIN", "B:\\X.BIN"},       {"B:\\SUB", "X.BIN", "B:\\SUB\\X.BIN"}, {"B:\\SUB", "..", "B:\\"},
      {"B:\\SUB", "..\\..\\..", "B:\\"},     {"B:\\SUB", "\\Y", "B:\\Y"},             {"B:\\SUB", "a:", "A:\\"},
      {"B:\\SUB", "c:\\calib\\", "C:\\calib"}, {"B:\\", "D/E/./F", "B:\\D\\E\\F"},   {"B:\\", "Q:\\X", ""},
      {"B:\\", "", "B:\\"},
  };
  // The rows show that drive letters are upper-cased while folder names keep their case, ".."
  // stops at the root, "/" and "." are accepted, and a trailing backslash is dropped.
  for (const Row& r : rows) EXPECT_EQ(Vfs::resolve(r.cwd, r.arg), r.path) << r.cwd << " + " << r.arg;
  // driveOf upper-cases the drive and adds its root backslash; relativeOf drops the drive and the
  // root.
  EXPECT_EQ(Vfs::driveOf("c:\\x"), "C:\\");
  EXPECT_EQ(Vfs::relativeOf("B:\\SUB\\X"), "SUB\\X");
}

TEST(ConsoleVfs, ListingLinesHaveFixedColumns) {
  // The arguments are name, size, seconds since 1970, folder flag and archive flag. The columns
  // are: name padded to 12 (0-11), size right-aligned in 13-20, date MM-DD-YYYY in 22-31, time in
  // 33-40, and flags at 46 and 47, for 48 characters. 1600000000 reads as 09-13-2020 12:26:40.
  std::string l = Vfs::listingLine("TCALIB.BIN", 512, 1600000000, false, true);
  ASSERT_EQ(l.size(), 48u);
  EXPECT_EQ(l.substr(0, 12), "TCALIB.BIN  ");
  EXPECT_EQ(l.substr(13, 8), "     512");
  EXPECT_EQ(l.substr(22, 10), "09-13-2020");
  EXPECT_EQ(l.substr(33, 8), "12:26:40");
  EXPECT_EQ(l[46], ' ');
  EXPECT_EQ(l[47], 'A');
  // A folder shows 'D' at 46 and a blank at 47; time 0 prints as the epoch itself.
  std::string d = Vfs::listingLine("SUB", 0, 0, true, false);
  EXPECT_EQ(d[46], 'D');
  EXPECT_EQ(d[47], ' ');
  EXPECT_EQ(d.substr(22, 19), "01-01-1970 00:00:00");
}

TEST(ConsoleVfs, FixedFilesFoldersAndRemoval) {
  // A fresh file system already holds the calibration and configuration files; bytes 8-10 of the
  // configuration read "ENG".
  Vfs v;
  ASSERT_TRUE(v.isFile(Vfs::kCalibPath));
  auto cfg = v.readFile(Vfs::kConfigPath);
  ASSERT_TRUE(cfg.has_value());
  EXPECT_EQ(std::string(cfg->begin() + 8, cfg->begin() + 11), "ENG");
  // Writing creates the missing folders A and B on the way. Later lookups ignore case on both
  // folders and files.
  EXPECT_TRUE(v.writeFile("B:\\A\\B\\f.txt", {1, 2, 3}, 5));
  EXPECT_TRUE(v.isDir("b:\\a\\b"));
  EXPECT_TRUE(v.isFile("B:\\A\\B\\F.TXT"));
  EXPECT_FALSE(v.writeFile("B:\\A", {1}, 5));  // a folder is there
  // With the last argument false, a missing parent folder makes the write fail instead of being
  // created.
  EXPECT_FALSE(v.writeFile("B:\\N\\f", {1}, 5, false));
  // The codes expected from remove: 5 for a folder that still holds something, 0 when removed, 2
  // when nothing is there. Folder B can go only after its file, and a second remove finds nothing.
  EXPECT_EQ(v.remove("B:\\A\\B"), 5);
  EXPECT_EQ(v.remove("B:\\A\\B\\F.TXT"), 0);
  EXPECT_EQ(v.remove("B:\\A\\B"), 0);
  EXPECT_EQ(v.remove("B:\\A\\B"), 2);
  // Each listing starts with a summary line; a folder that is not a root adds "." and ".." before
  // its entries.
  std::vector<std::string> lines = v.dirLines("C:\\CALIB");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1].substr(0, 2), ". ");
  EXPECT_EQ(lines[2].substr(0, 3), ".. ");
  EXPECT_EQ(lines[3].substr(0, 10), "TCALIB.BIN");
  EXPECT_EQ(v.dirLines("B:\\").size(), 2u);  // the summary and folder A, no dot entries at a root
  v.writeFile("A:\\x", {1}, 1);
  // Format clears one drive and leaves the others; '*' clears every drive.
  v.format('C');
  EXPECT_FALSE(v.exists(Vfs::kCalibPath));
  EXPECT_TRUE(v.exists("A:\\x"));
  v.format('*');
  EXPECT_TRUE(v.files().empty());
}

// --- XMODEM peer ---------------------------------------------------------

TEST(ConsoleXmodemPeer, ReceiverAsksAcceptsAndStoresBlocks) {
  XmodemPeer p;
  XmodemPeer::Settings s;
  s.blockSize = 128;
  s.startIntervalMs = 1000;
  const auto t0 = Clock::now();
  // Receive mode waits startIntervalMs before its first 'C', the request for CRC packets: nothing
  // at 999 ms, and msUntilDue reports the full 1000 ms.
  p.startReceive(s, {}, t0);
  p.poll(t0 + std::chrono::milliseconds(999));
  EXPECT_TRUE(p.takeOutput().empty());
  EXPECT_EQ(p.msUntilDue(t0), 1000);
  p.poll(t0 + std::chrono::milliseconds(1000));
  EXPECT_EQ(p.takeOutput(), std::vector<uint8_t>{'C'});
  // 200 bytes make two blocks; the second carries 72 data bytes and 56 zero bytes of padding.
  const std::vector<uint8_t> d = bytes(200, 3);
  auto t = t0 + std::chrono::milliseconds(1100);
  feed(p, packet(1, std::vector<uint8_t>(d.begin(), d.begin() + 128), 128, true), t);
  EXPECT_EQ(p.takeOutput(), std::vector<uint8_t>{ACK});
  std::vector<uint8_t> bad = packet(2, std::vector<uint8_t>(d.begin() + 128, d.end()), 128, true);
  // Flipping a data bit breaks the CRC, so the packet is NAKed and not stored.
  bad[50] ^= 1;
  feed(p, bad, t);
  EXPECT_EQ(p.takeOutput(), std::vector<uint8_t>{NAK});
  feed(p, packet(2, std::vector<uint8_t>(d.begin() + 128, d.end()), 128, true), t);
  // A block number equal to the last accepted one is ACKed again but not stored twice, so blocks()
  // stays 2.
  feed(p, packet(2, std::vector<uint8_t>(d.begin() + 128, d.end()), 128, true), t);  // repeat: ACK again
  EXPECT_EQ(p.takeOutput(), (std::vector<uint8_t>{ACK, ACK}));
  feed(p, {EOT}, t);
  EXPECT_EQ(p.takeOutput(), std::vector<uint8_t>{ACK});
  EXPECT_EQ(p.outcome(), XmodemPeer::Outcome::Done);
  std::vector<uint8_t> expect = d;
  expect.resize(256, 0);
  EXPECT_EQ(p.received(), expect);
  EXPECT_EQ(p.blocks(), 2);
}

TEST(ConsoleXmodemPeer, ReceiverFaults) {
  XmodemPeer::Settings s;
  const auto t = Clock::now();
  const std::vector<uint8_t> blk = bytes(128, 1);
  {
    XmodemPeer p;
    // Each fault is {kind, arg}. NakBlock 1 refuses the first arrival of block 1, and NakEot
    // refuses the first EOT; each resend is then ACKed.
    p.startReceive(s, {{XmodemFaultKind::NakBlock, 1}, {XmodemFaultKind::NakEot, 0}}, t);
    feed(p, packet(1, blk, 128, true), t);
    feed(p, packet(1, blk, 128, true), t);
    feed(p, {EOT}, t);
    feed(p, {EOT}, t);
    EXPECT_EQ(p.takeOutput(), (std::vector<uint8_t>{NAK, ACK, NAK, ACK}));
    EXPECT_EQ(p.outcome(), XmodemPeer::Outcome::Done);
  }
  {
    XmodemPeer p;
    // NakStart makes the start request a NAK, which asks for checksum packets; it is due by two
    // seconds.
    p.startReceive(s, {{XmodemFaultKind::NakStart, 0}}, t);
    p.poll(t + std::chrono::seconds(2));
    EXPECT_EQ(p.takeOutput(), std::vector<uint8_t>{NAK});
    feed(p, packet(1, blk, 128, false), t);
    EXPECT_EQ(p.takeOutput(), std::vector<uint8_t>{ACK});
    // Block 3 directly after block 1 skips a number, and the receiver ends the run with two CANs
    // as Failed.
    feed(p, packet(3, blk, 128, false), t);
    EXPECT_EQ(p.takeOutput(), (std::vector<uint8_t>{CAN, CAN}));
    EXPECT_EQ(p.outcome(), XmodemPeer::Outcome::Failed);
  }
  {
    XmodemPeer p;
    // Cancel 2 answers block 2 with two CANs instead of an ACK.
    p.startReceive(s, {{XmodemFaultKind::Cancel, 2}}, t);
    feed(p, packet(1, blk, 128, true), t);
    feed(p, packet(2, blk, 128, true), t);
    EXPECT_EQ(p.takeOutput(), (std::vector<uint8_t>{ACK, CAN, CAN}));
    EXPECT_EQ(p.outcome(), XmodemPeer::Outcome::Cancelled);
  }
  {
    // A packet broken off is dropped and asked for again.
    XmodemPeer p;
    p.startReceive(s, {}, t);
    std::vector<uint8_t> half = packet(1, blk, 128, true);
    half.resize(40);
    feed(p, half, t);
    // The partial packet's wait is timed from when its bytes arrived: silent at 999 ms, NAK at
    // 1000 ms. A single CAN is then enough to cancel.
    p.poll(t + std::chrono::milliseconds(999));
    EXPECT_TRUE(p.takeOutput().empty());
    p.poll(t + std::chrono::milliseconds(1000));
    EXPECT_EQ(p.takeOutput(), std::vector<uint8_t>{NAK});
    feed(p, {CAN}, t);
    EXPECT_EQ(p.outcome(), XmodemPeer::Outcome::Cancelled);
  }
}

TEST(ConsoleXmodemPeer, SenderAnswersTheStartRequestAndResends) {
  XmodemPeer::Settings s;
  s.blockSize = 128;
  const auto t = Clock::now();
  const std::vector<uint8_t> d = bytes(130, 9);
  XmodemPeer p;
  p.startSend(s, d, {}, t);
  // Before the start, bytes other than 'C' or NAK are ignored, and 'C' selects CRC packets.
  feed(p, {'x'}, t);
  EXPECT_TRUE(p.takeOutput().empty());
  feed(p, {'C'}, t);
  EXPECT_EQ(p.takeOutput(), packet(1, std::vector<uint8_t>(d.begin(), d.begin() + 128), 128, true));
  feed(p, {NAK}, t);
  EXPECT_EQ(p.takeOutput(), packet(1, std::vector<uint8_t>(d.begin(), d.begin() + 128), 128, true));
  feed(p, {ACK}, t);
  // Block 2 holds the last 2 data bytes and 126 zeros of padding.
  EXPECT_EQ(p.takeOutput(), packet(2, std::vector<uint8_t>(d.begin() + 128, d.end()), 128, true));
  feed(p, {ACK}, t);
  EXPECT_EQ(p.takeOutput(), std::vector<uint8_t>{EOT});
  // A NAK to the EOT repeats the EOT; only an ACK finishes the run as Done.
  feed(p, {NAK}, t);
  EXPECT_EQ(p.takeOutput(), std::vector<uint8_t>{EOT});
  feed(p, {ACK}, t);
  EXPECT_EQ(p.outcome(), XmodemPeer::Outcome::Done);

  // Sum mode on NAK; an empty file is only EOT.
  XmodemPeer q;
  // With no data, the first request is answered with EOT alone.
  q.startSend(s, {}, {}, t);
  feed(q, {NAK}, t);
  EXPECT_EQ(q.takeOutput(), std::vector<uint8_t>{EOT});
  XmodemPeer r;
  r.startSend(s, d, {}, t);
  // A NAK as the start request selects sum packets of 132 bytes.
  feed(r, {NAK}, t);
  EXPECT_EQ(r.takeOutput(), packet(1, std::vector<uint8_t>(d.begin(), d.begin() + 128), 128, false));
  feed(r, {CAN}, t);
  EXPECT_EQ(r.outcome(), XmodemPeer::Outcome::Cancelled);
}

TEST(ConsoleXmodemPeer, SenderFaults) {
  XmodemPeer::Settings s;
  const auto t = Clock::now();
  const std::vector<uint8_t> d = bytes(3 * 128, 5);
  // Cuts 1-based block i out of d; e.g. block(3) is bytes 256-383.
  auto block = [&d](int i) { return std::vector<uint8_t>(d.begin() + (i - 1) * 128, d.begin() + i * 128); };
  {
    XmodemPeer p;
    // Repeat 1 resends block 1 after its ACK. Skip 3 sends the third block's data under number 4.
    p.startSend(s, d, {{XmodemFaultKind::Repeat, 1}, {XmodemFaultKind::Skip, 3}}, t);
    feed(p, {'C'}, t);
    // Drops the first, unaltered block 1 so that the next output is the repeat.
    p.takeOutput();
    feed(p, {ACK}, t);
    EXPECT_EQ(p.takeOutput(), packet(1, block(1), 128, true));  // block 1 again
    feed(p, {ACK}, t);
    EXPECT_EQ(p.takeOutput(), packet(2, block(2), 128, true));
    feed(p, {ACK}, t);
    EXPECT_EQ(p.takeOutput(), packet(4, block(3), 128, true));  // numbered out of sequence
  }
  {
    XmodemPeer p;
    // IgnoreCrc 2 passes over the first two 'C's. BadCheck 1 makes the first block 1 differ from a
    // good packet at the same length, and the NAK brings the good one.
    p.startSend(s, d, {{XmodemFaultKind::BadCheck, 1}, {XmodemFaultKind::IgnoreCrc, 2}}, t);
    feed(p, {'C', 'C'}, t);
    EXPECT_TRUE(p.takeOutput().empty());
    feed(p, {'C'}, t);
    std::vector<uint8_t> first = p.takeOutput();
    std::vector<uint8_t> good = packet(1, block(1), 128, true);
    ASSERT_EQ(first.size(), good.size());
    EXPECT_NE(first, good);
    feed(p, {NAK}, t);
    EXPECT_EQ(p.takeOutput(), good);
  }
  {
    XmodemPeer p;
    // BlockSize 256 makes packets of 261 bytes (3 header, 256 data, 2 CRC). Stall 2 sends only
    // half of the second one, 130 bytes, and then answers nothing while still running.
    p.startSend(s, d, {{XmodemFaultKind::Stall, 2}, {XmodemFaultKind::BlockSize, 256}}, t);
    feed(p, {'C'}, t);
    std::vector<uint8_t> first = p.takeOutput();
    EXPECT_EQ(first.size(), 256u + 5u);
    feed(p, {ACK}, t);
    EXPECT_EQ(p.takeOutput().size(), (256u + 5u) / 2);
    feed(p, {NAK, ACK}, t);
    EXPECT_TRUE(p.takeOutput().empty());
    EXPECT_TRUE(p.running());
  }
  {
    XmodemPeer p;
    // A silent sender is failed exactly at idleTimeoutMs after t, and not one millisecond before.
    p.startSend(s, d, {{XmodemFaultKind::Silent, 0}}, t);
    feed(p, {'C', NAK}, t);
    EXPECT_TRUE(p.takeOutput().empty());
    p.poll(t + std::chrono::milliseconds(s.idleTimeoutMs - 1));
    EXPECT_TRUE(p.running());
    p.poll(t + std::chrono::milliseconds(s.idleTimeoutMs));
    EXPECT_EQ(p.outcome(), XmodemPeer::Outcome::Failed);
  }
}

// --- Fault texts ------------------------------------------------------------

TEST(ConsoleFaults, TextsParse) {
  // The rows show the fault text form: name, ":arg" (an optional "/bit" for flips), "#command",
  // "+skip" and "@count", where a count is a number, "always" or "next", and count defaults to 1.
  // A leading "xm-" names an XMODEM fault carried inside.
  struct Row {
    const char* text;
    ConsoleFaultKind kind;
    int32_t arg;
    const char* command;
    int count;
  } rows[] = {
      {"result:19", ConsoleFaultKind::Result, 19, "", 1},
      {"silence#keepalive@always", ConsoleFaultKind::Silence, 0, "keepalive", kFaultAlways},
      {"delay:250@3", ConsoleFaultKind::Delay, 250, "", 3},
      {"trickle:40#dir", ConsoleFaultKind::Trickle, 40, "dir", 1},
      {"malformed", ConsoleFaultKind::Malformed, 0, "", 1},
      {"oversize:20000", ConsoleFaultKind::Oversize, 20000, "", 1},
      {"acks:3@next", ConsoleFaultKind::Acks, 3, "", 1},
      {"disconnect:5", ConsoleFaultKind::Disconnect, 5, "", 1},
      {"understate:300#dir", ConsoleFaultKind::Understate, 300, "dir", 1},
      {"xm-cancel:2#put", ConsoleFaultKind::Xmodem, 2, "put", 1},
      {"xm-nak-eot", ConsoleFaultKind::Xmodem, 0, "", 1},
      {"result:5#put+2@always", ConsoleFaultKind::Result, 5, "put", kFaultAlways},
      {"cut:138#dir", ConsoleFaultKind::Cut, 138, "dir", 1},
      {"break:0", ConsoleFaultKind::Break, 0, "", 1},
      {"drop-line:3@2", ConsoleFaultKind::DropLine, 3, "", 2},
      {"flip-reply:143/5#dir", ConsoleFaultKind::FlipReply, 143, "dir", 1},
      {"flip-command:30#put@always", ConsoleFaultKind::FlipCommand, 30, "put", kFaultAlways},
      {"put-length:0#put", ConsoleFaultKind::PutLength, 0, "put", 1},
      {"put-length:2040#put+1@3", ConsoleFaultKind::PutLength, 2040, "put", 3},
      {"put-time:1#put", ConsoleFaultKind::PutTime, 1, "put", 1},
      {"put-time:-86400#put@always", ConsoleFaultKind::PutTime, -86400, "put", kFaultAlways},
  };
  for (const Row& r : rows) {
    ConsoleFault f;
    int count = 0;
    std::string err;
    ASSERT_TRUE(parseConsoleFault(r.text, f, count, &err)) << r.text << ": " << err;
    EXPECT_EQ(f.kind, r.kind) << r.text;
    EXPECT_EQ(f.arg, r.arg) << r.text;
    EXPECT_EQ(f.command, r.command) << r.text;
    EXPECT_EQ(count, r.count) << r.text;
  }
  ConsoleFault f;
  int count = 0;
  // hide takes a file name, kept in text, instead of a number, and it cannot be bare.
  ASSERT_TRUE(parseConsoleFault("hide:TCALIB.BIN#dir@always", f, count));
  EXPECT_EQ(f.kind, ConsoleFaultKind::Hide);
  EXPECT_EQ(f.text, "TCALIB.BIN");
  EXPECT_EQ(count, kFaultAlways);
  EXPECT_FALSE(parseConsoleFault("hide", f, count));
  ASSERT_TRUE(parseConsoleFault("result:5#put+2", f, count));
  EXPECT_EQ(f.skip, 2);
  ASSERT_TRUE(parseConsoleFault("prefix:xy", f, count));
  EXPECT_EQ(f.text, "xy");
  // "run+" sets afterRun; it is accepted for result and silence and is among the rejected texts
  // for delay, flip-reply and put-length.
  ASSERT_TRUE(parseConsoleFault("run+result:5#format", f, count));
  EXPECT_TRUE(f.afterRun);
  EXPECT_EQ(f.kind, ConsoleFaultKind::Result);
  EXPECT_EQ(f.command, "format");
  ASSERT_TRUE(parseConsoleFault("run+silence#check", f, count));
  EXPECT_TRUE(f.afterRun);
  ASSERT_TRUE(parseConsoleFault("xm-repeat:256", f, count));
  EXPECT_EQ(f.xmodem.kind, XmodemFaultKind::Repeat);
  EXPECT_EQ(f.xmodem.arg, 256u);
  // Every rejected text must also leave an error message, for example a zero count, an argument to
  // silence, or a bit above 7.
  for (const char* bad : {"", "nonsense", "result", "result:x", "silence:3", "delay:5@0", "delay:5@never", "prefix",
                          "silence#", "xm-block", "result:5#put+", "result:5#put+x", "result:5#+2", "run+delay:5",
                          "run+", "run+result", "cut", "cut:3/1", "break:x", "drop-line", "drop-line:1/0",
                          "flip-reply", "flip-reply:3/8", "flip-reply:3/", "flip-reply:/3", "flip-reply:3/1/2",
                          "flip-command:-1", "flip-command:3/-1", "run+flip-reply:3", "put-length",
                          "put-length:-1", "put-length:x", "put-length:1/2", "put-time", "put-time:", "put-time:-",
                          "put-time:--1", "put-time:+1", "put-time:1.5", "put-time:-2147483648",
                          "run+put-length:3"}) {
    std::string err;
    EXPECT_FALSE(parseConsoleFault(bad, f, count, &err)) << bad;
    EXPECT_FALSE(err.empty()) << bad;
  }
}

TEST(ConsoleFaults, LineFaultTextsGiveTheBitAndTheirName) {
  struct Row {
    const char* text;
    int32_t byte;
    int bit;
  } rows[] = {
      {"flip-reply:143", 143, 0},
      {"flip-reply:139/7", 139, 7},
      {"flip-command:30/0#put", 30, 0},
      {"flip-command:0/5", 0, 5},
  };
  for (const Row& r : rows) {
    ConsoleFault f;
    int count = 0;
    // Without "/bit", the bit is 0.
    ASSERT_TRUE(parseConsoleFault(r.text, f, count)) << r.text;
    EXPECT_EQ(f.arg, r.byte) << r.text;
    EXPECT_EQ(f.bit, r.bit) << r.text;
  }
  // Each line fault accepts "name:1", and consoleFaultName returns the same name for the kind it
  // parsed to.
  for (const char* name : {"cut", "break", "drop-line", "flip-reply", "flip-command", "put-length", "put-time"}) {
    ConsoleFault f;
    int count = 0;
    ASSERT_TRUE(parseConsoleFault(std::string(name) + ":1", f, count)) << name;
    EXPECT_STREQ(consoleFaultName(f.kind), name);
  }
}

// The simulated device's boot loader seen from a raw client: how the device
// gets into it (the console's "boot", a power cycle) and out of it, the
// requests of a flashing run and their answers, the checks the boot loader
// makes, and its faults. Frames are built here byte by byte.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "devsim.h"
#include "rawlink.h"
#include "simfixture.h"
#include "testclock.h"
#include "testenv.h"

using namespace devsim;
using devsimtest::RawLink;
using t4kvrtest::Clock;
using t4kvrtest::msSince;

namespace {

// Request codes of the boot protocol as this file uses them; 0x33 serves as an unknown code in the
// refusal tests.
constexpr uint8_t SYNC = 1, ENTER = 2, TYPE = 3, BAUD = 4, ERASE = 5, BLANK = 6, PSTART = 7, PDATA = 8, PEND = 9,
                  VERIFY = 10, FORMAT = 11, EXIT = 12;

// Little-endian bytes of v: 0x01020304 gives 04 03 02 01.
std::vector<uint8_t> le32(uint32_t v) {
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// a is taken by value, so the caller's vector is left as it was and the joined copy is returned.
std::vector<uint8_t> cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A request frame is 0xB5, 'Q', code, sequence number, payload length as 16-bit little-endian, the
// payload, then crc16 low byte first. The CRC covers everything after the two marker bytes: a SYNC
// with no payload is 8 bytes, and its CRC covers 4 of them.
std::vector<uint8_t> request(uint8_t cmd, uint8_t seq, const std::vector<uint8_t>& payload = {}) {
  std::vector<uint8_t> f{0xB5, 'Q', cmd, seq, uint8_t(payload.size()), uint8_t(payload.size() >> 8)};
  f.insert(f.end(), payload.begin(), payload.end());
  const uint16_t crc = BootLoader::crc16(f.data() + 2, f.size() - 2);
  f.push_back(uint8_t(crc));
  f.push_back(uint8_t(crc >> 8));
  return f;
}

// One decoded answer; a frame whose CRC does not match is still returned, with crcOk false, so
// tests can inspect damaged answers.
struct Frame {
  uint8_t cmd = 0, seq = 0;
  std::vector<uint8_t> payload;
  bool crcOk = false;
};

// Reads one answer frame; false on time-out. The default bound is 2 s,
// scaled; a bound given is taken as it is.
bool readFrame(RawLink& link, Frame& f, int timeoutMs = -1) {
  if (timeoutMs < 0) timeoutMs = t4kvrtest::scaledWaitMs(2000);
  std::vector<uint8_t> head = link.read(6, timeoutMs);
  // Answers start with 0xB5 'A'; a short head or any other start counts as no frame.
  if (head.size() != 6 || head[0] != 0xB5 || head[1] != 'A') return false;
  // The payload length comes from bytes 4 and 5, little-endian.
  const std::size_t n = head[4] | (std::size_t(head[5]) << 8);
  // The payload and its two CRC bytes are read with a separate bound of the same size, so a whole
  // frame may take up to twice timeoutMs.
  std::vector<uint8_t> rest = link.read(n + 2, timeoutMs);
  if (rest.size() != n + 2) return false;
  f.cmd = head[2];
  f.seq = head[3];
  f.payload.assign(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(n));
  // The answer's CRC covers code, sequence, length and payload, the same span that request()
  // covers.
  std::vector<uint8_t> covered(head.begin() + 2, head.end());
  covered.insert(covered.end(), f.payload.begin(), f.payload.end());
  f.crcOk = BootLoader::crc16(covered.data(), covered.size()) == (rest[n] | (rest[n + 1] << 8));
  return true;
}

// The erase and its progress reports are shortened to 40 and 10 ms, and the boot loader is entered
// before each test, so requests are answered by the boot loader from the first one.
class BootFixture : public devsimtest::SimTcpFixture {
 protected:
  void SetUp() override {
    SimTcpFixture::SetUp();
    BootSettings s;
    s.eraseMs = 40;
    s.progressMs = 10;
    sim.bootLoader().setSettings(s);
    sim.bootLoader().enter(1);
  }
  // One request; its final answer's status (the data behind it in *data),
  // -1 without an answer. Interim answers are counted in *interim.
  int ask(uint8_t cmd, const std::vector<uint8_t>& payload = {}, std::vector<uint8_t>* data = nullptr,
          int* interim = nullptr, int timeoutMs = -1) {
    // Each request gets the next sequence number, which wraps from 255 to 0 as a uint8_t; every
    // answer must echo the code and the number.
    const uint8_t seq = ++seq_;
    const std::vector<uint8_t> f = request(cmd, seq, payload);
    // The negative results (-2 send failed, -1 no answer, -3 answer with no status byte) cannot be
    // taken for a status byte, which lies in 0..255.
    if (!client->send(f.data(), f.size())) return -2;
    for (;;) {
      Frame a;
      if (!readFrame(*client, a, timeoutMs)) return -1;
      EXPECT_TRUE(a.crcOk);
      EXPECT_EQ(a.cmd, cmd);
      EXPECT_EQ(a.seq, seq);
      if (a.payload.empty()) return -3;
      // A status of 0xFF is an interim progress answer; reading goes on until the final answer of
      // the same request.
      if (a.payload[0] == 0xFF) {
        if (interim != nullptr) ++*interim;
        continue;
      }
      if (data != nullptr) data->assign(a.payload.begin() + 1, a.payload.end());
      return a.payload[0];
    }
  }
  // Programs image into the entered target: 0 on success, else the first
  // status that was not 0.
  int program(const std::vector<uint8_t>& image, uint32_t crc) {
    // A 3*1024+100 byte image goes out as PSTART with its size, then PDATA blocks at offsets 0,
    // 1024, 2048 and 3072, the last holding 100 bytes, each led by its offset. The loop stops at
    // the first status that is not 0, and PEND with the CRC is sent only when every block was
    // taken.
    int r = ask(PSTART, le32(static_cast<uint32_t>(image.size())));
    for (std::size_t off = 0; r == 0 && off < image.size(); off += 1024) {
      std::vector<uint8_t> block(image.begin() + static_cast<std::ptrdiff_t>(off),
                                 image.begin() + static_cast<std::ptrdiff_t>(std::min(image.size(), off + 1024)));
      r = ask(PDATA, cat(le32(static_cast<uint32_t>(off)), block));
    }
    return r == 0 ? ask(PEND, le32(crc)) : r;
  }
  uint8_t seq_ = 0;
};

// The device as it is when nothing has switched it into its boot loader.
class BootTcp : public devsimtest::SimTcpFixture {};

// Without the i>>8 term, i*7 as a byte would repeat every 256 bytes (256*7 is 1792, a multiple of
// 256), so each stretch of 256 would be the same and a block written at the wrong offset could go
// unnoticed.
std::vector<uint8_t> sampleImage(std::size_t n) {
  std::vector<uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  return v;
}

}  // namespace

// The check values for "123456789" are those of CRC-16/CCITT-FALSE (0x29B1) and CRC-32
// (0xCBF43926).
TEST(BootWire, ChecksumsHaveTheirStandardCheckValues) {
  const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(BootLoader::crc16(digits, 9), 0x29B1);
  EXPECT_EQ(BootLoader::crc32(digits, 9), 0xCBF43926u);
}

// A whole flashing run: SYNC, ENTER of target 0 (data 3), TYPE 1 (data 0xFE), speed index 11,
// BLANK reporting 4 while the old firmware is there, an erase with at least two interim answers
// (40 ms erase, 10 ms progress from the fixture), BLANK then 0, programming, and verification of
// the flash. VERIFY gives 5 for a wrong CRC or a size one byte too long.
TEST_F(BootFixture, FlashingRunProgramsTheImageAndVerifiesIt) {
  std::vector<uint8_t> data;
  EXPECT_EQ(ask(SYNC), 0);
  EXPECT_EQ(ask(ENTER, {0}, &data), 0);
  EXPECT_EQ(data, std::vector<uint8_t>{3});
  EXPECT_EQ(ask(TYPE, {1}, &data), 0);
  EXPECT_EQ(data, std::vector<uint8_t>{0xFE});
  EXPECT_EQ(ask(BAUD, {11}), 0);
  EXPECT_EQ(sim.bootLoader().baudIndex(), 11);
  EXPECT_EQ(ask(BLANK), 4) << "the old firmware is still there";
  int interim = 0;
  EXPECT_EQ(ask(ERASE, {}, nullptr, &interim), 0);
  EXPECT_GE(interim, 2) << "an erase reports its progress";
  EXPECT_EQ(ask(BLANK), 0);

  const std::vector<uint8_t> image = sampleImage(3 * 1024 + 100);
  ASSERT_EQ(program(image, BootLoader::crc32(image.data(), image.size())), 0);
  EXPECT_EQ(sim.bootLoader().flash(0), image);
  EXPECT_EQ(ask(VERIFY, cat(le32(static_cast<uint32_t>(image.size())), le32(BootLoader::crc32(image.data(), image.size())))), 0);
  EXPECT_EQ(ask(VERIFY, cat(le32(static_cast<uint32_t>(image.size())), le32(0x12345678))), 5);
  EXPECT_EQ(ask(VERIFY, cat(le32(static_cast<uint32_t>(image.size() + 1)), le32(0))), 5) << "longer than the flash";

  // EXIT {0, 1} leaves without a reset and with the image started; the reset test's {1, 0} gives
  // the reverse.
  EXPECT_EQ(ask(EXIT, {0, 1}), 0);
  EXPECT_FALSE(sim.bootLoader().active());
  EXPECT_EQ(sim.bootLoader().exitCount(), 1);
  EXPECT_FALSE(sim.bootLoader().lastExitReset());
  EXPECT_TRUE(sim.bootLoader().lastExitImage());
  EXPECT_EQ(sim.bootLoader().flash(1), (std::vector<uint8_t>{'O', 'L', 'D', ' ', 'P', 'N', 'L'})) << "panel untouched";
}

// A version is read from "FWVERSION=" up to a zero byte. An image whose PEND CRC is wrong gets
// status 5 and leaves the device's version unchanged; the same image with its right CRC brings
// V2.0.1.
TEST_F(BootFixture, ProgrammedImageBringsItsVersion) {
  std::vector<uint8_t> image = sampleImage(2000);
  const std::string tag = "FWVERSION=V2.0.1";
  std::copy(tag.begin(), tag.end(), image.begin() + 100);
  image[100 + tag.size()] = 0;
  EXPECT_EQ(BootLoader::imageVersion(image), "V2.0.1");
  ASSERT_NE(sim.device(), nullptr);
  const std::string before = sim.device()->version();

  // An image whose check fails brings nothing.
  EXPECT_EQ(ask(ENTER, {0}), 0);
  EXPECT_EQ(ask(ERASE), 0);
  EXPECT_EQ(program(image, 0x12345678), 5);
  EXPECT_EQ(sim.device()->version(), before);
  EXPECT_EQ(ask(ERASE), 0);
  ASSERT_EQ(program(image, BootLoader::crc32(image.data(), image.size())), 0);
  EXPECT_EQ(sim.device()->version(), "V2.0.1");

  // The panel's image is the console's panel version.
  const std::string panel = "V3.1.4";
  // The tag starts at 100 and "FWVERSION=" is 10 bytes long, so byte 110 is the start of the
  // version: copying "V3.1.4" there makes the tag read FWVERSION=V3.1.4.
  std::copy(panel.begin(), panel.end(), image.begin() + 110);
  EXPECT_EQ(ask(ENTER, {1}), 0);
  EXPECT_EQ(ask(ERASE), 0);
  ASSERT_EQ(program(image, BootLoader::crc32(image.data(), image.size())), 0);
  // Programming target 1 changes only the panel's version, which the console's "version" command
  // then reports.
  EXPECT_EQ(sim.device()->version(), "V2.0.1");
  EXPECT_EQ(ask(EXIT, {0, 1}), 0);
  sim.console().setActive(true);
  const std::string line = "version\r\n";
  ASSERT_TRUE(client->send(line.data(), line.size()));
  // 24 bytes are "PANEL FW V3.1.4\r\n" (17) plus the prompt "#00000>" (7).
  std::vector<uint8_t> reply = client->read(24, t4kvrtest::scaledWaitMs(2000));
  EXPECT_EQ(std::string(reply.begin(), reply.end()), "PANEL FW V3.1.4\r\n#00000>");

  // Text without the tag names no version; the version ends at a blank.
  EXPECT_EQ(BootLoader::imageVersion(sampleImage(100)), "");
  const std::string spaced = "xxFWVERSION=V1 rest";
  EXPECT_EQ(BootLoader::imageVersion(std::vector<uint8_t>(spaced.begin(), spaced.end())), "V1");
}

// Statuses the test expects: 2 when no session is entered, 3 for an argument out of range (a third
// target, speed 7 or 12, 5 MiB, or the panel when settings have none), 1 for a malformed or
// unknown request, 4 for programming over old firmware, 6 for a block or an end out of order, and
// 5 for a checksum that differs.
TEST_F(BootFixture, RefusesWhatDoesNotFitItsState) {
  struct Case {
    const char* what;
    uint8_t cmd;
    std::vector<uint8_t> payload;
    int status;
  };
  const std::vector<Case> beforeEnter = {
      {"type without session", TYPE, {1}, 2},
      {"erase without session", ERASE, {}, 2},
      {"enter a third target", ENTER, {2}, 3},
      {"enter with two bytes", ENTER, {0, 0}, 1},
      {"unknown request", 0x33, {}, 1},
  };
  for (const Case& c : beforeEnter) EXPECT_EQ(ask(c.cmd, c.payload), c.status) << c.what;

  ASSERT_EQ(ask(ENTER, {1}), 0);
  const std::vector<Case> inSession = {
      {"type of another part", TYPE, {2}, 3},
      {"speed below range", BAUD, {7}, 3},
      {"speed above range", BAUD, {12}, 3},
      {"program into old firmware", PSTART, le32(100), 4},
      {"block without start", PDATA, cat(le32(0), {1, 2}), 6},
      {"end without start", PEND, le32(0), 6},
  };
  for (const Case& c : inSession) EXPECT_EQ(ask(c.cmd, c.payload), c.status) << c.what;

  ASSERT_EQ(ask(ERASE), 0);
  EXPECT_EQ(ask(PSTART, le32(5u * 1024u * 1024u)), 3) << "larger than the flash";
  ASSERT_EQ(ask(PSTART, le32(2048)), 0);
  // With PSTART of 2048 bytes, the block at 1024 is refused until the block at 0 has come.
  EXPECT_EQ(ask(PDATA, cat(le32(1024), std::vector<uint8_t>(1024, 1))), 6) << "a block out of place";
  ASSERT_EQ(ask(PDATA, cat(le32(0), std::vector<uint8_t>(1024, 1))), 0);
  EXPECT_EQ(ask(PEND, le32(0)), 6) << "an image that is not complete";
  ASSERT_EQ(ask(PDATA, cat(le32(1024), std::vector<uint8_t>(1024, 2))), 0);
  EXPECT_EQ(ask(PEND, le32(0)), 5) << "an image whose checksum differs";

  BootSettings s = sim.bootLoader().settings();
  s.panel = false;
  sim.bootLoader().setSettings(s);
  EXPECT_EQ(ask(ENTER, {1}), 3) << "no panel";
}

// Flipping the low bit of the last byte spoils the CRC's high byte, and such a request gets no
// answer within 300 ms. The junk holds a lone 0xB5 followed by something other than 'Q', so the
// parser must find the real frame after it. The real frame arrives in pieces of 2, 4 and the rest,
// with 20 ms pauses, and must still be answered as sequence 8.
TEST_F(BootFixture, DamagedOrSplitRequests) {
  std::vector<uint8_t> f = request(SYNC, 7);
  f.back() ^= 0x01;
  ASSERT_TRUE(client->send(f.data(), f.size()));
  EXPECT_TRUE(client->read(1, 300).empty()) << "a request with a bad CRC gets no answer";

  // Garbage, then a request in three pieces.
  const std::vector<uint8_t> junk{0x00, 0xB5, 0x10, '\r', '\n'};
  ASSERT_TRUE(client->send(junk.data(), junk.size()));
  f = request(ENTER, 8, {0});
  ASSERT_TRUE(client->send(f.data(), 2));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(client->send(f.data() + 2, 4));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(client->send(f.data() + 6, f.size() - 6));
  Frame a;
  ASSERT_TRUE(readFrame(*client, a));
  EXPECT_EQ(a.seq, 8);
  EXPECT_EQ(a.payload, (std::vector<uint8_t>{0, 3}));
}

// A Silence bound to ERASE leaves the erase undone and unanswered within 300 ms. A Status fault of
// 6 replaces the next answer's status. A BadCrc on ERASE damages only the final answer's CRC
// (interim answers are skipped here), and the erase is still carried out.
TEST_F(BootFixture, FaultsOnTheAnswer) {
  ASSERT_EQ(ask(ENTER, {0}), 0);
  sim.bootLoader().injectFault({BootFaultKind::Silence, 0, ERASE});
  EXPECT_EQ(ask(ERASE, {}, nullptr, nullptr, 300), -1);
  EXPECT_FALSE(sim.bootLoader().flash(0).empty()) << "a silent request is not carried out";

  sim.bootLoader().injectFault({BootFaultKind::Status, 6, 0});
  EXPECT_EQ(ask(BLANK), 6);

  sim.bootLoader().injectFault({BootFaultKind::BadCrc, 0, ERASE});
  const std::vector<uint8_t> f = request(ERASE, 40);
  ASSERT_TRUE(client->send(f.data(), f.size()));
  Frame a;
  do {
    ASSERT_TRUE(readFrame(*client, a));
  } while (a.payload.at(0) == 0xFF);
  EXPECT_FALSE(a.crcOk);
  EXPECT_TRUE(sim.bootLoader().flash(0).empty()) << "a damaged answer's request is carried out";
}

// FORMAT needs a session (status 2 without one); in the panel's session it reports progress at
// least once, counts one format and leaves the console with no files.
TEST_F(BootFixture, FormatEmptiesTheConsoleFileSystem) {
  ASSERT_TRUE(sim.console().writeFile("B:\\DATA.BIN", {1, 2, 3}, 1600000000));
  EXPECT_EQ(ask(FORMAT), 2) << "no session";
  ASSERT_EQ(ask(ENTER, {1}), 0);
  int interim = 0;
  EXPECT_EQ(ask(FORMAT, {}, nullptr, &interim), 0);
  EXPECT_GE(interim, 1);
  EXPECT_EQ(sim.bootLoader().formatCount(), 1);
  EXPECT_TRUE(sim.console().files().empty());
}

TEST_F(BootFixture, ExitWithResetDropsTheConnectionAfterItsAnswer) {
  ASSERT_EQ(ask(ENTER, {0}), 0);
  EXPECT_EQ(ask(EXIT, {1, 0}), 0);
  // An exit with reset answers 0 first, then ends the TCP connection within 2 s (scaled).
  EXPECT_TRUE(client->waitEnd(t4kvrtest::scaledWaitMs(2000)));
  EXPECT_FALSE(sim.bootLoader().active());
  EXPECT_TRUE(sim.bootLoader().lastExitReset());
  EXPECT_FALSE(sim.bootLoader().lastExitImage());
}

// The console's "boot 1" is read byte by byte until the prompt '>' or 3 s; 0x06 bytes are skipped,
// so only the prompt text is compared. Afterwards the console is off and the boot loader on.
TEST_F(BootTcp, ConsoleBootStartsTheBootLoader) {
  sim.console().setActive(true);
  const std::string line = "boot 1\r\n";
  ASSERT_TRUE(client->send(line.data(), line.size()));
  std::string reply;
  for (auto t0 = Clock::now(); msSince(t0) < 3000 && reply.find('>') == std::string::npos;) {
    std::vector<uint8_t> b = client->read(1, t4kvrtest::scaledWaitMs(3000));
    if (b.empty()) break;
    if (b[0] != 0x06) reply.push_back(static_cast<char>(b[0]));
  }
  EXPECT_EQ(reply, "#00000>");
  EXPECT_FALSE(sim.console().active());
  ASSERT_TRUE(sim.bootLoader().active());

  // A new connection (the program's loader) finds the boot loader.
  client.reset();
  auto loader = RawLink::tcp(sim.address(), sim.port());
  ASSERT_TRUE(loader);
  const std::vector<uint8_t> f = request(SYNC, 1);
  ASSERT_TRUE(loader->send(f.data(), f.size()));
  Frame a;
  ASSERT_TRUE(readFrame(*loader, a));
  EXPECT_EQ(a.payload, std::vector<uint8_t>{0});
}

// Without the boot loader, a SYNC frame gets either nothing within 300 ms or bytes that do not
// start an answer frame, and the boot loader counts no request.
TEST_F(BootTcp, WithoutBootLoaderItsFramesAreNotAnswered) {
  const std::vector<uint8_t> f = request(SYNC, 1);
  ASSERT_TRUE(client->send(f.data(), f.size()));
  std::vector<uint8_t> got = client->read(64, 300);
  EXPECT_TRUE(got.empty() || got[0] != 0xB5);
  EXPECT_EQ(sim.bootLoader().commandCount(), 0u);
}

// With a 150 ms window, a power cycle ends the console and starts the boot loader, which hands
// over to the firmware by itself no sooner than 150 ms later when nobody asks.
TEST_F(BootTcp, PowerCycleWaitsItsWindowForTheProgram) {
  BootSettings s;
  s.windowMs = 150;
  sim.bootLoader().setSettings(s);
  sim.console().setActive(true);

  // Nobody asks: the firmware starts after the window.
  const auto t0 = Clock::now();
  sim.bootLoader().powerCycle();
  EXPECT_FALSE(sim.console().active()) << "the restart ends the console";
  EXPECT_TRUE(sim.bootLoader().active());
  while (sim.bootLoader().active() && msSince(t0) < t4kvrtest::scaledWaitMs(5000))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(sim.bootLoader().active());
  EXPECT_GE(msSince(t0), s.windowMs);

  // A SYNC within the window keeps the boot loader. A try in which this
  // thread could not send it within the window (a loaded machine) proves
  // nothing: the SYNC then finds the firmware, which answers no frame.
  const std::vector<uint8_t> f = request(SYNC, 2);
  for (int tries = 0;; ++tries) {
    ASSERT_LT(tries, 20) << "never a SYNC sent within the window";
    const auto t1 = Clock::now();
    sim.bootLoader().powerCycle();
    ASSERT_TRUE(client->send(f.data(), f.size()));
    // The window is judged after the send returns; a send that came too late leaves the try
    // unproven, and its read waits only one window length.
    const bool inWindow = msSince(t1) < s.windowMs;
    Frame a;
    const bool answered = readFrame(*client, a, inWindow ? t4kvrtest::scaledWaitMs(5000) : s.windowMs);
    if (inWindow) {
      ASSERT_TRUE(answered);
      break;
    }
    if (answered) break;
  }
  // Past the window.
  std::this_thread::sleep_for(std::chrono::milliseconds(2 * s.windowMs));
  EXPECT_TRUE(sim.bootLoader().active());
  sim.bootLoader().leave();
  EXPECT_FALSE(sim.bootLoader().active());
}

// Over the pseudo-terminal, a power cycle opens the boot loader and an ENTER of target 0 is
// answered with a valid CRC and data 3, as over TCP.
TEST(BootLoaderPty, AnswersOnTheSerialLine) {
  Simulator sim;
  std::string err;
  ASSERT_TRUE(sim.startPty(&err)) << err;
  sim.bootLoader().powerCycle();
  auto link = RawLink::pty(sim.slavePath());
  ASSERT_TRUE(link);
  const std::vector<uint8_t> f = request(ENTER, 5, {0});
  ASSERT_TRUE(link->send(f.data(), f.size()));
  Frame a;
  ASSERT_TRUE(readFrame(*link, a));
  EXPECT_TRUE(a.crcOk);
  EXPECT_EQ(a.payload, (std::vector<uint8_t>{0, 3}));
  sim.stop();
}

// "power-cycle" and "boot-leave" switch the boot loader on and off; "console" is not a boot
// control, and "reboot" is refused with an error that names it.
TEST(BootControl, ControlLinesSwitchTheDeviceOffAndOnAndStartItsFirmware) {
  BootLoader boot;
  EXPECT_TRUE(isBootControl("power-cycle"));
  EXPECT_FALSE(isBootControl("console"));
  std::string err;
  EXPECT_TRUE(applyBootControl(boot, "power-cycle", &err));
  EXPECT_TRUE(boot.active());
  EXPECT_TRUE(applyBootControl(boot, "boot-leave", &err));
  EXPECT_FALSE(boot.active());
  EXPECT_FALSE(applyBootControl(boot, "reboot", &err));
  EXPECT_NE(err.find("reboot"), std::string::npos);
}

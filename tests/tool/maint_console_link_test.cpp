// The console link against the simulated device's console on a
// pseudo-terminal (serial port) and on loopback TCP: the reply framing, the
// whole-reply time-out, ACK skipping, the "ready" hand-shake, stale input,
// the baud switch and the opening errors of a real port.
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "devcon.h"
#include "ethernetdev.h"
#include "maint_console.h"
#include "mainttiming.h"
#include "serialdev.h"
#include "testclock.h"
#include "testenv.h"

using namespace mainttest;
using t4kvrtest::Clock;
using t4kvrtest::msSince;

namespace {

// Waits until at least n bytes the device sent wait in the console link.
bool inputWaiting(std::size_t n) {
  int fd = -1;
  if (auto* serial = dynamic_cast<_SerialDevT*>(DevCon_LinkGet())) fd = serial->SerialDevFd();
  if (auto* tcp = dynamic_cast<_EthernetDevT*>(DevCon_LinkGet())) fd = tcp->EthernetDevTcpSocket();
  if (fd < 0) return false;
  const auto t0 = Clock::now();
  for (;;) {
    int have = 0;
    if (ioctl(fd, FIONREAD, &have) == 0 && static_cast<std::size_t>(have) >= n) return true;
    if (msSince(t0) > t4kvrtest::scaledWaitMs(5000)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

namespace {

std::string printable(const std::string& s) {
  std::string o;
  for (char c : s) {
    if (c == '\r')
      o += "\\r";
    else if (c == '\n')
      o += "\\n";
    else if (static_cast<unsigned char>(c) < 0x20)
      o += "\\x" + std::to_string(static_cast<unsigned char>(c));
    else
      o += c;
  }
  return o;
}

std::vector<std::string> journalLines(devsim::Console& c) {
  std::vector<std::string> out;
  for (const auto& r : c.journal()) out.push_back(r.line);
  return out;
}

// Drops what is left of the last reply: every send first empties the input.
void dropInput() { DevCon_TxBytes("", 0); }

}  // namespace

// One reply byte stream as the device may send it, read by the reply reader.
struct FramingRow {
  const char* stream;
  int bufSize;
  bool acceptReady;
  bool skipAck;
  int code;
  const char* text;  // buffer contents after a successful read (null: not checked)
};

TEST_P(ConsoleLinkTest, ReplyFramingTable) {
  const FramingRow rows[] = {
      {"a\r\nb\r\n#00000>", 64, false, false, 0, "a\r\nb"},
      {"abc>", 64, false, false, 0, "abc"},
      {"ab#12>", 64, false, false, 0, "ab#12"},       // five bytes: no result field
      {">", 64, false, false, 0, ""},
      {"abcdefg>", 64, false, false, R7ZZP_COM_MALFORMED, nullptr},
      {"xx#-0001>", 64, false, false, R7ZZP_COM_MALFORMED, nullptr},
      {"xx#abcde>", 64, false, false, R7ZZP_COM_MALFORMED, nullptr},
      {"#00019>", 64, false, false, 19, ""},
      {"ok\r\n#   42>", 64, false, false, 42, "ok"},
      {"ok#00007>", 64, false, false, 7, "ok"},
      {"\r\n#00000>", 64, false, false, 0, ""},
      {"\x06\x06ok\r\n#00000>", 64, false, true, 0, "ok"},
      {"\x06\x06ok\r\n#00000>", 64, false, false, 0, "\x06\x06ok"},
      {"ready\r\n", 64, true, false, 0, "ready\r\n"},
      {"xready\r\n#00000>", 64, true, false, 0, "xready"},
      {"ready\r\n#00003>", 64, false, false, 3, "ready"},
      {"0123456>", 8, false, false, R7ZZP_COM_MALFORMED, nullptr},
      {"0123456789>", 8, false, false, R7ZZP_COM_OVERFLOW, nullptr},
      {"ready\r\n", 7, true, false, R7ZZP_COM_OVERFLOW, nullptr},
  };
  for (const FramingRow& r : rows) {
    SCOPED_TRACE(printable(r.stream));
    dropInput();
    dev.console().sendUnsolicited(r.stream);
    // The buffer sits between guard bytes that must stay untouched.
    std::vector<char> mem(static_cast<std::size_t>(r.bufSize) + 32, '\x5A');
    char* buf = mem.data() + 16;
    int code = DevCon_ReplyRead(buf, r.bufSize, 3000, r.acceptReady, nullptr, r.skipAck);
    EXPECT_EQ(code, r.code);
    if (r.text != nullptr) {
      EXPECT_EQ(printable(buf), printable(r.text));
    }
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(mem[static_cast<std::size_t>(i)], '\x5A');
      EXPECT_EQ(mem[static_cast<std::size_t>(r.bufSize + 16 + i)], '\x5A');
    }
  }
}

TEST_P(ConsoleLinkTest, CommandsGetTheDevicesReplies) {
  ASSERT_TRUE(dev.console().writeFile("B:\\SUB\\DATA.BIN", pattern(1234), 1600000000));
  Reply r = consoleCommand("cd B:\\SUB");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.text, "B:\\SUB\\");
  r = consoleCommand("dir");
  EXPECT_EQ(r.code, 0);
  // Summary, ".", "..", the file; the last line end is cut.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    std::size_t end = r.text.find("\r\n", start);
    lines.push_back(r.text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 2;
  }
  ASSERT_EQ(lines.size(), 4u) << printable(r.text);
  EXPECT_EQ(lines[3].substr(0, 12), "DATA.BIN    ");
  EXPECT_EQ(lines[3].substr(13, 8), "    1234");
  EXPECT_EQ(lines[3].substr(22, 10), "09-13-2020");
  EXPECT_EQ(lines[3].substr(33, 8), "12:26:40");
  EXPECT_EQ(lines[3][47], 'A');
  EXPECT_EQ(lines[1][46], 'D');
  EXPECT_EQ(consoleCommand("del NOPE.BIN").code, 2);
  EXPECT_EQ(consoleCommand("frobnicate").code, 4);
  r = consoleCommand("version");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.text.substr(9, 6), "V1.0.0");
}

TEST_P(ConsoleLinkTest, DeviceResultNumbersComeBackAsTheyAre) {
  // A device result of 58 reads as a time-out: the two share one space.
  for (int n : {1, 19, 58, 99999}) {
    devsim::ConsoleFault f;
    f.kind = devsim::ConsoleFaultKind::Result;
    f.arg = n;
    dev.console().injectFault(f);
    EXPECT_EQ(consoleCommand("dir").code, n);
  }
  for (auto kind : {devsim::ConsoleFaultKind::Malformed, devsim::ConsoleFaultKind::Negative,
                    devsim::ConsoleFaultKind::NoNumber}) {
    devsim::ConsoleFault f;
    f.kind = kind;
    dev.console().injectFault(f);
    EXPECT_EQ(consoleCommand("dir").code, R7ZZP_COM_MALFORMED);
  }
  devsim::ConsoleFault big;
  big.kind = devsim::ConsoleFaultKind::Oversize;
  big.arg = 20000;
  dev.console().injectFault(big);
  EXPECT_EQ(consoleCommand("dir").code, R7ZZP_COM_OVERFLOW);
  dropInput();
}

TEST_P(ConsoleLinkTest, TheTimeOutCoversTheWholeReply) {
  DevCon_TickSourceSet(fastTick);
  // One byte every 60 ms real (1200 ms of the console's tick): a time-out
  // restarted by every byte would never run out on this long reply.
  devsim::ConsoleFault f;
  f.kind = devsim::ConsoleFaultKind::Trickle;
  f.arg = 60;
  dev.console().injectFault(f);
  auto t0 = Clock::now();
  Reply r = consoleCommand("dir C:\\CALIB");
  long ms = msSince(t0);
  EXPECT_EQ(r.code, R7ZZP_COM_TIMEOUT);
  EXPECT_GE(ms, 5000 / static_cast<long>(kFastFactor) - 10);
  // The sped-up tick runs at real speed while the device is behind.
  EXPECT_LT(ms, 5000 + t4kvrtest::loadSlackMs());
}

// While a command waits for its reply the GUI's events are handled (the
// idle callback) every few tens of milliseconds, on TCP as on the serial
// line: an empty read of the link ends soon. A send's progress dialog is
// shown and painted, and its Abort taken, between two of them.
namespace {
std::vector<long> g_idleAt;
Clock::time_point g_idleStart;
}  // namespace

TEST_P(ConsoleLinkTest, AWaitForTheReplyHandlesTheGuiOften) {
  devsim::ConsoleFault f;
  f.kind = devsim::ConsoleFaultKind::Delay;
  f.arg = 700;
  dev.console().injectFault(f);
  g_idleAt.clear();
  g_idleStart = Clock::now();
  char buf[64];
  EXPECT_EQ(DevCon_Command("keepalive\r\n", 11, buf, sizeof buf, nullptr, 0, 0, 128, nullptr, nullptr,
                           [] { g_idleAt.push_back(msSince(g_idleStart)); }),
            0);
  EXPECT_GE(msSince(g_idleStart), 650);
  // While the device is silent: one at least every 100 ms (a read of 500 ms
  // gives one in the whole wait). Most gaps, not all: a loaded machine
  // holds the thread up now and then.
  ASSERT_GE(g_idleAt.size(), 3u);
  std::vector<long> gaps;
  for (std::size_t i = 1; i < g_idleAt.size(); ++i) gaps.push_back(g_idleAt[i] - g_idleAt[i - 1]);
  std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2), gaps.end());
  EXPECT_LT(gaps[gaps.size() / 2], 100) << g_idleAt.size() << " in all";
}

TEST_P(ConsoleLinkTest, AcksAreSkippedForLongOperationsOnly) {
  // untar and copy replies start with the device's ACK bytes.
  Reply r = consoleCommand("untar B:\\NONE.TAR");
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.text, "");
  ASSERT_TRUE(dev.console().writeFile("B:\\A.BIN", pattern(10), 1600000000));
  EXPECT_EQ(consoleCommand("copy B:\\A.BIN A: 0").code, 0);
  EXPECT_TRUE(dev.console().readFile("A:\\A.BIN").has_value());
  // Other commands keep them as reply bytes.
  devsim::ConsoleFault f;
  f.kind = devsim::ConsoleFaultKind::Acks;
  f.arg = 3;
  dev.console().injectFault(f);
  r = consoleCommand("cd");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(std::count(r.text.begin(), r.text.end(), '\x06'), 3) << printable(r.text);
}

TEST_P(ConsoleLinkTest, ReadyCountsOnlyAsTheFirstBytesOfATransferReply) {
  DevCon_TickSourceSet(fastTick);
  ASSERT_TRUE(dev.console().writeFile("B:\\F.BIN", pattern(10), 1600000000));
  // A byte before "ready": the reader waits for a prompt that never comes.
  devsim::ConsoleFault f;
  f.kind = devsim::ConsoleFaultKind::Prefix;
  f.text = "x";
  dev.console().injectFault(f);
  std::string local = t4kvrtest::tempDir() + "/ready.bin";
  EXPECT_EQ(consoleTransfer("get B:\\F.BIN", local, 10, 10, 128), R7ZZP_COM_TIMEOUT);
}

TEST_P(ConsoleLinkTest, StaleInputIsNeverTakenForTheReply) {
  const std::string stale = "junk\r\n#00013>";
  dev.console().sendUnsolicited(stale);
  ASSERT_TRUE(inputWaiting(stale.size())) << "the stale bytes came in";
  Reply r = consoleCommand("keepalive");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.text, "");
}

TEST_P(ConsoleLinkTest, ByebyeEndsTheConsoleWithoutAWait) {
  ASSERT_TRUE(dev.console().active());
  char buf[16];
  auto t0 = Clock::now();
  EXPECT_EQ(DevCon_Command("byebye\r", 7, buf, sizeof buf, nullptr, 0, 0, 128, nullptr, nullptr, nullptr), 0);
  EXPECT_LT(msSince(t0), static_cast<long>(MAINT_TMO_CON_DEFAULT_MS)) << "no wait for a reply";
  ASSERT_TRUE(dev.console().waitForCommands(1, t4kvrtest::scaledWaitMs(5000)));
  const auto t1 = Clock::now();
  while (dev.console().active() && msSince(t1) < t4kvrtest::scaledWaitMs(5000))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(dev.console().active());
}

TEST_P(ConsoleLinkTest, SilentDeviceTimesOut) {
  DevCon_TickSourceSet(fastTick);
  devsim::ConsoleFault f;
  f.kind = devsim::ConsoleFaultKind::Silence;
  dev.console().injectFault(f);
  EXPECT_EQ(consoleCommand("keepalive").code, R7ZZP_COM_TIMEOUT);
  EXPECT_EQ(consoleCommand("keepalive").code, 0);
}

TEST_P(ConsoleLinkTest, BaudSwitchTellsTheDevice) {
  if (GetParam() == Medium::Pty) {
    EXPECT_EQ(DevCon_BaudSet(BAUDRATE_460800, 0), 0);
    EXPECT_EQ(DevCon_LinkGet()->CommDevGetBaudRate(), BAUDRATE_460800);
    devsim::LineSettings ls;
    ASSERT_TRUE(dev.sim().lineSettings(ls));
    EXPECT_EQ(ls.baud, 460800u);
    EXPECT_EQ(dev.console().baud(), 460800ul);
  } else {
    EXPECT_EQ(DevCon_BaudSet(BAUDRATE_115200, 921600), 0);
    EXPECT_EQ(dev.console().baud(), 921600ul);
  }
  EXPECT_EQ(journalLines(dev.console()).front(), "keepalive");
  // Commands go on at the new rate.
  EXPECT_EQ(consoleCommand("keepalive").code, 0);
}

TEST_P(ConsoleLinkTest, FailedBaudSwitchLeavesTheLinkAt115200) {
  DevCon_TickSourceSet(fastTick);
  devsim::ConsoleFault f;
  f.kind = devsim::ConsoleFaultKind::Silence;
  f.command = "keepalive";
  dev.console().injectFault(f, devsim::kFaultAlways);
  EXPECT_EQ(DevCon_BaudSet(BAUDRATE_921600, 0), R7ZZP_COM_TIMEOUT);
  ASSERT_TRUE(dev.console().waitForCommands(6, t4kvrtest::scaledWaitMs(5000)));
  EXPECT_EQ(journalLines(dev.console()), std::vector<std::string>(6, "keepalive"));
  EXPECT_EQ(dev.console().baud(), 0ul);
  if (GetParam() == Medium::Pty) {
    EXPECT_EQ(DevCon_LinkGet()->CommDevGetBaudRate(), BAUDRATE_115200);
    devsim::LineSettings ls;
    ASSERT_TRUE(dev.sim().lineSettings(ls));
    EXPECT_EQ(ls.baud, 115200u);
  }
}

INSTANTIATE_TEST_SUITE_P(Media, ConsoleLinkTest, ::testing::Values(Medium::Pty, Medium::Tcp),
                         [](const ::testing::TestParamInfo<Medium>& i) { return std::string(mediumName(i.param)); });

TEST(ConsoleOpenTest, APortWithoutADeviceCannotBeOpened) {
  resetMaintenanceModules();
  setenv(("T4KVR_COM" + std::to_string(kSerialPort)).c_str(), "/nonexistent/tty-for-console-test", 1);
  R7ZZProt_LnkDescrT d{};
  d.eType = 1;
  d.uCOMIdx = kSerialPort;
  EXPECT_EQ(DevCon_LinkOpen(d, BAUDRATE_115200), R7ZZP_COM_LINK_OPEN);
  EXPECT_EQ(DevCon_LinkGet(), nullptr);
  unsetenv(("T4KVR_COM" + std::to_string(kSerialPort)).c_str());
}

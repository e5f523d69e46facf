// The console's XMODEM against a peer written elsewhere: lrzsz's sx and rx
// on the other end of a pseudo-terminal pair, in both directions, with CRC
// and with the 8-bit sum, in 128-byte blocks (the only size both speak the
// same way: lrzsz's larger blocks begin with STX, which this variant does
// not take).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "devcon.h"
#include "serialdev.h"
#include "maint_console.h"
#include "maint_session.h"
#include "testenv.h"
#include "xmodem.h"

extern char** environ;

using namespace mainttest;

namespace {

constexpr std::uint32_t kPort = 13;

// Reads that brought nothing within the line's read time-out.
std::atomic<int> emptyReads{0};

// A console clock sped up (sesstest::scaledTick's pace) while the receiver
// asks into a line nobody is on yet, and at real speed once the peer has
// been started: a loaded machine may take seconds to start a program and
// let it answer, which the receiver's last few requests must wait out.
std::atomic<bool> peerStarted{false};
bool peerHasStarted() { return peerStarted.load(); }
std::uint32_t untilPeerTick() {
  static SpedUpClock clock(sesstest::kScaledFactor, peerHasStarted);
  return clock.tick();
}

// The serial device class, counting its empty reads.
class WatchedSerial : public _SerialDevT {
 public:
  using _SerialDevT::_SerialDevT;
  int CommDevReceiveBlock(void* pBuf, std::uint16_t uLen) override {
    const int n = _SerialDevT::CommDevReceiveBlock(pBuf, uLen);
    if (n <= 0) ++emptyReads;
    return n;
  }
};

bool haveLrzsz() { return access("/usr/bin/sx", X_OK) == 0 && access("/usr/bin/rx", X_OK) == 0; }

class LrzszPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveLrzsz()) GTEST_SKIP() << "lrzsz (sx, rx) is not installed";
    resetMaintenanceModules();
    // Two lines joined by the test: the tool's serial port on the first,
    // lrzsz on the second. lrzsz writes into a pipe: when it ends it flushes
    // both directions of its line, which on a pseudo-terminal (that has no
    // wire to drain into) would drop its last ACK. And it flushes its input
    // right after each of its answers, which a real line's delay never lets
    // the next block reach in time: what the tool sends is handed to lrzsz
    // only while it waits in its read.
    char name[128] = {};
    ASSERT_EQ(openpty(&toolMaster, &toolSlave, name, nullptr, nullptr), 0);
    ASSERT_EQ(openpty(&peerMaster, &peerSlave, nullptr, nullptr, nullptr), 0);
    for (int fd : {toolSlave, peerSlave}) {
      termios t{};
      tcgetattr(fd, &t);
      cfmakeraw(&t);
      tcsetattr(fd, TCSANOW, &t);
    }
    ASSERT_EQ(pipe(stopPipe), 0);
    ASSERT_EQ(pipe(peerOut), 0);
    relay = std::thread([this] { pump(); });
    setenv(("T4KVR_COM" + std::to_string(kPort)).c_str(), name, 1);
    DevCon_DevFactorySet([](const R7ZZProt_LnkDescrT& descr, bool flag, bool* ok, std::uint8_t divisor) {
      return new WatchedSerial(descr.uCOMIdx - 1u, flag, ok, divisor);
    });
    R7ZZProt_LnkDescrT d{};
    d.eType = R7ZZPROT_LNK_SERIAL;
    d.uCOMIdx = kPort;
    ASSERT_EQ(DevCon_LinkOpen(d, BAUDRATE_115200), R7ZZP_COM_OK);
    ASSERT_EQ(Xmodem_BlockSizeSet(128), 0);
  }
  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
      pid = -1;
    }
    resetMaintenanceModules();
    if (relay.joinable()) {
      (void)!write(stopPipe[1], "x", 1);
      relay.join();
    }
    for (int fd : {toolMaster, toolSlave, peerMaster, peerSlave, stopPipe[0], stopPipe[1], peerOut[0], peerOut[1]})
      if (fd >= 0) close(fd);
    unsetenv(("T4KVR_COM" + std::to_string(kPort)).c_str());
  }
  // Copies between the two lines. Until the peer runs, what the tool sends
  // is only looked at (a NAK is noted).
  void pump() {
    std::vector<std::uint8_t> toPeer;
    for (;;) {
      pollfd p[4] = {{toolMaster, POLLIN, 0}, {peerOut[0], POLLIN, 0}, {peerMaster, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
      if (poll(p, 4, toPeer.empty() ? -1 : 1) < 0) continue;
      if (p[3].revents != 0) return;
      std::uint8_t buf[4096];
      if (p[0].revents & POLLIN) {
        const ssize_t n = read(toolMaster, buf, sizeof buf);
        if (n > 0 && !peerRunning.load()) {
          for (ssize_t i = 0; i < n; ++i)
            if (buf[i] == XMODEM_NAK) nakSeen = true;
        } else if (n > 0) {
          toPeer.insert(toPeer.end(), buf, buf + n);
        }
      }
      if (!toPeer.empty() && peerReading()) {
        (void)!write(peerMaster, toPeer.data(), toPeer.size());
        toPeer.clear();
      }
      if (p[1].revents & POLLIN) {
        const ssize_t n = read(peerOut[0], buf, sizeof buf);
        if (n > 0) (void)!write(toolMaster, buf, static_cast<std::size_t>(n));
      }
      // Nothing should come back on lrzsz's own line (raw, no echo).
      if (p[2].revents & POLLIN) (void)!read(peerMaster, buf, sizeof buf);
    }
  }
  // Whether lrzsz waits in a read of its line now (system call 0 on fd 0);
  // true when that cannot be seen.
  bool peerReading() const {
    const pid_t p = pid.load();
    if (p <= 0) return false;
    char text[64] = {};
    const int fd = open(("/proc/" + std::to_string(p) + "/syscall").c_str(), O_RDONLY);
    if (fd < 0) return true;
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return true;
    return std::strncmp(text, "0 0x0 ", 6) == 0;
  }
  // Starts an lrzsz program on its line.
  void spawn(const std::vector<std::string>& args) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, peerSlave, 0);
    posix_spawn_file_actions_adddup2(&fa, peerOut[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&fa, t4kvrtest::tempDir().c_str());
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    peerRunning = true;
    pid_t child = -1;
    ASSERT_EQ(posix_spawn(&child, argv[0], &fa, nullptr, argv.data(), environ), 0);
    pid = child;
    posix_spawn_file_actions_destroy(&fa);
  }
  // The lrzsz program's exit status.
  int finish() {
    int status = -1;
    waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  static std::string path(const std::string& name) { return t4kvrtest::tempDir() + "/" + name; }
  static std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

  int toolMaster = -1, toolSlave = -1, peerMaster = -1, peerSlave = -1;
  int stopPipe[2] = {-1, -1};
  int peerOut[2] = {-1, -1};
  std::thread relay;
  std::atomic<bool> peerRunning{true};
  std::atomic<bool> nakSeen{false};
  std::atomic<pid_t> pid{-1};
};

}  // namespace

TEST_F(LrzszPeer, SendsToRxWithTheSumAndWithCrc) {
  for (bool crc : {false, true}) {
    for (std::size_t size : {std::size_t(1000), std::size_t(1024)}) {
      SCOPED_TRACE((crc ? "crc " : "sum ") + std::to_string(size));
      const std::string name = std::string("to_rx_") + (crc ? "crc_" : "sum_") + std::to_string(size);
      const std::vector<std::uint8_t> data = pattern(size, static_cast<unsigned>(size) + (crc ? 1u : 0u));
      writeBytes(path(name + ".src"), data);
      std::vector<std::string> args{"/usr/bin/rx", "-q"};
      if (crc) args.push_back("-c");
      args.push_back(name + ".got");
      // The sender first drops what waits on the line; rx starts once that
      // is done, so that its first request is not dropped with it.
      const int emptyBefore = emptyReads.load();
      std::thread starter([&] {
        while (emptyReads.load() == emptyBefore) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        spawn(args);
      });
      EXPECT_EQ(Xmodem_FileSend(wide(path(name + ".src")).c_str()), XMODEM_DONE);
      starter.join();
      EXPECT_EQ(Xmodem_CrcModeGet(), crc);
      EXPECT_EQ(finish(), 0);
      // XMODEM knows no length: the last block arrives filled up with 0x00.
      std::vector<std::uint8_t> expected = data;
      expected.resize((size + 127) / 128 * 128, 0);
      EXPECT_EQ(fileBytes(path(name + ".got")), expected);
    }
  }
}

TEST_F(LrzszPeer, ReceivesFromSxWithCrc) {
  const std::vector<std::uint8_t> data = pattern(3 * 128 + 77, 5);
  writeBytes(path("from_sx.src"), data);
  spawn({"/usr/bin/sx", "-q", "from_sx.src"});
  EXPECT_EQ(Xmodem_FileReceive(wide(path("from_sx.got")).c_str(), static_cast<long>(data.size())), XMODEM_DONE);
  EXPECT_TRUE(Xmodem_CrcModeGet());
  EXPECT_EQ(finish(), 0);
  EXPECT_EQ(fileBytes(path("from_sx.got")), data);
}

TEST_F(LrzszPeer, ReceivesFromSxWithTheSumWhenCrcIsNotAnswered) {
  // The receiver's CRC requests go unanswered (nobody is there yet); once
  // it asks with NAK, sx starts and answers in the sum's mode.
  peerStarted = false;
  DevCon_TickSourceSet(untilPeerTick);
  peerRunning = false;
  const std::vector<std::uint8_t> data = pattern(2 * 128, 6);
  writeBytes(path("sum_sx.src"), data);
  std::thread starter([&] {
    while (!nakSeen.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    peerStarted = true;
    spawn({"/usr/bin/sx", "-q", "sum_sx.src"});
  });
  const int r = Xmodem_FileReceive(wide(path("sum_sx.got")).c_str(), static_cast<long>(data.size()));
  starter.join();
  EXPECT_EQ(r, XMODEM_DONE);
  EXPECT_FALSE(Xmodem_CrcModeGet());
  EXPECT_EQ(finish(), 0);
  EXPECT_EQ(fileBytes(path("sum_sx.got")), data);
}

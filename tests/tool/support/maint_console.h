#pragma once
// Support of the console link and XMODEM tests: the simulated device's
// console on a pseudo-terminal (serial port kSerialPort) or on loopback TCP,
// an in-memory link put in place of the device classes, and test clocks for
// the console's waits.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "commdevcmd.h"
#include "devcon.h"
#include "devsim.h"

namespace mainttest {

// The serial port the simulator stands for in these tests.
constexpr std::uint32_t kSerialPort = 9;

enum class Medium { Pty, Tcp };
const char* mediumName(Medium m);
inline void PrintTo(Medium m, std::ostream* os) { *os << mediumName(m); }

// --- Clocks for DevCon_TickSourceSet --------------------------------------

// The real millisecond tick sped up by a factor, but never so that a device
// that is merely late on a loaded machine seems to have timed out: while a
// simulated device of this process is behind (devsim::Simulator::anyBehind)
// the clock runs at real speed, and a gap between two looks longer than
// kSpedUpGapMs (the looking thread was not scheduled) counts sped up only
// for its first kSpedUpGapMs. realSpeed (when given) names further times
// at real speed: those in which the test itself holds the device back.
constexpr std::uint32_t kSpedUpGapMs = 100;
class SpedUpClock {
 public:
  explicit SpedUpClock(std::uint32_t factor, bool (*realSpeed)() = nullptr);
  std::uint32_t tick();  // any thread

 private:
  const std::uint32_t factor_;
  bool (*const realSpeed_)();
  std::mutex mu_;
  std::chrono::steady_clock::time_point last_;
  std::uint64_t fakeUs_ = 0;
};

// kFastFactor tick milliseconds pass per real one, so a 3000 ms retry period
// takes 150 ms.
constexpr std::uint32_t kFastFactor = 20;
std::uint32_t fastTick();
// Faster still, for waits in which nothing but silence is expected.
constexpr std::uint32_t kFasterFactor = 60;
std::uint32_t fasterTick();

// A tick that moves only when told (the in-memory link moves it by its read
// time-out on every read that finds nothing).
std::uint32_t virtualTick();
void virtualAdvance(std::uint32_t ms);
void virtualSet(std::uint32_t ms);

// --- The simulated device -------------------------------------------------

// The simulator with its console on, serving a pseudo-terminal that serial
// port kSerialPort stands for, or TCP port 53249 on a free loopback address.
class ConsoleSim {
 public:
  ConsoleSim() = default;
  ~ConsoleSim();
  ::testing::AssertionResult start(Medium medium);
  void stop();
  R7ZZProt_LnkDescrT descriptor() const;
  devsim::Simulator& sim() { return sim_; }
  devsim::Console& console() { return sim_.console(); }

 private:
  devsim::Simulator sim_;
  Medium medium_ = Medium::Pty;
  std::string address_;
};

// A console fault bound to the commands whose first word is `word` (empty:
// the next command).
devsim::ConsoleFault consoleFault(devsim::ConsoleFaultKind kind, const char* word, int arg = 0);

// A console command and its reply text (up to its first zero byte).
struct Reply {
  int code = -1;
  std::string text;
};
// DevCon_Command of `line` + "\r\n" (no file, block size 128, no callbacks).
Reply consoleCommand(const std::string& line, DevCon_IdleFnT idle = nullptr, int bufSize = 16384);
// A transfer: "put"/"get" line + "\r\n" with the local file.
int consoleTransfer(const std::string& line, const std::string& localPath, long rxLimit, long fileSize, int blockSize,
                    DevCon_ProgressFnT progress = nullptr, DevCon_AbortFnT abort = nullptr);

// Opens the console link to the simulator (115200 baud) and puts everything
// back afterwards; parameterised by the medium.
class ConsoleLinkTest : public ::testing::TestWithParam<Medium> {
 protected:
  void SetUp() override;
  void TearDown() override;
  ConsoleSim dev;
};

// Bytes of a file; empty when it cannot be read.
std::vector<std::uint8_t> fileBytes(const std::string& path);
void writeBytes(const std::string& path, const std::vector<std::uint8_t>& data);
// Repeatable content of n bytes.
std::vector<std::uint8_t> pattern(std::size_t n, unsigned seed = 1);

// --- The in-memory link -----------------------------------------------------

// Stands in for the device classes through DevCon_DevFactorySet. What the
// console sends is recorded with the virtual tick; reads take from a queue
// and, when it is empty, move the virtual tick by the read time-out and
// bring nothing. A responder can answer every send.
class FakeLink : public CommDevCmdT {
 public:
  struct Send {
    std::uint32_t tick;
    std::vector<std::uint8_t> bytes;
  };
  explicit FakeLink(bool* destroyed = nullptr) : CommDevCmdT(4), destroyed_(destroyed) {}
  ~FakeLink() override;

  int CommDevOpen() override { return openResult; }
  void CommDevClose() override { ++closes; }
  bool CommDevSetBaudRate(BaudRateE eBaud) override;
  BaudRateE CommDevGetBaudRate() override { return baud; }
  void CommDevSetRXQueueSize(std::uint32_t uSize) override { rxQueueSize = uSize; }
  int CommDevSendBlock(const void* pData, std::uint16_t uLen) override;
  int CommDevReceiveBlock(void* pBuf, std::uint16_t uLen) override;
  void CommDevRXQueueClear() override { rx.clear(); }

  void feed(const std::string& bytes) { rx.insert(rx.end(), bytes.begin(), bytes.end()); }
  void feed(const std::vector<std::uint8_t>& bytes) { rx.insert(rx.end(), bytes.begin(), bytes.end()); }
  // Every byte sent, in order.
  std::vector<std::uint8_t> sentBytes() const;

  int openResult = 1;
  bool failSend = false;
  std::uint32_t readTimeoutMs = 50;
  BaudRateE baud = BAUDRATE_9600;
  std::vector<BaudRateE> baudHistory;
  std::uint32_t rxQueueSize = 0;
  int closes = 0;
  std::deque<std::uint8_t> rx;
  std::vector<Send> sends;
  std::function<void(FakeLink&, const std::vector<std::uint8_t>&)> responder;
  // Called by a read that finds the queue empty, before it gives up.
  std::function<void(FakeLink&)> onEmpty;
  // Called by a read that found nothing, once it has given up: what it feeds
  // comes in between two reads.
  std::function<void(FakeLink&)> afterEmpty;

 private:
  bool* destroyed_;
};

// Installs a factory that makes FakeLinks (constructor success `ok`) and
// keeps the last one made in *made; the virtual tick becomes the console's.
void useFakeLink(FakeLink** made, bool ok = true, bool* destroyed = nullptr, int openResult = 1);
// Opens a serial console link on a FakeLink (virtual tick); the link or null.
FakeLink* openFakeLink();

// The console's links over TCP opened from now on are the Ethernet device
// class with every send counted, also one that finds the connection gone
// (what the device cannot see). With a command word, the first read after
// a send of that command lasts until the device's answer or its close has
// come (bounded): no pass of the GUI's events comes before it, as with a
// device that answers or drops the link at once on a quick network.
// resetMaintenanceModules puts the plain device classes back.
void useCountingEthernet(const char* readWholeAfter = nullptr);
// The sends counted since the process started.
int countedSends();

// Resets the console, XMODEM and tar modules (link closed, defaults back).
void resetMaintenanceModules();

}  // namespace mainttest

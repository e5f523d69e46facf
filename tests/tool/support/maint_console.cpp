/*
 * Supports the console link tests. ConsoleSim starts the simulator's console on a pseudo-terminal
 * or on loopback TCP. consoleCommand and consoleTransfer drive DevCon_Command. FakeLink is an
 * in-memory link installed through DevCon_DevFactorySet, and CountingEthernet wraps the Ethernet
 * device class through the same factory seam. Three tick sources can be handed to
 * DevCon_TickSourceSet: two sped-up real clocks and a virtual one that only code moves.
 * useFakeLink pairs FakeLink with the virtual tick, so each empty read advances the time the
 * console sees. resetMaintenanceModules returns the console, XMODEM and tar modules to their
 * defaults.
 */
#include "maint_console.h"

#include <QString>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <algorithm>

#include "ethernetdev.h"
#include "tarextract.h"
#include "testenv.h"
#include "xmodem.h"

namespace mainttest {

const char* mediumName(Medium m) { return m == Medium::Pty ? "pty" : "tcp"; }

// --- Clocks -----------------------------------------------------------------

SpedUpClock::SpedUpClock(std::uint32_t factor, bool (*realSpeed)())
    : factor_(factor), realSpeed_(realSpeed), last_(std::chrono::steady_clock::now()) {}

// The lock serializes the read-modify-write of last_ and fakeUs_ across threads looking at the
// same clock.
std::uint32_t SpedUpClock::tick() {
  std::lock_guard<std::mutex> lock(mu_);
  const auto now = std::chrono::steady_clock::now();
  const std::uint64_t real =
      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now - last_).count());
  last_ = now;
  if (devsim::Simulator::anyBehind() || (realSpeed_ != nullptr && realSpeed_())) {
    fakeUs_ += real;
  } else {
    // A long gap between two looks is a thread that was not scheduled: only
    // its start counts sped up.
    const std::uint64_t gapUs = std::uint64_t(kSpedUpGapMs) * 1000u;
    // With factor 20, a 250 ms gap adds 100×20 + 150 = 2150 ms of tick time, and a 30 ms gap adds
    // 600 ms.
    fakeUs_ += std::min(real, gapUs) * factor_ + (real > gapUs ? real - gapUs : 0);
  }
  // The accumulator is in microseconds and the tick is reported in whole milliseconds.
  return static_cast<std::uint32_t>(fakeUs_ / 1000u);
}

std::uint32_t fastTick() {
  // Each function has its own static clock, built on its first call, so its tick counts up from
  // about 0 at that call.
  static SpedUpClock clock(kFastFactor);
  return clock.tick();
}
std::uint32_t fasterTick() {
  static SpedUpClock clock(kFasterFactor);
  return clock.tick();
}

namespace {
std::uint32_t g_virtual = 0;
}  // namespace

// Every look moves the tick by 1 ms, so that a wait spinning on it ends.
std::uint32_t virtualTick() { return g_virtual++; }
// virtualSet and virtualAdvance let a test place or move time directly; useFakeLink starts it at
// 1000.
void virtualAdvance(std::uint32_t ms) { g_virtual += ms; }
void virtualSet(std::uint32_t ms) { g_virtual = ms; }

// --- The simulated device ---------------------------------------------------

devsim::ConsoleFault consoleFault(devsim::ConsoleFaultKind kind, const char* word, int arg) {
  devsim::ConsoleFault f;
  f.kind = kind;
  f.command = word;
  f.arg = arg;
  return f;
}

ConsoleSim::~ConsoleSim() { stop(); }

::testing::AssertionResult ConsoleSim::start(Medium medium) {
  medium_ = medium;
  std::string err;
  // The console is switched on before the transport starts, so the first connection already finds
  // it active.
  sim_.console().setActive(true);
  // Transfers in the tests need no pause of a real device before its start
  // requests; the pause must still exceed the link's empty read, which ends
  // the drain before the start (serial: four read calls of 53 ms; Ethernet:
  // 500 ms).
  devsim::XmodemPeer::Settings xs = sim_.console().xmodemSettings();
  // 350 ms exceeds the serial drain of 4 × 53 = 212 ms, and 700 ms exceeds Ethernet's 500 ms empty
  // read.
  xs.startIntervalMs = medium == Medium::Pty ? 350 : 700;
  sim_.console().setXmodemSettings(xs);
  if (medium == Medium::Pty) {
    if (!sim_.startPty(&err)) return ::testing::AssertionFailure() << err;
    // The port's variable is set to the pseudo-terminal's slave path, and stop() removes it again.
    setenv(("T4KVR_COM" + std::to_string(kSerialPort)).c_str(), sim_.slavePath().c_str(), 1);
  } else {
    // The address is chosen before the start, so descriptor() can later hand the same loopback
    // address to the link.
    address_ = t4kvrtest::freeLoopbackAddress(devsim::kDevicePort);
    if (!sim_.startTcp(address_, devsim::kDevicePort, &err)) return ::testing::AssertionFailure() << err;
  }
  return ::testing::AssertionSuccess();
}

void ConsoleSim::stop() {
  sim_.stop();
  // Only the pseudo-terminal medium set the environment variable, so only that medium removes it.
  if (medium_ == Medium::Pty) unsetenv(("T4KVR_COM" + std::to_string(kSerialPort)).c_str());
}

R7ZZProt_LnkDescrT ConsoleSim::descriptor() const {
  R7ZZProt_LnkDescrT d{};
  if (medium_ == Medium::Pty) {
    // Type 1 with the port index stands for the pseudo-terminal; openFakeLink builds a serial
    // descriptor the same way.
    d.eType = 1;
    d.uCOMIdx = kSerialPort;
  } else {
    d.eType = 2;
    unsigned a = 0, b = 0, c = 0, e = 0;
    std::sscanf(address_.c_str(), "%u.%u.%u.%u", &a, &b, &c, &e);
    d.sAddr[0] = static_cast<std::uint8_t>(a);
    d.sAddr[1] = static_cast<std::uint8_t>(b);
    d.sAddr[2] = static_cast<std::uint8_t>(c);
    d.sAddr[3] = static_cast<std::uint8_t>(e);
  }
  return d;
}

Reply consoleCommand(const std::string& line, DevCon_IdleFnT idle, int bufSize) {
  std::string cmd = line + "\r\n";
  // The buffer holds one byte more than DevCon_Command is told, and that byte is re-zeroed
  // afterwards, so text ends at the terminator even when the reply fills all bufSize bytes.
  std::vector<char> buf(static_cast<std::size_t>(bufSize) + 1, '\0');
  Reply r;
  r.code = DevCon_Command(cmd.data(), static_cast<std::uint16_t>(cmd.size()), buf.data(), bufSize, nullptr, 0, 0, 128,
                          nullptr, nullptr, idle);
  buf[static_cast<std::size_t>(bufSize)] = '\0';
  r.text = buf.data();
  return r;
}

int consoleTransfer(const std::string& line, const std::string& localPath, long rxLimit, long fileSize, int blockSize,
                    DevCon_ProgressFnT progress, DevCon_AbortFnT abort) {
  std::string cmd = line + "\r\n";
  // The local path goes through QString to reach the wide string DevCon_Command takes for the
  // file.
  std::wstring wide = QString::fromStdString(localPath).toStdWString();
  // The reply text of a transfer is discarded; only the return code reaches the caller.
  char reply[256] = {};
  return DevCon_Command(cmd.data(), static_cast<std::uint16_t>(cmd.size()), reply, sizeof(reply), wide.c_str(),
                        rxLimit, fileSize, blockSize, progress, abort, nullptr);
}

void ConsoleLinkTest::SetUp() {
  // The reset comes first, so a link or setting left by an earlier test does not reach this one.
  resetMaintenanceModules();
  ASSERT_TRUE(dev.start(GetParam()));
  ASSERT_EQ(DevCon_LinkOpen(dev.descriptor(), BAUDRATE_115200), R7ZZP_COM_OK);
  // Bytes queued before the device took the connection would be dropped.
  if (GetParam() == Medium::Tcp) {
    ASSERT_TRUE(dev.sim().waitForConnections(1, 5000));
  }
}

void ConsoleLinkTest::TearDown() {
  resetMaintenanceModules();
  dev.stop();
}

std::vector<std::uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened yields an empty vector.
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

std::vector<std::uint8_t> pattern(std::size_t n, unsigned seed) {
  std::vector<std::uint8_t> d(n);
  // The seed is scrambled into the start state; each byte is then bits 16–23 of a linear
  // congruential step, so equal seeds repeat the same content.
  std::uint32_t x = seed * 2654435761u + 1u;
  for (std::size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    d[i] = static_cast<std::uint8_t>(x >> 16);
  }
  return d;
}

// --- The in-memory link -----------------------------------------------------

FakeLink::~FakeLink() {
  // This lets a test see when the link has been destroyed.
  if (destroyed_ != nullptr) *destroyed_ = true;
}

bool FakeLink::CommDevSetBaudRate(BaudRateE eBaud) {
  baud = eBaud;
  baudHistory.push_back(eBaud);
  return true;
}

int FakeLink::CommDevSendBlock(const void* pData, std::uint16_t uLen) {
  // A failed send returns -1 and is not recorded.
  if (failSend) return -1;
  const std::uint8_t* p = static_cast<const std::uint8_t*>(pData);
  std::vector<std::uint8_t> bytes(p, p + uLen);
  sends.push_back({virtualTick(), bytes});
  // The responder runs inside the send, so anything it feeds is already queued for the next read.
  if (responder) responder(*this, bytes);
  return uLen;
}

int FakeLink::CommDevReceiveBlock(void* pBuf, std::uint16_t uLen) {
  // onEmpty may feed the queue, which is why the emptiness check is repeated before giving up.
  if (rx.empty() && onEmpty) onEmpty(*this);
  if (rx.empty()) {
    // Advancing the virtual tick by readTimeoutMs (50 ms by default) is what lets a wait spinning
    // on the tick reach its deadline.
    virtualAdvance(readTimeoutMs);
    if (afterEmpty) afterEmpty(*this);
    return 0;
  }
  std::uint8_t* p = static_cast<std::uint8_t*>(pBuf);
  int n = 0;
  // A read takes at most uLen bytes and leaves the rest queued for the next read.
  while (n < uLen && !rx.empty()) {
    p[n++] = rx.front();
    rx.pop_front();
  }
  return n;
}

std::vector<std::uint8_t> FakeLink::sentBytes() const {
  std::vector<std::uint8_t> all;
  for (const Send& s : sends) all.insert(all.end(), s.bytes.begin(), s.bytes.end());
  return all;
}

void useFakeLink(FakeLink** made, bool ok, bool* destroyed, int openResult) {
  virtualSet(1000);
  DevCon_TickSourceSet(virtualTick);
  // Each link open makes a new FakeLink that shares the same destroyed flag and open result; *made
  // is overwritten each time, so it holds the newest link.
  DevCon_DevFactorySet([made, ok, destroyed, openResult](const R7ZZProt_LnkDescrT&, bool, bool* pbOk, std::uint8_t) {
    FakeLink* link = new FakeLink(destroyed);
    link->openResult = openResult;
    *pbOk = ok;
    if (made != nullptr) *made = link;
    return link;
  });
}

FakeLink* openFakeLink() {
  FakeLink* link = nullptr;
  useFakeLink(&link);
  R7ZZProt_LnkDescrT d{};
  d.eType = 1;
  d.uCOMIdx = 1;
  // If the open fails, the result is null even though a link may have been made.
  if (DevCon_LinkOpen(d, BAUDRATE_115200) != R7ZZP_COM_OK) return nullptr;
  return link;
}

namespace {

int g_countedSends = 0;
// The device's answer or close comes well within this; only a device that
// never answers reaches it.
constexpr int kReadWholeMs = 5000;

class CountingEthernet : public _EthernetDevT {
 public:
  CountingEthernet(const std::uint8_t* pAddr, bool bExclusive, bool* pbResult, std::uint8_t uDivisor,
                   std::string readWholeAfter)
      : _EthernetDevT(pAddr, bExclusive, pbResult, uDivisor), readWholeAfter_(std::move(readWholeAfter)) {}
  int CommDevSendBlock(const void* pData, std::uint16_t uLen) override {
    ++g_countedSends;
    // The match needs the word and then a space: with word "get", "get a.bin\r\n" arms the long
    // read, but "getx ..." and a bare "get\r\n" do not.
    if (!readWholeAfter_.empty() && uLen > readWholeAfter_.size() &&
        std::memcmp(pData, readWholeAfter_.data(), readWholeAfter_.size()) == 0 &&
        static_cast<const char*>(pData)[readWholeAfter_.size()] == ' ')
      readWhole_ = true;
    return _EthernetDevT::CommDevSendBlock(pData, uLen);
  }
  int CommDevReceiveBlock(void* pBuf, std::uint16_t uLen) override {
    int n = _EthernetDevT::CommDevReceiveBlock(pBuf, uLen);
    if (!readWhole_) return n;
    // Clearing the flag here limits the long wait to the first read after the matching send.
    readWhole_ = false;
    // Each read waits for the link's read time-out: no spinning.
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(t4kvrtest::scaledWaitMs(kReadWholeMs));
    // The loop stops on data, on the link closing, or after the scaled 5000 ms bound.
    while (n <= 0 && CommDevIsOpened() && std::chrono::steady_clock::now() < until)
      n = _EthernetDevT::CommDevReceiveBlock(pBuf, uLen);
    return n;
  }

 private:
  std::string readWholeAfter_;
  bool readWhole_ = false;
};

}  // namespace

void useCountingEthernet(const char* readWholeAfter) {
  // A null word becomes empty, and an empty word never arms the long read.
  const std::string word = readWholeAfter != nullptr ? readWholeAfter : "";
  DevCon_DevFactorySet([word](const R7ZZProt_LnkDescrT& descr, bool flag, bool* ok, std::uint8_t divisor) {
    return new CountingEthernet(descr.sAddr, flag, ok, divisor, word);
  });
}

// The counter is never reset, so tests compare values taken before and after.
int countedSends() { return g_countedSends; }

void resetMaintenanceModules() {
  DevCon_Reset();
  Xmodem_Reset();
  Untar_Reset();
}

}  // namespace mainttest

#pragma once
// The simulated device on one transport, served by its own thread.
//
//   auto sim = std::make_unique<devsim::Simulator>();
//   sim->startTcp("127.0.0.5");             // or sim->startPty()
//   ... the server connects to 127.0.0.5:53249 (or opens sim->slavePath()) ...
//   sim->injectFault({devsim::FaultKind::Silence}, 3);
//   sim->waitForRequests(10, 2000);
//   auto last = sim->lastExchanges(5);
//   sim->stop();
//
// Pseudo-terminal: the simulator owns the master side, sets the line raw
// (115200 baud, 8 data bits, even parity, 1 stop bit) and leaves the slave
// to the server, which opens it like a serial port. The slave may be closed
// and opened again while the simulator runs.
// TCP: one listener on a loopback address (127.0.0.0/8), port 53249 by
// default (0 picks a free port). One connection at a time: a new connection
// replaces the old one, and after a close the next one is accepted.
//
// Every member is thread-safe.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devsimfault.h"
#include "devsimlog.h"
#include "devsimmodel.h"
#include "devsimpty.h"

namespace devsim {

class BootLoader;
class Console;
class Device;

constexpr uint16_t kDevicePort = 53249;

class Simulator {
 public:
  // Without a model the simulator uses a Device (the whole device,
  // devsimdevice.h) of its own.
  explicit Simulator(std::shared_ptr<DeviceModel> model = nullptr);
  ~Simulator();  // stops
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Start serving; false (with a reason) when already running or when the
  // transport cannot be set up.
  bool startPty(std::string* error = nullptr);
  bool startTcp(const std::string& address = "127.0.0.1", uint16_t port = kDevicePort,
                std::string* error = nullptr);
  // Stops the thread, closes the transport. Safe to call twice.
  void stop();
  bool running() const;

  // Whether a running simulator of this process owes its peer something
  // now: input it has not read yet, a step it is working on, or a wake-up
  // that is overdue (its thread not scheduled). A test's sped-up clock runs
  // at real speed while it does, so that a loaded machine makes the device
  // late, never timed out.
  static bool anyBehind();

  // Pty: the slave path ("/dev/pts/N"); empty otherwise. It changes when a
  // Close fault hangs the line up.
  std::string slavePath() const;
  // Pty: keep a symbolic link at `path` pointing at the current slave (made
  // now when running, kept up to date, removed by stop()). Empty path: none.
  bool setSlaveLink(const std::string& path, std::string* error = nullptr);
  // Pty: the line settings now in force on the slave; false when not on a pty.
  bool lineSettings(LineSettings& out) const;
  // TCP: the listening address and port (the real one when 0 was asked).
  std::string address() const;
  uint16_t port() const;
  // "pty" or "tcp"; empty while stopped.
  std::string transportName() const;

  // JSON-lines log of every request and answer (see devsimlog.h). Empty
  // path closes it.
  bool setLogFile(const std::string& path, std::string* error = nullptr);

  // Faults (see devsimfault.h): count >= 1 or kFaultAlways.
  void injectFault(const Fault& fault, int count = 1);
  void clearFaults();
  std::size_t pendingFaults() const;

  // Counters since start (or since clearHistory()).
  uint64_t requestCount() const;     // complete request frames, well-formed or not
  uint64_t badRequestCount() const;  // bad checksum, unknown head, dropped fragments
  uint64_t answerCount() const;      // answers sent in full (faulty ones too)
  uint64_t connectionCount() const;  // TCP connections accepted (0 on a pty)
  uint64_t hangupCount() const;      // pty: closes of the slave seen (and Close faults)
  // The last exchanges, oldest first (at most `max`; up to 4096 are kept).
  // An exchange is recorded just before its answer goes out (after a delay
  // fault's wait), so a client that has the answer finds it here.
  std::vector<Exchange> lastExchanges(std::size_t max = 4096) const;
  void clearHistory();
  // Waits until requestCount() >= count; false on time-out.
  bool waitForRequests(uint64_t count, int timeoutMs) const;
  // Waits until connectionCount() >= count; false on time-out.
  bool waitForConnections(uint64_t count, int timeoutMs) const;
  // Waits until hangupCount() >= count; false on time-out.
  bool waitForHangups(uint64_t count, int timeoutMs) const;

  // Every answer goes out this long after its request was read (after a
  // delay fault's wait). 0, the default, answers at once: within
  // microseconds, faster than any real line.
  void setAnswerLatencyUs(uint32_t us);
  uint32_t answerLatencyUs() const;

  DeviceModel& model() { return *model_; }
  std::shared_ptr<DeviceModel> modelPtr() const { return model_; }
  // The model as the whole device; null when the simulator runs another model.
  Device* device();
  std::shared_ptr<Device> devicePtr() const;

  // The device's text console (devsimconsole.h). While it is active (after
  // the device's echo commands, or Console::setActive) it takes every byte
  // of the line in place of the telegrams.
  Console& console();

  // The device's boot loader (devsimboot.h). While it runs (after the
  // console's "boot N", or powerCycle()) it takes every byte of the line,
  // before the console and the telegrams. The console's "boot" starts it;
  // its firmware start ends the console.
  BootLoader& bootLoader();

 private:
  struct Impl;
  std::shared_ptr<DeviceModel> model_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace devsim

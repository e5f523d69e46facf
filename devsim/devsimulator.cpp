#include "devsimulator.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "devsimbasicmodel.h"
#include "devsimboot.h"
#include "devsimconsole.h"
#include "devsimdevice.h"
#include "devsimtcp.h"
#include "devsimtiming.h"

namespace devsim {

namespace {

using Clock = std::chrono::steady_clock;

int msUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

}  // namespace

struct Simulator::Impl {
  explicit Impl(std::shared_ptr<DeviceModel> m)
      : model(std::move(m)), console(std::make_unique<Console>(model)), boot(std::make_unique<BootLoader>()) {
    BootLoader* b = boot.get();
    Console* c = console.get();
    console->setBootHandler([b](int target) { b->enter(target); });
    // The firmware starting anew begins without its console; a format by
    // the boot loader empties the console's file system.
    boot->setRestartHandler([c] { c->setActive(false); });
    boot->setFormatHandler([c] { c->format('*'); });
    // A programmed image brings its version: the main frame's is the
    // device's firmware version, the panel's the console's panel version.
    Device* dev = dynamic_cast<Device*>(model.get());
    boot->setProgramHandler([c, dev](int target, const std::vector<uint8_t>& image) {
      const std::string version = BootLoader::imageVersion(image);
      if (version.empty()) return;
      if (target == 1)
        c->setPanelVersion(version);
      else if (dev != nullptr)
        dev->setVersion(version);
    });
    // A power cycle or a mode set from another thread: the serving thread
    // looks at the boot loader's window and answers at once.
    boot->setWakeHandler([this] { wakeUp(); });
  }

  std::shared_ptr<DeviceModel> model;
  std::unique_ptr<Console> console;
  std::unique_ptr<BootLoader> boot;
  // Writes the console's output that is due and acts on its link drop.
  void serveConsole();
  // Writes the boot loader's output that is due.
  void serveBoot();
  // Interrupts the serving thread's wait (it then looks at everything again).
  void wakeUp();

  std::mutex control;  // start / stop

  mutable std::mutex mu;  // everything below that other threads read
  mutable std::condition_variable cv;
  bool running = false;
  std::string transport;  // "pty" / "tcp"
  std::string slavePath;
  std::string linkPath;
  std::string address;
  uint16_t port = 0;
  FaultQueue faults;
  uint64_t requests = 0, badRequests = 0, answers = 0, connections = 0, hangups = 0;
  std::deque<Exchange> history;
  JsonLog log;

  // Owned by the serving thread while running (changed under `mu` so that
  // lineSettings() can look at the pty).
  PtyPort pty;
  TcpListener listener;
  int conn = -1;
  int wake = -1;
  std::atomic<bool> stopping{false};
  std::thread thread;
  // What anyBehind() looks at from other threads: the serving thread is
  // working (not in its wait), the input it waits on, and when its wait
  // ends by itself (steady clock, ns; -1 none).
  std::atomic<bool> working{false};
  std::atomic<int> waitFd{-1};
  std::atomic<int64_t> waitEndNs{-1};
  bool behind() const;
  // The simulators serving in this process, for anyBehind().
  static std::mutex servingLock;
  static std::vector<const Impl*> serving;

  std::vector<uint8_t> rx;
  Clock::time_point lastByte;
  bool hungUp = false;
  // TCP: the peer closed after its last bytes; they are served before the
  // connection is dropped.
  bool peerClosed = false;
  // TCP: a restart fault stopped the listener; it listens again then.
  bool relistenDue = false;
  Clock::time_point relistenAt;

  // --- serving thread ---
  void run();
  void runServing();
  int dataFd() const { return transport == "pty" ? pty.fd() : conn; }
  void readInput(int fd);
  void handleRequest(const uint8_t* bytes);
  std::size_t writeAll(int fd, const uint8_t* data, std::size_t n);
  bool sleepInterruptible(int ms);
  bool sleepInterruptibleUs(uint32_t us);
  std::atomic<uint32_t> answerLatencyUs{0};
  void dropConnection(bool reset, const std::string& why);
  void reopenPty(const std::string& why);
  void checkHangup();
  void record(const Exchange& e);
  void correctSent(std::size_t planned, std::size_t actual);
  uint64_t generation = 0;  // raised by clearHistory()
  void event(const std::string& name, const std::string& detail);
  void updateLink();
  // Starts serving on a transport: `open` opens it and sets its part of the
  // state (called with `mu` held), naming it in `where` for the log.
  bool start(const std::function<bool(std::string* error, std::string* where)>& open, std::string* error);
};

void Simulator::Impl::event(const std::string& name, const std::string& detail) {
  log.write(eventJson(wallClockMs(), transport, name, detail));
}

void Simulator::Impl::record(const Exchange& e) {
  log.write(exchangeJson(e));
  std::lock_guard<std::mutex> lock(mu);
  // Counted together with the history, so that a waiter sees the exchange.
  if (e.status != RequestStatus::Fragment) ++requests;
  if (e.status != RequestStatus::Ok) ++badRequests;
  if (e.answered && e.sent == answerLength(e.head)) ++answers;
  history.push_back(e);
  while (history.size() > kHistorySize) history.pop_front();
  cv.notify_all();
}

void Simulator::Impl::correctSent(std::size_t planned, std::size_t actual) {
  // The answer was recorded before it went out (so that whoever receives it
  // finds it recorded); a write cut short by a vanishing peer is put right.
  event("short-write", std::to_string(actual) + " of " + std::to_string(planned) + " bytes sent");
  std::lock_guard<std::mutex> lock(mu);
  if (history.empty() || history.back().sent != planned) return;
  Exchange& e = history.back();
  if (e.sent == answerLength(e.head) && answers > 0) --answers;
  e.sent = actual;
}

void Simulator::Impl::updateLink() {
  // Called with `mu` held.
  if (linkPath.empty() || slavePath.empty()) return;
  std::string tmp = linkPath + ".tmp" + std::to_string(getpid());
  ::unlink(tmp.c_str());
  if (::symlink(slavePath.c_str(), tmp.c_str()) == 0 && ::rename(tmp.c_str(), linkPath.c_str()) != 0)
    ::unlink(tmp.c_str());
}

bool Simulator::Impl::sleepInterruptible(int ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (!stopping.load()) {
    int left = msUntil(deadline);
    if (left <= 0) return true;
    pollfd p{wake, POLLIN, 0};
    ::poll(&p, 1, left);
  }
  return false;
}

bool Simulator::Impl::sleepInterruptibleUs(uint32_t us) {
  auto deadline = Clock::now() + std::chrono::microseconds(us);
  while (!stopping.load()) {
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
    if (left <= 0) return true;
    pollfd p{wake, POLLIN, 0};
    timespec ts{static_cast<time_t>(left / 1000000), static_cast<long>((left % 1000000) * 1000)};
    ::ppoll(&p, 1, &ts, nullptr);
  }
  return false;
}

std::size_t Simulator::Impl::writeAll(int fd, const uint8_t* data, std::size_t n) {
  std::size_t done = 0;
  auto deadline = Clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
  const bool socket = transport == "tcp";
  while (done < n && !stopping.load()) {
    ssize_t w = socket ? ::send(fd, data + done, n - done, MSG_NOSIGNAL) : ::write(fd, data + done, n - done);
    if (w > 0) {
      done += static_cast<std::size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      int left = msUntil(deadline);
      if (left <= 0) break;
      pollfd p[2] = {{fd, POLLOUT, 0}, {wake, POLLIN, 0}};
      ::poll(p, 2, left);
      continue;
    }
    break;  // peer gone; the read side notices
  }
  return done;
}

void Simulator::Impl::dropConnection(bool reset, const std::string& why) {
  if (conn < 0) return;
  if (reset) {
    linger l{1, 0};  // close with RST
    setsockopt(conn, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
  }
  {
    std::lock_guard<std::mutex> lock(mu);
    ::close(conn);
    conn = -1;
  }
  rx.clear();
  console->linkChanged();
  boot->linkChanged();
  event("disconnect", why);
}

void Simulator::Impl::reopenPty(const std::string& why) {
  std::string error, oldPath, newPath;
  bool ok;
  {
    std::lock_guard<std::mutex> lock(mu);
    oldPath = slavePath;
    ok = pty.open(&error);  // closes the old master: its slave hangs up
    slavePath = ok ? pty.slavePath() : std::string();
    newPath = slavePath;
    ++hangups;
    updateLink();
    cv.notify_all();
  }
  rx.clear();
  hungUp = false;
  event("hangup", why + "; " + oldPath + " closed");
  if (ok)
    event("reopen", newPath);
  else
    event("error", "cannot open a new pseudo-terminal: " + error);
}

void Simulator::Impl::checkHangup() {
  // While nobody has the slave open the master reports a hang-up.
  if (pty.fd() < 0) return;
  pollfd p{pty.fd(), POLLIN, 0};
  if (::poll(&p, 1, 0) < 0) return;
  bool hup = (p.revents & POLLHUP) != 0;
  if (hup) {
    // What the closed side wrote last: telegram bytes belong to a session
    // that is over (left in the queue they would be read as the start of the
    // next request), but a console line written right before the close (the
    // tool's "byebye") reaches a device on a real line and is carried out.
    std::vector<uint8_t> last;
    uint8_t buf[1024];
    ssize_t got = 0;
    while ((got = ::read(pty.fd(), buf, sizeof(buf))) > 0) last.insert(last.end(), buf, buf + got);
    if (!hungUp && !last.empty() && console->active() && !boot->active())
      console->input(last.data(), last.size(), Clock::now());
  }
  if (hup && !hungUp) {
    hungUp = true;
    rx.clear();
    console->linkChanged();
    boot->linkChanged();
    {
      std::lock_guard<std::mutex> lock(mu);
      ++hangups;
      cv.notify_all();
    }
    event("hangup", "slave closed");
  } else if (!hup && hungUp) {
    hungUp = false;
    event("reopen", "slave opened");
  }
}

void Simulator::Impl::readInput(int fd) {
  uint8_t buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof(buf));
    if (n > 0) {
      rx.insert(rx.end(), buf, buf + n);
      lastByte = Clock::now();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // End of input: a TCP peer closed; on the pty the slave was closed (EIO).
    // What a closing peer sent last (its "byebye") is still served.
    if (transport == "tcp" && n == 0)
      peerClosed = true;
    else if (transport == "tcp")
      dropConnection(false, std::strerror(errno));
    return;
  }
}

void Simulator::Impl::handleRequest(const uint8_t* bytes) {
  Exchange e;
  e.timeMs = wallClockMs();
  e.transport = transport;
  Request req;
  bool checksumOk = decodeRequest(bytes, req);
  e.head = req.head;
  e.cmd = req.cmd;
  e.value = req.value;
  std::size_t length = answerLength(req.head);
  if (!checksumOk || length == 0) {
    e.status = !checksumOk ? RequestStatus::BadChecksum : RequestStatus::UnknownHead;
    record(e);
    return;
  }
  Fault fault;
  {
    std::lock_guard<std::mutex> lock(mu);
    fault = faults.take(req.cmd);
  }
  if (fault.kind == FaultKind::Drop) {
    // Lost on the way: the device never sees it.
    e.fault = fault;
    record(e);
    return;
  }
  AnswerContent content;
  if (fault.kind == FaultKind::ErrorWord) {
    model->fillAnswerData(req, content);
    content.cmd = errorWord(req.cmd);
    content.value = 0;
    content.kind = "refused";
  } else if (!model->answer(req, content)) {
    e.fault = fault;
    record(e);
    return;
  }
  if (fault.kind == FaultKind::BadChannel)
    content.cmd = (content.cmd & ~0x000F0000u) | ((fault.arg & 0x0Fu) << 16);
  else if (fault.kind == FaultKind::WrongWord)
    content.cmd ^= 0x00000001u;
  if (content.kind != nullptr) e.kind = content.kind;
  AnswerFrame frame;
  encodeAnswer(req.head, length, content.cmd, content.value, content.data.data(), content.data.size(), frame);
  std::size_t toSend = frame.length;
  switch (fault.kind) {
    case FaultKind::WrongHead:
      putU16(frame.bytes.data(), static_cast<uint16_t>(req.head ^ 0x0001u));
      break;
    case FaultKind::BadChecksum:
      putU16(frame.bytes.data() + 2, static_cast<uint16_t>(getU16(frame.bytes.data() + 2) ^ 0x0001u));
      break;
    case FaultKind::Silence:
    case FaultKind::Close:
    case FaultKind::Reset:
    case FaultKind::Restart:
      toSend = 0;
      break;
    case FaultKind::Partial:
      toSend = std::min<std::size_t>(fault.arg, frame.length);
      break;
    case FaultKind::Delay:
    case FaultKind::None:
    case FaultKind::ErrorWord:
    case FaultKind::BadChannel:
    case FaultKind::WrongWord:
    case FaultKind::Drop:
      break;
  }
  e.answered = true;
  e.answerHead = getU16(frame.bytes.data());
  e.answerCmd = content.cmd;
  e.answerValue = content.value;
  e.fault = fault;
  if (fault.kind == FaultKind::Delay && !sleepInterruptible(static_cast<int>(std::min<uint32_t>(fault.arg, INT_MAX)))) {
    record(e);  // stopped while waiting: nothing sent
    return;
  }
  const uint32_t latencyUs = answerLatencyUs.load();
  if (latencyUs > 0 && !sleepInterruptibleUs(latencyUs)) {
    record(e);
    return;
  }
  int fd = dataFd();
  e.sent = fd >= 0 ? toSend : 0;
  uint64_t gen;
  {
    std::lock_guard<std::mutex> lock(mu);
    gen = generation;
  }
  record(e);
  if (e.sent > 0) {
    std::size_t actual = writeAll(fd, frame.bytes.data(), e.sent);
    bool same;
    {
      std::lock_guard<std::mutex> lock(mu);
      same = gen == generation;
    }
    if (actual != e.sent && same) correctSent(e.sent, actual);
  }
  if (fault.kind == FaultKind::Restart && transport == "tcp") {
    // Restarting: nothing listens until the device is up again. The
    // listener goes first, so that no peer that saw the connection end can
    // connect before the restart is over.
    listener.close();
    relistenDue = true;
    relistenAt = Clock::now() + std::chrono::milliseconds(fault.arg);
    event("restart", "listening again in " + std::to_string(fault.arg) + " ms");
  }
  if (fault.kind == FaultKind::Close || fault.kind == FaultKind::Reset || fault.kind == FaultKind::Restart) {
    if (transport == "tcp")
      dropConnection(fault.kind == FaultKind::Reset, std::string("fault ") + faultName(fault.kind));
    else
      reopenPty(std::string("fault ") + faultName(fault.kind));
  }
}

void Simulator::Impl::serveConsole() {
  Console::Output o = console->take(Clock::now());
  for (const std::string& line : o.log) event("console", line);
  int fd = dataFd();
  if (!o.bytes.empty() && fd >= 0 && !(transport == "pty" && hungUp)) writeAll(fd, o.bytes.data(), o.bytes.size());
  // A pseudo-terminal cannot be pulled out: after a drop nothing more comes.
  if (o.drop && transport == "tcp") dropConnection(false, "console");
}

void Simulator::Impl::wakeUp() {
  std::lock_guard<std::mutex> lock(mu);
  if (wake < 0) return;
  uint64_t one = 1;
  ssize_t w = ::write(wake, &one, sizeof(one));
  (void)w;
}

void Simulator::Impl::serveBoot() {
  BootLoader::Output o = boot->take(Clock::now());
  for (const std::string& line : o.log) event("boot", line);
  int fd = dataFd();
  if (!o.bytes.empty() && fd >= 0 && !(transport == "pty" && hungUp)) writeAll(fd, o.bytes.data(), o.bytes.size());
  if (o.drop && transport == "tcp") dropConnection(false, "boot loader restart");
}

std::mutex Simulator::Impl::servingLock;
std::vector<const Simulator::Impl*> Simulator::Impl::serving;

bool Simulator::Impl::behind() const {
  if (working.load()) return true;
  const int64_t end = waitEndNs.load();
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
  // A wait that should have ended a little while ago: the thread is not
  // being scheduled.
  if (end >= 0 && now - end > int64_t(kBehindSlackMs) * 1000000) return true;
  int pending = 0;
  const int fd = waitFd.load();
  return fd >= 0 && ::ioctl(fd, FIONREAD, &pending) == 0 && pending > 0;
}

bool Simulator::anyBehind() {
  std::lock_guard<std::mutex> lock(Impl::servingLock);
  for (const Impl* d : Impl::serving)
    if (d->behind()) return true;
  return false;
}

void Simulator::Impl::run() {
  {
    std::lock_guard<std::mutex> lock(servingLock);
    serving.push_back(this);
  }
  working = true;
  runServing();
  working = false;
  waitFd = -1;
  waitEndNs = -1;
  std::lock_guard<std::mutex> lock(servingLock);
  serving.erase(std::remove(serving.begin(), serving.end(), this), serving.end());
}

void Simulator::Impl::runServing() {
  const bool isPty = transport == "pty";
  while (!stopping.load()) {
    if (isPty) checkHangup();
    pollfd fds[3];
    nfds_t n = 0;
    fds[n++] = {wake, POLLIN, 0};
    int listenIdx = -1, dataIdx = -1;
    if (!isPty && listener.fd() >= 0) {
      listenIdx = static_cast<int>(n);
      fds[n++] = {listener.fd(), POLLIN, 0};
    }
    int dfd = dataFd();
    if (dfd >= 0 && !(isPty && hungUp)) {
      dataIdx = static_cast<int>(n);
      fds[n++] = {dfd, POLLIN, 0};
    }
    int timeout = -1;
    if (!rx.empty()) timeout = msUntil(lastByte + std::chrono::milliseconds(kFragmentTimeoutMs));
    if (isPty && (hungUp || dfd < 0)) timeout = timeout < 0 ? kHangupPollMs : std::min(timeout, kHangupPollMs);
    int consoleDue = console->msUntilDue(Clock::now());
    if (console->active()) consoleDue = consoleDue < 0 ? kConsolePollMs : std::min(consoleDue, kConsolePollMs);
    if (consoleDue >= 0) timeout = timeout < 0 ? consoleDue : std::min(timeout, consoleDue);
    if (relistenDue) {
      if (msUntil(relistenAt) == 0) {
        relistenDue = false;
        std::string err;
        if (listener.listen(address, port, &err))
          event("listen", address + ":" + std::to_string(port));
        else
          event("error", "cannot listen again: " + err);
        continue;
      }
      timeout = timeout < 0 ? msUntil(relistenAt) : std::min(timeout, msUntil(relistenAt));
    }
    int bootDue = boot->msUntilDue(Clock::now());
    if (boot->active()) bootDue = bootDue < 0 ? kConsolePollMs : std::min(bootDue, kConsolePollMs);
    if (bootDue >= 0) timeout = timeout < 0 ? bootDue : std::min(timeout, bootDue);
    waitFd = dataIdx >= 0 ? fds[dataIdx].fd : -1;
    waitEndNs = timeout < 0 ? -1
                            : std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  (Clock::now() + std::chrono::milliseconds(timeout)).time_since_epoch())
                                  .count();
    working = false;
    int r = ::poll(fds, n, timeout);
    working = true;
    if (r < 0 && errno != EINTR) break;
    if (stopping.load()) break;
    if ((fds[0].revents & POLLIN) != 0) {
      // A wake-up (not a stop): taken, so that the next wait waits again.
      uint64_t v = 0;
      ssize_t rd = ::read(wake, &v, sizeof(v));
      (void)rd;
    }
    if (listenIdx >= 0 && (fds[listenIdx].revents & POLLIN) != 0) {
      std::string peer;
      int c = listener.accept(&peer);
      if (c >= 0) {
        if (conn >= 0) dropConnection(false, "replaced by a new connection");
        // The new link starts clean before anyone waiting for it is told:
        // what a test queues once it sees the connection must not be lost.
        rx.clear();
        console->linkChanged();
        boot->linkChanged();
        {
          std::lock_guard<std::mutex> lock(mu);
          conn = c;
          ++connections;
          cv.notify_all();
        }
        event("connect", peer);
      }
    }
    if (dataIdx >= 0 && fds[dataIdx].revents != 0) {
      int fd = fds[dataIdx].fd;
      if (fd == dataFd()) readInput(fd);
    }
    for (;;) {
      // The boot loader, while it runs, takes the whole line.
      if (boot->active()) {
        if (!rx.empty()) boot->input(rx.data(), rx.size(), Clock::now());
        rx.clear();
        break;
      }
      // The console takes the line from the request that switched it on.
      if (!rx.empty() && console->active()) {
        std::size_t taken = console->input(rx.data(), rx.size(), Clock::now());
        rx.erase(rx.begin(), rx.begin() + static_cast<std::ptrdiff_t>(taken));
        lastByte = Clock::now();
      }
      if (rx.size() < kRequestSize || stopping.load() || console->active()) break;
      uint8_t req[kRequestSize];
      std::copy(rx.begin(), rx.begin() + kRequestSize, req);
      rx.erase(rx.begin(), rx.begin() + kRequestSize);
      handleRequest(req);
    }
    serveConsole();
    serveBoot();
    if (peerClosed) {
      peerClosed = false;
      dropConnection(false, "peer closed");
    }
    if (!rx.empty() && msUntil(lastByte + std::chrono::milliseconds(kFragmentTimeoutMs)) == 0) {
      Exchange e;
      e.timeMs = wallClockMs();
      e.transport = transport;
      e.status = RequestStatus::Fragment;
      rx.clear();
      record(e);
    }
  }
}

// --------------------------------------------------------------------------

Simulator::Simulator(std::shared_ptr<DeviceModel> model)
    : model_(model ? std::move(model) : std::make_shared<Device>()),
      impl_(std::make_unique<Impl>(model_)) {}

Simulator::~Simulator() { stop(); }

bool Simulator::Impl::start(const std::function<bool(std::string* error, std::string* where)>& open,
                            std::string* error) {
  if (thread.joinable()) {
    if (error != nullptr) *error = "already running";
    return false;
  }
  int w = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (w < 0) {
    if (error != nullptr) *error = std::string("eventfd: ") + std::strerror(errno);
    return false;
  }
  std::string where;
  {
    std::lock_guard<std::mutex> lock(mu);
    if (!open(error, &where)) {
      ::close(w);
      return false;
    }
    wake = w;
    running = true;
    rx.clear();
  }
  stopping = false;
  event("start", where);
  thread = std::thread([this] { run(); });
  return true;
}

bool Simulator::startPty(std::string* error) {
  std::lock_guard<std::mutex> control(impl_->control);
  Impl& d = *impl_;
  return d.start(
      [&d](std::string* err, std::string* where) {
        if (!d.pty.open(err)) return false;
        d.transport = "pty";
        d.slavePath = d.pty.slavePath();
        d.hungUp = false;
        d.updateLink();
        *where = d.slavePath;
        return true;
      },
      error);
}

bool Simulator::startTcp(const std::string& address, uint16_t port, std::string* error) {
  std::lock_guard<std::mutex> control(impl_->control);
  Impl& d = *impl_;
  return d.start(
      [&](std::string* err, std::string* where) {
        if (!d.listener.listen(address, port, err)) return false;
        d.transport = "tcp";
        d.address = d.listener.address();
        d.port = d.listener.port();
        *where = d.address + ":" + std::to_string(d.port);
        return true;
      },
      error);
}

void Simulator::stop() {
  std::lock_guard<std::mutex> control(impl_->control);
  Impl& d = *impl_;
  if (!d.thread.joinable()) return;
  d.stopping = true;
  uint64_t one = 1;
  ssize_t w = ::write(d.wake, &one, sizeof(one));
  (void)w;
  d.thread.join();
  d.event("stop", "");
  std::lock_guard<std::mutex> lock(d.mu);
  if (d.conn >= 0) ::close(d.conn);
  d.conn = -1;
  d.listener.close();
  if (!d.linkPath.empty() && !d.slavePath.empty()) {
    char target[512];
    ssize_t n = ::readlink(d.linkPath.c_str(), target, sizeof(target) - 1);
    if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == d.slavePath) ::unlink(d.linkPath.c_str());
  }
  d.pty.close();
  d.slavePath.clear();
  d.address.clear();
  d.port = 0;
  d.transport.clear();
  ::close(d.wake);
  d.wake = -1;
  d.running = false;
  d.rx.clear();
  d.cv.notify_all();
}

bool Simulator::running() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->running;
}

std::string Simulator::slavePath() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->slavePath;
}

bool Simulator::setSlaveLink(const std::string& path, std::string* error) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  Impl& d = *impl_;
  if (!path.empty()) {
    // Never replace anything but a symbolic link (or nothing).
    char target[8];
    errno = 0;
    if (::readlink(path.c_str(), target, sizeof(target)) < 0 && errno != ENOENT) {
      if (error != nullptr) *error = path + " exists and is not a symbolic link";
      return false;
    }
  }
  d.linkPath = path;
  d.updateLink();
  return true;
}

bool Simulator::lineSettings(LineSettings& out) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  if (impl_->transport != "pty") return false;
  return impl_->pty.lineSettings(out);
}

std::string Simulator::address() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->address;
}

uint16_t Simulator::port() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->port;
}

std::string Simulator::transportName() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->transport;
}

bool Simulator::setLogFile(const std::string& path, std::string* error) {
  if (path.empty()) {
    impl_->log.close();
    return true;
  }
  return impl_->log.open(path, error);
}

Device* Simulator::device() { return dynamic_cast<Device*>(model_.get()); }

std::shared_ptr<Device> Simulator::devicePtr() const { return std::dynamic_pointer_cast<Device>(model_); }

Console& Simulator::console() { return *impl_->console; }

BootLoader& Simulator::bootLoader() { return *impl_->boot; }

void Simulator::setAnswerLatencyUs(uint32_t us) { impl_->answerLatencyUs = us; }

uint32_t Simulator::answerLatencyUs() const { return impl_->answerLatencyUs.load(); }

void Simulator::injectFault(const Fault& fault, int count) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->faults.push(fault, count);
}

void Simulator::clearFaults() {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->faults.clear();
}

std::size_t Simulator::pendingFaults() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->faults.size();
}

uint64_t Simulator::requestCount() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->requests;
}

uint64_t Simulator::badRequestCount() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->badRequests;
}

uint64_t Simulator::answerCount() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->answers;
}

uint64_t Simulator::connectionCount() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->connections;
}

uint64_t Simulator::hangupCount() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->hangups;
}

std::vector<Exchange> Simulator::lastExchanges(std::size_t max) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  const auto& h = impl_->history;
  std::size_t n = std::min(max, h.size());
  return std::vector<Exchange>(h.end() - static_cast<std::ptrdiff_t>(n), h.end());
}

void Simulator::clearHistory() {
  std::lock_guard<std::mutex> lock(impl_->mu);
  Impl& d = *impl_;
  d.history.clear();
  ++d.generation;
  d.requests = d.badRequests = d.answers = d.connections = d.hangups = 0;
}

bool Simulator::waitForRequests(uint64_t count, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(impl_->mu);
  return impl_->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [&] { return impl_->requests >= count; });
}

bool Simulator::waitForConnections(uint64_t count, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(impl_->mu);
  return impl_->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return impl_->connections >= count; });
}

bool Simulator::waitForHangups(uint64_t count, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(impl_->mu);
  return impl_->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return impl_->hangups >= count; });
}

}  // namespace devsim

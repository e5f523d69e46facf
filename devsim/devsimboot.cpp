/*
 * Simulates the device's boot loader. input() collects line bytes in rx, cuts out each framed
 * request whose header and CRC check out, and passes it to Impl::request. Impl::request changes
 * the session, flash and programming state and queues timed answer frames in out. take() hands out
 * the answers whose time has come, ends a power-cycle window that ran out, and passes on the log
 * lines; msUntilDue() tells the serving thread when to call it next. All state lives in Impl
 * behind one mutex, and handlers are copied out under the lock and called only after it is
 * released.
 */
#include "devsimboot.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace devsim {

namespace {

constexpr uint8_t kSync = 0xB5;
constexpr uint8_t kRequest = 'Q';
constexpr uint8_t kAnswer = 'A';
// kHead is sync, kind, command, sequence and the 2-byte length. input() skips frames whose payload
// is above kMaxPayload. A PROG_DATA payload is at most 4 + kMaxBlock bytes.
constexpr std::size_t kHead = 6;
constexpr std::size_t kMaxPayload = 1032;
constexpr std::size_t kMaxBlock = 1024;
constexpr std::size_t kJournalMax = 4096;

// Impl::request refuses any command byte outside cSync..cExit with sBadRequest.
enum : uint8_t {
  cSync = 0x01,
  cEnter = 0x02,
  cType = 0x03,
  cBaud = 0x04,
  cErase = 0x05,
  cBlank = 0x06,
  cProgStart = 0x07,
  cProgData = 0x08,
  cProgEnd = 0x09,
  cVerify = 0x0A,
  cFormat = 0x0B,
  cExit = 0x0C,
};

// The status is the first payload byte of every answer. sProgress marks an interim ERASE or FORMAT
// answer whose second byte is the percent done.
enum : uint8_t {
  sOk = 0,
  sBadRequest = 1,
  sNoSession = 2,
  sBadArg = 3,
  sNotBlank = 4,
  sMismatch = 5,
  sSequence = 6,
  sProgress = 0xFF,
};

const char* commandName(uint8_t c) {
  switch (c) {
    case cSync: return "SYNC";
    case cEnter: return "ENTER";
    case cType: return "TYPE";
    case cBaud: return "BAUD";
    case cErase: return "ERASE";
    case cBlank: return "BLANK";
    case cProgStart: return "PROG_START";
    case cProgData: return "PROG_DATA";
    case cProgEnd: return "PROG_END";
    case cVerify: return "VERIFY";
    case cFormat: return "FORMAT";
    case cExit: return "EXIT";
    default: return "?";
  }
}

// Reads a little-endian 32-bit field: bytes 10 00 00 00 give 16. Callers check first that four
// bytes are there.
uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

}  // namespace

// MSB-first CRC with polynomial 0x1021, start 0xFFFF and no final XOR. frame() and input() run it
// from the command byte on, leaving out the sync and kind bytes.
uint16_t BootLoader::crc16(const uint8_t* data, std::size_t n) {
  uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= static_cast<uint16_t>(data[i] << 8);
    for (int k = 0; k < 8; ++k) crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

// Reflected CRC-32 (polynomial 0xEDB88320, start and final XOR 0xFFFFFFFF). It serves as the image
// checksum for PROG_END and VERIFY.
uint32_t BootLoader::crc32(const uint8_t* data, std::size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ ((crc & 1u) ? 0xEDB88320u : 0u);
  }
  return ~crc;
}

// All boot loader state, guarded by mu. cv wakes waitForCommands each time a request has been
// counted.
struct BootLoader::Impl {
  mutable std::mutex mu;
  mutable std::condition_variable cv;
  BootSettings settings;
  bool active = false;
  std::optional<Clock::time_point> windowEnd;  // after a power cycle, until the first SYNC
  // The target of the open ENTER session, -1 when none. Most commands are refused with sNoSession
  // while it is -1.
  int session = -1;
  int baud = 8;
  // Flash per target; a blank flash is empty.
  std::vector<uint8_t> flashMain{'O', 'L', 'D', ' ', 'F', 'W'};
  std::vector<uint8_t> flashPanel{'O', 'L', 'D', ' ', 'P', 'N', 'L'};
  // An image being programmed.
  bool programming = false;
  // progSize is announced by PROG_START. progImage grows with each PROG_DATA block and must reach
  // exactly progSize before PROG_END.
  uint32_t progSize = 0;
  std::vector<uint8_t> progImage;
  int exits = 0;
  bool exitReset = false, exitImage = false;
  int formats = 0;
  // Queued faults with their remaining use counts.
  std::deque<std::pair<BootFault, int>> faults;
  std::vector<uint8_t> rx;
  // An answer frame due at `at`. drop marks the answer of EXIT with reset, after which take()
  // drops the link.
  struct Due {
    Clock::time_point at;
    std::vector<uint8_t> bytes;
    bool drop = false;
  };
  std::deque<Due> out;
  std::vector<std::string> log;
  std::vector<BootRecord> journal;
  uint64_t commands = 0;
  std::function<void()> onRestart, onFormat, onWake;
  std::function<void(int, const std::vector<uint8_t>&)> onProgram;

  // Any target other than 1 selects the main flash.
  std::vector<uint8_t>& flash(int target) { return target == 1 ? flashPanel : flashMain; }

  // Keeps out ordered by due time, so an answer never overtakes one queued earlier. Example: an
  // answer queued while an erase's final answer is due in 60 ms is held back to those same 60 ms.
  void schedule(Clock::time_point at, std::vector<uint8_t> bytes, bool drop = false) {
    if (!out.empty() && at < out.back().at) at = out.back().at;
    out.push_back({at, std::move(bytes), drop});
  }

  // The CRC covers command through payload, that is f.size() - 2 bytes from index 2. badCrc flips
  // bits of it with 0x5A5A.
  static std::vector<uint8_t> frame(uint8_t cmd, uint8_t seq, const std::vector<uint8_t>& payload, bool badCrc) {
    std::vector<uint8_t> f{kSync, kAnswer, cmd, seq, static_cast<uint8_t>(payload.size() & 0xFF),
                           static_cast<uint8_t>(payload.size() >> 8)};
    f.insert(f.end(), payload.begin(), payload.end());
    uint16_t crc = BootLoader::crc16(f.data() + 2, f.size() - 2);
    if (badCrc) crc ^= 0x5A5A;
    f.push_back(static_cast<uint8_t>(crc & 0xFF));
    f.push_back(static_cast<uint8_t>(crc >> 8));
    return f;
  }

  // Takes the first queued fault bound to cmd or to any request (command 0) and counts one use off
  // it, removing it at zero. Faults bound to other commands stay queued in their order.
  std::optional<BootFault> takeFault(uint8_t cmd) {
    for (auto it = faults.begin(); it != faults.end(); ++it) {
      if (it->first.command != 0 && it->first.command != cmd) continue;
      BootFault f = it->first;
      if (--it->second <= 0) faults.erase(it);
      return f;
    }
    return std::nullopt;
  }

  // Carries out one request; returns what must be done once unlocked.
  // programmed: the target whose new image is complete and sound, else -1.
  void request(uint8_t cmd, uint8_t seq, const std::vector<uint8_t>& p, Clock::time_point now, bool& restart,
               bool& formatted, int& programmed);
};

void BootLoader::Impl::request(uint8_t cmd, uint8_t seq, const std::vector<uint8_t>& p, Clock::time_point now,
                               bool& restart, bool& formatted, int& programmed) {
  ++commands;
  BootRecord rec;
  rec.command = cmd;
  // For PROG_DATA the record keeps only the 4-byte offset, so journaling a large image stays
  // small.
  rec.payload = cmd == cProgData ? std::vector<uint8_t>(p.begin(), p.begin() + std::min<std::size_t>(4, p.size())) : p;
  // The fault is taken before the Silence check, so a silent fault also uses up one of its count.
  std::optional<BootFault> fault = takeFault(cmd);
  const bool badCrc = fault && fault->kind == BootFaultKind::BadCrc;
  uint8_t status = sOk;
  std::vector<uint8_t> data;
  bool longOp = false;
  bool leaveAfter = false, dropAfter = false;

  if (cmd == cSync) windowEnd.reset();  // the program caught the boot loader

  // A Silence fault returns before any state change. Its record keeps status -1 and no answer is
  // queued.
  if (fault && fault->kind == BootFaultKind::Silence) {
    log.push_back(std::string("boot: ") + commandName(cmd) + " -> no answer (fault)");
    journal.push_back(rec);
    cv.notify_all();
    return;
  }
  // A Status fault replaces the whole dispatch: the request is not carried out, but it is answered
  // with the fault's arg as the status byte.
  if (fault && fault->kind == BootFaultKind::Status) {
    status = static_cast<uint8_t>(fault->arg);
  } else if (cmd < cSync || cmd > cExit) {
    status = sBadRequest;
  } else if (cmd == cSync) {
  } else if (cmd == cEnter) {
    // ENTER needs no session and opens one, dropping any image being programmed. Payload 01 with
    // settings.panel set answers status 0 followed by panelArch.
    if (p.size() != 1) {
      status = sBadRequest;
    } else if (p[0] > 1 || (p[0] == 1 && !settings.panel)) {
      status = sBadArg;
    } else {
      session = p[0];
      programming = false;
      data.push_back(static_cast<uint8_t>(p[0] == 1 ? settings.panelArch : settings.arch));
    }
  } else if (session < 0 && cmd != cExit) {
    status = sNoSession;
  } else if (cmd == cType) {
    if (p.size() != 1)
      status = sBadRequest;
    else if (p[0] != 1)
      status = sBadArg;
    else
      data.push_back(settings.type);
  } else if (cmd == cBaud) {
    // Only indices 8..11 are taken. Only the index is stored here.
    if (p.size() != 1)
      status = sBadRequest;
    else if (p[0] < 8 || p[0] > 11)
      status = sBadArg;
    else
      baud = p[0];
  } else if (cmd == cErase) {
    // The flash is cleared at once. Only the answers are spread over eraseMs, through longOp.
    if (!p.empty()) {
      status = sBadRequest;
    } else {
      flash(session).clear();
      programming = false;
      longOp = true;
    }
  } else if (cmd == cBlank) {
    if (!p.empty())
      status = sBadRequest;
    else if (!flash(session).empty())
      status = sNotBlank;
  } else if (cmd == cProgStart) {
    // PROG_START needs a blank flash, so ERASE must come first. A size of 0 or above flashSize
    // gets sBadArg.
    if (p.size() != 4) {
      status = sBadRequest;
    } else if (le32(p.data()) == 0 || le32(p.data()) > settings.flashSize) {
      status = sBadArg;
    } else if (!flash(session).empty()) {
      status = sNotBlank;
    } else {
      programming = true;
      progSize = le32(p.data());
      progImage.clear();
    }
  } else if (cmd == cProgData) {
    // A block is a 4-byte offset and 1..kMaxBlock data bytes. The offset must equal the byte count
    // taken so far, and the block must not pass progSize. Example: after PROG_START 1500, blocks
    // at offsets 0 (1024 bytes) and 1024 (476 bytes) fill the image, while resending offset 0 gets
    // sSequence.
    if (p.size() < 5 || p.size() > 4 + kMaxBlock) {
      status = sBadRequest;
    } else if (!programming || le32(p.data()) != progImage.size() || progImage.size() + (p.size() - 4) > progSize) {
      status = sSequence;
    } else {
      progImage.insert(progImage.end(), p.begin() + 4, p.end());
    }
  } else if (cmd == cProgEnd) {
    if (p.size() != 4) {
      status = sBadRequest;
    } else if (!programming || progImage.size() != progSize) {
      status = sSequence;
    } else {
      // What came is in the flash now, good or not.
      flash(session) = progImage;
      programming = false;
      // Only a matching CRC sets programmed, which input() turns into a call of the program
      // handler.
      if (crc32(progImage.data(), progImage.size()) != le32(p.data()))
        status = sMismatch;
      else
        programmed = session;
    }
  } else if (cmd == cVerify) {
    if (p.size() != 8) {
      status = sBadRequest;
    } else {
      // VERIFY checks the CRC-32 of the first `size` flash bytes, so it can check a prefix. A size
      // beyond the flash is a mismatch, and size 0 compares against 0, the CRC-32 of no bytes.
      const std::vector<uint8_t>& f = flash(session);
      const uint32_t size = le32(p.data());
      if (size > f.size() || crc32(f.data(), size) != le32(p.data() + 4)) status = sMismatch;
    }
  } else if (cmd == cFormat) {
    if (!p.empty()) {
      status = sBadRequest;
    } else {
      // FORMAT only counts and sets formatted. The format handler, called by input() after
      // unlocking, empties the file system.
      ++formats;
      formatted = true;
      longOp = true;
    }
  } else if (cmd == cExit) {
    // EXIT works without a session. A nonzero reset byte marks its answer to drop the link, and
    // leaveAfter stops the boot loader after the answer has been queued.
    if (p.size() != 2) {
      status = sBadRequest;
    } else {
      ++exits;
      exitReset = p[0] != 0;
      exitImage = p[1] != 0;
      session = -1;
      programming = false;
      leaveAfter = true;
      dropAfter = exitReset;
    }
  } else {
    status = sBadRequest;
  }

  // Interim answers go out every progressMs until eraseMs, with t * 100 / len percent. With
  // eraseMs 60 and progressMs 20 they come at 20 ms (33%) and 40 ms (66%), and the final one at 60
  // ms. Only the final answer can carry a damaged CRC.
  if (longOp && status == sOk) {
    const int len = std::max(0, settings.eraseMs);
    const int step = std::max(1, settings.progressMs);
    for (int t = step; t < len; t += step)
      schedule(now + std::chrono::milliseconds(t), frame(cmd, seq, {sProgress, static_cast<uint8_t>(t * 100 / len)}, false));
    std::vector<uint8_t> fin{status};
    schedule(now + std::chrono::milliseconds(len), frame(cmd, seq, fin, badCrc));
  } else {
    // Any other answer is due at once: the status byte followed by the data, e.g. status 0 then
    // settings.type for TYPE.
    std::vector<uint8_t> payload{status};
    payload.insert(payload.end(), data.begin(), data.end());
    schedule(now, frame(cmd, seq, payload, badCrc), dropAfter);
  }
  rec.status = status;
  journal.push_back(rec);
  // Only the newest kJournalMax records are kept.
  if (journal.size() > kJournalMax) journal.erase(journal.begin());
  log.push_back(std::string("boot: ") + commandName(cmd) + " -> " + std::to_string(status) +
                (fault ? " (fault)" : ""));
  // The restart flag makes input() call the restart handler once unlocked.
  if (leaveAfter) {
    active = false;
    windowEnd.reset();
    restart = true;
    log.push_back("boot: the firmware starts");
  }
  cv.notify_all();
}

BootLoader::BootLoader() : impl_(std::make_unique<Impl>()) {}
BootLoader::~BootLoader() = default;

// The new settings hold from the next request on. The wake handler runs after the lock is
// released.
void BootLoader::setSettings(const BootSettings& s) {
  std::function<void()> wake;
  {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->settings = s;
    wake = impl_->onWake;
  }
  if (wake) wake();
}

BootSettings BootLoader::settings() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->settings;
}

bool BootLoader::active() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->active;
}

// No window is set, so the boot loader stays until EXIT or leave(). Unlike powerCycle, queued
// answers are kept. The target is only logged.
void BootLoader::enter(int target) {
  std::function<void()> wake;
  {
    std::lock_guard<std::mutex> lock(impl_->mu);
    Impl& d = *impl_;
    d.active = true;
    d.windowEnd.reset();
    d.session = -1;
    d.programming = false;
    d.baud = 8;
    d.rx.clear();
    d.log.push_back("boot: boot loader runs (boot " + std::to_string(target) + ")");
    d.cv.notify_all();
    wake = d.onWake;
  }
  if (wake) wake();
}

// Starts the window that take() closes if no SYNC comes first. Queued answers are discarded. The
// restart handler runs although the boot loader stays active.
void BootLoader::powerCycle() {
  std::function<void()> handler, wake;
  {
    std::lock_guard<std::mutex> lock(impl_->mu);
    Impl& d = *impl_;
    d.active = true;
    d.windowEnd = Clock::now() + std::chrono::milliseconds(d.settings.windowMs);
    d.session = -1;
    d.programming = false;
    d.baud = 8;
    d.rx.clear();
    d.out.clear();
    d.log.push_back("boot: switched off and on");
    handler = d.onRestart;
    wake = d.onWake;
    d.cv.notify_all();
  }
  if (handler) handler();
  if (wake) wake();
}

void BootLoader::leave() {
  std::function<void()> handler, wake;
  {
    std::lock_guard<std::mutex> lock(impl_->mu);
    Impl& d = *impl_;
    // Returns at once when not active, so repeated calls run the restart handler only once.
    if (!d.active) return;
    d.active = false;
    d.windowEnd.reset();
    d.session = -1;
    d.programming = false;
    d.log.push_back("boot: the firmware starts");
    handler = d.onRestart;
    wake = d.onWake;
  }
  if (handler) handler();
  if (wake) wake();
}

void BootLoader::setRestartHandler(std::function<void()> handler) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->onRestart = std::move(handler);
}

void BootLoader::setFormatHandler(std::function<void()> handler) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->onFormat = std::move(handler);
}

void BootLoader::setProgramHandler(std::function<void(int, const std::vector<uint8_t>&)> handler) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->onProgram = std::move(handler);
}

// An image holding "FWVERSION=V2.0.1" followed by a zero byte gives "V2.0.1". Copying stops at a
// byte of 0x20 or below, at 0x7F or above, at the image end, or after 8 characters.
std::string BootLoader::imageVersion(const std::vector<uint8_t>& image) {
  static const std::string kTag = "FWVERSION=";
  auto at = std::search(image.begin(), image.end(), kTag.begin(), kTag.end());
  if (at == image.end()) return std::string();
  std::string version;
  for (auto it = at + static_cast<std::ptrdiff_t>(kTag.size()); it != image.end() && version.size() < 8; ++it) {
    if (*it <= 0x20 || *it >= 0x7F) break;
    version += static_cast<char>(*it);
  }
  return version;
}

void BootLoader::setWakeHandler(std::function<void()> handler) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->onWake = std::move(handler);
}

void BootLoader::injectFault(const BootFault& fault, int count) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  // A count below 1 counts as 1. Faults are tried in the order they were injected.
  impl_->faults.emplace_back(fault, std::max(1, count));
}

void BootLoader::clearFaults() {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->faults.clear();
}

std::vector<BootRecord> BootLoader::journal() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->journal;
}

void BootLoader::clearJournal() {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->journal.clear();
}

uint64_t BootLoader::commandCount() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->commands;
}

bool BootLoader::waitForCommands(uint64_t count, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(impl_->mu);
  // True once commandCount() reaches count, false when timeoutMs passes first. Silenced requests
  // count too.
  return impl_->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return impl_->commands >= count; });
}

std::vector<uint8_t> BootLoader::flash(int target) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->flash(target);
}

void BootLoader::setFlash(int target, const std::vector<uint8_t>& content) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->flash(target) = content;
}

int BootLoader::session() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->session;
}

int BootLoader::baudIndex() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->baud;
}

int BootLoader::exitCount() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->exits;
}

bool BootLoader::lastExitReset() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->exitReset;
}

bool BootLoader::lastExitImage() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->exitImage;
}

int BootLoader::formatCount() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->formats;
}

// The session, the programming state and the flash stay as they are.
void BootLoader::linkChanged() {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->rx.clear();
  impl_->out.clear();
}

std::size_t BootLoader::input(const uint8_t* bytes, std::size_t n, Clock::time_point now) {
  bool restart = false, formatted = false;
  int programmed = -1;
  std::vector<uint8_t> image;
  std::function<void()> onRestart, onFormat, onWake;
  std::function<void(int, const std::vector<uint8_t>&)> onProgram;
  {
    std::lock_guard<std::mutex> lock(impl_->mu);
    Impl& d = *impl_;
    // When the boot loader is not active, no byte is taken and 0 is returned. Otherwise all n
    // bytes count as taken, even those still waiting in rx for the rest of a frame.
    if (!d.active) return 0;
    d.rx.insert(d.rx.end(), bytes, bytes + n);
    for (;;) {
      auto sync = std::find(d.rx.begin(), d.rx.end(), kSync);
      // Bytes before the next sync byte are discarded.
      d.rx.erase(d.rx.begin(), sync);
      if (d.rx.size() < kHead) break;
      const std::size_t len = d.rx[4] | (std::size_t(d.rx[5]) << 8);
      // A head that is not a request, or that claims too long a payload, is skipped one byte at a
      // time, so a later B5 inside it can still start a frame.
      if (d.rx[1] != kRequest || len > kMaxPayload) {
        d.rx.erase(d.rx.begin());
        continue;
      }
      // Waits for the whole frame: head, payload and 2 CRC bytes, e.g. 6 + 4 + 2 = 12 bytes for
      // PROG_END.
      if (d.rx.size() < kHead + len + 2) break;
      const uint16_t crc = static_cast<uint16_t>(d.rx[kHead + len] | (d.rx[kHead + len + 1] << 8));
      // On a CRC mismatch only the sync byte is dropped and the search goes on; no answer is sent.
      if (crc != crc16(d.rx.data() + 2, 4 + len)) {
        d.log.push_back("boot: request with a bad CRC dropped");
        d.rx.erase(d.rx.begin());
        continue;
      }
      const uint8_t cmd = d.rx[2], seq = d.rx[3];
      std::vector<uint8_t> payload(d.rx.begin() + kHead, d.rx.begin() + static_cast<std::ptrdiff_t>(kHead + len));
      d.rx.erase(d.rx.begin(), d.rx.begin() + static_cast<std::ptrdiff_t>(kHead + len + 2));
      int done = -1;
      d.request(cmd, seq, payload, now, restart, formatted, done);
      if (done >= 0) {
        programmed = done;
        // The image is copied under the lock, as the flash stood right after PROG_END.
        image = d.flash(done);
      }
      // Once EXIT has stopped the boot loader, the bytes behind it in this input are discarded,
      // not parsed.
      if (!d.active) {
        d.rx.clear();
        break;
      }
    }
    onRestart = d.onRestart;
    onFormat = d.onFormat;
    onProgram = d.onProgram;
  }
  // Handlers run unlocked, in the order program, format, restart.
  if (programmed >= 0 && onProgram) onProgram(programmed, image);
  if (formatted && onFormat) onFormat();
  if (restart && onRestart) onRestart();
  return n;
}

BootLoader::Output BootLoader::take(Clock::time_point now) {
  Output o;
  std::function<void()> handler;
  {
    std::lock_guard<std::mutex> lock(impl_->mu);
    Impl& d = *impl_;
    // Answers due by now go out in queue order. A drop answer ends the batch and clears the rest
    // of the queue.
    while (!d.out.empty() && d.out.front().at <= now) {
      o.bytes.insert(o.bytes.end(), d.out.front().bytes.begin(), d.out.front().bytes.end());
      const bool drop = d.out.front().drop;
      d.out.pop_front();
      if (drop) {
        // A full restart: nothing queued before it outlives it.
        o.drop = true;
        d.out.clear();
        break;
      }
    }
    // An unclaimed power-cycle window ends here, so take() must be called around windowEnd;
    // msUntilDue reports that time.
    if (d.active && d.windowEnd && *d.windowEnd <= now) {
      d.active = false;
      d.windowEnd.reset();
      d.session = -1;
      d.log.push_back("boot: no program came; the firmware starts");
      handler = d.onRestart;
    }
    o.log.swap(d.log);
  }
  if (handler) handler();
  return o;
}

// Returns the time to the earlier of the first queued answer and the window end, rounded up to
// whole milliseconds and capped at 2^30, so 1500 µs gives 2. It returns 0 when log lines wait or
// something is already due, and -1 when nothing waits.
int BootLoader::msUntilDue(Clock::time_point now) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  const Impl& d = *impl_;
  std::optional<Clock::time_point> next;
  if (!d.out.empty()) next = d.out.front().at;
  if (d.active && d.windowEnd && (!next || *d.windowEnd < *next)) next = d.windowEnd;
  if (!d.log.empty()) return 0;
  if (!next) return -1;
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(*next - now).count();
  return us <= 0 ? 0 : static_cast<int>(std::min<long long>((us + 999) / 1000, 1 << 30));
}

bool isBootControl(const std::string& verb) { return verb == "power-cycle" || verb == "boot-leave"; }

// An unknown verb leaves the boot loader untouched and sets *error when error is given.
bool applyBootControl(BootLoader& boot, const std::string& verb, std::string* error) {
  if (verb == "power-cycle") {
    boot.powerCycle();
  } else if (verb == "boot-leave") {
    boot.leave();
  } else {
    if (error != nullptr) *error = "unknown boot control " + verb;
    return false;
  }
  return true;
}

const char* bootControlUsage() {
  return "  Boot loader control lines (--control): power-cycle (the device is\n"
         "                     switched off and on: its boot loader waits a\n"
         "                     moment for the program) | boot-leave (the boot\n"
         "                     loader starts the firmware now).\n";
}

}  // namespace devsim

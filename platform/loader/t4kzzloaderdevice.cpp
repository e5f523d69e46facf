/*
 * Drives the device's boot loader over link_, turning each library call into one or more request
 * frames and waiting for the matching answer. transact is the common path: it empties stale input,
 * sends with a fresh sequence number, then parses rx_ until an answer with the same command and
 * sequence arrives, while handling interim progress answers and the deadline. waitReset has its
 * own loop because it must repeat SYNC and, on TCP, reconnect while the device restarts. percent_
 * and abort_ are atomics that other threads read or set. openLink resets both and has to come
 * first, since the other calls fail with the link error while no link is open.
 */
#include "t4kzzloaderdevice.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "t4kzzloadertiming.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace t4kzzboot;

// readFile refuses files over 64 MiB, which also keeps the size inside the u32 field of
// PROG_START.
constexpr std::size_t kMaxImage = 64u * 1024u * 1024u;

// Clamped at 0, so callers test == 0 for an expired deadline and never get a negative wait.
int msLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(left);
}

}  // namespace

int R7zzLoaderDeviceBackend::statusResult(std::uint8_t status) {
  // Every refusal other than MISMATCH, including BAD_ARG, NOT_BLANK and SEQUENCE, maps to the
  // device error.
  return status == kStatusMismatch ? R7ZZLOADER_ERR_VERIFY : R7ZZLOADER_ERR_DEVICE;
}

bool R7zzLoaderDeviceBackend::readFile(const std::string& path, std::vector<std::uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // An empty file and a failed tellg (-1) both land in size <= 0.
  if (size <= 0 || static_cast<std::uint64_t>(size) > kMaxImage) return false;
  in.seekg(0, std::ios::beg);
  out.resize(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(out.data()), size);
  // A short read counts as failure, even though out has already been resized.
  return static_cast<std::streamoff>(in.gcount()) == size;
}

void R7zzLoaderDeviceBackend::progressTo(int percent) {
  // exchange keeps the hook from firing again for a value that was already reported. The hook runs
  // on the calling worker thread.
  if (percent_.exchange(percent) != percent && progressHook_) progressHook_(percent);
}

int R7zzLoaderDeviceBackend::sendRequest(std::uint8_t cmd, const std::vector<std::uint8_t>& payload,
                                         std::uint8_t* seq) {
  *seq = ++seq_;
  const std::vector<std::uint8_t> frame = encodeRequest(cmd, *seq, payload.data(), payload.size());
  return link_.send(frame.data(), frame.size(), T4KZZ_TMO_SEND_MS) ? R7ZZLOADER_OK : R7ZZLOADER_ERR_SEND;
}

int R7zzLoaderDeviceBackend::transact(std::uint8_t cmd, const std::vector<std::uint8_t>& payload,
                                      std::vector<std::uint8_t>* answer, int timeoutMs, bool longRequest) {
  // EXIT ignores the abort, so an aborted run can still leave the boot loader.
  const bool abortable = cmd != kCmdExit;
  if (!link_.isOpen()) return R7ZZLOADER_ERR_LINK;
  if (abortable && abort_.load()) return R7ZZLOADER_ERR_ABORTED;
  // What is still waiting belongs to earlier requests.
  link_.flushInput();
  rx_.clear();
  std::uint8_t seq = 0;
  const int sent = sendRequest(cmd, payload, &seq);
  if (sent != R7ZZLOADER_OK) return sent;
  // Restarted on each progress answer of a long request, so timeoutMs bounds the gap between
  // answers, not the whole erase or format.
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  bool damaged = false;
  for (;;) {
    if (abortable && abort_.load()) return R7ZZLOADER_ERR_ABORTED;
    Answer a;
    ParseResult pr;
    while ((pr = takeAnswer(rx_, a)) != ParseResult::NeedMore) {
      if (pr == ParseResult::Damaged) {
        damaged = true;
        continue;
      }
      // Such answers are dropped, and the loop keeps waiting within the same deadline.
      if (a.seq != seq || a.cmd != cmd) continue;  // a late answer to an earlier request
      if (a.payload.empty()) return R7ZZLOADER_ERR_PROTOCOL;
      if (a.payload[0] == kStatusProgress) {
        if (longRequest && a.payload.size() >= 2) {
          progressTo(std::min<int>(a.payload[1], 100));
          deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        }
        continue;
      }
      if (a.payload[0] != kStatusOk) return statusResult(a.payload[0]);
      if (answer != nullptr) answer->assign(a.payload.begin() + 1, a.payload.end());
      return R7ZZLOADER_OK;
    }
    const int left = msLeft(deadline);
    // A timeout that followed at least one damaged frame is reported as a protocol error rather
    // than as no answer.
    if (left == 0) return damaged ? R7ZZLOADER_ERR_PROTOCOL : R7ZZLOADER_ERR_NOANSWER;
    // Receives in slices no longer than the abort poll period, so an abort is noticed within that
    // time.
    if (link_.receive(rx_, std::min(left, T4KZZ_TIM_ABORT_POLL_MS)) < 0) return R7ZZLOADER_ERR_SEND;
  }
}

int R7zzLoaderDeviceBackend::openLink(const R7ZZLoader_LnkDescrS& descr) {
  abort_.store(false);
  percent_.store(0);
  link_.close();
  rx_.clear();
  switch (descr.eType) {
    case R7ZZLOADER_LNK_SERIAL:
      opened_ = link_.openSerial(descr.uCOMIdx);
      break;
    case R7ZZLOADER_LNK_ETHERNET:
      opened_ = link_.openTcp(descr.sAddr, tcpPort_, T4KZZ_TMO_TCP_CONNECT_MS);
      break;
    default:
      opened_ = false;
      break;
  }
  return opened_ ? R7ZZLOADER_OK : R7ZZLOADER_ERR_LINK;
}

int R7zzLoaderDeviceBackend::waitReset(unsigned long timeoutMs) {
  if (!opened_) return R7ZZLOADER_ERR_LINK;
  percent_.store(0);
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(std::min<unsigned long>(timeoutMs, 24ul * 3600ul * 1000ul));
  Clock::time_point nextSync = Clock::now();
  Clock::time_point nextConnect = Clock::now();
  rx_.clear();
  for (;;) {
    if (abort_.load()) return R7ZZLOADER_ERR_ABORTED;
    if (msLeft(deadline) == 0) return R7ZZLOADER_ERR_NORESET;
    if (!link_.isOpen()) {
      // The device restarting ended the connection: connect again.
      if (Clock::now() >= nextConnect) {
        nextConnect = Clock::now() + std::chrono::milliseconds(T4KZZ_TIM_RECONNECT_PERIOD_MS);
        // Connect attempts are spaced by the reconnect period, and each attempt is limited to the
        // time left before the deadline.
        link_.reconnect(std::min(msLeft(deadline), T4KZZ_TMO_TCP_CONNECT_MS));
        rx_.clear();
      }
      if (!link_.isOpen()) {
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::min({msLeft(deadline), T4KZZ_TIM_ABORT_POLL_MS, msLeft(nextConnect)})));
        continue;
      }
      // After a fresh connection, SYNC goes out at once instead of waiting for the period.
      nextSync = Clock::now();
    }
    if (Clock::now() >= nextSync) {
      std::uint8_t seq = 0;
      // On TCP a failed send closes the link so that the branch above reconnects. On serial the
      // failure is ignored and SYNC is tried again after the period.
      if (sendRequest(kCmdSync, {}, &seq) != R7ZZLOADER_OK && link_.isTcp()) link_.close();
      nextSync = Clock::now() + std::chrono::milliseconds(T4KZZ_TIM_SYNC_PERIOD_MS);
    }
    // Any answer to a SYNC of this wait tells that the boot loader is there.
    Answer a;
    ParseResult pr;
    while ((pr = takeAnswer(rx_, a)) != ParseResult::NeedMore) {
      // The sequence is not compared, because several SYNCs may be outstanding. Damaged frames and
      // other answers are skipped.
      if (pr == ParseResult::Frame && a.cmd == kCmdSync && !a.payload.empty() && a.payload[0] == kStatusOk) {
        percent_.store(100);
        return R7ZZLOADER_OK;
      }
    }
    if (!link_.isOpen()) continue;
    // At least 1 ms, so a zero budget cannot make the loop spin.
    const int wait = std::max(1, std::min({msLeft(deadline), msLeft(nextSync), T4KZZ_TIM_ABORT_POLL_MS}));
    if (link_.receive(rx_, wait) < 0) {
      if (link_.isTcp()) {
        link_.close();
      } else {
        // A serial line without its other end (a device being switched on).
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
      }
    }
  }
}

int R7zzLoaderDeviceBackend::bootEnter(int target, int* arch) {
  std::vector<std::uint8_t> answer;
  const int r = transact(kCmdEnter, {static_cast<std::uint8_t>(target)}, &answer, T4KZZ_TMO_ANSWER_MS);
  if (r != R7ZZLOADER_OK) return r;
  if (answer.empty()) return R7ZZLOADER_ERR_PROTOCOL;
  // answer[0] is the first data byte after the status byte. arch is written only when the caller
  // asked for it.
  if (arch != nullptr) *arch = answer[0];
  return R7ZZLOADER_OK;
}

int R7zzLoaderDeviceBackend::getType(int which, unsigned char* type) {
  std::vector<std::uint8_t> answer;
  const int r = transact(kCmdType, {static_cast<std::uint8_t>(which)}, &answer, T4KZZ_TMO_ANSWER_MS);
  if (r != R7ZZLOADER_OK) return r;
  if (answer.empty()) return R7ZZLOADER_ERR_PROTOCOL;
  *type = answer[0];
  return R7ZZLOADER_OK;
}

int R7zzLoaderDeviceBackend::setBaud(int baudIndex) {
  const int r = transact(kCmdBaud, {static_cast<std::uint8_t>(baudIndex)}, nullptr, T4KZZ_TMO_ANSWER_MS);
  if (r != R7ZZLOADER_OK) return r;
  // The local side changes speed only after the device has acknowledged the request at the old
  // speed.
  if (!link_.setSpeed(baudIndex)) return R7ZZLOADER_ERR_LINK;
  std::this_thread::sleep_for(std::chrono::milliseconds(T4KZZ_TIM_BAUD_SETTLE_MS));
  return R7ZZLOADER_OK;
}

int R7zzLoaderDeviceBackend::flashErase() {
  percent_.store(0);
  const int r = transact(kCmdErase, {}, nullptr, T4KZZ_TMO_LONG_ANSWER_MS, true);
  if (r == R7ZZLOADER_OK) percent_.store(100);
  return r;
}

int R7zzLoaderDeviceBackend::blankCheck() { return transact(kCmdBlank, {}, nullptr, T4KZZ_TMO_LONG_ANSWER_MS); }

int R7zzLoaderDeviceBackend::flashProg(const std::string& path, int, int) {
  percent_.store(0);
  std::vector<std::uint8_t> image;
  if (!readFile(path, image)) return R7ZZLOADER_ERR_FILE;
  std::vector<std::uint8_t> payload(4);
  putU32(payload.data(), static_cast<std::uint32_t>(image.size()));
  int r = transact(kCmdProgStart, payload, nullptr, T4KZZ_TMO_ANSWER_MS);
  if (r != R7ZZLOADER_OK) return r;
  // Example: a 2500-byte image goes out as blocks at offsets 0, 1024 and 2048, of 1024, 1024 and
  // 452 bytes, and progress reads 40, 81 and then 99.
  for (std::size_t offset = 0; offset < image.size(); offset += kBlockSize) {
    const std::size_t n = std::min(kBlockSize, image.size() - offset);
    payload.assign(4 + n, 0);
    putU32(payload.data(), static_cast<std::uint32_t>(offset));
    std::copy(image.begin() + static_cast<std::ptrdiff_t>(offset),
              image.begin() + static_cast<std::ptrdiff_t>(offset + n), payload.begin() + 4);
    r = transact(kCmdProgData, payload, nullptr, T4KZZ_TMO_ANSWER_MS);
    if (r != R7ZZLOADER_OK) return r;
    // 100 only once the device has taken the image as a whole.
    progressTo(static_cast<int>((offset + n) * 99u / image.size()));
  }
  payload.assign(4, 0);
  // A CRC-32 over the whole file, which the device compares against the image it received.
  putU32(payload.data(), crc32(image.data(), image.size()));
  r = transact(kCmdProgEnd, payload, nullptr, T4KZZ_TMO_ANSWER_MS);
  if (r == R7ZZLOADER_OK) percent_.store(100);
  return r;
}

int R7zzLoaderDeviceBackend::flashCheck(const std::string& path) {
  percent_.store(0);
  std::vector<std::uint8_t> image;
  if (!readFile(path, image)) return R7ZZLOADER_ERR_FILE;
  std::vector<std::uint8_t> payload(8);
  putU32(payload.data(), static_cast<std::uint32_t>(image.size()));
  putU32(payload.data() + 4, crc32(image.data(), image.size()));
  // Only the size and checksum go to the device; the image bytes themselves are not sent.
  const int r = transact(kCmdVerify, payload, nullptr, T4KZZ_TMO_LONG_ANSWER_MS);
  if (r == R7ZZLOADER_OK) percent_.store(100);
  return r;
}

int R7zzLoaderDeviceBackend::ffsFormat() {
  percent_.store(0);
  const int r = transact(kCmdFormat, {}, nullptr, T4KZZ_TMO_LONG_ANSWER_MS, true);
  if (r == R7ZZLOADER_OK) percent_.store(100);
  return r;
}

int R7zzLoaderDeviceBackend::bootExit(bool reset, bool image) {
  // reset and image each travel as one byte, either 1 or 0.
  return transact(kCmdExit, {static_cast<std::uint8_t>(reset ? 1 : 0), static_cast<std::uint8_t>(image ? 1 : 0)},
                  nullptr, T4KZZ_TMO_ANSWER_MS);
}

int R7zzLoaderDeviceBackend::closeLink(const R7ZZLoader_LnkDescrS&) {
  // Resets the state even when nothing was open, so it is fine to call at any time.
  opened_ = false;
  link_.close();
  rx_.clear();
  return R7ZZLOADER_OK;
}

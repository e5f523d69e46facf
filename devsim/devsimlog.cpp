/*
 * Formats the simulated device's exchanges and connection events as one-line JSON objects, with
 * helpers for fixed-width hex words and ISO times in UTC. JsonLog owns one append-mode file
 * descriptor under a mutex. open may be called again to switch files, write drops lines while no
 * file is open, and the destructor closes the file.
 */
#include "devsimlog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "devsimjson.h"

namespace devsim {

namespace {

std::string hex(uint32_t v, int digits) {
  char buf[16];
  // The width comes from `digits`, so hex(0x20000A, 8) gives "0x0020000A".
  std::snprintf(buf, sizeof(buf), "0x%0*X", digits, v);
  return buf;
}

}  // namespace

const char* requestStatusName(RequestStatus status) {
  switch (status) {
    case RequestStatus::Ok:
      return "ok";
    case RequestStatus::BadChecksum:
      return "bad-checksum";
    case RequestStatus::UnknownHead:
      return "unknown-head";
    case RequestStatus::Fragment:
      return "fragment";
  }
  // Fallback for a value outside the listed enumerators.
  return "ok";
}

int64_t wallClockMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string isoTime(int64_t timeMs) {
  std::time_t secs = static_cast<std::time_t>(timeMs / 1000);
  int ms = static_cast<int>(timeMs % 1000);
  // Negative times give a negative remainder. For -1 ms, secs is 0 and ms is -1, which becomes 999
  // ms and -1 s, printed as 1969-12-31T23:59:59.999Z.
  if (ms < 0) {
    ms += 1000;
    --secs;
  }
  std::tm tm{};
  // UTC, to match the trailing Z.
  gmtime_r(&secs, &tm);
  char buf[96];
  std::snprintf(buf, sizeof(buf), "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
  return buf;
}

std::string exchangeJson(const Exchange& e) {
  std::string s = "{\"time\":" + jsonQuote(isoTime(e.timeMs)) + ",\"transport\":" + jsonQuote(e.transport) +
                  ",\"event\":\"request\",\"status\":" + jsonQuote(requestStatusName(e.status));
  // A fragment has no decoded words, so head, cmd and value are left out.
  if (e.status != RequestStatus::Fragment) {
    s += ",\"head\":" + jsonQuote(hex(e.head, 4)) + ",\"cmd\":" + jsonQuote(hex(e.cmd, 8)) +
         ",\"value\":" + jsonQuote(hex(e.value, 8));
  }
  if (e.answered) {
    s += ",\"answer_head\":" + jsonQuote(hex(e.answerHead, 4)) + ",\"answer_cmd\":" + jsonQuote(hex(e.answerCmd, 8)) +
         ",\"answer_value\":" + jsonQuote(hex(e.answerValue, 8));
  } else {
    // Explicit nulls keep the answer keys present on every request line.
    s += ",\"answer_head\":null,\"answer_cmd\":null,\"answer_value\":null";
  }
  s += ",\"fault\":" + jsonQuote(faultText(e.fault)) + ",\"sent\":" + std::to_string(e.sent);
  // "kind" is written only when the model named something.
  if (!e.kind.empty()) s += ",\"kind\":" + jsonQuote(e.kind);
  s += "}";
  return s;
}

std::string eventJson(int64_t timeMs, const std::string& transport, const std::string& event,
                      const std::string& detail) {
  return "{\"time\":" + jsonQuote(isoTime(timeMs)) + ",\"transport\":" + jsonQuote(transport) +
         ",\"event\":" + jsonQuote(event) + ",\"detail\":" + jsonQuote(detail) + "}";
}

JsonLog::~JsonLog() { close(); }

bool JsonLog::open(const std::string& path, std::string* error) {
  // O_APPEND puts each write at the current end of the file. The file is opened before taking the
  // lock, so a failure leaves any earlier log open.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (error != nullptr) *error = "cannot open log file " + path + ": " + std::strerror(errno);
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // Replaces an already open file, closing the old descriptor under the lock so no write can use
  // it in between.
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  return true;
}

void JsonLog::close() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool JsonLog::isOpen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return fd_ >= 0;
}

void JsonLog::write(const std::string& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  // While closed, lines are dropped silently.
  if (fd_ < 0) return;
  // The newline goes into the same buffer, so each line is handed to write() together with its
  // newline.
  std::string out = line + "\n";
  const char* p = out.data();
  std::size_t left = out.size();
  while (left > 0) {
    ssize_t n = ::write(fd_, p, left);
    // A write interrupted by a signal is retried.
    if (n < 0 && errno == EINTR) continue;
    // Short writes continue from where they stopped. An error or zero return gives up, and the
    // rest of the line is lost.
    if (n <= 0) return;  // a full disk must not stop the device
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace devsim

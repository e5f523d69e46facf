#pragma once
// What the simulated device received and sent, as records and as JSON lines.
//
// One JSON object per line, for example
// {"time":"2024-05-02T10:11:12.345Z","transport":"tcp","event":"request",
//  "status":"ok","head":"0x6055","cmd":"0x0020000A","value":"0x00000005",
//  "answer_head":"0x6055","answer_cmd":"0x0020000A","answer_value":"0x00000005",
//  "fault":"none","sent":72,"kind":"write"}
// ("kind" only when the device model names what it made of the request:
// read, write, command, cycle, null, unknown, refused).
// Words are hex strings of fixed width. Connection events use
// "event":"connect"/"disconnect" with a "detail" text.
#include <cstdint>
#include <mutex>
#include <string>

#include "devsimfault.h"

namespace devsim {

enum class RequestStatus {
  Ok,           // well-formed, handed to the device model
  BadChecksum,  // not answered
  UnknownHead,  // not answered
  Fragment,     // an incomplete request dropped after a pause on the line
};

const char* requestStatusName(RequestStatus status);

struct Exchange {
  int64_t timeMs = 0;  // wall clock, ms since the epoch
  std::string transport;  // "pty" or "tcp"
  RequestStatus status = RequestStatus::Ok;
  uint16_t head = 0;
  uint32_t cmd = 0;
  uint32_t value = 0;
  bool answered = false;  // the model built an answer
  uint16_t answerHead = 0;  // as sent (a wrong-head fault shows here)
  uint32_t answerCmd = 0;
  uint32_t answerValue = 0;
  Fault fault;             // fault applied to this answer
  std::size_t sent = 0;    // bytes that went on the wire
  std::string kind;        // what the device made of it ("read", "write", ...); empty: not said
};

// One line (without the newline).
std::string exchangeJson(const Exchange& e);
std::string eventJson(int64_t timeMs, const std::string& transport, const std::string& event,
                      const std::string& detail);
// "2024-05-02T10:11:12.345Z"
std::string isoTime(int64_t timeMs);
int64_t wallClockMs();

// Appends lines to a file; each line goes out in one write so that readers
// never see half a line. Thread-safe.
class JsonLog {
 public:
  JsonLog() = default;
  ~JsonLog();
  JsonLog(const JsonLog&) = delete;
  JsonLog& operator=(const JsonLog&) = delete;

  // Opens (creates or appends to) the file; false with a reason on failure.
  bool open(const std::string& path, std::string* error = nullptr);
  void close();
  bool isOpen() const;
  void write(const std::string& line);

 private:
  mutable std::mutex mutex_;
  int fd_ = -1;
};

}  // namespace devsim

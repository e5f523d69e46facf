#pragma once
// Faults the simulated device can show on its answers.
//
// Faults queue up in order. The first queued fault applies to the next
// well-formed request; it stays for its count of requests (or for ever) and
// then gives way to the next. Requests with a bad checksum or an unknown head
// get no answer anyway and do not use up a fault. A fault bound to a command
// word applies only to requests with that word: other requests pass it
// unharmed (and the faults queued behind it wait).
#include <cstdint>
#include <deque>
#include <string>

namespace devsim {

enum class FaultKind {
  None,
  Silence,      // the request is taken, no answer is sent
  Delay,        // the answer is sent after `arg` ms
  Partial,      // only the first `arg` bytes of the answer are sent
  WrongHead,    // the answer's head word differs from the request's in bit 0
  BadChecksum,  // the answer's checksum is off by one (bit 0 flipped)
  Close,        // no answer; the connection is closed (pty: hung up and opened anew)
  Reset,        // TCP: no answer, the connection is reset (RST); pty: as Close
  ErrorWord,    // the device refuses: answer {0xFFF00000 | (word & 0xFFFFF), 0}; the request is not carried out
  BadChannel,   // the answer's channel nibble (bits 16-19) is `arg` (11..15, default 11)
  WrongWord,    // the answer's command word differs from the request's in bit 0
  Drop,         // the request is lost before the device sees it: not carried out, no answer
  Restart,      // no answer; TCP: the connection and the listener close, and the device
                // listens again after `arg` ms (a device that restarts); pty: as Close
};

struct Fault {
  FaultKind kind = FaultKind::None;
  uint32_t arg = 0;      // ms for Delay and Restart, bytes for Partial, channel for BadChannel
  bool onWord = false;   // applies only to requests with command word `word`
  uint32_t word = 0;
};

constexpr int kFaultAlways = -1;

const char* faultName(FaultKind kind);
// "silence", "delay:200", "partial:10", "wrong-head", "error-word#0x00300005", ...
std::string faultText(const Fault& fault);

// Parses "KIND[:ARG][#WORD][@WHEN]" with KIND one of silence, delay,
// partial, wrong-head, bad-checksum, close, reset, error-word, bad-channel,
// wrong-word, drop, restart (delay, partial and restart need ARG; bad-channel takes 11..15,
// default 11), WORD a command word in C notation (the fault waits for a
// request with that word), and WHEN "next" (the default, one request), a
// count N >= 1, or "always".
bool parseFault(const std::string& text, Fault& fault, int& count, std::string* error = nullptr);

// Not thread-safe on its own; the simulator guards it.
class FaultQueue {
 public:
  // count >= 1, or kFaultAlways.
  void push(const Fault& fault, int count);
  void clear();
  // The fault for the request now handled (None when the queue is empty);
  // uses it up by one. A fault bound to a word is taken only by take(cmd)
  // with that word.
  Fault take();
  Fault take(uint32_t cmd);
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    Fault fault;
    int remaining;
  };
  std::deque<Entry> entries_;
};

}  // namespace devsim

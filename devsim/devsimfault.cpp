/*
 * Parses fault specs of the form "NAME[:ARG][#WORD][@COUNT]" into a Fault and a count, turns a
 * Fault back into that text, and keeps a FIFO queue of pending faults. kKinds is the single table
 * that links each kind to its name and tells whether it needs a number. FaultQueue hands out only
 * its front entry: an entry bound to a command word blocks the entries behind it until that word
 * is taken, and its count decides when it is removed.
 */
#include "devsimfault.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace devsim {

namespace {

struct KindName {
  FaultKind kind;
  const char* name;
  bool needsArg;
};

// Names must be unique because both lookups scan this table. "none" is here only so that faultName
// can name it; parseFault rejects it.
constexpr KindName kKinds[] = {
    {FaultKind::None, "none", false},
    {FaultKind::Silence, "silence", false},
    {FaultKind::Delay, "delay", true},
    {FaultKind::Partial, "partial", true},
    {FaultKind::WrongHead, "wrong-head", false},
    {FaultKind::BadChecksum, "bad-checksum", false},
    {FaultKind::Close, "close", false},
    {FaultKind::Reset, "reset", false},
    {FaultKind::ErrorWord, "error-word", false},
    {FaultKind::BadChannel, "bad-channel", false},
    {FaultKind::WrongWord, "wrong-word", false},
    {FaultKind::Drop, "drop", false},
    {FaultKind::Restart, "restart", true},
};

bool parseUnsigned(const std::string& s, unsigned long max, unsigned long& out) {
  // Requiring a leading digit rejects whitespace, '+' and '-', which strtoul would otherwise
  // accept, and would wrap in the case of a minus sign.
  if (s.empty() || s[0] < '0' || s[0] > '9') return false;
  errno = 0;
  char* end = nullptr;
  unsigned long v = std::strtoul(s.c_str(), &end, 10);
  if (errno != 0 || end == nullptr || *end != '\0' || v > max) return false;
  out = v;
  return true;
}

bool fail(std::string* error, const std::string& why) {
  if (error != nullptr) *error = why;
  return false;
}

}  // namespace

const char* faultName(FaultKind kind) {
  for (const auto& k : kKinds)
    if (k.kind == kind) return k.name;
  // Any kind that is missing from the table prints as "none".
  return "none";
}

std::string faultText(const Fault& fault) {
  std::string s = faultName(fault.kind);
  // Bad-channel shows its channel only when it is not 11, the value a bare "bad-channel" parses
  // to. For example, arg 13 with word 0x10 gives "bad-channel:13#0x00000010".
  if (fault.kind == FaultKind::Delay || fault.kind == FaultKind::Partial || fault.kind == FaultKind::Restart ||
      (fault.kind == FaultKind::BadChannel && fault.arg != 11))
    s += ":" + std::to_string(fault.arg);
  if (fault.onWord) {
    char buf[16];
    std::snprintf(buf, sizeof(buf), "#0x%08X", fault.word);
    s += buf;
  }
  return s;
}

bool parseFault(const std::string& text, Fault& fault, int& count, std::string* error) {
  std::string body = text, when = "next";
  // The '@' count is split off first, then the '#' word and then the ':' argument.
  // "delay:200#0x12@3" gives Delay with arg 200, bound to word 0x12, for three uses.
  std::size_t at = text.find('@');
  if (at != std::string::npos) {
    body = text.substr(0, at);
    when = text.substr(at + 1);
  }
  std::string wordText;
  bool onWord = false;
  std::size_t hash = body.find('#');
  if (hash != std::string::npos) {
    wordText = body.substr(hash + 1);
    body = body.substr(0, hash);
    onWord = true;
  }
  std::string name = body, arg;
  std::size_t colon = body.find(':');
  if (colon != std::string::npos) {
    name = body.substr(0, colon);
    arg = body.substr(colon + 1);
  }
  const KindName* kind = nullptr;
  for (const auto& k : kKinds)
    if (name == k.name && k.kind != FaultKind::None) kind = &k;
  if (kind == nullptr) return fail(error, "unknown fault \"" + name + "\"");
  Fault f;
  f.kind = kind->kind;
  if (kind->needsArg) {
    unsigned long v = 0;
    if (!parseUnsigned(arg, 0xFFFFFFFFul, v)) return fail(error, "fault \"" + name + "\" needs a number: " + name + ":N");
    f.arg = static_cast<uint32_t>(v);
  } else if (kind->kind == FaultKind::BadChannel) {
    unsigned long v = 11;
    // With no colon the channel stays 11; when a channel is given it must be from 11 to 15.
    if (colon != std::string::npos && (!parseUnsigned(arg, 15, v) || v < 11))
      return fail(error, "fault \"bad-channel\" takes a channel 11..15");
    f.arg = static_cast<uint32_t>(v);
  } else if (colon != std::string::npos) {
    return fail(error, "fault \"" + name + "\" takes no argument");
  }
  if (onWord) {
    errno = 0;
    char* end = nullptr;
    // Base 0 accepts hex "0x…", octal with a leading 0, or decimal. The empty and '-' checks are
    // needed because strtoull passes "" as 0 and wraps negative values.
    unsigned long long w = std::strtoull(wordText.c_str(), &end, 0);
    if (wordText.empty() || wordText[0] == '-' || errno != 0 || *end != '\0' || w > 0xFFFFFFFFull)
      return fail(error, "fault word must be a 32-bit number, not \"" + wordText + "\"");
    f.onWord = true;
    f.word = static_cast<uint32_t>(w);
  }
  int n = 0;
  if (when == "next") {
    n = 1;
  } else if (when == "always") {
    n = kFaultAlways;
  } else {
    unsigned long v = 0;
    if (!parseUnsigned(when, 1000000000ul, v) || v == 0)
      return fail(error, "fault count must be next, always or a number >= 1, not \"" + when + "\"");
    n = static_cast<int>(v);
  }
  fault = f;
  count = n;
  return true;
}

void FaultQueue::push(const Fault& fault, int count) {
  if (fault.kind == FaultKind::None) return;
  // A count of zero, or one below kFaultAlways, is dropped without adding an entry.
  if (count == 0 || count < kFaultAlways) return;
  entries_.push_back({fault, count});
}

void FaultQueue::clear() { entries_.clear(); }

Fault FaultQueue::take() {
  // A front entry that waits for a command word yields no fault here. Otherwise take(0) consumes
  // it, and the word check there is skipped because the entry is not bound to a word.
  if (entries_.empty() || entries_.front().fault.onWord) return Fault{};
  return take(0);
}

Fault FaultQueue::take(uint32_t cmd) {
  if (entries_.empty()) return Fault{};
  Entry& e = entries_.front();
  if (e.fault.onWord && e.fault.word != cmd) return Fault{};
  Fault f = e.fault;
  // An "always" entry is never removed. A count of 3 is handed out three times and then popped.
  if (e.remaining != kFaultAlways && --e.remaining <= 0) entries_.pop_front();
  return f;
}

}  // namespace devsim

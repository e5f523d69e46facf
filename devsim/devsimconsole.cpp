/*
 * Simulates the device's text console. Incoming bytes are gathered into lines ended by a carriage
 * return, and each line is carried out against an in-memory file system (Vfs). The answer is
 * optional text, a result field "#NNNNN" and a ">" prompt, queued as timed chunks that take()
 * hands out once they are due. get and put answer "ready" and pass the line to an XMODEM peer,
 * which input() and take() both drive through pumpTransfer until it ends. Queued console faults,
 * parsed from "KIND[:ARG][#WORD][@WHEN]", change one command's handling or reply, and optional
 * line noise flips bits either way. One mutex guards all state, and its condition variable wakes
 * waitForCommands after each command.
 */
#include "devsimconsole.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <utility>

#include "devsimdevice.h"
#include "devsimfault.h"
#include "devsimmodel.h"
#include "devsimoptions.h"
#include "devsimtiming.h"

namespace devsim {

namespace {

using Clock = Console::Clock;

// Sent before the reply of a long operation and, in any number, by the acks fault.
constexpr uint8_t kAck = 0x06;
// Characters kept of one command line; a longer line is marked and answered with a fixed result
// field instead of being carried out.
constexpr std::size_t kLineMax = 1024;

// Always returns false, so callers can write return fail(...); error may be null when the caller
// wants no text.
bool fail(std::string* error, const std::string& why) {
  if (error != nullptr) *error = why;
  return false;
}

// Maps a fault name to its kind; xmodem is set only for the XMODEM entries, and needsArg makes
// parseConsoleFault demand ":N".
struct KindName {
  const char* name;
  ConsoleFaultKind kind;
  XmodemFaultKind xmodem;
  bool needsArg;
};

// Names are unique, so the lookup in parseConsoleFault, which keeps the last match, finds the one
// entry; all xm- entries share ConsoleFaultKind::Xmodem and differ only in the XMODEM kind.
const KindName kKinds[] = {
    {"result", ConsoleFaultKind::Result, XmodemFaultKind::None, true},
    {"silence", ConsoleFaultKind::Silence, XmodemFaultKind::None, false},
    {"delay", ConsoleFaultKind::Delay, XmodemFaultKind::None, true},
    {"trickle", ConsoleFaultKind::Trickle, XmodemFaultKind::None, true},
    {"malformed", ConsoleFaultKind::Malformed, XmodemFaultKind::None, false},
    {"negative", ConsoleFaultKind::Negative, XmodemFaultKind::None, false},
    {"no-number", ConsoleFaultKind::NoNumber, XmodemFaultKind::None, false},
    {"oversize", ConsoleFaultKind::Oversize, XmodemFaultKind::None, true},
    {"acks", ConsoleFaultKind::Acks, XmodemFaultKind::None, true},
    {"prefix", ConsoleFaultKind::Prefix, XmodemFaultKind::None, false},
    {"disconnect", ConsoleFaultKind::Disconnect, XmodemFaultKind::None, true},
    {"verdict", ConsoleFaultKind::Verdict, XmodemFaultKind::None, true},
    {"understate", ConsoleFaultKind::Understate, XmodemFaultKind::None, true},
    {"hide", ConsoleFaultKind::Hide, XmodemFaultKind::None, false},
    {"cut", ConsoleFaultKind::Cut, XmodemFaultKind::None, true},
    {"break", ConsoleFaultKind::Break, XmodemFaultKind::None, true},
    {"drop-line", ConsoleFaultKind::DropLine, XmodemFaultKind::None, true},
    {"flip-reply", ConsoleFaultKind::FlipReply, XmodemFaultKind::None, true},
    {"flip-command", ConsoleFaultKind::FlipCommand, XmodemFaultKind::None, true},
    {"put-length", ConsoleFaultKind::PutLength, XmodemFaultKind::None, true},
    {"put-time", ConsoleFaultKind::PutTime, XmodemFaultKind::None, true},
    {"xm-nak-block", ConsoleFaultKind::Xmodem, XmodemFaultKind::NakBlock, true},
    {"xm-nak-eot", ConsoleFaultKind::Xmodem, XmodemFaultKind::NakEot, false},
    {"xm-cancel", ConsoleFaultKind::Xmodem, XmodemFaultKind::Cancel, true},
    {"xm-repeat", ConsoleFaultKind::Xmodem, XmodemFaultKind::Repeat, true},
    {"xm-skip", ConsoleFaultKind::Xmodem, XmodemFaultKind::Skip, true},
    {"xm-bad-check", ConsoleFaultKind::Xmodem, XmodemFaultKind::BadCheck, true},
    {"xm-silent", ConsoleFaultKind::Xmodem, XmodemFaultKind::Silent, false},
    {"xm-stall", ConsoleFaultKind::Xmodem, XmodemFaultKind::Stall, true},
    {"xm-nak-start", ConsoleFaultKind::Xmodem, XmodemFaultKind::NakStart, false},
    {"xm-block", ConsoleFaultKind::Xmodem, XmodemFaultKind::BlockSize, true},
    {"xm-ignore-c", ConsoleFaultKind::Xmodem, XmodemFaultKind::IgnoreCrc, true},
};

// Only spaces count as blanks; a line of nothing but spaces gives the empty string.
std::string trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return std::string();
  std::size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

// Splits on runs of spaces and never yields an empty word: "  put  a.bin 10" gives {"put",
// "a.bin", "10"}.
std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    std::size_t j = i;
    while (j < s.size() && s[j] != ' ') ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// The whole text must be used (strtoll still takes a leading sign or whitespace); out is changed
// only on success.
bool parseLong(const std::string& s, long long& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (*end != '\0') return false;
  out = v;
  return true;
}

// A drive argument "A:" (or "A:\"); 0 when it is none.
char driveLetter(const std::string& arg) {
  // Accepts exactly "X:", "X:\" or "X:/"; an argument with a path after the drive, such as
  // "A:\DATA", gives 0.
  std::string root = Vfs::driveOf(arg);
  if (root.empty() || !(arg.size() == 2 || (arg.size() == 3 && (arg[2] == '\\' || arg[2] == '/')))) return 0;
  return root[0];
}

// A number of a tar header as a strict reader takes it: leading blanks,
// then octal digits up to a NUL, a blank or the field's end; what follows
// that end is not looked at (a field that begins with a NUL is 0). Any
// other byte before it, or blanks up to the field's end: the header cannot
// be read.
std::optional<unsigned long long> tarNumber(const uint8_t* p, std::size_t n) {
  // For example, the field "0000644\0" gives 420 and " 17 " gives 15; a field of blanks only gives
  // nullopt.
  std::size_t i = 0;
  while (i < n && p[i] == ' ') ++i;
  if (i == n) return std::nullopt;
  unsigned long long v = 0;
  for (; i < n && p[i] != 0 && p[i] != ' '; ++i) {
    if (p[i] < '0' || p[i] > '7') return std::nullopt;
    v = v * 8 + (p[i] - '0');
  }
  return v;
}

// The checksum of a tar header: its bytes with the checksum field counted
// as blanks, taken as unsigned or as signed bytes (common readers take both).
bool tarChecksumGood(const uint8_t* h, unsigned long long field) {
  // The eight checksum bytes 148..155 count as blanks (8 * 0x20). The signed sum is accepted only
  // when it is not negative, since the field cannot hold a negative number.
  long long plain = 0, sign = 0;
  for (int i = 0; i < 512; ++i) {
    const bool sumField = i >= 148 && i < 156;
    plain += sumField ? 0x20 : h[i];
    sign += sumField ? 0x20 : static_cast<int8_t>(h[i]);
  }
  return static_cast<unsigned long long>(plain) == field ||
         (sign >= 0 && static_cast<unsigned long long>(sign) == field);
}

// The two kinds whose argument is N or N/B (byte and bit) instead of one number.
bool flipsABit(ConsoleFaultKind kind) {
  return kind == ConsoleFaultKind::FlipReply || kind == ConsoleFaultKind::FlipCommand;
}

// Flips bit `bit` of byte `index`; an index beyond the bytes changes nothing.
template <typename Bytes>
void flipBit(Bytes& bytes, int32_t index, int bit) {
  // A bit outside 0..7 also changes nothing.
  if (index < 0 || static_cast<std::size_t>(index) >= bytes.size() || bit < 0 || bit > 7) return;
  const std::size_t i = static_cast<std::size_t>(index);
  bytes[i] = static_cast<typename Bytes::value_type>(static_cast<uint8_t>(bytes[i]) ^ (1u << bit));
}

// A reply's text as a noisy or lossy line delivers it (Cut, Break,
// DropLine); `text` is whole, its last line end added.
void damageText(std::string& text, const ConsoleFault& fault) {
  // A negative argument counts as 0. Cut and Break change nothing when n reaches the text's
  // length. DropLine removes line n together with its line end: for "a\r\nb\r\n", drop-line:1
  // leaves "a\r\n"; with fewer lines nothing is removed.
  const std::size_t n = static_cast<std::size_t>(std::max<int32_t>(0, fault.arg));
  if (fault.kind == ConsoleFaultKind::Cut) {
    if (n < text.size()) text.resize(n);
  } else if (fault.kind == ConsoleFaultKind::Break) {
    if (n < text.size()) text.insert(n, "\r\n");
  } else if (fault.kind == ConsoleFaultKind::DropLine) {
    std::size_t begin = 0;
    for (std::size_t line = 0; begin < text.size(); ++line) {
      const std::size_t end = text.find("\r\n", begin);
      const std::size_t next = end == std::string::npos ? text.size() : end + 2;
      if (line == n) {
        text.erase(begin, next - begin);
        return;
      }
      begin = next;
    }
  }
}

// Word k (from 0) of a line replaced by `value`, or added after the last
// word when the line has exactly k words; the other bytes stay as they came.
std::string withWord(const std::string& line, std::size_t k, const std::string& value) {
  // Spaces inside and around other words stay as they came. For example, ("put a.bin", 2, "7")
  // gives "put a.bin 7" after trailing spaces are cut, while a line with fewer than k words comes
  // back unchanged.
  std::size_t i = 0;
  for (std::size_t n = 0;; ++n) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i == line.size()) return n == k ? line.substr(0, line.find_last_not_of(' ') + 1) + " " + value : line;
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ') ++j;
    if (n == k) return line.substr(0, i) + value + line.substr(j);
    i = j;
  }
}

// A "put" line as it arrives with a PutLength or PutTime fault.
std::string changedPut(const std::string& line, const ConsoleFault& fault) {
  // Lines that are not a put with a path pass unchanged. PutLength sets or adds word 2 (the size).
  // PutTime moves word 3 (the time) only when that word is a number, and leaves the line as it is
  // when the sum would overflow.
  const std::vector<std::string> w = words(line);
  if (w.size() < 2 || w[0] != "put") return line;
  if (fault.kind == ConsoleFaultKind::PutLength) return withWord(line, 2, std::to_string(fault.arg));
  long long t = 0;
  if (fault.kind != ConsoleFaultKind::PutTime || w.size() < 4 || !parseLong(w[3], t)) return line;
  long long moved = 0;
  if (__builtin_add_overflow(t, static_cast<long long>(fault.arg), &moved)) return line;
  return withWord(line, 3, std::to_string(moved));
}

// A probability: "0.001", "1e-3" or "1/1000", 0..1.
bool parseProbability(const std::string& s, double& out) {
  // The first character must be a digit or '.', which refuses signs, blanks and words such as
  // "nan" before strtod sees them. The slash form needs a <= b, so "1/1000" gives 0.001 and "3/2"
  // is refused.
  if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '.')) return false;
  const std::size_t slash = s.find('/');
  if (slash != std::string::npos) {
    // Whole numbers on both sides, so that "0.001/7" is refused, not read
    // as a smaller probability.
    uint32_t a = 0, b = 0;
    const std::string num = s.substr(0, slash), den = s.substr(slash + 1);
    auto digits = [](const std::string& t) {
      return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(num) || !digits(den) || !parseU32(num, a) || !parseU32(den, b) || b == 0 || a > b) return false;
    out = static_cast<double>(a) / static_cast<double>(b);
    return true;
  }
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (*end != '\0' || !std::isfinite(v) || v < 0 || v > 1) return false;
  out = v;
  return true;
}

// The seed defaults to 1 and must be digits only, with an overflowing value refused through errno.
// "off" and "0" both give probability 0, and "1/1000:42" gives 0.001 with seed 42.
bool parseLineNoise(const std::string& text, double& p, uint64_t& seed, std::string* error) {
  const std::string why = "line-noise needs P[:SEED]: a probability 0..1 (0.001 or 1/1000; 0 or off ends it), SEED a number";
  std::string ps = text;
  seed = 1;
  const std::size_t colon = text.find(':');
  if (colon != std::string::npos) {
    ps = text.substr(0, colon);
    const std::string ss = text.substr(colon + 1);
    if (ss.empty() || !std::all_of(ss.begin(), ss.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return fail(error, why);
    errno = 0;
    const unsigned long long v = std::strtoull(ss.c_str(), nullptr, 10);
    if (errno != 0) return fail(error, why);
    seed = v;
  }
  if (ps == "off") {
    p = 0;
    return true;
  }
  if (!parseProbability(ps, p)) return fail(error, why);
  return true;
}

// Exact, case-sensitive match against the four mode names; out is changed only on success.
bool parseListingBlanks(const std::string& text, ListingBlanks& out) {
  static const std::pair<const char*, ListingBlanks> kModes[] = {{"off", ListingBlanks::Off},
                                                                 {"between", ListingBlanks::Between},
                                                                 {"after", ListingBlanks::After},
                                                                 {"both", ListingBlanks::Both}};
  for (const auto& m : kModes)
    if (text == m.first) {
      out = m.second;
      return true;
    }
  return false;
}

// The line noise of one way: one draw per byte, its top 53 bits against P,
// its low 3 bits the bit to flip.
struct NoiseStream {
  // Probability per byte; 0 turns the stream off while bytes are still counted.
  double p = 0;
  std::mt19937_64 rng;
  uint64_t bytes = 0, flips = 0;

  // Both halves of the 64-bit seed and the way (0 in, 1 out) go into the seed sequence, so the two
  // directions draw different streams from one seed and repeat the same ones for the same seed;
  // the counters start again at 0.
  void reset(double prob, uint64_t seed, uint32_t way) {
    p = prob;
    std::seed_seq seq{static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32), way};
    rng.seed(seq);
    bytes = flips = 0;
  }
  bool on() const { return p > 0; }
  // Every byte is counted. r >> 11 keeps 53 bits, scaled to [0, 1), so p 1 flips a bit of every
  // byte; the flipped bit comes from the low three bits of the same draw.
  uint8_t pass(uint8_t b) {
    ++bytes;
    if (p <= 0) return b;
    const uint64_t r = rng();
    if (static_cast<double>(r >> 11) * 0x1.0p-53 < p) {
      ++flips;
      b = static_cast<uint8_t>(b ^ (1u << (r & 7u)));
    }
    return b;
  }
};

}  // namespace

// The first table entry of that kind gives its name; XMODEM entries are skipped because they share
// one kind, and a kind not in the table (None) gives "none".
const char* consoleFaultName(ConsoleFaultKind kind) {
  for (const KindName& k : kKinds)
    if (k.kind == kind && k.kind != ConsoleFaultKind::Xmodem) return k.name;
  return kind == ConsoleFaultKind::Xmodem ? "xmodem" : "none";
}

// Parses from the outside in: the text after the last '@' is WHEN, the text after the last '#' is
// WORD (with "+SKIP" split off), then "run+" and NAME:ARG at the first colon. For example,
// "run+result:5#put+2@3" gives kind Result, arg 5, after-run, bound to the third put, count 3. out
// and count are set only on success.
bool parseConsoleFault(const std::string& text, ConsoleFault& out, int& count, std::string* error) {
  std::string body = text, when = "next";
  std::size_t at = text.rfind('@');
  if (at != std::string::npos) {
    body = text.substr(0, at);
    when = text.substr(at + 1);
  }
  ConsoleFault f;
  std::size_t hash = body.rfind('#');
  if (hash != std::string::npos) {
    f.command = body.substr(hash + 1);
    body = body.substr(0, hash);
    std::size_t plus = f.command.find('+');
    if (plus != std::string::npos) {
      uint32_t v = 0;
      if (!parseU32(f.command.substr(plus + 1), v) || v > 1000000000u)
        return fail(error, "console fault: +SKIP after the command word needs a number");
      f.skip = static_cast<int>(v);
      f.command = f.command.substr(0, plus);
    }
    if (f.command.empty()) return fail(error, "console fault: empty command word after #");
  }
  const std::string runFirst = "run+";
  if (body.compare(0, runFirst.size(), runFirst) == 0) {
    f.afterRun = true;
    body = body.substr(runFirst.size());
  }
  std::string name = body, arg;
  std::size_t colon = body.find(':');
  if (colon != std::string::npos) {
    name = body.substr(0, colon);
    arg = body.substr(colon + 1);
  }
  const KindName* kind = nullptr;
  for (const KindName& k : kKinds)
    if (name == k.name) kind = &k;
  if (kind == nullptr) return fail(error, "unknown console fault \"" + name + "\"");
  f.kind = kind->kind;
  f.xmodem.kind = kind->xmodem;
  // Prefix and hide keep the text after the colon as it is, and they refuse an empty one.
  if (kind->kind == ConsoleFaultKind::Prefix) {
    if (arg.empty()) return fail(error, "console fault \"prefix\" needs a text: prefix:TEXT");
    f.text = arg;
  } else if (kind->kind == ConsoleFaultKind::Hide) {
    if (arg.empty()) return fail(error, "console fault \"hide\" needs a name: hide:NAME");
    f.text = arg;
  } else if (flipsABit(kind->kind)) {
    // N or N/B: the byte and the bit in it.
    const std::size_t slash = arg.find('/');
    uint32_t v = 0, b = 0;
    if (!parseU32(arg.substr(0, slash), v) || v > 0x7FFFFFFFu ||
        (slash != std::string::npos && (!parseU32(arg.substr(slash + 1), b) || b > 7)))
      return fail(error, "console fault \"" + name + "\" needs a byte and a bit 0..7: " + name + ":N or " + name + ":N/B");
    f.arg = static_cast<int32_t>(v);
    f.bit = static_cast<int>(b);
  } else if (kind->kind == ConsoleFaultKind::PutTime) {
    // Seconds off either way.
    const bool negative = !arg.empty() && arg[0] == '-';
    uint32_t v = 0;
    if (!parseU32(negative ? arg.substr(1) : arg, v) || v > 0x7FFFFFFFu)
      return fail(error, "console fault \"put-time\" needs seconds, maybe negative: put-time:D");
    f.arg = negative ? -static_cast<int32_t>(v) : static_cast<int32_t>(v);
  } else if (kind->needsArg) {
    uint32_t v = 0;
    if (!parseU32(arg, v) || v > 0x7FFFFFFFu) return fail(error, "console fault \"" + name + "\" needs a number: " + name + ":N");
    f.arg = static_cast<int32_t>(v);
    f.xmodem.arg = v;
  } else if (colon != std::string::npos) {
    return fail(error, "console fault \"" + name + "\" takes no argument");
  }
  // Checked after the kind is known, so that "run+" with any other kind is refused even when its
  // argument parsed.
  if (f.afterRun && f.kind != ConsoleFaultKind::Result && f.kind != ConsoleFaultKind::Silence)
    return fail(error, "console fault: run+ goes only with result and silence");
  // "next" means one use, "always" means kFaultAlways, and any other text must be a count of at
  // least 1.
  if (when == "next") {
    count = 1;
  } else if (when == "always") {
    count = kFaultAlways;
  } else {
    uint32_t v = 0;
    if (!parseU32(when, v) || v == 0 || v > 1000000000u)
      return fail(error, "console fault count must be next, always or a number >= 1, not \"" + when + "\"");
    count = static_cast<int>(v);
  }
  out = f;
  return true;
}

// Help text for the options isConsoleOption accepts and the control lines isConsoleControl
// accepts.
const char* consoleOptionsUsage() {
  return "\n"
         "Device console (the text console the tool reaches directly; it takes\n"
         "over the line after the echo commands 0x00F00001/0x00F10001/0x00F20001\n"
         "and ends with byebye, reset or boot):\n"
         "  --console          start with the console on instead of telegrams.\n"
         "  --console-fault FAULT\n"
         "                     queue a console fault (in order, like --fault).\n"
         "                     FAULT is KIND[:ARG][#WORD][@WHEN]:\n"
         "                       result:N      answer result N, do nothing\n"
         "                       silence       no reply, do nothing\n"
         "                       run+result:N, run+silence\n"
         "                                     carry the command out, then answer\n"
         "                                     N or nothing (not for put and get)\n"
         "                       delay:MS      reply MS milliseconds late\n"
         "                       trickle:MS    reply one byte every MS ms\n"
         "                       malformed     result field without its \"#\"\n"
         "                       negative      result field \"#-0001\"\n"
         "                       no-number     result field \"#abcde\"\n"
         "                       oversize:N    N bytes of text in the reply\n"
         "                       acks:N        N ACK bytes before the reply and\n"
         "                                     after its line ends\n"
         "                       prefix:TEXT   TEXT before the reply\n"
         "                       disconnect:N  N bytes of the reply, then the\n"
         "                                     TCP link is closed\n"
         "                       verdict:N     a put's file is not kept: the line\n"
         "                                     after the transfer answers N\n"
         "                       understate:N  dir lists each file N bytes\n"
         "                                     shorter than it is\n"
         "                       hide:NAME     dir leaves out the entries named\n"
         "                                     NAME (in any case)\n"
         "                       cut:N         only the first N bytes of the\n"
         "                                     reply's text (before the result)\n"
         "                       break:N       a line end after the first N\n"
         "                                     bytes of the reply's text\n"
         "                       drop-line:K   line K (from 0) of the reply's\n"
         "                                     text left out\n"
         "                       flip-reply:N[/B]\n"
         "                                     bit B (0-7, default 0) of byte N\n"
         "                                     (from 0) of the answer flipped\n"
         "                       flip-command:N[/B]\n"
         "                                     bit B of byte N of the command\n"
         "                                     line flipped before the device\n"
         "                                     reads it\n"
         "                       put-length:N  a put's SIZE arrives as N (added\n"
         "                                     when missing; 0 keeps 0 bytes)\n"
         "                       put-time:D    a put's MTIME arrives D seconds\n"
         "                                     off (D may be negative)\n"
         "                       xm-nak-block:K xm-nak-eot xm-cancel:K xm-repeat:K\n"
         "                       xm-skip:K xm-bad-check:K xm-silent xm-stall:K\n"
         "                       xm-nak-start xm-block:N xm-ignore-c:N\n"
         "                                     XMODEM faults of the next transfer\n"
         "                                     (K counts the blocks from 1)\n"
         "                     #WORD binds the fault to commands with that first\n"
         "                     word (for example xm-cancel:2#put); #WORD+N lets N\n"
         "                     of them through first (result:5#put+2: the third put).\n"
         "  --console-file DEVPATH=FILE\n"
         "                     put a copy of FILE into the device's file system\n"
         "                     (for example B:\\DATA\\A.BIN=./a.bin).\n"
         "  --panel-version V  the panel version \"version\" reports (6 characters).\n"
         "  --xmodem-start-ms MS\n"
         "                     pause before and between the device's XMODEM start\n"
         "                     requests when it receives (default 1000).\n"
         "  --line-noise P[:SEED]\n"
         "                     while the console is on, flip one random bit of\n"
         "                     each byte in and out with probability P (0.001 or\n"
         "                     1/1000; 0 or off: none), a stream per way from\n"
         "                     SEED (default 1).\n"
         "  --listing-blanks between|after|both|off\n"
         "                     dir replies with a blank line between entries,\n"
         "                     two after the last line, or both.\n"
         "  --cd-drive select|keep\n"
         "                     keep: cd to a path on another drive sets that\n"
         "                     drive's folder only, and the current drive stays\n"
         "                     (only drive X: selects one); select (default):\n"
         "                     cd goes to the path's drive too.\n"
         "  --refusal-text plain|named\n"
         "                     named: a get of a missing file is refused with\n"
         "                     the line \"no file PATH\" before its result field;\n"
         "                     plain (default): the result field alone.\n"
         "  --listing-hides NAME|off\n"
         "                     every dir leaves out the entries named NAME (in\n"
         "                     any case), as a device whose listing lacks a file\n"
         "                     it holds; off (default): none.\n"
         "  Control lines (--control): console on | console off |\n"
         "                     console-fault FAULT | console-clear |\n"
         "                     console-stale TEXT (sends TEXT unasked) |\n"
         "                     line-noise P[:SEED] | listing-blanks MODE |\n"
         "                     cd-drive MODE | refusal-text MODE |\n"
         "                     listing-hides NAME.\n";
}

// Names of the command-line options applyConsoleOption handles; "console" itself is not among
// them.
bool isConsoleOption(const std::string& name) {
  return name == "console-fault" || name == "console-file" || name == "panel-version" || name == "xmodem-start-ms" ||
         name == "line-noise" || name == "listing-blanks" || name == "cd-drive" || name == "refusal-text" ||
         name == "listing-hides";
}

// A relative DEVPATH is resolved against "B:\", the host file is read whole in binary mode, and
// its time is the host's current time. xmodem-start-ms reads the current settings first so only
// the start interval changes. listing-hides "off" becomes the empty name, which hides nothing.
bool applyConsoleOption(Console& console, const std::string& name, const std::string& arg, std::string* error) {
  if (name == "console-fault") {
    ConsoleFault f;
    int count = 0;
    if (!parseConsoleFault(arg, f, count, error)) return false;
    console.injectFault(f, count);
  } else if (name == "console-file") {
    std::size_t eq = arg.find('=');
    if (eq == std::string::npos || eq == 0) return fail(error, "--console-file needs DEVPATH=FILE");
    std::string dev = Vfs::resolve("B:\\", arg.substr(0, eq));
    std::ifstream in(arg.substr(eq + 1), std::ios::binary);
    if (dev.empty() || !in) return fail(error, "--console-file: cannot read " + arg.substr(eq + 1) + " or bad device path");
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!console.writeFile(dev, data, static_cast<int64_t>(std::time(nullptr))))
      return fail(error, "--console-file: cannot write " + dev);
  } else if (name == "panel-version") {
    if (arg.size() != 6) return fail(error, "--panel-version needs 6 characters, for example V1.2.3");
    console.setPanelVersion(arg);
  } else if (name == "xmodem-start-ms") {
    uint32_t v = 0;
    if (!parseU32(arg, v) || v == 0 || v > 60000) return fail(error, "--xmodem-start-ms needs 1..60000");
    XmodemPeer::Settings st = console.xmodemSettings();
    st.startIntervalMs = static_cast<int>(v);
    console.setXmodemSettings(st);
  } else if (name == "line-noise") {
    double p = 0;
    uint64_t seed = 0;
    if (!parseLineNoise(arg, p, seed, error)) return false;
    console.setLineNoise(p, seed);
  } else if (name == "listing-blanks") {
    ListingBlanks b = ListingBlanks::Off;
    if (!parseListingBlanks(arg, b)) return fail(error, "listing-blanks takes between, after, both or off");
    console.setListingBlanks(b);
  } else if (name == "cd-drive") {
    if (arg != "select" && arg != "keep") return fail(error, "cd-drive takes select or keep");
    console.setCdKeepsDrive(arg == "keep");
  } else if (name == "refusal-text") {
    if (arg != "plain" && arg != "named") return fail(error, "refusal-text takes plain or named");
    console.setRefusalNamesPath(arg == "named");
  } else if (name == "listing-hides") {
    if (arg.empty()) return fail(error, "listing-hides takes a name or off");
    console.setListingHides(arg == "off" ? std::string() : arg);
  } else {
    return fail(error, "unknown console setting " + name);
  }
  return true;
}

// The verbs applyConsoleControl takes; most of them share their parsing with the options.
bool isConsoleControl(const std::string& verb) {
  return verb == "console" || verb == "console-fault" || verb == "console-clear" || verb == "console-stale" ||
         verb == "line-noise" || verb == "listing-blanks" || verb == "cd-drive" || verb == "refusal-text" ||
         verb == "listing-hides";
}

// "console on" forces the console on whatever the device's echo mode. console-stale queues its
// text at once, with no command before it.
bool applyConsoleControl(Console& console, const std::string& verb, const std::string& arg, std::string* error) {
  if (verb == "console") {
    if (arg != "on" && arg != "off") return fail(error, "console takes on or off");
    console.setActive(arg == "on");
  } else if (verb == "console-fault" || verb == "line-noise" || verb == "listing-blanks" || verb == "cd-drive" ||
             verb == "refusal-text" || verb == "listing-hides") {
    return applyConsoleOption(console, verb, arg, error);
  } else if (verb == "console-clear") {
    console.clearFaults();
  } else if (verb == "console-stale") {
    console.sendUnsolicited(arg);
  } else {
    return fail(error, "unknown console control " + verb);
  }
  return true;
}

// --------------------------------------------------------------------------

struct Console::Impl {
  // Shared with the caller; device is the same object seen as a Device, or null when the model is
  // of another type, and then only forced turns the console on.
  std::shared_ptr<DeviceModel> model;
  Device* device = nullptr;

  // Guards every field below; mutable so the const accessors can lock it.
  mutable std::mutex mu;
  mutable std::condition_variable cv;
  // Set by setActive(true); it keeps the console on without the device's echo mode and is cleared
  // by leave().
  bool forced = false;

  struct FaultEntry {
    ConsoleFault fault;
    // Uses left, or kFaultAlways for a fault that never runs out.
    int remaining;
  };
  // Only the front entry is looked at, so a fault bound to a command word holds back every later
  // fault until that command comes.
  std::deque<FaultEntry> faults;

  std::string panelVersion = "V1.0.0";
  XmodemPeer::Settings xm;
  // ACK bytes put before the reply of copy, untar, format and boot.
  int longAcks = 2;
  // After a format, dbstatus answers "1" for dbBusy queries (busyLeft counts them down) and "0"
  // after that.
  int dbBusy = 2;
  int busyLeft = 0;
  ListingBlanks listingBlanks = ListingBlanks::Off;
  uint64_t noiseSeed = 1;
  NoiseStream noiseIn, noiseOut;  // bytes the device takes, bytes it sends

  Vfs vfs;
  // Always begins with a drive root such as "B:\"; a root is exactly 3 characters, which cd's
  // reply and copy test for.
  std::string cwd = "B:\\";
  // setCdKeepsDrive: the folder each drive keeps (by its letter).
  bool cdKeepsDrive = false;
  // Filled only while cdKeepsDrive is on, by cd; drive then goes back to the folder a drive kept
  // if that folder still exists.
  std::map<char, std::string> driveFolders;
  bool refusalNamesPath = false;
  std::string listingHides;
  // Changed by xmpack within 128..1024 and passed to the next transfer.
  int blockSize = 128;
  unsigned long baud = 0;
  // Before a "time" command the device reports the host's wall clock. After it, the device reports
  // clockBase plus the whole seconds of Clock elapsed since clockSetAt.
  bool clockSet = false;
  int64_t clockBase = 0;
  Clock::time_point clockSetAt{};

  // The command being typed; lineTooLong marks that characters were dropped after kLineMax.
  std::string line;
  bool lineTooLong = false;

  // Bytes due at one time; drop asks take() to close the link once these bytes are handed out.
  struct Chunk {
    Clock::time_point due;
    std::vector<uint8_t> bytes;
    bool drop = false;
  };
  // Kept in the order replies were queued, not sorted by due time, so a delayed chunk at the front
  // holds back everything queued after it.
  std::deque<Chunk> out;
  // Lines for the caller, handed over and emptied by take().
  std::vector<std::string> log;

  XmodemPeer peer;
  bool transfer = false;
  // Asked before a transfer starts; while it answers false the peer is not polled, so the device
  // sends nothing for the transfer.
  std::function<bool(const std::string&)> transferGate;
  bool transferBegun = false;  // the gate let the running transfer begin
  bool putting = false;
  std::string transferPath;
  // -1 means the put named no size and the received data is kept whole.
  long long putSize = -1;
  int64_t putMtime = 0;
  // When not 0, a completed put is answered with this result and its file is not written.
  int putRefusal = 0;            // a Verdict fault on the running put
  std::optional<int> putVerdict;  // for the empty line right after a put
  // Journal index of the get or put that started the running transfer; clearJournal sets SIZE_MAX
  // so endTransfer leaves the new journal alone.
  std::size_t transferRecord = 0;

  std::vector<ConsoleRecord> journalList;
  uint64_t commands = 0;
  std::function<void(int)> bootHandler;

  // Caller must hold mu.
  bool activeLocked() const { return forced || (device != nullptr && device->echoMode()); }
  int64_t deviceTime(Clock::time_point now) const {
    if (!clockSet) return static_cast<int64_t>(std::time(nullptr));
    return clockBase + std::chrono::duration_cast<std::chrono::seconds>(now - clockSetAt).count();
  }
  // Clears the echo mode so the line goes back to telegrams, and drops a half-typed line; queued
  // output stays.
  void leave() {
    forced = false;
    if (device != nullptr) device->setEchoMode(false);
    line.clear();
  }
  ConsoleFault takeFault(const std::string& word);
  void byte(uint8_t b, Clock::time_point now);
  void execute(const std::string& text, Clock::time_point now);
  void queue(std::vector<uint8_t> bytes, const ConsoleFault& fault, Clock::time_point now, bool drop);
  void pumpTransfer(Clock::time_point now);
  void endTransfer();
  bool untar(const std::string& archive, int64_t now);
};

// Only the front entry can match. A word bound to another command leaves the entry in place, and
// each matching command first uses up the skip count. With "result:5#put+2" the first two puts
// pass, the third gets result 5, and an entry with one use is then removed. The skip counts down
// once only, even for "always".
ConsoleFault Console::Impl::takeFault(const std::string& word) {
  if (faults.empty()) return ConsoleFault();
  FaultEntry& e = faults.front();
  if (!e.fault.command.empty() && e.fault.command != word) return ConsoleFault();
  if (e.fault.skip > 0) {
    --e.fault.skip;
    return ConsoleFault();
  }
  ConsoleFault f = e.fault;
  if (e.remaining != kFaultAlways && --e.remaining <= 0) faults.pop_front();
  return f;
}

// The steps run in this order: the bit flip, then the ACKs, then the disconnect cut, whose length
// counts the ACKs as well, and then trickle or delay timing.
void Console::Impl::queue(std::vector<uint8_t> bytes, const ConsoleFault& fault, Clock::time_point now, bool drop) {
  // The line's noise hits the answer as a whole, whichever way it goes out.
  if (fault.kind == ConsoleFaultKind::FlipReply) flipBit(bytes, fault.arg, fault.bit);
  if (fault.kind == ConsoleFaultKind::Acks && fault.arg > 0) {
    // ACKs go where a working device sends them: before the reply and after
    // its line ends, never inside a line or the result field.
    std::vector<std::size_t> spots{0};
    for (std::size_t i = 1; i < bytes.size(); ++i)
      if (bytes[i - 1] == '\n') spots.push_back(i);
    std::vector<std::size_t> perSpot(spots.size(), 0);
    for (int32_t k = 0; k < fault.arg; ++k) ++perSpot[static_cast<std::size_t>(k) % spots.size()];
    std::vector<uint8_t> mixed;
    std::size_t spot = 0;
    for (std::size_t i = 0; i <= bytes.size(); ++i) {
      if (spot < spots.size() && spots[spot] == i) mixed.insert(mixed.end(), perSpot[spot++], kAck);
      if (i < bytes.size()) mixed.push_back(bytes[i]);
    }
    bytes.swap(mixed);
  }
  if (fault.kind == ConsoleFaultKind::Disconnect) {
    // disconnect:0 leaves an empty chunk whose only effect is to close the link.
    std::size_t n = std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(fault.arg));
    bytes.resize(n);
    drop = true;
  }
  if (fault.kind == ConsoleFaultKind::Trickle) {
    // One chunk per byte, byte i due arg * (i + 1) ms from now; only the last byte carries the
    // drop, so the link closes after the whole reply has gone.
    for (std::size_t i = 0; i < bytes.size(); ++i)
      out.push_back({now + std::chrono::milliseconds(static_cast<int64_t>(fault.arg) * static_cast<int64_t>(i + 1)),
                     {bytes[i]},
                     drop && i + 1 == bytes.size()});
    return;
  }
  Clock::time_point due = now;
  if (fault.kind == ConsoleFaultKind::Delay) due += std::chrono::milliseconds(fault.arg);
  out.push_back({due, std::move(bytes), drop});
}

// Paths are resolved against the current drive's root, not the current folder. An all-zero header
// ends the unpacking successfully even if more data follows it. Without that header, the archive
// is good only when its last entry ends exactly at its end. Any header that cannot be read, or any
// entry the file system refuses, stops with false, and entries written before that stay.
bool Console::Impl::untar(const std::string& archive, int64_t now) {
  auto data = vfs.readFile(archive);
  if (!data) return false;
  const std::string root = Vfs::driveOf(cwd);
  const std::vector<uint8_t>& a = *data;
  // The numeric fields: mode, uid, gid, size, mtime, chksum, devmajor,
  // devminor (offset, length).
  static const std::pair<std::size_t, std::size_t> kNumbers[] = {{100, 8}, {108, 8}, {116, 8}, {124, 12},
                                                                 {136, 12}, {148, 8}, {329, 8}, {337, 8}};
  std::size_t pos = 0;
  while (pos + 512 <= a.size()) {
    const uint8_t* h = a.data() + pos;
    // The all-zero end header is accepted without looking at later blocks.
    if (std::all_of(h, h + 512, [](uint8_t b) { return b == 0; })) return true;
    unsigned long long number[8] = {};
    for (std::size_t f = 0; f < 8; ++f) {
      const auto v = tarNumber(h + kNumbers[f].first, kNumbers[f].second);
      if (!v) return false;
      number[f] = *v;
    }
    // number[5] is the checksum field (offset 148) in the order of kNumbers.
    if (!tarChecksumGood(h, number[5])) return false;
    // The name field is 100 bytes and need not end with a NUL, so strnlen bounds it.
    std::string name(reinterpret_cast<const char*>(h), strnlen(reinterpret_cast<const char*>(h), 100));
    // The name prefix is joined whatever the magic.
    const char* pre = reinterpret_cast<const char*>(h) + 345;
    const std::string prefix(pre, strnlen(pre, 155));
    if (!prefix.empty()) name = prefix + "/" + name;
    const unsigned long long size = number[3];
    const int64_t mtime = static_cast<int64_t>(number[4]);
    const char type = static_cast<char>(h[156]);
    pos += 512;
    // Rounds up to whole 512-byte blocks, so 513 bytes take 2 blocks.
    const std::size_t blocks = static_cast<std::size_t>((size + 511) / 512);
    // Compares block counts before multiplying, so a huge size cannot overflow pos + blocks * 512;
    // folder entries skip the check and advance past no data.
    if (type != '5' && (blocks > a.size() / 512 || pos + blocks * 512 > a.size())) return false;
    std::replace(name.begin(), name.end(), '/', '\\');
    const std::string path = Vfs::resolve(root, name);
    // A folder's time of 0 is replaced by the command's time.
    if (type == '5') {
      // A file of that name stays: the unpacking fails.
      if (!vfs.makeDir(path, mtime != 0 ? mtime : now)) return false;
    } else if (type == '0' || type == '\0' || type == '7') {
      std::vector<uint8_t> content(a.begin() + static_cast<std::ptrdiff_t>(pos),
                                   a.begin() + static_cast<std::ptrdiff_t>(pos + size));
      // Over a folder, or below a file: the unpacking fails.
      if (!vfs.writeFile(path, content, mtime)) return false;
      pos += blocks * 512;
    } else {
      pos += blocks * 512;
    }
  }
  return pos == a.size();
}

// Any put that ends first marks its verdict as corrupt. Only a completed put replaces that with
// the Verdict fault's result, or with OK once the file is written. The received data is cut to the
// size the put named, since XMODEM carries whole blocks.
void Console::Impl::endTransfer() {
  transfer = false;
  const XmodemPeer::Outcome o = peer.outcome();
  const char* what = o == XmodemPeer::Outcome::Done ? "done" : o == XmodemPeer::Outcome::Cancelled ? "cancelled" : "failed";
  if (putting) putVerdict = kConsoleCorrupt;
  if (o == XmodemPeer::Outcome::Done && putting) {
    std::vector<uint8_t> data = peer.received();
    if (putSize >= 0 && static_cast<unsigned long long>(putSize) < data.size()) data.resize(static_cast<std::size_t>(putSize));
    if (putRefusal != 0)
      putVerdict = putRefusal;
    else if (vfs.writeFile(transferPath, data, putMtime))
      putVerdict = kConsoleOk;
  }
  if (transferRecord < journalList.size()) journalList[transferRecord].transfer = what;
  log.push_back(std::string(putting ? "put " : "get ") + transferPath + ": " + what + " (" + peer.reason() + ")");
  cv.notify_all();
}

// The gate is asked at each pump until it agrees, and only then is the peer polled. Its output is
// queued due now with no fault, and a peer that has stopped ends the transfer on the same pump.
void Console::Impl::pumpTransfer(Clock::time_point now) {
  if (!transfer) return;
  if (!transferBegun) {
    if (transferGate && !transferGate(transferPath)) return;
    transferBegun = true;
  }
  peer.poll(now);
  std::vector<uint8_t> bytes = peer.takeOutput();
  if (!bytes.empty()) out.push_back({now, std::move(bytes), false});
  if (!peer.running()) endTransfer();
}

// A carriage return ends a line; a too-long line is answered here with result 4 and no fault,
// without reaching execute. Every other control byte and DEL is dropped, so "\r\n" counts as one
// line end.
void Console::Impl::byte(uint8_t b, Clock::time_point now) {
  if (b == '\r') {
    std::string text = line;
    bool tooLong = lineTooLong;
    line.clear();
    lineTooLong = false;
    if (tooLong) {
      ConsoleRecord r;
      r.line = text;
      r.result = kConsoleBadCommand;
      journalList.push_back(r);
      ++commands;
      queue({'#', '0', '0', '0', '0', '4', '>'}, ConsoleFault(), now, false);
      cv.notify_all();
      return;
    }
    execute(text, now);
    return;
  }
  if (b < 0x20 || b == 0x7F) return;  // "\n" after "\r", CAN after a transfer, stray control bytes
  if (line.size() >= kLineMax)
    lineTooLong = true;
  else
    line.push_back(static_cast<char>(b));
}

// Takes the fault by the line's first word before a flip-command or put fault changes that word.
// It then carries out or replaces the command, builds the reply, and queues and journals it.
// Finally it starts a transfer, leaves the console, or calls the boot handler, in that order, so
// the reply is queued before the console ends.
void Console::Impl::execute(const std::string& received, Clock::time_point now) {
  ++commands;
  ConsoleRecord rec;
  std::string text = received;
  std::vector<std::string> w = words(text);
  // An empty line takes no fault; the others take it by the word they came
  // with, before noise on the line may change that word.
  const ConsoleFault fault = w.empty() ? ConsoleFault() : takeFault(w[0]);
  if (fault.kind != ConsoleFaultKind::None)
    rec.fault = fault.kind == ConsoleFaultKind::Xmodem ? xmodemFaultName(fault.xmodem.kind) : consoleFaultName(fault.kind);
  if (fault.kind == ConsoleFaultKind::FlipCommand) {
    flipBit(text, fault.arg, fault.bit);
    w = words(text);
  } else if (fault.kind == ConsoleFaultKind::PutLength || fault.kind == ConsoleFaultKind::PutTime) {
    text = changedPut(text, fault);
    w = words(text);
  }
  rec.line = text;
  // An empty line takes no fault and answers ">" alone, or the put verdict "#NNNNN>" when it
  // directly follows a put.
  if (w.empty()) {
    // Right after a put the device tells whether it kept the file.
    std::vector<uint8_t> answer{'>'};
    if (putVerdict) {
      char field[16];
      std::snprintf(field, sizeof(field), "#%05d>", *putVerdict);
      answer.assign(field, field + 7);
      rec.result = *putVerdict;
      putVerdict.reset();
    }
    rec.replyBytes = answer.size();
    queue(std::move(answer), ConsoleFault(), now, false);
    journalList.push_back(rec);
    cv.notify_all();
    return;
  }
  const std::string& cmd = w[0];
  // Any non-empty command drops a put verdict not yet asked for, so the verdict belongs only to
  // the line right after the put.
  putVerdict.reset();

  std::string reply;
  int result = kConsoleOk;
  bool noReply = false, ready = false, leaveAfter = false, drop = false, longOp = false;
  int bootTarget = -1;  // "boot N" carried out
  const int64_t devNow = deviceTime(now);
  auto arg = [&w](std::size_t i) { return i < w.size() ? w[i] : std::string(); };

  // Result and silence without "run+" replace the command entirely; with "run+" the command runs
  // and only its answer is changed further down.
  const bool replaces = !fault.afterRun;
  if (fault.kind == ConsoleFaultKind::Result && replaces) {
    result = fault.arg;
  } else if (fault.kind == ConsoleFaultKind::Silence && replaces) {
    noReply = true;
  } else if (cmd == "keepalive") {
  } else if (cmd == "baud") {
    long long v = 0;
    // baud only records the number and never answers, not even with a result field.
    if (parseLong(arg(1), v) && v > 0) baud = static_cast<unsigned long>(v);
    noReply = true;
  } else if (cmd == "xmpack") {
    long long v = 0;
    if (parseLong(arg(1), v) && v >= 128 && v <= 1024)
      blockSize = static_cast<int>(v);
    else
      result = kConsoleBadCommand;
  } else if (cmd == "drive") {
    char d = driveLetter(arg(1));
    if (d != 0) {
      cwd = std::string(1, d) + ":\\";
      // The folder the drive kept, while it is there (a format empties it).
      const auto kept = driveFolders.find(d);
      // With cdKeepsDrive, a drive goes back to the folder cd last set on it, unless a format has
      // removed that folder.
      if (cdKeepsDrive && kept != driveFolders.end() && vfs.isDir(kept->second)) cwd = kept->second;
    } else {
      result = kConsoleBadCommand;
    }
  } else if (cmd == "cd") {
    if (w.size() > 1) {
      // The path is the rest of the raw line after the first space, trimmed, so a path with spaces
      // inside is kept whole.
      std::string p = Vfs::resolve(cwd, trim(text.substr(text.find(' ') + 1)));
      if (p.empty() || !vfs.isDir(p))
        result = kConsoleNoPath;
      else if (cdKeepsDrive)
        driveFolders[p[0]] = p;
      // In keep mode a cd on another drive only records that drive's folder and cwd stays; in
      // select mode cwd follows the path to its drive.
      if (result == kConsoleOk && (!cdKeepsDrive || p[0] == cwd[0])) cwd = p;
    }
    // The reply ends with a backslash unless it is a root: "B:\DATA" answers "B:\DATA\" and "B:\"
    // answers "B:\". A cd without a path only reports the folder.
    if (result == kConsoleOk) reply = cwd.size() == 3 ? cwd : cwd + "\\";
  } else if (cmd == "dir") {
    std::string p = w.size() > 1 ? Vfs::resolve(cwd, arg(1)) : cwd;
    if (!p.empty() && vfs.isDir(p)) {
      const uint64_t shortBy = fault.kind == ConsoleFaultKind::Understate ? static_cast<uint64_t>(fault.arg) : 0;
      // A hide fault replaces the listing-hides setting for this one listing.
      const std::string hidden = fault.kind == ConsoleFaultKind::Hide ? fault.text : listingHides;
      const std::vector<std::string> lines = vfs.dirLines(p, shortBy, hidden);
      const bool between = listingBlanks == ListingBlanks::Between || listingBlanks == ListingBlanks::Both;
      const bool after = listingBlanks == ListingBlanks::After || listingBlanks == ListingBlanks::Both;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        // Line 0 is the summary, the entries follow it.
        if (between && i >= 2) reply += "\r\n";
        reply += lines[i] + "\r\n";
      }
      if (after) reply += "\r\n\r\n";
    } else {
      result = kConsoleNoPath;
    }
  } else if (cmd == "del") {
    std::string p = Vfs::resolve(cwd, arg(1));
    // The file system's own result code becomes the console result.
    result = p.empty() || w.size() < 2 ? kConsoleNoPath : vfs.remove(p);
  } else if (cmd == "copy") {
    longOp = true;
    std::string src = Vfs::resolve(cwd, arg(1));
    auto data = src.empty() ? std::nullopt : vfs.readFile(src);
    if (!data) {
      result = kConsoleNotFound;
    } else {
      std::string dst;
      char d = driveLetter(arg(2));
      // A bare drive as target copies to the same relative path on that drive, and a folder as
      // target takes the source's file name; the copy keeps the source's time when it has one.
      if (d != 0)
        dst = std::string(1, d) + ":\\" + Vfs::relativeOf(src);
      else
        dst = Vfs::resolve(cwd, arg(2));
      if (!dst.empty() && vfs.isDir(dst)) dst += (dst.size() == 3 ? "" : "\\") + src.substr(src.rfind('\\') + 1);
      if (dst.empty() || !vfs.writeFile(dst, *data, vfs.mtime(src).value_or(devNow))) result = kConsoleNoPath;
    }
  } else if (cmd == "flush") {
  } else if (cmd == "untar") {
    longOp = true;
    std::string p = Vfs::resolve(cwd, arg(1));
    if (p.empty() || !vfs.isFile(p))
      result = kConsoleNotFound;
    else if (!untar(p, devNow))
      result = kConsoleCorrupt;
  } else if (cmd == "format") {
    longOp = true;
    // "*" formats every drive; after a format, dbstatus reports busy for dbBusy queries.
    char d = arg(1) == "*" ? '*' : driveLetter(arg(1));
    if (d == 0) {
      result = kConsoleBadCommand;
    } else {
      vfs.format(d);
      busyLeft = dbBusy;
    }
  } else if (cmd == "time") {
    long long v = 0;
    if (parseLong(arg(1), v)) {
      clockSet = true;
      clockBase = v;
      clockSetAt = now;
    } else {
      result = kConsoleBadCommand;
    }
  } else if (cmd == "check") {
    // A fixed answer; check looks at nothing.
    reply = "0/2048";
  } else if (cmd == "dbstatus") {
    reply = busyLeft > 0 ? "1" : "0";
    if (busyLeft > 0) --busyLeft;
  } else if (cmd == "eraseflash") {
    // Formats every drive like "format *", but leaves dbstatus idle.
    vfs.format('*');
  } else if (cmd == "version") {
    reply = "PANEL FW " + panelVersion;
  } else if (cmd == "boot") {
    longOp = true;
    leaveAfter = true;
    long long v = 0;
    // A boot without a number boots target 0; the handler runs after the console has been left.
    bootTarget = parseLong(arg(1), v) ? static_cast<int>(v) : 0;
  } else if (cmd == "byebye" || cmd == "reset") {
    noReply = true;
    leaveAfter = true;
    // reset also closes the link, through an empty chunk marked drop; byebye only ends the
    // console.
    drop = cmd == "reset";
  } else if (cmd == "get" || cmd == "put") {
    std::string p = Vfs::resolve(cwd, arg(1));
    if (p.empty() || w.size() < 2) {
      result = kConsoleNoPath;
    } else if (cmd == "get" && !vfs.isFile(p)) {
      result = kConsoleNotFound;
      if (refusalNamesPath) reply = "no file " + p;
    } else if (cmd == "put" && vfs.isDir(p)) {
      result = kConsoleNoPath;
    } else {
      ready = true;
      putting = cmd == "put";
      transferPath = p;
      long long v = -1;
      // SIZE and MTIME are optional words 2 and 3 of a put: a missing or negative size means no
      // cut, and a missing time means the device's current time.
      putSize = putting && parseLong(arg(2), v) && v >= 0 ? v : -1;
      putRefusal = putting && fault.kind == ConsoleFaultKind::Verdict ? fault.arg : 0;
      putMtime = putting && parseLong(arg(3), v) ? v : devNow;
    }
  } else {
    result = kConsoleBadCommand;
  }

  // "run+" faults do not act on get and put, which answer "ready" and start their transfer.
  if (fault.afterRun && !ready) {
    // Carried out; only the answer fails.
    if (fault.kind == ConsoleFaultKind::Result) result = fault.arg;
    if (fault.kind == ConsoleFaultKind::Silence) noReply = true;
  }
  std::vector<uint8_t> bytes;
  if (fault.kind == ConsoleFaultKind::Prefix) bytes.assign(fault.text.begin(), fault.text.end());
  // The ACKs follow any prefix text and come before the reply.
  if (longOp && !noReply) bytes.insert(bytes.end(), static_cast<std::size_t>(longAcks), kAck);
  if (!noReply) {
    if (ready) {
      const char r[] = "ready\r\n";
      bytes.insert(bytes.end(), r, r + 7);
    } else {
      if (fault.kind == ConsoleFaultKind::Oversize) {
        reply.clear();
        // Lines of at most 78 'x', each followed by a line end while it still fits. oversize:100
        // gives 78 x, a line end and 20 x; the final line end is added just below.
        while (reply.size() < static_cast<std::size_t>(fault.arg)) {
          std::size_t n = std::min<std::size_t>(78, static_cast<std::size_t>(fault.arg) - reply.size());
          reply += std::string(n, 'x');
          if (reply.size() + 2 <= static_cast<std::size_t>(fault.arg)) reply += "\r\n";
        }
      }
      // Text is closed with a line end before damageText runs, so cut, break and drop-line count
      // it as part of the text.
      if (!reply.empty() && (reply.size() < 2 || reply.compare(reply.size() - 2, 2, "\r\n") != 0)) reply += "\r\n";
      damageText(reply, fault);
      bytes.insert(bytes.end(), reply.begin(), reply.end());
      char field[16];
      if (fault.kind == ConsoleFaultKind::Malformed)
        std::snprintf(field, sizeof(field), "=%05d", result);
      else if (fault.kind == ConsoleFaultKind::Negative)
        std::snprintf(field, sizeof(field), "#-0001");
      else if (fault.kind == ConsoleFaultKind::NoNumber)
        std::snprintf(field, sizeof(field), "#abcde");
      else
        std::snprintf(field, sizeof(field), "#%05d", result);
      // Exactly six bytes of the field are sent, then the prompt '>'.
      bytes.insert(bytes.end(), field, field + 6);
      bytes.push_back('>');
      rec.result = result;
    }
  }
  rec.replyBytes = bytes.size();
  // A silent command queues nothing unless it must close the link.
  if (!bytes.empty() || drop) queue(std::move(bytes), fault, now, drop);
  log.push_back("console: \"" + text + "\" -> " + (noReply ? std::string("no reply") : ready ? std::string("ready")
                                                                                               : std::to_string(result)) +
                (rec.fault.empty() ? std::string() : " (fault " + rec.fault + ")"));
  journalList.push_back(rec);
  if (ready) {
    XmodemPeer::Settings s = xm;
    s.blockSize = blockSize;
    std::vector<XmodemFault> xf;
    if (fault.kind == ConsoleFaultKind::Xmodem) xf.push_back(fault.xmodem);
    transfer = true;
    transferBegun = false;
    // The record was pushed just above, so the transfer's outcome lands on the get or put line.
    // get had already checked that the file exists, so its data can be read here.
    transferRecord = journalList.size() - 1;
    if (putting)
      peer.startReceive(s, xf, now);
    else
      peer.startSend(s, *vfs.readFile(transferPath), xf, now);
  }
  if (leaveAfter) leave();
  if (bootTarget >= 0 && bootHandler) bootHandler(bootTarget);
  cv.notify_all();
}

// --------------------------------------------------------------------------

Console::Console(std::shared_ptr<DeviceModel> model) : impl_(std::make_unique<Impl>()) {
  // dynamic_cast gives null when the model is not a Device; the console then answers only while
  // forced on.
  impl_->model = std::move(model);
  impl_->device = dynamic_cast<Device*>(impl_->model.get());
}

Console::~Console() = default;

void Console::setBootHandler(std::function<void(int)> handler) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->bootHandler = std::move(handler);
}

void Console::setTransferGate(std::function<bool(const std::string&)> gate) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->transferGate = std::move(gate);
}

bool Console::active() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->activeLocked();
}

// Turning off also abandons a running transfer and throws away output not yet taken, so a queued
// reply is lost.
void Console::setActive(bool on) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  if (on) {
    impl_->forced = true;
    return;
  }
  impl_->leave();
  if (impl_->transfer) {
    impl_->peer.abandon();
    impl_->endTransfer();
  }
  impl_->out.clear();
}

void Console::injectFault(const ConsoleFault& fault, int count) {
  // Counts of 0 or below kFaultAlways are ignored; faults are used in the order they were queued.
  if (count == 0 || count < kFaultAlways) return;
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->faults.push_back({fault, count});
}

void Console::clearFaults() {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->faults.clear();
}

std::size_t Console::pendingFaults() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->faults.size();
}

// Queued due now, behind anything already waiting in the queue.
void Console::sendUnsolicited(const std::string& bytes) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->out.push_back({Clock::now(), std::vector<uint8_t>(bytes.begin(), bytes.end()), false});
}

void Console::setPanelVersion(const std::string& version) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->panelVersion = version;
}

void Console::setXmodemSettings(const XmodemPeer::Settings& settings) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->xm = settings;
}

XmodemPeer::Settings Console::xmodemSettings() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->xm;
}

// Negative counts become 0.
void Console::setLongOperationAcks(int count) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->longAcks = std::max(0, count);
}

void Console::setDbstatusBusy(int queries) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->dbBusy = std::max(0, queries);
}

void Console::setLineNoise(double p, uint64_t seed) {
  // A non-finite probability turns the noise off and others are clamped to 0..1; both streams
  // restart from the seed with their counters at 0.
  const double prob = std::isfinite(p) ? std::clamp(p, 0.0, 1.0) : 0.0;
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->noiseSeed = seed;
  impl_->noiseIn.reset(prob, seed, 0);
  impl_->noiseOut.reset(prob, seed, 1);
}

LineNoise Console::lineNoise() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  const Impl& d = *impl_;
  LineNoise n;
  // Both streams share one probability, so the incoming one reports it.
  n.p = d.noiseIn.p;
  n.seed = d.noiseSeed;
  n.receivedBytes = d.noiseIn.bytes;
  n.receivedFlips = d.noiseIn.flips;
  n.sentBytes = d.noiseOut.bytes;
  n.sentFlips = d.noiseOut.flips;
  return n;
}

void Console::setListingBlanks(ListingBlanks blanks) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->listingBlanks = blanks;
}

// Switching the mode forgets every folder the drives kept.
void Console::setCdKeepsDrive(bool keep) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->cdKeepsDrive = keep;
  impl_->driveFolders.clear();
}

void Console::setRefusalNamesPath(bool named) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->refusalNamesPath = named;
}

void Console::setListingHides(const std::string& name) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->listingHides = name;
}

std::optional<std::vector<uint8_t>> Console::readFile(const std::string& path) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->vfs.readFile(path);
}

std::optional<int64_t> Console::fileTime(const std::string& path) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->vfs.mtime(path);
}

bool Console::writeFile(const std::string& path, const std::vector<uint8_t>& data, int64_t mtime) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->vfs.writeFile(path, data, mtime);
}

bool Console::removeFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  // True only when the file system reports result 0.
  return impl_->vfs.remove(path) == 0;
}

void Console::format(char drive) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->vfs.format(drive);
}

std::vector<std::string> Console::dirLines(const std::string& dir) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->vfs.dirLines(dir);
}

std::vector<std::string> Console::files() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->vfs.files();
}

std::vector<ConsoleRecord> Console::journal() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->journalList;
}

void Console::clearJournal() {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->journalList.clear();
  impl_->commands = 0;
  // The running transfer, if any, then records its outcome nowhere, since its record is gone.
  impl_->transferRecord = SIZE_MAX;
}

uint64_t Console::commandCount() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->commands;
}

// Woken by each notify after a command or transfer; true when the count is reached before the
// timeout.
bool Console::waitForCommands(uint64_t count, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(impl_->mu);
  return impl_->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return impl_->commands >= count; });
}

std::string Console::currentDir() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->cwd;
}

int Console::blockSize() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->blockSize;
}

unsigned long Console::baud() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->baud;
}

int Console::lastTransferBlocks() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->peer.blocks();
}

int Console::lastTransferNaks() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->peer.naks();
}

int Console::lastTransferEots() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->peer.eots();
}

int Console::lastTransferStarts() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->peer.startRequests();
}

bool Console::lastTransferCrc() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->peer.crcMode();
}

// Drops a half-typed line and pending output and abandons a running transfer; the console stays on
// or off as it was.
void Console::linkChanged() {
  std::lock_guard<std::mutex> lock(impl_->mu);
  Impl& d = *impl_;
  d.line.clear();
  d.lineTooLong = false;
  d.out.clear();
  if (d.transfer) {
    d.peer.abandon();
    d.endTransfer();
  }
}

// Returns how many bytes it consumed. It stops at the first byte that arrives while the console is
// off, so the caller hands the rest to the telegram side.
std::size_t Console::input(const uint8_t* bytes, std::size_t n, Clock::time_point now) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  Impl& d = *impl_;
  std::size_t i = 0;
  while (i < n) {
    if (d.transfer) {
      // A transfer the gate never let begin and whose peer has stopped is ended here, and the loop
      // goes on with the same byte as a console byte.
      if (!d.peer.running() && !d.transferBegun) {
        // Ended (the program cancelled) while the gate held it: nothing
        // more to pump, the bytes after it are the console's again.
        d.endTransfer();
        continue;
      }
      // With noise, one byte at a time is offered while the peer runs; a byte the peer does not
      // take has still drawn noise, and the pump below ends a stopped transfer.
      if (d.noiseIn.on()) {
        // Byte by byte, so that only bytes the transfer takes draw noise.
        if (d.peer.running()) {
          const uint8_t b = d.noiseIn.pass(bytes[i]);
          i += d.peer.input(&b, 1, now);
        }
      } else {
        // The peer may take fewer bytes than offered; without noise the count still feeds the
        // received-bytes statistic.
        const std::size_t took = d.peer.input(bytes + i, n - i, now);
        d.noiseIn.bytes += took;
        i += took;
      }
      d.pumpTransfer(now);
      continue;
    }
    if (!d.activeLocked()) break;  // the console ended: the rest is the telegram side's
    d.byte(d.noiseIn.pass(bytes[i++]), now);
  }
  return i;
}

// Pumps the transfer first so peer output due now goes out in the same call. It then hands out due
// chunks in queue order, and a drop chunk ends the call and the transfer. Noise is applied last,
// so faults and transfer bytes alike are hit.
Console::Output Console::take(Clock::time_point now) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  Impl& d = *impl_;
  d.pumpTransfer(now);
  Output o;
  while (!d.out.empty() && d.out.front().due <= now) {
    Impl::Chunk& c = d.out.front();
    o.bytes.insert(o.bytes.end(), c.bytes.begin(), c.bytes.end());
    bool drop = c.drop;
    d.out.pop_front();
    if (drop) {
      o.drop = true;
      d.out.clear();
      if (d.transfer) {
        d.peer.abandon();
        d.endTransfer();
      }
      break;
    }
  }
  // The line's noise hits bytes as they leave, whatever queued them.
  for (uint8_t& b : o.bytes) b = d.noiseOut.pass(b);
  o.log.swap(d.log);
  return o;
}

// -1 means nothing is pending. Pending log lines make the answer 0, a due chunk gives the
// milliseconds until it (clamped to 0..INT_MAX), and a transfer held by its gate is rechecked
// within kTransferGatePollMs.
int Console::msUntilDue(Clock::time_point now) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  const Impl& d = *impl_;
  int due = -1;
  if (!d.out.empty()) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d.out.front().due - now).count();
    due = ms <= 0 ? 0 : ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
  }
  if (d.transfer) {
    int t = d.peer.msUntilDue(now);
    // A held transfer asks its gate again soon.
    if (!d.transferBegun && d.transferGate) t = t < 0 ? kTransferGatePollMs : std::min(t, kTransferGatePollMs);
    if (t >= 0) due = due < 0 ? t : std::min(due, t);
  }
  if (!d.log.empty()) due = 0;
  return due;
}

}  // namespace devsim

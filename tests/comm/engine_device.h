/*
 * A scripted parameter store answers each request word through answer(), which records the request
 * under the mutex and hands the word to pair(). pair() splits the word into group, channel and
 * parameter, and sends groups 9 and 0xF on to cyclePair() and ioPair(). Words for per-set
 * parameters resolve through the programming set, so a test must select that set before the values
 * it expects come back. An unknown or refused word is answered with an error word. reset() seeds
 * every field with a distinct number, so a value in an image shows which word and set it came
 * from.
 */
#pragma once
// A small device for the engine's tests: a parameter store that answers the
// read and write word pairs of the upload, download and cyclic chains, per
// programming set where the device keeps a value per set. It is written from
// the device's side of the word catalogue (what a request means), not from
// the server's chains. Every request is recorded for the tests to check.
#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "devsim.h"

namespace enginetest {

// Packs four characters big-endian, with the first character in the top byte. It always reads
// exactly four bytes, so the string must hold at least four.
inline constexpr std::uint32_t chars4(const char* s) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(s[0])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(s[2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[3]));
}

// One recorded request, copied in answer() before it is decoded, so refused words are recorded
// too.
struct Req {
  std::uint16_t head;
  std::uint32_t cmd;
  std::uint32_t value;
};

class EngineDevice : public devsim::DeviceModel {
 public:
  static constexpr unsigned kSets = 8;
  static constexpr unsigned kPins = 25;

  // What the device holds. Tests set it up before the link runs and read it
  // afterwards (under lock()).
  struct Store {
    std::map<std::uint32_t, std::uint32_t> sys;  // global read words
    std::map<std::uint32_t, std::uint32_t> set[kSets];  // per-set read words
    std::uint32_t setData[kSets][2][2] = {};     // per-set balancing data [set][kind 23/24][channel]
    std::uint32_t refAngle[2][2] = {};           // [plane][channel]
    std::uint8_t flags[kSets] = {};
    unsigned setMax = 8, curSet = 0, progSet = 0;
    unsigned pins = 25;
    std::uint32_t pinLog[kPins] = {};
    std::uint8_t pinType[kPins] = {};
    std::uint8_t pinState[kPins] = {};
    std::uint32_t pinOut[kPins] = {};
    std::uint8_t code[12] = {};
    std::uint8_t serial[11] = {};
    std::uint32_t net[6] = {};
    std::uint32_t units[11] = {};
    std::uint32_t balAlg[3][5] = {};
    std::uint32_t bioFcCfg = 0;
    unsigned factoryResets = 0, saves = 0;
    // Cycles: result of a step start (channel 1), state reported by polls,
    // end code of steps 9 and 10, and the step results (word p, step c).
    std::uint32_t cycleStart = 0, cycleState = 0, cycleEnd = 3;
    std::map<std::uint32_t, std::uint32_t> results;
    std::array<std::uint32_t, 15> status{};
    std::set<std::uint32_t> errorWords;  // answered with an error word
  };

  // The default device is hardware type 17, version "V1.5".
  EngineDevice() { reset(17, "V1.5"); }

  // A device of the given hardware type and version with distinct values in
  // every field, all sets flagged.
  void reset(unsigned hwType, const char* version) {
    std::lock_guard<std::mutex> g(m_);
    // Assigning a fresh Store wipes state left by an earlier test before the seeding below.
    s_ = Store{};
    s_.sys[0x00100001] = chars4(version);
    s_.sys[0x00100002] = chars4("-T01");
    // Hardware type in the low bits, 2 from bit 12 and bit 15 set; for type 17 the word is 0xA011.
    s_.sys[0x00100000] = hwType | (2u << 12) | 0x8000u;
    s_.sys[0x00100007] = 0x11;
    s_.sys[0x00100008] = 0x42;
    // Global group-3 words read 0x300 plus their parameter, so 0x00300004 reads 0x304. The next
    // line then replaces 0x0030000B.
    for (std::uint32_t p : {0x4u, 0x6u, 0x8u, 0x9u, 0xBu, 0xDu, 0xEu}) s_.sys[0x00300000 | p] = 0x300 + p;
    s_.sys[0x0030000B] = 0x00030201;
    for (unsigned k = 0; k < 11; ++k) s_.units[k] = 20 + k;
    for (unsigned r = 0; r < 3; ++r)
      for (unsigned i = 0; i < 5; ++i) s_.balAlg[r][i] = 5000 + 10 * r + i;
    for (unsigned set = 0; set < kSets; ++set) {
      s_.flags[set] = 1;
      // Per-set words read 1000*(set+1)+p, so set 2, parameter 5 reads 3005 and a wrong set shows
      // at once.
      for (std::uint32_t p : {0x0u, 0x1u, 0x5u, 0x7u, 0xAu, 0xCu}) s_.set[set][0x00300000 | p] = 1000 * (set + 1) + p;
      for (unsigned k = 0; k < 11; ++k)
        for (unsigned p = 1; p <= 9; ++p)
          s_.set[set][0x00700000 | (k << 16) | p] = 100000 * (set + 1) + 100 * k + p;
      for (unsigned kd = 0; kd < 2; ++kd)
        for (unsigned c = 0; c < 2; ++c) s_.setData[set][kd][c] = 7000000 + 1000 * set + 10 * kd + c;
    }
    s_.refAngle[0][0] = 11000; s_.refAngle[0][1] = 12000; s_.refAngle[1][0] = 21000; s_.refAngle[1][1] = 22000;
    for (unsigned pin = 0; pin < kPins; ++pin) {
      s_.pinLog[pin] = (pin + 1u) << 16;
      s_.pinType[pin] = pin % 3 == 0 ? 2 : 1;
      s_.pinState[pin] = pin % 2;
    }
    const char code[] = "CODE4567890";
    const char serial[] = "SER4567890";
    for (unsigned i = 0; i < 11; ++i) s_.code[i] = static_cast<std::uint8_t>(code[i]);
    for (unsigned i = 0; i < 10; ++i) s_.serial[i] = static_cast<std::uint8_t>(serial[i]);
    for (unsigned i = 0; i < 6; ++i) s_.net[i] = 0x0A000000u + i;
    s_.bioFcCfg = 0x4;
    for (unsigned i = 0; i < 15; ++i) s_.status[i] = 0;
    // Clearing here makes requests() show only what came after the reset.
    reqs_.clear();
  }

  // Returns the store without locking; callers hold lock() while they use it.
  Store& store() { return s_; }
  std::mutex& lock() { return m_; }

  std::vector<Req> requests() const {
    std::lock_guard<std::mutex> g(m_);
    return reqs_;
  }
  void clearRequests() {
    std::lock_guard<std::mutex> g(m_);
    reqs_.clear();
  }

  // The answer echoes the command. An error word keeps the low 20 bits, so 0x00300009 becomes
  // 0xFFF00009. Words in errorWords skip pair() entirely, so they change no state. A refused
  // pair() also has its value reset to 0.
  bool answer(const devsim::Request& r, devsim::AnswerContent& out) override {
    std::lock_guard<std::mutex> g(m_);
    reqs_.push_back({r.head, r.cmd, r.value});
    out.cmd = r.cmd;
    out.value = 0;
    if (s_.errorWords.count(r.cmd) != 0) {
      out.cmd = 0xFFF00000u | (r.cmd & 0xFFFFFu);
    } else if (!pair(r.cmd, r.value, out.value)) {
      out.cmd = 0xFFF00000u | (r.cmd & 0xFFFFFu);
      out.value = 0;
    }
    // Only heads whose top nibble is 6 get the 15 status words.
    if ((r.head & 0xF000u) == 0x6000u)
      for (unsigned i = 0; i < 15; ++i) out.setWord(i, s_.status[i]);
    return true;
  }

 private:
  // Word layout: group in bits 20-27, channel in bits 16-19, parameter in bits 0-15. For example,
  // 0x00400001 is group 4, channel 0, parameter 1.
  static unsigned grp(std::uint32_t w) { return (w >> 20) & 0xFFu; }
  static unsigned chn(std::uint32_t w) { return (w >> 16) & 0xFu; }
  static unsigned par(std::uint32_t w) { return w & 0xFFFFu; }
  // A programming set out of range falls back to set 0.
  unsigned prog() const { return s_.progSet < kSets ? s_.progSet : 0; }
  static bool perSetParam(unsigned p) { return p == 0 || p == 1 || p == 5 || p == 7 || p == 0xA || p == 0xC; }

  // One request: true with the answer value, false for a word the device
  // does not know.
  bool pair(std::uint32_t cmd, std::uint32_t v, std::uint32_t& out) {
    Store& s = s_;
    const unsigned g = grp(cmd), c = chn(cmd), p = par(cmd);
    // Command 0 succeeds with the value 0 that answer() already set.
    if (cmd == 0) return true;
    switch (g) {
      case 0x000:
        // Group 0 echoes the value and accepts only parameters 3 and 4.
        out = v;
        return p == 3 || p == 4;
      case 0x001:
        switch (p) {
          case 0x3: out = s.setMax; return c == 0;
          case 0x4: out = v < kSets ? s.flags[v] : 0; return c == 0;
          case 0x5: out = s.curSet; return c == 0;
          case 0x6: out = s.progSet; return c == 0;
          // The code and serial bytes are indexed by the channel; a channel past the end reads 0
          // and is still accepted.
          case 0xA: out = c < 12 ? s.code[c] : 0; return true;
          case 0xB: out = c < 11 ? s.serial[c] : 0; return true;
          case 0xC: out = c < 6 ? s.net[c] : 0; return c < 6;
          default: {
            auto it = s.sys.find(cmd);
            if (it == s.sys.end()) return false;
            out = it->second;
            return true;
          }
        }
      case 0x002:
        out = v;
        switch (p) {
          case 0x0: return true;
          // Only the low byte selects the set to flag. Parameter 0x3 counts a factory reset for
          // value 1 and a save for any other value.
          case 0x1: if ((v & 0xFFu) < kSets) s.flags[v & 0xFFu] = 1; return true;
          case 0x2: if (v < kSets) s.flags[v] = 0; return true;
          case 0x3: if (v == 1) ++s.factoryResets; else ++s.saves; return true;
          case 0x4: return true;
          // curSet is stored unchecked, while progSet changes only for a valid set.
          case 0x5: s.curSet = v; return true;
          case 0x6: if (v < kSets) s.progSet = v; return true;
          case 0x7: s.sys[0x00100007] = v; return true;
          case 0x8: s.sys[0x00100008] = v; return true;
          case 0xA: if (c < 12) s.code[c] = static_cast<std::uint8_t>(v); return true;
          case 0xB: if (c < 11) s.serial[c] = static_cast<std::uint8_t>(v); return true;
          case 0xC: if (c < 6) s.net[c] = v; return c < 6;
          default: return false;
        }
      case 0x003: {
        // Group-3 reads take channel 0 only. Per-set parameters come from the programming set's
        // map, the rest from sys.
        if (c != 0) return false;
        auto& m = perSetParam(p) ? s.set[prog()] : s.sys;
        auto it = m.find(cmd);
        if (it == m.end()) return false;
        out = it->second;
        return true;
      }
      case 0x004: {
        out = v;
        if (c != 0) return false;
        if (p == 8 || p == 9) {
          s.sys[0x00300000 | p] = 0;
          return true;
        }
        // A group-4 write maps to its group-3 read word, so 0x00400001 maps to 0x00300001. Only an
        // existing word is overwritten, so a write cannot create a word. Parameters 8 and 9
        // instead clear their read word.
        const std::uint32_t rd = cmd - 0x00100000u;
        auto& m = perSetParam(p) ? s.set[prog()] : s.sys;
        if (m.find(rd) == m.end()) return false;
        m[rd] = v;
        return true;
      }
      case 0x007:
        if (p == 0) { out = s.units[c]; return true; }
        if (p > 9) return false;
        // operator[] makes an absent word read as 0 and adds it to the map.
        out = s.set[prog()][cmd];
        return true;
      case 0x008:
        out = v;
        if (p == 0) { s.units[c] = v; return true; }
        if (p > 9) return false;
        // A group-8 write lands on the matching group-7 word of the programming set.
        s.set[prog()][cmd - 0x00100000u] = v;
        return true;
      case 0x00A:
        // Balancing parameters are indexed by row (the channel, 0..2) and by parameter 0..4.
        if (c > 2 || p > 4) return false;
        out = s.balAlg[c][p];
        return true;
      case 0x00B:
        out = v;
        if (c > 2 || p > 4) return false;
        s.balAlg[c][p] = v;
        return true;
      case 0x009: return cyclePair(c, p, v, out);
      case 0x00F: return ioPair(c, p, v, out);
      default: return false;
    }
  }

  bool cyclePair(unsigned c, unsigned p, std::uint32_t v, std::uint32_t& out) {
    Store& s = s_;
    out = v;
    // For parameters 0..8, channel 1 answers the start result and channel 2 the polled state;
    // channels above 2 are refused.
    if (p == 0) { out = c == 1 ? s.cycleStart : c == 2 ? s.cycleState : v; return c <= 2; }
    if (p >= 1 && p <= 8) {
      if (c == 1) out = s.cycleStart;
      else if (c == 2) out = s.cycleState;
      return c <= 2;
    }
    if (p == 9 || p == 10) { out = s.cycleEnd; return true; }
    if (p >= 0x0B && p <= 0x11) {
      auto it = s.results.find((p << 8) | c);
      // Results are keyed (p<<8)|c. Without an entry, the answer is 100*p+c, so parameter 0x0B,
      // channel 2 reads 1102 under key 0x0B02.
      out = it != s.results.end() ? it->second : 100 * p + c;
      return c <= 5;
    }
    if (p >= 0x12 && p <= 0x15) return true;
    if (p >= 0x16 && p <= 0x19) {
      // Parameters 0x17 and 0x18 store into kinds 0 and 1 of the programming set's data, which
      // 0x1A and 0x1B read back.
      if (p == 0x17 && c < 2) s.setData[prog()][0][c] = v;
      if (p == 0x18 && c < 2) s.setData[prog()][1][c] = v;
      return c < 2;
    }
    if (p == 0x1A || p == 0x1B) {
      if (c >= 2) return false;
      out = s.setData[prog()][p == 0x1B ? 1 : 0][c];
      return true;
    }
    if (p == 0x1C || p == 0x1D) {
      if (c >= 2) return false;
      // Reference angles are read by 0x1C and 0x1D and written by 0x1F and 0x20, with plane 1 for
      // the higher parameter of each pair.
      out = s.refAngle[p == 0x1D ? 1 : 0][c];
      return true;
    }
    if (p == 0x1E || p == 0x21) return true;
    if (p == 0x1F || p == 0x20) {
      if (c >= 2) return false;
      s.refAngle[p == 0x20 ? 1 : 0][c] = v;
      return true;
    }
    return false;
  }

  bool ioPair(unsigned c, unsigned p, std::uint32_t v, std::uint32_t& out) {
    Store& s = s_;
    out = v;
    if (p == 1 && c <= 2) return true;  // echo on
    if (p != 0) return false;
    // Values 1..25 select a pin; any other value gives the sentinel kPins, which makes the pin
    // answers 0.
    const unsigned pin = v >= 1 && v <= kPins ? v - 1 : kPins;
    switch (c) {
      case 0: out = s.pins; return true;
      case 1: out = pin < kPins ? s.pinType[pin] : 0; return true;
      case 2:
      // A set pin state reads 0x200 and a clear one reads 0x100.
      case 4: out = pin < kPins ? (s.pinState[pin] ? 0x200u : 0x100u) : 0; return true;
      case 3: {
        // The low byte is a 1-based pin number and the second byte is the level. Value 0x0204 sets
        // pin 3's output to 0x200. Pin 0 wraps to a huge unsigned number and is ignored.
        const unsigned opin = (v & 0xFFu) - 1u;
        if (opin < kPins) s.pinOut[opin] = v & 0xFF00u;
        return true;
      }
      case 5: out = s.bioFcCfg; return true;
      case 6: s.bioFcCfg = v; return true;
      case 7: out = pin < kPins ? s.pinLog[pin] : 0; return true;
      case 8: {
        const unsigned lpin = (v & 0xFFu) - 1u;
        // Only bits 16-23 of the value are kept as the pin's log word.
        if (lpin < kPins) s.pinLog[lpin] = v & 0x00FF0000u;
        return true;
      }
      default: return false;
    }
  }

  // m_ is mutable so that the const requests() can lock it.
  mutable std::mutex m_;
  Store s_;
  std::vector<Req> reqs_;
};

}  // namespace enginetest

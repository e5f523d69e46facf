// The whole device: word catalogue, parameter sets, pins, cycles, balancing
// data, status answers, data areas, journal, factory values, the store as
// JSON, and the upload view checked by walking the server's upload chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "devsimcatalogue.h"
#include "devsimdevice.h"
#include "devsimjson.h"
#include "modelask.h"
#include "testenv.h"

using namespace devsim;
using devsimtest::ask;
using devsimtest::askFull;
using devsimtest::Reply;

namespace {

// Reads the i-th 32-bit word of an answer's data, at byte offset 4 * i, so word(a, 12) reads bytes
// 48 to 51.
uint32_t word(const AnswerContent& a, std::size_t i) { return getU32(&a.data[4 * i]); }

// A value no default has, different per field and set.
uint32_t marker(int field, int set) { return 0x01000000u + static_cast<uint32_t>(field) * 16u + static_cast<uint32_t>(set + 1); }

// ---------------------------------------------------------------------------
// The server's upload chain, as its table gives it: request, answer, store
// into a 3428-byte image, next request. The device must answer every word of
// it with the same word; the image it fills must agree with uploadWords().
class UploadWalk {
 public:
  // Holds the device by reference, so the walk must not outlive it.
  explicit UploadWalk(Device& d) : d_(d) {}

  // One request the walk sent, with the set P pointed at when it was sent; the upload test matches
  // uploadWords() entries against these.
  struct Read {
    uint32_t cmd, value;
    int set;
  };
  // Zero-initialised, so bytes the chain never stores still read 0 when compared.
  std::array<uint8_t, 4 * kImageWords> img{};
  std::vector<Read> reads;
  // complete is set when the chain ends, or at the point where a hardware-17 device's data is
  // taken as available; refused is set when an answer names a different word than the request.
  bool complete = false;
  bool refused = false;

  // Starts at the version word with value 0, records each request, then lets next() choose the
  // following one from the answer. The cap of 5000 steps stops a chain that loops without ending.
  void run() {
    uint32_t cmd = 0x00100001, value = 0;
    for (int n = 0; n < 5000 && !complete && !refused; ++n) {
      Reply a = ask(d_, cmd, value);
      // Any echo mismatch, such as the error word 0xFFFxxxxx, ends the walk at once, so later
      // words are never compared.
      if (a.cmd != cmd) {
        refused = true;
        ADD_FAILURE() << std::hex << "device answered 0x" << a.cmd << " to 0x" << cmd;
        return;
      }
      // P is recorded before next() runs, because next() may move P to the set that the following
      // request belongs to.
      reads.push_back({cmd, value, static_cast<int>(P)});
      std::tie(cmd, value) = next(a.cmd, a.value);
    }
  }

  uint32_t u32(int byte) const { return getU32(&img[static_cast<std::size_t>(byte)]); }
  // Any width other than 1 or 2 reads a full 32-bit word.
  uint32_t at(int byte, int width) const {
    if (width == 1) return img[static_cast<std::size_t>(byte)];
    if (width == 2) return getU16(&img[static_cast<std::size_t>(byte)]);
    return u32(byte);
  }

 private:
  void w32(int wordIdx, uint32_t v) { putU32(&img[static_cast<std::size_t>(4 * wordIdx)], v); }
  // Set words start at image word 93, 46 words per set; for example set 6, word 1 lands at word 93
  // + 276 + 1 = 370, which is byte 1480.
  void setWord(int w, uint32_t v) { w32(93 + 46 * static_cast<int>(P) + w, v); }
  // Hardware type is the low 12 bits of the 16-bit value at byte 360; the value 17 selects the
  // shorter chain.
  uint32_t hw() const { return getU16(&img[360]) & 0x0FFFu; }
  // Word 2 holds the protocol class that next() derives from the version answer, not a value the
  // device sends.
  uint32_t pv() const { return u32(8); }

  // Splits the answered word into group (bits 20-27), kind (bits 16-19) and item (low 16 bits);
  // for example 0x00730004 gives g = 7, k = 3, p = 4. next() stores the answer where the image
  // expects it and returns the next request and its value, or {0, 0} at the end.
  std::pair<uint32_t, uint32_t> next(uint32_t cmd, uint32_t v) {
    const uint32_t g = (cmd >> 20) & 0xFF, k = (cmd >> 16) & 0xF, p = cmd & 0xFFFF;
    const bool h17 = hw() == 17;
    if (g == 0) {
      complete = true;
      return {0, 0};
    }
    // Any group-2 answer, in practice the set selection 0x00200006, leads to the set header of the
    // newly selected set.
    if (g == 0x002) return {0x00300000, 0};
    switch (cmd) {
      case 0x00100001: {
        w32(0, v);
        uint32_t c3 = v & 0xFF;
        // The class comes from the version text: "V1." followed by a digit gives that digit,
        // capped at 7, and anything else gives 10. So "V1.5" gives 5, "V1.9" gives 7, and "X2.0"
        // or "v1.5" give 10.
        const bool ok = (v >> 8) == ((uint32_t{'V'} << 16) | (uint32_t{'1'} << 8) | uint32_t{'.'}) && c3 >= '0' && c3 <= '9';
        w32(2, !ok ? 10 : c3 <= '6' ? c3 - '0' : 7);
        return {0x00100002, 0};
      }
      case 0x00100002: w32(1, v); return {0x00100000, 0};
      case 0x00100000: putU16(&img[360], static_cast<uint16_t>(v)); return {0x00F00000, 0};
      // Pin numbers in requests are 1-based, so pin_ = 0 asks for pin 1's logic.
      case 0x00F00000: img[196] = static_cast<uint8_t>(v); pin_ = 0; return {0x00F70000, 1};
      // The 0x00F50000 word is read again after every pin's logic. The loop stops at the reported
      // count or kDevicePins, whichever is lower, so with 3 pins the walk asks for the logic of
      // pins 1, 2 and 3 and then moves on to 0x00100003.
      case 0x00F50000:
        w32(89, v);
        ++pin_;
        if (pin_ < img[196] && pin_ < kDevicePins) return {0x00F70000, pin_ + 1};
        pin_ = 0;
        return {0x00100003, 0};
      // Set probing starts at the highest index SetMaxN allows and counts down to 0.
      case 0x00100003: img[16] = static_cast<uint8_t>(v); S = (v & 0xFF) - 1; return {0x00100007, 0};
      case 0x00100007:
        w32(88, v);
        // Classes below 10 skip the product code, the serial and the network words, and go
        // straight to the balancing parameters.
        if (pv() < 10) return {0x00A00000, 0};
        code_ = serial_ = 0;
        return {0x0010000A, 0};
      // The network words for kinds 0 to 4 are handled further down; the kind-5 word ends up here
      // and stores the single byte at 64.
      case 0x0015000C: img[64] = static_cast<uint8_t>(v); return {0x00A00000, 0};
      case 0x00100008: img[17] = static_cast<uint8_t>(v); return {0x00100004, S};
      // A nonzero flag makes S the set whose parameters are read next. A zero flag re-reads Tag
      // and probes the next lower set, and when set 0 is absent too the chain ends.
      case 0x00100004:
        img[65 + S] = static_cast<uint8_t>(v);
        if ((v & 0xFF) != 0) {
          P = S;
          return {0x00200006, S};
        }
        if (S > 0) {
          --S;
          return {0x00100008, 0};
        }
        return {0, 0};
      // Hardware 17 never reads 0x0030000B, so image word 3 stays 0 for it.
      case 0x00300000: setWord(0, v); return {h17 ? 0x00300001u : 0x0030000Bu, 0};
      case 0x0030000B: w32(3, v); return {0x00300001, 0};
      case 0x00300001: setWord(1, v); return {0x00300005, 0};
      case 0x00300005: setWord(16, v); return {0x00300007, 0};
      case 0x00300007: setWord(17, v); return {0x0030000A, 0};
      // Hardware 17 and classes below 4 skip 0x0030000C and go straight to the set's kind-0 item
      // 3.
      case 0x0030000A: setWord(18, v); return {h17 || pv() < 4 ? 0x00700003u : 0x0030000Cu, 0};
      case 0x0030000C:
        setWord(23, v);
        // Classes above 4, without hardware 17, also read the set's weight table, addressed by the
        // 1-based set number P + 1.
        if (!h17 && pv() > 4) return {0x0090001A, P + 1};
        return {0x00700003, 0};
      case 0x00300004:
        w32(30, v);
        if (h17) return {pv() <= 4 ? 0x00700000u : 0x0030000Du, 0};
        return {0x00300006, 0};
      case 0x00300006: w32(31, v); return {pv() <= 4 ? 0x00700000u : 0x0030000Du, 0};
      // Classes above 6 read 0x0030000E next. Otherwise hardware 17 or class 4 and below go to the
      // kind-0 system words, and the rest read the current table, requested with value -1.
      case 0x0030000D:
        w32(32, v);
        if (pv() > 6) return {0x0030000E, 0};
        if (h17 || pv() <= 4) return {0x00700000, 0};
        return {0x0090001C, 0xFFFFFFFFu};
      case 0x0030000E: w32(33, v); return h17 ? std::make_pair(0x00700000u, 0u) : std::make_pair(0x0090001Cu, 0xFFFFFFFFu);
      case 0x00790008: setWord(19, v); return {0x00790009, 0};
      default: break;
    }
    // Only the function in bits 16-23 of a pin's logic is kept, so an answer of 0x0005000C stores
    // 0x00050000 at word 56 + pin index.
    if (g == 0x00F && k == 7) {
      w32(56 + static_cast<int>(pin_), v & 0x00FF0000u);
      return {0x00F50000, 0};
    }
    // Balancing row k, item p goes to word 34 + 5k + p. For example 0x00A20004 lands at word 48,
    // which is byte 192. After item 4 of row 2 the chain moves on to 0x00300004.
    if (g == 0x00A) {
      w32(34 + 5 * static_cast<int>(k) + static_cast<int>(p), v);
      if (p < 4) return {cmd + 1, 0};
      return {k == 0 ? 0x00A10000u : k == 1 ? 0x00A20000u : 0x00300004u, 0};
    }
    // Eleven product-code characters, indexed by the kind nibble, fill bytes 18 to 28. The walk
    // writes the zero at byte 29 itself rather than reading it.
    if (g == 0x001 && p == 0x0A) {
      img[18 + code_] = static_cast<uint8_t>(v);
      if (++code_ == 11) {
        img[29] = 0;
        code_ = 0;
        return {0x0010000B + (serial_ << 16), 0};
      }
      return {0x0010000A + (code_ << 16), 0};
    }
    // Ten serial characters fill bytes 30 to 39, with the walk's own zero at byte 40; then come
    // the network words.
    if (g == 0x001 && p == 0x0B) {
      img[30 + serial_] = static_cast<uint8_t>(v);
      if (++serial_ == 10) {
        img[40] = 0;
        serial_ = 0;
        return {0x0010000C, 0};
      }
      return {0x0010000B + (serial_ << 16), 0};
    }
    // Network words for kinds 0 to 4 go to words 11 to 15, so kind 1 lands at byte 48 and kind 4
    // at byte 60.
    if (g == 0x001 && p == 0x0C && k <= 4) {
      w32(11 + static_cast<int>(k), v);
      return {0x0010000C + ((k + 1) << 16), 0};
    }
    if (g == 0x007) {
      switch (p) {
        // The kinds' system words are read in the order 0 to 5, 7, 6, 8, 9, 10; the same order
        // appears in the download test. After kind 10, or after kind 7 on hardware 17, set probing
        // starts with Tag.
        case 0:
          w32(19 + static_cast<int>(k), v);
          if (k <= 4) return {0x00700000 + ((k + 1) << 16), 0};
          if (k == 5) return {0x00770000, 0};
          if (k == 7) return {h17 ? 0x00100008u : 0x00760000u, 0};
          if (k == 6) return {0x00780000, 0};
          if (k == 8) return {0x00790000, 0};
          if (k == 9) return {0x007A0000, 0};
          return {0x00100008, 0};
        // Item 1 of kind k goes to set word 24 + 2k and item 2 to word 25 + 2k, so kind 3 item 2
        // is set word 31.
        case 1:
          setWord(24 + 2 * static_cast<int>(k), v);
          if (k == 3) return {0x00730002, 0};
          if (k == 4) return {0x00750001, 0};
          if (k == 5) {
            if (h17) {
              // Because hardware 17 stops at this point in the first set it visits, only the
              // highest present set is read.
              complete = true;  // data available: the telegram layer moves on
              return {0x00F10000, 1};
            }
            return {0x00790001, 0};
          }
          if (k == 9) return {0x00790003, 0};
          if (k == 10) return {0x007A0003, 0};
          return {0, 0};
        case 2:
          setWord(25 + 2 * static_cast<int>(k), v);
          return k == 3 ? std::make_pair(0x00730003u, 0u) : std::make_pair(0u, 0u);
        case 3: {
          // This maps a kind to its set word and next request for item 3; kinds without an entry
          // end the chain.
          static const std::map<uint32_t, std::pair<int, uint32_t>> t = {
              {0, {2, 0x00700004}}, {1, {4, 0x00710006}}, {3, {5, 0x00730004}}, {9, {8, 0x00790006}}, {10, {9, 0x007A0006}}};
          auto it = t.find(k);
          if (it == t.end()) return {0, 0};
          setWord(it->second.first, v);
          return {it->second.second, 0};
        }
        case 4:
          if (k == 0) return setWord(3, v), std::make_pair(0x00710003u, 0u);
          if (k == 3) return setWord(6, v), std::make_pair(0x00730005u, 0u);
          return {0, 0};
        case 5: setWord(7, v); return {0x00740001, 0};
        case 6:
          if (k == 1) return setWord(10, v), std::make_pair(0x00710007u, 0u);
          // Class 1 and below skip 0x00790008 for kind 9.
          if (k == 9) return setWord(11, v), std::make_pair(pv() <= 1 ? 0x00790007u : 0x00790008u, 0u);
          setWord(12, v);
          return {pv() < 2 ? 0x007A0007u : 0x007A0009u, 0};
        case 7:
          if (k == 1) return setWord(13, v), std::make_pair(0x00730001u, 0u);
          if (k == 9) return setWord(14, v), std::make_pair(0x007A0001u, 0u);
          // Kind 10, item 7 is the last word of a set. The chain then probes the next lower set,
          // or ends at set 0.
          setWord(15, v);
          if (S > 0) {
            --S;
            return {0x00100008, 0};
          }
          return {0, 0};
        case 9:
          setWord(k == 9 ? 20 : 21, v);
          return {k == 9 ? 0x00790007u : 0x007A0007u, 0};
        default:
          return {0x00100001, 0};
      }
    }
    if (g == 0x009) {
      switch (p) {
        case 0x1A:
          // Set weight data uses its own block: 44 words per set from word 523, with pair k adding
          // 0 or 1; 0x1B entries sit 6 words further on. Set 7's first entry lands at word 523 +
          // 308.
          w32(523 + 44 * static_cast<int>(P) + static_cast<int>(k), v);
          return k == 0 ? std::make_pair(0x0091001Au, P + 1) : std::make_pair(0x0090001Bu, P + 1);
        case 0x1B:
          w32(529 + 44 * static_cast<int>(P) + static_cast<int>(k), v);
          return k == 0 ? std::make_pair(0x0091001Bu, P + 1) : std::make_pair(0x00700003u, 0u);
        case 0x1C:
          // The current table sits at words 479 and 485 onward, requested with value -1; its last
          // entry leads to the kind-0 system words.
          w32(479 + static_cast<int>(k), v);
          return k == 0 ? std::make_pair(0x0091001Cu, 0xFFFFFFFFu) : std::make_pair(0x0090001Du, 0xFFFFFFFFu);
        case 0x1D:
          w32(485 + static_cast<int>(k), v);
          return k == 0 ? std::make_pair(0x0091001Du, 0xFFFFFFFFu) : std::make_pair(0x00700000u, 0u);
        default:
          return {0x00100001, 0};
      }
    }
    // Any other answered word ends the walk as complete.
    complete = true;
    return {0, 0};
  }

  Device& d_;
  // S is the set being probed, P the set whose parameters are being read, pin_ the 0-based pin
  // index, and code_ and serial_ the character positions.
  uint32_t S = 0, P = 0, pin_ = 0, code_ = 0, serial_ = 0;
};

struct UploadCase {
  const char* what;
  const char* version;
  uint32_t hw;
  // sets lists the only sets present for the case; every other set is removed before the walk.
  std::vector<int> sets;
  uint32_t pins;
};

// Every field gets a value of its own (per set for set fields), so that a
// field read into the wrong place cannot match by chance.
void markEverything(Device& d) {
  const auto& fields = catalogue();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const Field& f = fields[i];
    const std::string& n = f.name;
    // These fields are left unmarked because the walk branches on most of them: version, hardware
    // type, set count, set flags and pin count. Marking them would change the walk's path.
    if (n.rfind("Sw____Vers", 0) == 0 || n == "HwTypePort" || n == "SetMaxN" || n.rfind("PrgSetFlags", 0) == 0 ||
        n == "24VIO_Num" || n == "CurSetIndex" || n == "PrgSetIndex")
      continue;
    // Set fields get a distinct marker in every set; system fields use set -1.
    if (f.perSet)
      for (int s = 0; s < kDeviceSets; ++s) d.setField(n, marker(static_cast<int>(i), s), s);
    else
      d.setField(n, marker(static_cast<int>(i), -1));
  }
}

TEST(DevsimUpload, WalkOfTheUploadChainFillsTheImageAsUploadWordsSays) {
  // The cases cover class 5, class 3 and class 4 with hardware 17, class 7 (which reads
  // 0x0030000E), and class 10 (which reads the product code, serial and network words).
  const UploadCase cases[] = {
      {"class 5, two sets", "V1.5", 1, {0, 2}, 25},
      {"class 3, hardware 17", "V1.3", 17, {0, 3}, 25},
      {"class 7 reads the alarm settings", "V1.7", 2, {5}, 12},
      {"class 10 reads code and serial", "X2.0", 1, {0}, 3},
      {"class 4, hardware 17, one pin", "V1.4", 17, {1}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Device d;
    markEverything(d);
    d.setVersion(c.version);
    d.setHwType(c.hw);
    d.setPinCount(c.pins);
    // All sets are cleared first so that only the case's sets can be probed as present.
    for (int s = 0; s < kDeviceSets; ++s) d.setSetExists(s, false);
    for (int s : c.sets) d.setSetExists(s, true);
    UploadWalk walk(d);
    walk.run();
    ASSERT_TRUE(walk.complete);
    ASSERT_FALSE(walk.refused);

    // The words read, per set.
    std::set<std::tuple<uint32_t, uint32_t, int>> read;
    std::set<int> setsVisited;
    for (const auto& r : walk.reads) {
      read.insert({r.cmd, r.value, r.set});
      // A set counts as visited when its header 0x00300000 was requested while P pointed at it.
      if (r.cmd == 0x00300000) setsVisited.insert(r.set);
    }
    // Hardware 17 reads only the highest present set; others read all.
    std::set<int> expectSets(c.sets.begin(), c.sets.end());
    // Probing runs downward and hardware 17 stops inside the first set, so sets {0, 3} visit only
    // {3}.
    if (c.hw == 17) expectSets = {*std::max_element(c.sets.begin(), c.sets.end())};
    EXPECT_EQ(setsVisited, expectSets);

    std::size_t compared = 0;
    for (const auto& w : d.uploadWords()) {
      if (w.imageByte < 0) continue;
      bool wasRead = false;
      for (const auto& r : walk.reads)
        if (r.cmd == w.cmd && r.value == w.requestValue && (w.set < 0 || r.set == w.set)) wasRead = true;
      // ProtocVers is compared even though it is never read, because the walk derives it from the
      // version answer.
      if (!wasRead && w.field != "ProtocVers") continue;
      ++compared;
      EXPECT_EQ(walk.at(w.imageByte, w.width), w.imageValue)
          << w.field << " set " << w.set << " byte " << w.imageByte << std::hex << " cmd 0x" << w.cmd;
    }
    // System part, pins, and the set part of every visited set.
    EXPECT_GT(compared, 40u + c.pins);
    // Nothing the walk stored is missing from uploadWords: every image
    // word the walk wrote with a marker belongs to a listed entry.
    std::set<int> listed;
    for (const auto& w : d.uploadWords())
      if (w.imageByte >= 0) listed.insert(w.imageByte);
    for (int b = 0; b < 4 * kImageWords; b += 4) {
      uint32_t v = walk.u32(b);
      if ((v & 0xFF000000u) == 0x01000000u) {
        EXPECT_TRUE(listed.count(b) != 0) << "image byte " << b;
      }
    }
  }
}

TEST(DevsimUpload, WordsListOnlyPresentSetsAndReportedPins) {
  // The default device has set 0, which is removed here so only set 6 remains; 3 pins are
  // reported.
  Device d;
  d.setSetExists(0, false);
  d.setSetExists(6, true);
  d.setPinCount(3);
  std::set<int> sets;
  int pinLogs = 0, protoc = 0;
  for (const auto& w : d.uploadWords()) {
    if (w.set >= 0) sets.insert(w.set);
    if (w.field.rfind("24VIO_Log", 0) == 0) ++pinLogs;
    if (w.field == "ProtocVers") {
      ++protoc;
      EXPECT_EQ(w.imageValue, 5u);  // V1.5
      EXPECT_EQ(w.imageByte, 8);
    }
    if (w.field == "RpmDefault") {
      // RpmDefault is set word 1 of set 6: word 93 + 276 + 1 = 370.
      EXPECT_EQ(w.imageByte, 4 * (93 + 46 * 6 + 1));
      EXPECT_EQ(w.imageValue, 0x80000000u);
    }
    if (w.field == "WB2We_Data__Tr[24][1]") {
      EXPECT_EQ(w.cmd, 0x0091001Bu);
      EXPECT_EQ(w.requestValue, 7u);  // set + 1
      // Pair 1 of the second 0x1B entry of set 6 is word 530 + 264 = 794.
      EXPECT_EQ(w.imageByte, 4 * (530 + 44 * 6));
    }
  }
  EXPECT_EQ(sets, std::set<int>{6});
  EXPECT_EQ(pinLogs, 3);
  EXPECT_EQ(protoc, 1);
}

// The writes of a download (device of class 5, not hardware 17, set 2
// flagged), in the order of the download table: every one is taken and
// echoed, and the device ends up holding what was sent.
TEST(DevsimDownload, EveryWordOfTheDownloadIsTakenAndStored) {
  Device d;
  // Tag starts at 9 so that the download's later Tag write of 5 is visible.
  d.setField("Tag", 9);
  d.setSetExists(2, true);  // the factory restore at the start deletes it again
  // The sequence opens with manual mode (0x00200000, 1) and a factory restore (0x00200003, 1).
  // Reads of version, hardware and set count follow, then writes of BOutTAct, BIOFcCfg and pin
  // 12's logic with function 7.
  std::vector<std::pair<uint32_t, uint32_t>> seq = {
      {0x00200000, 1}, {0x00200003, 1}, {0x00100001, 0}, {0x00100002, 0}, {0x00100000, 0}, {0x00100003, 0},
      {0x00200007, 3}, {0x00F60000, 1}, {0x00F80000, 0x00070000u | 12u}};
  for (uint32_t r = 0; r < 3; ++r)
    for (uint32_t i = 0; i < 5; ++i) seq.push_back({0x00B00000u + (r << 16) + i, 100 + 10 * r + i});
  const std::vector<std::pair<uint32_t, uint32_t>> rest = {
      {0x00400004, 41}, {0x00400006, 42}, {0x0040000D, 43}, {0x0090001E, 0xFFFFFFFF}, {0x0090001F, 1001},
      {0x0091001F, 1002}, {0x00900020, 1003}, {0x00910020, 1004}, {0x00900021, 0xFFFFFFFF}};
  seq.insert(seq.end(), rest.begin(), rest.end());
  // The kinds' system words are written in the same order the upload reads them; kind k gets 20 +
  // k, so MeasUnit[6] is 26.
  for (uint32_t k : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 6u, 8u, 9u, 10u}) seq.push_back({0x00800000u + (k << 16), 20 + k});
  // Set part: Tag 5, a new set 2 copied from set 2, set 2 selected for programming and as current,
  // then its words. A save (0x00200003, 0) and the null word close the sequence.
  const std::vector<std::pair<uint32_t, uint32_t>> sets = {
      {0x00200008, 5}, {0x00200001, (2u << 16) | 2u}, {0x00200006, 2}, {0x00200005, 2}, {0x00400001, 1500},
      {0x00400005, 51}, {0x00400007, 52}, {0x0040000A, 53}, {0x0040000C, 54}, {0x00900016, 3}, {0x00900017, 2001},
      {0x00910017, 2002}, {0x00900018, 2003}, {0x00910018, 2004}, {0x00900019, 3}, {0x00900015, 0xFFFFFFFF},
      {0x00800003, 61}, {0x00800004, 62}, {0x00810003, 63}, {0x00810006, 64}, {0x00810007, 65}, {0x00830001, 66},
      {0x00830002, 67}, {0x00830003, 68}, {0x00830004, 69}, {0x00830005, 70}, {0x00840001, 71}, {0x00850001, 72},
      {0x00890001, 73}, {0x00890003, 74}, {0x00890006, 75}, {0x00890008, 76}, {0x00890009, 77}, {0x00890007, 78},
      {0x008A0001, 79}, {0x008A0003, 80}, {0x008A0006, 81}, {0x008A0009, 82}, {0x008A0007, 83}, {0x00200003, 0},
      {0, 0}};
  seq.insert(seq.end(), sets.begin(), sets.end());
  for (const auto& w : seq) {
    Reply r = ask(d, w.first, w.second);
    EXPECT_EQ(r.cmd, w.first) << std::hex << "0x" << w.first;
    // Group-1 reads answer with stored data and the null word answers 0, so only the other words
    // must echo their value.
    if ((w.first >> 20) != 0x001 && w.first != 0) {
      EXPECT_EQ(r.value, w.second) << std::hex << "0x" << w.first;
    }
  }
  // 0x00200003 with value 1 restores factory values; with 0 it saves. That gives one of each here.
  EXPECT_EQ(d.factoryCount(), 1u);
  EXPECT_EQ(d.saveCount(), 1u);
  // Set 2 exists again because the new-set command came after the restore removed it.
  EXPECT_TRUE(d.setExists(2));
  EXPECT_EQ(d.programmingSet(), 2);
  EXPECT_EQ(d.currentSet(), 2);
  EXPECT_FALSE(d.automaticMode());  // the download's first word: manual mode
  EXPECT_EQ(d.field("Tag"), 5u);
  EXPECT_EQ(d.field("BOutTAct"), 3u);
  EXPECT_EQ(d.field("BIOFcCfg"), 1u);
  EXPECT_EQ(d.field("24VIO_Log[11]"), 0x00070000u);
  EXPECT_EQ(d.field("BalAlgPar[2][4]"), 124u);
  EXPECT_EQ(d.field("AccAlarm"), 43u);
  EXPECT_EQ(d.field("WB2WeRefAnglTr[0][1]"), 1002u);
  EXPECT_EQ(d.field("WB2WeRefAnglTr[1][0]"), 1003u);
  EXPECT_EQ(d.field("MeasUnit[6]"), 26u);
  EXPECT_EQ(d.field("RpmDefault", 2), 1500u);
  EXPECT_EQ(d.field("AGonWheDir", 2), 54u);
  EXPECT_EQ(d.field("WB2We_Data__Tr[23][1]", 2), 2002u);
  EXPECT_EQ(d.field("WB2We_Data__Tr[24][0]", 2), 2003u);
  EXPECT_EQ(d.field("TFilterDw[3]", 2), 67u);
  EXPECT_EQ(d.field("Control_X[3][2]", 2), 70u);
  EXPECT_EQ(d.field("Ae_ZeroTime[9]", 2), 76u);
  EXPECT_EQ(d.field("LogOTTrg[10]", 2), 83u);
  EXPECT_EQ(d.field("RpmDefault", 0), 0x80000000u);  // set 0 untouched
  // The journal holds the writes in order, without the reads.
  auto j = d.journal();
  ASSERT_FALSE(j.empty());
  EXPECT_EQ(j.front().cmd, 0x00200000u);
  // The journal ends with the save, so the null word was not journaled.
  EXPECT_EQ(j.back().cmd, 0x00200003u);
  for (const auto& e : j) EXPECT_NE(e.what, "error") << std::hex << e.cmd;
}

// ---------------------------------------------------------------------------

TEST(DevsimCatalogue, ImagePlacesOfFieldsFromTheImageTable) {
  // Each case gives the field, the set for imageOffset, the image byte and width, and the read and
  // write words, with 0 meaning none.
  struct Case {
    const char* name;
    int set;
    int byte;
    int width;
    uint32_t read, write;
  };
  const Case cases[] = {
      {"Sw____Vers[1]", 0, 4, 4, 0x00100002, 0},
      {"RemActVers", 0, 12, 4, 0x0030000B, 0},
      {"SetMaxN", 0, 16, 1, 0x00100003, 0},
      {"Tag", 0, 17, 1, 0x00100008, 0x00200008},
      {"Prod__Code[11]", 0, 29, 1, 0x001B000A, 0x002B000A},
      {"ProdSerial[10]", 0, 40, 1, 0x001A000B, 0x002A000B},
      {"Mac___Addr[1]", 0, 48, 4, 0x0011000C, 0x0021000C},
      {"GatewayAddr", 0, 60, 4, 0x0014000C, 0x0024000C},
      {"Ip____Mode", 0, 64, 1, 0x0015000C, 0x0025000C},
      {"PrgSetFlags[7]", 0, 72, 1, 0x00100004, 0},
      {"MeasUnit[10]", 0, 116, 4, 0x007A0000, 0x008A0000},
      {"RpmAlarm", 0, 132, 4, 0x0030000E, 0x0040000E},
      {"BalAlgPar[2][4]", 0, 192, 4, 0x00A20004, 0x00B20004},
      {"24VIO_Num", 0, 196, 1, 0x00F00000, 0},
      {"24VIO_Type[24]", 0, 221, 1, 0x00F10000, 0},
      {"24VIO_Log[24]", 0, 320, 4, 0x00F70000, 0},
      {"Pin24VIn[0]", 0, 324, 1, 0x00F20000, 0},
      {"BOutTAct", 0, 352, 4, 0x00100007, 0x00200007},
      {"BIOFcCfg", 0, 356, 4, 0x00F50000, 0x00F60000},
      {"HwTypePort", 0, 360, 2, 0x00100000, 0},
      {"Alarms", 0, 364, 4, 0x00300008, 0},
      {"Set_Header", 0, 372, 4, 0x00300000, 0},
      {"Control_X[10][0]", 1, 4 * (93 + 46 + 9), 4, 0x007A0003, 0x008A0003},
      {"TFilterDw[3]", 7, 4 * (93 + 46 * 7 + 31), 4, 0x00730002, 0x00830002},
      {"AGonWheDir", 2, 4 * (93 + 92 + 23), 4, 0x0030000C, 0x0040000C},
      {"AeGZeroStat", 3, 4 * (93 + 138 + 22), 4, 0x00920012, 0},
      {"WB2WeRefRPM_Tr[5]", 0, 4 * 466, 4, 0x0095000B, 0},
      {"WB2WeRefAnglTr[1][1]", 0, 4 * 486, 4, 0x0091001D, 0x00910020},
      {"WB2WeOutAnglTr[1][5]", 0, 4 * 502, 4, 0x00950011, 0},
      {"WB2WeRefBalM", 0, 4 * 504, 4, 0x00900014, 0},
      {"WB2We_Data__Tr[23][0]", 7, 4 * (523 + 308), 4, 0x0090001A, 0},
  };
  for (const auto& c : cases) {
    int i = fieldIndex(c.name);
    ASSERT_GE(i, 0) << c.name;
    const Field& f = catalogue()[static_cast<std::size_t>(i)];
    EXPECT_EQ(f.imageOffset(c.set), c.byte) << c.name;
    EXPECT_EQ(imageWidth(f.imageForm), c.width) << c.name;
    EXPECT_EQ(f.readWord, c.read) << c.name;
    EXPECT_EQ(f.writeWord, c.write) << c.name;
    EXPECT_LE(c.byte + c.width, 4 * kImageWords) << c.name;
  }
  EXPECT_EQ(fieldIndex("NoSuchField"), -1);
  // BalAlgPar has rows 0 to 2 only, so row 3 is no field.
  EXPECT_EQ(fieldIndex("BalAlgPar[3][0]"), -1);
}

TEST(DevsimCatalogue, EveryWriteWordStoresWhatItsReadWordAnswers) {
  Device d;
  const auto& fields = catalogue();
  int checked = 0;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const Field& f = fields[i];
    // Only fields that have both words and a plain answer can be checked by a write followed by a
    // read.
    if (f.writeWord == 0 || f.readWord == 0 || f.answer != AnswerForm::Plain) continue;
    if (f.name == "CurSetIndex" || f.name == "PrgSetIndex") continue;  // set selection: own test
    // The read answers only the bits the field stores, so 0x5A5A5A5A is masked by storeMask.
    const uint32_t v = 0x5A5A5A5Au & f.storeMask;
    Reply w = ask(d, f.writeWord, 0x5A5A5A5Au);
    EXPECT_EQ(w.cmd, f.writeWord) << f.name;
    EXPECT_EQ(w.value, 0x5A5A5A5Au) << f.name;  // writes are echoed as sent
    // requestValue builds the read's value from the programming set, so set fields are read back
    // from the set the write went to.
    Reply r = ask(d, f.readWord, f.requestValue(d.programmingSet()));
    EXPECT_EQ(r.cmd, f.readWord) << f.name;
    EXPECT_EQ(r.value, v) << f.name;
    EXPECT_EQ(d.field(f.name), v) << f.name;
    ++checked;
  }
  EXPECT_GT(checked, 150);
}

TEST(DevsimCatalogue, ProtocolClassAndVersionText) {
  struct Case {
    const char* text;
    uint32_t cls;
  };
  // A trailing digit above 6 still gives 7; lowercase, a non-digit or an empty text gives 10.
  const Case cases[] = {{"V1.0", 0}, {"V1.3", 3}, {"V1.6", 6}, {"V1.7", 7}, {"V1.9", 7},
                        {"V2.0", 10}, {"v1.5", 10}, {"V1.x", 10}, {"", 10}};
  for (const auto& c : cases) {
    Device d;
    d.setVersion(c.text);
    EXPECT_EQ(d.version(), c.text);
    EXPECT_EQ(protocolClass(ask(d, 0x00100001).value), c.cls) << c.text;
  }
  Device d;
  d.setVersion("V1.3beta");
  // The first four characters come back in the 0x00100001 answer and the next four in 0x00100002.
  EXPECT_EQ(ask(d, 0x00100001).value, 0x56312E33u);
  EXPECT_EQ(ask(d, 0x00100002).value, chars4("beta"));
}

// ---------------------------------------------------------------------------

TEST(DevsimDevice, UnknownWordsGetTheErrorWord) {
  Device d;
  struct Case {
    const char* what;
    uint32_t cmd;
  };
  // Each of these words is outside what the device knows. The pin case uses pin 26, one above the
  // default count of 25.
  const Case cases[] = {
      {"unknown group", 0x00C00001},
      {"high nibble", 0x10100001},
      {"product code char 12", 0x001C000A},
      {"network word 6", 0x0016000C},
      {"system write parameter 9", 0x00200009},
      {"set header written", 0x00400000},
      {"kind above 10", 0x007B0000},
      {"parameter 10 of a kind", 0x0070000A},
      {"algorithm row 3", 0x00A30000},
      {"cycle step 1 on channel 3", 0x00930001},
      {"group 9 parameter 28", 0x0090001C + 0x0000000C},
      {"pin logic for pin 26", 0x00F80000},
      {"group 0 parameter 5", 0x00000005},
  };
  for (const auto& c : cases) {
    uint32_t value = c.cmd == 0x00F80000 ? 0x00010000u | 26u : 0;
    Reply r = ask(d, c.cmd, value);
    // The error answer keeps the request's low 20 bits under 0xFFF; for example 0x0070000A answers
    // 0xFFF0000A with value 0.
    EXPECT_EQ(r.cmd, 0xFFF00000u | (c.cmd & 0xFFFFFu)) << c.what;
    EXPECT_EQ(r.value, 0u) << c.what;
  }
  // Defined commands answer first; erased words become unknown.
  d.defineCommand(0x00C00001, 7u);
  EXPECT_EQ(ask(d, 0x00C00001).value, 7u);
  d.eraseValue(0x00300004);
  EXPECT_EQ(ask(d, 0x00300004).cmd, 0xFFF00004u);
  d.setValue(0x00300004, 12);
  EXPECT_EQ(ask(d, 0x00300004).value, 12u);
  d.setValue(0x00C00002, 99);  // an extra word the catalogue does not know
  EXPECT_EQ(ask(d, 0x00C00002).value, 99u);
  EXPECT_EQ(d.value(0x00C00002), 99u);
}

TEST(DevsimDevice, NullAndMeasurementWords) {
  Device d;
  // The null word answers 0, 0 whatever value is sent, and is not journaled.
  Reply n = ask(d, 0, 5);
  EXPECT_EQ(n.cmd, 0u);
  EXPECT_EQ(n.value, 0u);
  // Group-0 words 3 and 4 echo their value and are journaled.
  EXPECT_EQ(ask(d, 0x00000003, 0x600).value, 0x600u);
  EXPECT_EQ(ask(d, 0x00000004, 8).value, 8u);
  auto j = d.journal();
  ASSERT_EQ(j.size(), 2u);  // the null request is no command
  EXPECT_EQ(j[0].cmd, 0x00000003u);
  EXPECT_EQ(j[1].what, "command");
}

TEST(DevsimDevice, SetFieldsFollowTheProgrammingSet) {
  Device d;
  d.setSetExists(3, true);
  // Selecting set 3 for programming makes 0x00100006 read 3 and sends set-field writes to set 3.
  ask(d, 0x00200006, 3);
  EXPECT_EQ(d.programmingSet(), 3);
  EXPECT_EQ(ask(d, 0x00100006).value, 3u);
  ask(d, 0x00400001, 1500);  // RpmDefault of set 3
  ask(d, 0x00830004, 2222);  // Control_X kind 3 item 1 of set 3
  // GonWheDir is a system field, so its value stays visible after set 0 is selected again.
  ask(d, 0x00400006, 1);     // GonWheDir: system
  ask(d, 0x00200006, 0);
  EXPECT_EQ(ask(d, 0x00300001).value, 0x80000000u);
  EXPECT_EQ(ask(d, 0x00730004).value, 2000u);  // factory value of set 0
  EXPECT_EQ(ask(d, 0x00300006).value, 1u);
  EXPECT_EQ(d.field("RpmDefault", 3), 1500u);
  EXPECT_EQ(d.field("Control_X[3][1]", 3), 2222u);
  // A set the device does not have is not selected; the answer echoes.
  Reply r = ask(d, 0x00200006, 9);
  EXPECT_EQ(r.value, 9u);
  EXPECT_EQ(d.programmingSet(), 0);
  // Set flags read 0 for an absent or out-of-range set and 1 for a present one.
  EXPECT_EQ(ask(d, 0x00100004, 9).value, 0u);
  EXPECT_EQ(ask(d, 0x00100004, 3).value, 1u);
  // readWord/writeWord address a set directly.
  EXPECT_TRUE(d.writeWord(0x00400001, 777, 5));
  EXPECT_EQ(d.readWord(0x00300001, 0, 5), 777u);
  EXPECT_EQ(d.readWord(0x00300001), 0x80000000u);
  EXPECT_FALSE(d.writeWord(0x00300001, 1));
}

TEST(DevsimDevice, SetCommandsNewDeleteSaveDefaultsAndCurrentSet) {
  Device d;
  ask(d, 0x00400001, 1200);                // set 0
  // 0x00200001 takes (from << 16) | to, so (0 << 16) | 4 copies set 0 into a new set 4.
  ask(d, 0x00200001, (0u << 16) | 4u);      // new set 4 from set 0
  EXPECT_TRUE(d.setExists(4));
  EXPECT_EQ(d.field("RpmDefault", 4), 1200u);
  ask(d, 0x00200001, (6u << 16) | 5u);      // from a set that does not exist: a fresh copy of nothing
  EXPECT_TRUE(d.setExists(5));
  EXPECT_EQ(d.field("RpmDefault", 5), 0x80000000u);
  // 0x00200002 deletes the given set; 0x00200004 restores factory values for one set.
  ask(d, 0x00200002, 4);
  EXPECT_FALSE(d.setExists(4));
  ask(d, 0x00200004, 0);  // factory values for set 0
  EXPECT_EQ(d.field("RpmDefault", 0), 0x80000000u);
  ask(d, 0x00200005, 5);
  EXPECT_EQ(d.currentSet(), 5);
  // The current set shows in the low nibble of status word 0.
  EXPECT_EQ(d.statusWords()[0] & 0x0Fu, 5u);
  EXPECT_EQ(d.saveCount(), 0u);
  // Both 0x00200003 writes here count as saves; only value 1 triggers a factory restore.
  ask(d, 0x00200003, 0);
  ask(d, 0x00200003, 2);
  EXPECT_EQ(d.saveCount(), 2u);
  EXPECT_EQ(d.factoryCount(), 0u);
}

TEST(DevsimDevice, FactoryRestoreKeepsIdentity) {
  Device d;
  d.setVersion("V1.6");
  d.setHwType(17);
  d.setSetMaxN(5);
  d.setField("Prod__Code[0]", 'Q');
  d.setField("Ip____Addr", 0x7F000001);
  d.setSetExists(2, true);
  ask(d, 0x00200008, 9);       // Tag
  ask(d, 0x00B10002, 4321);    // BalAlgPar[1][2]
  ask(d, 0x00400001, 1000);    // RpmDefault of set 0
  ask(d, 0x00F80000, 0x00030000u | 12u);
  // A factory restore resets Tag, balancing, set values and pin logic, and deletes set 2. It keeps
  // version, hardware type, SetMaxN, product code and IP address.
  ask(d, 0x00200003, 1);       // restore factory values
  EXPECT_EQ(d.factoryCount(), 1u);
  EXPECT_EQ(d.field("Tag"), 0u);
  EXPECT_EQ(d.field("BalAlgPar[1][2]"), 1u);
  EXPECT_EQ(d.field("RpmDefault", 0), 0x80000000u);
  EXPECT_EQ(d.field("24VIO_Log[11]"), 0u);
  EXPECT_FALSE(d.setExists(2));
  EXPECT_EQ(d.version(), "V1.6");
  EXPECT_EQ(d.hwType(), 17u);
  EXPECT_EQ(d.field("SetMaxN"), 5u);
  EXPECT_EQ(d.field("Prod__Code[0]"), static_cast<uint32_t>('Q'));
  EXPECT_EQ(d.field("Ip____Addr"), 0x7F000001u);
  // Own factory values.
  d.setField("Tag", 3);
  // captureFactory makes the current values the ones a later restoreFactory brings back.
  d.captureFactory();
  d.setField("Tag", 4);
  d.restoreFactory();
  EXPECT_EQ(d.field("Tag"), 3u);
}

TEST(DevsimDevice, PinsTypesStatesOutputsAndLogic) {
  Device d;
  EXPECT_EQ(ask(d, 0x00F00000).value, 25u);
  // Pin numbers in values are 1-based; type 1 is an input and type 2 an output.
  EXPECT_EQ(ask(d, 0x00F10000, 1).value, 1u);   // pin 0: input
  EXPECT_EQ(ask(d, 0x00F10000, 17).value, 2u);  // pin 16: output
  d.setField("Pin24VIn[3]", 1);
  // A state answer is 0x200 for on or 0x100 for off, ORed with the pin number, so pin 4 with
  // Pin24VIn[3] = 1 gives 0x204.
  EXPECT_EQ(ask(d, 0x00F20000, 4).value, 0x204u);
  EXPECT_EQ(ask(d, 0x00F20000, 5).value, 0x105u);
  // An output driven on and off reads back through 0x00F4.
  ask(d, 0x00F30000, 0x200u | 17u);
  EXPECT_EQ(ask(d, 0x00F40000, 17).value, 0x211u);
  EXPECT_EQ(d.outputs(), 1u << 16);
  ask(d, 0x00F30000, 0x100u | 17u);
  EXPECT_EQ(ask(d, 0x00F40000, 17).value, 0x111u);
  EXPECT_EQ(d.outputs(), 0u);
  // Logic: function in bits 16-23, pin number in the low byte.
  Reply w = ask(d, 0x00F80000, 0x00050000u | 12u);
  EXPECT_EQ(w.cmd, 0x00F80000u);
  EXPECT_EQ(ask(d, 0x00F70000, 12).value, 0x0005000Cu);
  EXPECT_EQ(d.field("24VIO_Log[11]"), 0x00050000u);
  // Pins the device does not have read as unused; a reported count above 25
  // is sent as set.
  d.setPinCount(40);
  EXPECT_EQ(ask(d, 0x00F00000).value, 40u);
  EXPECT_EQ(ask(d, 0x00F70000, 30).value, 30u);
  EXPECT_EQ(ask(d, 0x00F10000, 30).value, 0u);
  EXPECT_EQ(ask(d, 0x00F20000, 30).value, 0x11Eu);
  EXPECT_EQ(ask(d, 0x00F20000, 0).cmd, 0x00F20000u);
  // Console (echo) mode.
  EXPECT_FALSE(d.echoMode());
  // 0x00F10001 is answered normally and switches echo mode on.
  EXPECT_EQ(ask(d, 0x00F10001).cmd, 0x00F10001u);
  EXPECT_TRUE(d.echoMode());
}

TEST(DevsimDevice, AlarmAndWarningClearsTakeAMask) {
  Device d;
  d.setField("Alarms", 0x0F);
  d.setField("Warnings", 0x30);
  EXPECT_EQ(ask(d, 0x00300008).value, 0x0Fu);
  // The clear word takes a mask and echoes it; 0x0F with 0x05 cleared leaves 0x0A, and all ones
  // clears every warning.
  EXPECT_EQ(ask(d, 0x00400008, 0x05).value, 0x05u);
  EXPECT_EQ(ask(d, 0x00300008).value, 0x0Au);
  ask(d, 0x00400009, 0xFFFFFFFF);
  EXPECT_EQ(ask(d, 0x00300009).value, 0u);
}

// ---------------------------------------------------------------------------

TEST(DevsimCycles, AcceptedStartPollsThroughItsStatesUntilStopped) {
  Device d;
  // The pair holds the start answer (0 accepts) and the states that successive polls return.
  d.setCycle(6, {0, {1, 2, 2, 3}});
  EXPECT_EQ(ask(d, 0x00920006).value, 0u);  // not running
  EXPECT_EQ(ask(d, 0x00910006, 0).value, 0u);
  EXPECT_EQ(d.runningCycle(), 6u);
  EXPECT_EQ(ask(d, 0x00920000).value, 6u);
  std::vector<uint32_t> seen;
  for (int i = 0; i < 6; ++i) seen.push_back(ask(d, 0x00920006).value);
  // States advance one per poll of the running step, and the last state repeats until the cycle is
  // stopped.
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 2, 3, 3, 3}));
  // Polling any other step answers 0.
  EXPECT_EQ(ask(d, 0x00920004).value, 0u);  // another step
  // The stop echoes its value and clears the running cycle; a later start replays the states from
  // the first.
  EXPECT_EQ(ask(d, 0x00900006, 7).value, 7u);
  EXPECT_EQ(d.runningCycle(), 0u);
  EXPECT_EQ(ask(d, 0x00920006).value, 0u);
  // A second start begins the states again.
  ask(d, 0x00910006);
  EXPECT_EQ(ask(d, 0x00920006).value, 1u);
}

TEST(DevsimCycles, RefusedStartEndCodesAndMotor) {
  Device d;
  // A nonzero start answer refuses the cycle, so nothing runs and the step reads 0.
  d.setCycle(4, {2, {1, 2}});
  EXPECT_EQ(ask(d, 0x00910004).value, 2u);
  EXPECT_EQ(d.runningCycle(), 0u);
  EXPECT_EQ(ask(d, 0x00920004).value, 0u);
  // Step 9 cannot be given a cycle; its start still answers 3.
  EXPECT_FALSE(d.setCycle(9, {}));
  EXPECT_EQ(ask(d, 0x00910009).value, 3u);  // trial step 9, pair 1
  d.setCycleEndCode(5);
  EXPECT_EQ(ask(d, 0x0095000A).value, 5u);
  // Motor command: speeds per motor; the status shows them.
  EXPECT_EQ(ask(d, 0x00910000, 0x0000817Fu).value, 0u);  // motor 1 +127, motor 2 -127
  EXPECT_EQ(d.motorWord(), 0x0000817Fu);
  EXPECT_EQ((d.statusWords()[0] >> 16) & 0x03u, 3u);
  EXPECT_EQ((d.statusWords()[0] >> 20) & 0x07u, 4u);
  ask(d, 0x00910000, 0);
  EXPECT_EQ((d.statusWords()[0] >> 16) & 0xFFu, 0u);
  d.setMotorResult(1);
  // After setMotorResult(1) the motor command answers 1 and its word is not taken.
  EXPECT_EQ(ask(d, 0x00910000, 0x10).value, 1u);
  EXPECT_EQ(d.motorWord(), 0u);  // refused: not taken
  // Stop of everything (step 0).
  ask(d, 0x00910002);
  ask(d, 0x00900000);
  EXPECT_EQ(d.runningCycle(), 0u);
}

TEST(DevsimCycles, TrialResultsReferencesAndZeroing) {
  Device d;
  // Each trial result reads 0x80000000 until it is set; 0x0092000B to 0x00920011 are trial 2's
  // seven values.
  EXPECT_EQ(ask(d, 0x0092000B).value, 0x80000000u);  // trial 2 not done
  d.setTrialResult(2, {3000, 11, 22, 33000, 44000, 55000, 66000});
  EXPECT_EQ(ask(d, 0x0092000B).value, 3000u);
  EXPECT_EQ(ask(d, 0x0092000C).value, 11u);
  EXPECT_EQ(ask(d, 0x0092000D).value, 22u);
  EXPECT_EQ(ask(d, 0x0092000E).value, 33000u);
  EXPECT_EQ(ask(d, 0x0092000F).value, 44000u);
  EXPECT_EQ(ask(d, 0x00920010).value, 55000u);
  EXPECT_EQ(ask(d, 0x00920011).value, 66000u);
  EXPECT_FALSE(d.setTrialResult(6, {}));
  d.setField("WB2WeRefGoniom", 123);
  EXPECT_EQ(ask(d, 0x00900013).value, 123u);
  EXPECT_EQ(ask(d, 0x00930015, 77).value, 77u);  // store trial step 3
  // Gap zeroing of the programming set.
  d.setAeZeroValue(4321);
  EXPECT_EQ(ask(d, 0x00920012).value, 0x80000000u);
  EXPECT_EQ(ask(d, 0x00910012).value, 0u);
  EXPECT_EQ(ask(d, 0x00920012).value, 4321u);
  EXPECT_EQ(d.field("AeGZeroStat", 0), 4321u);
  ask(d, 0x00900012);
  EXPECT_EQ(ask(d, 0x00920012).value, 0x80000000u);
}

TEST(DevsimCycles, WeightSelectionAnglesPerSetAndCurrentTable) {
  Device d;
  d.setSetExists(2, true);
  // Set 2: select with value 3, write the four angles, end.
  ask(d, 0x00900016, 3);
  ask(d, 0x00900017, 1000);  // first angle, pair 0
  ask(d, 0x00910017, 1100);  // first angle, pair 1
  ask(d, 0x00900018, 2000);  // second angle, pair 0
  ask(d, 0x00910018, 2100);
  ask(d, 0x00900019, 3);
  EXPECT_EQ(d.field("WB2We_Data__Tr[23][1]", 2), 1100u);
  EXPECT_EQ(d.field("WB2We_Data__Tr[24][0]", 2), 2000u);
  EXPECT_EQ(d.field("WB2We_Data__Tr[23][0]", 0), 0u);  // set 0 untouched
  // Weight reads take the same 1-based set value; a value beyond the sets, such as 20, answers the
  // error word.
  EXPECT_EQ(ask(d, 0x0091001A, 3).value, 1100u);
  EXPECT_EQ(ask(d, 0x0090001B, 3).value, 2000u);
  EXPECT_EQ(ask(d, 0x0090001A, 20).cmd, 0xFFF0001Au);
  // Without a selection the writes go to the programming set.
  ask(d, 0x00900017, 5);
  EXPECT_EQ(d.field("WB2We_Data__Tr[23][0]", 0), 5u);
  // The current table: 0x0090001E..21 write, 0x1C/0x1D and the trial words read,
  // and 0x1A/0x1B with value -1.
  ask(d, 0x0090001E, 0xFFFFFFFF);
  ask(d, 0x0090001F, 90000);
  ask(d, 0x00910020, 270000);
  ask(d, 0x00900021, 0xFFFFFFFF);
  EXPECT_EQ(ask(d, 0x0090001C, 0xFFFFFFFF).value, 90000u);
  EXPECT_EQ(ask(d, 0x0090000E).value, 90000u);
  EXPECT_EQ(ask(d, 0x0091001D, 0xFFFFFFFF).value, 270000u);
  EXPECT_EQ(ask(d, 0x0091001B, 0xFFFFFFFF).value, 270000u);
  // 0x00900016 with -1 makes 0x17/0x18 write the current table.
  ask(d, 0x00900016, 0xFFFFFFFF);
  ask(d, 0x00910017, 45000);
  EXPECT_EQ(d.field("WB2WeRefAnglTr[0][1]"), 45000u);
}

// ---------------------------------------------------------------------------

TEST(DevsimStatus, WordZeroFollowsTheDevice) {
  Device d;
  auto w0 = [&] { return word(askFull(d, kHeadStatus), 0); };
  // Bits 4-7 of word 0 hold the device state, which the mode writes set to 12 (manual) or 3
  // (automatic); the low nibble is the current set.
  EXPECT_EQ(w0(), 12u << 4);  // manual mode, set 0
  ask(d, 0x00200000, 0);      // automatic mode
  EXPECT_EQ((w0() >> 4) & 0x0Fu, 3u);
  EXPECT_TRUE(d.automaticMode());
  ask(d, 0x00200000, 1);      // manual mode
  EXPECT_EQ((w0() >> 4) & 0x0Fu, 12u);
  d.setStateByte(0x80);
  d.setDeviceState(8);
  d.setSetExists(2, true);
  ask(d, 0x00200005, 2);
  // State byte 0x80 sits in the top byte, device state 8 in bits 4-7 and set 2 in the low nibble.
  EXPECT_EQ(w0(), 0x80000082u);
  // Setting word 0 sets its parts.
  d.setStatusWord(0, 0x7F0312C1u);
  EXPECT_EQ(d.currentSet(), 1);
  EXPECT_EQ(d.deviceState(), 12u);
  EXPECT_EQ(w0(), 0x7F0312C1u);
}

TEST(DevsimStatus, MeasuredItemsAndTheFlagWord) {
  struct Case {
    unsigned item;
    uint32_t flag;
    std::size_t statusWord;
  };
  const Case cases[] = {{4, 0x10, 11}, {6, 0x40, 11}, {7, 0x80, 11}, {9, 0x200, 11},
                        {5, 0x20, 13}, {8, 0x100, 13}, {10, 0x400, 13}};
  // setMeasured sets flag bit 1 << item in word 2 and puts its two values in that item's status
  // words.
  for (const auto& c : cases) {
    Device d;
    ASSERT_TRUE(d.setMeasured(c.item, 0x12, 4567));
    auto a = askFull(d, kHeadStatus);
    EXPECT_EQ(word(a, 2), c.flag) << c.item;
    EXPECT_EQ(word(a, c.statusWord), 0x12u) << c.item;
    EXPECT_EQ(word(a, c.statusWord + 1), 4567u) << c.item;
  }
  Device d;
  d.setMeasured(4, 1, 10);
  d.setMeasured(10, 2, 20);
  // Items 4, 6, 7 and 9 share words 11-12, and items 5, 8 and 10 share 13-14; the latest item
  // replaces the earlier one.
  d.setMeasured(7, 3, 30);  // replaces item 4 in words 11-12
  auto a = askFull(d, kHeadStatus);
  EXPECT_EQ(word(a, 2), 0x80u | 0x400u);
  EXPECT_EQ(word(a, 12), 30u);
  EXPECT_EQ(word(a, 14), 20u);
  d.setMeasured(0, 0x02, 1500000);
  a = askFull(d, kHeadStatus);
  EXPECT_EQ(word(a, 3), 0x02u);
  EXPECT_EQ(word(a, 4), 1500000u);
  // Item 11 is refused; setFlagWord overrides word 2 directly.
  EXPECT_FALSE(d.setMeasured(11, 0, 0));
  d.setFlagWord(0x10 | 0x40);
  EXPECT_EQ(word(askFull(d, kHeadStatus), 2), 0x50u);
}

TEST(DevsimStatus, SpectrumBandsAndStreamingScope) {
  Device d;
  std::array<uint16_t, Device::kSpectrumValues> band{};
  band[5] = 0xBEEF;
  d.setSpectrum(2, band);
  // Spectrum values are 16-bit, so index 5 sits at data byte 10, and only the set band changes.
  EXPECT_EQ(getU16(&askFull(d, kHeadSpectrum2).data[10]), 0xBEEF);
  EXPECT_NE(getU16(&askFull(d, kHeadSpectrum0).data[10]), 0xBEEF);
  std::vector<Device::ScopePair> pairs;
  for (uint32_t i = 0; i < 100; ++i) pairs.emplace_back(i, 5000 + i);
  // Each 0x5355 answer carries at most 64 pairs. Word 0 holds the count shifted left by 16 and
  // word 1 the index of the first pair sent, so 100 queued pairs go out as 64, then 36, then 0.
  d.queueScope(3, pairs);
  auto a = askFull(d, 0x5355);
  EXPECT_EQ(word(a, 0), 64u << 16);
  EXPECT_EQ(word(a, 1), 0u);
  EXPECT_EQ(word(a, 128), 5063u);
  EXPECT_EQ(d.scopeQueued(3), 36u);
  a = askFull(d, 0x5355);
  EXPECT_EQ(word(a, 0), 36u << 16);
  EXPECT_EQ(word(a, 1), 64u);
  EXPECT_EQ(word(askFull(d, 0x5355), 0), 0u);
  // Back to a fixed ring, with a count above what fits.
  d.setScope(3, 1000, pairs);
  a = askFull(d, 0x5355);
  EXPECT_EQ(word(a, 0), 1000u << 16);
  EXPECT_EQ(word(a, 128), 5063u);
  EXPECT_EQ(word(askFull(d, 0x5355), 0), 1000u << 16);
}

TEST(DevsimDevice, JournalHasWritesAndCommandsNotReads) {
  Device d;
  ask(d, 0x00300001);
  ask(d, 0x00400001, 5);
  // Each repeated write is journaled again; plain reads are never journaled.
  ask(d, 0x00400001, 5);  // a repeat shows again
  ask(d, 0x00200003, 0);
  ask(d, 0x00910003);
  // The unknown word is journaled as an error after the save command and the cycle start.
  ask(d, 0x00C00000);
  auto j = d.journal();
  ASSERT_EQ(j.size(), 5u);
  EXPECT_EQ(j[0].cmd, 0x00400001u);
  EXPECT_EQ(j[0].what, "write");
  EXPECT_EQ(j[1].value, 5u);
  EXPECT_EQ(j[2].what, "command");
  EXPECT_EQ(j[3].what, "cycle");
  EXPECT_EQ(j[4].what, "error");
  d.clearJournal();
  EXPECT_TRUE(d.journal().empty());
}

// ---------------------------------------------------------------------------

TEST(DevsimStoreFile, JsonRoundTripKeepsEveryField) {
  Device a;
  markEverything(a);
  a.setVersion("V1.4");
  a.setSetExists(5, true);
  Device b;
  std::string err;
  // Loading the JSON into a fresh device and saving it again must give identical text.
  ASSERT_TRUE(b.fromJson(a.toJson(), &err)) << err;
  EXPECT_EQ(b.toJson(), a.toJson());
  EXPECT_EQ(b.field("Control_X[9][0]", 5), a.field("Control_X[9][0]", 5));
  // Through a file.
  std::string path = t4kvrtest::tempDir() + "/store.json";
  ASSERT_TRUE(a.saveFile(path, &err)) << err;
  Device c;
  ASSERT_TRUE(c.loadFile(path, &err)) << err;
  EXPECT_EQ(c.version(), "V1.4");
  EXPECT_TRUE(c.setExists(5));
}

TEST(DevsimStoreFile, PartialFilesAndRefusals) {
  Device d;
  std::string err;
  // Numbers may be given as hex strings, and -1 stands for 0xFFFFFFFF. Sets missing from the file
  // keep their factory values.
  ASSERT_TRUE(d.fromJson(R"({"system": {"Tag": "0x11", "HwTypePort": 17},
                             "sets": [{}, {"RpmDefault": 1234, "AGonWheDir": -1}]})",
                         &err))
      << err;
  EXPECT_EQ(d.field("Tag"), 0x11u);
  EXPECT_EQ(d.hwType(), 17u);
  EXPECT_EQ(d.field("RpmDefault", 1), 1234u);
  EXPECT_EQ(d.field("AGonWheDir", 1), 0xFFFFFFFFu);
  EXPECT_EQ(d.field("RpmDefault", 0), 0x80000000u);
  // Each text is refused: an unknown field, a set field under system, a system field in sets, a
  // value above 32 bits, a fraction, an unknown top key, too many sets, truncated text, or a top
  // level that is not an object.
  const char* bad[] = {
      R"({"system": {"Bogus": 1}})",
      R"({"system": {"RpmDefault": 1}})",
      R"({"sets": [{"Tag": 1}]})",
      R"({"system": {"Tag": 4294967296}})",
      R"({"system": {"Tag": 1.5}})",
      R"({"system": {"Tag": 1}, "extra": 2})",
      R"({"sets": [{},{},{},{},{},{},{},{},{}]})",
      R"({"system": {"Tag": 1})",
      R"([1, 2])",
  };
  for (const char* text : bad) {
    std::string why;
    EXPECT_FALSE(d.fromJson(text, &why)) << text;
    EXPECT_FALSE(why.empty()) << text;
  }
  // A refused file changes nothing, even where its start was good.
  std::string why;
  // A refusal changes nothing, so the good Tag value earlier in the same text is not applied.
  EXPECT_FALSE(d.fromJson(R"({"system": {"Tag": 5, "Bogus": 1}})", &why));
  EXPECT_EQ(d.field("Tag"), 0x11u);
  EXPECT_FALSE(d.loadFile(t4kvrtest::tempDir() + "/missing.json", &why));
}

TEST(DevsimStoreFile, SaveCommandWritesTheStoreFile) {
  std::string path = t4kvrtest::tempDir() + "/nv.json";
  Device d;
  d.setSaveFile(path);
  // A write alone does not create the store file; only the save command writes it.
  ask(d, 0x00400001, 2500);
  std::ifstream none(path);
  EXPECT_FALSE(none.good());  // nothing before a save
  ask(d, 0x00200003, 0);
  Device again;
  std::string err;
  ASSERT_TRUE(again.loadFile(path, &err)) << err;
  EXPECT_EQ(again.field("RpmDefault", 0), 2500u);
}

TEST(DevsimJson, ParserTable) {
  struct Case {
    const char* text;
    bool ok;
  };
  const Case cases[] = {
      {"{}", true},      {"[]", true},          {" {\"a\": [1, -2, \"x\\u0041\"]} ", true},
      {"{\"a\":}", false}, {"[1,]", false},     {"{\"a\" 1}", false},
      {"\"open", false},  {"1 2", false},       {"tru", false},
      {"{\"a\":1e3}", false},
      {"", false},
  };
  for (const auto& c : cases) {
    JsonValue v;
    std::string err;
    EXPECT_EQ(parseJson(c.text, v, &err), c.ok) << c.text << " " << err;
  }
  JsonValue deep;
  // Nesting 100 levels deep is refused while 20 levels are accepted.
  EXPECT_FALSE(parseJson(std::string(100, '[') + "1" + std::string(100, ']'), deep));
  EXPECT_TRUE(parseJson(std::string(20, '[') + "1" + std::string(20, ']'), deep));
  JsonValue v;
  // jsonToU32 accepts -1 and the hex string "0xFFFFFFFF" alike, and refuses other strings.
  ASSERT_TRUE(parseJson("{\"n\": -1, \"h\": \"0xFFFFFFFF\", \"s\": \"x\\u0041\"}", v));
  uint32_t u = 0;
  ASSERT_TRUE(jsonToU32(*v.member("n"), u));
  EXPECT_EQ(u, 0xFFFFFFFFu);
  ASSERT_TRUE(jsonToU32(*v.member("h"), u));
  EXPECT_EQ(u, 0xFFFFFFFFu);
  EXPECT_EQ(v.member("s")->text, "xA");
  EXPECT_FALSE(jsonToU32(*v.member("s"), u));
  EXPECT_EQ(v.member("missing"), nullptr);
}

}  // namespace

/*
 * Answers the simulator's requests from fixed in-memory tables and provides the helpers that build
 * and classify command words. `word()` packs a group, channel and parameter into a command word,
 * and `readPartner()` maps a write word to the read word it updates. A `BasicDeviceModel` starts
 * from the three default tables plus a block, a spectrum and scope rings. `answer()` resolves the
 * command word, then `fillData()` adds the data part chosen by the request head. Every public
 * member locks `mutex_`, so the setters may run on another thread than the one answering.
 */
#include "devsimbasicmodel.h"

#include <algorithm>

namespace devsim {

namespace {

// Group occupies bits 20 and up, channel bits 16..19 and param bits 0..15; for example word(0x00F,
// 5, 0) is 0x00F50000 and word(0x003, 0, 0x0001) is 0x00030001.
constexpr uint32_t word(uint32_t group, uint32_t channel, uint32_t param) {
  return (group << 20) | (channel << 16) | param;
}

// Packs the first four characters big-endian, s[0] in the top byte; s must have at least four
// characters.
uint32_t chars4(const char* s) {
  return (static_cast<uint32_t>(static_cast<unsigned char>(s[0])) << 24) |
         (static_cast<uint32_t>(static_cast<unsigned char>(s[1])) << 16) |
         (static_cast<uint32_t>(static_cast<unsigned char>(s[2])) << 8) |
         static_cast<uint32_t>(static_cast<unsigned char>(s[3]));
}

}  // namespace

// Keeps the low 20 bits (channel and parameter) of the refused word under the 0xFFF prefix:
// 0x00300005 gives 0xFFF00005.
uint32_t errorWord(uint32_t cmd) { return 0xFFF00000u | (cmd & 0x000FFFFFu); }

// Returns 0 when the word is no known write word, which answer() takes as "no partner". Words with
// a nonzero top nibble are refused first, so the 8-bit group below is bits 20..27 and clearing
// 0x0FF00000 replaces exactly that group.
uint32_t readPartner(uint32_t writeCmd) {
  if ((writeCmd & 0xF0000000u) != 0) return 0;
  const uint32_t group = (writeCmd >> 20) & 0xFFu;
  const uint32_t channel = (writeCmd >> 16) & 0x0Fu;
  switch (group) {
    case 0x02:
    case 0x04:
    case 0x08:
      // The read word is one group below the write word: 0x00200005 gives 0x00100005, 0x00800003
      // gives 0x00700003.
      return (writeCmd & ~0x0FF00000u) | ((group - 1) << 20);
    case 0x0B:
      return (writeCmd & ~0x0FF00000u) | (0x0Au << 20);
    case 0x0F:
      // The 24 V I/O words tell read from write by the channel nibble:
      // 0x00F5 / 0x00F6 function configuration, 0x00F7 / 0x00F8 pin logic.
      if (channel == 0x6 || channel == 0x8) return (writeCmd & ~0x000F0000u) | ((channel - 1) << 16);
      return 0;
    default:
      return 0;
  }
}

std::map<uint32_t, uint32_t> BasicDeviceModel::defaultStore() {
  std::map<uint32_t, uint32_t> s;
  // System (group 0x001).
  s[word(0x001, 0, 0x0000)] = 1;  // hardware type 1, port 0
  s[word(0x001, 0, 0x0001)] = chars4("V1.5");
  s[word(0x001, 0, 0x0002)] = 0;
  s[word(0x001, 0, 0x0003)] = 8;  // number of parameter sets
  s[word(0x001, 0, 0x0004)] = 1;  // set flags: every set exists
  for (uint32_t p = 0x0005; p <= 0x0008; ++p) s[word(0x001, 0, p)] = 0;
  const char product[] = "DEVSIM00001";
  // Characters 0..10 go to channels 0..10 of parameter 0x000A, so channel i reads back character
  // i.
  for (uint32_t i = 0; i <= 10; ++i) s[word(0x001, i, 0x000A)] = static_cast<unsigned char>(product[i]);
  const char serial[] = "0000000001";
  for (uint32_t i = 0; i <= 9; ++i) s[word(0x001, i, 0x000B)] = static_cast<unsigned char>(serial[i]);
  for (uint32_t k = 0; k <= 5; ++k) s[word(0x001, k, 0x000C)] = 0;
  // Parameters (group 0x003).
  for (uint32_t p : {0x0u, 0x1u, 0x4u, 0x5u, 0x6u, 0x7u, 0x8u, 0x9u, 0xAu, 0xBu, 0xCu, 0xDu, 0xEu})
    s[word(0x003, 0, p)] = 0;
  // Set after the loop above, which first wrote 0 to the same word.
  s[word(0x003, 0, 0x0001)] = 1000;  // default speed
  // Per measurement kind (group 0x007): unit, filters, control items, logic
  // outputs, acoustic-emission settings.
  for (uint32_t k = 0; k <= 10; ++k)
    for (uint32_t p = 0; p <= 9; ++p) s[word(0x007, k, p)] = 0;
  // Balancing algorithm rows (group 0x00A).
  for (uint32_t row = 0; row <= 2; ++row)
    for (uint32_t item = 0; item <= 4; ++item) s[word(0x00A, row, item)] = 0;
  // 24 V I/O.
  s[word(0x00F, 0, 0)] = 25;  // number of pins
  s[word(0x00F, 1, 0)] = 0;   // pin type
  s[word(0x00F, 2, 0)] = 0;   // pin state
  s[word(0x00F, 4, 0)] = 0;   // pin state (second kind)
  s[word(0x00F, 5, 0)] = 0;   // I/O function configuration
  s[word(0x00F, 7, 0)] = 0;   // pin logic
  return s;
}

std::map<uint32_t, std::optional<uint32_t>> BasicDeviceModel::defaultCommands() {
  std::map<uint32_t, std::optional<uint32_t>> c;
  const std::optional<uint32_t> echo;
  c[0x00000003] = echo;  // clear measurement buffer
  c[0x00000004] = echo;  // decimation
  // Automatic mode, new set, delete set, save / factory data, set defaults:
  // plain commands, though their words pair with system reads.
  for (uint32_t p = 0; p <= 4; ++p) c[word(0x002, 0, p)] = echo;
  c[word(0x004, 0, 0x0008)] = echo;  // clear alarms (mask)
  c[word(0x004, 0, 0x0009)] = echo;  // clear warnings (mask)
  c[word(0x00F, 3, 0)] = echo;       // set output
  for (uint32_t p = 0; p <= 8; ++p) {
    // A value here is the fixed answer; an empty optional (echo) makes answer() return the
    // request's own value.
    c[word(0x009, 1, p)] = 0u;  // cycle start: accepted
    c[word(0x009, 0, p)] = echo;  // cycle stop / clear
    c[word(0x009, 2, p)] = 0u;  // cycle state
  }
  return c;
}

std::array<uint32_t, BasicDeviceModel::kStatusWords> BasicDeviceModel::defaultStatusWords() {
  // Words 0..2 stay 0 from value initialisation; the loop fills words 3..10 as four status/value
  // pairs.
  std::array<uint32_t, kStatusWords> w{};
  for (std::size_t i = 0; i < 4; ++i) {
    w[3 + 2 * i] = 0;                                   // item status
    // Item values are 1000, 2000, 3000 and 4000 for items 0..3.
    w[4 + 2 * i] = static_cast<uint32_t>((i + 1) * 1000);  // item value (x1000)
  }
  w[11] = 0;
  w[12] = 0x80000000u;
  w[13] = 0;
  w[14] = 0x80000000u;
  return w;
}

std::vector<BasicDeviceModel::ScopePair> BasicDeviceModel::defaultScopePairs(unsigned ring) {
  std::vector<ScopePair> pairs;
  // Ring n gets pairs (i, n*1000 + i): ring 2 has (0,2000), (1,2001), (2,2002) and (3,2003).
  for (uint32_t i = 0; i < 4; ++i) pairs.emplace_back(i, ring * 1000u + i);
  return pairs;
}

// Word 0 carries the count in its upper 16 bits, and pair i fills words 2i+1 and 2i+2. At most
// kScopeMaxPairs pairs are written, and the number written is returned. The count is written as
// given, even when it differs from the pairs written.
std::size_t BasicDeviceModel::writeScope(AnswerContent& out, uint32_t count, const std::vector<ScopePair>& pairs) {
  out.setWord(0, count << 16);
  const std::size_t n = std::min<std::size_t>(pairs.size(), kScopeMaxPairs);
  for (std::size_t i = 0; i < n; ++i) {
    out.setWord(2 * i + 1, pairs[i].first);
    out.setWord(2 * i + 2, pairs[i].second);
  }
  return n;
}

BasicDeviceModel::BasicDeviceModel()
    : store_(defaultStore()), commands_(defaultCommands()), status_(defaultStatusWords()) {
  for (std::size_t i = 0; i < kBlockWords; ++i) block_[i] = static_cast<uint32_t>(i);
  for (std::size_t i = 0; i < kSpectrumValues; ++i) spectrum_[i] = static_cast<uint16_t>(4 * i);
  for (unsigned n = 0; n < kScopeRings; ++n) {
    scopes_[n].count = 4;
    scopes_[n].pairs = defaultScopePairs(n);
  }
}

// Resolution order: word 0 answers {0,0}; a defined command answers with its fixed value or an
// echo; a stored read returns its value. A write whose read partner is stored writes the request
// value there and echoes it. Anything else gets the error word with value 0. The data part is
// filled in every case, and the result is always true.
bool BasicDeviceModel::answer(const Request& request, AnswerContent& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  const uint32_t cmd = request.cmd;
  if (cmd == 0) {
    out.cmd = 0;
    out.value = 0;
  } else if (auto c = commands_.find(cmd); c != commands_.end()) {
    out.cmd = cmd;
    out.value = c->second ? *c->second : request.value;
  } else if (auto r = store_.find(cmd); r != store_.end()) {
    out.cmd = cmd;
    out.value = r->second;
  } else if (uint32_t partner = readPartner(cmd); partner != 0 && store_.count(partner) != 0) {
    store_[partner] = request.value;
    out.cmd = cmd;
    out.value = request.value;
  } else {
    out.cmd = errorWord(cmd);
    out.value = 0;
  }
  fillData(request.head, out);
  return true;
}

// Fills only the data part, leaving out.cmd and out.value as they are.
void BasicDeviceModel::fillAnswerData(const Request& request, AnswerContent& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  fillData(request.head, out);
}

// Reads the arrays without locking, so every caller must already hold mutex_. A head of unknown
// kind leaves the data part untouched.
void BasicDeviceModel::fillData(uint16_t head, AnswerContent& out) const {
  switch (headKind(head)) {
    case HeadKind::Status:
      for (std::size_t i = 0; i < kStatusWords; ++i) out.setWord(i, status_[i]);
      break;
    case HeadKind::Block:
      for (std::size_t i = 0; i < kBlockWords; ++i) out.setWord(i, block_[i]);
      break;
    case HeadKind::Spectrum:
      for (std::size_t i = 0; i < kSpectrumValues; ++i) out.setHalf(i, spectrum_[i]);
      break;
    case HeadKind::Scope: {
      // scopeRing(head) is used as an index unchecked, so it must stay below kScopeRings.
      const Scope& sc = scopes_[static_cast<std::size_t>(scopeRing(head))];
      writeScope(out, sc.count, sc.pairs);
      break;
    }
    case HeadKind::Unknown:
      break;
  }
}

// Creates the read word when absent, which also enables write-through to it via its write partner.
void BasicDeviceModel::setValue(uint32_t readCmd, uint32_t v) {
  std::lock_guard<std::mutex> lock(mutex_);
  store_[readCmd] = v;
}

std::optional<uint32_t> BasicDeviceModel::value(uint32_t readCmd) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = store_.find(readCmd);
  if (it == store_.end()) return std::nullopt;
  return it->second;
}

void BasicDeviceModel::eraseValue(uint32_t readCmd) {
  std::lock_guard<std::mutex> lock(mutex_);
  store_.erase(readCmd);
}

void BasicDeviceModel::defineCommand(uint32_t cmd, std::optional<uint32_t> answerValue) {
  std::lock_guard<std::mutex> lock(mutex_);
  commands_[cmd] = answerValue;
}

void BasicDeviceModel::eraseCommand(uint32_t cmd) {
  std::lock_guard<std::mutex> lock(mutex_);
  commands_.erase(cmd);
}

void BasicDeviceModel::clearCommands() {
  std::lock_guard<std::mutex> lock(mutex_);
  commands_.clear();
}

bool BasicDeviceModel::commandAnswer(uint32_t cmd, uint32_t requestValue, uint32_t& answerValue) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto c = commands_.find(cmd);
  if (c == commands_.end()) return false;
  answerValue = c->second ? *c->second : requestValue;
  return true;
}

std::array<uint32_t, BasicDeviceModel::kBlockWords> BasicDeviceModel::block() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return block_;
}

void BasicDeviceModel::setStatusWords(const std::array<uint32_t, kStatusWords>& words) {
  std::lock_guard<std::mutex> lock(mutex_);
  status_ = words;
}

// An index at or above kStatusWords is ignored silently.
void BasicDeviceModel::setStatusWord(std::size_t i, uint32_t v) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (i < kStatusWords) status_[i] = v;
}

std::array<uint32_t, BasicDeviceModel::kStatusWords> BasicDeviceModel::statusWords() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return status_;
}

void BasicDeviceModel::setBlock(const std::array<uint32_t, kBlockWords>& words) {
  std::lock_guard<std::mutex> lock(mutex_);
  block_ = words;
}

void BasicDeviceModel::setSpectrum(const std::array<uint16_t, kSpectrumValues>& values) {
  std::lock_guard<std::mutex> lock(mutex_);
  spectrum_ = values;
}

void BasicDeviceModel::setScope(unsigned ring, uint16_t count, const std::vector<ScopePair>& pairs) {
  // An unknown ring is ignored before the lock is taken; extra pairs beyond kScopeMaxPairs are
  // dropped.
  if (ring >= kScopeRings) return;
  std::lock_guard<std::mutex> lock(mutex_);
  scopes_[ring].count = count;
  scopes_[ring].pairs.assign(pairs.begin(), pairs.begin() + std::min<std::size_t>(pairs.size(), kScopeMaxPairs));
}

}  // namespace devsim

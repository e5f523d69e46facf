#pragma once
// A small device with a fixed word store.
//
// Every request is answered with its own command word:
// - the null request (command word 0) gets {0, 0};
// - a command word (see defineCommand) gets its fixed answer value or the
//   request's value echoed;
// - a read word known to the store gets the stored value;
// - a write word whose read partner is known stores the value and echoes it
//   (write groups 0x002, 0x004, 0x008, 0x00B pair with the read groups
//   0x001, 0x003, 0x007, 0x00A on the same channel and parameter; in the I/O
//   group 0x00F the channels 6 and 8 write what 5 and 7 read);
// - any other word gets the error word 0xFFF00000 | (command word & 0xFFFFF)
//   with value 0.
// Data areas are fixed and settable: 15 status words, a 1 KB block of 256
// words, 256 spectrum values, and per scope ring an entry count and pairs.
// All members are thread-safe. The word-level members are virtual: the
// whole device (Device, devsimdevice.h) derives from this class and answers
// them itself, so code that holds the simulator's model as a
// BasicDeviceModel& keeps working with it.
#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "devsimmodel.h"

namespace devsim {

// Error word for a command word the device does not know.
uint32_t errorWord(uint32_t cmd);
// Read word paired with a write word (same channel and parameter); 0 when the
// word is not in a write group.
uint32_t readPartner(uint32_t writeCmd);

class BasicDeviceModel : public DeviceModel {
 public:
  static constexpr std::size_t kStatusWords = 15;
  static constexpr std::size_t kBlockWords = 256;
  static constexpr std::size_t kSpectrumValues = 256;
  using ScopePair = std::pair<uint32_t, uint32_t>;

  // Starts with the default store (defaultStore()), default commands and
  // default data areas.
  BasicDeviceModel();

  bool answer(const Request& request, AnswerContent& out) override;
  void fillAnswerData(const Request& request, AnswerContent& out) override;

  // Word store (keyed by read word).
  virtual void setValue(uint32_t readCmd, uint32_t value);
  virtual std::optional<uint32_t> value(uint32_t readCmd) const;
  virtual void eraseValue(uint32_t readCmd);
  // Command words: answered with `answerValue`, or with the request's value
  // when it is not given. They take precedence over the store.
  virtual void defineCommand(uint32_t cmd, std::optional<uint32_t> answerValue = std::nullopt);
  virtual void eraseCommand(uint32_t cmd);

  virtual void setStatusWords(const std::array<uint32_t, kStatusWords>& words);
  virtual void setStatusWord(std::size_t i, uint32_t v);
  virtual std::array<uint32_t, kStatusWords> statusWords() const;
  virtual void setBlock(const std::array<uint32_t, kBlockWords>& words);
  virtual void setSpectrum(const std::array<uint16_t, kSpectrumValues>& values);
  // Entry count sent in data word 0 (bits 16-31) and the pairs behind it; at
  // most 64 pairs fit, the rest is cut. The count is sent as given, so a
  // count above what the answer holds can be tried too.
  virtual void setScope(unsigned ring, uint16_t count, const std::vector<ScopePair>& pairs);

  // The words the store starts with: system reads (version "V1.5",
  // hardware type 1, 8 sets, set flags, tag, network), parameter reads, the
  // unit/filter/control reads per measurement kind, the balancing-algorithm
  // rows, the I/O configuration and pin count.
  static std::map<uint32_t, uint32_t> defaultStore();
  // Commands the device acknowledges without a store: measurement buffer,
  // mode/set/save/default writes, alarm and warning clears, cycle start
  // (answer 0 = accepted), cycle stop, cycle polls (0).
  static std::map<uint32_t, std::optional<uint32_t>> defaultCommands();

 protected:
  // For the whole device, which answers the words itself and keeps only its
  // command words and the 1 KB block here: its command table starts empty.
  void clearCommands();
  // The answer value of command word cmd (its fixed value, or the request's
  // value); false when cmd is no command word.
  bool commandAnswer(uint32_t cmd, uint32_t requestValue, uint32_t& answerValue) const;
  std::array<uint32_t, kBlockWords> block() const;

  // The data areas every device starts with: items 0..3 with status 0 and
  // values 1000..4000, the extra items' values 0x80000000 (none measured);
  // scope ring n with 4 pairs (i, n * 1000 + i).
  static std::array<uint32_t, kStatusWords> defaultStatusWords();
  static std::vector<ScopePair> defaultScopePairs(unsigned ring);
  // A scope answer: `count` in data word 0 (bits 16-31), then the pairs, at
  // most kScopeMaxPairs of them. Returns the number of pairs written.
  static std::size_t writeScope(AnswerContent& out, uint32_t count, const std::vector<ScopePair>& pairs);

 private:
  void fillData(uint16_t head, AnswerContent& out) const;

  mutable std::mutex mutex_;
  std::map<uint32_t, uint32_t> store_;
  std::map<uint32_t, std::optional<uint32_t>> commands_;
  std::array<uint32_t, kStatusWords> status_{};
  std::array<uint32_t, kBlockWords> block_{};
  std::array<uint16_t, kSpectrumValues> spectrum_{};
  struct Scope {
    uint16_t count = 0;
    std::vector<ScopePair> pairs;
  };
  std::array<Scope, kScopeRings> scopes_{};
};

}  // namespace devsim

#pragma once
// The whole simulated device: parameter store, parameter sets, 24 V I/O,
// cycles, balancing data, status answers with measured values, 1 KB block,
// spectrum and scope rings.
//
//   auto dev = std::make_shared<devsim::Device>();
//   dev->setVersion("V1.7");
//   dev->setHwType(17);
//   dev->setSetExists(2, true);
//   dev->setField("RpmDefault", 1500, 2);          // set 2
//   dev->setCycle(6, {0, {1, 2, 2, 3}});           // accepted, ends with 3
//   devsim::Simulator sim(dev);
//   ... the server uploads ...
//   for (const auto& w : dev->uploadWords()) compare image at w.imageByte with w.imageValue
//
// What the device does with each request (answer = {command word, value}):
// - {0, x}: {0, 0}. 0x00000003 (clear measurement buffer) and 0x00000004
//   (decimation): echoed.
// - A read word of the catalogue (devsimcatalogue.h): the stored value; set
//   fields from the programming set; pins and set flags by the request value.
// - A write word of the catalogue: the value is stored (what the field keeps
//   of it) and echoed.
// - Set commands: 0x00200000 manual mode (1, device state 12) / automatic
//   mode (0); 0x00200001 new set ((from << 16) | set; copies set `from`
//   when it exists); 0x00200002 delete set; 0x00200003 save (value 1:
//   restore factory values); 0x00200004 factory values for one set;
//   0x00200005 / 0x00200006 current and programming set (only 0..7 taken).
// - 0x00400008 / 0x00400009: alarm / warning bits of the value cleared.
// - 24 V I/O: 0x00F30000 drives an output ((0x200 on | 0x100 off) | pin + 1),
//   after the output delay (setOutputDelay; 0: at once);
//   0x00F80000 sets a pin's logic (function | pin + 1); 0x00F00001,
//   0x00F10001, 0x00F20001 switch the console (echo) mode on.
// - Cycles (group 0x009, step p, channel c): 0x0091000p starts step p
//   (answer: the step's start result, 0 = accepted), 0x0090000p stops it,
//   0x0092000p polls its state (the step's states one after the other, the
//   last repeated), 0x00920000 the step running; 0x00910000 motor command
//   (answer: motor result); 0x009c0009 / 0x009c000A trial steps (answer: the
//   end code, 3 = done); results 0x0090000B..0x00900011 + (c << 16);
//   0x0091/0x0090/0x00920012 start / clear / poll gap zeroing;
//   0x00900013 / 0x00900014 references; 0x009c0015 store trial step c;
//   angles: 0x0090001A/1B + (c << 16) read pair c of the set value - 1, or of
//   the current table with value -1; 0x00900016 (value set + 1, or -1)
//   selects the table that 0x009c0017 / 0x009c0018 write, 0x00900019 ends;
//   0x0090001C/1D read and 0x0090001F/20 write the current table.
// - Anything else: the error word 0xFFF00000 | (word & 0xFFFFF), value 0.
// Words given by defineCommand() answer first, then words set with
// setValue() that the catalogue does not know, then the device.
//
// Every member is thread-safe.
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "devsimbasicmodel.h"
#include "devsimcatalogue.h"
#include "devsimmodel.h"
#include "devsimscoperamp.h"

namespace devsim {

// Derives from BasicDeviceModel so that code holding the model as a
// BasicDeviceModel& reaches this device. Of the basic model it uses the
// command words (defineCommand, eraseCommand; they start empty here) and the
// 1 KB block (setBlock); the word store and the other data areas are its own.
class Device : public BasicDeviceModel {
 public:
  static constexpr unsigned kSpectrumBands = 3;
  static constexpr unsigned kCycleSteps = 8;  // steps 1..8
  // A cycle step (1..8): the answer to its start and the states its polls
  // show after an accepted start (the last one repeats until a stop).
  // Setup states the pages know: 1 started, 2 running, 3 done, 4..8 failed.
  struct CycleSpec {
    uint32_t startResult = 0;
    std::vector<uint32_t> states{1, 2};
  };

  // One word the server's upload (or cyclic read chain) reads, with what the
  // device answers and where the server keeps it in its 3428-byte image.
  struct UploadWord {
    std::string field;          // catalogue name ("ProtocVers" for the derived class)
    uint32_t cmd = 0;           // read word
    uint32_t requestValue = 0;  // value sent with it (pin + 1, set, set + 1, -1)
    int set = -1;               // parameter set it belongs to; -1 for system fields
    uint32_t answer = 0;        // the device's answer value
    int imageByte = -1;         // byte offset in the image; -1 when not kept
    int width = 0;              // 1, 2 or 4 bytes
    uint32_t imageValue = 0;    // the value as kept there
  };

  // What the device was told to do: every request other than a plain read,
  // in order (a request sent twice shows twice).
  struct JournalEntry {
    uint32_t cmd = 0;
    uint32_t value = 0;
    std::string what;  // "write", "command", "cycle", "error"
  };

  // Starts with factory values (see devsimcatalogue.cpp): version "V1.5",
  // hardware type 1, SetMaxN 8 with set 0 present, 25 pins, manual mode
  // (device state 12), every cycle step accepted with states {1, 2} (the
  // noise cycle 7 with {1}: it reports measuring, as from data version 3), end
  // code 3.
  Device();

  bool answer(const Request& request, AnswerContent& out) override;
  void fillAnswerData(const Request& request, AnswerContent& out) override;

  // --- The store by field name (catalogue names). `set` selects the set of
  // set fields (-1: the programming set); it is ignored for system fields.
  std::optional<uint32_t> field(const std::string& name, int set = -1) const;
  bool setField(const std::string& name, uint32_t value, int set = -1);
  // --- The store by command word: what a read word answers now (no side
  // effect; error words give nothing), and a write as if it came from the
  // server (false when the device would not take it).
  std::optional<uint32_t> readWord(uint32_t cmd, uint32_t requestValue = 0, int set = -1) const;
  bool writeWord(uint32_t cmd, uint32_t value, int set = -1);

  // --- The word-level interface of BasicDeviceModel. setValue stores under
  // a read word: a catalogue field (programming set for set fields) or an
  // extra word the device then answers as a read. eraseValue makes a read
  // word unknown (answered with the error word) until setValue again.
  void setValue(uint32_t readCmd, uint32_t value) override;
  std::optional<uint32_t> value(uint32_t readCmd) const override;
  void eraseValue(uint32_t readCmd) override;
  // Fixed answers (defineCommand, eraseCommand of the basic model):
  // `answerValue`, or the request's value. They go first.

  // --- Identity and sets.
  void setVersion(const std::string& text);  // up to 8 characters: "V1.5"
  std::string version() const;
  void setHwType(uint32_t type);  // bits 0-11 of the hardware word
  uint32_t hwType() const;
  void setPort(uint32_t port);  // bits 12-14
  // The set count the device reports (0x00100003); values above 8 are
  // reported as given, while the device keeps 8 sets.
  void setSetMaxN(uint32_t n);
  void setSetExists(int set, bool exists);
  bool setExists(int set) const;
  // The pin count the device reports (0x00F00000); the device keeps 25 pins.
  void setPinCount(uint32_t n);
  int currentSet() const;
  int programmingSet() const;
  bool automaticMode() const;
  bool echoMode() const;
  void setEchoMode(bool on);

  // --- Status answers (head 0x6055). Word 0: bits 0-3 current set, 4-7
  // device state, 8-15 free, 16-23 motor state, 24-31 state byte; it follows
  // the device (set changes, mode, motor commands). Word 1 free; word 2 the
  // flag word; words 3-10 measured items 0..3 {status, value}; words 11-12
  // and 13-14 one extra item each, named by the flag word.
  void setStatusWords(const std::array<uint32_t, kStatusWords>& words) override;  // word 0 sets the parts above
  void setStatusWord(std::size_t i, uint32_t v) override;
  std::array<uint32_t, kStatusWords> statusWords() const override;
  void setStateByte(uint8_t b);
  void setDeviceState(uint8_t state);  // 0..15; 12 = manual mode
  uint8_t deviceState() const;
  void setMotorByte(uint8_t b);
  // Measured item 0..10: items 0..3 always go out; 4, 6, 7, 9 share words
  // 11-12 and 5, 8, 10 words 13-14, and the flag word names the one sent
  // (the item set last). While a measuring cycle runs, the device sends the
  // items of that cycle instead, with the values set for them: cycle 1
  // (voltage) item 6, cycle 2 (current) item 7, cycle 3 (temperature) item
  // 8, cycle 7 (noise) items 9 and 10. False for an item above 10.
  bool setMeasured(unsigned item, uint32_t status, uint32_t value);
  // The current (item 7, thousandths) that motor 1 or 2 draws while the
  // motor word drives it; during cycle 2 item 7 is the sum of the running
  // motors' currents (0 while none runs). False for another motor.
  bool setMotorCurrent(unsigned motor, uint32_t current);
  void setFlagWord(uint32_t flags);  // raw, for several bits at once
  // Moving values (devsimlive.h): while on, every status answer carries
  // measured items computed for the time since it was switched on, and
  // every spectrum answer a wandering peak; switching off keeps the last
  // values set by hand.
  void setLive(bool on);
  bool live() const;
  // --- Other data areas (the 1 KB block is the basic model's: setBlock).
  void setSpectrum(const std::array<uint16_t, kSpectrumValues>& values) override;  // every band
  void setSpectrum(unsigned band, const std::array<uint16_t, kSpectrumValues>& values);  // 0x4055/0x4255/0x4455
  // Scope ring 0..10, fixed: every answer sends `count` (as given, so a
  // count above 64 can be tried) and the pairs (at most 64).
  void setScope(unsigned ring, uint16_t count, const std::vector<ScopePair>& pairs) override;
  // Scope ring, streaming: each answer takes up to 64 queued pairs and sends
  // their number; an empty queue sends count 0. setScope() ends streaming.
  void queueScope(unsigned ring, const std::vector<ScopePair>& pairs);
  std::size_t scopeQueued(unsigned ring) const;
  // Scope ring, generated: each answer takes the ramp's next pairs
  // (devsimscoperamp.h). setScope() and queueScope() end it.
  void setScopeRamp(unsigned ring, const ScopeRamp& ramp);
  // A live device (setLive) feeds the AE rings 9 (gap) and 10 (crash) that
  // were not given by hand with its moving gap and crash (devsimlive.h):
  // each answer brings the pairs of the time since the last one, one pair
  // per decimation step (devsimtiming.h), at most 64.

  // --- Cycles and balancing.
  bool setCycle(unsigned step, const CycleSpec& cycle);  // step 1..8
  CycleSpec cycle(unsigned step) const;
  void setCycleEndCode(uint32_t code);  // answer to trial steps 9 and 10
  void setMotorResult(uint32_t result);  // answer to the motor command
  unsigned runningCycle() const;  // 0 when none
  uint32_t motorWord() const;     // value of the last accepted motor command
  // Trial step c (0..5) results: reference speed, mass, position, angles of
  // planes 0 and 1, output angles of planes 0 and 1.
  struct TrialResult {
    uint32_t rpm, balMass, balPos, refAngle0, refAngle1, outAngle0, outAngle1;
  };
  bool setTrialResult(unsigned c, const TrialResult& r);
  // The trial-weight procedure (devsimtrial.cpp). A run of trial step c
  // (0x009c000A) gives trial c the results planned for it (the reference
  // angles of trials 0 and 1 are the current table's and stay as they are);
  // a reset (0x009c0009) clears trials c..5, c = 0 the whole procedure. Both
  // answer the end code; with an end code other than 3 nothing changes, and
  // a refused run sets bit 0 and the reason bits in the warning word.
  bool setTrialPlan(unsigned c, const TrialResult& r);
  TrialResult trialPlan(unsigned c) const;  // c above 5: trial 5
  void setTrialReason(uint32_t bits);
  void clearTrials(unsigned from);
  uint32_t trialStored(unsigned c) const;  // value of the last store of trial c (0x009c0015)
  uint64_t trialStoreCount() const;        // stores taken
  void setAeZeroValue(uint32_t v);  // the zero status a gap zeroing ends with
  uint32_t outputs() const;         // bit p: output pin p driven on
  // A driven output (0x00F30000) shows its new state this many milliseconds
  // after the request, like a relay that takes its time (0: at once).
  void setOutputDelay(uint32_t ms);
  // The server's 24 V I/O test mode as the device sees it: the server then
  // reads the pins over and over, going from the last pin straight to the
  // alarm word (0x00300008) instead of the pin count (0x00F00000), and
  // reads no parameters (0x0070xxxx). Off at start.
  bool ioTestMode() const;

  // --- What the device was told.
  std::vector<JournalEntry> journal() const;
  void clearJournal();
  uint64_t saveCount() const;     // saves (0x00200003 other than value 1)
  uint64_t factoryCount() const;  // factory restores (0x00200003 value 1)

  // --- Factory values: the store a factory restore (and 0x00200004 for a
  // set) goes back to; identity (version, hardware word, SetMaxN, product
  // code, serial, network, pins) is kept. captureFactory() makes the store
  // as it is now the factory values.
  void captureFactory();
  void restoreFactory();

  // --- For comparing with the server's image after an upload: every field
  // the server keeps, read as the server reads it, for the system and for
  // every present set (set flags and SetMaxN as the device reports them;
  // fields the upload skips for a hardware type or protocol class are listed
  // too: intersect with the words the device received). Plus "ProtocVers",
  // the class the server derives from version word 0 (image word 2).
  std::vector<UploadWord> uploadWords() const;

  // --- Persistence: the store as JSON ({"system": {NAME: value, ...},
  // "sets": [{NAME: value, ...} x 8]}); loading takes any subset, numbers in
  // decimal or as "0x..." strings, and refuses unknown names.
  std::string toJson() const;
  bool fromJson(const std::string& text, std::string* error = nullptr);
  bool saveFile(const std::string& path, std::string* error = nullptr) const;
  bool loadFile(const std::string& path, std::string* error = nullptr);
  // When set, the device writes its store there on every save command, like
  // its own non-volatile memory. Empty: none.
  void setSaveFile(const std::string& path);

 private:
  uint32_t& slot(int field, int set);
  uint32_t slotValue(int field, int set) const;
  int resolveSet(int set) const;
  bool answerGroup9(uint32_t cmd, uint32_t value, AnswerContent& out);
  bool answerSpecial(uint32_t cmd, uint32_t value, AnswerContent& out);
  void note(uint32_t cmd, uint32_t value, const char* what);
  uint32_t statusWord0() const;
  void persist();
  std::string toJsonLocked() const;
  void fillLocked(uint16_t head, AnswerContent& out);
  // The measured items of a running measuring cycle into status words w.
  void cycleMeasuredLocked(std::array<uint32_t, kStatusWords>& w) const;
  double liveSeconds() const;  // since live values were switched on
  // The live pairs of AE ring `ring` due now (see setScopeRamp).
  std::vector<ScopePair> livePairsLocked(unsigned ring);
  bool genericRead(uint32_t cmd, uint32_t value, AnswerContent& out);
  bool genericWrite(uint32_t cmd, uint32_t value, AnswerContent& out);
  void restoreFactoryLocked();
  void runTrialLocked(unsigned c);
  void clearTrialsLocked(unsigned from);
  void applyDueOutputsLocked();
  void noteTestModeLocked(uint32_t cmd, uint32_t value);

  mutable std::mutex mutex_;
  bool live_ = false;
  std::chrono::steady_clock::time_point liveStart_{};
  // Store: system values by catalogue index, set values per set.
  std::vector<uint32_t> sys_;
  std::array<std::vector<uint32_t>, kDeviceSets> sets_;
  std::vector<uint32_t> factorySys_;
  std::array<std::vector<uint32_t>, kDeviceSets> factorySets_;
  std::map<uint32_t, uint32_t> extra_;
  std::set<uint32_t> erased_;
  // Device state.
  bool automatic_ = false;
  uint8_t deviceState_ = 12;
  uint8_t autoState_ = 3;
  uint8_t stateByte_ = 0;
  uint8_t byte1_ = 0;
  uint8_t motorByte_ = 0;
  bool echo_ = false;
  uint32_t decimation_ = 0;
  std::array<uint32_t, kStatusWords> status_{};
  // Items 4..10 as last set: {status, value}.
  std::array<std::array<uint32_t, 2>, 11> measured_{};
  std::array<uint32_t, 2> motorCurrent_{350000, 380000};
  std::array<std::array<uint16_t, kSpectrumValues>, kSpectrumBands> spectrum_{};
  struct Scope {
    uint16_t count = 0;
    std::vector<ScopePair> pairs;
    bool streaming = false;
    std::vector<ScopePair> queue;
    bool ramping = false;
    ScopeRamp ramp;
    // Given by hand (setScope, queueScope, setScopeRamp): a live device
    // feeds an AE ring only while it is not.
    bool byHand = false;
    // Live: the start of the next pair's interval, in live seconds (-1: none yet).
    double liveNext = -1.0;
  };
  std::array<Scope, 11> scopes_{};
  std::array<CycleSpec, kCycleSteps + 1> cycles_{};
  unsigned running_ = 0;
  std::size_t pollIndex_ = 0;
  uint32_t endCode_ = 3;
  uint32_t motorResult_ = 0;
  uint32_t motorWord_ = 0;
  uint32_t aeZeroValue_ = 25000;
  int angleTable_ = -2;  // -2 none selected (programming set), -1 current table, else set
  std::array<uint32_t, 6> trialStored_{};
  uint64_t trialStores_ = 0;
  std::array<TrialResult, 6> trialPlan_ = defaultTrialPlan();
  uint32_t trialReason_ = 0x20000;  // "trial-weight balancing" warning
  static std::array<TrialResult, 6> defaultTrialPlan();
  std::vector<JournalEntry> journal_;
  uint64_t saves_ = 0, factories_ = 0;
  std::string saveFile_;
  // Driven outputs waiting for their delay.
  struct PendingOutput {
    int pin;
    uint32_t on;
    std::chrono::steady_clock::time_point due;
  };
  std::vector<PendingOutput> pendingOutputs_;
  uint32_t outputDelayMs_ = 0;
  bool ioTest_ = false;
  uint32_t lastCmd_ = 0, lastValue_ = 0;
};

}  // namespace devsim

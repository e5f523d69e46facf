/*
 * Simulates the device's telegram side: a store of fields from catalogue(), system fields in sys_
 * and one copy of the per-set fields for each set in sets_, together with the status, spectrum,
 * scope, cycle and trial state the telegrams read and change. answer() routes each request through
 * a fixed chain: the null command, registered command answers, erased words, extra values, the
 * special groups, and last the generic read or write of a catalogue field. Once the value is
 * chosen, fillLocked() fills the answer's data area by head kind; live mode lays generated values
 * over the stored ones. The public members shown lock mutex_; slot(), slotValue(), note() and the
 * ...Locked helpers expect it held. The constructor snapshots the defaults as the factory state,
 * which restoreFactory() brings back except for the identity fields.
 */
#include "devsimdevice.h"

#include "devsimlive.h"
#include "devsimtiming.h"

#include <algorithm>
#include <cstdlib>

namespace devsim {

namespace {

// Catalogue index of a field this file names itself; the result goes to slot() and slotValue(),
// which index with it without a check.
int must(const char* name) { return fieldIndex(name); }

// "Alarms" and 2 give "Alarms[2]"; the two-index form nests the brackets.
std::string indexed(const std::string& base, int i) { return base + "[" + std::to_string(i) + "]"; }
// ("WB2WeRefAnglTr", 0, 3) gives "WB2WeRefAnglTr[0][3]".
std::string indexed(const std::string& base, int i, int j) { return indexed(indexed(base, i), j); }

// Status byte 2 from a motor word: one signed 8-bit speed per motor (byte 0
// motor 1, byte 1 motor 2). Bits 0-1 the motors turning, 2-3 the direction
// (1 = backwards), 4-6 the speed level 1..4.
uint8_t motorState(uint32_t word) {
  // Each byte is read as signed: 0x40 is 64 forward, 0xFF is -1 backwards.
  const int m1 = static_cast<int8_t>(word & 0xFF), m2 = static_cast<int8_t>((word >> 8) & 0xFF);
  const unsigned turning = (m1 != 0 ? 1u : 0u) | (m2 != 0 ? 2u : 0u);
  if (turning == 0) return 0;
  // The direction bit follows motor 1 when it turns, else motor 2.
  const int lead = m1 != 0 ? m1 : m2;
  const int speed = std::max(std::abs(m1), std::abs(m2));
  // The faster motor sets the level, in four steps over the 1..128 magnitudes: speed 64 gives 1 +
  // 63*4/128 = 2, speed 127 or 128 gives 4. Word 0x0000FF40 (m1 64, m2 -1) therefore yields 0x03 |
  // 0x20 = 0x23.
  const unsigned level = std::min(4u, 1u + static_cast<unsigned>(speed - 1) * 4u / 128u);
  return static_cast<uint8_t>(turning | (lead < 0 ? 1u << 2 : 0u) | (level << 4));
}

}  // namespace

Device::Device() {
  const auto& fields = catalogue();
  // Both stores hold a slot for every catalogue field; only the per-set slots of sets_ and the
  // system slots of sys_ are used.
  sys_.resize(fields.size(), 0);
  for (auto& s : sets_) s.assign(fields.size(), 0);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].perSet)
      for (auto& s : sets_) s[i] = fields[i].defaultValue;
    else
      sys_[i] = fields[i].defaultValue;
  }
  // Taken after the defaults, so restoreFactory() without a captureFactory() returns to them.
  factorySys_ = sys_;
  factorySets_ = sets_;
  // The device answers its cycle and mode words itself: none of the basic
  // model's default commands stand in front of them.
  clearCommands();
  status_ = defaultStatusWords();
  // The noise cycle of a device of data version 3 or more reports 1 (started
  // and measuring) for as long as it runs.
  cycles_[7] = CycleSpec{0, {1}};
  // What the measuring cycles measure until told otherwise: 24.0 V, no
  // motor current, 35 degrees, gap 5.0 % and crash 12.0 % (measured, bit
  // 0x02); items 4 and 5 (unbalance) none.
  measured_[4] = {0, 0x80000000u};
  measured_[5] = {0, 0x80000000u};
  measured_[6] = {0x02, 24000};
  measured_[7] = {0x02, 0};
  measured_[8] = {0x02, 35000};
  measured_[9] = {0x12, 5000};
  measured_[10] = {0x12, 12000};
  // Default spectrum: value i of band b is 4*i + b, so band 1's value 2 is 9.
  for (unsigned b = 0; b < kSpectrumBands; ++b)
    for (std::size_t i = 0; i < kSpectrumValues; ++i) spectrum_[b][i] = static_cast<uint16_t>(4 * i + b);
  // Each scope ring answers 4 pairs from defaultScopePairs until set by hand or live.
  for (unsigned n = 0; n < scopes_.size(); ++n) {
    scopes_[n].count = 4;
    scopes_[n].pairs = defaultScopePairs(n);
  }
}

// --- store access (mutex held) ---------------------------------------------

int Device::resolveSet(int set) const {
  // A set number in range is used as it is; any other (-1, -2, ...) means the programming set, and
  // a PrgSetIndex at or beyond kDeviceSets falls back to set 0.
  if (set >= 0 && set < kDeviceSets) return set;
  uint32_t p = sys_[static_cast<std::size_t>(must("PrgSetIndex"))];
  return p < static_cast<uint32_t>(kDeviceSets) ? static_cast<int>(p) : 0;
}

// Writable slot of a field: per-set fields go to the resolved set, system fields ignore set.
uint32_t& Device::slot(int field, int set) {
  const Field& f = catalogue()[static_cast<std::size_t>(field)];
  if (f.perSet) return sets_[static_cast<std::size_t>(resolveSet(set))][static_cast<std::size_t>(field)];
  return sys_[static_cast<std::size_t>(field)];
}

// Read-only twin of slot(), with the same choice of store.
uint32_t Device::slotValue(int field, int set) const {
  const Field& f = catalogue()[static_cast<std::size_t>(field)];
  if (f.perSet) return sets_[static_cast<std::size_t>(resolveSet(set))][static_cast<std::size_t>(field)];
  return sys_[static_cast<std::size_t>(field)];
}

// Trimming drops the oldest half, so after a trim the journal holds the newest 50000 entries and
// grows again.
void Device::note(uint32_t cmd, uint32_t value, const char* what) {
  // Bounded, so that a device left running for hours does not grow.
  if (journal_.size() >= 100000) journal_.erase(journal_.begin(), journal_.begin() + 50000);
  journal_.push_back({cmd, value, what});
}

// Bits 0-3 current set, 4-7 device state, 8-15 byte1_, 16-23 motorByte_, 24-31 stateByte_. Set 2,
// state 12 and motor byte 0x23 give 0x002300C2.
uint32_t Device::statusWord0() const {
  const uint32_t cur = sys_[static_cast<std::size_t>(must("CurSetIndex"))];
  return (cur & 0x0Fu) | (static_cast<uint32_t>(deviceState_ & 0x0F) << 4) | (static_cast<uint32_t>(byte1_) << 8) |
         (static_cast<uint32_t>(motorByte_) << 16) | (static_cast<uint32_t>(stateByte_) << 24);
}

// --- answering ---------------------------------------------------------------

bool Device::answer(const Request& request, AnswerContent& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  const uint32_t cmd = request.cmd, v = request.value;
  // Delayed pin drives that have come due are applied first, so this request already sees them.
  applyDueOutputsLocked();
  // The test-mode tracker looks at the sequence of commands, so it runs for every request before
  // it is answered.
  noteTestModeLocked(cmd, v);
  out.cmd = cmd;
  out.value = v;
  // Order matters: a registered command answer wins over an erased word, and an erased word
  // answers with the error word even when an extra value or a catalogue field would match.
  if (cmd == 0) {
    out.value = 0;
    out.kind = "null";
  } else if (commandAnswer(cmd, v, out.value)) {
    out.kind = "command";
    note(cmd, v, "command");
  } else if (erased_.count(cmd) != 0) {
    out.cmd = errorWord(cmd);
    out.value = 0;
    out.kind = "unknown";
    note(cmd, v, "error");
  } else if (auto e = extra_.find(cmd); e != extra_.end()) {
    out.value = e->second;
    out.kind = "read";
  } else if (!answerSpecial(cmd, v, out)) {
    out.cmd = errorWord(cmd);
    out.value = 0;
    out.kind = "unknown";
    note(cmd, v, "error");
  }
  // The data area is filled for errors too; it depends only on the request's head.
  fillLocked(request.head, out);
  // The telegram is answered in every case; failures show as the error word in out.cmd.
  return true;
}

// Reads per-set fields from the programming set (set -1) and converts the stored value with
// answerValue().
bool Device::genericRead(uint32_t cmd, uint32_t value, AnswerContent& out) {
  int f = fieldForRead(cmd, value);
  if (f < 0) return false;
  out.value = answerValue(catalogue()[static_cast<std::size_t>(f)], slotValue(f, -1));
  out.kind = "read";
  return true;
}

// The store keeps the value masked by storeMask, but the answer echoes it whole: mask 0xFF and
// value 0x1234 store 0x34 and answer 0x1234.
bool Device::genericWrite(uint32_t cmd, uint32_t value, AnswerContent& out) {
  int f = fieldForWrite(cmd, value);
  if (f < 0) return false;
  slot(f, -1) = value & catalogue()[static_cast<std::size_t>(f)].storeMask;
  out.value = value;
  out.kind = "write";
  note(cmd, value, "write");
  return true;
}

bool Device::answerSpecial(uint32_t cmd, uint32_t v, AnswerContent& out) {
  // Commands with any of the top four bits set are not handled here nor by the generic read or
  // write.
  if ((cmd & 0xF0000000u) != 0) return false;
  // Bits 20-27 pick the group: 0x00F30000 is group 0x00F, 0x00910003 group 0x009.
  const uint32_t group = (cmd >> 20) & 0xFFu;
  // Echoes the request value and journals the command under the given kind.
  auto command = [&](const char* what = "command") {
    out.value = v;
    out.kind = what;
    note(cmd, v, what);
    return true;
  };
  switch (group) {
    case 0x000:
      if (cmd == 0x00000003) return command();  // clear measurement buffer
      if (cmd == 0x00000004) {                  // decimation
        decimation_ = v;
        return command();
      }
      return false;
    case 0x009:
      return answerGroup9(cmd, v, out);
    case 0x001:
      // Asking for data of a set beyond kDeviceSets answers 0 instead of reaching the catalogue.
      if (cmd == 0x00100004 && v >= static_cast<uint32_t>(kDeviceSets)) {
        out.value = 0;  // a set the device does not have
        out.kind = "read";
        return true;
      }
      break;
    case 0x002:
      switch (cmd) {
        case 0x00200000:
          // The server sends 1 when the operator asks for manual mode (and
          // as the first word of a download, whose writes need it), 0 for
          // automatic mode.
          automatic_ = v == 0;
          // Manual mode reports device state 12; automatic mode returns to autoState_, the last
          // automatic state given to setDeviceState().
          deviceState_ = automatic_ ? autoState_ : 12;
          return command();
        case 0x00200001: {
          // Low 16 bits name the target set, high 16 bits the source: v = 0x00020001 copies set 2
          // into set 1. The data is copied only from an existing, different source set; an
          // in-range target is marked existing either way.
          const uint32_t to = v & 0xFFFFu, from = v >> 16;
          if (to < static_cast<uint32_t>(kDeviceSets)) {
            if (from < static_cast<uint32_t>(kDeviceSets) && from != to && slotValue(must(indexed("PrgSetFlags", static_cast<int>(from)).c_str()), -1) != 0)
              sets_[to] = sets_[from];
            slot(must(indexed("PrgSetFlags", static_cast<int>(to)).c_str()), -1) = 1;
          }
          return command();
        }
        case 0x00200002:
          // Deleting a set clears only its flag; its values stay in sets_.
          if (v < static_cast<uint32_t>(kDeviceSets)) slot(must(indexed("PrgSetFlags", static_cast<int>(v)).c_str()), -1) = 0;
          return command();
        case 0x00200003:
          // Value 1 restores the factory state and counts it; any other value counts a save.
          // persist() runs in both cases.
          if (v == 1) {
            restoreFactoryLocked();
            ++factories_;
          } else {
            ++saves_;
          }
          persist();
          return command();
        case 0x00200004:
          // Puts one set back to its factory values; its flag is left as it is.
          if (v < static_cast<uint32_t>(kDeviceSets)) sets_[v] = factorySets_[v];
          return command();
        case 0x00200005:
        case 0x00200006:
          // Only sets the device has; the answer echoes either way.
          if (v < static_cast<uint32_t>(kDeviceSets)) slot(must(cmd == 0x00200005 ? "CurSetIndex" : "PrgSetIndex"), -1) = v;
          return command("write");
        default:
          break;
      }
      break;
    case 0x004:
      if (cmd == 0x00400008 || cmd == 0x00400009) {
        // Clears the bits given in the value: Alarms 0x0F with v 0x05 leaves 0x0A.
        slot(must(cmd == 0x00400008 ? "Alarms" : "Warnings"), -1) &= ~v;
        return command();
      }
      break;
    case 0x00F:
      if (cmd == 0x00F00001 || cmd == 0x00F10001 || cmd == 0x00F20001) {
        // Turns on the echo mode that the console follows.
        echo_ = true;
        return command();
      }
      if (cmd == 0x00F30000) {
        // Low byte is the pin from 1, and bits 8-11 equal to 2 mean on, any other value off:
        // 0x0203 drives pin index 2 on. With an output delay the drive is queued and takes effect
        // in the first answer() after its due time.
        int pin = static_cast<int>(v & 0xFFu) - 1;
        if (pin >= 0 && pin < kDevicePins) {
          const uint32_t on = (v & 0xF00u) == 0x200u ? 1 : 0;
          if (outputDelayMs_ == 0)
            slot(must(indexed("Pin24VIn", pin).c_str()), -1) = on;
          else
            pendingOutputs_.push_back(
                {pin, on, std::chrono::steady_clock::now() + std::chrono::milliseconds(outputDelayMs_)});
        }
        return command();
      }
      if (fieldForRead(cmd, v) < 0) {
        // Pin reads beyond the device's pins: an unused pin.
        switch (cmd) {
          case 0x00F10000:
            out.value = 0;
            out.kind = "read";
            return true;
          case 0x00F20000:
          case 0x00F40000:
            // An unused pin answers 0x100 with its pin number: v = 0x0C gives 0x10C.
            out.value = 0x100u | (v & 0xFFu);
            out.kind = "read";
            return true;
          case 0x00F70000:
            out.value = v & 0xFFu;
            out.kind = "read";
            return true;
          default:
            break;
        }
      }
      break;
    default:
      break;
  }
  // Read is tried before write, so a word that names a readable field never reaches
  // genericWrite().
  return genericRead(cmd, v, out) || genericWrite(cmd, v, out);
}

bool Device::answerGroup9(uint32_t cmd, uint32_t v, AnswerContent& out) {
  // c (bits 16-19) is the action, 0 stop, 1 start, 2 poll for cycle steps; p (low 16 bits) the
  // step or item. 0x00910003 starts step 3.
  const uint32_t c = (cmd >> 16) & 0x0Fu, p = cmd & 0xFFFFu;
  auto reply = [&](uint32_t value, const char* what) {
    out.value = value;
    out.kind = what;
    // Reads ("read") are not journalled; stops, starts, writes and commands are.
    if (what[0] != 'r') note(cmd, v, what);
    return true;
  };
  if (p == 0) {
    if (c == 0) {  // stop whatever runs
      running_ = 0;
      pollIndex_ = 0;
      return reply(v, "cycle");
    }
    if (c == 1) {  // motor command
      // The motor word and its status byte change only while motorResult_ is 0; the answer is
      // motorResult_ itself.
      if (motorResult_ == 0) {
        motorWord_ = v;
        motorByte_ = motorState(v);
      }
      return reply(motorResult_, "cycle");
    }
    if (c == 2) return reply(running_, "read");  // which step runs
    return false;
  }
  if (p >= 1 && p <= kCycleSteps) {
    if (c == 0) {
      // Stopping a step that is not running only echoes.
      if (running_ == p) {
        running_ = 0;
        pollIndex_ = 0;
      }
      return reply(v, "cycle");
    }
    if (c == 1) {
      const CycleSpec& cycle = cycles_[p];
      // A nonzero startResult refuses the start: the answer carries it and nothing runs.
      if (cycle.startResult == 0) {
        running_ = p;
        pollIndex_ = 0;
      }
      return reply(cycle.startResult, "cycle");
    }
    if (c == 2) {
      const CycleSpec& cycle = cycles_[p];
      uint32_t state = 0;
      // Each poll of the running step gives the next state and the last one repeats: states {1, 1,
      // 2} answer 1, 1, 2, 2, ...; a step not running answers 0.
      if (running_ == p && !cycle.states.empty()) {
        state = cycle.states[std::min(pollIndex_, cycle.states.size() - 1)];
        if (pollIndex_ < cycle.states.size()) ++pollIndex_;
      }
      return reply(state, "read");
    }
    return false;
  }
  if ((p == 9 || p == 10) && c <= 5) {
    // Item 10 runs trial c; item 9 clears trial c only while the end code is 3. Both answer with
    // endCode_.
    if (p == 10)
      runTrialLocked(c);
    else if (endCode_ == 3)
      clearTrialsLocked(c);
    return reply(endCode_, "cycle");
  }
  if (p >= 0x0B && p <= 0x11 && c <= 5) return genericRead(cmd, v, out);
  if (p == 0x12) {
    uint32_t& zero = slot(must("AeGZeroStat"), -1);
    if (c == 0) {
      // Action 0 sets the zero result to 0x80000000, action 1 loads aeZeroValue_ and answers 0,
      // action 2 reads it back.
      zero = 0x80000000u;
      return reply(v, "cycle");
    }
    if (c == 1) {
      zero = aeZeroValue_;
      return reply(0, "cycle");
    }
    if (c == 2) return reply(zero, "read");
    return false;
  }
  if ((p == 0x13 || p == 0x14) && c == 0) return genericRead(cmd, v, out);
  if (p == 0x15 && c <= 5) {
    trialStored_[c] = v;
    ++trialStores_;
    return reply(v, "write");
  }
  if (p == 0x16 && c == 0) {
    // 0xFFFFFFFF selects the reference angles (-1), 1..kDeviceSets a set's table (v = 3 gives set
    // index 2), any other value -2.
    angleTable_ = v == 0xFFFFFFFFu ? -1 : (v >= 1 && v <= static_cast<uint32_t>(kDeviceSets) ? static_cast<int>(v) - 1 : -2);
    return reply(v, "command");
  }
  if ((p == 0x17 || p == 0x18) && c <= 1) {
    const int plane = p == 0x17 ? 0 : 1;
    // With -2 the per-set write goes through resolveSet(), which takes the programming set.
    if (angleTable_ == -1)
      slot(must(indexed("WB2WeRefAnglTr", plane, static_cast<int>(c)).c_str()), -1) = v;
    else
      slot(must(indexed("WB2We_Data__Tr", 23 + plane, static_cast<int>(c)).c_str()), angleTable_) = v;
    return reply(v, "write");
  }
  if (p == 0x19 && c == 0) {
    angleTable_ = -2;
    return reply(v, "command");
  }
  if ((p == 0x1A || p == 0x1B) && c <= 1) {
    const int plane = p == 0x1A ? 0 : 1;
    // The request value names the table: 0xFFFFFFFF the reference angles, 1..kDeviceSets a set, 0
    // the programming set; other values are not answered.
    if (v == 0xFFFFFFFFu) return reply(slotValue(must(indexed("WB2WeRefAnglTr", plane, static_cast<int>(c)).c_str()), -1), "read");
    if (v >= 1 && v <= static_cast<uint32_t>(kDeviceSets))
      return reply(slotValue(must(indexed("WB2We_Data__Tr", 23 + plane, static_cast<int>(c)).c_str()), static_cast<int>(v) - 1), "read");
    // Value 0: the programming set (what the trial-weight page asks with
    // no set named).
    if (v == 0) return reply(slotValue(must(indexed("WB2We_Data__Tr", 23 + plane, static_cast<int>(c)).c_str()), -1), "read");
    return false;
  }
  if ((p == 0x1C || p == 0x1D) && c <= 1) return genericRead(cmd, v, out);
  if ((p == 0x1E || p == 0x21) && c == 0) return reply(v, "command");
  if ((p == 0x1F || p == 0x20) && c <= 1) return genericWrite(cmd, v, out);
  return false;
}

void Device::fillAnswerData(const Request& request, AnswerContent& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  fillLocked(request.head, out);
}

void Device::fillLocked(uint16_t head, AnswerContent& out) {
  switch (headKind(head)) {
    case HeadKind::Status: {
      // Copied, so the live overlay and the measured items never change status_.
      std::array<uint32_t, kStatusWords> words = status_;
      if (live_) liveStatus(liveSeconds(), running_, words);
      // A live device's acoustic-emission cycle measures moving gap and
      // crash values (liveStatus); the values set by hand are for a device
      // that stands still.
      if (!live_ || (running_ != 7 && running_ != 8)) cycleMeasuredLocked(words);
      // Word 0 is always rebuilt from the fields, whatever status_[0] holds.
      out.setWord(0, statusWord0());
      for (std::size_t i = 1; i < kStatusWords; ++i) out.setWord(i, words[i]);
      break;
    }
    case HeadKind::Block: {
      const auto words = block();
      for (std::size_t i = 0; i < kBlockWords; ++i) out.setWord(i, words[i]);
      break;
    }
    case HeadKind::Spectrum: {
      // Spectrum head 1 reads band 1, head 2 band 2, any other spectrum head band 0.
      const unsigned band = head == kHeadSpectrum1 ? 1 : head == kHeadSpectrum2 ? 2 : 0;
      std::array<uint16_t, kSpectrumValues> values = spectrum_[band];
      if (live_) liveSpectrum(liveSeconds(), band, values);
      for (std::size_t i = 0; i < kSpectrumValues; ++i) out.setHalf(i, values[i]);
      break;
    }
    case HeadKind::Scope: {
      const auto ring = static_cast<unsigned>(scopeRing(head));
      Scope& sc = scopes_[ring];
      // Precedence: live pairs for a live ring not set by hand, then a ramp, then the streaming
      // queue, then the fixed pairs.
      if (live_ && !sc.byHand && isLiveScopeRing(ring)) {
        const std::vector<ScopePair> pairs = livePairsLocked(ring);
        writeScope(out, static_cast<uint32_t>(pairs.size()), pairs);
      } else if (sc.ramping) {
        const std::vector<ScopePair> pairs = sc.ramp.take();
        writeScope(out, static_cast<uint32_t>(pairs.size()), pairs);
      } else if (sc.streaming) {
        const std::size_t n =
            writeScope(out, static_cast<uint32_t>(std::min<std::size_t>(sc.queue.size(), kScopeMaxPairs)), sc.queue);
        // Pairs sent leave the queue: a queue of kScopeMaxPairs + 5 answers a full block now and 5
        // pairs next time.
        sc.queue.erase(sc.queue.begin(), sc.queue.begin() + static_cast<std::ptrdiff_t>(n));
      } else {
        writeScope(out, sc.count, sc.pairs);
      }
      break;
    }
    case HeadKind::Unknown:
      break;
  }
}

// --- store by name and by word -------------------------------------------------

std::optional<uint32_t> Device::field(const std::string& name, int set) const {
  // Unknown names return nothing; set -1 reads the programming set.
  int f = fieldIndex(name);
  if (f < 0) return std::nullopt;
  std::lock_guard<std::mutex> lock(mutex_);
  return slotValue(f, set);
}

bool Device::setField(const std::string& name, uint32_t value, int set) {
  int f = fieldIndex(name);
  if (f < 0) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  slot(f, set) = value & catalogue()[static_cast<std::size_t>(f)].storeMask;
  return true;
}

// Erased words answer nothing and extra values win over the catalogue, as in answer().
std::optional<uint32_t> Device::readWord(uint32_t cmd, uint32_t requestValue, int set) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (erased_.count(cmd) != 0) return std::nullopt;
  if (auto e = extra_.find(cmd); e != extra_.end()) return e->second;
  // Per-set angle reads name their set in the request value.
  const uint32_t group = (cmd >> 20) & 0xFFu, p = cmd & 0xFFFFu;
  // The trial-weight angle reads carry their set in the request value: value 2 reads set index 1
  // whatever set was passed.
  if (group == 0x009 && (p == 0x1A || p == 0x1B) && ((cmd >> 16) & 0xFu) <= 1 && requestValue >= 1 &&
      requestValue <= static_cast<uint32_t>(kDeviceSets))
    set = static_cast<int>(requestValue) - 1;
  int f = fieldForRead(cmd, requestValue);
  if (f < 0) return std::nullopt;
  return answerValue(catalogue()[static_cast<std::size_t>(f)], slotValue(f, set));
}

bool Device::writeWord(uint32_t cmd, uint32_t value, int set) {
  std::lock_guard<std::mutex> lock(mutex_);
  int f = fieldForWrite(cmd, value);
  if (f < 0) return false;
  slot(f, set) = value & catalogue()[static_cast<std::size_t>(f)].storeMask;
  return true;
}

// Clears an erase. A field read without a request index takes the value in its slot, masked; any
// other word keeps it in extra_, which overrides the catalogue for that word.
void Device::setValue(uint32_t readCmd, uint32_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  erased_.erase(readCmd);
  int f = fieldForRead(readCmd, 0);
  if (f >= 0 && catalogue()[static_cast<std::size_t>(f)].readIndex == RequestIndex::None)
    slot(f, -1) = value & catalogue()[static_cast<std::size_t>(f)].storeMask;
  else
    extra_[readCmd] = value;
}

std::optional<uint32_t> Device::value(uint32_t readCmd) const { return readWord(readCmd, 0, -1); }

// After this the word reads as absent here and telegrams get the error word, until setValue()
// brings it back.
void Device::eraseValue(uint32_t readCmd) {
  std::lock_guard<std::mutex> lock(mutex_);
  extra_.erase(readCmd);
  erased_.insert(readCmd);
}

// --- identity and sets ----------------------------------------------------------

void Device::setVersion(const std::string& text) {
  // Takes the first 8 characters, pads with zero bytes, and packs them into the two version words.
  char buf[8] = {};
  for (std::size_t i = 0; i < 8 && i < text.size(); ++i) buf[i] = text[i];
  std::lock_guard<std::mutex> lock(mutex_);
  slot(must("Sw____Vers[0]"), -1) = chars4(buf);
  slot(must("Sw____Vers[1]"), -1) = chars4(buf + 4);
}

// Reads each word's bytes from bit 24 down and stops at the first zero byte, so at most 8
// characters come back.
std::string Device::version() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string s;
  for (const char* n : {"Sw____Vers[0]", "Sw____Vers[1]"}) {
    uint32_t w = slotValue(must(n), -1);
    for (int shift = 24; shift >= 0; shift -= 8) {
      char c = static_cast<char>((w >> shift) & 0xFF);
      if (c == 0) return s;
      s += c;
    }
  }
  return s;
}

void Device::setHwType(uint32_t type) {
  std::lock_guard<std::mutex> lock(mutex_);
  uint32_t& w = slot(must("HwTypePort"), -1);
  // The type takes bits 0-11 and leaves the port bits alone.
  w = (w & ~0x0FFFu) | (type & 0x0FFFu);
}

uint32_t Device::hwType() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return slotValue(must("HwTypePort"), -1) & 0x0FFFu;
}

void Device::setPort(uint32_t port) {
  std::lock_guard<std::mutex> lock(mutex_);
  uint32_t& w = slot(must("HwTypePort"), -1);
  // The port takes bits 12-14: port 3 sets 0x3000.
  w = (w & ~0x7000u) | ((port & 0x7u) << 12);
}

void Device::setSetMaxN(uint32_t n) {
  std::lock_guard<std::mutex> lock(mutex_);
  slot(must("SetMaxN"), -1) = n & 0xFFu;
}

void Device::setSetExists(int set, bool exists) {
  // Set numbers outside 0..kDeviceSets-1 are ignored.
  if (set < 0 || set >= kDeviceSets) return;
  std::lock_guard<std::mutex> lock(mutex_);
  slot(must(indexed("PrgSetFlags", set).c_str()), -1) = exists ? 1 : 0;
}

bool Device::setExists(int set) const {
  if (set < 0 || set >= kDeviceSets) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  return slotValue(must(indexed("PrgSetFlags", set).c_str()), -1) != 0;
}

void Device::setPinCount(uint32_t n) {
  std::lock_guard<std::mutex> lock(mutex_);
  slot(must("24VIO_Num"), -1) = n & 0xFFu;
}

int Device::currentSet() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(slotValue(must("CurSetIndex"), -1));
}

int Device::programmingSet() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(slotValue(must("PrgSetIndex"), -1));
}

bool Device::automaticMode() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return automatic_;
}

bool Device::echoMode() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return echo_;
}

void Device::setEchoMode(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  echo_ = on;
}

// --- status and data areas ------------------------------------------------------

void Device::setStatusWords(const std::array<uint32_t, kStatusWords>& words) {
  // Each word takes the lock on its own, so a concurrent reader may see a mix of old and new
  // words.
  for (std::size_t i = 0; i < kStatusWords; ++i) setStatusWord(i, words[i]);
}

void Device::setStatusWord(std::size_t i, uint32_t v) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (i >= kStatusWords) return;
  // Word 0 is split into its fields; the current set is taken only when it is a set the device
  // has, and state 12 means manual mode.
  if (i == 0) {
    if ((v & 0x0Fu) < static_cast<uint32_t>(kDeviceSets)) slot(must("CurSetIndex"), -1) = v & 0x0Fu;
    deviceState_ = static_cast<uint8_t>((v >> 4) & 0x0F);
    automatic_ = deviceState_ != 12;
    byte1_ = static_cast<uint8_t>(v >> 8);
    motorByte_ = static_cast<uint8_t>(v >> 16);
    stateByte_ = static_cast<uint8_t>(v >> 24);
  }
  status_[i] = v;
}

std::array<uint32_t, Device::kStatusWords> Device::statusWords() const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto w = status_;
  w[0] = statusWord0();
  return w;
}

void Device::setStateByte(uint8_t b) {
  std::lock_guard<std::mutex> lock(mutex_);
  stateByte_ = b;
}

void Device::setDeviceState(uint8_t state) {
  // Only the low four bits are kept; an automatic state also becomes the one manual mode returns
  // to.
  std::lock_guard<std::mutex> lock(mutex_);
  deviceState_ = state & 0x0F;
  automatic_ = deviceState_ != 12;
  if (automatic_) autoState_ = deviceState_;
}

uint8_t Device::deviceState() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return deviceState_;
}

void Device::setMotorByte(uint8_t b) {
  std::lock_guard<std::mutex> lock(mutex_);
  motorByte_ = b;
}

namespace {

constexpr uint32_t kFirstItems = 0x10u | 0x40u | 0x80u | 0x200u;  // items 4, 6, 7, 9: words 11-12
constexpr uint32_t kSecondItems = 0x20u | 0x100u | 0x400u;        // items 5, 8, 10: words 13-14

// The flag bit of measured item 4..10.
uint32_t itemFlag(unsigned item) { return 0x10u << (item - 4); }

}  // namespace

// Step 1 shows item 6, step 2 item 7, step 3 item 8, step 7 items 9 and 10; other steps leave the
// words as they are.
void Device::cycleMeasuredLocked(std::array<uint32_t, kStatusWords>& w) const {
  int first = -1, second = -1;
  switch (running_) {
    case 1: first = 6; break;
    case 2: first = 7; break;
    case 3: second = 8; break;
    case 7: first = 9; second = 10; break;
    default: return;
  }
  if (first >= 0) {
    std::array<uint32_t, 2> m = measured_[static_cast<std::size_t>(first)];
    // Item 7 is the motor current: the sum of the currents of the motors the motor word turns, 0
    // when none turns.
    if (first == 7) {
      m[1] = 0;
      if ((motorWord_ & 0xFFu) != 0) m[1] += motorCurrent_[0];
      if ((motorWord_ & 0xFF00u) != 0) m[1] += motorCurrent_[1];
    }
    // The item bits of that word pair are cleared and only this item's bit set.
    w[2] = (w[2] & ~kFirstItems) | itemFlag(static_cast<unsigned>(first));
    w[11] = m[0];
    w[12] = m[1];
  }
  if (second >= 0) {
    const std::array<uint32_t, 2>& m = measured_[static_cast<std::size_t>(second)];
    w[2] = (w[2] & ~kSecondItems) | itemFlag(static_cast<unsigned>(second));
    w[13] = m[0];
    w[14] = m[1];
  }
}

bool Device::setMotorCurrent(unsigned motor, uint32_t current) {
  if (motor < 1 || motor > 2) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  motorCurrent_[motor - 1] = current;
  return true;
}

bool Device::setMeasured(unsigned item, uint32_t status, uint32_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Items 0..3 go straight to words 3..10, item 2 to words 7 and 8, with no flag bit.
  if (item <= 3) {
    status_[3 + 2 * item] = status;
    status_[4 + 2 * item] = value;
    return true;
  }
  if (item > 10) return false;
  measured_[item] = {status, value};
  const uint32_t bit = itemFlag(item);
  const bool first = (bit & kFirstItems) != 0;
  // Items 4..10 also show in their word pair at once: item 8 sets bit 0x100 and words 13 and 14.
  status_[2] = (status_[2] & ~(first ? kFirstItems : kSecondItems)) | bit;
  status_[first ? 11 : 13] = status;
  status_[first ? 12 : 14] = value;
  return true;
}

void Device::setLive(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The live clock restarts only when live mode is switched on from off.
  if (on && !live_) liveStart_ = std::chrono::steady_clock::now();
  live_ = on;
}

bool Device::live() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return live_;
}

static_assert(Device::kStatusWords == kLiveStatusWords && Device::kSpectrumValues == kLiveSpectrumValues,
              "live values fill the device's status and spectrum answers");

double Device::liveSeconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - liveStart_).count();
}

std::vector<Device::ScopePair> Device::livePairsLocked(unsigned ring) {
  Scope& sc = scopes_[ring];
  const double now = liveSeconds();
  // Period example: with a period of 0.01 s and 0.05 s since liveNext, 5 pairs are due and
  // liveNext moves 0.05 s on; the part of a period left over carries into the next answer.
  const unsigned decimation = decimation_ != 0 ? decimation_ : kLiveScopeDefaultDecimation;
  const double period = decimation * kLiveScopeStepMs / 1000.0;
  // Live values switched on anew start their time again.
  if (sc.liveNext < 0.0 || sc.liveNext > now) sc.liveNext = now;
  auto due = static_cast<unsigned>((now - sc.liveNext) / period);
  if (due > kScopeMaxPairs) {
    // A ring nobody asked for a while: the newest pairs only.
    sc.liveNext = now - kScopeMaxPairs * period;
    due = kScopeMaxPairs;
  }
  const std::vector<ScopePair> pairs = liveScopePairs(ring, sc.liveNext, period, due);
  sc.liveNext += due * period;
  return pairs;
}

void Device::setFlagWord(uint32_t flags) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Replaces the whole flag word, the measured-item bits included.
  status_[2] = flags;
}

void Device::setSpectrum(const std::array<uint16_t, kSpectrumValues>& values) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& b : spectrum_) b = values;
}

void Device::setSpectrum(unsigned band, const std::array<uint16_t, kSpectrumValues>& values) {
  if (band >= kSpectrumBands) return;
  std::lock_guard<std::mutex> lock(mutex_);
  spectrum_[band] = values;
}

// Setting by hand stops streaming, ramping and live values for the ring; pairs beyond
// kScopeMaxPairs are dropped, while count is stored as given.
void Device::setScope(unsigned ring, uint16_t count, const std::vector<ScopePair>& pairs) {
  if (ring >= scopes_.size()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  Scope& sc = scopes_[ring];
  sc.byHand = true;
  sc.streaming = false;
  sc.ramping = false;
  sc.queue.clear();
  sc.count = count;
  sc.pairs.assign(pairs.begin(), pairs.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(pairs.size(), kScopeMaxPairs)));
}

void Device::queueScope(unsigned ring, const std::vector<ScopePair>& pairs) {
  if (ring >= scopes_.size()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  Scope& sc = scopes_[ring];
  sc.byHand = true;
  sc.streaming = true;
  sc.ramping = false;
  // Appends and switches the ring to streaming; fillLocked() drains it block by block.
  sc.queue.insert(sc.queue.end(), pairs.begin(), pairs.end());
}

void Device::setScopeRamp(unsigned ring, const ScopeRamp& ramp) {
  if (ring >= scopes_.size()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  Scope& sc = scopes_[ring];
  sc.byHand = true;
  sc.ramping = true;
  sc.ramp = ramp;
}

std::size_t Device::scopeQueued(unsigned ring) const {
  if (ring >= scopes_.size()) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  return scopes_[ring].queue.size();
}

// --- cycles -------------------------------------------------------------------------

bool Device::setCycle(unsigned step, const CycleSpec& cycle) {
  // Steps count from 1; step 0 and steps beyond kCycleSteps are refused.
  if (step < 1 || step > kCycleSteps) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  cycles_[step] = cycle;
  return true;
}

Device::CycleSpec Device::cycle(unsigned step) const {
  if (step < 1 || step > kCycleSteps) return {};
  std::lock_guard<std::mutex> lock(mutex_);
  return cycles_[step];
}

void Device::setCycleEndCode(uint32_t code) {
  std::lock_guard<std::mutex> lock(mutex_);
  endCode_ = code;
}

void Device::setMotorResult(uint32_t result) {
  std::lock_guard<std::mutex> lock(mutex_);
  motorResult_ = result;
}

unsigned Device::runningCycle() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_;
}

uint32_t Device::motorWord() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return motorWord_;
}

bool Device::setTrialResult(unsigned c, const TrialResult& r) {
  // Trials 0..5; the results go into the system fields indexed by trial.
  if (c > 5) return false;
  const int i = static_cast<int>(c);
  std::lock_guard<std::mutex> lock(mutex_);
  slot(must(indexed("WB2WeRefRPM_Tr", i).c_str()), -1) = r.rpm;
  slot(must(indexed("WB2WeRefBalMTr", i).c_str()), -1) = r.balMass;
  slot(must(indexed("WB2WeRefBalPTr", i).c_str()), -1) = r.balPos;
  slot(must(indexed("WB2WeRefAnglTr", 0, i).c_str()), -1) = r.refAngle0;
  slot(must(indexed("WB2WeRefAnglTr", 1, i).c_str()), -1) = r.refAngle1;
  slot(must(indexed("WB2WeOutAnglTr", 0, i).c_str()), -1) = r.outAngle0;
  slot(must(indexed("WB2WeOutAnglTr", 1, i).c_str()), -1) = r.outAngle1;
  return true;
}

void Device::setAeZeroValue(uint32_t v) {
  std::lock_guard<std::mutex> lock(mutex_);
  aeZeroValue_ = v;
}

void Device::setOutputDelay(uint32_t ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  outputDelayMs_ = ms;
}

bool Device::ioTestMode() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ioTest_;
}

void Device::applyDueOutputsLocked() {
  if (pendingOutputs_.empty()) return;
  const auto now = std::chrono::steady_clock::now();
  // In order: a later drive of the same pin wins.
  auto keep = pendingOutputs_.begin();
  for (auto it = pendingOutputs_.begin(); it != pendingOutputs_.end(); ++it) {
    if (it->due <= now)
      slot(must(indexed("Pin24VIn", it->pin).c_str()), -1) = it->on;
    else
      *keep++ = *it;
  }
  pendingOutputs_.erase(keep, pendingOutputs_.end());
}

void Device::noteTestModeLocked(uint32_t cmd, uint32_t value) {
  if (cmd == 0) return;
  const uint32_t pins = std::min<uint32_t>(slotValue(must("24VIO_Num"), -1), kDevicePins);
  // True when the previous command was a pin read naming the last pin: with 8 pins, a 0x00F20000
  // with value 0x08.
  const bool afterLastPin =
      (lastCmd_ == 0x00F20000u || lastCmd_ == 0x00F40000u) && pins > 0 && (lastValue_ & 0xFFu) == pins;
  // Rules: a group 0x007 command leaves the test mode; after the last pin's read, 0x00300008
  // enters it and 0x00F00000 leaves it; 0x00300009 followed by 0x00F10000 enters it.
  if ((cmd >> 20) == 0x007u) ioTest_ = false;  // parameters are read only outside the test mode
  if (afterLastPin && cmd == 0x00300008u) ioTest_ = true;
  if (afterLastPin && cmd == 0x00F00000u) ioTest_ = false;
  if (lastCmd_ == 0x00300009u && cmd == 0x00F10000u) ioTest_ = true;
  lastCmd_ = cmd;
  lastValue_ = value;
}

uint32_t Device::outputs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  uint32_t bits = 0;
  // Bit p is set for each pin of type 2 whose pin field is nonzero; queued delayed drives count
  // only after answer() applied them.
  for (int p = 0; p < kDevicePins; ++p) {
    int f = must(indexed("Pin24VIn", p).c_str());
    const uint32_t type = slotValue(must(indexed("24VIO_Type", p).c_str()), -1);
    if (type == 2 && slotValue(f, -1) != 0) bits |= 1u << p;
  }
  return bits;
}

// --- journal and factory ---------------------------------------------------------------

std::vector<Device::JournalEntry> Device::journal() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return journal_;
}

void Device::clearJournal() {
  std::lock_guard<std::mutex> lock(mutex_);
  journal_.clear();
}

uint64_t Device::saveCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return saves_;
}

uint64_t Device::factoryCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return factories_;
}

void Device::captureFactory() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The current store becomes what restoreFactory() and command 0x00200003 with value 1 return to.
  factorySys_ = sys_;
  factorySets_ = sets_;
}

void Device::restoreFactory() {
  std::lock_guard<std::mutex> lock(mutex_);
  restoreFactoryLocked();
}

void Device::restoreFactoryLocked() {
  // Identity stays: what the device is, not how it is set up.
  static const char* const kKept[] = {"Sw____Vers", "HwTypePort", "SetMaxN", "Prod__Code", "ProdSerial",
                                      "Mac___Addr", "Ip____Addr", "SubNetAddr", "GatewayAddr", "Ip____Mode",
                                      "RemActVers", "24VIO_Num", "24VIO_Type", "Pin24VIn", "CurSetIndex",
                                      "PrgSetIndex", "Alarms", "Warnings"};
  const auto& fields = catalogue();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].perSet) continue;
    bool kept = false;
    for (const char* k : kKept) {
      const std::string& n = fields[i].name;
      const std::size_t len = std::char_traits<char>::length(k);
      // A kept name matches exactly or before a '[': "Pin24VIn[3]" is kept, a name like
      // "Sw____VersX" is not.
      if (n.compare(0, len, k) == 0 && (n.size() == len || n[len] == '[')) kept = true;
    }
    if (!kept) sys_[i] = factorySys_[i];
  }
  // Every set's values return, with no identity exception.
  sets_ = factorySets_;
}

// --- upload view ------------------------------------------------------------------------------

std::vector<Device::UploadWord> Device::uploadWords() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<UploadWord> out;
  const auto& fields = catalogue();
  // Fields indexed by pin (ValueLess1) are listed only for pins below the pin count.
  const uint32_t pins = std::min<uint32_t>(slotValue(must("24VIO_Num"), -1), kDevicePins);
  auto add = [&](const Field& f, int fieldIdx, int set) {
    // Erased read words are left out of the upload.
    if (erased_.count(f.readWord) != 0) return;
    UploadWord w;
    w.field = f.name;
    w.cmd = f.readWord;
    w.requestValue = f.requestValue(set < 0 ? 0 : set);
    w.set = set;
    w.answer = answerValue(f, slotValue(fieldIdx, set));
    w.imageByte = f.imageOffset(set < 0 ? 0 : set);
    w.width = imageWidth(f.imageForm);
    w.imageValue = imageValue(f.imageForm, w.answer);
    out.push_back(w);
  };
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const Field& f = fields[i];
    if (f.imageForm == ImageForm::None || f.readWord == 0 || f.perSet) continue;
    if (f.readIndex == RequestIndex::ValueLess1 && f.index >= pins) continue;
    add(f, static_cast<int>(i), -1);
  }
  for (int s = 0; s < kDeviceSets; ++s) {
    // Per-set words are listed only for sets whose flag is set, one entry per set and field.
    if (slotValue(must(indexed("PrgSetFlags", s).c_str()), -1) == 0) continue;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const Field& f = fields[i];
      if (f.imageForm == ImageForm::None || f.readWord == 0 || !f.perSet) continue;
      add(f, static_cast<int>(i), s);
    }
  }
  // Appended last: a protocol word built from the first version word, at image byte 8, 4 bytes
  // wide.
  UploadWord pv;
  pv.field = "ProtocVers";
  pv.cmd = 0x00100001;
  pv.answer = slotValue(must("Sw____Vers[0]"), -1);
  pv.imageByte = 8;
  pv.width = 4;
  pv.imageValue = protocolClass(pv.answer);
  out.push_back(pv);
  return out;
}

}  // namespace devsim

#pragma once
// The two packed settings of an acoustic-emission (AE) monitor channel that
// the gap and crash pages show as separate on/off rows.
//
// Output code (data item 69, write code 37): one number 1 to 8 carrying the
// three properties of the channel's logic output. Codes 1-4 switch on
// rising levels ("direction up"), 5-8 on falling ones; within each half,
// +2 keeps the output on once set (self-locked) and +1 inverts it. A code
// the device does not define (0, above 8) reads as a plain rising output.
//
// Zeroing mode: bits 8-11 of the channel's AE configuration word (data item
// 62, write code 30): 0 off, 1 zeroing with automatic zeroing, 2 zeroing
// without it. The word's other bits belong to other pages (the hardware
// gain page owns bits 0-7) and are written back as they were read.
#include <cstdint>

struct AeOutputProps {
  std::int32_t directionUp = 1;
  std::int32_t selfLocked = 0;
  std::int32_t inversion = 0;
};

inline AeOutputProps aeOutputDecode(std::int32_t code) {
  AeOutputProps p;
  if (code < 1 || code > 8) return p;
  const std::int32_t k = code - 1;
  p.directionUp = (k & 4) ? 0 : 1;
  p.selfLocked = (k & 2) ? 1 : 0;
  p.inversion = (k & 1) ? 1 : 0;
  return p;
}

inline std::int32_t aeOutputEncode(const AeOutputProps& p) {
  return 1 + 4 * (1 - (p.directionUp ? 1 : 0)) + 2 * (p.selfLocked ? 1 : 0) + (p.inversion ? 1 : 0);
}

constexpr std::int32_t kAeZeroModeMask = 0xF00;
constexpr int kAeZeroModeShift = 8;

// Decodes bits 8-11 of the AE configuration word into the two flags; false
// (flags untouched) for a mode the page does not know.
inline bool aeZeroingDecode(std::int32_t word, std::int32_t& zeroing, std::int32_t& autoZeroing) {
  switch ((word & kAeZeroModeMask) >> kAeZeroModeShift) {
    case 0:
      zeroing = 0;
      autoZeroing = 0;
      return true;
    case 1:
      zeroing = 1;
      autoZeroing = 1;
      return true;
    case 2:
      zeroing = 1;
      autoZeroing = 0;
      return true;
    default:
      return false;
  }
}

// The word with bits 8-11 replaced by the mode of the two flags.
inline std::int32_t aeZeroingEncode(std::int32_t word, std::int32_t zeroing, std::int32_t autoZeroing) {
  const std::int32_t mode = !zeroing ? 0 : (autoZeroing ? 1 : 2);
  return (word & ~kAeZeroModeMask) | (mode << kAeZeroModeShift);
}

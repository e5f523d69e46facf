#pragma once
// The head flags (device data item 61 of channel 0) and the gates the menus
// and page factories read from them.
#include <cstdint>

#include "r7ktdevice.h"

struct r7ktHeadFlags {
  explicit r7ktHeadFlags(std::uint32_t v) : value(v), lo(v & 0x0Fu), hi((v >> 4) & 0x0Fu) {}
  // Reads item 61 (0 when the read fails: every gate then reads "no head").
  static r7ktHeadFlags read() { return r7ktHeadFlags(r7ktData(61, r7ktIndex(0))); }

  std::uint32_t value;
  std::uint32_t lo;  // low nibble; 1: the balancing head is fitted
  std::uint32_t hi;  // high nibble
  bool acousticEmission() const { return (value & 0x300u) != 0; }
  bool homing() const { return (value & 0xC00u) != 0; }
};

#pragma once
// A sample generator for one scope ring of the simulated device: a
// sawtooth that keeps the AE scope (and any page that drains the rings)
// moving without a test feeding pairs. Each scope answer of the ring takes
// the next `perAnswer` pairs: the first word of pair k is the ramp's value
// (from, from + step, ... up to `to`, then from again), the second word is
// step / 2 above it (a pair is the low and the high of one interval).
#include <cstdint>
#include <string>
#include <vector>

#include "devsimbasicmodel.h"

namespace devsim {

struct ScopeRamp {
  std::int32_t from = 0;
  std::int32_t to = 0;
  std::int32_t step = 1;
  unsigned perAnswer = 4;
  std::int32_t next = 0;  // the value of the next pair

  // The pairs of one answer (at most kScopeMaxPairs).
  std::vector<BasicDeviceModel::ScopePair> take();
};

// "RING=FROM:TO:STEP[:PAIRS]" (numbers in C notation; FROM and TO may be
// negative, STEP above 0, FROM below TO, PAIRS 1..64, RING 0..10): false
// with a reason otherwise.
bool parseScopeRamp(const std::string& text, unsigned& ring, ScopeRamp& ramp, std::string* error = nullptr);

}  // namespace devsim

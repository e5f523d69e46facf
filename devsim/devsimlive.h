#pragma once
// Moving values for a simulated device that looks alive (the demo's device):
// the measured items of the status answers follow slow waves, each with a
// period of its own, and the spectrum's peak wanders. Pure functions of the
// time since the values started moving, so that every answer is computed
// afresh and two answers at the same time agree.
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace devsim {

constexpr std::size_t kLiveStatusWords = 15;
constexpr std::size_t kLiveSpectrumValues = 256;

// Fills the measured items of status words 2..14 (flag word, items 0..3,
// two extra items; their status words as the device's limits judge the
// values) for `seconds` since the start. `runningCycle` is the
// device's running cycle step (0 none): during the acoustic-emission cycles
// (7 and 8) the extra items are gap and crash (9 and 10), otherwise the
// second vibration value and the temperature (4 and 5).
void liveStatus(double seconds, unsigned runningCycle, std::array<uint32_t, kLiveStatusWords>& status);

// One spectrum band at `seconds`: a noise floor with a peak that wanders.
void liveSpectrum(double seconds, unsigned band, std::array<uint16_t, kLiveSpectrumValues>& values);

// The acoustic-emission values at `seconds`, in units: the gap (4 .. 46,
// a slow wave with a faster ripple) and the crash (2 .. 9).
double liveGap(double seconds);
double liveCrash(double seconds);

// True for the scope rings of the acoustic-emission values: 9 gap, 10 crash.
bool isLiveScopeRing(unsigned ring);

// `count` scope pairs of AE ring `ring` (9 or 10) for the intervals of
// `period` seconds from `from` on, oldest first: each pair the low and the
// high of the ring's value over its interval, in thousandths (as the scope
// ramp's pairs, devsimscoperamp.h).
std::vector<std::pair<uint32_t, uint32_t>> liveScopePairs(unsigned ring, double from, double period, unsigned count);

}  // namespace devsim

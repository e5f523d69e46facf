#include "devsimlive.h"

#include <algorithm>
#include <cmath>

namespace devsim {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A wave between lo and hi with the given period in seconds and phase.
double wave(double seconds, double lo, double hi, double period, double phase = 0.0) {
  return lo + (hi - lo) * 0.5 * (1.0 + std::sin(2.0 * kPi * seconds / period + phase));
}

uint32_t thousandths(double v) { return static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 1000.0))); }

// Status words of the measured items: 0x02 a valid speed, 0x10 a value
// below its first limit, 0x20 between the limits, neither above both.
constexpr uint32_t kSpeedValid = 0x02u | 0x10u;
constexpr uint32_t kBelowFirst = 0x10u;
constexpr uint32_t kBetween = 0x20u;
// Status word of a valid acoustic-emission value below its threshold.
constexpr uint32_t kValidBelow = 0x02u | 0x10u;
// The vibration limits of the simulated device's default set (L1, L2).
constexpr double kVibrationL1 = 1.0;
constexpr double kVibrationL2 = 2.0;

uint32_t vibrationStatus(double v) { return v < kVibrationL1 ? kBelowFirst : v < kVibrationL2 ? kBetween : 0u; }

}  // namespace

void liveStatus(double seconds, unsigned runningCycle, std::array<uint32_t, kLiveStatusWords>& status) {
  const double t = seconds;
  // A spindle near 1500 rpm, its acceleration, load and vibration.
  const double rpm = wave(t, 1460.0, 1540.0, 8.0);
  const double acc = wave(t, 0.20, 0.55, 5.0, 1.0);
  const double load = wave(t, 35.0, 60.0, 13.0, 2.0);
  // Vibration rises and is balanced away again, with a small ripple.
  const double vib = wave(t, 0.4, 3.6, 17.0) + 0.08 * std::sin(2.0 * kPi * t / 0.9);
  status[3] = kSpeedValid;
  status[4] = thousandths(rpm);
  status[5] = kBelowFirst;
  status[6] = thousandths(acc);
  status[7] = kBelowFirst;
  status[8] = thousandths(load);
  status[9] = vibrationStatus(vib);
  status[10] = thousandths(vib);
  const bool acoustic = runningCycle == 7 || runningCycle == 8;
  status[2] = acoustic ? (0x200u | 0x400u) : (0x10u | 0x20u);
  status[11] = kBelowFirst;
  status[13] = kBelowFirst;
  if (acoustic) {
    // Valid values below their thresholds.
    status[11] = kValidBelow;
    status[13] = kValidBelow;
    status[12] = thousandths(liveGap(t));
    status[14] = thousandths(liveCrash(t));
  } else {
    status[11] = vibrationStatus(vib * 0.8 + 0.1);
    status[12] = thousandths(vib * 0.8 + 0.1);             // vibration of the second plane
    status[14] = thousandths(wave(t, 31.0, 34.0, 40.0));  // temperature
  }
}

double liveGap(double seconds) {
  return wave(seconds, 8.0, 42.0, 3.0) + 4.0 * std::sin(2.0 * kPi * seconds / 0.7);
}

double liveCrash(double seconds) { return wave(seconds, 2.0, 9.0, 6.0, 0.5); }

bool isLiveScopeRing(unsigned ring) { return ring == 9 || ring == 10; }

std::vector<std::pair<uint32_t, uint32_t>> liveScopePairs(unsigned ring, double from, double period, unsigned count) {
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  if (!isLiveScopeRing(ring)) return pairs;
  const auto value = ring == 9 ? liveGap : liveCrash;
  for (unsigned k = 0; k < count; ++k) {
    // The interval's start, middle and end: its low and high within the
    // ripple of the gap, whose period is far above an interval.
    const double a = from + k * period;
    const double v[3] = {value(a), value(a + period / 2.0), value(a + period)};
    const double lo = std::min({v[0], v[1], v[2]});
    const double hi = std::max({v[0], v[1], v[2]});
    pairs.emplace_back(thousandths(lo), thousandths(hi));
  }
  return pairs;
}

void liveSpectrum(double seconds, unsigned band, std::array<uint16_t, kLiveSpectrumValues>& values) {
  const double centre = wave(seconds, 30.0, 90.0, 12.0, band);
  const double height = wave(seconds, 9000.0, 20000.0, 7.0, band);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double d = (static_cast<double>(i) - centre) / 4.0;
    const double floorNoise = 400.0 + 250.0 * (0.5 + 0.5 * std::sin(i * 1.7 + seconds * 3.1));
    const double harmonic = 0.35 * height * std::exp(-((static_cast<double>(i) - 2.0 * centre) / 5.0) *
                                                     ((static_cast<double>(i) - 2.0 * centre) / 5.0));
    values[i] = static_cast<uint16_t>(std::lround(floorNoise + height * std::exp(-d * d) + harmonic));
  }
}

}  // namespace devsim

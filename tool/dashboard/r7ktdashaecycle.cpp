/*
 * Small wrappers over the device interface shared by the AE pages: building the spec of cycle 7
 * and starting and stopping it, reading the data version, and sending the monitor command and the
 * buffer-clearing request.
 */
#include "r7ktdashaecycle.h"

#include "r7ktdashdevice.h"

namespace {

constexpr int kNoiseCycle = 7;
constexpr std::int32_t kMonitorCommand = 8;
// The gap and crash sample rings of the monitor.
constexpr std::uint32_t kAeScopeMask = 0x6000;
constexpr std::int32_t kClearMeasureBuffer = 119;
constexpr std::int32_t kDataVersionItem = 94;

}  // namespace

r7ktDashAeCycle::r7ktDashAeCycle(int pageKind, QWidget* parent) : r7ktDashBase(pageKind, parent) {}

r7ktDashAeCycle::~r7ktDashAeCycle() = default;

r7ktDashBase::CycleSpec r7ktDashAeCycle::noiseCycle(std::uint32_t argument, std::uint32_t expected) {
  CycleSpec s;
  s.cycle = kNoiseCycle;
  s.argument = argument;
  // The start is not confirmed by the command's answer alone; waitSetupStatus must also see
  // `expected`.
  s.awaitsSetupStatus = true;
  s.setupStatus = expected;
  s.failTextId = "ST_NOISE_FAIL";
  return s;
}

bool r7ktDashAeCycle::noiseStart(std::uint32_t argument, std::uint32_t expected) {
  const CycleSpec spec = noiseCycle(argument, expected);
  if (sendCycle(spec, true) == R7ZZSRVI_OK && waitSetupStatus(expected)) return true;
  // The stop goes out on any failure, including a start the device took but answered with another
  // status, so no half-started cycle is left.
  sendCycle(spec, false);
  showFailure(spec.failTextId);
  return false;
}

void r7ktDashAeCycle::noiseStop(std::uint32_t argument) { sendCycle(noiseCycle(argument, 0), false); }

std::uint32_t r7ktDashAeCycle::dataVersion() {
  std::uint32_t v = 0;
  // A failed read gives 0, which selects cycle argument 0 and setup status 2.
  if (r7ktDashDevice().statGet(kDataVersionItem, &v) != R7ZZSRVI_OK) return 0;
  return v;
}

void r7ktDashAeCycle::monitor(bool on) { r7ktDashDevice().command(kMonitorCommand, 0, kAeScopeMask, on ? 1u : 0u, 0); }

void r7ktDashAeCycle::clearMeasureBuffer() { r7ktDashDevice().request(kClearMeasureBuffer); }

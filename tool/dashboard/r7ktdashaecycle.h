#pragma once
// What the two acoustic-emission (AE) dashboards share: the device's
// noise-measuring cycle (cycle 7 of plane 0) that runs while one of them is
// shown in manual mode, and the commands of the AE scope data path.
//
// The noise measurement only runs in manual mode (device state 12); in the
// other states the pages show what the device measures on its own and
// start the cycle as soon as the device is back in manual mode.
#include <cstdint>

#include "r7ktdashbase.h"

class r7ktDashAeCycle : public r7ktDashBase {
  Q_OBJECT

 public:
  ~r7ktDashAeCycle() override;

 protected:
  r7ktDashAeCycle(int pageKind, QWidget* parent);

  // Starts cycle 7 with the cycle argument and waits for the setup status
  // `expected` (as every cycle start, a status still 0 after the wait counts
  // as started). When the device refuses, or answers another status, the
  // cycle is stopped again and the alarm "ST_NOISE_FAIL" shown; false then.
  // Runs the alarm's event loop: the caller checks that the page still
  // exists afterwards.
  bool noiseStart(std::uint32_t argument, std::uint32_t expected);
  // Stops cycle 7 (the same argument, start flag 0).
  void noiseStop(std::uint32_t argument);
  // The device's data version (status item 94; 0 when it cannot be read),
  // and what the noise cycle is started with for it: from version 3 on the
  // cycle argument 2 and the setup status 1, before it 0 and 2.
  std::uint32_t dataVersion();
  static std::uint32_t noiseArgument(std::uint32_t dataVersion) { return dataVersion >= 3 ? 2u : 0u; }
  static std::uint32_t noiseStarted(std::uint32_t dataVersion) { return dataVersion > 2 ? 1u : 2u; }

  // The AE monitor of plane 0 (the gap and crash sample rings, mask
  // 0x6000): on or off (command 8).
  void monitor(bool on);
  // Empties the measure buffer (request 119).
  void clearMeasureBuffer();

  // The device state of manual mode.
  static constexpr std::uint32_t kManualState = 12;

 private:
  static CycleSpec noiseCycle(std::uint32_t argument, std::uint32_t expected);
};

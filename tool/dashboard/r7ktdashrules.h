#pragma once
// The rules the dashboards apply to the device's values, as plain
// functions: what state a measured value shows, the word that jogs the
// balancing motors, how the motor byte of the status record reads on the
// motor display, and the full scale of the vibration bargraph.
#include <QColor>
#include <cstdint>

// Setup status values of status item 112 that the pages know.
enum r7ktDashSetupE : std::uint32_t {
  r7ktDashSetupIdle = 0,     // no cycle set up
  r7ktDashSetupStarted = 1,  // start taken, cycle not yet running
  r7ktDashSetupRunning = 2,
  r7ktDashSetupDone = 3,     // ended well
  r7ktDashSetupLastEnd = 8,  // 4 .. 8: ended otherwise (failed, stopped by the device)
};

// Measured-value markers (the raw value of a measured-value record).
constexpr std::int32_t r7ktDashNoValue = INT32_MIN;  // 0x80000000: no value

// State of a vibration-like value (AdvValue::AdvValStatusValueE numbers):
// 4 when a fault bit of 0xFF40 is set or there is no value, else 1 for
// bit 0x10, 2 for bit 0x20, else 3.
int r7ktDashValueState(std::uint32_t status, std::int32_t value);
// State of the spindle speed: 0 without bit 0x02 (no speed measured), 1
// with bit 0x10, else busyState (3 on most pages, 4 on the automatic
// balancing and surveillance pages).
int r7ktDashSpeedState(std::uint32_t status, int busyState = 3);
// State of the acceleration on the surveillance page: 1 when of the bits
// 0xFF10 exactly 0x10 is set and there is a value, else 4.
int r7ktDashAccState(std::uint32_t status, std::int32_t value);

// Bar colour of the vibration bargraph for a value state: alarm colour for
// 3 and 4, green for 1, warning colour for 2; grey (the colour of an idle
// device) for anything else.
QColor r7ktDashBarColor(int state);
// The colour of the bar while the device is idle (states 0, 10 and 11).
QColor r7ktDashIdleBarColor();
// Device states in which the balancing values mean nothing (idle, states
// 0, 10 and 11): the values show state 0 and the bar is grey.
bool r7ktDashDeviceIdle(std::uint32_t deviceState);

// Speed code of a jog speed 1..4 (3, 5, 7, 10); any other speed gives 127.
int r7ktDashMotorSpeedCode(int speed);
// Word 2 of the motor command (26): byte 0 motor 1, byte 1 motor 2, each
// the speed code times the motor's sign truncated to 8 bits. A released
// jog (on false) always gives 0, whatever signs it carries: the motors must
// stop when the operator lets go.
std::uint32_t r7ktDashMotorWord(bool on, int signM1, int signM2, int speed);

// What the motor display shows for byte 2 of the status record: signs of
// motor 1 and 2 and the speed level (0 .. 4).
struct r7ktDashMotorMove {
  int m1 = 0;
  int m2 = 0;
  int level = 0;
  bool operator==(const r7ktDashMotorMove& o) const { return m1 == o.m1 && m2 == o.m2 && level == o.level; }
};
r7ktDashMotorMove r7ktDashMotorDecode(std::uint8_t motorByte);

// State of an acoustic-emission value (gap, crash): 0 while nothing is
// measured (bit 0x02 clear, or the device idle in state 0, 10 or 11), 1
// with bit 0x10, else the channel's own state `otherwise` (2 for the gap,
// 3 for the crash).
int r7ktDashAeState(std::uint32_t status, std::uint32_t deviceState, int otherwise);
// Full scale of an acoustic-emission bargraph for its threshold
// (thousandths): 10 below 10, 20 below 20, 50 below 50, else 100. The
// scale is marked every fifth of it.
double r7ktDashAeFullScale(std::int32_t threshold);

// A jog of the motor current page, which drives one motor at a time at
// full speed: the motor word (0x7F / 0x81 in byte 0 for motor 1, in byte 1
// for motor 2, motor 1 first) and the motor it names (0 or 1; -1 when both
// signs are 0, and the word is 0).
struct r7ktDashSingleMove {
  std::uint32_t word = 0;
  int motor = -1;
};
r7ktDashSingleMove r7ktDashSingleMotorMove(int signM1, int signM2);
// The motor word of the voltage page, which drives both motors at full
// speed while a jog is held: -127 (0x81) for a sign of -1, else +127
// (0x7F), also for a motor whose sign is 0; 0 once the jog is released.
std::uint32_t r7ktDashBothMotorsWord(bool on, int signM1, int signM2);

// Range of the voltage gauge by the head flags (item 61): bits 4-7 equal
// to 1 mean the low-voltage head, 0 to 16 V with the thresholds 8.0 and
// 12.2; any other head 0 to 30 V with 13.5 and 18.0.
struct r7ktDashGaugeRange {
  double max = 0.0;
  double low = 0.0;
  double high = 0.0;
};
r7ktDashGaugeRange r7ktDashVoltRange(std::uint32_t headFlags);

// Full scale of the vibration bargraph for the limit L2 (thousandths of
// the vibration unit): the first of 0.12, 0.6, 1.2, 6 and 12 above L2, or
// 60 for larger limits. The scale is marked every sixth of it.
double r7ktDashFullScale(std::int32_t l2);

// Word 1 of the cycle command (24): plane 0, cycle number in byte 1.
constexpr std::uint32_t r7ktDashCycleWord(int cycle) { return (static_cast<std::uint32_t>(cycle) & 0xFFu) << 8; }

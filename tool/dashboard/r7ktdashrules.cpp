/*
 * Free functions that turn raw device status bits, values and settings into widget states, bar
 * colours, motor command words, motor display moves and gauge or bargraph ranges. They keep no
 * state and depend only on their arguments, so each page calls them on every refresh.
 */
#include "r7ktdashrules.h"

#include "widgetstyles.h"

int r7ktDashValueState(std::uint32_t status, std::int32_t value) {
  // The fault test comes first, so a fault bit wins over 0x10: status 0x0050 has 0x40 set and
  // gives 4, not 1.
  if ((status & 0xFF40u) != 0 || value == r7ktDashNoValue) return 4;
  if ((status & 0x10u) != 0) return 1;
  if ((status & 0x20u) != 0) return 2;
  return 3;
}

int r7ktDashSpeedState(std::uint32_t status, int busyState) {
  // Without bit 0x02 the result is 0 even when 0x10 is set.
  if ((status & 0x02u) == 0) return 0;
  if ((status & 0x10u) != 0) return 1;
  return busyState;
}

int r7ktDashAccState(std::uint32_t status, std::int32_t value) {
  // Any other bit of 0xFF00 fails the test: 0x0110 masks to 0x0110, which is not 0x10, so the
  // result is 4.
  return ((status & 0xFF10u) == 0x10u && value != r7ktDashNoValue) ? 1 : 4;
}

QColor r7ktDashBarColor(int state) {
  switch (state) {
    case 1: return QColor(QStringLiteral("#008D36"));
    case 2: return WidgetStyles::getWarningColor();
    case 3:
    case 4: return WidgetStyles::getAlarmColor();
    default: return r7ktDashIdleBarColor();
  }
}

QColor r7ktDashIdleBarColor() { return QColor(QStringLiteral("#606060")); }

bool r7ktDashDeviceIdle(std::uint32_t deviceState) {
  return deviceState == 0 || deviceState == 10 || deviceState == 11;
}

int r7ktDashMotorSpeedCode(int speed) {
  switch (speed) {
    case 1: return 3;
    case 2: return 5;
    case 3: return 7;
    case 4: return 10;
    default: return 127;
  }
}

std::uint32_t r7ktDashMotorWord(bool on, int signM1, int signM2, int speed) {
  if (!on) return 0;
  const int code = r7ktDashMotorSpeedCode(speed);
  // Negative products wrap to two's complement before masking. For speed 2 (code 5) with signs -1
  // and 1, byte 0 is 0xFB, byte 1 is 0x05, and the word is 0x05FB.
  const std::uint32_t b1 = static_cast<std::uint32_t>(code * signM1) & 0xFFu;
  const std::uint32_t b2 = static_cast<std::uint32_t>(code * signM2) & 0xFFu;
  return b1 | (b2 << 8);
}

r7ktDashMotorMove r7ktDashMotorDecode(std::uint8_t motorByte) {
  // Bits 0-1 select which motors turn, bits 2-3 the direction and bits 4-6 the level; levels 5..7
  // read as 0. For 0x35, turning is 1, direction 1 and level 3, giving {-1, 0, 3}.
  const int turning = motorByte & 0x03;
  const int direction = (motorByte >> 2) & 0x03;
  const int levelBits = (motorByte >> 4) & 0x07;
  const int level = (levelBits >= 1 && levelBits <= 4) ? levelBits : 0;
  r7ktDashMotorMove m;
  switch (turning) {
    case 1:
      m = {direction == 1 ? -1 : 1, 0, level};
      break;
    case 2:
      m = {0, direction == 1 ? -1 : 1, level};
      break;
    case 3: {
      // The direction has only two bits, so the index always falls within the four rows.
      static const int signs[4][2] = {{1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
      m = {signs[direction][0], signs[direction][1], level};
      break;
    }
    default:
      // When no motor turns, the level is dropped as well.
      m = {0, 0, 0};
      break;
  }
  return m;
}

int r7ktDashAeState(std::uint32_t status, std::uint32_t deviceState, int otherwise) {
  // An idle device gives 0 whatever its status bits say.
  if ((status & 0x02u) == 0 || r7ktDashDeviceIdle(deviceState)) return 0;
  if ((status & 0x10u) != 0) return 1;
  return otherwise;
}

double r7ktDashAeFullScale(std::int32_t threshold) {
  if (threshold < 10000) return 10.0;
  if (threshold < 20000) return 20.0;
  if (threshold < 50000) return 50.0;
  return 100.0;
}

r7ktDashSingleMove r7ktDashSingleMotorMove(int signM1, int signM2) {
  // Motor 1 is checked first, so when both signs are set only motor 1 moves. 0x81 is -127 as a
  // signed byte.
  if (signM1 == 1) return {0x007Fu, 0};
  if (signM1 == -1) return {0x0081u, 0};
  if (signM2 == 1) return {0x7F00u, 1};
  if (signM2 == -1) return {0x8100u, 1};
  return {0u, -1};
}

std::uint32_t r7ktDashBothMotorsWord(bool on, int signM1, int signM2) {
  if (!on) return 0;
  const std::uint32_t b1 = signM1 == -1 ? 0x81u : 0x7Fu;
  const std::uint32_t b2 = signM2 == -1 ? 0x81u : 0x7Fu;
  return b1 | (b2 << 8);
}

r7ktDashGaugeRange r7ktDashVoltRange(std::uint32_t headFlags) {
  // Only bits 4-7 of the flags count; for example, 0x15 has a high nibble of 1 and selects the 16
  // V range.
  if (((headFlags >> 4) & 0x0Fu) == 1) return {16.0, 8.0, 12.2};
  return {30.0, 13.5, 18.0};
}

double r7ktDashFullScale(std::int32_t l2) {
  const double x = static_cast<double>(l2) / 1000.0;
  // The comparison is strict: L2 600 gives x 0.6, 0.6 is not above it, so the result is 1.2; L2
  // 700 also gives 1.2.
  for (double f : {0.12, 0.6, 1.2, 6.0, 12.0})
    if (f > x) return f;
  return 60.0;
}

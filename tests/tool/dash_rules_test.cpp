// The dashboards' rules on device values: value states, motor jog words,
// the motor display's reading of the status record, and the bargraph's
// full scale.
#include <gtest/gtest.h>

#include "r7ktdashrules.h"
#include "widgetstyles.h"

namespace {

TEST(DashRules, VibrationStateFollowsTheStatusBits) {
  struct Case {
    std::uint32_t status;
    std::int32_t value;
    int state;
  } cases[] = {
      {0x0000, 1234, 3},         // measured, no limit bit: beyond the limits
      {0x0010, 1234, 1},         // good
      {0x0020, 1234, 2},         // warning
      {0x0030, 1234, 1},         // 0x10 wins over 0x20
      {0x0040, 1234, 4},         // fault bit with a valid value
      {0x0100, 1234, 4},         // any bit of 0xFF00
      {0x8010, 1234, 4},
      {0x0010, INT32_MIN, 4},    // no value
      {0x0000, INT32_MIN + 1, 3},  // under-range is a value
      {0x0080, 1234, 3},         // bits outside 0xFF70 do not count
  };
  for (const Case& c : cases)
    EXPECT_EQ(r7ktDashValueState(c.status, c.value), c.state) << std::hex << c.status << " " << c.value;
}

TEST(DashRules, SpeedStateNeedsTheMeasuredBit) {
  EXPECT_EQ(r7ktDashSpeedState(0x10), 0);  // 0x10 without 0x02: nothing measured
  EXPECT_EQ(r7ktDashSpeedState(0x00), 0);
  EXPECT_EQ(r7ktDashSpeedState(0x12), 1);
  EXPECT_EQ(r7ktDashSpeedState(0x02), 3);
  EXPECT_EQ(r7ktDashSpeedState(0x02, 4), 4);  // automatic balancing and surveillance
  EXPECT_EQ(r7ktDashSpeedState(0x12, 4), 1);
}

TEST(DashRules, AccelerationStateCountsOnlyTheBitsOf0xFF10) {
  EXPECT_EQ(r7ktDashAccState(0x30, 500), 1);
  EXPECT_EQ(r7ktDashAccState(0x12, 500), 1);
  EXPECT_EQ(r7ktDashAccState(0x110, 500), 4);
  EXPECT_EQ(r7ktDashAccState(0x10, INT32_MIN), 4);
  EXPECT_EQ(r7ktDashAccState(0x00, 500), 4);
}

TEST(DashRules, BarColourByValueStateAndIdleStates) {
  EXPECT_EQ(r7ktDashBarColor(1), QColor("#008D36"));
  EXPECT_EQ(r7ktDashBarColor(2), WidgetStyles::getWarningColor());
  EXPECT_EQ(r7ktDashBarColor(3), WidgetStyles::getAlarmColor());
  EXPECT_EQ(r7ktDashBarColor(4), WidgetStyles::getAlarmColor());
  EXPECT_EQ(r7ktDashIdleBarColor(), QColor("#606060"));
  for (std::uint32_t s = 0; s < 16; ++s) EXPECT_EQ(r7ktDashDeviceIdle(s), s == 0 || s == 10 || s == 11) << s;
}

TEST(DashRules, MotorWordCarriesOneSignedSpeedPerMotor) {
  struct Case {
    bool on;
    int s1, s2, speed;
    std::uint32_t word;
  } cases[] = {
      {true, 1, -1, 2, 0xFB05},   // 5 and -5
      {true, 1, 0, 4, 0x000A},
      {true, -1, -1, 9, 0x8181},  // any other speed: 127
      {true, 0, 0, 1, 0x0000},
      {true, -1, 0, 1, 0x00FD},
      {true, 0, 1, 3, 0x0700},
      {true, 1, 1, 0, 0x7F7F},
      // A release stops the motors whatever signs it carries.
      {false, 1, -1, 2, 0x0000},
      {false, -1, -1, 4, 0x0000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(r7ktDashMotorWord(c.on, c.s1, c.s2, c.speed), c.word) << c.on << " " << c.s1 << " " << c.s2 << " " << c.speed;
}

TEST(DashRules, MotorByteReadsAsSignsAndLevel) {
  auto byte = [](int turning, int direction, int level) {
    return static_cast<std::uint8_t>(turning | (direction << 2) | (level << 4));
  };
  struct Case {
    std::uint8_t b;
    r7ktDashMotorMove move;
  } cases[] = {
      {byte(0, 3, 4), {0, 0, 0}},     // none turning: at rest whatever else
      {byte(1, 1, 2), {-1, 0, 2}},
      {byte(1, 0, 2), {1, 0, 2}},
      {byte(1, 3, 2), {1, 0, 2}},
      {byte(2, 1, 3), {0, -1, 3}},
      {byte(2, 2, 3), {0, 1, 3}},
      {byte(3, 0, 1), {1, 1, 1}},
      {byte(3, 1, 4), {-1, -1, 4}},
      {byte(3, 2, 4), {1, -1, 4}},
      {byte(3, 3, 4), {-1, 1, 4}},
      {byte(3, 0, 5), {1, 1, 0}},     // levels outside 1..4 show 0
      {byte(3, 0, 0), {1, 1, 0}},
      {static_cast<std::uint8_t>(byte(1, 0, 1) | 0x80), {1, 0, 1}},  // bit 7 is not part of the level
  };
  for (const Case& c : cases) EXPECT_EQ(r7ktDashMotorDecode(c.b), c.move) << std::hex << int(c.b);
}

TEST(DashRules, FullScaleIsTheFirstStepAboveL2) {
  struct Case {
    std::int32_t l2;
    double scale;
  } cases[] = {
      {0, 0.12},     {119, 0.12}, {120, 0.6},  {599, 0.6},   {600, 1.2}, {1199, 1.2},
      {1200, 6.0},   {5999, 6.0}, {6000, 12.0}, {11999, 12.0}, {12000, 60.0}, {15000, 60.0},
      {-5000, 0.12},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(r7ktDashFullScale(c.l2), c.scale) << c.l2;
}

TEST(DashRules, AeFullScaleIsTheFirstStepAboveTheThreshold) {
  struct Case {
    std::int32_t threshold;
    double scale;
  } cases[] = {
      {9999, 10.0},  {10000, 20.0}, {19999, 20.0}, {20000, 50.0},        {49999, 50.0},
      {50000, 100.0}, {0, 10.0},    {-1, 10.0},    {INT32_MAX, 100.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(r7ktDashAeFullScale(c.threshold), c.scale) << c.threshold;
}

TEST(DashRules, CycleWordHoldsTheCycleInByteOne) {
  EXPECT_EQ(r7ktDashCycleWord(4), 0x0400u);
  EXPECT_EQ(r7ktDashCycleWord(6), 0x0600u);
}

}  // namespace

// The balancing algorithm page against a device that refuses the
// reference-angle cycle: the server's command waits its five seconds for
// the device and fails; the page tells it at once and does not wait for
// an angle that cannot come.
#include "param_device.h"
#include "r7ktparamalg.h"
#include "r7ktparamclock.h"

using namespace paramtest;

namespace {

class AlgAnglesRefused : public ParamFixture {};

TEST_F(AlgAnglesRefused, ARefusedCycleIsToldAsACommunicationError) {
  connectDevice({"--version", "V1.5", "--sets", "2", "--field", "RemAct__Hw=0x21", "--field", "AGonWheDir@1=1",
                 "--fault", "error-word#0x0090001A@always"},
                1);
  std::uint32_t now = 0;
  ParamClock clock;
  clock.tick = [&now] { return now; };
  clock.sleep = [&now](std::uint32_t ms) { now += ms; };
  paramClockSet(clock);
  int angles[4] = {-1, -1, -1, -1};
  r7ktParamAlg page(true, false, 1, true, true, &angles[0], &angles[1], &angles[2], &angles[3]);
  paramClockSet(ParamClock());
  const QList<ParamAccessCall> cmd = of(ParamAccessCall::Command);
  ASSERT_EQ(cmd.size(), 1);
  EXPECT_EQ(cmd[0].code, 99);
  EXPECT_EQ(cmd[0].result, 14u);
  // No look for the angle after a cycle that did not run.
  EXPECT_EQ(now, 0u);
  for (const ParamAccessCall& r : of(ParamAccessCall::Request)) EXPECT_NE(r.code, 21);
  ASSERT_EQ(boxes().size(), 1);
  EXPECT_EQ(boxes()[0].text, "ST_COMMUNICATION_ERROR");
  EXPECT_EQ(boxes()[0].code, "14");
  EXPECT_EQ(page.rowValue(1), " --- ");
}

}  // namespace

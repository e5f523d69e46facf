// The weight-selection angles of the balancing algorithm page against the
// real server and the simulated device, the page's wait on a test clock:
// the device acknowledges the reference-angle cycle at once or late, but
// never reports the angle; without a device link the set's stored angles
// are read from the image.
#include <QThread>
#include <memory>

#include "param_device.h"
#include "r7ktparamalg.h"
#include "r7ktparamclock.h"

using namespace paramtest;

namespace {

class AlgAnglesDevice : public ParamFixture {
 protected:
  void SetUp() override {
    ParamFixture::SetUp();
    ParamClock clock;
    clock.tick = [this] { return now; };
    // Test time; a moment of real time so that the server takes the requests.
    clock.sleep = [this](std::uint32_t ms) {
      now += ms;
      QThread::msleep(1);
    };
    paramClockSet(clock);
  }
  void TearDown() override {
    paramClockSet(ParamClock());
    ParamFixture::TearDown();
  }
  std::uint32_t now = 0;
  int angles[4] = {-1, -1, -1, -1};
};

TEST_F(AlgAnglesDevice, AnAngleTheDeviceDoesNotReportEndsWithAMessage) {
  const struct {
    const char* what;
    QStringList args;
  } cases[] = {
      {"acknowledged at once", {}},
      {"acknowledged late", {"--fault", "delay:300#0x0090001A@always"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    connectDevice(QStringList{"--version", "V1.5", "--sets", "2", "--field", "RemAct__Hw=0x21", "--field",
                              "AGonWheDir@1=1"} +
                      c.args,
                  1);
    now = 0;
    for (int& a : angles) a = -1;
    r7ktParamAlg page(true, false, 1, true, true, &angles[0], &angles[1], &angles[2], &angles[3]);
    // The cycle went to the device (the server took it) ...
    const QList<ParamAccessCall> cmd = of(ParamAccessCall::Command);
    ASSERT_EQ(cmd.size(), 1);
    EXPECT_EQ(cmd[0].code, 99);
    EXPECT_EQ(cmd[0].result, 0u);
    EXPECT_EQ(cmd[0].rec.extra2, 2);
    // ... the answer was looked for during five seconds of test time ...
    EXPECT_GE(now, 4999u);
    EXPECT_LT(now, 5100u);
    // ... and the page says so and shows no value.
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes()[0].text, "ST_WB_WEIGHT_SEL_ANG_NO_ANSWER");
    for (int row = 1; row <= 4; ++row) EXPECT_EQ(page.rowValue(row), " --- ") << row;
    EXPECT_EQ(angles[0], -1);
    disconnectDevice();
    clearRecords();
  }
}

TEST_F(AlgAnglesDevice, WithoutTheDeviceLinkTheSetsStoredAnglesAreShown) {
  connectDevice({"--version", "V1.5", "--sets", "2", "--field", "RemAct__Hw=0x21", "--field", "AGonWheDir@1=1",
                 "--field", "WB2We_Data__Tr[23][0]@1=30000", "--field", "WB2We_Data__Tr[24][0]@1=210000",
                 "--field", "WB2We_Data__Tr[23][1]@1=45000", "--field", "WB2We_Data__Tr[24][1]@1=225000"},
                1);
  r7ktParamAlg page(true, false, 1, true, false, &angles[0], &angles[1], &angles[2], &angles[3]);
  EXPECT_EQ(angles[0], 30000);
  EXPECT_EQ(angles[1], 210000);
  EXPECT_EQ(angles[2], 45000);
  EXPECT_EQ(angles[3], 225000);
  EXPECT_EQ(page.rowValue(2), "210.0");
  EXPECT_TRUE(of(ParamAccessCall::Command).isEmpty());
  EXPECT_TRUE(boxes().isEmpty());
  EXPECT_EQ(now, 0u);
}

}  // namespace

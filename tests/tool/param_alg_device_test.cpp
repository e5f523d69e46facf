// The weight-selection angles of the balancing algorithm page against the
// real server and the simulated device, the page's wait on a test clock:
// the angles the device sends arrive on the page; an angle the device
// cannot give ends the wait with a message; without a device link the
// set's stored angles are read from the image.
#include <QThread>
#include <memory>

#include "param_device.h"
#include "r7ktparamalg.h"
#include "r7ktparamclock.h"
#include "r7zzguiutils.h"

using namespace paramtest;

namespace {

class AlgAnglesDevice : public ParamFixture {
 protected:
  void SetUp() override {
    ParamFixture::SetUp();
    paramTestClockSet(&now);
  }
  void TearDown() override {
    paramClockSet(ParamClock());
    ParamFixture::TearDown();
  }
  std::uint32_t now = 0;
  int angles[4] = {-1, -1, -1, -1};
};

// Every stored and reference angle of the device differs from the others,
// so the page can show only the ones the question named: set 1's own, or
// the head's when the set follows the head (direction 4). The programmed
// set (0) and the other plane must not leak in.
const QStringList kDistinctAngles = {
    "--field", "WB2We_Data__Tr[23][0]@0=11000",  "--field", "WB2We_Data__Tr[24][0]@0=191000",
    "--field", "WB2We_Data__Tr[23][1]@0=12000",  "--field", "WB2We_Data__Tr[24][1]@0=192000",
    "--field", "WB2We_Data__Tr[23][0]@1=30000",  "--field", "WB2We_Data__Tr[24][0]@1=210000",
    "--field", "WB2We_Data__Tr[23][1]@1=45000",  "--field", "WB2We_Data__Tr[24][1]@1=225000",
    "--field", "WB2WeRefAnglTr[0][0]=5000",      "--field", "WB2WeRefAnglTr[1][0]=185000",
    "--field", "WB2WeRefAnglTr[0][1]=7000",      "--field", "WB2WeRefAnglTr[1][1]=187000"};

TEST_F(AlgAnglesDevice, TheAnglesTheDeviceSendsAreShown) {
  const struct {
    const char* what;
    const char* direction;
    std::int32_t selector;  // third word of the questions
    int angles[4];          // 1_1, 1_2, 2_1, 2_2
  } cases[] = {
      {"the set's own angles", "AGonWheDir@1=1", 2, {30000, 210000, 45000, 225000}},
      {"the head's angles for a set that follows the head", "AGonWheDir@1=4", -1, {5000, 185000, 7000, 187000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    connectDevice(QStringList{"--version", "V1.5", "--sets", "2", "--field", "RemAct__Hw=0x21", "--field",
                              "GonWheDir=2", "--field", c.direction} +
                      kDistinctAngles,
                  1);
    now = 0;
    for (int& a : angles) a = -1;
    r7ktParamAlg page(true, false, 1, true, true, &angles[0], &angles[1], &angles[2], &angles[3]);
    // One question per angle, in the page's order, each naming the set.
    const QList<ParamAccessCall> cmd = of(ParamAccessCall::Command);
    ASSERT_EQ(cmd.size(), 4);
    const int codes[4] = {99, 101, 99, 101};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(cmd[i].code, codes[i]) << i;
      EXPECT_EQ(cmd[i].result, 0u) << i;
      EXPECT_EQ(cmd[i].rec.subIndex, i / 2) << i;
      EXPECT_EQ(cmd[i].rec.extra2, c.selector) << i;
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(angles[i], c.angles[i]) << i;
    for (int row = 1; row <= 4; ++row) {
      QString expected;
      valueFormat(c.angles[row - 1], 1000, 1, expected);
      EXPECT_EQ(page.rowValue(row), expected) << row;
    }
    EXPECT_TRUE(boxes().isEmpty());
    // The answers came well inside the page's wait.
    EXPECT_LT(now, 4999u);
    // The set's stored angles in the device image are what they were.
    EXPECT_EQ(dev->get("WB2We_Data__Tr[23][0]@0"), "11000");
    disconnectDevice();
    clearRecords();
  }
}

TEST_F(AlgAnglesDevice, AnAngleTheDeviceDoesNotReportEndsWithAMessage) {
  // The device acknowledges the question for angle 1_1 (at once or late)
  // but has no angle to give (its word holds -1).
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
                              "AGonWheDir@1=1", "--field", "WB2We_Data__Tr[23][0]@1=4294967295"} +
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

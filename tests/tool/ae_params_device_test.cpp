// The gap and crash detection pages against the real server and the
// simulated device in manual mode: a zeroing switched on keeps the rest of
// the AE configuration word in the server's client copy, a zeroing time goes
// into the set and, with the set's store, into the device; what the crash
// page writes leaves the gap channel's values as they were.

#include "modelvalue.h"
#include "param_device.h"
#include "proglayout.h"
#include "r7ktparamcra.h"
#include "r7ktparamgap.h"
#include "r7zzserveri.h"

using namespace paramtest;

namespace {

constexpr std::uint32_t word0(std::uint8_t sub, std::uint8_t set) {
  return (static_cast<std::uint32_t>(sub) << 8) | (static_cast<std::uint32_t>(set) << 16);
}

class AePagesOnDevice : public ParamFixture {
 protected:
  QString waitStored(const QString& field, const QString& value) { return dev->waitStored(field, value); }
};

TEST_F(AePagesOnDevice, ZeroingAndItsTimeGoIntoTheSetKeepingTheGainBits) {
  connectDevice({"--sets", "2", "--field", "RemActAe@1=0x0021", "--field", "Ae_ZeroTime[9]@1=1000"}, 1);
  r7ktParamGap page(true, true, false, 1, 0, nullptr);
  ASSERT_EQ(page.rowValue(r7ktParamGap::RowZeroingTime), "1.000");
  ASSERT_FALSE(page.valueModel()->isChecked(r7ktParamGap::RowZeroing));
  std::uint32_t protocol = 0;
  ASSERT_EQ(r7zzServerI_StatGet(94, &protocol), 0u);
  ASSERT_GT(protocol, 2u) << "zeroing is switched on without automatic zeroing";

  ASSERT_TRUE(page.layout()->clickCell(r7ktParamGap::RowZeroing, ModelValue::ColAction));
  EXPECT_EQ(clientCopy(62, word0(0, 1)), 0x0221);
  EXPECT_TRUE(page.valueModel()->isChecked(r7ktParamGap::RowZeroing));
  EXPECT_FALSE(page.valueModel()->isChecked(r7ktParamGap::RowAutoZeroing));
  EXPECT_TRUE(page.valueModel()->isEditEnabled(r7ktParamGap::RowZeroingTime));

  keyboardAnswers("2.5");
  ASSERT_TRUE(page.layout()->clickCell(r7ktParamGap::RowZeroingTime, ModelValue::ColAction));
  EXPECT_EQ(clientCopy(84, word0(9, 1)), 2500);
  EXPECT_EQ(page.rowValue(r7ktParamGap::RowZeroingTime), "2.500");
  EXPECT_EQ(dev->get("Ae_ZeroTime[9]@1"), "1000") << "not in the device before the set is stored";

  // The controller's OK of the set.
  ASSERT_EQ(r7zzServerI_Request(23), 0u);
  EXPECT_EQ(waitStored("Ae_ZeroTime[9]@1", "2500"), "2500");
  EXPECT_EQ(waitStored("RemActAe@1", "545"), "545");  // 0x0221
}

TEST_F(AePagesOnDevice, CrashPageChangesLeaveTheGapChannelAsItWas) {
  connectDevice({"--sets", "2", "--field", "Control_X[9][0]@1=12000", "--field", "Ae_MeasGain[9]@1=3",
                 "--field", "LogOType[9]@1=6", "--field", "LogOTTrg[9]@1=400", "--field", "TFilterUp[9]@1=5000",
                 "--field", "BIOFcCfg=1", "--field", "LogOType[10]@1=1"},
                1);
  const int ids[] = {79, 83, 69, 70, 81};
  std::int32_t before[5];
  for (int i = 0; i < 5; ++i) before[i] = clientCopy(ids[i], word0(9, 1));
  EXPECT_EQ(before[0], 12000);
  EXPECT_EQ(before[2], 6);

  r7ktParamCra crash(true, true, false, 1, 0, nullptr);
  keyboardAnswers("0.05");
  for (int row : {0, 1, 5, 6}) ASSERT_TRUE(crash.layout()->clickCell(row, ModelValue::ColAction)) << row;
  for (int row : {2, 3, 4}) ASSERT_TRUE(crash.layout()->clickCell(row, ModelValue::ColAction)) << row;
  EXPECT_EQ(clientCopy(80, word0(10, 1)), 50);
  EXPECT_EQ(clientCopy(70, word0(10, 1)), 50);
  EXPECT_EQ(clientCopy(81, word0(10, 1)), 50000);
  // Code 1 (rising) with all three properties toggled: falling, self-locked, inverted.
  EXPECT_EQ(clientCopy(69, word0(10, 1)), 8);

  for (int i = 0; i < 5; ++i) EXPECT_EQ(clientCopy(ids[i], word0(9, 1)), before[i]) << "item " << ids[i];
  r7ktParamGap gap(true, true, false, 1, 0, nullptr);
  EXPECT_EQ(gap.rowValue(r7ktParamAeMon::RowThreshold), "12.0");
  EXPECT_EQ(gap.rowValue(r7ktParamAeMon::RowGain), "3");
}

}  // namespace

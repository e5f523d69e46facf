// Indexes from client records are bounded: an operation with a channel, kind,
// row, item, pin, set, step, angle, character or MAC index out of range is
// refused and leaves the whole server state as it was.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "image_fixture.h"

namespace {

// Fixture that fills the state around every bounded field, so that a refused call which still
// reads or writes shows up in sameState().
class ImageBounds : public ImageTest {
 protected:
  // Sets up four sets, programming and current set 1, one pair already on the ring, command-done 1
  // and cycle-done 5. A refusal that touched the ring or either flag would then differ from the
  // snapshot.
  void SetUp() override {
    ImageTest::SetUp();
    txkvrpcom___SetMaxN_Xch(4);  // sets 0..3 exist
    st().bfPyPComProgSet = 1;
    st().bfPyPComCurrSet = 1;
    // Neighbours of every field hold values, so a stray read shows.
    cli().RemAct__Hw = 30;
    cli().GonWheDir = 31;
    cli().AccAlarm = 32;
    cli().RpmAlarm = 33;
    // Last valid row and item, read back as 48 by the test below.
    cli().BalAlgPar[2][4] = 48;
    cli()._24VIO_Num = 0x55;
    // Last pin, read back as 1 below.
    dev().Pin24VIn[24] = 1;
    // Plane 1 and plane 0 of the first angle, read back as 485 and 491 below.
    dev().WB2WeRefAnglTr[1][0] = 485;
    dev().WB2WeOutAnglTr[0][0] = 491;
    // ASSERT stops the test at once, because every check below assumes this pair is queued.
    ASSERT_TRUE(txkvrpcom_RingPut(0x00400004u, 1));
    txkvrpcom__Cmnd_DonePut(1);
    txkvrpcom__CycleDonePut(5);
  }
};

// One out-of-range call and the value it must return when refused.
struct Refusal {
  std::string name;
  std::function<long long()> call;
  long long result;  // what a refused call returns
};

// Channel must be 0 everywhere. SetupCycl_Cmd and SetupMoto_Cmd are the only entries refused with
// 1, the same value they return on a full ring in the command tests. The buffer is static so that
// a captureless lambda can name it and it outlives this function.
std::vector<Refusal> refusals() {
  static char text[7];
  return {
      // channel
      {"RemAct__HwGet ch 1", [] { return txkvrpcom_RemAct__HwGet(1); }, 0},
      {"RemAct__HwXch ch 1", [] { return txkvrpcom_RemAct__HwXch(1, 5); }, 0},
      {"RemAct__HwSet ch 1", [] { return txkvrpcom_RemAct__HwSet(1, 5); }, 0},
      {"GonWheDir_Xch ch 255", [] { return txkvrpcom_GonWheDir_Xch(255, 5); }, 0},
      {"AccAlarm__Set ch 2", [] { return txkvrpcom_AccAlarm__Set(2, 5); }, 0},
      {"RpmAlarm_Xch ch 256", [] { return txkvrpcom_RpmAlarm_Xch(256, 5); }, 0},
      {"RpmDefaultXch ch 1", [] { return txkvrpcom_RpmDefaultXch(1, 5); }, 0},
      {"RemActAe__Set ch 1", [] { return txkvrpcom_RemActAe__Set(1, 5); }, 0},
      {"AutBalIdx_Xch ch 9", [] { return txkvrpcom_AutBalIdx_Xch(9, 5); }, 0},
      {"UnbalMode_Get ch 1", [] { return txkvrpcom_UnbalMode_Get(1); }, 0},
      {"AGonWheDir_Xch ch 1", [] { return txkvrpcomAGonWheDir_Xch(1, 5); }, 0},
      {"Control_X_Xch ch 1", [] { return txkvrpcom_Control_X_Xch(0, 1, 0, 5); }, 0},
      {"TFilterDw_Xch ch 1", [] { return txkvrpcom_TFilterDw_Xch(1, 3, 5); }, 0},
      {"LogOTTrg__Set ch 1", [] { return txkvrpcom_LogOTTrg__Set(1, 1, 5); }, 0},
      {"Ae_MeasGainXch ch 1", [] { return txkvrpcomAe_MeasGainXch(1, 9, 5); }, 0},
      {"AeGZeroStatGet ch 1", [] { return txkvrpcomAeGZeroStatGet(1); }, 0},
      {"RemActVersGet ch 1", [] { return txkvrpcom_RemActVersGet(1, text); }, 0},
      {"Alarms__Latch ch 1", [] { return txkvrpcom_Alarms__Latch(1); }, 0},
      {"Alarms____Clr ch 1", [] { return txkvrpcom_Alarms____Clr(1, 0); }, 0},
      {"Warnings__Clr ch 1", [] { return txkvrpcom_Warnings__Clr(1, 0); }, 0},
      {"AeGZeroing_Cmd ch 1", [] { return txkvrpcomAeGZeroing_Cmd(1); }, 0},
      {"AeGZeroing_Clr ch 1", [] { return txkvrpcomAeGZeroing_Clr(1); }, 0},
      {"SetupCycl_Cmd ch 1", [] { return txkvrpcom_SetupCycl_Cmd(1, 5, 0, 0); }, 1},
      {"SetupMoto_Cmd ch 1", [] { return txkvrpcom_SetupMoto_Cmd(1, 0); }, 1},
      {"RpmData_Check ch 1", [] { return txkvrpcom_RpmData_Check(1); }, 0},
      {"VibData_Check ch 1", [] { return txkvrpcom_VibData_Check(1); }, 0},
      {"WB2WeCycl_Cmd ch 1", [] { return txkvrpcom_WB2WeCycl_Cmd(1, 9, 0, 0); }, 0},
      {"TrStore ch 1", [] { return txkvrpcom_WB2We_____TrStore(1, 1, 0); }, 0},
      {"Goniom_Rd ch 1", [] { return txkvrpcom_WB2We___Goniom_Rd(1); }, 0},
      {"BalaM__Rd ch 1", [] { return txkvrpcom_WB2We___BalaM__Rd(1); }, 0},
      {"RefAnglTrGet ch 1", [] { return txkvrpcom_WB2WeRefAnglTrGet(0, 0, 1); }, 0},
      // kind, row, item
      {"MeasUnit__Xch kind 11", [] { return txkvrpcom_MeasUnit__Xch(0, 11, 5); }, 0},
      {"MeasUnit__Set kind 255", [] { return txkvrpcom_MeasUnit__Set(0, 255, 5); }, 0},
      {"TFilterUp_Xch kind 11", [] { return txkvrpcom_TFilterUp_Xch(0, 11, 5); }, 0},
      {"TFilterUp_Set kind 11", [] { return txkvrpcom_TFilterUp_Set(0, 11, 5); }, 0},
      {"LogOTypeX_Xch kind 11", [] { return txkvrpcom_LogOTypeX_Xch(0, 11, 5); }, 0},
      {"LogOTypeX_Set kind 16", [] { return txkvrpcom_LogOTypeX_Set(0, 16, 5); }, 0},
      {"BalAlgPar_Xch row 3", [] { return txkvrpcom_BalAlgPar_Xch(3, 0, 5); }, 0},
      {"BalAlgPar_Xch item 5", [] { return txkvrpcom_BalAlgPar_Xch(2, 5, 5); }, 0},
      {"BalAlgPar_Set item 5", [] { return txkvrpcom_BalAlgPar_Set(0, 5, 5); }, 0},
      {"BalAlgPar_Get row 3", [] { return txkvrpcom_BalAlgPar_Get(3, 0); }, 0},
      // pin
      {"24VIO_Log_Xch pin 25", [] { return txkvrpcom_24VIO_Log_Xch(25, 5); }, 0},
      {"24VIO_Log_Set pin 25", [] { return txkvrpcom_24VIO_Log_Set(25, 5); }, 0},
      {"24VIO_Log_Get pin 25", [] { return txkvrpcom_24VIO_Log_Get(25); }, 0},
      {"24VIO_TypeGet pin 25", [] { return txkvrpcom_24VIO_TypeGet(25); }, 0},
      {"Pin24VIRd_Cmd pin 25", [] { return txkvrpcom_Pin24VIRd_Cmd(25); }, 0},
      {"Pin24VOWr_Cmd pin 25", [] { return txkvrpcom_Pin24VOWr_Cmd(25, 1); }, 0},
      // characters and MAC words
      {"Prod__CodeXch 12", [] { return txkvrpcom_Prod__CodeXch(12, 'x'); }, 0},
      {"Prod__CodeSet 12", [] { return txkvrpcom_Prod__CodeSet(12, 'x'); }, 0},
      {"ProdSerialXch 11", [] { return txkvrpcom_ProdSerialXch(11, 'x'); }, 0},
      {"ProdSerialSet 255", [] { return txkvrpcom_ProdSerialSet(255, 'x'); }, 0},
      {"Mac___AddrXch 2", [] { return txkvrpcom_Mac___AddrXch(2, 5); }, 0},
      {"Mac___AddrSet 2", [] { return txkvrpcom_Mac___AddrSet(2, 5); }, 0},
      // sets (SetMaxN is 4)
      {"PrgSetFlagsXch 4", [] { return txkvrpcomPrgSetFlagsXch(4, 1); }, 0},
      {"PrgSetFlagsXch 255", [] { return txkvrpcomPrgSetFlagsXch(255, 1); }, 0},
      {"PrgSetIndexSet 4", [] { return txkvrpcomPrgSetIndexSet(4); }, 0},
      {"PrgSetIndexSet 255", [] { return txkvrpcomPrgSetIndexSet(255); }, 0},
      {"PrgSetIndexXch 4", [] { return txkvrpcomPrgSetIndexXch(4); }, 0},
      {"CurSetIndexSet 4", [] { return txkvrpcomCurSetIndexSet(4); }, 0},
      {"Data__TrXch set 5", [] { return txkvrpcom_WB2We_Data__TrXch(0, 0, 5, 23, 5); }, 0},
      {"Data__TrXch set 9", [] { return txkvrpcom_WB2We_Data__TrXch(0, 1, 9, 24, 5); }, 0},
      {"Data__TrXch n max", [] { return txkvrpcom_WB2We_Data__TrXch(0, 0, INT_MAX, 23, 5); }, 0},
      {"Data__TrXch i 2", [] { return txkvrpcom_WB2We_Data__TrXch(0, 2, 1, 23, 5); }, 0},
      {"Data__TrXch angle i 6", [] { return txkvrpcom_WB2We_Data__TrXch(0, 6, -1, 23, 5); }, 0},
      {"Data__TrXch ch 1", [] { return txkvrpcom_WB2We_Data__TrXch(1, 0, 1, 23, 5); }, 0},
      // steps, positions, angles, planes
      {"RefRPM_TrGet 6", [] { return txkvrpcom_WB2WeRefRPM_TrGet(6); }, 0},
      {"RefBalMTrGet 6", [] { return txkvrpcom_WB2WeRefBalMTrGet(6); }, 0},
      {"RefBalPTrGet 255", [] { return txkvrpcom_WB2WeRefBalPTrGet(255); }, 0},
      {"IsDone_TrGet 6", [] { return txkvrpcom_WB2WeIsDone_TrGet(6); }, 0},
      {"RefAnglTrGet angle 6", [] { return txkvrpcom_WB2WeRefAnglTrGet(6, 0, 0); }, 0},
      {"RefAnglTrGet plane 2", [] { return txkvrpcom_WB2WeRefAnglTrGet(0, 2, 0); }, 0},
      {"OutAnglTrGet angle 6", [] { return txkvrpcom_WB2WeOutAnglTrGet(6, 1, 0); }, 0},
      {"WB2WeCycl_Cmd position 6", [] { return txkvrpcom_WB2WeCycl_Cmd(0, 9, 6, 0); }, 0},
      {"Data__TrSet position 6", [] { return txkvrpcom_WB2We_Data__TrSet(0, 6, 23, 0); }, 0},
      {"SetupCycl_Cmd step 256", [] { return txkvrpcom_SetupCycl_Cmd(0, 256, 0, 0); }, 1},
  };
}

// SetUp runs again for each entry, so every call starts from the same state and is compared with a
// snapshot of the whole state taken just before it.
TEST_F(ImageBounds, OutOfRangeIndexesAreRefusedAndTouchNothing) {
  for (const Refusal& r : refusals()) {
    SCOPED_TRACE(r.name);
    SetUp();
    const txkvrpcom_StateS before = st();
    EXPECT_EQ(r.call(), r.result);
    EXPECT_TRUE(sameState(st(), before));
  }
}

TEST_F(ImageBounds, TheLastValidIndexesAreAccepted) {
  // The other side of each bound, so the refusals above are not refusing everything.
  EXPECT_EQ(txkvrpcom_MeasUnit__Xch(0, 10, 5), 9u);
  EXPECT_EQ(txkvrpcom_BalAlgPar_Get(2, 4), 48u);
  EXPECT_EQ(txkvrpcom_24VIO_Log_Set(24, 0x00010000u), 1);
  EXPECT_EQ(txkvrpcom_Pin24VIRd_Cmd(24), 1u);
  EXPECT_EQ(txkvrpcom_Prod__CodeXch(11, 'x'), 1);
  EXPECT_EQ(txkvrpcom_ProdSerialXch(10, 'x'), 1);
  EXPECT_EQ(txkvrpcom_Mac___AddrXch(1, 5), 1);
  // Set index 3 is the last of the four sets; the exchange returns the old flag 0 and stores 1.
  EXPECT_EQ(txkvrpcomPrgSetFlagsXch(3, 1), 0u);
  EXPECT_EQ(cli().PrgSetFlags[3], 1);
  // Returns 1 because set 3 differs from the current programming set 1.
  EXPECT_EQ(txkvrpcomPrgSetIndexSet(3), 1);
  // n 4 addresses the fourth set, the last one with SetMaxN 4; the exchange returns the old word
  // 0.
  EXPECT_EQ(txkvrpcom_WB2We_Data__TrXch(0, 1, 4, 24, 5), 0u);
  EXPECT_EQ(txkvrpcom_WB2WeRefAnglTrGet(0, 1, 0), 485u);
  EXPECT_EQ(txkvrpcom_WB2WeOutAnglTrGet(0, 0, 0), 491u);
  // Position 5 and step 255 are the last accepted values, and SetupCycl_Cmd returns 0 on success.
  EXPECT_EQ(txkvrpcom_WB2WeCycl_Cmd(0, 9, 5, 0), 1);
  EXPECT_EQ(txkvrpcom_SetupCycl_Cmd(0, 255, 0, 0), 0);
}

// The device reports 200 sets, but the count is capped at 8, so set 7 is accepted and set 8 is
// refused.
TEST_F(ImageBounds, ASetCountAboveEightStillAddressesEightSets) {
  dev().SetMaxN = 200;  // as a device might report it
  EXPECT_EQ(txkvrpcom_SetCountGet(), 8u);
  EXPECT_EQ(txkvrpcomPrgSetIndexSet(7), 1);
  // The snapshot is taken after the accepted Set, so only the three refusals below are checked
  // against it.
  const txkvrpcom_StateS before = st();
  EXPECT_EQ(txkvrpcomPrgSetIndexSet(8), 0);
  EXPECT_EQ(txkvrpcomPrgSetFlagsXch(8, 1), 0u);
  // n counts sets from 1 in this exchange, so n 9 lies past the eighth set.
  EXPECT_EQ(txkvrpcom_WB2We_Data__TrXch(0, 0, 9, 23, 5), 0u);
  EXPECT_TRUE(sameState(st(), before));
}

TEST_F(ImageBounds, ADamagedProgrammingSetIsNeverAddressed) {
  // The programming set also arrives in device answers; should one ever put
  // it out of range, the set accessors and the set store must not follow it.
  st().bfPyPComProgSet = 8;
  cli().WB2WeRefRPM_Tr[0] = 1;  // what set 8 would overlap
  const txkvrpcom_StateS before = st();
  // With the programming set at 8, every set accessor refuses as it would for an out-of-range
  // index. The exchange and Get return 0, and so do the Set, the command, the check and the store,
  // while nothing changes.
  EXPECT_EQ(txkvrpcom_RemActAe__Xch(0, 5), 0u);
  EXPECT_EQ(txkvrpcom_RpmDefaultSet(0, 5), 0);
  EXPECT_EQ(txkvrpcom_TFilterUp_Get(0, 3), 0u);
  EXPECT_EQ(txkvrpcomAeGZeroing_Cmd(0), 0);
  EXPECT_EQ(txkvrpcom_VibData_Check(0), 0);
  EXPECT_EQ(txkvrpcom_DataSet_Store(), 0);
  EXPECT_TRUE(sameState(st(), before));
}

}  // namespace

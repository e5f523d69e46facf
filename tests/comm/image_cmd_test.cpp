// Device commands of the command set: the pairs they queue, their results on
// a free and on a full ring, command-done, and the image words they prepare;
// balancing-step reads and the per-set balancing data exchange.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "image_fixture.h"

namespace {

// Fixture that seeds device words and flags that commands may overwrite, so the expected state can
// be built by applying each command's effect to a snapshot.
class ImageCmd : public ImageTest {
 protected:
  void SetUp() override {
    ImageTest::SetUp();
    // Programming set 2, so set-relative effects such as word 22 of set 2 land in a known place.
    st().bfPyPComProgSet = 2;
    // Values the commands may overwrite, so that a write shows.
    dev().Alarms = 0x10;
    dev().Warnings = 0x20;
    for (unsigned i = 0; i < 6; ++i) dev().WB2WeRefRPM_Tr[i] = 1000 + i;
    dev().WB2WeOutAnglTr[1][5] = 7;
    dev().WB2WeRefGoniom = 11;
    dev().WB2WeRefBalM = 12;
    // Cleared so that the zeroing command's 0x80000000 write shows up.
    cliSet(2)[22] = 0;
    // Command-done 1 and cycle-done 0, so clearing the first and resetting the second both show
    // up.
    txkvrpcom__Cmnd_DonePut(1);
    txkvrpcom__CycleDonePut(0);
  }
};

struct CmdCase {
  std::string name;
  std::function<int()> call;
  // Pairs the command must queue, in order.
  Pairs pairs;
  // Returned when the ring has room; fullResult is what the call returns when the ring lacks room.
  int okResult;
  int fullResult;
  // Whether command-done reads 0 after a successful call.
  bool clearsDone;
  // What the command does to the image or the variables once queued.
  std::function<void(txkvrpcom_StateS&)> effect;
};

// Effect for commands that change nothing beyond the ring and the flags.
void none(txkvrpcom_StateS&) {}

std::vector<CmdCase> cmdCases() {
  // Step commands leave the step result words marked unread in the device copy.
  auto stepsUnread = [](txkvrpcom_StateS& s) { txkvrpcom_StepWordsUnread(s.bfPyPCom_Data); };
  // Worked values from the table: Set_New(2, 5) sends 5<<16 | 2 = 0x50002 and, like Set_Delete,
  // also sends a save pair. Pin24VOWr(4, 1) sends 0x200 | (4 + 1) = 0x205, and (24, 2) sends 0x100
  // | 25 = 0x119. WB2WeCycl_Cmd step 26 at position 5 sends 0x0095001A. TrStore adds positions 1
  // to 5 at bit 16, while positions 0 and 6 give 0x0090. Echo sources 2 and 4 pick different
  // words, and sources 0 and 7 use 0x00F00001.
  return {
      {"Set_Automat 0", [] { return txkvrpcom___Set_Automat(0); }, {{0x00200000u, 1}}, 1, 0, true, none},
      {"Set_Automat 3", [] { return txkvrpcom___Set_Automat(3); }, {{0x00200000u, 0}}, 1, 0, true, none},
      {"Set_New", [] { return txkvrpcom___Set_____New(2, 5); }, {{0x00200001u, 0x50002}, {0x00200003u, 0}}, 1, 0,
       true, none},
      {"Set_Delete", [] { return txkvrpcom___Set__Delete(4); }, {{0x00200002u, 4}, {0x00200003u, 0}}, 1, 0, true,
       none},
      {"Set_Save", [] { return txkvrpcom___Set____Save(6); }, {{0x00200003u, 6}}, 1, 0, true, none},
      {"Set_Default", [] { return txkvrpcom___Set_Default(1); }, {{0x00200004u, 1}}, 1, 0, true, none},
      {"Alarms_Clr", [] { return txkvrpcom_Alarms____Clr(0, 0xFF); }, {{0x00400008u, 0xFF}}, 1, 0, true,
       [](txkvrpcom_StateS& s) { s.bfPyPCom_Data.Alarms = 0; }},
      {"Warnings_Clr", [] { return txkvrpcom_Warnings__Clr(0, 3); }, {{0x00400009u, 3}}, 1, 0, true,
       [](txkvrpcom_StateS& s) { s.bfPyPCom_Data.Warnings = 0; }},
      {"MeaBuff_Clr", [] { return txkvrpcomMeaBuff_ClrCmd(0x600); }, {{0x00000003u, 0x600}}, 1, 0, true, none},
      {"MeaDeciNSet", [] { return txkvrpcomMeaDeciNSetCmd(4); }, {{0x00000004u, 4}}, 1, 0, true, none},
      {"Echo source 2", [] { return txkvrpcom_SetupEcho_Cmd(2, 1); }, {{0x00F20001u, 0}}, 0, 0, true, none},
      {"Echo source 4", [] { return txkvrpcom_SetupEcho_Cmd(4, 1); }, {{0x00F10001u, 0}}, 0, 0, true, none},
      {"Echo source 0", [] { return txkvrpcom_SetupEcho_Cmd(0, 1); }, {{0x00F00001u, 0}}, 0, 0, true, none},
      {"Echo source 7", [] { return txkvrpcom_SetupEcho_Cmd(7, 3); }, {{0x00F00001u, 0}}, 0, 0, true, none},
      {"SetupCycl stop", [] { return txkvrpcom_SetupCycl_Cmd(0, 5, 77, 0); }, {{0x00900005u, 77}}, 0, 1, true, none},
      {"SetupCycl start", [] { return txkvrpcom_SetupCycl_Cmd(0, 5, 77, 9); }, {{0x00910005u, 77}}, 0, 1, true,
       none},
      {"SetupMoto", [] { return txkvrpcom_SetupMoto_Cmd(0, 8); }, {{0x00910000u, 8}}, 0, 1, true, none},
      {"Pin24VOWr on", [] { return txkvrpcom_Pin24VOWr_Cmd(4, 1); }, {{0x00F30000u, 0x205}}, 1, 0, true,
       [](txkvrpcom_StateS& s) { s.bfPyPComPin_Idx = 4; }},
      {"Pin24VOWr off", [] { return txkvrpcom_Pin24VOWr_Cmd(24, 2); }, {{0x00F30000u, 0x119}}, 1, 0, true,
       [](txkvrpcom_StateS& s) { s.bfPyPComPin_Idx = 24; }},
      {"AeGZeroing_Cmd", [] { return txkvrpcomAeGZeroing_Cmd(0); }, {{0x00910012u, 0}}, 1, 0, true,
       [](txkvrpcom_StateS& s) { s.bfPyPComBData.Set[2][22] = 0x80000000u; }},
      {"AeGZeroing_Clr", [] { return txkvrpcomAeGZeroing_Clr(0); }, {{0x00900012u, 0}}, 1, 0, true, none},
      {"WB2WeCycl step 9", [] { return txkvrpcom_WB2WeCycl_Cmd(0, 9, 1, 0); }, {{0x00910009u, 0}}, 1, 0, true,
       stepsUnread},
      {"WB2WeCycl step 26", [] { return txkvrpcom_WB2WeCycl_Cmd(0, 26, 5, 123); }, {{0x0095001Au, 123}}, 1, 0,
       true, stepsUnread},
      {"WB2We_Data__TrSet", [] { return txkvrpcom_WB2We_Data__TrSet(0, 1, 23, 9); }, {{0x00910017u, 9}}, 1, 0,
       true, none},
      {"WB2We_Data__TrSet 22", [] { return txkvrpcom_WB2We_Data__TrSet(0, 0, 22, 4); }, {{0x00900016u, 4}}, 1, 0,
       true, none},
      {"TrStore 1", [] { return txkvrpcom_WB2We_____TrStore(0, 1, 5); }, {{0x00910015u, 5}}, 1, 0, true, none},
      {"TrStore 5", [] { return txkvrpcom_WB2We_____TrStore(0, 5, 6); }, {{0x00950015u, 6}}, 1, 0, true, none},
      {"TrStore 0", [] { return txkvrpcom_WB2We_____TrStore(0, 0, 7); }, {{0x00900015u, 7}}, 1, 0, true, none},
      {"TrStore 6", [] { return txkvrpcom_WB2We_____TrStore(0, 6, 8); }, {{0x00900015u, 8}}, 1, 0, true, none},
      {"Goniom_Rd", [] { return txkvrpcom_WB2We___Goniom_Rd(0); }, {{0x00900013u, 0}}, 1, 0, true,
       [](txkvrpcom_StateS& s) { s.bfPyPCom_Data.WB2WeRefGoniom = 0xFFFFFFFFu; }},
      {"BalaM_Rd", [] { return txkvrpcom_WB2We___BalaM__Rd(0); }, {{0x00900014u, 0}}, 1, 0, true,
       [](txkvrpcom_StateS& s) { s.bfPyPCom_Data.WB2WeRefBalM = 0xFFFFFFFFu; }},
      {"Factory", [] { return txkvrpcom_Data__Factory(); }, {{0x00200003u, 1}}, 1, 0, true, none},
  };
}

TEST_F(ImageCmd, QueuesItsPairsAndPreparesTheImage) {
  // Each case starts from a fresh SetUp and a snapshot with the case's effect applied.
  for (const CmdCase& c : cmdCases()) {
    SCOPED_TRACE(c.name);
    SetUp();
    txkvrpcom_StateS expect = st();
    c.effect(expect);
    EXPECT_EQ(c.call(), c.okResult);
    EXPECT_EQ(queued(), c.pairs);
    EXPECT_EQ(txkvrpcom__Cmnd_DonePeek(), c.clearsDone ? 0 : 1);
    EXPECT_EQ(txkvrpcom__CycleDoneGet(), 0xFFFFFFFFu);
    // Nothing else changed: compare with the expected state minus ring and flags.
    expect.bfPyPCom__Cmd_Done = st().bfPyPCom__Cmd_Done;
    expect.bfPyPCom__Cyc_Done = st().bfPyPCom__Cyc_Done;
    expect.bfPyPComAvail_Data = st().bfPyPComAvail_Data;
    expect.bfPyPComPrIndxCmnd = st().bfPyPComPrIndxCmnd;
    std::memcpy(expect.bfPyPComBufferCmnd, st().bfPyPComBufferCmnd, sizeof expect.bfPyPComBufferCmnd);
    EXPECT_TRUE(sameState(st(), expect));
  }
}

TEST_F(ImageCmd, WithoutRoomForAllItsPairsQueuesNothingAndLeavesTheImage) {
  for (const CmdCase& c : cmdCases()) {
    SCOPED_TRACE(c.name);
    SetUp();
    // Leaves one slot fewer than the command needs: no free slot for one pair, one free slot for
    // the two-pair commands.
    fillRingTo(static_cast<unsigned>(c.pairs.size()) - 1);
    const Pairs before = queued();
    txkvrpcom_StateS expect = st();
    EXPECT_EQ(c.call(), c.fullResult);
    EXPECT_EQ(queued(), before);
    // A command that did not go out must not look done.
    EXPECT_EQ(txkvrpcom__Cmnd_DonePeek(), 0);
    // The refused call still clears command-done, so the expectation is set to 0.
    expect.bfPyPCom__Cmd_Done = 0;
    expect.bfPyPComAvail_Data = st().bfPyPComAvail_Data;  // the factory command clears it either way
    EXPECT_TRUE(sameState(st(), expect));
  }
}

TEST_F(ImageCmd, EchoOffAndTestModeNeedNoDevicePair) {
  // Echo mode is on and command-done is 0 before echo is turned off.
  st().bfPyPCom__EchoMode = 1;
  txkvrpcom__Cmnd_DonePut(0);
  // Turning echo off returns 1 without queuing a pair and sets command-done at once.
  EXPECT_EQ(txkvrpcom_SetupEcho_Cmd(2, 0), 1);
  EXPECT_EQ(txkvrpcom___IsEcho___On(), 0);
  EXPECT_EQ(txkvrpcom__Cmnd_DonePeek(), 1);
  EXPECT_TRUE(queued().empty());

  // The test-bit call writes the setup status directly, 9 for bit 5 and 0 for bit 0, and queues
  // nothing.
  EXPECT_EQ(txkvrpcom_24VIO_TestBit(5), 1);
  EXPECT_EQ(st().bfPyPCom__SetupSta, 9);
  EXPECT_EQ(txkvrpcom_24VIO_TestBit(0), 1);
  EXPECT_EQ(st().bfPyPCom__SetupSta, 0);
  EXPECT_TRUE(queued().empty());
}

// ---------------------------------------------------------------------------
// Balancing steps
// ---------------------------------------------------------------------------

TEST_F(ImageCmd, StepResultsComeFromTheDeviceCopy) {
  for (unsigned i = 0; i < 6; ++i) {
    dev().WB2WeRefBalMTr[i] = 2000 + i;
    dev().WB2WeRefBalPTr[i] = 3000 + i;
    dev().WB2WeRefAnglTr[1][i] = 4000 + i;
    dev().WB2WeOutAnglTr[0][i] = 5000 + i;
  }
  // Clearing the client copy makes any read from it return 0, so each expected value below can
  // only come from the device copy.
  std::memset(&cli(), 0, sizeof(txkvrpcom_DataS));
  for (unsigned i = 0; i < 6; ++i) {
    // The RPM words 1000+i come from SetUp.
    EXPECT_EQ(txkvrpcom_WB2WeRefRPM_TrGet(i), 1000 + i);
    EXPECT_EQ(txkvrpcom_WB2WeRefBalMTrGet(i), 2000 + i);
    EXPECT_EQ(txkvrpcom_WB2WeRefBalPTrGet(i), 3000 + i);
    EXPECT_EQ(txkvrpcom_WB2WeRefAnglTrGet(i, 1, 0), 4000 + i);
    EXPECT_EQ(txkvrpcom_WB2WeOutAnglTrGet(i, 0, 0), 5000 + i);
  }
  EXPECT_EQ(txkvrpcom_WB2WeRefGoniomGet(), 11u);
  EXPECT_EQ(txkvrpcom_WB2WeRefBalM__Get(), 12u);
}

TEST_F(ImageCmd, StepDoneAndReadDone) {
  dev().WB2WeRefRPM_Tr[0] = 0x80000000u;
  dev().WB2WeRefRPM_Tr[1] = 0xFFFFFFFFu;
  dev().WB2WeRefRPM_Tr[2] = 0;
  // 0x80000000 reads as not done, while 0xFFFFFFFF and 0 read as done.
  EXPECT_EQ(txkvrpcom_WB2WeIsDone_TrGet(0), 0);
  EXPECT_EQ(txkvrpcom_WB2WeIsDone_TrGet(1), 1);
  EXPECT_EQ(txkvrpcom_WB2WeIsDone_TrGet(2), 1);

  EXPECT_EQ(txkvrpcom_WB2WeCyclReadDone(), 1);
  // The cycle command marks the step words unread again, so read-done stays 0 until
  // OutAnglTr[1][5] holds 0.
  txkvrpcom_WB2WeCycl_Cmd(0, 10, 0, 0);
  EXPECT_EQ(txkvrpcom_WB2WeCyclReadDone(), 0) << "a new step reads every result again";
  dev().WB2WeOutAnglTr[1][5] = 0;
  EXPECT_EQ(txkvrpcom_WB2WeCyclReadDone(), 1);
}

TEST_F(ImageCmd, PerSetBalancingDataExchangeAddressesSetOrReferenceAngle) {
  // For positive n the word moves 44 words per step, starting from 523 + i for kind 23 and 529 + i
  // for kind 24, so n 8, i 1, kind 24 gives 530 + 308 = 838. Negative n uses lower words such as
  // 479 and 486, and n 0 or kinds 22 and 25 write nothing.
  struct {
    unsigned i;
    std::int32_t n;
    unsigned kind;
    int word;  // -1: nothing written
  } const cases[] = {
      {0, 1, 23, 523}, {1, 1, 23, 524},  {0, 1, 24, 529},  {1, 8, 24, 530 + 44 * 7}, {1, 3, 24, 530 + 88},
      {0, -1, 23, 479}, {1, -5, 24, 486}, {0, 0, 23, -1}, {0, 1, 22, -1},          {0, 1, 25, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.i) + " " + std::to_string(c.n) + " " + std::to_string(c.kind));
    SetUp();
    const txkvrpcom_StateS before = st();
    if (c.word < 0) {
      EXPECT_EQ(txkvrpcom_WB2We_Data__TrXch(0, c.i, c.n, c.kind, 99), 0u);
      EXPECT_TRUE(sameState(st(), before));
      continue;
    }
    // Reads the client copy's word by flat index before the exchange, to know the value the
    // exchange must return.
    const std::uint32_t old = txkvrpcom_DataWordGet(cli(), c.word);
    EXPECT_EQ(txkvrpcom_WB2We_Data__TrXch(0, c.i, c.n, c.kind, 99), old);
    EXPECT_EQ(txkvrpcom_DataWordGet(cli(), c.word), 99u);
    // The second exchange returns 99, which proves the first one stored it.
    EXPECT_EQ(txkvrpcom_WB2We_Data__TrXch(0, c.i, c.n, c.kind, 98), 99u);
    EXPECT_EQ(std::memcmp(&dev(), &before.bfPyPCom_Data, sizeof(txkvrpcom_DataS)), 0) << "client copy only";
    EXPECT_TRUE(queued().empty());
  }
}

}  // namespace

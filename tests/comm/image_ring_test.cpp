// Device write ring and the two stores: queue rule, order and contents of
// what a store sends, a full ring, the save pair, command-done.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "image_fixture.h"

namespace {

// A plain alias so the ring tests group under their own suite name.
class ImageRing : public ImageTest {};

// ---------------------------------------------------------------------------
// Ring
// ---------------------------------------------------------------------------

TEST_F(ImageRing, HoldsSixtyThreePairsInOrderAcrossTheWrap) {
  // Start near the end so the indexes wrap while filling.
  st().bfPyPComPrIndxCmnd = st().bfPyPComCoIndxCmnd = 60;
  // Equal producer and consumer indexes mean empty, wherever they point.
  EXPECT_TRUE(txkvrpcom_RingEmpty());
  EXPECT_EQ(txkvrpcom_RingPeek(), nullptr);
  // Only 63 entries are usable: a full ring keeps one slot free so that full and empty can be told
  // apart.
  EXPECT_EQ(txkvrpcom_RingFree(), 63u);

  for (std::uint32_t i = 0; i < 63; ++i) {
    // Clearing the cycle result before each put lets the check after it see that RingPut itself
    // sets 0xFFFFFFFF.
    txkvrpcom__CycleDonePut(0);
    ASSERT_TRUE(txkvrpcom_RingPut(0x00400000u + i, i)) << i;
    EXPECT_EQ(txkvrpcom__CycleDoneGet(), 0xFFFFFFFFu) << "a queued pair marks the cycle result pending";
  }
  EXPECT_EQ(txkvrpcom_RingCount(), 63u);
  EXPECT_EQ(txkvrpcom_RingFree(), 0u);
  EXPECT_EQ(st().bfPyPComPrIndxCmnd, 59);  // (60 + 63) & 63

  // Full: the pair is refused and nothing changes.
  txkvrpcom__CycleDonePut(5);
  // The cycle result was set to 5 first, so the whole-state compare also shows a refused put does
  // not mark it pending.
  const txkvrpcom_StateS before = st();
  EXPECT_FALSE(txkvrpcom_RingPut(0x00200003u, 0));
  EXPECT_TRUE(sameState(st(), before));

  // Draining across the wrap returns the pairs in the order they were put, 0 through 62.
  const Pairs out = drain();
  ASSERT_EQ(out.size(), 63u);
  for (std::uint32_t i = 0; i < 63; ++i) EXPECT_EQ(out[i], (bfPyPComCmndChanS{0x00400000u + i, i}));
  EXPECT_TRUE(txkvrpcom_RingEmpty());
  txkvrpcom_RingAdvance();  // on an empty ring: nothing moves
  EXPECT_EQ(st().bfPyPComCoIndxCmnd, st().bfPyPComPrIndxCmnd);
}

TEST_F(ImageRing, PeekLeavesThePairAndAdvanceTakesIt) {
  // Two pairs, so Advance can be seen to expose the second one.
  txkvrpcom_RingPut(1, 10);
  txkvrpcom_RingPut(2, 20);
  ASSERT_NE(txkvrpcom_RingPeek(), nullptr);
  EXPECT_EQ(*txkvrpcom_RingPeek(), (bfPyPComCmndChanS{1, 10}));
  EXPECT_EQ(*txkvrpcom_RingPeek(), (bfPyPComCmndChanS{1, 10}));
  txkvrpcom_RingAdvance();
  EXPECT_EQ(*txkvrpcom_RingPeek(), (bfPyPComCmndChanS{2, 20}));
  EXPECT_EQ(txkvrpcom_RingCount(), 1u);
}

// ---------------------------------------------------------------------------
// System store
// ---------------------------------------------------------------------------

// One changed system field: how to change it in the client copy and what the
// store sends for it.
struct SysField {
  // name labels failures, edit changes one field of the client copy, and pair is what the store
  // must queue for it.
  std::string name;
  std::function<void(txkvrpcom_DataS&)> edit;
  bfPyPComCmndChanS pair;
};

// Listed in the order the system store compares them; each edit picks a value away from the
// fixture default, e.g. BOutTAct's default 1 becomes 0.
std::vector<SysField> sysFields() {
  std::vector<SysField> f;
  // Character i of Prod__Code goes into bits 16 and up of the command word, e.g. i = 3 gives
  // 0x0023000A with value 'D'.
  for (unsigned i = 0; i < 12; ++i)
    f.push_back({"Prod__Code" + std::to_string(i), [i](txkvrpcom_DataS& d) { d.Prod__Code[i] = 'A' + i; },
                 {0x0020000Au + (i << 16), 'A' + i}});
  for (unsigned i = 0; i < 11; ++i)
    f.push_back({"ProdSerial" + std::to_string(i), [i](txkvrpcom_DataS& d) { d.ProdSerial[i] = '0' + i; },
                 {0x0020000Bu + (i << 16), '0' + i}});
  // The address fields share the low half 0x000C and differ in bits 16-23, from 0x20 to 0x25.
  f.push_back({"Mac0", [](txkvrpcom_DataS& d) { d.Mac___Addr[0] = 0x00112233; }, {0x0020000Cu, 0x00112233}});
  f.push_back({"Mac1", [](txkvrpcom_DataS& d) { d.Mac___Addr[1] = 0x4455; }, {0x0021000Cu, 0x4455}});
  f.push_back({"Ip", [](txkvrpcom_DataS& d) { d.Ip____Addr = 0x0A00A8C0; }, {0x0022000Cu, 0x0A00A8C0}});
  f.push_back({"SubNet", [](txkvrpcom_DataS& d) { d.SubNetAddr = 0x00FFFFFF; }, {0x0023000Cu, 0x00FFFFFF}});
  f.push_back({"Gateway", [](txkvrpcom_DataS& d) { d.GatewayAddr = 0x0100A8C0; }, {0x0024000Cu, 0x0100A8C0}});
  f.push_back({"IpMode", [](txkvrpcom_DataS& d) { d.Ip____Mode = 2; }, {0x0025000Cu, 2}});
  for (unsigned k = 0; k < 11; ++k)
    f.push_back({"MeasUnit" + std::to_string(k), [k](txkvrpcom_DataS& d) { d.MeasUnit[k] = 100 + k; },
                 {0x00800000u + (k << 16), 100 + k}});
  f.push_back({"RemAct__Hw", [](txkvrpcom_DataS& d) { d.RemAct__Hw = 7; }, {0x00400004u, 7}});
  f.push_back({"GonWheDir", [](txkvrpcom_DataS& d) { d.GonWheDir = 8; }, {0x00400006u, 8}});
  f.push_back({"AccAlarm", [](txkvrpcom_DataS& d) { d.AccAlarm = 9; }, {0x0040000Du, 9}});
  f.push_back({"RpmAlarm", [](txkvrpcom_DataS& d) { d.RpmAlarm = 10; }, {0x0040000Eu, 10}});
  // BalAlgPar row r goes into bits 16 and up and index i into the low bits: r = 2, i = 4 gives
  // 0x00B20004 with value 5024.
  for (unsigned r = 0; r < 3; ++r)
    for (unsigned i = 0; i < 5; ++i)
      f.push_back({"BalAlgPar" + std::to_string(r) + std::to_string(i),
                   [r, i](txkvrpcom_DataS& d) { d.BalAlgPar[r][i] = 5000 + 10 * r + i; },
                   {0x00B00000u + (r << 16) + i, 5000 + 10 * r + i}});
  f.push_back({"BOutTAct", [](txkvrpcom_DataS& d) { d.BOutTAct = 0; }, {0x00200007u, 0}});
  f.push_back({"BIOFcCfg", [](txkvrpcom_DataS& d) { d.BIOFcCfg = 0x10; }, {0x00F60000u, 0x10}});
  return f;
}

class ImageSysStore : public ImageTest {};

// SetUp per field checks each edit alone: the store returns 2 for the field pair plus the save
// pair, copies the change to the device copy, and leaves command-done at 0 while pairs wait.
TEST_F(ImageSysStore, EachChangedFieldGoesOutWithItsCommandWordThenTheSave) {
  for (const SysField& f : sysFields()) {
    SetUp();
    f.edit(cli());
    EXPECT_EQ(txkvrpcom_DataSys_Store(), 2) << f.name;
    EXPECT_EQ(queued(), (Pairs{f.pair, {0x00200003u, 0}})) << f.name;
    EXPECT_EQ(std::memcmp(&dev(), &cli(), sizeof(txkvrpcom_DataS)), 0) << f.name << ": device copy follows";
    EXPECT_EQ(txkvrpcom__Cmnd_DonePeek(), 0) << f.name;
  }
}

// All fields at once: 12 + 11 + 6 + 11 + 4 + 15 + 2 = 61 pairs, plus the save, give 62.
TEST_F(ImageSysStore, AllFieldsChangedGoOutInTheDeviceOrder) {
  Pairs expect;
  for (const SysField& f : sysFields()) {
    f.edit(cli());
    expect.push_back(f.pair);
  }
  expect.push_back({0x00200003u, 0});
  // Fails before the store if the list outgrows the 63 usable entries, where the rest would stay
  // pending.
  ASSERT_LE(expect.size(), 63u);
  txkvrpcom_DataSys_Store();
  EXPECT_EQ(queued(), expect);
}

TEST_F(ImageSysStore, LogicFunctionsGoOutOnlyWhileTheIoConfigurationEnablesThem) {
  // Each value keeps the function in the upper half; the pair's low bits carry the pin index plus
  // one, so pin 0 goes out as 1 and pin 24 as 25.
  cli()._24VIO_Log[0] = 0x00030000;
  cli()._24VIO_Log[24] = 0x00050000;
  // BIOFcCfg bits 0-2 are 0: the functions are not compared and stay pending.
  cli().BIOFcCfg = 0x08;
  txkvrpcom_DataSys_Store();
  EXPECT_EQ(drain(), (Pairs{{0x00F60000u, 0x08}, {0x00200003u, 0}}));
  EXPECT_EQ(dev()._24VIO_Log[0], 0u);

  // 0x09 sets bit 0, so the logic functions are compared now and follow the configuration pair in
  // pin order.
  cli().BIOFcCfg = 0x09;
  txkvrpcom_DataSys_Store();
  EXPECT_EQ(drain(), (Pairs{{0x00F60000u, 0x09},
                            {0x00F80000u, 0x00030000 | 1},
                            {0x00F80000u, 0x00050000 | 25},
                            {0x00200003u, 0}}));
  EXPECT_EQ(dev()._24VIO_Log[24], 0x00050000u);
}

// Only indices 0 and 1 of either plane are compared; a change there is copied to the device copy
// and triggers just the save pair.
TEST_F(ImageSysStore, ReferenceAnglesAreTakenOverWithoutAPairOfTheirOwn) {
  const struct {
    unsigned plane, i;
  } angles[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (const auto& a : angles) {
    SetUp();
    cli().WB2WeRefAnglTr[a.plane][a.i] = 45000;
    txkvrpcom_DataSys_Store();
    EXPECT_EQ(queued(), (Pairs{{0x00200003u, 0}})) << a.plane << "/" << a.i;
    EXPECT_EQ(dev().WB2WeRefAnglTr[a.plane][a.i], 45000u);
  }
  // Angles 2..5 are not part of the store.
  SetUp();
  cli().WB2WeRefAnglTr[0][2] = 1;
  txkvrpcom_DataSys_Store();
  EXPECT_TRUE(queued().empty());
  // The device copy keeps the upload-reset default 0xFFFFFFFF, and no save is queued since no
  // compared field differs.
  EXPECT_EQ(dev().WB2WeRefAnglTr[0][2], 0xFFFFFFFFu);
}

TEST_F(ImageSysStore, FieldsWrittenToBothCopiesAreNotCompared) {
  // SetMaxN, Tag, PrgSetFlags and word 90 have exchanges that write both
  // copies; a difference left in the client copy is not the store's.
  cli().SetMaxN = 3;
  cli().Tag = 4;
  cli().PrgSetFlags[2] = 1;
  cli().HwTypePort = 17;
  // Alarms and the version words are not compared either.
  cli().Alarms = 5;
  cli().Sw____Vers[0] = 1;
  txkvrpcom_DataSys_Store();
  EXPECT_TRUE(queued().empty());
}

// No difference means return 0, command-done set to 1 and a cycle result of 0 at once.
TEST_F(ImageSysStore, NothingToSendCompletesAtOnce) {
  txkvrpcom__CycleDonePut(0);
  EXPECT_EQ(txkvrpcom_DataSys_Store(), 0);
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(txkvrpcom__Cmnd_DonePeek(), 1) << "the client's wait for command-done must end";
  EXPECT_EQ(txkvrpcom__CycleDoneGet(), 0u);
}

// With one free entry, RemAct__Hw, first in device order, takes it; the other two stay different
// and the save finds no room.
TEST_F(ImageSysStore, AFullRingKeepsTheRestPendingForTheNextStore) {
  cli().RemAct__Hw = 1;
  cli().GonWheDir = 2;
  cli().AccAlarm = 3;
  fillRingTo(1);
  // Done is set beforehand to show the store clears it while changes wait.
  txkvrpcom__Cmnd_DonePut(1);

  EXPECT_EQ(txkvrpcom_DataSys_Store(), 1);
  Pairs out = drain();
  ASSERT_EQ(out.size(), 63u);
  EXPECT_EQ(out.back(), (bfPyPComCmndChanS{0x00400004u, 1}));
  EXPECT_EQ(dev().RemAct__Hw, 1u);
  EXPECT_EQ(dev().GonWheDir, 0u) << "a value that did not go out stays different";
  EXPECT_EQ(dev().AccAlarm, 0u);
  EXPECT_EQ(txkvrpcom__Cmnd_DonePeek(), 0) << "not done while changes wait";

  // The next store sends what is left, and the save that found no room.
  EXPECT_EQ(txkvrpcom_DataSys_Store(), 3);
  // The two remaining fields plus the save make 3; afterwards both copies match.
  EXPECT_EQ(drain(), (Pairs{{0x00400006u, 2}, {0x0040000Du, 3}, {0x00200003u, 0}}));
  EXPECT_EQ(std::memcmp(&dev(), &cli(), sizeof(txkvrpcom_DataS)), 0);

  // And then nothing is left.
  EXPECT_EQ(txkvrpcom_DataSys_Store(), 0);
  // A further store finds nothing left and reports done.
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(txkvrpcom__Cmnd_DonePeek(), 1);
}

// The save alone still counts as one queued pair, so the store returns 1 and done stays 0.
TEST_F(ImageSysStore, ASaveThatFoundNoRoomIsSentByTheNextStoreAlone) {
  cli().RpmAlarm = 9;
  fillRingTo(1);
  txkvrpcom_DataSys_Store();  // the field takes the last entry; the save waits
  drain();
  EXPECT_EQ(txkvrpcom_DataSys_Store(), 1);
  EXPECT_EQ(queued(), (Pairs{{0x00200003u, 0}}));
  EXPECT_EQ(txkvrpcom__Cmnd_DonePeek(), 0);
}

// A full ring gives the same return of 0 as having nothing to send, but done is cleared and the
// device copy kept, so only command-done tells the two cases apart.
TEST_F(ImageSysStore, DifferencesWithNoRoomAtAllAreNotReportedDone) {
  cli().RpmAlarm = 9;
  fillRingTo(0);
  txkvrpcom__Cmnd_DonePut(1);
  const txkvrpcom_DataS devBefore = dev();
  EXPECT_EQ(txkvrpcom_DataSys_Store(), 0);
  EXPECT_EQ(txkvrpcom__Cmnd_DonePeek(), 0);
  EXPECT_EQ(std::memcmp(&dev(), &devBefore, sizeof devBefore), 0);
}

// ---------------------------------------------------------------------------
// Set store
// ---------------------------------------------------------------------------

struct SetField {
  // word is an index inside a set record; cmnd is the command word the set store sends for it.
  unsigned word;
  std::uint32_t cmnd;
};

// Compare order of the set store.
const SetField kSetOrder[] = {
    {30, 0x00830001u}, {31, 0x00830002u}, {32, 0x00840001u}, {34, 0x00850001u}, {42, 0x00890001u},
    {44, 0x008A0001u}, {1, 0x00400001u},  {2, 0x00800003u},  {3, 0x00800004u},  {4, 0x00810003u},
    {5, 0x00830003u},  {6, 0x00830004u},  {7, 0x00830005u},  {8, 0x00890003u},  {9, 0x008A0003u},
    {10, 0x00810006u}, {11, 0x00890006u}, {12, 0x008A0006u}, {13, 0x00810007u}, {14, 0x00890007u},
    {15, 0x008A0007u}, {16, 0x00400005u}, {17, 0x00400007u}, {18, 0x0040000Au}, {20, 0x00890009u},
    {21, 0x008A0009u}, {19, 0x00890008u}, {23, 0x0040000Cu},
};

// The set store compares only the programming set, fixed here to set 5.
class ImageSetStore : public ImageTest {
 protected:
  void SetUp() override {
    ImageTest::SetUp();
    // Set 5 leaves sets 4 and 6 on either side to show they are left alone.
    st().bfPyPComProgSet = 5;
  }
};

TEST_F(ImageSetStore, EachChangedFieldOfTheProgrammingSetGoesOutThenTheSave) {
  for (const SetField& f : kSetOrder) {
    SetUp();
    // The value 0x1000 + word keeps each value distinct and away from the defaults.
    cliSet(5)[f.word] = 0x1000 + f.word;
    EXPECT_EQ(txkvrpcom_DataSet_Store(), 2) << "word " << f.word;
    EXPECT_EQ(queued(), (Pairs{{f.cmnd, 0x1000 + f.word}, {0x00200003u, 0}})) << "word " << f.word;
    EXPECT_EQ(devSet(5)[f.word], 0x1000 + f.word);
  }
}

TEST_F(ImageSetStore, AllFieldsGoOutInTheDeviceOrderAndOtherSetsAreLeft) {
  Pairs expect;
  for (const SetField& f : kSetOrder) {
    cliSet(5)[f.word] = 0x2000 + f.word;
    expect.push_back({f.cmnd, 0x2000 + f.word});
  }
  expect.push_back({0x00200003u, 0});
  cliSet(4)[1] = 1;  // another set: not this store's
  cliSet(6)[1] = 1;
  txkvrpcom_DataSet_Store();
  EXPECT_EQ(queued(), expect);
  // Sets 4 and 6 keep the reset default 0x80000000 in word 1.
  EXPECT_EQ(devSet(4)[1], 0x80000000u);
  EXPECT_EQ(devSet(6)[1], 0x80000000u);
}

TEST_F(ImageSetStore, WordsWithoutACommandAreNotCompared) {
  // XOR with 0x55 changes each listed word whatever its value; none has a command, so the store
  // returns 0 and reports done.
  for (unsigned w : {0u, 22u, 24u, 25u, 26u, 27u, 28u, 29u, 33u, 35u, 36u, 41u, 43u, 45u}) cliSet(5)[w] ^= 0x55;
  EXPECT_EQ(txkvrpcom_DataSet_Store(), 0);
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(txkvrpcom__Cmnd_DonePeek(), 1);
}

TEST_F(ImageSetStore, PerSetBalancingDataIsTakenOverWithoutAPairOfItsOwn) {
  for (unsigned kind24 = 0; kind24 < 2; ++kind24)
    for (unsigned ch = 0; ch < 2; ++ch) {
      SetUp();
      // kind24 and ch each take 0 and 1, covering four per-set data words; the change in set 5 is
      // taken over with only the save pair, while set 4's stays in the client copy.
      txkvrpcom_SetDataRef(cli(), 5, kind24, ch) = 77;
      txkvrpcom_SetDataRef(cli(), 4, kind24, ch) = 66;  // another set
      txkvrpcom_DataSet_Store();
      EXPECT_EQ(queued(), (Pairs{{0x00200003u, 0}}));
      EXPECT_EQ(txkvrpcom_SetDataRef(dev(), 5, kind24, ch), 77u);
      EXPECT_EQ(txkvrpcom_SetDataRef(dev(), 4, kind24, ch), 0u);
    }
}

TEST_F(ImageSetStore, AFullRingKeepsTheRestPending) {
  cliSet(5)[1] = 1;
  cliSet(5)[2] = 2;
  cliSet(5)[3] = 3;
  fillRingTo(1);
  // Words 1, 2 and 3 come in compare order after the unchanged entries for words 30-44, so word 1
  // takes the single free entry and word 2 keeps its default 60000 in the device copy.
  EXPECT_EQ(txkvrpcom_DataSet_Store(), 1);
  EXPECT_EQ(drain().back(), (bfPyPComCmndChanS{0x00400001u, 1}));
  EXPECT_EQ(devSet(5)[2], 60000u);
  // The next store sends words 2 and 3 and then the save.
  EXPECT_EQ(txkvrpcom_DataSet_Store(), 3);
  EXPECT_EQ(drain(), (Pairs{{0x00800003u, 2}, {0x00800004u, 3}, {0x00200003u, 0}}));
}

}  // namespace

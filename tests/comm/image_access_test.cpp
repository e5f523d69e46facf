// Accessor families of the command set: Get / Xch / Set per field, the kind
// and item maps, the fields written to both copies, set indexes and checks.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "image_fixture.h"

namespace {

using FieldRef = std::function<std::uint32_t&(txkvrpcom_DataS&)>;

// Fixture for the accessor families. checkFamily runs one family's whole Get / Xch / Set contract
// against a fresh state, and one test may call it many times.
class ImageAccess : public ImageTest {
 protected:
  // Runs the base setup and then selects programming set 3, the set that setWord() reads, so
  // set-word families and their field references agree only while this stays 3.
  void SetUp() override {
    ImageTest::SetUp();
    st().bfPyPComProgSet = 3;  // set accessors must address set 3
  }

  // The common contract of one Get / Xch / Set family on one field.
  void checkFamily(const std::string& name, const std::function<std::uint32_t()>& get,
                   const std::function<std::uint32_t(std::uint32_t)>& xch,
                   const std::function<int(std::uint32_t)>& set, const FieldRef& field, std::uint32_t cmnd) {
    // SetUp() runs again on every call because the previous family ends with a full ring; without
    // it the next family's Set would be refused and queued() would still hold the old pairs.
    SCOPED_TRACE(name);
    SetUp();
    // The first exchange must return the client's starting value, and afterwards the device copy
    // must still hold its own starting value.
    const std::uint32_t initial = field(cli());
    const std::uint32_t devInitial = field(dev());

    // Exchange: client copy only, previous value back, nothing sent.
    EXPECT_EQ(xch(111), initial);
    // Exchanging the same value again returns it, which shows the first exchange stored 111 and
    // did not only return the old value.
    EXPECT_EQ(xch(111), 111u);
    EXPECT_EQ(field(cli()), 111u);
    EXPECT_EQ(field(dev()), devInitial);
    EXPECT_EQ(get(), 111u);
    EXPECT_TRUE(queued().empty());

    // Set: the pair goes out and the device copy follows; the client copy stays.
    txkvrpcom__CycleDonePut(0);
    // Command-done starts at 1 and cycle-done at 0, so the checks below show that a Set resets
    // cycle-done to 0xFFFFFFFF and leaves command-done alone.
    txkvrpcom__Cmnd_DonePut(1);
    EXPECT_EQ(set(222), 1);
    // Exactly one pair goes out: the family's command word with the new value.
    EXPECT_EQ(queued(), (Pairs{{cmnd, 222}}));
    // The device copy is updated as soon as the pair is queued, while the client copy keeps the
    // 111 from the exchange.
    EXPECT_EQ(field(dev()), 222u);
    EXPECT_EQ(field(cli()), 111u);
    EXPECT_EQ(txkvrpcom__CycleDoneGet(), 0xFFFFFFFFu);
    EXPECT_EQ(txkvrpcom__Cmnd_DonePeek(), 1) << "a field write does not wait for command-done";

    // Full ring: refused, and the device copy does not pretend it was sent.
    fillRingTo(0);
    // With no free slot the Set returns 0, and the device copy keeps the 222 from the last
    // accepted Set.
    EXPECT_EQ(set(333), 0);
    EXPECT_EQ(field(dev()), 222u);
  }
};

// ---------------------------------------------------------------------------
// Per-channel system words and fields of the programming set
// ---------------------------------------------------------------------------

struct ChanFamily {
  // Label used in the failure trace.
  const char* name;
  // The accessors take the channel as their first argument; this test only passes channel 0.
  std::uint32_t (*get)(unsigned);
  std::uint32_t (*xch)(unsigned, std::uint32_t);
  int (*set)(unsigned, std::uint32_t);
  // Picks the field in either image copy, so one lambda serves both cli() and dev().
  FieldRef field;
  // Command word expected in the queued pair.
  std::uint32_t cmnd;
};

// Word w of set 3 in a data image, matching the programming set that ImageAccess::SetUp selects.
FieldRef setWord(unsigned w) {
  return [w](txkvrpcom_DataS& d) -> std::uint32_t& { return d.Set[3][w]; };
}

// Nine families on channel 0. Four read plain fields and five read words of the programming set,
// and all use command words of the form 0x0040xxxx.
TEST_F(ImageAccess, ChannelFamilies) {
  const ChanFamily fams[] = {
      {"RemAct__Hw", txkvrpcom_RemAct__HwGet, txkvrpcom_RemAct__HwXch, txkvrpcom_RemAct__HwSet,
       [](txkvrpcom_DataS& d) -> std::uint32_t& { return d.RemAct__Hw; }, 0x00400004u},
      {"GonWheDir", txkvrpcom_GonWheDir_Get, txkvrpcom_GonWheDir_Xch, txkvrpcom_GonWheDir_Set,
       [](txkvrpcom_DataS& d) -> std::uint32_t& { return d.GonWheDir; }, 0x00400006u},
      {"AccAlarm", txkvrpcom_AccAlarm__Get, txkvrpcom_AccAlarm__Xch, txkvrpcom_AccAlarm__Set,
       [](txkvrpcom_DataS& d) -> std::uint32_t& { return d.AccAlarm; }, 0x0040000Du},
      {"RpmAlarm", txkvrpcom_RpmAlarm__Get, txkvrpcom_RpmAlarm_Xch, txkvrpcom_RpmAlarm__Set,
       [](txkvrpcom_DataS& d) -> std::uint32_t& { return d.RpmAlarm; }, 0x0040000Eu},
      {"RpmDefault", txkvrpcom_RpmDefaultGet, txkvrpcom_RpmDefaultXch, txkvrpcom_RpmDefaultSet, setWord(1),
       0x00400001u},
      {"RemActAe", txkvrpcom_RemActAe__Get, txkvrpcom_RemActAe__Xch, txkvrpcom_RemActAe__Set, setWord(16),
       0x00400005u},
      {"AutBalIdx", txkvrpcom_AutBalIdx_Get, txkvrpcom_AutBalIdx_Xch, txkvrpcom_AutBalIdx_Set, setWord(17),
       0x00400007u},
      {"UnbalMode", txkvrpcom_UnbalMode_Get, txkvrpcom_UnbalMode_Xch, txkvrpcom_UnbalMode_Set, setWord(18),
       0x0040000Au},
      {"AGonWheDir", txkvrpcomAGonWheDir_Get, txkvrpcomAGonWheDir_Xch, txkvrpcomAGonWheDir_Set, setWord(23),
       0x0040000Cu},
  };
  // The lambdas bind channel 0 and capture f by reference, which holds because checkFamily
  // finishes before the loop moves on.
  for (const ChanFamily& f : fams)
    checkFamily(
        f.name, [&] { return f.get(0); }, [&](std::uint32_t v) { return f.xch(0, v); },
        [&](std::uint32_t v) { return f.set(0, v); }, f.field, f.cmnd);
}

TEST_F(ImageAccess, WordFamiliesWithoutChannel) {
  // These accessors take no channel, so their function pointers are passed straight in.
  checkFamily(
      "BOutTAct", txkvrpcom_BOutTAct__Get, txkvrpcom_BOutTAct__Xch, txkvrpcom_BOutTAct__Set,
      [](txkvrpcom_DataS& d) -> std::uint32_t& { return d.BOutTAct; }, 0x00200007u);
  checkFamily(
      "BIOFcCfg", txkvrpcom_BIOFcCfg__Get, txkvrpcom_BIOFcCfg__Xch, txkvrpcom_BIOFcCfg__Set,
      [](txkvrpcom_DataS& d) -> std::uint32_t& { return d.BIOFcCfg; }, 0x00F60000u);
}

// ---------------------------------------------------------------------------
// Families indexed by measurement kind, row and item
// ---------------------------------------------------------------------------

TEST_F(ImageAccess, KindFamilies) {
  // Kinds run from 0 to 10, and the kind goes into bits 16 and up of the command word, so MeasUnit
  // for kind 3 sends 0x00830000. TFilterUp and TFilterDw use words 24+2k and 25+2k, so kind 10
  // uses words 44 and 45.
  for (unsigned k = 0; k < 11; ++k) {
    const std::string ks = " kind " + std::to_string(k);
    checkFamily(
        "MeasUnit" + ks, [&] { return txkvrpcom_MeasUnit__Get(0, k); },
        [&](std::uint32_t v) { return txkvrpcom_MeasUnit__Xch(0, k, v); },
        [&](std::uint32_t v) { return txkvrpcom_MeasUnit__Set(0, k, v); },
        [k](txkvrpcom_DataS& d) -> std::uint32_t& { return d.MeasUnit[k]; }, 0x00800000u + (k << 16));
    checkFamily(
        "TFilterUp" + ks, [&] { return txkvrpcom_TFilterUp_Get(0, k); },
        [&](std::uint32_t v) { return txkvrpcom_TFilterUp_Xch(0, k, v); },
        [&](std::uint32_t v) { return txkvrpcom_TFilterUp_Set(0, k, v); }, setWord(24 + 2 * k),
        0x00800001u + (k << 16));
    checkFamily(
        "TFilterDw" + ks, [&] { return txkvrpcom_TFilterDw_Get(0, k); },
        [&](std::uint32_t v) { return txkvrpcom_TFilterDw_Xch(0, k, v); },
        [&](std::uint32_t v) { return txkvrpcom_TFilterDw_Set(0, k, v); }, setWord(25 + 2 * k),
        0x00800002u + (k << 16));
  }
}

// Three rows of five items. The row goes into bits 16 and up and the item into the low bits, so
// row 2 item 4 sends 0x00B20004.
TEST_F(ImageAccess, BalancingAlgorithmRowsAndItems) {
  for (unsigned r = 0; r < 3; ++r)
    for (unsigned i = 0; i < 5; ++i)
      checkFamily(
          "BalAlgPar " + std::to_string(r) + "/" + std::to_string(i), [&] { return txkvrpcom_BalAlgPar_Get(r, i); },
          [&](std::uint32_t v) { return txkvrpcom_BalAlgPar_Xch(r, i, v); },
          [&](std::uint32_t v) { return txkvrpcom_BalAlgPar_Set(r, i, v); },
          [r, i](txkvrpcom_DataS& d) -> std::uint32_t& { return d.BalAlgPar[r][i]; },
          0x00B00000u + (r << 16) + i);
}

// (kind, item) -> set word, or -1 for a pair without a word.
struct KindMap {
  // Index pair passed to the accessor.
  unsigned kind, item;
  // Set word expected for the pair, or -1 where the accessor must do nothing.
  int word;
};

// Kinds 3 and 4 share words 5 to 7, and kinds 0, 1, 9 and 10 have words of their own. Other pairs,
// such as kind 2 or item 3 of kind 3, have no word.
TEST_F(ImageAccess, ControlXMapsKindAndItemToItsSetWord) {
  const KindMap map[] = {
      {0, 0, 2}, {0, 1, 3}, {1, 0, 4},  {3, 0, 5},  {3, 1, 6},  {3, 2, 7},  {4, 0, 5},  {4, 1, 6},  {4, 2, 7},
      {9, 0, 8}, {10, 0, 9}, {2, 0, -1}, {0, 2, -1}, {1, 1, -1}, {3, 3, -1}, {9, 1, -1}, {5, 0, -1}, {11, 0, -1},
  };
  for (const KindMap& m : map) {
    const std::string name = "Control_X kind " + std::to_string(m.kind) + " item " + std::to_string(m.item);
    if (m.word >= 0) {
      // Control_X takes item, channel and kind in that order. Its command word is 0x00800003 plus
      // kind<<16 plus item, so kind 4 item 2 sends 0x00840005.
      checkFamily(
          name, [&] { return txkvrpcom_Control_X_Get(m.item, 0, m.kind); },
          [&](std::uint32_t v) { return txkvrpcom_Control_X_Xch(m.item, 0, m.kind, v); },
          [&](std::uint32_t v) { return txkvrpcom_Control_X_Set(m.item, 0, m.kind, v); }, setWord(m.word),
          0x00800003u + (m.kind << 16) + m.item);
    } else {
      // An unmapped pair must read 0, exchange to 0 and refuse the Set with 0, and the whole
      // state, ring included, must stay as it was.
      SCOPED_TRACE(name);
      SetUp();
      const txkvrpcom_StateS before = st();
      EXPECT_EQ(txkvrpcom_Control_X_Get(m.item, 0, m.kind), 0u);
      EXPECT_EQ(txkvrpcom_Control_X_Xch(m.item, 0, m.kind, 5), 0u);
      EXPECT_EQ(txkvrpcom_Control_X_Set(m.item, 0, m.kind, 5), 0);
      EXPECT_TRUE(sameState(st(), before));
    }
  }
}

// Four families indexed by kind only. LogOType puts kinds 0, 1 and 3 at word 10, gives kinds 9 and
// 10 their own words and refuses kind 11. LogOTTrg also maps kind 5 onto word 13 and refuses kind
// 200. The two Ae families cover only kinds 9 and 10, and Ae_ZeroTime covers only kind 9.
TEST_F(ImageAccess, LogicOutputAndAcousticEmissionKindMaps) {
  struct Fam {
    const char* name;
    std::uint32_t (*get)(unsigned, unsigned);
    std::uint32_t (*xch)(unsigned, unsigned, std::uint32_t);
    int (*set)(unsigned, unsigned, std::uint32_t);
    // The kind is added at bit 16 on top of this base.
    std::uint32_t cmndBase;
    std::vector<KindMap> map;  // item unused
  };
  const Fam fams[] = {
      {"LogOType", txkvrpcom_LogOTypeX_Get, txkvrpcom_LogOTypeX_Xch, txkvrpcom_LogOTypeX_Set, 0x00800006u,
       {{1, 0, 10}, {9, 0, 11}, {10, 0, 12}, {0, 0, 10}, {3, 0, 10}, {11, 0, -1}}},
      {"LogOTTrg", txkvrpcom_LogOTTrg__Get, txkvrpcom_LogOTTrg__Xch, txkvrpcom_LogOTTrg__Set, 0x00800007u,
       {{1, 0, 13}, {9, 0, 14}, {10, 0, 15}, {5, 0, 13}, {200, 0, -1}}},
      {"Ae_ZeroTime", txkvrpcomAe_ZeroTimeGet, txkvrpcomAe_ZeroTimeXch, txkvrpcomAe_ZeroTimeSet, 0x00800008u,
       {{9, 0, 19}, {10, 0, -1}, {1, 0, -1}}},
      {"Ae_MeasGain", txkvrpcomAe_MeasGainGet, txkvrpcomAe_MeasGainXch, txkvrpcomAe_MeasGainSet, 0x00800009u,
       {{9, 0, 20}, {10, 0, 21}, {3, 0, -1}}},
  };
  // Same split as for Control_X: mapped kinds get the full family check, and unmapped kinds must
  // do nothing.
  for (const Fam& f : fams)
    for (const KindMap& m : f.map) {
      const std::string name = std::string(f.name) + " kind " + std::to_string(m.kind);
      if (m.word >= 0) {
        checkFamily(
            name, [&] { return f.get(0, m.kind); }, [&](std::uint32_t v) { return f.xch(0, m.kind, v); },
            [&](std::uint32_t v) { return f.set(0, m.kind, v); }, setWord(m.word), f.cmndBase + (m.kind << 16));
      } else {
        SCOPED_TRACE(name);
        SetUp();
        const txkvrpcom_StateS before = st();
        EXPECT_EQ(f.get(0, m.kind), 0u);
        EXPECT_EQ(f.xch(0, m.kind, 5), 0u);
        EXPECT_EQ(f.set(0, m.kind, 5), 0);
        EXPECT_TRUE(sameState(st(), before));
      }
    }
}

// Exchanges through the set accessors with the programming set switched to each of sets 0 to 7,
// then reads the raw set words. RemActAe is word 16, Control_X kind 3 item 1 is word 6, and
// TFilterUp kind 10 is word 44.
TEST_F(ImageAccess, SetAccessorsFollowTheProgrammingSet) {
  for (unsigned s = 0; s < 8; ++s) {
    st().bfPyPComProgSet = static_cast<std::uint8_t>(s);
    txkvrpcom_RemActAe__Xch(0, 100 + s);
    txkvrpcom_Control_X_Xch(1, 0, 3, 200 + s);
    txkvrpcom_TFilterUp_Xch(0, 10, 300 + s);
  }
  // Each set gets its own values, so reading them back shows that every write landed only in the
  // set selected at that time.
  for (unsigned s = 0; s < 8; ++s) {
    EXPECT_EQ(cliSet(s)[16], 100 + s);
    EXPECT_EQ(cliSet(s)[6], 200 + s);
    EXPECT_EQ(cliSet(s)[44], 300 + s);
    st().bfPyPComProgSet = static_cast<std::uint8_t>(s);
    EXPECT_EQ(txkvrpcom_RemActAe__Get(0), 100 + s);
  }
  // AeGZeroStat reads word 22 of the programming set for channel 0.
  st().bfPyPComProgSet = 6;
  cliSet(6)[22] = 0x1234;
  EXPECT_EQ(txkvrpcomAeGZeroStatGet(0), 0x1234u);
}

// ---------------------------------------------------------------------------
// Fields written to both copies
// ---------------------------------------------------------------------------

TEST_F(ImageAccess, SetFlagsSetCountAndTagWriteBothCopies) {
  dev().PrgSetFlags[2] = 9;  // the device copy may differ; Get reads it
  EXPECT_EQ(txkvrpcomPrgSetFlagsGet(2), 9u);
  // The exchange returns the client's old 0 even though Get showed the device's 9, and it then
  // writes 1 into both copies.
  EXPECT_EQ(txkvrpcomPrgSetFlagsXch(2, 1), 0u) << "old client value";
  EXPECT_EQ(dev().PrgSetFlags[2], 1);
  EXPECT_EQ(cli().PrgSetFlags[2], 1);
  // Restores 0; the returned 1 confirms the client copy held the earlier write.
  EXPECT_EQ(txkvrpcomPrgSetFlagsXch(2, 0), 1u);

  // Returns the client's previous count, 8 here, and also writes 4 into the device copy, which Get
  // then reads.
  EXPECT_EQ(txkvrpcom___SetMaxN_Xch(4), 8u);
  EXPECT_EQ(dev().SetMaxN, 4);
  EXPECT_EQ(txkvrpcom___SetMaxN_Get(), 4u);

  // The exchange writes both copies, but the Set below queues a pair and updates only the device
  // copy, as the other families do.
  EXPECT_EQ(txkvrpcom_Tag_______Xch(0x21), 0u);
  EXPECT_EQ(dev().Tag, 0x21);
  EXPECT_EQ(txkvrpcom_Tag_______Get(), 0x21u);
  EXPECT_EQ(txkvrpcom_Tag_______Set(0x22), 1);
  EXPECT_EQ(queued(), (Pairs{{0x00200008u, 0x22}}));
  EXPECT_EQ(dev().Tag, 0x22);
  EXPECT_EQ(cli().Tag, 0x21);
  // drain() empties the ring, so the store call starts with nothing queued; it returns 0 even
  // though the two copies hold different Tag values.
  EXPECT_TRUE(drain().size() == 1);
  EXPECT_EQ(txkvrpcom_DataSys_Store(), 0) << "Tag is not the store's";
}

TEST_F(ImageAccess, HardwareTypeAndPortShareWordNinety) {
  dev().HwTypePort = 0xF123;  // flag bit 15, port 7, type 0x123
  cli().HwTypePort = 0xB456;  // flag bit 15, port 3, type 0x456
  // Get reads the device copy: 0xF123 & 0xFFF gives 0x123, and bits 12-14 of 0xF123 give 7.
  EXPECT_EQ(txkvrpcom_HwType____Get(), 0x123u) << "device copy";
  EXPECT_EQ(txkvrpcom_Port______Get(), 7u);

  // Returns the client's old type 0x456 and replaces bits 0-11 in both copies, each copy keeping
  // its own top nibble: 0xF123 becomes 0xF011 and 0xB456 becomes 0xB011.
  EXPECT_EQ(txkvrpcom_HwType____Xch(0x11), 0x456u) << "old client bits 0-11";
  EXPECT_EQ(dev().HwTypePort, 0xF011);
  EXPECT_EQ(cli().HwTypePort, 0xB011);

  // The client's top nibble 0xB has port bits 011, so 3 comes back. Port 5 is 101, which together
  // with bit 15 gives the nibble 0xD in both copies.
  EXPECT_EQ(txkvrpcom_Port______Xch(5), 3u) << "old client bits 12-14";
  EXPECT_EQ(dev().HwTypePort, 0xD011);
  EXPECT_EQ(cli().HwTypePort, 0xD011);
  // 0xF is cut to its three low bits, 7, so the nibble becomes 0xF.
  EXPECT_EQ(txkvrpcom_Port______Xch(0xF), 5u) << "only three bits";
  EXPECT_EQ(cli().HwTypePort, 0xF011);
  EXPECT_TRUE(queued().empty());
}

// ---------------------------------------------------------------------------
// Identity, network, 24 V I/O
// ---------------------------------------------------------------------------

TEST_F(ImageAccess, ProductCodeSerialAndMacByIndex) {
  // These index-based exchanges return 1 rather than the old value; the indexes cover twelve code
  // characters, eleven serial characters and two MAC words.
  for (unsigned i = 0; i < 12; ++i) EXPECT_EQ(txkvrpcom_Prod__CodeXch(i, 'a' + i), 1);
  for (unsigned i = 0; i < 11; ++i) EXPECT_EQ(txkvrpcom_ProdSerialXch(i, 'K' + i), 1);
  EXPECT_EQ(txkvrpcom_Mac___AddrXch(0, 0x01020304u), 1);
  EXPECT_EQ(txkvrpcom_Mac___AddrXch(1, 0x0506u), 1);
  std::uint8_t code[12], serial[11];
  std::uint32_t mac[2];
  txkvrpcom_Prod__CodeGet(code);
  txkvrpcom_ProdSerialGet(serial);
  txkvrpcom_Mac___AddrGet(mac);
  EXPECT_EQ(std::string(code, code + 12), "abcdefghijkl");
  EXPECT_EQ(std::string(serial, serial + 11), "KLMNOPQRSTU");
  EXPECT_EQ(mac[0], 0x01020304u);
  EXPECT_EQ(mac[1], 0x0506u);
  EXPECT_EQ(dev().Prod__Code[0], 0) << "exchanges leave the device copy";
  EXPECT_TRUE(queued().empty());

  // Each Set queues one pair, in call order, and updates only the indexed entry of the device
  // copy.
  EXPECT_EQ(txkvrpcom_Prod__CodeSet(11, 'z'), 1);
  EXPECT_EQ(txkvrpcom_ProdSerialSet(10, 'y'), 1);
  EXPECT_EQ(txkvrpcom_Mac___AddrSet(1, 7), 1);
  EXPECT_EQ(queued(), (Pairs{{0x002B000Au, 'z'}, {0x002A000Bu, 'y'}, {0x0021000Cu, 7}}));
  EXPECT_EQ(dev().Prod__Code[11], 'z');
  EXPECT_EQ(dev().ProdSerial[10], 'y');
  EXPECT_EQ(dev().Mac___Addr[1], 7u);
}

TEST_F(ImageAccess, NetworkWords) {
  cli().Ip____Addr = 1;
  cli().SubNetAddr = 2;
  cli().GatewayAddr = 3;
  // Get reads the client copy for these words.
  EXPECT_EQ(txkvrpcom_Ip____AddrGet(), 1u);
  EXPECT_EQ(txkvrpcom_SubNetAddrGet(), 2u);
  EXPECT_EQ(txkvrpcomGatewayAddrGet(), 3u);
  EXPECT_EQ(txkvrpcom_Ip____AddrSet(11), 1);
  EXPECT_EQ(txkvrpcom_SubNetAddrSet(12), 1);
  EXPECT_EQ(txkvrpcomGatewayAddrSet(13), 1);
  // The mode exchange returns the old client value 0 and queues nothing, so the four pairs below
  // come from the three address Sets and the mode Set.
  EXPECT_EQ(txkvrpcom_Ip____ModeXch(2), 0u);
  EXPECT_EQ(txkvrpcom_Ip____ModeGet(), 2u);
  EXPECT_EQ(txkvrpcom_Ip____ModeSet(1), 1);
  EXPECT_EQ(queued(), (Pairs{{0x0022000Cu, 11}, {0x0023000Cu, 12}, {0x0024000Cu, 13}, {0x0025000Cu, 1}}));
  EXPECT_EQ(dev().Ip____Addr, 11u);
  EXPECT_EQ(dev().SubNetAddr, 12u);
  EXPECT_EQ(dev().GatewayAddr, 13u);
  EXPECT_EQ(dev().Ip____Mode, 1);
}

TEST_F(ImageAccess, TwentyFourVoltPins) {
  cli()._24VIO_Num = 25;
  cli()._24VIO_Type[24] = 2;
  dev().Pin24VIn[24] = 1;
  cli().Pin24VIn[24] = 0;
  // Count and type read the client copy, while the input state of pin 24 reads 1 from the device
  // copy even though the client copy holds 0.
  EXPECT_EQ(txkvrpcom_24VIO_Num_Get(), 25u);
  EXPECT_EQ(txkvrpcom_24VIO_TypeGet(24), 2u);
  EXPECT_EQ(txkvrpcom_Pin24VIRd_Cmd(24), 1u) << "input states come from the device copy";
  EXPECT_EQ(txkvrpcom_24VIO_Log_Xch(7, 0x00020000u), 0u);
  EXPECT_EQ(txkvrpcom_24VIO_Log_Get(7), 0x00020000u);
  // A Set on index 7 sends 0x00040000 | (7 + 1) with command word 0x00F80000 and updates the
  // device copy.
  EXPECT_EQ(txkvrpcom_24VIO_Log_Set(7, 0x00040000u), 1);
  EXPECT_EQ(queued(), (Pairs{{0x00F80000u, 0x00040000u | 8}})) << "pin number 1..25, as the store sends it";
  EXPECT_EQ(dev()._24VIO_Log[7], 0x00040000u);
}

// ---------------------------------------------------------------------------
// Current and programming set
// ---------------------------------------------------------------------------

TEST_F(ImageAccess, CurrentSetAlreadyCurrentCompletesAtOnce) {
  // Asking for the set that is already current sends nothing, returns 0 and sets command-done at
  // once; cycle-done keeps the 0 put here.
  st().bfPyPComCurrSet = 2;
  txkvrpcom__CycleDonePut(0);
  EXPECT_EQ(txkvrpcomCurSetIndexSet(2), 0);
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(txkvrpcom__Cmnd_DonePeek(), 1);
  EXPECT_EQ(txkvrpcom__CycleDoneGet(), 0u);

  // A different set queues {0x00200005, 5}, clears command-done, and Get reads it back at once.
  EXPECT_EQ(txkvrpcomCurSetIndexSet(5), 1);
  EXPECT_EQ(txkvrpcomCurSetIndexGet(), 5u);
  EXPECT_EQ(queued(), (Pairs{{0x00200005u, 5}}));
  EXPECT_EQ(txkvrpcom__Cmnd_DonePeek(), 0);

  // With no free slot the request is refused and the current set stays 5.
  fillRingTo(0);
  EXPECT_EQ(txkvrpcomCurSetIndexSet(6), 0);
  EXPECT_EQ(txkvrpcomCurSetIndexGet(), 5u) << "the device was not told";
}

TEST_F(ImageAccess, ProgrammingSetChangesOnlyWhenTheDeviceIsTold) {
  // Data-available is set first, to show that only a change that is sent clears it.
  txkvrpcom___DataAvailPut(1);
  // Set 3 is already the programming set from the fixture's SetUp, so nothing is sent,
  // command-done is set and data-available stays 1.
  EXPECT_EQ(txkvrpcomPrgSetIndexSet(3), 0);
  EXPECT_EQ(txkvrpcom__Cmnd_DonePeek(), 1);
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(txkvrpcom___IsDataAvail(), 1);

  EXPECT_EQ(txkvrpcomPrgSetIndexSet(4), 1);
  EXPECT_EQ(txkvrpcomPrgSetIndexGet(), 4u);
  EXPECT_EQ(queued(), (Pairs{{0x00200006u, 4}}));
  EXPECT_EQ(txkvrpcom__Cmnd_DonePeek(), 0);
  EXPECT_EQ(txkvrpcom___IsDataAvail(), 0);

  fillRingTo(0);
  EXPECT_EQ(txkvrpcomPrgSetIndexSet(7), 0);
  EXPECT_EQ(txkvrpcomPrgSetIndexGet(), 4u);

  // The exchange changes the programming set locally and returns the old index 4.
  EXPECT_EQ(txkvrpcomPrgSetIndexXch(6), 4u);
  EXPECT_EQ(txkvrpcomPrgSetIndexGet(), 6u);
}

// ---------------------------------------------------------------------------
// Checks
// ---------------------------------------------------------------------------

TEST_F(ImageAccess, SpeedAndVibrationChecksCompareUnsignedClientValues) {
  // Each row gives set words 1, 2 and 3 of the client's set 3. Rows 4 and 5 come out as expected
  // only with unsigned compares: 0xFFFFFFFF above 1 fails, and 1 below 0x80000001 passes. The last
  // row passes even though low is above high, so the word-1 value changes the outcome.
  struct {
    std::uint32_t rpmDefault, lo, hi;
    int ok;
  } const rpm[] = {
      {0x80000000u, 1, 2, 1},          {0x80000000u, 2, 2, 1}, {0x80000000u, 3, 2, 0},
      {0x80000000u, 0xFFFFFFFFu, 1, 0}, {0x80000000u, 1, 0x80000001u, 1}, {5, 3, 2, 1},
  };
  for (const auto& c : rpm) {
    cliSet(3)[1] = c.rpmDefault;
    cliSet(3)[2] = c.lo;
    cliSet(3)[3] = c.hi;
    // Device word 1 holds 5, the value that lets the last row pass, yet row 3 must still fail,
    // which shows the check reads the client word.
    devSet(3)[1] = 5;  // the device copy is not what is checked
    EXPECT_EQ(txkvrpcom_RpmData_Check(0), c.ok) << c.rpmDefault << " " << c.lo << " " << c.hi;
  }
  // Words 5, 6 and 7 must not decrease; the last row passes only because the compare is unsigned.
  struct {
    std::uint32_t a, b, c;
    int ok;
  } const vib[] = {
      {1, 2, 3, 1}, {1, 1, 1, 1}, {2, 1, 3, 0}, {1, 3, 2, 0}, {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 1},
  };
  for (const auto& c : vib) {
    cliSet(3)[5] = c.a;
    cliSet(3)[6] = c.b;
    cliSet(3)[7] = c.c;
    EXPECT_EQ(txkvrpcom_VibData_Check(0), c.ok) << c.a << " " << c.b << " " << c.c;
  }
}

}  // namespace

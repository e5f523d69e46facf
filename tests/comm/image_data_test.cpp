// Device data image: byte layout seen by clients, link-mode resets, latch and
// get, factory command, alarm latches, protocol class and version text.
#include <gtest/gtest.h>

#include <cstring>

#include "image_fixture.h"

namespace {

// Version word as the device sends it: first character in the top byte.
std::uint32_t versWord(const char* t) {
  // Each character is cast to uint8_t before widening so a char above 0x7F can't sign-extend into
  // the upper bytes; exactly four characters are read, so t needs four readable bytes, e.g. "V1.3"
  // puts 'V' in bits 24-31 and '3' in bits 0-7.
  return (std::uint32_t(std::uint8_t(t[0])) << 24) | (std::uint32_t(std::uint8_t(t[1])) << 16) |
         (std::uint32_t(std::uint8_t(t[2])) << 8) | std::uint32_t(std::uint8_t(t[3]));
}

// Reads the raw object bytes of the image, so offset 0 is the first byte of the structure and the
// checks pin down the in-memory layout, not just field values.
std::uint8_t byteAt(const txkvrpcom_DataS& d, unsigned ofs) {
  return reinterpret_cast<const std::uint8_t*>(&d)[ofs];
}

// ---------------------------------------------------------------------------
// Layout: what a client finds at a byte offset of the copy (comm +340).
// ---------------------------------------------------------------------------

TEST(ImageLayout, FieldsLandAtTheirWordAndByteOffsets) {
  // Value-initialised so every byte not written below is zero; each field gets a distinct marker
  // so a wrong offset shows which field landed there.
  txkvrpcom_DataS d{};
  d.SetMaxN = 0x11;
  d.Prod__Code[11] = 0x22;
  d.ProdSerial[10] = 0x33;
  d.Ip____Mode = 0x44;
  d.PrgSetFlags[7] = 0x55;
  d._24VIO_Num = 0x66;
  d._24VIO_Type[24] = 0x77;
  d.Pin24VIn[24] = 0x88;
  d.HwTypePort = 0x9ABC;
  // Worked offsets: SetMaxN sits at byte 16, which is word 4; Prod__Code[11] at byte 29 puts
  // Prod__Code at 18; ProdSerial[10] at 40 puts ProdSerial at 30; Pin24VIn[24] at 348 puts
  // Pin24VIn at 324, word 81.
  EXPECT_EQ(byteAt(d, 16), 0x11);
  EXPECT_EQ(byteAt(d, 29), 0x22);
  EXPECT_EQ(byteAt(d, 40), 0x33);
  EXPECT_EQ(byteAt(d, 64), 0x44);
  EXPECT_EQ(byteAt(d, 72), 0x55);
  EXPECT_EQ(byteAt(d, 196), 0x66);
  EXPECT_EQ(byteAt(d, 221), 0x77);
  EXPECT_EQ(byteAt(d, 348), 0x88);
  // HwTypePort is a whole word and is read back through the word accessor at index 90, byte 360.
  EXPECT_EQ(txkvrpcom_DataWordGet(d, 90), 0x9ABCu);

  d.MeasUnit[10] = 1001;
  d.BalAlgPar[2][4] = 1002;
  d._24VIO_Log[24] = 1003;
  d.Set[7][45] = 1004;
  d.Set[1][0] = 1005;
  d.WB2WeOutAnglTr[1][5] = 1006;
  txkvrpcom_SetDataRef(d, 7, 1, 1) = 1007;
  txkvrpcom_SetDataRef(d, 0, 0, 0) = 1008;
  // Word indexes of array elements: MeasUnit starts at word 19, BalAlgPar at 34 with rows of five
  // (2*5+4 = 14, 34+14 = 48), and _24VIO_Log at 56.
  EXPECT_EQ(txkvrpcom_DataWordGet(d, 29), 1001u);
  EXPECT_EQ(txkvrpcom_DataWordGet(d, 48), 1002u);
  EXPECT_EQ(txkvrpcom_DataWordGet(d, 80), 1003u);
  // A set record is 46 words from word 93, so Set[s][i] is word 93 + 46*s + i: Set[7][45] is
  // 93+322+45 = 460 and Set[1][0] is 139.
  EXPECT_EQ(txkvrpcom_DataWordGet(d, 460), 1004u);
  EXPECT_EQ(txkvrpcom_DataWordGet(d, 93 + 46), 1005u);
  EXPECT_EQ(txkvrpcom_DataWordGet(d, 502), 1006u);
  // SetDataRef(d, 7, 1, 1) lands on 530 + 308 = 838, so the per-set data of consecutive sets is 44
  // words apart, while (0, 0, 0) is word 523.
  EXPECT_EQ(txkvrpcom_DataWordGet(d, 530 + 44 * 7), 1007u);
  EXPECT_EQ(txkvrpcom_DataWordGet(d, 523), 1008u);
  EXPECT_EQ(txkvrpcom_DataWordGet(d, 857), 0u);  // outside: nothing read
}

// A text "V1.d" with a digit d gives class d, capped at 7 so "V1.9" also gives 7; any other major
// version, separator, letter case or non-digit gives 10.
TEST(ImageLayout, ProtocolClassFromVersionText) {
  struct {
    const char* text;
    std::uint32_t cls;
  } const cases[] = {
      {"V1.0", 0}, {"V1.3", 3}, {"V1.6", 6}, {"V1.7", 7}, {"V1.9", 7},
      {"V2.0", 10}, {"V1,3", 10}, {"v1.3", 10}, {"V1.A", 10}, {"\0\0\0\0", 10},
  };
  // The streamed text names the failing case; versWord packs it in the device's byte order before
  // it is classed.
  for (const auto& c : cases) EXPECT_EQ(txkvrpcom_ProtocVersOf(versWord(c.text)), c.cls) << c.text;
}

class ImageData : public ImageTest {};

TEST_F(ImageData, VersionTextReadsFirstCharacterFirst) {
  // Two version words give eight characters; the buffer is pre-filled with 'x' so the string
  // compare also proves Get writes the terminator at text[8].
  cli().Sw____Vers[0] = versWord("V1.3");
  cli().Sw____Vers[1] = versWord("b-27");
  char text[9];
  std::memset(text, 'x', sizeof text);
  txkvrpcom_Sw____VersGet(text);
  EXPECT_STREQ(text, "V1.3b-27");

  cli().RemActVers = ('2' << 16) | ('1' << 8) | '0';  // byte 0 '0', byte 1 '1', byte 2 '2'
  char ra[7];
  // Channel 0 returns 1; the expected text puts byte 1 first, then byte 0, then byte 2, after a
  // fixed "V" and separated by dots, and ra holds those six characters plus the terminator.
  ASSERT_EQ(txkvrpcom_RemActVersGet(0, ra), 1);
  EXPECT_STREQ(ra, "V1.0.2");
}

// ---------------------------------------------------------------------------
// Link-mode resets
// ---------------------------------------------------------------------------

class ImageUploadReset : public ImageTest, public ::testing::WithParamInterface<txkvrcom____InitE> {};

// The 0xA5 fill of the device copy and the 0x5A fill of the client copy differ, so each word tells
// which copy it came from: device words without a default read 0xA5A5A5A5 afterwards, and the
// client copy must match byte for byte.
TEST_P(ImageUploadReset, ResetsDeviceCopyToDefaultsAndKeepsClientCopy) {
  // Scribble over everything the reset must restore, and the client copy.
  std::memset(&dev(), 0xA5, sizeof(txkvrpcom_DataS));
  std::memset(&cli(), 0x5A, sizeof(txkvrpcom_DataS));
  const txkvrpcom_DataS cliBefore = cli();
  // Ten free entries leave pairs waiting, so an empty ring and a zeroed buffer afterwards show the
  // reset cleared both.
  fillRingTo(10);
  st().bfPyPComCurrSet = st().bfPyPComProgSet = st().bfPyPComStatSet = 3;
  st().bfPyPComPin_Idx = st().bfPyPComCodeIdx = st().bfPyPComSerNIdx = 5;
  st().bfPyPCom__SetupSta = 4;
  st().bfPyPComCurrLogCha = 1;
  st().bfPyPComRx_Cmnd = {0x123, 4};
  txkvrpcom___DataAvailPut(1);
  txkvrpcom__Cmnd_DonePut(1);
  txkvrpcom__CycleDonePut(7);
  st().bfPyPCom__CycState = 2;
  st().bfPyPCom__EchoMode = 1;

  // GetParam supplies either upload kind; both must give exactly the same result.
  txkvrpcom_____Init_(GetParam());

  const txkvrpcom_DataS& d = dev();
  EXPECT_EQ(std::memcmp(&cli(), &cliBefore, sizeof cliBefore), 0) << "client copy must not change";
  // The transmit command is rewritten to the same word the cyclic reset uses, the receive command
  // is zeroed and the cycle result reads 0xFFFFFFFF, i.e. pending.
  EXPECT_EQ(st().bfPyPComTx_Cmnd.uCmnd, 0x00100001u);
  EXPECT_EQ(st().bfPyPComRx_Cmnd, (bfPyPComCmndChanS{0, 0}));
  EXPECT_EQ(txkvrpcom___IsDataAvail(), 0);
  EXPECT_EQ(txkvrpcom__Cmnd_DonePeek(), 0);
  EXPECT_EQ(txkvrpcom__CycleDoneGet(), 0xFFFFFFFFu);
  EXPECT_EQ(st().bfPyPCom__CycState, 0u);
  EXPECT_EQ(st().bfPyPCom__EchoMode, 0);

  for (unsigned w = 0; w < 4; ++w) EXPECT_EQ(txkvrpcom_DataWordGet(d, w), 0u) << "word " << w;
  EXPECT_EQ(d.SetMaxN, 8);
  EXPECT_EQ(d._24VIO_Num, 25);
  EXPECT_EQ(d.Tag, 0);
  EXPECT_EQ(d.BOutTAct, 1u);
  EXPECT_EQ(d.BIOFcCfg, 0u);
  for (auto b : d.Prod__Code) EXPECT_EQ(b, 0);
  for (auto b : d.ProdSerial) EXPECT_EQ(b, 0);
  EXPECT_EQ(d.Mac___Addr[0] | d.Mac___Addr[1] | d.Ip____Addr | d.SubNetAddr | d.GatewayAddr, 0u);
  EXPECT_EQ(d.Ip____Mode, 0);
  for (unsigned p = 0; p < 25; ++p) {
    EXPECT_EQ(d.Pin24VIn[p], 0);
    EXPECT_EQ(d._24VIO_Type[p], 0);
    EXPECT_EQ(d._24VIO_Log[p], 0u);
  }
  // Measurement unit defaults per kind; kinds 3 and 4 share 5 and kinds 9 and 10 share 9.
  const std::uint32_t units[11] = {1, 3, 4, 5, 5, 2, 6, 7, 8, 9, 9};
  for (unsigned k = 0; k < 11; ++k) EXPECT_EQ(d.MeasUnit[k], units[k]) << "kind " << k;
  EXPECT_EQ(d.RemAct__Hw | d.GonWheDir | d.AccAlarm | d.RpmAlarm, 0u);
  const std::uint32_t bal[3][5] = {{1000, 150, 1, 1200, 1200}, {3000, 400, 1, 1200, 1200}, {100, 200, 1, 1200, 1200}};
  for (unsigned r = 0; r < 3; ++r)
    for (unsigned i = 0; i < 5; ++i) EXPECT_EQ(d.BalAlgPar[r][i], bal[r][i]);
  EXPECT_EQ(txkvrpcom_DataWordGet(d, 90), 0u);
  EXPECT_EQ(d.Alarms | d.Warnings, 0u);

  // Set records: the defaults, and words without a default keep their value.
  const std::uint32_t scribble = 0xA5A5A5A5u;
  for (unsigned s = 0; s < 8; ++s) {
    EXPECT_EQ(d.PrgSetFlags[s], 0);
    const std::uint32_t* w = d.Set[s];
    const std::uint32_t expect[46] = {
        0, 0x80000000u, 60000, 20000000, 3500, 1000, 2000, 3000, 20000, 50000,  // 0-9
        1, 1, 2, 10, 2, 2, 0, 0, 0, 0,                                           // 10-19
        0, 0, 0x80000000u, 4, scribble, scribble, scribble, scribble, scribble, scribble,  // 20-29
        9990000, 10000, 9990000, 10000, scribble, scribble, scribble, scribble, scribble, scribble,  // 30-39
        scribble, scribble, 0, scribble, 0, scribble};                           // 40-45
    for (unsigned i = 0; i < 46; ++i) EXPECT_EQ(w[i], expect[i]) << "set " << s << " word " << i;
  }
  // Words 461 to 504, 44 words, are all set to 0xFFFFFFFF, and word 505 right after them keeps the
  // fill.
  for (unsigned n = 461; n <= 504; ++n) EXPECT_EQ(txkvrpcom_DataWordGet(d, n), 0xFFFFFFFFu) << "word " << n;
  EXPECT_EQ(txkvrpcom_DataWordGet(d, 505), scribble) << "words past 504 are not the reset's";

  EXPECT_TRUE(txkvrpcom_RingEmpty());
  for (const auto& e : st().bfPyPComBufferCmnd) EXPECT_EQ(e, (bfPyPComCmndChanS{0, 0}));
  EXPECT_EQ(st().bfPyPComPrIndxCmnd, 0);
  EXPECT_EQ(st().bfPyPComCoIndxCmnd, 0);
  EXPECT_EQ(st().bfPyPComCurrSet | st().bfPyPComProgSet | st().bfPyPComStatSet, 0);
  EXPECT_EQ(st().bfPyPComPin_Idx | st().bfPyPComCodeIdx | st().bfPyPComSerNIdx, 0);
  // The current logic channel resets to 0xFF, not zero like the other indexes.
  EXPECT_EQ(st().bfPyPComCurrLogCha, 0xFF);
  EXPECT_EQ(st().bfPyPCom__SetupSta, 0);
}

// Both upload link modes run the same checks.
INSTANTIATE_TEST_SUITE_P(LinkModes, ImageUploadReset, ::testing::Values(eTxkInit_UpLdCyc, eTxkInit_UpLoad));

// Download and cyclic resets clear the flags and rewrite the transmit command but leave both
// copies and the queued pair alone; only download sets the factory marker and a transmit value of
// 1, and kind 0 behaves like cyclic.
TEST_F(ImageData, DownloadAndCyclicResetsTouchNeitherImageNorRing) {
  struct {
    txkvrcom____InitE kind;
    bfPyPComCmndChanS tx;
    std::uint8_t dwFactory;
  } const cases[] = {
      {eTxkInit_DwLoad, {0x00200000u, 1u}, 1},
      {eTxkInit_Cyclic, {0x00100001u, 0u}, 0},
      {static_cast<txkvrcom____InitE>(0), {0x00100001u, 0u}, 0},
  };
  for (const auto& c : cases) {
    // A TEST_F runs SetUp once, so each case calls it to start again from the fixture state.
    SetUp();
    cli().MeasUnit[3] = 77;
    dev().MeasUnit[4] = 78;
    ASSERT_TRUE(txkvrpcom_RingPut(0x00400004u, 5));
    txkvrpcom___DataAvailPut(1);
    txkvrpcom__Cmnd_DonePut(1);
    // A transmit command unlike either expected value shows the reset really rewrites it.
    st().bfPyPComTx_Cmnd = {0x00300005u, 9};
    const txkvrpcom_DataS devBefore = dev(), cliBefore = cli();

    txkvrpcom_____Init_(c.kind);

    EXPECT_EQ(st().bfPyPComTx_Cmnd, c.tx) << "kind " << c.kind;
    EXPECT_EQ(st().bfPyPCom_DwFactory, c.dwFactory) << "kind " << c.kind;
    EXPECT_EQ(txkvrpcom___IsDataAvail(), 0);
    EXPECT_EQ(txkvrpcom__Cmnd_DonePeek(), 0);
    EXPECT_EQ(txkvrpcom__CycleDoneGet(), 0xFFFFFFFFu);
    EXPECT_EQ(std::memcmp(&dev(), &devBefore, sizeof devBefore), 0) << "kind " << c.kind;
    EXPECT_EQ(std::memcmp(&cli(), &cliBefore, sizeof cliBefore), 0) << "kind " << c.kind;
    EXPECT_EQ(queued(), (Pairs{{0x00400004u, 5}})) << "kind " << c.kind;
  }
}

TEST_F(ImageData, ClientEditsMadeBeforeAnUploadResetAreSentByTheNextStore) {
  // Exchanges return the previous value: RemAct__Hw was 0, and MeasUnit kind 3 was its default 5.
  ASSERT_EQ(txkvrpcom_RemAct__HwXch(0, 42), 0u);
  ASSERT_EQ(txkvrpcom_MeasUnit__Xch(0, 3, 5), 5u);  // unchanged from the default: nothing to send
  // The upload reset restores the device copy but keeps the client copy, so the 42 still differs
  // and the next store queues it, followed by the save pair.
  txkvrpcom_____Init_(eTxkInit_UpLdCyc);
  txkvrpcom_DataSys_Store();
  EXPECT_EQ(drain(), (Pairs{{0x00400004u, 42}, {0x00200003u, 0}}));
}

// ---------------------------------------------------------------------------
// Latch and get
// ---------------------------------------------------------------------------

TEST_F(ImageData, LatchThenGetGivesTheDeviceCopyAndGetAloneTheClientEdits) {
  dev().Alarms = 0x10;
  dev().Set[2][5] = 1234;
  txkvrpcom_RemAct__HwXch(0, 99);
  cli().WB2WeSpare[100] = 5;

  // Without a latch, Get hands back the client copy itself, so client edits show and device-only
  // values such as the alarm bits do not.
  const txkvrpcom_DataS* got = txkvrpcom_Data______Get();
  ASSERT_EQ(got, &cli());
  EXPECT_EQ(got->RemAct__Hw, 99u);
  EXPECT_EQ(got->Alarms, 0u);

  // Latch copies the device copy over the client copy, which discards the pending RemAct__Hw edit:
  // 99 becomes 0.
  txkvrpcom_Data____Latch();
  got = txkvrpcom_Data______Get();
  EXPECT_EQ(std::memcmp(got, &dev(), TXKVRPCOM_DATA_BYTES), 0);
  EXPECT_EQ(got->Alarms, 0x10u);
  EXPECT_EQ(got->Set[2][5], 1234u);
  EXPECT_EQ(got->RemAct__Hw, 0u);
}

// ---------------------------------------------------------------------------
// Factory, alarm latches, flags, state reset
// ---------------------------------------------------------------------------

TEST_F(ImageData, FactoryQueuesRestoreAndClearsFlags) {
  txkvrpcom___DataAvailPut(1);
  txkvrpcom__Cmnd_DonePut(1);
  // Factory returns 1 once the save command with value 1 is queued; it also clears data-available
  // and command-done and marks the cycle result pending.
  EXPECT_EQ(txkvrpcom_Data__Factory(), 1);
  EXPECT_EQ(queued(), (Pairs{{0x00200003u, 1u}}));
  EXPECT_EQ(txkvrpcom___IsDataAvail(), 0);
  EXPECT_EQ(txkvrpcom__Cmnd_DonePeek(), 0);
  EXPECT_EQ(txkvrpcom__CycleDoneGet(), 0xFFFFFFFFu);

  // With no free entry the factory command returns 0 and queues nothing.
  fillRingTo(0);
  const Pairs before = queued();
  EXPECT_EQ(txkvrpcom_Data__Factory(), 0);
  EXPECT_EQ(queued(), before);
}

TEST_F(ImageData, AlarmAndWarningLatchesReadTheDeviceCopyOfChannelZero) {
  dev().Alarms = 0x0FFFFFFFu;
  dev().Warnings = 0x20;
  cli().Alarms = 1;
  // The latches read the device copy, so the client's Alarms of 1 has no effect.
  EXPECT_EQ(txkvrpcom_Alarms__Latch(0), 0x0FFFFFFFu);
  EXPECT_EQ(txkvrpcom_Warnis__Latch(0), 0x20u);
  EXPECT_EQ(txkvrpcom_Alarms____Get(0), 0x0FFFFFFFu);
  EXPECT_EQ(txkvrpcom_Warnings__Get(0), 0x20u);
  // Channel 1 would be word 92 / 93: the next field, not an alarm word.
  EXPECT_EQ(txkvrpcom_Alarms__Latch(1), 0u);
  EXPECT_EQ(txkvrpcom_Warnis__Latch(1), 0u);
}

TEST_F(ImageData, CommandDoneIsReportedOnceAndClearedByCode28) {
  txkvrpcom__Cmnd_DonePut(1);
  // DoneGet reports and clears, so a second read gives 0; DoneClr clears without reading.
  EXPECT_EQ(txkvrpcom__Cmnd_DoneGet(), 1);
  EXPECT_EQ(txkvrpcom__Cmnd_DoneGet(), 0);
  txkvrpcom__Cmnd_DonePut(1);
  txkvrpcom__Cmnd_DoneClr();
  EXPECT_EQ(txkvrpcom__Cmnd_DoneGet(), 0);
  // TxPtr_Get exposes the transmit command inside the shared state itself.
  EXPECT_EQ(txkvrpcom_TxPtr_Get(), &st().bfPyPComTx_Cmnd);
}

TEST_F(ImageData, StateResetGivesAFreshServer) {
  txkvrpcom_RemAct__HwXch(0, 3);
  txkvrpcom_RingPut(1, 2);
  st().bfPyPComProgSet = 2;
  // A reset after client edits, a queued pair and a programming set number must leave every byte
  // of the state zero.
  txkvrpcom_StateReset();
  const txkvrpcom_StateS zero{};
  EXPECT_TRUE(sameState(st(), zero));
  EXPECT_EQ(txkvrpcom_SetCountGet(), 0u);  // both copies zero: no set exists until SetMaxN is known
}

}  // namespace

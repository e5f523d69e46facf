// The client command dispatcher in one process: which argument bytes go to
// which accessor per client code, 8 records per tick, the copies into the
// comm block, bounds on client indexes, and the watchdog.
#include <functional>
#include <vector>

#include "engine_fixture.h"
#include "image_fixture.h"

using namespace enginetest;

namespace {

std::uint32_t g_now = 0;
std::uint32_t fakeClock() { return g_now; }

class DispatchTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // A state as after an upload: defaults in both copies, 8 sets.
    txkvrpcom_____Init_(eTxkInit_UpLdCyc);
    txkvrpcom_Data____Latch();
  }
  static Pairs queued() {
    Pairs out;
    while (const bfPyPComCmndChanS* p = txkvrpcom_RingPeek()) {
      out.push_back(*p);
      txkvrpcom_RingAdvance();
    }
    return out;
  }
  static std::uint32_t* cliSet() { return cliImg().Set[txkvrpcom_State().bfPyPComProgSet]; }
};

struct Row {
  std::uint32_t code;
  std::int32_t a1, a2, a3, a4;
  std::function<void()> check;
};

}  // namespace

TEST_F(DispatchTest, ArgumentBytesReachTheirAccessors) {
  using P = bfPyPComCmndChanS;
  auto ring = [](Pairs want) { return [want] { EXPECT_EQ(DispatchTest::queued(), want); }; };
  auto setWord = [](unsigned w, std::uint32_t v) { return [w, v] { EXPECT_EQ(cliSet()[w], v); }; };
  const Row rows[] = {
      {29, 0, 11, 0, 0, [] { EXPECT_EQ(cliImg().RemAct__Hw, 11u); }},
      {30, 0, 12, 0, 0, setWord(16, 12)},
      {31, 0x0300, 77, 0, 0, [] { EXPECT_EQ(cliImg().MeasUnit[3], 77u); }},
      {31, 0x0301, 78, 0, 0, [] { EXPECT_EQ(cliImg().MeasUnit[3], 77u); }},  // channel 1: refused
      {32, 0, 13, 0, 0, [] { EXPECT_EQ(cliImg().GonWheDir, 13u); }},
      {33, 0, 14, 0, 0, setWord(23, 14)},
      {34, 0, 15, 0, 0, setWord(17, 15)},
      {35, 0x0402, 16, 0, 0, [] { EXPECT_EQ(cliImg().BalAlgPar[2][4], 16u); }},
      {36, 0, 17, 0, 0, setWord(1, 17)},
      {37, 0x0900, 18, 0, 0, setWord(11, 18)},
      {38, 0x0A00, 19, 0, 0, setWord(15, 19)},
      {39, 0x77, 20, 0, 0, [] { EXPECT_EQ(cliImg().BOutTAct, 20u); }},
      {40, 0x77, 21, 0, 0, [] { EXPECT_EQ(cliImg().BIOFcCfg, 21u); }},
      {41, 0, 41, 0, 0, setWord(2, 41)},
      {42, 0, 42, 0, 0, setWord(3, 42)},
      {43, 0, 43, 0, 0, setWord(4, 43)},
      {44, 0, 44, 0, 0, setWord(5, 44)},
      {45, 0, 45, 0, 0, setWord(6, 45)},
      {46, 0, 46, 0, 0, setWord(7, 46)},
      {47, 0, 47, 0, 0, setWord(8, 47)},
      {48, 0, 48, 0, 0, setWord(9, 48)},
      {49, 0x0500, 22, 0, 0, setWord(34, 22)},
      {50, 0x0300, 23, 0, 0, setWord(31, 23)},
      {51, 0x0A00, 24, 0, 0, setWord(21, 24)},
      {52, 0x0900, 25, 0, 0, setWord(19, 25)},
      {53, 24, 26, 0, 0, [] { EXPECT_EQ(cliImg()._24VIO_Log[24], 26u); }},
      {54, 0, 27, 0, 0, setWord(18, 27)},
      {56, 0x00050000, 0x1207, 0, 0,
       [] {
         EXPECT_EQ(cliImg().PrgSetFlags[5], 7u);
         EXPECT_EQ(devImg().PrgSetFlags[5], 7u);
       }},
      {57, 0, 0x0106, 0, 0, [] { EXPECT_EQ(devImg().SetMaxN, 6u); }},
      {57, 0, 9, 0, 0, [] { EXPECT_EQ(devImg().SetMaxN, 6u); }},  // more sets than the image has: refused
      {58, 0, 0x0311, 0, 0, [] { EXPECT_EQ(cliImg().HwTypePort & 0x0FFFu, 0x11u); }},
      {124, 0x0B000000, 0x141, 0, 0, [] { EXPECT_EQ(cliImg().Prod__Code[11], 0x41u); }},
      {125, 0x0A000000, 0x142, 0, 0, [] { EXPECT_EQ(cliImg().ProdSerial[10], 0x42u); }},
      {126, 0x01000000, 0x12345678, 0, 0, [] { EXPECT_EQ(cliImg().Mac___Addr[1], 0x12345678u); }},
      {130, 0, 0x0203, 0, 0, [] { EXPECT_EQ(cliImg().Ip____Mode, 3u); }},
      {141, 0, 28, 0, 0, [] { EXPECT_EQ(cliImg().AccAlarm, 28u); }},
      {143, 0, 29, 0, 0, [] { EXPECT_EQ(cliImg().RpmAlarm, 29u); }},
      {18, 0x0104, 0, 0, 0, [] { EXPECT_EQ(txkvrpcom_State().bfPyPComProgSet, 4u); }},
      {145, 0x0100, 30, 3, 0, [] { EXPECT_EQ(txkvrpcom_SetDataRef(cliImg(), 2, 0, 1), 30u); }},
      {147, 0x0000, 31, -1, 0, [] { EXPECT_EQ(cliImg().WB2WeRefAnglTr[1][0], 31u); }},
      {25, 0, 0, 0, 1, [] { EXPECT_EQ(txkvrpcom_State().bfPyPCom__SetupSta, 9); }},
      {16, 0x0203, 0, 0, 0, ring({P{0x00200006u, 3}})},
      {15, 0x0302, 0, 0, 0, ring({P{0x00200005u, 2}})},
      {12, 0x0100, 0, 0, 0, ring({P{0x00200000u, 1}})},
      {13, 0x0302, 0, 0, 0, ring({P{0x00200001u, 0x00030002u}, P{0x00200003u, 0}})},
      {14, 0x0105, 0, 0, 0, ring({P{0x00200002u, 5}, P{0x00200003u, 0}})},
      {9, 0x0200, 0, 0, 0, ring({P{0x00920009u, 0}})},
      {10, 0x0500, 0, 0, 0, ring({P{0x0095000Au, 0}})},
      {11, 0x0300, 0, 99, 0, ring({P{0x00930015u, 99}})},  // trial step 3
      {24, 0x0400, 7, 0, 1, ring({P{0x00910004u, 7}})},
      {24, 0x0400, 7, 0, 0, ring({P{0x00900004u, 7}})},
      {26, 0, 8, 0, 0, ring({P{0x00910000u, 8}})},
      {27, 0, 0, 0, 0, ring({P{0x00200003u, 1}})},
      {55, 3, 0x0101, 0, 0, ring({P{0x00F30000u, 0x204}})},
      {55, 25, 1, 0, 0, ring({})},  // pin 25 does not exist
      {105, 0, 0, 0, 0, ring({P{0x00900013u, 0}})},
      {106, 0, 0, 0, 0, ring({P{0x00900014u, 0}})},
      {117, 0, 0x70, 0, 0, ring({P{0x00400008u, 0x70}})},
      {118, 0, 0x71, 0, 0, ring({P{0x00400009u, 0x71}})},
      {119, 0, 5, 0, 0, ring({P{0x00000003u, 0x600}})},
      {120, 0, 6, 0, 0, ring({P{0x00000004u, 6}})},
      {122, 0, 0, 0, 0, ring({P{0x00910012u, 0}})},
      {123, 0, 0, 0, 0, ring({P{0x00900012u, 0}})},
      {144, 0x0200, 32, 0, 0, ring({P{0x00920017u, 32}})},
      {146, 0x0100, 33, 0, 0, ring({P{0x00910018u, 33}})},
      {148, 0x0300, 0, 34, 0, ring({P{0x00900016u, 34}})},
      {149, 0, 0, 35, 0, ring({P{0x00900019u, 35}})},
      {7, 0x0102, 0, 0, 0, ring({P{0x00F20001u, 0}})},
      {7, 0x0104, 0, 0, 0, ring({P{0x00F10001u, 0}})},
      {7, 0x0105, 0, 0, 0, ring({P{0x00F00001u, 0}})},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "code " << r.code << " a1 " << std::hex << r.a1);
    post(r.code, r.a1, r.a2, r.a3, r.a4);
    ASSERT_EQ(tick(), R7ZZSERVERG_TICK_NO_EXCHANGE);
    r.check();
  }
}

TEST_F(DispatchTest, EightRecordsPerTick) {
  for (int i = 0; i < 12; ++i) post(i % 2 ? 0 : 150);  // ignored codes
  EXPECT_EQ(r7zzServerG_ServeClientCommands(comm.get()), 8);
  EXPECT_EQ(comm->sBlk.uGetIdx, 8u);
  EXPECT_EQ(r7zzServerG_ServeClientCommands(comm.get()), 4);
  EXPECT_EQ(r7zzServerG_ServeClientCommands(comm.get()), 0);
}

TEST_F(DispatchTest, ImageAndAngleCopiesIntoTheCommBlock) {
  txkvrpcom_DataS& d = devImg();
  d.WB2WeRefAnglTr[0][0] = 100;
  d.WB2WeRefAnglTr[0][1] = 101;
  d.WB2WeRefAnglTr[1][0] = 110;
  d.WB2WeRefAnglTr[1][1] = 111;
  cliImg().Tag = 0x33;
  post(20);
  tick();
  EXPECT_EQ(std::memcmp(&comm->sBlk.sImage, &cliImg(), sizeof cliImg()), 0);
  post(21);
  tick();
  const std::uint8_t* raw = comm->bfRaw;
  auto at = [raw](unsigned ofs) {
    std::int32_t v;
    std::memcpy(&v, raw + ofs, 4);
    return v;
  };
  EXPECT_EQ(at(2256), 100);
  EXPECT_EQ(at(2260), 101);
  EXPECT_EQ(at(2280), 110);
  EXPECT_EQ(at(2284), 111);
  post(19);  // latch: the device copy over the client copy
  tick();
  EXPECT_EQ(std::memcmp(&comm->sBlk.sImage, &devImg(), sizeof devImg()), 0);
  EXPECT_EQ(comm->sBlk.sImage.iRefAnglTr[0][0], 100);
}

TEST_F(DispatchTest, AngleCopiesOfCodes99And101StayWithinTheSixAngles) {
  std::memset(&comm->sBlk.sImage, 0x5A, sizeof comm->sBlk.sImage);
  post(99, 0x0100, 0, 7);  // angle 1 of plane 0
  tick();
  EXPECT_EQ(comm->sBlk.sImage.iRefAnglTr[0][1], -1);  // the step's values are unread now
  post(101, 0x0000, 0, 7);  // angle 0 of plane 1
  tick();
  EXPECT_EQ(comm->sBlk.sImage.iRefAnglTr[1][0], -1);
  EXPECT_EQ(queued(), (Pairs{{0x0091001Au, 7}, {0x0090001Bu, 7}}));
  const std::vector<std::uint8_t> before(comm->bfRaw + 340, comm->bfRaw + 340 + 3428);
  for (std::int32_t i : {6, 7, 200, 255}) {
    post(99, i << 8, 0, 1);
    post(101, i << 8, 0, 1);
    tick();
  }
  EXPECT_EQ(std::vector<std::uint8_t>(comm->bfRaw + 340, comm->bfRaw + 340 + 3428), before);
  EXPECT_TRUE(txkvrpcom_RingEmpty());
}

TEST_F(DispatchTest, OutOfRangeIndexesChangeNothing) {
  const txkvrpcom_StateS before = txkvrpcom_State();
  const Row rows[] = {
      {29, 1, 1, 0, 0, {}},          {31, 0x0B00, 1, 0, 0, {}},   {35, 0x0003, 1, 0, 0, {}},
      {35, 0x0500, 1, 0, 0, {}},      {49, 0x0B00, 1, 0, 0, {}},   {53, 25, 1, 0, 0, {}},
      {53, 255, 1, 0, 0, {}},         {56, 0x00080000, 1, 0, 0, {}}, {124, 0x0C000000, 1, 0, 0, {}},
      {125, 0x0B000000, 1, 0, 0, {}}, {126, 0x02000000, 1, 0, 0, {}}, {145, 0x0200, 1, 1, 0, {}},
      {145, 0x0000, 1, 9, 0, {}},     {147, 0x0000, 1, 100000, 0, {}}, {16, 8, 0, 0, 0, {}},
      {15, 200, 0, 0, 0, {}},         {18, 255, 0, 0, 0, {}},      {41, 1, 1, 0, 0, {}},
      {9, 0x0600, 0, 0, 0, {}},       {144, 0x0700, 1, 0, 0, {}},  {117, 1, 1, 0, 0, {}},
  };
  for (const Row& r : rows) {
    post(r.code, r.a1, r.a2, r.a3, r.a4);
    ASSERT_EQ(r7zzServerG_ServeClientCommands(comm.get()), 1);
  }
  txkvrpcom_StateS after = txkvrpcom_State();
  after.bfPyPCom__Cmd_Done = before.bfPyPCom__Cmd_Done;  // cleared for the commands that wait
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

TEST_F(DispatchTest, LinkOpenOnlyForSerialAndEthernet) {
  post(1, 3, 1, 0x0100007F);
  post(1, 1, 0, 0);  // serial port 0
  tick();
  EXPECT_EQ(r7zzProt_IsOpenLink(), R7ZZPROT_RES_NO_LINK);
  EXPECT_EQ(comm->sBlk.sLnkDescr.eType, 0);
}

TEST_F(DispatchTest, WatchdogAfterMoreThanTenSecondsWithoutARecord) {
  g_now = 500000;
  r7zzServerG_ClockSet(fakeClock);
  r7zzServerG_AliveTouch();
  comm->sBlk.sImage.uAlarms = 7;
  g_now += 10000;
  tick();
  EXPECT_EQ(g_watchdogExits, 0);
  EXPECT_EQ(comm->sBlk.sImage.uAlarms, 7u);
  // A record, even an ignored code, keeps the server alive.
  post(150);
  g_now += 1;
  tick();
  EXPECT_EQ(r7zzServerG_AliveGet(), g_now);
  g_now += 10000;
  post(0);
  tick();
  g_now += 10001;
  tick();
  EXPECT_EQ(g_watchdogExits, 1);
  EXPECT_EQ(comm->sBlk.sImage.uAlarms, R7KTPROT_ALARM_LINK_LOST);
  r7zzServerG_ClockSet(nullptr);
}

// The server held up (a busy machine, a debugger) at one read of its clock
// in two ticks, for longer than the watchdog's 10 s, while its client goes on
// posting: the record that waits in the ring proves the client alive, so the
// watchdog must not end the server, whichever read was held up. A client that
// posts nothing is still found silent after the hold-up. And the start's
// second setting of the alive stamp, which may come just after the first
// tick read the clock, is no silence either.
namespace {

enum class HoldE { kClientPosts, kClientSilent, kStampSetAfterRead };
R7ZZSrvCliCommU* g_holdComm = nullptr;
HoldE g_hold = HoldE::kClientPosts;
int g_holdAtRead = 0;  // which clock read is held up (1: the first of the two ticks)
int g_reads = 0;

std::uint32_t holdingClock() {
  if (++g_reads != g_holdAtRead) return g_now;
  switch (g_hold) {
    case HoldE::kClientPosts: {
      g_now += 16000;
      const R7ZZCliToSrvCmdS rec{150, 0, 0, 0, 0};
      EXPECT_TRUE(r7zzSrvCli_PutCommand(g_holdComm, &rec));
      return g_now;
    }
    case HoldE::kClientSilent:
      g_now += 16000;
      return g_now;
    case HoldE::kStampSetAfterRead: {
      const std::uint32_t read = g_now;
      g_now += 1;
      r7zzServerG_AliveSet(g_now);
      return read;
    }
  }
  return g_now;
}

}  // namespace

TEST_F(DispatchTest, AServerHeldUpIsKeptAliveByTheRecordsThatWait) {
  struct HoldRow {
    HoldE hold;
    int waiting;  // records in the ring before the first tick
    int atRead;
    bool ends;
  };
  const HoldRow rows[] = {
      {HoldE::kClientPosts, 0, 1, false},      {HoldE::kClientPosts, 0, 2, false},
      {HoldE::kClientPosts, 1, 1, false},      {HoldE::kClientPosts, 1, 2, false},
      {HoldE::kClientPosts, 8, 9, false},      {HoldE::kClientSilent, 0, 1, true},
      {HoldE::kClientSilent, 0, 2, true},
      {HoldE::kStampSetAfterRead, 0, 1, false}, {HoldE::kStampSetAfterRead, 0, 2, false},
  };
  g_holdComm = comm.get();
  r7zzServerG_ClockSet(holdingClock);
  for (const HoldRow& r : rows) {
    SCOPED_TRACE(testing::Message() << "hold " << static_cast<int>(r.hold) << ", " << r.waiting
                                    << " waiting, held at read " << r.atRead);
    g_now = 500000;
    g_reads = 0;
    g_holdAtRead = 0;
    g_watchdogExits = 0;
    r7zzServerG_AliveSet(g_now);
    for (int i = 0; i < r.waiting; ++i) post(150);
    // The last record came 9 s ago: a hold-up of 16 s goes past the 10 s.
    g_now += 9000;
    g_hold = r.hold;
    g_holdAtRead = r.atRead;
    r7zzServerG_ServeClientCommands(comm.get());
    r7zzServerG_ServeClientCommands(comm.get());
    ASSERT_GE(g_reads, r.atRead) << "the row holds up no read";
    EXPECT_EQ(g_watchdogExits > 0, r.ends);
    if (!r.ends) {
      EXPECT_EQ(comm->sBlk.uGetIdx, comm->sBlk.uPutIdx) << "a record was left in the ring";
    }
    // Whatever a row leaves is taken before the next.
    g_holdAtRead = 0;
    while (r7zzServerG_ServeClientCommands(comm.get()) > 0) {
    }
  }
  r7zzServerG_ClockSet(nullptr);
}

TEST_F(DispatchTest, DamagedRingIndexesTakeNothing) {
  post(150);
  comm->sBlk.uGetIdx = 16;
  EXPECT_EQ(r7zzServerG_ServeClientCommands(comm.get()), 0);
  comm->sBlk.uGetIdx = 0;
  comm->sBlk.uPutIdx = 0xFFFFFFF0u;
  EXPECT_EQ(r7zzServerG_ServeClientCommands(comm.get()), 0);
}

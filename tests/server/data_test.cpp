// Reads of the server client interface over a comm block filled by hand (a
// real server runs, without a link, so it writes nothing there): the item
// tables, their bounds, the status bytes, the records and the scope rings,
// the data cache without a server, and the checks the link and command
// calls make before they post.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "r7zzserveri.h"
#include "r7zztiming.h"
#include "srvtest.h"
#include "testenv.h"

namespace {

using Clock = std::chrono::steady_clock;

class DataAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(r7zzServerI_Start(16, 16), 0u);
    comm_ = r7zzServerI_CommBlockGet();
    ASSERT_NE(comm_, nullptr);
  }
  void TearDown() override {
    while (r7zzServerI_LocalCountGet() != 0) r7zzServerI_Stop(true, true);
  }

  // Writes into the comm block under its lock.
  template <class F>
  void edit(F f) {
    ASSERT_TRUE(r7zzSrvCli_LockShare());
    f(comm_->sBlk);
    r7zzSrvCli_ReleaseShare();
  }
  // Image word w := 0x5A000000 + w, so that every word is told apart.
  void patternImage() {
    edit([](R7ZZSrvCliCommS& c) {
      auto* w = reinterpret_cast<std::uint32_t*>(&c.sImage);
      for (std::uint32_t i = 0; i < R7ZZ_SRVCLI_IMAGE_WORDS; ++i) w[i] = 0x5A000000u + i;
    });
  }
  static std::uint32_t patternWord(unsigned w) { return 0x5A000000u + w; }
  static std::uint32_t patternByte(unsigned b) {
    const std::uint32_t w = patternWord(b / 4);
    return (w >> (8 * (b % 4))) & 0xFFu;
  }

  R7ZZSrvCliCommU* comm_ = nullptr;
};

struct ItemCase {
  std::int32_t item;
  std::uint32_t idx;
  std::int32_t a3;
  bool byte;
  unsigned at;  // word index, or byte offset
};

TEST_F(DataAccess, DataItemsReadTheirPlaceInTheImage) {
  patternImage();
  const ItemCase cases[] = {
      {61, 0, 0, false, 30},          {62, 0x00030000, 0, false, 247},   // set 3: 109 + 138
      {63, 0x0500, 0, false, 24},     {64, 0, 0, false, 31},
      {65, 0x00010000, 0, false, 162}, {66, 0x00070000, 0, false, 432},
      {67, 0x0402, 0, false, 48},     {68, 0x00020000, 0, false, 186},
      {69, 0x0900, 0, false, 104},    {69, 0x0A00, 0, false, 105},        // gap, crash
      {69, 0x0300, 0, false, 103},    {70, 0x0A00, 0, false, 108},        // other kind: acceleration
      {73, 0, 0, false, 95},          {80, 0x00010000, 0, false, 148},
      {81, 0x0300, 0, false, 123},    {82, 0x0A00, 0, false, 138},
      {83, 0x0A00, 0, false, 114},    {83, 0x0900, 0, false, 113},
      {83, 0x0100, 0, false, 113},    {84, 0, 0, false, 112},
      {85, 24, 0, false, 80},         {86, 0, 0, false, 111},
      {87, 0x00070000, 0, true, 72},  {90, 5, 0, true, 202},
      {91, 24, 0, true, 348},         {95, 0, 0, false, 3},
      {96, 0x0500, 0, false, 466},    {97, 0x0100, 0, false, 468},
      {98, 0, 0, false, 473},         {99, 0x0200, 0, false, 481},
      {100, 0x0200, -1, false, 481},  {100, 0x0100, 2, false, 612},       // 523 + 88 + 1
      {101, 0x0500, 0, false, 490},   {102, 0x0100, -5, false, 486},
      {102, 0x0100, 7, false, 838},   {103, 0, 0, false, 491},
      {104, 0x0500, 0, false, 502},   {107, 0, 0, false, 503},
      {108, 0, 0, false, 504},        {115, 0, 0, false, 91},
      {116, 0, 0, false, 92},         {121, 0x00040000, 0, false, 299},
      {131, 0x0B000000, 0, true, 29}, {132, 0x0A000000, 0, true, 40},
      {133, 0x01000000, 0, false, 12}, {134, 0, 0, false, 13},
      {135, 0, 0, false, 14},         {136, 0, 0, false, 15},
      {137, 0, 0, true, 64},          {140, 0, 0, false, 32},
      {142, 0, 0, false, 33},
  };
  for (const ItemCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "item " << c.item << " idx 0x" << std::hex << c.idx << " a3 " << std::dec
                                      << c.a3);
    std::uint32_t v = 0;
    ASSERT_EQ(r7zzServerI_DataGet(c.item, c.idx, 0xFFFFFFFF, c.a3, 0xFFFFFFFF, &v), 0u);
    EXPECT_EQ(v, c.byte ? patternByte(c.at) : patternWord(c.at));
  }
}

TEST_F(DataAccess, DataItemsRefuseOtherIdsAndIndexesOutsideTheImage) {
  patternImage();
  struct Bad {
    std::int32_t item;
    std::uint32_t idx;
    std::int32_t a3;
  } cases[] = {
      // Not data items.
      {0, 0, 0}, {-1, 0, 0}, {60, 0, 0}, {71, 0, 0}, {72, 0, 0}, {88, 0, 0}, {92, 0, 0}, {105, 0, 0},
      {109, 0, 0}, {117, 0, 0}, {130, 0, 0}, {138, 0, 0}, {141, 0, 0}, {143, 0, 0}, {100000, 0, 0},
      // Indexes that leave the field.
      {61, 1, 0},              // channel 1
      {62, 0x00080000, 0},     // set 8
      {62, 0x00FF0001, 0},     // set 255, channel 1
      {63, 0x0B00, 0},         // kind 11
      {67, 0x0003, 0},         // row 3
      {67, 0x0500, 0},         // column 5
      {81, 0x0B00, 0},         // kind 11
      {85, 25, 0},             // pin 25
      {90, 0xFF, 0},           // pin 255
      {96, 0x0600, 0},         // step 6
      {100, 0x0000, 8},        // set 8
      {100, 0x0200, 0},        // channel 2 of the per-set data
      {100, 0x0600, -1},       // step 6
      {102, 0x0000, 0x7FFFFFFF},
      {115, 1, 0},
      {131, 0x0C000000, 0},    // character 12
      {132, 0x0B000000, 0},    // character 11
      {133, 0x02000000, 0},    // MAC word 2
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(::testing::Message() << "item " << c.item << " idx 0x" << std::hex << c.idx << " a3 " << std::dec
                                      << c.a3);
    std::uint32_t v = 0xDEADBEEF;
    EXPECT_EQ(r7zzServerI_DataGet(c.item, c.idx, 0, c.a3, 0, &v), 21u);
    EXPECT_EQ(v, 0u);
  }
}

TEST_F(DataAccess, StatusItemsReadTheStatusBytesAndSystemWords) {
  patternImage();
  edit([](R7ZZSrvCliCommS& c) {
    c.sImage.uHwTypePort = 0xB011;
    c.sImage.uBOutTAct = 0x11223344;
    c.uStatus[0] = 0x123456C7;
    c.bDataAvail = 0xFF;
    c.bCmdDone = 1;
    c.bCycleDone = 0xFE;
    c.bSetupStat = 9;
    c.bDevState = 0x7E;
    c.bEcho = 0;
    c.bPrgSet = 0x85;
    reinterpret_cast<std::uint8_t*>(&c.sImage)[16] = 0xFF;   // SetMaxN
    reinterpret_cast<std::uint8_t*>(&c.sImage)[196] = 25;    // pins
  });
  struct {
    std::int32_t item;
    std::uint32_t value;
  } cases[] = {{60, 0x011},      {138, 3},           {139, 1},          {71, 0x11223344},
               {72, patternWord(89)}, {88, 255},    {89, 25},          {92, patternWord(0)},
               {93, patternWord(1)}, {94, patternWord(2)}, {59, 7},     {109, 0xFFFFFFFF},
               {110, 1},         {111, 0xFFFFFFFE},  {112, 9},          {113, 0x7E},
               {114, 0},         {17, 0xFFFFFF85}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    std::uint32_t v = 0;
    EXPECT_EQ(r7zzServerI_StatGet(c.item, &v), 0u);
    EXPECT_EQ(v, c.value);
  }
  for (std::int32_t bad : {0, 16, 18, 58, 61, 91, 95, 108, 115, 137, 140}) {
    std::uint32_t v = 5;
    EXPECT_EQ(r7zzServerI_StatGet(bad, &v), 21u) << bad;
    EXPECT_EQ(v, 0u) << bad;
  }
  // The same values through the data items: not data items.
  std::uint32_t v = 5;
  EXPECT_EQ(r7zzServerI_DataGet(71, 0, 0, 0, 0, &v), 21u);
  EXPECT_EQ(r7zzServerI_DataGet(92, 0, 0, 0, 0, &v), 21u);
  EXPECT_EQ(r7zzServerI_DevStateGet(0), 0xCu);
}

TEST_F(DataAccess, RecordsAndBlocksAreCopiedAndBadIndexesRefused) {
  edit([](R7ZZSrvCliCommS& c) {
    c.uStatus[0] = 0xA1;
    c.uStatus[1] = 0xB2;
    for (unsigned i = 0; i < R7ZZ_SRVCLI_MEAS_ITEMS; ++i) c.sMeas[i] = R7ZZSrvCliMeasS{i, static_cast<std::int32_t>(100 + i)};
    for (unsigned i = 0; i < R7ZZ_SRVCLI_BLOCK1K_WORDS; ++i) c.uBlock1K[i] = 7 * i;
    for (unsigned i = 0; i < R7ZZ_SRVCLI_SPECTRUM_VALUES; ++i) c.uSpectrum[i] = static_cast<std::uint16_t>(3 * i);
  });
  R7ZZServerI_StatusRecS rec{{9, 9}};
  EXPECT_TRUE(r7zzServerI_StatusRecGet(0, &rec));
  EXPECT_EQ(rec.uWord[0], 0xA1u);
  EXPECT_EQ(rec.uWord[1], 0xB2u);
  rec = {{9, 9}};
  EXPECT_FALSE(r7zzServerI_StatusRecGet(1, &rec)) << "one status record only";
  EXPECT_EQ(rec.uWord[0], 9u);
  EXPECT_EQ(r7zzServerI_DevStateGet(0), 0xAu);
  EXPECT_EQ(r7zzServerI_DevStateGet(3), 0u);

  R7ZZSrvCliMeasS m{1, 1};
  EXPECT_TRUE(r7zzServerI_MeasValueGet(0, 10, &m));
  EXPECT_EQ(m.uStat, 10u);
  EXPECT_EQ(m.iValue, 110);
  m = {1, 1};
  EXPECT_FALSE(r7zzServerI_MeasValueGet(0, 11, &m));
  EXPECT_FALSE(r7zzServerI_MeasValueGet(1, 0, &m));
  EXPECT_EQ(m.uStat, 1u);

  std::vector<std::uint8_t> block(1024), spectrum(512);
  EXPECT_TRUE(r7zzServerI_Block1kGet(0, block.data()));
  std::uint32_t w = 0;
  std::memcpy(&w, &block[4 * 255], 4);
  EXPECT_EQ(w, 7u * 255u);
  EXPECT_TRUE(r7zzServerI_SpectrumGet(0, spectrum.data()));
  std::uint16_t s = 0;
  std::memcpy(&s, &spectrum[2 * 255], 2);
  EXPECT_EQ(s, 3u * 255u);
  EXPECT_FALSE(r7zzServerI_Block1kGet(0, nullptr));
}

TEST_F(DataAccess, ScopeRingsDrainInStepAndDamagedIndexesReadNothing) {
  auto fill = [this](unsigned ring, unsigned count) {
    edit([ring, count](R7ZZSrvCliCommS& c) {
      for (unsigned i = 0; i < count; ++i)
        c.sScope[ring].sEntry[i] = R7ZZSrvCliScopeEntS{static_cast<std::int32_t>(ring * 1000 + i), -static_cast<std::int32_t>(i)};
      c.uScopeRdIdx[ring] = 0;
      c.uScopeWrIdx[ring] = count;
    });
  };
  fill(2, 5);
  fill(4, 2);
  R7ZZServerI_ScopeRecS a{}, b{};
  ASSERT_TRUE(r7zzServerI_ScopeFifoRead(0, 2, 4, &a, &b));
  EXPECT_EQ(a.uCount, 2u);
  EXPECT_EQ(b.uCount, 2u);
  EXPECT_EQ(a.sEntry[1].iVal0, 2001);
  EXPECT_EQ(b.sEntry[1].iVal0, 4001);
  EXPECT_EQ(comm_->sBlk.uScopeRdIdx[2], 2u) << "ring A keeps 3";
  ASSERT_TRUE(r7zzServerI_ScopeFifoRead(0, 2, 0, &a, nullptr));
  EXPECT_EQ(a.uCount, 3u);
  EXPECT_EQ(a.sEntry[0].iVal0, 2002);

  // A full ring holds 63 entries and one read takes them all.
  edit([](R7ZZSrvCliCommS& c) {
    for (unsigned i = 0; i < 64; ++i) c.sScope[7].sEntry[i] = R7ZZSrvCliScopeEntS{static_cast<std::int32_t>(i), 0};
    c.uScopeRdIdx[7] = 10;
    c.uScopeWrIdx[7] = 9;
  });
  ASSERT_TRUE(r7zzServerI_ScopeFifoRead(0, 7, 0, &a, nullptr));
  EXPECT_EQ(a.uCount, 63u);
  EXPECT_EQ(a.sEntry[0].iVal0, 10);
  EXPECT_EQ(a.sEntry[62].iVal0, 8);
  EXPECT_EQ(comm_->sBlk.uScopeRdIdx[7], 9u);

  // Indexes from shared memory outside the ring: nothing is read or moved.
  edit([](R7ZZSrvCliCommS& c) {
    c.uScopeRdIdx[3] = 0x00010005;  // low 16 bits taken: 5
    c.uScopeWrIdx[3] = 7;
    c.uScopeRdIdx[5] = 64;
    c.uScopeWrIdx[5] = 0;
    c.uScopeRdIdx[6] = 0;
    c.uScopeWrIdx[6] = 0x12345;
  });
  ASSERT_TRUE(r7zzServerI_ScopeFifoRead(0, 3, 0, &a, nullptr));
  EXPECT_EQ(a.uCount, 2u);
  for (unsigned ring : {5u, 6u}) {
    a.uCount = 99;
    EXPECT_FALSE(r7zzServerI_ScopeFifoRead(0, static_cast<std::uint8_t>(ring), 0, &a, nullptr)) << ring;
    EXPECT_EQ(a.uCount, 99u);
  }
  EXPECT_EQ(comm_->sBlk.uScopeRdIdx[5], 64u);
  EXPECT_FALSE(r7zzServerI_ScopeFifoRead(1, 0, 0, &a, nullptr)) << "plane 1";
  EXPECT_FALSE(r7zzServerI_ScopeFifoRead(0, 11, 0, &a, nullptr)) << "ring 11";
  EXPECT_FALSE(r7zzServerI_ScopeFifoRead(0, 0, 200, &a, &b)) << "ring 200";
  EXPECT_TRUE(r7zzServerI_ScopeFifoRead(0, 0, 200, &a, nullptr)) << "ring B not asked for";
}

TEST_F(DataAccess, WithoutAServerReadsComeFromTheCacheOrGiveTwentyOne) {
  patternImage();
  ASSERT_EQ(r7zzServerI_DataRefresh(false), 0u);
  ASSERT_EQ(r7zzServerI_Stop(false, true), 0u);

  std::uint32_t v = 0;
  EXPECT_EQ(r7zzServerI_DataGet(68, 0x00020000, 0, 0, 0, &v), 0u);
  EXPECT_EQ(v, patternWord(186)) << "from the cache";
  EXPECT_EQ(r7zzServerI_StatGet(88, &v), 0u);
  EXPECT_EQ(v, patternByte(16));
  for (std::int32_t item : {17, 59, 109, 110, 111, 112, 113, 114}) {
    v = 77;
    EXPECT_EQ(r7zzServerI_StatGet(item, &v), 21u) << item;
    EXPECT_EQ(v, 0u) << item;
  }
  R7ZZServerI_StatusRecS rec{{3, 4}};
  EXPECT_FALSE(r7zzServerI_StatusRecGet(0, &rec));
  EXPECT_EQ(rec.uWord[0], 3u);
  EXPECT_EQ(r7zzServerI_DevStateGet(0), 0u);
  R7ZZServerI_ScopeRecS a{};
  EXPECT_FALSE(r7zzServerI_ScopeFifoRead(0, 0, 0, &a, nullptr));
  EXPECT_EQ(r7zzServerI_DataRefresh(true), 21u) << "no server: the cache stays";
  EXPECT_EQ(r7zzServerI_DataGet(68, 0x00020000, 0, 0, 0, &v), 0u);
  EXPECT_EQ(v, patternWord(186));
  EXPECT_EQ(r7zzServerI_Command(36, 0, 1, 0, 0), 20u);
  EXPECT_EQ(r7zzServerI_Request(19), 20u);
  EXPECT_EQ(r7zzServerI_WaitDataAvail(100), 14u);

  // Cleared while attached, the cache reads zeros afterwards.
  ASSERT_EQ(r7zzServerI_Start(16, 16), 0u);
  ASSERT_EQ(r7zzServerI_DataRefresh(true), 0u);
  ASSERT_EQ(r7zzServerI_Stop(false, true), 0u);
  EXPECT_EQ(r7zzServerI_DataGet(68, 0x00020000, 0, 0, 0, &v), 0u);
  EXPECT_EQ(v, 0u);
}

TEST_F(DataAccess, LinkCallsCheckTheDescriptorBeforeTheyPost) {
  const std::uint32_t put = comm_->sBlk.uPutIdx;
  struct {
    R7ZZProt_LnkDescrT d;
    std::uint32_t result;
  } cases[] = {{{R7ZZPROT_LNK_SERIAL, 0, {0, 0, 0, 0}}, 2},
               {{R7ZZPROT_LNK_SERIAL, 257, {0, 0, 0, 0}}, 2},
               {{3, 1, {0, 0, 0, 0}}, 1},
               {{0, 1, {0, 0, 0, 0}}, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(r7zzServerI_LinkOpen(&c.d), c.result);
    EXPECT_EQ(r7zzServerI_LinkClose(&c.d), c.result);
    EXPECT_EQ(r7zzServerI_LinkWait(&c.d, 0), c.result);
  }
  EXPECT_EQ(r7zzServerI_LinkOpen(nullptr), 1u);
  EXPECT_EQ(comm_->sBlk.uPutIdx, put) << "nothing was posted";

  // Mode 7 asks for a stop (code 3); no wait returns once posted.
  EXPECT_EQ(r7zzServerI_LinkMode(7, 0), 0u);
  const std::uint32_t last = (comm_->sBlk.uPutIdx + R7ZZ_SRVCLI_RING_SLOTS - 1u) % R7ZZ_SRVCLI_RING_SLOTS;
  EXPECT_EQ(comm_->sBlk.sRing[last].uCmnd, 3u);
  EXPECT_EQ(r7zzServerI_LinkMode(R7ZZ_LNKMODE_DOWNLOAD, 0), 0u);
  EXPECT_EQ(comm_->sBlk.sRing[(last + 1u) % R7ZZ_SRVCLI_RING_SLOTS].uCmnd, 6u);
  // A link the server never shows.
  const R7ZZProt_LnkDescrT none{R7ZZPROT_LNK_SERIAL, 200, {0, 0, 0, 0}};
  EXPECT_EQ(r7zzServerI_LinkWait(&none, 60), 8u);
}

// No device (load mode): the image the server copies has 0 in its first
// word. The requests are done when the server has made the copy, not when
// that word turns non-zero, which it never does here.
TEST_F(DataAccess, ImageRequestsAreDoneWhenCopiedAlsoWithAnEmptyImage) {
  for (std::int32_t code : {20, 19}) {
    SCOPED_TRACE(code);
    edit([](R7ZZSrvCliCommS& c) { c.sImage.uAlarms = 0x5A5A5A5Au; });
    const auto t0 = Clock::now();
    EXPECT_EQ(r7zzServerI_Request(code), 0u);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count(),
              static_cast<long>(R7ZZ_TMO_REQUEST_MS))
        << "done at the copy, not timed out";
    EXPECT_EQ(comm_->sBlk.sImage.uAlarms, 0u) << "the server's copy is in the block";
    EXPECT_FALSE(r7zzServerI_IsDataReady());
  }
  EXPECT_EQ(r7zzServerI_Request(0), 0u);
  EXPECT_EQ(r7zzServerI_Request(28), 0u) << "a command the server completes at once";
}

// Link modes without a link: a stop is done when the server takes it; a
// mode whose phase never gets data times out; the stop that ends it makes
// a waiting mode fail at once.
TEST_F(DataAccess, LinkModesWithoutALink) {
  EXPECT_EQ(r7zzServerI_LinkMode(R7ZZ_LNKMODE_LOAD, t4kvrtest::scaledWaitMs(2000)), 0u);
  auto t0 = Clock::now();
  EXPECT_EQ(r7zzServerI_LinkMode(R7ZZ_LNKMODE_UPLOAD, 300), 14u);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
  EXPECT_GE(ms, 290);
  EXPECT_LT(ms, 300 + t4kvrtest::loadSlackMs());
  // The upload still waits; a download cannot start beside it. The limit
  // lies beyond the slack a loaded machine may take for a refusal at once.
  t0 = Clock::now();
  const std::uint32_t downloadLimitMs = static_cast<std::uint32_t>(5000 + 2 * t4kvrtest::loadSlackMs());
  EXPECT_EQ(r7zzServerI_LinkMode(R7ZZ_LNKMODE_DOWNLOAD, downloadLimitMs), 14u);
  ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
  EXPECT_LT(ms, t4kvrtest::loadSlackMs()) << "refused at once, not after the limit";
  EXPECT_EQ(r7zzServerI_LinkMode(R7ZZ_LNKMODE_LOAD, t4kvrtest::scaledWaitMs(2000)), 0u);
}

// A wait that runs to its limit sleeps between its looks: the waiting
// thread uses a small part of the time it waits, not a whole core.
TEST_F(DataAccess, WaitsSleepBetweenTheirLooks) {
  auto cpuMs = [] {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000L + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000L;
  };
  const long cpu0 = cpuMs();
  const auto t0 = Clock::now();
  EXPECT_EQ(r7zzServerI_LinkMode(R7ZZ_LNKMODE_UPLOAD, 1500), 14u);  // no link: no data ever
  const long waited = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
  EXPECT_GE(waited, 1490);
  EXPECT_LT(cpuMs() - cpu0, waited / 5) << "of " << waited << " ms waited";
  EXPECT_EQ(r7zzServerI_LinkMode(R7ZZ_LNKMODE_LOAD, t4kvrtest::scaledWaitMs(2000)), 0u);
}

}  // namespace

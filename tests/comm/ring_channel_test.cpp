// Command ring in one process: empty and full ring, wrap-around, damaged
// indexes, missing mutex or block, the comm mutex operations and the link
// descriptor comparison.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "r7zzsrvcli.h"
#include "ring_fixture.h"
#include "r7zztiming.h"
#include "testenv.h"

namespace {

using Clock = std::chrono::steady_clock;
using ringtest::rec;

// Compares whole records byte by byte. Because `rec` gives every field a distinct value, a swapped
// or stale field shows up as a mismatch.
bool sameRec(const R7ZZCliToSrvCmdS& a, const R7ZZCliToSrvCmdS& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Adds raw-byte snapshots of the comm union to the fixture, so a test can prove which bytes an
// operation changed.
class Ring : public ringtest::RingFixture {
 protected:
  std::vector<std::uint8_t> snapshot() const {
    return std::vector<std::uint8_t>(comm->bfRaw, comm->bfRaw + sizeof(R7ZZSrvCliCommU));
  }
  // Offsets where two snapshots differ.
  static std::vector<size_t> diff(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    // Assumes `a` and `b` have the same size, which holds for two snapshots of the same block.
    std::vector<size_t> d;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i] != b[i]) d.push_back(i);
    return d;
  }
};

// Equal indexes mean an empty ring. At 7/7, a get returns false and leaves both the output record
// and every byte of the block as they were.
TEST_F(Ring, EmptyRingTakesNothingAndKeepsTheIndexes) {
  comm->sBlk.uPutIdx = 7;
  comm->sBlk.uGetIdx = 7;
  const auto before = snapshot();
  R7ZZCliToSrvCmdS out = rec(99);
  EXPECT_FALSE(r7zzSrvCli_GetCommand(comm, &out));
  EXPECT_TRUE(sameRec(out, rec(99))) << "the record is not touched";
  EXPECT_EQ(snapshot(), before);
}

// With indexes wrapping after 15, the ring holds 16 slots but at most 15 records, since a full
// ring must differ from an empty one. The fifteen puts leave put at 15 and get at 0. The sixteenth
// put retries for `R7ZZ_TMO_RING_PUT_RETRY_MS` and then fails.
TEST_F(Ring, FifteenWaitAtMostAndTheSixteenthIsRefusedAfter100ms) {
  const auto t15 = Clock::now();
  for (std::uint32_t i = 1; i <= 15; ++i) {
    const R7ZZCliToSrvCmdS r = rec(i);
    ASSERT_TRUE(r7zzSrvCli_PutCommand(comm, &r)) << "record " << i;
  }
  // A free slot is taken at once: fifteen puts that each waited for room
  // would take fifteen waits of 100 ms.
  EXPECT_LT(Clock::now() - t15, 15 * std::chrono::milliseconds(R7ZZ_TMO_RING_PUT_RETRY_MS));
  EXPECT_EQ(comm->sBlk.uPutIdx, 15u);
  EXPECT_EQ(comm->sBlk.uGetIdx, 0u);

  const auto before = snapshot();
  const R7ZZCliToSrvCmdS extra = rec(16);
  const auto t0 = Clock::now();
  EXPECT_FALSE(r7zzSrvCli_PutCommand(comm, &extra));
  const auto took = Clock::now() - t0;
  // 99 rather than 100 ms allows for timer rounding; the upper bound adds the load slack.
  EXPECT_GE(took, std::chrono::milliseconds(99));
  EXPECT_LT(took, std::chrono::milliseconds(100 + t4kvrtest::loadSlackMs()));
  EXPECT_EQ(snapshot(), before) << "a refused put changes nothing";

  // Taking record 1 frees exactly one slot, so record 16 now fits. Records 2 to 16 then leave in
  // put order, and the ring ends empty.
  R7ZZCliToSrvCmdS out{};
  ASSERT_TRUE(r7zzSrvCli_GetCommand(comm, &out));
  EXPECT_TRUE(sameRec(out, rec(1)));
  EXPECT_TRUE(r7zzSrvCli_PutCommand(comm, &extra)) << "one take frees one slot";

  for (std::uint32_t i = 2; i <= 16; ++i) {
    ASSERT_TRUE(r7zzSrvCli_GetCommand(comm, &out));
    EXPECT_TRUE(sameRec(out, rec(i))) << "records leave in the order they were put";
  }
  EXPECT_FALSE(r7zzSrvCli_GetCommand(comm, &out));
}

// A put at index 15 writes the last slot and wraps the put index to 0. A get at 15 wraps the get
// index the same way.
TEST_F(Ring, PutIndex15WritesSlot15AndWraps) {
  comm->sBlk.uPutIdx = 15;
  comm->sBlk.uGetIdx = 15;
  const R7ZZCliToSrvCmdS r = rec(42);
  ASSERT_TRUE(r7zzSrvCli_PutCommand(comm, &r));
  EXPECT_TRUE(sameRec(comm->sBlk.sRing[15], r));
  EXPECT_EQ(comm->sBlk.uPutIdx, 0u);
  R7ZZCliToSrvCmdS out{};
  ASSERT_TRUE(r7zzSrvCli_GetCommand(comm, &out));
  EXPECT_TRUE(sameRec(out, r));
  EXPECT_EQ(comm->sBlk.uGetIdx, 0u);
}

// Any index of 16 or above counts as damage. A get then returns false and resets both indexes to
// 0. The 0xA5 fill makes stray writes visible, and only bytes inside the index region, from
// `R7ZZ_OFS_PUT_IDX` to `R7ZZ_OFS_LNKDESCR`, may change.
TEST_F(Ring, DamagedIndexesResetTheRingAndNothingOutsideIsWritten) {
  struct Case {
    std::uint32_t put, get;
  };
  const Case cases[] = {{16, 0}, {0, 16}, {0xFFFFFFFFu, 3}, {5, 1000000}, {0x80000000u, 0x80000000u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "put " << c.put << " get " << c.get);
    std::memset(comm->bfRaw, 0xA5, sizeof(R7ZZSrvCliCommU));
    comm->sBlk.uPutIdx = c.put;
    comm->sBlk.uGetIdx = c.get;
    auto before = snapshot();

    R7ZZCliToSrvCmdS out{};
    EXPECT_FALSE(r7zzSrvCli_GetCommand(comm, &out));
    EXPECT_EQ(comm->sBlk.uPutIdx, 0u);
    EXPECT_EQ(comm->sBlk.uGetIdx, 0u);
    for (size_t at : diff(before, snapshot()))
      EXPECT_TRUE(at >= R7ZZ_OFS_PUT_IDX && at < R7ZZ_OFS_LNKDESCR) << "byte " << at << " changed";

    // The same damage met by a put: the ring restarts at slot 0.
    comm->sBlk.uPutIdx = c.put;
    comm->sBlk.uGetIdx = c.get;
    before = snapshot();
    const R7ZZCliToSrvCmdS r = rec(7);
    // After the reset, the record lands in slot 0 and the put index becomes 1. The only changed
    // bytes outside the index region are the first `sizeof(R7ZZCliToSrvCmdS)` bytes, where slot 0
    // lies.
    EXPECT_TRUE(r7zzSrvCli_PutCommand(comm, &r));
    EXPECT_TRUE(sameRec(comm->sBlk.sRing[0], r));
    EXPECT_EQ(comm->sBlk.uPutIdx, 1u);
    EXPECT_EQ(comm->sBlk.uGetIdx, 0u);
    for (size_t at : diff(before, snapshot()))
      EXPECT_TRUE(at < sizeof(R7ZZCliToSrvCmdS) || (at >= R7ZZ_OFS_PUT_IDX && at < R7ZZ_OFS_LNKDESCR))
          << "byte " << at << " changed";
  }
}

// Without the mutex, a put still retries for its full 100 ms before failing, and a get fails too.
// The block stays byte for byte as it was.
TEST_F(Ring, WithoutMutexHandleNothingIsTouched) {
  r7zzSrvCli_MutexDelete();
  EXPECT_FALSE(r7zzSrvCli_LockShare());
  comm->sBlk.uPutIdx = 3;
  comm->sBlk.uGetIdx = 1;
  const auto before = snapshot();
  const R7ZZCliToSrvCmdS r = rec(5);
  const auto t0 = Clock::now();
  EXPECT_FALSE(r7zzSrvCli_PutCommand(comm, &r));
  EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(99)) << "the put retries for 100 ms";
  R7ZZCliToSrvCmdS out{};
  EXPECT_FALSE(r7zzSrvCli_GetCommand(comm, &out));
  EXPECT_EQ(snapshot(), before);
  r7zzSrvCli_ReleaseShare();  // harmless without a handle
}

// With no block, a put fails without the retry wait. Fifty such puts therefore finish well within
// fifty retry periods.
TEST_F(Ring, MissingBlockOrRecordIsRefused) {
  const R7ZZCliToSrvCmdS r = rec(5);
  R7ZZCliToSrvCmdS out{};
  // No block: no retry. Fifty puts that each waited for room would take
  // fifty waits of 100 ms.
  const auto t0 = Clock::now();
  for (int i = 0; i < 50; ++i) EXPECT_FALSE(r7zzSrvCli_PutCommand(nullptr, &r));
  EXPECT_LT(Clock::now() - t0, 50 * std::chrono::milliseconds(R7ZZ_TMO_RING_PUT_RETRY_MS));
  EXPECT_FALSE(r7zzSrvCli_GetCommand(nullptr, &out));
  EXPECT_FALSE(r7zzSrvCli_PutCommand(comm, nullptr));
  EXPECT_FALSE(r7zzSrvCli_GetCommand(comm, nullptr));
}

// A second create keeps the handle. The lock is recursive, so two locks need two releases. After a
// delete, a lock fails and a further delete does nothing; a new create makes locking work again.
TEST_F(Ring, MutexOperations) {
  EXPECT_TRUE(r7zzSrvCli_MutexCreate()) << "a second create keeps the handle";
  ASSERT_TRUE(r7zzSrvCli_LockShare());
  ASSERT_TRUE(r7zzSrvCli_LockShare()) << "recursive for its owner";
  r7zzSrvCli_ReleaseShare();
  r7zzSrvCli_ReleaseShare();
  r7zzSrvCli_MutexDelete();
  EXPECT_FALSE(r7zzSrvCli_LockShare());
  r7zzSrvCli_MutexDelete();  // nothing held: nothing happens
  ASSERT_TRUE(r7zzSrvCli_MutexCreate());
  EXPECT_TRUE(r7zzSrvCli_LockShare());
  r7zzSrvCli_ReleaseShare();
  EXPECT_STREQ(R7ZZSrvCliCommProtection, "R7KTSrvCliCommShare");
}

// Worked offsets: the scope array starts at 5400 and each scope takes 516 bytes, a 4-byte head
// plus 64 entries of 8 bytes. Entry 63 of scope 10 thus starts at 5400+5160+4+504 = 11068, and its
// `iVal1` sits 4 bytes later at 11072. `bPrgSet` at 11170 is the last byte of the cleared range,
// which ends at 11171.
TEST(RingLayout, RegionsByByteOffset) {
  // The block is read by byte offset in the client: the named regions and the
  // raw bytes must agree (the offsets themselves are fixed at compile time).
  static R7ZZSrvCliCommU u;
  std::memset(&u, 0, sizeof u);
  u.sBlk.sImage.uAlarms = 0x0FFFFFFF;
  u.sBlk.sImage.iRefAnglTr[1][0] = 0x11223344;
  u.sBlk.sScope[10].sEntry[63].iVal1 = 0x55667788;
  u.sBlk.bPrgSet = 0x99;
  std::uint32_t w = 0;
  std::memcpy(&w, &u.bfRaw[704], 4);
  EXPECT_EQ(w, 0x0FFFFFFFu);
  std::memcpy(&w, &u.bfRaw[2280], 4);
  EXPECT_EQ(w, 0x11223344u);
  std::memcpy(&w, &u.bfRaw[5400 + 516 * 10 + 4 + 63 * 8 + 4], 4);
  EXPECT_EQ(w, 0x55667788u);
  EXPECT_EQ(u.bfRaw[11170], 0x99);
  EXPECT_EQ(R7ZZ_SRVCLI_CLEAR_FROM + R7ZZ_SRVCLI_CLEAR_BYTES, 11171u);
}

// By this table, kind 1 ("serial") compares only the port and kind 2 ("Ethernet") compares only
// the four address bytes. Two kind-0 descriptors are always equal. Kinds 3 and -1 never match, not
// even themselves, and different kinds never match. Each case is checked in both orders, and a
// null on either side gives false.
TEST(CmpLnk, Table) {
  auto d = [](std::int32_t type, std::uint32_t port, std::uint8_t a0, std::uint8_t a1, std::uint8_t a2,
              std::uint8_t a3) { return R7ZZProt_LnkDescrS{type, port, {a0, a1, a2, a3}}; };
  struct Case {
    R7ZZProt_LnkDescrS a, b;
    bool equal;
    const char* what;
  };
  const Case cases[] = {
      {d(1, 3, 1, 2, 3, 4), d(1, 3, 9, 9, 9, 9), true, "serial, same port, other address"},
      {d(1, 3, 1, 2, 3, 4), d(1, 4, 1, 2, 3, 4), false, "serial, other port"},
      {d(2, 1, 192, 168, 0, 7), d(2, 200, 192, 168, 0, 7), true, "Ethernet, same address, other port"},
      {d(2, 1, 192, 168, 0, 7), d(2, 1, 192, 168, 0, 8), false, "Ethernet, last byte differs"},
      {d(2, 1, 10, 168, 0, 7), d(2, 1, 192, 168, 0, 7), false, "Ethernet, first byte differs"},
      {d(1, 3, 1, 2, 3, 4), d(2, 3, 1, 2, 3, 4), false, "serial against Ethernet"},
      {d(0, 3, 1, 2, 3, 4), d(0, 8, 5, 6, 7, 8), true, "two descriptors of no link"},
      {d(0, 0, 0, 0, 0, 0), d(1, 0, 0, 0, 0, 0), false, "no link against serial"},
      {d(3, 3, 1, 2, 3, 4), d(3, 3, 1, 2, 3, 4), false, "unknown kind 3"},
      {d(-1, 0, 0, 0, 0, 0), d(-1, 0, 0, 0, 0, 0), false, "unknown kind -1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(r7zzUtil_CmpLnk(&c.a, &c.b), c.equal) << c.what;
    EXPECT_EQ(r7zzUtil_CmpLnk(&c.b, &c.a), c.equal) << c.what << " (swapped)";
  }
  const R7ZZProt_LnkDescrS x = d(0, 0, 0, 0, 0, 0);
  EXPECT_FALSE(r7zzUtil_CmpLnk(&x, nullptr));
  EXPECT_FALSE(r7zzUtil_CmpLnk(nullptr, &x));
}

}  // namespace

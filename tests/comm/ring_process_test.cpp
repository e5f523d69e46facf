// Command ring between two real processes: records put by one are taken by
// the other in order, a full ring refuses the 16th record after about 100 ms
// in either direction, and puts and takes racing each other lose nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "r7zzsrvcli.h"
#include "ring_child.h"
#include "ring_fixture.h"
#include "testenv.h"

namespace {

using Clock = std::chrono::steady_clock;
using ringtest::RingChild;
using ringtest::rec;

// Formats a record exactly as the child prints each record it takes, "rec" then uCmnd and the four
// arguments, so the child's output can be compared line for line.
std::string recLine(const R7ZZCliToSrvCmdS& r) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "rec %u %d %d %d %d", r.uCmnd, r.iArg1, r.iArg2, r.iArg3, r.iArg4);
  return buf;
}

// Adds nothing to RingFixture; each test uses the fixture's comm block, and a RingChild runs the
// other side of the ring in its own process.
class RingProcess : public ringtest::RingFixture {};

TEST_F(RingProcess, OtherProcessTakesFifteenInOrderAfterTheSixteenthWasRefused) {
  // Fifteen puts in a row succeed, which is as many records as the ring takes before it counts as
  // full.
  for (std::uint32_t i = 1; i <= 15; ++i) {
    const R7ZZCliToSrvCmdS r = rec(100 + i);
    ASSERT_TRUE(r7zzSrvCli_PutCommand(comm, &r));
  }
  const R7ZZCliToSrvCmdS extra = rec(116);
  const auto t0 = Clock::now();
  // The 16th put waits on the full ring and gives up; the bounds below check that it waited about
  // 100 ms, with load slack allowed above.
  EXPECT_FALSE(r7zzSrvCli_PutCommand(comm, &extra));
  const auto took = Clock::now() - t0;
  EXPECT_GE(took, std::chrono::milliseconds(99));
  EXPECT_LT(took, std::chrono::milliseconds(100 + t4kvrtest::loadSlackMs()));

  RingChild child({"take", "16", "300"});
  ASSERT_TRUE(child.started());
  for (std::uint32_t i = 1; i <= 15; ++i) EXPECT_EQ(child.readLine(), recLine(rec(100 + i)));
  // The child asked for 16 takes gets only 15 and reports that count, so record 116 never entered
  // the ring.
  EXPECT_EQ(child.readLine(), "end 15") << "the refused record was not put";
  EXPECT_EQ(child.wait(), 0);
  // After 15 puts and 15 takes both indices stand at 15, the empty state.
  EXPECT_EQ(comm->sBlk.uPutIdx, comm->sBlk.uGetIdx);
  EXPECT_EQ(comm->sBlk.uGetIdx, 15u);
}

TEST_F(RingProcess, RecordsOfTheOtherProcessAreTakenHereInOrder) {
  RingChild child({"put", "16", "200"});
  ASSERT_TRUE(child.started());
  for (int i = 0; i < 15; ++i) {
    const std::string line = child.readLine();
    unsigned idx = 0, ok = 0, ms = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "put %u %u %u", &idx, &ok, &ms), 3) << line;
    EXPECT_EQ(idx, static_cast<unsigned>(i));
    EXPECT_EQ(ok, 1u);
  }
  const std::string last = child.readLine();
  // Starting ok at 1 keeps the check below from passing when nothing was parsed into it.
  unsigned idx = 0, ok = 1, ms = 0;
  ASSERT_EQ(std::sscanf(last.c_str(), "put %u %u %u", &idx, &ok, &ms), 3) << last;
  EXPECT_EQ(ok, 0u) << "the 16th record finds the ring full";
  EXPECT_GE(ms, 100u);
  EXPECT_EQ(child.wait(), 0);

  // Each record must come through with all four arguments intact, the extremes -1 and 0x7FFFFFFF
  // included.
  for (int i = 0; i < 15; ++i) {
    R7ZZCliToSrvCmdS out{};
    ASSERT_TRUE(r7zzSrvCli_GetCommand(comm, &out));
    EXPECT_EQ(out.uCmnd, 200u + i);
    EXPECT_EQ(out.iArg1, i);
    EXPECT_EQ(out.iArg2, -1);
    EXPECT_EQ(out.iArg3, 0x7FFFFFFF);
    EXPECT_EQ(out.iArg4, i * 3);
  }
  R7ZZCliToSrvCmdS out{};
  EXPECT_FALSE(r7zzSrvCli_GetCommand(comm, &out));
}

TEST_F(RingProcess, RacingPutsAndTakesLoseNothing) {
  constexpr int kCount = 300;
  // The child puts 300 records numbered from 1000 while this loop takes them, so the child's puts
  // keep meeting a full ring and must wait instead of failing.
  RingChild child({"stream", std::to_string(kCount), "1000"});
  ASSERT_TRUE(child.started());
  int next = 0;
  const auto end = Clock::now() + std::chrono::milliseconds(t4kvrtest::scaledWaitMs(20000));
  while (next < kCount && Clock::now() < end) {
    R7ZZCliToSrvCmdS out{};
    if (r7zzSrvCli_GetCommand(comm, &out)) {
      ASSERT_EQ(out.uCmnd, 1000u + next) << "out of order or lost";
      ASSERT_EQ(out.iArg1, next);
      ++next;
    } else {
      // The ring is empty for now, so the loop yields and polls again.
      std::this_thread::yield();
    }
  }
  EXPECT_EQ(next, kCount);
  // Every put the child reports must have succeeded, so no put ran into the full-ring timeout
  // while the takes kept up.
  for (int i = 0; i < kCount; ++i) {
    const std::string line = child.readLine();
    unsigned idx = 0, ok = 0, ms = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "put %u %u %u", &idx, &ok, &ms), 3) << line;
    EXPECT_EQ(ok, 1u) << "put " << idx;
  }
  EXPECT_EQ(child.wait(), 0);
}

}  // namespace

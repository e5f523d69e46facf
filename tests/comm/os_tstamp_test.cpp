// Millisecond tick, elapsed time across the wrap, date and time texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "apithread.h"
#include "apitstamp.h"
#include "os_helperdriver.h"
#include "testenv.h"

namespace {

// Moves this process's tick so that it reads about `target` now.
void tickNear(std::uint32_t target) {
  _APITStamp_TickOffsetSet(0);
  _APITStamp_TickOffsetSet(target - _APITStamp_TimeTr_msGet());
}

class TickTest : public ::testing::Test {
 protected:
  void TearDown() override { _APITStamp_TickOffsetSet(0); }
};

TEST_F(TickTest, ElapsedIsRightAcrossTheWrap) {
  const std::uint32_t slack = static_cast<std::uint32_t>(t4kvrtest::loadSlackMs());
  tickNear(0x100);
  const std::uint32_t el = _APITStamp_TimeEl_msGet(0xFFFFFF00u);
  EXPECT_GE(el, 512u);
  EXPECT_LT(el, 512u + slack);

  // The start is the tick tickNear set, 40 ms before the wrap: a tick read
  // after it may already have wrapped on a loaded machine.
  const std::uint32_t start = 0xFFFFFFFFu - 40u;
  tickNear(start);
  _APIThread_Thread_Sleep(100);
  const std::uint32_t now = _APITStamp_TimeTr_msGet();
  EXPECT_LT(now, start) << "the tick did not wrap";
  const std::uint32_t span = _APITStamp_TimeEl_msGet(start);
  EXPECT_GE(span, 100u);
  EXPECT_LT(span, 100u + slack);
}

TEST_F(TickTest, ATimeOutLoopEndsAcrossTheWrap) {
  // The loop every waiter of the system uses: elapsed above the limit ends it.
  const std::uint32_t start = 0xFFFFFFFFu - 20u;
  tickNear(start);
  int polls = 0;
  while (_APITStamp_TimeEl_msGet(start) <= 60u && polls < 100000) {
    _APIThread_Thread_Sleep(1);
    ++polls;
  }
  EXPECT_GT(_APITStamp_TimeEl_msGet(start), 60u);
  EXPECT_LT(_APITStamp_TimeEl_msGet(start), 60u + static_cast<std::uint32_t>(t4kvrtest::loadSlackMs()));
}

TEST_F(TickTest, OffsetIsExportedToProcessesStartedLater) {
  tickNear(0xFFFFF000u);
  EXPECT_NE(std::getenv("T4KVR_TICK_OFFSET"), nullptr);
  ostest::Helper h;
  const std::uint32_t mine = _APITStamp_TimeTr_msGet();
  const std::uint32_t theirs = static_cast<std::uint32_t>(std::stoul(h.cmd("tick")));
  EXPECT_LT(theirs - mine, static_cast<std::uint32_t>(t4kvrtest::loadSlackMs())) << mine << " vs " << theirs;
}

TEST(TickOffset, IsReadFromTheEnvironmentAtFirstUse) {
  // A fresh process reads T4KVR_TICK_OFFSET; checked through the helper.
  setenv("T4KVR_TICK_OFFSET", "0x80000000", 1);
  ostest::Helper h;
  unsetenv("T4KVR_TICK_OFFSET");
  const std::uint32_t mine = _APITStamp_TimeTr_msGet() - _APITStamp_TickOffsetGet();
  const std::uint32_t theirs = static_cast<std::uint32_t>(std::stoul(h.cmd("tick")));
  EXPECT_LT(theirs - 0x80000000u - mine, static_cast<std::uint32_t>(t4kvrtest::loadSlackMs()));
}

TEST(DateTime, TextsHaveTheirFixedFormat) {
  _APITStamp_LocalTimeS t{2026, 3, 4, 5, 7, 8, 9, 123};
  char date[11], tm[9];
  _APITStamp_Date__Format(date, &t);
  _APITStamp_Time__Format(tm, &t);
  EXPECT_STREQ(date, "2026/03/05");
  EXPECT_STREQ(tm, "07:08:09");
  _APITStamp_Date_____Get(nullptr);  // nothing for a missing buffer
  _APITStamp_Time_____Get(nullptr);
}

TEST(DateTime, CurrentTimeIsTheLocalTime) {
  _APITStamp_LocalTimeS t{};
  _APITStamp__________Get(&t);
  time_t now = time(nullptr);
  tm lt{};
  localtime_r(&now, &lt);
  EXPECT_EQ(t.wYear, lt.tm_year + 1900);
  EXPECT_EQ(t.wMonth, lt.tm_mon + 1);
  EXPECT_LT(t.wMilliseconds, 1000);
  char date[11];
  _APITStamp_Date_____Get(date);
  EXPECT_EQ(std::string(date).size(), 10u);
  EXPECT_EQ(date[4], '/');
  char tm2[9];
  _APITStamp_Time_____Get(tm2);
  EXPECT_EQ(std::string(tm2).size(), 8u);
  EXPECT_EQ(tm2[2], ':');
}

}  // namespace

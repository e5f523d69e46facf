// Timer thread: the divider and repeat rules of the timer callback (driven
// call by call), then the real thread: start, tick on the right callbacks,
// second create refused, no tick after destroy, message slots.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "apithread.h"
#include "apitstamp.h"
#include "zrqtimerthread.h"
#include "testenv.h"

namespace {

using namespace std::chrono_literals;

// --- The callback, driven call by call -----------------------------------------

// Holds this process's ms tick at `at`: the repetition's 100-ms rule then
// never ends a callback's runs because a loaded machine held the thread up
// between them, so they show the 100-run rule alone.
void holdTickAt(std::uint32_t at) {
  _APITStamp_TickOffsetSet(_APITStamp_TickOffsetGet() + (at - _APITStamp_TimeTr_msGet()));
}

// Runs of the tick per callback number, and what the tick does on each run.
struct TickLog {
  std::uint32_t uCallback = 0;               // number of the callback being driven
  std::map<std::uint32_t, int> runs;          // callback number -> tick runs
  std::uint32_t uAdvanceMsPerRun = 0;         // moves the ms tick on each run
  int iSetPeriodOnRun = 0;                    // in callback 2: register uNewPeriod on this run
  std::uint32_t uNewPeriod = 0;
  bool bHoldTick = false;  // the ms tick stands still from each callback's first run
  std::uint32_t uHeldAt = 0;
};
TickLog* gLog = nullptr;

void drivenTick() {
  const int n = ++gLog->runs[gLog->uCallback];
  if (gLog->bHoldTick) {
    if (n == 1)
      gLog->uHeldAt = _APITStamp_TimeTr_msGet();
    else
      holdTickAt(gLog->uHeldAt);
  }
  if (gLog->uAdvanceMsPerRun)
    _APITStamp_TickOffsetSet(_APITStamp_TickOffsetGet() + gLog->uAdvanceMsPerRun);
  if (gLog->uCallback == 2 && gLog->iSetPeriodOnRun == n) ZRQTimerThread_RegisTim(gLog->uNewPeriod);
}

class TimerCallback : public ::testing::Test {
 protected:
  void SetUp() override {
    gLog = &log;
    sMMTimerInfo.bRunning = 1;
    sMMTimerInfo.bIdle = 0;
    uZRQTimeFuncTic_Refresh = 0;
    bZRQTimeFuncTicContinue = 0;
  }
  void TearDown() override {
    sMMTimerInfo.bRunning = 0;
    ZRQTimerThread_RegisTic(nullptr);
    gLog = nullptr;
    _APITStamp_TickOffsetSet(0);
  }
  void setUp(std::uint32_t uInterval, std::uint32_t uTickPeriod, ZRQTimerThread_TickFnT pf = drivenTick) {
    uZRQTime_TIMER_INTERVAL = uInterval;
    ZRQTimerThread_RegisTim(uTickPeriod);
    ZRQTimerThread_RegisTic(pf);
  }
  void drive(std::uint32_t uCount) {
    for (std::uint32_t i = 0; i < uCount; ++i) {
      log.uCallback = i + 1;
      ZRQTimeMultiMediaHandle(1, 0, 0, 0, 0);
      EXPECT_EQ(sMMTimerInfo.bIdle.load(), 1) << "idle flag set again after callback " << i + 1;
    }
  }
  std::vector<std::uint32_t> callbacksWithTick() const {
    std::vector<std::uint32_t> v;
    for (const auto& kv : log.runs) v.push_back(kv.first);
    return v;
  }
  TickLog log;
};

struct DividerCase {
  std::uint32_t uInterval;
  std::uint32_t uTickPeriod;
  std::uint32_t uCountDown;  // count-down after a tick
  std::vector<std::uint32_t> ticks;
};

TEST_F(TimerCallback, DividerRunsTheTickOnTheExpectedCallbacks) {
  const DividerCase cases[] = {
      // The server's 10 ms timer and 50 ms tick: it registers 40 -> every 5th.
      {10, 40, 4, {1, 6, 11, 16}},
      // 45 ms rounds up to 5 -> every 6th.
      {10, 45, 5, {1, 7, 13, 19}},
      {10, 10, 1, {1, 3, 5, 7, 9, 11, 13, 15, 17, 19}},
      {16, 5, 1, {1, 3, 5, 7, 9, 11, 13, 15, 17, 19}},
      {16, 16, 1, {1, 3, 5, 7, 9, 11, 13, 15, 17, 19}},
      {16, 17, 2, {1, 4, 7, 10, 13, 16, 19}},
      // A timer period of 0 is taken as the 1 ms floor, not divided by.
      {0, 3, 3, {1, 5, 9, 13, 17}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "M=" << c.uInterval << " P=" << c.uTickPeriod);
    SetUp();
    log = TickLog{};
    setUp(c.uInterval, c.uTickPeriod);
    log.uCallback = 1;
    ZRQTimeMultiMediaHandle(1, 0, 0, 0, 0);
    EXPECT_EQ(uZRQTimeFuncTic_Refresh.load(), c.uCountDown);
    uZRQTimeFuncTic_Refresh = 0;
    bZRQTimeFuncTicContinue = 0;
    log = TickLog{};
    drive(20);
    EXPECT_EQ(callbacksWithTick(), c.ticks);
    for (const auto& kv : log.runs) EXPECT_EQ(kv.second, 1) << "callback " << kv.first;
  }
}

TEST_F(TimerCallback, PeriodZeroRunsOnceFirstThenRepeatsHundredTimes) {
  setUp(16, 0);
  log.bHoldTick = true;
  drive(4);
  EXPECT_EQ(log.runs[1], 1) << "the very first tick runs once";
  EXPECT_EQ(log.runs[2], 100);
  EXPECT_EQ(log.runs[3], 100);
  EXPECT_EQ(log.runs[4], 100);
  EXPECT_EQ(uZRQTimeFuncTic_Refresh.load(), 0u);
  EXPECT_EQ(bZRQTimeFuncTicContinue.load(), 1);
}

TEST_F(TimerCallback, RepeatEndsOnceHundredMillisecondsHavePassed) {
  setUp(16, 0);
  log.uAdvanceMsPerRun = 25;  // 25, 50, 75, 100 ms after the start: four runs
  drive(3);
  EXPECT_EQ(log.runs[1], 1);
  EXPECT_EQ(log.runs[2], 4);
  EXPECT_EQ(log.runs[3], 4);
}

TEST_F(TimerCallback, TickThatSetsAPeriodEndsTheRepeatAtOnce) {
  setUp(10, 0);
  log.iSetPeriodOnRun = 5;
  log.uNewPeriod = 30;  // count-down 3: the next tick on callback 6
  drive(10);
  EXPECT_EQ(log.runs[2], 5);
  EXPECT_EQ(callbacksWithTick(), (std::vector<std::uint32_t>{1, 2, 6, 10}));
  EXPECT_EQ(log.runs[6], 1);
}

TEST_F(TimerCallback, NotRunningDoesNothing) {
  setUp(10, 40);
  sMMTimerInfo.bRunning = 0;
  uZRQTimeFuncTic_Refresh = 0;
  drive(3);
  EXPECT_TRUE(log.runs.empty());
  EXPECT_EQ(uZRQTimeFuncTic_Refresh.load(), 0u);
}

TEST_F(TimerCallback, WithoutTickFunctionTheDividerStillCounts) {
  setUp(10, 40, nullptr);
  ZRQTimeMultiMediaHandle(1, 0, 0, 0, 0);
  EXPECT_EQ(uZRQTimeFuncTic_Refresh.load(), 4u);
  EXPECT_EQ(bZRQTimeFuncTicContinue.load(), 0) << "no tick ran, so no repeat yet";
}

// --- The real timer thread ---------------------------------------------------------

struct LiveLog {
  std::mutex mtx;
  std::map<std::uint32_t, int> runsBySeq;  // callback number of the timer -> runs
  std::atomic<int> total{0};
  std::uint32_t uHeldAt = 0;  // the ms tick held from each callback's first run
};
LiveLog* gLive = nullptr;

void liveTick() {
  {
    std::lock_guard<std::mutex> lk(gLive->mtx);
    if (++gLive->runsBySeq[wAPITMltMd__Tic__SeqGet()] == 1)
      gLive->uHeldAt = _APITStamp_TimeTr_msGet();
    else
      holdTickAt(gLive->uHeldAt);
  }
  ++gLive->total;
}

class TimerThread : public ::testing::Test {
 protected:
  void SetUp() override { gLive = &live; }
  void TearDown() override {
    ZRQTimerThread__Destroy(true);
    gLive = nullptr;
    _APITStamp_TickOffsetSet(0);
  }
  bool startTimer(std::uint32_t uInterval, std::uint32_t uTickPeriod) {
    uZRQTime_TIMER_INTERVAL = uInterval;
    if (!ZRQTimerThread___Create()) return false;
    ZRQTimerThread_RegisTic(liveTick);
    ZRQTimerThread_RegisTim(uTickPeriod);
    ZRQTimerThread___Resume();
    return true;
  }
  bool waitTotal(int n) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(t4kvrtest::scaledWaitMs(5000));
    while (live.total < n) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(2ms);
    }
    return true;
  }
  LiveLog live;
};

TEST_F(TimerThread, CreateSetsDefaultsAndASecondCreateIsRefused) {
  ZRQTimerThread_RegisTim(7);
  ZRQTimerThread_RegisTic(liveTick);
  ASSERT_TRUE(ZRQTimerThread___Create());
  EXPECT_EQ(sThreadInfo.uTickPeriod.load(), 500u);
  EXPECT_EQ(sThreadInfo.pfTick.load(), nullptr);
  const _APIThread__ThreadS before = sThreadInfo.sThread;
  EXPECT_NE(before.uThreadId, 0u);

  EXPECT_FALSE(ZRQTimerThread___Create());
  EXPECT_EQ(sThreadInfo.sThread.hThread, before.hThread);
  EXPECT_EQ(sThreadInfo.sThread.uThreadId, before.uThreadId);

  // Destroyed before it was ever resumed: ends cleanly, no tick.
  ZRQTimerThread_RegisTic(liveTick);
  EXPECT_EQ(ZRQTimerThread__Destroy(false), 0u);
  EXPECT_EQ(sThreadInfo.sThread.hThread, 0);
  EXPECT_EQ(sThreadInfo.bBodyDone.load(), 0);
  EXPECT_EQ(live.total.load(), 0);
  EXPECT_EQ(sMMTimerInfo.uTimerId.load(), 0u);

  // And a new one can be made.
  EXPECT_TRUE(ZRQTimerThread___Create());
}

TEST_F(TimerThread, WithoutThreadTheOperationsDoNothing) {
  EXPECT_EQ(ZRQTimerThread__Destroy(true), 0u);
  EXPECT_EQ(ZRQTimerThread___Resume(), 0u);
  EXPECT_EQ(ZRQTimerThread__Suspend(), 0u);
  EXPECT_EQ(ZRQTimerThread______Msg(), 0u);
  EXPECT_EQ(ZRQTimerThread__WaitMsg(), 0u);
  EXPECT_EQ(ZRQTimerThread_RegisMsg(ZRQTIMER_CMND_DISABLE), 2u);
  EXPECT_EQ(sThreadInfo.sMsg[0].uThreadId.load(), 0u);
}

TEST_F(TimerThread, TicksOnEveryFifthCallbackOfTheRealTimer) {
  ASSERT_TRUE(startTimer(10, 40));
  ASSERT_TRUE(waitTotal(4));
  EXPECT_EQ(sMMTimerInfo.uDelay, 10u);
  ZRQTimerThread__Destroy(false);
  std::lock_guard<std::mutex> lk(live.mtx);
  std::uint32_t expected = 1;
  for (const auto& kv : live.runsBySeq) {
    EXPECT_EQ(kv.first, expected);
    EXPECT_EQ(kv.second, 1);
    expected += 5;
  }
}

TEST_F(TimerThread, ServerPeriodsRunTheTickBackToBack) {
  ASSERT_TRUE(startTimer(16, 0));
  ASSERT_TRUE(waitTotal(201));
  ZRQTimerThread__Destroy(false);
  std::lock_guard<std::mutex> lk(live.mtx);
  EXPECT_EQ(live.runsBySeq[1], 1);
  EXPECT_EQ(live.runsBySeq[2], 100);
}

TEST_F(TimerThread, NoTickAfterDestroy) {
  ASSERT_TRUE(startTimer(2, 0));
  ASSERT_TRUE(waitTotal(50));
  EXPECT_EQ(ZRQTimerThread__Destroy(true), 0u);
  const int after = live.total;
  EXPECT_EQ(sMMTimerInfo.bRunning.load(), 0);
  EXPECT_EQ(sMMTimerInfo.uTimerId.load(), 0u);
  std::this_thread::sleep_for(40ms);
  EXPECT_EQ(live.total.load(), after);
}

TEST_F(TimerThread, MessageSlots) {
  ASSERT_TRUE(ZRQTimerThread___Create());

  // A registered, enabled thread gets the notification; a disabled one not.
  std::atomic<std::uint32_t> got{0};
  std::atomic<bool> registered{false};
  std::atomic<std::uint32_t> waiterId{0};
  std::thread waiter([&] {
    waiterId = ZRQTimerThread_RegisMsg(ZRQTIMER_CMND_REGISTER);
    registered = true;
    got = ZRQTimerThread__WaitMsg();
  });
  while (!registered) std::this_thread::sleep_for(1ms);
  EXPECT_NE(waiterId.load(), 0u);
  EXPECT_EQ(sThreadInfo.sMsg[0].uThreadId.load(), waiterId.load());
  EXPECT_EQ(sThreadInfo.sMsg[0].bEnabled.load(), 0);
  EXPECT_EQ(ZRQTimerThread______Msg(), 0u) << "not enabled yet";

  const std::uint32_t me = ZRQTimerThread_RegisMsg(ZRQTIMER_CMND_REGISTER);
  EXPECT_EQ(me, _APIThread_Thread_IdGet());
  EXPECT_EQ(sThreadInfo.sMsg[1].uThreadId.load(), me);
  ZRQTimerThread_RegisMsg(ZRQTIMER_CMND_ENABLE);
  EXPECT_EQ(sThreadInfo.sMsg[1].bEnabled.load(), 1);
  ZRQTimerThread_RegisMsg(ZRQTIMER_CMND_DISABLE);
  EXPECT_EQ(sThreadInfo.sMsg[1].bEnabled.load(), 0);
  ZRQTimerThread_RegisMsg(ZRQTIMER_CMND_UNREGISTER);
  EXPECT_EQ(sThreadInfo.sMsg[1].uThreadId.load(), 0u);

  sThreadInfo.sMsg[0].bEnabled = 1;  // as the waiter's own enable would
  EXPECT_EQ(ZRQTimerThread______Msg(), 1u);
  waiter.join();
  EXPECT_EQ(got.load(), ZRQTIMER_MSG_NOTIFY);

  // Fill every slot; a 17th registration changes none.
  for (unsigned i = 1; i < ZRQTIMER_MSG_SLOTS; ++i) sThreadInfo.sMsg[i].uThreadId = 1000 + i;
  std::uint32_t ids[ZRQTIMER_MSG_SLOTS];
  for (unsigned i = 0; i < ZRQTIMER_MSG_SLOTS; ++i) ids[i] = sThreadInfo.sMsg[i].uThreadId;
  EXPECT_EQ(ZRQTimerThread_RegisMsg(ZRQTIMER_CMND_REGISTER), ids[15]);
  for (unsigned i = 0; i < ZRQTIMER_MSG_SLOTS; ++i) EXPECT_EQ(sThreadInfo.sMsg[i].uThreadId.load(), ids[i]);
}

}  // namespace

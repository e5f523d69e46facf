// The periodic timer under the timer thread: period floor, absolute deadlines
// on a fixed grid, skipped deadlines after an overrun, and a stop that waits
// for the callback in progress and leaves no callback behind.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "apitmltmd.h"
#include "testenv.h"

namespace {

using namespace std::chrono_literals;

// Callbacks record into one shared place; each test starts with a clean one.
struct Record {
  // Guards the three vectors, which the callback fills on the timer thread while the test reads
  // them after stopping.
  std::mutex mtx;
  std::vector<std::uint32_t> seq;
  std::vector<std::uint64_t> due;
  std::vector<std::uint32_t> ids;
  std::atomic<int> count{0};
  // Above zero, each callback sleeps this long, which lets a test make callbacks overrun their
  // period.
  std::atomic<int> sleepMs{0};
  // True while a callback runs, so a test can stop the timer in the middle of one.
  std::atomic<bool> inCallback{false};
  std::atomic<bool> finishedSleep{false};
  // When set, the third callback stops this timer from inside itself.
  wAPITMltMd__StructS* selfStop = nullptr;
};
// The callback receives no pointer to the test, so it records through this global. TearDown stops
// the timer before clearing the global, so no callback sees null.
Record* gRec = nullptr;

void recordingCallback(std::uint32_t uId, std::uint32_t, std::uintptr_t, std::uintptr_t, std::uintptr_t) {
  gRec->inCallback = true;
  {
    std::lock_guard<std::mutex> lk(gRec->mtx);
    // Sequence number and deadline are read inside the callback, where they describe the call in
    // progress.
    gRec->seq.push_back(wAPITMltMd__Tic__SeqGet());
    gRec->due.push_back(wAPITMltMd__Tic__DueGet());
    gRec->ids.push_back(uId);
  }
  // Counted after recording, so when n is 3 there are already three entries.
  const int n = ++gRec->count;
  if (gRec->sleepMs > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(gRec->sleepMs.load()));
    gRec->finishedSleep = true;
  }
  if (gRec->selfStop && n == 3) wAPITMltMd__Tic__Stop__(gRec->selfStop);
  gRec->inCallback = false;
}

class MmTimer : public ::testing::Test {
 protected:
  void SetUp() override { gRec = &rec; }
  void TearDown() override {
    wAPITMltMd__Tic__Stop__(&timer);
    gRec = nullptr;
  }
  // Polls every 1 ms until n callbacks have run. The limit is scaled for loaded machines, and the
  // function returns false once it passes.
  bool waitForCount(int n, std::chrono::milliseconds limit = 5000ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(t4kvrtest::scaledWaitMs(static_cast<int>(limit.count())));
    while (rec.count < n) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  Record rec;
  wAPITMltMd__StructS timer;
};

TEST_F(MmTimer, PeriodAtOrBelowFloorRunsAtFloor) {
  std::uint32_t uMin = 0, uMax = 0;
  wAPITMltMd__Tic__Caps___(&uMin, &uMax);
  ASSERT_EQ(uMin, 1u);
  // Requests of 0 and 1 both run at the 1 ms floor.
  for (std::uint32_t req : {0u, 1u}) {
    const std::uint32_t id = wAPITMltMd__Tic__Start_(&timer, req, recordingCallback);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(timer.uDelay, 1u);
    EXPECT_EQ(timer.uResolution, 1u);
    EXPECT_EQ(timer.bRunning.load(), 1);
    EXPECT_EQ(timer.uTimerId.load(), id);
    // The timer is stopped between starts because a second start on a running record is refused.
    wAPITMltMd__Tic__Stop__(&timer);
  }
  const std::uint32_t id = wAPITMltMd__Tic__Start_(&timer, 7, recordingCallback);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(timer.uDelay, 7u);
}

TEST_F(MmTimer, CallbacksFollowAFixedGridOfDeadlines) {
  const std::uint32_t id = wAPITMltMd__Tic__Start_(&timer, 5, recordingCallback);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(waitForCount(20));
  wAPITMltMd__Tic__Stop__(&timer);

  std::lock_guard<std::mutex> lk(rec.mtx);
  ASSERT_GE(rec.seq.size(), 20u);
  for (size_t i = 0; i < rec.seq.size(); ++i) {
    EXPECT_EQ(rec.seq[i], i + 1) << "callback numbers count from 1";
    EXPECT_EQ(rec.ids[i], id);
    if (i == 0) continue;
    // Deadlines lie on the grid start + k * period, whatever the callback
    // took: the difference is a whole, positive number of periods.
    const std::uint64_t d = rec.due[i] - rec.due[i - 1];
    EXPECT_GT(d, 0u);
    // Deadlines are in units where the 5 ms period is 5 000 000, so every gap must be a multiple
    // of that.
    EXPECT_EQ(d % 5000000u, 0u) << "deadline " << i << " is off the grid";
  }
}

TEST_F(MmTimer, OverrunningCallbackSkipsMissedDeadlines) {
  rec.sleepMs = 25;  // period 10 ms: every callback misses two deadlines
  ASSERT_NE(wAPITMltMd__Tic__Start_(&timer, 10, recordingCallback), 0u);
  ASSERT_TRUE(waitForCount(4));
  // Each callback starts on a deadline k and ends 25 ms later, past k+1 and k+2, so each of the
  // three gaps between four callbacks misses at least two deadlines.
  EXPECT_GE(wAPITMltMd__Tic__MissGet(&timer), 3u * 2u);
  wAPITMltMd__Tic__Stop__(&timer);
  std::lock_guard<std::mutex> lk(rec.mtx);
  for (size_t i = 1; i < rec.due.size(); ++i) {
    const std::uint64_t d = rec.due[i] - rec.due[i - 1];
    EXPECT_EQ(d % 10000000u, 0u);
    // The next call falls on deadline k+3, a gap of 30 ms, which is 30 000 000.
    EXPECT_GE(d, 30000000u) << "missed deadlines are not made up back to back";
  }
}

TEST_F(MmTimer, SecondStartOnTheSameRecordIsRefused) {
  const std::uint32_t id = wAPITMltMd__Tic__Start_(&timer, 10, recordingCallback);
  ASSERT_NE(id, 0u);
  // The second start returns 0 and leaves the running timer's id in place.
  EXPECT_EQ(wAPITMltMd__Tic__Start_(&timer, 10, recordingCallback), 0u);
  EXPECT_EQ(timer.uTimerId.load(), id);
}

TEST_F(MmTimer, StopWaitsForTheCallbackInProgressAndNoneFollows) {
  rec.sleepMs = 60;
  ASSERT_NE(wAPITMltMd__Tic__Start_(&timer, 2, recordingCallback), 0u);
  while (!rec.inCallback) std::this_thread::sleep_for(1ms);
  wAPITMltMd__Tic__Stop__(&timer);
  EXPECT_TRUE(rec.finishedSleep.load()) << "stop returned while a callback still ran";
  EXPECT_FALSE(rec.inCallback.load());
  EXPECT_EQ(timer.uTimerId.load(), 0u);
  EXPECT_EQ(timer.bRunning.load(), 0);
  EXPECT_EQ(timer.bIdle.load(), 0);
  // Stopping also sets the miss count back to 0.
  EXPECT_EQ(wAPITMltMd__Tic__MissGet(&timer), 0u);
  const int after = rec.count;
  // 30 ms is fifteen 2 ms periods; the count must not move, so no callback ran after the stop.
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(rec.count.load(), after);
}

TEST_F(MmTimer, StopFromInsideTheCallbackEndsTheCalls) {
  rec.selfStop = &timer;
  ASSERT_NE(wAPITMltMd__Tic__Start_(&timer, 2, recordingCallback), 0u);
  ASSERT_TRUE(waitForCount(3));
  // Without the self-stop, 30 ms at a 2 ms period would bring many more callbacks than three.
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(rec.count.load(), 3);
  EXPECT_EQ(timer.uTimerId.load(), 0u);
  EXPECT_EQ(timer.bRunning.load(), 0);
  // A new timer can be started on the same record afterwards.
  ASSERT_NE(wAPITMltMd__Tic__Start_(&timer, 2, recordingCallback), 0u);
  // Clearing this after the restart is harmless because the count is already past 3, so the check
  // in the callback never fires again.
  rec.selfStop = nullptr;
  EXPECT_TRUE(waitForCount(5));
}

TEST_F(MmTimer, StopWithoutTimerOnlyClearsIdle) {
  timer.bIdle = 1;
  wAPITMltMd__Tic__Stop__(&timer);
  EXPECT_EQ(timer.bIdle.load(), 0);
  EXPECT_EQ(timer.uTimerId.load(), 0u);
  // Read outside any callback, the sequence number and the deadline are both 0.
  EXPECT_EQ(wAPITMltMd__Tic__SeqGet(), 0u);
  EXPECT_EQ(wAPITMltMd__Tic__DueGet(), 0u);
}

}  // namespace

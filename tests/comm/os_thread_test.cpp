// Threads: created suspended, resumed, waited for, suspended by themselves,
// never terminated from outside.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "apithread.h"
#include "testenv.h"

namespace {

using Clock = std::chrono::steady_clock;

// State shared between a test and its thread function, passed as the `void*` third argument of
// `_APIThread_ThreadCreate`. The fields the thread writes while the test reads them are atomic.
// `self` must be set before the create so that `suspendSelf` can suspend its own record.
struct Shared {
  std::atomic<int> runs{0};
  std::atomic<bool> release{false};
  std::atomic<std::uint32_t> tid{0};
  _APIThread__ThreadS* self = nullptr;
  std::atomic<int> stage{0};
};

// Stores its kernel thread id so the test can compare it with `uThreadId`, and ends at once with
// 42, which the tests expect back from `_APIThread_ThreadDelete`.
std::uint32_t countAndEnd(void* p) {
  auto* s = static_cast<Shared*>(p);
  s->tid = static_cast<std::uint32_t>(syscall(SYS_gettid));
  ++s->runs;
  return 42;
}

// Keeps the thread alive until the test sets `release`, polling every 1 ms. Its exit code 7 shows
// that the thread ended on its own.
std::uint32_t waitForRelease(void* p) {
  auto* s = static_cast<Shared*>(p);
  ++s->runs;
  while (!s->release) _APIThread_Thread_Sleep(1);
  return 7;
}

// `stage` 1 marks "about to suspend" and `stage` 2 marks "resumed". The suspend's return value
// becomes the exit code, so the test can read it through `_APIThread_ThreadDelete`.
std::uint32_t suspendSelf(void* p) {
  auto* s = static_cast<Shared*>(p);
  s->stage = 1;
  std::uint32_t prev = _APIThread_ThreadSuspnd(s->self);
  s->stage = 2;
  return prev;
}

// Polls `f` every 1 ms until the scaled limit runs out. It calls `f` once more after the deadline,
// so a condition that came true during the last sleep still counts.
bool eventually(const std::function<bool()>& f, int ms = 5000) {
  for (auto end = Clock::now() + std::chrono::milliseconds(t4kvrtest::scaledWaitMs(ms)); Clock::now() < end;) {
    if (f()) return true;
    _APIThread_Thread_Sleep(1);
  }
  return f();
}

// A new thread waits until it is resumed. The first resume returns 1, the count before the resume.
// `_APIThread_Thread_WaEnd` returns 0 when the thread ended within the limit.
// `_APIThread_ThreadDelete` with a limit of 0 hands back the ended thread's exit code, 42, and
// zeroes all three fields of the record.
TEST(Thread, RunsOnlyAfterResumeAndReportsItsExitCode) {
  Shared s;
  _APIThread__ThreadS t{};
  ASSERT_TRUE(_APIThread_ThreadCreate(countAndEnd, &t, &s));
  EXPECT_NE(t.hThread, API_NULL_HANDLE);
  EXPECT_NE(t.uThreadId, 0u);
  EXPECT_EQ(t.uCreatorThreadId, static_cast<std::uint32_t>(syscall(SYS_gettid)));
  // 50 ms is ample time for a thread that had started to bump `runs`, so a count still at 0 shows
  // the thread is held.
  _APIThread_Thread_Sleep(50);
  EXPECT_EQ(s.runs, 0) << "a new thread must wait for its resume";
  EXPECT_EQ(_APIThread_ThreadResume(nullptr, &t), 1u);
  EXPECT_EQ(_APIThread_Thread_WaEnd(&t, t4kvrtest::scaledWaitMs(5000)), 0u);
  EXPECT_EQ(s.runs, 1);
  EXPECT_EQ(s.tid.load(), t.uThreadId);
  EXPECT_EQ(_APIThread_ThreadDelete(&t, 0), 42u);
  EXPECT_EQ(t.hThread, API_NULL_HANDLE);
  EXPECT_EQ(t.uThreadId, 0u);
  EXPECT_EQ(t.uCreatorThreadId, 0u);
}

// A 60 ms wait times out, returning 1 no earlier than 60 ms. A delete with a limit of 0 then
// reports `API_STILL_ACTIVE` and does not end the thread; setting `release` lets the thread finish
// by itself.
TEST(Thread, WaitThatTimesOutLeavesTheThreadRunning) {
  Shared s;
  _APIThread__ThreadS t{};
  ASSERT_TRUE(_APIThread_ThreadCreate(waitForRelease, &t, &s));
  _APIThread_ThreadResume(nullptr, &t);
  auto t0 = Clock::now();
  EXPECT_EQ(_APIThread_Thread_WaEnd(&t, 60), 1u);
  EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(60));
  EXPECT_EQ(_APIThread_ThreadDelete(&t, 0), API_STILL_ACTIVE) << "still running, not terminated";
  s.release = true;  // it goes on and ends by itself
  EXPECT_TRUE(eventually([&] { return s.runs == 1; }));
}

// A delete given a limit waits. The helper thread sets `release` after 50 ms, and the delete
// returns the exit code 7 once the thread ends. The join comes after the delete, so the helper is
// done with `s` before `s` goes out of scope.
TEST(Thread, DeleteWaitsForTheEnd) {
  Shared s;
  _APIThread__ThreadS t{};
  ASSERT_TRUE(_APIThread_ThreadCreate(waitForRelease, &t, &s));
  _APIThread_ThreadResume(nullptr, &t);
  std::thread releaser([&] {
    _APIThread_Thread_Sleep(50);
    s.release = true;
  });
  EXPECT_EQ(_APIThread_ThreadDelete(&t, t4kvrtest::scaledWaitMs(5000)), 7u);
  releaser.join();
}

// The thread suspends itself after reaching `stage` 1. `stage` still at 1 after 50 ms shows it
// stays stopped. The resume returns 1, the count before it, and the thread runs on to `stage` 2
// and ends.
TEST(Thread, SuspendsItselfUntilResumed) {
  Shared s;
  _APIThread__ThreadS t{};
  s.self = &t;
  ASSERT_TRUE(_APIThread_ThreadCreate(suspendSelf, &t, &s));
  _APIThread_ThreadResume(nullptr, &t);
  ASSERT_TRUE(eventually([&] { return s.stage == 1; }));
  _APIThread_Thread_Sleep(50);
  EXPECT_EQ(s.stage, 1);
  EXPECT_EQ(_APIThread_ThreadResume(nullptr, &t), 1u);
  EXPECT_EQ(_APIThread_Thread_WaEnd(&t, t4kvrtest::scaledWaitMs(5000)), 0u);
  EXPECT_EQ(s.stage, 2);
  EXPECT_EQ(_APIThread_ThreadDelete(&t, 0), 0u) << "suspend returned the previous count 0";
}

// Suspend counts add up before the start. The create leaves a count of 1; the suspend returns 1
// and raises it to 2; the first resume returns 2 and leaves 1, so the function has still not run.
// The second resume returns 1 and starts it.
TEST(Thread, SuspendCountsAddUpBeforeTheStart) {
  Shared s;
  _APIThread__ThreadS t{};
  ASSERT_TRUE(_APIThread_ThreadCreate(countAndEnd, &t, &s));
  EXPECT_EQ(_APIThread_ThreadSuspnd(&t), 1u);
  EXPECT_EQ(_APIThread_ThreadResume(nullptr, &t), 2u);
  _APIThread_Thread_Sleep(30);
  EXPECT_EQ(s.runs, 0);
  EXPECT_EQ(_APIThread_ThreadResume(nullptr, &t), 1u);
  EXPECT_EQ(_APIThread_ThreadDelete(&t, t4kvrtest::scaledWaitMs(5000)), 42u);
}

// A suspend from another thread on a thread that is running returns 0xFFFFFFFF and leaves its
// count at 0. That is why the following resume returns 0 instead of 1.
TEST(Thread, ARunningThreadCannotBeSuspendedFromOutside) {
  Shared s;
  _APIThread__ThreadS t{};
  ASSERT_TRUE(_APIThread_ThreadCreate(waitForRelease, &t, &s));
  _APIThread_ThreadResume(nullptr, &t);
  ASSERT_TRUE(eventually([&] { return s.runs == 1; }));
  EXPECT_EQ(_APIThread_ThreadSuspnd(&t), 0xFFFFFFFFu);
  EXPECT_EQ(_APIThread_ThreadResume(nullptr, &t), 0u);  // count stayed 0
  s.release = true;
  EXPECT_EQ(_APIThread_ThreadDelete(&t, t4kvrtest::scaledWaitMs(5000)), 7u);
}

// Deleting a thread that was created but never resumed reports `API_STILL_ACTIVE`, yet its
// function does not run afterwards either.
TEST(Thread, DeletingANeverStartedThreadEndsIt) {
  Shared s;
  _APIThread__ThreadS t{};
  ASSERT_TRUE(_APIThread_ThreadCreate(countAndEnd, &t, &s));
  EXPECT_EQ(_APIThread_ThreadDelete(&t, 0), API_STILL_ACTIVE);
  _APIThread_Thread_Sleep(30);
  EXPECT_EQ(s.runs, 0) << "its function never runs";
}

// A create fails with no record or no function and leaves `hThread` null. Each call on a zeroed
// record returns 0. `stale` is a filled record whose handle no create in this test returned; a
// resume on it also returns 0.
TEST(Thread, MissingRecordOrHandleIsTolerated) {
  _APIThread__ThreadS none{};
  EXPECT_FALSE(_APIThread_ThreadCreate(countAndEnd, nullptr, nullptr));
  EXPECT_FALSE(_APIThread_ThreadCreate(nullptr, &none, nullptr));
  EXPECT_EQ(none.hThread, API_NULL_HANDLE);
  EXPECT_EQ(_APIThread_ThreadSuspnd(nullptr), 0u);
  EXPECT_EQ(_APIThread_ThreadSuspnd(&none), 0u);
  EXPECT_EQ(_APIThread_ThreadResume(nullptr, &none), 0u);
  EXPECT_EQ(_APIThread_Thread_WaEnd(&none, 10), 0u);
  EXPECT_EQ(_APIThread_ThreadDelete(&none, 10), 0u);
  _APIThread__ThreadS stale{0x7FFFFF00, 1, 1};
  EXPECT_EQ(_APIThread_ThreadResume(nullptr, &stale), 0u);
  EXPECT_FALSE(_APIThread__CloseHandle(API_NULL_HANDLE));
  EXPECT_FALSE(_APIThread__CloseHandle(API_INVALID_HANDLE));
  EXPECT_FALSE(_APIThread__CloseHandle(0x7FFFFF00));
}

// Closing a handle works once. Afterwards `_APIThread_ThreadDelete` treats the record like one
// with no handle and returns 0.
TEST(Thread, HandleIsClosedOnlyOnce) {
  Shared s;
  _APIThread__ThreadS t{};
  ASSERT_TRUE(_APIThread_ThreadCreate(countAndEnd, &t, &s));
  _APIThread_ThreadResume(nullptr, &t);
  _APIThread_Thread_WaEnd(&t, t4kvrtest::scaledWaitMs(5000));
  EXPECT_TRUE(_APIThread__CloseHandle(t.hThread));
  EXPECT_FALSE(_APIThread__CloseHandle(t.hThread));
  EXPECT_EQ(_APIThread_ThreadDelete(&t, 0), 0u) << "a closed handle is a missing handle";
}

// The ids match `gettid` and `getpid`. `_APIThreadProcess__Wait` returns its argument unchanged.
// `_APIThread_TimeResolSet` returns 0 for either flag with each choice listed. The last calls are
// run without checks.
TEST(ThreadMisc, IdsSleepAndTimerResolution) {
  EXPECT_EQ(_APIThread_Thread_IdGet(), static_cast<std::uint32_t>(syscall(SYS_gettid)));
  EXPECT_EQ(_APIThreadProcess_IdGet(), static_cast<std::uint32_t>(getpid()));
  EXPECT_EQ(_APIThreadProcess__Wait(1234), 1234u);
  auto t0 = Clock::now();
  _APIThread_Thread_Sleep(30);
  EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(30));
  _APIThread_Thread_Sleep(0);
  for (std::uint32_t choice : {1u, 2u, 3u, 7u}) {
    EXPECT_EQ(_APIThread_TimeResolSet(true, choice), 0u);
    EXPECT_EQ(_APIThread_TimeResolSet(false, choice), 0u);
  }
  _APIThreadMsgQueueDelete();
  _APIThread__ThreadS t{};
  _APIThread_Thread__Exit(&t);
}

}  // namespace

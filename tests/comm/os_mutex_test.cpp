// Named mutexes: exclusion between processes and between threads, recursion,
// time-outs, owners that end while holding, and the object's lifetime.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "apiipcname.h"
#include "apiprotec.h"
#include "apithread.h"
#include "os_helperdriver.h"
#include "testclock.h"
#include "testenv.h"

namespace {

using t4kvrtest::Clock;
using t4kvrtest::msSince;

// Every operation goes through one entry point chosen by command. create yields API_NULL_HANDLE
// when it fails, while a failed wait and a successful close both yield API_INVALID_HANDLE, as the
// tests below expect.
APIHandleT create(const char* name) { return _APIProtec___Protection(eAPIProtec_Create, name, 0, 0); }
APIHandleT wait(APIHandleT h, std::uint32_t ms) { return _APIProtec___Protection(eAPIProtec_Wait, nullptr, h, ms); }
APIHandleT release(APIHandleT h) { return _APIProtec___Protection(eAPIProtec_Release, nullptr, h, 0); }
APIHandleT closeM(APIHandleT h) { return _APIProtec___Protection(eAPIProtec_Close, nullptr, h, 0); }

// Whether another thread of this process gets the mutex within ms.
bool otherThreadGets(APIHandleT h, std::uint32_t ms) {
  bool got = false;
  // The thread releases whatever it got, so the mutex is left as it was found; joining before
  // returning means got is read only after the thread has written it.
  std::thread t([&] {
    got = wait(h, ms) == h;
    if (got) release(h);
  });
  t.join();
  return got;
}

// The file behind a named mutex is the prefixed name from the IPC-name helper, placed under
// /dev/shm with a .mutex suffix; later tests check its mode and when it disappears.
std::string objectPath(const char* name) { return "/dev/shm/" + _APIIpcName________Make(name) + ".mutex"; }

TEST(NamedMutex, ExcludesAnotherProcess) {
  ostest::Helper h;
  // The helper process opens M1 and holds it before this process opens the same name.
  ASSERT_EQ(h.cmd("mtx-create M1"), "ok");
  ASSERT_EQ(h.cmd("mtx-wait 1000"), "ok");
  APIHandleT m = create("M1");
  ASSERT_NE(m, API_NULL_HANDLE);
  auto t0 = Clock::now();
  // A held mutex makes the wait spend its whole time-out and then fail, so at least 200 ms must
  // pass.
  EXPECT_EQ(wait(m, 200), API_INVALID_HANDLE);
  EXPECT_GE(msSince(t0), 200);
  ASSERT_EQ(h.cmd("mtx-release"), "ok");
  // Once the helper lets go, this process acquires the mutex within the scaled bound, and the
  // helper's own 100 ms try then fails.
  EXPECT_EQ(wait(m, t4kvrtest::scaledWaitMs(2000)), m);
  EXPECT_EQ(h.cmd("mtx-wait 100"), "fail") << "held by this process now";
  EXPECT_EQ(release(m), m);
  // After this process releases, the helper's wait succeeds, so a release in one process frees the
  // mutex for another.
  EXPECT_EQ(h.cmd("mtx-wait 2000"), "ok");
  EXPECT_EQ(h.cmd("mtx-release"), "ok");
  EXPECT_EQ(closeM(m), API_INVALID_HANDLE);
}

TEST(NamedMutex, IsRecursiveForItsOwnerAndExcludesOtherThreads) {
  APIHandleT m = create("M2");
  ASSERT_NE(m, API_NULL_HANDLE);
  // Two waits by the owning thread count twice: after one release another thread still cannot get
  // the mutex, and only the second release frees it.
  EXPECT_EQ(wait(m, t4kvrtest::scaledWaitMs(1000)), m);
  EXPECT_EQ(wait(m, t4kvrtest::scaledWaitMs(1000)), m) << "the owner waits again without blocking";
  // Another thread is refused after 100 ms while the owner holds the mutex.
  EXPECT_FALSE(otherThreadGets(m, 100));
  release(m);
  EXPECT_FALSE(otherThreadGets(m, 100)) << "one release of two";
  release(m);
  EXPECT_TRUE(otherThreadGets(m, t4kvrtest::scaledWaitMs(1000)));
  closeM(m);
}

TEST(NamedMutex, ReleaseByANonOwnerReleasesNothing) {
  APIHandleT m = create("M3");
  ASSERT_EQ(wait(m, t4kvrtest::scaledWaitMs(1000)), m);
  // A release from a thread that does not own the mutex still returns the handle, yet the mutex
  // stays held, as the next check shows.
  std::thread([&] { EXPECT_EQ(release(m), m); }).join();
  EXPECT_FALSE(otherThreadGets(m, 50));
  release(m);
  EXPECT_TRUE(otherThreadGets(m, t4kvrtest::scaledWaitMs(1000)));
  closeM(m);
}

TEST(NamedMutex, TwoHandlesOfOneProcessNameTheSameMutex) {
  APIHandleT a = create("M4");
  APIHandleT b = create("M4");
  ASSERT_NE(a, API_NULL_HANDLE);
  ASSERT_NE(b, API_NULL_HANDLE);
  // Opening the same name twice gives two distinct handle values for one mutex: holding it through
  // a shuts out another thread that uses b, and shuts out the helper as well.
  EXPECT_NE(a, b);
  ASSERT_EQ(wait(a, t4kvrtest::scaledWaitMs(1000)), a);
  EXPECT_FALSE(otherThreadGets(b, 50));
  ostest::Helper h;
  ASSERT_EQ(h.cmd("mtx-create M4"), "ok");
  EXPECT_EQ(h.cmd("mtx-wait 50"), "fail");
  release(a);
  closeM(a);
  // After a is released and closed, the helper can acquire the mutex, because it lives on while b
  // is still open.
  EXPECT_EQ(h.cmd("mtx-wait 1000"), "ok") << "closing one handle keeps the mutex";
  // b now competes with the helper and times out after 50 ms.
  EXPECT_EQ(wait(b, 50), API_INVALID_HANDLE);
  h.cmd("mtx-release");
  EXPECT_EQ(wait(b, t4kvrtest::scaledWaitMs(1000)), b);
  release(b);
  closeM(b);
}

TEST(NamedMutex, OwnerProcessKilledWhileHolding) {
  ostest::Helper h;
  ASSERT_EQ(h.cmd("mtx-create M5"), "ok");
  ASSERT_EQ(h.cmd("mtx-wait 1000"), "ok");
  APIHandleT m = create("M5");
  ASSERT_EQ(wait(m, 50), API_INVALID_HANDLE);
  // The helper dies while holding M5, so its ownership is abandoned.
  h.killNow();
  auto t0 = Clock::now();
  // The first wait after the owner's death returns API_INVALID_HANDLE at once rather than after
  // 10000 ms, and the next wait acquires normally, so the abandonment is reported exactly once.
  EXPECT_EQ(wait(m, 10000), API_INVALID_HANDLE) << "abandoned: reported once";
  EXPECT_LT(msSince(t0), 10000) << "the wait must not sit out its time-out";
  EXPECT_EQ(wait(m, t4kvrtest::scaledWaitMs(1000)), m) << "repaired: acquired normally";
  // This thread holds the mutex now, so another thread is refused.
  EXPECT_TRUE(otherThreadGets(m, 50) == false);
  release(m);
  EXPECT_TRUE(otherThreadGets(m, t4kvrtest::scaledWaitMs(1000)));
  closeM(m);
}

TEST(NamedMutex, OwnerThreadEndedWhileHolding) {
  APIHandleT m = create("M6");
  // The thread exits without releasing; the main thread's first wait reports that abandonment and
  // its second wait acquires.
  std::thread([&] { EXPECT_EQ(wait(m, t4kvrtest::scaledWaitMs(1000)), m); }).join();
  EXPECT_EQ(wait(m, 1000), API_INVALID_HANDLE);
  EXPECT_EQ(wait(m, t4kvrtest::scaledWaitMs(1000)), m);
  release(m);
  closeM(m);
}

TEST(NamedMutex, ObjectIsPrivateAndGoneWithItsLastUser) {
  const std::string path = objectPath("M7");
  APIHandleT m = create("M7");
  ASSERT_NE(m, API_NULL_HANDLE);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
  // Permission bits must be 0600, so only the owner can read and write the object.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  {
    ostest::Helper h;
    ASSERT_EQ(h.cmd("mtx-create M7"), "ok");
    // Closing this process's handle while the helper still has the mutex open must not remove the
    // file; the helper's close, as the last user, removes it.
    closeM(m);
    EXPECT_EQ(access(path.c_str(), F_OK), 0) << "still open in the helper";
    EXPECT_EQ(h.cmd("mtx-close"), "ok");
    EXPECT_NE(access(path.c_str(), F_OK), 0);
  }
  // A user that was killed does not keep the object alive for ever.
  m = create("M7");
  {
    ostest::Helper h;
    ASSERT_EQ(h.cmd("mtx-create M7"), "ok");
    // The helper is killed with M7 open and never closes it; when this process then closes its own
    // handle, the file is removed, so the dead process does not count as a user.
    h.killNow();
  }
  closeM(m);
  EXPECT_NE(access(path.c_str(), F_OK), 0);
}

// A mutex left by processes that ended without closing it (killed) is
// removed by a sweep, and only then: never while a live process has it open,
// and a sweep creates nothing.
TEST(NamedMutex, SweepRemovesOnlyAMutexNoLiveProcessHasOpen) {
  const std::string path = objectPath("M9");
  // Sweeping a name that has no object returns false.
  EXPECT_FALSE(_APIProtec________Sweep("M9"));
  EXPECT_NE(access(path.c_str(), F_OK), 0) << "a sweep creates nothing";
  {
    ostest::Helper h;
    ASSERT_EQ(h.cmd("mtx-create M9"), "ok");
    EXPECT_FALSE(_APIProtec________Sweep("M9"));
    EXPECT_EQ(access(path.c_str(), F_OK), 0) << "open in a live process";
    APIHandleT m = create("M9");
    h.killNow();
    // Even after the helper is killed, this process's open handle keeps the sweep from removing
    // the object.
    EXPECT_FALSE(_APIProtec________Sweep("M9")) << "this process has it open";
    closeM(m);
  }
  {
    ostest::Helper h;
    ASSERT_EQ(h.cmd("mtx-create M9"), "ok");
    ASSERT_EQ(h.cmd("mtx-wait 0"), "ok");
    h.killNow();  // killed holding it
  }
  // The dead holder left the file behind; only now, with no live process holding it open, does the
  // sweep remove it and return true.
  ASSERT_EQ(access(path.c_str(), F_OK), 0);
  EXPECT_TRUE(_APIProtec________Sweep("M9"));
  EXPECT_NE(access(path.c_str(), F_OK), 0);
}

TEST(NamedMutex, BadArgumentsAndCommands) {
  EXPECT_EQ(create(nullptr), API_NULL_HANDLE);
  EXPECT_EQ(create(""), API_NULL_HANDLE);
  // A null name, an empty name and a 300-character name are all rejected with API_NULL_HANDLE.
  EXPECT_EQ(create(std::string(300, 'n').c_str()), API_NULL_HANDLE);
  EXPECT_EQ(wait(API_NULL_HANDLE, 10), API_INVALID_HANDLE);
  // A handle value this test never obtained, and the commands 7 and -1, are refused with
  // API_INVALID_HANDLE.
  EXPECT_EQ(wait(0x7FFFFF00, 10), API_INVALID_HANDLE);
  EXPECT_EQ(_APIProtec___Protection(7, "M8", 0, 0), API_INVALID_HANDLE);
  EXPECT_EQ(_APIProtec___Protection(-1, "M8", 0, 0), API_INVALID_HANDLE);
  APIHandleT m = create("M8");
  // A closed handle can no longer wait, and closing the only handle removed the file.
  EXPECT_EQ(closeM(m), API_INVALID_HANDLE);
  EXPECT_EQ(wait(m, 10), API_INVALID_HANDLE) << "a closed handle";
  EXPECT_EQ(access(objectPath("M8").c_str(), F_OK), -1);
}

TEST(NamedMutex, ZeroWaitOnlyTries) {
  APIHandleT m = create("M9");
  ostest::Helper h;
  ASSERT_EQ(h.cmd("mtx-create M9"), "ok");
  ASSERT_EQ(h.cmd("mtx-wait 1000"), "ok");
  auto t0 = Clock::now();
  // With 0 ms the call makes a single attempt: it fails while the helper holds the mutex and
  // succeeds once the helper has released it.
  EXPECT_EQ(wait(m, 0), API_INVALID_HANDLE);
  // It does not wait (the bound only leaves a loaded machine its time).
  EXPECT_LT(msSince(t0), t4kvrtest::loadSlackMs());
  h.cmd("mtx-release");
  EXPECT_EQ(wait(m, 0), m);
  release(m);
  closeM(m);
}

}  // namespace

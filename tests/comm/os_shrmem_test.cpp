// Named shared memory: the attach header across processes, the limit of 32
// attaches, reclaim of processes that ended without detaching, and removal
// with the last detach.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "apiipcname.h"
#include "apishrmem.h"
#include "os_helperdriver.h"

namespace {

// Entries record kernel thread ids, which are read here through the raw gettid system call.
std::uint32_t myTid() { return static_cast<std::uint32_t>(syscall(SYS_gettid)); }
std::uint32_t myPid() { return static_cast<std::uint32_t>(getpid()); }

// Unlike the mutex, shared memory's file under /dev/shm is just the prefixed name, with no suffix.
std::string objectPath(const char* name) { return "/dev/shm/" + _APIIpcName________Make(name); }
bool objectExists(const char* name) { return access(objectPath(name).c_str(), F_OK) == 0; }

unsigned char* user(_APIShrMemAllocatedS* v) { return static_cast<unsigned char*>(_APIShrMem______UserGet(v)); }

// A free entry has handle -1 and zero process and thread ids.
void expectFree(const _APIShrMemHandleInfS& e) {
  EXPECT_EQ(e.hHandle, -1);
  EXPECT_EQ(e.uProcessId, 0u);
  EXPECT_EQ(e.uThreadId, 0u);
}

TEST(SharedMemory, CreatorTakesEntryZeroAndTheUserAreaIsZero) {
  _APIShrMemAllocatedS* v = _APIShrMem________Alloc(64, "S1");
  ASSERT_NE(v, nullptr);
  // The creator is the only attachment and holds entry 0 with its own pid and thread id; InfGet
  // returns entry indices plus one, so it returns 1 here.
  EXPECT_EQ(v->uAttachCount, 1u);
  EXPECT_EQ(_APIShrMem_______InfGet(v), 1u);
  EXPECT_GE(v->sEntry[0].hHandle, 0);
  EXPECT_EQ(v->sEntry[0].uProcessId, myPid());
  EXPECT_EQ(v->sEntry[0].uThreadId, myTid());
  for (int i = 1; i < 32; ++i) expectFree(v->sEntry[i]);
  EXPECT_EQ(_APIShrMem______SizeGet(v), 64u);
  // The user area starts 388 bytes into the view. The file holds the 64 user bytes plus 392 more,
  // which are the 388 bytes before the user area and 4 spare bytes after it, and all 68 of the
  // bytes from the user area on start as zero.
  EXPECT_EQ(user(v), reinterpret_cast<unsigned char*>(v) + 388);
  for (int i = 0; i < 64 + 4; ++i) EXPECT_EQ(user(v)[i], 0) << i;
  struct stat st {};
  ASSERT_EQ(stat(objectPath("S1").c_str(), &st), 0);
  // Permission bits must be 0600, and the last Free removes the file.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 64 + 392);
  EXPECT_TRUE(_APIShrMem_________Free(v));
  EXPECT_FALSE(objectExists("S1")) << "gone with the last detach";
}

TEST(SharedMemory, SecondProcessSharesTheBytesAndTakesEntryOne) {
  _APIShrMemAllocatedS* v = _APIShrMem________Alloc(64, "S2");
  ASSERT_NE(v, nullptr);
  ostest::Helper h;
  // Whatever size the opener passes, it gets the creator's mapping.
  EXPECT_EQ(h.cmd("shm-alloc S2 4096"), "ok 2 2 0");
  // The helper's attach is counted in this process's view, and the first number of its reply is
  // that same count; its entry 1 holds its pid, which is also its thread id.
  EXPECT_EQ(v->uAttachCount, 2u);
  EXPECT_EQ(v->sEntry[1].uProcessId, static_cast<std::uint32_t>(h.pid()));
  EXPECT_EQ(v->sEntry[1].uThreadId, static_cast<std::uint32_t>(h.pid()));
  // 0x5A written here reads as 90 in the helper, and the helper's write of 7 at offset 63 shows up
  // here, so both processes map the same bytes.
  user(v)[10] = 0x5A;
  EXPECT_EQ(h.cmd("shm-read 0 10"), "90");
  ASSERT_EQ(h.cmd("shm-write 0 63 7"), "ok");
  EXPECT_EQ(user(v)[63], 7);
  _APIShrMemHandleInfS e{};
  // OtherProcThr finds the helper in entry 1 and returns 2, while FirstUsed finds this process in
  // entry 0 and returns 1.
  EXPECT_EQ(_APIShrMem_______InfGet(v, eAPIShrMem_OtherProcThr, &e), 2u);
  EXPECT_EQ(e.uProcessId, static_cast<std::uint32_t>(h.pid()));
  EXPECT_EQ(_APIShrMem_______InfGet(v, eAPIShrMem_FirstUsed, &e), 1u);
  EXPECT_EQ(e.uProcessId, myPid());
  EXPECT_EQ(_APIShrMem_______InfGet(v, eAPIShrMem_Own, &e), 1u);

  // The helper's detach clears entry 1 and lowers the count, after which the same selector returns
  // 0 and clears e; the object stays because this process is still attached.
  EXPECT_EQ(h.cmd("shm-free 0"), "ok");
  EXPECT_EQ(v->uAttachCount, 1u);
  expectFree(v->sEntry[1]);
  EXPECT_EQ(_APIShrMem_______InfGet(v, eAPIShrMem_OtherProcThr, &e), 0u);
  expectFree(e);
  EXPECT_TRUE(objectExists("S2"));
  EXPECT_TRUE(_APIShrMem_________Free(v));
  EXPECT_FALSE(objectExists("S2"));
}

TEST(SharedMemory, TheThirtyThirdAttachFailsAndChangesNothing) {
  std::vector<_APIShrMemAllocatedS*> views;
  // 31 attaches from this thread plus the helper's one fill all 32 entries.
  for (int i = 0; i < 31; ++i) {
    views.push_back(_APIShrMem________Alloc(32, "S3"));
    ASSERT_NE(views.back(), nullptr) << i;
  }
  ostest::Helper h;
  ASSERT_EQ(h.cmd("shm-alloc S3 32"), "ok 32 32 0");
  // The 388 header bytes are saved to show that the failed 33rd attach, whether made here or in
  // the helper, changes none of them.
  unsigned char before[388];
  std::memcpy(before, views[0], sizeof(before));
  EXPECT_EQ(_APIShrMem________Alloc(32, "S3"), nullptr);
  EXPECT_EQ(h.cmd("shm-alloc S3 32"), "fail");
  EXPECT_EQ(std::memcmp(before, views[0], sizeof(before)), 0);
  EXPECT_EQ(views[0]->uAttachCount, 32u);
  // One detach makes room for one attach, in the freed entry: the thread's
  // first entry, whichever of its views it detaches.
  ASSERT_TRUE(_APIShrMem_________Free(views[5]));
  views.erase(views.begin() + 5);
  // Freeing views[5] cleared entry 0, this thread's first entry, while entry 5 still shows this
  // process; the helper's next attach then lands in entry 0, as its reply ok 32 1 1 reflects.
  expectFree(views[0]->sEntry[0]);
  EXPECT_EQ(views[0]->sEntry[5].uProcessId, myPid());
  EXPECT_EQ(h.cmd("shm-alloc S3 32"), "ok 32 1 1");
  EXPECT_EQ(views[0]->sEntry[0].uProcessId, static_cast<std::uint32_t>(h.pid()));
  // Once this process has detached all its views, the helper still counts 2, its own two views,
  // and its two detaches then remove the object.
  for (auto* v : views) EXPECT_TRUE(_APIShrMem_________Free(v));
  EXPECT_EQ(h.cmd("shm-count 0"), "2");
  EXPECT_EQ(h.cmd("shm-free 0"), "ok");
  EXPECT_EQ(h.cmd("shm-free 1"), "ok");
  EXPECT_FALSE(objectExists("S3"));
}

TEST(SharedMemory, EntriesOfAKilledProcessAreReclaimed) {
  _APIShrMemAllocatedS* v = _APIShrMem________Alloc(64, "S4");
  ASSERT_NE(v, nullptr);
  {
    ostest::Helper h;
    ASSERT_EQ(h.cmd("shm-alloc S4 64"), "ok 2 2 0");
    ASSERT_EQ(h.cmd("shm-alloc S4 64"), "ok 3 2 1");
    h.killNow(false);  // not even reaped: a zombie counts as ended
    // This attach finds the dead helper's entries 1 and 2, clears both and takes entry 1 again, so
    // the count is just this process's two views.
    _APIShrMemAllocatedS* w = _APIShrMem________Alloc(64, "S4");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(v->uAttachCount, 2u);
    EXPECT_EQ(v->sEntry[1].uProcessId, myPid()) << "the freed entry is taken again";
    expectFree(v->sEntry[2]);
    EXPECT_TRUE(_APIShrMem_________Free(w));
  }
  // After w is freed and the helper has gone out of scope, only v remains.
  EXPECT_EQ(v->uAttachCount, 1u);
  EXPECT_TRUE(_APIShrMem_________Free(v));
  EXPECT_FALSE(objectExists("S4"));
}

TEST(SharedMemory, ObjectLeftByAKilledSoleUserIsFoundNew) {
  {
    ostest::Helper h;
    // The helper is the sole user, and when killed it leaves a nonzero byte behind.
    ASSERT_EQ(h.cmd("shm-alloc S5 16"), "ok 1 1 0");
    ASSERT_EQ(h.cmd("shm-write 0 0 1"), "ok");  // an "active" flag
    h.killNow();
  }
  ASSERT_TRUE(objectExists("S5"));
  // With no live user, the leftover object is replaced: this call becomes the creator, with zeroed
  // bytes and its own size of 64 rather than 16.
  _APIShrMemAllocatedS* v = _APIShrMem________Alloc(64, "S5");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->uAttachCount, 1u);
  EXPECT_EQ(v->sEntry[0].uProcessId, myPid());
  EXPECT_EQ(user(v)[0], 0) << "what the dead user left must not block a new start";
  EXPECT_EQ(_APIShrMem______SizeGet(v), 64u) << "created anew at this caller's size";
  EXPECT_TRUE(_APIShrMem_________Free(v));
  EXPECT_FALSE(objectExists("S5"));
}

// A memory whose users ended without detaching (killed) is removed by a
// sweep; one that a live process uses stays, and a sweep creates nothing.
TEST(SharedMemory, SweepRemovesOnlyWhatNoLiveProcessUses) {
  // Sweeping a name that has no object returns false and creates nothing.
  EXPECT_FALSE(_APIShrMem________Sweep("S8"));
  EXPECT_FALSE(objectExists("S8")) << "a sweep creates nothing";
  {
    ostest::Helper h;
    ASSERT_EQ(h.cmd("shm-alloc S8 16"), "ok 1 1 0");
    // A live attachment in the helper keeps the sweep from removing the object.
    EXPECT_FALSE(_APIShrMem________Sweep("S8"));
    EXPECT_TRUE(objectExists("S8")) << "attached in a live process";
    h.killNow();
  }
  ASSERT_TRUE(objectExists("S8"));
  // After the kill, the sweep removes the object and returns true.
  EXPECT_TRUE(_APIShrMem________Sweep("S8"));
  EXPECT_FALSE(objectExists("S8"));
}

// A process about to end at once lets go of its view without unmapping it:
// the object goes with it when it was the last live user, the memory stays
// readable, and the object's lock is free for the next attach or sweep
// (also in this same process).
TEST(SharedMemory, AbandonedViewLetsGoButStaysMapped) {
  _APIShrMemAllocatedS* v = _APIShrMem________Alloc(64, "S9");
  ASSERT_NE(v, nullptr);
  user(v)[0] = 7;
  {
    ostest::Helper h;
    ASSERT_EQ(h.cmd("shm-alloc S9 64"), "ok 2 2 0");
    // Abandon gives up this process's entry without unmapping the view: the helper then counts
    // only itself, and the byte written earlier still reads 7.
    EXPECT_TRUE(_APIShrMem______Abandon(v));
    EXPECT_TRUE(objectExists("S9")) << "the helper still uses it";
    EXPECT_EQ(user(v)[0], 7) << "still mapped";
    EXPECT_EQ(h.cmd("shm-count 0"), "1");
    EXPECT_EQ(h.cmd("shm-free 0"), "ok");
  }
  EXPECT_FALSE(objectExists("S9"));
  // With w as the sole user, Abandon removes the object. The sweep then returns false without
  // waiting on a lock, and both a second Abandon and a Free on that view fail.
  _APIShrMemAllocatedS* w = _APIShrMem________Alloc(64, "S9");
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(_APIShrMem______Abandon(w));
  EXPECT_FALSE(objectExists("S9")) << "gone with its last user";
  EXPECT_FALSE(_APIShrMem________Sweep("S9")) << "and the sweep does not block on a lock left held";
  EXPECT_FALSE(_APIShrMem______Abandon(w)) << "let go of once";
  EXPECT_FALSE(_APIShrMem_________Free(w));
}

TEST(SharedMemory, DetachFromAnotherThreadFreesTheProcessFirstEntry) {
  _APIShrMemAllocatedS* mine = _APIShrMem________Alloc(16, "S6");
  _APIShrMemAllocatedS* theirs = nullptr;
  std::uint32_t otherTid = 0;
  std::thread([&] {
    // Another thread of this process attaches and takes entry 1 with its own thread id.
    theirs = _APIShrMem________Alloc(16, "S6");
    otherTid = myTid();
  }).join();
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(theirs, nullptr);
  EXPECT_EQ(mine->sEntry[1].uThreadId, otherTid);
  // Selector 2 skips entries of this process and of this thread.
  EXPECT_EQ(_APIShrMem_______InfGet(mine, eAPIShrMem_OtherProcThr, nullptr), 0u);
  // A third thread without an entry of its own detaches the second view.
  std::thread([&] { EXPECT_TRUE(_APIShrMem_________Free(theirs)); }).join();
  // The detach by a thread with no entry of its own freed entry 0, the process's first entry, and
  // left the other thread's id in entry 1; the final Free still removes the object.
  EXPECT_EQ(mine->uAttachCount, 1u);
  expectFree(mine->sEntry[0]);
  EXPECT_EQ(mine->sEntry[1].uThreadId, otherTid);
  EXPECT_TRUE(_APIShrMem_________Free(mine));
  EXPECT_FALSE(objectExists("S6"));
}

TEST(SharedMemory, ConcurrentAttachAndDetachKeepTheHeaderRight) {
  // No caller-side mutex: attach and detach must still serialise.
  _APIShrMemAllocatedS* base = _APIShrMem________Alloc(128, "S7");
  ASSERT_NE(base, nullptr);
  ostest::Helper h;
  // The helper attaches and detaches 300 times in the background while four threads here do the
  // same, and it replies ok when it is done.
  h.send("shm-churn S7 128 300");
  std::vector<std::thread> threads;
  bool failed = false;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 300; ++i) {
        _APIShrMemAllocatedS* v = _APIShrMem________Alloc(128, "S7");
        if (v == nullptr || !_APIShrMem_________Free(v)) failed = true;
      }
    });
  for (auto& t : threads) t.join();
  // Afterwards the header must show only the base attachment, in entry 0, with every other entry
  // free.
  EXPECT_EQ(h.readLine(t4kvrtest::scaledWaitMs(30000)), "ok");
  EXPECT_FALSE(failed);
  EXPECT_EQ(base->uAttachCount, 1u);
  EXPECT_EQ(base->sEntry[0].uProcessId, myPid());
  for (int i = 1; i < 32; ++i) expectFree(base->sEntry[i]);
  EXPECT_TRUE(_APIShrMem_________Free(base));
  EXPECT_FALSE(objectExists("S7"));
}

TEST(SharedMemory, PrefixSeparatesObjectsOfTheSameName) {
  const std::string saved = _APIIpcName______Prefix();
  _APIShrMemAllocatedS* a = _APIShrMem________Alloc(8, "S8");
  // The prefix is read at attach time, so switching it between the two calls gives two separate
  // objects, each with one attachment.
  setenv("T4KVR_IPC_PREFIX", (saved + "other_").c_str(), 1);
  _APIShrMemAllocatedS* b = _APIShrMem________Alloc(8, "S8");
  setenv("T4KVR_IPC_PREFIX", saved.c_str(), 1);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->uAttachCount, 1u);
  EXPECT_EQ(b->uAttachCount, 1u);
  EXPECT_TRUE(_APIShrMem_________Free(a));
  EXPECT_TRUE(_APIShrMem_________Free(b));
}

TEST(SharedMemory, BadArguments) {
  EXPECT_EQ(_APIShrMem________Alloc(8, nullptr), nullptr);
  EXPECT_EQ(_APIShrMem________Alloc(8, ""), nullptr);
  // A size of 0xFFFFFFFF is refused, and so is a zeroed record that was never attached.
  EXPECT_EQ(_APIShrMem________Alloc(0xFFFFFFFFu, "S9"), nullptr);
  EXPECT_FALSE(_APIShrMem_________Free(nullptr));
  _APIShrMemAllocatedS fake{};
  EXPECT_FALSE(_APIShrMem_________Free(&fake));
  EXPECT_EQ(_APIShrMem_______InfGet(nullptr), 0u);
  // InfGet with a null view returns 0 and resets e from {1, 2, 3} to the free values.
  _APIShrMemHandleInfS e{1, 2, 3};
  EXPECT_EQ(_APIShrMem_______InfGet(nullptr, eAPIShrMem_FirstUsed, &e), 0u);
  expectFree(e);
  EXPECT_EQ(_APIShrMem______UserGet(nullptr), nullptr);
  EXPECT_EQ(_APIShrMem______SizeGet(nullptr), 0u);
  // A zero user size is a valid mapping of header and spare only.
  _APIShrMemAllocatedS* v = _APIShrMem________Alloc(0, "S9");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(_APIShrMem______SizeGet(v), 0u);
  EXPECT_TRUE(_APIShrMem_________Free(v));
}

}  // namespace

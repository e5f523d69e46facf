// Processes created suspended: nothing runs before the start, deleting
// before the start leaves no process, no descriptor is inherited, no zombie
// is left, and a started process outlives its starter.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "apithread.h"
#include "os_helperdriver.h"
#include "testenv.h"

namespace {

using Clock = std::chrono::steady_clock;

bool exists(const std::string& p) { return access(p.c_str(), F_OK) == 0; }

// Signal 0 only probes whether the process exists. ESRCH means there is no such process, and since
// a zombie still answers the probe, gone also means the child was reaped.
bool gone(std::uint32_t pid) { return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

// Waits (the bound scaled) until f holds.
bool eventually(const std::function<bool()>& f, int ms = 5000) {
  // Polls every 5 ms until the scaled deadline, then checks once more so that a condition met at
  // the last moment still counts.
  for (auto end = Clock::now() + std::chrono::milliseconds(t4kvrtest::scaledWaitMs(ms)); Clock::now() < end;) {
    if (f()) return true;
    _APIThread_Thread_Sleep(5);
  }
  return f();
}

std::string file(const std::string& name) { return t4kvrtest::tempDir() + "/" + name; }

std::string slurp(const std::string& p) {
  // A missing file reads as an empty string.
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(Process, SuspendedProcessRunsNothingUntilStarted) {
  const std::string mark = file("started");
  _APIThread_ProcessS p{};
  // The mark: argument names a file into which the helper writes its process id once it runs; this
  // call creates the process without running it.
  ASSERT_TRUE(_APIThreadProcessCreate("os_helper", ("mark:" + mark).c_str(), false, true, &p));
  EXPECT_NE(p.hProcess, API_NULL_HANDLE);
  EXPECT_NE(p.hThread, API_NULL_HANDLE);
  EXPECT_NE(p.uProcessId, 0u);
  // Here the thread id equals the process id.
  EXPECT_EQ(p.uThreadId, p.uProcessId);
  // The 300 ms pause gives a child that wrongly runs early enough time to write its mark.
  _APIThread_Thread_Sleep(300);
  EXPECT_FALSE(exists(mark));
  EXPECT_FALSE(gone(p.uProcessId));
  std::uint32_t code = 99;
  // A zero-time wait on a process that has not ended fails.
  EXPECT_FALSE(_APIThreadProcess_WaEnd(&p, 0, &code));

  ASSERT_TRUE(_APIThreadProcess_Start(nullptr, nullptr, false, true, &p));
  EXPECT_TRUE(_APIThreadProcess_Start(nullptr, nullptr, false, true, &p)) << "a second start is harmless";
  ASSERT_TRUE(_APIThreadProcess_WaEnd(&p, t4kvrtest::scaledWaitMs(10000), &code));
  EXPECT_EQ(code, 0u);
  // The mark holds the same pid that the record reported, so starting ran the program in the
  // process that was already created.
  EXPECT_EQ(slurp(mark), std::to_string(p.uProcessId)) << "the same process id runs the program";
  EXPECT_TRUE(gone(p.uProcessId)) << "ended and reaped";
  // Delete zeroes every field of the record.
  _APIThreadProcessDelete(&p);
  EXPECT_EQ(p.hProcess, API_NULL_HANDLE);
  EXPECT_EQ(p.hThread, API_NULL_HANDLE);
  EXPECT_EQ(p.uProcessId, 0u);
  EXPECT_EQ(p.uThreadId, 0u);
}

TEST(Process, DeleteBeforeStartLeavesNoProcess) {
  const std::string mark = file("never");
  _APIThread_ProcessS p{};
  ASSERT_TRUE(_APIThreadProcessCreate("os_helper", ("mark:" + mark).c_str(), false, true, &p));
  const std::uint32_t pid = p.uProcessId;
  _APIThreadProcessDelete(&p);
  // Deleting an unstarted process ends and reaps it, so it is gone at once; the record is zeroed,
  // so a later start fails.
  EXPECT_TRUE(gone(pid));
  EXPECT_FALSE(_APIThreadProcess_Start(nullptr, nullptr, false, true, &p));
  _APIThread_Thread_Sleep(200);
  EXPECT_FALSE(exists(mark));
}

TEST(Process, ClosingTheMainThreadHandleBeforeTheStartEndsIt) {
  const std::string mark = file("never2");
  _APIThread_ProcessS p{};
  ASSERT_TRUE(_APIThreadProcessCreate("os_helper", ("mark:" + mark).c_str(), false, true, &p));
  // With its main-thread handle closed before the start, the child ends with code 127 and never
  // writes its mark; the process handle remains open and is closed separately.
  EXPECT_TRUE(_APIThread__CloseHandle(p.hThread));
  std::uint32_t code = 0;
  ASSERT_TRUE(_APIThreadProcess_WaEnd(&p, t4kvrtest::scaledWaitMs(10000), &code));
  EXPECT_EQ(code, 127u);
  EXPECT_FALSE(exists(mark));
  EXPECT_TRUE(_APIThread__CloseHandle(p.hProcess));
}

TEST(Process, DeleteEndsARunningProcess) {
  _APIThread_ProcessS p{};
  // The helper would wait 60000 ms before writing, so it is still running when delete ends it;
  // being gone right after delete shows that it was also reaped.
  ASSERT_TRUE(_APIThreadProcessCreate("os_helper", "mark-after:60000:/nonexistent/x", false, true, &p));
  ASSERT_TRUE(_APIThreadProcess_Start(nullptr, nullptr, false, false, &p));
  const std::uint32_t pid = p.uProcessId;
  _APIThreadProcessDelete(&p);
  EXPECT_TRUE(gone(pid));
}

TEST(Process, NoDescriptorIsInherited) {
  // A descriptor the caller left inheritable must still not reach the child.
  int leak = open("/dev/null", O_RDONLY);
  ASSERT_GE(leak, 0);
  const std::string list = file("fds");
  _APIThread_ProcessS p{};
  // The fds: helper writes the numbers of its open descriptors. leak was opened without O_CLOEXEC
  // and stays open until the child has ended, yet only 0, 1 and 2 may appear in the list.
  ASSERT_TRUE(_APIThreadProcessCreate("os_helper", ("fds:" + list).c_str(), false, true, &p));
  ASSERT_TRUE(_APIThreadProcess_Start(nullptr, nullptr, false, true, &p));
  ASSERT_TRUE(_APIThreadProcess_WaEnd(&p, t4kvrtest::scaledWaitMs(10000), nullptr));
  close(leak);
  std::istringstream in(slurp(list));
  int fd;
  while (in >> fd) EXPECT_LE(fd, 2) << "descriptor " << fd << " was inherited";
  _APIThreadProcessDelete(&p);
}

TEST(Process, EndedChildIsReapedWithoutAnyCall) {
  _APIThread_ProcessS p{};
  ASSERT_TRUE(_APIThreadProcessCreate("os_helper", "exit:3", false, true, &p));
  ASSERT_TRUE(_APIThreadProcess_Start(nullptr, nullptr, false, true, &p));
  // Like a client after the handshake: handles closed, nobody waits.
  const std::uint32_t pid = p.uProcessId;
  // Even with both handles closed and no one waiting, the exit status must be collected, so the
  // pid disappears within the scaled 5000 ms.
  _APIThread__CloseHandle(p.hThread);
  _APIThread__CloseHandle(p.hProcess);
  EXPECT_TRUE(eventually([&] { return gone(pid); })) << "left a zombie";
}

TEST(Process, ExitCodeAndProgramLookup) {
  struct Case {
    const char* program;
    bool ownDir;
    bool ok;
  };
  const std::string full = t4kvrtest::programDir() + "/os_helper";
  const Case cases[] = {
      {"os_helper", true, true},
      {"os_helper.exe", true, true},               // the plain name is found
      {"C:\\some\\where\\os_helper", true, true},  // only name and extension count
      {full.c_str(), false, true},
      {"no_such_program", true, false},
      {"/nonexistent/os_helper", false, false},
      {"", true, false},
  };
  for (const Case& c : cases) {
    // The record starts nonzero so that a failed create can be seen to clear all four fields.
    _APIThread_ProcessS p{1, 2, 3, 4};
    // With ownDir set, the program is looked up beside the running program, and a directory or an
    // .exe suffix in the given name is ignored; with ownDir clear, the name is used as a path.
    bool made = _APIThreadProcessCreate(c.program, "exit:7", false, c.ownDir, &p);
    EXPECT_EQ(made, c.ok) << c.program;
    if (!made) {
      EXPECT_EQ(p.hProcess, 0);
      EXPECT_EQ(p.uProcessId, 0u);
      EXPECT_EQ(p.hThread, 0);
      EXPECT_EQ(p.uThreadId, 0u);
      continue;
    }
    ASSERT_TRUE(_APIThreadProcess_Start(nullptr, nullptr, false, false, &p));
    std::uint32_t code = 0;
    ASSERT_TRUE(_APIThreadProcess_WaEnd(&p, t4kvrtest::scaledWaitMs(10000), &code));
    // The exit:7 argument makes the helper end with code 7, which WaEnd passes back.
    EXPECT_EQ(code, 7u) << c.program;
    _APIThreadProcessDelete(&p);
  }
  // A null record is rejected.
  EXPECT_FALSE(_APIThreadProcessCreate("os_helper", nullptr, false, true, nullptr));
}

TEST(Process, MissingRecordIsTolerated) {
  _APIThread_ProcessS none{};
  // Null and zeroed records make these calls fail or do nothing, rather than act on some process.
  EXPECT_FALSE(_APIThreadProcess_Start(nullptr, nullptr, false, false, nullptr));
  EXPECT_FALSE(_APIThreadProcess_Start(nullptr, nullptr, false, false, &none));
  _APIThreadProcessDelete(nullptr);
  _APIThreadProcessDelete(&none);
  EXPECT_FALSE(_APIThreadProcess_WaEnd(&none, 0, nullptr));
}

// The child writes its mark once its starter has ended (it is orphaned),
// not after a time a loaded machine may take for the starter's end.
TEST(Process, StartedProcessOutlivesItsStarter) {
  const std::string mark = file("outlived");
  std::string childPid;
  {
    ostest::Helper starter;
    // The starter spawns a child that is told to write its mark only after the starter's pid has
    // ended; the reply is the child's pid, or fail.
    childPid = starter.cmd("spawn mark-orphaned:" + std::to_string(starter.pid()) + ":" + mark);
    ASSERT_NE(childPid, "fail");
    ASSERT_FALSE(childPid.empty());
    EXPECT_FALSE(exists(mark)) << "marked while its starter still runs";
    // The starter exits normally, which orphans its child; the child must keep running.
    starter.send("exit 0");
    EXPECT_EQ(starter.waitExit(), 0);
  }
  // The orphan has up to a scaled 10000 ms to write its mark, and the mark must hold the pid that
  // the starter reported.
  EXPECT_TRUE(eventually([&] { return exists(mark); }, 10000));
  EXPECT_EQ(slurp(mark), childPid);
}

}  // namespace

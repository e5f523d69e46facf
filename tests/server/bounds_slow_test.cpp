// The long bounds of the server's lifecycle: handshakes that are never
// answered, the silence watchdog, long client waits that must not let the
// watchdog end the server, and commands that find the ring of a server that
// stays held up full.
#include <dirent.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "apishrmem.h"
#include "devsimulator.h"
#include "r7zzserveri.h"
#include "r7zztiming.h"
#include "srvtest.h"
#include "testenv.h"

namespace {

using srvtest::Child;
using Clock = std::chrono::steady_clock;

long msSince(Clock::time_point t0) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
}

int processesRunning(const std::string& path) {
  int n = 0;
  DIR* d = opendir("/proc");
  if (d == nullptr) return 0;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    char buf[4096];
    std::string link = std::string("/proc/") + e->d_name + "/exe";
    ssize_t k = readlink(link.c_str(), buf, sizeof(buf) - 1);
    if (k > 0 && std::string(buf, static_cast<size_t>(k)) == path && srvtest::processAlive(std::stoi(e->d_name)))
      ++n;
  }
  closedir(d);
  return n;
}

// A server that never answers the start: 3 after the bound, and the process
// the client started is ended.
TEST(ServerBounds, StartOfAServerThatNeverAnswersGivesThreeAfterTheBound) {
  const std::string dir = srvtest::freshDir("silent");
  ASSERT_TRUE(srvtest::copyProgram("client_helper", dir, "client_helper"));
  ASSERT_TRUE(srvtest::copyProgram("fakesrv_helper", dir, "t4kvrserver"));
  Child client(dir + "/client_helper", {}, {"T4KVR_FAKESRV=silent"});
  const auto t0 = Clock::now();
  EXPECT_EQ(client.cmd("start", t4kvrtest::scaledWaitMs(30000)), "3");
  const long ms = msSince(t0);
  EXPECT_GE(ms, 9500);
  EXPECT_LT(ms, R7ZZ_TMO_SERVER_START_HANDSHAKE_MS + t4kvrtest::loadSlackMs());
  EXPECT_EQ(processesRunning(dir + "/t4kvrserver"), 0);
  client.send("exit");
  client.waitExit(t4kvrtest::scaledWaitMs(5000));
  EXPECT_TRUE(srvtest::waitNoIpcObjects(t4kvrtest::scaledWaitMs(2000)));
}

// A server that takes its start but never acknowledges a stop: 5 after the
// bound, and as nobody else uses it, it is ended.
TEST(ServerBounds, StopThatIsNeverAcknowledgedGivesFiveAndEndsTheServer) {
  const std::string dir = srvtest::freshDir("mute");
  ASSERT_TRUE(srvtest::copyProgram("client_helper", dir, "client_helper"));
  ASSERT_TRUE(srvtest::copyProgram("fakesrv_helper", dir, "t4kvrserver"));
  Child client(dir + "/client_helper", {}, {"T4KVR_FAKESRV=mute"});
  ASSERT_EQ(client.cmd("start"), "0");
  EXPECT_EQ(processesRunning(dir + "/t4kvrserver"), 1);
  const auto t0 = Clock::now();
  EXPECT_EQ(client.cmd("stop", t4kvrtest::scaledWaitMs(30000)), "5");
  const long ms = msSince(t0);
  EXPECT_GE(ms, 9500);
  EXPECT_LT(ms, R7ZZ_TMO_SERVER_STOP_HANDSHAKE_MS + t4kvrtest::loadSlackMs());
  EXPECT_EQ(processesRunning(dir + "/t4kvrserver"), 0);
  EXPECT_EQ(client.cmd("local"), "0");
  client.send("exit");
  client.waitExit(t4kvrtest::scaledWaitMs(5000));
  EXPECT_TRUE(srvtest::waitNoIpcObjects(t4kvrtest::scaledWaitMs(2000)));
}

// The client is killed with a link open: with no command for more than
// 10 s the server writes the lost-connection alarm and ends, and as the last
// of the session it leaves nothing behind (device record, memories,
// mutexes, message endpoints, the killed client's too); the next client
// starts a new server.
TEST(ServerBounds, WatchdogEndsTheServerOfAKilledClientLeavingNothing) {
  devsim::Simulator sim;
  const std::string addr = t4kvrtest::freeLoopbackAddress();
  std::string err;
  ASSERT_TRUE(sim.startTcp(addr, devsim::kDevicePort, &err)) << err;
  Child client(srvtest::programPath("client_helper"), {});
  ASSERT_EQ(client.cmd("start"), "0");
  const pid_t pid = static_cast<pid_t>(std::stoul(client.cmd("serverpid")));
  // The client's last records are those of the open: the silence begins
  // after this, however long this thread is held up before the kill.
  const auto t0 = Clock::now();
  ASSERT_EQ(client.cmd("open 2 0 " + addr), "0");
  // Watch the comm block from outside.
  _APIShrMemAllocatedS* v = _APIShrMem________Alloc(R7ZZ_SRVCLI_COMM_SHM_SIZE, R7ZZ_SHM_SERVER_COMM);
  ASSERT_NE(v, nullptr);
  const auto* comm = static_cast<const R7ZZSrvCliCommU*>(_APIShrMem______UserGet(v));
  EXPECT_EQ(comm->sBlk.sImage.uAlarms, 0u);
  client.kill9();
  if (!srvtest::waitGone(pid, static_cast<int>(R7ZZ_TMO_CLIENT_ALIVE_MS + 2 * t4kvrtest::loadSlackMs()))) {
    kill(pid, SIGKILL);  // not left running after the test
    FAIL() << "the watchdog did not end the server";
  }
  const long ms = msSince(t0);
  EXPECT_GE(ms, R7ZZ_TMO_CLIENT_ALIVE_MS - 10);
  EXPECT_LT(ms, R7ZZ_TMO_CLIENT_ALIVE_MS + t4kvrtest::loadSlackMs());
  EXPECT_EQ(comm->sBlk.sImage.uAlarms, 0x0FFFFFFFu);
  _APIShrMem_________Free(v);
  std::vector<std::string> left;
  EXPECT_TRUE(srvtest::waitNoIpcObjects(t4kvrtest::scaledWaitMs(2000), &left)) << (left.empty() ? "" : left.front());

  ASSERT_EQ(r7zzServerI_Start(16, 16), 0u);
  EXPECT_NE(r7zzServerI_ServerPidGet(), static_cast<std::uint32_t>(pid));
  std::uint32_t alarm = 1;
  EXPECT_EQ(r7zzServerI_DataGet(115, 0, 0, 0, 0, &alarm), 0u);
  EXPECT_EQ(alarm, 0u) << "the new server starts with a clean block";
  EXPECT_EQ(r7zzServerI_Stop(false, true), 0u);
  EXPECT_TRUE(srvtest::waitNoIpcObjects(t4kvrtest::scaledWaitMs(2000)));
}

// A client blocked in a long wait of its own (the slow link mode, a status
// poll loop) posts nothing else, yet the server must stay up.
TEST(ServerBounds, LongClientWaitsKeepTheServerAlive) {
  ASSERT_EQ(r7zzServerI_Start(16, 16), 0u);
  const pid_t pid = static_cast<pid_t>(r7zzServerI_ServerPidGet());
  // No link: the mode never gets its data.
  const auto t0 = Clock::now();
  EXPECT_EQ(r7zzServerI_LinkMode(R7ZZ_LNKMODE_OPERATIVE, 11500), 14u);
  EXPECT_GE(msSince(t0), 11000);
  EXPECT_TRUE(srvtest::processAlive(pid));

  // A loop of status reads, as the factory reset's wait makes it.
  const auto t1 = Clock::now();
  std::uint32_t v = 0;
  while (msSince(t1) < 11500) {
    r7zzServerI_StatGet(109, &v);
    usleep(1000);
  }
  EXPECT_TRUE(srvtest::processAlive(pid));
  std::uint32_t alarm = 0;
  EXPECT_EQ(r7zzServerI_DataGet(115, 0, 0, 0, 0, &alarm), 0u);
  EXPECT_NE(alarm, 0x0FFFFFFFu);
  EXPECT_EQ(r7zzServerI_Stop(false, true), 0u);
  EXPECT_FALSE(srvtest::processAlive(pid));
}

// A server that the machine holds up (its process stopped) and that stays
// so: a command that finds the ring full waits for room until its time-out
// and then gives 20, a request likewise at its own time-out; once the server
// goes on it empties the ring again.
TEST(ServerBounds, AFullRingOfAServerThatStaysHeldUpGivesTwentyAtTheTimeOut) {
  ASSERT_EQ(r7zzServerI_Start(16, 16), 0u);
  const pid_t pid = static_cast<pid_t>(r7zzServerI_ServerPidGet());
  ASSERT_TRUE(srvtest::haltServer(pid));
  struct GoOn {
    pid_t pid;
    ~GoOn() { kill(pid, SIGCONT); }
  } goOn{pid};
  for (std::uint32_t i = 0; i < 15; ++i) ASSERT_EQ(r7zzServerI_Command(36, 0, i, 0, 0), 0u) << i;
  // The last wait for room that fits in the time-out ends up to one ring's
  // wait before it.
  const long early = 2 * static_cast<long>(R7ZZ_TMO_RING_PUT_RETRY_MS);
  auto t0 = Clock::now();
  EXPECT_EQ(r7zzServerI_Command(36, 0, 99, 0, 0), 20u);
  long ms = msSince(t0);
  EXPECT_GE(ms, static_cast<long>(R7ZZ_TMO_CMD_DONE_MS) - early);
  EXPECT_LT(ms, static_cast<long>(R7ZZ_TMO_CMD_DONE_MS) + t4kvrtest::loadSlackMs());
  t0 = Clock::now();
  EXPECT_EQ(r7zzServerI_Request(28), 20u);
  ms = msSince(t0);
  EXPECT_GE(ms, static_cast<long>(R7ZZ_TMO_REQUEST_MS) - early);
  EXPECT_LT(ms, static_cast<long>(R7ZZ_TMO_REQUEST_MS) + t4kvrtest::loadSlackMs());
  kill(pid, SIGCONT);
  // The server empties the ring again: waited for here, as a slowed server
  // may take longer for the fifteen commands than a request's own time-out.
  const R7ZZSrvCliCommU* comm = r7zzServerI_CommBlockGet();
  ASSERT_NE(comm, nullptr);
  t0 = Clock::now();
  while (comm->sBlk.uGetIdx != comm->sBlk.uPutIdx && msSince(t0) < t4kvrtest::scaledWaitMs(30000)) usleep(1000);
  EXPECT_EQ(comm->sBlk.uGetIdx, comm->sBlk.uPutIdx) << "the server empties the ring again";
  EXPECT_EQ(r7zzServerI_Request(28), 0u);
  EXPECT_EQ(r7zzServerI_Stop(false, true), 0u);
}

}  // namespace

// Start and stop of the real t4kvrserver through the server client
// interface: the handshake, the info block, the local count, joining and
// not joining, stray messages, and what is left afterwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "apishrmem.h"
#include "devsimulator.h"
#include "apithread.h"
#include "r7zzserveri.h"
#include "r7zzserveri_peer.h"
#include "srvtest.h"
#include "testenv.h"

namespace {

using srvtest::Child;

class Lifecycle : public ::testing::Test {
 protected:
  void TearDown() override {
    while (r7zzServerI_LocalCountGet() != 0) r7zzServerI_Stop(true, true);
  }

  // Starts (as client) and checks what the info block names.
  pid_t startServer() {
    EXPECT_EQ(r7zzServerI_Start(16, 16), 0u);
    return static_cast<pid_t>(r7zzServerI_ServerPidGet());
  }
};

TEST_F(Lifecycle, StartNamesTheServerAndStopEndsItLeavingNothing) {
  ASSERT_EQ(r7zzServerI_Init(), 0u);
  ASSERT_EQ(r7zzServerI_Start(16, 16), 0u);
  const R7ZZServerInfoS* p = r7zzServerI_InfoBlockGet();
  ASSERT_NE(p, nullptr);
  ASSERT_NE(r7zzServerI_CommBlockGet(), nullptr);
  const pid_t pid = static_cast<pid_t>(p->uServerPid);
  EXPECT_TRUE(r7zzSrvInfo_ActiveGet(p));
  EXPECT_EQ(static_cast<std::uint32_t>(pid), r7zzServerI_ServerPidGet());
  EXPECT_TRUE(r7zzPeer_IsServerProgram(static_cast<std::uint32_t>(pid)));
  EXPECT_TRUE(r7zzPeer_ThreadOf(static_cast<std::uint32_t>(pid), p->uServerTid));
  EXPECT_NE(p->uServerTid, static_cast<std::uint32_t>(pid)) << "the message thread is not the main thread";
  EXPECT_EQ(p->uClientTid, _APIThread_Thread_IdGet());
  EXPECT_EQ(p->uClientCount, 1u);
  EXPECT_EQ(p->uMMPeriod, 16u);
  EXPECT_EQ(p->uTickPeriod, 16u);
  EXPECT_EQ(r7zzServerI_LocalCountGet(), 1u);

  ASSERT_EQ(r7zzServerI_Stop(false, true), 0u);
  EXPECT_EQ(r7zzServerI_InfoBlockGet(), nullptr);
  EXPECT_EQ(r7zzServerI_CommBlockGet(), nullptr);
  EXPECT_EQ(r7zzServerI_LocalCountGet(), 0u);
  EXPECT_FALSE(srvtest::processAlive(pid)) << "the last stop waits for the server's end";
  std::vector<std::string> left;
  EXPECT_TRUE(srvtest::waitNoIpcObjects(t4kvrtest::scaledWaitMs(2000), &left)) << (left.empty() ? "" : left.front());
}

TEST_F(Lifecycle, SecondStartInTheProcessOnlyCountsAndStopWithNothingIsANoOp) {
  EXPECT_EQ(r7zzServerI_Stop(false, true), 0u);  // nothing started: nothing happens
  const pid_t pid = startServer();
  ASSERT_EQ(r7zzServerI_Start(16, 16), 0u);
  EXPECT_EQ(r7zzServerI_LocalCountGet(), 2u);
  EXPECT_EQ(r7zzServerI_InfoBlockGet()->uClientCount, 1u) << "one process is one client";
  EXPECT_EQ(r7zzServerI_ServerPidGet(), static_cast<std::uint32_t>(pid));

  EXPECT_EQ(r7zzServerI_Stop(false, true), 0u);
  EXPECT_EQ(r7zzServerI_LocalCountGet(), 1u);
  EXPECT_TRUE(srvtest::processAlive(pid));
  EXPECT_EQ(r7zzServerI_Stop(false, true), 0u);
  EXPECT_FALSE(srvtest::processAlive(pid));
}

TEST_F(Lifecycle, DisconnectThenConnectAtOnceGetsAFreshServer) {
  for (int i = 0; i < 3; ++i) {
    const pid_t pid = startServer();
    ASSERT_GT(pid, 0);
    std::uint32_t v = 1;
    EXPECT_EQ(r7zzServerI_StatGet(109, &v), 0u) << "a fresh server's comm block is readable";
    EXPECT_EQ(v, 0u);
    ASSERT_EQ(r7zzServerI_Stop(false, true), 0u);
    EXPECT_FALSE(srvtest::processAlive(pid));
  }
}

TEST_F(Lifecycle, StopWithoutWaitStillEndsTheServer) {
  const pid_t pid = startServer();
  EXPECT_EQ(r7zzServerI_Stop(false, false), 0u);
  EXPECT_TRUE(srvtest::waitGone(pid, t4kvrtest::scaledWaitMs(5000)));
  EXPECT_TRUE(srvtest::waitNoIpcObjects(t4kvrtest::scaledWaitMs(2000)));
}

// A server-active flag that no serving server stands behind must not be
// joined: the next start starts a server of its own.
TEST_F(Lifecycle, StaleActiveFlagIsNotJoined) {
  // A live process that is not the server, and a process that has ended.
  Child other(srvtest::programPath("client_helper"), {});
  ASSERT_TRUE(other.started());
  Child gone(srvtest::programPath("client_helper"), {});
  gone.kill9();
  struct Case {
    const char* what;
    std::uint32_t uPid;
  } cases[] = {{"live process of another program", static_cast<std::uint32_t>(other.pid())},
               {"ended process", static_cast<std::uint32_t>(gone.pid())},
               {"this process", static_cast<std::uint32_t>(getpid())}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Another attacher keeps the stale block as it is (a client that died
    // mid-session, or one that is still attached).
    _APIShrMemAllocatedS* v = _APIShrMem________Alloc(R7ZZ_SRVINFO_SIZE, R7ZZ_SHM_SERVER_INFO);
    ASSERT_NE(v, nullptr);
    auto* p = static_cast<R7ZZServerInfoS*>(_APIShrMem______UserGet(v));
    r7zzSrvInfo_ActiveSet(p, true);
    p->uServerPid = c.uPid;
    p->uServerTid = c.uPid + 1;  // stale message-thread id
    p->uClientCount = 3;
    p->uMMPeriod = 16;
    p->uTickPeriod = 16;

    ASSERT_EQ(r7zzServerI_Start(16, 16), 0u);
    const std::uint32_t uNew = r7zzServerI_ServerPidGet();
    EXPECT_NE(uNew, c.uPid);
    EXPECT_TRUE(r7zzPeer_IsServerProgram(uNew));
    EXPECT_EQ(p->uServerPid, uNew);
    EXPECT_EQ(p->uClientCount, 1u);
    ASSERT_EQ(r7zzServerI_Stop(false, true), 0u);
    EXPECT_FALSE(srvtest::processAlive(static_cast<pid_t>(uNew)));
    EXPECT_FALSE(r7zzSrvInfo_ActiveGet(p)) << "a stopped server leaves no active flag";
    EXPECT_EQ(p->uServerPid, 0u);
    EXPECT_EQ(p->uServerTid, 0u);
    _APIShrMem_________Free(v);
  }
  EXPECT_TRUE(srvtest::waitNoIpcObjects(t4kvrtest::scaledWaitMs(2000)));
}

// Thread messages that are no stop request, and stop requests from a
// process that is no client, change nothing.
TEST_F(Lifecycle, StrayMessagesAndStopRequestsOfNoClientAreIgnored) {
  const pid_t pid = startServer();
  R7ZZServerInfoS* p = r7zzServerI_InfoBlockGet();
  const std::uint32_t uTid = p->uServerTid;
  // With the count at 0 a stop request would end the server at once.
  p->uClientCount = 0;
  Child stranger(srvtest::programPath("client_helper"), {});
  for (std::uint32_t code : {0xC001u, 0xC002u, 0xC004u, 0xC005u, 0x1234u, 0xC003u}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(stranger.cmd("post " + std::to_string(uTid) + " " + std::to_string(code)), "1");
    EXPECT_EQ(stranger.cmd("recv 300"), "0") << "no answer to a process that is no client";
  }
  EXPECT_TRUE(srvtest::processAlive(pid));
  EXPECT_EQ(p->uServerTid, uTid);
  EXPECT_TRUE(r7zzSrvInfo_ActiveGet(p));
  std::uint32_t v = 0;
  EXPECT_EQ(r7zzServerI_StatGet(110, &v), 0u);
  EXPECT_EQ(r7zzServerI_Stop(false, true), 0u);
  EXPECT_FALSE(srvtest::processAlive(pid));
}

TEST_F(Lifecycle, TwoClientProcessesShareOneServerAndTheLastStopEndsIt) {
  for (bool helperFirst : {false, true}) {
    SCOPED_TRACE(helperFirst ? "other process starts it" : "this process starts it");
    Child other(srvtest::programPath("client_helper"), {});
    pid_t pid = 0;
    if (helperFirst) {
      ASSERT_EQ(other.cmd("start"), "0");
      pid = static_cast<pid_t>(std::stoul(other.cmd("serverpid")));
      ASSERT_EQ(r7zzServerI_Start(16, 16), 0u);
    } else {
      pid = startServer();
      ASSERT_EQ(other.cmd("start"), "0");
    }
    EXPECT_EQ(r7zzServerI_ServerPidGet(), static_cast<std::uint32_t>(pid));
    EXPECT_EQ(other.cmd("serverpid"), std::to_string(pid)) << "one server for both";
    EXPECT_EQ(r7zzServerI_InfoBlockGet()->uClientCount, 2u);

    // The first to leave leaves it serving.
    if (helperFirst) {
      ASSERT_EQ(other.cmd("stop"), "0");
      EXPECT_TRUE(srvtest::processAlive(pid));
      EXPECT_EQ(r7zzServerI_InfoBlockGet()->uClientCount, 1u);
      EXPECT_EQ(r7zzServerI_Request(28), 0u) << "the server still carries out commands";
      ASSERT_EQ(r7zzServerI_Stop(false, true), 0u);
    } else {
      ASSERT_EQ(r7zzServerI_Stop(false, true), 0u);
      EXPECT_TRUE(srvtest::processAlive(pid));
      std::istringstream info(other.cmd("info"));
      unsigned active = 0, ipid = 0, itid = 0, count = 0;
      info >> active >> ipid >> itid >> count;
      EXPECT_EQ(active, 1u);
      EXPECT_EQ(ipid, static_cast<unsigned>(pid));
      EXPECT_EQ(count, 1u);
      EXPECT_EQ(other.cmd("req 28"), "0");
      ASSERT_EQ(other.cmd("stop"), "0");
    }
    EXPECT_TRUE(srvtest::waitGone(pid, t4kvrtest::scaledWaitMs(5000)));
    other.send("exit");
    EXPECT_EQ(other.waitExit(t4kvrtest::scaledWaitMs(5000)), 0);
  }
  std::vector<std::string> left;
  EXPECT_TRUE(srvtest::waitNoIpcObjects(t4kvrtest::scaledWaitMs(2000), &left)) << (left.empty() ? "" : left.front());
}

TEST_F(Lifecycle, ForcedStopEndsOnlyThisProcessesShareWhileOthersUseTheServer) {
  Child other(srvtest::programPath("client_helper"), {});
  const pid_t pid = startServer();
  ASSERT_EQ(r7zzServerI_Start(16, 16), 0u);
  ASSERT_EQ(r7zzServerI_Start(16, 16), 0u);
  ASSERT_EQ(other.cmd("start"), "0");
  ASSERT_EQ(r7zzServerI_LocalCountGet(), 3u);

  EXPECT_EQ(r7zzServerI_Stop(true, true), 0u);
  EXPECT_EQ(r7zzServerI_LocalCountGet(), 0u);
  EXPECT_TRUE(srvtest::processAlive(pid)) << "the other client still uses it";
  EXPECT_EQ(other.cmd("req 28"), "0");
  ASSERT_EQ(other.cmd("stop"), "0");
  EXPECT_TRUE(srvtest::waitGone(pid, t4kvrtest::scaledWaitMs(5000)));
}

// A client killed without its stop never lowers the count; the count is
// held to the clients that are alive, so the last live client's stop still
// ends the server.
TEST_F(Lifecycle, StopOfTheLastLiveClientEndsTheServerAfterAnotherWasKilled) {
  for (bool force : {false, true}) {
    SCOPED_TRACE(force ? "forced" : "normal");
    const pid_t pid = startServer();
    {
      Child other(srvtest::programPath("client_helper"), {});
      ASSERT_EQ(other.cmd("start"), "0");
      other.kill9();
    }
    EXPECT_EQ(r7zzServerI_InfoBlockGet()->uClientCount, 2u);
    EXPECT_EQ(r7zzServerI_Stop(force, true), 0u);
    EXPECT_FALSE(srvtest::processAlive(pid));
  }
  EXPECT_TRUE(srvtest::waitNoIpcObjects(t4kvrtest::scaledWaitMs(2000)));
}

// Asked by the system to end (SIGTERM), the server ends in order: no stale
// active flag, its client sees the connection lost and can start again.
TEST_F(Lifecycle, TerminationSignalEndsTheServerInOrder) {
  const pid_t pid = startServer();
  const R7ZZServerInfoS* p = r7zzServerI_InfoBlockGet();
  kill(pid, SIGTERM);
  ASSERT_TRUE(srvtest::waitGone(pid, t4kvrtest::scaledWaitMs(5000)));
  EXPECT_FALSE(r7zzSrvInfo_ActiveGet(p));
  EXPECT_EQ(p->uServerPid, 0u);
  EXPECT_EQ(p->uServerTid, 0u);
  EXPECT_TRUE(r7zzServerI_IsServerLost());
  EXPECT_EQ(r7zzServerI_Stop(false, true), 0u);
  const pid_t pid2 = startServer();
  EXPECT_NE(pid2, pid);
  EXPECT_EQ(r7zzServerI_Stop(false, true), 0u);
  EXPECT_TRUE(srvtest::waitNoIpcObjects(t4kvrtest::scaledWaitMs(2000)));
}

// The client that started the server is killed: the server keeps serving
// the next client, which joins it and ends it with its stop.
TEST_F(Lifecycle, NextClientAfterAKilledOneStartsCleanly) {
  pid_t pid = 0;
  {
    Child other(srvtest::programPath("client_helper"), {});
    ASSERT_EQ(other.cmd("start"), "0");
    pid = static_cast<pid_t>(std::stoul(other.cmd("serverpid")));
    other.kill9();
  }
  ASSERT_EQ(r7zzServerI_Start(16, 16), 0u);
  EXPECT_EQ(r7zzServerI_ServerPidGet(), static_cast<std::uint32_t>(pid));
  EXPECT_EQ(r7zzServerI_Request(28), 0u);
  EXPECT_EQ(r7zzServerI_Stop(false, true), 0u);
  EXPECT_TRUE(srvtest::waitGone(pid, t4kvrtest::scaledWaitMs(5000)));
  EXPECT_TRUE(srvtest::waitNoIpcObjects(t4kvrtest::scaledWaitMs(2000)));
}

// The server dies under its client: the client sees the lost connection,
// its commands fail at once, and it can connect again.
TEST_F(Lifecycle, ServerKilledWhileConnectedShowsLostConnectionAndReconnects) {
  const pid_t pid = startServer();
  std::uint32_t v = 0;
  ASSERT_EQ(r7zzServerI_DataGet(115, 0, 0, 0, 0, &v), 0u);
  EXPECT_EQ(v, 0u);
  kill(pid, SIGKILL);
  ASSERT_TRUE(srvtest::waitGone(pid, t4kvrtest::scaledWaitMs(5000)));

  // The alarm poll sees the lost connection within a few of its reads.
  const auto tLost = std::chrono::steady_clock::now();
  for (int i = 0; v != 0x0FFFFFFFu && (i < 100 || std::chrono::steady_clock::now() - tLost <
                                                       std::chrono::milliseconds(t4kvrtest::scaledWaitMs(1000)));
       ++i) {
    EXPECT_EQ(r7zzServerI_DataGet(115, 0, 0, 0, 0, &v), 0u);
    usleep(10000);
  }
  EXPECT_EQ(v, 0x0FFFFFFFu) << "lost-connection alarm";
  EXPECT_TRUE(r7zzServerI_IsServerLost());
  EXPECT_EQ(r7zzServerI_Command(117, 0, 1, 0, 0), 20u);
  EXPECT_EQ(r7zzServerI_Request(0), 20u);
  EXPECT_EQ(r7zzServerI_WaitCmndDone(5000), 14u);
  R7ZZProt_LnkDescrT d{R7ZZPROT_LNK_ETHERNET, 0, {127, 0, 0, 1}};
  EXPECT_EQ(r7zzServerI_LinkClose(&d), 0u) << "the link ended with the server";

  // Connect again without a stop (the disconnect failed), then with one.
  ASSERT_EQ(r7zzServerI_Start(16, 16), 0u);
  EXPECT_EQ(r7zzServerI_LocalCountGet(), 1u);
  const pid_t pid2 = static_cast<pid_t>(r7zzServerI_ServerPidGet());
  EXPECT_NE(pid2, pid);
  EXPECT_TRUE(srvtest::processAlive(pid2));
  EXPECT_EQ(r7zzServerI_DataGet(115, 0, 0, 0, 0, &v), 0u);
  EXPECT_EQ(v, 0u);
  EXPECT_EQ(r7zzServerI_Request(28), 0u);
  kill(pid2, SIGKILL);
  ASSERT_TRUE(srvtest::waitGone(pid2, t4kvrtest::scaledWaitMs(5000)));
  EXPECT_EQ(r7zzServerI_Stop(false, true), 0u);
  EXPECT_EQ(r7zzServerI_LocalCountGet(), 0u);
  const pid_t pid3 = startServer();
  EXPECT_TRUE(srvtest::processAlive(pid3));
  EXPECT_EQ(r7zzServerI_Stop(false, true), 0u);
  EXPECT_TRUE(srvtest::waitNoIpcObjects(t4kvrtest::scaledWaitMs(2000)));
}

// The server is killed (kill -9) with its link open: the client's stop is
// the last end of the session and takes everything along, the device record
// of the link, the mutexes, the memories and the server's message endpoint,
// over TCP and over a serial port alike.
TEST_F(Lifecycle, ServerKilledWithItsLinkOpenLeavesNothingOnceItsClientStops) {
  for (bool bTcp : {true, false}) {
    SCOPED_TRACE(bTcp ? "tcp" : "pty");
    devsim::Simulator sim;
    std::string err;
    R7ZZProt_LnkDescrT d{};
    std::string record;
    if (bTcp) {
      const std::string addr = t4kvrtest::freeLoopbackAddress();
      ASSERT_TRUE(sim.startTcp(addr, devsim::kDevicePort, &err)) << err;
      unsigned a, b, c, e;
      ASSERT_EQ(std::sscanf(addr.c_str(), "%u.%u.%u.%u", &a, &b, &c, &e), 4);
      d = R7ZZProt_LnkDescrT{R7ZZPROT_LNK_ETHERNET, 0,
                             {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b),
                              static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(e)}};
      record = addr;
    } else {
      ASSERT_TRUE(sim.startPty(&err)) << err;
      setenv("T4KVR_COM7", sim.slavePath().c_str(), 1);
      d = R7ZZProt_LnkDescrT{R7ZZPROT_LNK_SERIAL, 7, {0, 0, 0, 0}};
      record = "COM7";
    }
    const pid_t pid = startServer();
    ASSERT_EQ(r7zzServerI_LinkOpen(&d), 0u);
    bool bRecord = false;
    for (const std::string& o : srvtest::ipcObjects()) bRecord = bRecord || o.find(record) != std::string::npos;
    EXPECT_TRUE(bRecord) << "the server holds the device record " << record;
    kill(pid, SIGKILL);
    ASSERT_TRUE(srvtest::waitGone(pid, t4kvrtest::scaledWaitMs(5000)));
    EXPECT_EQ(r7zzServerI_Stop(false, true), 0u);
    std::vector<std::string> left;
    std::string names;
    if (!srvtest::waitNoIpcObjects(t4kvrtest::scaledWaitMs(2000), &left))
      for (const std::string& o : left) names += o + " ";
    EXPECT_TRUE(names.empty()) << "left behind by the stop: " << names;
    sim.stop();
    unsetenv("T4KVR_COM7");
  }
}

}  // namespace

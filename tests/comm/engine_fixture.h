#pragma once
// Fixture of the engine's tests: a comm block of the test's own, the comm
// mutex in the test's IPC namespace, a simulated device (engine_device.h) on
// loopback TCP or a pseudo-terminal, and ticks driven by the test through
// r7zzServerG_TimerBody, as the server's timer would drive them.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "engine_device.h"
#include "r7ktprot.h"
#include "r7zzprotlink.h"
#include "r7zzservecmd.h"
#include "r7zzserverg_tick.h"
#include "testenv.h"
#include "txkvrpcom.h"
#include "txkvrpcom_rx.h"

namespace enginetest {

inline std::atomic<int> g_watchdogExits{0};
inline void countWatchdogExit() { ++g_watchdogExits; }

inline R7ZZProt_LnkDescrS ethernetDescr(const std::string& dotted) {
  R7ZZProt_LnkDescrS d{};
  d.eType = R7ZZPROT_LNK_ETHERNET;
  in_addr a{};
  inet_pton(AF_INET, dotted.c_str(), &a);
  std::memcpy(d.sAddr, &a.s_addr, 4);
  return d;
}

inline R7ZZProt_LnkDescrS serialDescr(std::uint32_t port) {
  R7ZZProt_LnkDescrS d{};
  d.eType = R7ZZPROT_LNK_SERIAL;
  d.uCOMIdx = port;
  return d;
}

inline std::int32_t addrArg(const R7ZZProt_LnkDescrS& d) {
  std::int32_t a;
  std::memcpy(&a, d.sAddr, sizeof a);
  return a;
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    r7zzServerG_EngineReset();
    // The watchdog must never end the test process.
    r7zzServerG_WatchdogExitSet(countWatchdogExit);
    g_watchdogExits = 0;
    comm = std::make_unique<R7ZZSrvCliCommU>();
    std::memset(comm.get(), 0, sizeof(*comm));
    ASSERT_TRUE(r7zzSrvCli_MutexCreate());
    dev = std::make_shared<EngineDevice>();
    sim = std::make_unique<devsim::Simulator>(dev);
    r7zzServerG_AliveTouch();
  }
  void TearDown() override {
    r7zzServerG_EngineReset();
    sim->stop();
    r7zzProt_CommBlockSet(nullptr);
    r7ktProt_CommBlockSet(nullptr);
    r7zzSrvCli_MutexDelete();
    unsetenv("T4KVR_COM7");
  }

  // Starts the device on TCP (a free loopback address) or a pty (COM7) and
  // opens the server's link to it with client command 1.
  R7ZZProt_LnkDescrS connectTcp() {
    const std::string address = t4kvrtest::freeLoopbackAddress(devsim::kDevicePort);
    std::string err;
    EXPECT_TRUE(sim->startTcp(address, devsim::kDevicePort, &err)) << err;
    return open(ethernetDescr(address));
  }
  R7ZZProt_LnkDescrS connectPty() {
    std::string err;
    EXPECT_TRUE(sim->startPty(&err)) << err;
    setenv("T4KVR_COM7", sim->slavePath().c_str(), 1);
    return open(serialDescr(7));
  }
  R7ZZProt_LnkDescrS connect(bool bTcp) { return bTcp ? connectTcp() : connectPty(); }

  R7ZZProt_LnkDescrS open(const R7ZZProt_LnkDescrS& d) {
    post(1, d.eType, static_cast<std::int32_t>(d.uCOMIdx), addrArg(d));
    tick();
    EXPECT_TRUE(r7zzUtil_CmpLnk(&comm->sBlk.sLnkDescr, &d)) << "link not open";
    return d;
  }

  void post(std::uint32_t code, std::int32_t a1 = 0, std::int32_t a2 = 0, std::int32_t a3 = 0, std::int32_t a4 = 0) {
    const R7ZZCliToSrvCmdS rec{code, a1, a2, a3, a4};
    ASSERT_TRUE(r7zzSrvCli_PutCommand(comm.get(), &rec));
  }
  std::uint32_t postTicket(std::uint32_t code, std::int32_t a1 = 0, std::int32_t a2 = 0, std::int32_t a3 = 0,
                           std::int32_t a4 = 0) {
    const R7ZZCliToSrvCmdS rec{code, a1, a2, a3, a4};
    std::uint32_t t = 0xDEADBEEF;
    EXPECT_TRUE(r7zzSrvCli_PutCommandTicket(comm.get(), &rec, &t));
    return t;
  }
  bool done(std::uint32_t ticket) { return r7zzSrvCli_CommandDone(comm.get(), ticket); }

  int tick() { return r7zzServerG_TimerBody(comm.get()); }
  // Ticks until pred() holds (checked after each tick); the ticks taken, or
  // -1 when maxTicks passed.
  int tickUntil(const std::function<bool()>& pred, int maxTicks = 2000) {
    for (int i = 1; i <= maxTicks; ++i) {
      tick();
      if (pred()) return i;
    }
    return -1;
  }
  // Chooses link mode m (client codes 3..6) and ticks until the phase it
  // starts has ended or turned cyclic.
  int runMode(int m, int maxTicks = 3000) {
    post(3 + static_cast<std::uint32_t>(m));
    const int n = tickUntil(
        [] {
          const std::int32_t s = r7ktProt_State().eCommState;
          return s == R7KTPROT_ST_IDLE || s == R7KTPROT_ST_CYCLIC;
        },
        maxTicks);
    return n;
  }

  static txkvrpcom_DataS& devImg() { return txkvrpcom_State().bfPyPCom_Data; }
  static txkvrpcom_DataS& cliImg() { return txkvrpcom_State().bfPyPComBData; }

  std::unique_ptr<R7ZZSrvCliCommU> comm;
  std::shared_ptr<EngineDevice> dev;
  std::unique_ptr<devsim::Simulator> sim;
};

}  // namespace enginetest

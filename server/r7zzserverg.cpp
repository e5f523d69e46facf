// Core of t4kvrserver: its state, the attach and detach of the two shared
// memories, the timer thread, the tick and the main thread's run.
#include "r7zzserverg.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "apiodebug.h"
#include "apiprotec.h"
#include "apitstamp.h"
#include "r7zzleftovers.h"
#include "r7zzprotlink.h"
#include "r7zzservecmd.h"
#include "r7zzserverg_tick.h"
#include "r7zztiming.h"
#include "zrqtimerthread.h"

APIHandleT hServerG_Mutex = API_INVALID_HANDLE;
_APIShrMemAllocatedS* pServerGShrMem = nullptr;
_APIShrMemAllocatedS* pServerGShrCom = nullptr;
R7ZZServerInfoS* pMyServerGShr = nullptr;
R7ZZSrvCliCommU* pMyServerComGShr = nullptr;
std::atomic<bool> bServerEnable{false};
std::atomic<std::uint32_t> Server_State{0};
_APIThread__ThreadS sInfo_MsgProcThread{API_NULL_HANDLE, 0, 0};

namespace {

// Set by a termination signal: the server ends in order, as after the last
// client's stop, without waiting out any of its start-up waits.
volatile sig_atomic_t g_bTermRequested = 0;

void onTermSignal(int) {
  g_bTermRequested = 1;
  bServerEnable.store(false);
}

bool handleHeld(APIHandleT h) { return h != API_INVALID_HANDLE && h != API_NULL_HANDLE; }

// Waits in main-thread poll steps while bWhile() holds, at most uLimit ms.
template <class Cond>
void pollWhile(std::uint32_t uLimit, Cond bWhile) {
  const std::uint32_t uStart = _APITStamp_TimeTr_msGet();
  while (bWhile() && _APITStamp_TimeEl_msGet(uStart) < uLimit && !g_bTermRequested)
    _APIThread_Thread_Sleep(R7ZZ_TIM_SERVER_MAIN_POLL_MS);
}

// The watchdog's end: the clients are gone (killed, or silent for more than
// 10 s), so the process ends at once, without the stop handshake. Whatever
// it holds by name goes with it, as far as no live process still uses it,
// so that nothing of the session is left until the next start: the link
// and its device record, the mutexes, the shared memories (let go of but
// left mapped, as the other threads run on until the exit) and the message
// endpoints, the client's that was killed included.
void watchdogExit() {
  const R7ZZProt_LnkDescrS sLink = r7zzProt_LinkTableGet().sDescr;
  r7zzProt_LinkReset();
  r7zzSrvCli_MutexDelete();
  if (handleHeld(hServerG_Mutex)) _APIProtec___Protection(eAPIProtec_Close, R7ZZ_MUTEX_SERVER, hServerG_Mutex, 0);
  if (pServerGShrCom != nullptr) _APIShrMem______Abandon(pServerGShrCom);
  if (pServerGShrMem != nullptr) _APIShrMem______Abandon(pServerGShrMem);
  r7zzSrvCli_SweepLeftovers(&sLink, true);
  ::_exit(0);
}

}  // namespace

void r7zzServerG_Enable() { bServerEnable.store(true); }
void r7zzServerG_Disable() { bServerEnable.store(false); }
bool r7zzServerG_IsEnabled() { return bServerEnable.load(); }
bool r7zzServerG_IsIdle() { return Server_State.load() != 0; }

bool r7zzServerG_Enter() {
  if (!handleHeld(hServerG_Mutex)) {
    const APIHandleT h = _APIProtec___Protection(eAPIProtec_Create, R7ZZ_MUTEX_SERVER, API_NULL_HANDLE,
                                                 R7ZZ_TMO_MUTEX_WAIT_MS);
    if (!handleHeld(h)) return false;
    hServerG_Mutex = h;
  }
  if (_APIProtec___Protection(eAPIProtec_Wait, R7ZZ_MUTEX_SERVER, hServerG_Mutex, R7ZZ_TMO_MUTEX_WAIT_MS) !=
      hServerG_Mutex)
    return false;
  if (pServerGShrMem == nullptr) {
    pServerGShrMem = _APIShrMem________Alloc(R7ZZ_SRVINFO_SIZE, R7ZZ_SHM_SERVER_INFO);
    pMyServerGShr = static_cast<R7ZZServerInfoS*>(_APIShrMem______UserGet(pServerGShrMem));
  }
  if (pServerGShrCom == nullptr) {
    pServerGShrCom = _APIShrMem________Alloc(R7ZZ_SRVCLI_COMM_SHM_SIZE, R7ZZ_SHM_SERVER_COMM);
    pMyServerComGShr = static_cast<R7ZZSrvCliCommU*>(_APIShrMem______UserGet(pServerGShrCom));
  }
  const bool bOk = pMyServerGShr != nullptr && pMyServerGShr->uServerPid == _APIThreadProcess_IdGet();
  _APIProtec___Protection(eAPIProtec_Release, R7ZZ_MUTEX_SERVER, hServerG_Mutex, 0);
  if (!bOk) _APIODebug_OutputString("r7zzServerG", "info block does not name this process");
  return bOk;
}

void r7zzServerG_Leave() {
  if (!handleHeld(hServerG_Mutex)) return;
  const bool bTaken = _APIProtec___Protection(eAPIProtec_Wait, R7ZZ_MUTEX_SERVER, hServerG_Mutex,
                                              R7ZZ_TMO_MUTEX_WAIT_MS) == hServerG_Mutex;
  if (!bTaken && pMyServerGShr != nullptr) r7zzSrvInfo_ActiveSet(pMyServerGShr, false);
  pMyServerGShr = nullptr;
  if (pServerGShrMem != nullptr) _APIShrMem_________Free(pServerGShrMem);
  pServerGShrMem = nullptr;
  pMyServerComGShr = nullptr;
  if (pServerGShrCom != nullptr) _APIShrMem_________Free(pServerGShrCom);
  pServerGShrCom = nullptr;
  if (bTaken) _APIProtec___Protection(eAPIProtec_Release, R7ZZ_MUTEX_SERVER, hServerG_Mutex, 0);
  _APIProtec___Protection(eAPIProtec_Close, R7ZZ_MUTEX_SERVER, hServerG_Mutex, 0);
  hServerG_Mutex = API_INVALID_HANDLE;
}

bool r7zzServerG_EnterClientCommands() {
  if (!r7zzSrvCli_MutexCreate()) return false;
  if (pMyServerComGShr != nullptr && r7zzSrvCli_LockShare()) {
    R7ZZSrvCliCommS& blk = pMyServerComGShr->sBlk;
    blk.uPutIdx = 0;
    blk.uGetIdx = 0;
    std::memset(pMyServerComGShr->bfRaw + R7ZZ_SRVCLI_CLEAR_FROM, 0, R7ZZ_SRVCLI_CLEAR_BYTES);
    // Outcomes a server before this one left are nobody's now.
    std::memset(blk.sOutcome, 0, sizeof blk.sOutcome);
    r7zzSrvCli_ReleaseShare();
  }
  return true;
}

void r7zzServerG_LeaveClientCommands() { r7zzSrvCli_MutexDelete(); }

bool r7zzServerG_TimerThreadEnter(std::uint32_t uPeriod, std::uint32_t uTick) {
  r7zzServerG_EnterClientCommands();
  uZRQTime_TIMER_INTERVAL.store(uPeriod);
  if (!ZRQTimerThread___Create()) return false;
  ZRQTimerThread_RegisTic(r7zzServerG_Timer);
  ZRQTimerThread_RegisTim(uTick >= uPeriod ? uTick - uPeriod : 0u);
  ZRQTimerThread___Resume();
  return true;
}

void r7zzServerG_TimerThreadLeave() {
  ZRQTimerThread__Destroy(false);
  r7zzServerG_LeaveClientCommands();
}

void r7zzServerG_ErrEnter() {
  R7ZZServerInfoS* p = pMyServerGShr;
  if (p == nullptr) return;
  _APIThread__PostMessage(p->uClientTid, eAPIMsg_StartFail, 0);
  p->uClientTid = 0;
  p->uServerTid = 0;
  p->uServerPid = 0;
}

void r7zzServerG_Timer() {
  R7ZZSrvCliCommU* pComm = pMyServerComGShr;
  if (pComm != nullptr) r7zzServerG_TimerBody(pComm);
}

int r7zzServerG_Run() {
  struct sigaction sa {};
  sa.sa_handler = onTermSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);  // a device peer that goes away must not end the server

  r7zzServerG_WatchdogExitSet(watchdogExit);
  r7zzServerG_Enable();
  // The first tick may look at the alive stamp before the main thread gets
  // on again: it holds the start time from before the message thread runs.
  r7zzServerG_AliveSet(_APITStamp_TimeTr_msGet());
  bool bStarted = r7zzServerG_Enter();
  if (bStarted && !r7zzServerG_MsgThreadEnter()) {
    r7zzServerG_ErrEnter();  // the waiting client learns of it at once
    bStarted = false;
  }
  if (!bStarted) {
    r7zzServerG_Disable();
  } else {
    r7zzServerG_AliveSet(_APITStamp_TimeTr_msGet());
    // Until the message thread reports ready; once ready, the server runs
    // until it is stopped (a stop right after the start ends it at once).
    pollWhile(R7ZZ_TMO_SERVER_READY_WAIT_MS, [] { return !r7zzServerG_IsIdle() && r7zzServerG_IsEnabled(); });
    if (!r7zzServerG_IsIdle()) r7zzServerG_Disable();
    while (r7zzServerG_IsEnabled()) _APIThread_Thread_Sleep(R7ZZ_TIM_SERVER_MAIN_POLL_MS);
  }
  // A start that failed still waits a while for a ready flag, as a client
  // may be about to give up on it.
  pollWhile(R7ZZ_TMO_SERVER_READY_WAIT_MS, [] { return !r7zzServerG_IsIdle(); });
  r7zzServerG_MsgThreadLeave();
  r7zzServerG_Leave();
  return 0;
}

// Server client interface: start and stop of the server, and the state the
// rest of the interface works on.
#include "r7zzserveri.h"

#include <cstring>

#include "apiodebug.h"
#include "apiprotec.h"
#include "apishrmem.h"
#include "apithread.h"
#include "apitstamp.h"
#include "r7zzleftovers.h"
#include "r7zzserveri_impl.h"
#include "r7zztiming.h"

namespace srvi {

StateS& state() {
  static StateS s;
  return s;
}

bool serverLost(bool bNow) {
  StateS& s = state();
  if (s.pComm == nullptr || s.sServer.uPid == 0) return false;
  if (s.bLost) return true;
  if (!bNow && _APITStamp_TimeEl_msGet(s.uLastCheck) < R7ZZ_TIM_CLIENT_SERVER_CHECK_MS) return false;
  s.uLastCheck = _APITStamp_TimeTr_msGet();
  if (r7zzPeer_Alive(s.sServer)) return false;
  s.bLost = true;
  _APIODebug_OutputString("r7zzServerI", "server process gone, pid", s.sServer.uPid);
  // Every reader of the block sees the connection as lost, as when the
  // server ends by its watchdog.
  if (r7zzSrvCli_LockShare()) {
    s.pComm->sBlk.sImage.uAlarms = kAlarmLinkLost;
    r7zzSrvCli_ReleaseShare();
  }
  return true;
}

}  // namespace srvi

using srvi::state;
using srvi::StateS;

namespace {

// Thread messages of the handshakes that an earlier handshake left in this
// thread's queue (a 0xC004 nobody waited for, an answer that came late).
void drainHandshakeMessages() {
  while (_APIThreadReceivMessage(eAPIMsg_Ready, eAPIMsg_Ack, nullptr, nullptr, 0, 1) != 0) {
  }
}

void detachAll() {
  StateS& s = state();
  // The link the server had open: its device record is removed below when
  // the server ended without closing it (killed) and nobody else uses it.
  // (The stop has let go of the comm lock already; the name is only a
  // hint: a record some live process uses stays whatever it names.)
  R7ZZProt_LnkDescrS sLink{};
  if (s.pComm != nullptr) {
    const bool bLocked = r7zzSrvCli_LockShare();
    std::memcpy(&sLink, &s.pComm->sBlk.sLnkDescr, sizeof sLink);
    if (bLocked) r7zzSrvCli_ReleaseShare();
  }
  r7zzSrvCli_MutexDelete();
  s.pInfo = nullptr;
  if (s.pInfoView != nullptr) _APIShrMem_________Free(s.pInfoView);
  s.pInfoView = nullptr;
  s.pComm = nullptr;
  if (s.pCommView != nullptr) _APIShrMem_________Free(s.pCommView);
  s.pCommView = nullptr;
  // A server that was killed left its objects behind; this client may be
  // the last of the session to end.
  r7zzSrvCli_SweepLeftovers(&sLink, false);
}

// Lets go of the server process record: the process itself is left running.
void forgetProcess() {
  StateS& s = state();
  if (s.sProc.hThread != API_NULL_HANDLE) _APIThread__CloseHandle(s.sProc.hThread);
  if (s.sProc.hProcess != API_NULL_HANDLE) _APIThread__CloseHandle(s.sProc.hProcess);
  s.sProc = _APIThread_ProcessS{API_NULL_HANDLE, 0, API_NULL_HANDLE, 0};
}

void forgetServer() {
  StateS& s = state();
  forgetProcess();
  s.sServer = R7ZZPeerIdS{0, 0};
  s.uServerTid = 0;
  s.bLost = false;
}

// Ends the server this process uses: the one it created by its record, any
// other only when it still is the same process and runs the server program.
void endServer() {
  StateS& s = state();
  _APIODebug_OutputString("r7zzServerI", "ending server, pid", s.sServer.uPid);
  if (s.sProc.hProcess != API_NULL_HANDLE) {
    _APIThreadProcessDelete(&s.sProc);
    s.sProc = _APIThread_ProcessS{API_NULL_HANDLE, 0, API_NULL_HANDLE, 0};
  } else {
    r7zzPeer_EndServer(s.sServer);
  }
}

// Waits up to uMs for the server process to end; true when it has.
bool waitServerEnd(std::uint32_t uMs) {
  StateS& s = state();
  if (s.sProc.hProcess != API_NULL_HANDLE) return _APIThreadProcess_WaEnd(&s.sProc, uMs, nullptr);
  const std::uint32_t uStart = _APITStamp_TimeTr_msGet();
  while (r7zzPeer_Alive(s.sServer)) {
    if (_APITStamp_TimeEl_msGet(uStart) > uMs) return false;
    _APIThread_Thread_Sleep(R7ZZ_TIM_SERVER_EXIT_POLL_MS);
  }
  return true;
}

// The info block names a server that runs and serves: the active flag, a
// live process of the server program (not this process) at +4, and its
// message thread at +12. A flag left by a server that died, or by one that
// has stopped serving, does not count.
bool serverServing(const R7ZZServerInfoS* p, R7ZZPeerIdS* psId) {
  *psId = R7ZZPeerIdS{0, 0};
  if (!r7zzSrvInfo_ActiveGet(p)) return false;
  const std::uint32_t uPid = p->uServerPid;
  const std::uint32_t uTid = p->uServerTid;
  if (uPid == _APIThreadProcess_IdGet()) return false;
  if (!r7zzPeer_Identify(uPid, psId)) return false;
  if (!r7zzPeer_IsServerProgram(uPid) || !r7zzPeer_ThreadOf(uPid, uTid)) {
    *psId = R7ZZPeerIdS{0, 0};
    return false;
  }
  return true;
}

// Creates the server process suspended, writes the info block, resumes it
// and waits (bounded) for its ready message. True when the server is ready.
bool startServerProcess(std::uint32_t uPeriod, std::uint32_t uTick) {
  (void)uPeriod;
  (void)uTick;
  StateS& s = state();
  R7ZZServerInfoS* p = s.pInfo;
  _APIThread_ProcessS sProc{};
  if (!_APIThreadProcessCreate(R7ZZ_SERVER_PROGRAM, nullptr, false, true, &sProc)) {
    _APIODebug_OutputString("r7zzServerI", "server program not started");
    return false;
  }
  // The waiting thread's endpoint exists before its id is published.
  const std::uint32_t uOwnTid = _APIThread_Thread_IdGet();
  drainHandshakeMessages();
  p->uServerPid = sProc.uProcessId;
  p->uServerTid = 0;  // a stale id must not stand for the new server's thread
  p->uClientTid = uOwnTid;
  p->uClientCount = 1;
  r7zzSrvInfo_ActiveSet(p, true);

  bool bReady = false;
  if (_APIThreadProcess_Start(R7ZZ_SERVER_PROGRAM, nullptr, false, true, &sProc)) {
    const std::uint32_t uStart = _APITStamp_TimeTr_msGet();
    for (;;) {
      std::uint32_t uSender = 0;
      const std::uint32_t uCode = _APIThreadReceivMessage(eAPIMsg_Ready, eAPIMsg_StartFail, &uSender, nullptr, 0,
                                                          R7ZZ_TIM_HANDSHAKE_SLICE_MS);
      if (uCode != 0) {
        // Only the new server's own thread speaks for it.
        if (uSender != 0 && (uSender == p->uServerTid || r7zzPeer_ThreadOf(sProc.uProcessId, uSender))) {
          bReady = uCode == eAPIMsg_Ready;
          break;
        }
        continue;
      }
      if (_APIThreadProcess_WaEnd(&sProc, 0, nullptr)) {
        _APIODebug_OutputString("r7zzServerI", "server ended during its start");
        break;
      }
      if (_APITStamp_TimeEl_msGet(uStart) > R7ZZ_TMO_SERVER_START_HANDSHAKE_MS) {
        _APIODebug_OutputString("r7zzServerI", "server start not answered, ms", R7ZZ_TMO_SERVER_START_HANDSHAKE_MS);
        break;
      }
    }
  }
  if (!bReady) {
    _APIThreadProcessDelete(&sProc);  // ends it when it still runs
    // What this start wrote must not stand for a server.
    if (p->uServerPid == sProc.uProcessId || p->uServerPid == 0) {
      r7zzSrvInfo_ActiveSet(p, false);
      p->uServerPid = 0;
      p->uServerTid = 0;
      p->uClientTid = 0;
      p->uClientCount = 0;
    }
    return false;
  }
  r7zzPeer_Identify(sProc.uProcessId, &s.sServer);
  s.uServerTid = p->uServerTid;
  _APIThread__CloseHandle(sProc.hThread);
  sProc.hThread = API_NULL_HANDLE;
  sProc.uThreadId = 0;
  s.sProc = sProc;
  return true;
}

}  // namespace

bool r7zzServerI_Protect(bool bEnter) {
  StateS& s = state();
  if (!bEnter) {
    if (s.hProtect != API_INVALID_HANDLE && s.hProtect != API_NULL_HANDLE) {
      _APIProtec___Protection(eAPIProtec_Release, R7ZZ_MUTEX_SERVER_ATOM, s.hProtect, 0);
      _APIProtec___Protection(eAPIProtec_Close, R7ZZ_MUTEX_SERVER_ATOM, s.hProtect, 0);
    }
    s.hProtect = API_INVALID_HANDLE;
    return true;
  }
  const APIHandleT h = _APIProtec___Protection(eAPIProtec_Create, R7ZZ_MUTEX_SERVER_ATOM, API_NULL_HANDLE,
                                               R7ZZ_TMO_START_GUARD_WAIT_MS);
  if (h == API_NULL_HANDLE || h == API_INVALID_HANDLE) return false;
  if (_APIProtec___Protection(eAPIProtec_Wait, R7ZZ_MUTEX_SERVER_ATOM, h, R7ZZ_TMO_START_GUARD_WAIT_MS) != h) {
    _APIProtec___Protection(eAPIProtec_Close, R7ZZ_MUTEX_SERVER_ATOM, h, 0);
    return false;
  }
  s.hProtect = h;
  return true;
}

std::uint32_t r7zzServerI_Init() { return R7ZZSRVI_OK; }

std::uint32_t r7zzServerI_Start(std::uint32_t uPeriod, std::uint32_t uTick) {
  StateS& s = state();
  if (!r7zzServerI_Protect(true)) return R7ZZSRVI_GUARD;
  std::uint32_t uResult = R7ZZSRVI_OK;

  // A server that ended under this process's use (killed, crashed) is left
  // behind: the share of it is given up so that a new server can start.
  if (s.uLocalCount != 0 && srvi::serverLost(true)) {
    if (s.pInfo != nullptr && s.pInfo->uClientCount > 0) --s.pInfo->uClientCount;
    detachAll();
    forgetServer();
    s.uLocalCount = 0;
  }

  if (s.uLocalCount != 0) {
    ++s.uLocalCount;
    r7zzServerI_Protect(false);
    return uResult;
  }

  bool bFailed = false;
  if (s.pInfoView == nullptr) {
    s.pInfoView = _APIShrMem________Alloc(R7ZZ_SRVINFO_SIZE, R7ZZ_SHM_SERVER_INFO);
    s.pInfo = static_cast<R7ZZServerInfoS*>(_APIShrMem______UserGet(s.pInfoView));
    if (s.pInfo != nullptr && _APIShrMem_______InfGet(s.pInfoView) == 1) {
      r7zzSrvInfo_ActiveSet(s.pInfo, false);
      s.pInfo->uServerPid = 0;
      s.pInfo->uRes8 = 0;
      s.pInfo->uServerTid = 0;
      s.pInfo->uClientTid = 0;
      s.pInfo->uClientCount = 0;  // nobody else is attached: nobody else is counted
      s.pInfo->uMMPeriod = uPeriod;
      s.pInfo->uTickPeriod = uTick;
    }
  }
  if (s.pCommView == nullptr) {
    s.pCommView = _APIShrMem________Alloc(R7ZZ_SRVCLI_COMM_SHM_SIZE, R7ZZ_SHM_SERVER_COMM);
    s.pComm = static_cast<R7ZZSrvCliCommU*>(_APIShrMem______UserGet(s.pCommView));
  }
  if (s.pInfo != nullptr) {
    R7ZZPeerIdS sId{};
    if (serverServing(s.pInfo, &sId)) {
      ++s.pInfo->uClientCount;
      s.sServer = sId;
      s.uServerTid = s.pInfo->uServerTid;
      s.bLost = false;
    } else {
      if (r7zzSrvInfo_ActiveGet(s.pInfo))
        _APIODebug_OutputString("r7zzServerI", "active flag without a serving server, pid", s.pInfo->uServerPid);
      bFailed = !startServerProcess(uPeriod, uTick);
    }
  }
  if (!bFailed) {
    if (r7zzSrvCli_MutexCreate()) {
      ++s.uLocalCount;
      s.uLastPost = _APITStamp_TimeTr_msGet();
      s.uLastCheck = s.uLastPost;
    } else {
      // Not usable without the block's mutex: give the share up again.
      _APIODebug_OutputString("r7zzServerI", "comm-block mutex not created");
      if (s.pInfo != nullptr && s.sServer.uPid != 0) {
        if (s.pInfo->uClientCount > 0) --s.pInfo->uClientCount;
        if (s.pInfo->uClientCount == 0) _APIThread__PostMessage(s.pInfo->uServerTid, eAPIMsg_StopReq, 0);
      }
      bFailed = true;
    }
  }
  if (bFailed) {
    detachAll();
    forgetServer();
    uResult = R7ZZSRVI_NOT_STARTED;
  }
  r7zzServerI_Protect(false);
  return uResult;
}

std::uint32_t r7zzServerI_Stop(bool bForce, bool bWait) {
  StateS& s = state();
  if (bForce && s.uLocalCount != 0) s.uLocalCount = 1;
  if (!r7zzServerI_Protect(true)) return R7ZZSRVI_GUARD;
  std::uint32_t uResult = R7ZZSRVI_OK;
  if (s.uLocalCount > 1) {
    --s.uLocalCount;
  } else if (s.uLocalCount == 1) {
    r7zzSrvCli_MutexDelete();
    R7ZZServerInfoS* p = s.pInfo;
    if (p != nullptr) {
      // Client processes that still use the server: the count can never be
      // more than those attached and alive (a client that was killed never
      // lowered it).
      const std::uint32_t uExclude[2] = {_APIThreadProcess_IdGet(), p->uServerPid};
      const unsigned uOthers = r7zzPeer_Attached(s.pInfoView, uExclude, 2, nullptr);
      std::uint32_t uCount = p->uClientCount > 0 ? p->uClientCount - 1 : 0;
      if (uCount > uOthers) uCount = uOthers;
      p->uClientCount = uCount;
      const bool bLost = srvi::serverLost(true);
      const std::uint32_t uTid = p->uServerTid;
      drainHandshakeMessages();
      if (!bLost && uTid != 0 && _APIThread__PostMessage(uTid, eAPIMsg_StopReq, 0) && bWait) {
        std::uint32_t uCode = 0;
        const std::uint32_t uStart = _APITStamp_TimeTr_msGet();
        while (uCode == 0 && _APITStamp_TimeEl_msGet(uStart) <= R7ZZ_TMO_SERVER_STOP_HANDSHAKE_MS) {
          uCode = _APIThreadReceivMessage(eAPIMsg_Ack, eAPIMsg_Ack, nullptr, nullptr, uTid,
                                          R7ZZ_TIM_HANDSHAKE_SLICE_MS);
          if (uCode == 0 && s.sServer.uPid != 0 && !r7zzPeer_Alive(s.sServer)) break;
        }
        if (uCode != eAPIMsg_Ack) {
          uResult = R7ZZSRVI_STOP_NO_ACK;
          _APIODebug_OutputString("r7zzServerI", "stop not acknowledged, clients left", uCount);
          if (uCount == 0 && s.sServer.uPid != 0) {
            // Nobody else uses it, and it does not stop by itself.
            endServer();
            if (p->uServerPid == s.sServer.uPid) {
              r7zzSrvInfo_ActiveSet(p, false);
              p->uServerPid = 0;
              p->uServerTid = 0;
              p->uClientTid = 0;
            }
          }
        } else if (uCount == 0 && s.sServer.uPid != 0 && !waitServerEnd(R7ZZ_TMO_SERVER_EXIT_WAIT_MS)) {
          endServer();
        }
      }
      if (bLost && bWait) {
        // A killed server is seen gone once its main thread has ended, but
        // its other threads may still be ending and, until it is reaped, its
        // process entry is still there. A sweep meanwhile takes what the
        // server held (its message endpoints, the device record, the mutexes)
        // for still in use and leaves it for good, so the end of a server
        // that this process started is waited for first.
        waitServerEnd(R7ZZ_TMO_SERVER_EXIT_WAIT_MS);
      }
    }
    detachAll();
    forgetServer();
    s.uLocalCount = 0;
  }
  r7zzServerI_Protect(false);
  return uResult;
}

R7ZZSrvCliCommU* r7zzServerI_CommBlockGet() { return state().pComm; }
R7ZZServerInfoS* r7zzServerI_InfoBlockGet() { return state().pInfo; }
std::uint32_t r7zzServerI_LocalCountGet() { return state().uLocalCount; }
std::uint32_t r7zzServerI_ServerPidGet() { return state().sServer.uPid; }
bool r7zzServerI_IsServerLost() { return srvi::serverLost(true); }

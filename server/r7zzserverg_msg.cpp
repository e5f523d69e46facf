// The server's message thread: starts the timer, tells the waiting client
// that the server is ready, and serves the clients' stop requests.
//
// Thread messages reach this thread only from processes of the same user
// (the message layer checks the sender's credentials). A stop request counts
// only when it comes from a client: a thread of a process that has the info
// memory attached (or had it when last looked at, since a client may detach
// right after posting its request without waiting for the answer).
#include <cstring>
#include <mutex>

#include "apiodebug.h"
#include "apitstamp.h"
#include "r7zzprotlink.h"
#include "r7zzserverg.h"
#include "r7zzserveri_peer.h"
#include "r7zztiming.h"
#include "zrqtimerthread.h"

namespace {

struct Noted {
  std::uint32_t uPid;
  std::uint32_t uTid;
};

// Clients seen attached, oldest replaced first.
constexpr unsigned kNotedMax = 64u;
std::mutex g_notedLock;
Noted g_noted[kNotedMax];
unsigned g_notedNext = 0;

void noteLocked(std::uint32_t uPid, std::uint32_t uTid) {
  for (const Noted& n : g_noted)
    if (n.uPid == uPid && n.uTid == uTid) return;
  g_noted[g_notedNext] = Noted{uPid, uTid};
  g_notedNext = (g_notedNext + 1u) % kNotedMax;
}

std::uint32_t msgThreadBody(void*) {
  R7ZZServerInfoS* p = pMyServerGShr;
  if (p == nullptr) return 0;
  const std::uint32_t uPeriod = p->uMMPeriod;
  const std::uint32_t uTotal = p->uTickPeriod;

  if (!r7zzServerG_EnterClientCommands()) _APIODebug_OutputString("r7zzServerG", "comm-block mutex not created");
  uZRQTime_TIMER_INTERVAL.store(uPeriod);
  ZRQTimerThread___Create();
  ZRQTimerThread_RegisTic(r7zzServerG_Timer);
  ZRQTimerThread_RegisTim(uTotal >= uPeriod ? uTotal - uPeriod : 0u);
  ZRQTimerThread___Resume();

  p->uServerTid = _APIThread_Thread_IdGet();
  r7zzServerG_ClientsNote();
  _APIThread__PostMessage(p->uClientTid, eAPIMsg_Ready, 0);
  Server_State.store(1);

  std::uint32_t uSender = 0;
  bool bStopRequested = false;
  while (r7zzServerG_IsEnabled()) {
    std::uint32_t uFrom = 0;
    const std::uint32_t uCode =
        _APIThreadReceivMessage(0, 0, &uFrom, nullptr, 0, R7ZZ_TIM_SERVER_MSG_SLICE_MS);
    r7zzServerG_ClientsNote();
    if (uCode != eAPIMsg_StopReq) continue;
    if (!r7zzServerG_IsClientThread(uFrom)) {
      _APIODebug_OutputString("r7zzServerG", "stop request from a thread of no client ignored", uFrom);
      continue;
    }
    if (p->uClientCount != 0) {
      _APIThread__PostMessage(uFrom, eAPIMsg_Ack, 0);
      continue;
    }
    uSender = uFrom;
    bStopRequested = true;
    break;
  }

  if (bStopRequested) _APIThread__PostMessage(uSender, eAPIMsg_Stopping, 0);
  r7zzServerG_Disable();
  // No tick may touch the comm block once the last client has its answer:
  // a server started next may already use it.
  ZRQTimerThread__Destroy(false);
  r7zzProt_LinkReset();
  while (_APIThreadReceivMessage(0, 0, nullptr, nullptr, 0, 1) != 0) {
  }
  p->uClientTid = 0;
  p->uServerTid = 0;
  p->uServerPid = 0;
  r7zzSrvInfo_ActiveSet(p, false);
  if (bStopRequested) _APIThread__PostMessage(uSender, eAPIMsg_Ack, 0);
  r7zzServerG_LeaveClientCommands();
  return 0;
}

}  // namespace

bool r7zzServerG_MsgThreadEnter() {
  if (!_APIThread_ThreadCreate(msgThreadBody, &sInfo_MsgProcThread, nullptr)) return false;
  _APIThread_ThreadResume(msgThreadBody, &sInfo_MsgProcThread);
  return true;
}

void r7zzServerG_MsgThreadLeave() {
  if (_APIThread_Thread_WaEnd(&sInfo_MsgProcThread, R7ZZ_TMO_MSG_THREAD_END_MS) != 0)
    _APIODebug_OutputString("r7zzServerG", "message thread did not end in time");
  _APIThread_ThreadDelete(&sInfo_MsgProcThread, 0);
}

void r7zzServerG_ClientsNote() {
  _APIShrMemAllocatedS* pView = pServerGShrMem;
  if (pView == nullptr) return;
  _APIShrMemHandleInfS e[API_SHRMEM_ENTRIES];
  std::memcpy(e, pView->sEntry, sizeof(e));
  const std::uint32_t uOwn = _APIThreadProcess_IdGet();
  std::lock_guard<std::mutex> lock(g_notedLock);
  for (const auto& entry : e)
    if (entry.uProcessId != 0 && entry.uProcessId != uOwn) noteLocked(entry.uProcessId, entry.uThreadId);
}

bool r7zzServerG_IsClientThread(std::uint32_t uTid) {
  if (uTid == 0) return false;
  const std::uint32_t uOwn = _APIThreadProcess_IdGet();
  const std::uint32_t uProc = r7zzPeer_ThreadProcess(uTid);
  if (uProc == uOwn) return false;
  r7zzServerG_ClientsNote();
  std::lock_guard<std::mutex> lock(g_notedLock);
  for (const Noted& n : g_noted) {
    if (n.uPid == 0 || n.uPid == uOwn) continue;
    if (n.uTid == uTid || (uProc != 0 && n.uPid == uProc)) return true;
  }
  return false;
}

void r7zzServerG_ClientsReset() {
  std::lock_guard<std::mutex> lock(g_notedLock);
  for (Noted& n : g_noted) n = Noted{0, 0};
  g_notedNext = 0;
}

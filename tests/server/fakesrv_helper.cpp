// A misbehaving server for the server tests. Copied into a folder of its own
// under the name "t4kvrserver", it is what a client started from that folder
// runs. T4KVR_FAKESRV chooses how it misbehaves:
//   crash   aborts at once
//   silent  never answers anything
//   mute    answers the start handshake (ready), then ignores every message
//   fail    answers the start handshake with "start failed", then waits
//   slow    answers the start handshake, then takes the records of the
//           command ring slowly: up to 8 at a time, the next ones no sooner
//           than T4KVR_FAKESRV_TICK_MS later (250 by default: longer than a
//           put waits for room in the ring), as a server that the machine
//           holds up between its ticks; it writes each record taken as one
//           line "code a1 a2 a3 a4" to the file T4KVR_FAKESRV_LOG, and
//           answers the stop handshake as the real server does
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "apishrmem.h"
#include "apithread.h"
#include "apitstamp.h"
#include "r7zzserveri_info.h"
#include "r7zzsrvcli.h"

namespace {

std::uint32_t g_code = 0;
_APIShrMemAllocatedS* g_infoView = nullptr;

std::uint32_t answerThread(void* p) {
  auto* info = static_cast<R7ZZServerInfoS*>(p);
  info->uServerTid = _APIThread_Thread_IdGet();
  _APIThread__PostMessage(info->uClientTid, g_code, 0);
  for (;;) _APIThreadReceivMessage(0, 0, nullptr, nullptr, 0, 1000);  // takes messages, answers none
  return 0;
}

// Records taken at a time, as the real server's tick takes them.
constexpr unsigned kTakesPerTick = 8;

std::uint32_t slowThread(void* p) {
  auto* info = static_cast<R7ZZServerInfoS*>(p);
  const char* tickText = std::getenv("T4KVR_FAKESRV_TICK_MS");
  const std::uint32_t uTick = tickText != nullptr ? static_cast<std::uint32_t>(std::atoi(tickText)) : 250u;
  const char* logPath = std::getenv("T4KVR_FAKESRV_LOG");
  FILE* log = logPath != nullptr ? std::fopen(logPath, "a") : nullptr;
  _APIShrMemAllocatedS* commView = _APIShrMem________Alloc(R7ZZ_SRVCLI_COMM_SHM_SIZE, R7ZZ_SHM_SERVER_COMM);
  auto* comm = static_cast<R7ZZSrvCliCommU*>(_APIShrMem______UserGet(commView));
  const bool ready = comm != nullptr && log != nullptr && r7zzSrvCli_MutexCreate();
  info->uServerTid = _APIThread_Thread_IdGet();
  _APIThread__PostMessage(info->uClientTid, ready ? eAPIMsg_Ready : eAPIMsg_StartFail, 0);
  if (!ready) {
    for (;;) pause();
  }

  std::uint32_t uLastTick = _APITStamp_TimeTr_msGet();
  std::uint32_t uStopFrom = 0;
  for (;;) {
    std::uint32_t uFrom = 0;
    const std::uint32_t uCode = _APIThreadReceivMessage(0, 0, &uFrom, nullptr, 0, uTick);
    if (uCode == eAPIMsg_StopReq) {
      if (info->uClientCount != 0) {
        _APIThread__PostMessage(uFrom, eAPIMsg_Ack, 0);
      } else {
        uStopFrom = uFrom;
        break;
      }
    }
    if (_APITStamp_TimeEl_msGet(uLastTick) < uTick) continue;
    uLastTick = _APITStamp_TimeTr_msGet();
    R7ZZCliToSrvCmdS c{};
    for (unsigned i = 0; i < kTakesPerTick && r7zzSrvCli_GetCommand(comm, &c); ++i)
      std::fprintf(log, "%u %d %d %d %d\n", c.uCmnd, c.iArg1, c.iArg2, c.iArg3, c.iArg4);
    std::fflush(log);
  }

  _APIThread__PostMessage(uStopFrom, eAPIMsg_Stopping, 0);
  std::fclose(log);
  info->uClientTid = 0;
  info->uServerTid = 0;
  info->uServerPid = 0;
  r7zzSrvInfo_ActiveSet(info, false);
  r7zzSrvCli_MutexDelete();
  _APIShrMem______Abandon(commView);
  _APIShrMem______Abandon(g_infoView);
  _APIThread__PostMessage(uStopFrom, eAPIMsg_Ack, 0);
  _APIThread_____MsgSweep(true);
  _exit(0);
}

}  // namespace

int main() {
  const char* mode = std::getenv("T4KVR_FAKESRV");
  const std::string m = mode != nullptr ? mode : "silent";
  if (m == "crash") std::abort();
  if (m == "mute" || m == "fail" || m == "slow") {
    g_infoView = _APIShrMem________Alloc(R7ZZ_SRVINFO_SIZE, R7ZZ_SHM_SERVER_INFO);
    auto* info = static_cast<R7ZZServerInfoS*>(_APIShrMem______UserGet(g_infoView));
    if (info == nullptr) return 2;
    g_code = m == "fail" ? eAPIMsg_StartFail : eAPIMsg_Ready;
    _APIThread__ThreadS t{};
    _APIThreadFuncT body = m == "slow" ? slowThread : answerThread;
    _APIThread_ThreadCreate(body, &t, info);
    _APIThread_ThreadResume(body, &t);
  }
  for (;;) pause();
}

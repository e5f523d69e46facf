// A misbehaving server for the server tests. Copied into a folder of its own
// under the name "t4kvrserver", it is what a client started from that folder
// runs. T4KVR_FAKESRV chooses how it misbehaves:
//   crash   aborts at once
//   silent  never answers anything
//   mute    answers the start handshake (ready), then ignores every message
//   fail    answers the start handshake with "start failed", then waits
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "apishrmem.h"
#include "apithread.h"
#include "r7zzserveri_info.h"

namespace {

std::uint32_t g_code = 0;

std::uint32_t answerThread(void* p) {
  auto* info = static_cast<R7ZZServerInfoS*>(p);
  info->uServerTid = _APIThread_Thread_IdGet();
  _APIThread__PostMessage(info->uClientTid, g_code, 0);
  for (;;) _APIThreadReceivMessage(0, 0, nullptr, nullptr, 0, 1000);  // takes messages, answers none
  return 0;
}

}  // namespace

int main() {
  const char* mode = std::getenv("T4KVR_FAKESRV");
  const std::string m = mode != nullptr ? mode : "silent";
  if (m == "crash") std::abort();
  if (m == "mute" || m == "fail") {
    _APIShrMemAllocatedS* v = _APIShrMem________Alloc(R7ZZ_SRVINFO_SIZE, R7ZZ_SHM_SERVER_INFO);
    auto* info = static_cast<R7ZZServerInfoS*>(_APIShrMem______UserGet(v));
    if (info == nullptr) return 2;
    g_code = m == "mute" ? eAPIMsg_Ready : eAPIMsg_StartFail;
    _APIThread__ThreadS t{};
    _APIThread_ThreadCreate(answerThread, &t, info);
    _APIThread_ThreadResume(answerThread, &t);
  }
  for (;;) pause();
}

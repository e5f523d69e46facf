#pragma once
// Internal to the server client interface (r7zzserveri*.cpp): its
// process-wide state and the helpers its parts share.
#include <cstdint>

#include "apishrmem.h"
#include "apithread.h"
#include "r7zzserveri.h"
#include "r7zzserveri_peer.h"

namespace srvi {

struct StateS {
  _APIShrMemAllocatedS* pInfoView = nullptr;
  R7ZZServerInfoS* pInfo = nullptr;
  _APIShrMemAllocatedS* pCommView = nullptr;
  R7ZZSrvCliCommU* pComm = nullptr;
  std::uint32_t uLocalCount = 0;
  APIHandleT hProtect = API_INVALID_HANDLE;
  // The server this process started or joined, and its message thread.
  R7ZZPeerIdS sServer{0, 0};
  std::uint32_t uServerTid = 0;
  // The server process this process created (process handle kept until the
  // stop, so that one that does not end can be ended).
  _APIThread_ProcessS sProc{API_NULL_HANDLE, 0, API_NULL_HANDLE, 0};
  // Liveness of the server: when it was last looked at, and whether it was
  // found gone.
  std::uint32_t uLastCheck = 0;
  bool bLost = false;
  // Tick of this process's last post into the ring.
  std::uint32_t uLastPost = 0;
};

StateS& state();

// True when the server this process uses has ended without a stop; looks at
// the process at most every R7ZZ_TIM_CLIENT_SERVER_CHECK_MS (bNow: at once).
// When it finds it gone, it writes the lost-connection alarm into the comm
// block, once.
bool serverLost(bool bNow = false);

// Puts one record (plain, or with its completion ticket when puTicket is
// given); notes the time for the keep-alive. False when not put.
bool post(const R7ZZCliToSrvCmdS& sCmd, std::uint32_t* puTicket = nullptr);

// True when this process uses a server whose process still runs.
bool serverAlive();

// Puts one record as post does; while the ring stays full and the server
// lives, posts it again as long as another whole wait for room
// (R7ZZ_TMO_RING_PUT_RETRY_MS) ends within uTimeOutMs of uStart. False when
// not put: no server, a server gone, or the time-out reached.
bool postWithin(const R7ZZCliToSrvCmdS& sCmd, std::uint32_t* puTicket, std::uint32_t uStart,
                std::uint32_t uTimeOutMs);

// Posts command 0 when the last post is R7ZZ_TIM_CLIENT_KEEPALIVE_MS ago.
void keepAliveIfDue();

// Value of the alarm word that says the connection is lost.
inline constexpr std::uint32_t kAlarmLinkLost = 0x0FFFFFFFu;

}  // namespace srvi

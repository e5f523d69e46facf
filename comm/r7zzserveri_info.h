#pragma once
// The server info block: the 64-byte user area of the named shared memory
// "R7KTShrMemServerInfo", through which a client and t4kvrserver bind to
// each other. Both programs map it, so every offset is fixed; the
// static_asserts below hold the layout on 32- and 64-bit builds.
//
// Handshake (thread messages, apithread.h):
//   start  client writes +4 server pid, +16 its own thread id, +20 client
//          count 1 and the active flag at +0, resumes the server, waits for
//          0xC001 (ready) or 0xC002 (failed) from the server;
//          the server's message thread writes its id at +12 and posts 0xC001.
//   stop   client lowers +20 and posts 0xC003 to the thread at +12; the
//          server answers 0xC005 while clients remain, and 0xC004 then 0xC005
//          when the count is 0; it clears +0, +4, +12, +16 and ends.
#include <cstddef>
#include <cstdint>

// Names of the shared memories and named mutexes (before the IPC prefix).
inline constexpr const char* R7ZZ_SHM_SERVER_INFO = "R7KTShrMemServerInfo";
inline constexpr const char* R7ZZ_SHM_SERVER_COMM = "R7KTShrMemServerComm";
// Guards the server's attach and detach of the two memories.
inline constexpr const char* R7ZZ_MUTEX_SERVER = "R7KTProtectionServer";
// Serialises the clients' start and stop among the processes of the machine.
inline constexpr const char* R7ZZ_MUTEX_SERVER_ATOM = "R7KTServerProtectionAtom";

// The server program, started from the client program's own folder.
inline constexpr const char* R7ZZ_SERVER_PROGRAM = "t4kvrserver";

inline constexpr std::uint32_t R7ZZ_SRVINFO_SIZE = 64u;

struct R7ZZServerInfoS {
  std::uint32_t uActive;        // +0: first byte non-zero while a server is active
  std::uint32_t uServerPid;     // +4: process id of the server
  std::uint32_t uRes8;          // +8: not used
  std::uint32_t uServerTid;     // +12: thread id of the server's message thread
  std::uint32_t uClientTid;     // +16: thread id of the client waiting for the start handshake
  std::uint32_t uClientCount;   // +20: client processes using the server
  std::uint32_t uMMPeriod;      // +24: multimedia timer period (ms)
  std::uint32_t uTickPeriod;    // +28: total tick period (ms)
  std::uint8_t bfRes32[32];     // +32: not used
};
static_assert(sizeof(R7ZZServerInfoS) == R7ZZ_SRVINFO_SIZE, "info block is 64 bytes");
static_assert(offsetof(R7ZZServerInfoS, uActive) == 0, "info layout");
static_assert(offsetof(R7ZZServerInfoS, uServerPid) == 4, "info layout");
static_assert(offsetof(R7ZZServerInfoS, uServerTid) == 12, "info layout");
static_assert(offsetof(R7ZZServerInfoS, uClientTid) == 16, "info layout");
static_assert(offsetof(R7ZZServerInfoS, uClientCount) == 20, "info layout");
static_assert(offsetof(R7ZZServerInfoS, uMMPeriod) == 24, "info layout");
static_assert(offsetof(R7ZZServerInfoS, uTickPeriod) == 28, "info layout");

// The active flag is the first byte of +0 only.
inline bool r7zzSrvInfo_ActiveGet(const volatile R7ZZServerInfoS* p) {
  return reinterpret_cast<const volatile std::uint8_t*>(&p->uActive)[0] != 0;
}
inline void r7zzSrvInfo_ActiveSet(volatile R7ZZServerInfoS* p, bool bOn) {
  reinterpret_cast<volatile std::uint8_t*>(&p->uActive)[0] = bOn ? 1u : 0u;
}

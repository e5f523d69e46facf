#pragma once
// What the server and its clients may know of each other's processes: a
// process's identity (its id plus its start time, so that an id the system
// has given to a new process is not taken for the old one), whether it still
// runs, whether it runs the server program, which process a thread belongs
// to, and which processes have a shared memory attached.
//
// All of it is read from the system's process table (/proc); nothing here
// changes another process except r7zzPeer_End.
#include <cstdint>

#include "apishrmem.h"

struct R7ZZPeerIdS {
  std::uint32_t uPid;        // 0: none
  std::uint64_t uStartTime;  // start time in clock ticks since boot
};

// The identity of a running process; false (and {0, 0}) when pid 0 or the
// process does not run (ended, or ended and not yet reaped).
bool r7zzPeer_Identify(std::uint32_t uPid, R7ZZPeerIdS* psId);
// True while the process of the identity runs.
bool r7zzPeer_Alive(const R7ZZPeerIdS& sId);
// True when pid runs the server program (its file is named "t4kvrserver")
// and belongs to this user.
bool r7zzPeer_IsServerProgram(std::uint32_t uPid);
// True when tid is a thread of process pid (both non-zero).
bool r7zzPeer_ThreadOf(std::uint32_t uPid, std::uint32_t uTid);
// The process a thread belongs to; 0 when the thread is not there.
std::uint32_t r7zzPeer_ThreadProcess(std::uint32_t uTid);

// Processes with the view's shared memory attached (distinct live ids, at
// most API_SHRMEM_ENTRIES) other than the uExclude ones listed; their ids go
// to puPids when given (room for API_SHRMEM_ENTRIES). Returns their number.
unsigned r7zzPeer_Attached(const _APIShrMemAllocatedS* psView, const std::uint32_t* puExclude,
                           unsigned uExclude, std::uint32_t* puPids);

// Ends the process of the identity at once (SIGKILL) when it still is that
// process and runs the server program. True when the signal went.
bool r7zzPeer_EndServer(const R7ZZPeerIdS& sId);

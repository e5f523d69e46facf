#pragma once
// Core of t4kvrserver: start, attach to the two shared memories, the message
// thread that serves the clients' start and stop handshake, the timer tick
// and the end.
//
// Threads: the main thread only polls the two flags below every 15 ms; the
// message thread serves thread messages; the timer callback runs the tick
// (client commands, then one telegram exchange). Only the comm block is
// shared between them, under its named mutex.
#include <atomic>
#include <cstdint>

#include "apishrmem.h"
#include "apithread.h"
#include "r7zzserveri_info.h"
#include "r7zzsrvcli.h"

// ---------------------------------------------------------------------------
// Process-wide state
// ---------------------------------------------------------------------------

extern APIHandleT hServerG_Mutex;                // "R7KTProtectionServer", -1 while none
extern _APIShrMemAllocatedS* pServerGShrMem;     // info memory
extern _APIShrMemAllocatedS* pServerGShrCom;     // comm memory
extern R7ZZServerInfoS* pMyServerGShr;           // info block (user area)
extern R7ZZSrvCliCommU* pMyServerComGShr;        // comm block (user area)
extern std::atomic<bool> bServerEnable;          // the main loop runs while set
extern std::atomic<std::uint32_t> Server_State;  // 1 once the message thread posted ready
extern _APIThread__ThreadS sInfo_MsgProcThread;  // the message thread

// ---------------------------------------------------------------------------
// Operations
// ---------------------------------------------------------------------------

void r7zzServerG_Enable();
void r7zzServerG_Disable();
bool r7zzServerG_IsEnabled();
// True once the server is ready (the message thread posted 0xC001).
bool r7zzServerG_IsIdle();

// Attaches both memories under "R7KTProtectionServer"; true when the info
// block names this process as the server.
bool r7zzServerG_Enter();
// Detaches both memories and closes "R7KTProtectionServer".
void r7zzServerG_Leave();

// Creates and starts the message thread; true when it was created.
bool r7zzServerG_MsgThreadEnter();
// Waits up to 30 000 ms for the message thread to end and lets go of it.
void r7zzServerG_MsgThreadLeave();

// Creates the comm-block mutex and clears the block; starts the timer thread
// with the tick at the given periods (tick period = uTick - uPeriod, 0 when
// smaller). Not used by the server's own start (its message thread does it).
bool r7zzServerG_TimerThreadEnter(std::uint32_t uPeriod, std::uint32_t uTick);
// Ends the timer thread and deletes the comm-block mutex.
void r7zzServerG_TimerThreadLeave();

// Creates the comm-block mutex; with a comm block attached, sets both ring
// indexes to 0 and zeroes the 10 843 bytes from +328 under the lock.
bool r7zzServerG_EnterClientCommands();
void r7zzServerG_LeaveClientCommands();

// Posts 0xC002 to the waiting client and clears info +16, +12 and +4.
void r7zzServerG_ErrEnter();

// The tick: client commands, then one telegram exchange.
void r7zzServerG_Timer();

// The whole server (the program's entry calls it); returns the exit code 0.
int r7zzServerG_Run();

// ---------------------------------------------------------------------------
// Clients (message thread)
// ---------------------------------------------------------------------------

// Notes the processes and threads that have the info memory attached now
// (the clients), so that one that detached right after its stop request is
// still known when the request is read.
void r7zzServerG_ClientsNote();
// True when thread uTid belongs to a client: a thread that attached the
// info memory, or a thread of a process that did (now or when last noted).
// The server's own process is no client.
bool r7zzServerG_IsClientThread(std::uint32_t uTid);
// Forgets every noted client (for tests).
void r7zzServerG_ClientsReset();

#pragma once
// Operating-system layer: processes, threads, thread messages and the system
// timer resolution.
//
// Plain functions, results as integers, booleans or handles; nothing throws.
// Every operation on a record tolerates a missing record or handle and then
// returns 0 / false without touching the system.
//
// Processes: a process is created suspended (it runs nothing, not even the
// program's loader, until _APIThreadProcess_Start); deleting it before the
// start leaves no process behind. Children inherit no descriptor of the
// caller, run in a session of their own (they outlive the program that
// started them) and are reaped by this layer when they end, so no zombie is
// left whether or not anybody waits for them.
//
// Threads: a thread is created suspended and starts on its first resume. A
// thread can suspend only itself (another thread cannot be stopped at an
// arbitrary point safely); it is never terminated from outside.
//
// Thread messages: every thread that asks for its id (_APIThread_Thread_IdGet),
// that uses a message function, or that was created by
// _APIThread_ThreadCreate owns a message endpoint from that moment until it
// ends, so a message posted to it before it first waits is kept. A message
// carries {code, sender thread id, value} and reaches a thread of another
// process by its thread id; messages are accepted only from processes of the
// same user. Endpoints are socket files, owner only, in a folder of the
// user's own ($XDG_RUNTIME_DIR/t4kvr, else /tmp/t4kvr-<uid>), and their names
// begin with the IPC prefix (apiipcname.h).
#include <cstdint>

#include "apitypes.h"

// Process record, filled by _APIThreadProcessCreate (four 32-bit fields).
struct _APIThread_ProcessS {
  APIHandleT hProcess;     // process handle
  std::uint32_t uProcessId;
  APIHandleT hThread;      // handle of the process's main thread
  std::uint32_t uThreadId; // id of the process's main thread
};
static_assert(sizeof(_APIThread_ProcessS) == 16, "process record is four 32-bit fields");

// Thread record (three 32-bit fields).
struct _APIThread__ThreadS {
  APIHandleT hThread;            // thread handle
  std::uint32_t uThreadId;       // thread id
  std::uint32_t uCreatorThreadId; // id of the thread that created it
};
static_assert(sizeof(_APIThread__ThreadS) == 12, "thread record is three 32-bit fields");

// Thread-message codes exchanged between the server and its client.
enum _APIThread_____MsgE : std::uint32_t {
  eAPIMsg_TimerNotify = 0xC000, // timer-thread notification (timer thread module)
  eAPIMsg_Ready = 0xC001,       // server ready
  eAPIMsg_StartFail = 0xC002,   // server start failed
  eAPIMsg_StopReq = 0xC003,     // client stop request or poll
  eAPIMsg_Stopping = 0xC004,    // server stopping
  eAPIMsg_Ack = 0xC005,         // acknowledge
};

// Choice of _APIThread_TimeResolSet: 1 = 15 ms, 2 = 5 ms, 3 = 1 ms, other = 50 ms.
enum _APIThreadTimeResolSetE : std::uint32_t {
  eAPITimeResol_15ms = 1,
  eAPITimeResol_5ms = 2,
  eAPITimeResol_1ms = 3,
};

// Thread function: takes one pointer, returns a 32-bit exit code.
typedef std::uint32_t (*_APIThreadFuncT)(void* pParam);

// --- Processes ---------------------------------------------------------------

// Creates a process suspended. pszProgram is the program path; with bOwnDir
// the program's name and extension are taken and put in the directory of the
// running executable (no default extension is added; a program given as
// "name.exe" that does not exist there is looked for as "name"). The process
// gets argv[0] = the path and, when pszArgs is given, argv[1] = pszArgs (one
// argument, as the double quotes of the command line make it); bQuote makes
// no difference on this system. Environment and current directory are the
// caller's. True with the record filled; false with the record zeroed
// (program missing or not executable, or the system refused).
bool _APIThreadProcessCreate(const char* pszProgram, const char* pszArgs, bool bQuote,
                             bool bOwnDir, _APIThread_ProcessS* psProcess);

// Resumes (starts) a process made by _APIThreadProcessCreate; only the record
// is used. True when the program was started; false when the record or its
// thread handle is missing, or the program could not be executed.
bool _APIThreadProcess_Start(const char* pszProgram, const char* pszArgs, bool bQuote,
                             bool bOwnDir, _APIThread_ProcessS* psProcess);

// Closes the thread handle (a process not yet started then ends without
// running anything) and clears thread handle and id; then, when a process
// handle is held, ends the process if it still runs, waits for it, closes the
// handle and clears process handle and id.
void _APIThreadProcessDelete(_APIThread_ProcessS* psProcess);

// Waits up to uWait_ms (API_INFINITE: without end) for the process of the
// record to end. True when it has ended, with its exit code (128 + signal
// number when a signal ended it) in *puExitCode when given. The record is
// not changed. Needs the process handle.
bool _APIThreadProcess_WaEnd(const _APIThread_ProcessS* psProcess, std::uint32_t uWait_ms,
                             std::uint32_t* puExitCode);

// The calling process's id.
std::uint32_t _APIThreadProcess_IdGet();

// Waits for nothing; returns its argument.
std::uint32_t _APIThreadProcess__Wait(std::uint32_t uWait_ms);

// --- Threads -------------------------------------------------------------------

// Creates a thread suspended; stores its handle, its id and the calling
// thread's id in the record. The new thread's id is known (and its message
// endpoint exists) when this returns. True when a handle was obtained.
bool _APIThread_ThreadCreate(_APIThreadFuncT pfFunc, _APIThread__ThreadS* psThread, void* pParam);

// Suspends the thread and returns the previous suspend count. A thread that
// suspends itself blocks until it is resumed. A thread that is already
// suspended (or not yet started) only gets its count raised. Suspending
// another, running thread is not possible here: 0xFFFFFFFF. 0 when the record
// or its handle is missing.
std::uint32_t _APIThread_ThreadSuspnd(_APIThread__ThreadS* psThread);

// Resumes the thread: lowers its suspend count; at 0 the thread runs. Returns
// the previous suspend count; 0 when the record or its handle is missing. The
// function argument is ignored.
std::uint32_t _APIThread_ThreadResume(_APIThreadFuncT pfFunc, _APIThread__ThreadS* psThread);

// Waits up to uWait_ms (API_INFINITE: without end) for the thread to end.
// 0 when the record or handle is missing or the thread ended in time. When it
// did not, 1: the thread is not terminated (no thread can be stopped from
// outside safely); it is left to end by itself and a debug line says so.
std::uint32_t _APIThread_Thread_WaEnd(_APIThread__ThreadS* psThread, std::uint32_t uWait_ms);

// Does nothing; a thread ends by returning from its function.
void _APIThread_Thread__Exit(_APIThread__ThreadS* psThread);

// 0 when the record or handle is missing. Otherwise waits for the thread up
// to uWait_ms when that is not 0, reads its exit code (API_STILL_ACTIVE when
// it still runs), closes the handle, clears all three fields and returns the
// exit code. It never terminates the thread.
std::uint32_t _APIThread_ThreadDelete(_APIThread__ThreadS* psThread, std::uint32_t uWait_ms);

// Sleeps; 0 yields the processor.
void _APIThread_Thread_Sleep(std::uint32_t uSleep_ms);

// The calling thread's id (the system's thread id; the main thread's id is the
// process id). Creates the calling thread's message endpoint when it has none.
std::uint32_t _APIThread_Thread_IdGet();

// --- Thread messages -------------------------------------------------------------

// Posts {uCode, calling thread's id, uValue} to the thread uThreadId (of any
// process of the same user). True on success; on failure (no such thread, no
// endpoint, its queue full) sleeps 10 ms and returns false.
bool _APIThread__PostMessage(std::uint32_t uThreadId, std::uint32_t uCode, std::uint32_t uValue);

// Receives a message with a code from uCodeLow to uCodeHigh (both 0: any
// code); messages with other codes stay queued for later receives. With uWantedSender not 0,
// messages in the range from other senders are removed and dropped, and the
// first from that sender is returned. uTimeOut_ms 0 waits without end; above
// 0 the wait gives up once more than that has passed. Returns the code, with
// the sender's thread id and the value in the outputs (each may be null); 0
// on time-out or failure, with the outputs set to 0.
std::uint32_t _APIThreadReceivMessage(std::uint32_t uCodeLow, std::uint32_t uCodeHigh,
                                      std::uint32_t* puSenderId, std::uint32_t* puValue,
                                      std::uint32_t uWantedSender, std::uint32_t uTimeOut_ms);

// Does nothing (the endpoint ends with its thread).
void _APIThreadMsgQueueDelete();

// Removes the message endpoints of threads that no longer run (left by
// processes that were killed or ended at once) and, with bProcessEnds, those
// of every thread of this process, which is about to end at once without
// its threads closing theirs.
void _APIThread_____MsgSweep(bool bProcessEnds);

// Closes a handle of this layer (thread, process, process main thread, named
// mutex). False for a null, invalid or unknown handle.
bool _APIThread__CloseHandle(APIHandleT hHandle);

// System timer resolution: nothing to do on this system (the periodic timer
// keeps its period by itself); returns 0 (success) for every choice.
std::uint32_t _APIThread_TimeResolSet(bool bBegin, std::uint32_t uChoice);

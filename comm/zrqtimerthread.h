#pragma once
// The server's heartbeat: a periodic timer (apitmltmd) calls a registered
// tick function. A divider lets the tick run only every so many timer
// periods; a tick period of 0 lets it run back to back. A small thread exists
// only to start the periodic timer and to be waited for at the end; the tick
// runs on the timer's own callback thread.
//
// Calling order of the server: set uZRQTime_TIMER_INTERVAL to the timer
// period; ZRQTimerThread___Create; ZRQTimerThread_RegisTic with the tick;
// ZRQTimerThread_RegisTim with the tick period; ZRQTimerThread___Resume; at
// the end ZRQTimerThread__Destroy(false).
//
// The module also offers up to 16 registered threads a notification message
// (0xC000); the server does not use it.
#include <atomic>
#include <cstdint>

#include "apitmltmd.h"
#include "apithread.h"

// Tick function: no arguments, no result.
typedef void (*ZRQTimerThread_TickFnT)();

// Commands of ZRQTimerThread_RegisMsg.
enum ZRQTimer______CmndE : std::int32_t {
  ZRQTIMER_CMND_REGISTER = 0,
  ZRQTIMER_CMND_ENABLE = 1,
  ZRQTIMER_CMND_DISABLE = 2,
  ZRQTIMER_CMND_UNREGISTER = 3,
};

// Message code posted by ZRQTimerThread______Msg.
inline constexpr std::uint32_t ZRQTIMER_MSG_NOTIFY = 0xC000u;
inline constexpr unsigned ZRQTIMER_MSG_SLOTS = 16u;

// One message slot: thread id (0 = free) and enabled flag.
struct ZRQTimerThreadMsgSlotS {
  std::atomic<std::uint32_t> uThreadId{0};
  std::atomic<std::uint8_t> bEnabled{0};
};

// Timer-thread record, one per process.
struct ZRQTimerThreadInfoS {
  std::atomic<std::uint8_t> bBodyDone{0};          // set by the body just before it returns
  _APIThread__ThreadS sThread{};                   // the timer thread
  std::atomic<std::uint32_t> uTickPeriod{500};     // ms
  std::atomic<ZRQTimerThread_TickFnT> pfTick{nullptr};
  ZRQTimerThreadMsgSlotS sMsg[ZRQTIMER_MSG_SLOTS];
};

// Process-wide state (the flags are written by one thread and polled by
// another, hence atomic).
extern ZRQTimerThreadInfoS sThreadInfo;
extern wAPITMltMd__StructS sMMTimerInfo;
// Timer period in ms; 4 until the server sets its own.
extern std::atomic<std::uint32_t> uZRQTime_TIMER_INTERVAL;
// Divider count-down, in timer periods.
extern std::atomic<std::uint32_t> uZRQTimeFuncTic_Refresh;
// Set after the first tick; while set, a tick period of 0 lets one callback
// repeat the tick.
extern std::atomic<std::uint8_t> bZRQTimeFuncTicContinue;

// Creates the timer thread suspended. False when one already exists (it is
// left alone) or the thread could not be created. On success the tick period
// is 500 ms, no tick function is registered and all message slots are free.
bool ZRQTimerThread___Create();
// Stores the tick period (ms) and returns it. May be called from the tick.
std::uint32_t ZRQTimerThread_RegisTim(std::uint32_t uTickPeriod_ms);
// Stores the tick function and returns it.
ZRQTimerThread_TickFnT ZRQTimerThread_RegisTic(ZRQTimerThread_TickFnT pfTick);
// Resumes the timer thread (the first call starts it); the previous suspend
// count, 0 without a thread.
std::uint32_t ZRQTimerThread___Resume();
// Suspends the timer thread when it exists; the previous suspend count, 0
// without a thread.
std::uint32_t ZRQTimerThread__Suspend();
// Stops the periodic timer and ends the timer thread (fast: wait up to
// 999 ms for the body to finish, then up to 1000 ms for the thread; else up
// to 5000 ms). Returns the thread's exit code, 0 without a thread. No tick
// runs after it returns. Must not be called from the tick.
std::uint32_t ZRQTimerThread__Destroy(bool bFast);

// Message slots: 0 register the calling thread (its id; when all 16 slots
// are taken nothing is written and slot 15's id is returned), 1 enable,
// 2 disable, 3 unregister its slot. Without a timer thread: returns the
// command and does nothing.
std::uint32_t ZRQTimerThread_RegisMsg(ZRQTimer______CmndE eCmnd);
// Posts 0xC000 (value 0) to every registered, enabled thread; returns the
// number of messages posted, 0 without a timer thread.
std::uint32_t ZRQTimerThread______Msg();
// Waits without time-out for a 0xC000 message from any sender and returns its
// code; 0 without a timer thread.
std::uint32_t ZRQTimerThread__WaitMsg();

// Thread function of the timer thread.
std::uint32_t ZRQTimerThread_____Body(void* pParam);
// Callback of the periodic timer: runs the divider and the tick.
void ZRQTimeMultiMediaHandle(std::uint32_t uTimerId, std::uint32_t uMsg, std::uintptr_t uUser,
                             std::uintptr_t uRes1, std::uintptr_t uRes2);

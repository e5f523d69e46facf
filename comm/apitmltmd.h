#pragma once
// Periodic "multimedia" timer: a callback called once per period on a thread
// of its own. The thread sleeps to absolute deadlines on the monotonic clock,
// so the period does not drift with the time the callback takes. A callback
// that overruns one or more deadlines is not called again for the ones it
// missed: the next call comes at the next deadline still ahead (the missed
// ones are counted). Stopping sets a flag, wakes the thread and joins it.
#include <atomic>
#include <cstdint>

// Callback: timer id, message (0), user value (0), two reserved values (0).
typedef void (*wAPITMltMd__CallbackT)(std::uint32_t uTimerId, std::uint32_t uMsg,
                                      std::uintptr_t uUser, std::uintptr_t uRes1,
                                      std::uintptr_t uRes2);

// Timer record. The running and idle flags are plain state for the callback
// owner: the callback clears the idle flag when it begins and sets it when it
// ends, so a stop can wait for a callback in progress.
struct wAPITMltMd__StructS {
  std::atomic<std::uint8_t> bRunning{0};
  std::atomic<std::uint8_t> bIdle{0};
  std::atomic<std::uint32_t> uTimerId{0};  // 0 = none
  std::uint32_t uResolution = 0;           // ms
  std::uint32_t uDelay = 0;                // ms
};

// Starts a periodic timer with the given period (a period at or below the
// smallest the timer offers runs at that smallest period, 1 ms). Stores the
// period as delay and resolution, clears the idle flag, and on success
// stores the timer id and sets the running flag. Returns the timer id, 0 when
// the timer could not be started (or a timer is already held by the record).
std::uint32_t wAPITMltMd__Tic__Start_(wAPITMltMd__StructS* pTimer, std::uint32_t uPeriod_ms,
                                      wAPITMltMd__CallbackT pfCallback);

// Stops the timer of the record: waits up to 999 ms for the idle flag (no
// callback in progress), then stops the timer thread and waits for it to end
// (a callback in progress always runs to its end first), clears the timer id
// and the running flag. In every case clears the idle flag. Called from
// inside the timer's own callback it only stops further calls; the thread
// then ends when the callback returns.
void wAPITMltMd__Tic__Stop__(wAPITMltMd__StructS* pTimer);

// Smallest and largest period the timer offers, in ms.
void wAPITMltMd__Tic__Caps___(std::uint32_t* puMin_ms, std::uint32_t* puMax_ms);

// --- Diagnostics -----------------------------------------------------------

// Number (from 1) of the callback running on the calling thread for its
// timer; 0 when the calling thread is not inside a timer callback.
std::uint32_t wAPITMltMd__Tic__SeqGet();
// Deadline of that callback on the monotonic clock in ns (CLOCK_MONOTONIC);
// 0 outside a callback.
std::uint64_t wAPITMltMd__Tic__DueGet();
// Deadlines of the record's timer that passed without a callback because a
// callback overran; 0 without a timer.
std::uint64_t wAPITMltMd__Tic__MissGet(const wAPITMltMd__StructS* pTimer);

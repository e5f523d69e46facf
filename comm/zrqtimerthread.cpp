// Timer thread: starts the periodic timer, runs the tick divider and the
// back-to-back repeat on the timer's callback, and stops everything again.
#include "zrqtimerthread.h"

#include <condition_variable>
#include <mutex>

#include "apitstamp.h"
#include "r7zztiming.h"

ZRQTimerThreadInfoS sThreadInfo;
wAPITMltMd__StructS sMMTimerInfo;
std::atomic<std::uint32_t> uZRQTime_TIMER_INTERVAL{R7ZZ_TIM_MMTIMER_DEFAULT_PERIOD_MS};
std::atomic<std::uint32_t> uZRQTimeFuncTic_Refresh{0};
std::atomic<std::uint8_t> bZRQTimeFuncTicContinue{0};

namespace {

// Serialises Create and Destroy.
std::mutex gApiMtx;
// The body waits here for Destroy instead of suspending itself: a wake-up
// that comes before the body got to its wait is not lost, and the body never
// starts the periodic timer once Destroy has begun.
std::mutex gLifeMtx;
std::condition_variable gLifeCv;
bool gFinish = false;
// Message slots are taken and freed under this lock.
std::mutex gSlotMtx;

bool threadExists() {
  const APIHandleT h = sThreadInfo.sThread.hThread;
  return h != API_NULL_HANDLE && h != API_INVALID_HANDLE;
}

}  // namespace

bool ZRQTimerThread___Create() {
  std::lock_guard<std::mutex> api(gApiMtx);
  sThreadInfo.bBodyDone.store(0);
  if (threadExists()) return false;
  {
    std::lock_guard<std::mutex> lk(gLifeMtx);
    gFinish = false;
  }
  const bool bOk = _APIThread_ThreadCreate(ZRQTimerThread_____Body, &sThreadInfo.sThread, nullptr);
  if (bOk) {
    sThreadInfo.uTickPeriod.store(R7ZZ_TIM_TIMER_DEFAULT_TICK_MS);
    sThreadInfo.pfTick.store(nullptr);
    std::lock_guard<std::mutex> lk(gSlotMtx);
    for (auto& s : sThreadInfo.sMsg) {
      s.uThreadId.store(0);
      s.bEnabled.store(0);
    }
  }
  return bOk;
}

std::uint32_t ZRQTimerThread_RegisTim(std::uint32_t uTickPeriod_ms) {
  sThreadInfo.uTickPeriod.store(uTickPeriod_ms);
  return uTickPeriod_ms;
}

ZRQTimerThread_TickFnT ZRQTimerThread_RegisTic(ZRQTimerThread_TickFnT pfTick) {
  sThreadInfo.pfTick.store(pfTick);
  return pfTick;
}

std::uint32_t ZRQTimerThread___Resume() {
  if (!threadExists()) return 0;
  return _APIThread_ThreadResume(ZRQTimerThread_____Body, &sThreadInfo.sThread);
}

std::uint32_t ZRQTimerThread__Suspend() {
  if (!threadExists()) return 0;
  return _APIThread_ThreadSuspnd(&sThreadInfo.sThread);
}

std::uint32_t ZRQTimerThread__Destroy(bool bFast) {
  std::lock_guard<std::mutex> api(gApiMtx);
  if (!threadExists()) return 0;

  {
    std::lock_guard<std::mutex> lk(gLifeMtx);
    gFinish = true;
  }
  gLifeCv.notify_all();
  // A thread that was never resumed runs now, sees the finish and ends.
  _APIThread_ThreadResume(ZRQTimerThread_____Body, &sThreadInfo.sThread);
  {
    std::lock_guard<std::mutex> lk(gLifeMtx);
    wAPITMltMd__Tic__Stop__(&sMMTimerInfo);
  }

  if (bFast) {
    const std::uint32_t uStart = _APITStamp_TimeTr_msGet();
    while (sThreadInfo.bBodyDone.load() == 0 &&
           _APITStamp_TimeEl_msGet(uStart) <= R7ZZ_TMO_TIMER_FAST_FLAG_MS) {
      _APIThread_Thread_Sleep(R7ZZ_TIM_TIMER_POLL_STEP_MS);
    }
    _APIThread_Thread_WaEnd(&sThreadInfo.sThread, R7ZZ_TMO_TIMER_FAST_END_MS);
  } else {
    _APIThread_Thread_WaEnd(&sThreadInfo.sThread, R7ZZ_TMO_TIMER_SLOW_END_MS);
  }

  const std::uint32_t uExit = _APIThread_ThreadDelete(&sThreadInfo.sThread, 0);
  sThreadInfo.bBodyDone.store(0);
  return uExit;
}

std::uint32_t ZRQTimerThread_RegisMsg(ZRQTimer______CmndE eCmnd) {
  if (!threadExists()) return static_cast<std::uint32_t>(eCmnd);
  const std::uint32_t uMe = _APIThread_Thread_IdGet();
  std::lock_guard<std::mutex> lk(gSlotMtx);
  switch (eCmnd) {
    case ZRQTIMER_CMND_REGISTER:
      for (auto& s : sThreadInfo.sMsg) {
        if (s.uThreadId.load() == 0) {
          s.bEnabled.store(0);
          s.uThreadId.store(uMe);
          return uMe;
        }
      }
      return sThreadInfo.sMsg[ZRQTIMER_MSG_SLOTS - 1].uThreadId.load();
    case ZRQTIMER_CMND_ENABLE:
    case ZRQTIMER_CMND_DISABLE:
      for (auto& s : sThreadInfo.sMsg) {
        if (s.uThreadId.load() == uMe) {
          s.bEnabled.store(eCmnd == ZRQTIMER_CMND_ENABLE ? 1 : 0);
          break;
        }
      }
      return uMe;
    case ZRQTIMER_CMND_UNREGISTER:
      for (auto& s : sThreadInfo.sMsg) {
        if (s.uThreadId.load() == uMe) {
          s.uThreadId.store(0);
          s.bEnabled.store(0);
          break;
        }
      }
      return uMe;
  }
  return static_cast<std::uint32_t>(eCmnd);
}

std::uint32_t ZRQTimerThread______Msg() {
  if (!threadExists()) return 0;
  std::uint32_t uTargets[ZRQTIMER_MSG_SLOTS];
  unsigned n = 0;
  {
    std::lock_guard<std::mutex> lk(gSlotMtx);
    for (auto& s : sThreadInfo.sMsg) {
      const std::uint32_t id = s.uThreadId.load();
      if (id != 0 && s.bEnabled.load() != 0) uTargets[n++] = id;
    }
  }
  std::uint32_t uPosted = 0;
  for (unsigned i = 0; i < n; ++i) {
    if (_APIThread__PostMessage(uTargets[i], ZRQTIMER_MSG_NOTIFY, 0)) ++uPosted;
  }
  return uPosted;
}

std::uint32_t ZRQTimerThread__WaitMsg() {
  if (!threadExists()) return 0;
  return _APIThreadReceivMessage(ZRQTIMER_MSG_NOTIFY, ZRQTIMER_MSG_NOTIFY, nullptr, nullptr, 0, 0);
}

std::uint32_t ZRQTimerThread_____Body(void* /*pParam*/) {
  bZRQTimeFuncTicContinue.store(0);
  uZRQTimeFuncTic_Refresh.store(0);
  std::unique_lock<std::mutex> lk(gLifeMtx);
  if (!gFinish) {
    wAPITMltMd__Tic__Start_(&sMMTimerInfo, uZRQTime_TIMER_INTERVAL.load(), ZRQTimeMultiMediaHandle);
  }
  // Stay until Destroy; the tick runs on the timer's own thread meanwhile.
  gLifeCv.wait(lk, [] { return gFinish; });
  sThreadInfo.bBodyDone.store(1);
  return 0;
}

void ZRQTimeMultiMediaHandle(std::uint32_t, std::uint32_t, std::uintptr_t, std::uintptr_t, std::uintptr_t) {
  sMMTimerInfo.bIdle.store(0);
  if (sMMTimerInfo.bRunning.load() == 0) {
    sMMTimerInfo.bIdle.store(1);
    return;
  }
  const std::uint32_t uCount = uZRQTimeFuncTic_Refresh.load();
  if (uCount > 0) {
    uZRQTimeFuncTic_Refresh.store(uCount - 1);
    sMMTimerInfo.bIdle.store(1);
    return;
  }

  // The tick is due.
  const ZRQTimerThread_TickFnT pfTick = sThreadInfo.pfTick.load();
  if (pfTick) {
    const std::uint32_t uStart = _APITStamp_TimeTr_msGet();
    std::uint32_t uRuns = 0;
    for (;;) {
      pfTick();
      ++uRuns;
      // The tick may have changed the period: a non-zero one ends the
      // repetition at once.
      if (bZRQTimeFuncTicContinue.load() == 0 || sThreadInfo.uTickPeriod.load() != 0) break;
      if (_APITStamp_TimeEl_msGet(uStart) >= R7ZZ_TIM_TICK_REPEAT_MAX_MS ||
          uRuns >= R7ZZ_TIM_TICK_REPEAT_MAX_RUNS)
        break;
    }
    bZRQTimeFuncTicContinue.store(1);
  }

  const std::uint32_t uPeriod = sThreadInfo.uTickPeriod.load();
  if (uPeriod != 0) {
    // A timer period of 0 cannot come from the timer (it runs at 1 ms at
    // least); take it as that floor rather than divide by it.
    std::uint32_t uInterval = uZRQTime_TIMER_INTERVAL.load();
    if (uInterval == 0) uInterval = R7ZZ_TIM_MMTIMER_MIN_PERIOD_MS;
    uZRQTimeFuncTic_Refresh.store(uPeriod / uInterval + (uPeriod % uInterval != 0 ? 1u : 0u));
  }
  sMMTimerInfo.bIdle.store(1);
}

// Periodic timer thread on CLOCK_MONOTONIC with absolute deadlines.
#include "apitmltmd.h"

#include <pthread.h>
#include <sys/prctl.h>
#include <time.h>

#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "r7zztiming.h"

namespace {

constexpr std::uint64_t kNsPerMs = 1000000ull;
constexpr std::uint64_t kNsPerSec = 1000000000ull;

std::uint64_t monoNowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * kNsPerSec + static_cast<std::uint64_t>(ts.tv_nsec);
}

timespec toTimespec(std::uint64_t ns) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(ns / kNsPerSec);
  ts.tv_nsec = static_cast<long>(ns % kNsPerSec);
  return ts;
}

// One running timer. Shared between the table, the timer thread and a stop
// in progress, so a stop from inside the callback can leave the thread to end
// by itself without freeing what it still uses.
struct TimerEntry {
  std::uint32_t uId = 0;
  std::uint64_t uPeriodNs = 0;
  wAPITMltMd__CallbackT pfCallback = nullptr;
  pthread_mutex_t mtx;
  pthread_cond_t cond;
  bool bStop = false;
  std::atomic<std::uint64_t> uMissed{0};
  std::atomic<bool> bInCallback{false};
  std::thread th;

  TimerEntry() {
    pthread_mutex_init(&mtx, nullptr);
    pthread_condattr_t ca;
    pthread_condattr_init(&ca);
    pthread_condattr_setclock(&ca, CLOCK_MONOTONIC);
    pthread_cond_init(&cond, &ca);
    pthread_condattr_destroy(&ca);
  }
  ~TimerEntry() {
    pthread_cond_destroy(&cond);
    pthread_mutex_destroy(&mtx);
  }
  TimerEntry(const TimerEntry&) = delete;
  TimerEntry& operator=(const TimerEntry&) = delete;
};

// Never destroyed: a timer still running at process exit must not have its
// thread object destroyed under it.
std::mutex& gTableMtx = *new std::mutex;
std::map<std::uint32_t, std::shared_ptr<TimerEntry>>& gTable =
    *new std::map<std::uint32_t, std::shared_ptr<TimerEntry>>;
std::uint32_t gNextId = 0;

thread_local std::uint32_t tlSeq = 0;
thread_local std::uint64_t tlDueNs = 0;

void timerThreadBody(std::shared_ptr<TimerEntry> e) {
  // Wake at the deadline itself, not up to the default 50 us after it.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  std::uint64_t uNext = monoNowNs() + e->uPeriodNs;
  std::uint32_t uSeq = 0;
  pthread_mutex_lock(&e->mtx);
  while (!e->bStop) {
    const timespec due = toTimespec(uNext);
    pthread_cond_timedwait(&e->cond, &e->mtx, &due);
    if (e->bStop) break;
    if (monoNowNs() < uNext) continue;  // woken early (spurious wake-up)
    pthread_mutex_unlock(&e->mtx);

    ++uSeq;
    if (uSeq == 0) uSeq = 1;
    tlSeq = uSeq;
    tlDueNs = uNext;
    e->bInCallback.store(true);
    e->pfCallback(e->uId, 0, 0, 0, 0);
    e->bInCallback.store(false);
    tlSeq = 0;
    tlDueNs = 0;

    // Next deadline on the grid; deadlines already behind us are skipped.
    uNext += e->uPeriodNs;
    const std::uint64_t uNow = monoNowNs();
    if (uNext <= uNow) {
      const std::uint64_t uBehind = (uNow - uNext) / e->uPeriodNs + 1;
      e->uMissed.fetch_add(uBehind, std::memory_order_relaxed);
      uNext += uBehind * e->uPeriodNs;
    }
    pthread_mutex_lock(&e->mtx);
  }
  pthread_mutex_unlock(&e->mtx);
}

std::shared_ptr<TimerEntry> findEntry(std::uint32_t uId, bool bRemove = false) {
  std::lock_guard<std::mutex> lk(gTableMtx);
  auto it = gTable.find(uId);
  if (it == gTable.end()) return nullptr;
  std::shared_ptr<TimerEntry> e = it->second;
  if (bRemove) gTable.erase(it);
  return e;
}

}  // namespace

void wAPITMltMd__Tic__Caps___(std::uint32_t* puMin_ms, std::uint32_t* puMax_ms) {
  if (puMin_ms) *puMin_ms = R7ZZ_TIM_MMTIMER_MIN_PERIOD_MS;
  if (puMax_ms) *puMax_ms = R7ZZ_TIM_MMTIMER_MAX_PERIOD_MS;
}

std::uint32_t wAPITMltMd__Tic__Start_(wAPITMltMd__StructS* pTimer, std::uint32_t uPeriod_ms,
                                      wAPITMltMd__CallbackT pfCallback) {
  if (!pTimer || !pfCallback) return 0;
  if (pTimer->uTimerId.load() != 0) return 0;  // one timer per record

  std::uint32_t uMin = 0, uMax = 0;
  wAPITMltMd__Tic__Caps___(&uMin, &uMax);
  const std::uint32_t uFloor = uMin < uMax ? uMin : uMax;
  std::uint32_t uPeriod = uPeriod_ms;
  if (uPeriod <= uFloor) uPeriod = uFloor;
  if (uPeriod > uMax) uPeriod = uMax;

  pTimer->uDelay = uPeriod;
  pTimer->uResolution = uPeriod;
  pTimer->bIdle.store(0);

  auto e = std::make_shared<TimerEntry>();
  e->uPeriodNs = static_cast<std::uint64_t>(uPeriod) * kNsPerMs;
  e->pfCallback = pfCallback;
  {
    std::lock_guard<std::mutex> lk(gTableMtx);
    do {
      ++gNextId;
    } while (gNextId == 0 || gTable.count(gNextId) != 0);
    e->uId = gNextId;
    gTable[e->uId] = e;
  }
  try {
    e->th = std::thread(timerThreadBody, e);
  } catch (...) {
    std::lock_guard<std::mutex> lk(gTableMtx);
    gTable.erase(e->uId);
    return 0;
  }
  pTimer->uTimerId.store(e->uId);
  pTimer->bRunning.store(1);
  return e->uId;
}

void wAPITMltMd__Tic__Stop__(wAPITMltMd__StructS* pTimer) {
  if (!pTimer) return;
  const std::uint32_t uId = pTimer->uTimerId.load();
  if (uId != 0) {
    std::shared_ptr<TimerEntry> e = findEntry(uId);
    const bool bFromCallback = e && e->th.get_id() == std::this_thread::get_id();
    if (e && !bFromCallback) {
      // Give a callback in progress its chance to finish before the timer
      // goes away (the join below waits for it in any case).
      const std::uint64_t uStart = monoNowNs();
      while (e->bInCallback.load() && pTimer->bIdle.load() == 0 &&
             monoNowNs() - uStart <= static_cast<std::uint64_t>(R7ZZ_TMO_MMTIMER_STOP_IDLE_MS) * kNsPerMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(R7ZZ_TIM_TIMER_POLL_STEP_MS));
      }
    }
    // Only the caller that takes the entry out of the table stops its thread.
    e = findEntry(uId, true);
    if (e) {
      pthread_mutex_lock(&e->mtx);
      e->bStop = true;
      pthread_cond_broadcast(&e->cond);
      pthread_mutex_unlock(&e->mtx);
      if (e->th.joinable()) {
        if (e->th.get_id() == std::this_thread::get_id())
          e->th.detach();
        else
          e->th.join();
      }
    }
    pTimer->uTimerId.store(0);
    pTimer->bRunning.store(0);
  }
  pTimer->bIdle.store(0);
}

std::uint32_t wAPITMltMd__Tic__SeqGet() { return tlSeq; }

std::uint64_t wAPITMltMd__Tic__DueGet() { return tlDueNs; }

std::uint64_t wAPITMltMd__Tic__MissGet(const wAPITMltMd__StructS* pTimer) {
  if (!pTimer) return 0;
  std::shared_ptr<TimerEntry> e = findEntry(pTimer->uTimerId.load());
  return e ? e->uMissed.load(std::memory_order_relaxed) : 0;
}

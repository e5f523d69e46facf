// Timer thread at the server's periods: how late each tick starts against its
// deadline, how many deadlines were missed, and how much CPU the timer used.
//
//   bench_timer [seconds] [timer period ms] [tick period ms] [--server-tick]
//
// Defaults: 10 s, 16 ms and 16 ms, the periods the client writes; the
// server registers tick period - timer period (0 here), so from the second
// tick on every callback repeats the tick back to back. Lateness is taken at
// the first tick of each callback (the repeats have no deadline of their own).
// With --server-tick each tick does what an idle server's tick does: look at
// the empty command ring and take the comm lock once.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "apishrmem.h"
#include "r7zzsrvcli.h"
#include "zrqtimerthread.h"

namespace {

std::uint64_t monoNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(ts.tv_nsec);
}

std::uint64_t threadCpuNs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(ts.tv_nsec);
}

std::vector<std::uint64_t> gLateNs;  // written by the callback thread only
std::uint32_t gLastSeq = 0;
std::atomic<std::uint64_t> gTicks{0};
std::atomic<std::uint64_t> gCallbacks{0};
std::atomic<std::uint64_t> gCallbackCpuNs{0};
bool gServerTick = false;
R7ZZSrvCliCommU* gComm = nullptr;

void benchTick() {
  const std::uint32_t seq = wAPITMltMd__Tic__SeqGet();
  if (seq != gLastSeq) {
    gLastSeq = seq;
    const std::uint64_t now = monoNs();
    const std::uint64_t due = wAPITMltMd__Tic__DueGet();
    if (gLateNs.size() < gLateNs.capacity()) gLateNs.push_back(now > due ? now - due : 0);
    gCallbacks.fetch_add(1, std::memory_order_relaxed);
  }
  if (gServerTick && gComm) {
    R7ZZCliToSrvCmdS cmd{};
    r7zzSrvCli_GetCommand(gComm, &cmd);
    if (r7zzSrvCli_LockShare()) r7zzSrvCli_ReleaseShare();
  }
  gTicks.fetch_add(1, std::memory_order_relaxed);
  gCallbackCpuNs.store(threadCpuNs(), std::memory_order_relaxed);
}

double pct(std::vector<std::uint64_t> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
  return static_cast<double>(v[i]) / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<const char*> pos;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--server-tick") == 0)
      gServerTick = true;
    else
      pos.push_back(argv[i]);
  }
  const double seconds = pos.size() > 0 ? std::atof(pos[0]) : 10.0;
  const std::uint32_t mmPeriod = pos.size() > 1 ? static_cast<std::uint32_t>(std::atoi(pos[1])) : 16u;
  const std::uint32_t total = pos.size() > 2 ? static_cast<std::uint32_t>(std::atoi(pos[2])) : 16u;
  const std::uint32_t tickPeriod = total >= mmPeriod ? total - mmPeriod : 0u;

  _APIShrMemAllocatedS* view = nullptr;
  if (gServerTick) {
    view = _APIShrMem________Alloc(R7ZZ_SRVCLI_COMM_SHM_SIZE, "R7KTShrMemServerComm");
    if (!view || !r7zzSrvCli_MutexCreate()) {
      std::fprintf(stderr, "bench_timer: cannot attach the comm block\n");
      return 1;
    }
    gComm = static_cast<R7ZZSrvCliCommU*>(_APIShrMem______UserGet(view));
  }

  gLateNs.reserve(static_cast<size_t>(seconds * 1000.0) + 16);
  rusage ru0{};
  getrusage(RUSAGE_SELF, &ru0);

  uZRQTime_TIMER_INTERVAL = mmPeriod;
  if (!ZRQTimerThread___Create()) {
    std::fprintf(stderr, "bench_timer: cannot create the timer thread\n");
    return 1;
  }
  ZRQTimerThread_RegisTic(benchTick);
  ZRQTimerThread_RegisTim(tickPeriod);
  const std::uint64_t t0 = monoNs();
  ZRQTimerThread___Resume();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const std::uint64_t missed = wAPITMltMd__Tic__MissGet(&sMMTimerInfo);
  const std::uint32_t actualPeriod = sMMTimerInfo.uDelay;
  ZRQTimerThread__Destroy(false);
  const std::uint64_t t1 = monoNs();

  rusage ru1{};
  getrusage(RUSAGE_SELF, &ru1);
  auto tvNs = [](const timeval& tv) {
    return static_cast<std::uint64_t>(tv.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(tv.tv_usec) * 1000ull;
  };
  const std::uint64_t procCpu = (tvNs(ru1.ru_utime) - tvNs(ru0.ru_utime)) + (tvNs(ru1.ru_stime) - tvNs(ru0.ru_stime));
  const double wall = static_cast<double>(t1 - t0) / 1e9;

  std::printf("timer period %u ms (asked %u), registered tick period %u ms, %.1f s%s\n", actualPeriod, mmPeriod,
              tickPeriod, wall, gServerTick ? ", idle server tick" : "");
  std::printf("callbacks with a tick: %llu (expected about %.0f), tick runs: %llu\n",
              static_cast<unsigned long long>(gCallbacks.load()),
              wall * 1000.0 / actualPeriod / (tickPeriod ? (tickPeriod + actualPeriod - 1) / actualPeriod + 1 : 1),
              static_cast<unsigned long long>(gTicks.load()));
  std::printf("lateness us: median %.1f  p99 %.1f  worst %.1f\n", pct(gLateNs, 0.5), pct(gLateNs, 0.99),
              pct(gLateNs, 1.0));
  std::printf("missed deadlines: %llu\n", static_cast<unsigned long long>(missed));
  std::printf("CPU: timer callback thread %.1f ms (%.3f %% of one core), whole process %.1f ms\n",
              static_cast<double>(gCallbackCpuNs.load()) / 1e6,
              100.0 * static_cast<double>(gCallbackCpuNs.load()) / static_cast<double>(t1 - t0),
              static_cast<double>(procCpu) / 1e6);

  if (gServerTick) {
    r7zzSrvCli_MutexDelete();
    _APIShrMem_________Free(view);
  }
  return 0;
}

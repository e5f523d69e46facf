// The engine on the server's timer: a link mode 1 session (upload, then the
// cyclic exchange) against the simulated device over loopback TCP.
//
//   bench_engine [seconds=10]
//
// Prints how many ticks the upload of the whole image took against the
// number of telegrams its chain needs, telegrams per second against the tick
// limit (one telegram per tick), the share of ticks that carried a telegram
// while parameter stores were queued, the CPU time per tick, and the round
// trip of the stores in ticks. Aims: the upload takes no more ticks than its
// chain has telegrams; every tick carries a telegram while work is queued.
// The timer runs at the periods a client writes (16 ms and 16 ms: the tick
// repeats back to back), so the tick rate is set by the device's round trip.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>

#include "devsim.h"
#include "devsimdevice.h"
#include "r7ktprot.h"
#include "r7zzprotlink.h"
#include "r7zzservecmd.h"
#include "r7zzserverg_tick.h"
#include "r7zzsrvcli.h"
#include "txkvrpcom.h"
#include "zrqtimerthread.h"

namespace {

std::uint64_t threadCpuNs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(ts.tv_nsec);
}

R7ZZSrvCliCommU* gComm = nullptr;
std::atomic<std::uint64_t> gTicks{0}, gTelegrams{0}, gGood{0};
std::atomic<bool> gMeasure{false};
// Written by the tick thread only; read after the timer stopped.
std::vector<std::uint32_t> gCpuNs;
// Upload: ticks from the mode command to the cyclic phase.
std::atomic<std::uint64_t> gUploadStartTick{0}, gUploadEndTick{0};
std::atomic<bool> gUploading{false};
// Ticks with queued work, and those of them that carried a telegram.
std::atomic<std::uint64_t> gBusyTicks{0}, gBusyTelegrams{0};
// Telegrams of the upload, as the device counted them.
devsim::Simulator* gSim = nullptr;
std::atomic<std::uint64_t> gUploadReq0{0}, gUploadReqs{0};
// A store being watched from the server's side: the tick that took it and
// the tick that published its completion.
std::atomic<bool> gWatch{false};
std::atomic<std::uint32_t> gWatchTicket{0};
std::atomic<std::uint64_t> gTakenTick{0}, gDoneTick{0};

void benchTick() {
  const bool bBusy = !txkvrpcom_RingEmpty();
  const std::uint64_t c0 = threadCpuNs();
  const int r = r7zzServerG_TimerBody(gComm);
  const std::uint64_t c1 = threadCpuNs();
  const std::uint64_t t = ++gTicks;
  if (r != R7ZZSERVERG_TICK_NO_EXCHANGE) ++gTelegrams;
  if (r == 0) ++gGood;
  if (bBusy) {
    ++gBusyTicks;
    if (r != R7ZZSERVERG_TICK_NO_EXCHANGE) ++gBusyTelegrams;
  }
  if (gUploading && r7ktProt_State().eCommState == R7KTPROT_ST_CYCLIC) {
    gUploadEndTick = t;
    gUploadReqs = gSim->requestCount() - gUploadReq0;
    gUploading = false;
  }
  if (gWatch) {
    // This thread is the server: it reads what it wrote itself.
    const std::uint32_t tk = gWatchTicket;
    if (gTakenTick == 0 && static_cast<std::int32_t>(gComm->sBlk.uCmdSeqNext - tk) > 0) gTakenTick = t;
    if (gDoneTick == 0 && r7zzSrvCli_CommandDoneLocked(gComm, tk)) gDoneTick = t;
  }
  if (gMeasure && gCpuNs.size() < gCpuNs.capacity()) gCpuNs.push_back(static_cast<std::uint32_t>(c1 - c0));
}

bool put(std::uint32_t code, std::int32_t a1 = 0, std::int32_t a2 = 0, std::int32_t a3 = 0,
         std::uint32_t* ticket = nullptr) {
  const R7ZZCliToSrvCmdS r{code, a1, a2, a3, 0};
  std::uint32_t t = 0;
  const bool ok = r7zzSrvCli_PutCommandTicket(gComm, &r, &t);
  if (ticket) *ticket = t;
  return ok;
}

std::string freeLoopback() {
  const unsigned start = static_cast<unsigned>(getpid()) % 250u;
  for (unsigned i = 0; i < 250; ++i) {
    const std::string a = "127.0.0." + std::to_string(2 + (start + i) % 250u);
    devsim::Simulator probe;
    if (probe.startTcp(a, devsim::kDevicePort)) return a;
  }
  return "127.0.0.2";
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 10;
  if (std::getenv("T4KVR_IPC_PREFIX") == nullptr) {
    const std::string prefix = "bench_engine" + std::to_string(getpid()) + "_";
    setenv("T4KVR_IPC_PREFIX", prefix.c_str(), 1);
  }
  auto device = std::make_shared<devsim::Device>();
  device->setVersion("V1.7");
  for (int s = 0; s < 8; ++s) device->setSetExists(s, true);
  devsim::Simulator sim(device);
  gSim = &sim;
  const std::string address = freeLoopback();
  std::string err;
  if (!sim.startTcp(address, devsim::kDevicePort, &err)) {
    std::fprintf(stderr, "bench_engine: device not started: %s\n", err.c_str());
    return 1;
  }

  std::unique_ptr<R7ZZSrvCliCommU> comm(new R7ZZSrvCliCommU);
  std::memset(comm.get(), 0, sizeof *comm);
  gComm = comm.get();
  if (!r7zzSrvCli_MutexCreate()) {
    std::fprintf(stderr, "bench_engine: comm mutex not made\n");
    return 1;
  }
  r7zzServerG_EngineReset();
  r7zzServerG_AliveTouch();
  gCpuNs.reserve(4000000);

  in_addr a{};
  inet_pton(AF_INET, address.c_str(), &a);
  std::int32_t addr;
  std::memcpy(&addr, &a.s_addr, 4);

  uZRQTime_TIMER_INTERVAL = 16;
  if (!ZRQTimerThread___Create()) {
    std::fprintf(stderr, "bench_engine: timer thread not made\n");
    return 1;
  }
  ZRQTimerThread_RegisTic(benchTick);
  ZRQTimerThread_RegisTim(0);
  ZRQTimerThread___Resume();

  put(1, R7ZZPROT_LNK_ETHERNET, 0, addr);
  while (gComm->sBlk.sLnkDescr.eType == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  // Upload of the whole image (mode 1), counted from the tick that takes the
  // mode command.
  gUploadReq0 = sim.requestCount();
  gUploadStartTick = gTicks.load() + 1;
  gUploading = true;
  gMeasure = true;
  const auto t0 = std::chrono::steady_clock::now();
  put(4);
  while (gUploading && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(seconds))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::uint64_t uploadTicks = gUploadEndTick - gUploadStartTick + 1;
  const std::uint64_t uploadTelegrams = gUploadReqs;
  // The client copy takes the device's values, so that each store below
  // sends just the two fields it changed and the save.
  put(19);

  // The cyclic phase with parameter stores queued now and then; every
  // second one keep-alive record besides.
  std::uint64_t stores = 0, storesDone = 0;
  double roundTicks = 0;
  std::vector<std::uint64_t> roundHist;  // stores by ticks taken
  std::uint32_t value = 1000;
  auto lastAlive = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(seconds)) {
    std::uint32_t ticket = 0;
    put(36, 0, static_cast<std::int32_t>(++value));
    put(41, 0, static_cast<std::int32_t>(value));
    gWatch = false;
    gTakenTick = 0;
    gDoneTick = 0;
    if (put(23, 0, 0, 0, &ticket)) {
      gWatchTicket = ticket;
      gWatch = true;
      ++stores;
      const auto s0 = std::chrono::steady_clock::now();
      while (!r7zzSrvCli_CommandDone(gComm, ticket) && std::chrono::steady_clock::now() - s0 < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      while (gDoneTick == 0 && std::chrono::steady_clock::now() - s0 < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      if (gDoneTick != 0 && gTakenTick != 0) {
        ++storesDone;
        const std::uint64_t n = gDoneTick - gTakenTick + 1;
        roundTicks += static_cast<double>(n);
        if (roundHist.size() <= n) roundHist.resize(n + 1);
        ++roundHist[n];
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (std::chrono::steady_clock::now() - lastAlive > std::chrono::seconds(1)) {
      put(0);
      lastAlive = std::chrono::steady_clock::now();
    }
  }
  gMeasure = false;
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  ZRQTimerThread__Destroy(false);
  r7zzServerG_EngineReset();
  r7zzSrvCli_MutexDelete();
  sim.stop();

  std::vector<std::uint32_t> cpu = gCpuNs;
  std::sort(cpu.begin(), cpu.end());
  auto pct = [&](double p) { return cpu.empty() ? 0.0 : cpu[static_cast<std::size_t>(p * (cpu.size() - 1))] / 1000.0; };
  double mean = 0;
  for (std::uint32_t c : cpu) mean += c;
  mean = cpu.empty() ? 0 : mean / cpu.size() / 1000.0;

  const std::uint64_t ticks = gTicks, tele = gTelegrams;
  std::printf("engine bench: link mode 1 against the simulated device on %s:%u (TCP), %.1f s,\n", address.c_str(),
              devsim::kDevicePort, secs);
  std::printf("  timer 16 ms, tick period 0 (ticks back to back)\n");
  std::printf("upload: %llu ticks for the %llu telegrams of its chain (aim: ticks <= telegrams): %s\n",
              static_cast<unsigned long long>(uploadTicks), static_cast<unsigned long long>(uploadTelegrams),
              uploadTicks <= uploadTelegrams ? "met" : "MISSED");
  std::printf("ticks: %llu (%.0f/s), telegrams: %llu (%.0f/s, %.1f%% of the tick limit), answered well: %llu\n",
              static_cast<unsigned long long>(ticks), ticks / secs, static_cast<unsigned long long>(tele), tele / secs,
              ticks ? 100.0 * tele / ticks : 0.0, static_cast<unsigned long long>(gGood.load()));
  std::printf("ticks with queued writes: %llu, with a telegram: %llu (aim: all): %s\n",
              static_cast<unsigned long long>(gBusyTicks.load()), static_cast<unsigned long long>(gBusyTelegrams.load()),
              gBusyTicks == gBusyTelegrams ? "met" : "MISSED");
  std::printf("CPU per tick: mean %.1f us, median %.1f us, p99 %.1f us, max %.1f us (%zu ticks)\n", mean, pct(0.5),
              pct(0.99), pct(1.0), cpu.size());
  std::printf("stores (2 fields + save, 3 pairs): %llu, done %llu, from the tick that took the store to the one\n"
              "  that published its completion: %.1f ticks on average (aim: 3, one pair per tick)\n",
              static_cast<unsigned long long>(stores), static_cast<unsigned long long>(storesDone),
              storesDone ? roundTicks / storesDone : 0.0);
  std::printf("  stores by ticks:");
  for (std::size_t n = 0; n < roundHist.size(); ++n)
    if (roundHist[n] != 0) std::printf(" %zu: %llu", n, static_cast<unsigned long long>(roundHist[n]));
  std::printf("\n");
  return 0;
}

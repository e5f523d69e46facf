// Round trip of a client command that waits for the device, through the real
// t4kvrserver and the device simulator on loopback TCP: from the client's
// post into the command ring to the client seeing the command done.
//
// The server makes one telegram exchange per tick, so the telegrams the
// device received during a round trip count the server's ticks it took.
// Aim: two ticks or less. With the client's periods (16 ms timer, tick
// period 0) the ticks run in bursts of up to 100 per timer period, so a
// command posted in the pause after a burst waits for the next period: that
// shows in the high percentiles of the times, not in the ticks.
//
//   bench_server [commands, default 500]
//
// Run from the build's program folder (the client starts t4kvrserver from
// its own folder); T4KVR_IPC_PREFIX is set to a name of its own when unset.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "devsimdevice.h"
#include "devsimulator.h"
#include "r7zzserveri.h"
#include "r7zztiming.h"

namespace {

// A loopback address with nothing listening on the device port.
std::string loopbackAddress() {
  return "127.0.0." + std::to_string(2 + static_cast<unsigned>(getpid()) % 250u);
}

double pct(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

double mean(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x;
  return v.empty() ? 0 : s / static_cast<double>(v.size());
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
  if (std::getenv("T4KVR_IPC_PREFIX") == nullptr) {
    const std::string prefix = "bench" + std::to_string(getpid()) + "_";
    setenv("T4KVR_IPC_PREFIX", prefix.c_str(), 1);
  }
  auto dev = std::make_shared<devsim::Device>();
  devsim::Simulator sim(dev);
  const std::string addr = loopbackAddress();
  std::string err;
  if (!sim.startTcp(addr, devsim::kDevicePort, &err)) {
    std::fprintf(stderr, "simulator on %s: %s\n", addr.c_str(), err.c_str());
    return 1;
  }
  unsigned a = 127, b = 0, c = 0, d = 1;
  std::sscanf(addr.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d);
  const R7ZZProt_LnkDescrT link{R7ZZPROT_LNK_ETHERNET, 0,
                                {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b),
                                 static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(d)}};
  std::uint32_t r = r7zzServerI_Start(R7ZZ_TIM_CLIENT_MMTIMER_PERIOD_MS, R7ZZ_TIM_CLIENT_TICK_PERIOD_MS);
  if (r != 0) {
    std::fprintf(stderr, "start: %u (is t4kvrserver in this program's folder?)\n", r);
    return 1;
  }
  if ((r = r7zzServerI_LinkOpen(&link)) != 0 || (r = r7zzServerI_LinkMode(R7ZZ_LNKMODE_OPERATIVE, 10000)) != 0) {
    std::fprintf(stderr, "link: %u\n", r);
    r7zzServerI_Stop(false, true);
    return 1;
  }

  std::vector<double> ms, ticks;
  int failed = 0;
  for (int i = 0; i < n; ++i) {
    const std::uint64_t req0 = sim.requestCount();
    const auto t0 = std::chrono::steady_clock::now();
    // Clear alarm bits, then warning bits: one device write each, whose
    // acknowledgement ends the wait. They alternate, because the same
    // command word twice in a row goes out with a null request between.
    r = r7zzServerI_Command(i % 2 == 0 ? 117 : 118, 0, 1, 0, 0);
    const auto t1 = std::chrono::steady_clock::now();
    const std::uint64_t req1 = sim.requestCount();
    if (r != 0) {
      ++failed;
      continue;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    ticks.push_back(static_cast<double>(req1 - req0));
  }
  r7zzServerI_LinkClose(&link);
  r7zzServerI_Stop(false, true);
  sim.stop();

  std::printf("command round trip (post to done seen), devsim on %s, %d commands, %d failed\n", addr.c_str(), n,
              failed);
  std::printf("  ms    : mean %7.3f  median %7.3f  p99 %7.3f  max %7.3f\n", mean(ms), pct(ms, 0.5), pct(ms, 0.99),
              pct(ms, 1.0));
  std::printf("  ticks : mean %7.2f  median %7.0f  p99 %7.0f  max %7.0f   (aim: <= 2)\n", mean(ticks),
              pct(ticks, 0.5), pct(ticks, 0.99), pct(ticks, 1.0));
  return failed == 0 ? 0 : 2;
}

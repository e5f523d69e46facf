/*
 * Supplies the discovery's millisecond tick and its wait lengths, each adjustable from tests
 * through a process-wide atomic. The skew is added to every tick read, and the percent scale
 * shortens waits passed through EthDiscWaitMs.
 */
#include "ethdiscclock.h"

#include <algorithm>
#include <atomic>

#include "apitstamp.h"
#include "mainttiming.h"

namespace {
std::atomic<int> timeScale{100};
std::atomic<std::uint32_t> tickSkew{0};
}  // namespace

std::uint32_t EthDiscTickGet() { return _APITStamp_TimeTr_msGet() + tickSkew.load(); }

std::uint32_t EthDiscTickElapsed(std::uint32_t startTick) { return EthDiscTickGet() - startTick; }

std::uint32_t EthDiscWaitMs(std::uint32_t nominalMs) {
  if (nominalMs == 0) return 0;
  // The product is 64-bit, so it cannot overflow: 35000 ms at scale 10 gives 3500.
  const std::uint64_t scaled = static_cast<std::uint64_t>(nominalMs) * static_cast<unsigned>(timeScale.load()) / 100u;
  const std::uint64_t shortest = std::min<std::uint64_t>(nominalMs, MAINT_TIM_DISC_SHORTEST_SCALED_MS);
  // The result is floored at the smaller of nominalMs and MAINT_TIM_DISC_SHORTEST_SCALED_MS, so a
  // tiny scale never drives a wait toward zero.
  if (scaled < shortest) return static_cast<std::uint32_t>(shortest);
  return scaled > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(scaled);
}

// Values below 1 are stored as 1, so the scale never reaches zero.
void EthDiscTimeScaleSet(int scalePercent) { timeScale.store(scalePercent < 1 ? 1 : scalePercent); }

int EthDiscTimeScaleGet() { return timeScale.load(); }

void EthDiscTickSkewAdd(std::uint32_t ms) { tickSkew.fetch_add(ms); }

void EthDiscTickSkewReset() { tickSkew.store(0); }

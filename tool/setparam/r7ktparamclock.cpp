#include "r7ktparamclock.h"

#include <utility>

#include "apithread.h"
#include "apitstamp.h"

namespace {

ParamClock& clock() {
  static ParamClock c;
  return c;
}

bool own() { return clock().tick && clock().sleep; }

}  // namespace

std::uint32_t paramMsTick() { return own() ? clock().tick() : _APITStamp_TimeTr_msGet(); }

void paramSleepMs(std::uint32_t ms) {
  if (own())
    clock().sleep(ms);
  else
    _APIThread_Thread_Sleep(ms);
}

std::uint32_t paramElapsedMs(std::uint32_t since) { return paramMsTick() - since; }

void paramClockSet(ParamClock c) { clock() = std::move(c); }

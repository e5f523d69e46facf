/*
 * Sends tick and sleep either to a replaceable clock or to the operating-system layer. The
 * replacement is used only while both of its functions are set.
 */
#include "r7ktparamclock.h"

#include <utility>

#include "apithread.h"
#include "apitstamp.h"

namespace {

ParamClock& ownClock() {
  static ParamClock c;
  return c;
}

bool own() { return ownClock().tick && ownClock().sleep; }

}  // namespace

std::uint32_t paramMsTick() { return own() ? ownClock().tick() : _APITStamp_TimeTr_msGet(); }

void paramSleepMs(std::uint32_t ms) {
  if (own())
    ownClock().sleep(ms);
  else
    _APIThread_Thread_Sleep(ms);
}

// Unsigned subtraction wraps: a since of 0xFFFFFFF0 and a tick of 0x10 give 0x20.
std::uint32_t paramElapsedMs(std::uint32_t since) { return paramMsTick() - since; }

void paramClockSet(ParamClock c) { ownClock() = std::move(c); }

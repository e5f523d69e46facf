#pragma once
// Internal to the operating-system layer: absolute deadlines on the
// monotonic clock for its timed waits (mutex waits, sleeps), so that setting
// the wall clock neither stretches nor cuts a wait. Not for use outside the
// _API* modules.
#include <time.h>

#include <cstdint>

namespace apiint {

// The monotonic clock's time ms milliseconds from now.
inline timespec monotonicDeadline(std::uint32_t ms) {
  timespec until{};
  clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += static_cast<time_t>(ms / 1000u);
  until.tv_nsec += static_cast<long>(ms % 1000u) * 1000000L;
  if (until.tv_nsec >= 1000000000L) {
    until.tv_sec += 1;
    until.tv_nsec -= 1000000000L;
  }
  return until;
}

}  // namespace apiint

#pragma once
// Time taken, as the tests measure it: the steady clock (not moved by clock
// changes) and the whole milliseconds since a point on it.
#include <chrono>

namespace t4kvrtest {

using Clock = std::chrono::steady_clock;

inline long msSince(Clock::time_point t0) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
}

}  // namespace t4kvrtest

#pragma once
// The millisecond tick and the sleep the parameter pages wait with (the
// weight-selection angle of the balancing algorithm page is looked for
// during a few seconds). By default the operating-system layer's tick and
// sleep; tests set a clock of their own so that a wait of seconds costs no
// time.
#include <cstdint>
#include <functional>

std::uint32_t paramMsTick();
void paramSleepMs(std::uint32_t ms);
// Milliseconds since a tick of paramMsTick(); right across one wrap.
std::uint32_t paramElapsedMs(std::uint32_t since);

struct ParamClock {
  std::function<std::uint32_t()> tick;
  std::function<void(std::uint32_t ms)> sleep;
};
// Sets the clock (both functions), or goes back to the system's (either empty).
void paramClockSet(ParamClock clock);

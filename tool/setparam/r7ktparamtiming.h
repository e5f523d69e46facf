#pragma once
// Timing constants of the parameter pages, in milliseconds.

namespace r7ktparam {

// I/O test pages: how often the states of the 24 V points are read while
// the page is shown.
constexpr int kTestBitPollMs = 100;
// Output test page: after an output was forced, how long the page waits for
// the data image to show the new state, and the pause between two looks
// (the GUI thread waits meanwhile; the pause keeps it from spinning).
constexpr unsigned kForceWaitMs = 999;
constexpr unsigned kForcePollMs = 10;

}  // namespace r7ktparam

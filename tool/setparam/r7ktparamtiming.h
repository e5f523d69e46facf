#pragma once
// Timing constants of the parameter pages (t4kvrtool), in milliseconds.

namespace r7ktparam {

// While a page that edits only in manual mode is shown, it looks this often
// whether the device is still in the mode its rows were built for; when the
// device left manual mode the open edit ends (the page is rebuilt read-only
// and says so), and when it came back the rows become editable again.
constexpr int kManualWatchMs = 500;

// Weight-selection angles: after the command that asks the device for a
// reference angle, how long the page keeps looking for the answer (the GUI
// thread is blocked meanwhile), and the pause between two looks.
constexpr unsigned kAngleAnswerWindowMs = 4999;
constexpr unsigned kAnglePollMs = 10;

// I/O test pages: how often the states of the 24 V points are read while
// the page is shown.
constexpr int kTestBitPollMs = 100;
// Output test page: after an output was forced, how long the page waits for
// the data image to show the new state, and the pause between two looks
// (the GUI thread waits meanwhile; the pause keeps it from spinning).
constexpr unsigned kForceWaitMs = 999;
constexpr unsigned kForcePollMs = 10;

}  // namespace r7ktparam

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

}  // namespace r7ktparam

#pragma once
// Timing constants of the dashboard pages, in milliseconds. Every wait of a
// page blocks the GUI thread: the device's answers arrive through the
// server's comm block, not through the event loop.

namespace r7ktdash {

// Refresh period of a dashboard's page timer.
constexpr unsigned kRefreshPeriodMs = 100;

// After a cycle start, how long a page looks for the device's setup status
// (status item 112) and the pause between two looks. A status still 0 when
// the time is up counts as started: devices that do not report a setup
// status for a cycle would never start otherwise.
constexpr unsigned kSetupStatusWaitMs = 2000;
constexpr unsigned kSetupStatusPollMs = 10;

// Pause after a motor jog command, so that a held jog does not flood the
// command ring with repeats of the same word.
constexpr unsigned kMotorCommandPauseMs = 100;

// Motor current page: a moving motor's current settles this long after
// its start before its highest and lowest values are taken.
constexpr unsigned kCurrentSettleMs = 2000;

// Pause after a Start/Stop press or an automatic stop, which gives the
// device time to change its setup status before the next refresh reads it.
constexpr unsigned kStartStopPauseMs = 250;

// After a stop pressed on a running cycle, how long the page waits for the
// setup status to go back to 0.
constexpr unsigned kStopConfirmWaitMs = 2000;

// AE scope dashboard: refresh period; the pause after its monitor is
// switched on, before the first samples are looked for; how long after the
// last threshold change the set is stored in the device (several arrow
// presses make one store).
constexpr unsigned kAeScopePeriodMs = 150;
constexpr unsigned kAeMonitorSettleMs = 200;
constexpr unsigned kAeThresholdStoreDelayMs = 5000;

}  // namespace r7ktdash

namespace r7ktdash {

// Trial-weight page: how long it looks for a trial value the device has not
// delivered yet (0xFFFFFFFF: the server reads the trial results again after
// every step) and the pause between two looks. The balancing log waits as
// long for each of its values and for the device's warning.
constexpr unsigned kTrialValueWaitMs = 5000;
constexpr unsigned kTrialValuePollMs = 10;
// How long the vibration must have stayed off the range below a limit
// before the Start or save action it held back is offered again.
constexpr unsigned kLimitReleaseMs = 2000;

}  // namespace r7ktdash

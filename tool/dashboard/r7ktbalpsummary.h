#pragma once
// The summary of the trial-weight procedure: one record per trial, as the
// trial-weight page reads it from the device and the controller's summary
// pages show it.
//
// Trials: 0, 1, 2 the three starts; 3 the update run; 4 the save after the
// starts; 5 the save after an update. A procedure of a device whose data
// version is below 6 has trials 0 to 3 only.
#include <QMetaType>
#include <cstdint>

// One trial: seven values in the device's scale (thousandths of the shown
// unit), r7ktBalpMissing where the trial has no value.
struct BalpSummaryT {
  enum ValueE {
    Speed = 0,    // item 96
    Unbalance,    // item 97
    Phase,        // item 98, with its sign
    RefAngle1,    // item 99
    RefAngle2,    // item 101
    OutAngle1,    // item 103
    OutAngle2,    // item 104
    ValueCount
  };
  std::int32_t iValue[ValueCount];
};

constexpr int r7ktBalpTrials = 6;
constexpr std::int32_t r7ktBalpMissing = INT32_MIN;  // 0x80000000

// A trial holds data when its speed is there; bit t of a done-trials mask
// stands for trial t.
inline bool r7ktBalpTrialDone(const BalpSummaryT& r) { return r.iValue[BalpSummaryT::Speed] != r7ktBalpMissing; }

Q_DECLARE_METATYPE(BalpSummaryT*)

#pragma once
// Saving and discarding edited device parameters: the checks a set's
// parameters must pass before the set is stored, and the records that send
// the trial-weight angles. The controller's OK and Cancel slots
// (r7ktparamsave.cpp) use them.
//
// An edit first changes only the server's client copy of the data image.
// OK stores the changed fields in the device: request 23 for a set's
// parameters, 22 for the system parameters; Cancel copies the device's
// values back over the client copy (request 19). A store or reload the
// server does not carry out is reported, and the edit then stays open so
// that the user can try again or cancel.
#include <QString>
#include <QVector>
#include <cstdint>

// A set without a default speed (0x80000000) works between its speed limits,
// which must then be in order (signed); with a default speed they are not
// compared.
bool r7ktRpmLimitsValid(std::uint32_t defaultSpeed, std::uint32_t minSpeed, std::uint32_t maxSpeed);
// Vibration levels L1 <= L2 <= L3 (signed); equal levels are valid.
bool r7ktVibLevelsValid(std::uint32_t l1, std::uint32_t l2, std::uint32_t l3);

// The largest angle between the two weights of the pair that is not the
// 180-degree pair, in thousandths of a degree (measured around the circle).
constexpr int r7ktWeightPairMaxDiff = 170000;

// Check of the trial-weight angles (thousandths of a degree; -1 not chosen).
// Pair 1 is elements 0 and 2, pair 2 elements 1 and 3.
//   0   valid, or nothing chosen (element 0 is -1)
//   -1  neither pair lies exactly 180 degrees apart
//   1,2 the pair that lies more than 170 degrees apart (or, once a choice
//       was made, holds an angle that is not chosen)
// The first pair exactly 180 degrees apart is the 180-degree pair.
int r7ktWeightAnglesCheck(const int angles[4]);

// One record of the trial-weight angles: {code, four words}.
struct r7ktWeightRecord {
  int code = 0;
  std::uint32_t a1 = 0, a2 = 0, a3 = 0, a4 = 0;
};
// The records that send the angles. Set form (set >= 0: the set's parameter
// menu): index byte 2 the set, set word set + 1, the first record carries
// the set's direction (item 65) and an eleventh record stores the trial
// (code 11). System form (set < 0: the hardware-programming menu): byte 2
// 0, set word -1, the first record carries 0, ten records.
QVector<r7ktWeightRecord> r7ktWeightRecords(const int angles[4], int set, std::uint32_t direction);

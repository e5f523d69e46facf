#pragma once
// The alarm and warning table of the product controller, without widgets.
//
// The device reports its alarms in an alarm word (data item 115) and its
// warnings in a warning word (item 116). The table has one entry per alarm
// kind (AlarmTableEntry, r7ktdirector.h):
//   kind 0      no source (nothing raises it, but it is part of every scan)
//   kinds 1..5  alarm word bit 1..5 (0x2 .. 0x20), each collecting its own
//               detail bits of the word into its mask
//   kind 6      warning word bit 0: the warning entry, its mask the whole
//               warning word without its lowest 8 bits
// The controller (r7ktalarms.cpp) reads the words, shows and acknowledges
// the entries' messages; the rules live here so that they can be tested on
// their own.
#include <QByteArray>
#include <cstdint>

struct AlarmTableEntry;

namespace r7ktAlarms {

constexpr int kKinds = 7;        // entries per channel
constexpr int kWarningKind = 6;  // the warning entry
// The alarm word the server writes when its link to the device failed or
// when it ended: the connection is lost.
constexpr std::uint32_t kLostConnection = 0x0FFFFFFFu;

// Device commands that clear acknowledged bits.
constexpr int kAlarmClearCommand = 117;
constexpr int kWarningClearCommand = 118;

// What an entry's message box says, and the bits an acknowledge clears.
struct Message {
  const char* titleId = "";  // "" when no row matches
  QByteArray textId;         // description id ("" when no row matches)
  std::uint32_t code = 0;    // decimal code of the box
  std::uint32_t bits = 0;    // bits an acknowledge clears
};

// One poll: the entries of one channel (kKinds of them) take the two words.
// Alarm kinds add the detail bits they collect while their bit stays set;
// a kind whose bit is clear is inactive with an empty mask. The warning
// entry takes the warning word afresh on every poll. The pending, code and
// shown flags are left alone.
void poll(AlarmTableEntry* entries, std::uint32_t alarmWord, std::uint32_t warningWord);

// The message of an entry of that kind with that mask.
Message message(int kind, std::uint32_t mask);

// The summary bit of a kind (the alarm or warning word bit that raises it;
// 0 for kind 0).
std::uint32_t summaryBit(int kind);

// The clear command of a kind (117 alarms, 118 the warning entry).
int clearCommand(int kind);

// Acknowledge of bits on an entry: takes the bits out of its mask and
// clears its flags and code (the rest of the mask stays). Returns the bits
// to send to the device: the bits alone while the mask still holds others,
// else the bits with the kind's summary bit.
std::uint32_t acknowledge(AlarmTableEntry& entry, int kind, std::uint32_t bits);

}  // namespace r7ktAlarms

#pragma once
// Timing constants of the product controller (t4kvrtool), in milliseconds.

namespace r7kt {

// Deleting a parameter set: after the delete command, how long the
// controller waits for the device's data to be available again, and the
// pause between two looks at the status (the GUI thread is blocked
// meanwhile; a short sleep keeps it from spinning the processor).
constexpr unsigned kDeleteSetWaitMs = 5000;
constexpr unsigned kStatusPollMs = 10;

// Making a parameter set (set selection OK): how long the controller waits
// for the device's data to show the new set.
constexpr unsigned kNewSetWaitMs = 5000;

// Header update: the activity icon steps to its next frame at most this
// often (with the 100 ms header timer: every third update).
constexpr unsigned kActivityFrameMs = 250;
// Header update: after a hardware-type read that gave 0, the next read (a
// data latch that may block the GUI thread up to 2 s) comes no sooner than
// this.
constexpr unsigned kHwTypeRetryMs = 1000;

}  // namespace r7kt

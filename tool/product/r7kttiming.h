#pragma once
// Timing constants of the product controller (t4kvrtool), in milliseconds.

namespace r7kt {

// Deleting a parameter set: after the delete command, how long the
// controller waits for the device's data to be available again, and the
// pause between two looks at the status (the GUI thread is blocked
// meanwhile; a short sleep keeps it from spinning the processor).
constexpr unsigned kDeleteSetWaitMs = 5000;
constexpr unsigned kStatusPollMs = 10;

}  // namespace r7kt

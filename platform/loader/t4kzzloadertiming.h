#pragma once
// Timing of the boot-loader library, in milliseconds.
#include <cstdint>

// Connecting to the device's TCP port.
inline constexpr int T4KZZ_TMO_TCP_CONNECT_MS = 3000;
// Reset wait: the boot loader is asked this often whether it is there, and
// a TCP link that ended (the device restarting) is connected again at most
// this often.
inline constexpr int T4KZZ_TIM_SYNC_PERIOD_MS = 100;
inline constexpr int T4KZZ_TIM_RECONNECT_PERIOD_MS = 250;
// Answer to an ordinary request.
inline constexpr int T4KZZ_TMO_ANSWER_MS = 2000;
// Answer to an erase or format: the wait starts again with every interim
// answer.
inline constexpr int T4KZZ_TMO_LONG_ANSWER_MS = 20000;
// Sending one frame.
inline constexpr int T4KZZ_TMO_SEND_MS = 2000;
// After the device changed its line speed.
inline constexpr int T4KZZ_TIM_BAUD_SETTLE_MS = 20;
// A waiting call looks for an abort at least this often.
inline constexpr int T4KZZ_TIM_ABORT_POLL_MS = 20;

#pragma once
// Timing constants of the device maintenance (console link, XMODEM and the
// other service functions), in milliseconds of the 32-bit millisecond tick
// unless the name says otherwise. Add the constants of further maintenance
// modules here, grouped by module.
#include <cstdint>

// ---------------------------------------------------------------------------
// Device console link
// ---------------------------------------------------------------------------

// Whole-reply time-outs of a console command, chosen by its first word. The
// time-out covers the whole reply; incoming bytes do not restart it.
inline constexpr std::uint32_t MAINT_TMO_CON_UNTAR_MS = 180000u;
inline constexpr std::uint32_t MAINT_TMO_CON_COPY_MS = 60000u;
inline constexpr std::uint32_t MAINT_TMO_CON_FORMAT_MS = 15000u;
inline constexpr std::uint32_t MAINT_TMO_CON_BOOT_MS = 3000u;
inline constexpr std::uint32_t MAINT_TMO_CON_DEFAULT_MS = 5000u;

// Serial console: read time-out programmed into the link (factor per byte,
// constant), from which the device class computes a read time-out of about
// 53 ms per byte with the serial divisor.
inline constexpr std::uint32_t MAINT_CON_SERIAL_RX_FACTOR = 1u;
inline constexpr std::uint32_t MAINT_CON_SERIAL_RX_CONST_MS = 200u;
inline constexpr std::uint32_t MAINT_CON_SERIAL_TX_FACTOR = 0u;
inline constexpr std::uint32_t MAINT_CON_SERIAL_TX_CONST_MS = 0u;

// Ethernet console: a read of the link waits at most this long. The
// console's waits (replies, XMODEM) handle the GUI's events between two
// reads, so a longer read would keep a send's progress dialog from being
// shown and painted, and its Abort from being taken, for as long.
inline constexpr std::uint32_t MAINT_CON_ETHERNET_RX_CONST_MS = 20u;

// Baud switch: the settle pause around every step, the reply time-out of
// each "keepalive" probe and how many probes are sent before the switch
// gives up.
inline constexpr std::uint32_t MAINT_TIM_CON_SETTLE_MS = 400u;
inline constexpr std::uint32_t MAINT_TMO_CON_PROBE_REPLY_MS = 500u;
inline constexpr int MAINT_CON_PROBE_TRIES = 6;
// The console's waits (these pauses and the session's) sleep in steps of
// at most this long, with the caller's idle callback between two of them.
inline constexpr std::uint32_t MAINT_TIM_CON_WAIT_STEP_MS = 5u;

// ---------------------------------------------------------------------------
// XMODEM transfer
// ---------------------------------------------------------------------------

// Receiver: wait for the next packet header (then the start byte is sent
// again), and the longest gap between two bytes of one packet.
inline constexpr std::uint32_t MAINT_TMO_XM_RX_HEADER_MS = 3000u;
inline constexpr std::uint32_t MAINT_TMO_XM_RX_GAP_MS = 1000u;
// Sender: wait for the receiver's start request, for the answer to a block
// and for the answer to EOT.
inline constexpr std::uint32_t MAINT_TMO_XM_TX_START_MS = 1800u;
inline constexpr std::uint32_t MAINT_TMO_XM_TX_ACK_MS = 3000u;
inline constexpr std::uint32_t MAINT_TMO_XM_TX_EOT_MS = 3000u;
// One retry budget per transfer: the retry that makes the count exceed this
// ends the transfer.
inline constexpr int MAINT_XM_RETRY_MAX = 10;
// The receiver asks with "C" (CRC) until the count exceeds this without a
// block, then with NAK (8-bit sum).
inline constexpr int MAINT_XM_CRC_TRIES = 5;
// Draining pending input reads at most this many bytes, and for at most
// this long: a receiver that repeats its start byte faster than the link's
// empty read would otherwise never let a drain end.
inline constexpr int MAINT_XM_DRAIN_MAX = 1001;
inline constexpr std::uint32_t MAINT_TMO_XM_DRAIN_MS = 500u;
// While a transfer waits, the GUI's events (the progress dialog's painting
// and its Abort button) are handled at most this often.
inline constexpr std::uint32_t MAINT_TIM_XM_IDLE_MS = 20u;

// ---------------------------------------------------------------------------
// Ethernet discovery, configuration and recovery
// ---------------------------------------------------------------------------
// The pauses are part of what the devices see on the wire. The waits are
// compared with the discovery clock (ethdiscclock.h), which a test may run
// faster.

// Pause after every successful send, so that a run of sends over several
// adapters is spaced out, and between two polls of a socket that has nothing.
inline constexpr std::uint32_t MAINT_TIM_DISC_SEND_PAUSE_MS = 3u;
inline constexpr std::uint32_t MAINT_TIM_DISC_POLL_PAUSE_MS = 15u;
// One answer phase of a scan, shared among the adapters that have a socket.
inline constexpr std::uint32_t MAINT_TMO_DISC_SCAN_PHASE_MS = 1000u;
// Wait for a configuration answer and for a recovery acknowledgement, per
// adapter and per send.
inline constexpr std::uint32_t MAINT_TMO_DISC_CONFIG_ANSWER_MS = 5000u;
inline constexpr std::uint32_t MAINT_TMO_DISC_RECOVERY_ANSWER_MS = 1000u;
// After a reset request the run stays open this long.
inline constexpr std::uint32_t MAINT_TIM_DISC_RESET_WAIT_MS = 1000u;
// A recovery worker repeats its request until the device reports its address
// as ready or this much time has passed since the worker was made.
inline constexpr std::uint32_t MAINT_TMO_DISC_RECOVERY_LIMIT_MS = 35000u;
// Tests shorten the waits above (ethdiscclock.h), but none below this (nor
// below its own length): a device's answer on a loaded test machine gets
// the time the tool gives it.
inline constexpr std::uint32_t MAINT_TIM_DISC_SHORTEST_SCALED_MS = 1000u;

// ---------------------------------------------------------------------------
// Console session
// ---------------------------------------------------------------------------

// After the device was asked to switch to its console, and after the server
// was left, the link settles this long before the next step.
inline constexpr std::uint32_t MAINT_TIM_SES_SERVER_SETTLE_MS = 500u;
// How long the server is asked whether the device runs its console now
// (the wait ends once more than this has passed), and the pause between two
// questions.
inline constexpr std::uint32_t MAINT_TMO_SES_ECHO_WAIT_MS = 2999u;
inline constexpr std::uint32_t MAINT_TIM_SES_ECHO_POLL_MS = 10u;
// Period of the session's "keepalive".
inline constexpr std::uint32_t MAINT_TIM_SES_KEEPALIVE_MS = 8000u;
// The device's identity (serial number, hardware, product code, MAC) is
// latched and read this many times at most while a read fails, with this
// pause between two tries.
inline constexpr int MAINT_SES_IDENTITY_TRIES = 3;
inline constexpr std::uint32_t MAINT_TIM_SES_IDENTITY_RETRY_MS = 300u;

// ---------------------------------------------------------------------------
// Firmware loader and forced format (boot loader)
// ---------------------------------------------------------------------------

// The boot loader must answer within this time after the device's power-on
// or its console's "boot 1". The box that asks the operator to switch the
// device off and on (ST_SWITCH_OFF_THEN_PRESS_CLOSE_THEN_SWITCH_ON) names it
// in seconds.
inline constexpr std::uint32_t MAINT_TMO_LOADER_RESET_MS = 10000u;
// Pause between the boot loader's first answer and the session with it.
inline constexpr std::uint32_t MAINT_TIM_LOADER_ENTER_PAUSE_MS = 50u;
// Pause before the boot loader is left, on every way out of a run.
inline constexpr std::uint32_t MAINT_TIM_LOADER_EXIT_PAUSE_MS = 1000u;
// The flashing dialog looks this often whether the loader thread has begun.
inline constexpr std::uint32_t MAINT_TIM_LOADER_START_POLL_MS = 1u;
// While the loader thread runs, the flashing dialog refreshes its progress
// and looks at its cancel button this often (events are handled between).
inline constexpr std::uint32_t MAINT_TIM_LOADER_PROGRESS_POLL_MS = 10u;

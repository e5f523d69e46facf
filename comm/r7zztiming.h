#pragma once
// Every timing constant of the communication server and its library, in one
// place. All values are milliseconds unless the name says otherwise; they are
// compared with elapsed times of the 32-bit millisecond tick (_APITStamp_*).
//
// Add the constants of your module here, grouped by module, rather than
// writing numbers into the code.
#include <cstdint>

// ---------------------------------------------------------------------------
// Named mutexes and the start / stop guard
// ---------------------------------------------------------------------------

// Every wait for one of the system's named mutexes ("R7KTSrvCliCommShare",
// "R7KTProtectionServer", device records).
inline constexpr std::uint32_t R7ZZ_TMO_MUTEX_WAIT_MS = 10000u;
// The client's start and stop guard "R7KTServerProtectionAtom".
inline constexpr std::uint32_t R7ZZ_TMO_START_GUARD_WAIT_MS = 60000u;

// ---------------------------------------------------------------------------
// Command channel (comm block ring)
// ---------------------------------------------------------------------------

// A put into a full (or busy) command ring is retried, yielding in between,
// for this long before it gives up.
inline constexpr std::uint32_t R7ZZ_TMO_RING_PUT_RETRY_MS = 100u;
// The pause between two tries of a put into a full ring.
inline constexpr std::uint32_t R7ZZ_TIM_RING_PUT_STEP_MS = 1u;

// ---------------------------------------------------------------------------
// Server process and lifecycle
// ---------------------------------------------------------------------------

// Poll step of the server's main thread.
inline constexpr std::uint32_t R7ZZ_TIM_SERVER_MAIN_POLL_MS = 15u;
// How long the main thread waits for the ready flag before and after its loop.
inline constexpr std::uint32_t R7ZZ_TMO_SERVER_READY_WAIT_MS = 60000u;
// Wait for the message thread to end when the server stops.
inline constexpr std::uint32_t R7ZZ_TMO_MSG_THREAD_END_MS = 30000u;
// Watchdog: the server ends when no client command arrived for more than this.
inline constexpr std::uint32_t R7ZZ_TMO_CLIENT_ALIVE_MS = 10000u;
// Periods a client writes into the server info block (multimedia period and
// total tick period).
inline constexpr std::uint32_t R7ZZ_TIM_CLIENT_MMTIMER_PERIOD_MS = 16u;
inline constexpr std::uint32_t R7ZZ_TIM_CLIENT_TICK_PERIOD_MS = 16u;

// The server's message thread waits for thread messages in slices of this
// length, so that it notes which processes are attached between messages.
inline constexpr std::uint32_t R7ZZ_TIM_SERVER_MSG_SLICE_MS = 100u;

// ---------------------------------------------------------------------------
// Server client interface
// ---------------------------------------------------------------------------

// Bound of the start handshake (the wait for 0xC001 / 0xC002); a server that
// has not answered by then is ended and the start gives 3.
inline constexpr std::uint32_t R7ZZ_TMO_SERVER_START_HANDSHAKE_MS = 10000u;
// Bound of the stop handshake (the wait for 0xC005); then the stop gives 5.
inline constexpr std::uint32_t R7ZZ_TMO_SERVER_STOP_HANDSHAKE_MS = 10000u;
// After the last client's stop was acknowledged, how long the client waits
// for the server process to end before it ends it.
inline constexpr std::uint32_t R7ZZ_TMO_SERVER_EXIT_WAIT_MS = 5000u;
// Slice of the handshake waits: between slices the client looks whether the
// server process still runs.
inline constexpr std::uint32_t R7ZZ_TIM_HANDSHAKE_SLICE_MS = 20u;
// Poll step while waiting for the server process to end.
inline constexpr std::uint32_t R7ZZ_TIM_SERVER_EXIT_POLL_MS = 5u;
// Time-outs of commands and requests: the wait for room in a full ring of
// a server that lives (posted again after each R7ZZ_TMO_RING_PUT_RETRY_MS)
// and the wait for completion together, counted from the call; the cycle
// result is awaited after that.
inline constexpr std::uint32_t R7ZZ_TMO_CMD_DONE_MS = 5000u;
inline constexpr std::uint32_t R7ZZ_TMO_CYCLE_RESULT_MS = 2000u;
inline constexpr std::uint32_t R7ZZ_TMO_REQUEST_MS = 2000u;
// Link open: how long the server has to show the link at comm +328, and the
// poll step of that wait.
inline constexpr std::uint32_t R7ZZ_TMO_LINK_OPEN_MS = 3000u;
inline constexpr std::uint32_t R7ZZ_TIM_LINK_WAIT_STEP_MS = 15u;
// Link mode waits of the connection control: normal and slow link.
inline constexpr std::uint32_t R7ZZ_TMO_LINK_MODE_MS = 10000u;
inline constexpr std::uint32_t R7ZZ_TMO_LINK_MODE_SLOW_MS = 30000u;
// A client that has posted nothing for this long posts the empty command 0
// from its waits and status reads, well inside the server's watchdog.
inline constexpr std::uint32_t R7ZZ_TIM_CLIENT_KEEPALIVE_MS = 2000u;
// The pause between two looks of the client interface's waits (the server's
// status bytes change at most once per tick of 16 ms).
inline constexpr std::uint32_t R7ZZ_TIM_CLIENT_POLL_STEP_MS = 2u;
// How often the client looks whether the server process still runs.
inline constexpr std::uint32_t R7ZZ_TIM_CLIENT_SERVER_CHECK_MS = 200u;

// ---------------------------------------------------------------------------
// Timer thread and multimedia timer
// ---------------------------------------------------------------------------

// Multimedia period before the server sets its own (uZRQTime_TIMER_INTERVAL).
inline constexpr std::uint32_t R7ZZ_TIM_MMTIMER_DEFAULT_PERIOD_MS = 4u;
// Tick period of a freshly created timer thread.
inline constexpr std::uint32_t R7ZZ_TIM_TIMER_DEFAULT_TICK_MS = 500u;
// Smallest period the periodic timer runs at (a request at or below it runs
// at this period).
inline constexpr std::uint32_t R7ZZ_TIM_MMTIMER_MIN_PERIOD_MS = 1u;
// Largest period the periodic timer offers.
inline constexpr std::uint32_t R7ZZ_TIM_MMTIMER_MAX_PERIOD_MS = 1000000u;
// With a tick period of 0, one callback repeats the tick for at most this
// long, and at most R7ZZ_TIM_TICK_REPEAT_MAX_RUNS times.
inline constexpr std::uint32_t R7ZZ_TIM_TICK_REPEAT_MAX_MS = 100u;
inline constexpr std::uint32_t R7ZZ_TIM_TICK_REPEAT_MAX_RUNS = 100u;
// Stopping the timer waits for a running callback to finish for at most
// this long (elapsed must exceed it).
inline constexpr std::uint32_t R7ZZ_TMO_MMTIMER_STOP_IDLE_MS = 999u;
// Destroy with the fast flag: wait for the body-finished flag (elapsed must
// exceed the first), then for the thread's end.
inline constexpr std::uint32_t R7ZZ_TMO_TIMER_FAST_FLAG_MS = 999u;
inline constexpr std::uint32_t R7ZZ_TMO_TIMER_FAST_END_MS = 1000u;
// Destroy without the fast flag: wait for the thread's end.
inline constexpr std::uint32_t R7ZZ_TMO_TIMER_SLOW_END_MS = 5000u;
// Poll step of the bounded waits above.
inline constexpr std::uint32_t R7ZZ_TIM_TIMER_POLL_STEP_MS = 1u;

// ---------------------------------------------------------------------------
// Operating-system layer
// ---------------------------------------------------------------------------

// A failed thread-message post sleeps this long before it reports false.
inline constexpr std::uint32_t R7ZZ_TIM_POST_FAIL_SLEEP_MS = 10u;
// Poll step of a thread-message receive with a time-out.
inline constexpr std::uint32_t R7ZZ_TIM_MSG_POLL_STEP_MS = 10u;
// Starting a suspended process waits at most this long for the child to
// report whether it could run the program.
inline constexpr std::uint32_t R7ZZ_TMO_PROCESS_EXEC_REPORT_MS = 10000u;

// ---------------------------------------------------------------------------
// Device classes and link layer
// ---------------------------------------------------------------------------

// Receive time-out constant a new device object starts with.
inline constexpr std::uint32_t R7ZZ_TMO_DEV_RX_DEFAULT_MS = 500u;
// The link layer's time-outs: receive total = ceil((factor * answer length
// rounded up to tens + constant) / divisor); divisor 4 serial, 1 Ethernet.
inline constexpr std::uint32_t R7ZZ_TMO_LINK_RX_FACTOR = 1u;
inline constexpr std::uint32_t R7ZZ_TMO_LINK_RX_CONST_MS = 390u;
inline constexpr std::uint32_t R7ZZ_TMO_LINK_TX_FACTOR = 0u;
inline constexpr std::uint32_t R7ZZ_TMO_LINK_TX_CONST_MS = 0u;
inline constexpr std::uint8_t R7ZZ_LINK_SERIAL_DIVISOR = 4u;
inline constexpr std::uint8_t R7ZZ_LINK_ETHERNET_DIVISOR = 1u;
// Serial port: opening tries and the pause between them.
inline constexpr std::uint32_t R7ZZ_SERIAL_OPEN_TRIES = 4u;
inline constexpr std::uint32_t R7ZZ_TIM_SERIAL_OPEN_RETRY_MS = 250u;
// Serial receive: at most this many read calls per block, each bounded by
// the port's read time-out (so a block may take up to four time-outs).
inline constexpr std::uint32_t R7ZZ_SERIAL_READ_CALLS = 4u;
// Serial queue clear: rounds, and the pause while the queue is not empty.
inline constexpr std::uint32_t R7ZZ_SERIAL_QCLEAR_ROUNDS = 100u;
inline constexpr std::uint32_t R7ZZ_TIM_SERIAL_QCLEAR_STEP_MS = 15u;
// A short line break waits this long before it starts.
inline constexpr std::uint32_t R7ZZ_TIM_SERIAL_SHORT_BREAK_LEAD_MS = 4u;
// Ethernet: connect (and UDP bind) tries, the wait for a connect, and the
// pause after a failed try.
inline constexpr std::uint32_t R7ZZ_ETH_CONNECT_TRIES = 4u;
inline constexpr std::uint32_t R7ZZ_TMO_ETH_CONNECT_WAIT_MS = 1000u;
inline constexpr std::uint32_t R7ZZ_TIM_ETH_CONNECT_PAUSE_MS = 1000u;
// Ethernet receive time-out of a new device record.
inline constexpr std::uint32_t R7ZZ_TMO_ETH_RECV_DEFAULT_MS = 1000u;
// Ethernet receive-queue clear: at most this many reads of 1024 bytes.
inline constexpr std::uint32_t R7ZZ_ETH_RXCLEAR_ROUNDS = 100u;

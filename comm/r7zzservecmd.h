#pragma once
// The client command dispatcher of t4kvrserver, and how a client learns that
// a command it posted has been carried out.
//
// r7zzServerG_ServeClientCommands runs at the start of every timer tick. It
// takes up to 8 records out of the comm block's command ring, carries each
// out (link layer, telegram layer, or an operation of the device command set)
// and, for a few codes, copies results into the comm block. Every record
// taken, ignored codes included, refreshes the alive time stamp; a tick that
// finds the ring empty more than 10 000 ms after the last record runs the
// watchdog: the lost-link alarm 0x0FFFFFFF goes into comm +704 and the
// process ends with exit code 0. The tick reads the clock before it looks
// at the ring, so a server held up (a busy machine) while records come in
// takes them, not its own hold-up for its clients' silence.
//
// Indexes in client records are outside input: channel, set, kind, row,
// item, pin, step and angle index, byte index and set count are bounded
// before they address anything; a record with one out of range does nothing
// (codes 99 and 101 copy an angle only for angle indexes 0..5; code 57
// accepts at most 8 sets; code 8 accepts plane 0 only).
//
// ---------------------------------------------------------------------------
// Command completion (what a client must do to wait)
// ---------------------------------------------------------------------------
//
// A client that waits for a command (every code whose result the server
// client interface waits for; r7zzServerG_CmdWaits tells which) does this:
//
//   1. Put the record with r7zzSrvCli_PutCommandTicket instead of
//      r7zzSrvCli_PutCommand. It behaves the same (retries a full ring for
//      100 ms) and also gives the record's ticket, worked out in the same
//      lock hold as the put.
//   2. Poll r7zzSrvCli_CommandState(pComm, ticket) (it takes the comm lock
//      for one read) until it is no longer pending or the time limit ends.
//   3. Only then read the results that go with it (cycle-done at +11166 for
//      codes 24, 26, 9 and 10; the image copy at +340 for 19 and 20): they
//      were published in the same lock hold as the completion, or before.
//   4. Release the outcome with r7zzSrvCli_CommandRelease, also after a
//      time-out, so that its entry serves later records.
//
// When the server reports a record done:
//   - device commands: the device acknowledged the command's last pair, or
//     the command needed no device answer (a store with nothing to send, the
//     set that is already current, code 28);
//   - link mode 3 (stop): when the server has taken it;
//   - link modes 4 and 5: when the upload the mode starts has ended with the
//     data available (for 4 the upload before the cyclic phase); when the
//     phase asked for already runs (another client chose it), with that
//     phase's upload, or at once once the cyclic phase runs;
//   - link mode 6: when the download has ended with the data available;
//   - requests 19 and 20: when the image has been copied to +340.
// When it reports a record failed: a download the device refused (another
// hardware type, or a pair answered with an error word: the device did not
// get everything, and the download's closing save was not sent); a link
// mode whose phase could not start because another one runs, or that a
// stop (code 3) ended before its data was available; a copy (19, 20) whose
// comm lock was not taken.
//
// The server keeps the ticket the next record gets at comm +11172. Each
// record a client waits for gets an outcome entry at comm +11304 + 8 i (32
// of them) when the server takes it: {ticket + 1, state}, the state pending
// until the server reports the record done or failed. The entry stays until
// the record's client releases it, however many records other clients (or
// the client's own keep-alives) post meanwhile; a record that does not wait
// takes no entry. Only when no entry is free does a new record take one:
// first one whose client released it, then the oldest outcome nobody took,
// and, with 32 records still waiting, the oldest of them (its client then
// times out). A ticket belongs to one record, so an outcome is never taken
// for that of another command (an earlier one that completes late, or one
// of another client). Per ring slot the server also keeps ticket + 1 of the
// last record of the slot it reported done (comm +11176 + 4 slot) and
// failed (+11240 + 4 slot), for a record whose entry went to later ones. A
// command the device never acknowledges, or a record that was refused by
// the dispatcher, stays pending: the client times out (14). A command whose
// pairs a link mode's reset dropped from the device write ring fails.
//
// The command-done byte at comm +11165 is still written, for readers that
// poll it: the dispatcher sets it to 0 when it takes a device command that
// waits, and the server sets it to 1 when that command (the latest such)
// completes; it is not rewritten in between, so it stands until the next
// such command. Link modes and image copies leave it alone. It cannot tell
// an earlier command's completion from a later one's; use the ticket. The
// data-available byte at +11164 is refreshed after every answer as before.
#include <cstdint>

#include "r7zzsrvcli.h"

// ---------------------------------------------------------------------------
// Server side
// ---------------------------------------------------------------------------

// Most records one call takes.
inline constexpr unsigned R7ZZSERVE_CMDS_PER_TICK = 8u;

// Takes and carries out up to 8 records from the ring of pComm. Returns the
// number of records taken (the server drops it). The watchdog runs from
// here; without a comm block nothing is taken.
int r7zzServerG_ServeClientCommands(R7ZZSrvCliCommU* pComm);

// Alive time stamp (ms tick of the last record taken; the server's start sets
// it before the first tick).
void r7zzServerG_AliveTouch();
std::uint32_t r7zzServerG_AliveGet();
void r7zzServerG_AliveSet(std::uint32_t uTick);

// True for the codes whose completion a client waits for, and that the
// server therefore reports done or failed (see above).
bool r7zzServerG_CmdWaits(std::uint32_t uCode);

// Test seams: the ms clock of the alive time stamp and the watchdog
// (nullptr: the OS layer's tick), and what the watchdog does after writing
// the alarm (nullptr: end the process at once with exit code 0).
typedef std::uint32_t (*R7ZZServerG_ClockFnT)();
typedef void (*R7ZZServerG_ExitFnT)();
void r7zzServerG_ClockSet(R7ZZServerG_ClockFnT pfClock);
void r7zzServerG_WatchdogExitSet(R7ZZServerG_ExitFnT pfExit);

// Completion bookkeeping, used by the telegram layer:
// the pair numbered uRingSeq (txkvrpcom_TxRingSeq) was acknowledged by an
// answer that reports a command done;
void r7zzServerG_DoneAck(std::uint32_t uRingSeq);
// the device write ring was emptied by a link-mode reset: commands whose
// pairs were in it can no longer complete;
void r7zzServerG_DoneRingCleared();
// the upload or download phase has ended with the data available; bOk false
// when the device refused the download (link modes waiting for it fail);
void r7zzServerG_DonePhaseEnd(bool bOk);
// writes the completions not yet published into pComm (the caller holds the
// comm lock).
void r7zzServerG_DonePublish(R7ZZSrvCliCommU* pComm);

// Back to the state of a fresh start (nothing pending, default clock and
// exit, alive stamp 0).
void r7zzServerG_ServeReset();

// ---------------------------------------------------------------------------
// Client side
// ---------------------------------------------------------------------------

// What the server has reported about a ticket.
enum R7ZZSrvCli_CmdStateE : int {
  R7ZZSRVCLI_CMD_PENDING = 0,  // not reported (yet), or not readable now
  R7ZZSRVCLI_CMD_DONE = 1,
  R7ZZSRVCLI_CMD_FAILED = 2,
};

// Puts one record like r7zzSrvCli_PutCommand and gives its ticket. False
// when the block is missing or the ring stayed full (or locked) for 100 ms;
// the record is then lost and *puTicket is left alone.
bool r7zzSrvCli_PutCommandTicket(R7ZZSrvCliCommU* pComm, const R7ZZCliToSrvCmdS* pCmd, std::uint32_t* puTicket);
// True when the server has reported the record of uTicket done. False while
// not, and when the block is missing or the lock failed.
bool r7zzSrvCli_CommandDone(R7ZZSrvCliCommU* pComm, std::uint32_t uTicket);
// The same test on a block whose lock the caller holds.
bool r7zzSrvCli_CommandDoneLocked(const R7ZZSrvCliCommU* pComm, std::uint32_t uTicket);
// Done, failed or pending (also when the block is missing or the lock
// failed).
R7ZZSrvCli_CmdStateE r7zzSrvCli_CommandState(R7ZZSrvCliCommU* pComm, std::uint32_t uTicket);
R7ZZSrvCli_CmdStateE r7zzSrvCli_CommandStateLocked(const R7ZZSrvCliCommU* pComm, std::uint32_t uTicket);
// Frees the outcome entry of uTicket: its client has taken the outcome, or
// stopped waiting for it.
void r7zzSrvCli_CommandRelease(R7ZZSrvCliCommU* pComm, std::uint32_t uTicket);

// The ticket the record in ring slot uSlot gets, given the ticket counter at
// +11172 (uNext) and the get index: the smallest number >= uNext that is
// uSlot's position in the ring order. Both sides use it.
std::uint32_t r7zzSrvCli_TicketAlign(std::uint32_t uNext, std::uint32_t uGetIdx);

#pragma once
// The server client interface: how a program (t4kvrtool) reaches the
// communication server t4kvrserver.
//
// Plain functions with process-wide state, made for one thread (the tool's
// GUI thread): start and stop of the server, link open, mode and close,
// commands and requests with their waits, and the reads of the device data
// image, the status items and the tables in the comm block.
//
// Calling order of one connection: r7zzServerI_Init, r7zzServerI_Start,
// r7zzServerI_LinkOpen, r7zzServerI_LinkMode, then commands, requests and
// reads, then r7zzServerI_LinkClose and r7zzServerI_Stop.
//
// Start and stop are bounded: a server that does not answer the start
// handshake within R7ZZ_TMO_SERVER_START_HANDSHAKE_MS gives 3 (the process is
// ended), one that does not acknowledge a stop within
// R7ZZ_TMO_SERVER_STOP_HANDSHAKE_MS gives 5 (and is ended when no other
// client uses it). A start joins a running server only when the info block
// names a live server process whose message thread serves; anything else
// (a server that died, one that already stopped) gets a new server.
//
// While a wait of this interface blocks the caller, it keeps the server
// alive: every R7ZZ_TIM_CLIENT_KEEPALIVE_MS it posts the empty command 0,
// which restarts the server's 10-second silence watchdog. Status reads do
// the same, so a caller that polls a status item in a loop of its own keeps
// the server alive as well.
//
// When the server process ends without a stop (killed, crashed), the reads
// show the lost-connection alarm 0x0FFFFFFF in the alarm word (item 115),
// commands and requests give 20 at once, and waits 14; r7zzServerI_LinkClose
// then gives 0 (the link ended with the server), r7zzServerI_Stop detaches,
// and the next r7zzServerI_Start starts a new server.
#include <cstdint>

#include "r7zzserveri_info.h"
#include "r7zzsrvcli.h"

// Result codes of the interface.
enum R7ZZServerI_ResultE : std::uint32_t {
  R7ZZSRVI_OK = 0,
  R7ZZSRVI_BAD_KIND = 1,        // link kind neither 1 nor 2
  R7ZZSRVI_BAD_PORT = 2,        // serial port outside 1..256
  R7ZZSRVI_NOT_STARTED = 3,     // server not started, or comm-block mutex not created
  R7ZZSRVI_STOP_NO_ACK = 5,     // stop not acknowledged
  R7ZZSRVI_GUARD = 6,           // "R7KTServerProtectionAtom" not taken
  R7ZZSRVI_LINK_NOT_SHOWN = 8,  // the server did not show the link in time
  R7ZZSRVI_LINK_OPEN = 9,       // link open not queued or not confirmed
  R7ZZSRVI_LINK_CLOSE = 11,     // link close not queued
  R7ZZSRVI_TIMEOUT = 14,        // time-out; link mode not queued; cycle result 2
  R7ZZSRVI_NOT_QUEUED = 20,     // command not queued (no server, ring full until the time-out)
  R7ZZSRVI_NO_ITEM = 21,        // no server or lock not taken; no such item or index
  R7ZZSRVI_FAILED = 22,         // cycle result other than 0 and 2, or cycle end other than 3
};

// The client's choice of link mode.
enum R7ZZProt_LnkModeT : std::int32_t {
  R7ZZ_LNKMODE_LOAD = 0,
  R7ZZ_LNKMODE_OPERATIVE = 1,
  R7ZZ_LNKMODE_UPLOAD = 2,
  R7ZZ_LNKMODE_DOWNLOAD = 3,
};

// Status record (two 32-bit words; the device state is bits 4-7 of the first).
struct R7ZZServerI_StatusRecS {
  std::uint32_t uWord[2];
};
static_assert(sizeof(R7ZZServerI_StatusRecS) == 8, "status record is 8 bytes");

// Scope output record (516 bytes, shaped like a ring of the comm block):
// bytes 0-1 not written, bytes 2-3 the number of entries delivered, then up
// to 64 entries.
struct R7ZZServerI_ScopeRecS {
  std::uint16_t uRes;
  std::uint16_t uCount;
  R7ZZSrvCliScopeEntS sEntry[R7ZZ_SRVCLI_SCOPE_ENTRIES];
};
static_assert(sizeof(R7ZZServerI_ScopeRecS) == 516, "scope record is 516 bytes");

// ---------------------------------------------------------------------------
// Start and stop
// ---------------------------------------------------------------------------

// bEnter: creates or opens "R7KTServerProtectionAtom" and waits for it up to
// 60 000 ms; true when taken. Not bEnter: releases and closes it; true.
bool r7zzServerI_Protect(bool bEnter);
// Attaches the info and comm memories and starts the server when none
// serves, or joins the one that does. 0, 3 or 6. A second start in the same
// process only raises the local count.
std::uint32_t r7zzServerI_Start(std::uint32_t uPeriod, std::uint32_t uTick);
// Does nothing; 0.
std::uint32_t r7zzServerI_Init();
// Leaves the server; the last local user runs the stop handshake and
// detaches. bForce ends this process's share whatever its local count. The
// server stops when no other live client process uses it. 0, 5 or 6.
std::uint32_t r7zzServerI_Stop(bool bForce, bool bWait);

// ---------------------------------------------------------------------------
// Link, commands and requests
// ---------------------------------------------------------------------------

// Polls the comm block every 15 ms until it shows the descriptor: 0, 1, 2 or 8.
std::uint32_t r7zzServerI_LinkWait(const R7ZZProt_LnkDescrT* psDescr, std::uint32_t uTimeOutMs);
// Posts command 1 and waits up to 3000 ms for the link: 0, 1, 2 or 9.
std::uint32_t r7zzServerI_LinkOpen(const R7ZZProt_LnkDescrT* psDescr);
// Posts command 2 without waiting: 0, 1, 2 or 11.
std::uint32_t r7zzServerI_LinkClose(const R7ZZProt_LnkDescrT* psDescr);
// Posts the link-mode command (mode 1, 2, 3 give codes 4, 5, 6; any other 3)
// and, when uTimeOutMs is not 0, waits until the server reports the mode
// done: its upload or download ended with the data available (mode 0: the
// server took it). 0, or 14 on time-out and when the server reports the mode
// failed (a download the device refused, for one of another hardware type;
// a mode whose phase could not run) - at once then, not after the limit.
// Data available at +11164 is written as before for readers that poll it.
std::uint32_t r7zzServerI_LinkMode(std::int32_t eMode, std::uint32_t uTimeOutMs);
// Commands and requests that find the ring full: while the server lives
// (it may be held up for a while by a busy machine), the record is posted
// again until it goes in or the call's time-out (R7ZZ_TMO_CMD_DONE_MS for a
// command, R7ZZ_TMO_REQUEST_MS for a request) would be passed; then 20. The
// time-out counts from the call and covers the wait for completion too.
// Without a server, or with one that has ended, 20 comes at once or after
// the ring's own wait (R7ZZ_TMO_RING_PUT_RETRY_MS).
//
// Posts one command and waits as its code requires: 0, 14, 20 or 22.
std::uint32_t r7zzServerI_Command(std::int32_t iCode, std::uint32_t a1, std::uint32_t a2, std::uint32_t a3,
                                  std::uint32_t a4);
// Posts one command with all arguments 0 and waits as its code requires:
// 0, 14 or 20. Requests 19 (latch) and 20 (get) wait until the server
// reports the image copied into the comm block (first clearing the image's
// first word, which the copy rewrites); a copy without device data, whose
// first word stays 0, is done all the same.
std::uint32_t r7zzServerI_Request(std::int32_t iCode);

// Waits on status items (0 or 14; a limit of 0 gives 14 at once).
std::uint32_t r7zzServerI_WaitDataAvail(std::uint32_t uTimeOutMs);   // item 109 non-zero
std::uint32_t r7zzServerI_WaitCmndDone(std::uint32_t uTimeOutMs);    // item 110 non-zero
// Item 111 other than 0xFFFFFFFF: 0 for 0, 14 for 2, 22 for others; 14 on time-out.
std::uint32_t r7zzServerI_WaitCycleResult(std::uint32_t uTimeOutMs);
// Item 111 other than 0xFFFFFFFF: 0 for 3, 22 for others; 14 on time-out.
std::uint32_t r7zzServerI_WaitCycleEnd(std::uint32_t uTimeOutMs);
// Item 92 (first word of the image in the comm block) non-zero.
bool r7zzServerI_IsDataReady();
std::uint32_t r7zzServerI_WaitDataReady(std::uint32_t uTimeOutMs);

// Posts the empty command 0 when this process has posted nothing for
// R7ZZ_TIM_CLIENT_KEEPALIVE_MS; for loops of the caller's own that block the
// thread that would otherwise keep the server alive.
void r7zzServerI_KeepAlive();

// ---------------------------------------------------------------------------
// Device data access
// ---------------------------------------------------------------------------

// No server or lock not taken: 21, cache unchanged. Else bClear zeroes the
// data cache, otherwise the image of the comm block is copied into it; 0.
std::uint32_t r7zzServerI_DataRefresh(bool bClear);
// One value of the data image by item id 61..142 and packed index uIdx
// (b0 channel or element, b1 element within a row, b2 parameter set, b3 byte
// index); a3 selects the set of items 100 and 102. From the comm block, or
// from the data cache when no server is attached. 0 with *pVal set; 21 with
// *pVal = 0 for an id that is not an item or an index outside the image's
// fields (channel 0 only, sets 0..7, kinds 0..10, steps 0..5, pins 0..24, ...).
std::uint32_t r7zzServerI_DataGet(std::int32_t iItem, std::uint32_t uIdx, std::uint32_t a2, std::int32_t a3,
                                  std::uint32_t a4, std::uint32_t* pVal);
// One status value by item id. Values of the image (60, 71, 72, 88, 89, 92 to
// 94, 138, 139) come from the data cache when no server is attached; the
// status bytes and the status record (17, 59, 109 to 114) give 0 and 21
// then. Unknown ids: 0 and 21.
std::uint32_t r7zzServerI_StatGet(std::int32_t iItem, std::uint32_t* pVal);
// Status record uIdx (only 0 exists): true and copied; false, record
// untouched, without a server, when the lock fails or for another index.
bool r7zzServerI_StatusRecGet(std::uint8_t uIdx, R7ZZServerI_StatusRecS* psRec);
// Device state (bits 4-7 of the status record's first word); 0 when the
// record cannot be read.
std::uint32_t r7zzServerI_DevStateGet(std::uint8_t uIdx);
// Measured value uItem (0..10) of plane uPlane (0 only); false (untouched)
// otherwise or without a server.
bool r7zzServerI_MeasValueGet(std::uint8_t uPlane, std::uint8_t uItem, R7ZZSrvCliMeasS* psRec);
// The 1 KB block (1024 bytes) and the spectrum block (512 bytes).
bool r7zzServerI_Block1kGet(std::uint32_t uUnused, std::uint8_t* pBuf);
bool r7zzServerI_SpectrumGet(std::uint32_t uUnused, std::uint8_t* pBuf);
// Drains up to 64 entries from scope ring 11 uPlane + uItemA (into psOutA)
// and, in step with it, from ring 11 uPlane + uItemB (into psOutB); either
// output may be null (that ring is then not read). False (outputs untouched)
// without a server, when the lock fails, for plane or item out of range, or
// when a ring's indexes in the comm block are out of range (damaged).
bool r7zzServerI_ScopeFifoRead(std::uint8_t uPlane, std::uint8_t uItemA, std::uint8_t uItemB,
                               R7ZZServerI_ScopeRecS* psOutA, R7ZZServerI_ScopeRecS* psOutB);

// ---------------------------------------------------------------------------
// State of the interface (diagnostics and tests)
// ---------------------------------------------------------------------------

// The attached blocks, null while detached.
R7ZZSrvCliCommU* r7zzServerI_CommBlockGet();
R7ZZServerInfoS* r7zzServerI_InfoBlockGet();
// Successful starts of this process not yet matched by a stop.
std::uint32_t r7zzServerI_LocalCountGet();
// Process id of the server this process started or joined; 0 when none.
std::uint32_t r7zzServerI_ServerPidGet();
// True when the server this process uses has ended without a stop.
bool r7zzServerI_IsServerLost();

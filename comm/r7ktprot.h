#pragma once
// The telegram layer: the device protocol on the one open link.
//
// One request telegram and one answer per timer tick, in one of three phases
// (upload of the device's data, download to the device, cyclic exchange).
// Every request carries the command set's pending {command word, value} pair
// (txkvrpcom_TxPtr_Get); every answer goes to the answer handler of the phase
// (txkvrpcom_rx.h) and then to r7ktProt_RxDecode, which refreshes the status,
// measured values, data blocks, scope rings and status bytes of the comm block.
//
// Request (12 bytes, little-endian): head word, checksum (the four 16-bit
// halves of command and value word added, & 0x7FFF), command word, value.
// Answer (L bytes, L from the schedule): head word (echo of the request's),
// checksum (signed 16-bit words from offset 4 to L - 1 added, & 0x7FFF),
// command word, value, data area (data word i at offset 12 + 4 i).
//
// Everything runs on the server's timer callback (the dispatcher and the
// exchange of one tick), so the state here has no lock; the comm block is
// written only under its mutex. The state is process-wide; r7ktProt_StateReset
// brings it back to that of a freshly started server.
#include <cstdint>

#include "r7zzsrvcli.h"

// ---------------------------------------------------------------------------
// Frames and schedule
// ---------------------------------------------------------------------------

inline constexpr std::uint16_t R7KTPROT_TX_LEN = 12u;
inline constexpr std::uint16_t R7KTPROT_RX_BUF = 1056u;   // longest answer is 1036
inline constexpr std::uint16_t R7KTPROT_RX_HDR = 12u;     // head, checksum, command word, value

inline constexpr std::uint16_t R7KTPROT_HEAD_STATUS = 0x6055u;
inline constexpr std::uint16_t R7KTPROT_LEN_STATUS = 72u;
inline constexpr std::uint16_t R7KTPROT_HEAD_BLOCK = 0x3055u;
inline constexpr std::uint16_t R7KTPROT_LEN_BLOCK = 1036u;
inline constexpr std::uint16_t R7KTPROT_HEAD_SPECTRUM = 0x4055u;  // also 0x4255, 0x4455
inline constexpr std::uint16_t R7KTPROT_LEN_SPECTRUM = 524u;
inline constexpr std::uint16_t R7KTPROT_HEAD_SCOPE = 0x5055u;     // + 0x100 n for ring n
inline constexpr std::uint16_t R7KTPROT_LEN_SCOPE = 528u;

inline constexpr unsigned R7KTPROT_STEPS = 16u;        // schedule steps
inline constexpr unsigned R7KTPROT_SCOPE_STEP0 = 5u;   // step of scope ring 0

// Value the alarm word of the comm block gets when the link is lost.
inline constexpr std::uint32_t R7KTPROT_ALARM_LINK_LOST = 0x0FFFFFFFu;
// Failed receives in a row of the cyclic phase that are retried silently;
// the next one and every further one write the lost-link alarm.
inline constexpr std::uint8_t R7KTPROT_RX_RETRIES = 3u;

// One step of the telegram schedule.
struct R7KTProt_MoniCmndS {
  std::uint16_t uHead;
  std::uint16_t uRxLen;
};
// Step k (0..15): 0 status, 1 1 KB block, 2..4 spectrum, 5..15 scope rings
// 0..10. Step k > 0 is asked for by bit k - 1 of the monitor mask.
extern const R7KTProt_MoniCmndS sMoniCmnd[R7KTPROT_STEPS];

// Link modes.
enum R7ZZProt_LnkModeE : std::int32_t {
  R7ZZPROT_MODE_STOP = 0,
  R7ZZPROT_MODE_OPERATIVE = 1,  // upload, then cyclic exchange
  R7ZZPROT_MODE_UPLOAD = 2,     // upload only
  R7ZZPROT_MODE_DOWNLOAD = 3,
};

// Exchange phases.
enum R7KTProt_CommStateE : std::int32_t {
  R7KTPROT_ST_IDLE = 0,
  R7KTPROT_ST_UPLOAD = 1,
  R7KTPROT_ST_DOWNLOAD = 2,
  R7KTPROT_ST_CYCLIC = 3,
  R7KTPROT_ST_UPLOAD_CYCLIC = 4,  // upload, then cyclic
};

// Results of the telegram layer.
enum R7KTProt_ResultE : int {
  R7KTPROT_RES_OK = 0,
  R7KTPROT_RES_NOT_LINK = 8,   // the descriptor is not that of the open link
  R7KTPROT_RES_BUSY = 14,      // a phase other than idle runs
  R7KTPROT_RES_TX = 15,        // send failed
  R7KTPROT_RES_RX = 16,        // receive failed
  R7KTPROT_RES_FRAME = 17,     // head or checksum of the answer wrong
};

// The telegram layer's state (process-wide).
struct R7KTProt_StateS {
  std::int32_t eCommState;             // R7KTProt_CommStateE
  std::uint8_t uMoniStat;              // current schedule step 0..15
  std::uint32_t uMoniFlag;             // monitor mask: bit k - 1 asks for step k
  std::uint8_t uMoniUser[R7KTPROT_STEPS]; // users per step (saturates at 255)
  std::uint8_t uRxErrCnt;              // failed receives in a row (cyclic)
  // Ethernet: the last receive after a send failed, so this tick reads once
  // more without sending (a late answer is not lost); after that read the
  // request is sent again, so a lost request or a broken answer cannot stall
  // the link.
  bool bRxReread;
  std::uint16_t uTxHead;               // head word of the next request
  std::uint16_t uRxDataLen;            // answer length expected for it
  std::uint8_t sTxData[R7KTPROT_TX_LEN];
  std::uint8_t sRxData[R7KTPROT_RX_BUF];
};

R7KTProt_StateS& r7ktProt_State();
// All of it back to zero (idle, no monitor users, empty buffers).
void r7ktProt_StateReset();

// ---------------------------------------------------------------------------
// Operations
// ---------------------------------------------------------------------------

// Chooses a phase: mode 1 upload then cyclic, 2 upload, 3 download, 0 (or
// anything else) stop. 14 when mode is 1..3 and a phase other than idle runs;
// else 0. Resets the receive-failure count always, and the monitor mask and
// users when it succeeds.
int r7ktComm_Init(std::int32_t eMode);

// One exchange on the link of pDescr (the copy the tick took from comm +328):
// 0 done or nothing to do; 8 pDescr is not the open link; 15 send failed;
// 16 receive failed; 17 head or checksum wrong. In the cyclic phase a pair
// waiting in the device write ring takes the place of a chain read chosen
// earlier (txkvrpcom_DataTxChoose), so a write queued by this tick's
// dispatcher goes in this tick's telegram. The end of an upload or download
// reports the link modes waiting for it (r7zzServerG_DonePhaseEnd).
int r7zzProtTxRxBody(const R7ZZProt_LnkDescrS* pDescr);

// Checks an answer of uLen bytes that stands in the answer buffer against the
// request's head word, hands it to the handler of the phase and decodes it
// into the comm block: 0, or 17 (wrong head or checksum; nothing is touched).
// Moves the phase on when the upload or download has ended. The exchange
// calls it after every complete receive.
int r7ktProt_RxHandle(std::uint16_t uHead, std::uint16_t uLen);

// Refreshes the comm block from the answer in the answer buffer (head and
// length of the current request); nothing without a comm block or the lock.
void r7ktProt_RxDecode();

// Asks for (set != 0) or releases (set == 0) the telegram kinds of `mask`
// (bit k - 1 = step k). Asking clears the scope rings' indexes of the steps
// asked for. Plane must be 0 (the comm block holds one plane); another plane
// is refused and changes nothing. Returns 0.
int r7ktProt_MoniSet(std::uint8_t uPlane, std::uint32_t uMask, std::uint8_t uSet);

// Step after s in the cyclic phase for mask M: the smallest k, s < k <= 15,
// with bit k - 1 of M set; else 0.
unsigned r7ktProt_NextStep(unsigned s, std::uint32_t uMask);

// Sum of uCount signed 16-bit little-endian words at pWords, & 0x7FFF.
std::uint16_t r7ktProt_TxRxChecksum(std::uint16_t uCount, const void* pWords);
// Head word and answer length of the next request.
void r7ktProt_TxTelegram_SetHead(std::uint16_t uHead, std::uint16_t uRxLen);
// Command and value word of the next request, with its checksum.
void r7ktProt_TxTelegram_SetCmnd(std::uint32_t uCmnd, std::uint32_t uValue);
// The answer buffer (R7KTPROT_RX_BUF bytes).
std::uint8_t* r7ktProt_RxTelegram();

// The comm block the layer decodes into (the tick sets it; nullptr: none).
void r7ktProt_CommBlockSet(R7ZZSrvCliCommU* pComm);
R7ZZSrvCliCommU* r7ktProt_CommBlockGet();

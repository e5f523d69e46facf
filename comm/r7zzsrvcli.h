#pragma once
// The comm block shared by t4kvrserver and its clients, and the command
// channel on it: a 16-slot ring of command records that clients fill and the
// server empties, guarded by the named mutex "R7KTSrvCliCommShare".
//
// The block is mapped by two programs, so every offset here is a fixed wire
// format: the static_asserts below hold it in place on 32- and 64-bit builds.
#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// One client command: a code and four 32-bit arguments (20 bytes). Arguments
// are read as whole values or as single bytes of their little-endian form
// (byte 0 = lowest byte).
struct R7ZZCliToSrvCmdS {
  std::uint32_t uCmnd;   // command code
  std::int32_t iArg1;
  std::int32_t iArg2;
  std::int32_t iArg3;
  std::int32_t iArg4;
};
static_assert(sizeof(R7ZZCliToSrvCmdS) == 20, "command record is 20 bytes");
static_assert(offsetof(R7ZZCliToSrvCmdS, uCmnd) == 0, "command record layout");
static_assert(offsetof(R7ZZCliToSrvCmdS, iArg1) == 4, "command record layout");
static_assert(offsetof(R7ZZCliToSrvCmdS, iArg2) == 8, "command record layout");
static_assert(offsetof(R7ZZCliToSrvCmdS, iArg3) == 12, "command record layout");
static_assert(offsetof(R7ZZCliToSrvCmdS, iArg4) == 16, "command record layout");

// Byte n (0 = lowest) of a command argument.
inline std::uint8_t r7zzSrvCli_ArgByte(std::int32_t iArg, unsigned n) {
  return static_cast<std::uint8_t>((static_cast<std::uint32_t>(iArg) >> (8u * (n & 3u))) & 0xFFu);
}

// Link kinds of a link descriptor.
enum R7ZZProt_LnkKindE : std::int32_t {
  R7ZZPROT_LNK_NONE = 0,
  R7ZZPROT_LNK_SERIAL = 1,
  R7ZZPROT_LNK_ETHERNET = 2,
};

// Link descriptor (12 bytes): which device link the server exchanges on.
struct R7ZZProt_LnkDescrS {
  std::int32_t eType;       // R7ZZProt_LnkKindE: 0 none, 1 serial, 2 Ethernet
  std::uint32_t uCOMIdx;    // serial port number 1..256 (kind 1)
  std::uint8_t sAddr[4];    // IPv4 address bytes, first number first (kind 2)
};
static_assert(sizeof(R7ZZProt_LnkDescrS) == 12, "link descriptor is 12 bytes");
static_assert(offsetof(R7ZZProt_LnkDescrS, eType) == 0, "link descriptor layout");
static_assert(offsetof(R7ZZProt_LnkDescrS, uCOMIdx) == 4, "link descriptor layout");
static_assert(offsetof(R7ZZProt_LnkDescrS, sAddr) == 8, "link descriptor layout");

// The client program's name of the same record.
using R7ZZProt_LnkDescrT = R7ZZProt_LnkDescrS;

// ---------------------------------------------------------------------------
// Comm block layout
// ---------------------------------------------------------------------------

// User bytes of the named shared memory that holds the comm block.
inline constexpr std::uint32_t R7ZZ_SRVCLI_COMM_SHM_SIZE = 0x3FFFFu;
// Bytes of the block in use (the rest of the shared memory stays unused).
inline constexpr std::uint32_t R7ZZ_SRVCLI_COMM_USED = 11171u;

inline constexpr std::uint32_t R7ZZ_SRVCLI_RING_SLOTS = 16u;   // at most 15 records wait
inline constexpr std::uint32_t R7ZZ_SRVCLI_IMAGE_WORDS = 857u;
inline constexpr std::uint32_t R7ZZ_SRVCLI_IMAGE_BYTES = 3428u;
inline constexpr std::uint32_t R7ZZ_SRVCLI_MEAS_ITEMS = 11u;
inline constexpr std::uint32_t R7ZZ_SRVCLI_BLOCK1K_WORDS = 256u;
inline constexpr std::uint32_t R7ZZ_SRVCLI_SPECTRUM_VALUES = 256u;
inline constexpr std::uint32_t R7ZZ_SRVCLI_SCOPE_RINGS = 11u;
inline constexpr std::uint32_t R7ZZ_SRVCLI_SCOPE_ENTRIES = 64u;
inline constexpr std::uint32_t R7ZZ_SRVCLI_PIN24V_COUNT = 25u;
inline constexpr std::uint32_t R7ZZ_SRVCLI_REFANGLES = 6u;

// Byte offsets from the start of the comm block (the user area).
inline constexpr std::uint32_t R7ZZ_OFS_RING = 0u;
inline constexpr std::uint32_t R7ZZ_OFS_PUT_IDX = 320u;
inline constexpr std::uint32_t R7ZZ_OFS_GET_IDX = 324u;
inline constexpr std::uint32_t R7ZZ_OFS_LNKDESCR = 328u;
inline constexpr std::uint32_t R7ZZ_OFS_IMAGE = 340u;
inline constexpr std::uint32_t R7ZZ_OFS_PIN24VIN = 664u;      // image byte 324
inline constexpr std::uint32_t R7ZZ_OFS_BOUTTACT = 692u;      // image word 88
inline constexpr std::uint32_t R7ZZ_OFS_BIOFCCFG = 696u;      // image word 89
inline constexpr std::uint32_t R7ZZ_OFS_HWTYPE = 700u;        // image word 90
inline constexpr std::uint32_t R7ZZ_OFS_ALARMS = 704u;        // image word 91
inline constexpr std::uint32_t R7ZZ_OFS_WARNINGS = 708u;      // image word 92
inline constexpr std::uint32_t R7ZZ_OFS_REFANGL_P0 = 2256u;   // image word 479
inline constexpr std::uint32_t R7ZZ_OFS_REFANGL_P1 = 2280u;   // image word 485
inline constexpr std::uint32_t R7ZZ_OFS_STATUS = 3768u;
inline constexpr std::uint32_t R7ZZ_OFS_MEASVAL = 3776u;
inline constexpr std::uint32_t R7ZZ_OFS_BLOCK1K = 3864u;
inline constexpr std::uint32_t R7ZZ_OFS_SPECTRUM = 4888u;
inline constexpr std::uint32_t R7ZZ_OFS_SCOPE = 5400u;        // ring n at 5400 + 516 n
inline constexpr std::uint32_t R7ZZ_OFS_SCOPE_RDIDX = 11076u; // + 4 n
inline constexpr std::uint32_t R7ZZ_OFS_SCOPE_WRIDX = 11120u; // + 4 n
inline constexpr std::uint32_t R7ZZ_OFS_DATAAVAIL = 11164u;
inline constexpr std::uint32_t R7ZZ_OFS_CMDDONE = 11165u;
inline constexpr std::uint32_t R7ZZ_OFS_CYCLEDONE = 11166u;
inline constexpr std::uint32_t R7ZZ_OFS_SETUPSTAT = 11167u;
inline constexpr std::uint32_t R7ZZ_OFS_DEVSTATE = 11168u;
inline constexpr std::uint32_t R7ZZ_OFS_ECHO = 11169u;
inline constexpr std::uint32_t R7ZZ_OFS_PRGSET = 11170u;
// Command completion tickets, past the region of the fixed layout (see
// r7zzservecmd.h): the sequence number the next record taken gets, and per
// ring slot the sequence number + 1 of the last record reported done.
inline constexpr std::uint32_t R7ZZ_OFS_CMDSEQ = 11172u;
inline constexpr std::uint32_t R7ZZ_OFS_CMDDONESEQ = 11176u; // + 4 slot
// Per ring slot, the sequence number + 1 of the last record reported failed.
inline constexpr std::uint32_t R7ZZ_OFS_CMDFAILSEQ = 11240u; // + 4 slot
// Outcomes of the records clients wait for, one entry per waiting record
// until its client has taken the outcome (see r7zzservecmd.h).
inline constexpr std::uint32_t R7ZZ_OFS_OUTCOME = 11304u;    // + 8 entry
inline constexpr std::uint32_t R7ZZ_SRVCLI_OUTCOMES = 32u;

// The server clears this many bytes from the link descriptor on at start.
inline constexpr std::uint32_t R7ZZ_SRVCLI_CLEAR_FROM = R7ZZ_OFS_LNKDESCR;
inline constexpr std::uint32_t R7ZZ_SRVCLI_CLEAR_BYTES = R7ZZ_SRVCLI_COMM_USED - R7ZZ_OFS_LNKDESCR;
static_assert(R7ZZ_SRVCLI_CLEAR_BYTES == 10843u, "start clears 10 843 bytes");

// The client copy of the device data image (857 words). The fields that the
// server writes in the comm block on its own have names here; the rest of the
// image is laid out by the device data image module, which copies the whole
// record in and out by its byte size.
struct R7ZZSrvCliImageS {
  std::uint8_t bfRes000[324];                        // words 0..80
  std::uint8_t bfPin24VIn[R7ZZ_SRVCLI_PIN24V_COUNT]; // byte 324: 24 V input states
  std::uint8_t bfRes349[3];
  std::uint32_t uBOutTAct;                           // word 88
  std::uint32_t uBIOFcCfg;                           // word 89
  std::uint32_t uHwTypePort;                         // word 90
  std::uint32_t uAlarms;                             // word 91: 0x0FFFFFFF = connection lost
  std::uint32_t uWarnings;                           // word 92
  std::uint8_t bfRes372[1916 - 372];                 // words 93..478
  std::int32_t iRefAnglTr[2][R7ZZ_SRVCLI_REFANGLES]; // words 479..490: reference angles, plane 0 and 1
  std::uint8_t bfRes1964[R7ZZ_SRVCLI_IMAGE_BYTES - 1964]; // words 491..856
};
static_assert(sizeof(R7ZZSrvCliImageS) == R7ZZ_SRVCLI_IMAGE_BYTES, "image is 857 words");

// One measured value: status and value (0x80000000 = no value).
struct R7ZZSrvCliMeasS {
  std::uint32_t uStat;
  std::int32_t iValue;
};
static_assert(sizeof(R7ZZSrvCliMeasS) == 8, "measured value is 8 bytes");

// One scope entry and one scope ring (516 bytes).
struct R7ZZSrvCliScopeEntS {
  std::int32_t iVal0;
  std::int32_t iVal1;
};
struct R7ZZSrvCliScopeS {
  std::uint32_t uSpare;                                         // not written by the server
  R7ZZSrvCliScopeEntS sEntry[R7ZZ_SRVCLI_SCOPE_ENTRIES];
};
static_assert(sizeof(R7ZZSrvCliScopeS) == 516, "scope ring is 516 bytes");

// The outcome of one record a client waits for: its ticket + 1 (0: the
// entry is free) and what the server reported (R7ZZSrvCli_CmdStateE).
struct R7ZZSrvCliOutcomeS {
  std::uint32_t uTicket1;
  std::uint32_t uState;
};
static_assert(sizeof(R7ZZSrvCliOutcomeS) == 8, "outcome entry is 8 bytes");

// The comm block, named regions.
struct R7ZZSrvCliCommS {
  R7ZZCliToSrvCmdS sRing[R7ZZ_SRVCLI_RING_SLOTS];   // +0
  std::uint32_t uPutIdx;                            // +320: next slot to fill (client)
  std::uint32_t uGetIdx;                            // +324: next slot to take (server)
  R7ZZProt_LnkDescrS sLnkDescr;                     // +328: link the server exchanges on
  R7ZZSrvCliImageS sImage;                          // +340: client copy of the data image
  std::uint32_t uStatus[2];                         // +3768: status record
  R7ZZSrvCliMeasS sMeas[R7ZZ_SRVCLI_MEAS_ITEMS];    // +3776: measured values
  std::uint32_t uBlock1K[R7ZZ_SRVCLI_BLOCK1K_WORDS];    // +3864
  std::uint16_t uSpectrum[R7ZZ_SRVCLI_SPECTRUM_VALUES]; // +4888
  R7ZZSrvCliScopeS sScope[R7ZZ_SRVCLI_SCOPE_RINGS];     // +5400
  std::uint32_t uScopeRdIdx[R7ZZ_SRVCLI_SCOPE_RINGS];   // +11076: clients advance
  std::uint32_t uScopeWrIdx[R7ZZ_SRVCLI_SCOPE_RINGS];   // +11120: server advances
  std::uint8_t bDataAvail;                          // +11164
  std::uint8_t bCmdDone;                            // +11165
  std::uint8_t bCycleDone;                          // +11166
  std::uint8_t bSetupStat;                          // +11167
  std::uint8_t bDevState;                           // +11168
  std::uint8_t bEcho;                               // +11169
  std::uint8_t bPrgSet;                             // +11170
  std::uint8_t bRes11171;                           // +11171: spare
  std::uint32_t uCmdSeqNext;                        // +11172: ticket of the next record taken (server)
  std::uint32_t uCmdDoneSeq[R7ZZ_SRVCLI_RING_SLOTS]; // +11176: per slot, ticket + 1 of the last record done
  std::uint32_t uCmdFailSeq[R7ZZ_SRVCLI_RING_SLOTS]; // +11240: per slot, ticket + 1 of the last record failed
  R7ZZSrvCliOutcomeS sOutcome[R7ZZ_SRVCLI_OUTCOMES]; // +11304: outcomes not yet taken by their client
};

// The block as the shared memory holds it: by region, or as plain bytes for
// readers that pick fields by byte offset.
union R7ZZSrvCliCommU {
  R7ZZSrvCliCommS sBlk;
  std::uint8_t bfRaw[sizeof(R7ZZSrvCliCommS)];
};

#define R7ZZ_COMM_OFS(member) (offsetof(R7ZZSrvCliCommS, member))
static_assert(R7ZZ_COMM_OFS(sRing) == R7ZZ_OFS_RING, "comm layout");
static_assert(R7ZZ_COMM_OFS(uPutIdx) == R7ZZ_OFS_PUT_IDX, "comm layout");
static_assert(R7ZZ_COMM_OFS(uGetIdx) == R7ZZ_OFS_GET_IDX, "comm layout");
static_assert(R7ZZ_COMM_OFS(sLnkDescr) == R7ZZ_OFS_LNKDESCR, "comm layout");
static_assert(R7ZZ_COMM_OFS(sImage) == R7ZZ_OFS_IMAGE, "comm layout");
static_assert(R7ZZ_COMM_OFS(sImage.bfPin24VIn) == R7ZZ_OFS_PIN24VIN, "comm layout");
static_assert(R7ZZ_COMM_OFS(sImage.uBOutTAct) == R7ZZ_OFS_BOUTTACT, "comm layout");
static_assert(R7ZZ_COMM_OFS(sImage.uBIOFcCfg) == R7ZZ_OFS_BIOFCCFG, "comm layout");
static_assert(R7ZZ_COMM_OFS(sImage.uHwTypePort) == R7ZZ_OFS_HWTYPE, "comm layout");
static_assert(R7ZZ_COMM_OFS(sImage.uAlarms) == R7ZZ_OFS_ALARMS, "comm layout");
static_assert(R7ZZ_COMM_OFS(sImage.uWarnings) == R7ZZ_OFS_WARNINGS, "comm layout");
static_assert(R7ZZ_COMM_OFS(sImage.iRefAnglTr) == R7ZZ_OFS_REFANGL_P0, "comm layout");
static_assert(R7ZZ_COMM_OFS(sImage.iRefAnglTr[1]) == R7ZZ_OFS_REFANGL_P1, "comm layout");
static_assert(R7ZZ_COMM_OFS(uStatus) == R7ZZ_OFS_STATUS, "comm layout");
static_assert(R7ZZ_COMM_OFS(sMeas) == R7ZZ_OFS_MEASVAL, "comm layout");
static_assert(R7ZZ_COMM_OFS(uBlock1K) == R7ZZ_OFS_BLOCK1K, "comm layout");
static_assert(R7ZZ_COMM_OFS(uSpectrum) == R7ZZ_OFS_SPECTRUM, "comm layout");
static_assert(R7ZZ_COMM_OFS(sScope) == R7ZZ_OFS_SCOPE, "comm layout");
static_assert(R7ZZ_COMM_OFS(sScope[10]) == R7ZZ_OFS_SCOPE + 516u * 10u, "comm layout");
static_assert(R7ZZ_COMM_OFS(uScopeRdIdx) == R7ZZ_OFS_SCOPE_RDIDX, "comm layout");
static_assert(R7ZZ_COMM_OFS(uScopeWrIdx) == R7ZZ_OFS_SCOPE_WRIDX, "comm layout");
static_assert(R7ZZ_COMM_OFS(bDataAvail) == R7ZZ_OFS_DATAAVAIL, "comm layout");
static_assert(R7ZZ_COMM_OFS(bCmdDone) == R7ZZ_OFS_CMDDONE, "comm layout");
static_assert(R7ZZ_COMM_OFS(bCycleDone) == R7ZZ_OFS_CYCLEDONE, "comm layout");
static_assert(R7ZZ_COMM_OFS(bSetupStat) == R7ZZ_OFS_SETUPSTAT, "comm layout");
static_assert(R7ZZ_COMM_OFS(bDevState) == R7ZZ_OFS_DEVSTATE, "comm layout");
static_assert(R7ZZ_COMM_OFS(bEcho) == R7ZZ_OFS_ECHO, "comm layout");
static_assert(R7ZZ_COMM_OFS(bPrgSet) == R7ZZ_OFS_PRGSET, "comm layout");
static_assert(R7ZZ_COMM_OFS(bPrgSet) + 1u == R7ZZ_SRVCLI_COMM_USED, "block in use ends at 11171");
static_assert(R7ZZ_COMM_OFS(uCmdSeqNext) == R7ZZ_OFS_CMDSEQ, "comm layout");
static_assert(R7ZZ_COMM_OFS(uCmdDoneSeq) == R7ZZ_OFS_CMDDONESEQ, "comm layout");
static_assert(R7ZZ_COMM_OFS(uCmdFailSeq) == R7ZZ_OFS_CMDFAILSEQ, "comm layout");
static_assert(R7ZZ_COMM_OFS(sOutcome) == R7ZZ_OFS_OUTCOME, "comm layout");
static_assert(R7ZZ_COMM_OFS(sOutcome[R7ZZ_SRVCLI_OUTCOMES - 1]) + 8u == 11560u, "outcomes end at 11560");
static_assert(sizeof(R7ZZSrvCliCommS) == 11560u, "comm block in use ends at 11560");
static_assert(sizeof(R7ZZSrvCliCommU) <= R7ZZ_SRVCLI_COMM_SHM_SIZE, "block fits its shared memory");

// ---------------------------------------------------------------------------
// Command channel
// ---------------------------------------------------------------------------

// Name of the mutex that guards the whole block (before the IPC prefix).
extern const char* const R7ZZSrvCliCommProtection;  // "R7KTSrvCliCommShare"

// Creates or opens the block's named mutex and keeps its handle for this
// process. True when a handle was obtained.
bool r7zzSrvCli_MutexCreate();
// Closes the held handle, if any.
void r7zzSrvCli_MutexDelete();
// Takes the mutex, waiting up to 10 000 ms. False when no handle is held or
// the wait failed; then the caller must skip its access.
bool r7zzSrvCli_LockShare();
// Releases the mutex taken by r7zzSrvCli_LockShare.
void r7zzSrvCli_ReleaseShare();

// Client side: puts one record into the ring. True when it went in; false
// when the block is missing, or the ring stayed full or locked for 100 ms
// (the record is then lost).
bool r7zzSrvCli_PutCommand(R7ZZSrvCliCommU* pComm, const R7ZZCliToSrvCmdS* pCmd);
// Server side: takes the oldest record out of the ring. False when the ring
// is empty, the block or the record is missing, no handle is held or the
// lock failed.
bool r7zzSrvCli_GetCommand(R7ZZSrvCliCommU* pComm, R7ZZCliToSrvCmdS* pCmd);

// True when both descriptors describe the same link: same kind, and for
// serial the same port, for Ethernet the same four address bytes; two
// descriptors of kind 0 are equal; unknown kinds never are.
bool r7zzUtil_CmpLnk(const R7ZZProt_LnkDescrS* pA, const R7ZZProt_LnkDescrS* pB);

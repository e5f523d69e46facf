#pragma once
// The device data image and the command set's server state.
//
// The image (857 little-endian 32-bit words, 3428 bytes) mirrors every device
// value a client may read or change. The server keeps two copies: the device
// copy (the values as the device has them, written by the answer handlers and
// by every pair that goes into the write ring) and the client copy (the values
// as clients see and edit them). A store compares the two and sends the
// differences. The client copy is what the comm block carries at +340, so the
// byte layout below is a wire format: the static_asserts hold every field at
// its offset on 32- and 64-bit builds.
//
// Everything here runs on the server's timer callback only (client commands
// and telegram exchanges are serialised by the tick), so nothing is locked.
// The state is process-wide; txkvrpcom_StateReset() brings it back to the
// state of a freshly started server.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "r7zzsrvcli.h"

#if defined(__BYTE_ORDER__) && (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__)
#error "the device data image is little-endian and is copied byte for byte"
#endif

// ---------------------------------------------------------------------------
// Sizes
// ---------------------------------------------------------------------------

inline constexpr unsigned TXKVRPCOM_DATA_WORDS = 857u;
inline constexpr unsigned TXKVRPCOM_DATA_BYTES = 3428u;
inline constexpr unsigned TXKVRPCOM_SETS = 8u;          // parameter set records in the image
inline constexpr unsigned TXKVRPCOM_SET_WORDS = 46u;    // words per set record
inline constexpr unsigned TXKVRPCOM_KINDS = 11u;        // measurement kinds 0..10
inline constexpr unsigned TXKVRPCOM_BALALG_ROWS = 3u;
inline constexpr unsigned TXKVRPCOM_BALALG_ITEMS = 5u;
inline constexpr unsigned TXKVRPCOM_PINS = 25u;         // 24 V I/O pins
inline constexpr unsigned TXKVRPCOM_STEPS = 6u;         // balancing steps / angles per plane
inline constexpr unsigned TXKVRPCOM_PLANES = 2u;
inline constexpr unsigned TXKVRPCOM_CODE_CHARS = 12u;   // product code characters
inline constexpr unsigned TXKVRPCOM_SERIAL_CHARS = 11u; // product serial characters
inline constexpr unsigned TXKVRPCOM_MAC_WORDS = 2u;
inline constexpr unsigned TXKVRPCOM_BAL_CHANNELS = 2u;  // balancing channels of the per-set data

// Measurement kinds with a name.
inline constexpr unsigned TXKVRPCOM_KIND_SPEED = 0u;
inline constexpr unsigned TXKVRPCOM_KIND_ACCEL = 1u;
inline constexpr unsigned TXKVRPCOM_KIND_VIB = 3u;
inline constexpr unsigned TXKVRPCOM_KIND_GAP = 9u;
inline constexpr unsigned TXKVRPCOM_KIND_CRASH = 10u;

// Reserved raw values.
inline constexpr std::uint32_t TXKVRPCOM_NO_VALUE = 0x80000000u; // "not set" / step not done
inline constexpr std::uint32_t TXKVRPCOM_UNREAD = 0xFFFFFFFFu;   // balancing value not read yet

// First word of the parameter sets and of the balancing-step part.
inline constexpr unsigned TXKVRPCOM_W_SETS = 93u;
inline constexpr unsigned TXKVRPCOM_W_WB2WE = 461u;
inline constexpr unsigned TXKVRPCOM_W_WB2WE_END = 504u;   // last word reset to -1
inline constexpr unsigned TXKVRPCOM_W_SPARE = 505u;       // words 505..856
inline constexpr unsigned TXKVRPCOM_W_SETDATA = 523u;     // per-set balancing data of set 0
inline constexpr unsigned TXKVRPCOM_SETDATA_STRIDE = 44u; // words between two sets' data
inline constexpr unsigned TXKVRPCOM_SETDATA_KIND24 = 6u;  // kind 24 follows kind 23 by 6 words

// Words of a parameter set record.
enum txkvrpcom_SetWordE : unsigned {
  eSetW_Set_Header = 0,
  eSetW_RpmDefault = 1,
  eSetW_Control_X = 2,   // 2..9
  eSetW_LogOType = 10,   // kinds 1, 9, 10
  eSetW_LogOTTrg = 13,   // kinds 1, 9, 10
  eSetW_RemActAe = 16,
  eSetW_AutBalIdx = 17,
  eSetW_UnbalMode = 18,
  eSetW_Ae_ZeroTime = 19, // kind 9
  eSetW_Ae_MeasGain = 20, // kinds 9, 10
  eSetW_AeGZeroStat = 22,
  eSetW_AGonWheDir = 23,
  eSetW_TFilter = 24,    // TFilterUp kind k at 24 + 2k, TFilterDw at 25 + 2k
};
inline constexpr unsigned txkvrpcom_SetWordTFilterUp(unsigned k) { return eSetW_TFilter + 2u * k; }
inline constexpr unsigned txkvrpcom_SetWordTFilterDw(unsigned k) { return eSetW_TFilter + 2u * k + 1u; }
static_assert(txkvrpcom_SetWordTFilterDw(TXKVRPCOM_KINDS - 1u) < TXKVRPCOM_SET_WORDS, "filters fit the set");

// ---------------------------------------------------------------------------
// The image
// ---------------------------------------------------------------------------

// Field names follow the device's own (24 V fields carry a leading underscore
// because a name cannot begin with a digit).
struct txkvrpcom_DataS {
  std::uint32_t Sw____Vers[2];      // word 0-1: version text, first character in the top byte
  std::uint32_t ProtocVers;         // word 2: protocol class 0..7 or 10
  std::uint32_t RemActVers;         // word 3: remote actuator version bytes
  std::uint8_t SetMaxN;             // byte 16: number of parameter sets
  std::uint8_t Tag;                 // byte 17
  std::uint8_t Prod__Code[TXKVRPCOM_CODE_CHARS];   // bytes 18-29
  std::uint8_t ProdSerial[TXKVRPCOM_SERIAL_CHARS]; // bytes 30-40
  std::uint8_t bRes41[3];
  std::uint32_t Mac___Addr[TXKVRPCOM_MAC_WORDS];   // words 11-12
  std::uint32_t Ip____Addr;         // word 13
  std::uint32_t SubNetAddr;         // word 14
  std::uint32_t GatewayAddr;        // word 15
  std::uint8_t Ip____Mode;          // byte 64
  std::uint8_t PrgSetFlags[TXKVRPCOM_SETS];        // bytes 65-72
  std::uint8_t bRes73[3];
  std::uint32_t MeasUnit[TXKVRPCOM_KINDS];         // words 19-29
  std::uint32_t RemAct__Hw;         // word 30
  std::uint32_t GonWheDir;          // word 31
  std::uint32_t AccAlarm;           // word 32
  std::uint32_t RpmAlarm;           // word 33
  std::uint32_t BalAlgPar[TXKVRPCOM_BALALG_ROWS][TXKVRPCOM_BALALG_ITEMS]; // words 34-48
  std::uint8_t _24VIO_Num;          // byte 196
  std::uint8_t _24VIO_Type[TXKVRPCOM_PINS];        // bytes 197-221
  std::uint8_t bRes222[2];
  std::uint32_t _24VIO_Log[TXKVRPCOM_PINS];        // words 56-80
  std::uint8_t Pin24VIn[TXKVRPCOM_PINS];           // bytes 324-348
  std::uint8_t bRes349[3];
  std::uint32_t BOutTAct;           // word 88
  std::uint32_t BIOFcCfg;           // word 89: bits 0-2 all 0 = no 24 V logic to send
  std::uint16_t HwTypePort;         // word 90: HwType bits 0-11, Port bits 12-14, flag bit 15
  std::uint16_t uRes362;
  std::uint32_t Alarms;             // word 91
  std::uint32_t Warnings;           // word 92
  std::uint32_t Set[TXKVRPCOM_SETS][TXKVRPCOM_SET_WORDS]; // words 93-460
  std::uint32_t WB2WeRefRPM_Tr[TXKVRPCOM_STEPS];   // words 461-466
  std::uint32_t WB2WeRefBalMTr[TXKVRPCOM_STEPS];   // words 467-472
  std::uint32_t WB2WeRefBalPTr[TXKVRPCOM_STEPS];   // words 473-478
  std::uint32_t WB2WeRefAnglTr[TXKVRPCOM_PLANES][TXKVRPCOM_STEPS]; // words 479-490
  std::uint32_t WB2WeOutAnglTr[TXKVRPCOM_PLANES][TXKVRPCOM_STEPS]; // words 491-502
  std::uint32_t WB2WeRefGoniom;     // word 503
  std::uint32_t WB2WeRefBalM;       // word 504
  std::uint32_t WB2WeSpare[TXKVRPCOM_DATA_WORDS - TXKVRPCOM_W_SPARE]; // words 505-856
};

#define TXKVRPCOM_AT(field, byteofs) \
  static_assert(offsetof(txkvrpcom_DataS, field) == (byteofs), "image field " #field " moved")
TXKVRPCOM_AT(Sw____Vers, 0);
TXKVRPCOM_AT(ProtocVers, 8);
TXKVRPCOM_AT(RemActVers, 12);
TXKVRPCOM_AT(SetMaxN, 16);
TXKVRPCOM_AT(Tag, 17);
TXKVRPCOM_AT(Prod__Code, 18);
TXKVRPCOM_AT(ProdSerial, 30);
TXKVRPCOM_AT(Mac___Addr, 44);
TXKVRPCOM_AT(Ip____Addr, 52);
TXKVRPCOM_AT(SubNetAddr, 56);
TXKVRPCOM_AT(GatewayAddr, 60);
TXKVRPCOM_AT(Ip____Mode, 64);
TXKVRPCOM_AT(PrgSetFlags, 65);
TXKVRPCOM_AT(MeasUnit, 4 * 19);
TXKVRPCOM_AT(RemAct__Hw, 4 * 30);
TXKVRPCOM_AT(GonWheDir, 4 * 31);
TXKVRPCOM_AT(AccAlarm, 4 * 32);
TXKVRPCOM_AT(RpmAlarm, 4 * 33);
TXKVRPCOM_AT(BalAlgPar, 4 * 34);
TXKVRPCOM_AT(_24VIO_Num, 196);
TXKVRPCOM_AT(_24VIO_Type, 197);
TXKVRPCOM_AT(_24VIO_Log, 4 * 56);
TXKVRPCOM_AT(Pin24VIn, 324);
TXKVRPCOM_AT(BOutTAct, 4 * 88);
TXKVRPCOM_AT(BIOFcCfg, 4 * 89);
TXKVRPCOM_AT(HwTypePort, 4 * 90);
TXKVRPCOM_AT(Alarms, 4 * 91);
TXKVRPCOM_AT(Warnings, 4 * 92);
TXKVRPCOM_AT(Set, 4 * TXKVRPCOM_W_SETS);
TXKVRPCOM_AT(WB2WeRefRPM_Tr, 4 * 461);
TXKVRPCOM_AT(WB2WeRefBalMTr, 4 * 467);
TXKVRPCOM_AT(WB2WeRefBalPTr, 4 * 473);
TXKVRPCOM_AT(WB2WeRefAnglTr, 4 * 479);
TXKVRPCOM_AT(WB2WeOutAnglTr, 4 * 491);
TXKVRPCOM_AT(WB2WeRefGoniom, 4 * 503);
TXKVRPCOM_AT(WB2WeRefBalM, 4 * 504);
TXKVRPCOM_AT(WB2WeSpare, 4 * TXKVRPCOM_W_SPARE);
#undef TXKVRPCOM_AT
static_assert(sizeof(txkvrpcom_DataS) == TXKVRPCOM_DATA_BYTES, "image is 857 words");
static_assert(std::is_trivially_copyable_v<txkvrpcom_DataS>, "image is copied byte for byte");
static_assert(std::has_unique_object_representations_v<txkvrpcom_DataS>, "image has no padding");

// The comm block carries the client copy at +340 with the same layout.
static_assert(sizeof(txkvrpcom_DataS) == R7ZZ_SRVCLI_IMAGE_BYTES, "comm block image size");
static_assert(R7ZZ_OFS_IMAGE + offsetof(txkvrpcom_DataS, Pin24VIn) == R7ZZ_OFS_PIN24VIN, "comm +664");
static_assert(R7ZZ_OFS_IMAGE + offsetof(txkvrpcom_DataS, BOutTAct) == R7ZZ_OFS_BOUTTACT, "comm +692");
static_assert(R7ZZ_OFS_IMAGE + offsetof(txkvrpcom_DataS, HwTypePort) == R7ZZ_OFS_HWTYPE, "comm +700");
static_assert(R7ZZ_OFS_IMAGE + offsetof(txkvrpcom_DataS, Alarms) == R7ZZ_OFS_ALARMS, "comm +704");
static_assert(R7ZZ_OFS_IMAGE + offsetof(txkvrpcom_DataS, Warnings) == R7ZZ_OFS_WARNINGS, "comm +708");
static_assert(R7ZZ_OFS_IMAGE + offsetof(txkvrpcom_DataS, WB2WeRefAnglTr) == R7ZZ_OFS_REFANGL_P0, "comm +2256");
static_assert(R7ZZ_OFS_IMAGE + offsetof(txkvrpcom_DataS, WB2WeRefAnglTr) + 4 * TXKVRPCOM_STEPS ==
                  R7ZZ_OFS_REFANGL_P1,
              "comm +2280");

// Per-set balancing data word (words 523/524 kind 23, 529/530 kind 24, plus
// 44 per set). Callers check set < 8, kind24 in {0, 1}, chan < 2.
inline std::uint32_t& txkvrpcom_SetDataRef(txkvrpcom_DataS& d, unsigned set, unsigned kind24, unsigned chan) {
  return d.WB2WeSpare[TXKVRPCOM_W_SETDATA - TXKVRPCOM_W_SPARE + TXKVRPCOM_SETDATA_STRIDE * set +
                      TXKVRPCOM_SETDATA_KIND24 * kind24 + chan];
}
inline const std::uint32_t& txkvrpcom_SetDataRef(const txkvrpcom_DataS& d, unsigned set, unsigned kind24,
                                                 unsigned chan) {
  return txkvrpcom_SetDataRef(const_cast<txkvrpcom_DataS&>(d), set, kind24, chan);
}
static_assert(TXKVRPCOM_W_SETDATA + TXKVRPCOM_SETDATA_STRIDE * (TXKVRPCOM_SETS - 1) + TXKVRPCOM_SETDATA_KIND24 +
                      TXKVRPCOM_BAL_CHANNELS - 1 <
                  TXKVRPCOM_DATA_WORDS,
              "per-set balancing data of set 7 fits the image");

// Words 461..504 (balancing-step results) become unread (-1).
void txkvrpcom_StepWordsUnread(txkvrpcom_DataS& d);

// Word n (0..856) of an image, read through its bytes; 0 for n outside.
std::uint32_t txkvrpcom_DataWordGet(const txkvrpcom_DataS& d, unsigned n);

// ---------------------------------------------------------------------------
// Server state
// ---------------------------------------------------------------------------

// One {command word, value} pair: a ring entry, a telegram's request or an
// answer. Command word = group (bits 20-27) | channel or kind (bits 16-19) |
// parameter (bits 0-15).
struct bfPyPComCmndChanS {
  std::uint32_t uCmnd;
  std::uint32_t uValue;
};
static_assert(sizeof(bfPyPComCmndChanS) == 8, "command pair is 8 bytes");

inline constexpr unsigned TXKVRPCOM_RING_SIZE = 64u; // holds at most 63 pairs

// Every server variable of the command set, in one record so that a reset is
// one assignment. Members carry the names the rest of the server uses.
struct txkvrpcom_StateS {
  txkvrpcom_DataS bfPyPCom_Data;   // device copy
  txkvrpcom_DataS bfPyPComBData;   // client copy
  bfPyPComCmndChanS bfPyPComBufferCmnd[TXKVRPCOM_RING_SIZE]; // device write ring
  bfPyPComCmndChanS bfPyPComTx_Cmnd; // pair of the next telegram
  bfPyPComCmndChanS bfPyPComRx_Cmnd; // last accepted answer
  std::uint32_t bfPyPCom__Cyc_Done;  // -1 while a queued command waits; else the device's result
  std::uint32_t bfPyPCom__CycState;  // cycle state
  std::uint8_t bfPyPCom__SetupSta;   // 0 idle, 1..8 balancing step, 9 24 V I/O test mode
  std::uint8_t bfPyPComCurrLogCha;
  std::uint8_t bfPyPCom__EchoMode;
  std::uint8_t bfPyPCom_DwFactory;   // 1 while a download runs
  std::uint8_t bfPyPCom__Cmd_Done;   // a write or command was acknowledged
  std::uint8_t bfPyPComAvail_Data;   // upload complete
  std::uint8_t bfPyPComPrIndxCmnd;   // ring write index
  std::uint8_t bfPyPComCoIndxCmnd;   // ring read index
  std::uint8_t bfPyPComSerNIdx;      // serial character counter
  std::uint8_t bfPyPComCodeIdx;      // product code character counter
  std::uint8_t bfPyPComPin_Idx;      // pin being read or written
  std::uint8_t bfPyPComStatSet;      // set counter of the upload
  std::uint8_t bfPyPComProgSet;      // programming set: the set record the set accessors address
  std::uint8_t bfPyPComCurrSet;      // current set
  // A save pair that found the ring full: the next store sends it even when
  // it finds nothing else to send, so changes already sent get saved.
  std::uint8_t bSaveDue;
  std::uint8_t bRes;
};
static_assert(std::has_unique_object_representations_v<txkvrpcom_StateS>, "state has no padding");

// The process-wide state.
txkvrpcom_StateS& txkvrpcom_State();
// Back to the state of a freshly started server: both copies, the ring and
// every variable zero.
void txkvrpcom_StateReset();

// ---------------------------------------------------------------------------
// Index bounds. Every index that arrives in a client record or a device
// answer passes one of these before it addresses the image.
// ---------------------------------------------------------------------------

// Parameter sets the image can address: SetMaxN of the device copy, at most 8.
unsigned txkvrpcom_SetCountGet();
// True when s names a parameter set that exists (s < txkvrpcom_SetCountGet()).
bool txkvrpcom_SetIndexOk(unsigned s);
inline bool txkvrpcom_ChanOk(unsigned ch) { return ch == 0u; } // the image holds one channel
inline bool txkvrpcom_KindOk(unsigned k) { return k < TXKVRPCOM_KINDS; }
inline bool txkvrpcom_PinOk(unsigned pin) { return pin < TXKVRPCOM_PINS; }
inline bool txkvrpcom_StepOk(unsigned i) { return i < TXKVRPCOM_STEPS; }

// ---------------------------------------------------------------------------
// Flags that clients poll (through the comm block). Every writer goes through
// these, so the way completion is published can change in one place.
// ---------------------------------------------------------------------------

void txkvrpcom__Cmnd_DonePut(std::uint8_t v);   // set command-done to v (0 or 1)
std::uint8_t txkvrpcom__Cmnd_DonePeek();         // read without clearing
std::uint8_t txkvrpcom__Cmnd_DoneGet();          // 1 or 0, and clears it
void txkvrpcom__Cmnd_DoneClr();                  // client code 28
void txkvrpcom__CycleDonePut(std::uint32_t v);   // -1 marks a pending command
std::uint32_t txkvrpcom__CycleDoneGet();
void txkvrpcom___DataAvailPut(std::uint8_t v);
std::uint8_t txkvrpcom___IsDataAvail();          // 1 when the upload is complete
std::uint32_t txkvrpcom_SetupStat_Get();         // cycle state
std::uint8_t txkvrpcom___IsEcho___On();
bfPyPComCmndChanS* txkvrpcom_TxPtr_Get();        // pair of the next telegram

// ---------------------------------------------------------------------------
// Whole-image operations
// ---------------------------------------------------------------------------

// Link-mode resets of the command set (called by the telegram layer).
enum txkvrcom____InitE : int {
  eTxkInit_Cyclic = 1,    // upload of mode 1 ended: restart the read chain
  eTxkInit_UpLdCyc = 2,   // link mode 1: upload, then cyclic exchange
  eTxkInit_UpLoad = 3,    // link mode 2: upload only
  eTxkInit_DwLoad = 4,    // link mode 3: download
};

// Copies the device copy over the client copy (client command 19).
void txkvrpcom_Data____Latch();
// The client copy (TXKVRPCOM_DATA_BYTES bytes), for the copy into the comm block.
const txkvrpcom_DataS* txkvrpcom_Data______Get();
// Resets the command set for a link mode. Kinds 2 and 3 also reset the device
// copy and the write ring; the client copy is never touched.
void txkvrpcom_____Init_(txkvrcom____InitE kind);
// Queues "restore factory values"; 1 when queued, 0 when the ring is full.
int txkvrpcom_Data__Factory();
// Alarm and warning words of the device copy (channel 0 only; 0 otherwise).
std::uint32_t txkvrpcom_Alarms__Latch(unsigned ch);
std::uint32_t txkvrpcom_Warnis__Latch(unsigned ch);

// Protocol class of a version word (first character in the top byte):
// "V1.0".."V1.6" give 0..6, "V1.7".."V1.9" give 7, any other text 10.
std::uint32_t txkvrpcom_ProtocVersOf(std::uint32_t uVersWord0);

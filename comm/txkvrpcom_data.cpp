// The device data image: state, bounds, flags, latch, link-mode resets.
#include "txkvrpcom_data.h"

#include <cstring>
#include <initializer_list>

#include "txkvrpcom_ring.h"

namespace {

// Single instance of all state: the device copy bfPyPCom_Data, the latched copy bfPyPComBData, the
// transmit and receive channels and the server flags; every function here reaches it through
// g_state or txkvrpcom_State().
txkvrpcom_StateS g_state{};

// Defaults a link-mode reset gives every set record; words without a default
// keep their value.
void setDefaults(std::uint32_t* w) {
  // Words 2..15 are addressed by raw index, so they must stay in step with the Control_X,
  // LogOTypeX and LogOTTrg word mapping; a mismatch would give the wrong fields these defaults.
  w[eSetW_Set_Header] = 0;
  w[eSetW_RpmDefault] = TXKVRPCOM_NO_VALUE;
  w[2] = 60000;     // Control_X kind 0 item 0
  w[3] = 20000000;  // Control_X kind 0 item 1
  w[4] = 3500;      // Control_X kind 1 item 0
  w[5] = 1000;      // Control_X kind 3 items 0..2
  w[6] = 2000;
  w[7] = 3000;
  w[8] = 20000;     // Control_X kind 9
  w[9] = 50000;     // Control_X kind 10
  w[10] = 1;        // LogOType kinds 1, 9, 10
  w[11] = 1;
  w[12] = 2;
  w[13] = 10;       // LogOTTrg kinds 1, 9, 10
  w[14] = 2;
  w[15] = 2;
  w[eSetW_RemActAe] = 0;
  w[eSetW_AutBalIdx] = 0;
  w[eSetW_UnbalMode] = 0;
  w[eSetW_Ae_ZeroTime] = 0;
  w[eSetW_Ae_MeasGain] = 0;
  w[eSetW_Ae_MeasGain + 1] = 0;
  w[eSetW_AeGZeroStat] = TXKVRPCOM_NO_VALUE;
  w[eSetW_AGonWheDir] = 4;
  // Only kinds 3, 4, 9 and 10 get a filter-up default and only kinds 3 and 4 a filter-down
  // default; other filter words keep their value.
  w[txkvrpcom_SetWordTFilterUp(3)] = 9990000;
  w[txkvrpcom_SetWordTFilterUp(4)] = 9990000;
  w[txkvrpcom_SetWordTFilterUp(9)] = 0;
  w[txkvrpcom_SetWordTFilterUp(10)] = 0;
  w[txkvrpcom_SetWordTFilterDw(3)] = 10000;
  w[txkvrpcom_SetWordTFilterDw(4)] = 10000;
}

// Reset of the device copy and the server variables before an upload.
void resetForUpload() {
  txkvrpcom_StateS& s = g_state;
  txkvrpcom_DataS& d = s.bfPyPCom_Data;
  d.Sw____Vers[0] = d.Sw____Vers[1] = 0;
  d.ProtocVers = 0;
  d.RemActVers = 0;
  d.SetMaxN = TXKVRPCOM_SETS;
  d._24VIO_Num = TXKVRPCOM_PINS;
  d.Tag = 0;
  d.BOutTAct = 1;
  d.BIOFcCfg = 0;
  std::memset(d.Prod__Code, 0, sizeof d.Prod__Code);
  std::memset(d.ProdSerial, 0, sizeof d.ProdSerial);
  d.Mac___Addr[0] = d.Mac___Addr[1] = 0;
  d.Ip____Addr = d.SubNetAddr = d.GatewayAddr = 0;
  d.Ip____Mode = 0;
  std::memset(d.Pin24VIn, 0, sizeof d.Pin24VIn);
  std::memset(d._24VIO_Type, 0, sizeof d._24VIO_Type);
  std::memset(d._24VIO_Log, 0, sizeof d._24VIO_Log);
  static const std::uint32_t kUnits[TXKVRPCOM_KINDS] = {1, 3, 4, 5, 5, 2, 6, 7, 8, 9, 9};
  std::memcpy(d.MeasUnit, kUnits, sizeof d.MeasUnit);
  d.RemAct__Hw = d.GonWheDir = d.AccAlarm = d.RpmAlarm = 0;
  static const std::uint32_t kBalAlg[TXKVRPCOM_BALALG_ROWS][TXKVRPCOM_BALALG_ITEMS] = {
      {1000, 150, 1, 1200, 1200}, {3000, 400, 1, 1200, 1200}, {100, 200, 1, 1200, 1200}};
  std::memcpy(d.BalAlgPar, kBalAlg, sizeof d.BalAlgPar);
  d.HwTypePort = 0;
  d.uRes362 = 0;
  d.Alarms = d.Warnings = 0;
  // Set 0 is always in range here, because SetMaxN was just set to TXKVRPCOM_SETS.
  s.bfPyPComCurrSet = s.bfPyPComProgSet = s.bfPyPComStatSet = 0;
  s.bfPyPComPin_Idx = s.bfPyPComCodeIdx = s.bfPyPComSerNIdx = 0;
  for (unsigned set = 0; set < TXKVRPCOM_SETS; ++set) {
    d.PrgSetFlags[set] = 0;
    setDefaults(d.Set[set]);
  }
  // Balancing-step words start unread, so step-done and read-done checks report nothing until the
  // device answers.
  txkvrpcom_StepWordsUnread(d);
  txkvrpcom_RingClear();
  s.bfPyPComCurrLogCha = 0xFF;
  s.bfPyPCom__SetupSta = 0;
}

}  // namespace

void txkvrpcom_StepWordsUnread(txkvrpcom_DataS& d) {
  for (std::uint32_t* a : {d.WB2WeRefRPM_Tr, d.WB2WeRefBalMTr, d.WB2WeRefBalPTr, d.WB2WeRefAnglTr[0],
                           d.WB2WeRefAnglTr[1], d.WB2WeOutAnglTr[0], d.WB2WeOutAnglTr[1]})
    for (unsigned i = 0; i < TXKVRPCOM_STEPS; ++i) a[i] = TXKVRPCOM_UNREAD;
  d.WB2WeRefGoniom = TXKVRPCOM_UNREAD;
  d.WB2WeRefBalM = TXKVRPCOM_UNREAD;
}

// Reads word n at byte offset 4n, so it relies on txkvrpcom_DataS being consecutive 32-bit words;
// n = 90 reads bytes 360..363. memcpy avoids alignment and aliasing trouble, and n past the last
// word gives 0.
std::uint32_t txkvrpcom_DataWordGet(const txkvrpcom_DataS& d, unsigned n) {
  if (n >= TXKVRPCOM_DATA_WORDS) return 0;
  std::uint32_t w;
  std::memcpy(&w, reinterpret_cast<const unsigned char*>(&d) + 4u * n, sizeof w);
  return w;
}

txkvrpcom_StateS& txkvrpcom_State() { return g_state; }

// Zeroes everything, SetMaxN included, so txkvrpcom_SetIndexOk refuses every set until SetMaxN is
// set again. SetCountGet clamps a larger SetMaxN to TXKVRPCOM_SETS, so a set index never passes
// the array.
void txkvrpcom_StateReset() { g_state = txkvrpcom_StateS{}; }

unsigned txkvrpcom_SetCountGet() {
  unsigned n = g_state.bfPyPCom_Data.SetMaxN;
  return n < TXKVRPCOM_SETS ? n : TXKVRPCOM_SETS;
}

bool txkvrpcom_SetIndexOk(unsigned s) { return s < txkvrpcom_SetCountGet(); }

void txkvrpcom__Cmnd_DonePut(std::uint8_t v) { g_state.bfPyPCom__Cmd_Done = v; }
std::uint8_t txkvrpcom__Cmnd_DonePeek() { return g_state.bfPyPCom__Cmd_Done; }
// Consumes the flag: any nonzero value gives 1 and is cleared; DonePeek reads it without clearing.
std::uint8_t txkvrpcom__Cmnd_DoneGet() {
  std::uint8_t v = g_state.bfPyPCom__Cmd_Done ? 1 : 0;
  g_state.bfPyPCom__Cmd_Done = 0;
  return v;
}
void txkvrpcom__Cmnd_DoneClr() { g_state.bfPyPCom__Cmd_Done = 0; }
void txkvrpcom__CycleDonePut(std::uint32_t v) { g_state.bfPyPCom__Cyc_Done = v; }
std::uint32_t txkvrpcom__CycleDoneGet() { return g_state.bfPyPCom__Cyc_Done; }
void txkvrpcom___DataAvailPut(std::uint8_t v) { g_state.bfPyPComAvail_Data = v; }
std::uint8_t txkvrpcom___IsDataAvail() { return g_state.bfPyPComAvail_Data ? 1 : 0; }
std::uint32_t txkvrpcom_SetupStat_Get() { return g_state.bfPyPCom__CycState; }
std::uint8_t txkvrpcom___IsEcho___On() { return g_state.bfPyPCom__EchoMode; }
bfPyPComCmndChanS* txkvrpcom_TxPtr_Get() { return &g_state.bfPyPComTx_Cmnd; }

// Copies the whole device copy into bfPyPComBData; Data______Get hands out that snapshot, so
// readers see the state as of the last latch.
void txkvrpcom_Data____Latch() { g_state.bfPyPComBData = g_state.bfPyPCom_Data; }

const txkvrpcom_DataS* txkvrpcom_Data______Get() { return &g_state.bfPyPComBData; }

// Every kind clears the receive channel, data-available, command-done, cycle state and echo, and
// sets cycle-done to all ones. A download only arms {0x00200000, 1} and the factory flag and keeps
// the image; only the two upload kinds reset it.
void txkvrpcom_____Init_(txkvrcom____InitE kind) {
  txkvrpcom_StateS& s = g_state;
  s.bfPyPComRx_Cmnd = bfPyPComCmndChanS{0, 0};
  txkvrpcom___DataAvailPut(0);
  txkvrpcom__Cmnd_DonePut(0);
  txkvrpcom__CycleDonePut(0xFFFFFFFFu);
  s.bfPyPCom__CycState = 0;
  s.bfPyPCom__EchoMode = 0;
  if (kind == eTxkInit_DwLoad) {
    s.bfPyPComTx_Cmnd = bfPyPComCmndChanS{0x00200000u, 1u};
    s.bfPyPCom_DwFactory = 1;
    return;
  }
  // Every read chain begins with the first version word.
  s.bfPyPComTx_Cmnd = bfPyPComCmndChanS{0x00100001u, 0u};
  if (kind == eTxkInit_UpLdCyc || kind == eTxkInit_UpLoad) resetForUpload();
}

// Both flags are cleared even when the ring is full and 0 is returned.
int txkvrpcom_Data__Factory() {
  txkvrpcom___DataAvailPut(0);
  txkvrpcom__Cmnd_DonePut(0);
  return txkvrpcom_RingPut(0x00200003u, 1u) ? 1 : 0;
}

// Reads the device copy, not the latched copy, and gives 0 for any channel but 0.
std::uint32_t txkvrpcom_Alarms__Latch(unsigned ch) {
  return txkvrpcom_ChanOk(ch) ? g_state.bfPyPCom_Data.Alarms : 0u;
}

std::uint32_t txkvrpcom_Warnis__Latch(unsigned ch) {
  return txkvrpcom_ChanOk(ch) ? g_state.bfPyPCom_Data.Warnings : 0u;
}

// The word is read as four characters, high byte first, and must be 'V', '1', '.', digit;
// 0x56312E34 gives minor 4. Digits 7..9 give 7 and any other form 10.
std::uint32_t txkvrpcom_ProtocVersOf(std::uint32_t w) {
  const unsigned c0 = (w >> 24) & 0xFFu, c1 = (w >> 16) & 0xFFu, c2 = (w >> 8) & 0xFFu, c3 = w & 0xFFu;
  if (c0 != 'V' || c1 != '1' || c2 != '.' || c3 < '0' || c3 > '9') return 10;
  const unsigned minor = c3 - '0';
  return minor <= 6 ? minor : 7;
}

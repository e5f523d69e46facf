// The client command dispatcher: up to 8 records per tick, the watchdog.
#include "r7zzservecmd.h"

#include <unistd.h>

#include <atomic>
#include <cstring>

#include "apitstamp.h"
#include "r7ktprot.h"
#include "r7zzprotlink.h"
#include "r7zztiming.h"
#include "txkvrpcom.h"

// Completion bookkeeping (r7zzservecmd_done.cpp).
void r7zzServerG_DoneTaken(R7ZZSrvCliCommU* pComm, std::uint32_t uTicket, bool bWaits, bool bDeviceCmd);
void r7zzServerG_DoneAfterOp(std::uint32_t uCode, std::uint32_t uTicket, bool bQueued);
void r7zzServerG_DoneMode(std::uint32_t uCode, std::uint32_t uTicket, int iInit);
void r7zzServerG_DoneNow(std::uint32_t uTicket, bool bOk);
bool r7zzServerG_DoneDirty();

namespace {

// How the completion of a record that a client waits for is found.
enum WaitKindE {
  kNoWait,     // the client does not wait
  kDeviceCmd,  // the device's acknowledgement (or nothing to send)
  kLinkMode,   // codes 3..6: the mode taken, or its phase's end
  kImageCopy,  // codes 19, 20: the copy into the comm block
};

WaitKindE waitKind(std::uint32_t uCode) {
  switch (uCode) {
    case 9: case 10: case 11: case 12: case 13: case 14: case 15: case 16:
    case 22: case 23: case 24: case 26: case 27: case 28:
    case 55:
    case 99: case 101: case 105: case 106:
    case 117: case 118: case 119: case 120:
    case 144: case 146: case 148: case 149:
      return kDeviceCmd;
    case 3: case 4: case 5: case 6:
      return kLinkMode;
    case 19: case 20:
      return kImageCopy;
    default:
      return kNoWait;
  }
}

std::atomic<std::uint32_t> g_uAlive{0};
std::atomic<R7ZZServerG_ClockFnT> g_pfClock{nullptr};
std::atomic<R7ZZServerG_ExitFnT> g_pfExit{nullptr};

std::uint32_t nowMs() {
  R7ZZServerG_ClockFnT f = g_pfClock.load();
  return f ? f() : _APITStamp_TimeTr_msGet();
}

inline std::uint32_t b(std::int32_t a, unsigned n) { return r7zzSrvCli_ArgByte(a, n); }
inline std::uint32_t u(std::int32_t a) { return static_cast<std::uint32_t>(a); }

// Takes the oldest record with its ticket, in one hold of the comm lock.
bool take(R7ZZSrvCliCommU* pComm, R7ZZCliToSrvCmdS& cmd, std::uint32_t& ticket) {
  if (pComm == nullptr || !r7zzSrvCli_LockShare()) return false;
  R7ZZSrvCliCommS& c = pComm->sBlk;
  const std::uint32_t get = c.uGetIdx, put = c.uPutIdx;
  bool bTaken = false;
  // Indexes outside the ring mean a damaged block: nothing is taken from it.
  if (get < R7ZZ_SRVCLI_RING_SLOTS && put < R7ZZ_SRVCLI_RING_SLOTS && get != put) {
    std::memcpy(&cmd, &c.sRing[get], sizeof cmd);
    ticket = r7zzSrvCli_TicketAlign(c.uCmdSeqNext, get);
    c.uCmdSeqNext = ticket + 1u;
    c.uGetIdx = (get + 1u) % R7ZZ_SRVCLI_RING_SLOTS;
    const WaitKindE eWait = waitKind(cmd.uCmnd);
    r7zzServerG_DoneTaken(pComm, ticket, eWait != kNoWait, eWait == kDeviceCmd);
    bTaken = true;
  }
  r7zzSrvCli_ReleaseShare();
  return bTaken;
}

void watchdog(R7ZZSrvCliCommU* pComm) {
  if (pComm != nullptr && r7zzSrvCli_LockShare()) {
    pComm->sBlk.sImage.uAlarms = R7KTPROT_ALARM_LINK_LOST;
    r7zzSrvCli_ReleaseShare();
  }
  R7ZZServerG_ExitFnT f = g_pfExit.load();
  if (f != nullptr)
    f();
  else
    ::_exit(0);  // no stop handshake, no detach: the clients are gone
}

R7ZZProt_LnkDescrS descrOf(const R7ZZCliToSrvCmdS& r) {
  R7ZZProt_LnkDescrS d{};
  d.eType = r.iArg1;
  d.uCOMIdx = u(r.iArg2);
  std::memcpy(d.sAddr, &r.iArg3, sizeof d.sAddr);  // first number in the lowest byte
  return d;
}

// Reference angle i of a plane into the comm block's copy of the image.
void copyAngle(R7ZZSrvCliCommU* pComm, unsigned i, unsigned plane) {
  if (i >= R7ZZ_SRVCLI_REFANGLES) return;  // only 0..5 name an angle
  if (pComm == nullptr || !r7zzSrvCli_LockShare()) return;
  pComm->sBlk.sImage.iRefAnglTr[plane][i] = static_cast<std::int32_t>(txkvrpcom_WB2WeRefAnglTrGet(i, plane, 0));
  r7zzSrvCli_ReleaseShare();
}

// True when the copy was made.
bool copyImage(R7ZZSrvCliCommU* pComm, bool bLatch) {
  if (pComm == nullptr || !r7zzSrvCli_LockShare()) return false;
  if (bLatch) txkvrpcom_Data____Latch();
  // The lost-link alarm is the server's own word, not the device's: it
  // stands until an answer is decoded again, whatever a copy brings.
  const bool bLost = pComm->sBlk.sImage.uAlarms == R7KTPROT_ALARM_LINK_LOST;
  std::memcpy(&pComm->sBlk.sImage, txkvrpcom_Data______Get(), sizeof pComm->sBlk.sImage);
  if (bLost) pComm->sBlk.sImage.uAlarms = R7KTPROT_ALARM_LINK_LOST;
  r7zzSrvCli_ReleaseShare();
  return true;
}

// Carries out one record. The result matters for the link modes (what
// r7ktComm_Init answered) and the image copies (1 when made); else 0.
int execute(R7ZZSrvCliCommU* pComm, const R7ZZCliToSrvCmdS& r) {
  const std::int32_t a1 = r.iArg1, a2 = r.iArg2, a3 = r.iArg3, a4 = r.iArg4;
  switch (r.uCmnd) {
    case 1:
      if (a1 == R7ZZPROT_LNK_SERIAL || a1 == R7ZZPROT_LNK_ETHERNET) {
        const R7ZZProt_LnkDescrS d = descrOf(r);
        r7zzProt_OpenLink(&d, BAUDRATE_115200, PARITY_EVEN);
      }
      break;
    case 2: {
      const R7ZZProt_LnkDescrS d = descrOf(r);
      r7zzProt_CloseLink(&d);
      break;
    }
    case 3: return r7ktComm_Init(R7ZZPROT_MODE_STOP);
    case 4: return r7ktComm_Init(R7ZZPROT_MODE_OPERATIVE);
    case 5: return r7ktComm_Init(R7ZZPROT_MODE_UPLOAD);
    case 6: return r7ktComm_Init(R7ZZPROT_MODE_DOWNLOAD);
    case 7: txkvrpcom_SetupEcho_Cmd(b(a1, 0), b(a1, 1)); break;
    case 8:
      r7ktProt_MoniSet(static_cast<std::uint8_t>(b(a1, 0)), u(a2), static_cast<std::uint8_t>(b(a3, 0)));
      break;
    case 9: txkvrpcom_WB2WeCycl_Cmd(b(a1, 0), 9, b(a1, 1), 0); break;
    case 10: txkvrpcom_WB2WeCycl_Cmd(b(a1, 0), 10, b(a1, 1), 0); break;
    case 11: txkvrpcom_WB2We_____TrStore(b(a1, 0), b(a1, 1), u(a3)); break;
    case 12: txkvrpcom___Set_Automat(b(a1, 0)); break;
    case 13: txkvrpcom___Set_____New(b(a1, 0), b(a1, 1)); break;
    case 14: txkvrpcom___Set__Delete(b(a1, 0)); break;
    case 15: txkvrpcomCurSetIndexSet(b(a1, 0)); break;
    case 16: txkvrpcomPrgSetIndexSet(b(a1, 0)); break;
    case 18: txkvrpcomPrgSetIndexXch(b(a1, 0)); break;
    case 19: return copyImage(pComm, true) ? 1 : 0;
    case 20: return copyImage(pComm, false) ? 1 : 0;
    case 21:
      if (pComm != nullptr && r7zzSrvCli_LockShare()) {
        auto& ang = pComm->sBlk.sImage.iRefAnglTr;
        ang[0][0] = static_cast<std::int32_t>(txkvrpcom_WB2WeRefAnglTrGet(0, 0, 0));
        ang[0][1] = static_cast<std::int32_t>(txkvrpcom_WB2WeRefAnglTrGet(1, 0, 0));
        ang[1][0] = static_cast<std::int32_t>(txkvrpcom_WB2WeRefAnglTrGet(0, 1, 0));
        ang[1][1] = static_cast<std::int32_t>(txkvrpcom_WB2WeRefAnglTrGet(1, 1, 0));
        r7zzSrvCli_ReleaseShare();
      }
      break;
    case 22: txkvrpcom_DataSys_Store(); break;
    case 23: txkvrpcom_DataSet_Store(); break;
    case 24: txkvrpcom_SetupCycl_Cmd(b(a1, 0), b(a1, 1), u(a2), u(a4)); break;
    case 25: txkvrpcom_24VIO_TestBit(u(a4)); break;
    case 26: txkvrpcom_SetupMoto_Cmd(b(a1, 0), u(a2)); break;
    case 27: txkvrpcom_Data__Factory(); break;
    case 28: txkvrpcom__Cmnd_DoneClr(); break;
    case 29: txkvrpcom_RemAct__HwXch(b(a1, 0), u(a2)); break;
    case 30: txkvrpcom_RemActAe__Xch(b(a1, 0), u(a2)); break;
    case 31: txkvrpcom_MeasUnit__Xch(b(a1, 0), b(a1, 1), u(a2)); break;
    case 32: txkvrpcom_GonWheDir_Xch(b(a1, 0), u(a2)); break;
    case 33: txkvrpcomAGonWheDir_Xch(b(a1, 0), u(a2)); break;
    case 34: txkvrpcom_AutBalIdx_Xch(b(a1, 0), u(a2)); break;
    case 35: txkvrpcom_BalAlgPar_Xch(b(a1, 0), b(a1, 1), u(a2)); break;
    case 36: txkvrpcom_RpmDefaultXch(b(a1, 0), u(a2)); break;
    case 37: txkvrpcom_LogOTypeX_Xch(b(a1, 0), b(a1, 1), u(a2)); break;
    case 38: txkvrpcom_LogOTTrg__Xch(b(a1, 0), b(a1, 1), u(a2)); break;
    case 39: txkvrpcom_BOutTAct__Xch(u(a2)); break;
    case 40: txkvrpcom_BIOFcCfg__Xch(u(a2)); break;
    case 41: txkvrpcom_Control_X_Xch(0, b(a1, 0), 0, u(a2)); break;
    case 42: txkvrpcom_Control_X_Xch(1, b(a1, 0), 0, u(a2)); break;
    case 43: txkvrpcom_Control_X_Xch(0, b(a1, 0), 1, u(a2)); break;
    case 44: txkvrpcom_Control_X_Xch(0, b(a1, 0), 3, u(a2)); break;
    case 45: txkvrpcom_Control_X_Xch(1, b(a1, 0), 3, u(a2)); break;
    case 46: txkvrpcom_Control_X_Xch(2, b(a1, 0), 3, u(a2)); break;
    case 47: txkvrpcom_Control_X_Xch(0, b(a1, 0), 9, u(a2)); break;
    case 48: txkvrpcom_Control_X_Xch(0, b(a1, 0), 10, u(a2)); break;
    case 49: txkvrpcom_TFilterUp_Xch(b(a1, 0), b(a1, 1), u(a2)); break;
    case 50: txkvrpcom_TFilterDw_Xch(b(a1, 0), b(a1, 1), u(a2)); break;
    case 51: txkvrpcomAe_MeasGainXch(b(a1, 0), b(a1, 1), u(a2)); break;
    case 52: txkvrpcomAe_ZeroTimeXch(b(a1, 0), b(a1, 1), u(a2)); break;
    case 53: txkvrpcom_24VIO_Log_Xch(b(a1, 0), u(a2)); break;
    case 54: txkvrpcom_UnbalMode_Xch(b(a1, 0), u(a2)); break;
    case 55: txkvrpcom_Pin24VOWr_Cmd(b(a1, 0), b(a2, 0)); break;
    case 56: txkvrpcomPrgSetFlagsXch(b(a1, 2), b(a2, 0)); break;
    case 57:
      // The image holds 8 parameter sets.
      if (b(a2, 0) <= TXKVRPCOM_SETS) txkvrpcom___SetMaxN_Xch(b(a2, 0));
      break;
    case 58: txkvrpcom_HwType____Xch(static_cast<std::uint8_t>(b(a2, 0))); break;
    case 99:
      txkvrpcom_WB2WeCycl_Cmd(b(a1, 0), 26, b(a1, 1), u(a3));
      copyAngle(pComm, b(a1, 1), 0);
      break;
    case 101:
      txkvrpcom_WB2WeCycl_Cmd(b(a1, 0), 27, b(a1, 1), u(a3));
      copyAngle(pComm, b(a1, 1), 1);
      break;
    case 105: txkvrpcom_WB2We___Goniom_Rd(b(a1, 0)); break;
    case 106: txkvrpcom_WB2We___BalaM__Rd(b(a1, 0)); break;
    case 117: txkvrpcom_Alarms____Clr(b(a1, 0), u(a2)); break;
    case 118: txkvrpcom_Warnings__Clr(b(a1, 0), u(a2)); break;
    case 119: txkvrpcomMeaBuff_ClrCmd(1536); break;
    case 120: txkvrpcomMeaDeciNSetCmd(u(a2)); break;
    case 122: txkvrpcomAeGZeroing_Cmd(b(a1, 0)); break;
    case 123: txkvrpcomAeGZeroing_Clr(b(a1, 0)); break;
    case 124: txkvrpcom_Prod__CodeXch(b(a1, 3), b(a2, 0)); break;
    case 125: txkvrpcom_ProdSerialXch(b(a1, 3), b(a2, 0)); break;
    case 126: txkvrpcom_Mac___AddrXch(b(a1, 3), u(a2)); break;
    case 130: txkvrpcom_Ip____ModeXch(b(a2, 0)); break;
    case 141: txkvrpcom_AccAlarm__Xch(b(a1, 0), u(a2)); break;
    case 143: txkvrpcom_RpmAlarm_Xch(b(a1, 0), u(a2)); break;
    case 144: txkvrpcom_WB2We_Data__TrSet(b(a1, 0), b(a1, 1), 23, u(a2)); break;
    case 145: txkvrpcom_WB2We_Data__TrXch(b(a1, 0), b(a1, 1), a3, 23, u(a2)); break;
    case 146: txkvrpcom_WB2We_Data__TrSet(b(a1, 0), b(a1, 1), 24, u(a2)); break;
    case 147: txkvrpcom_WB2We_Data__TrXch(b(a1, 0), b(a1, 1), a3, 24, u(a2)); break;
    case 148: txkvrpcom_WB2We_Data__TrSet(b(a1, 0), 0, 22, u(a3)); break;
    case 149: txkvrpcom_WB2We_Data__TrSet(b(a1, 0), 0, 25, u(a3)); break;
    default: break;  // taken and dropped
  }
  return 0;
}

}  // namespace

bool r7zzServerG_CmdWaits(std::uint32_t uCode) { return waitKind(uCode) != kNoWait; }

int r7zzServerG_ServeClientCommands(R7ZZSrvCliCommU* pComm) {
  int taken = 0;
  bool bAvailChanged = false;
  // The silence the watchdog judges ends at this reading, taken before the
  // ring is looked at: a ring found empty afterwards proves that no record
  // came up to it. Read after the look, a server held up between the two
  // (a busy machine) would count its own hold-up as the client's silence
  // while the client's records wait in the ring.
  const std::uint32_t uBeforeLook = nowMs();
  while (taken < static_cast<int>(R7ZZSERVE_CMDS_PER_TICK)) {
    R7ZZCliToSrvCmdS cmd{};
    std::uint32_t ticket = 0;
    if (!take(pComm, cmd, ticket)) {
      // Signed: the start may set the stamp just after this call's reading.
      const std::int32_t silentMs = static_cast<std::int32_t>(uBeforeLook - g_uAlive.load());
      if (taken == 0 && silentMs > static_cast<std::int32_t>(R7ZZ_TMO_CLIENT_ALIVE_MS)) watchdog(pComm);
      break;
    }
    g_uAlive.store(nowMs());
    ++taken;
    const WaitKindE eWait = waitKind(cmd.uCmnd);
    if (eWait == kDeviceCmd) txkvrpcom__Cmnd_DonePut(0);  // only this command's outcome counts now
    const std::uint8_t w0 = txkvrpcom_State().bfPyPComPrIndxCmnd;
    const std::uint8_t avail0 = txkvrpcom___IsDataAvail();
    const int res = execute(pComm, cmd);
    if (txkvrpcom___IsDataAvail() != avail0) bAvailChanged = true;
    switch (eWait) {
      case kDeviceCmd:
        r7zzServerG_DoneAfterOp(cmd.uCmnd, ticket, txkvrpcom_State().bfPyPComPrIndxCmnd != w0);
        break;
      case kLinkMode:
        r7zzServerG_DoneMode(cmd.uCmnd, ticket, res);
        break;
      case kImageCopy:
        r7zzServerG_DoneNow(ticket, res != 0);
        break;
      case kNoWait:
        break;
    }
  }
  if (pComm != nullptr && (bAvailChanged || r7zzServerG_DoneDirty()) && r7zzSrvCli_LockShare()) {
    r7zzServerG_DonePublish(pComm);
    // A command that cleared data available (a link mode that starts an
    // upload or download, the factory restore) shows it at once: the
    // telegram this tick sends may go unanswered, and a reader must not take
    // the byte of the data before for the data after.
    if (bAvailChanged) pComm->sBlk.bDataAvail = txkvrpcom___IsDataAvail();
    r7zzSrvCli_ReleaseShare();
  }
  return taken;
}

void r7zzServerG_AliveTouch() { g_uAlive.store(nowMs()); }
std::uint32_t r7zzServerG_AliveGet() { return g_uAlive.load(); }
void r7zzServerG_AliveSet(std::uint32_t uTick) { g_uAlive.store(uTick); }

void r7zzServerG_ClockSet(R7ZZServerG_ClockFnT pfClock) { g_pfClock.store(pfClock); }
void r7zzServerG_WatchdogExitSet(R7ZZServerG_ExitFnT pfExit) { g_pfExit.store(pfExit); }

// Part of r7zzServerG_ServeReset (the rest is in the completion module).
void r7zzServerG_ServeDispatchReset() {
  g_uAlive.store(0);
  g_pfClock.store(nullptr);
  g_pfExit.store(nullptr);
}

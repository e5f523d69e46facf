// Command completion: tickets of the records taken, their completion when
// the device acknowledges a command's last pair, and the client's side.
#include <cstring>

#include "apithread.h"
#include "apitstamp.h"
#include "r7ktprot.h"
#include "r7zzservecmd.h"
#include "r7zztiming.h"
#include "txkvrpcom.h"
#include "txkvrpcom_rx.h"

void r7zzServerG_ServeDispatchReset();

namespace {

constexpr unsigned kSlots = R7ZZ_SRVCLI_RING_SLOTS;

// What a pending record waits for.
enum PendingKindE : std::uint8_t {
  kPendPair,   // the device's acknowledgement of the command's last ring pair
  kPendPhase,  // the end of the upload or download phase (link modes)
};

struct Pending {
  bool bActive;
  PendingKindE eKind;
  std::uint32_t uTicket;
  std::uint32_t uLastPair;  // kPendPair: ring number of the command's last pair
};

struct DoneState {
  Pending sPending[kSlots];
  std::uint32_t uStamp[kSlots];      // ticket + 1 of the last completion per slot
  std::uint32_t uFailStamp[kSlots];  // ticket + 1 of the last failure per slot
  std::uint32_t uStampDirty;         // bit per slot: completion not yet in the comm block
  std::uint32_t uFailDirty;          // bit per slot: failure not yet in the comm block
  std::uint32_t uLatest;             // ticket of the latest device command that waits
  bool bLatestValid;
  bool bCmdDoneDirty;                // +11165 = 1 not yet written
};

DoneState g_done{};

void complete(std::uint32_t uTicket, bool bSetDoneByte) {
  const unsigned slot = uTicket % kSlots;
  g_done.sPending[slot].bActive = false;
  g_done.uStamp[slot] = uTicket + 1u;
  g_done.uStampDirty |= 1u << slot;
  if (bSetDoneByte && g_done.bLatestValid && g_done.uLatest == uTicket) g_done.bCmdDoneDirty = true;
}

void fail(std::uint32_t uTicket) {
  const unsigned slot = uTicket % kSlots;
  g_done.sPending[slot].bActive = false;
  g_done.uFailStamp[slot] = uTicket + 1u;
  g_done.uFailDirty |= 1u << slot;
}

void waitPhase(std::uint32_t uTicket) {
  Pending& p = g_done.sPending[uTicket % kSlots];
  p.bActive = true;
  p.eKind = kPendPhase;
  p.uTicket = uTicket;
  p.uLastPair = 0;
}

// Every link mode waiting for the phase's end: done, or failed.
void endPhaseWaits(bool bOk) {
  for (Pending& p : g_done.sPending)
    if (p.bActive && p.eKind == kPendPhase) {
      if (bOk)
        complete(p.uTicket, false);
      else
        fail(p.uTicket);
    }
}

}  // namespace

std::uint32_t r7zzSrvCli_TicketAlign(std::uint32_t uNext, std::uint32_t uGetIdx) {
  const std::uint32_t slot = uGetIdx % kSlots;
  const std::uint32_t base = uNext - (uNext % kSlots) + slot;
  return base >= uNext ? base : base + kSlots;
}

// The dispatcher took a record (comm lock held); bDeviceCmd: a device
// command that waits, which the command-done byte now stands for.
void r7zzServerG_DoneTaken(R7ZZSrvCliCommU* pComm, std::uint32_t uTicket, bool bDeviceCmd) {
  const unsigned slot = uTicket % kSlots;
  g_done.sPending[slot].bActive = false;
  if (bDeviceCmd) {
    g_done.uLatest = uTicket;
    g_done.bLatestValid = true;
    g_done.bCmdDoneDirty = false;
    pComm->sBlk.bCmdDone = 0;
  }
  r7zzServerG_DonePublish(pComm);
}

// The operation of a record that waits has run: it queued pairs (its
// completion comes with the acknowledgement of the last one), or it needed
// no device answer (done now), or it was refused (never done).
void r7zzServerG_DoneAfterOp(std::uint32_t uCode, std::uint32_t uTicket, bool bQueued) {
  if (uCode == 28) {
    // "Clear command-done" is carried out at once; the done byte stays 0.
    complete(uTicket, false);
    return;
  }
  if (bQueued) {
    Pending& p = g_done.sPending[uTicket % kSlots];
    p.bActive = true;
    p.eKind = kPendPair;
    p.uTicket = uTicket;
    p.uLastPair = txkvrpcom_RingOutNext() + txkvrpcom_RingCount() - 1u;
    return;
  }
  if (txkvrpcom__Cmnd_DonePeek() != 0) complete(uTicket, true);
}

// A link-mode record has run (iInit: what r7ktComm_Init answered).
void r7zzServerG_DoneMode(std::uint32_t uCode, std::uint32_t uTicket, int iInit) {
  if (uCode == 3) {
    // Stopped: a phase that was still on its way to its data never gets it.
    endPhaseWaits(false);
    complete(uTicket, false);
    return;
  }
  if (iInit == R7KTPROT_RES_OK) {
    waitPhase(uTicket);
    return;
  }
  // Busy: the phase asked for did not start because another one runs (a
  // second client chose a mode). What runs may still give what was asked.
  const std::int32_t eState = r7ktProt_State().eCommState;
  const bool bCyclic = eState == R7KTPROT_ST_CYCLIC;
  const bool bUploadThenCyclic = eState == R7KTPROT_ST_UPLOAD_CYCLIC;
  const bool bUploadOnly = eState == R7KTPROT_ST_UPLOAD;
  switch (uCode) {
    case 4:  // upload, then cyclic
      if (bCyclic)
        complete(uTicket, false);
      else if (bUploadThenCyclic)
        waitPhase(uTicket);
      else
        fail(uTicket);
      break;
    case 5:  // upload only: the data the cyclic phase keeps fresh will do
      if (bCyclic)
        complete(uTicket, false);
      else if (bUploadThenCyclic || bUploadOnly)
        waitPhase(uTicket);
      else
        fail(uTicket);
      break;
    default:  // a download that did not run wrote nothing
      fail(uTicket);
      break;
  }
}

// A record that is done (or failed) as soon as it has run.
void r7zzServerG_DoneNow(std::uint32_t uTicket, bool bOk) {
  if (bOk)
    complete(uTicket, false);
  else
    fail(uTicket);
}

bool r7zzServerG_DoneDirty() {
  return g_done.uStampDirty != 0 || g_done.uFailDirty != 0 || g_done.bCmdDoneDirty;
}

void r7zzServerG_DoneAck(std::uint32_t uRingSeq) {
  for (Pending& p : g_done.sPending)
    if (p.bActive && p.eKind == kPendPair && p.uLastPair == uRingSeq) complete(p.uTicket, true);
}

void r7zzServerG_DoneRingCleared() {
  for (Pending& p : g_done.sPending)
    if (p.eKind == kPendPair) p.bActive = false;
}

void r7zzServerG_DonePhaseEnd(bool bOk) { endPhaseWaits(bOk); }

void r7zzServerG_DonePublish(R7ZZSrvCliCommU* pComm) {
  if (pComm == nullptr) return;
  R7ZZSrvCliCommS& c = pComm->sBlk;
  for (unsigned slot = 0; slot < kSlots; ++slot) {
    if (g_done.uStampDirty & (1u << slot)) c.uCmdDoneSeq[slot] = g_done.uStamp[slot];
    if (g_done.uFailDirty & (1u << slot)) c.uCmdFailSeq[slot] = g_done.uFailStamp[slot];
  }
  g_done.uStampDirty = 0;
  g_done.uFailDirty = 0;
  if (g_done.bCmdDoneDirty) c.bCmdDone = 1;
  g_done.bCmdDoneDirty = false;
}

void r7zzServerG_ServeReset() {
  g_done = DoneState{};
  r7zzServerG_ServeDispatchReset();
}

// ---------------------------------------------------------------------------
// Client side
// ---------------------------------------------------------------------------

bool r7zzSrvCli_PutCommandTicket(R7ZZSrvCliCommU* pComm, const R7ZZCliToSrvCmdS* pCmd, std::uint32_t* puTicket) {
  if (pComm == nullptr || pCmd == nullptr) return false;
  const std::uint32_t t0 = _APITStamp_TimeTr_msGet();
  bool bPut = false;
  do {
    if (r7zzSrvCli_LockShare()) {
      R7ZZSrvCliCommS& c = pComm->sBlk;
      const std::uint32_t put = c.uPutIdx, get = c.uGetIdx;
      if (put < kSlots && get < kSlots) {
        const std::uint32_t next = (put + 1u) % kSlots;
        if (next != get) {
          std::memcpy(&c.sRing[put], pCmd, sizeof *pCmd);
          c.uPutIdx = next;
          const std::uint32_t ticket = r7zzSrvCli_TicketAlign(c.uCmdSeqNext, get) + (put + kSlots - get) % kSlots;
          if (puTicket != nullptr) *puTicket = ticket;
          bPut = true;
        }
      }
      r7zzSrvCli_ReleaseShare();
    }
    if (bPut) break;
    _APIThread_Thread_Sleep(0);
  } while (_APITStamp_TimeEl_msGet(t0) < R7ZZ_TMO_RING_PUT_RETRY_MS);
  return bPut;
}

bool r7zzSrvCli_CommandDoneLocked(const R7ZZSrvCliCommU* pComm, std::uint32_t uTicket) {
  if (pComm == nullptr) return false;
  return pComm->sBlk.uCmdDoneSeq[uTicket % kSlots] == uTicket + 1u;
}

R7ZZSrvCli_CmdStateE r7zzSrvCli_CommandStateLocked(const R7ZZSrvCliCommU* pComm, std::uint32_t uTicket) {
  if (pComm == nullptr) return R7ZZSRVCLI_CMD_PENDING;
  const unsigned slot = uTicket % kSlots;
  if (pComm->sBlk.uCmdDoneSeq[slot] == uTicket + 1u) return R7ZZSRVCLI_CMD_DONE;
  if (pComm->sBlk.uCmdFailSeq[slot] == uTicket + 1u) return R7ZZSRVCLI_CMD_FAILED;
  return R7ZZSRVCLI_CMD_PENDING;
}

R7ZZSrvCli_CmdStateE r7zzSrvCli_CommandState(R7ZZSrvCliCommU* pComm, std::uint32_t uTicket) {
  if (pComm == nullptr || !r7zzSrvCli_LockShare()) return R7ZZSRVCLI_CMD_PENDING;
  const R7ZZSrvCli_CmdStateE e = r7zzSrvCli_CommandStateLocked(pComm, uTicket);
  r7zzSrvCli_ReleaseShare();
  return e;
}

bool r7zzSrvCli_CommandDone(R7ZZSrvCliCommU* pComm, std::uint32_t uTicket) {
  if (pComm == nullptr || !r7zzSrvCli_LockShare()) return false;
  const bool bDone = r7zzSrvCli_CommandDoneLocked(pComm, uTicket);
  r7zzSrvCli_ReleaseShare();
  return bDone;
}

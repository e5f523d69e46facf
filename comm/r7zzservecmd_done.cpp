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
constexpr unsigned kOutcomes = R7ZZ_SRVCLI_OUTCOMES;
static_assert(kOutcomes <= 32u, "one dirty bit per outcome entry");

// What a waiting record waits for.
enum PendingKindE : std::uint8_t {
  kPendTaken,  // taken; its operation has not run yet
  kPendPair,   // the device's acknowledgement of the command's last ring pair
  kPendPhase,  // the end of the upload or download phase (link modes)
  kPendNone,   // nothing it could still get: it stays pending (its client times out)
};

// A record a client waits for, in the outcome entry of the same index.
struct Waiter {
  bool bActive;
  PendingKindE eKind;
  std::uint32_t uTicket;
  std::uint32_t uLastPair;  // kPendPair: ring number of the command's last pair
};

struct DoneState {
  Waiter sWait[kOutcomes];
  std::uint32_t uOutTicket[kOutcomes];  // ticket of the outcome to publish
  std::uint32_t uOutState[kOutcomes];   // its state
  std::uint32_t uOutDirty;              // bit per entry: outcome not yet in the comm block
  std::uint32_t uStamp[kSlots];         // ticket + 1 of the last completion per ring slot
  std::uint32_t uFailStamp[kSlots];     // ticket + 1 of the last failure per ring slot
  std::uint32_t uStampDirty;            // bit per slot: completion not yet in the comm block
  std::uint32_t uFailDirty;             // bit per slot: failure not yet in the comm block
  std::uint32_t uLatest;                // ticket of the latest device command that waits
  bool bLatestValid;
  bool bCmdDoneDirty;                   // +11165 = 1 not yet written
};

DoneState g_done{};

Waiter* findWaiter(std::uint32_t uTicket) {
  for (Waiter& w : g_done.sWait)
    if (w.bActive && w.uTicket == uTicket) return &w;
  return nullptr;
}

// Ends the wait of uTicket with its outcome (when a waiter still holds it)
// and notes the outcome per ring slot as well.
void report(std::uint32_t uTicket, R7ZZSrvCli_CmdStateE eState) {
  if (Waiter* w = findWaiter(uTicket)) {
    const unsigned i = static_cast<unsigned>(w - g_done.sWait);
    w->bActive = false;
    g_done.uOutTicket[i] = uTicket;
    g_done.uOutState[i] = static_cast<std::uint32_t>(eState);
    g_done.uOutDirty |= 1u << i;
  }
  const unsigned slot = uTicket % kSlots;
  if (eState == R7ZZSRVCLI_CMD_DONE) {
    g_done.uStamp[slot] = uTicket + 1u;
    g_done.uStampDirty |= 1u << slot;
  } else {
    g_done.uFailStamp[slot] = uTicket + 1u;
    g_done.uFailDirty |= 1u << slot;
  }
}

void complete(std::uint32_t uTicket, bool bSetDoneByte) {
  report(uTicket, R7ZZSRVCLI_CMD_DONE);
  if (bSetDoneByte && g_done.bLatestValid && g_done.uLatest == uTicket) g_done.bCmdDoneDirty = true;
}

void fail(std::uint32_t uTicket) { report(uTicket, R7ZZSRVCLI_CMD_FAILED); }

void waitFor(std::uint32_t uTicket, PendingKindE eKind, std::uint32_t uLastPair) {
  if (Waiter* w = findWaiter(uTicket)) {
    w->eKind = eKind;
    w->uLastPair = uLastPair;
  }
}

// Every link mode waiting for the phase's end: done, or failed.
void endPhaseWaits(bool bOk) {
  for (Waiter& w : g_done.sWait)
    if (w.bActive && w.eKind == kPendPhase) {
      if (bOk)
        complete(w.uTicket, false);
      else
        fail(w.uTicket);
    }
}

// The outcome entry a newly taken waiting record gets (comm lock held,
// nothing left to publish). Free entries first; then one whose client gave
// up waiting; then the oldest outcome no client took; only with 32 records
// still waiting, the oldest of them.
unsigned pickEntry(const R7ZZSrvCliCommS& c, std::uint32_t uNew) {
  unsigned best = 0;
  int bestRank = -1;
  std::uint32_t bestAge = 0;
  for (unsigned i = 0; i < kOutcomes; ++i) {
    const bool bFree = c.sOutcome[i].uTicket1 == 0;
    const bool bActive = g_done.sWait[i].bActive;
    int rank;
    std::uint32_t age;
    if (bFree && !bActive) {
      return i;
    } else if (bFree) {
      rank = 3;
      age = uNew - g_done.sWait[i].uTicket;
    } else if (!bActive) {
      rank = 2;
      age = uNew - (c.sOutcome[i].uTicket1 - 1u);
    } else {
      rank = 1;
      age = uNew - g_done.sWait[i].uTicket;
    }
    if (rank > bestRank || (rank == bestRank && age > bestAge)) {
      best = i;
      bestRank = rank;
      bestAge = age;
    }
  }
  return best;
}

}  // namespace

std::uint32_t r7zzSrvCli_TicketAlign(std::uint32_t uNext, std::uint32_t uGetIdx) {
  const std::uint32_t slot = uGetIdx % kSlots;
  const std::uint32_t base = uNext - (uNext % kSlots) + slot;
  return base >= uNext ? base : base + kSlots;
}

// The dispatcher took a record (comm lock held). bWaits: a client waits for
// its outcome, which gets an entry of its own now; bDeviceCmd: a device
// command that waits, which the command-done byte now stands for.
void r7zzServerG_DoneTaken(R7ZZSrvCliCommU* pComm, std::uint32_t uTicket, bool bWaits, bool bDeviceCmd) {
  if (bDeviceCmd) {
    g_done.uLatest = uTicket;
    g_done.bLatestValid = true;
    g_done.bCmdDoneDirty = false;
    pComm->sBlk.bCmdDone = 0;
  }
  r7zzServerG_DonePublish(pComm);
  if (!bWaits) return;
  const unsigned i = pickEntry(pComm->sBlk, uTicket);
  g_done.sWait[i] = Waiter{true, kPendTaken, uTicket, 0};
  pComm->sBlk.sOutcome[i].uTicket1 = uTicket + 1u;
  pComm->sBlk.sOutcome[i].uState = R7ZZSRVCLI_CMD_PENDING;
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
    waitFor(uTicket, kPendPair, txkvrpcom_RingOutNext() + txkvrpcom_RingCount() - 1u);
    return;
  }
  if (txkvrpcom__Cmnd_DonePeek() != 0)
    complete(uTicket, true);
  else
    waitFor(uTicket, kPendNone, 0);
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
    waitFor(uTicket, kPendPhase, 0);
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
        waitFor(uTicket, kPendPhase, 0);
      else
        fail(uTicket);
      break;
    case 5:  // upload only: the data the cyclic phase keeps fresh will do
      if (bCyclic)
        complete(uTicket, false);
      else if (bUploadThenCyclic || bUploadOnly)
        waitFor(uTicket, kPendPhase, 0);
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
  return g_done.uOutDirty != 0 || g_done.uStampDirty != 0 || g_done.uFailDirty != 0 || g_done.bCmdDoneDirty;
}

void r7zzServerG_DoneAck(std::uint32_t uRingSeq) {
  for (Waiter& w : g_done.sWait)
    if (w.bActive && w.eKind == kPendPair && w.uLastPair == uRingSeq) complete(w.uTicket, true);
}

// The device write ring was emptied: the commands whose pairs were in it
// never reach the device.
void r7zzServerG_DoneRingCleared() {
  for (Waiter& w : g_done.sWait)
    if (w.bActive && w.eKind == kPendPair) fail(w.uTicket);
}

void r7zzServerG_DonePhaseEnd(bool bOk) { endPhaseWaits(bOk); }

void r7zzServerG_DonePublish(R7ZZSrvCliCommU* pComm) {
  if (pComm == nullptr) return;
  R7ZZSrvCliCommS& c = pComm->sBlk;
  for (unsigned i = 0; i < kOutcomes; ++i) {
    // An entry its client gave up on (freed) stays free.
    if ((g_done.uOutDirty & (1u << i)) && c.sOutcome[i].uTicket1 == g_done.uOutTicket[i] + 1u)
      c.sOutcome[i].uState = g_done.uOutState[i];
  }
  g_done.uOutDirty = 0;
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
    _APIThread_Thread_Sleep(R7ZZ_TIM_RING_PUT_STEP_MS);
  } while (_APITStamp_TimeEl_msGet(t0) < R7ZZ_TMO_RING_PUT_RETRY_MS);
  return bPut;
}

namespace {

// The outcome entry of uTicket, nullptr when it has none (not taken yet, or
// its entry went to later records).
const R7ZZSrvCliOutcomeS* outcomeOf(const R7ZZSrvCliCommU* pComm, std::uint32_t uTicket) {
  for (const R7ZZSrvCliOutcomeS& o : pComm->sBlk.sOutcome)
    if (o.uTicket1 == uTicket + 1u) return &o;
  return nullptr;
}

}  // namespace

R7ZZSrvCli_CmdStateE r7zzSrvCli_CommandStateLocked(const R7ZZSrvCliCommU* pComm, std::uint32_t uTicket) {
  if (pComm == nullptr) return R7ZZSRVCLI_CMD_PENDING;
  if (const R7ZZSrvCliOutcomeS* o = outcomeOf(pComm, uTicket)) {
    if (o->uState == R7ZZSRVCLI_CMD_DONE) return R7ZZSRVCLI_CMD_DONE;
    if (o->uState == R7ZZSRVCLI_CMD_FAILED) return R7ZZSRVCLI_CMD_FAILED;
    return R7ZZSRVCLI_CMD_PENDING;
  }
  // Without an entry: what the ring slot last reported, while no later
  // record of the slot has been reported.
  const unsigned slot = uTicket % kSlots;
  if (pComm->sBlk.uCmdDoneSeq[slot] == uTicket + 1u) return R7ZZSRVCLI_CMD_DONE;
  if (pComm->sBlk.uCmdFailSeq[slot] == uTicket + 1u) return R7ZZSRVCLI_CMD_FAILED;
  return R7ZZSRVCLI_CMD_PENDING;
}

bool r7zzSrvCli_CommandDoneLocked(const R7ZZSrvCliCommU* pComm, std::uint32_t uTicket) {
  return r7zzSrvCli_CommandStateLocked(pComm, uTicket) == R7ZZSRVCLI_CMD_DONE;
}

R7ZZSrvCli_CmdStateE r7zzSrvCli_CommandState(R7ZZSrvCliCommU* pComm, std::uint32_t uTicket) {
  if (pComm == nullptr || !r7zzSrvCli_LockShare()) return R7ZZSRVCLI_CMD_PENDING;
  const R7ZZSrvCli_CmdStateE e = r7zzSrvCli_CommandStateLocked(pComm, uTicket);
  r7zzSrvCli_ReleaseShare();
  return e;
}

bool r7zzSrvCli_CommandDone(R7ZZSrvCliCommU* pComm, std::uint32_t uTicket) {
  return r7zzSrvCli_CommandState(pComm, uTicket) == R7ZZSRVCLI_CMD_DONE;
}

void r7zzSrvCli_CommandRelease(R7ZZSrvCliCommU* pComm, std::uint32_t uTicket) {
  if (pComm == nullptr || !r7zzSrvCli_LockShare()) return;
  for (R7ZZSrvCliOutcomeS& o : pComm->sBlk.sOutcome)
    if (o.uTicket1 == uTicket + 1u) o = R7ZZSrvCliOutcomeS{0, 0};
  r7zzSrvCli_ReleaseShare();
}

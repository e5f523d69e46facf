// Command completion: tickets of the records taken, their completion when
// the device acknowledges a command's last pair, and the client's side.
#include <cstring>

#include "apithread.h"
#include "apitstamp.h"
#include "r7zzservecmd.h"
#include "r7zztiming.h"
#include "txkvrpcom.h"
#include "txkvrpcom_rx.h"

void r7zzServerG_ServeDispatchReset();

namespace {

constexpr unsigned kSlots = R7ZZ_SRVCLI_RING_SLOTS;

// A command that waits for the device's acknowledgement of its last pair.
struct Pending {
  bool bActive;
  std::uint32_t uTicket;
  std::uint32_t uLastPair;  // ring number of the command's last pair
};

struct DoneState {
  Pending sPending[kSlots];
  std::uint32_t uStamp[kSlots];  // ticket + 1 of the last completion per slot
  std::uint32_t uStampDirty;     // bit per slot: not yet in the comm block
  std::uint32_t uLatest;         // ticket of the latest command that waits
  bool bLatestValid;
  bool bCmdDoneDirty;            // +11165 = 1 not yet written
};

DoneState g_done{};

void complete(std::uint32_t uTicket, bool bSetDoneByte) {
  const unsigned slot = uTicket % kSlots;
  g_done.sPending[slot].bActive = false;
  g_done.uStamp[slot] = uTicket + 1u;
  g_done.uStampDirty |= 1u << slot;
  if (bSetDoneByte && g_done.bLatestValid && g_done.uLatest == uTicket) g_done.bCmdDoneDirty = true;
}

}  // namespace

std::uint32_t r7zzSrvCli_TicketAlign(std::uint32_t uNext, std::uint32_t uGetIdx) {
  const std::uint32_t slot = uGetIdx % kSlots;
  const std::uint32_t base = uNext - (uNext % kSlots) + slot;
  return base >= uNext ? base : base + kSlots;
}

// The dispatcher took a record (comm lock held).
void r7zzServerG_DoneTaken(R7ZZSrvCliCommU* pComm, std::uint32_t uTicket, bool bWaits) {
  const unsigned slot = uTicket % kSlots;
  g_done.sPending[slot].bActive = false;
  if (bWaits) {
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
    p.uTicket = uTicket;
    p.uLastPair = txkvrpcom_RingOutNext() + txkvrpcom_RingCount() - 1u;
    return;
  }
  if (txkvrpcom__Cmnd_DonePeek() != 0) complete(uTicket, true);
}

bool r7zzServerG_DoneDirty() { return g_done.uStampDirty != 0 || g_done.bCmdDoneDirty; }

void r7zzServerG_DoneAck(std::uint32_t uRingSeq) {
  for (Pending& p : g_done.sPending)
    if (p.bActive && p.uLastPair == uRingSeq) complete(p.uTicket, true);
}

void r7zzServerG_DoneRingCleared() {
  for (Pending& p : g_done.sPending) p.bActive = false;
}

void r7zzServerG_DonePublish(R7ZZSrvCliCommU* pComm) {
  if (pComm == nullptr) return;
  R7ZZSrvCliCommS& c = pComm->sBlk;
  for (unsigned slot = 0; slot < kSlots; ++slot)
    if (g_done.uStampDirty & (1u << slot)) c.uCmdDoneSeq[slot] = g_done.uStamp[slot];
  g_done.uStampDirty = 0;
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

bool r7zzSrvCli_CommandDone(R7ZZSrvCliCommU* pComm, std::uint32_t uTicket) {
  if (pComm == nullptr || !r7zzSrvCli_LockShare()) return false;
  const bool bDone = r7zzSrvCli_CommandDoneLocked(pComm, uTicket);
  r7zzSrvCli_ReleaseShare();
  return bDone;
}

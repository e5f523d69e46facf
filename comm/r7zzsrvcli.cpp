// Command channel: the named mutex of the comm block, the 16-slot command
// ring, and the link descriptor comparison.
#include "r7zzsrvcli.h"

#include <atomic>
#include <cstring>

#include "apiodebug.h"
#include "apiprotec.h"
#include "apithread.h"
#include "apitstamp.h"
#include "r7zztiming.h"

const char* const R7ZZSrvCliCommProtection = "R7KTSrvCliCommShare";

namespace {

// Handle of the block's mutex in this process, -1 while none is held.
std::atomic<APIHandleT> hMutex__R7ZZSrvCliComm{API_INVALID_HANDLE};

bool handleHeld(APIHandleT h) { return h != API_INVALID_HANDLE && h != API_NULL_HANDLE; }

// The indexes live in memory that other processes write: one outside 0..15
// means the block is damaged. The ring is then emptied (both indexes 0) so
// that nothing is read or written outside it. Called under the lock; true
// when the indexes were in range.
bool ringIndexesSound(R7ZZSrvCliCommS& blk, const char* pszWho) {
  const std::uint32_t uPut = blk.uPutIdx;
  const std::uint32_t uGet = blk.uGetIdx;
  if (uPut < R7ZZ_SRVCLI_RING_SLOTS && uGet < R7ZZ_SRVCLI_RING_SLOTS) return true;
  _APIODebug_OutputString("r7zzSrvCli", pszWho, "damaged ring indexes, ring reset put", uPut, "get", uGet);
  blk.uPutIdx = 0;
  blk.uGetIdx = 0;
  return false;
}

}  // namespace

bool r7zzSrvCli_MutexCreate() {
  if (handleHeld(hMutex__R7ZZSrvCliComm.load())) return true;
  const APIHandleT h = _APIProtec___Protection(eAPIProtec_Create, R7ZZSrvCliCommProtection, API_NULL_HANDLE,
                                               R7ZZ_TMO_MUTEX_WAIT_MS);
  if (!handleHeld(h)) {
    hMutex__R7ZZSrvCliComm.store(API_INVALID_HANDLE);
    return false;
  }
  APIHandleT expected = API_INVALID_HANDLE;
  if (!hMutex__R7ZZSrvCliComm.compare_exchange_strong(expected, h)) {
    // Another thread of this process got there first: keep its handle.
    _APIProtec___Protection(eAPIProtec_Close, R7ZZSrvCliCommProtection, h, 0);
  }
  return true;
}

void r7zzSrvCli_MutexDelete() {
  const APIHandleT h = hMutex__R7ZZSrvCliComm.exchange(API_INVALID_HANDLE);
  if (handleHeld(h)) {
    hMutex__R7ZZSrvCliComm.store(_APIProtec___Protection(eAPIProtec_Close, R7ZZSrvCliCommProtection, h, 0));
  }
}

bool r7zzSrvCli_LockShare() {
  const APIHandleT h = hMutex__R7ZZSrvCliComm.load();
  if (!handleHeld(h)) return false;
  return handleHeld(_APIProtec___Protection(eAPIProtec_Wait, R7ZZSrvCliCommProtection, h, R7ZZ_TMO_MUTEX_WAIT_MS));
}

void r7zzSrvCli_ReleaseShare() {
  const APIHandleT h = hMutex__R7ZZSrvCliComm.load();
  if (!handleHeld(h)) return;
  _APIProtec___Protection(eAPIProtec_Release, R7ZZSrvCliCommProtection, h, 0);
}

bool r7zzSrvCli_PutCommand(R7ZZSrvCliCommU* pComm, const R7ZZCliToSrvCmdS* pCmd) {
  if (!pComm || !pCmd) return false;
  bool bPut = false;
  const std::uint32_t uStart = _APITStamp_TimeTr_msGet();
  // At least one try, even when this thread was held up for the whole
  // 100 ms before its first look: a free ring must never refuse a record.
  bool bFirst = true;
  while (bFirst || _APITStamp_TimeEl_msGet(uStart) < R7ZZ_TMO_RING_PUT_RETRY_MS) {
    bFirst = false;
    if (bPut) return true;
    if (r7zzSrvCli_LockShare()) {
      R7ZZSrvCliCommS& blk = pComm->sBlk;
      ringIndexesSound(blk, "PutCommand");
      const std::uint32_t uPutIdx = blk.uPutIdx;
      const std::uint32_t uNext = (uPutIdx + 1u) % R7ZZ_SRVCLI_RING_SLOTS;
      if (uNext != blk.uGetIdx) {
        std::memcpy(&blk.sRing[uPutIdx], pCmd, sizeof(R7ZZCliToSrvCmdS));
        blk.uPutIdx = uNext;
        bPut = true;
      }
      r7zzSrvCli_ReleaseShare();
    }
    if (bPut) return true;
    // The ring is full (or the lock was not taken): the server takes records
    // every tick; try again shortly rather than spin.
    _APIThread_Thread_Sleep(R7ZZ_TIM_RING_PUT_STEP_MS);
  }
  return bPut;
}

bool r7zzSrvCli_GetCommand(R7ZZSrvCliCommU* pComm, R7ZZCliToSrvCmdS* pCmd) {
  if (!pComm || !pCmd) return false;
  if (!r7zzSrvCli_LockShare()) return false;
  bool bTaken = false;
  R7ZZSrvCliCommS& blk = pComm->sBlk;
  if (ringIndexesSound(blk, "GetCommand")) {
    const std::uint32_t uGetIdx = blk.uGetIdx;
    if (uGetIdx != blk.uPutIdx) {
      std::memcpy(pCmd, &blk.sRing[uGetIdx], sizeof(R7ZZCliToSrvCmdS));
      blk.uGetIdx = (uGetIdx + 1u) % R7ZZ_SRVCLI_RING_SLOTS;
      bTaken = true;
    }
  }
  r7zzSrvCli_ReleaseShare();
  return bTaken;
}

bool r7zzUtil_CmpLnk(const R7ZZProt_LnkDescrS* pA, const R7ZZProt_LnkDescrS* pB) {
  if (!pA || !pB) return false;
  if (pA->eType != pB->eType) return false;
  switch (pA->eType) {
    case R7ZZPROT_LNK_NONE:
      return true;
    case R7ZZPROT_LNK_SERIAL:
      return pA->uCOMIdx == pB->uCOMIdx;
    case R7ZZPROT_LNK_ETHERNET:
      return std::memcmp(pA->sAddr, pB->sAddr, sizeof(pA->sAddr)) == 0;
    default:
      return false;
  }
}

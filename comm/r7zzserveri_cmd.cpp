// Server client interface: link open, mode and close, commands, requests and
// the waits for their completion.
#include <cstring>

#include "apithread.h"
#include "apitstamp.h"
#include "r7zzserveri.h"
#include "r7zzserveri_impl.h"
#include "r7zzservecmd.h"
#include "r7zztiming.h"

namespace srvi {

bool post(const R7ZZCliToSrvCmdS& sCmd, std::uint32_t* puTicket) {
  StateS& s = state();
  if (s.pComm == nullptr) return false;
  const bool bPut = puTicket != nullptr ? r7zzSrvCli_PutCommandTicket(s.pComm, &sCmd, puTicket)
                                        : r7zzSrvCli_PutCommand(s.pComm, &sCmd);
  if (bPut) s.uLastPost = _APITStamp_TimeTr_msGet();
  return bPut;
}

bool serverAlive() {
  const StateS& s = state();
  return s.pComm != nullptr && s.sServer.uPid != 0 && !serverLost(true);
}

bool postWithin(const R7ZZCliToSrvCmdS& sCmd, std::uint32_t* puTicket, std::uint32_t uStart,
                std::uint32_t uTimeOutMs) {
  for (;;) {
    if (post(sCmd, puTicket)) return true;
    // The ring stayed full for the ring's own wait. A server that lives
    // takes records again once it runs (the machine may hold it up for a
    // while): post again while another whole wait for room fits in the
    // command's time-out. Without a server that takes records there is
    // nothing to wait for.
    if (!serverAlive()) return false;
    if (_APITStamp_TimeEl_msGet(uStart) + R7ZZ_TMO_RING_PUT_RETRY_MS > uTimeOutMs) return false;
  }
}

void keepAliveIfDue() {
  StateS& s = state();
  if (s.pComm == nullptr || s.bLost) return;
  if (_APITStamp_TimeEl_msGet(s.uLastPost) < R7ZZ_TIM_CLIENT_KEEPALIVE_MS) return;
  const R7ZZCliToSrvCmdS sCmd{0, 0, 0, 0, 0};
  // A ring that stays full is not retried before the next period either.
  if (!post(sCmd)) s.uLastPost = _APITStamp_TimeTr_msGet();
}

}  // namespace srvi

using srvi::state;
using srvi::StateS;

namespace {

// The common poll of every wait: until the test holds or the limit is
// reached, with a short sleep between tries (far shorter than the server's
// tick, so no status byte that stands for one answer is missed, yet no core
// is kept busy through a long wait). A limit of 0 gives 14 without a try; a
// server found gone ends the wait at once.
template <class Test>
std::uint32_t pollUntil(std::uint32_t uTimeOutMs, Test test) {
  const std::uint32_t uStart = _APITStamp_TimeTr_msGet();
  while (_APITStamp_TimeEl_msGet(uStart) < uTimeOutMs) {
    if (test()) return R7ZZSRVI_OK;
    if (srvi::serverLost()) return R7ZZSRVI_TIMEOUT;
    srvi::keepAliveIfDue();
    _APIThread_Thread_Sleep(R7ZZ_TIM_CLIENT_POLL_STEP_MS);
  }
  return R7ZZSRVI_TIMEOUT;
}

// Status item as a signed byte, sign-extended; 0 when it cannot be read.
std::uint32_t statItem(std::int32_t iItem) {
  std::uint32_t v = 0;
  r7zzServerI_StatGet(iItem, &v);
  return v;
}

std::uint32_t descrCheck(const R7ZZProt_LnkDescrT* psDescr) {
  if (psDescr == nullptr) return R7ZZSRVI_BAD_KIND;
  if (psDescr->eType == R7ZZPROT_LNK_SERIAL &&
      (psDescr->uCOMIdx < 1u || psDescr->uCOMIdx > 256u))
    return R7ZZSRVI_BAD_PORT;
  if (psDescr->eType != R7ZZPROT_LNK_SERIAL && psDescr->eType != R7ZZPROT_LNK_ETHERNET) return R7ZZSRVI_BAD_KIND;
  return R7ZZSRVI_OK;
}

R7ZZCliToSrvCmdS linkRecord(std::uint32_t uCode, const R7ZZProt_LnkDescrT* psDescr) {
  std::int32_t iAddr = 0;
  std::memcpy(&iAddr, psDescr->sAddr, sizeof(iAddr));  // first number in the lowest byte
  return R7ZZCliToSrvCmdS{uCode, psDescr->eType, static_cast<std::int32_t>(psDescr->uCOMIdx), iAddr, 0};
}

// Codes that return as soon as they are queued.
bool commandReturnsAtOnce(std::int32_t iCode) {
  switch (iCode) {
    case 7:
    case 8:
    case 18:
    case 25:
    case 141:
    case 143:
    case 145:
    case 147:
      return true;
    default:
      return (iCode >= 29 && iCode <= 58) || (iCode >= 122 && iCode <= 130);
  }
}

// What is left of a time-out of uTimeOutMs that began at uStart.
std::uint32_t msLeft(std::uint32_t uStart, std::uint32_t uTimeOutMs) {
  const std::uint32_t uElapsed = _APITStamp_TimeEl_msGet(uStart);
  return uElapsed < uTimeOutMs ? uTimeOutMs - uElapsed : 0u;
}

// Waits for the server to report the record of uTicket done: 0; 14 when it
// reports it failed or the limit passes first.
std::uint32_t waitTicket(std::uint32_t uTicket, std::uint32_t uTimeOutMs) {
  R7ZZSrvCliCommU* pComm = state().pComm;
  R7ZZSrvCli_CmdStateE e = R7ZZSRVCLI_CMD_PENDING;
  const std::uint32_t r = pollUntil(uTimeOutMs, [pComm, uTicket, &e] {
    e = r7zzSrvCli_CommandState(pComm, uTicket);
    return e != R7ZZSRVCLI_CMD_PENDING;
  });
  // Taken, or given up: the entry serves later records.
  if (state().pComm == pComm) r7zzSrvCli_CommandRelease(pComm, uTicket);
  return r == R7ZZSRVI_OK && e == R7ZZSRVCLI_CMD_DONE ? R7ZZSRVI_OK : R7ZZSRVI_TIMEOUT;
}

}  // namespace

std::uint32_t r7zzServerI_LinkWait(const R7ZZProt_LnkDescrT* psDescr, std::uint32_t uTimeOutMs) {
  const std::uint32_t uCheck = descrCheck(psDescr);
  if (uCheck != R7ZZSRVI_OK) return uCheck;
  StateS& s = state();
  bool bSeen = false;
  const std::uint32_t uStart = _APITStamp_TimeTr_msGet();
  do {
    if (s.pComm != nullptr && r7zzSrvCli_LockShare()) {
      R7ZZProt_LnkDescrS sShown{};
      std::memcpy(&sShown, &s.pComm->sBlk.sLnkDescr, sizeof(sShown));
      r7zzSrvCli_ReleaseShare();
      bSeen = r7zzUtil_CmpLnk(&sShown, psDescr);
    }
    if (uTimeOutMs == 0 || bSeen) break;
    srvi::keepAliveIfDue();
    _APIThread_Thread_Sleep(R7ZZ_TIM_LINK_WAIT_STEP_MS);
  } while (_APITStamp_TimeEl_msGet(uStart) < uTimeOutMs && !srvi::serverLost());
  return bSeen ? R7ZZSRVI_OK : R7ZZSRVI_LINK_NOT_SHOWN;
}

std::uint32_t r7zzServerI_LinkOpen(const R7ZZProt_LnkDescrT* psDescr) {
  const std::uint32_t uCheck = descrCheck(psDescr);
  if (uCheck != R7ZZSRVI_OK) return uCheck;
  if (srvi::serverLost() || !srvi::post(linkRecord(1, psDescr))) return R7ZZSRVI_LINK_OPEN;
  return r7zzServerI_LinkWait(psDescr, R7ZZ_TMO_LINK_OPEN_MS) == R7ZZSRVI_OK ? R7ZZSRVI_OK : R7ZZSRVI_LINK_OPEN;
}

std::uint32_t r7zzServerI_LinkClose(const R7ZZProt_LnkDescrT* psDescr) {
  const std::uint32_t uCheck = descrCheck(psDescr);
  if (uCheck != R7ZZSRVI_OK) return uCheck;
  // A link ends with its server: nothing left to close.
  if (srvi::serverLost(true)) return R7ZZSRVI_OK;
  return srvi::post(linkRecord(2, psDescr)) ? R7ZZSRVI_OK : R7ZZSRVI_LINK_CLOSE;
}

std::uint32_t r7zzServerI_LinkMode(std::int32_t eMode, std::uint32_t uTimeOutMs) {
  std::uint32_t uCode = 3;
  if (eMode == R7ZZ_LNKMODE_OPERATIVE) uCode = 4;
  else if (eMode == R7ZZ_LNKMODE_UPLOAD) uCode = 5;
  else if (eMode == R7ZZ_LNKMODE_DOWNLOAD) uCode = 6;
  if (srvi::serverLost()) return R7ZZSRVI_TIMEOUT;
  std::uint32_t uTicket = 0;
  if (!srvi::post(R7ZZCliToSrvCmdS{uCode, 0, 0, 0, 0}, &uTicket)) return R7ZZSRVI_TIMEOUT;
  if (uTimeOutMs == 0) return R7ZZSRVI_OK;
  // The server reports the mode done when its data is available (upload,
  // download), or when it has taken it (stop), and failed when the device
  // refused the download or the phase could not run: 14 then, as for data
  // that never came. The data-available byte is no answer: a download ends
  // without a further exchange, so a byte cleared here after the server set
  // it would never be set again.
  return waitTicket(uTicket, uTimeOutMs);
}

std::uint32_t r7zzServerI_Command(std::int32_t iCode, std::uint32_t a1, std::uint32_t a2, std::uint32_t a3,
                                  std::uint32_t a4) {
  if (state().pComm == nullptr || srvi::serverLost()) return R7ZZSRVI_NOT_QUEUED;
  const R7ZZCliToSrvCmdS sCmd{static_cast<std::uint32_t>(iCode), static_cast<std::int32_t>(a1),
                              static_cast<std::int32_t>(a2), static_cast<std::int32_t>(a3),
                              static_cast<std::int32_t>(a4)};
  // The time-out of a command covers its wait for room in the ring and its
  // completion together.
  const std::uint32_t uStart = _APITStamp_TimeTr_msGet();
  if (commandReturnsAtOnce(iCode))
    return srvi::postWithin(sCmd, nullptr, uStart, R7ZZ_TMO_CMD_DONE_MS) ? R7ZZSRVI_OK : R7ZZSRVI_NOT_QUEUED;
  std::uint32_t uTicket = 0;
  if (!srvi::postWithin(sCmd, &uTicket, uStart, R7ZZ_TMO_CMD_DONE_MS)) return R7ZZSRVI_NOT_QUEUED;
  if (waitTicket(uTicket, msLeft(uStart, R7ZZ_TMO_CMD_DONE_MS)) != R7ZZSRVI_OK) return R7ZZSRVI_TIMEOUT;
  if (iCode == 24 || iCode == 26) return r7zzServerI_WaitCycleResult(R7ZZ_TMO_CYCLE_RESULT_MS);
  if (iCode == 9 || iCode == 10) return r7zzServerI_WaitCycleEnd(R7ZZ_TMO_CYCLE_RESULT_MS);
  return R7ZZSRVI_OK;
}

std::uint32_t r7zzServerI_Request(std::int32_t iCode) {
  StateS& s = state();
  if (s.pComm == nullptr || srvi::serverLost()) return R7ZZSRVI_NOT_QUEUED;
  const R7ZZCliToSrvCmdS sCmd{static_cast<std::uint32_t>(iCode), 0, 0, 0, 0};
  // As for a command: one time-out for the wait for room and the completion.
  const std::uint32_t uStart = _APITStamp_TimeTr_msGet();
  if (iCode == 0 || iCode == 21)
    return srvi::postWithin(sCmd, nullptr, uStart, R7ZZ_TMO_REQUEST_MS) ? R7ZZSRVI_OK : R7ZZSRVI_NOT_QUEUED;
  std::uint32_t uTicket = 0;
  if (iCode == 19 || iCode == 20) {
    // The image's first word is 0 until the server's fresh copy is there,
    // for readers that test it (r7zzServerI_IsDataReady).
    if (r7zzSrvCli_LockShare()) {
      std::memset(&s.pComm->sBlk.sImage, 0, sizeof(std::uint32_t));
      r7zzSrvCli_ReleaseShare();
    }
    // The wait is for the server's report that it made the copy: an image
    // whose first word is 0 (no device data, as in load mode) was copied
    // all the same.
  }
  if (!srvi::postWithin(sCmd, &uTicket, uStart, R7ZZ_TMO_REQUEST_MS)) return R7ZZSRVI_NOT_QUEUED;
  return waitTicket(uTicket, msLeft(uStart, R7ZZ_TMO_REQUEST_MS));
}

std::uint32_t r7zzServerI_WaitDataAvail(std::uint32_t uTimeOutMs) {
  return pollUntil(uTimeOutMs, [] { return statItem(109) != 0; });
}

std::uint32_t r7zzServerI_WaitCmndDone(std::uint32_t uTimeOutMs) {
  return pollUntil(uTimeOutMs, [] { return statItem(110) != 0; });
}

std::uint32_t r7zzServerI_WaitCycleResult(std::uint32_t uTimeOutMs) {
  std::uint32_t v = 0;
  const std::uint32_t r = pollUntil(uTimeOutMs, [&v] {
    v = statItem(111);
    return v != 0xFFFFFFFFu;
  });
  if (r != R7ZZSRVI_OK) return R7ZZSRVI_TIMEOUT;
  if (v == 0) return R7ZZSRVI_OK;
  return v == 2 ? R7ZZSRVI_TIMEOUT : R7ZZSRVI_FAILED;
}

std::uint32_t r7zzServerI_WaitCycleEnd(std::uint32_t uTimeOutMs) {
  std::uint32_t v = 0;
  const std::uint32_t r = pollUntil(uTimeOutMs, [&v] {
    v = statItem(111);
    return v != 0xFFFFFFFFu;
  });
  if (r != R7ZZSRVI_OK) return R7ZZSRVI_TIMEOUT;
  return v == 3 ? R7ZZSRVI_OK : R7ZZSRVI_FAILED;
}

bool r7zzServerI_IsDataReady() { return statItem(92) != 0; }

std::uint32_t r7zzServerI_WaitDataReady(std::uint32_t uTimeOutMs) {
  return pollUntil(uTimeOutMs, [] { return r7zzServerI_IsDataReady(); });
}

void r7zzServerI_KeepAlive() { srvi::keepAliveIfDue(); }

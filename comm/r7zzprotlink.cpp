#include "r7zzprotlink.h"

#include <cstring>

#include "ethernetdev.h"
#include "r7ktprot.h"
#include "r7zztiming.h"
#include "serialdev.h"

namespace {

R7ZZLinksS R7ZZLinks = {nullptr, {R7ZZPROT_LNK_NONE, 0, {0, 0, 0, 0}}, 0};
R7ZZSrvCliCommU* g_pComm = nullptr;

void clearTable() {
  R7ZZLinks.pDev = nullptr;
  std::memset(&R7ZZLinks.sDescr, 0, sizeof(R7ZZLinks.sDescr));
}

// Publishes the descriptor at comm +328 when that slot is free.
void publish(const R7ZZProt_LnkDescrS& d) {
  if (g_pComm == nullptr || !r7zzSrvCli_LockShare()) return;
  R7ZZProt_LnkDescrS cur;
  std::memcpy(&cur, &g_pComm->sBlk.sLnkDescr, sizeof(cur));
  if (cur.eType == R7ZZPROT_LNK_NONE) std::memcpy(&g_pComm->sBlk.sLnkDescr, &d, sizeof(d));
  r7zzSrvCli_ReleaseShare();
}

// Withdraws the descriptor from comm +328 when the slot holds it.
void withdraw(const R7ZZProt_LnkDescrS& d) {
  if (g_pComm == nullptr || !r7zzSrvCli_LockShare()) return;
  R7ZZProt_LnkDescrS cur;
  std::memcpy(&cur, &g_pComm->sBlk.sLnkDescr, sizeof(cur));
  if (r7zzUtil_CmpLnk(&cur, &d)) g_pComm->sBlk.sLnkDescr.eType = R7ZZPROT_LNK_NONE;
  r7zzSrvCli_ReleaseShare();
}

// The device closed the connection (it went away, or restarted): the link
// is lost for certain. Every client sees that at once in the alarm word,
// and the descriptor leaves comm +328, so that nobody takes the link for up
// and the tick stops exchanging on it; an open of the same link connects
// anew.
void linkDropped() {
  if (g_pComm == nullptr || !r7zzSrvCli_LockShare()) return;
  R7ZZProt_LnkDescrS cur;
  std::memcpy(&cur, &g_pComm->sBlk.sLnkDescr, sizeof(cur));
  if (r7zzUtil_CmpLnk(&cur, &R7ZZLinks.sDescr)) g_pComm->sBlk.sLnkDescr.eType = R7ZZPROT_LNK_NONE;
  g_pComm->sBlk.sImage.uAlarms = R7KTPROT_ALARM_LINK_LOST;
  r7zzSrvCli_ReleaseShare();
}

// Opens a made device and sets up its line; true when it is open.
bool openDevice(CommDevCmdT* pDev, const R7ZZProt_LnkDescrS& d, BaudRateE eBaud, ParityE eParity) {
  // Both media get the receive time-out from the answer length: about
  // 118 ms for a 72-byte answer on the serial line, 470 ms over TCP.
  pDev->CommDevCmdPrgTimeOut(R7ZZ_TMO_LINK_RX_FACTOR, R7ZZ_TMO_LINK_RX_CONST_MS, R7ZZ_TMO_LINK_TX_FACTOR,
                             R7ZZ_TMO_LINK_TX_CONST_MS);
  int iOpen = pDev->CommDevOpen();
  if (d.eType == R7ZZPROT_LNK_SERIAL) {
    // A port taken over from another process (2) is not ours to set up.
    if (iOpen != 1) return false;
    pDev->CommDevSetBaudRate(eBaud);
    pDev->CommDevSetParity(eParity);
    pDev->CommDevSetByteSize(BYTESIZE_8);
    pDev->CommDevSetStopBits(STOPBITS_ONE);
    pDev->CommDevSetRXQueueSize(R7ZZPROT_RX_QUEUE_SIZE);
    return true;
  }
  if (iOpen != 1 && iOpen != 2) return false;
  pDev->CommDevSetRXQueueSize(R7ZZPROT_RX_QUEUE_SIZE);
  return true;
}

// Makes and opens the device of a descriptor whose kind and port were
// checked; nullptr when that failed.
CommDevCmdT* makeDevice(const R7ZZProt_LnkDescrS& d, BaudRateE eBaud, ParityE eParity) {
  bool bMade = false;
  CommDevCmdT* pDev = nullptr;
  if (d.eType == R7ZZPROT_LNK_SERIAL)
    pDev = new _SerialDevT(d.uCOMIdx - 1u, true, &bMade, R7ZZ_LINK_SERIAL_DIVISOR);
  else
    pDev = new _EthernetDevT(d.sAddr, false, &bMade, R7ZZ_LINK_ETHERNET_DIVISOR);
  R7ZZLinks.pDev = pDev;
  R7ZZLinks.sDescr = d;
  R7ZZLinks.uRefCnt = 1;
  const bool bOpen = bMade && openDevice(pDev, d, eBaud, eParity);
  if (!bOpen) {
    delete pDev;  // closes whatever the failed open left open
    clearTable();
    return nullptr;
  }
  return pDev;
}

}  // namespace

int r7zzProt_OpenLink(const R7ZZProt_LnkDescrS* pDescr, BaudRateE eBaud, ParityE eParity) {
  if (pDescr == nullptr) return R7ZZPROT_RES_BAD_KIND;
  R7ZZProt_LnkDescrS d;
  std::memcpy(&d, pDescr, sizeof(d));
  // Only a link that exists can be open already; a descriptor of kind 0
  // matches the empty table but names no link.
  if (R7ZZLinks.pDev != nullptr && r7zzUtil_CmpLnk(&d, &R7ZZLinks.sDescr)) {
    // A connection the device ended is made anew: an open never reports a
    // link that is down. Not made: the open fails and nothing shows it.
    if (!R7ZZLinks.pDev->CommDevIsOpened()) {
      if (!openDevice(R7ZZLinks.pDev, d, eBaud, eParity)) return R7ZZPROT_RES_OPEN_FAILED;
      publish(d);
    }
    ++R7ZZLinks.uRefCnt;
    return R7ZZPROT_RES_ALREADY_OPEN;
  }
  if (R7ZZLinks.pDev != nullptr) return R7ZZPROT_RES_OTHER_OPEN;
  if (d.eType == R7ZZPROT_LNK_SERIAL) {
    if (d.uCOMIdx < 1u || d.uCOMIdx > R7ZZPROT_SERIAL_PORT_MAX) return R7ZZPROT_RES_BAD_PORT;
  } else if (d.eType != R7ZZPROT_LNK_ETHERNET) {
    return R7ZZPROT_RES_BAD_KIND;
  }
  if (makeDevice(d, eBaud, eParity) == nullptr) return R7ZZPROT_RES_OPEN_FAILED;
  publish(d);
  return R7ZZPROT_RES_OK;
}

int r7zzProt_CloseLink(const R7ZZProt_LnkDescrS* pDescr) {
  if (pDescr == nullptr) return R7ZZPROT_RES_OK;
  R7ZZProt_LnkDescrS d;
  std::memcpy(&d, pDescr, sizeof(d));
  if (R7ZZLinks.pDev != nullptr && r7zzUtil_CmpLnk(&d, &R7ZZLinks.sDescr)) {
    if (R7ZZLinks.uRefCnt != 0) --R7ZZLinks.uRefCnt;
    if (R7ZZLinks.uRefCnt != 0) return R7ZZPROT_RES_STILL_USED;
    R7ZZLinks.pDev->CommDevClose();
    delete R7ZZLinks.pDev;
    clearTable();
  }
  withdraw(d);
  return R7ZZPROT_RES_OK;
}

int r7zzProt_IsOpenLink() { return R7ZZLinks.pDev != nullptr ? R7ZZPROT_RES_OK : R7ZZPROT_RES_NO_LINK; }

int r7zzProt_Tx(std::uint32_t* puErr, const void* pBlock, std::uint16_t uLen, std::uint16_t uRxLen) {
  CommDevCmdT* pDev = R7ZZLinks.pDev;
  if (pDev == nullptr) return R7ZZPROT_RES_NO_LINK;
  pDev->CommDevCmdSetTimeOut(uRxLen, uLen, false);
  if (pDev->CommDevCmdTxCmd(pBlock, uLen)) {
    if (puErr != nullptr) *puErr = 0;
    return R7ZZPROT_RES_OK;
  }
  std::uint32_t uErr = pDev->CommDevGetLastCommError();
  if (puErr != nullptr) *puErr = uErr;
  if (!pDev->CommDevIsOpened()) linkDropped();
  return R7ZZPROT_RES_TX_FAILED;
}

int r7zzProt_Rx(std::uint32_t* puErr, void* pBuf, std::uint16_t uLen) {
  CommDevCmdT* pDev = R7ZZLinks.pDev;
  if (pDev == nullptr) return R7ZZPROT_RES_NO_LINK;
  if (pDev->CommDevCmdRxCmd(pBuf, uLen)) {
    if (puErr != nullptr) *puErr = 0;
    return R7ZZPROT_RES_OK;
  }
  std::uint32_t uErr = pDev->CommDevGetLastCommError();
  if (puErr != nullptr) *puErr = uErr;
  if (!pDev->CommDevIsOpened()) linkDropped();
  return R7ZZPROT_RES_RX_FAILED;
}

void r7zzProt_CommBlockSet(R7ZZSrvCliCommU* pComm) { g_pComm = pComm; }
R7ZZSrvCliCommU* r7zzProt_CommBlockGet() { return g_pComm; }

const R7ZZLinksS& r7zzProt_LinkTableGet() { return R7ZZLinks; }
CommDevCmdT* r7zzProt_LinkDeviceGet() { return R7ZZLinks.pDev; }

void r7zzProt_LinkReset() {
  if (R7ZZLinks.pDev != nullptr) {
    R7ZZLinks.pDev->CommDevClose();
    delete R7ZZLinks.pDev;
  }
  clearTable();
  R7ZZLinks.uRefCnt = 0;
}

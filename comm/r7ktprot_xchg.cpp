// Telegram layer: phases and the exchange of one tick.
#include <cstring>

#include "r7ktprot.h"
#include "r7zzprotlink.h"
#include "r7zzservecmd.h"
#include "txkvrpcom_rx.h"

namespace {

std::uint32_t getU32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
std::uint16_t getU16(const std::uint8_t* p) {
  std::uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void writeLinkLostAlarm() {
  R7ZZSrvCliCommU* pComm = r7ktProt_CommBlockGet();
  if (pComm == nullptr || !r7zzSrvCli_LockShare()) return;
  pComm->sBlk.sImage.uAlarms = R7KTPROT_ALARM_LINK_LOST;
  r7zzSrvCli_ReleaseShare();
}

// The pending pair into the request, with the head of the phase or step.
void buildRequest(std::uint16_t uHead, std::uint16_t uRxLen) {
  r7ktProt_TxTelegram_SetHead(uHead, uRxLen);
  const bfPyPComCmndChanS* p = txkvrpcom_TxPtr_Get();
  r7ktProt_TxTelegram_SetCmnd(p->uCmnd, p->uValue);
}

}  // namespace

int r7ktComm_Init(std::int32_t eMode) {
  R7KTProt_StateS& st = r7ktProt_State();
  st.uRxErrCnt = 0;
  st.bRxReread = false;
  const bool bBusy = st.eCommState != R7KTPROT_ST_IDLE;
  switch (eMode) {
    case R7ZZPROT_MODE_UPLOAD:
      if (bBusy) return R7KTPROT_RES_BUSY;
      txkvrpcom_____Init_(eTxkInit_UpLoad);
      r7zzServerG_DoneRingCleared();
      st.eCommState = R7KTPROT_ST_UPLOAD;
      break;
    case R7ZZPROT_MODE_DOWNLOAD:
      if (bBusy) return R7KTPROT_RES_BUSY;
      txkvrpcom_____Init_(eTxkInit_DwLoad);
      txkvrpcom_DwLdStart();
      st.eCommState = R7KTPROT_ST_DOWNLOAD;
      break;
    case R7ZZPROT_MODE_OPERATIVE:
      if (bBusy) return R7KTPROT_RES_BUSY;
      txkvrpcom_____Init_(eTxkInit_UpLdCyc);
      r7zzServerG_DoneRingCleared();
      st.eCommState = R7KTPROT_ST_UPLOAD_CYCLIC;
      break;
    default:
      st.eCommState = R7KTPROT_ST_IDLE;
      break;
  }
  st.uMoniStat = 0;
  st.uMoniFlag = 0;
  std::memset(st.uMoniUser, 0, sizeof st.uMoniUser);
  return R7KTPROT_RES_OK;
}

int r7ktProt_RxHandle(std::uint16_t uHead, std::uint16_t uLen) {
  R7KTProt_StateS& st = r7ktProt_State();
  if (uLen < R7KTPROT_RX_HDR || uLen > R7KTPROT_RX_BUF || (uLen & 1u) != 0) return R7KTPROT_RES_FRAME;
  const std::uint8_t* rx = st.sRxData;
  if (getU16(rx + 2) != r7ktProt_TxRxChecksum(static_cast<std::uint16_t>((uLen - 4u) / 2u), rx + 4)) return R7KTPROT_RES_FRAME;
  if (getU16(rx) != uHead) return R7KTPROT_RES_FRAME;
  st.uTxHead = uHead;
  st.uRxDataLen = uLen;

  const bfPyPComCmndChanS answer{getU32(rx + 4), getU32(rx + 8)};
  // Completion is known by the answer that acknowledges a command's last
  // pair: the handler reports "done" for this one answer only.
  txkvrpcom__Cmnd_DonePut(0);
  const std::uint32_t uRingSeq = txkvrpcom_TxRingSeq();
  switch (st.eCommState) {
    case R7KTPROT_ST_DOWNLOAD:
      txkvrpcom_DwLdRxAck(&answer);
      break;
    case R7KTPROT_ST_UPLOAD:
    case R7KTPROT_ST_UPLOAD_CYCLIC:
      txkvrpcom_UpLdRxAck(&answer);
      break;
    case R7KTPROT_ST_CYCLIC:
      txkvrpcom_DataRxAck(&answer);
      break;
    default:
      break;
  }
  if (uRingSeq != 0 && txkvrpcom__Cmnd_DonePeek() != 0) r7zzServerG_DoneAck(uRingSeq);
  // The end of an upload or download completes the link modes waiting for
  // it; the decode below publishes that with the data-available byte.
  const bool bPhaseEnd = txkvrpcom___IsDataAvail() &&
                         (st.eCommState == R7KTPROT_ST_DOWNLOAD || st.eCommState == R7KTPROT_ST_UPLOAD ||
                          st.eCommState == R7KTPROT_ST_UPLOAD_CYCLIC);
  if (bPhaseEnd) r7zzServerG_DonePhaseEnd(st.eCommState != R7KTPROT_ST_DOWNLOAD || !txkvrpcom_DwLdRefused());
  r7ktProt_RxDecode();

  if (bPhaseEnd) {
    if (st.eCommState == R7KTPROT_ST_UPLOAD_CYCLIC) {
      txkvrpcom_____Init_(eTxkInit_Cyclic);
      st.eCommState = R7KTPROT_ST_CYCLIC;
    } else {
      st.eCommState = R7KTPROT_ST_IDLE;
    }
  }
  return R7KTPROT_RES_OK;
}

int r7zzProtTxRxBody(const R7ZZProt_LnkDescrS* pDescr) {
  const R7ZZLinksS& links = r7zzProt_LinkTableGet();
  if (pDescr == nullptr || !r7zzUtil_CmpLnk(pDescr, &links.sDescr) || r7zzProt_IsOpenLink() != R7ZZPROT_RES_OK)
    return R7KTPROT_RES_NOT_LINK;
  if (txkvrpcom___IsEcho___On()) return R7KTPROT_RES_OK;  // the device talks console now

  R7KTProt_StateS& st = r7ktProt_State();
  switch (st.eCommState) {
    case R7KTPROT_ST_UPLOAD:
    case R7KTPROT_ST_DOWNLOAD:
    case R7KTPROT_ST_UPLOAD_CYCLIC: {
      buildRequest(R7KTPROT_HEAD_STATUS, R7KTPROT_LEN_STATUS);
      if (r7zzProt_Tx(nullptr, st.sTxData, R7KTPROT_TX_LEN, R7KTPROT_LEN_STATUS) != R7ZZPROT_RES_OK)
        return R7KTPROT_RES_TX;
      if (r7zzProt_Rx(nullptr, st.sRxData, R7KTPROT_LEN_STATUS) != R7ZZPROT_RES_OK) return R7KTPROT_RES_RX;
      return r7ktProt_RxHandle(R7KTPROT_HEAD_STATUS, R7KTPROT_LEN_STATUS);
    }
    case R7KTPROT_ST_CYCLIC: {
      const unsigned step = st.uMoniStat < R7KTPROT_STEPS ? st.uMoniStat : 0u;
      const R7KTProt_MoniCmndS& m = sMoniCmnd[step];
      const bool bEthernet = pDescr->eType == R7ZZPROT_LNK_ETHERNET;
      const bool bSend = !(bEthernet && st.bRxReread);
      st.bRxReread = false;
      // Queued writes go before reads: the pair is chosen now, when it is
      // sent, so a write the dispatcher queued in this tick goes in this
      // telegram. After a failed receive the request goes out unchanged.
      if (bSend && st.uRxErrCnt == 0) txkvrpcom_DataTxChoose();
      buildRequest(m.uHead, m.uRxLen);
      // A request that cannot be sent is a failed exchange like a missing
      // answer: a device that closed or refused the connection must end in
      // the lost-link alarm, not in a link that looks up with stale data.
      const auto failed = [&st]() {
        if (st.uRxErrCnt < R7KTPROT_RX_RETRIES)
          ++st.uRxErrCnt;
        else
          writeLinkLostAlarm();
      };
      if (bSend && r7zzProt_Tx(nullptr, st.sTxData, R7KTPROT_TX_LEN, m.uRxLen) != R7ZZPROT_RES_OK) {
        failed();
        return R7KTPROT_RES_TX;
      }
      if (r7zzProt_Rx(nullptr, st.sRxData, m.uRxLen) != R7ZZPROT_RES_OK) {
        failed();
        // A late answer may still come: read once more before sending again.
        if (bEthernet && bSend) st.bRxReread = true;
        return R7KTPROT_RES_RX;
      }
      st.uMoniStat = static_cast<std::uint8_t>(r7ktProt_NextStep(step, st.uMoniFlag));
      const int iRes = r7ktProt_RxHandle(m.uHead, m.uRxLen);
      if (iRes != R7KTPROT_RES_OK) {
        // An answer that is rejected (wrong head or checksum) is no answer:
        // a device that sends only garbage must end in the lost-link alarm,
        // not keep a healthy-looking link with stale values.
        failed();
        return iRes;
      }
      st.uRxErrCnt = 0;
      return iRes;
    }
    default:
      return R7KTPROT_RES_OK;
  }
}

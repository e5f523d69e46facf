#include "devcon.h"


#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "apithread.h"
#include "commdevcmd.h"
#include "ethernetdev.h"
#include "mainttiming.h"
#include "r7zzdirector.h"
#include "serialdev.h"
#include "xmodem.h"

namespace {

constexpr std::uint8_t kAck = 0x06;
constexpr std::uint8_t kPrompt = '>';
constexpr char kReady[] = "ready\r\n";
constexpr int kReadyLen = 7;
// The result field: "#" and five characters, six bytes before the prompt.
constexpr int kResultField = 6;
constexpr std::uint32_t kLinkSerial = 1u;
constexpr std::uint32_t kLinkEthernet = 2u;
constexpr std::uint8_t kSerialDivisor = 4u;
constexpr std::uint8_t kEthernetDivisor = 1u;
constexpr std::uint32_t kRxQueueSize = 1024u;
constexpr std::uint32_t kComMax = 256u;
constexpr int kProbeReplySize = 8;

// The one console link of the program.
struct DevConStateS {
  CommDevCmdT* pLink = nullptr;
  DevCon_ProgressFnT pfnProgress = nullptr;
  DevCon_AbortFnT pfnAbort = nullptr;
  // The idle callback of the running transfer and when it was last served.
  DevCon_IdleFnT pfnTransferIdle = nullptr;
  bool bIdleServed = false;
  std::uint32_t uIdleLast = 0;
  int iBlockTotal = 0;
  int iBlockCount = 0;
  // A command or baud switch is running: the idle callback processes GUI
  // events, and a handler that started another one would take its reply.
  bool bBusy = false;
  // The last reply read ended by its time-out (a device's own result 58
  // reads the same).
  bool bReplyTimedOut = false;
  // The last reply read ended because the device closed or reset the
  // connection.
  bool bReplyLinkLost = false;
  // How many bytes of text the last reply left in the buffer (before its
  // terminator): a NUL the device sent within them is part of the reply.
  int iReplyLen = 0;
};

DevConStateS g_sDevCon;
DevCon_TickFnT g_pfnTick = nullptr;
DevCon_DevFactoryT g_fnFactory;

CommDevCmdT* defaultFactory(const R7ZZProt_LnkDescrT& sDescr, bool bFlag, bool* pbOk, std::uint8_t uDivisor) {
  if (static_cast<std::uint32_t>(sDescr.eType) == kLinkSerial)
    return new (std::nothrow) _SerialDevT(sDescr.uCOMIdx - 1u, bFlag, pbOk, uDivisor);
  return new (std::nothrow) _EthernetDevT(sDescr.sAddr, bFlag, pbOk, uDivisor);
}

class BusyScope {
 public:
  BusyScope() { g_sDevCon.bBusy = true; }
  ~BusyScope() { g_sDevCon.bBusy = false; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
};

bool startsWith(const char* pCmd, std::uint16_t uLen, const char* pszWord) {
  std::size_t n = std::strlen(pszWord);
  return pCmd != nullptr && uLen >= n && std::memcmp(pCmd, pszWord, n) == 0;
}

// Reply time-out and ACK skipping by the command's first word.
struct ReplyRuleS {
  const char* pszWord;
  std::uint32_t uTimeOutMs;
  bool bSkipAck;
};

constexpr ReplyRuleS kReplyRules[] = {
    {"untar", MAINT_TMO_CON_UNTAR_MS, true},
    {"copy", MAINT_TMO_CON_COPY_MS, true},
    {"format", MAINT_TMO_CON_FORMAT_MS, true},
    {"boot", MAINT_TMO_CON_BOOT_MS, true},
};

int transferCode(int iXmodem, bool bPut) {
  switch (iXmodem) {
    case XMODEM_DONE: return R7ZZP_COM_OK;
    case XMODEM_FILE_OPEN: return R7ZZP_COM_XM_OPEN;
    case XMODEM_EXHAUSTED: return R7ZZP_COM_XM_TIMEOUT;
    case XMODEM_CANCELLED: return R7ZZP_COM_XM_CANCEL;
    case XMODEM_FILE_IO: return bPut ? R7ZZP_COM_XM_READ : R7ZZP_COM_XM_WRITE;
    default: return R7ZZP_COM_XM_FAIL;
  }
}

unsigned long baudOfIndex(int iBaudIdx) {
  switch (iBaudIdx) {
    case BAUDRATE_115200: return 115200ul;
    case BAUDRATE_230400: return 230400ul;
    case BAUDRATE_460800: return 460800ul;
    default: return 921600ul;
  }
}

// The link is gone: none is open, or the device closed or reset the
// connection (nothing more can arrive on it).
bool linkLost() { return g_sDevCon.pLink == nullptr || !g_sDevCon.pLink->CommDevIsOpened(); }

// The local link to a baud index; false without a link.
bool localBaudSet(int iBaudIdx) {
  if (g_sDevCon.pLink == nullptr) return false;
  g_sDevCon.pLink->CommDevSetBaudRate(static_cast<BaudRateE>(iBaudIdx));
  return true;
}

}  // namespace

// --- Link ---------------------------------------------------------------------

R7zzP_COM_ErrT DevCon_LinkOpen(R7ZZProt_LnkDescrT sDescr, int iBaudIdx) {
  const std::uint32_t uType = static_cast<std::uint32_t>(sDescr.eType);
  if (uType != kLinkSerial && uType != kLinkEthernet) return R7ZZP_COM_LINK_TYPE;
  if (uType == kLinkSerial && (sDescr.uCOMIdx < 1u || sDescr.uCOMIdx > kComMax)) return R7ZZP_COM_PORT_RANGE;
  // Only one link exists; an old one would otherwise stay open and be lost.
  DevCon_LinkClose();
  const bool bSerial = uType == kLinkSerial;
  bool bOk = false;
  CommDevCmdT* pLink = g_fnFactory ? g_fnFactory(sDescr, bSerial, &bOk, bSerial ? kSerialDivisor : kEthernetDivisor)
                                   : defaultFactory(sDescr, bSerial, &bOk, bSerial ? kSerialDivisor : kEthernetDivisor);
  if (pLink == nullptr) return R7ZZP_COM_LINK_OPEN;
  if (!bOk) {
    delete pLink;
    return R7ZZP_COM_LINK_OPEN;
  }
  if (bSerial) {
    pLink->CommDevCmdPrgTimeOut(MAINT_CON_SERIAL_RX_FACTOR, MAINT_CON_SERIAL_RX_CONST_MS, MAINT_CON_SERIAL_TX_FACTOR,
                                MAINT_CON_SERIAL_TX_CONST_MS);
    // The console reads one byte per call against deadlines of its own
    // (replies, XMODEM periods, the drain that stops at the first quiet
    // read, the abort poll before every read): each read ends within one
    // read time-out.
    pLink->CommDevCmdReadCallsSet(1);
    if (pLink->CommDevOpen() != 1) {
      delete pLink;
      return R7ZZP_COM_LINK_OPEN;
    }
    pLink->CommDevSetBaudRate(static_cast<BaudRateE>(iBaudIdx));
    pLink->CommDevSetParity(PARITY_NONE);
    pLink->CommDevSetByteSize(BYTESIZE_8);
    pLink->CommDevSetStopBits(STOPBITS_ONE);
    pLink->CommDevSetRXQueueSize(kRxQueueSize);
  } else {
    // Every read ends within the constant (the device class's own default
    // is half a second), as every read of the serial line ends within its
    // read time-out.
    pLink->CommDevCmdPrgTimeOut(0, MAINT_CON_ETHERNET_RX_CONST_MS, 0, 0);
    int iOpen = pLink->CommDevOpen();
    if (iOpen != 1 && iOpen != 2) {
      delete pLink;
      return R7ZZP_COM_LINK_OPEN;
    }
    pLink->CommDevSetRXQueueSize(kRxQueueSize);
  }
  g_sDevCon.pLink = pLink;
  return R7ZZP_COM_OK;
}

void DevCon_LinkClose() {
  CommDevCmdT* pLink = g_sDevCon.pLink;
  if (pLink == nullptr) return;
  g_sDevCon.pLink = nullptr;
  pLink->CommDevClose();
  delete pLink;
}

// --- Bytes ----------------------------------------------------------------------

R7zzP_COM_ErrT DevCon_TxBytes(const void* pData, std::uint16_t uLen) {
  CommDevCmdT* pLink = g_sDevCon.pLink;
  if (pLink == nullptr) return R7ZZP_COM_NO_LINK;
  pLink->CommDevCmdSetTimeOut(1, uLen, false);
  return pLink->CommDevCmdTxCmd(pData, uLen) ? R7ZZP_COM_OK : R7ZZP_COM_SEND;
}

R7zzP_COM_ErrT DevCon_TxByte(std::uint8_t uByte) { return DevCon_TxBytes(&uByte, 1); }

R7zzP_COM_ErrT DevCon_TxBuf(const void* pData, std::uint16_t uLen) { return DevCon_TxBytes(pData, uLen); }

int DevCon_RxByte(std::uint8_t* pByte) {
  CommDevCmdT* pLink = g_sDevCon.pLink;
  if (pLink == nullptr || pByte == nullptr) return 0;
  // A block read that comes back short clears the receive queue, so that the
  // rest of a cut answer is not taken for the next one. A single byte cannot
  // be cut, and the clear after a read that found nothing would throw away a
  // reply that came in just after that read gave up: the byte is read
  // without it.
  return pLink->CommDevReceiveBlock(pByte, 1) == 1 ? 1 : 0;
}

int DevCon_AbortPoll() { return g_sDevCon.pfnAbort != nullptr && g_sDevCon.pfnAbort() != 0 ? 1 : 0; }

void DevCon_Progress() {
  if (g_sDevCon.pfnProgress == nullptr) return;
  if (g_sDevCon.iBlockTotal == 0) {
    g_sDevCon.pfnProgress(-1);
    return;
  }
  g_sDevCon.iBlockCount += 1;
  long long llPercent = static_cast<long long>(g_sDevCon.iBlockCount) * 100 / g_sDevCon.iBlockTotal;
  g_sDevCon.pfnProgress(static_cast<int>(llPercent));
}

void DevCon_TransferIdle() {
  if (g_sDevCon.pfnTransferIdle == nullptr) return;
  const std::uint32_t uNow = DevCon_TickGet();
  if (g_sDevCon.bIdleServed && uNow - g_sDevCon.uIdleLast < MAINT_TIM_XM_IDLE_MS) return;
  g_sDevCon.bIdleServed = true;
  g_sDevCon.uIdleLast = uNow;
  g_sDevCon.pfnTransferIdle();
}

void DevCon_Wait(std::uint32_t ms, DevCon_IdleFnT pfnIdle) {
  const std::uint32_t uStart = DevCon_TickGet();
  // Sleeps in short steps (not spinning), each at most what is left.
  for (std::uint32_t uEl = 0; (uEl = DevCon_TickGet() - uStart) < ms;) {
    if (pfnIdle != nullptr) pfnIdle();
    _APIThread_Thread_Sleep(std::min<std::uint32_t>(ms - uEl, MAINT_TIM_CON_WAIT_STEP_MS));
  }
  if (pfnIdle != nullptr) pfnIdle();
}

void DevCon_Delay400(DevCon_IdleFnT pfnIdle) { DevCon_Wait(MAINT_TIM_CON_SETTLE_MS, pfnIdle); }

// --- Replies -------------------------------------------------------------------

R7zzP_COM_ErrT DevCon_ReplyRead(char* pBuf, int iBufSize, std::uint32_t uTimeOutMs, bool bAcceptReady,
                                DevCon_IdleFnT pfnIdle, bool bSkipAck) {
  g_sDevCon.bReplyTimedOut = false;
  g_sDevCon.bReplyLinkLost = false;
  g_sDevCon.iReplyLen = 0;
  if (g_sDevCon.pLink == nullptr) return R7ZZP_COM_NO_LINK;
  if (pBuf == nullptr) iBufSize = 0;
  const std::uint32_t uStart = DevCon_TickGet();
  int n = 0;
  while (DevCon_TickGet() - uStart < uTimeOutMs) {
    std::uint8_t b = 0;
    if (DevCon_RxByte(&b) == 0) {
      // A closed or reset connection brings nothing more: no use waiting
      // out the time-out on it.
      if (linkLost()) {
        g_sDevCon.bReplyLinkLost = true;
        return R7ZZP_COM_NO_LINK;
      }
      if (pfnIdle != nullptr) pfnIdle();
      continue;
    }
    if (b == kAck && bSkipAck) continue;
    if (b == kPrompt) {
      if (n <= kResultField - 1) {
        // The terminator must fit as well (callers pass at least 8 bytes).
        if (n >= iBufSize) return R7ZZP_COM_OVERFLOW;
        pBuf[n] = '\0';
        g_sDevCon.iReplyLen = n;
        return R7ZZP_COM_OK;
      }
      if (pBuf[n - kResultField] != '#') return R7ZZP_COM_MALFORMED;
      char szField[kResultField];
      std::memcpy(szField, pBuf + n - (kResultField - 1), kResultField - 1);
      szField[kResultField - 1] = '\0';
      int iResult = -1;
      int iRead = std::sscanf(szField, "%d", &iResult);
      pBuf[n - kResultField] = '\0';
      g_sDevCon.iReplyLen = n - kResultField;
      if (iRead != 1 || iResult < 0) return R7ZZP_COM_MALFORMED;
      if (n - kResultField >= 2 && pBuf[n - kResultField - 2] == '\r' && pBuf[n - kResultField - 1] == '\n') {
        pBuf[n - kResultField - 2] = '\0';
        g_sDevCon.iReplyLen = n - kResultField - 2;
      }
      return iResult;
    }
    if (n >= iBufSize) return R7ZZP_COM_OVERFLOW;
    pBuf[n++] = static_cast<char>(b);
    g_sDevCon.iReplyLen = n;
    if (bAcceptReady && n == kReadyLen && std::memcmp(pBuf, kReady, kReadyLen) == 0) {
      if (n >= iBufSize) return R7ZZP_COM_OVERFLOW;
      pBuf[n] = '\0';
      return R7ZZP_COM_OK;
    }
    if (pfnIdle != nullptr) pfnIdle();
  }
  g_sDevCon.bReplyTimedOut = true;
  return R7ZZP_COM_TIMEOUT;
}

bool DevCon_LastReplyTimedOut() { return g_sDevCon.bReplyTimedOut; }

bool DevCon_LastReplyLinkLost() { return g_sDevCon.bReplyLinkLost; }

int DevCon_LastReplyLength() { return g_sDevCon.iReplyLen; }

// --- Commands ------------------------------------------------------------------

bool DevCon_CommandIsOneLine(const char* pCmd, std::uint16_t uLen) {
  if (pCmd == nullptr) return true;
  std::size_t n = uLen;
  if (n > 0 && pCmd[n - 1] == '\n') --n;
  if (n > 0 && pCmd[n - 1] == '\r') --n;
  for (std::size_t i = 0; i < n; ++i)
    if (pCmd[i] == '\r' || pCmd[i] == '\n' || pCmd[i] == '\0') return false;
  return true;
}

R7zzP_COM_ErrT DevCon_Command(const char* pCmd, std::uint16_t uLen, char* pReply, int iReplySize,
                              const wchar_t* pwszLocal, long lRxLimit, long lFileSize, int iBlockSize,
                              DevCon_ProgressFnT pfnProgress, DevCon_AbortFnT pfnAbort, DevCon_IdleFnT pfnIdle) {
  if (g_sDevCon.bBusy) return R7ZZP_COM_BUSY;
  // A command that reads no reply leaves none behind.
  g_sDevCon.iReplyLen = 0;
  if (!DevCon_CommandIsOneLine(pCmd, uLen)) return R7ZZP_COM_BAD_COMMAND;
  BusyScope busy;
  const bool bPut = startsWith(pCmd, uLen, "put");
  const bool bGet = startsWith(pCmd, uLen, "get");
  const bool bTransfer = bPut || bGet;

  int iRes = DevCon_TxBytes(pCmd, uLen);
  // The device leaves its console or restarts: no reply comes.
  if (startsWith(pCmd, uLen, "byebye") || startsWith(pCmd, uLen, "reset")) return iRes;
  if (iRes != R7ZZP_COM_OK) return iRes;

  std::uint32_t uTimeOutMs = MAINT_TMO_CON_DEFAULT_MS;
  bool bSkipAck = false;
  for (const ReplyRuleS& rule : kReplyRules) {
    if (startsWith(pCmd, uLen, rule.pszWord)) {
      uTimeOutMs = rule.uTimeOutMs;
      bSkipAck = rule.bSkipAck;
      break;
    }
  }
  iRes = DevCon_ReplyRead(pReply, iReplySize, uTimeOutMs, bTransfer, pfnIdle, bSkipAck);
  if (iRes != R7ZZP_COM_OK || !bTransfer) return iRes;

  if (lFileSize != 0) {
    g_sDevCon.pfnProgress = pfnProgress;
    g_sDevCon.pfnAbort = pfnAbort;
    if (pfnProgress != nullptr) pfnProgress(0);
    g_sDevCon.iBlockCount = 0;
    // A block size of 0 would divide by zero; such a transfer is refused
    // below anyway.
    long long llTotal = iBlockSize > 0 ? static_cast<long long>(lFileSize) / iBlockSize : 0;
    if (llTotal > 0x7FFFFFFFll) llTotal = 0x7FFFFFFFll;
    g_sDevCon.iBlockTotal = llTotal > 0 ? static_cast<int>(llTotal) : 1;
  }
  if (Xmodem_BlockSizeSet(iBlockSize) != 0) {
    iRes = R7ZZP_COM_XM_FAIL;
  } else {
    // The GUI goes on while the transfer waits, as it does for replies.
    g_sDevCon.pfnTransferIdle = pfnIdle;
    g_sDevCon.bIdleServed = false;
    int iXmodem = bPut ? Xmodem_FileSend(pwszLocal) : Xmodem_FileReceive(pwszLocal, lRxLimit);
    g_sDevCon.pfnTransferIdle = nullptr;
    iRes = transferCode(iXmodem, bPut);
    if (iRes == R7ZZP_COM_OK) return iRes;
  }
  if (g_sDevCon.pfnProgress != nullptr) g_sDevCon.pfnProgress(-1);
  return iRes;
}

R7zzP_COM_ErrT DevCon_BaudSet(int iBaudIdx, unsigned long ulBaud, DevCon_IdleFnT pfnIdle) {
  if (g_sDevCon.bBusy) return R7ZZP_COM_BUSY;
  BusyScope busy;
  const bool bFull = ulBaud == 0;
  if (bFull) ulBaud = baudOfIndex(iBaudIdx);

  int iRes = R7ZZP_COM_OK;
  do {
    if (bFull) {
      if (!localBaudSet(BAUDRATE_115200)) return R7ZZP_COM_NO_LINK;
      DevCon_Delay400(pfnIdle);
    }
    static const char kProbe[] = "keepalive\r\n";
    for (int iTry = 0; iTry < MAINT_CON_PROBE_TRIES; ++iTry) {
      iRes = DevCon_TxBytes(kProbe, sizeof(kProbe) - 1);
      if (iRes == R7ZZP_COM_OK) {
        char acReply[kProbeReplySize];
        iRes = DevCon_ReplyRead(acReply, sizeof(acReply), MAINT_TMO_CON_PROBE_REPLY_MS, false, pfnIdle, false);
      }
      if (iRes == R7ZZP_COM_OK) break;
    }
    if (iRes != R7ZZP_COM_OK) break;

    DevCon_Delay400(pfnIdle);
    char acBaud[32];
    int iLen = std::snprintf(acBaud, sizeof(acBaud), "baud %lu\r", ulBaud);
    iRes = DevCon_TxBytes(acBaud, static_cast<std::uint16_t>(iLen));
    DevCon_Delay400(pfnIdle);
    if (iRes != R7ZZP_COM_OK) break;

    if (bFull) {
      if (!localBaudSet(iBaudIdx)) return R7ZZP_COM_NO_LINK;
      DevCon_Delay400(pfnIdle);
    }
    return R7ZZP_COM_OK;
  } while (false);

  if (iRes != R7ZZP_COM_NO_LINK) {
    localBaudSet(BAUDRATE_115200);
    DevCon_Delay400(pfnIdle);
  }
  return iRes;
}

// --- Seams ----------------------------------------------------------------------

std::uint32_t DevCon_TickGet() { return g_pfnTick != nullptr ? g_pfnTick() : r7zzDirector::msTickGet(); }

void DevCon_TickSourceSet(DevCon_TickFnT pfnTick) { g_pfnTick = pfnTick; }

void DevCon_DevFactorySet(DevCon_DevFactoryT fnFactory) { g_fnFactory = std::move(fnFactory); }

CommDevCmdT* DevCon_LinkGet() { return g_sDevCon.pLink; }

int DevCon_BlockTotalGet() { return g_sDevCon.iBlockTotal; }

int DevCon_BlockCountGet() { return g_sDevCon.iBlockCount; }

void DevCon_Reset() {
  DevCon_LinkClose();
  g_sDevCon = DevConStateS();
  g_pfnTick = nullptr;
  g_fnFactory = nullptr;
}

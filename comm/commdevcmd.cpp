/*
 * Base device class whose virtual defaults do nothing; a derived device overrides them. The
 * command-block helpers build on the virtual send, receive and queue-clear calls: they succeed
 * only when a whole block moved, and they empty a queue when it did not. The time-out helpers turn
 * the stored factors and constants, the baud speed factor and the divisor into totals. They keep
 * the last totals the device accepted and call the device only when a total changes.
 * CommDevCmdPrgTimeOut must come before CommDevCmdSetTimeOut, because until then the factors are
 * 0.
 */
#include "commdevcmd.h"

#include <cstring>

// The names start empty; every other field takes its default from the header.
CommDevCmdT::CommDevCmdT(std::uint8_t uDivisor) : m_uDivisor(uDivisor) {
  m_szDevName[0] = '\0';
  m_szRecName[0] = '\0';
}

CommDevCmdT::~CommDevCmdT() = default;

// --- Default bodies: a device that does nothing and claims no failure -----

int CommDevCmdT::CommDevOpen() { return 0; }
void CommDevCmdT::CommDevResum() {}
void CommDevCmdT::CommDevClose() {}
bool CommDevCmdT::CommDevSetBaudRate(BaudRateE) { return true; }
bool CommDevCmdT::CommDevSetParity(ParityE) { return true; }
bool CommDevCmdT::CommDevSetStopBits(StopBitE) { return true; }
bool CommDevCmdT::CommDevSetByteSize(ByteSizeE) { return true; }
void CommDevCmdT::CommDevSetRXQueueSize(std::uint32_t) {}
void CommDevCmdT::CommDevSetTXQueueSize(std::uint32_t) {}
CommCodeE CommDevCmdT::CommDevGetState() { return COMMCODE_CLOSED; }
// CommDevCmdSetTimeOut reads the baud rate through this getter, so a device that does not override
// it gets speed factor 1.
BaudRateE CommDevCmdT::CommDevGetBaudRate() { return BAUDRATE_9600; }
ParityE CommDevCmdT::CommDevGetParity() { return PARITY_NONE; }
StopBitE CommDevCmdT::CommDevGetStopBits() { return STOPBITS_ONE; }
ByteSizeE CommDevCmdT::CommDevGetByteSize() { return BYTESIZE_8; }
std::uint32_t CommDevCmdT::CommDevGetRXQueueSize() { return 0; }
std::uint32_t CommDevCmdT::CommDevGetTXQueueSize() { return 0; }
// With this default, CommDevCmdTxCmd fails for any nonzero length and succeeds only for a
// zero-length block.
int CommDevCmdT::CommDevSendBlock(const void*, std::uint16_t) { return 0; }
int CommDevCmdT::CommDevReceiveBlock(void*, std::uint16_t) { return 0; }
int CommDevCmdT::CommDevReceiveUDPBlock(void*, std::uint16_t) { return 0; }
void CommDevCmdT::CommDevFlushUDPBlock() {}
bool CommDevCmdT::CommDevSetTimeOut(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {
  return true;
}
void CommDevCmdT::CommDevGetTimeOut(std::uint32_t*, std::uint32_t*, std::uint32_t*, std::uint32_t*,
                                    std::uint32_t*) {}
std::uint32_t CommDevCmdT::CommDevGetLastCommError() { return 0; }
void CommDevCmdT::CommDevRXQueueClear() {}
void CommDevCmdT::CommDevTXQueueClear() {}
bool CommDevCmdT::CommDevIsOpened() { return true; }
bool CommDevCmdT::CommDevLineBreakSet(bool) { return true; }
bool CommDevCmdT::CommDevLineBreakGet() { return true; }
std::uint32_t CommDevCmdT::CommDevLineBreakTms(BaudRateE) { return 0; }
void CommDevCmdT::CommDevSetState(CommCodeE) {}
bool CommDevCmdT::CommDevUpdateComm() { return true; }

// --- Command blocks --------------------------------------------------------

namespace {
// A block operation moved the whole block when it returned exactly the length
// (a failure, -1, never matches, not even for a 0xFFFF-byte block).
bool movedAll(int iMoved, std::uint16_t uLen) {
  // For example, 10 bytes moved of 10 gives true, and 7 of 10 gives false.
  return iMoved >= 0 && static_cast<std::uint32_t>(iMoved) == uLen;
}
}  // namespace

bool CommDevCmdT::CommDevCmdTxCmd(const void* pData, std::uint16_t uLen) {
  // Whatever still waits on the receive side belongs to an earlier exchange.
  CommDevRXQueueClear();
  if (movedAll(CommDevSendBlock(pData, uLen), uLen)) return true;
  // After a partial send the unsent rest is dropped, so it cannot trail into the next block.
  CommDevTXQueueClear();
  return false;
}

bool CommDevCmdT::CommDevCmdRxCmd(void* pBuf, std::uint16_t uLen) {
  if (movedAll(CommDevReceiveBlock(pBuf, uLen), uLen)) return true;
  // Drop the rest of a partial answer so it cannot be taken for the next one.
  CommDevRXQueueClear();
  return false;
}

bool CommDevCmdT::CommDevCmdRxUDPCmd(void* pBuf, std::uint16_t* pLen) {
  if (pLen == nullptr) return false;
  int iGot = CommDevReceiveUDPBlock(pBuf, *pLen);
  *pLen = static_cast<std::uint16_t>(static_cast<std::uint32_t>(iGot) & 0xFFFFu);
  return iGot >= 0;
}

void CommDevCmdT::CommDevCmdFlushUDPCmd() { CommDevFlushUDPBlock(); }

void CommDevCmdT::CommDevCmdPrgTimeOut(std::uint32_t uRxFactor, std::uint32_t uRxConst, std::uint32_t uTxFactor,
                                       std::uint32_t uTxConst) {
  // The values are only stored. Totals already applied stay in force until CommDevCmdSetTimeOut is
  // called with a nonzero amount.
  m_uRxTmoFactor = uRxFactor;
  m_uRxTmoConst = uRxConst;
  m_uTxTmoFactor = uTxFactor;
  m_uTxTmoConst = uTxConst;
}

// --- Time-outs --------------------------------------------------------------

std::uint32_t CommDevCmdT::CommDevSpeedFactor(BaudRateE eBaud) {
  switch (eBaud) {
    case BAUDRATE_SLOW0: return 16;
    case BAUDRATE_SLOW1: return 8;
    case BAUDRATE_SLOW2: return 4;
    case BAUDRATE_4800: return 2;
    default: return 1;
  }
}

namespace {
// An amount rounded up to whole tens. Worked in 32 bits: amounts close to
// 0xFFFF would wrap to a few bytes in 16 bits and shrink the time-out.
std::uint64_t roundUpTens(std::uint16_t uAmount) { return (static_cast<std::uint64_t>(uAmount) + 9u) / 10u * 10u; }

// Saturates instead of wrapping, so a huge product gives the longest time-out and never a short
// one.
std::uint32_t clampU32(std::uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v); }
}  // namespace

std::uint32_t CommDevCmdT::CommDevRxTotal(BaudRateE eBaud, std::uint32_t uFactor, std::uint32_t uConst,
                                          std::uint8_t uDivisor, std::uint16_t uAmount) {
  // A divisor of 0 would divide by zero; it can only mean "not divided".
  std::uint64_t d = uDivisor == 0 ? 1u : uDivisor;
  // With BAUDRATE_SLOW1 (factor 8), uFactor 2, uConst 100 and 15 bytes: 15 rounds up to 20, and
  // 8*2*20+100 = 420.
  std::uint64_t n = static_cast<std::uint64_t>(CommDevSpeedFactor(eBaud)) * uFactor * roundUpTens(uAmount) + uConst;
  // Ceiling division, so a divisor of 4 turns 420 into 105 and 421 into 106.
  return clampU32((n + d - 1u) / d);
}

std::uint32_t CommDevCmdT::CommDevTxTotal(BaudRateE eBaud, std::uint32_t uFactor, std::uint32_t uConst,
                                          std::uint16_t uAmount) {
  // The same formula as the receive total but without a divisor: the 420 of the example stays 420.
  return clampU32(static_cast<std::uint64_t>(CommDevSpeedFactor(eBaud)) * uFactor * roundUpTens(uAmount) + uConst);
}

bool CommDevCmdT::CommDevCmdSetTimeOut(std::uint16_t uRx, std::uint16_t uTx, bool bForce) {
  BaudRateE eBaud = CommDevGetBaudRate();
  std::uint32_t uRxTotal =
      uRx != 0 ? CommDevRxTotal(eBaud, m_uRxTmoFactor, m_uRxTmoConst, m_uDivisor, uRx) : m_uRxTotal;
  std::uint32_t uTxTotal = uTx != 0 ? CommDevTxTotal(eBaud, m_uTxTmoFactor, m_uTxTmoConst, uTx) : m_uTxTotal;
  if (!bForce && uRxTotal == m_uRxTotal && uTxTotal == m_uTxTotal) return true;
  // Only the two total constants are given and every per-byte factor is 0, because the scaling to
  // the amount was already done here. The cache is updated only after the device accepts, so a
  // refusal keeps the last accepted totals.
  if (!CommDevSetTimeOut(0, 0, uRxTotal, 0, uTxTotal)) return false;
  m_uRxTotal = uRxTotal;
  m_uTxTotal = uTxTotal;
  return true;
}

bool CommDevCmdT::CommDevCmdSetRxDefaultConditions() {
  bool bBaud = CommDevSetBaudRate(BAUDRATE_9600);
  // Reapplies the cached totals without recomputing them for the new baud rate. Its result is
  // ignored, and only the baud result is returned.
  CommDevCmdSetTimeOut(0, 0, true);
  CommDevRXQueueClear();
  CommDevTXQueueClear();
  return bBaud;
}

bool CommDevCmdT::CommDevCmdSetTxDefaultConditions() { return CommDevCmdSetRxDefaultConditions(); }

void CommDevCmdT::CommDevSetNames(const char* pDevName, const char* pRecName) {
  std::memset(m_szDevName, 0, sizeof(m_szDevName));
  std::memset(m_szRecName, 0, sizeof(m_szRecName));
  // Both arrays are zeroed first and have room for COMMDEV_NAME_MAX+1 bytes, so the last byte
  // stays a terminator even when strncpy cuts a longer name to 256 characters.
  if (pDevName != nullptr) std::strncpy(m_szDevName, pDevName, COMMDEV_NAME_MAX);
  if (pRecName != nullptr) std::strncpy(m_szRecName, pRecName, COMMDEV_NAME_MAX);
}

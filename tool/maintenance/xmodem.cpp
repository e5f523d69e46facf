/*
 * Runs both sides of an XMODEM transfer on one global state: the packet buffer, the expected block
 * number, the retry count and the CRC or sum mode. Each file function opens the local file, resets
 * the state and then loops over the inner steps. The receiver sends its start byte, then
 * alternates Xmodem_RxStart and Xmodem_BlockReceive and answers ACK or NAK. The sender waits for a
 * start request, then repeats Xmodem_BlockSend and a send-and-wait loop until its EOT is
 * acknowledged. Each wait reads one byte at a time and counts a retry at every time-out.
 */
#include "xmodem.h"

#include <cstring>

#include "devcon.h"
#include "mainttiming.h"
#include "widefile.h"

namespace {

// The one transfer of the program.
struct XmodemStateS {
  int iBlockSize = XMODEM_BLOCK_MIN;
  // For the receiver, the block number expected next; for the sender, the number the next packet
  // gets. It starts at 1 and wraps from 255 to 0.
  std::uint8_t uNextBlock = 1;
  bool bCrc = true;
  // 3 header bytes plus the data plus the check value: +5 with the 2-byte CRC, +4 with the 1-byte
  // sum. For example, 128-byte blocks in CRC mode give 133 bytes.
  int iPacketLen = XMODEM_BLOCK_MIN + 5;
  // SOH, block number, its complement, the data from offset 3, then the check value.
  std::uint8_t abPacket[XMODEM_PACKET_MAX] = {};
  int iRxCount = 0;
  int iRetries = 0;
  // Receiver: the first SOH has come, so the start byte no longer falls back to NAK. Sender: a NAK
  // has come, so a later "C" no longer switches to CRC.
  bool bStarted = false;
  // What the receiver sends at each header time-out: "C" at first, then NAK after a block has
  // arrived or after the fallback to the sum.
  std::uint8_t uStartByte = XMODEM_CRC_REQ;
};

XmodemStateS g_sXm;

// Unsigned subtraction keeps the difference right across a wrap of the tick counter.
std::uint32_t elapsedMs(std::uint32_t uStart) { return DevCon_TickGet() - uStart; }

// A fresh transfer: only the block size carries over.
void transferStart(bool bCrc) {
  const int iBlockSize = g_sXm.iBlockSize;
  g_sXm = XmodemStateS();
  g_sXm.iBlockSize = iBlockSize;
  g_sXm.bCrc = bCrc;
  g_sXm.iPacketLen = iBlockSize + (bCrc ? 5 : 4);
}

// The packet length must follow the mode, or the receiver would wait for one byte too many or too
// few.
void modeSet(bool bCrc) {
  g_sXm.bCrc = bCrc;
  g_sXm.iPacketLen = g_sXm.iBlockSize + (bCrc ? 5 : 4);
}

bool send(std::uint8_t uByte) { return DevCon_TxByte(uByte) == R7ZZP_COM_OK; }

// Every end of a transfer but an acknowledged EOT: pending input dropped, the
// other side told twice.
void cancelEnd() {
  Xmodem_RxDrain();
  DevCon_TxByte(XMODEM_CAN);
  DevCon_TxByte(XMODEM_CAN);
}

// The check value of the data into the bytes behind it.
void checkPut() {
  // The data starts after SOH, block number and complement. The CRC is stored high byte first:
  // 0x31C3 puts 0x31, then 0xC3.
  std::uint8_t* pData = g_sXm.abPacket + 3;
  if (g_sXm.bCrc) {
    int iCrc = Xmodem_Crc16(pData, g_sXm.iBlockSize);
    pData[g_sXm.iBlockSize] = static_cast<std::uint8_t>((iCrc >> 8) & 0xFF);
    pData[g_sXm.iBlockSize + 1] = static_cast<std::uint8_t>(iCrc & 0xFF);
  } else {
    pData[g_sXm.iBlockSize] = Xmodem_Sum8(pData, g_sXm.iBlockSize);
  }
}

bool checkGood() {
  const std::uint8_t* pData = g_sXm.abPacket + 3;
  if (g_sXm.bCrc) {
    int iGot = (pData[g_sXm.iBlockSize] << 8) | pData[g_sXm.iBlockSize + 1];
    return iGot == Xmodem_Crc16(pData, g_sXm.iBlockSize);
  }
  return pData[g_sXm.iBlockSize] == Xmodem_Sum8(pData, g_sXm.iBlockSize);
}

}  // namespace

// --- Settings ------------------------------------------------------------------

int Xmodem_BlockSizeSet(int iSize) {
  // Only the size changes. iPacketLen is derived from it only at transferStart or at a mode
  // switch.
  if (iSize < XMODEM_BLOCK_MIN || iSize > XMODEM_BLOCK_MAX) return 1;
  g_sXm.iBlockSize = iSize;
  return 0;
}

int Xmodem_BlockSizeGet() { return g_sXm.iBlockSize; }

bool Xmodem_CrcModeGet() { return g_sXm.bCrc; }

void Xmodem_Reset() { g_sXm = XmodemStateS(); }

// --- Helpers -------------------------------------------------------------------

int Xmodem_RetryNext() {
  // The count covers every wait of the transfer until an accepted block resets it. It returns 1
  // once the count passes MAINT_XM_RETRY_MAX.
  g_sXm.iRetries += 1;
  return g_sXm.iRetries > MAINT_XM_RETRY_MAX ? 1 : 0;
}

namespace {

// Reads pending input, at most MAINT_XM_DRAIN_MAX bytes and
// MAINT_TMO_XM_DRAIN_MS, up to the first read that brings nothing; each byte
// goes to onByte, whose non-zero answer ends the drain and is returned.
template <typename OnByte>
int drain(OnByte onByte) {
  const std::uint32_t uStart = DevCon_TickGet();
  std::uint8_t b = 0;
  for (int i = 0; i < MAINT_XM_DRAIN_MAX && elapsedMs(uStart) < MAINT_TMO_XM_DRAIN_MS; ++i) {
    if (DevCon_RxByte(&b) == 0) break;
    if (const int r = onByte(b)) return r;
  }
  return 0;
}

}  // namespace

void Xmodem_RxDrain() {
  drain([](std::uint8_t) { return 0; });
}

std::uint8_t Xmodem_Sum8(const std::uint8_t* pData, int iLen) {
  // The sum is kept modulo 256: bytes 0xF0 and 0x20 give 0x10.
  unsigned uSum = 0;
  for (int i = 0; i < iLen; ++i) uSum += pData[i];
  return static_cast<std::uint8_t>(uSum & 0xFFu);
}

int Xmodem_Crc16(const std::uint8_t* pData, int iLen) {
  unsigned uCrc = 0;
  for (int i = 0; i < iLen; ++i) {
    uCrc ^= static_cast<unsigned>(pData[i]) << 8;
    // Bits shifted above bit 15 never reach the 0x8000 test, and the final mask drops them.
    for (int bit = 0; bit < 8; ++bit) uCrc = (uCrc & 0x8000u) != 0 ? (uCrc << 1) ^ 0x1021u : uCrc << 1;
  }
  return static_cast<int>(uCrc & 0xFFFFu);
}

// --- Receiver ------------------------------------------------------------------

int Xmodem_RxStart() {
  // Bytes other than SOH, EOT and CAN are ignored. Each header time-out counts a retry, drains the
  // input and sends the start byte again.
  std::uint32_t uStart = DevCon_TickGet();
  for (;;) {
    DevCon_TransferIdle();
    if (DevCon_AbortPoll()) return 2;
    std::uint8_t b = 0;
    if (DevCon_RxByte(&b) != 0) {
      if (b == XMODEM_SOH) {
        g_sXm.abPacket[0] = b;
        g_sXm.iRxCount = 1;
        return 1;
      }
      if (b == XMODEM_EOT) return send(XMODEM_ACK) ? 0 : XMODEM_LINK;
      if (b == XMODEM_CAN) return 4;
    }
    if (elapsedMs(uStart) >= MAINT_TMO_XM_RX_HEADER_MS) {
      if (Xmodem_RetryNext()) return 3;
      // A sender that does not know CRC mode waits for NAK.
      if (g_sXm.iRetries > MAINT_XM_CRC_TRIES && !g_sXm.bStarted) {
        // The fallback to the sum happens only before the first block, so the mode never changes
        // once data has arrived.
        g_sXm.uStartByte = XMODEM_NAK;
        modeSet(false);
      }
      Xmodem_RxDrain();
      if (!send(g_sXm.uStartByte)) return XMODEM_LINK;
      uStart = DevCon_TickGet();
    }
  }
}

int Xmodem_BlockReceive() {
  std::uint32_t uLastByte = DevCon_TickGet();
  // A gap longer than MAINT_TMO_XM_RX_GAP_MS counts a retry but keeps the bytes already received,
  // so the packet goes on filling from where it was.
  while (g_sXm.iRxCount < g_sXm.iPacketLen) {
    DevCon_TransferIdle();
    if (DevCon_AbortPoll()) return 2;
    std::uint8_t b = 0;
    if (DevCon_RxByte(&b) != 0) {
      g_sXm.abPacket[g_sXm.iRxCount++] = b;
      uLastByte = DevCon_TickGet();
      continue;
    }
    if (elapsedMs(uLastByte) > MAINT_TMO_XM_RX_GAP_MS) {
      if (Xmodem_RetryNext()) return 3;
      uLastByte = DevCon_TickGet();
    }
  }
  const std::uint8_t uBlock = g_sXm.abPacket[1];
  // A bad check value or complement is answered with NAK by the caller (4), unless this retry
  // exhausts the budget.
  if (!checkGood() || g_sXm.abPacket[2] != static_cast<std::uint8_t>(~uBlock)) return Xmodem_RetryNext() ? 3 : 4;
  if (uBlock == g_sXm.uNextBlock) {
    g_sXm.uNextBlock = static_cast<std::uint8_t>(g_sXm.uNextBlock + 1);
    g_sXm.iRetries = 0;
    return 1;
  }
  // A repeat of the last accepted block means the ACK was lost. The caller acknowledges it again
  // without writing it (0).
  if (uBlock == static_cast<std::uint8_t>(g_sXm.uNextBlock - 1)) return Xmodem_RetryNext() ? 3 : 0;
  // Any other block number means blocks were lost, and the transfer ends as exhausted.
  return 3;
}

int Xmodem_FileReceive(const wchar_t* pwszName, long lRxLimit) {
  std::FILE* pFile = wideFileOpen(pwszName, "wb");
  if (pFile == nullptr) {
    cancelEnd();
    return XMODEM_FILE_OPEN;
  }
  transferStart(true);
  g_sXm.uStartByte = XMODEM_CRC_REQ;
  long lAllowed = lRxLimit;
  int iResult = XMODEM_DONE;
  Xmodem_RxDrain();
  // The first start request goes out here; later ones come from Xmodem_RxStart at its time-outs.
  if (!send(g_sXm.uStartByte)) iResult = XMODEM_LINK;
  while (iResult == XMODEM_DONE) {
    int r = Xmodem_RxStart();
    if (r == 0) break;
    if (r != 1) {
      // 3 stays XMODEM_EXHAUSTED, CAN (4) stays XMODEM_CANCELLED, and 6 stays XMODEM_LINK.
      iResult = r == 2 ? XMODEM_CANCELLED : r;
      break;
    }
    g_sXm.bStarted = true;
    g_sXm.uStartByte = XMODEM_NAK;
    r = Xmodem_BlockReceive();
    if (r == 2 || r == 3) {
      iResult = r == 2 ? XMODEM_CANCELLED : XMODEM_EXHAUSTED;
      break;
    }
    std::uint8_t uAnswer = XMODEM_ACK;
    if (r == 1) {
      long lWrite = g_sXm.iBlockSize;
      // With a limit, the last block is cut to what remains: a limit of 300 with 128-byte blocks
      // writes 128, 128, 44, and nothing for any block after that.
      if (lRxLimit >= 0 && lAllowed < lWrite) lWrite = lAllowed;
      if (lWrite > 0) {
        if (std::fwrite(g_sXm.abPacket + 3, 1, static_cast<std::size_t>(lWrite), pFile) !=
            static_cast<std::size_t>(lWrite)) {
          iResult = XMODEM_FILE_IO;
          break;
        }
        DevCon_Progress();
        // With a negative limit, lAllowed stays negative and never shortens a write.
        if (lAllowed > 0) lAllowed -= lWrite;
      }
      g_sXm.iRetries = 0;
    } else if (r == 4) {
      // Pending input is dropped before the NAK, so the retransmission is read from its start.
      Xmodem_RxDrain();
      uAnswer = XMODEM_NAK;
    }
    if (!send(uAnswer)) iResult = XMODEM_LINK;
  }
  cancelEnd();
  // Buffered data reaches the disk only now; a failure here is a failed write.
  if (std::fclose(pFile) != 0 && iResult == XMODEM_DONE) iResult = XMODEM_FILE_IO;
  return iResult;
}

// --- Sender --------------------------------------------------------------------

namespace {

// The sender's answer to a byte while it waits for the start: 1 a start
// request (its mode taken), 4 CAN, 0 any other byte.
int txStartByte(std::uint8_t b) {
  // A "C" selects CRC only until a NAK has been seen. A NAK selects the sum and fixes that choice
  // through bStarted.
  if (b == XMODEM_CRC_REQ && !g_sXm.bStarted) {
    modeSet(true);
    return 1;
  }
  if (b == XMODEM_NAK) {
    g_sXm.bStarted = true;
    modeSet(false);
    return 1;
  }
  return b == XMODEM_CAN ? 4 : 0;
}

}  // namespace

int Xmodem_TxStartDrain() {
  // The receiver asks already: that request starts the transfer.
  return drain(txStartByte);
}

int Xmodem_TxStartWait() {
  std::uint32_t uStart = DevCon_TickGet();
  for (;;) {
    DevCon_TransferIdle();
    if (DevCon_AbortPoll()) return 2;
    std::uint8_t b = 0;
    if (DevCon_RxByte(&b) != 0) {
      if (const int r = txStartByte(b)) return r;
    }
    if (elapsedMs(uStart) >= MAINT_TMO_XM_TX_START_MS) {
      if (Xmodem_RetryNext()) return 3;
      uStart = DevCon_TickGet();
    }
  }
}

// Only ACK, NAK and CAN end the wait. A time-out counts a retry and the wait goes on without a
// resend, because the caller resends only after a NAK.
int Xmodem_TxAckWait() {
  std::uint32_t uStart = DevCon_TickGet();
  for (;;) {
    DevCon_TransferIdle();
    if (DevCon_AbortPoll()) return 2;
    std::uint8_t b = 0;
    if (DevCon_RxByte(&b) != 0) {
      if (b == XMODEM_ACK) return 0;
      if (b == XMODEM_NAK) return 1;
      if (b == XMODEM_CAN) return 4;
    }
    if (elapsedMs(uStart) >= MAINT_TMO_XM_TX_ACK_MS) {
      if (Xmodem_RetryNext()) return 3;
      uStart = DevCon_TickGet();
    }
  }
}

int Xmodem_BlockSend(std::FILE* pFile) {
  const std::uint8_t uBlock = g_sXm.uNextBlock;
  // The number advances as soon as the packet is built. Resends reuse abPacket and do not call
  // this function again for the same block.
  g_sXm.uNextBlock = static_cast<std::uint8_t>(uBlock + 1);
  g_sXm.abPacket[0] = XMODEM_SOH;
  g_sXm.abPacket[1] = uBlock;
  g_sXm.abPacket[2] = static_cast<std::uint8_t>(~uBlock);
  // Zeroing first fills a short last block with 0x00: 300 bytes in 128-byte blocks give a third
  // block of 44 data bytes and 84 zeros.
  std::memset(g_sXm.abPacket + 3, 0, static_cast<std::size_t>(g_sXm.iBlockSize));
  std::size_t uRead = std::fread(g_sXm.abPacket + 3, 1, static_cast<std::size_t>(g_sXm.iBlockSize), pFile);
  if (uRead > 0) {
    checkPut();
    return 1;
  }
  // fread returning 0 without end of file is a read error, returned as 5, which is XMODEM_FILE_IO.
  if (!std::feof(pFile)) return 5;

  // End of file: EOT until the receiver acknowledges it.
  if (!send(XMODEM_EOT)) return XMODEM_LINK;
  std::uint32_t uStart = DevCon_TickGet();
  for (;;) {
    DevCon_TransferIdle();
    if (DevCon_AbortPoll()) return 2;
    std::uint8_t b = 0;
    if (DevCon_RxByte(&b) != 0) {
      if (b == XMODEM_ACK) return 0;
      if (b == XMODEM_CAN) return 4;
      // A NAK to the EOT is answered with another EOT and counts a retry.
      if (b == XMODEM_NAK) {
        if (!send(XMODEM_EOT)) return XMODEM_LINK;
        if (Xmodem_RetryNext()) return 3;
        uStart = DevCon_TickGet();
        continue;
      }
    }
    if (elapsedMs(uStart) >= MAINT_TMO_XM_TX_EOT_MS) {
      if (Xmodem_RetryNext()) return 3;
      uStart = DevCon_TickGet();
    }
  }
}

int Xmodem_FileSend(const wchar_t* pwszName) {
  std::FILE* pFile = wideFileOpen(pwszName, "rb");
  if (pFile == nullptr) {
    cancelEnd();
    return XMODEM_FILE_OPEN;
  }
  // The sender starts in sum mode; the receiver's "C" switches it to CRC.
  transferStart(false);
  int iResult;
  int r = Xmodem_TxStartDrain();
  if (r == 0) r = Xmodem_TxStartWait();
  if (r != 1) {
    iResult = r == 3 ? XMODEM_EXHAUSTED : XMODEM_CANCELLED;
  } else {
    for (;;) {
      r = Xmodem_BlockSend(pFile);
      if (r == 0) {
        std::fclose(pFile);
        // An acknowledged EOT returns here, so cancelEnd is skipped.
        return XMODEM_DONE;
      }
      if (r != 1) {
        // 3, 4, 5 and 6 keep their values as the matching XMODEM results.
        iResult = r == 2 ? XMODEM_CANCELLED : r;
        break;
      }
      // Send the packet until it is acknowledged.
      int a;
      for (;;) {
        // The cast holds, since iPacketLen is at most 1029.
        if (DevCon_TxBuf(g_sXm.abPacket, static_cast<std::uint16_t>(g_sXm.iPacketLen)) != R7ZZP_COM_OK) {
          a = -1;
          break;
        }
        a = Xmodem_TxAckWait();
        if (a != 1) break;
        if (Xmodem_RetryNext()) {
          a = 3;
          break;
        }
        Xmodem_RxDrain();
      }
      if (a == 0) {
        g_sXm.iRetries = 0;
        DevCon_Progress();
        continue;
      }
      // a is -1 for a refused send, otherwise 2, 3 or 4; 3 and 4 keep their values.
      iResult = a == -1 ? XMODEM_LINK : a == 2 ? XMODEM_CANCELLED : a;
      break;
    }
  }
  cancelEnd();
  std::fclose(pFile);
  return iResult;
}

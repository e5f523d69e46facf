#pragma once
// XMODEM over the open console link (devcon.h), run right after the device
// answered "put" (this side sends) or "get" (this side receives) with
// "ready\r\n".
//
// The variant: one header byte SOH for every block size (128 to 1024, agreed
// beforehand with the device's "xmpack"), block number from 1 modulo 256 and
// its complement, the data (the last block filled up with 0x00), then the
// CRC-16/XMODEM of the data high byte first (receiver asked with "C") or the
// 8-bit sum (receiver asked with NAK). One retry budget per transfer: the
// eleventh retry ends it. Every end but a sender's acknowledged EOT drains
// the input and sends CAN twice (also after a received file).
//
// One transfer state for the program (plain global data, GUI thread only);
// only the block size survives from one transfer to the next. Every wait
// for the other side serves the console command's idle callback
// (DevCon_TransferIdle) before it looks at the abort callback.
#include <cstdint>
#include <cstdio>

inline constexpr std::uint8_t XMODEM_SOH = 0x01;
inline constexpr std::uint8_t XMODEM_EOT = 0x04;
inline constexpr std::uint8_t XMODEM_ACK = 0x06;
inline constexpr std::uint8_t XMODEM_NAK = 0x15;
inline constexpr std::uint8_t XMODEM_CAN = 0x18;
inline constexpr std::uint8_t XMODEM_CRC_REQ = 0x43;  // "C"
inline constexpr int XMODEM_BLOCK_MIN = 128;
inline constexpr int XMODEM_BLOCK_MAX = 1024;
inline constexpr int XMODEM_PACKET_MAX = XMODEM_BLOCK_MAX + 5;

// Results of the file functions. 6 is ours: the link refused a send, so the
// transfer cannot go on (the console reports it as another transfer failure).
enum XmodemResultE : int {
  XMODEM_DONE = 0,
  XMODEM_FILE_OPEN = 1,
  XMODEM_EXHAUSTED = 3,   // time-out, retries exhausted or a block out of sequence
  XMODEM_CANCELLED = 4,   // CAN from the device or the abort callback
  XMODEM_FILE_IO = 5,     // reading (send) or writing (receive) the local file failed
  XMODEM_LINK = 6,
};

// 0 when 128 <= iSize <= 1024 and the size is taken, else 1 (size unchanged).
int Xmodem_BlockSizeSet(int iSize);
int Xmodem_BlockSizeGet();

// Sends the local file; 0, 1, 3, 4, 5 or 6.
int Xmodem_FileSend(const wchar_t* pwszName);
// Receives into the local file (created or replaced); lRxLimit >= 0 writes
// at most that many bytes in all, negative writes every block whole. 0, 1,
// 3, 4, 5 or 6. A partly received file stays as far as it was written.
int Xmodem_FileReceive(const wchar_t* pwszName, long lRxLimit);

// --- Inner steps (on the global transfer state) -----------------------------

// Counts a retry; 1 when the budget is now exhausted, else 0.
int Xmodem_RetryNext();
// Reads and drops pending input (at most 1001 bytes and 500 ms, up to the
// first read that brings nothing within the link's read time-out).
void Xmodem_RxDrain();
// Sender, before the wait for the start: drains pending input like
// Xmodem_RxDrain but stops at the receiver's start request, which starts
// the transfer. 1 start request taken, 4 CAN, 0 none came.
int Xmodem_TxStartDrain();
std::uint8_t Xmodem_Sum8(const std::uint8_t* pData, int iLen);
// CRC-16/XMODEM: polynomial 0x1021, initial 0, no reflection, no final XOR.
int Xmodem_Crc16(const std::uint8_t* pData, int iLen);
// Receiver, wait for the next header: 0 EOT received and ACK sent, 1 SOH
// received, 2 aborted, 3 retries exhausted, 4 CAN (6 link failure).
int Xmodem_RxStart();
// Receiver, rest of a packet and its checks: 0 repeated block, 1 new block,
// 2 aborted, 3 retries exhausted or block out of sequence, 4 bad block.
int Xmodem_BlockReceive();
// Sender, next packet from the file: 0 EOT acknowledged, 1 next packet
// prepared, 2 aborted, 3 retries exhausted, 4 CAN, 5 read error (6 link
// failure).
int Xmodem_BlockSend(std::FILE* pFile);
// Sender, wait for the receiver's start request: 1 received, 2 aborted, 3
// retries exhausted, 4 CAN.
int Xmodem_TxStartWait();
// Sender, wait for the answer to a block: 0 ACK, 1 NAK, 2 aborted, 3 retries
// exhausted, 4 CAN.
int Xmodem_TxAckWait();

// The whole state back to program start (block size 128); for tests.
void Xmodem_Reset();
// Whether the running (or last) transfer used CRC mode; for tests.
bool Xmodem_CrcModeGet();

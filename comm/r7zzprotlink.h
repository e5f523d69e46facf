#pragma once
// The link layer: the one link of this process to one device.
//
// A link opens from a link descriptor by making a serial or an Ethernet
// device object; opens of the same descriptor are counted, and the last
// close deletes the object. The open link's descriptor is published at
// offset 328 of the comm block, where the server's tick looks for it. The
// telegram layer sends and receives through r7zzProt_Tx and r7zzProt_Rx.
//
// All of it runs on one thread (the server's timer callback), so the link
// table has no lock; the comm block is written only under its mutex
// (r7zzSrvCli_LockShare). The link table is process-wide.
#include <cstdint>

#include "commdevcmd.h"
#include "r7zzsrvcli.h"

// Results of the link layer.
enum R7ZZProt_LinkResultE : int {
  R7ZZPROT_RES_OK = 0,
  R7ZZPROT_RES_BAD_KIND = 1,       // kind is neither serial nor Ethernet
  R7ZZPROT_RES_BAD_PORT = 2,       // serial port number outside 1..256
  R7ZZPROT_RES_OTHER_OPEN = 7,     // another link is open
  R7ZZPROT_RES_NO_LINK = 8,        // no link
  R7ZZPROT_RES_OPEN_FAILED = 9,    // the device could not be made or opened
  R7ZZPROT_RES_ALREADY_OPEN = 10,  // the same link was open; its count was raised
  R7ZZPROT_RES_STILL_USED = 12,    // closed by one user; others keep it open
  R7ZZPROT_RES_TX_FAILED = 15,     // not every byte went
  R7ZZPROT_RES_RX_FAILED = 16,     // the answer did not come in full
};

// Highest serial port number.
inline constexpr std::uint32_t R7ZZPROT_SERIAL_PORT_MAX = 256u;
// Receive queue size set on every link.
inline constexpr std::uint32_t R7ZZPROT_RX_QUEUE_SIZE = 1024u;

// The link table: the device object (none while no link is open), the open
// link's descriptor (kind 0 when none) and the number of opens outstanding.
struct R7ZZLinksS {
  CommDevCmdT* pDev;
  R7ZZProt_LnkDescrS sDescr;
  std::uint32_t uRefCnt;
};

// Opens the link of pDescr: 0 opened; 10 the same link was open (count
// raised); 7 another link is open; 1 bad kind; 2 serial port outside
// 1..256; 9 the device could not be opened. A serial link runs with the
// given speed and parity, 8 data bits and one stop bit.
int r7zzProt_OpenLink(const R7ZZProt_LnkDescrS* pDescr, BaudRateE eBaud, ParityE eParity);
// Closes one use of the link of pDescr: 12 while other uses remain, else 0
// (the device is closed and deleted when pDescr is the open link). Clears
// comm +328 when it holds pDescr.
int r7zzProt_CloseLink(const R7ZZProt_LnkDescrS* pDescr);
// 0 when a link is open, else 8.
int r7zzProt_IsOpenLink();
// Programs the time-outs for an answer of uRxLen bytes, then sends uLen
// bytes: 0 sent; 15 not every byte went; 8 no link. *puErr (when given) gets
// 0 or the device's last error; with no link it is left alone.
int r7zzProt_Tx(std::uint32_t* puErr, const void* pBlock, std::uint16_t uLen, std::uint16_t uRxLen);
// Receives exactly uLen bytes: 0 received; 16 not received; 8 no link.
int r7zzProt_Rx(std::uint32_t* puErr, void* pBuf, std::uint16_t uLen);

// The comm block the link layer publishes the descriptor in (the server
// sets it after attaching the block; nullptr: nothing is published).
void r7zzProt_CommBlockSet(R7ZZSrvCliCommU* pComm);
R7ZZSrvCliCommU* r7zzProt_CommBlockGet();

// The link table as it stands.
const R7ZZLinksS& r7zzProt_LinkTableGet();
// The open device object, or nullptr.
CommDevCmdT* r7zzProt_LinkDeviceGet();

// Closes and deletes any open device and empties the table, whatever its
// count; comm +328 is left alone. For the end of a process's use of the
// layer, and between tests.
void r7zzProt_LinkReset();

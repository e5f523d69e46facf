#pragma once
// A device reached over IPv4 as a communication device.
//
// Telegrams travel over TCP to the device's port 53249. A UDP side on local
// port 53251 can also take datagrams from devices: one UDP socket serves
// every Ethernet device object of the process, and datagrams that arrive for
// another device are kept for it in a process-wide registry. The UDP socket
// is bound only while some device has its UDP side open; the link layer
// never opens it.
//
// Every device has a named shared memory of 544 bytes, named by its dotted
// address ("192.168.0.10"), holding its state, last error and receive
// time-out for every process that uses it.
//
// Writes never raise SIGPIPE; a connection counts as made only when the
// socket reports no error after the non-blocking connect.
#include <cstddef>
#include <cstdint>

#include "commdevcmd.h"

// The shared record "<dotted address>" (544 user bytes).
struct EthernetDevRecS {
  std::int32_t iSocket[32];     // +0: TCP socket of the process in header entry i, -1 none
  std::uint8_t bfStartup[400];  // +128: start-up information of the socket layer (none here: zeros)
  std::int32_t eState;          // +528: CommCodeE, 0 closed, 1 open
  std::uint32_t uLastError;     // +532: errno value of the last failure
  std::uint32_t uRxTimeOut;     // +536: receive time-out in ms, default 1000
  std::uint8_t bExclusive;      // +540: flag given by the latest constructor (nothing reads it)
  std::uint8_t bSpare541[3];
};
static_assert(sizeof(EthernetDevRecS) == 544, "Ethernet record is 544 bytes");
static_assert(offsetof(EthernetDevRecS, bfStartup) == 128, "Ethernet record layout");
static_assert(offsetof(EthernetDevRecS, eState) == 528, "Ethernet record layout");
static_assert(offsetof(EthernetDevRecS, uLastError) == 532, "Ethernet record layout");
static_assert(offsetof(EthernetDevRecS, uRxTimeOut) == 536, "Ethernet record layout");
static_assert(offsetof(EthernetDevRecS, bExclusive) == 540, "Ethernet record layout");

inline constexpr std::uint32_t ETHERNETDEV_REC_SIZE = 544u;
inline constexpr std::uint16_t ETHERNETDEV_TCP_PORT = 53249u;  // the device's telegram port
inline constexpr std::uint16_t ETHERNETDEV_UDP_PORT = 53251u;  // local UDP port
inline constexpr std::uint32_t ETHERNETDEV_UDP_SLOTS = 32u;    // datagrams kept per device
inline constexpr std::uint32_t ETHERNETDEV_UDP_RCVBUF = 0x30000u;

// Kinds of CommDevOpen / CommDevClose with an argument.
enum EthernetOpenKindE : int {
  ETHERNET_OPEN_TCP = 0,      // (any value but 1 and 2) TCP only
  ETHERNET_OPEN_UDP = 1,      // UDP side only
  ETHERNET_OPEN_TCP_UDP = 2,  // TCP, then the UDP side
};

// Commands of registryCommDevName.
enum EthernetRegistryCmdE : int {
  ETHERNET_REG_COUNT = 0,
  ETHERNET_REG_REMOVE = 1,
  ETHERNET_REG_ADD = 2,
};

class _EthernetDevT : public CommDevCmdT {
 public:
  // pAddr: the four IPv4 address bytes in network order (first number
  // first). Attaches the shared record and resets its state, last error and
  // receive time-out; does not connect. *pbResult (when given) reports
  // whether the record could be attached.
  _EthernetDevT(const std::uint8_t* pAddr, bool bExclusive, bool* pbResult, std::uint8_t uDivisor);
  ~_EthernetDevT() override;

  // TCP only.
  int CommDevOpen() override;
  // By kind: ETHERNET_OPEN_UDP the UDP side only, ETHERNET_OPEN_TCP_UDP TCP
  // and then the UDP side, anything else TCP only. The flag is not used. 1
  // on success, 0 on failure.
  int CommDevOpen(int iKind, bool bFlag);
  void CommDevResum() override;
  void CommDevClose() override;
  // ETHERNET_OPEN_UDP closes the UDP side only, ETHERNET_OPEN_TCP_UDP TCP and
  // then the UDP side, anything else TCP only.
  void CommDevClose(int iKind);
  bool CommDevSetBaudRate(BaudRateE eBaud) override;
  bool CommDevSetParity(ParityE eParity) override;
  bool CommDevSetStopBits(StopBitE eStop) override;
  bool CommDevSetByteSize(ByteSizeE eSize) override;
  void CommDevSetRXQueueSize(std::uint32_t uSize) override;
  void CommDevSetTXQueueSize(std::uint32_t uSize) override;
  CommCodeE CommDevGetState() override;
  BaudRateE CommDevGetBaudRate() override;
  ParityE CommDevGetParity() override;
  StopBitE CommDevGetStopBits() override;
  ByteSizeE CommDevGetByteSize() override;
  std::uint32_t CommDevGetRXQueueSize() override;
  std::uint32_t CommDevGetTXQueueSize() override;
  int CommDevSendBlock(const void* pData, std::uint16_t uLen) override;
  int CommDevReceiveBlock(void* pBuf, std::uint16_t uLen) override;
  int CommDevReceiveUDPBlock(void* pBuf, std::uint16_t uLen) override;
  void CommDevFlushUDPBlock() override;
  // Only the read total constant counts: it becomes the receive time-out.
  bool CommDevSetTimeOut(std::uint32_t uRdInterval, std::uint32_t uRdFactor, std::uint32_t uRdConst,
                         std::uint32_t uWrFactor, std::uint32_t uWrConst) override;
  void CommDevGetTimeOut(std::uint32_t* pRdInterval, std::uint32_t* pRdFactor, std::uint32_t* pRdConst,
                         std::uint32_t* pWrFactor, std::uint32_t* pWrConst) override;
  std::uint32_t CommDevGetLastCommError() override;
  void CommDevRXQueueClear() override;
  void CommDevTXQueueClear() override;
  bool CommDevIsOpened() override;
  bool CommDevLineBreakSet(bool bShort) override;
  bool CommDevLineBreakGet() override;
  std::uint32_t CommDevLineBreakTms(BaudRateE eBaud) override;
  void CommDevSetState(CommCodeE eState) override;
  bool CommDevUpdateComm() override;

  // Receives up to uLen bytes on a socket within uTimeOut_ms; returns the
  // count when above 0, else 0 (nothing in time, the peer closed, or a
  // time-out of 0, which does not touch the socket) or -1 (the connection
  // failed; errno holds why).
  static int recvTCP(int iSock, void* pBuf, std::uint16_t uLen, int iFlags, std::uint32_t uTimeOut_ms);
  // Datagrams for the device registered under iKey: those kept for it first,
  // then what waits on the process's UDP socket; datagrams from other
  // devices are kept for them. The count appended, or -1.
  int recvUDP(int iKey, void* pBuf, std::uint16_t uLen, int iFlags);
  // Drops every datagram waiting on the process's UDP socket.
  static void flushUDP();
  // ETHERNET_REG_ADD: registers this device under iKey (true; false when
  // memory runs out). ETHERNET_REG_REMOVE: removes the device registered
  // under iKey with its kept datagrams (true when found). ETHERNET_REG_COUNT:
  // the number of registered devices.
  int registryCommDevName(int iKey, int iCmd);

  // The process's UDP socket (-1 when none).
  static int EthernetDevUdpSocket();
  // Datagrams kept for the device registered under iKey (0 when none).
  static std::uint32_t EthernetDevQueued(int iKey);

  int EthernetDevTcpSocket() const { return m_iTcp; }
  int EthernetDevUdpKey() const { return m_iUdpKey; }
  // The address in network order as one 32-bit value (as in sin_addr).
  std::uint32_t EthernetDevAddr() const { return m_uAddr; }
  EthernetDevRecS* EthernetDevRec() const;

 private:
  int connectTcp(int iKind);
  int openUdpKind2();
  int openUdpKind1();
  // One try at the process's UDP socket; the socket or -1.
  int createUdpSocket(bool bKind1);
  void closeUdpSide();
  void closeTcp();
  // True when the device has closed or reset the TCP connection (nothing
  // will come on it any more).
  bool connectionLost();
  // Lets go of a connection the device ended: the socket is closed and the
  // state is 0, so that the next CommDevOpen connects anew.
  void dropConnection(std::uint32_t uErr);
  bool recordUsable() const;
  void storeError(std::uint32_t uErr);
  void setOwnSlot(int iSock);

  std::uint32_t m_uAddr = 0;
  int m_iTcp = -1;
  int m_iUdpKey = -1;
  bool m_bOwnKeyFd = false;  // the key is a descriptor of our own (UDP side without TCP)
};

#pragma once
// The abstract communication device: one interface for the serial port and
// the Ethernet device, through which the link layer and the device console
// move telegrams whatever the medium.
//
// Block operations move at most 0xFFFF bytes. They return the number of bytes
// moved, or -1 on failure; callers compare the result with the length they
// asked for.
#include <cstddef>
#include <cstdint>

#include "apishrmem.h"
#include "r7zztiming.h"

// Line speed. 0..2 are slower settings that a serial line runs at 9600 baud;
// they only stretch the time-outs. Values outside 3..11 mean 9600 baud.
enum BaudRateE : std::int32_t {
  BAUDRATE_SLOW0 = 0,
  BAUDRATE_SLOW1 = 1,
  BAUDRATE_SLOW2 = 2,
  BAUDRATE_4800 = 3,
  BAUDRATE_9600 = 4,
  BAUDRATE_19200 = 5,
  BAUDRATE_38400 = 6,
  BAUDRATE_57600 = 7,
  BAUDRATE_115200 = 8,
  BAUDRATE_230400 = 9,
  BAUDRATE_460800 = 10,
  BAUDRATE_921600 = 11,
};

// Parity; values outside the list mean even parity.
enum ParityE : std::int32_t {
  PARITY_NONE = 0,
  PARITY_ODD = 1,
  PARITY_EVEN = 2,
};

// Stop bits; values outside the list mean one stop bit.
enum StopBitE : std::int32_t {
  STOPBITS_ONE = 0,
  STOPBITS_ONE5 = 1,
  STOPBITS_TWO = 2,
};

// Data bits; values outside the list mean 8 data bits.
enum ByteSizeE : std::int32_t {
  BYTESIZE_5 = 0,
  BYTESIZE_6 = 1,
  BYTESIZE_7 = 2,
  BYTESIZE_8 = 3,
};

// State of a device object.
enum CommCodeE : std::int32_t {
  COMMCODE_CLOSED = 0,
  COMMCODE_OPEN = 1,
  COMMCODE_TAKEN_OVER = 2,  // open through a handle taken over from another process
};

// Longest device or record name, without the terminator.
inline constexpr std::size_t COMMDEV_NAME_MAX = 256u;
// Size of a command block.
inline constexpr std::uint16_t COMMDEV_CMD_SIZE = 1024u;

class CommDevCmdT {
 public:
  // uDivisor divides the receive time-out computed by CommDevCmdSetTimeOut
  // (the serial link uses 4, Ethernet 1).
  explicit CommDevCmdT(std::uint8_t uDivisor);
  virtual ~CommDevCmdT();

  CommDevCmdT(const CommDevCmdT&) = delete;
  CommDevCmdT& operator=(const CommDevCmdT&) = delete;

  // --- The device interface, with harmless defaults ---------------------

  // 0 failed, 1 opened, 2 opened through another process's handle.
  virtual int CommDevOpen();
  virtual void CommDevResum();
  virtual void CommDevClose();
  virtual bool CommDevSetBaudRate(BaudRateE eBaud);
  virtual bool CommDevSetParity(ParityE eParity);
  virtual bool CommDevSetStopBits(StopBitE eStop);
  virtual bool CommDevSetByteSize(ByteSizeE eSize);
  virtual void CommDevSetRXQueueSize(std::uint32_t uSize);
  virtual void CommDevSetTXQueueSize(std::uint32_t uSize);
  virtual CommCodeE CommDevGetState();
  virtual BaudRateE CommDevGetBaudRate();
  virtual ParityE CommDevGetParity();
  virtual StopBitE CommDevGetStopBits();
  virtual ByteSizeE CommDevGetByteSize();
  virtual std::uint32_t CommDevGetRXQueueSize();
  virtual std::uint32_t CommDevGetTXQueueSize();
  virtual int CommDevSendBlock(const void* pData, std::uint16_t uLen);
  virtual int CommDevReceiveBlock(void* pBuf, std::uint16_t uLen);
  virtual int CommDevReceiveUDPBlock(void* pBuf, std::uint16_t uLen);
  virtual void CommDevFlushUDPBlock();
  // Read interval, read total factor, read total constant, write total
  // factor, write total constant (ms).
  virtual bool CommDevSetTimeOut(std::uint32_t uRdInterval, std::uint32_t uRdFactor, std::uint32_t uRdConst,
                                 std::uint32_t uWrFactor, std::uint32_t uWrConst);
  // The five time-outs in the same order; every output may be null.
  virtual void CommDevGetTimeOut(std::uint32_t* pRdInterval, std::uint32_t* pRdFactor, std::uint32_t* pRdConst,
                                 std::uint32_t* pWrFactor, std::uint32_t* pWrConst);
  // The last error, which is cleared by reading it.
  virtual std::uint32_t CommDevGetLastCommError();
  virtual void CommDevRXQueueClear();
  virtual void CommDevTXQueueClear();
  virtual bool CommDevIsOpened();
  virtual bool CommDevLineBreakSet(bool bShort);
  virtual bool CommDevLineBreakGet();
  virtual std::uint32_t CommDevLineBreakTms(BaudRateE eBaud);
  virtual void CommDevSetState(CommCodeE eState);
  virtual bool CommDevUpdateComm();

  // --- Command blocks ---------------------------------------------------

  // Empties the receive side, then sends the block. True when every byte
  // went; otherwise the transmit side is emptied too.
  bool CommDevCmdTxCmd(const void* pData, std::uint16_t uLen);
  // Receives exactly uLen bytes within the programmed time-out. True when
  // they all came; otherwise the receive side is emptied.
  bool CommDevCmdRxCmd(void* pBuf, std::uint16_t uLen);
  // Receives pending UDP data for this device, at most *pLen bytes, and
  // writes the count back into *pLen (0xFFFF after a failed receive). True
  // when the receive worked.
  bool CommDevCmdRxUDPCmd(void* pBuf, std::uint16_t* pLen);
  void CommDevCmdFlushUDPCmd();
  std::uint16_t CommDevCmdGetCmdSize() const { return COMMDEV_CMD_SIZE; }

  // How many read calls a receive may make to complete its block, each
  // waiting the read time-out on its own (a device that answers a little late
  // is still heard). A caller that polls single bytes against deadlines of
  // its own sets 1, so that every poll ends within one read time-out.
  void CommDevCmdReadCallsSet(std::uint32_t uCalls) { m_uReadCalls = uCalls == 0 ? 1u : uCalls; }
  std::uint32_t CommDevCmdReadCallsGet() const { return m_uReadCalls; }

  // Stores the factors and constants from which CommDevCmdSetTimeOut
  // computes the device's time-outs.
  void CommDevCmdPrgTimeOut(std::uint32_t uRxFactor, std::uint32_t uRxConst, std::uint32_t uTxFactor,
                            std::uint32_t uTxConst);
  // Applies time-outs scaled to the amounts about to move (uRx bytes
  // expected, uTx bytes sent; 0 keeps the last total of that direction).
  // The device is called only when a total changed or bForce is set. True
  // when nothing needed to change or the device accepted the totals.
  bool CommDevCmdSetTimeOut(std::uint16_t uRx, std::uint16_t uTx, bool bForce);
  // 9600 baud, the last time-outs applied again, both queues emptied; the
  // result of the baud-rate setter.
  bool CommDevCmdSetRxDefaultConditions();
  bool CommDevCmdSetTxDefaultConditions();

  // --- Inspection -------------------------------------------------------

  const char* CommDevName() const { return m_szDevName; }
  const char* CommDevRecName() const { return m_szRecName; }
  std::uint32_t CommDevRxTotalApplied() const { return m_uRxTotal; }
  std::uint32_t CommDevTxTotalApplied() const { return m_uTxTotal; }
  std::uint8_t CommDevDivisor() const { return m_uDivisor; }

  // Speed factor of the time-out formula: 16, 8, 4, 2 for BaudRateE 0..3,
  // else 1.
  static std::uint32_t CommDevSpeedFactor(BaudRateE eBaud);
  // Receive total for an amount: ceil((g * factor * ceil10(amount) + constant) / divisor).
  static std::uint32_t CommDevRxTotal(BaudRateE eBaud, std::uint32_t uFactor, std::uint32_t uConst,
                                      std::uint8_t uDivisor, std::uint16_t uAmount);
  // Transmit total for an amount: g * factor * ceil10(amount) + constant.
  static std::uint32_t CommDevTxTotal(BaudRateE eBaud, std::uint32_t uFactor, std::uint32_t uConst,
                                      std::uint16_t uAmount);

 protected:
  // Sets both names (cut to COMMDEV_NAME_MAX characters).
  void CommDevSetNames(const char* pDevName, const char* pRecName);

  _APIShrMemAllocatedS* m_pShrRec = nullptr;  // the device's shared record (header start)
  char m_szDevName[COMMDEV_NAME_MAX + 1];
  char m_szRecName[COMMDEV_NAME_MAX + 1];
  std::uint32_t m_uRxTmoFactor = 0;
  std::uint32_t m_uRxTmoConst = R7ZZ_TMO_DEV_RX_DEFAULT_MS;
  std::uint32_t m_uTxTmoFactor = 0;
  std::uint32_t m_uTxTmoConst = 0;
  std::uint32_t m_uTxTotal = 0;  // TX total last applied
  std::uint32_t m_uRxTotal = 0;  // RX total last applied
  std::uint8_t m_uDivisor;
  std::uint32_t m_uReadCalls = R7ZZ_SERIAL_READ_CALLS;  // read calls per receive
};

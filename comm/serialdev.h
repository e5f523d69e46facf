#pragma once
// The serial port as a communication device.
//
// Port n (counted from 1) is the terminal device named by the environment
// variable T4KVR_COM<n> when it is set, else /dev/ttyS<n-1>. The port's
// settings, state and last error live in a named shared memory "COM<n>" of
// 244 bytes, so that every process of the system that uses the port sees one
// set of settings. The port itself is opened exclusively (TIOCEXCL and an
// exclusive flock); a second process that finds the port in use by another
// process of the system takes over a duplicate of that process's descriptor
// when the system lets it (pidfd_getfd), and fails otherwise.
//
// Receives wait for real deadlines (poll); nothing is guessed per character.
#include <cstdint>
#include <string>

#include "commdevcmd.h"

// Line settings of a port as the shared record keeps them (28 bytes): the
// termios flags and the speed, enough to put a port back as it was found.
struct SerialLineSettingsS {
  std::uint32_t uIFlag;
  std::uint32_t uOFlag;
  std::uint32_t uCFlag;
  std::uint32_t uLFlag;
  std::uint32_t uSpeed;  // baud
  std::uint8_t uVMin;
  std::uint8_t uVTime;
  std::uint8_t bValid;   // 1 when the fields hold settings
  std::uint8_t uSpare;
  std::uint32_t uReserved;
};
static_assert(sizeof(SerialLineSettingsS) == 28, "line settings are 28 bytes");

// The shared record "COM<n>" (244 user bytes).
struct SerialDevRecS {
  std::int32_t iHandle[32];        // +0: port descriptor of the process in header entry i, -1 none
  std::int32_t eBaudRate;          // +128: BaudRateE, default 4
  std::int32_t eParity;            // +132: ParityE, default 2
  std::int32_t eStopBits;          // +136: StopBitE, default 0
  std::int32_t eByteSize;          // +140: ByteSizeE, default 3
  std::int32_t eState;             // +144: CommCodeE
  std::uint32_t uLastError;        // +148: errno value or line-error code
  SerialLineSettingsS sOpening;    // +152: found on the port at open
  SerialLineSettingsS sWorking;    // +180: written to the port
  std::uint32_t uTimeOut[5];       // +208: read interval, read factor, read constant, write factor, write constant
  std::uint8_t bBreakSeen;         // +228
  std::uint8_t bSpare229[3];
  std::uint32_t uRxQueueSize;      // +232, default 1024
  std::uint32_t uTxQueueSize;      // +236, default 1024
  std::uint8_t bExclusive;         // +240: exclusive flag of the creating process
  std::uint8_t bSpare241[3];
};
static_assert(sizeof(SerialDevRecS) == 244, "serial record is 244 bytes");
static_assert(offsetof(SerialDevRecS, eBaudRate) == 128, "serial record layout");
static_assert(offsetof(SerialDevRecS, eParity) == 132, "serial record layout");
static_assert(offsetof(SerialDevRecS, eStopBits) == 136, "serial record layout");
static_assert(offsetof(SerialDevRecS, eByteSize) == 140, "serial record layout");
static_assert(offsetof(SerialDevRecS, eState) == 144, "serial record layout");
static_assert(offsetof(SerialDevRecS, uLastError) == 148, "serial record layout");
static_assert(offsetof(SerialDevRecS, sOpening) == 152, "serial record layout");
static_assert(offsetof(SerialDevRecS, sWorking) == 180, "serial record layout");
static_assert(offsetof(SerialDevRecS, uTimeOut) == 208, "serial record layout");
static_assert(offsetof(SerialDevRecS, bBreakSeen) == 228, "serial record layout");
static_assert(offsetof(SerialDevRecS, uRxQueueSize) == 232, "serial record layout");
static_assert(offsetof(SerialDevRecS, uTxQueueSize) == 236, "serial record layout");
static_assert(offsetof(SerialDevRecS, bExclusive) == 240, "serial record layout");

inline constexpr std::uint32_t SERIALDEV_REC_SIZE = 244u;

// Line-error flags as the port reports them (counter changes since the last
// look). DecodeCommErrors turns them into the line-error code.
enum SerialLineErrorE : std::uint32_t {
  SERIAL_LINEERR_FRAME = 1u << 0,
  SERIAL_LINEERR_OVERRUN = 1u << 1,     // character lost in the UART
  SERIAL_LINEERR_PARITY = 1u << 2,
  SERIAL_LINEERR_BREAK = 1u << 3,
  SERIAL_LINEERR_RXOVER = 1u << 4,      // input buffer overflow
  SERIAL_LINEERR_IO = 1u << 5,
  SERIAL_LINEERR_MODE = 1u << 6,        // requested mode not supported
  SERIAL_LINEERR_TXFULL = 1u << 7,
};

// Line-error codes: 0x30000000 | one bit per error.
inline constexpr std::uint32_t SERIAL_ERRCODE_BASE = 0x30000000u;

class _SerialDevT : public CommDevCmdT {
 public:
  // Attaches the shared record of port uPortIdx (from 0); does not open the
  // port. *pbResult (when given) reports whether this process may use the
  // port: the first user writes the defaults; a later one succeeds only when
  // neither it nor the first asked for exclusive use.
  _SerialDevT(std::uint32_t uPortIdx, bool bExclusive, bool* pbResult, std::uint8_t uDivisor);
  ~_SerialDevT() override;

  int CommDevOpen() override;
  void CommDevResum() override;
  void CommDevClose() override;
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

  // Sets the break-seen flag when bBreak is true; never clears it.
  void SerialDevSetBreakStatus(bool bBreak);
  // Reads and clears the break-seen flag; when it was clear, whether the
  // port reports a break now.
  bool SerialDevGetBreakStatus();
  // Whether bytes wait in the receive queue (false when the port is not
  // open); notes a reported break.
  bool SerialDevCharsInInput();

  // BaudRateE to baud (anything outside 3..11: 9600).
  static std::uint32_t GetBaudRate(BaudRateE eBaud);
  // ParityE to the parity used on the line (anything but none or odd: even).
  static ParityE GetParity(ParityE eParity);
  // StopBitE to the stop bits used (anything but 1.5 or 2: one).
  static StopBitE GetStopBits(StopBitE eStop);
  // ByteSizeE to data bits: 5, 6, 7, else 8.
  static std::uint32_t GetByteSize(ByteSizeE eSize);
  // Line-error flags (SerialLineErrorE) to the line-error code: 0 without
  // a flag, else SERIAL_ERRCODE_BASE with 0x01 framing, 0x02 I/O, 0x04 mode,
  // 0x08 overrun, 0x10 input overflow, 0x20 parity, 0x40 transmit buffer
  // full, 0x80 break.
  static std::uint32_t DecodeCommErrors(std::uint32_t uLineErrFlags);

  // Device name and record name of port uPortIdx (from 0): "COM1".."COM9",
  // then "\\.\COM10" and up; the record name is the part behind the last '\'.
  static std::string SerialDevName(std::uint32_t uPortIdx);
  static std::string SerialDevRecName(std::uint32_t uPortIdx);
  // The terminal device of port uPortIdx (from 0): $T4KVR_COM<n> or
  // /dev/ttyS<n-1>, n = uPortIdx + 1.
  static std::string SerialDevPortPath(std::uint32_t uPortIdx);

  // Where line errors come from. The default reads the port's error
  // counters; a pseudo-terminal has none. Tests put a probe in its place to
  // show how errors are handled; nullptr restores the default. The probe
  // returns false when the error state cannot be read.
  using LineErrorProbeT = bool (*)(int iFd, std::uint32_t* pFlags);
  static void SerialDevSetLineErrorProbe(LineErrorProbeT pProbe);

  // The port descriptor of this process (-1 while not open).
  int SerialDevFd() const { return m_iFd; }
  // The shared record (nullptr when it could not be attached).
  SerialDevRecS* SerialDevRec() const;

 protected:
  // Reads uLen bytes with up to CommDevCmdReadCallsGet() (4) read calls, each asking for the bytes
  // still missing and each bounded by the port's read time-outs on its own;
  // true when all came and the last call worked. *pGot gets the count read.
  // When the last call failed, errno holds its cause.
  bool ReadFileFix(void* pBuf, std::uint16_t uLen, std::uint16_t* pGot);
  // True when the last read call of the last ReadFileFix failed.
  bool ReadFileFixFailed() const { return m_iReadErr != 0; }

 private:
  // The port's line-error flags since the last look, and its queue counts.
  bool readErrorState(std::uint32_t* pFlags, std::uint32_t* pInQue, std::uint32_t* pOutQue);
  // Looks for line errors before or after a transfer: notes a break and
  // returns the line-error code (0 when none).
  std::uint32_t checkLineErrors();
  void storeError(std::uint32_t uErr);
  int ownEntry();
  void setOwnSlot(int iFd);
  bool applyWorkingSettings();
  int openOwn();
  int takeOver();
  void closeFd();
  // One read call: waits for up to uLen bytes until they are all there or
  // the read time-outs end the call. False on a read error (m_iReadErr).
  bool readCall(std::uint8_t* p, std::uint16_t uLen, std::uint16_t* pGot);

  std::uint32_t m_uPortIdx;
  int m_iFd = -1;
  bool m_bOwnOpen = false;  // opened here (not taken over from another process)
  // Time-outs in force on the descriptor (read interval, read factor, read
  // constant, write factor, write constant).
  std::uint32_t m_uApplied[5] = {0, 0, 500, 0, 0};
  // Error counters at the last look (frame, overrun, parity, break, buffer overrun).
  std::uint32_t m_uCount[5] = {0, 0, 0, 0, 0};
  bool m_bCountValid = false;
  // errno of the last failed read call of the last ReadFileFix, 0 when it worked.
  int m_iReadErr = 0;
};

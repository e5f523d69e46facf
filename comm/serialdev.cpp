/*
 * Drives a Linux terminal device as a numbered serial port whose settings, state, time-outs, last
 * error and per-process descriptors live in a shared memory record that every user attaches to in
 * the constructor. The sole holder of the record opens and locks the device itself and puts it
 * into raw mode built from the record's enums; a later holder instead duplicates that holder's
 * descriptor through a pidfd. Sends and receives use a non-blocking descriptor and wait with poll
 * for deadlines computed from the five time-outs copied into m_uApplied at open or when set. Line
 * errors come from changes in the port's error counters (or an installed probe) since the last
 * look; they are turned into a line-error code stored as the last error, and a break latches a
 * flag in the record. Setters write the record first and reach the port only while it is open.
 */
#include "serialdev.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "apishrmem.h"
#include "apithread.h"
#include "apitstamp.h"
#include "r7zztiming.h"

namespace {

// Probe that readErrorState uses instead of the error counters when set; atomic so one thread may
// swap it while another reads it, and nullptr means the counters are read.
std::atomic<_SerialDevT::LineErrorProbeT> g_pLineErrorProbe{nullptr};

// A call that failed without setting errno still yields a non-zero value (EIO by default), so a
// stored failure is never read back as no error.
std::uint32_t lastErrno(int iFallback = EIO) { return static_cast<std::uint32_t>(errno != 0 ? errno : iFallback); }

// Any rate not listed, for example 300, gives B9600.
speed_t speedOf(std::uint32_t uBaud) {
  switch (uBaud) {
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    default: return B9600;
  }
}

// A speed outside the table gives 0, which fromRecord takes as leaving the port's speed alone.
std::uint32_t baudOf(speed_t s) {
  switch (s) {
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
    case B460800: return 460800;
    case B921600: return 921600;
    default: return 0;
  }
}

// The memset zeroes the spare and reserved fields; bValid set to 1 is what lets CommDevResum write
// the snapshot back.
void toRecord(const termios& t, SerialLineSettingsS* p) {
  std::memset(p, 0, sizeof(*p));
  p->uIFlag = t.c_iflag;
  p->uOFlag = t.c_oflag;
  p->uCFlag = t.c_cflag;
  p->uLFlag = t.c_lflag;
  p->uSpeed = baudOf(cfgetospeed(&t));
  p->uVMin = t.c_cc[VMIN];
  p->uVTime = t.c_cc[VTIME];
  p->bValid = 1;
}

// Writes only the fields the record keeps, so t must already hold the port's termios from
// tcgetattr; control characters other than VMIN and VTIME keep what was read.
void fromRecord(const SerialLineSettingsS& p, termios* t) {
  t->c_iflag = p.uIFlag;
  t->c_oflag = p.uOFlag;
  t->c_cflag = p.uCFlag;
  t->c_lflag = p.uLFlag;
  t->c_cc[VMIN] = p.uVMin;
  t->c_cc[VTIME] = p.uVTime;
  // A speed of 0 comes from a rate baudOf did not know; the port's current speed then stays.
  if (p.uSpeed != 0) {
    cfsetispeed(t, speedOf(p.uSpeed));
    cfsetospeed(t, speedOf(p.uSpeed));
  }
}

// The working line settings: raw binary transfer, parity checked on input,
// no flow control of any kind, no character replaced or dropped; reads
// return at once (the receive waits with poll for its deadline).
void buildWorking(const SerialDevRecS& r, termios* t) {
  // The explicit masks after cfmakeraw set or clear each flag these settings depend on here,
  // whatever cfmakeraw itself covers.
  cfmakeraw(t);
  t->c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | IGNPAR | PARMRK | IGNBRK | BRKINT | ISTRIP | INLCR |
                                       IGNCR | ICRNL);
  // INPCK enables input parity checking; with IGNPAR and PARMRK cleared above, a byte with an
  // error is neither skipped nor preceded by marker bytes.
  t->c_iflag |= INPCK;
  t->c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t->c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL);
  // CREAD enables the receiver; CLOCAL ignores the modem control lines, so opens and reads do not
  // wait for carrier.
  t->c_cflag |= CREAD | CLOCAL;
  // Example: BYTESIZE_7 gives 7 and CS7; an unknown enum value falls to 8 in GetByteSize and so to
  // CS8.
  switch (_SerialDevT::GetByteSize(static_cast<ByteSizeE>(r.eByteSize))) {
    case 5: t->c_cflag |= CS5; break;
    case 6: t->c_cflag |= CS6; break;
    case 7: t->c_cflag |= CS7; break;
    default: t->c_cflag |= CS8; break;
  }
  // GetParity turns anything but none or odd into even, which is PARENB without PARODD.
  switch (_SerialDevT::GetParity(static_cast<ParityE>(r.eParity))) {
    case PARITY_NONE: break;
    case PARITY_ODD: t->c_cflag |= PARENB | PARODD; break;
    default: t->c_cflag |= PARENB; break;
  }
  // The line has no one and a half stop bits: two is the nearest.
  if (_SerialDevT::GetStopBits(static_cast<StopBitE>(r.eStopBits)) != STOPBITS_ONE) t->c_cflag |= CSTOPB;
  // With every local flag cleared there is no canonical mode, echo or signal character, so bytes
  // pass unchanged.
  t->c_lflag = 0;
  t->c_cc[VMIN] = 0;
  t->c_cc[VTIME] = 0;
  // Both directions get the same speed; an out-of-range BaudRateE becomes 9600 in GetBaudRate and
  // then B9600.
  speed_t s = speedOf(_SerialDevT::GetBaudRate(static_cast<BaudRateE>(r.eBaudRate)));
  cfsetispeed(t, s);
  cfsetospeed(t, s);
}

// Unix98 pseudo-terminal slaves have majors 136..143.
bool isPseudoTerminal(int iFd) {
  struct stat st;
  // A descriptor that cannot be examined, or is not a character device, counts as not a
  // pseudo-terminal, so its errors are treated as real.
  if (fstat(iFd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  unsigned uMajor = major(st.st_rdev);
  return uMajor >= 136u && uMajor <= 143u;
}

// DTR off, RTS on. A pseudo-terminal has no modem lines; its refusal does
// not matter.
void setModemLines(int iFd) {
  // TIOCMBIC clears the modem bits in the mask and TIOCMBIS sets them; both take a pointer to the
  // mask.
  int iDtr = TIOCM_DTR;
  int iRts = TIOCM_RTS;
  (void)ioctl(iFd, TIOCMBIC, &iDtr);
  (void)ioctl(iFd, TIOCMBIS, &iRts);
}

// Opens a pidfd for pid with flags 0; where the headers lack the system call number it fails with
// ENOSYS, as a kernel without the call would.
int pidfdOpen(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  errno = ENOSYS;
  return -1;
#endif
}

// Duplicates descriptor iTargetFd of the process behind iPidFd into this process; it fails when
// the system does not let this process inspect the other, with errno giving the cause.
int pidfdGetfd(int iPidFd, int iTargetFd) {
#ifdef SYS_pidfd_getfd
  return static_cast<int>(syscall(SYS_pidfd_getfd, iPidFd, iTargetFd, 0));
#else
  errno = ENOSYS;
  return -1;
#endif
}

}  // namespace

// --- Names ---------------------------------------------------------------------

std::string _SerialDevT::SerialDevName(std::uint32_t uPortIdx) {
  // Example: uPortIdx 0 gives "COM1", uPortIdx 11 gives n 12 and "\\.\COM12"; the 64-bit n keeps
  // uPortIdx 0xFFFFFFFF from wrapping to port 0.
  char sz[32];
  std::uint64_t n = static_cast<std::uint64_t>(uPortIdx) + 1u;
  if (n < 10u)
    std::snprintf(sz, sizeof(sz), "COM%1llu", static_cast<unsigned long long>(n));
  else
    std::snprintf(sz, sizeof(sz), "\\\\.\\COM%2llu", static_cast<unsigned long long>(n));
  return sz;
}

std::string _SerialDevT::SerialDevRecName(std::uint32_t uPortIdx) {
  std::string s = SerialDevName(uPortIdx);
  // For "\\.\COM12" the text after the last backslash is "COM12"; names below 10 contain no
  // backslash and are returned whole.
  std::size_t p = s.rfind('\\');
  return p == std::string::npos ? s : s.substr(p + 1);
}

std::string _SerialDevT::SerialDevPortPath(std::uint32_t uPortIdx) {
  std::uint64_t n = static_cast<std::uint64_t>(uPortIdx) + 1u;
  // Example: uPortIdx 2 looks up T4KVR_COM3 and otherwise uses /dev/ttyS2; a variable set to an
  // empty value counts as unset.
  std::string var = "T4KVR_COM" + std::to_string(n);
  const char* p = std::getenv(var.c_str());
  if (p != nullptr && *p != '\0') return p;
  return "/dev/ttyS" + std::to_string(n - 1u);
}

// --- Mappings ------------------------------------------------------------------

std::uint32_t _SerialDevT::GetBaudRate(BaudRateE eBaud) {
  switch (eBaud) {
    case BAUDRATE_4800: return 4800;
    case BAUDRATE_9600: return 9600;
    case BAUDRATE_19200: return 19200;
    case BAUDRATE_38400: return 38400;
    case BAUDRATE_57600: return 57600;
    case BAUDRATE_115200: return 115200;
    case BAUDRATE_230400: return 230400;
    case BAUDRATE_460800: return 460800;
    case BAUDRATE_921600: return 921600;
    default: return 9600;
  }
}

ParityE _SerialDevT::GetParity(ParityE eParity) {
  return eParity == PARITY_NONE || eParity == PARITY_ODD ? eParity : PARITY_EVEN;
}

StopBitE _SerialDevT::GetStopBits(StopBitE eStop) {
  return eStop == STOPBITS_ONE5 || eStop == STOPBITS_TWO ? eStop : STOPBITS_ONE;
}

std::uint32_t _SerialDevT::GetByteSize(ByteSizeE eSize) {
  switch (eSize) {
    case BYTESIZE_5: return 5;
    case BYTESIZE_6: return 6;
    case BYTESIZE_7: return 7;
    default: return 8;
  }
}

std::uint32_t _SerialDevT::DecodeCommErrors(std::uint32_t uFlags) {
  // Each flag's code bit follows this table, not the flag's own bit position: OVERRUN, flag 0x02,
  // becomes 0x08.
  static const struct {
    std::uint32_t uFlag;
    std::uint32_t uBit;
  } kTable[] = {
      {SERIAL_LINEERR_FRAME, 0x01u},   {SERIAL_LINEERR_IO, 0x02u},     {SERIAL_LINEERR_MODE, 0x04u},
      {SERIAL_LINEERR_OVERRUN, 0x08u}, {SERIAL_LINEERR_RXOVER, 0x10u}, {SERIAL_LINEERR_PARITY, 0x20u},
      {SERIAL_LINEERR_TXFULL, 0x40u},  {SERIAL_LINEERR_BREAK, 0x80u},
  };
  std::uint32_t uCode = 0;
  for (const auto& e : kTable)
    if ((uFlags & e.uFlag) != 0) uCode |= e.uBit;
  // Example: FRAME | PARITY gives 0x01 | 0x20 = 0x21 and the code 0x30000021; flags outside the
  // table alone give 0.
  return uCode == 0 ? 0 : (SERIAL_ERRCODE_BASE | uCode);
}

// Takes effect for every port object of the process at its next error check.
void _SerialDevT::SerialDevSetLineErrorProbe(LineErrorProbeT pProbe) { g_pLineErrorProbe.store(pProbe); }

// --- Construction --------------------------------------------------------------

SerialDevRecS* _SerialDevT::SerialDevRec() const {
  // The record is the user area of the shared block, usable while m_pShrRec is held; every caller
  // re-fetches it and copes with nullptr.
  return m_pShrRec == nullptr ? nullptr : reinterpret_cast<SerialDevRecS*>(_APIShrMem______UserGet(m_pShrRec));
}

_SerialDevT::_SerialDevT(std::uint32_t uPortIdx, bool bExclusive, bool* pbResult, std::uint8_t uDivisor)
    : CommDevCmdT(uDivisor), m_uPortIdx(uPortIdx) {
  bool bOk = false;
  std::string devName = SerialDevName(uPortIdx);
  std::string recName = SerialDevRecName(uPortIdx);
  CommDevSetNames(devName.c_str(), recName.c_str());
  m_pShrRec = _APIShrMem________Alloc(SERIALDEV_REC_SIZE, m_szRecName);
  if (m_pShrRec != nullptr && _APIShrMem______SizeGet(m_pShrRec) < SERIALDEV_REC_SIZE) {
    // Something else of that name, too small to be a port record.
    _APIShrMem_________Free(m_pShrRec);
    m_pShrRec = nullptr;
  }
  // The handle count includes this process's own attachment, so 1 means no other holder and 0
  // means nothing is attached.
  std::uint32_t uCount = m_pShrRec != nullptr ? _APIShrMem_______InfGet(m_pShrRec) : 0;
  SerialDevRecS* r = SerialDevRec();
  if (r != nullptr && uCount == 1u) {
    // First user of the port: the record starts with the defaults.
    for (auto& h : r->iHandle) h = -1;
    r->eBaudRate = BAUDRATE_9600;
    r->eParity = PARITY_EVEN;
    r->eStopBits = STOPBITS_ONE;
    r->eByteSize = BYTESIZE_8;
    r->eState = COMMCODE_CLOSED;
    r->uLastError = 0;
    std::memset(&r->sOpening, 0, sizeof(r->sOpening));
    std::memset(&r->sWorking, 0, sizeof(r->sWorking));
    r->uTimeOut[0] = 0;
    r->uTimeOut[1] = 0;
    // Only the read constant is set, 500 ms, matching m_uApplied's initial values: a receive then
    // waits at most 500 ms per read call whatever its length.
    r->uTimeOut[2] = 500;
    r->uTimeOut[3] = 0;
    r->uTimeOut[4] = 0;
    r->bBreakSeen = 0;
    r->uRxQueueSize = 1024;
    r->uTxQueueSize = 1024;
    r->bExclusive = bExclusive ? 1 : 0;
    // The descriptor goes into this process's slot only when the port is opened.
    setOwnSlot(-1);
    bOk = true;
  } else if (r != nullptr && uCount > 1u) {
    // Another user holds the record: sharing needs both sides to agree.
    if (!bExclusive && r->bExclusive == 0) {
      setOwnSlot(-1);
      bOk = true;
    }
  }
  // The object exists in either case; a caller must check *pbResult before using it, and a refused
  // object keeps the record attached until its destructor frees it.
  if (pbResult != nullptr) *pbResult = bOk;
}

_SerialDevT::~_SerialDevT() {
  // The link layer closes the port before it deletes the object; a port
  // left open would stay locked for the life of the process.
  if (m_iFd >= 0) CommDevClose();
  // CommDevClose returns early without a record, so the descriptor may still be open here.
  if (m_iFd >= 0) closeFd();
  if (m_pShrRec != nullptr) {
    // The own slot is cleared only while the block still reports handles, before this process lets
    // go of the block.
    if (_APIShrMem_______InfGet(m_pShrRec) != 0) setOwnSlot(-1);
    _APIShrMem_________Free(m_pShrRec);
    m_pShrRec = nullptr;
  }
}

// The shared block reports this process's header entry counted from 1, so entry 3 becomes index 2
// and 0 (no entry) becomes -1.
int _SerialDevT::ownEntry() {
  if (m_pShrRec == nullptr) return -1;
  _APIShrMemHandleInfS sInf;
  std::uint32_t n = _APIShrMem_______InfGet(m_pShrRec, eAPIShrMem_Own, &sInf);
  return n == 0 ? -1 : static_cast<int>(n - 1u);
}

void _SerialDevT::setOwnSlot(int iFd) {
  SerialDevRecS* r = SerialDevRec();
  int i = ownEntry();
  // iHandle has 32 slots, so an index outside 0..31 is ignored.
  if (r != nullptr && i >= 0 && i < 32) r->iHandle[i] = iFd;
}

void _SerialDevT::storeError(std::uint32_t uErr) {
  SerialDevRecS* r = SerialDevRec();
  // Only the newest error is kept; CommDevGetLastCommError reads and clears it for every process
  // sharing the record.
  if (r != nullptr) r->uLastError = uErr;
}

void _SerialDevT::closeFd() {
  // The exclusive mark belongs to the terminal, not to our descriptor; it
  // would outlive us on a terminal that stays (a pseudo-terminal slave).
  if (m_iFd >= 0 && m_bOwnOpen) (void)ioctl(m_iFd, TIOCNXCL);
  // Cleared even when no descriptor is open, so the next descriptor starts as not opened here
  // unless openOwn sets it.
  m_bOwnOpen = false;
  if (m_iFd >= 0) ::close(m_iFd);
  m_iFd = -1;
  m_bCountValid = false;
}

// --- Error state ---------------------------------------------------------------

bool _SerialDevT::readErrorState(std::uint32_t* pFlags, std::uint32_t* pInQue, std::uint32_t* pOutQue) {
  *pFlags = 0;
  *pInQue = 0;
  *pOutQue = 0;
  // The outputs are zeroed above, so callers may read them after a false return.
  if (m_iFd < 0) return false;
  int iIn = 0;
  // A FIONREAD failure makes the whole call fail; a TIOCOUTQ failure only reports an empty output
  // queue.
  if (ioctl(m_iFd, FIONREAD, &iIn) != 0) return false;
  int iOut = 0;
  if (ioctl(m_iFd, TIOCOUTQ, &iOut) != 0) iOut = 0;
  *pInQue = iIn > 0 ? static_cast<std::uint32_t>(iIn) : 0u;
  *pOutQue = iOut > 0 ? static_cast<std::uint32_t>(iOut) : 0u;
  LineErrorProbeT pProbe = g_pLineErrorProbe.load();
  // With a probe set, the counters are not read and the baseline is not updated; the probe's
  // result is returned as is.
  if (pProbe != nullptr) return pProbe(m_iFd, pFlags);
  serial_icounter_struct ic;
  std::memset(&ic, 0, sizeof(ic));
  if (ioctl(m_iFd, TIOCGICOUNT, &ic) != 0) return true;  // no counters (pseudo-terminal): no line errors
  // Counters are compared by inequality, so a counter that wraps around still counts as a change.
  std::uint32_t now[5] = {static_cast<std::uint32_t>(ic.frame), static_cast<std::uint32_t>(ic.overrun),
                          static_cast<std::uint32_t>(ic.parity), static_cast<std::uint32_t>(ic.brk),
                          static_cast<std::uint32_t>(ic.buf_overrun)};
  // On the first look after an open or closeFd there is no baseline: nothing is reported, only the
  // baseline is taken. Example: parity counter 3 at the last look and 4 now sets
  // SERIAL_LINEERR_PARITY.
  if (m_bCountValid) {
    static const std::uint32_t kFlag[5] = {SERIAL_LINEERR_FRAME, SERIAL_LINEERR_OVERRUN, SERIAL_LINEERR_PARITY,
                                           SERIAL_LINEERR_BREAK, SERIAL_LINEERR_RXOVER};
    for (int i = 0; i < 5; ++i)
      if (now[i] != m_uCount[i]) *pFlags |= kFlag[i];
  }
  // Each look moves the baseline, so every change is reported once, to whichever caller of
  // readErrorState looks first.
  std::memcpy(m_uCount, now, sizeof(m_uCount));
  m_bCountValid = true;
  return true;
}

std::uint32_t _SerialDevT::checkLineErrors() {
  std::uint32_t uFlags = 0, uIn = 0, uOut = 0;
  // A state that cannot be read counts as no line error here.
  if (!readErrorState(&uFlags, &uIn, &uOut) || uFlags == 0) return 0;
  // The break is latched in the record before the flags become a code, so SerialDevGetBreakStatus
  // sees it even when the caller only keeps the code.
  SerialDevSetBreakStatus((uFlags & SERIAL_LINEERR_BREAK) != 0);
  return DecodeCommErrors(uFlags);
}

// --- Open and close ------------------------------------------------------------

bool _SerialDevT::applyWorkingSettings() {
  SerialDevRecS* r = SerialDevRec();
  termios t;
  // Called only with the port open, which needs the record, so r is used without a check.
  if (tcgetattr(m_iFd, &t) != 0) return false;
  // Starting from the port's termios keeps the fields buildWorking leaves alone, such as control
  // characters other than VMIN and VTIME.
  buildWorking(*r, &t);
  if (tcsetattr(m_iFd, TCSANOW, &t) != 0) {
    // A pseudo-terminal carries bytes, not bits: it keeps 8 data bits and no
    // parity whatever is asked, and the C library reports that as EINVAL.
    // Everything else was applied, which is all such a line can do.
    if (errno != EINVAL || !isPseudoTerminal(m_iFd)) return false;
  }
  // The record keeps the settings asked for, which on a pseudo-terminal can differ from what took
  // effect.
  toRecord(t, &r->sWorking);
  // The modem lines are set again after each settings change.
  setModemLines(m_iFd);
  return true;
}

int _SerialDevT::openOwn() {
  SerialDevRecS* r = SerialDevRec();
  std::string path = SerialDevPortPath(m_uPortIdx);
  int iFd = -1;
  // Up to R7ZZ_SERIAL_OPEN_TRIES attempts with a R7ZZ_TIM_SERIAL_OPEN_RETRY_MS pause after each
  // failed one; the loop ends at the first descriptor that passes every check.
  for (std::uint32_t uTry = 0; uTry < R7ZZ_SERIAL_OPEN_TRIES && iFd < 0; ++uTry) {
    // Never O_CREAT: a missing port must not turn into a file.
    iFd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // Not shared: TIOCEXCL keeps other opens out, the lock keeps out even a
    // privileged process of the system. Only a terminal is a port.
    if (iFd >= 0 && (!isatty(iFd) || flock(iFd, LOCK_EX | LOCK_NB) != 0 || ioctl(iFd, TIOCEXCL) != 0)) {
      // errno is saved before close can change it; a check that failed without setting errno
      // reports EBUSY.
      int e = errno != 0 ? errno : EBUSY;
      ::close(iFd);
      iFd = -1;
      errno = e;
    }
    if (iFd < 0) {
      int e = errno;
      // The sleep may change errno; it is restored so the last failure reports the open's own
      // cause.
      _APIThread_Thread_Sleep(R7ZZ_TIM_SERIAL_OPEN_RETRY_MS);
      errno = e;
    }
  }
  // Written on failure too, leaving -1 in the slot.
  setOwnSlot(iFd);
  if (iFd < 0) {
    storeError(lastErrno());
    return 0;
  }
  m_iFd = iFd;
  m_bOwnOpen = true;
  m_bCountValid = false;
  termios t;
  // Drops bytes that were queued before this process owned the port.
  bool bOk = tcflush(m_iFd, TCIOFLUSH) == 0;
  if (bOk) {
    // Time-outs of the record are those of this descriptor from now on.
    std::memcpy(m_uApplied, r->uTimeOut, sizeof(m_uApplied));
    bOk = tcgetattr(m_iFd, &t) == 0;
  }
  if (bOk) {
    // sOpening keeps the settings as found, for CommDevResum to put back.
    toRecord(t, &r->sOpening);
    bOk = applyWorkingSettings();
  }
  if (!bOk) {
    storeError(lastErrno());
    // The flock lock goes with the descriptor; closeFd also clears the exclusive mark because
    // m_bOwnOpen is already set.
    closeFd();
    setOwnSlot(-1);
    return 0;
  }
  // Yielding and flushing again also drops bytes that arrived while the settings were changing.
  sched_yield();
  tcflush(m_iFd, TCIOFLUSH);
  std::uint32_t uFlags = 0, uIn = 0, uOut = 0;
  readErrorState(&uFlags, &uIn, &uOut);  // errors from before the open are not ours
  // 1 means opened here, takeOver returns 2, and 0 is a failure with the cause in the record.
  r->eState = COMMCODE_OPEN;
  return 1;
}

int _SerialDevT::takeOver() {
  SerialDevRecS* r = SerialDevRec();
  _APIShrMemHandleInfS sInf;
  // Another holder's header entry counted from 1; only entries that fit the 32 slots of iHandle
  // are used.
  std::uint32_t n = _APIShrMem_______InfGet(m_pShrRec, eAPIShrMem_OtherProcThr, &sInf);
  int iFd = -1;
  // Preset so a failure before any system call still leaves a cause for the record.
  errno = ESRCH;
  if (n != 0 && n <= 32u) {
    int iPidFd = pidfdOpen(static_cast<pid_t>(sInf.uProcessId));
    if (iPidFd >= 0) {
      // The other process's descriptor number, published by its own setOwnSlot; -1 means it has no
      // open port.
      int iTheirs = r->iHandle[n - 1u];
      if (iTheirs != -1) {
        // The duplicate refers to the same open port (the same settings and
        // lock); it is close-on-exec like every descriptor of ours.
        iFd = pidfdGetfd(iPidFd, iTheirs);
      } else {
        errno = EBADF;
      }
      // errno is saved across closing the pidfd so the cause of a failed open or duplicate
      // survives.
      int e = errno;
      ::close(iPidFd);
      errno = e;
    }
  }
  // The number might by now name something else in the other process; anything that is not a
  // terminal is refused with ENOTTY.
  if (iFd >= 0 && !isatty(iFd)) {
    ::close(iFd);
    iFd = -1;
    errno = ENOTTY;
  }
  std::uint32_t uErr = lastErrno();
  // Writes -1 on failure.
  setOwnSlot(iFd);
  if (iFd < 0) {
    storeError(uErr);
    return 0;
  }
  m_iFd = iFd;
  // m_bOwnOpen stays false: the exclusive mark belongs to the other process's open, and closeFd
  // must not clear it. The settings are not reapplied; the port keeps what its owner set.
  m_bCountValid = false;
  std::memcpy(m_uApplied, r->uTimeOut, sizeof(m_uApplied));
  r->eState = COMMCODE_TAKEN_OVER;
  return 2;
}

int _SerialDevT::CommDevOpen() {
  // A second open of the same object is refused with EBUSY in the record.
  if (m_iFd >= 0) {
    storeError(EBUSY);
    return 0;
  }
  if (SerialDevRec() == nullptr) return 0;
  std::uint32_t uCount = _APIShrMem_______InfGet(m_pShrRec);
  // The sole holder opens the device itself; with other holders it borrows a descriptor. A count
  // of 0 gives ENOENT.
  if (uCount == 1u) return openOwn();
  if (uCount > 1u) return takeOver();
  storeError(ENOENT);
  return 0;
}

void _SerialDevT::CommDevResum() {
  SerialDevRecS* r = SerialDevRec();
  // Only the sole holder restores the opening settings, so a port shared with another process
  // keeps its working settings; the descriptor stays open.
  if (m_iFd < 0 || r == nullptr || _APIShrMem_______InfGet(m_pShrRec) != 1u) return;
  if (r->sOpening.bValid != 0) {
    termios t;
    if (tcgetattr(m_iFd, &t) == 0) {
      fromRecord(r->sOpening, &t);
      tcsetattr(m_iFd, TCSANOW, &t);
    }
  }
  sched_yield();
}

void _SerialDevT::CommDevClose() {
  SerialDevRecS* r = SerialDevRec();
  if (m_iFd < 0 || r == nullptr) return;
  std::uint32_t uCount = _APIShrMem_______InfGet(m_pShrRec);
  // As sole holder, closeFd also clears the exclusive mark.
  if (uCount <= 1u) {
    closeFd();
    r->eState = COMMCODE_CLOSED;
  } else {
    // Another process keeps the port open, exclusive mark and all.
    if (uCount == 2u) r->eState = COMMCODE_OPEN;
    // Cleared before closeFd so the exclusive mark stays on the terminal for the other process.
    m_bOwnOpen = false;
    closeFd();
  }
  // Cleared in both branches so another process's takeOver finds no descriptor number of a closed
  // port.
  setOwnSlot(-1);
}

bool _SerialDevT::CommDevUpdateComm() {
  SerialDevRecS* r = SerialDevRec();
  if (m_iFd < 0 || r == nullptr) {
    storeError(EBADF);
    return false;
  }
  // Rebuilds the settings from the record's enums; this is where a setter's new value reaches the
  // port.
  if (!applyWorkingSettings()) {
    storeError(lastErrno());
    return false;
  }
  sched_yield();
  // Both queues are flushed after each change, dropping bytes sent or received under the old
  // settings.
  if (tcflush(m_iFd, TCIOFLUSH) != 0) {
    storeError(lastErrno());
    return false;
  }
  return true;
}

// --- Settings ------------------------------------------------------------------

bool _SerialDevT::CommDevSetBaudRate(BaudRateE eBaud) {
  SerialDevRecS* r = SerialDevRec();
  if (r == nullptr) return false;
  r->eBaudRate = eBaud;
  // The record changes even while the port is closed, where false is returned; the next openOwn
  // applies the value through buildWorking.
  return m_iFd >= 0 ? CommDevUpdateComm() : false;
}

bool _SerialDevT::CommDevSetParity(ParityE eParity) {
  SerialDevRecS* r = SerialDevRec();
  if (r == nullptr) return false;
  r->eParity = eParity;
  return m_iFd >= 0 ? CommDevUpdateComm() : false;
}

bool _SerialDevT::CommDevSetStopBits(StopBitE eStop) {
  SerialDevRecS* r = SerialDevRec();
  if (r == nullptr) return false;
  r->eStopBits = eStop;
  return m_iFd >= 0 ? CommDevUpdateComm() : false;
}

bool _SerialDevT::CommDevSetByteSize(ByteSizeE eSize) {
  SerialDevRecS* r = SerialDevRec();
  if (r == nullptr) return false;
  r->eByteSize = eSize;
  return m_iFd >= 0 ? CommDevUpdateComm() : false;
}

// The terminal's buffers have a fixed size; the sizes are kept for every
// user of the port to read back.
void _SerialDevT::CommDevSetRXQueueSize(std::uint32_t uSize) {
  SerialDevRecS* r = SerialDevRec();
  if (r == nullptr) return;
  r->uRxQueueSize = uSize;
  // Applying flushes both queues even though the size itself changes nothing on the terminal.
  if (m_iFd >= 0) CommDevUpdateComm();
}

void _SerialDevT::CommDevSetTXQueueSize(std::uint32_t uSize) {
  SerialDevRecS* r = SerialDevRec();
  if (r == nullptr) return;
  r->uTxQueueSize = uSize;
  if (m_iFd >= 0) CommDevUpdateComm();
}

CommCodeE _SerialDevT::CommDevGetState() {
  SerialDevRecS* r = SerialDevRec();
  return r == nullptr ? COMMCODE_CLOSED : static_cast<CommCodeE>(r->eState);
}
BaudRateE _SerialDevT::CommDevGetBaudRate() {
  SerialDevRecS* r = SerialDevRec();
  return r == nullptr ? BAUDRATE_9600 : static_cast<BaudRateE>(r->eBaudRate);
}
ParityE _SerialDevT::CommDevGetParity() {
  SerialDevRecS* r = SerialDevRec();
  return r == nullptr ? PARITY_EVEN : static_cast<ParityE>(r->eParity);
}
StopBitE _SerialDevT::CommDevGetStopBits() {
  SerialDevRecS* r = SerialDevRec();
  return r == nullptr ? STOPBITS_ONE : static_cast<StopBitE>(r->eStopBits);
}
ByteSizeE _SerialDevT::CommDevGetByteSize() {
  SerialDevRecS* r = SerialDevRec();
  return r == nullptr ? BYTESIZE_8 : static_cast<ByteSizeE>(r->eByteSize);
}
// Without a record 0 is reported, not the 1024 a first user writes.
std::uint32_t _SerialDevT::CommDevGetRXQueueSize() {
  SerialDevRecS* r = SerialDevRec();
  return r == nullptr ? 0u : r->uRxQueueSize;
}
std::uint32_t _SerialDevT::CommDevGetTXQueueSize() {
  SerialDevRecS* r = SerialDevRec();
  return r == nullptr ? 0u : r->uTxQueueSize;
}

void _SerialDevT::CommDevSetState(CommCodeE eState) {
  SerialDevRecS* r = SerialDevRec();
  if (r != nullptr) r->eState = eState;
}

bool _SerialDevT::CommDevIsOpened() { return m_iFd >= 0; }

bool _SerialDevT::CommDevSetTimeOut(std::uint32_t uRdInterval, std::uint32_t uRdFactor, std::uint32_t uRdConst,
                                    std::uint32_t uWrFactor, std::uint32_t uWrConst) {
  SerialDevRecS* r = SerialDevRec();
  // Same order as uTimeOut: read interval, read factor, read constant, write factor, write
  // constant.
  std::uint32_t u[5] = {uRdInterval, uRdFactor, uRdConst, uWrFactor, uWrConst};
  if (r != nullptr) std::memcpy(r->uTimeOut, u, sizeof(u));
  // The descriptor takes the time-outs when it is open (else at the open).
  if (m_iFd >= 0) std::memcpy(m_uApplied, u, sizeof(u));
  // Always true: the values are neither checked nor refused.
  return true;
}

void _SerialDevT::CommDevGetTimeOut(std::uint32_t* pRdInterval, std::uint32_t* pRdFactor, std::uint32_t* pRdConst,
                                    std::uint32_t* pWrFactor, std::uint32_t* pWrConst) {
  SerialDevRecS* r = SerialDevRec();
  if (r == nullptr) return;
  if (pRdInterval != nullptr) *pRdInterval = r->uTimeOut[0];
  if (pRdFactor != nullptr) *pRdFactor = r->uTimeOut[1];
  if (pRdConst != nullptr) *pRdConst = r->uTimeOut[2];
  if (pWrFactor != nullptr) *pWrFactor = r->uTimeOut[3];
  if (pWrConst != nullptr) *pWrConst = r->uTimeOut[4];
}

std::uint32_t _SerialDevT::CommDevGetLastCommError() {
  SerialDevRecS* r = SerialDevRec();
  if (r == nullptr) return 0;
  // Read and clear: a second call returns 0 until a new error is stored by any process sharing the
  // record.
  std::uint32_t u = r->uLastError;
  r->uLastError = 0;
  return u;
}

// --- Queues --------------------------------------------------------------------

void _SerialDevT::CommDevRXQueueClear() {
  // Up to R7ZZ_SERIAL_QCLEAR_ROUNDS rounds of flushing and then counting; bytes that still wait
  // are flushed again after a R7ZZ_TIM_SERIAL_QCLEAR_STEP_MS pause. An empty queue, an unreadable
  // state or a closed port ends it.
  for (std::uint32_t uRound = 0; m_iFd >= 0 && uRound < R7ZZ_SERIAL_QCLEAR_ROUNDS; ++uRound) {
    tcflush(m_iFd, TCIFLUSH);
    std::uint32_t uFlags = 0, uIn = 0, uOut = 0;
    bool bRead = readErrorState(&uFlags, &uIn, &uOut);
    // Looking at the error state consumes counter changes, so a break is latched here rather than
    // lost; other line errors seen here are not reported.
    SerialDevSetBreakStatus((uFlags & SERIAL_LINEERR_BREAK) != 0);
    if (!bRead || uIn == 0) return;
    _APIThread_Thread_Sleep(R7ZZ_TIM_SERIAL_QCLEAR_STEP_MS);
  }
}

void _SerialDevT::CommDevTXQueueClear() {
  for (std::uint32_t uRound = 0; m_iFd >= 0 && uRound < R7ZZ_SERIAL_QCLEAR_ROUNDS; ++uRound) {
    tcflush(m_iFd, TCOFLUSH);
    std::uint32_t uFlags = 0, uIn = 0, uOut = 0;
    bool bRead = readErrorState(&uFlags, &uIn, &uOut);
    SerialDevSetBreakStatus((uFlags & SERIAL_LINEERR_BREAK) != 0);
    // A TIOCOUTQ failure reads as an empty output queue, which ends the loop.
    if (!bRead || uOut == 0) return;
    _APIThread_Thread_Sleep(R7ZZ_TIM_SERIAL_QCLEAR_STEP_MS);
  }
}

// --- Transfers -----------------------------------------------------------------

int _SerialDevT::CommDevSendBlock(const void* pData, std::uint16_t uLen) {
  if (m_iFd < 0) {
    storeError(EBADF);
    return -1;
  }
  // Line errors seen before a send are recorded; they do not stop it.
  std::uint32_t uCode = checkLineErrors();
  if (uCode != 0) storeError(uCode);

  const std::uint8_t* p = static_cast<const std::uint8_t*>(pData);
  // Write deadline: factor per byte plus constant, for example factor 1, constant 100 and 50 bytes
  // give 150 ms; 0 means waiting without limit.
  std::uint32_t uTotal = m_uApplied[3] * static_cast<std::uint32_t>(uLen) + m_uApplied[4];
  std::uint32_t uStart = _APITStamp_TimeTr_msGet();
  std::uint16_t uSent = 0;
  while (uSent < uLen) {
    // On the non-blocking descriptor a full buffer gives a short count or EAGAIN rather than a
    // wait past the deadline.
    ssize_t n = ::write(m_iFd, p + uSent, static_cast<std::size_t>(uLen - uSent));
    if (n > 0) {
      uSent = static_cast<std::uint16_t>(uSent + n);
      continue;
    }
    // A write that returns 0 is treated like EAGAIN and waits for room.
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      storeError(lastErrno());
      return -1;
    }
    // Output buffer full: wait for room, within the write time-out (none
    // when both write time-outs are 0).
    int iWait = -1;
    if (uTotal != 0) {
      std::uint32_t uEl = _APITStamp_TimeEl_msGet(uStart);
      // Deadline reached: the loop ends and the partial count is returned without storing an
      // error.
      if (uEl >= uTotal) break;
      iWait = static_cast<int>(uTotal - uEl);
    }
    pollfd pfd{m_iFd, POLLOUT, 0};
    // A poll interrupted by a signal or timed out goes back to the write, which then decides.
    int rc = ::poll(&pfd, 1, iWait);
    if (rc < 0 && errno != EINTR) {
      storeError(lastErrno());
      return -1;
    }
    // An error condition without writability fails with EIO; when POLLOUT is also set, the write
    // is tried and reports the cause itself.
    if (rc > 0 && (pfd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 && (pfd.revents & POLLOUT) == 0) {
      storeError(EIO);
      return -1;
    }
  }
  // A count below uLen means the write time-out ended the send.
  return uSent;
}

bool _SerialDevT::readCall(std::uint8_t* p, std::uint16_t uLen, std::uint16_t* pGot) {
  const std::uint32_t uInterval = m_uApplied[0];
  // Example: with the defaults {0, 0, 500, 0, 0} any length gives 500 ms; factor 2, constant 100
  // and 10 bytes give 120 ms.
  const std::uint64_t uTotal64 = static_cast<std::uint64_t>(m_uApplied[1]) * uLen + m_uApplied[2];
  // Capped to 32 bits so a huge product cannot wrap to a short or zero deadline.
  const std::uint32_t uTotal = uTotal64 > 0xFFFFFFFEull ? 0xFFFFFFFEu : static_cast<std::uint32_t>(uTotal64);
  const std::uint32_t uStart = _APITStamp_TimeTr_msGet();
  // The read interval counts only once a byte has come, from the time of the latest byte.
  std::uint32_t uLastByte = uStart;
  std::uint16_t uGot = 0;
  *pGot = 0;
  while (uGot < uLen) {
    ssize_t n = ::read(m_iFd, p + uGot, static_cast<std::size_t>(uLen - uGot));
    if (n > 0) {
      uGot = static_cast<std::uint16_t>(uGot + n);
      uLastByte = _APITStamp_TimeTr_msGet();
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      // errno 0 becomes EIO so m_iReadErr is non-zero and ReadFileFixFailed reports the failure.
      m_iReadErr = errno != 0 ? errno : EIO;
      *pGot = uGot;
      return false;
    }
    // Nothing waits. The call has its own deadline; a read interval, when
    // set, also ends it once the line has gone quiet after a byte. A port
    // without any read time-out returns what it has.
    std::uint32_t uEl = _APITStamp_TimeEl_msGet(uStart);
    // With no read time-out the call returns at once with what was read.
    if (uTotal == 0 || uEl >= uTotal) break;
    std::uint32_t uWait = uTotal - uEl;
    // Example: interval 20 ms, 5 ms since the last byte and 300 ms left give a 15 ms poll.
    if (uInterval != 0 && uGot != 0) {
      std::uint32_t uQuiet = _APITStamp_TimeEl_msGet(uLastByte);
      if (uQuiet >= uInterval) break;
      if (uInterval - uQuiet < uWait) uWait = uInterval - uQuiet;
    }
    pollfd pfd{m_iFd, POLLIN, 0};
    // poll takes an int of milliseconds, hence the cap.
    int rc = ::poll(&pfd, 1, static_cast<int>(uWait > 0x7FFFFFFFu ? 0x7FFFFFFFu : uWait));
    if (rc < 0 && errno != EINTR) {
      m_iReadErr = errno;
      *pGot = uGot;
      return false;
    }
    if (rc > 0 && (pfd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
      // Nothing to read and the line hung up (a pseudo-terminal whose
      // master closed): no byte will ever come, fail now.
      m_iReadErr = EIO;
      *pGot = uGot;
      return false;
    }
  }
  *pGot = uGot;
  return true;
}

// Each read call gets its own full deadline, so the whole read can wait up to m_uReadCalls times
// one call's time-out.
bool _SerialDevT::ReadFileFix(void* pBuf, std::uint16_t uLen, std::uint16_t* pGot) {
  std::uint8_t* p = static_cast<std::uint8_t*>(pBuf);
  std::uint16_t uGot = 0;
  bool bLastOk = true;
  m_iReadErr = 0;
  // A device that answers a little late is still read: each call waits its
  // own time-out for what is still missing.
  for (std::uint32_t uCall = 0; uCall < m_uReadCalls; ++uCall) {
    std::uint16_t uThis = 0;
    m_iReadErr = 0;
    // Each call asks only for the bytes still missing; a failed call does not end the loop, and
    // only the last call's result counts.
    bLastOk = readCall(p + uGot, static_cast<std::uint16_t>(uLen - uGot), &uThis);
    uGot = static_cast<std::uint16_t>(uGot + uThis);
    if (bLastOk && uGot >= uLen) break;
  }
  *pGot = uGot;
  // Sets errno for the caller as the header describes.
  if (!bLastOk) errno = m_iReadErr;
  return bLastOk && uGot == uLen;
}

int _SerialDevT::CommDevReceiveBlock(void* pBuf, std::uint16_t uLen) {
  if (m_iFd < 0) {
    storeError(EBADF);
    return -1;
  }
  std::uint16_t uGot = 0;
  // A read that only timed out is not an error: its partial count is returned below unless a line
  // error spoils it.
  if (!ReadFileFix(pBuf, uLen, &uGot) && ReadFileFixFailed()) {
    storeError(static_cast<std::uint32_t>(m_iReadErr));
    return -1;
  }
  // Line errors during the receive spoil what came.
  std::uint32_t uCode = checkLineErrors();
  if (uCode != 0) {
    storeError(uCode);
    return -1;
  }
  return uGot;
}

// --- Break ---------------------------------------------------------------------

void _SerialDevT::SerialDevSetBreakStatus(bool bBreak) {
  SerialDevRecS* r = SerialDevRec();
  // Only sets the flag; SerialDevGetBreakStatus is what clears it.
  if (bBreak && r != nullptr) r->bBreakSeen = 1;
}

bool _SerialDevT::SerialDevGetBreakStatus() {
  SerialDevRecS* r = SerialDevRec();
  // A latched break is reported and cleared before the port is asked.
  if (r != nullptr && r->bBreakSeen != 0) {
    r->bBreakSeen = 0;
    return true;
  }
  // Asking the port looks at the counters, which also consumes any other line-error changes since
  // the last look.
  return CommDevLineBreakGet();
}

bool _SerialDevT::SerialDevCharsInInput() {
  std::uint32_t uFlags = 0, uIn = 0, uOut = 0;
  if (m_iFd < 0 || !readErrorState(&uFlags, &uIn, &uOut)) return false;
  SerialDevSetBreakStatus((uFlags & SERIAL_LINEERR_BREAK) != 0);
  return uIn != 0;
}

bool _SerialDevT::CommDevLineBreakGet() {
  std::uint32_t uFlags = 0, uIn = 0, uOut = 0;
  if (m_iFd < 0 || !readErrorState(&uFlags, &uIn, &uOut)) return false;
  return (uFlags & SERIAL_LINEERR_BREAK) != 0;
}

std::uint32_t _SerialDevT::CommDevLineBreakTms(BaudRateE eBaud) {
  // Example: 9600 gives 3 ms, 19200 through 921600 give 2 ms, and 4800 or values outside the enum
  // range give 4 ms; the middle case relies on the enum order.
  if (eBaud == BAUDRATE_9600) return 3;
  if (eBaud >= BAUDRATE_19200 && eBaud <= BAUDRATE_921600) return 2;
  return 4;
}

bool _SerialDevT::CommDevLineBreakSet(bool bShort) {
  // A closed port reports true without doing anything.
  if (m_iFd < 0) return true;
  BaudRateE eBaud = CommDevGetBaudRate();
  if (bShort) {
    // A short break waits R7ZZ_TIM_SERIAL_SHORT_BREAK_LEAD_MS first and then uses the 4800 length,
    // 4 ms.
    _APIThread_Thread_Sleep(R7ZZ_TIM_SERIAL_SHORT_BREAK_LEAD_MS);
    eBaud = BAUDRATE_4800;
  }
  // A pseudo-terminal has no break; the line stays as it is there.
  (void)ioctl(m_iFd, TIOCSBRK);
  // The sleep between setting and clearing the break is the break's length.
  _APIThread_Thread_Sleep(CommDevLineBreakTms(eBaud));
  (void)ioctl(m_iFd, TIOCCBRK);
  // Always true; the results of both ioctl calls are not looked at.
  return true;
}

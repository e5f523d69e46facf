#pragma once
// The boot-loader library: drives the device's boot loader to identify the
// device, erase, blank-check, program and verify its flash, and format its
// flash file system.
//
// A run, from one worker thread (every call blocks it):
//
//   R7ZZLoader_LnkDescrS link = ...;           // 1 serial COM n, 2 Ethernet a.b.c.d
//   r7zzloader__OpenLink(&link);
//   r7zzloader_WaitReset(10000);              // until the boot loader answers
//   R7ZZLoaderArchE arch;
//   r7zzloader_BootEnter(R7ZZLOADER_TARG_MAIN, &arch);
//   unsigned char type;
//   r7zzloader___GetType(1, &type);
//   r7zzloader___SetBaud(R7ZZLOADER_BAUD_921600);
//   r7zzloaderFlashErase();  r7zzloader__BlankChk();
//   r7zzloader_FlashProg(L"/path/fw.bin", 0, 0);
//   r7zzloader__FlashChk(L"/path/fw.bin");
//   r7zzloader__BootExit(true, true);
//   r7zzloader_CloseLink(&link);
//
// Every call answers 0 on success or one of the results below.
// r7zzloaderPercentGet and r7zzloader_BootAbort may be called from any
// other thread while a call runs: the first reports the running call's
// progress, the second makes it end soon with R7ZZLOADER_ERR_ABORTED.
// An abort stays in force for every later call of the run (so that a run
// that was told to stop does not go on with its next step) until the next
// r7zzloader__OpenLink; r7zzloader__BootExit and r7zzloader_CloseLink are
// never refused, so that an aborted run still leaves the boot loader and
// closes its link.
//
// Where the calls go is the backend's matter (t4kzzloaderbackend.h): the
// device on its serial or Ethernet link (the default), or a scripted
// stand-in for tests.
#include <cstddef>
#include <cstdint>

// The link to the device; the same layout as the link descriptor of the
// communication library.
struct R7ZZLoader_LnkDescrS {
  std::uint32_t eType;    // 0 none, 1 serial, 2 Ethernet
  std::uint32_t uCOMIdx;  // serial port number, counted from 1 (type 1)
  std::uint8_t sAddr[4];  // IPv4 address, first number first (type 2)
};
static_assert(sizeof(R7ZZLoader_LnkDescrS) == 12, "loader link descriptor is 12 bytes");
static_assert(offsetof(R7ZZLoader_LnkDescrS, uCOMIdx) == 4, "loader link descriptor layout");
static_assert(offsetof(R7ZZLoader_LnkDescrS, sAddr) == 8, "loader link descriptor layout");

enum R7ZZLoaderLnkE : std::uint32_t {
  R7ZZLOADER_LNK_NONE = 0,
  R7ZZLOADER_LNK_SERIAL = 1,
  R7ZZLOADER_LNK_ETHERNET = 2,
};

// The part of the device whose boot loader is addressed.
enum R7ZZLoaderTargE : std::int32_t {
  R7ZZLOADER_TARG_MAIN = 0,   // main frame
  R7ZZLOADER_TARG_PANEL = 1,  // panel
};

// The processor architecture the boot loader reports.
enum R7ZZLoaderArchE : std::int32_t {
  R7ZZLOADER_ARCH_UNKNOWN = 0,
  R7ZZLOADER_ARCH_1 = 1,
  R7ZZLOADER_ARCH_2 = 2,
  R7ZZLOADER_ARCH_3 = 3,
  R7ZZLOADER_ARCH_4 = 4,
};

// Transfer speed after r7zzloader___SetBaud (the serial line's baud index).
enum R7ZZLoaderBaudE : std::int32_t {
  R7ZZLOADER_BAUD_115200 = 8,
  R7ZZLOADER_BAUD_230400 = 9,
  R7ZZLOADER_BAUD_460800 = 10,
  R7ZZLOADER_BAUD_921600 = 11,
};

// Results. 1 to 4 and 7 are communication failures, 5 a verify mismatch,
// 8 an unusable firmware file, 9 an abort asked for by the program.
enum R7ZZLoaderResultE : int {
  R7ZZLOADER_OK = 0,
  R7ZZLOADER_ERR_LINK = 1,      // no link open, or the link could not be opened
  R7ZZLOADER_ERR_SEND = 2,      // sending on the link failed (link lost)
  R7ZZLOADER_ERR_NOANSWER = 3,  // the boot loader did not answer in time
  R7ZZLOADER_ERR_NORESET = 4,   // the boot loader did not come up within the reset wait
  R7ZZLOADER_ERR_VERIFY = 5,    // the flash content differs from the file
  R7ZZLOADER_ERR_DEVICE = 6,    // the boot loader refused the request (not entered, not blank, bad request)
  R7ZZLOADER_ERR_PROTOCOL = 7,  // a damaged or unexpected answer
  R7ZZLOADER_ERR_FILE = 8,      // the firmware file is missing, unreadable, empty or too large
  R7ZZLOADER_ERR_ABORTED = 9,   // r7zzloader_BootAbort
  R7ZZLOADER_ERR_ARG = 10,      // an argument out of range (target, baud, missing pointer)
};

extern "C" {

// Opens the link (serial port COM uCOMIdx, or TCP to the device's port
// 53249) and clears an abort of an earlier run. A link still open is closed
// first.
int r7zzloader__OpenLink(R7ZZLoader_LnkDescrS* pDescr);
// Waits until the device's boot loader answers (after its power-on or the
// console's "boot"), asking it again and again; R7ZZLOADER_ERR_NORESET when
// it did not within ulTimeOutMs.
int r7zzloader_WaitReset(unsigned long ulTimeOutMs);
// Opens a session with the boot loader of the target; *peArch (when given)
// gets the architecture it reports.
int r7zzloader_BootEnter(R7ZZLoaderTargE eTarget, R7ZZLoaderArchE* peArch);
// The device type byte; iWhich 1 is the main frame's device type.
int r7zzloader___GetType(int iWhich, unsigned char* pType);
// The transfer speed for the rest of the session.
int r7zzloader___SetBaud(R7ZZLoaderBaudE eBaud);
// Erases the target's flash; then checks that it is blank.
int r7zzloaderFlashErase(void);
int r7zzloader__BlankChk(void);
// Programs the file (NUL-terminated wide path) into the erased flash; the
// two further arguments are reserved (0). The image is checked with a CRC
// when it has arrived.
int r7zzloader_FlashProg(const wchar_t* pwszFile, int iReserved1, int iReserved2);
// Compares the flash content with the file.
int r7zzloader__FlashChk(const wchar_t* pwszFile);
// Formats the device's flash file system.
int r7zzloader___FFS_Fmt(void);
// Ends the session: the boot loader starts the device's firmware. bReset:
// through a full restart of the device (its network interface starts
// anew and a TCP link ends); false: the boot loader hands over to the
// firmware directly. bImage: a new firmware image was programmed in this
// session.
int r7zzloader__BootExit(bool bReset, bool bImage);
// Closes the link; also fine when it never opened.
int r7zzloader_CloseLink(R7ZZLoader_LnkDescrS* pDescr);
// Progress of the running call in percent (0..100).
int r7zzloaderPercentGet(void);
// Makes the running call end soon with R7ZZLOADER_ERR_ABORTED.
int r7zzloader_BootAbort(void);

}  // extern "C"

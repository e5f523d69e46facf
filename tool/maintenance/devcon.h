#pragma once
// The device console link: the lowest layer of the device's text console,
// reached directly over the serial or Ethernet link, outside the
// communication server.
//
// One process-wide link (plain global state, no lock; GUI thread only):
// byte and buffer sending, one-byte receiving, the reader of a console reply
// (text, optional result field "#ddddd", prompt ">", or the "ready\r\n"
// hand-shake of a transfer), the command sender with its per-command reply
// time-outs and its hand-over to XMODEM (xmodem.h) for "put" and "get", and
// the switch of the console's baud rate.
//
// A console reply as the device sends it: the reply text, then optionally
// the result field ("#" and five characters read with "%d", so that "#"
// stands six bytes before the prompt), then the prompt byte ">". During long
// operations the device may interleave ACK bytes (0x06).
//
// Results share one integer space (R7zzP_COM_ErrT): 0 success, the codes
// below, or the device's own non-negative result number from the result
// field; the two are not told apart (a device result 58 reads as a time-out).
//
// Typical session (the session layer adds the line ends):
//   DevCon_LinkOpen(descr, BAUDRATE_115200);
//   DevCon_BaudSet(BAUDRATE_460800, 0);
//   char reply[16384];
//   int r = DevCon_Command("dir\r\n", 5, reply, sizeof reply, nullptr, 0, 0, 128, nullptr, nullptr, idle);
//   DevCon_Command("byebye\r", 7, reply, sizeof reply, nullptr, 0, 0, 128, nullptr, nullptr, nullptr);
//   DevCon_LinkClose();
#include <cstdint>
#include <functional>

#include "r7zzsrvcli.h"

class CommDevCmdT;

// The console result space.
typedef int R7zzP_COM_ErrT;

enum R7zzP_COM_ErrE : int {
  R7ZZP_COM_OK = 0,
  R7ZZP_COM_XM_OPEN = 42,      // XMODEM: the local file could not be opened
  R7ZZP_COM_XM_WRITE = 43,     // XMODEM: writing the received data to the local file failed
  R7ZZP_COM_XM_READ = 44,      // XMODEM: reading the local file failed
  R7ZZP_COM_XM_TIMEOUT = 48,   // XMODEM: time-out, too many retries or a block out of sequence
  R7ZZP_COM_XM_CANCEL = 49,    // XMODEM: cancelled by the device (CAN) or by the abort callback
  R7ZZP_COM_SEND = 50,         // sending on the link failed
  R7ZZP_COM_MALFORMED = 51,    // no "#" at its place before the prompt, no number or a negative one
  R7ZZP_COM_OVERFLOW = 53,     // reply longer than the caller's buffer
  R7ZZP_COM_PORT_RANGE = 54,   // COM port number outside 1 to 256
  R7ZZP_COM_LINK_OPEN = 55,    // the link object could not be created or opened
  R7ZZP_COM_LINK_TYPE = 56,    // unknown link type
  R7ZZP_COM_NO_LINK = 57,      // no link is open
  R7ZZP_COM_TIMEOUT = 58,      // no complete reply within the reply time-out
  R7ZZP_COM_BUSY = 59,         // a console command or baud switch is already running
  R7ZZP_COM_XM_FAIL = 61,      // XMODEM: block size outside 128 to 1024, or another transfer failure
  R7ZZP_COM_BAD_COMMAND = 62,  // the command text holds a CR, LF or NUL of its own: nothing was sent
};

// Progress of a transfer: a percentage (it can pass 100 on the last, partial
// block), or -1 when the transfer ended with an error.
typedef void (*DevCon_ProgressFnT)(int iPercent);
// Non-zero aborts the running transfer.
typedef int (*DevCon_AbortFnT)();
// Called while a reply is awaited (the GUI processes its events there). It
// must not start another console command: such a command is refused with
// R7ZZP_COM_BUSY.
typedef void (*DevCon_IdleFnT)();

// Opens the link: type 1 serial (port uCOMIdx, counted from 1) or 2 Ethernet
// (sAddr). Serial links run at the given baud index (BaudRateE, 8 = 115200)
// with no parity, eight data bits, one stop bit. 0, 54, 55 or 56. A link
// still open is closed first.
R7zzP_COM_ErrT DevCon_LinkOpen(R7ZZProt_LnkDescrT sDescr, int iBaudIdx);
// Closes and destroys the link if one is open.
void DevCon_LinkClose();

// Sends bytes; every send first discards the input still waiting unread.
// 0, 50 or 57.
R7zzP_COM_ErrT DevCon_TxBytes(const void* pData, std::uint16_t uLen);
R7zzP_COM_ErrT DevCon_TxByte(std::uint8_t uByte);
R7zzP_COM_ErrT DevCon_TxBuf(const void* pData, std::uint16_t uLen);
// 1 when a byte arrived within the link's read time-out, else 0 (also
// without a link).
int DevCon_RxByte(std::uint8_t* pByte);

// 1 when an abort callback is installed and asks to abort, else 0.
int DevCon_AbortPoll();
// One more block done: the progress callback gets count * 100 / total (or -1
// when the total is 0); nothing without a callback.
void DevCon_Progress();
// Serves the idle callback of the running command while its transfer waits
// (for the other side's start, an answer, the next bytes): the GUI paints
// the transfer's progress and takes its Abort button meanwhile. At most once
// every MAINT_TIM_XM_IDLE_MS, the first time at once; nothing outside a
// transfer or without a callback.
void DevCon_TransferIdle();
// Waits ms of the console's millisecond tick (DevCon_TickGet) in short
// sleeps. pfnIdle (when given) is called before the first, between two and
// after the last of them, so that the GUI goes on painting through the wait.
void DevCon_Wait(std::uint32_t ms, DevCon_IdleFnT pfnIdle);
// DevCon_Wait for the baud switch's settling pause, 400 ms.
void DevCon_Delay400(DevCon_IdleFnT pfnIdle = nullptr);

// Reads one console reply into pBuf (iBufSize bytes) within uTimeOutMs for
// the whole reply. On success the buffer holds the reply text, terminated,
// without the prompt and without the result field and the line end before
// it; the result is 0 or the device's result number. bAcceptReady ends the
// read with 0 when the first seven bytes are "ready\r\n"; bSkipAck drops ACK
// bytes. Otherwise 51, 53, 57 or 58 (after a time-out the bytes received so
// far stay in the buffer, not terminated). 57 also as soon as the device has
// closed or reset the connection: nothing more can come.
R7zzP_COM_ErrT DevCon_ReplyRead(char* pBuf, int iBufSize, std::uint32_t uTimeOutMs, bool bAcceptReady,
                                DevCon_IdleFnT pfnIdle, bool bSkipAck);

// True when the last DevCon_ReplyRead (also inside DevCon_Command) ended
// because its time-out ran out: a result 58 that the device did not send.
bool DevCon_LastReplyTimedOut();
// True when the last DevCon_ReplyRead ended (with 57) because the device
// closed or reset the connection while its reply was awaited.
bool DevCon_LastReplyLinkLost();
// The number of text bytes the last DevCon_ReplyRead left in its buffer,
// up to its terminator (a NUL the device sent is among them; after a
// time-out, the bytes received so far).
int DevCon_LastReplyLength();

// Sends one command line (with its line end) and reads its reply. "byebye"
// and "reset" return as soon as they are sent. "put" and "get" run the
// XMODEM transfer of pwszLocal after the device's "ready\r\n" (send,
// respectively receive; lRxLimit bytes at most are written, negative: the
// size is unknown; lFileSize sets the progress total in blocks of
// iBlockSize, and 0 keeps the callbacks of the previous transfer). pfnIdle
// is called while the reply is awaited and while the transfer waits.
// The line end ("\r\n" or "\r") at the end is the command's only one: a CR,
// LF or NUL before it would end the line early and let the device run what
// follows as a command of its own, so such a command is not sent (62).
// DevCon_CommandIsOneLine tells whether a command text is such a line.
bool DevCon_CommandIsOneLine(const char* pCmd, std::uint16_t uLen);
R7zzP_COM_ErrT DevCon_Command(const char* pCmd, std::uint16_t uLen, char* pReply, int iReplySize,
                              const wchar_t* pwszLocal, long lRxLimit, long lFileSize, int iBlockSize,
                              DevCon_ProgressFnT pfnProgress, DevCon_AbortFnT pfnAbort, DevCon_IdleFnT pfnIdle);

// Switches the console's baud rate. ulBaud 0: device and local link move to
// the index's rate (8 115200, 9 230400, 10 460800, else 921600); otherwise
// only the device is told ulBaud (Ethernet). After a failure the local link
// runs at 115200 again (unless the result is 57). pfnIdle (when given) is
// called while the switch waits: for the probe's reply and through its
// settling pauses (about a second in all).
R7zzP_COM_ErrT DevCon_BaudSet(int iBaudIdx, unsigned long ulBaud, DevCon_IdleFnT pfnIdle = nullptr);

// --- For the transfer layer and for tests ----------------------------------

// The millisecond tick every wait of the console and of XMODEM measures with.
std::uint32_t DevCon_TickGet();
// Replaces the tick source (null: the tool's millisecond tick). Tests use a
// faster clock to run the long retry paths in little time.
typedef std::uint32_t (*DevCon_TickFnT)();
void DevCon_TickSourceSet(DevCon_TickFnT pfnTick);

// Creates the link object for DevCon_LinkOpen: the descriptor, the
// exclusive flag, the success byte and the time-out divisor the link classes
// take. Empty: the serial or Ethernet device class.
typedef std::function<CommDevCmdT*(const R7ZZProt_LnkDescrT& sDescr, bool bFlag, bool* pbOk,
                                   std::uint8_t uDivisor)>
    DevCon_DevFactoryT;
void DevCon_DevFactorySet(DevCon_DevFactoryT fnFactory);

// The open link (null when none).
CommDevCmdT* DevCon_LinkGet();
// The transfer bookkeeping left by the last transfer.
int DevCon_BlockTotalGet();
int DevCon_BlockCountGet();
// Back to the state at program start: link closed, callbacks and counts
// cleared, tick source and device factory back to their defaults.
void DevCon_Reset();

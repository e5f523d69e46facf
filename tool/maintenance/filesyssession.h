#pragma once
// The console session: the controller's view of the device's text console.
//
// A session is opened after a short detour through the communication
// server (connect in link mode 1, read the device's version and state,
// ask the device to switch to its console with server command 7, leave the
// server) and then runs over the console link of devcon.h, opened by the
// program itself. The session sends one console command at a time and hands
// back its reply, keeps the device's console alive with "keepalive" every
// 8 s, sets the XMODEM block size (and on Ethernet the device's line speed)
// for transfers, keeps the device's current folder, and ends with "byebye".
//
// Every function runs on the GUI thread. While a command waits for its reply
// the GUI keeps processing events; the keepalive timer is stopped for that
// time. A session closed from an event handled during such a wait (the page
// was left) is closed as soon as the running command has returned, never
// under it.
//
// Session state lives in the controller: connected and Ethernet flags,
// consoleState, keepaliveTimer, consolePath, and consoleCmdParam, the XMODEM
// block size; the reduced-rate flag is kept in a small record owned by the
// controller (filesysReducedRateGet).
//
//   if (filesysConnect(d, nullptr, true, false, true, nullptr) > 0) {
//     filesysDriveSet(d, "A:");
//     QString reply;
//     filesysCommand(d, "dir", &reply, QString(), 0, 0, nullptr, nullptr, true);
//     filesysDisconnect(d, true);
//   }
#include <QString>
#include <cstdint>
#include <functional>

#include "devcon.h"
#include "r7zzdeviceidentity.h"
#include "r7zzsrvcli.h"

class r7zzDirector;

// Size of the reply buffer of one console command (the reply text is at most
// one byte less).
inline constexpr int kFilesysReplyBytes = 16384;
// The XMODEM block size a controller starts with and falls back to.
inline constexpr int kFilesysBlockDefault = 128;

// Opens a session. version: 8 bytes (no terminating zero) that receive the
// main frame's version (4 bytes of status item 92, 2 of item 93, "-", the
// hardware letter "r"/"c", upper case when item 139 reads 0, or "?"), or
// null. force: open the console even when the device reports neither a
// state (item 113) nor the console flag (item 139), at 115200 baud without
// baud switch and keepalive. recovery: handed to the Ethernet recovery.
// bootState: receives item 113 (0 when the detour did not get that far), or
// null.
// Result: 1 console open with baud switch and keepalive; 0 console open
// without them (forced), or no console at all; -1 failure (already
// connected, settings unreadable, server connection or disconnection
// failed, console link or baud switch failed); -2 the Ethernet recovery
// failed.
int filesysConnect(r7zzDirector& d, char* version, bool showErrors, bool force, bool recovery, int* bootState);

// Sends one console command (text without line end) and waits for its
// reply. localFile: the local file of a "put" or "get" (else empty); rxLimit
// and fileSize: receive limit and size of that transfer; progress and abort:
// the transfer's callbacks (or null). A device result of 1 ("try again")
// sends the command once more, unless running it twice would not do the
// same as once ("del", "format", "put", "untar", "eraseflash", "boot", "cd"
// with a folder). reply receives the reply text (may be null). After "put"
// and "get" an empty line follows; after a "put" whose transfer went
// through, the device's answer to it (its verdict on the file) is the
// result. With showErrors a failure is shown in an error box (never for
// "keepalive"). A command text holding a CR, LF or NUL is not sent (62).
// Returns the console result code.
//
// The progress of transfers goes as runs: a transfer with a fileSize above
// 0 and a progress callback starts a run over fileSize bytes, transfers with
// fileSize 0 go on with it (the files of one send under one progress
// dialog; without a run they show nothing). The run ends, and its callback
// gets -1, when its bytes have all gone, after the file a "get" received,
// when a transfer of it fails, when the next run starts or when the session
// closes.
int filesysCommand(r7zzDirector& d, const QString& command, QString* reply, const QString& localFile, long rxLimit,
                   long fileSize, DevCon_ProgressFnT progress, DevCon_AbortFnT abort, bool showErrors);

// The keepalive tick: sends "keepalive"; its result is never shown.
// Nothing is sent while a box waits for the operator; on a link the device
// closed or reset (or none) nothing is sent and the keepalive timer stops.
void filesysTimer(r7zzDirector& d);

// Closes the session when one is open: keepalive timer stopped, "byebye"
// when sayBye, link closed, status bar and flags cleared. Called while a
// command waits, the close is carried out when that command has returned.
void filesysDisconnect(r7zzDirector& d, bool sayBye);

// "drive X:". 0, or -1 after going back one page (unless the update menu is
// shown).
int filesysDriveSet(r7zzDirector& d, const QString& drive);

// "cd": the first line of the reply becomes the page container's
// description and, without one trailing "\", the controller's consolePath.
// 0, or -1 (consolePath null, back one page unless the update menu is shown).
int filesysCwdGet(r7zzDirector& d);

// The XMODEM block size of transfers ("xmpack"), and on Ethernet the
// device's line speed for them. Returns the console result code; a refused
// "xmpack" on a serial link leaves 128-byte blocks and answers 0, on
// Ethernet it sets the device's speed back to 921600 and is answered.
int filesysXmpackSet(r7zzDirector& d, bool enable, unsigned long deviceBaud, int blockEthernet, int blockSerial);
// 1024-byte blocks; on Ethernet 921600 baud with reducedRate, else 2000000.
int filesysXmpack1024(r7zzDirector& d, bool enable, bool reducedRate);
// 256-byte blocks; on Ethernet 460800 baud.
int filesysXmpack256(r7zzDirector& d, bool enable);

// The Ethernet recovery before a console or the boot loader is reached
// (ethDeviceRecover, or the test seam's). 0 when the device can be used.
int filesysRecover(r7zzDirector& d, bool force);

// The error box of a console result: nothing for 0, 19 and 49; else
// "ST_COMMUNICATION_ERROR" (with " - ST_CONNECTION_FAILED" for 55) and the
// code, over the current page.
void filesysConnError(r7zzDirector& d, int code);

// The session's XMODEM block size (the controller's consoleCmdParam, 128
// once it is set up) and its reduced-rate flag (item 113 read 2 when the session was opened).
int filesysBlockSizeGet(r7zzDirector& d);
bool filesysReducedRateGet(r7zzDirector& d);
// The identity of the device the last filesysConnect reached through the
// server: serial number (data item 132), hardware type (status item 60),
// product code (item 131) and MAC address (item 133). Not read (read
// false) when the device was not reached or a read still failed after
// its tries.
r7zzDeviceIdentity filesysDeviceIdentityGet(r7zzDirector& d);

// True while a console command of the session waits for its reply; page
// actions started from events handled meanwhile do nothing.
bool filesysCommandRunning();

// --- The server detour (test seam) ---------------------------------------

// What the detour uses of the controller and the server client interface.
// Empty members: the real operation (r7zzDirector::ConnectOn with link mode
// 1 and ConnectOff, r7zzServerI_Request, r7zzServerI_Command,
// r7zzServerI_StatGet, r7zzServerI_DataGet, ethDeviceRecover, _APIThread_Thread_Sleep).
struct FilesysServerOps {
  std::function<std::uint32_t(r7zzDirector&, R7ZZProt_LnkDescrT, bool)> connectOn;
  std::function<std::uint32_t(r7zzDirector&, R7ZZProt_LnkDescrT)> connectOff;
  std::function<std::uint32_t(std::int32_t)> request;
  std::function<std::uint32_t(std::int32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t)> command;
  std::function<std::uint32_t(std::int32_t, std::uint32_t*)> statGet;
  // r7zzServerI_DataGet(item, index, 0, 0, 0, value)
  std::function<std::uint32_t(std::int32_t, std::uint32_t, std::uint32_t*)> dataGet;
  std::function<int(r7zzDirector&, bool)> ethRecover;
  std::function<void(std::uint32_t)> sleep;
};
void filesysServerOpsSet(const FilesysServerOps& ops);
// Back to the real operations; also forgets a pending close.
void filesysSessionReset();

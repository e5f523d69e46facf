#pragma once
// Helpers around the boot-loader library (t4kzzloader.h) that the firmware
// loader thread, the flashing dialog, the forced format and the console
// session share: the error message of a loader result, the event pump the
// console waits with, the library's copy of a link descriptor, the remote
// panel test, and the pauses of a loader run.
//
// The controller's loader status (r7zzDirector::loaderBusyGet and its
// siblings, safe from any thread) is written by the worker threads and read
// by the GUI thread; "idle" (no loader run active, or an abort asked for) is
// !loaderBusyGet().
#include <QString>
#include <cstdint>
#include <functional>

#include "r7zzsrvcli.h"
#include "t4kzzloader.h"

class r7zzDirector;

// The status-text keys of the loader run, in the order a run goes through
// them.
extern const char* const kLoaderTextComErr;     // "ST_LOADER_COM_ERR"
// What the flashing dialog shows in place of kLoaderTextComErr while the run
// goes on: it has not failed, it is still reaching the boot loader.
extern const char* const kLoaderTextConnecting;  // "ST_LOADER_CONNECTING"
extern const char* const kLoaderTextWaitReset;  // "ST_LOADER_WAIT_RESET"
extern const char* const kLoaderTextErase;      // "ST_LOADER_ERASE"
extern const char* const kLoaderTextProgram;    // "ST_LOADER_PROGRAM"
extern const char* const kLoaderTextCheck;      // "ST_LOADER_PROGRAM_CHECK"

// The detail key of a loader result, empty for none: 1, 2, 3, 4, 7
// "ST_LOADER_COM_ERR", 5 "ST_LOADER_VERIFY_ERR", 8 "ST_LOADER_FILE_ERR".
QString loaderErrorDetailKey(int result);
// The message of a loader result: tr("ST_LOADER_ERROR"), then " - " and the
// translated detail when there is one. Empty for 0 and 9 (nothing to say).
QString loaderErrorMessage(int result);
// Shows the message in an error box over the controller's current page,
// with the result as the box's code; nothing for 0 and 9.
void loaderErrorText(r7zzDirector& director, int result);

// Processes the pending GUI events once (the console's idle callback).
void loaderProcessEvents();

// The library's record of a link: type 1 copies the COM port number, type 2
// the address; any other type gives type 0.
void loaderLinkDescrCopy(const R7ZZProt_LnkDescrT& source, R7ZZLoader_LnkDescrS& destination);

// True exactly for panel index 2 (a remote panel).
bool isRemotePanelIndex(int panelIndex);

// The pauses of a loader run (the worker thread sleeps without handling
// events). Tests replace the sleep to run without waiting; null puts back
// the real sleep. Set it only while no loader run is active.
typedef void (*LoaderSleepFnT)(std::uint32_t ms);
void loaderSleep(std::uint32_t ms);
void loaderSleepFnSet(LoaderSleepFnT fn);

// The baud index of the library for the setting "link/baudRate": 230400 9,
// 460800 10, 115200 8, any other 11.
R7ZZLoaderBaudE loaderBaudFromSetting(std::uint32_t baud);

// Sends the device into its boot loader over Ethernet: opens a console
// session (no version wanted; force and recovery handed on, the device's
// panel index into *panelIndex) and sends "boot 1". The device restarts
// into its boot loader, answering 0, not at all before the reply time-out
// (58 of the console's own clock; a 58 the device answered is a refusal
// like any other), or dropping the connection while its answer is awaited.
// Either way the session ends without "byebye".
// 0: the device is on its way, or no console was opened (none could be, or
// the device offers none without force: "boot 1" is then not sent; the
// device may be waiting in its boot loader already). Otherwise the device's or the
// link's result, after the session was closed with "byebye".
int loaderConsoleBoot(r7zzDirector& director, bool force, bool recovery, int* panelIndex);

// On the loader thread: publishes the step key with the library's percent
// as the call finds it, runs the call, then publishes the step again with
// the percent the call ended with (r7zzDirector::loaderStepSet). The call's
// result.
int loaderStepCall(r7zzDirector& director, const char* key, const std::function<int()>& call);

// On the GUI thread: what the flashing dialog shows of the run, a step
// with a percent of that step alone. A look reads the published step, the
// library's percent and the step again: when the run published in between,
// the look shows nothing new. While a step's call runs, its percent is the
// library's once the library has moved away from what the call found (the
// previous call's, such as the 100 % of the step before), and 0 until then.
class LoaderStepView {
 public:
  // False when the run moved on during the look: text() and percent() are
  // those of the last good look.
  bool look(const r7zzDirector& director);
  const QString& text() const { return text_; }
  int percent() const { return percent_; }

 private:
  quint64 serial_ = 0;
  bool moved_ = false;
  QString text_;
  int percent_ = 0;
};

// The wait cursor of one loader run: every wait() is taken back once, by
// restore() or at the end of the scope, and never more often.
class LoaderCursor {
 public:
  LoaderCursor() = default;
  ~LoaderCursor();
  LoaderCursor(const LoaderCursor&) = delete;
  LoaderCursor& operator=(const LoaderCursor&) = delete;
  void wait();
  void restore();

 private:
  int depth_ = 0;
};

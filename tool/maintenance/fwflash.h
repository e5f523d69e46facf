#pragma once
// Flashing a firmware file: the controller's blocking operation on the GUI
// thread that brings the device into its boot loader (serial: the user
// switches it off and on; Ethernet: the console's "boot 1" and a network
// recovery), runs the LoaderThread (loaderthread.h) with its progress in the
// controller's progress dialog and an abort button, waits for its end and
// reports a failure; and the firmware update menu's choice of a file.
#include <QString>
#include <functional>

class r7zzDirector;

struct FwLoaderArgs {
  bool bootFirst = true;         // serial: power-cycle prompt; Ethernet: "boot 1" first
  bool exitFlag = true;          // for the loader thread; always false on a serial link
  bool reportErrors = true;      // clear: a target that never answers its boot loader is no failure
  int target = 0;                // 0 main frame, 1 panel
  QString files[4];              // chosen from by the device type (LoaderThread::chooseFile)
  bool forceScan = true;         // for the console session and the Ethernet recovery
  bool reportConnErrors = true;  // kept for the callers; failures are told whatever it holds
  bool quiet = false;            // show no message at all (the caller tells the user)
  // The caller forgives a failure on architecture 4 (a device without a
  // panel of its own does not answer as one): no message then.
  bool forgiveArch4 = false;
};

// The loader result of the run (0 success), or 1 when the link settings
// could not be read, the boot command failed or the Ethernet recovery
// failed. Returns only after the loader thread has ended (it has then left
// the boot loader and closed its link), also after an abort.
//
// Messages (loaderErrorText), unless quiet: a refused "boot 1" or a failed
// recovery shows the result 1; a failed loader run shows its result, on any
// architecture and for either target, except a result 4 while the run
// still waited for the boot loader ("ST_LOADER_WAIT_RESET") with
// reportErrors clear. The settings failure and an abort show nothing.
int fwLoaderRun(r7zzDirector& director, bool bootFirst, bool exitFlag, bool reportErrors, int target,
                const QString& first, const QString& second, const QString& third, const QString& fourth,
                bool forceScan, bool reportConnErrors, bool quiet);
int fwLoaderRun(r7zzDirector& director, const FwLoaderArgs& args);

// The firmware update menu: lets the user choose an existing file (starting
// in the folder of "update/fwbinaryfile"), stores it there and flashes it
// into the main frame (target index 0) or the panel (1). A cancelled
// dialog, no file or a target index above 1 flash nothing.
void selFWUpdate(r7zzDirector& director, int& targetIndex);

// The progress dialog's label while a run shows its step: the target's
// name (tr("ST_PANEL") or tr("ST_MAINFRAME")), ": " and the translated
// status key; the cancel button reads tr("ST_ABORT"). A run that goes on
// with the status it starts with ("ST_LOADER_COM_ERR") is reaching the
// boot loader: it shows tr("ST_LOADER_CONNECTING") at 0 %, never the error.
void fwLoaderProgressShow(r7zzDirector& director, int target, const QString& statusKey, int percent);
// The dialog while an Ethernet run sends the device into its boot loader
// and finds it again, before the loader's first step: the target's name,
// ": " and tr("ST_LOADER_CONNECTING") over a busy bar, without Abort.
void fwLoaderProgressConnecting(r7zzDirector& director, int target);

// The Ethernet recovery the run (and the forced format) uses before the
// boot loader is reached: filesysRecover (filesyssession.h), which is
// ethDeviceRecover unless the session's test seam replaces it; a function
// set here replaces it for these two only. Null puts it back.
using FwRecoverFn = std::function<int(r7zzDirector& director, bool force)>;
void fwLoaderRecoverSet(FwRecoverFn fn);
int fwLoaderRecover(r7zzDirector& director, bool force);

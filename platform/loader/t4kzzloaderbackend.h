#pragma once
// Where the boot-loader library's calls go. The library's entry points
// (t4kzzloader.h) check their arguments, keep the run's abort in force and
// hand every call to the backend installed now: the device on its link
// (t4kzzloaderdevice.h, the default) or a stand-in (t4kzzloaderfake.h).
//
// A backend's calls come from one worker thread at a time, except
// percent() and abort(), which come from any thread while a call runs.
#include <string>

#include "t4kzzloader.h"

class R7zzLoaderBackend {
 public:
  virtual ~R7zzLoaderBackend();

  virtual int openLink(const R7ZZLoader_LnkDescrS& descr) = 0;
  virtual int waitReset(unsigned long timeoutMs) = 0;
  // arch null: the caller does not want it.
  virtual int bootEnter(int target, int* arch) = 0;
  virtual int getType(int which, unsigned char* type) = 0;
  virtual int setBaud(int baudIndex) = 0;
  virtual int flashErase() = 0;
  virtual int blankCheck() = 0;
  // path: the file name as the local file system spells it (UTF-8).
  virtual int flashProg(const std::string& path, int reserved1, int reserved2) = 0;
  virtual int flashCheck(const std::string& path) = 0;
  virtual int ffsFormat() = 0;
  virtual int bootExit(bool reset, bool image) = 0;
  virtual int closeLink(const R7ZZLoader_LnkDescrS& descr) = 0;

  // Any thread.
  virtual int percent() const = 0;
  // Any thread: the running call (if any) ends soon with
  // R7ZZLOADER_ERR_ABORTED.
  virtual void abort() = 0;
};

// Installs the backend every later call goes to; null puts back the device
// backend. Not owned; it must stay until another is installed. Install only
// while no call runs.
void r7zzloaderBackendSet(R7zzLoaderBackend* backend);
// The backend installed now (never null).
R7zzLoaderBackend* r7zzloaderBackendGet();
// Whether an abort is in force for the current run (r7zzloader_BootAbort
// since the last r7zzloader__OpenLink).
bool r7zzloaderAbortPending();

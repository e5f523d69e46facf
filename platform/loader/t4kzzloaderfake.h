#pragma once
// A scripted stand-in for the device's boot loader, for tests of the code
// that drives the library: every call is logged with its arguments and
// answers what the script says, after the delay the script gives.
//
//   R7zzLoaderFake fake;
//   fake.arch = R7ZZLOADER_ARCH_4;
//   fake.type = 0xFD;
//   fake.script("FlashProg", {0, 400});      // result 0 after 400 ms, percent 0..100
//   fake.results("BootEnter", {6, 0});       // first call 6, then the script's
//   r7zzloaderBackendSet(&fake);
//   ... run ...
//   fake.names()  -> {"OpenLink", "WaitReset", "BootEnter", ...}
//   fake.log()    -> {"OpenLink(2,0,127.0.0.5)", "WaitReset(10000)", ...}
//   r7zzloaderBackendSet(nullptr);
//
// Call names: OpenLink, WaitReset, BootEnter, GetType, SetBaud, FlashErase,
// BlankChk, FlashProg, FlashChk, FFS_Fmt, BootExit, CloseLink, and
// BootAbort for every abort (r7zzloaderPercentGet is not logged).
//
// While a call waits out its delay its percent climbs from 0 to 100; an
// abort ends the wait at once and the call answers abortResult (9). Every
// member is thread-safe.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "t4kzzloaderbackend.h"

class R7zzLoaderFake : public R7zzLoaderBackend {
 public:
  struct Step {
    int result = 0;
    int delayMs = 0;
  };

  R7zzLoaderFake() = default;
  ~R7zzLoaderFake() override = default;

  // What a call answers from now on, and after how long.
  void script(const std::string& name, Step step);
  // Results for the next calls of name, in order; then the script's.
  void results(const std::string& name, const std::vector<int>& queue);
  // Called on the calling thread as each call starts (before its delay).
  void onCall(std::function<void(const std::string& name)> hook);
  // Forgets the log, scripts, queues and hook.
  void reset();

  // Answers of the device.
  std::atomic<int> arch{3};
  std::atomic<int> type{0xFE};
  std::atomic<int> abortResult{9};

  std::vector<std::string> names() const;
  std::vector<std::string> log() const;
  int count(const std::string& name) const;
  // Waits until name was called count times; false on time-out.
  bool waitFor(const std::string& name, int count, int timeoutMs) const;

  // R7zzLoaderBackend.
  int openLink(const R7ZZLoader_LnkDescrS& descr) override;
  int waitReset(unsigned long timeoutMs) override;
  int bootEnter(int target, int* arch) override;
  int getType(int which, unsigned char* type) override;
  int setBaud(int baudIndex) override;
  int flashErase() override;
  int blankCheck() override;
  int flashProg(const std::string& path, int reserved1, int reserved2) override;
  int flashCheck(const std::string& path) override;
  int ffsFormat() override;
  int bootExit(bool reset, bool image) override;
  int closeLink(const R7ZZLoader_LnkDescrS& descr) override;
  int percent() const override { return percent_.load(); }
  void abort() override;

 private:
  int call(const std::string& name, const std::string& args, bool abortable);
  static std::string descrText(const R7ZZLoader_LnkDescrS& d);

  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  std::map<std::string, Step> scripts_;
  std::map<std::string, std::deque<int>> queues_;
  std::function<void(const std::string&)> hook_;
  std::vector<std::pair<std::string, std::string>> log_;
  bool aborted_ = false;  // since the running call started
  std::atomic<int> percent_{0};
};

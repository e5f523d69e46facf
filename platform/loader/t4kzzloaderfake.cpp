/*
 * Serves as a scripted test backend in which every backend method funnels into call(). call() logs
 * the name and arguments under mu_ and takes the scripted Step for that name, with the head of the
 * name's result queue overriding only the result. It wakes any waitFor, runs the hook, then waits
 * out the step's delay while raising percent_. abort() sets aborted_, which is cleared only by
 * openLink and reset; until then every abortable call answers abortResult without waiting, while
 * bootExit and closeLink still run their full delay.
 */
#include "t4kzzloaderfake.h"

#include <algorithm>
#include <chrono>

namespace {
using Clock = std::chrono::steady_clock;
// The wait loop re-checks for an abort and updates the percent at least this often.
constexpr int kRampSliceMs = 5;
}  // namespace

void R7zzLoaderFake::script(const std::string& name, Step step) {
  std::lock_guard<std::mutex> lock(mu_);
  // Replaces any earlier script for the name; queued results still win over its result, but its
  // delay is always used.
  scripts_[name] = step;
}

void R7zzLoaderFake::results(const std::string& name, const std::vector<int>& queue) {
  std::lock_guard<std::mutex> lock(mu_);
  // Replaces any results still queued for the name rather than appending to them.
  queues_[name].assign(queue.begin(), queue.end());
}

void R7zzLoaderFake::onCall(std::function<void(const std::string&)> hook) {
  std::lock_guard<std::mutex> lock(mu_);
  hook_ = std::move(hook);
}

void R7zzLoaderFake::reset() {
  std::lock_guard<std::mutex> lock(mu_);
  scripts_.clear();
  queues_.clear();
  // arch, type and abortResult keep their values across a reset.
  hook_ = nullptr;
  log_.clear();
  aborted_ = false;
  percent_.store(0);
}

std::vector<std::string> R7zzLoaderFake::names() const {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<std::string> out;
  // In call order, including one "BootAbort" entry per abort.
  for (const auto& e : log_) out.push_back(e.first);
  return out;
}

std::vector<std::string> R7zzLoaderFake::log() const {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<std::string> out;
  for (const auto& e : log_) out.push_back(e.first + "(" + e.second + ")");
  return out;
}

int R7zzLoaderFake::count(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mu_);
  return static_cast<int>(std::count_if(log_.begin(), log_.end(), [&](const auto& e) { return e.first == name; }));
}

bool R7zzLoaderFake::waitFor(const std::string& name, int n, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mu_);
  // Woken by the notify_all in call() and abort(); at time-out the predicate is checked once more,
  // so a count reached late still gives true.
  return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    return std::count_if(log_.begin(), log_.end(), [&](const auto& e) { return e.first == name; }) >= n;
  });
}

std::string R7zzLoaderFake::descrText(const R7ZZLoader_LnkDescrS& d) {
  return std::to_string(d.eType) + "," + std::to_string(d.uCOMIdx) + "," + std::to_string(d.sAddr[0]) + "." +
         std::to_string(d.sAddr[1]) + "." + std::to_string(d.sAddr[2]) + "." + std::to_string(d.sAddr[3]);
}

int R7zzLoaderFake::call(const std::string& name, const std::string& args, bool abortable) {
  Step step;
  std::function<void(const std::string&)> hook;
  {
    std::lock_guard<std::mutex> lock(mu_);
    log_.emplace_back(name, args);
    auto s = scripts_.find(name);
    if (s != scripts_.end()) step = s->second;
    auto q = queues_.find(name);
    // An empty or missing queue leaves the scripted result, or 0 when nothing is scripted.
    if (q != queues_.end() && !q->second.empty()) {
      step.result = q->second.front();
      q->second.pop_front();
    }
    hook = hook_;
    cv_.notify_all();
  }
  // Called after mu_ is released, so the hook may call abort() or other members of this fake
  // without deadlocking on the non-recursive mutex.
  if (hook) hook(name);
  percent_.store(0);
  const Clock::time_point start = Clock::now();
  const Clock::time_point end = start + std::chrono::milliseconds(step.delayMs);
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    // Checked before the deadline, so an abort already set makes even a zero-delay call answer
    // abortResult.
    if (abortable && aborted_) return abortResult.load();
    const Clock::time_point now = Clock::now();
    if (now >= end) break;
    const auto done = std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
    // With a 400 ms delay and 100 ms gone, this gives 25; max() keeps a zero delay from dividing
    // by zero.
    percent_.store(static_cast<int>(done * 100 / std::max(1, step.delayMs)));
    // wait_until releases mu_, so abort() can take it and notify, which ends this slice early.
    cv_.wait_until(lock, std::min(end, now + std::chrono::milliseconds(kRampSliceMs)));
  }
  percent_.store(100);
  return step.result;
}

int R7zzLoaderFake::openLink(const R7ZZLoader_LnkDescrS& descr) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Cleared before the call, so an abort from an earlier run does not end this open at once.
    aborted_ = false;
  }
  return call("OpenLink", descrText(descr), true);
}

int R7zzLoaderFake::waitReset(unsigned long timeoutMs) { return call("WaitReset", std::to_string(timeoutMs), true); }

int R7zzLoaderFake::bootEnter(int target, int* archOut) {
  const int r = call("BootEnter", std::to_string(target) + (archOut != nullptr ? ",arch" : ",none"), true);
  // archOut is written only on success; the same holds for typeOut in getType.
  if (r == 0 && archOut != nullptr) *archOut = arch.load();
  return r;
}

int R7zzLoaderFake::getType(int which, unsigned char* typeOut) {
  const int r = call("GetType", std::to_string(which), true);
  if (r == 0) *typeOut = static_cast<unsigned char>(type.load());
  return r;
}

int R7zzLoaderFake::setBaud(int baudIndex) { return call("SetBaud", std::to_string(baudIndex), true); }

int R7zzLoaderFake::flashErase() { return call("FlashErase", "", true); }

int R7zzLoaderFake::blankCheck() { return call("BlankChk", "", true); }

int R7zzLoaderFake::flashProg(const std::string& path, int reserved1, int reserved2) {
  return call("FlashProg", path + "," + std::to_string(reserved1) + "," + std::to_string(reserved2), true);
}

int R7zzLoaderFake::flashCheck(const std::string& path) { return call("FlashChk", path, true); }

int R7zzLoaderFake::ffsFormat() { return call("FFS_Fmt", "", true); }

int R7zzLoaderFake::bootExit(bool reset, bool image) {
  // Not abortable, so after an abort the closing calls still wait out their scripted delay and
  // return their scripted result.
  return call("BootExit", std::to_string(reset ? 1 : 0) + "," + std::to_string(image ? 1 : 0), false);
}

int R7zzLoaderFake::closeLink(const R7ZZLoader_LnkDescrS& descr) { return call("CloseLink", descrText(descr), false); }

void R7zzLoaderFake::abort() {
  std::lock_guard<std::mutex> lock(mu_);
  // The abort is logged like a call, so names(), count() and waitFor() see it.
  log_.emplace_back("BootAbort", "");
  aborted_ = true;
  cv_.notify_all();
}

/*
 * Wraps the device backend `inner`: each loader call is passed on to it and logged as
 * "Name=result" by note(). The calls that begin a step first go through before(), which can block
 * on the installed Shown callback until the GUI has shown that step. stepBegin/stepEnd then
 * bracket the inner call so the step's percents are recorded. inner's progress hook feeds
 * percentMoved, which files each percent under the running step and, once per hold, blocks during
 * programming. All shared state sits under mu_, and every callback runs with mu_ released.
 */
#include "loader_watch.h"

#include "progress_watch.h"

namespace {
// Long enough for a loaded machine; only a stuck GUI reaches it.
constexpr int kPaintWaitMs = 10000;
}  // namespace

WatchedLoaderBackend::WatchedLoaderBackend() {
  // Every progress move of inner reaches percentMoved from here on, whether or not a hold is
  // installed.
  inner.setProgressHook([this](int percent) { percentMoved(percent); });
}

// inner is destroyed only after this body, so the hook is cleared first; otherwise a late progress
// move could call into a half-destroyed wrapper.
WatchedLoaderBackend::~WatchedLoaderBackend() { inner.setProgressHook(nullptr); }

int WatchedLoaderBackend::openLink(const R7ZZLoader_LnkDescrS& d) {
  before("OpenLink");
  stepBegin("OpenLink");
  const int r = note("OpenLink", inner.openLink(d));
  stepEnd("OpenLink");
  // open becomes true only for result 0, while closeLink clears it whatever the result.
  open = r == 0;
  return r;
}
int WatchedLoaderBackend::waitReset(unsigned long ms) {
  before("WaitReset");
  // The callback is copied under the lock and called without it, so it may itself call
  // setAtWaitReset or the accessors without deadlocking on mu_.
  std::function<void()> atWaitReset;
  {
    std::lock_guard<std::mutex> lock(mu_);
    atWaitReset = atWaitReset_;
  }
  if (atWaitReset) atWaitReset();
  stepBegin("WaitReset");
  const int r = inner.waitReset(ms);
  stepEnd("WaitReset");
  return note("WaitReset", r);
}
int WatchedLoaderBackend::bootEnter(int t, int* a) { return note("BootEnter", inner.bootEnter(t, a)); }
int WatchedLoaderBackend::getType(int w, unsigned char* t) { return note("GetType", inner.getType(w, t)); }
int WatchedLoaderBackend::setBaud(int b) { return note("SetBaud", inner.setBaud(b)); }
int WatchedLoaderBackend::flashErase() {
  before("FlashErase");
  stepBegin("FlashErase");
  const int r = inner.flashErase();
  stepEnd("FlashErase");
  return note("FlashErase", r);
}
int WatchedLoaderBackend::blankCheck() { return note("BlankChk", inner.blankCheck()); }
int WatchedLoaderBackend::flashProg(const std::string& p, int a, int b) {
  before("FlashProg");
  stepBegin("FlashProg");
  // programming is true only while inner.flashProg runs, so percent moves during erase or check
  // never trigger percentMoved's mid-programming hold.
  programming = true;
  const int r = inner.flashProg(p, a, b);
  stepEnd("FlashProg");
  note("FlashProg", r);
  programming = false;
  return r;
}
int WatchedLoaderBackend::flashCheck(const std::string& p) {
  before("FlashChk");
  stepBegin("FlashChk");
  const int r = inner.flashCheck(p);
  stepEnd("FlashChk");
  return note("FlashChk", r);
}
int WatchedLoaderBackend::ffsFormat() { return note("FFS_Fmt", inner.ffsFormat()); }
int WatchedLoaderBackend::bootExit(bool r, bool i) { return note("BootExit", inner.bootExit(r, i)); }
int WatchedLoaderBackend::closeLink(const R7ZZLoader_LnkDescrS& d) {
  const int r = note("CloseLink", inner.closeLink(d));
  open = false;
  return r;
}
// The abort is counted and logged as "BootAbort=0" before it is passed on to inner.
void WatchedLoaderBackend::abort() {
  ++aborts;
  note("BootAbort", 0);
  inner.abort();
}

QStringList WatchedLoaderBackend::calls() const {
  std::lock_guard<std::mutex> lock(mu_);
  return log_;
}

// Only the five step-beginning calls map to a key; for any other name the result is empty, so
// before() would build a label ending in ": ".
QString WatchedLoaderBackend::stepOfCall(const std::string& call) {
  if (call == "OpenLink") return QStringLiteral("ST_LOADER_CONNECTING");
  if (call == "WaitReset") return QStringLiteral("ST_LOADER_WAIT_RESET");
  if (call == "FlashErase") return QStringLiteral("ST_LOADER_ERASE");
  if (call == "FlashProg") return QStringLiteral("ST_LOADER_PROGRAM");
  if (call == "FlashChk") return QStringLiteral("ST_LOADER_PROGRAM_CHECK");
  return QString();
}

// Clearing midSeen_ re-arms the hold on programming's first mid percent for the next run.
void WatchedLoaderBackend::holdUntilShown(const QString& target, Shown shown) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    shown_ = std::move(shown);
    target_ = target;
    midSeen_ = false;
  }
}

void WatchedLoaderBackend::percentMoved(int percent) {
  std::unique_lock<std::mutex> lock(mu_);
  // Percents are filed even with no hold installed; between steps running_ is empty and the move
  // is dropped.
  if (!running_.isEmpty()) percents_[running_] << percent;
  // The hold fires once: for moves 0, 3, 7 it fires at 3 only; 0 and 100 never fire it, nor does
  // any percent outside flashProg.
  if (!programming || midSeen_ || percent <= 0 || percent >= 100 || !shown_) return;
  midSeen_ = true;
  const QString label = target_ + QStringLiteral(": ST_LOADER_PROGRAM");
  const Shown shown = shown_;
  // The lock is released before shown, which may block for up to kPaintWaitMs while the GUI
  // paints.
  lock.unlock();
  if (!shown(label, percent)) {
    lock.lock();
    unseen_ << QStringLiteral("%1 at %2 %").arg(label).arg(percent);
  }
}

void WatchedLoaderBackend::stepBegin(const char* name) {
  std::lock_guard<std::mutex> lock(mu_);
  running_ = stepOfCall(name);
  begun_ << running_;
  // Each step's list restarts at {0}, so a step begun again replaces its earlier percents.
  percents_[running_] = {0};
}

void WatchedLoaderBackend::stepEnd(const char* name) {
  std::lock_guard<std::mutex> lock(mu_);
  // The final percent is appended: moves 12 and 50 during FlashProg give [0, 12, 50, final].
  percents_[stepOfCall(name)] << inner.percent();
  running_.clear();
}

QStringList WatchedLoaderBackend::stepsBegun() const {
  std::lock_guard<std::mutex> lock(mu_);
  return begun_;
}

QList<int> WatchedLoaderBackend::percentsOf(const QString& stepKey) const {
  std::lock_guard<std::mutex> lock(mu_);
  return percents_.value(stepKey);
}

// watch is captured by reference, so it must outlive every step that runs while this hold is
// installed.
void WatchedLoaderBackend::holdUntilPainted(const progresstest::ProgressWatch& watch, const QString& target) {
  holdUntilShown(target, [&watch](const QString& label, int percent) {
    // The painted label must match exactly; percent -1 (a step's start) accepts any painted value.
    return watch.waitPainted([&](const QString& l, int v) { return l == label && (percent < 0 || v == percent); },
                             kPaintWaitMs);
  });
}

void WatchedLoaderBackend::setAtWaitReset(std::function<void()> atWaitReset) {
  std::lock_guard<std::mutex> lock(mu_);
  atWaitReset_ = std::move(atWaitReset);
}

QStringList WatchedLoaderBackend::unseen() const {
  std::lock_guard<std::mutex> lock(mu_);
  return unseen_;
}

int WatchedLoaderBackend::note(const char* name, int result) {
  std::lock_guard<std::mutex> lock(mu_);
  log_ << QStringLiteral("%1=%2").arg(QLatin1String(name)).arg(result);
  return result;
}

void WatchedLoaderBackend::before(const char* name) {
  std::unique_lock<std::mutex> lock(mu_);
  // With no hold installed the call goes straight on; calls such as BootEnter never come here at
  // all.
  if (!shown_) return;
  const Shown shown = shown_;
  const QString label = target_ + QStringLiteral(": ") + stepOfCall(name);
  lock.unlock();
  // A false answer only records the label in unseen_; the call still proceeds to the device.
  if (!shown(label, -1)) {
    lock.lock();
    unseen_ << label;
  }
}

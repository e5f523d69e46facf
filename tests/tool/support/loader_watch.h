#pragma once
// The boot-loader library's device backend, watched: every call in order,
// the aborts, whether a link is open; and, for tests of what the operator
// sees, a hold that keeps each step of a flashing run (and the first move
// of its programming) from going on before the progress dialog has been
// painted showing it. Held, a step is seen for certain however short it is
// and however late the GUI thread comes round.
//
//   WatchedLoaderBackend backend;
//   r7zzloaderBackendSet(&backend);
//   progresstest::ProgressWatch watch(director.progressDialog);
//   backend.holdUntilPainted(watch, "ST_MAINFRAME");
//   fwLoaderRun(...);
//   EXPECT_TRUE(backend.unseen().isEmpty());
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "t4kzzloaderdevice.h"

namespace progresstest {
class ProgressWatch;
}

class WatchedLoaderBackend : public R7zzLoaderBackend {
 public:
  WatchedLoaderBackend();
  ~WatchedLoaderBackend() override;

  int openLink(const R7ZZLoader_LnkDescrS& d) override;
  int waitReset(unsigned long ms) override;
  int bootEnter(int t, int* a) override;
  int getType(int w, unsigned char* t) override;
  int setBaud(int b) override;
  int flashErase() override;
  int blankCheck() override;
  int flashProg(const std::string& p, int a, int b) override;
  int flashCheck(const std::string& p) override;
  int ffsFormat() override;
  int bootExit(bool r, bool i) override;
  int closeLink(const R7ZZLoader_LnkDescrS& d) override;
  int percent() const override { return inner.percent(); }
  void abort() override;

  // The calls so far as "Name=result", in order ("BootAbort=0" for aborts).
  QStringList calls() const;

  // The status key a run shows while the call runs (as the dialog names it:
  // "ST_LOADER_CONNECTING" while the link opens); empty for the calls that
  // run within a step already shown.
  static QString stepOfCall(const std::string& call);
  // From now on every call that begins a step waits, before it reaches the
  // device, until shown(label, -1) tells that the operator has seen the
  // label target + ": " + that step; and the programming, at its first
  // percent above 0, waits until shown(its label, that percent). What
  // shown answers false for is noted (unseen) and the run goes on.
  using Shown = std::function<bool(const QString& label, int percent)>;
  void holdUntilShown(const QString& target, Shown shown);
  // The same, seen as the dialog painted (bar or label) with that label and
  // percent since the watch began.
  void holdUntilPainted(const progresstest::ProgressWatch& watch, const QString& target);
  QStringList unseen() const;
  // Called once the wait for the device's reset begins, after that step's
  // hold and before the wait reaches the device: the person switches the
  // device on then, so that the boot loader's short window after the
  // power-on never runs through a hold. Null: nothing.
  void setAtWaitReset(std::function<void()> atWaitReset);

  // The steps whose calls have begun (stepOfCall keys, in order: the
  // OpenLink's "ST_LOADER_CONNECTING" first), and the percents the library
  // took while the call of a step ran: 0, every move, and the one it ended
  // with. Any thread.
  QStringList stepsBegun() const;
  QList<int> percentsOf(const QString& stepKey) const;

  R7zzLoaderDeviceBackend inner;
  std::atomic<int> aborts{0};
  std::atomic<bool> open{false};
  std::atomic<bool> programming{false};

 private:
  int note(const char* name, int result);
  void before(const char* name);
  // A step's call begins and ends (after the hold of before()).
  void stepBegin(const char* name);
  void stepEnd(const char* name);
  void percentMoved(int percent);

  mutable std::mutex mu_;
  QStringList log_;
  QStringList unseen_;
  Shown shown_;
  std::function<void()> atWaitReset_;
  QString target_;
  bool midSeen_ = false;
  QStringList begun_;
  QMap<QString, QList<int>> percents_;
  QString running_;  // the step whose call runs now, empty between them
};

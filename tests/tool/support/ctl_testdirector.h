#pragma once
// A small product controller for the controller tests: it overrides every
// hook but the spare one, records each call in `calls` (in order), and
// answers from knobs the test sets. With it come test pages (a dashboard, a
// parameter page, a mode-selection page) that record their start and stop,
// and a stub device console that records the maintenance calls and answers
// from a table.
#include <QList>
#include <QMap>
#include <QStringList>
#include <functional>
#include <memory>

#include "dashbviewer.h"
#include "gumainstack.h"
#include "modeselviewer.h"
#include "paramviewer.h"
#include "r7zzdirector.h"
#include "r7zzmaintenance.h"

namespace ctltest {

// Pages and consoles write what happened here, so that the order of calls
// across objects can be checked.
class CallLog {
 public:
  void add(const QString& entry) { entries << entry; }
  QStringList entries;
};

class TestDashboard : public DashboardViewer {
  Q_OBJECT
 public:
  explicit TestDashboard(CallLog* log) : DashboardViewer(0, nullptr), log_(log) {}
  void leaveDash() override { log_->add(QStringLiteral("leaveDash")); }
  bool enterDash() override {
    log_->add(QStringLiteral("enterDash"));
    return true;
  }

 private:
  CallLog* log_;
};

class TestParamPage : public ParamViewer {
  Q_OBJECT
 public:
  explicit TestParamPage(CallLog* log) : ParamViewer(false, 0, nullptr), log_(log) {}
  void leaveParam() override { log_->add(QStringLiteral("leaveParam")); }
  void enterParam() override { log_->add(QStringLiteral("enterParam")); }

 private:
  CallLog* log_;
};

class TestModeSel : public ModeSelViewer {
  Q_OBJECT
 public:
  TestModeSel(CallLog* log, QWidget* parent) : ModeSelViewer(false, 0, parent), log_(log) {}
  void leaveModeSel(bool enableSign) override {
    log_->add(QStringLiteral("leaveModeSel:%1").arg(enableSign ? 1 : 0));
  }

 private:
  CallLog* log_;
};

// The test product controller.
class TestDirector : public r7zzDirector {
  Q_OBJECT
 public:
  explicit TestDirector(guMainStack* stack, CallLog* log = nullptr);

  CallLog* log;
  CallLog ownLog;

  // Knobs.
  std::function<bool(QWidget* shown)> accessRule;  // updatePageAccess; empty: always true
  bool hwTypeOk = true;
  bool newSetAllowed = false;
  int fillSetResult = 0;
  std::function<DashboardViewer*(const QString&)> dashboardFactory;
  std::function<ParamViewer*(const QString&)> paramFactory;

  // Hooks 1-14.
  void selInfo(const QModelIndex& index) override;
  void ModeSet() override;
  void AlarmView() override;
  void SetParamSave() override;
  void SetParamAbort() override;
  void SysParamSave() override;
  void SysParamAbort() override;
  void onTimerHeaderUpdate() override;
  void SetModeSelSave() override;
  void SetModeSelAbort() override;
  void SetSelectSave() override;
  void SetSelectAbort() override;
  void SetProdParamsSave() override;
  void SetProdParamsAbort() override;
  // Hooks 15-30 (not the spare one).
  DashboardViewer* createDashboard(const QString& className) override;
  ParamViewer* createParamPage(const QString& key) override;
  void leavePageHook() override;
  bool updatePageAccess() override;
  void fillDashboardMenu() override;
  void resetDeviceState() override;
  void exportParamsXml(const QString& file, bool wasConnected) override;
  void importParamsXml(const QString& file) override;
  bool checkParamsFileHwType(const QString& file) override;
  int fillSetMenu(guModelMListA* page, QList<SetMenuEntry>& entries) override;
  int fillParamMenu(guModelDListA* page, int iSet, int reserved) override;
  void fillHwProgMenu(guModelDListA* page, QList<ParamMenuEntry>& entries) override;
  void deleteSet(int iSet) override;
  void showSetSelection(int iSet) override;
  bool isNewSetAllowed() override;

  int count(const QString& entry) const { return log->entries.count(entry); }
};

// Stub device console: records every maintenance call ("connect",
// "drive:A:", "dir:0", "cwd", "cmd:cd SUB", "put:<path>", "disconnect:1",
// "scan:1", ...) and answers from `results`, keyed by the entry text or by
// the operation name before the first ':' (entry first); missing keys answer
// 0, and "connect" answers `connectResult`.
class StubConsole : public r7zzMaintenanceI {
 public:
  explicit StubConsole(CallLog* log = nullptr) : log(log != nullptr ? log : &ownLog) {}
  CallLog* log;
  CallLog ownLog;
  int connectResult = 1;
  QMap<QString, int> results;
  bool makePages = false;  // make plain stand-ins of the two maintenance pages

  int answer(const QString& entry) const;

  PlainPage* stdUpdatePageCreate(r7zzDirector& director, QWidget* parent) override;
  PlainPage* bckRstPageCreate(r7zzDirector& director, QWidget* parent) override;
  int filesysConnect(r7zzDirector& director, QString* mainVersion, bool showErrors, int param,
                     bool allowEthRecovery, int* extra) override;
  void filesysDisconnect(r7zzDirector& director, bool farewell) override;
  int filesysDriveSet(r7zzDirector& director, const QString& drive) override;
  int filesysDirList(r7zzDirector& director, bool reread) override;
  void filesysCwdGet(r7zzDirector& director) override;
  int filesysCommand(r7zzDirector& director, const QString& command, QString* reply1, QString* reply2, int p1,
                     int p2, int p3, int p4, bool reportErrors) override;
  int filesysFileDownload(r7zzDirector& director, const QString& localPath) override;
  void ethDevicesScan(r7zzDirector& director, bool busyIndication) override;
};

// A standard update page stand-in with the cancelClicked() signal the
// controller connects.
class StubUpdatePage : public PlainPage {
  Q_OBJECT
 public:
  explicit StubUpdatePage(QWidget* parent) : PlainPage(0, parent) {}
 signals:
  void cancelClicked();
};

// The controller tests' fixture pieces: a main window stack with a test
// controller on it, message boxes answered (accepted) and recorded.
struct ControllerRig {
  explicit ControllerRig(r7zzMaintenanceI* console = nullptr);
  ~ControllerRig();
  guMainStack* stack;
  TestDirector* director;
  CallLog log;
};

// The message boxes shown since the last call, as "kind|text|code" with
// kind the box type (0 information, 1 question, 4 error).
QStringList takeBoxes();

}  // namespace ctltest

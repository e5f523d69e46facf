/*
 * Implements the test controller, the stub maintenance console and the controller rig. Each
 * TestDirector hook appends its name, with its arguments after colons, to the shared CallLog and
 * answers from the knobs the test set. StubConsole logs each maintenance call in the same way and
 * answers through answer(). ControllerRig answers message boxes with Accepted, installs the
 * console only while it builds the director, and tears down in reverse order. takeBoxes hands out
 * the recorded message boxes and clears them.
 */
#include "ctl_testdirector.h"

#include "qvxmessagebox.h"

namespace ctltest {

TestDirector::TestDirector(guMainStack* stack, CallLog* log_)
    : r7zzDirector(stack, QStringLiteral("T4kVRTool"), QPixmap(), QStringLiteral("t4kvrtool")),
      log(log_ != nullptr ? log_ : &ownLog) {}

void TestDirector::selInfo(const QModelIndex& index) { log->add(QStringLiteral("selInfo:%1").arg(index.row())); }
void TestDirector::ModeSet() { log->add(QStringLiteral("ModeSet")); }
void TestDirector::AlarmView() { log->add(QStringLiteral("AlarmView")); }
void TestDirector::SetParamSave() { log->add(QStringLiteral("SetParamSave")); }
void TestDirector::SetParamAbort() { log->add(QStringLiteral("SetParamAbort")); }
void TestDirector::SysParamSave() { log->add(QStringLiteral("SysParamSave")); }
void TestDirector::SysParamAbort() { log->add(QStringLiteral("SysParamAbort")); }
void TestDirector::onTimerHeaderUpdate() { log->add(QStringLiteral("onTimerHeaderUpdate")); }
void TestDirector::SetModeSelSave() { log->add(QStringLiteral("SetModeSelSave")); }
void TestDirector::SetModeSelAbort() { log->add(QStringLiteral("SetModeSelAbort")); }
void TestDirector::SetSelectSave() { log->add(QStringLiteral("SetSelectSave")); }
void TestDirector::SetSelectAbort() { log->add(QStringLiteral("SetSelectAbort")); }
void TestDirector::SetProdParamsSave() { log->add(QStringLiteral("SetProdParamsSave")); }
void TestDirector::SetProdParamsAbort() { log->add(QStringLiteral("SetProdParamsAbort")); }

DashboardViewer* TestDirector::createDashboard(const QString& className) {
  log->add(QStringLiteral("createDashboard:") + className);
  // Without a factory every class name gives no dashboard.
  return dashboardFactory ? dashboardFactory(className) : nullptr;
}

ParamViewer* TestDirector::createParamPage(const QString& key) {
  log->add(QStringLiteral("createParamPage:") + key);
  return paramFactory ? paramFactory(key) : nullptr;
}

void TestDirector::leavePageHook() { log->add(QStringLiteral("leavePageHook")); }

bool TestDirector::updatePageAccess() {
  log->add(QStringLiteral("updatePageAccess"));
  // The rule sees the page shown now; with no rule, access is allowed.
  return accessRule ? accessRule(currentPage()) : true;
}

void TestDirector::fillDashboardMenu() { log->add(QStringLiteral("fillDashboardMenu")); }
void TestDirector::resetDeviceState() { log->add(QStringLiteral("resetDeviceState")); }

void TestDirector::exportParamsXml(const QString& file, bool wasConnected) {
  log->add(QStringLiteral("exportParamsXml:%1:%2").arg(file).arg(wasConnected ? 1 : 0));
}

void TestDirector::importParamsXml(const QString& file) { log->add(QStringLiteral("importParamsXml:") + file); }

bool TestDirector::checkParamsFileHwType(const QString& file) {
  log->add(QStringLiteral("checkParamsFileHwType:") + file);
  return hwTypeOk;
}

int TestDirector::fillSetMenu(guModelMListA*, QList<SetMenuEntry>& entries) {
  log->add(QStringLiteral("fillSetMenu"));
  // One default entry is appended on each call, so the caller always gets a non-empty list,
  // whatever fillSetResult is.
  entries.append(SetMenuEntry{});
  return fillSetResult;
}

int TestDirector::fillParamMenu(guModelDListA*, int iSet, int reserved) {
  log->add(QStringLiteral("fillParamMenu:%1:%2").arg(iSet).arg(reserved));
  return 0;
}

void TestDirector::fillHwProgMenu(guModelDListA*, QList<ParamMenuEntry>&) {
  log->add(QStringLiteral("fillHwProgMenu"));
}

void TestDirector::deleteSet(int iSet) { log->add(QStringLiteral("deleteSet:%1").arg(iSet)); }
void TestDirector::showSetSelection(int iSet) { log->add(QStringLiteral("showSetSelection:%1").arg(iSet)); }

bool TestDirector::isNewSetAllowed() {
  log->add(QStringLiteral("isNewSetAllowed"));
  return newSetAllowed;
}

// --- stub console ----------------------------------------------------------

int StubConsole::answer(const QString& entry) const {
  // The exact entry wins over its operation name. With results {"cmd": 2, "cmd:cd SUB": 5},
  // "cmd:cd SUB" answers 5, "cmd:ls" answers 2 through "cmd", and "dir:1" answers 0.
  if (results.contains(entry)) return results.value(entry);
  const QString op = entry.section(QLatin1Char(':'), 0, 0);
  return results.value(op, 0);
}

PlainPage* StubConsole::stdUpdatePageCreate(r7zzDirector&, QWidget* parent) {
  // With makePages false both maintenance pages come back null.
  return makePages ? new StubUpdatePage(parent) : nullptr;
}

PlainPage* StubConsole::bckRstPageCreate(r7zzDirector&, QWidget* parent) {
  return makePages ? new PlainPage(0, parent) : nullptr;
}

int StubConsole::filesysConnect(r7zzDirector&, QString*, bool showErrors, int param, bool allowEthRecovery, int*) {
  // The connect entry is logged with its flags but never looked up in results; only connectResult
  // decides its answer.
  log->add(QStringLiteral("connect:%1:%2:%3").arg(showErrors ? 1 : 0).arg(param).arg(allowEthRecovery ? 1 : 0));
  return connectResult;
}

void StubConsole::filesysDisconnect(r7zzDirector&, bool farewell) {
  log->add(QStringLiteral("disconnect:%1").arg(farewell ? 1 : 0));
}

int StubConsole::filesysDriveSet(r7zzDirector&, const QString& drive) {
  const QString entry = QStringLiteral("drive:") + drive;
  log->add(entry);
  return answer(entry);
}

int StubConsole::filesysDirList(r7zzDirector&, bool reread) {
  const QString entry = QStringLiteral("dir:%1").arg(reread ? 1 : 0);
  log->add(entry);
  return answer(entry);
}

void StubConsole::filesysCwdGet(r7zzDirector&) { log->add(QStringLiteral("cwd")); }

int StubConsole::filesysCommand(r7zzDirector&, const QString& command, QString*, QString*, int p1, int p2, int p3,
                                int p4, bool reportErrors) {
  const QString entry = QStringLiteral("cmd:") + command;
  // " [args]" is added to the log line only when a number argument is set or errors are not
  // reported, and the answer is looked up without that suffix. For example, "cd SUB" with p1=1
  // logs "cmd:cd SUB [args]" and answers from "cmd:cd SUB".
  log->add(entry + (p1 || p2 || p3 || p4 || !reportErrors ? QStringLiteral(" [args]") : QString()));
  return answer(entry);
}

int StubConsole::filesysFileDownload(r7zzDirector&, const QString& localPath) {
  const QString entry = QStringLiteral("put:") + localPath;
  log->add(entry);
  return answer(entry);
}

void StubConsole::ethDevicesScan(r7zzDirector&, bool busyIndication) {
  log->add(QStringLiteral("scan:%1").arg(busyIndication ? 1 : 0));
}

// --- rig ------------------------------------------------------------------------

ControllerRig::ControllerRig(r7zzMaintenanceI* console) {
  QvxMessageBox::setResponder([](const QvxMessageBoxRequest&) { return int(QDialog::Accepted); });
  QvxMessageBox::clearRequests();
  // The console is installed only while the director is built and is set back to null right after,
  // so it does not stay installed for later rigs.
  r7zzMaintenanceSet(console);
  stack = new guMainStack;
  director = new TestDirector(stack, &log);
  r7zzMaintenanceSet(nullptr);
}

ControllerRig::~ControllerRig() {
  // The director is deleted before the stack it was built on.
  delete director;
  delete stack;
  QvxMessageBox::setResponder(nullptr);
}

QStringList takeBoxes() {
  QStringList out;
  for (const QvxMessageBoxRequest& r : QvxMessageBox::requests())
    out << QStringLiteral("%1|%2|%3").arg(r.boxType).arg(r.text, r.code);
  // Clearing the requests means the next call returns only boxes shown after this one.
  QvxMessageBox::clearRequests();
  return out;
}

}  // namespace ctltest

// Base bodies of the controller's hooks: they make the generic tool usable
// without a product (no dashboard or parameter page is made, every page
// change is accepted, the file's hardware type passes, no new set may be
// made).
#include "r7zzdirector.h"

void r7zzDirector::selInfo(const QModelIndex&) {}
void r7zzDirector::ModeSet() {}
void r7zzDirector::AlarmView() {}
void r7zzDirector::SetParamSave() {}
void r7zzDirector::SetParamAbort() {}
void r7zzDirector::SysParamSave() {}
void r7zzDirector::SysParamAbort() {}
void r7zzDirector::onTimerHeaderUpdate() {}
void r7zzDirector::SetModeSelSave() {}
void r7zzDirector::SetModeSelAbort() {}
void r7zzDirector::SetSelectSave() {}
void r7zzDirector::SetSelectAbort() {}
void r7zzDirector::SetProdParamsSave() {}
void r7zzDirector::SetProdParamsAbort() {}
DashboardViewer* r7zzDirector::createDashboard(const QString&) { return nullptr; }
ParamViewer* r7zzDirector::createParamPage(const QString&) { return nullptr; }
void r7zzDirector::leavePageHook() {}
bool r7zzDirector::updatePageAccess() { return true; }
void r7zzDirector::fillDashboardMenu() {}
void r7zzDirector::resetDeviceState() {}
void r7zzDirector::exportParamsXml(const QString&, bool) {}
void r7zzDirector::importParamsXml(const QString&) {}
bool r7zzDirector::checkParamsFileHwType(const QString&) { return true; }
void r7zzDirector::spareHook() {}
int r7zzDirector::fillSetMenu(guModelMListA*, QList<SetMenuEntry>&) { return 0; }
int r7zzDirector::fillParamMenu(guModelDListA*, int, int) { return 0; }
void r7zzDirector::fillHwProgMenu(guModelDListA*, QList<ParamMenuEntry>&) {}
void r7zzDirector::deleteSet(int) {}
void r7zzDirector::showSetSelection(int) {}
bool r7zzDirector::isNewSetAllowed() { return false; }

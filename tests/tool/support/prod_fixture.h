#pragma once
// Support of the product controller's tests: stand-in pages for the page
// classes the factories make (they record their constructor's values and
// what reaches them), a product controller with the list, save and summary
// slots that later work adds (recording their calls), and a fixture that
// builds the controller on a main window stack with the fake device in
// place of the server.
#include <gtest/gtest.h>

#include <QHash>
#include <QList>
#include <QModelIndex>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "dashbviewer.h"
#include "paramviewer.h"
#include "prod_fakedevice.h"
#include "r7ktdirector.h"
#include "r7ktpagemakers.h"

class guMainStack;
class guPlainBar;
class guPlainPagesContainer;

namespace prodtest {

// A parameter page of any class: it has every choice-list signal and slot
// of the product's pages, the values the controller reads, and an OK/Cancel
// bar.
class StubParamPage : public ParamViewer {
  Q_OBJECT
  Q_PROPERTY(int gainKind MEMBER gainKind)
  Q_PROPERTY(int gainValue MEMBER gainValue)
  Q_PROPERTY(int speedClass MEMBER speedClass)
 public:
  StubParamPage(const QString& className, const r7ktParamArgs& args);
  QString className;
  r7ktParamArgs args;
  int gainKind = 0;
  int gainValue = 0;
  int speedClass = 0;
  // "enterParam", "leaveParam" and "<slot>:<row>".
  QStringList calls;

  void enterParam() override { calls << QStringLiteral("enterParam"); }
  void leaveParam() override { calls << QStringLiteral("leaveParam"); }
  // How many connections the signal has (SIGNAL(...) form).
  int receiverCount(const char* signal) const { return receivers(signal); }

 signals:
  void RPMListMenuSIGN();
  void VIBListMenuSIGN();
  void HW_ListMenuSIGN();
  void UnitVibListMenuSIGN();
  void UnitAeListMenuSIGN();
  void HeadTypeListMenuSIGN();
  void HeadMotorListMenuSIGN();
  void ALGListMenuSIGN();
  void ALGGonioListMenuSIGN();
  void AlgoParamListMenuSIGN();
  void IOFcListMenuSIGN();
  void BootFcListMenuSIGN();
  void IOBitListMenuSIGN();
  void TBaseListMenuSIGN();
  void GonioZeroPosListMenuSIGN();
  void RescaleListMenuSIGN();

 public slots:
  void RPMListMenuChange(const QModelIndex& i) { note("RPMListMenuChange", i); }
  void VIBListMenuChange(const QModelIndex& i) { note("VIBListMenuChange", i); }
  void HW_ListMenuChange(const QModelIndex& i) { note("HW_ListMenuChange", i); }
  void UnitVibListMenuChange(const QModelIndex& i) { note("UnitVibListMenuChange", i); }
  void UnitAeListMenuChange(const QModelIndex& i) { note("UnitAeListMenuChange", i); }
  void HeadTypeListMenuChange(const QModelIndex& i) { note("HeadTypeListMenuChange", i); }
  void HeadMotorListMenuChange(const QModelIndex& i) { note("HeadMotorListMenuChange", i); }
  void ALGListMenuChange(const QModelIndex& i) { note("ALGListMenuChange", i); }
  void ALGGonioListMenuChange(const QModelIndex& i) { note("ALGGonioListMenuChange", i); }
  void IOFcListMenuChange(const QModelIndex& i) { note("IOFcListMenuChange", i); }
  void BootFcListMenuChange(const QModelIndex& i) { note("BootFcListMenuChange", i); }
  void IOBitListMenuChange(const QModelIndex& i) { note("IOBitListMenuChange", i); }
  void TBaseListMenuChange(const QModelIndex& i) { note("TBaseListMenuChange", i); }
  void GonioZeroPosListMenuChange(const QModelIndex& i) { note("GonioZeroPosListMenuChange", i); }
  void RescaleListMenuChange(const QModelIndex& i) { note("RescaleListMenuChange", i); }

 private:
  void note(const char* slot, const QModelIndex& i) { calls << QStringLiteral("%1:%2").arg(slot).arg(i.row()); }
};

// A dashboard of any class, with the trial-weight page's summary signals
// and slot and the scope page's time-base signal and slot.
class StubDashboard : public DashboardViewer {
  Q_OBJECT
 public:
  StubDashboard(const QString& className, const r7ktDashArgs& args);
  QString className;
  r7ktDashArgs args;
  bool startOk = true;
  bool summaryOk = true;
  QStringList calls;  // "enterDash", "leaveDash", "balp_summary_refresh", "TBaseListMenuChange:<row>"

  bool enterDash() override {
    calls << QStringLiteral("enterDash");
    return startOk;
  }
  void leaveDash() override { calls << QStringLiteral("leaveDash"); }

 signals:
  void summaryBtnClickedSIGN(unsigned int doneTrialsMask, BalpSummaryT* summary);
  void summaryRefreshSIGN(unsigned int doneTrialsMask, BalpSummaryT* summary);
  void TBaseLabelClickedSIGN();

 public slots:
  bool balp_summary_refresh() {
    calls << QStringLiteral("balp_summary_refresh");
    return summaryOk;
  }
  void TBaseListMenuChange(const QModelIndex& i) { calls << QStringLiteral("TBaseListMenuChange:%1").arg(i.row()); }
};

// The product controller with the slots of the list, save and summary
// work, each recording its name in slotCalls.
class SlotDirector : public r7ktDirector {
  Q_OBJECT
 public:
  explicit SlotDirector(QObject* stack);
  QStringList slotCalls;

 public slots:
  void RPMListMenuView() { slotCalls << QStringLiteral("RPMListMenuView"); }
  void VIBListMenuView() { slotCalls << QStringLiteral("VIBListMenuView"); }
  void ALGListMenuView() { slotCalls << QStringLiteral("ALGListMenuView"); }
  void HW_ListMenuView() { slotCalls << QStringLiteral("HW_ListMenuView"); }
  void UnitVibListMenuView() { slotCalls << QStringLiteral("UnitVibListMenuView"); }
  void UnitAeListMenuView() { slotCalls << QStringLiteral("UnitAeListMenuView"); }
  void HeadTypeListMenuView() { slotCalls << QStringLiteral("HeadTypeListMenuView"); }
  void HeadMotorListMenuView() { slotCalls << QStringLiteral("HeadMotorListMenuView"); }
  void HeadGonioListMenuView() { slotCalls << QStringLiteral("HeadGonioListMenuView"); }
  void ALGGonioListMenuView() { slotCalls << QStringLiteral("ALGGonioListMenuView"); }
  void AlgoParamListMenuView() { slotCalls << QStringLiteral("AlgoParamListMenuView"); }
  void IOFcListMenuView() { slotCalls << QStringLiteral("IOFcListMenuView"); }
  void BootFcListMenuView() { slotCalls << QStringLiteral("BootFcListMenuView"); }
  void IOBitListMenuView() { slotCalls << QStringLiteral("IOBitListMenuView"); }
  void TBaseListMenuView() { slotCalls << QStringLiteral("TBaseListMenuView"); }
  void GonioZeroPosListMenuView() { slotCalls << QStringLiteral("GonioZeroPosListMenuView"); }
  void RescaleListMenuView() { slotCalls << QStringLiteral("RescaleListMenuView"); }
  void UnitsParamSave() { slotCalls << QStringLiteral("UnitsParamSave"); }
  void UnitsParamAbort() { slotCalls << QStringLiteral("UnitsParamAbort"); }
  void HeadParamSave() { slotCalls << QStringLiteral("HeadParamSave"); }
  void HeadParamAbort() { slotCalls << QStringLiteral("HeadParamAbort"); }
  void IOParamSave() { slotCalls << QStringLiteral("IOParamSave"); }
  void IOParamAbort() { slotCalls << QStringLiteral("IOParamAbort"); }
  void GonioParamSave() { slotCalls << QStringLiteral("GonioParamSave"); }
  void GonioParamAbort() { slotCalls << QStringLiteral("GonioParamAbort"); }
  void AlgoParamSave() { slotCalls << QStringLiteral("AlgoParamSave"); }
  void AlgoParamAbort() { slotCalls << QStringLiteral("AlgoParamAbort"); }
  void SnsHwParamSave() { slotCalls << QStringLiteral("SnsHwParamSave"); }
  void SnsHwParamAbort() { slotCalls << QStringLiteral("SnsHwParamAbort"); }
  void BalPSummaryListMenuView(unsigned int, BalpSummaryT*) { slotCalls << QStringLiteral("BalPSummaryListMenuView"); }
  void BalPSummaryListMenuRefresh(unsigned int, BalpSummaryT*) {
    slotCalls << QStringLiteral("BalPSummaryListMenuRefresh");
  }
  void BalPSummaryViewMenuView(const QModelIndex& i) {
    slotCalls << QStringLiteral("BalPSummaryViewMenuView:%1").arg(i.row());
  }
};

// Every class of the two page tables, made as a stand-in page while the
// object lives (the tables are put back afterwards).
class StubPageTables {
 public:
  StubPageTables();
  ~StubPageTables();
  QList<QPointer<StubParamPage>> params;
  QList<QPointer<StubDashboard>> dashboards;
  // The newest pages made (null when none).
  StubParamPage* lastParam() const { return params.isEmpty() ? nullptr : params.last().data(); }
  StubDashboard* lastDashboard() const { return dashboards.isEmpty() ? nullptr : dashboards.last().data(); }
  // Whether the next dashboards start and may show their summary.
  bool dashStartOk = true;
  bool dashSummaryOk = true;

 private:
  QHash<QString, r7ktDashMaker> savedDash_;
  QHash<QString, r7ktParamMaker> savedParam_;
};

// The product controller on a main window stack, with the fake device.
// Message boxes are accepted and recorded.
class ProductFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  guPlainPagesContainer* container() const;
  guPlainBar* header() const;
  QWidget* shown() const;
  static void flushDeletes();
  // Touches a cell of a list page (false when the cell does not react).
  static bool touch(QWidget* listPage, int row, int column);

  FakeDevice dev;
  guMainStack* stack = nullptr;
  SlotDirector* d = nullptr;
};

}  // namespace prodtest

#pragma once
// Support of the menu tests: a product controller that records the hooks
// the menus call and answers them as a test sets up, stand-in dashboard and
// parameter pages, maintenance services with a stub console, and a fixture
// that builds the whole controller on a main window stack with message
// boxes and the keyboard answered by the test.
#include <gtest/gtest.h>

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

#include "dashbviewer.h"
#include "paramviewer.h"
#include "plainpage.h"
#include "qvxkeyboard.h"
#include "qvxmessagebox.h"
#include "r7zzdirector.h"
#include "r7zzmaintenance.h"

class guMainStack;
class guPlainPagesContainer;
class guPlainBar;

namespace menutest {

// A dashboard whose start answers as the test says.
class TestDashboard : public DashboardViewer {
  Q_OBJECT
 public:
  explicit TestDashboard(bool startOk) : DashboardViewer(0, nullptr), m_startOk(startOk) {}
  bool enterDash() override {
    ++enters;
    return m_startOk;
  }
  void leaveDash() override { ++leaves; }
  int enters = 0;
  int leaves = 0;

 private:
  bool m_startOk;
};

// A parameter page that counts its starts and stops.
class TestParamPage : public ParamViewer {
  Q_OBJECT
 public:
  explicit TestParamPage(const QString& key) : ParamViewer(false, 0, nullptr), key(key) {}
  void enterParam() override { ++enters; }
  void leaveParam() override { ++leaves; }
  QString key;
  int enters = 0;
  int leaves = 0;
};

// The product controller of the tests.
class TestDirector : public r7zzDirector {
  Q_OBJECT
 public:
  explicit TestDirector(QObject* parent);

  // Every hook call, as "name" or "name(args)".
  QStringList calls;
  int count(const QString& call) const { return calls.count(call); }

  // fillDashboardMenu: these entries, one row each.
  QList<DashboardMenuEntry> dashEntries;
  // createDashboard: classes it knows, with whether the dashboard starts.
  QMap<QString, bool> dashClasses;
  QList<QPointer<TestDashboard>> dashboardsMade;

  // fillSetMenu: one row per entry (set number i + 1) and this answer.
  QList<SetMenuEntry> sets;
  int fillSetAnswer = 0;
  bool newSetAllowed = false;

  // fillParamMenu / fillHwProgMenu: these keys, one row each.
  QStringList paramKeys;
  // createParamPage: keys it makes no page for.
  QStringList unknownParamKeys;
  QList<QPointer<TestParamPage>> paramPagesMade;

  void selInfo(const QModelIndex& index) override;
  void SetParamSave() override { calls << "SetParamSave"; }
  void SetParamAbort() override { calls << "SetParamAbort"; }
  void SetProdParamsSave() override { calls << "SetProdParamsSave"; }
  void SetProdParamsAbort() override { calls << "SetProdParamsAbort"; }
  DashboardViewer* createDashboard(const QString& className) override;
  ParamViewer* createParamPage(const QString& key) override;
  void fillDashboardMenu() override;
  int fillSetMenu(guModelMListA* page, QList<SetMenuEntry>& entries) override;
  int fillParamMenu(guModelDListA* page, int iSet, int reserved) override;
  void fillHwProgMenu(guModelDListA* page, QList<ParamMenuEntry>& entries) override;
  void deleteSet(int iSet) override;
  void showSetSelection(int iSet) override;
  bool isNewSetAllowed() override { return newSetAllowed; }

  // Hide the controller's connect variants for connections made by name
  // (SLOT(...)): the tests see which one would run, and no server starts.
 public slots:
  void ConnectDeviceLoad() { calls << "ConnectDeviceLoad"; }
  void ConnectDeviceDownload() { calls << "ConnectDeviceDownload"; }
  void ConnectDeviceUpload() { calls << "ConnectDeviceUpload"; }
};

// Maintenance services with a stub console and stand-in pages.
class StubMaintenance : public QObject, public r7zzMaintenanceI {
  Q_OBJECT
 public:
  QStringList calls;
  int count(const QString& call) const { return calls.count(call); }

  int connectAnswer = 1;
  QMap<QString, int> driveAnswers;  // default 0
  int dirListAnswer = 0;
  int confSendAnswer = 0;
  QList<BackupRestoreModeE> fills;

  PlainPage* stdUpdatePageCreate(r7zzDirector& director, QWidget* parent) override;
  void modelOptionsCheckedSet(r7zzDirector& director, bool overwriteAll) override;
  PlainPage* bckRstPageCreate(r7zzDirector& director, QWidget* parent) override;
  void bckRstFileListFill(r7zzDirector& director, BackupRestoreModeE mode) override;
  int filesysConnect(r7zzDirector& director, QString* mainVersion, bool showErrors, int param,
                     bool allowEthRecovery, int* extra) override;
  void filesysDisconnect(r7zzDirector& director, bool farewell) override;
  int filesysDriveSet(r7zzDirector& director, const QString& drive) override;
  int filesysDirList(r7zzDirector& director, bool reread) override;
  void filesysCwdGet(r7zzDirector& director) override;
  void filesysForceFormatAll(r7zzDirector& director) override;
  void ethDevicesScan(r7zzDirector& director, bool busyIndication) override;
  int ethConfSend(r7zzDirector& director) override;
  void updEthConfMenu(r7zzDirector& director, const ETHDeviceInfoT& device) override;
  void ethConfMenuIconsSet(r7zzDirector& director, bool staticMode, bool enable) override;
  void selProd(r7zzDirector& director, const QModelIndex& index) override;
};

// The production password the tests configure for PROD USER, and the
// factory access codes of OEM USER and SERVICE USER.
extern const char* const kProdPassword;
extern const char* const kOemCode;
extern const char* const kServiceCode;
// Writes the production library's password configuration for kProdPassword.
void writeProdConfig();
// Moves the user level to level (0 END .. 3 PROD USER) through the login;
// the controller's level name follows. Fails the test when refused.
void loginAs(r7zzDirector& director, int level);
// The same without a controller (the user level alone).
void loginLevel(int level);

// The standard update page stand-in (it has the page's cancel signal).
class StubUpdatePage : public PlainPage {
  Q_OBJECT
 public:
  explicit StubUpdatePage(QWidget* parent) : PlainPage(0, parent) {}
 signals:
  void cancelClicked();
};

// Builds the whole controller on a main window stack. Message boxes answer
// with boxAnswer (and are recorded), keyboard entries with keyAnswer.
class MenuFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The controller's container, header and shown page.
  guPlainPagesContainer* container() const;
  guPlainBar* header() const;
  QWidget* shown() const;
  // Clicks a cell of a list page the way a touch does (only a clickable
  // cell is reported). False when the cell did not report the touch.
  static bool touch(QWidget* listPage, int row, int column);
  // Runs deferred deletions.
  static void flushDeletes();
  // A detected device with the given address and IP mode.
  static ETHDeviceInfoT device(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, std::uint8_t ipMode);

  void keyboardAnswers(const QString& text, bool ok) {
    keyAnswer = [text, ok](const QvxKeyboardRequest&) { return QvxKeyboardAnswer{text, ok}; };
  }

  guMainStack* stack = nullptr;
  TestDirector* d = nullptr;
  // Pauses the login made after refused codes (not waited out here).
  QList<int> loginPauses;
  StubMaintenance maint;
  int boxAnswer = QDialog::Accepted;
  std::function<QvxKeyboardAnswer(const QvxKeyboardRequest&)> keyAnswer;
};

}  // namespace menutest

// Connections made by name: one whose signal or slot does not exist is
// refused with a warning line, and the product controller - built, its
// dashboards and parameter pages made under every gate, its algorithm-setup
// list, mode and set selection pages and alarm boxes shown - makes no
// connection to a signal or slot that does not exist.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QTimer>
#include <functional>

#include "gumainstack.h"
#include "menutest.h"
#include "prod_fakedevice.h"
#include "qvxmessagebox.h"
#include "r7ktdirector.h"
#include "r7ktpagemakers.h"
#include "r7zzsettings.h"
#include "r7zzuserlevel.h"
#include "r7zzwiring.h"

namespace {

// Warnings about connections, written while it lives.
class ConnectWarnings {
 public:
  ConnectWarnings() {
    lines().clear();
    previous_ = qInstallMessageHandler(&ConnectWarnings::handler);
  }
  ~ConnectWarnings() { qInstallMessageHandler(previous_); }
  static QStringList& lines() {
    static QStringList l;
    return l;
  }

 private:
  static void handler(QtMsgType type, const QMessageLogContext&, const QString& msg) {
    if (type != QtDebugMsg && type != QtInfoMsg && (msg.contains("wiring:") || msg.contains("QObject::connect")))
      lines() << msg;
  }
  QtMessageHandler previous_ = nullptr;
};

TEST(Wiring, ByNameConnectsOnlyWhatExistsAndSaysWhatIsMissing) {
  struct Case {
    const char* what;
    bool withSender, withReceiver;
    const char* signal;
    const char* method;
    const char* warning;  // part of the one warning line; null: connected, no line
  } cases[] = {
      {"slot", true, true, SIGNAL(timeout()), SLOT(stop()), nullptr},
      {"signal to signal", true, true, SIGNAL(timeout()), SIGNAL(objectNameChanged(QString)), "arguments do not match"},
      {"signal to signal", true, true, SIGNAL(timeout()), SIGNAL(destroyed()), nullptr},
      {"missing slot", true, true, SIGNAL(timeout()), SLOT(stopNow()), "QTimer::stopNow(): no such slot"},
      {"missing signal", true, true, SIGNAL(ticked()), SLOT(stop()), "QTimer::ticked() -> QTimer::stop(): no such signal"},
      {"a signal named as slot", true, true, SIGNAL(timeout()), SLOT(timeout()), "no such slot"},
      {"arguments", true, true, SIGNAL(timeout()), SLOT(start(int)), "arguments do not match"},
      {"no receiver", true, false, SIGNAL(timeout()), SLOT(stop()), "no object"},
      {"no sender", false, true, SIGNAL(timeout()), SLOT(stop()), "no object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTimer sender, receiver;
    receiver.start(100000);
    ConnectWarnings warnings;
    const bool made = r7zzConnectByName(c.withSender ? &sender : nullptr, c.signal,
                                        c.withReceiver ? &receiver : nullptr, c.method);
    EXPECT_EQ(made, c.warning == nullptr);
    if (c.warning == nullptr) {
      EXPECT_TRUE(ConnectWarnings::lines().isEmpty()) << ConnectWarnings::lines().join('\n').toStdString();
    } else {
      ASSERT_EQ(ConnectWarnings::lines().size(), 1);
      EXPECT_TRUE(ConnectWarnings::lines()[0].startsWith("wiring: not connected: "));
      EXPECT_TRUE(ConnectWarnings::lines()[0].contains(c.warning)) << ConnectWarnings::lines()[0].toStdString();
    }
    // What is connected works; what is not stays silent.
    QMetaObject::invokeMethod(&sender, "timeout", Qt::DirectConnection);
    EXPECT_EQ(receiver.isActive(), !(made && QByteArray(c.method).contains("stop")));
  }
}

class ControllerWiring : public ::testing::Test {
 protected:
  void SetUp() override {
    QFile::remove(settingsFilePath());
    userLevelReset();
    QvxMessageBox::setResponder([](const QvxMessageBoxRequest&) { return int(QDialog::Accepted); });
    // Every gate open: a head with motors, AE and homing; data version 6;
    // manual mode with two sets.
    dev.setHeadFlags(0x0F21);
    dev.setStat(94, 6);
    dev.setStat(60, 1);
    dev.setSets({0, 1});
    dev.setData(68, 0, 0x80000000u);
  }
  void TearDown() override {
    QvxMessageBox::setResponder(nullptr);
    userLevelReset();
  }

  // Every wiring warning of the run.
  QStringList unexpected() const { return ConnectWarnings::lines(); }

  prodtest::FakeDevice dev;
};

TEST_F(ControllerWiring, EveryConnectionReachesAnExistingSignalAndSlot) {
  ConnectWarnings warnings;
  auto* stack = new guMainStack;
  auto* d = new r7ktDirector(stack, QStringLiteral("T4kVRTool"), QPixmap(), QStringLiteral("t4kvrtool"));
  QCoreApplication::processEvents();
  d->connected = true;

  // The program's own pages, every one: their connections show whether the
  // controller's end exists.
  int dashboards = 0;
  for (const QString& cls : r7ktDashMakers().keys()) {
    DashboardViewer* page = d->createDashboard(cls);
    EXPECT_NE(page, nullptr) << cls.toStdString();
    dashboards += page != nullptr;
    delete page;
  }
  EXPECT_EQ(dashboards, 12);

  const char* const keys[] = {"XT_RPM",           "XT_ACCEL",          "XT_WB_BALANCING",   "XT_GAP",
                              "XT_CRASH",         "XT_GAIN",           "XT_UNITS",          "XT_HEAD_SETUP",
                              "XT_ACC_SENS_SETUP", "XT_RPM_SENS_SETUP", "XT_BALA_DASHBOARD", "XT_BALP_DASHBOARD",
                              "XT_IO_PROG",       "XT_GRAP_DASHBOARD", "XT_LOGGING_BALANCING", "XT_TEST_INPUT",
                              "XT_TEST_OUTPUT",   "XT_CLIENTSETTINGS", "XT_ALG_SETUP"};
  QSet<QString> made;  // titles that gave a page at the service level
  for (int level : {userLevelEnd, userLevelService}) {
    menutest::loginAs(*d, level);
    for (int hwProgMenu : {0, 1}) {
      for (const char* key : keys) {
        d->iHwProgMenu = hwProgMenu;
        ParamViewer* page = d->createParamPage(QLatin1String(key));
        if (page != nullptr && level == userLevelService) made << QLatin1String(key);
        // The persistent algorithm-parameter page is the controller's own.
        if (page != nullptr && page != d->pAlgParamPage) page->deleteLater();
      }
    }
  }
  // Every title makes its page at the service level, but the algorithm
  // setup, which shows its list instead.
  for (const char* key : keys) {
    if (QLatin1String(key) != QLatin1String("XT_ALG_SETUP")) {
      EXPECT_TRUE(made.contains(QLatin1String(key))) << key << ": no page made";
    }
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  d->ModeSet();
  d->SetListMenuView();
  d->showSetSelection(0);
  d->showAlarmMessage(0, 0);
  QCoreApplication::processEvents();

  EXPECT_TRUE(unexpected().isEmpty()) << unexpected().join('\n').toStdString();
  d->connected = false;
  delete stack;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

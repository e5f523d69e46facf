// Connection control: the link settings, the connect and disconnect
// sequences with their log lines, the status bar and header timer, and the
// load, download and upload operations, against the real server and the
// simulated device on loopback TCP.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "clickablelabel.h"
#include "ctl_devsim.h"
#include "ctl_testdirector.h"
#include "gugridmenu.h"
#include "guplainbar.h"
#include "guplainpagescontainer.h"
#include "gustatusbar.h"
#include "qtwait.h"
#include "r7zzdebugout.h"
#include "r7zzmaintutil.h"
#include "r7zzoplog.h"
#include "r7zzserveri.h"
#include "r7zzsettings.h"
#include "r7zztiming.h"
#include "settingsxml.h"
#include "testenv.h"

using namespace ctltest;

namespace {

TEST(IpTextNormalize, ConvertsDottedQuadsAndRefusesEverythingElse) {
  struct Case {
    const char* in;
    bool ok;
    const char* out;
    std::uint8_t addr[4];
  } cases[] = {
      {"192.168.0.5", true, "192.168.0.5", {192, 168, 0, 5}},
      {"010.000.00.7", true, "10.0.0.7", {10, 0, 0, 7}},
      {" 127 . 0.0. 1 ", true, "127.0.0.1", {127, 0, 0, 1}},
      {"1..2.3", true, "1.0.2.3", {1, 0, 2, 3}},
      {"255.255.255.255", true, "255.255.255.255", {255, 255, 255, 255}},
      {"256.1.1.1", false, "256.1.1.1", {9, 9, 9, 9}},
      {"1.2.3.4.5", false, "1.2.3.4.5", {9, 9, 9, 9}},
      {"1.2.3", false, "1.2.3", {9, 9, 9, 9}},
      {"1.2.3.x", false, "1.2.3.x", {9, 9, 9, 9}},
      {"1.2.3.-4", false, "1.2.3.-4", {9, 9, 9, 9}},
      {"", false, "", {9, 9, 9, 9}},
      {"99999999999.1.1.1", false, "99999999999.1.1.1", {9, 9, 9, 9}},
  };
  for (const Case& c : cases) {
    QString text = QString::fromLatin1(c.in);
    std::uint8_t addr[4] = {9, 9, 9, 9};
    EXPECT_EQ(IpTextNormalize(text, addr), c.ok) << c.in;
    EXPECT_EQ(text, QString::fromLatin1(c.out)) << c.in;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(addr[i], c.addr[i]) << c.in << " byte " << i;
  }
}

// T4KVR_DEBUG as given (null: unset) while it lives, unset after.
class DebugSetting {
 public:
  explicit DebugSetting(const char* value) {
    if (value == nullptr)
      unsetenv("T4KVR_DEBUG");
    else
      setenv("T4KVR_DEBUG", value, 1);
  }
  ~DebugSetting() { unsetenv("T4KVR_DEBUG"); }
};

// What the process writes on the terminal while `run` runs, with the Qt
// message handler the program installs.
struct Terminal {
  std::string out;
  std::string err;
};
template <typename Run>
Terminal terminalDuring(Run run) {
  const QtMessageHandler previous = qInstallMessageHandler(r7zzDebugOutputHandler);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  run();
  Terminal t;
  t.err = testing::internal::GetCapturedStderr();
  t.out = testing::internal::GetCapturedStdout();
  qInstallMessageHandler(previous);
  return t;
}

// The debug setting of the cases below, and whether the standard error
// shows the debug output.
struct DebugCase {
  const char* debug;  // T4KVR_DEBUG, null: unset
  bool onStderr;
};
const DebugCase kDebugCases[] = {{nullptr, false}, {"", false}, {"stderr", true}};

TEST(DebugPrint, WritesTheFormattedTextAsADebugLineOnly) {
  for (const DebugCase& c : kDebugCases) {
    SCOPED_TRACE(c.debug != nullptr ? c.debug : "(unset)");
    const DebugSetting setting(c.debug);
    const Terminal t = terminalDuring([] { debugPrint("r7zzDirector", "Error on r7zzServerI_Stop: %d", 5); });
    EXPECT_EQ(t.out, "");
    if (!c.onStderr) {
      EXPECT_EQ(t.err, "");
      continue;
    }
    // One line of the debug output: "<prefix>[pid:tid tick/-----ms].<text>".
    EXPECT_EQ(t.err.rfind("r7zzDirector[", 0), 0u) << t.err;
    const std::string end = "/-----ms].Error on r7zzServerI_Stop: 5\n";
    EXPECT_TRUE(t.err.size() > end.size() && t.err.compare(t.err.size() - end.size(), end.size(), end) == 0)
        << t.err;
    EXPECT_EQ(std::count(t.err.begin(), t.err.end(), '\n'), 1) << t.err;
  }
}

class ConnectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QCoreApplication::setOrganizationName("QUORVEX");
    QCoreApplication::setApplicationName("T4kVRTool");
    QFile::remove(settingsFilePath());
    console = std::make_unique<StubConsole>();
    rig = std::make_unique<ControllerRig>(console.get());
    d = rig->director;
    c = rig->stack->pagesContainer();
    logFolder = d->dataFolderGet() + "/log";
    QDir(logFolder).removeRecursively();
    rig->log.entries.clear();
    takeBoxes();
  }
  void TearDown() override {
    if (d != nullptr && d->connected) d->ConnectDevice(R7ZZ_LNKMODE_OPERATIVE);
    rig.reset();
    while (r7zzServerI_LocalCountGet() != 0) r7zzServerI_Stop(true, true);
  }

  void settings(const QMap<QString, QVariant>& values) {
    SettingsXml s(settingsFilePath());
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) s.setValue(it.key(), it.value());
  }
  void useDevice(const DevsimProcess& dev) {
    settings({{"link/connMode", 1}, {"link/communicationIpAddr", dev.address()}});
  }
  QStringList logOf(int slot) { return logLines(logSlotPath(logFolder, slot)); }
  QString descrLine(const QString& address) {
    return "sLinkDescr eType = 2, uCOMIdx = 0, sAddr = " + address;
  }
  QStringList& hooks() { return rig->log.entries; }

  std::unique_ptr<StubConsole> console;
  std::unique_ptr<ControllerRig> rig;
  TestDirector* d = nullptr;
  guPlainPagesContainer* c = nullptr;
  QString logFolder;
};

TEST_F(ConnectTest, LinkSettingsGiveTheDescriptor) {
  R7ZZProt_LnkDescrT descr{};
  unsigned char mode = 0xEE;

  settings({{"link/connMode", 0}, {"link/communicationPort", 3}});
  descr = R7ZZProt_LnkDescrT{0, 0, {10, 20, 30, 40}};
  EXPECT_TRUE(d->ConnectModeGet(&mode, &descr));
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(descr.eType, 1);
  EXPECT_EQ(descr.uCOMIdx, 3u);
  EXPECT_EQ(descr.sAddr[0], 10);  // left as it was

  settings({{"link/connMode", 1}, {"link/communicationIpAddr", "192.168.001.020"}});
  descr = R7ZZProt_LnkDescrT{0, 77, {0, 0, 0, 0}};
  EXPECT_TRUE(d->ConnectModeGet(&mode, &descr));
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(descr.eType, 2);
  EXPECT_EQ(descr.uCOMIdx, 77u);  // left as it was
  EXPECT_EQ(QString("%1.%2.%3.%4").arg(descr.sAddr[0]).arg(descr.sAddr[1]).arg(descr.sAddr[2]).arg(descr.sAddr[3]),
            "192.168.1.20");

  settings({{"link/communicationIpAddr", "999.1.1.1"}});
  EXPECT_FALSE(d->ConnectModeGet(&mode, &descr));

  // A connection mode without a link kind is refused; the descriptor stays.
  settings({{"link/connMode", 2}});
  descr = R7ZZProt_LnkDescrT{0, 5, {1, 2, 3, 4}};
  EXPECT_FALSE(d->ConnectModeGet(&mode, &descr));
  EXPECT_EQ(mode, 2);
  EXPECT_EQ(descr.eType, 0);
  // Only the low byte counts: 256 is serial.
  settings({{"link/connMode", 256}, {"link/communicationPort", 9}});
  EXPECT_TRUE(d->ConnectModeGet(&mode, &descr));
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(descr.uCOMIdx, 9u);
}

TEST_F(ConnectTest, OperativeConnectAndDisconnectWithTheServerAndTheDevice) {
  DevsimProcess dev;
  ASSERT_TRUE(dev.started());
  useDevice(dev);
  d->showPage(d->settingsGrid, true);

  emit c->statusBar()->ConnectRequest();  // the operator touches the connection field
  ASSERT_TRUE(d->connected);
  EXPECT_TRUE(d->ethernetLink);
  EXPECT_FALSE(d->loadMode);
  EXPECT_TRUE(c->statusBar()->connectionStatus());
  EXPECT_TRUE(d->headerTimer->isActive());
  EXPECT_EQ(d->headerTimer->interval(), 100);
  EXPECT_EQ(d->currentPage(), d->mainMenu);
  EXPECT_TRUE(takeBoxes().isEmpty());
  EXPECT_EQ(d->count("resetDeviceState"), 1);
  EXPECT_EQ(logOf(0), QStringList({"ConnectOn START eMode = 1, bShowErrorMsg = 1", descrLine(dev.address()),
                                   "r7zzServerI_Init() eErr = 0", "r7zzServerI_Start() eErr = 0",
                                   "r7zzServerI_LinkOpen() eErr = 0", "uConnTimeOut = 0",
                                   "r7zzServerI_LinkMode(1, 10000) eErr = 0", "ConnectOn END eErr = 0"}));
  EXPECT_FALSE(d->logOpen);
  const pid_t server = static_cast<pid_t>(r7zzServerI_ServerPidGet());
  ASSERT_GT(server, 0);
  EXPECT_EQ(liveServerChildren(), 1);

  // The header timer drives the product's header update.
  EXPECT_TRUE(t4kvrtest::qtWaitUntil([&] { return d->count("onTimerHeaderUpdate") > 0; }, 5000));

  d->showPage(d->settingsGrid, true);
  d->ConnectDevice(R7ZZ_LNKMODE_OPERATIVE);
  EXPECT_FALSE(d->connected);
  EXPECT_FALSE(d->ethernetLink);
  EXPECT_FALSE(d->headerTimer->isActive());
  EXPECT_FALSE(c->statusBar()->connectionStatus());
  EXPECT_EQ(c->statusBar()->modeStatus(), 2);
  EXPECT_EQ(c->statusBar()->alarmStatus(), 3);
  EXPECT_EQ(d->currentPage(), d->mainMenu);
  EXPECT_FALSE(c->header()->homeButton()->isClickEnabled());
  EXPECT_FALSE(c->header()->backButton()->isClickEnabled());
  EXPECT_EQ(logOf(1), QStringList({"ConnectOff START", "r7zzServerI_LinkClose(...) eErr = 0",
                                   "r7zzServerI_Stop() eErr = 0", "ConnectOff END eErr = 0"}));
  EXPECT_TRUE(waitProcessGone(server, 10000));
  EXPECT_EQ(r7zzServerI_LocalCountGet(), 0u);
  EXPECT_EQ(liveServerChildren(), 0);
}

TEST_F(ConnectTest, TimeOutSettingChoosesTheLinkModeWait) {
  DevsimProcess dev;
  ASSERT_TRUE(dev.started());
  useDevice(dev);
  struct Case {
    QVariant setting;
    const char* value;
    const char* modeLine;
  } cases[] = {
      {1, "uConnTimeOut = 1", "r7zzServerI_LinkMode(1, 30000) eErr = 0"},
      {256, "uConnTimeOut = 0", "r7zzServerI_LinkMode(1, 10000) eErr = 0"},
  };
  int slot = 0;
  for (const Case& k : cases) {
    settings({{"link/connTimeOut", k.setting}});
    d->ConnectDeviceOperative();
    ASSERT_TRUE(d->connected) << k.value;
    const QStringList lines = logOf(slot);
    EXPECT_TRUE(lines.contains(k.value)) << lines.join("\n").toStdString();
    EXPECT_TRUE(lines.contains(k.modeLine)) << lines.join("\n").toStdString();
    d->ConnectDeviceOperative();
    ASSERT_FALSE(d->connected);
    slot += 2;
  }
}

TEST_F(ConnectTest, FailedLinkOpenStopsTheServerAndShowsTheCode) {
  // Nothing listens on this address.
  settings({{"link/connMode", 1}, {"link/communicationIpAddr", QString::fromStdString(t4kvrtest::refusedLoopbackAddress())}});
  d->ConnectDeviceOperative();
  EXPECT_FALSE(d->connected);
  EXPECT_FALSE(c->statusBar()->connectionStatus());
  EXPECT_FALSE(d->headerTimer->isActive());
  const QStringList lines = logOf(0);
  ASSERT_EQ(lines.size(), 6) << lines.join("\n").toStdString();
  EXPECT_TRUE(lines[4].startsWith("r7zzServerI_LinkOpen() eErr = "));
  const QString code = lines[4].section("= ", 1);
  EXPECT_NE(code, "0");
  EXPECT_EQ(lines[5], "ConnectOn END eErr = " + code);
  EXPECT_EQ(takeBoxes(), QStringList({"4|ST_CONNECTION_ERROR|" + code}));
  EXPECT_EQ(r7zzServerI_LocalCountGet(), 0u);
  EXPECT_EQ(d->count("resetDeviceState"), 0);
}

// A connection attempt blocks the program for seconds: before it does, the
// status bar is painted in its working look with the "connecting" text, and
// afterwards it shows what it showed before.
TEST_F(ConnectTest, AnAttemptShowsThatItIsWorkingUntilItEnds) {
  class PaintSpy : public QObject {
   public:
    bool eventFilter(QObject* watched, QEvent* e) override {
      auto* bar = static_cast<guStatusBar*>(watched);
      if (e->type() == QEvent::Paint && bar->isBusy()) busyTexts << bar->findChild<QLabel*>("statusBottom")->text();
      return false;
    }
    QStringList busyTexts;
  } spy;
  settings({{"link/connMode", 1}, {"link/communicationIpAddr", QString::fromStdString(t4kvrtest::refusedLoopbackAddress())}});
  rig->stack->show();
  QApplication::processEvents();
  guStatusBar* bar = c->statusBar();
  const QString before = bar->bottomLabel();
  bar->installEventFilter(&spy);
  d->ConnectDeviceOperative();
  bar->removeEventFilter(&spy);
  ASSERT_FALSE(spy.busyTexts.isEmpty());  // painted before the wait
  EXPECT_EQ(spy.busyTexts.filter("ST_CONNECTING").size(), spy.busyTexts.size());
  EXPECT_FALSE(bar->isBusy());
  EXPECT_EQ(bar->findChild<QLabel*>("statusBottom")->text(), before);
  EXPECT_TRUE(bar->connectionField()->isClickEnabled());
  EXPECT_EQ(takeBoxes().size(), 1);
}

TEST_F(ConnectTest, ConnectionModeWithoutLinkKindIsRefusedWithAnError) {
  settings({{"link/connMode", 3}});
  d->ConnectDeviceOperative();
  EXPECT_FALSE(d->connected);
  EXPECT_EQ(takeBoxes(), QStringList({"4|ST_CONNECTION_ERROR|1"}));
  EXPECT_FALSE(QFile::exists(logSlotPath(logFolder, 0)));  // nothing was started
  EXPECT_EQ(r7zzServerI_LocalCountGet(), 0u);
}

TEST_F(ConnectTest, AddressThatDoesNotConvertDoesNothing) {
  settings({{"link/connMode", 1}, {"link/communicationIpAddr", "300.1.1.1"}});
  d->ConnectDeviceOperative();
  EXPECT_FALSE(d->connected);
  EXPECT_TRUE(takeBoxes().isEmpty());
  EXPECT_FALSE(QFile::exists(logSlotPath(logFolder, 0)));
}

TEST_F(ConnectTest, LoadImportsTheFileWithoutADeviceAndReportsTheResult) {
  settings({{"link/connMode", 1}, {"link/communicationIpAddr", QString::fromStdString(t4kvrtest::freeLoopbackAddress())}});
  d->qTargetFileSet("/data/sets/line3.xml");
  d->ConnectDeviceLoad();
  EXPECT_FALSE(d->connected);
  EXPECT_TRUE(d->loadMode);
  EXPECT_EQ(d->count("importParamsXml:/data/sets/line3.xml"), 1);
  EXPECT_EQ(d->count("resetDeviceState"), 0);
  const QStringList lines = logOf(0);
  ASSERT_EQ(lines.size(), 5) << lines.join("\n").toStdString();
  EXPECT_EQ(lines[0], "ConnectOn START eMode = 0, bShowErrorMsg = 1");
  EXPECT_EQ(lines[2], "r7zzServerI_Init() eErr = 0");
  EXPECT_EQ(lines[3], "r7zzServerI_Start() eErr = 0");
  EXPECT_EQ(lines[4], "r7zzServerI_Stop() eErr = 0");  // no end line
  EXPECT_EQ(d->currentPage(), d->mainMenu);
  EXPECT_EQ(c->titleText(), "/data/sets/line3.xml");
  EXPECT_EQ(takeBoxes(), QStringList({"0|ST_OPERATION_SUCCESS|"}));
  EXPECT_EQ(r7zzServerI_LocalCountGet(), 0u);

  // A load that cannot run reports an error, not a success, and keeps the
  // previous offline state.
  d->loadMode = false;
  settings({{"link/communicationIpAddr", "300.1.1.1"}});
  d->ConnectDeviceLoad();
  EXPECT_FALSE(d->loadMode);
  EXPECT_EQ(takeBoxes(), QStringList({"4|ST_CONNECTION_ERROR|1"}));
  settings({{"link/connMode", 4}});
  d->ConnectDeviceLoad();
  EXPECT_EQ(takeBoxes(), QStringList({"4|ST_CONNECTION_ERROR|1"}));  // one box, from the refusal
}

TEST_F(ConnectTest, DownloadChecksTheHardwareTypeBeforeWritingAnything) {
  // The test controller's import leaves the server's fresh client copy as it
  // is, hardware type 0: the device has that type, as the type of a
  // parameter file that fits it would be.
  DevsimProcess dev({"--hwtype", "0"});
  ASSERT_TRUE(dev.started());
  useDevice(dev);
  d->qTargetFileSet("/data/sets/line3.xml");
  d->hwTypeOk = false;
  d->ConnectDeviceDownload();
  EXPECT_FALSE(d->connected);
  EXPECT_EQ(takeBoxes(), QStringList({"4|ST_WRONG_HW_TYPE|"}));
  EXPECT_EQ(d->count("importParamsXml:/data/sets/line3.xml"), 0);
  EXPECT_EQ(d->count("checkParamsFileHwType:/data/sets/line3.xml"), 1);
  // Only the checking link was made: upload only, never a download.
  EXPECT_EQ(logOf(0).value(0), "ConnectOn START eMode = 2, bShowErrorMsg = 1");
  EXPECT_EQ(logOf(1).value(0), "ConnectOff START");
  EXPECT_FALSE(QFile::exists(logSlotPath(logFolder, 2)));
  EXPECT_EQ(r7zzServerI_LocalCountGet(), 0u);

  // The right hardware type: checked, then imported and downloaded.
  hooks().clear();
  d->hwTypeOk = true;
  d->ConnectDeviceDownload();
  EXPECT_FALSE(d->connected);
  EXPECT_EQ(takeBoxes(), QStringList({"0|ST_OPERATION_SUCCESS|"}));
  const QStringList order = hooks().filter(QRegExp("^(checkParams|importParams)"));
  EXPECT_EQ(order, QStringList({"checkParamsFileHwType:/data/sets/line3.xml", "importParamsXml:/data/sets/line3.xml"}));
  EXPECT_EQ(logOf(4).value(0), "ConnectOn START eMode = 3, bShowErrorMsg = 1");
  EXPECT_TRUE(logOf(4).contains("r7zzServerI_LinkMode(3, 10000) eErr = 0"));
  EXPECT_EQ(logOf(5).value(0), "ConnectOff START");
  EXPECT_EQ(r7zzServerI_LocalCountGet(), 0u);
}

// A parameter file that passed the controller's check but whose hardware
// type is not the device's: the server refuses the download, and the
// controller shows the time-out code at once, not a success.
TEST_F(ConnectTest, DownloadThatTheDeviceRefusesIsAnError) {
  DevsimProcess dev({"--hwtype", "5"});
  ASSERT_TRUE(dev.started());
  useDevice(dev);
  d->qTargetFileSet("/data/sets/line3.xml");
  d->hwTypeOk = true;
  QElapsedTimer t;
  t.start();
  d->ConnectDeviceDownload();
  // At once: a download that timed out would have waited the link mode's
  // time-out alone.
  EXPECT_LT(t.elapsed(), static_cast<qint64>(R7ZZ_TMO_LINK_MODE_MS));
  EXPECT_FALSE(d->connected);
  EXPECT_EQ(takeBoxes(), QStringList({"4|ST_CONNECTION_ERROR|14"}));
  EXPECT_EQ(d->count("importParamsXml:/data/sets/line3.xml"), 1);
  QStringList download;
  for (int slot = 0; slot < 10 && download.isEmpty(); ++slot)
    if (logOf(slot).value(0) == "ConnectOn START eMode = 3, bShowErrorMsg = 1") download = logOf(slot);
  EXPECT_TRUE(download.contains("r7zzServerI_LinkMode(3, 10000) eErr = 14")) << download.join("\n").toStdString();
  EXPECT_EQ(r7zzServerI_LocalCountGet(), 0u);
}

TEST_F(ConnectTest, UploadKeepsALinkThatWasUpAndMakesItsOwnOtherwise) {
  DevsimProcess dev;
  ASSERT_TRUE(dev.started());
  useDevice(dev);
  d->qTargetFileSet("/data/sets/backup.xml");

  d->ConnectDeviceUpload();
  EXPECT_FALSE(d->connected);
  EXPECT_EQ(d->count("exportParamsXml:/data/sets/backup.xml:0"), 1);
  EXPECT_EQ(logOf(0).value(0), "ConnectOn START eMode = 2, bShowErrorMsg = 1");
  EXPECT_EQ(logOf(1).value(0), "ConnectOff START");
  EXPECT_EQ(takeBoxes(), QStringList({"0|ST_OPERATION_SUCCESS|"}));

  d->ConnectDeviceOperative();
  ASSERT_TRUE(d->connected);
  d->showPage(d->settingsGrid, true);
  d->ConnectDeviceUpload();
  EXPECT_TRUE(d->connected);
  EXPECT_EQ(d->count("exportParamsXml:/data/sets/backup.xml:1"), 1);
  EXPECT_EQ(d->currentPage(), d->mainMenu);
  EXPECT_EQ(takeBoxes(), QStringList({"0|ST_OPERATION_SUCCESS|"}));
}

TEST_F(ConnectTest, UploadThatCannotConnectShowsOnlyTheError) {
  settings({{"link/connMode", 1}, {"link/communicationIpAddr", QString::fromStdString(t4kvrtest::freeLoopbackAddress())}});
  d->ConnectDeviceUpload();
  EXPECT_FALSE(d->connected);
  EXPECT_EQ(d->count("exportParamsXml:--------:0"), 0);
  const QStringList boxes = takeBoxes();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].startsWith("4|ST_CONNECTION_ERROR|"));
}

// The tool closed while the console of the file-system pages is open: the
// controller counts as connected, but the console session has stopped the
// server, so the link close fails (11). The operation log keeps that, the
// debug output shows it, and the terminal sees nothing of it unless
// T4KVR_DEBUG=stderr.
TEST_F(ConnectTest, ACloseThatFailsAtTheEndGoesToTheDebugOutputOnly) {
  DevsimProcess dev;
  ASSERT_TRUE(dev.started());
  useDevice(dev);
  for (const DebugCase& k : kDebugCases) {
    SCOPED_TRACE(k.debug != nullptr ? k.debug : "(unset)");
    if (rig == nullptr) {
      rig = std::make_unique<ControllerRig>(console.get());
      d = rig->director;
    }
    QDir(logFolder).removeRecursively();
    d->ConnectDeviceOperative();
    ASSERT_TRUE(d->connected);
    // The console session's stop, the controller still connected.
    const pid_t server = static_cast<pid_t>(r7zzServerI_ServerPidGet());
    ASSERT_EQ(r7zzServerI_Stop(false, true), 0u);
    ASSERT_TRUE(waitProcessGone(server, 10000));

    const DebugSetting setting(k.debug);
    const Terminal t = terminalDuring([this] {
      rig.reset();  // the tool closes
      d = nullptr;
    });
    EXPECT_EQ(logOf(1), QStringList({"ConnectOff START", "r7zzServerI_LinkClose(...) eErr = 11"}));
    EXPECT_EQ(t.out, "");
    if (k.onStderr) {
      EXPECT_NE(t.err.find("/-----ms].Error on r7zzServerI_LinkClose: 11\n"), std::string::npos) << t.err;
    } else {
      EXPECT_EQ(t.err, "");
    }
  }
}

TEST_F(ConnectTest, DestroyingTheControllerWhileConnectedStopsTheServer) {
  DevsimProcess dev;
  ASSERT_TRUE(dev.started());
  useDevice(dev);
  d->ConnectDeviceOperative();
  ASSERT_TRUE(d->connected);
  const pid_t server = static_cast<pid_t>(r7zzServerI_ServerPidGet());
  rig.reset();
  d = nullptr;
  EXPECT_EQ(r7zzServerI_LocalCountGet(), 0u);
  EXPECT_TRUE(waitProcessGone(server, 10000));
}

}  // namespace

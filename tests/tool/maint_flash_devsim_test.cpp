// Flashing and the forced format end to end: the tool's controller, the
// real communication server and the simulated device (its telegrams,
// console, boot loader and, over Ethernet, its discovery answers in a
// network namespace of this test), with the boot-loader library's device
// backend. The power-cycle question is answered by switching the simulated
// device off and on, as the user would.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProgressDialog>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <atomic>

#include "../devsim/support/discnetns.h"
#include "devcon.h"
#include "devsimdiscovery.h"
#include "ethdiscclock.h"
#include "ethdisctransport.h"
#include "filesyssession.h"
#include "fwflash.h"
#include "gumodeldlista.h"
#include "loader_watch.h"
#include "maint_session.h"
#include "progress_watch.h"
#include "proglayout.h"
#include "qvxmessagebox.h"
#include "r7zzserveri.h"
#include "t4kzzloaderbackend.h"
#include "t4kzzloaderdevice.h"
#include "testenv.h"
#include "widgetstyles.h"

static const bool kNet = discnet::enter(discnet::Topology::Loopback);

using mainttest::Medium;
using sesstest::SessionRig;

namespace {

// A firmware image that names its version.
QString firmwareFile(const QString& name, std::size_t size, const char* version) {
  std::vector<std::uint8_t> data = mainttest::pattern(size, 7);
  const std::string tag = std::string("FWVERSION=") + version;
  for (std::size_t i = 0; i <= tag.size(); ++i) data[200 + i] = i < tag.size() ? std::uint8_t(tag[i]) : 0;
  const QString path = sesstest::tempPath(name);
  mainttest::writeBytes(path.toStdString(), data);
  return path;
}

class FlashDevsim : public ::testing::TestWithParam<Medium> {
 protected:
  void SetUp() override {
    DISCNET_REQUIRE();
    devsim::BootSettings s = sim.bootLoader().settings();
    s.eraseMs = 60;
    s.progressMs = 10;
    sim.bootLoader().setSettings(s);
    logPath = sesstest::tempPath("devsim.log");
    QFile::remove(logPath);
    std::string err;
    if (GetParam() == Medium::Pty) {
      ASSERT_TRUE(sim.startPty(&err)) << err;
      setenv(("T4KVR_COM" + std::to_string(mainttest::kSerialPort)).c_str(), sim.slavePath().c_str(), 1);
      rig.setSetting(QStringLiteral("link/connMode"), 0);
      rig.setSetting(QStringLiteral("link/communicationPort"), static_cast<int>(mainttest::kSerialPort));
    } else {
      const std::string address = t4kvrtest::freeLoopbackAddress(devsim::kDevicePort);
      ASSERT_TRUE(sim.startTcp(address, devsim::kDevicePort, &err)) << err;
      rig.setSetting(QStringLiteral("link/connMode"), 1);
      rig.setSetting(QStringLiteral("link/communicationIpAddr"), QString::fromStdString(address));
      // The device reports a state (status item 113): it offers its
      // console without being forced.
      ASSERT_NE(sim.device(), nullptr);
      sim.device()->setStateByte(4);
      devsim::DiscoveryDevice dev;
      dev.ip = address;
      discovery.addDevice(dev);
      ASSERT_TRUE(discovery.start({"127.0.0.1"}, devsim::kDiscoveryPort, &err)) << err;
      EthDiscAdapterListerSet([](std::vector<EthDiscAdapterInfo>& out) {
        out = {{"lo", "127.0.0.1", "255.0.0.0"}};
        return true;
      });
      EthDiscTimeScaleSet(20);
    }
    ASSERT_TRUE(sim.setLogFile(logPath.toStdString(), &err)) << err;
    rig.setSetting(QStringLiteral("link/baudRate"), 115200);
    r7zzloaderBackendSet(&backend);
    // The power-cycle question: the user switches the device off and
    // closes the box, and switches it on once the wait for its reset has
    // begun (after that step's hold, when the steps are held): the boot
    // loader's short window after the power-on never runs through a hold
    // or a time the test's thread was not scheduled before that wait.
    QvxMessageBox::setResponder([this](const QvxMessageBoxRequest& r) {
      if (r.text == QLatin1String("ST_SWITCH_OFF_THEN_PRESS_CLOSE_THEN_SWITCH_ON")) switchedOff = true;
      return rig.boxAnswer ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    backend.setAtWaitReset([this] {
      if (switchedOff.exchange(false)) sim.bootLoader().powerCycle();
    });
  }
  void TearDown() override {
    r7zzloaderBackendSet(nullptr);
    backend.setAtWaitReset(nullptr);
    while (r7zzServerI_LocalCountGet() != 0) r7zzServerI_Stop(true, true);
    discovery.stop();
    EthDiscAdapterListerSet(nullptr);
    EthDiscTimeScaleSet(100);
    sim.stop();
    unsetenv(("T4KVR_COM" + std::to_string(mainttest::kSerialPort)).c_str());
  }

  // The firmware version the device reports through the server.
  QString deviceVersion() {
    QString version;
    if (rig.d->filesysConnect(&version, false, 0, true, nullptr) >= 0) rig.d->filesysDisconnect(true);
    return version.left(6);
  }
  // Chooses file on the firmware update menu's row.
  void chooseOnUpdateMenu(const QString& file, int row) {
    WidgetStyles::setFileDialogResponder([file](QFileDialog* dialog) {
      dialog->selectFile(file);
      return int(QDialog::Accepted);
    });
    rig.d->showPage(rig.d->fwUpdateMenu, true);
    ASSERT_TRUE(rig.d->fwUpdateMenu->progLayout()->clickCell(row, guModelDListA::ColText));
  }
  // The console and boot-loader lines of the device's log, each command
  // once (repeats in a row are folded, the image blocks too).
  QStringList deviceSteps() const {
    QStringList out;
    QFile f(logPath);
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
      const QJsonObject o = QJsonDocument::fromJson(line).object();
      const QString event = o.value(QStringLiteral("event")).toString();
      if (event != QLatin1String("boot") && event != QLatin1String("console")) continue;
      QString detail = o.value(QStringLiteral("detail")).toString();
      if (detail.startsWith(QLatin1String("console: \"keepalive\"")) ||
          detail.startsWith(QLatin1String("console: \"baud")))
        continue;
      if (out.isEmpty() || out.last() != detail) out << detail;
    }
    return out;
  }
  // The loader's calls by name only, in order.
  QStringList callNames() const {
    QStringList out;
    for (const QString& c : backend.calls()) out << c.section('=', 0, 0);
    return out;
  }
  bool linksClosed() const { return DevCon_LinkGet() == nullptr && !backend.open && !rig.d->connected; }

  SessionRig rig;
  devsim::Simulator sim;
  devsim::DiscoveryResponder discovery;
  WatchedLoaderBackend backend;
  std::atomic<bool> switchedOff{false};
  QString logPath;
};

const QStringList kFlashSteps = {"OpenLink", "WaitReset", "BootEnter", "GetType", "SetBaud", "FlashErase",
                                 "BlankChk", "FlashProg", "FlashChk", "BootExit", "CloseLink"};

}  // namespace

TEST_P(FlashDevsim, FileChosenOnTheUpdateMenuIsFlashedAndTheDeviceRunsIt) {
  const QString fw = firmwareFile("fw.bin", 96 * 1024 + 5, "V2.0.1");
  const QString before = deviceVersion();
  ASSERT_FALSE(before.isEmpty());
  ASSERT_NE(before, "V2.0.1");

  chooseOnUpdateMenu(fw, 0);
  const bool ethernet = GetParam() == Medium::Tcp;
  EXPECT_EQ(callNames(), kFlashSteps);
  for (const QString& c : backend.calls()) EXPECT_TRUE(c.endsWith("=0")) << c.toStdString();
  EXPECT_EQ(rig.d->loaderErrGet(), 0);
  EXPECT_EQ(sim.bootLoader().flash(0), mainttest::fileBytes(fw.toStdString()));
  EXPECT_FALSE(sim.bootLoader().active());
  // Ethernet: the device restarts fully (its network starts anew); serial:
  // the boot loader hands over to the firmware.
  EXPECT_EQ(sim.bootLoader().lastExitReset(), ethernet);
  EXPECT_TRUE(sim.bootLoader().lastExitImage());
  EXPECT_TRUE(linksClosed());
  QStringList boxes = rig.takeBoxes();
  EXPECT_EQ(boxes, ethernet ? QStringList() : QStringList({"0|ST_SWITCH_OFF_THEN_PRESS_CLOSE_THEN_SWITCH_ON|"}));

  // The device's side of the run, in order.
  QStringList steps = deviceSteps();
  const int first = steps.indexOf(ethernet ? "console: \"boot 1\" -> 0" : "boot: switched off and on");
  ASSERT_GE(first, 0) << steps.join('\n').toStdString();
  steps = steps.mid(first);
  QStringList expected;
  if (ethernet) expected << "console: \"boot 1\" -> 0" << "boot: boot loader runs (boot 1)";
  else expected << "boot: switched off and on";
  expected << "boot: SYNC -> 0"
           << "boot: ENTER -> 0"
           << "boot: TYPE -> 0"
           << "boot: BAUD -> 0"
           << "boot: ERASE -> 0"
           << "boot: BLANK -> 0"
           << "boot: PROG_START -> 0"
           << "boot: PROG_DATA -> 0"
           << "boot: PROG_END -> 0"
           << "boot: VERIFY -> 0"
           << "boot: EXIT -> 0"
           << "boot: the firmware starts";
  EXPECT_EQ(steps.mid(0, expected.size()), expected);

  EXPECT_EQ(deviceVersion(), "V2.0.1");
  EXPECT_TRUE(linksClosed());
}

// What the operator sees of a flashing: one progress dialog from the first
// step to the end of the run, naming each step and moving with it, and
// gone once the run is over. Each step is held until the dialog has been
// painted showing it, so that even the short ones are seen for certain.
TEST_P(FlashDevsim, TheProgressDialogStaysUpThroughEveryStepOfTheFlashing) {
  const QString fw = firmwareFile("fw.bin", 64 * 1024, "V2.0.2");
  progresstest::ProgressWatch watch(rig.d->progressDialog);
  backend.holdUntilPainted(watch, QStringLiteral("ST_MAINFRAME"));
  ASSERT_EQ(fwLoaderRun(*rig.d, true, true, true, 0, fw, fw, fw, fw, true, true, false), 0);
  EXPECT_EQ(sim.bootLoader().flash(0), mainttest::fileBytes(fw.toStdString()));
  EXPECT_FALSE(rig.d->progressDialog->isVisible());
  EXPECT_TRUE(backend.unseen().isEmpty()) << backend.unseen().join('\n').toStdString() << "\n" << watch.describe();

  const QList<progresstest::ProgressRun> runs = watch.runs();
  ASSERT_EQ(runs.size(), 1) << watch.describe();
  const progresstest::ProgressRun& run = runs.first();
  EXPECT_TRUE(run.hidden);
  EXPECT_TRUE(watch.unseenValues().isEmpty()) << watch.describe();
  // Every step by name, in its order, and nothing else (no error while
  // nothing has failed).
  EXPECT_EQ(run.labels, QStringList({"ST_MAINFRAME: ST_LOADER_CONNECTING", "ST_MAINFRAME: ST_LOADER_WAIT_RESET",
                                     "ST_MAINFRAME: ST_LOADER_ERASE", "ST_MAINFRAME: ST_LOADER_PROGRAM",
                                     "ST_MAINFRAME: ST_LOADER_PROGRAM_CHECK"}))
      << watch.describe();
  // The bar starts at 0, moves through the programming, and is painted as
  // it does.
  ASSERT_FALSE(run.values.isEmpty());
  EXPECT_EQ(run.values.first(), 0) << watch.describe();
  EXPECT_TRUE(std::any_of(run.paintedValues.begin(), run.paintedValues.end(), [](int v) { return v > 0 && v < 100; }))
      << watch.describe();
  EXPECT_TRUE(run.values.contains(100));
}

// What the dialog says of a step is that step's own. At every paint, the
// step it names is the one whose call has begun last, with a percent the
// library took while that call ran, or the step after it, published while
// its call is still to begin, at 0 %: never a step with the 100 % the one
// before it left, nor a step the run has left. Each step is held until the
// dialog has been painted naming it, so that the moment between a step's
// start and its call is seen for certain.
TEST_P(FlashDevsim, TheDialogShowsEachStepWithAPercentOfThatStepOnly) {
  const QString fw = firmwareFile("fw.bin", 64 * 1024, "V2.0.3");
  progresstest::ProgressWatch watch(rig.d->progressDialog);
  watch.setPaintTag([this] { return backend.stepsBegun().value(backend.stepsBegun().size() - 1); });
  backend.holdUntilPainted(watch, QStringLiteral("ST_MAINFRAME"));
  ASSERT_EQ(fwLoaderRun(*rig.d, true, true, true, 0, fw, fw, fw, fw, true, true, false), 0);
  EXPECT_TRUE(backend.unseen().isEmpty()) << backend.unseen().join('\n').toStdString() << "\n" << watch.describe();

  const QStringList order = {"ST_LOADER_CONNECTING", "ST_LOADER_WAIT_RESET", "ST_LOADER_ERASE", "ST_LOADER_PROGRAM",
                             "ST_LOADER_PROGRAM_CHECK"};
  EXPECT_EQ(backend.stepsBegun(), order);
  QStringList strays;
  QSet<QString> named;
  for (const progresstest::ProgressWatch::Paint& p : watch.paints()) {
    const QString step = p.label.section(QStringLiteral(": "), 1);
    named << step;
    const int shown = order.indexOf(step);
    const int begun = order.indexOf(p.tag);
    bool own = false;
    if (shown >= 0 && shown == begun) own = backend.percentsOf(step).contains(p.value);
    else if (shown >= 0 && shown == begun + 1) own = p.value == 0;
    if (!own)
      strays << QStringLiteral("\"%1\" at %2 % while the call of %3 had begun")
                    .arg(p.label)
                    .arg(p.value)
                    .arg(p.tag.isEmpty() ? QStringLiteral("no step") : p.tag);
  }
  EXPECT_TRUE(strays.isEmpty()) << strays.join('\n').toStdString();
  EXPECT_EQ(named, QSet<QString>(order.begin(), order.end()));
}

TEST_P(FlashDevsim, CancelDuringProgrammingAbortsOnceAndReturnsWithTheLinkClosed) {
  const QString fw = firmwareFile("big.bin", 3 * 1024 * 1024, "V9.9.9");
  std::uint64_t atStart = 0;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    if (!backend.programming) return;
    if (atStart == 0) atStart = sim.bootLoader().commandCount();
    // Well into the image the user presses Abort.
    if (sim.bootLoader().commandCount() >= atStart + 20 && !rig.d->progressDialog->wasCanceled())
      rig.d->progressDialog->cancel();
  });
  user.start(2);
  progresstest::ProgressWatch watch(rig.d->progressDialog);
  const int result = fwLoaderRun(*rig.d, true, true, true, 0, fw, fw, fw, fw, true, true, false);
  user.stop();
  EXPECT_EQ(result, R7ZZLOADER_ERR_ABORTED);
  EXPECT_EQ(backend.aborts.load(), 1);
  // The dialog went with the press and did not come back.
  ASSERT_EQ(watch.runs().size(), 1) << watch.describe();
  EXPECT_TRUE(watch.runs().first().hidden);
  EXPECT_FALSE(rig.d->progressDialog->isVisible());
  const QStringList names = callNames();
  EXPECT_EQ(names.mid(names.indexOf("BlankChk") + 1), QStringList({"BootAbort", "FlashProg", "BootExit", "CloseLink"}))
      << "FlashProg is noted when it has returned";
  EXPECT_TRUE(linksClosed());
  EXPECT_FALSE(sim.bootLoader().active());
  EXPECT_NE(sim.bootLoader().flash(0), mainttest::fileBytes(fw.toStdString()));
  QStringList boxes = rig.takeBoxes();
  boxes.removeAll("0|ST_SWITCH_OFF_THEN_PRESS_CLOSE_THEN_SWITCH_ON|");
  EXPECT_TRUE(boxes.isEmpty()) << "an abort is no error";
}

TEST_P(FlashDevsim, ForcedFormatEmptiesTheFileSystem) {
  sim.console().writeFile("B:\\SUB\\DATA.BIN", {1, 2, 3}, 1600000000);
  sim.console().writeFile("A:\\CFG.TXT", {4}, 1600000000);
  rig.d->showPage(rig.d->advUpdateMenu, true);
  ASSERT_TRUE(rig.d->advUpdateMenu->progLayout()->clickCell(2, guModelDListA::ColText));
  EXPECT_EQ(callNames(), QStringList({"OpenLink", "WaitReset", "BootEnter", "FFS_Fmt", "BootExit", "CloseLink"}));
  EXPECT_EQ(rig.d->loaderErrGet(), 0);
  EXPECT_EQ(sim.bootLoader().formatCount(), 1);
  EXPECT_TRUE(sim.console().files().empty());
  EXPECT_FALSE(sim.bootLoader().active());
  EXPECT_TRUE(linksClosed());
  QStringList expected{"1|ST_FORCE_FORMAT_ALL_CONFIRM_QUESTION|"};
  if (GetParam() == Medium::Pty) expected << "0|ST_SWITCH_OFF_THEN_PRESS_CLOSE_THEN_SWITCH_ON|";
  EXPECT_EQ(rig.takeBoxes(), expected);
}

TEST_P(FlashDevsim, ForcedFormatFailuresEndWithTheirBoxAndNoLinkOpen) {
  sim.console().writeFile("B:\\KEEP.BIN", {1}, 1600000000);
  const bool ethernet = GetParam() == Medium::Tcp;
  struct Row {
    const char* what;
    std::function<void()> arrange;
    const char* box;  // after the question (and the power-cycle box on serial)
    bool ethernetOnly;
  } rows[] = {
      {"refused", [this] { rig.boxAnswer = false; }, "", false},
      {"boot 1 refused",
       [this] { sim.console().injectFault(mainttest::consoleFault(devsim::ConsoleFaultKind::Result, "boot", 3)); },
       "4|ST_FILESYSTEM_FORMAT_ALL_ERROR|3", true},
      {"format refused by the boot loader",
       [this] {
         devsim::BootFault f;
         f.kind = devsim::BootFaultKind::Status;
         f.arg = 3;
         f.command = 0x0B;  // FORMAT
         sim.bootLoader().injectFault(f);
       },
       "4|ST_LOADER_ERROR|6", false},
  };
  for (const Row& r : rows) {
    if (r.ethernetOnly && !ethernet) continue;
    SCOPED_TRACE(r.what);
    rig.boxAnswer = true;
    discovery.clearFaults();
    sim.bootLoader().clearFaults();
    sim.console().clearFaults();
    r.arrange();
    rig.d->showPage(rig.d->advUpdateMenu, true);
    ASSERT_TRUE(rig.d->advUpdateMenu->progLayout()->clickCell(2, guModelDListA::ColText));
    QStringList boxes = rig.takeBoxes();
    EXPECT_EQ(boxes.value(0), "1|ST_FORCE_FORMAT_ALL_CONFIRM_QUESTION|");
    boxes.removeAll("1|ST_FORCE_FORMAT_ALL_CONFIRM_QUESTION|");
    boxes.removeAll("0|ST_SWITCH_OFF_THEN_PRESS_CLOSE_THEN_SWITCH_ON|");
    EXPECT_EQ(boxes, *r.box ? QStringList({r.box}) : QStringList());
    EXPECT_TRUE(sim.console().readFile("B:\\KEEP.BIN").has_value());
    EXPECT_TRUE(linksClosed());
    // The device is not left waiting in its boot loader.
    sim.bootLoader().leave();
  }
}

// The discovery is Ethernet's: these run over TCP alone.
class FlashDevsimEthernet : public FlashDevsim {};

// A device that answers at its configured address but not to the discovery
// (another subnet, a switch that drops multicast) is still serviced there:
// its console, and the forced format, which goes through the boot loader as
// the flashing does.
TEST_P(FlashDevsimEthernet, ADeviceSilentToTheDiscoveryIsServicedAtItsConfiguredAddress) {
  discovery.setFault(-1, devsim::DiscoveryFault::Silence);
  EXPECT_FALSE(deviceVersion().isEmpty());
  EXPECT_GE(discovery.receivedCount("QuorvexDiscoveryScan"), 1u);

  sim.console().writeFile("B:\\DATA.BIN", {1, 2, 3}, 1600000000);
  rig.d->showPage(rig.d->advUpdateMenu, true);
  ASSERT_TRUE(rig.d->advUpdateMenu->progLayout()->clickCell(2, guModelDListA::ColText));
  EXPECT_EQ(callNames(), QStringList({"OpenLink", "WaitReset", "BootEnter", "FFS_Fmt", "BootExit", "CloseLink"}));
  EXPECT_EQ(sim.bootLoader().formatCount(), 1);
  EXPECT_TRUE(sim.console().files().empty());
  EXPECT_EQ(rig.takeBoxes(), QStringList({"1|ST_FORCE_FORMAT_ALL_CONFIRM_QUESTION|"}));
  EXPECT_EQ(discovery.sentCount(), 0u);
  EXPECT_TRUE(linksClosed());
}

namespace served {

// How often the GUI thread has served its events: an event of its own
// that it posts again whenever it is served, so that each round of serving
// counts once.
int g_beats = 0;
class Beat : public QObject {
 public:
  Beat() { post(); }
  void stop() { stopped_ = true; }

 protected:
  void customEvent(QEvent*) override {
    if (stopped_) return;
    ++g_beats;
    post();
  }

 private:
  void post() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }
  bool stopped_ = false;
};
// The console's clock as its waits look at it (GUI thread): how many looks
// in a row have come without the GUI serving its events in between, at most.
int g_lastBeat = -1;
int g_run = 0;
int g_longestRun = 0;
int g_looks = 0;
std::uint32_t watchedTick() {
  g_run = g_beats == g_lastBeat ? g_run + 1 : 1;
  g_lastBeat = g_beats;
  g_longestRun = std::max(g_longestRun, g_run);
  ++g_looks;
  return r7zzDirector::msTickGet();
}

}  // namespace served

// Sending the device into its boot loader takes seconds of waiting on the
// GUI thread (the server settling, the device switching to its console, the
// baud switch's probe and pauses); the window and the dialog, up from the
// start, go on painting through it. Counted, not timed: every wait of the
// console looks at the console's clock again and again, and the GUI serves
// its events between the looks; the waits between the server command that
// switches the device to its console and the server's disconnection serve
// them too.
TEST_P(FlashDevsimEthernet, TheGuiServesItsEventsThroughEveryWaitOfTheBootCommand) {
  const QString fw = firmwareFile("fw.bin", 16 * 1024, "V2.0.4");
  served::Beat beat;
  served::g_lastBeat = -1;
  served::g_run = served::g_longestRun = served::g_looks = 0;
  DevCon_TickSourceSet(served::watchedTick);
  int beatsAtSwitch = -1, beatsAtLeave = -1;
  FilesysServerOps ops;
  ops.command = [&](std::int32_t code, std::uint32_t a1, std::uint32_t a2, std::uint32_t a3, std::uint32_t a4) {
    if (code == 7) beatsAtSwitch = served::g_beats;
    return r7zzServerI_Command(code, a1, a2, a3, a4);
  };
  ops.connectOff = [&](r7zzDirector& d, R7ZZProt_LnkDescrT descr) {
    beatsAtLeave = served::g_beats;
    return d.ConnectOff(descr);
  };
  filesysServerOpsSet(ops);

  const int result = fwLoaderRun(*rig.d, true, true, true, 0, fw, fw, fw, fw, true, true, false);
  DevCon_TickSourceSet(nullptr);
  beat.stop();
  ASSERT_EQ(result, 0);
  EXPECT_EQ(sim.bootLoader().flash(0), mainttest::fileBytes(fw.toStdString()));
  // The device offers its console with the baud switch: all the waits ran.
  ASSERT_GE(beatsAtSwitch, 0);
  EXPECT_GT(beatsAtLeave, beatsAtSwitch) << "the wait for the device's console and the server's settling";
  EXPECT_GT(served::g_looks, 10);
  // A wait's first looks, and those at the bytes of a reply that come in
  // together, pass without serving; a wait that does not serve makes
  // dozens.
  EXPECT_LE(served::g_longestRun, 5) << served::g_looks << " looks at the console's clock";
}

INSTANTIATE_TEST_SUITE_P(Media, FlashDevsim, ::testing::Values(Medium::Pty, Medium::Tcp),
                         [](const ::testing::TestParamInfo<Medium>& i) { return mainttest::mediumName(i.param); });
INSTANTIATE_TEST_SUITE_P(Media, FlashDevsimEthernet, ::testing::Values(Medium::Tcp),
                         [](const ::testing::TestParamInfo<Medium>& i) { return mainttest::mediumName(i.param); });

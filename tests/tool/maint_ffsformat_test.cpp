// The forced format (filesysForceFormatAll, FFS_FmtThread) against the
// scripted boot-loader backend: the question, the power-cycle box on a
// serial link, "boot 1" and the recovery on Ethernet (the simulated
// device's console behind a fake server), the order of the loader calls,
// the panel's boot loader tried before the main frame's, and what every
// failure leaves: its box, and no link left open.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "ffsformat.h"
#include "fwflash.h"
#include "maint_loader.h"
#include "r7zzdirector.h"

using loadertest::LoaderRig;

namespace {

const char* const kQuestion = "1|ST_FORCE_FORMAT_ALL_CONFIRM_QUESTION|";
const char* const kPowerCycle = "0|ST_SWITCH_OFF_THEN_PRESS_CLOSE_THEN_SWITCH_ON|";

QStringList serialRun(const QStringList& middle) {
  const QString com = QStringLiteral("1,%1,0.0.0.0").arg(mainttest::kSerialPort);
  QStringList out{QStringLiteral("OpenLink(%1)").arg(com), QStringLiteral("WaitReset(10000)")};
  out << middle << QStringLiteral("BootExit(0,0)") << QStringLiteral("CloseLink(%1)").arg(com);
  return out;
}

}  // namespace

TEST(ForceFormat, RefusedQuestionDoesNothing) {
  LoaderRig rig;
  ASSERT_TRUE(rig.ethernet());
  rig.boxAnswer = false;
  rig.d->filesysForceFormatAll();
  EXPECT_EQ(rig.takeBoxes(), QStringList({kQuestion}));
  EXPECT_TRUE(rig.calls().isEmpty());
  EXPECT_TRUE(rig.server.calls.isEmpty());
  EXPECT_TRUE(rig.takeJournal().isEmpty());
}

TEST(ForceFormat, SerialRunAfterThePowerCycle) {
  LoaderRig rig;
  rig.serial();
  rig.d->filesysForceFormatAll();
  EXPECT_EQ(rig.takeBoxes(), QStringList({kQuestion, kPowerCycle}));
  EXPECT_EQ(rig.calls(), serialRun({"BootEnter(1,none)", "FFS_Fmt()"}));
  EXPECT_EQ(rig.pauses(), (std::vector<std::uint32_t>{50, 1000}));
  EXPECT_EQ(rig.d->loaderErrGet(), 0);
  EXPECT_FALSE(rig.d->loaderBusyGet());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(ForceFormat, LoaderOutcomes) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::vector<int>>> results;
    QStringList calls;  // empty: the serial run with `middle`
    QStringList middle;
    int result;
    const char* box;  // after the question and the power-cycle box; "" none
  } cases[] = {
      {"no panel: the main frame formats", {{"BootEnter", {6}}}, {},
       {"BootEnter(1,none)", "BootEnter(0,none)", "FFS_Fmt()"}, 0, ""},
      {"neither boot loader", {{"BootEnter", {6, 6}}}, {},
       {"BootEnter(1,none)", "BootEnter(0,none)"}, 6, "4|ST_LOADER_ERROR|6"},
      {"format fails", {{"FFS_Fmt", {3}}}, {},
       {"BootEnter(1,none)", "FFS_Fmt()"}, 3, "4|ST_LOADER_ERROR - ST_LOADER_COM_ERR|3"},
      {"no boot loader", {{"WaitReset", {4}}}, {}, {}, 4, "4|ST_LOADER_ERROR - ST_LOADER_COM_ERR|4"},
      // The link lost later (1) still leaves the boot loader and closes.
      {"link lost", {{"FFS_Fmt", {1}}}, {},
       {"BootEnter(1,none)", "FFS_Fmt()"}, 1, "4|ST_LOADER_ERROR - ST_LOADER_COM_ERR|1"},
      // A link that never opened has nothing to leave or close.
      {"link not opened", {{"OpenLink", {1}}}, {"OpenLink(1,9,0.0.0.0)"}, {}, 1,
       "4|ST_LOADER_ERROR - ST_LOADER_COM_ERR|1"},
  };
  LoaderRig rig;
  rig.serial();
  for (const Case& c : cases) {
    rig.fake.reset();
    for (const auto& [name, queue] : c.results) rig.fake.results(name, queue);
    rig.d->filesysForceFormatAll();
    EXPECT_EQ(rig.calls(), c.calls.isEmpty() ? serialRun(c.middle) : c.calls) << c.what;
    EXPECT_EQ(rig.d->loaderErrGet(), c.result) << c.what;
    QStringList boxes{kQuestion, kPowerCycle};
    if (*c.box) boxes << c.box;
    EXPECT_EQ(rig.takeBoxes(), boxes) << c.what;
    EXPECT_FALSE(rig.d->loaderBusyGet());
  }
}

TEST(ForceFormat, UnreadableLinkSettingsShowCodeOne) {
  LoaderRig rig;
  rig.setSetting(QStringLiteral("link/connMode"), 2);
  rig.d->filesysForceFormatAll();
  EXPECT_EQ(rig.takeBoxes(), QStringList({kQuestion, "4|ST_FILESYSTEM_FORMAT_ALL_ERROR|1"}));
  EXPECT_TRUE(rig.calls().isEmpty());
}

TEST(ForceFormat, EthernetBootOneAndRecoveryBeforeTheLoader) {
  const devsim::ConsoleFault none;
  const devsim::ConsoleFault silent = mainttest::consoleFault(devsim::ConsoleFaultKind::Disconnect, "boot");
  const devsim::ConsoleFault result58 = mainttest::consoleFault(devsim::ConsoleFaultKind::Result, "boot", 58);
  struct Case {
    const char* what;
    devsim::ConsoleFault fault;
    int recover;  // result of the recovery before the loader
    const char* box;
    bool loader;
    bool byebye;
  } cases[] = {
      {"answered", none, 0, "", true, false},
      {"restarted without an answer", silent, 0, "", true, false},
      {"device result 58", result58, 0, "4|ST_FILESYSTEM_FORMAT_ALL_ERROR|3", false, true},
      {"recovery failed", none, -1, "4|ST_FILESYSTEM_FORMAT_ALL_ERROR|4", false, false},
  };
  for (const Case& c : cases) {
    LoaderRig rig;
    ASSERT_TRUE(rig.ethernet());
    if (c.fault.kind != devsim::ConsoleFaultKind::None) rig.dev.console().injectFault(c.fault);
    fwLoaderRecoverSet([&c, &rig](r7zzDirector&, bool force) {
      rig.server.calls << QStringLiteral("loader-recover:%1").arg(force ? 1 : 0);
      return c.recover;
    });
    rig.d->filesysForceFormatAll();
    QStringList boxes{kQuestion};
    if (*c.box) boxes << c.box;
    EXPECT_EQ(rig.takeBoxes(), boxes) << c.what;
    EXPECT_TRUE(!c.byebye || rig.waitForLine("byebye")) << c.what;
    QStringList journal = rig.takeJournal();
    journal.removeAll(QStringLiteral("keepalive"));
    journal.removeAll(QStringLiteral("baud 921600"));
    EXPECT_EQ(journal, c.byebye ? QStringList({"boot 1", "byebye"}) : QStringList({"boot 1"})) << c.what;
    // The console's recovery runs first (with a scan), the loader's after
    // "boot 1" (without).
    QStringList recoveries = rig.server.steps().filter("recover");
    EXPECT_EQ(recoveries.value(0), "recover:1") << c.what;
    EXPECT_EQ(recoveries.contains("loader-recover:0"), !c.byebye) << c.what;
    EXPECT_FALSE(rig.consoleOpen()) << c.what;
    if (c.loader) {
      EXPECT_EQ(rig.calls(), QStringList({QStringLiteral("OpenLink(2,0,%1)").arg(rig.dev.sim().address().c_str()),
                                          "WaitReset(10000)", "BootEnter(1,none)", "FFS_Fmt()", "BootExit(1,0)",
                                          QStringLiteral("CloseLink(2,0,%1)").arg(rig.dev.sim().address().c_str())}))
          << c.what;
    } else {
      EXPECT_TRUE(rig.calls().isEmpty()) << c.what;
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << c.what;
  }
}

TEST(ForceFormat, EthernetDeviceWithoutConsoleGetsNoBootCommand) {
  // Neither a device state nor the console flag: the session opens no
  // console, and nothing is sent into a closed link.
  LoaderRig rig;
  ASSERT_TRUE(rig.ethernet());
  rig.server.items = {{139, 0}, {113, 0}};
  fwLoaderRecoverSet([](r7zzDirector&, bool) { return 0; });
  rig.d->filesysForceFormatAll();
  EXPECT_EQ(rig.takeBoxes(), QStringList({kQuestion}));
  EXPECT_TRUE(rig.takeJournal().isEmpty());
  EXPECT_EQ(rig.names(), QStringList({"OpenLink", "WaitReset", "BootEnter", "FFS_Fmt", "BootExit", "CloseLink"}));
}

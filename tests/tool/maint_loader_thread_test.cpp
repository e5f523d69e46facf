// The firmware loader thread against the scripted boot-loader backend: the
// order of its calls and their arguments, the file it picks by device type
// and architecture, the speed it asks for, the exit flag, what a failed step
// leaves in the controller's loader status, and an abort between two calls;
// the small helpers around it (error message, link record); and what the
// flashing dialog takes from a look at the published step.
#include <gtest/gtest.h>

#include <functional>

#include "loaderthread.h"
#include "loaderutil.h"
#include "maint_loader.h"
#include "r7zzdirector.h"
#include "t4kzzloaderbackend.h"

using loadertest::LoaderRig;
using loadertest::mainFrameRun;

namespace {

// Runs one loader thread to its end the way the flashing dialog starts it.
void runThread(LoaderRig& rig, int target, const QString files[4], bool exitFlag, int panelIndex) {
  rig.d->loaderBusySet(false);
  LoaderThread thread(rig.d, target, files[0], files[1], files[2], files[3], exitFlag, panelIndex);
  thread.start();
  ASSERT_TRUE(thread.wait(20000));
}

const QString kFiles[4] = {QStringLiteral("/fw/one.bin"), QStringLiteral("/fw/two.bin"),
                           QStringLiteral("/fw/three.bin"), QStringLiteral("/fw/four.bin")};

}  // namespace

TEST(LoaderThreadRun, MainFrameRunCallsEveryStepInOrderAndLeavesItsStatus) {
  LoaderRig rig;
  rig.serial(460800);
  rig.fake.arch = 2;
  rig.fake.type = 0xFE;
  rig.d->loaderArchSet(7);
  rig.d->loaderErrSet(5);
  runThread(rig, 0, kFiles, true, 0);

  EXPECT_EQ(rig.calls(), mainFrameRun(QStringLiteral("/fw/one.bin"), 10, 1));
  // 50 ms after the boot loader came, 1 s before it is left.
  EXPECT_EQ(rig.pauses(), (std::vector<std::uint32_t>{50, 1000}));
  EXPECT_FALSE(rig.d->loaderBusyGet());
  EXPECT_EQ(rig.d->loaderErrGet(), 0);
  EXPECT_EQ(rig.d->loaderArchGet(), 2);
  EXPECT_EQ(rig.d->loaderTextGet(), "ST_LOADER_PROGRAM_CHECK");
}

TEST(LoaderThreadRun, PanelRunAsksNoTypeKeepsTheArchitectureAndProgramsTheFirstFile) {
  LoaderRig rig;
  rig.serial();
  rig.fake.arch = 4;
  rig.fake.type = 0xFD;
  rig.d->loaderArchSet(3);
  runThread(rig, 1, kFiles, true, 0);
  EXPECT_FALSE(rig.names().contains("GetType"));
  EXPECT_TRUE(rig.calls().contains("BootEnter(1,arch)"));
  EXPECT_TRUE(rig.calls().contains("FlashProg(/fw/one.bin,0,0)"));
  EXPECT_EQ(rig.d->loaderArchGet(), 3) << "the panel's architecture is not the device's";
}

TEST(LoaderThreadRun, FileIsChosenByTypeAndArchitecture) {
  struct Case {
    int type;
    int arch;
    const char* file;
  } cases[] = {
      {0xFD, 4, "/fw/four.bin"},  {0xFD, 3, "/fw/four.bin"}, {0xFD, 2, "/fw/two.bin"},
      {0x3D, 4, "/fw/four.bin"},  // the two top bits do not count
      {0xFE, 3, "/fw/three.bin"}, {0x7E, 4, "/fw/three.bin"}, {0xFE, 2, "/fw/one.bin"},
      {0xFE, 0, "/fw/one.bin"},   {0x00, 3, "/fw/one.bin"},   {0xFF, 4, "/fw/one.bin"},
  };
  LoaderRig rig;
  rig.serial();
  for (const Case& c : cases) {
    rig.fake.reset();
    rig.fake.type = c.type;
    rig.fake.arch = c.arch;
    runThread(rig, 0, kFiles, true, 0);
    EXPECT_TRUE(rig.calls().contains(QStringLiteral("FlashProg(%1,0,0)").arg(c.file)))
        << std::hex << c.type << " arch " << c.arch;
    EXPECT_TRUE(rig.calls().contains(QStringLiteral("FlashChk(%1)").arg(c.file)));
  }
}

TEST(LoaderThreadRun, SpeedFollowsTheSettingOnSerialAndIsTheFastestOnEthernet) {
  struct Case {
    int setting;
    bool ethernet;
    int index;
  } cases[] = {
      {115200, false, 8}, {230400, false, 9},  {460800, false, 10}, {921600, false, 11},
      {57600, false, 11}, {115200, true, 11}, {230400, true, 11},
  };
  LoaderRig rig;
  for (const Case& c : cases) {
    rig.fake.reset();
    if (c.ethernet) {
      rig.setSetting(QStringLiteral("link/connMode"), 1);
      rig.setSetting(QStringLiteral("link/communicationIpAddr"), QStringLiteral("127.0.0.9"));
      rig.setSetting(QStringLiteral("link/baudRate"), c.setting);
    } else {
      rig.serial(c.setting);
    }
    runThread(rig, 0, kFiles, true, 0);
    EXPECT_TRUE(rig.calls().contains(QStringLiteral("SetBaud(%1)").arg(c.index))) << c.setting << " " << c.ethernet;
  }
  EXPECT_TRUE(rig.calls().contains("OpenLink(2,0,127.0.0.9)"));
}

TEST(LoaderThreadRun, ExitFlagIsForcedOnEthernetUnlessTheDeviceRestartsItsPanelItself) {
  struct Case {
    bool ethernet;
    bool exitFlag;
    int panelIndex;
    int arch;
    int passed;
  } cases[] = {
      {false, false, 0, 3, 0}, {false, true, 0, 3, 1},  // serial: as handed in
      {true, false, 0, 3, 1},  {true, false, 1, 4, 1},  // Ethernet: forced true
      {true, false, 2, 3, 0},  {true, true, 2, 3, 1},   // a remote panel: as handed in
      {true, false, 0, 4, 0},                           // no panel on architecture 4: as handed in
  };
  LoaderRig rig;
  for (const Case& c : cases) {
    rig.fake.reset();
    rig.fake.arch = c.arch;
    if (c.ethernet) {
      rig.setSetting(QStringLiteral("link/connMode"), 1);
      rig.setSetting(QStringLiteral("link/communicationIpAddr"), QStringLiteral("127.0.0.9"));
    } else {
      rig.serial();
    }
    runThread(rig, 0, kFiles, c.exitFlag, c.panelIndex);
    EXPECT_TRUE(rig.calls().contains(QStringLiteral("BootExit(%1,1)").arg(c.passed)))
        << c.ethernet << c.exitFlag << " panel " << c.panelIndex << " arch " << c.arch;
  }
}

TEST(LoaderThreadRun, FailedStepEndsTheRunWithItsResultAndStatusTextAndStillCloses) {
  struct Case {
    const char* step;
    int result;
    const char* text;
  } cases[] = {
      {"OpenLink", 1, "ST_LOADER_COM_ERR"},        {"WaitReset", 4, "ST_LOADER_WAIT_RESET"},
      {"BootEnter", 6, "ST_LOADER_WAIT_RESET"},    {"GetType", 3, "ST_LOADER_WAIT_RESET"},
      {"SetBaud", 6, "ST_LOADER_WAIT_RESET"},      {"FlashErase", 2, "ST_LOADER_ERASE"},
      {"BlankChk", 6, "ST_LOADER_ERASE"},          {"FlashProg", 8, "ST_LOADER_PROGRAM"},
      {"FlashChk", 5, "ST_LOADER_PROGRAM_CHECK"},
  };
  const QStringList order = {"OpenLink", "WaitReset", "BootEnter", "GetType", "SetBaud",
                             "FlashErase", "BlankChk", "FlashProg", "FlashChk"};
  LoaderRig rig;
  rig.serial();
  for (const Case& c : cases) {
    rig.fake.reset();
    rig.fake.results(c.step, {c.result});
    runThread(rig, 0, kFiles, true, 0);
    QStringList expected = order.mid(0, order.indexOf(c.step) + 1);
    expected << "BootExit"
             << "CloseLink";
    EXPECT_EQ(rig.names(), expected) << c.step;
    EXPECT_EQ(rig.d->loaderErrGet(), c.result) << c.step;
    EXPECT_EQ(rig.d->loaderTextGet(), c.text) << c.step;
    EXPECT_FALSE(rig.d->loaderBusyGet());
  }
}

TEST(LoaderThreadRun, UnreadableLinkSettingsGiveResultOneAndStillLeaveAndClose) {
  LoaderRig rig;
  rig.setSetting(QStringLiteral("link/connMode"), 1);
  rig.setSetting(QStringLiteral("link/communicationIpAddr"), QStringLiteral("300.1.1.1"));
  runThread(rig, 0, kFiles, true, 0);
  EXPECT_EQ(rig.calls(), QStringList({"BootExit(1,1)", "CloseLink(0,0,0.0.0.0)"}));
  EXPECT_EQ(rig.d->loaderErrGet(), 1);
  EXPECT_EQ(rig.d->loaderTextGet(), "ST_LOADER_COM_ERR");
}

TEST(LoaderThreadRun, IdleSetDuringACallStopsTheRunAfterItAndCloses) {
  LoaderRig rig;
  rig.serial();
  // The flashing dialog's abort while the erase runs.
  rig.fake.onCall([&rig](const std::string& name) {
    if (name == "FlashErase") rig.d->loaderBusySet(false);
  });
  runThread(rig, 0, kFiles, true, 0);
  EXPECT_EQ(rig.names(), QStringList({"OpenLink", "WaitReset", "BootEnter", "GetType", "SetBaud", "FlashErase",
                                      "BootExit", "CloseLink"}));
  EXPECT_EQ(rig.d->loaderErrGet(), 0) << "the erase itself went through";
}

// --- Helpers -------------------------------------------------------------------

TEST(LoaderHelpers, ErrorMessageOfAResult) {
  struct Case {
    int result;
    const char* box;  // "" for none
  } cases[] = {
      {0, ""},
      {1, "4|ST_LOADER_ERROR - ST_LOADER_COM_ERR|1"},
      {2, "4|ST_LOADER_ERROR - ST_LOADER_COM_ERR|2"},
      {3, "4|ST_LOADER_ERROR - ST_LOADER_COM_ERR|3"},
      {4, "4|ST_LOADER_ERROR - ST_LOADER_COM_ERR|4"},
      {5, "4|ST_LOADER_ERROR - ST_LOADER_VERIFY_ERR|5"},
      {6, "4|ST_LOADER_ERROR|6"},
      {7, "4|ST_LOADER_ERROR - ST_LOADER_COM_ERR|7"},
      {8, "4|ST_LOADER_ERROR - ST_LOADER_FILE_ERR|8"},
      {9, ""},
      {10, "4|ST_LOADER_ERROR|10"},
  };
  LoaderRig rig;
  for (const Case& c : cases) {
    loaderErrorText(*rig.d, c.result);
    EXPECT_EQ(rig.takeBoxes(), *c.box ? QStringList({c.box}) : QStringList()) << c.result;
  }
}

TEST(LoaderHelpers, LinkRecordAndRemotePanel) {
  R7ZZProt_LnkDescrT serial{};
  serial.eType = R7ZZPROT_LNK_SERIAL;
  serial.uCOMIdx = 4;
  serial.sAddr[0] = 9;
  R7ZZLoader_LnkDescrS out{};
  loaderLinkDescrCopy(serial, out);
  EXPECT_EQ(out.eType, 1u);
  EXPECT_EQ(out.uCOMIdx, 4u);
  EXPECT_EQ(out.sAddr[0], 0) << "a serial link takes no address";

  R7ZZProt_LnkDescrT eth{};
  eth.eType = R7ZZPROT_LNK_ETHERNET;
  eth.uCOMIdx = 3;
  const std::uint8_t address[4] = {10, 0, 0, 7};
  std::copy(address, address + 4, eth.sAddr);
  R7ZZLoader_LnkDescrS out2{};
  loaderLinkDescrCopy(eth, out2);
  EXPECT_EQ(out2.eType, 2u);
  EXPECT_EQ(out2.uCOMIdx, 0u);
  EXPECT_TRUE(std::equal(address, address + 4, out2.sAddr));

  R7ZZProt_LnkDescrT other{};
  other.eType = static_cast<decltype(other.eType)>(5);
  R7ZZLoader_LnkDescrS out3{7, 7, {1, 1, 1, 1}};
  loaderLinkDescrCopy(other, out3);
  EXPECT_EQ(out3.eType, 0u);

  for (int i : {0, 1, 3, -2}) EXPECT_FALSE(isRemotePanelIndex(i)) << i;
  EXPECT_TRUE(isRemotePanelIndex(2));
}

namespace {

// The library's percent as the test sets it; a hook may run while the
// flashing dialog reads it (the loader thread moving on meanwhile).
class PercentBackend : public R7zzLoaderFake {
 public:
  int percent() const override {
    if (during) during();
    return value;
  }
  int value = 0;
  std::function<void()> during;
};

}  // namespace

// What the flashing dialog takes from a look: the step with its own call's
// percent, 0 while the library still holds what the call found (the 100 %
// of the step before), the percent the call ended with once it has
// returned.
TEST(LoaderStepView, ShowsAStepOnlyWithAPercentOfItsOwnCall) {
  LoaderRig rig;
  PercentBackend lib;
  r7zzloaderBackendSet(&lib);
  r7zzDirector& d = *rig.d;
  LoaderStepView view;
  struct Row {
    const char* what;
    std::function<void()> arrange;
    const char* text;
    int percent;
  } rows[] = {
      {"erase begun, the library still at the wait's 100",
       [&] {
         d.loaderStepSet(QStringLiteral("ST_LOADER_ERASE"), true, 100);
         lib.value = 100;
       },
       "ST_LOADER_ERASE", 0},
      {"the erase moves", [&] { lib.value = 40; }, "ST_LOADER_ERASE", 40},
      {"the erase reaches 100", [&] { lib.value = 100; }, "ST_LOADER_ERASE", 100},
      {"the erase returned; the library is on to a call of the same step",
       [&] {
         d.loaderStepSet(QStringLiteral("ST_LOADER_ERASE"), false, 100);
         lib.value = 3;
       },
       "ST_LOADER_ERASE", 100},
      {"programming begun, the library still at the erase's 100",
       [&] {
         d.loaderStepSet(QStringLiteral("ST_LOADER_PROGRAM"), true, 100);
         lib.value = 100;
       },
       "ST_LOADER_PROGRAM", 0},
      {"a step without a call of its own", [&] { d.loaderTextSet(QStringLiteral("ST_LOADER_COM_ERR")); },
       "ST_LOADER_COM_ERR", 0},
  };
  for (const Row& r : rows) {
    r.arrange();
    ASSERT_TRUE(view.look(d)) << r.what;
    EXPECT_EQ(view.text(), r.text) << r.what;
    EXPECT_EQ(view.percent(), r.percent) << r.what;
  }
}

// The run publishes its next step while the dialog reads the library's
// percent: that look takes neither, and the next one the new step.
TEST(LoaderStepView, ALookDuringWhichTheRunMovesOnTakesNothing) {
  LoaderRig rig;
  PercentBackend lib;
  r7zzloaderBackendSet(&lib);
  r7zzDirector& d = *rig.d;
  LoaderStepView view;
  d.loaderStepSet(QStringLiteral("ST_LOADER_PROGRAM"), true, 100);
  lib.value = 60;
  ASSERT_TRUE(view.look(d));
  // The programming returns and the check begins while the percent of the
  // check's call is read.
  lib.during = [&] {
    lib.during = nullptr;
    d.loaderStepSet(QStringLiteral("ST_LOADER_PROGRAM_CHECK"), true, 100);
    lib.value = 2;
  };
  EXPECT_FALSE(view.look(d));
  EXPECT_EQ(view.text(), "ST_LOADER_PROGRAM");
  EXPECT_EQ(view.percent(), 60);
  ASSERT_TRUE(view.look(d));
  EXPECT_EQ(view.text(), "ST_LOADER_PROGRAM_CHECK");
  EXPECT_EQ(view.percent(), 2);
}

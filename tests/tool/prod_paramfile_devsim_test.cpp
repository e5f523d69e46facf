// The parameter-set file with the real server and the simulated device on
// loopback TCP: a backup, a level changed on the vibration page and stored
// with the set, the backup restored; a backup restored onto another device
// gives the same backup; a file of another hardware type is refused before
// anything is written; a file that cannot be loaded is told and leaves no
// server behind; an import into a server that the machine holds up for a
// while goes on with it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <chrono>
#include <future>
#include <utility>

#include "gumainstack.h"
#include "gumodeldlista.h"
#include "guplainpagescontainer.h"
#include "param_device.h"
#include "proglayout.h"
#include "qvxkeyboard.h"
#include "apiprotec.h"
#include "serverhalt.h"
#include "qvxmessagebox.h"
#include "r7ktdevice.h"
#include "r7ktdirector.h"
#include "r7ktparamfile.h"
#include "r7ktparamvib.h"
#include "r7zzserveri.h"
#include "r7zzsettings.h"
#include "r7zzsrvcli.h"
#include "r7zztiming.h"
#include "r7zzuserlevel.h"
#include "settingsxml.h"
#include "testenv.h"

namespace {

// Vibration level L2 of set 1 as the simulated device stores it.
const QString kL2Set1 = QStringLiteral("Control_X[3][1]@1");

// True once the command ring holds 15 records (it is full), within 10 s.
bool waitRingFull() {
  const R7ZZSrvCliCommU* comm = r7zzServerI_CommBlockGet();
  if (comm == nullptr) return false;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < t4kvrtest::scaledWaitMs(10000)) {
    bool full = false;
    if (r7zzSrvCli_LockShare()) {
      full = (comm->sBlk.uPutIdx + 1u) % R7ZZ_SRVCLI_RING_SLOTS == comm->sBlk.uGetIdx;
      r7zzSrvCli_ReleaseShare();
    }
    if (full) return true;
    QThread::msleep(1);
  }
  return false;
}

class ParamFileDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    QFile::remove(settingsFilePath());
    userLevelReset();
    QvxMessageBox::clearRequests();
    QvxMessageBox::setResponder([](const QvxMessageBoxRequest&) { return int(QDialog::Accepted); });
    stack = new guMainStack;
    d = new r7ktDirector(stack, "T4kVRTool", QPixmap(), "t4kvrtool");
    folder = QString::fromStdString(t4kvrtest::tempDir()) + QStringLiteral("/backups");
    QDir().mkpath(folder);
  }
  void TearDown() override {
    if (d != nullptr && d->connected) d->ConnectDeviceOperative();
    delete stack;
    devices.clear();
    while (r7zzServerI_LocalCountGet() != 0) r7zzServerI_Stop(true, true);
    QvxMessageBox::setResponder(nullptr);
    QvxKeyboard::setResponder({});
  }

  // Starts a simulated device and points the link settings at it.
  paramtest::ControlledDevsim* device(const QStringList& args) {
    devices.push_back(std::make_unique<paramtest::ControlledDevsim>(args));
    paramtest::ControlledDevsim* dev = devices.back().get();
    EXPECT_TRUE(dev->started());
    SettingsXml s(settingsFilePath());
    s.setValue("link/connMode", 1);
    s.setValue("link/communicationIpAddr", dev->address());
    return dev;
  }

  QStringList boxes() const {
    QStringList out;
    for (const QvxMessageBoxRequest& r : QvxMessageBox::requests()) out << r.text + QLatin1Char('|') + r.code;
    return out;
  }

  static QString waitFor(paramtest::ControlledDevsim* dev, const QString& field, const QString& want) {
    return dev->waitStored(field, want);
  }

  void backup(const QString& file) {
    QvxMessageBox::clearRequests();
    d->qTargetFileSet(file);
    d->ConnectDeviceUpload();
    EXPECT_EQ(boxes(), QStringList({"ST_OPERATION_SUCCESS|"}));
    EXPECT_FALSE(d->connected);
  }
  void restore(const QString& file) {
    QvxMessageBox::clearRequests();
    d->qTargetFileSet(file);
    d->ConnectDeviceDownload();
    EXPECT_FALSE(d->connected);
  }

  guMainStack* stack = nullptr;
  r7ktDirector* d = nullptr;
  std::vector<std::unique_ptr<paramtest::ControlledDevsim>> devices;
  QString folder;
};

TEST_F(ParamFileDevice, BackupEditAndRestoreBringTheLevelBack) {
  // Weight-selection angles of their own in the hardware table and in set 1.
  paramtest::ControlledDevsim* dev =
      device({"--hwtype", "18", "--version", "V2.0.1", "--sets", "0,1", "--field", "WB2WeRefAnglTr[1][0]=200000",
              "--field", "WB2We_Data__Tr[24][1]@1=150000"});
  ASSERT_EQ(dev->get(kL2Set1), "2000");
  const QString file = folder + "/line1.xml";
  backup(file);
  EXPECT_EQ(SettingsXml(file).value("Set_Prog/Set_1//VIB/VIB_L2").toInt(), 2000);
  EXPECT_EQ(SettingsXml(file).value("General/Hw_Type").toInt(), 18);
  EXPECT_EQ(SettingsXml(file).value("Hw_Prog/Gonio/START1_ANG2").toInt(), 200000);
  EXPECT_EQ(SettingsXml(file).value("Set_Prog/Set_1/START2_ANG2").toInt(), 150000);

  // L2 of set 1 to 2.75 on the vibration page, stored with the set's OK.
  d->ConnectDeviceOperative();
  ASSERT_TRUE(d->connected);
  // A backup over the operative link gives the same file.
  QvxMessageBox::clearRequests();
  const QString again = folder + "/line1-operative.xml";
  d->qTargetFileSet(again);
  d->ConnectDeviceUpload();
  EXPECT_EQ(boxes(), QStringList({"ST_OPERATION_SUCCESS|"}));
  ASSERT_TRUE(d->connected);
  {
    const SettingsXml fa(file), fb(again);
    ASSERT_EQ(fa.allKeys(), fb.allKeys());
    for (const QString& key : fa.allKeys()) EXPECT_EQ(fa.value(key), fb.value(key)) << key.toStdString();
  }

  QvxMessageBox::clearRequests();
  d->ParamsMenu(1);
  const int row = [&] {
    for (int r = 0; r < d->paramEntries.size(); ++r)
      if (QLatin1String(d->paramEntries[r].titleId) == QLatin1String("XT_WB_BALANCING")) return r;
    return -1;
  }();
  ASSERT_GE(row, 0);
  guModelDListA* menu = d->paramMenuPage;
  ASSERT_TRUE(menu->progLayout()->clickCell(row, guModelDListA::ColText));
  auto* page = qobject_cast<r7ktParamVib*>(d->tempParamPage);
  ASSERT_NE(page, nullptr);
  QvxKeyboard::setResponder([](const QvxKeyboardRequest&) { return QvxKeyboardAnswer{QStringLiteral("2.75"), true}; });
  ASSERT_TRUE(page->layout()->clickCell(1, page->touchColumn()));
  EXPECT_EQ(page->level(1), 2750);
  EXPECT_EQ(dev->get(kL2Set1), "2000");  // not stored yet
  d->Back();
  ASSERT_EQ(d->currentPage(), menu);
  ASSERT_TRUE(menu->progLayout()->okcancIsVisible());
  ASSERT_TRUE(menu->progLayout()->clickOk());
  EXPECT_TRUE(boxes().isEmpty()) << boxes().join(' ').toStdString();
  EXPECT_EQ(waitFor(dev, kL2Set1, "2750"), "2750");
  EXPECT_FALSE(menu->progLayout()->okcancIsVisible());
  d->ConnectDeviceOperative();  // disconnect
  ASSERT_FALSE(d->connected);

  restore(file);
  EXPECT_EQ(boxes(), QStringList({"ST_OPERATION_SUCCESS|"}));
  EXPECT_EQ(waitFor(dev, kL2Set1, "2000"), "2000");
}

TEST_F(ParamFileDevice, ABackupRestoredOnAnotherDeviceGivesTheSameBackup) {
  // A device with values of its own in many places, and a fresh one of the
  // same kind.
  const QStringList kind = {"--hwtype", "18", "--version", "V2.0.1"};
  device(kind + QStringList{"--sets", "0,2,3", "--field", "RpmDefault@2=2400000", "--field",
                                "Control_X[3][1]@3=4100", "--field", "TFilterUp[3]@0=2500000", "--field",
                                "BalAlgPar[1][3]=1500", "--field", "MeasUnit[3]=4", "--field", "AccAlarm=250",
                                "--field", "AGonWheDir@3=2", "--field", "RemActAe@2=0x120", "--field",
                                "WB2We_Data__Tr[23][1]@2=60000", "--field", "BOutTAct=7"});
  const QString first = folder + "/a.xml";
  backup(first);
  ASSERT_EQ(SettingsXml(first).value("Set_Prog/Set_3//VIB/VIB_L2").toInt(), 4100);

  paramtest::ControlledDevsim* b = device(kind);
  ASSERT_EQ(b->get("RpmDefault@2"), QString::number(0x80000000u));
  restore(first);
  ASSERT_EQ(boxes(), QStringList({"ST_OPERATION_SUCCESS|"}));
  EXPECT_EQ(waitFor(b, "RpmDefault@2", "2400000"), "2400000");

  const QString second = folder + "/b.xml";
  backup(second);
  const SettingsXml fa(first), fb(second);
  ASSERT_EQ(fa.allKeys(), fb.allKeys());
  for (const QString& key : fa.allKeys()) EXPECT_EQ(fa.value(key), fb.value(key)) << key.toStdString();
}

// The import of a restore fills the command ring faster than the server
// takes it. The machine holds the server up for longer than a put waits for
// room: the import waits on with it instead of failing half way, and every
// value arrives.
TEST_F(ParamFileDevice, AnImportIntoAServerHeldUpForAWhileGoesOnWithIt) {
  device({"--hwtype", "18", "--version", "V2.0.1", "--sets", "0,2", "--field", "RpmDefault@2=2400000", "--field",
          "Control_X[3][1]@2=4100"});
  const QString file = folder + "/held.xml";
  backup(file);
  ASSERT_EQ(SettingsXml(file).value("Set_Prog/Set_2//RPM/RPM_DFLT").toInt(), 2400000);

  // Into the server as the restore runs the import, before any link.
  ASSERT_EQ(r7zzServerI_Start(R7ZZ_TIM_CLIENT_MMTIMER_PERIOD_MS, R7ZZ_TIM_CLIENT_TICK_PERIOD_MS), 0u);
  const pid_t pid = static_cast<pid_t>(r7zzServerI_ServerPidGet());
  ASSERT_TRUE(t4kvrtest::haltServer(pid));
  auto import = std::async(std::launch::async, [file] {
    std::uint32_t code = 0;
    int hwType = 0;
    const r7ktParamFileResultE result = r7ktParamsImport(file, false, &hwType, &code);
    return std::make_pair(result, code);
  });
  struct GoOn {
    pid_t pid;
    ~GoOn() { kill(pid, SIGCONT); }
  } goOn{pid};
  EXPECT_TRUE(waitRingFull());
  EXPECT_TRUE(import.wait_for(std::chrono::milliseconds(3 * R7ZZ_TMO_RING_PUT_RETRY_MS)) ==
              std::future_status::timeout)
      << "given up with the ring's wait";
  kill(pid, SIGCONT);
  const std::pair<r7ktParamFileResultE, std::uint32_t> done = import.get();
  EXPECT_EQ(done.first, r7ktParamFileResultE::Ok) << "code " << done.second;
  EXPECT_EQ(r7ktData(68, r7ktIndex(0, 0, 2)), 2400000u);
  EXPECT_EQ(r7ktData(77, r7ktIndex(0, 0, 2)), 4100u);
  EXPECT_EQ(r7zzServerI_Stop(false, true), 0u);
}

TEST_F(ParamFileDevice, AFileOfAnotherHardwareTypeIsRefusedBeforeAnythingIsWritten) {
  paramtest::ControlledDevsim* dev17 = device({"--hwtype", "17", "--version", "V2.0.1", "--sets", "0,1"});
  const QString file = folder + "/hw17.xml";
  backup(file);
  {
    // The file also holds another L2, which must not arrive.
    SettingsXml f(file);
    ASSERT_EQ(f.value("General/Hw_Type").toInt(), 17);
    f.setValue("Set_Prog/Set_1//VIB/VIB_L2", 7777);
  }
  Q_UNUSED(dev17);

  paramtest::ControlledDevsim* dev18 = device({"--hwtype", "18", "--version", "V2.0.1", "--sets", "0,1"});
  const QString before = folder + "/store-before.json", after = folder + "/store-after.json";
  ASSERT_TRUE(dev18->save(before));
  restore(file);
  EXPECT_EQ(boxes(), QStringList({"ST_WRONG_HW_TYPE|"}));
  ASSERT_TRUE(dev18->save(after));
  QFile fb(before), fa(after);
  ASSERT_TRUE(fb.open(QIODevice::ReadOnly));
  ASSERT_TRUE(fa.open(QIODevice::ReadOnly));
  EXPECT_EQ(fa.readAll(), fb.readAll());
  EXPECT_EQ(dev18->get(kL2Set1), "2000");
}

TEST_F(ParamFileDevice, LoadingAFileThatCannotBeUsedIsToldAndLeavesNoServer) {
  device({"--hwtype", "18", "--version", "V2.0.1"});
  const QString file = folder + "/load.xml";
  backup(file);
  const QString spoilt = folder + "/spoilt.xml";
  ASSERT_TRUE(QFile::copy(file, spoilt));
  {
    SettingsXml f(spoilt);
    f.remove("Set_Prog/MaxNum");
  }

  // A file without its set count: one message, nothing loaded, no server.
  QvxMessageBox::clearRequests();
  d->qTargetFileSet(spoilt);
  d->ConnectDeviceLoad();
  EXPECT_EQ(boxes(), QStringList({"ST_CORRUPTED_FILE|"}));
  EXPECT_FALSE(d->loadMode);
  EXPECT_EQ(r7zzServerI_LocalCountGet(), 0u);

  // Restoring it: the same message, and the device is not connected.
  restore(spoilt);
  EXPECT_EQ(boxes(), QStringList({"ST_CORRUPTED_FILE|"}));
  EXPECT_EQ(r7zzServerI_LocalCountGet(), 0u);

  // The file as it was loads.
  QvxMessageBox::clearRequests();
  d->qTargetFileSet(file);
  d->ConnectDeviceLoad();
  EXPECT_EQ(boxes(), QStringList({"ST_OPERATION_SUCCESS|"}));
  EXPECT_TRUE(d->loadMode);
  EXPECT_EQ(r7zzServerI_LocalCountGet(), 0u);
}

}  // namespace

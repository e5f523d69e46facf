// Backup, restore and load through the backup and restore page, against the
// real server and the simulated device: the backup file holds what the
// device stores; a restore brings changed values back into the device's
// store; a file of another hardware type is refused before anything is
// written; a load fills the parameter pages without a device.
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "gumodeldlista.h"
#include "maint_devsim.h"
#include "menutest.h"
#include "modeloptions.h"
#include "proglayout.h"
#include "r7ktdirector.h"
#include "r7ktparamvib.h"
#include "r7zzbackuprestore.h"
#include "settingsxml.h"

using namespace mainttest;

namespace {

// Keys of the backup file and where the device keeps them (set -1: a
// device-wide field).
struct KeyField {
  const char* key;
  const char* field;
  int set;
};
const KeyField kKeys[] = {
    {"Set_Prog/Set_0//VIB/VIB_L2", "Control_X[3][1]", 0},
    {"Set_Prog/Set_1//VIB/VIB_L2", "Control_X[3][1]", 1},
    {"Set_Prog/Set_2//RPM/RPM_DFLT", "RpmDefault", 2},
    {"Set_Prog/Set_0//VIB/VIB_TFILUP", "TFilterUp[3]", 0},
    {"Hw_Prog/Algo/Slow/K1", "BalAlgPar[1][3]", -1},
    {"Options/Units/VIB", "MeasUnit[3]", -1},
    {"Hw_Prog/AccSens/AlarmDelay", "AccAlarm", -1},
};

const QStringList kDevice = {"--hwtype",  "18",      "--version", "V2.0.1",        "--sets",
                             "0,1,2",     "--field", "Control_X[3][1]@1=2300",     "--field",
                             "RpmDefault@2=2400000", "--field", "TFilterUp[3]@0=2500000", "--field",
                             "BalAlgPar[1][3]=1500", "--field", "MeasUnit[3]=4", "--field", "AccAlarm=250"};

class BackupDevice : public MaintDevsimFixture {
 protected:
  // Chooses the backup menu's row and answers the page's file dialog with
  // file (none: the page keeps its file), then presses OK.
  void run(int menuRow, const QString& file) {
    clearBoxes();
    d->BackupRestore();
    ASSERT_TRUE(d->backupMenu->progLayout()->clickCell(menuRow, guModelDListA::ColText));
    ASSERT_EQ(shown(), d->bckRstPage);
    auto* page = qobject_cast<r7zzBckRstPage*>(d->bckRstPage);
    ASSERT_NE(page, nullptr);
    if (!file.isEmpty()) {
      fileDialogsChoose(file);
      ASSERT_TRUE(page->progLayout()->clickCell(0, ModelOptions::ColAction));
    }
    ASSERT_TRUE(page->progLayout()->clickOk());
  }
  static QJsonObject storeOf(const QJsonObject& store, int set) {
    return set < 0 ? store.value("system").toObject() : store.value("sets").toArray().at(set).toObject();
  }
};

TEST_F(BackupDevice, BackupHoldsTheStoreAndRestoreBringsItBack) {
  const QString store = path("store.json");
  paramtest::ControlledDevsim* dev = device(kDevice + QStringList{"--store", store});
  menutest::loginAs(*d, 1);

  // Backup: a new name without extension becomes a ".tvr" file.
  run(2, path("line1"));
  EXPECT_EQ(boxes(), QStringList{"ST_OPERATION_SUCCESS|"});
  const QString file = path("line1.tvr");
  ASSERT_TRUE(QFileInfo::exists(file));
  EXPECT_EQ(d->qTargetFileGet(), file);
  EXPECT_FALSE(d->connected);

  const QString dump = path("dump.json");
  ASSERT_TRUE(dev->save(dump));
  const QJsonObject device = readJson(dump);
  {
    const SettingsXml backup(file);
    for (const KeyField& k : kKeys) {
      SCOPED_TRACE(k.key);
      ASSERT_TRUE(backup.contains(k.key));
      EXPECT_EQ(backup.value(k.key).toLongLong(), qint64(storeOf(device, k.set).value(k.field).toDouble()));
    }
    EXPECT_EQ(backup.value("Set_Prog/Set_1//VIB/VIB_L2").toInt(), 2300);
  }

  // The device's values change; the restore (the page keeps the file) brings
  // them back into its store.
  ASSERT_TRUE(dev->setField("Control_X[3][1]@1=2999"));
  ASSERT_TRUE(dev->setField("BalAlgPar[1][3]=77"));
  ASSERT_TRUE(dev->setField("MeasUnit[3]=1"));
  ASSERT_EQ(dev->get("Control_X[3][1]@1"), "2999");
  run(1, QString());
  EXPECT_EQ(boxes(), QStringList{"ST_OPERATION_SUCCESS|"});
  ASSERT_TRUE(waitFor([&] {
    return storeOf(readJson(store), 1).value("Control_X[3][1]").toInt() == 2300 &&
           storeOf(readJson(store), -1).value("BalAlgPar[1][3]").toInt() == 1500;
  })) << "store: " << QString::fromLatin1(QJsonDocument(readJson(store)).toJson()).left(400).toStdString();
  const QJsonObject restored = readJson(store);
  for (const KeyField& k : kKeys) {
    SCOPED_TRACE(k.key);
    EXPECT_EQ(storeOf(restored, k.set).value(k.field), storeOf(device, k.set).value(k.field));
  }
}

TEST_F(BackupDevice, AFileOfAnotherHardwareTypeIsRefusedBeforeAnythingIsWritten) {
  device({"--hwtype", "17", "--version", "V2.0.1", "--sets", "0,1"});
  menutest::loginAs(*d, 2);
  run(2, path("hw17.tvr"));
  ASSERT_EQ(boxes(), QStringList{"ST_OPERATION_SUCCESS|"});
  devices.clear();

  const QString store = path("store18.json"), log = path("device18.jsonl");
  paramtest::ControlledDevsim* dev18 =
      device({"--hwtype", "18", "--version", "V2.0.1", "--sets", "0,1", "--store", store, "--log", log});
  const QString before = path("before.json"), after = path("after.json");
  ASSERT_TRUE(dev18->save(before));
  run(1, path("hw17.tvr"));
  EXPECT_EQ(boxes(), QStringList{"ST_WRONG_HW_TYPE|"});
  EXPECT_FALSE(d->connected);
  ASSERT_TRUE(dev18->save(after));
  EXPECT_EQ(readJson(after), readJson(before));
  // No save reached the device: its store file was never written.
  EXPECT_FALSE(QFileInfo::exists(store));
  // Only reads: the choice of the set to read (0x00200005/6) is the one
  // request of the write group the hardware-type check makes.
  for (const QString& r : loggedRequests(log)) {
    const std::uint32_t cmd = r.section('=', 0, 0).toUInt(nullptr, 16);
    if (cmd == 0x00200005u || cmd == 0x00200006u) continue;
    EXPECT_NE(cmd & 0x00F00000u, 0x00200000u) << r.toStdString();
  }
}

TEST_F(BackupDevice, LoadFillsThePagesWithoutADevice) {
  device(kDevice);
  menutest::loginAs(*d, 2);
  run(2, path("load.tvr"));
  ASSERT_EQ(boxes(), QStringList{"ST_OPERATION_SUCCESS|"});
  devices.clear();  // no device any more

  run(0, path("load.tvr"));
  EXPECT_EQ(boxes(), QStringList{"ST_OPERATION_SUCCESS|"});
  EXPECT_TRUE(d->loadMode);
  EXPECT_FALSE(d->connected);
  // The vibration levels of set 1 on its page, as the file has them.
  d->ParamsMenu(1);
  int row = -1;
  for (int r = 0; r < d->paramEntries.size(); ++r)
    if (QLatin1String(d->paramEntries[r].titleId) == QLatin1String("XT_WB_BALANCING")) row = r;
  ASSERT_GE(row, 0);
  ASSERT_TRUE(d->paramMenuPage->progLayout()->clickCell(row, guModelDListA::ColText));
  auto* page = qobject_cast<r7ktParamVib*>(d->tempParamPage);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->level(1), 2300);
}

}  // namespace

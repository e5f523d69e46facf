// Factory reset of the backup menu when the device never has its data
// again: the wait ends after 25 s with an error, never with a success.
#include <QApplication>
#include <QElapsedTimer>
#include <memory>

#include "ctl_devsim.h"
#include "gumodeldlista.h"
#include "menutest.h"
#include "r7zzserveri.h"
#include "r7zzsettings.h"
#include "settingsxml.h"

using namespace menutest;

namespace {

class DeviceMenusSlow : public MenuFixture {
 protected:
  void TearDown() override {
    if (d->connected) d->ConnectDevice(R7ZZ_LNKMODE_OPERATIVE);
    MenuFixture::TearDown();
    dev.reset();
    while (r7zzServerI_LocalCountGet() != 0) r7zzServerI_Stop(true, true);
  }
  std::unique_ptr<ctltest::DevsimProcess> dev;
};

TEST_F(DeviceMenusSlow, FactoryResetWithoutAnswerReportsTheTimeOut) {
  // The device takes the restore request and never answers it.
  dev = std::make_unique<ctltest::DevsimProcess>(QStringList{"--fault", "silence#0x00200003@always"});
  ASSERT_TRUE(dev->started());
  {
    SettingsXml s(settingsFilePath());
    s.setValue("link/connMode", 1);
    s.setValue("link/communicationIpAddr", dev->address());
  }
  d->ConnectDeviceOperative();
  ASSERT_TRUE(d->connected);
  loginAs(*d, 2);
  d->BackupRestore();
  ASSERT_TRUE(d->backupMenu->isRowClickable(3));
  QvxMessageBox::clearRequests();

  QElapsedTimer t;
  t.start();
  ASSERT_TRUE(touch(d->backupMenu, 3, guModelDListA::ColText));
  const qint64 took = t.elapsed();
  EXPECT_GE(took, 24500);
  EXPECT_LT(took, 40000);
  const auto boxes = QvxMessageBox::requests();
  ASSERT_EQ(boxes.size(), 2);
  EXPECT_EQ(boxes[0].text, "ST_FACTORY_REQUEST");
  EXPECT_EQ(boxes[1].boxType, QvxMessageBox::Error);
  EXPECT_EQ(boxes[1].text, "ST_CONNECTION_ERROR");
  EXPECT_EQ(boxes[1].code, "14");
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace

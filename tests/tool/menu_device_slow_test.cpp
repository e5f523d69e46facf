// Factory reset of the backup menu when the device never has its data
// again: the wait ends after 25 s with an error, never with a success.
#include <QApplication>
#include <QElapsedTimer>

#include "gumodeldlista.h"
#include "menudevice.h"
#include "menutest.h"
#include "r7zzfwtiming.h"
#include "testenv.h"

using namespace menutest;

namespace {

class DeviceMenusSlow : public DeviceMenuFixture {};

TEST_F(DeviceMenusSlow, FactoryResetWithoutAnswerReportsTheTimeOut) {
  // The device takes the restore request and never answers it.
  ASSERT_NO_FATAL_FAILURE(connectTo({"--fault", "silence#0x00200003@always"}));
  loginAs(*d, 2);
  d->BackupRestore();
  ASSERT_TRUE(d->backupMenu->isRowClickable(3));
  QvxMessageBox::clearRequests();

  QElapsedTimer t;
  t.start();
  ASSERT_TRUE(touch(d->backupMenu, 3, guModelDListA::ColText));
  const qint64 took = t.elapsed();
  // The tool's wait (its own clock may count it a little short of this
  // timer), and above it what a loaded machine adds.
  EXPECT_GE(took, qint64(r7zzfw::kFactoryResetWaitMs) - 500);
  EXPECT_LT(took, qint64(r7zzfw::kFactoryResetWaitMs) + t4kvrtest::loadSlackMs());
  const auto boxes = QvxMessageBox::requests();
  ASSERT_EQ(boxes.size(), 2);
  EXPECT_EQ(boxes[0].text, "ST_FACTORY_REQUEST");
  EXPECT_EQ(boxes[1].boxType, QvxMessageBox::Error);
  EXPECT_EQ(boxes[1].text, "ST_CONNECTION_ERROR");
  EXPECT_EQ(boxes[1].code, "14");
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace

// Menus that read or command the device, against the real server and the
// simulated device on loopback TCP: the production page and the factory
// reset of the backup menu.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include "gumainstack.h"
#include "gumodeldlista.h"
#include "gumodeloptionslista.h"
#include "guplainpagescontainer.h"
#include "menudevice.h"
#include "menutest.h"
#include "proglayout.h"
#include "r7zzfwtiming.h"
#include "r7zzserveri.h"
#include "testenv.h"

using namespace menutest;

namespace {

class DeviceMenus : public DeviceMenuFixture {
 protected:
  // The second row of the information and update list, as it reads while connected.
  void chooseProduction() {
    d->infoUpdateMenu->clear();
    d->infoUpdateMenu->addRow("XT_INFORMATION", QString(), false);
    d->infoUpdateMenu->addRow("XT_PRODUCTION", QString(), false);
    d->showPage(d->infoUpdateMenu, true);
    d->selInfoUpdate(d->infoUpdateMenu->model()->index(1, guModelDListA::ColText));
  }
};

TEST_F(DeviceMenus, ProductionPageShowsTheDeviceIdentity) {
  // Hardware type 0x2011: status item 138 reads 2. Software "V2.0": the
  // upload reads the identity. The product code ends at its sixth character.
  connectTo({"--set", "0x00100000=0x2011", "--set", "0x00100001=0x56322E30", "--field", "Prod__Code[5]=0", "--field", "Mac___Addr[0]=0x3C2B1A00",
             "--field", "Mac___Addr[1]=0x0A4D"});
  loginAs(*d, 3);
  chooseProduction();
  guModelOptionsListA* page = d->productionPage;
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(shown(), page);
  EXPECT_EQ(container()->pageTitleId(page), "XT_PRODUCTION");
  EXPECT_EQ(container()->pageHelpId(page), "XT_PRODUCTION");
  const struct {
    const char* label;
    const char* value;
    int kind;
  } rows[] = {
      {"XT_PRODUCT_CODE", "DEVSI", 0},           {"XT_SERIAL_NUMBER", "0000000001", 0},
      {"XT_MAC_ADDRESS", "00:1A:2B:3C:4D:0A", 0}, {"XT_DATAMATRIX_CODESN", "", 6},
      {"XT_DATAMATRIX_MACADD", "", 6},
  };
  ASSERT_EQ(page->rowCount(), 5);
  for (int r = 0; r < 5; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(page->model()->cellRawText(r, guModelOptionsListA::ColLabel), rows[r].label);
    EXPECT_EQ(page->getValue(r), rows[r].value);
    EXPECT_EQ(page->kind(r), rows[r].kind);
  }
  // Rows go to the production slot, OK and Cancel to the product's hooks.
  ASSERT_TRUE(touch(page, 1, guModelOptionsListA::ColAction));
  EXPECT_EQ(maint.calls, QStringList{"selProd(1,3)"});
  page->progLayout()->okcancSetVisible(true);
  ASSERT_TRUE(page->progLayout()->clickOk());
  ASSERT_TRUE(page->progLayout()->clickCancel());
  EXPECT_EQ(d->count("SetProdParamsSave"), 1);
  EXPECT_EQ(d->count("SetProdParamsAbort"), 1);

  // Opening it again replaces the page.
  QPointer<guModelOptionsListA> first = page;
  d->Back();
  chooseProduction();
  EXPECT_NE(d->productionPage, first.data());
  EXPECT_FALSE(container()->hasPage(first));
  flushDeletes();
  EXPECT_TRUE(first.isNull());

  // Only the production user gets it.
  d->Home();
  loginAs(*d, 2);
  guModelOptionsListA* last = d->productionPage;
  chooseProduction();
  EXPECT_EQ(shown(), d->infoUpdateMenu);
  EXPECT_EQ(d->productionPage, last);
}

TEST_F(DeviceMenus, ProductionPageNeedsTheDevicesLeave) {
  // Hardware type 0x1011: status item 138 reads 1.
  connectTo({"--set", "0x00100000=0x1011"});
  loginAs(*d, 3);
  chooseProduction();
  EXPECT_EQ(d->productionPage, nullptr);
  EXPECT_EQ(shown(), d->infoUpdateMenu);
}

TEST_F(DeviceMenus, FactoryResetIsOfferedInManualStateAndReportsItsResult) {
  const QString log = QString::fromStdString(t4kvrtest::tempDir()) + "/factory.jsonl";
  QFile::remove(log);
  connectTo({"--log", log});
  loginAs(*d, 1);
  d->BackupRestore();
  ASSERT_TRUE(d->backupMenu->isRowClickable(3)) << "device state " << r7zzServerI_DevStateGet(0);

  // Declined: nothing is sent, nothing reported.
  boxAnswer = QDialog::Rejected;
  ASSERT_TRUE(touch(d->backupMenu, 3, guModelDListA::ColText));
  ASSERT_EQ(QvxMessageBox::requests().size(), 1);
  EXPECT_EQ(QvxMessageBox::requests()[0].text, "ST_FACTORY_REQUEST");
  EXPECT_EQ(QvxMessageBox::requests()[0].boxType, QvxMessageBox::Question);

  boxAnswer = QDialog::Accepted;
  QvxMessageBox::clearRequests();
  QElapsedTimer t;
  t.start();
  ASSERT_TRUE(touch(d->backupMenu, 3, guModelDListA::ColText));
  // The device's answer ends the wait: it is not waited out.
  EXPECT_LT(t.elapsed(), qint64(r7zzfw::kFactoryResetWaitMs));
  const auto boxes = QvxMessageBox::requests();
  ASSERT_EQ(boxes.size(), 2);
  EXPECT_EQ(boxes[1].boxType, QvxMessageBox::Information);
  EXPECT_EQ(boxes[1].text, "ST_OPERATION_SUCCESS");
  EXPECT_EQ(boxes[1].code, "");
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(d->connected);

  // The device was told to restore its factory data.
  QFile f(log);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray journal = f.readAll();
  EXPECT_TRUE(journal.contains("\"cmd\":\"0x00200003\"") || journal.contains("\"cmd\": \"0x00200003\""))
      << journal.right(2000).toStdString();
}

TEST_F(DeviceMenus, FactoryResetNeedsTheManualState) {
  connectTo({"--device-state", "3"});
  loginAs(*d, 2);
  d->BackupRestore();
  EXPECT_FALSE(d->backupMenu->isRowClickable(3));
  d->selBackupRestore(d->backupMenu->model()->index(3, guModelDListA::ColText));
  EXPECT_TRUE(QvxMessageBox::requests().isEmpty());
}

}  // namespace

// The product controller against the real server and the simulated device
// on loopback TCP: connect, the menus and the information page from the
// device's own data, a set deleted on the device, disconnect; and a
// controller that goes while connected takes the server with it.
#include <gtest/gtest.h>

#include <QFile>
#include <QPointer>

#include "ctl_devsim.h"
#include "gugridmenu.h"
#include "gumainstack.h"
#include "gumodelb.h"
#include "gumodeldlista.h"
#include "gumodelmlista.h"
#include "guplainpagescontainer.h"
#include "gustatusbar.h"
#include "qvxmessagebox.h"
#include "r7ktdirector.h"
#include "r7zzserveri.h"
#include "r7zzsettings.h"
#include "r7zzuserlevel.h"
#include "settingsxml.h"

namespace {

class ProductDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    QFile::remove(settingsFilePath());
    userLevelReset();
    QvxMessageBox::clearRequests();
    QvxMessageBox::setResponder([](const QvxMessageBoxRequest&) { return int(QDialog::Accepted); });
    stack = new guMainStack;
    d = new r7ktDirector(stack, "T4kVRTool", QPixmap(), "t4kvrtool");
  }
  void TearDown() override {
    if (d != nullptr && d->connected) d->ConnectDeviceOperative();
    delete stack;
    dev.reset();
    while (r7zzServerI_LocalCountGet() != 0) r7zzServerI_Stop(true, true);
    QvxMessageBox::setResponder(nullptr);
  }

  // Starts the simulated device and connects to it over Ethernet.
  void connectTo(const QStringList& args) {
    dev = std::make_unique<ctltest::DevsimProcess>(args);
    ASSERT_TRUE(dev->started());
    {
      SettingsXml s(settingsFilePath());
      s.setValue("link/connMode", 1);
      s.setValue("link/communicationIpAddr", dev->address());
    }
    d->ConnectDeviceOperative();
    ASSERT_TRUE(d->connected) << "connect failed";
    ASSERT_EQ(QvxMessageBox::requests().size(), 0);
  }

  QStringList dashboardRows() {
    QStringList rows;
    for (int r = 0; r < d->dashboardsList->rowCount(); ++r)
      rows << d->dashboardsList->textId(r) + (d->dashboardsList->isDisabled(r) ? "(off)" : "");
    return rows;
  }

  guMainStack* stack = nullptr;
  r7ktDirector* d = nullptr;
  std::unique_ptr<ctltest::DevsimProcess> dev;
};

TEST_F(ProductDevice, MenusAndInformationFromTheDevice) {
  // Data version 10 (software "V2.0..."), a head with acoustic emission and
  // homing, three sets, zeroing bits in set 1's gain word.
  connectTo({"--version", "V2.0.1", "--field", "RemAct__Hw=0xF21", "--sets", "0,1,2", "--field",
             "RemActAe@0=0x100"});
  guPlainPagesContainer* container = stack->pagesContainer();
  EXPECT_TRUE(container->statusBar()->connectionStatus());
  EXPECT_EQ(container->getPage(), d->mainMenu);

  d->Dashboards();
  EXPECT_EQ(dashboardRows(),
            (QStringList{"XT_SURV_DASHBOARD", "XT_SPEC_DASHBOARD", "XT_AE_DASHBOARD", "XT_ZEROING",
                         "XT_GRAP_DASHBOARD", "XT_BALA_DASHBOARD", "XT_BALM_DASHBOARD", "XT_BALP_DASHBOARD",
                         "XT_HOME_DASHBOARD", "XT_CURR_DASHBOARD", "XT_VOLT_DASHBOARD", "XT_TEMP_DASHBOARD"}));
  d->Home();

  // The set list: set 1 is in use; three sets, so a fourth may be made.
  d->Programming();
  ASSERT_EQ(container->getPage(), d->setList);
  ASSERT_EQ(d->setList->rowCount(), 3);
  EXPECT_EQ(d->setList->text(0), "1");
  EXPECT_FALSE(d->setList->isAllowed(0, guModelMListA::ColDelete));
  EXPECT_TRUE(d->setList->isAllowed(2, guModelMListA::ColDelete));
  EXPECT_TRUE(d->setList->isAllowed(2, guModelMListA::ColCopy));
  EXPECT_TRUE(d->isNewSetAllowed());

  // Set 3 goes on the device; the list read afterwards lacks it.
  d->deleteSet(2);
  d->Programming();
  ASSERT_EQ(d->setList->rowCount(), 2);
  EXPECT_EQ(d->setList->text(1), "2");
  d->Home();

  // The parameter menu of set 2 has the acoustic-emission pages.
  d->ParamsMenu(1);
  ASSERT_EQ(container->getPage(), d->paramMenuPage);
  EXPECT_EQ(d->paramMenuPage->rowCount(), 7);
  d->Home();

  // The equipment information shows the device's identity.
  d->showPage(d->infoMenu, true);
  d->selInfo(d->infoMenu->model()->index(0, guModelDListA::ColText));
  guModelB* info = d->equipmentInfoPage;
  ASSERT_EQ(container->getPage(), info);
  ASSERT_EQ(info->rowCount(), 4);
  EXPECT_EQ(info->text(0, 1), "V2.0.1");
  EXPECT_EQ(info->text(1, 1), "V2.0.1");
  EXPECT_EQ(info->text(2, 1), "V1.2.3");
  EXPECT_EQ(info->text(3, 1), "0000000001");
  d->Home();

  // Disconnect: the status bar says so, and the server is gone.
  d->ConnectDeviceOperative();
  EXPECT_FALSE(d->connected);
  EXPECT_FALSE(container->statusBar()->connectionStatus());
  EXPECT_EQ(r7zzServerI_LocalCountGet(), 0u);
  EXPECT_TRUE(ctltest::waitProcessGone(static_cast<pid_t>(r7zzServerI_ServerPidGet()), 10000));
  EXPECT_EQ(ctltest::liveServerChildren(), 0);
}

TEST_F(ProductDevice, OlderDeviceWithoutHeadHasFewerChoices) {
  // The simulator's defaults: data version 5, no head flags, set 1 only.
  connectTo({});
  d->Dashboards();
  EXPECT_EQ(dashboardRows(),
            (QStringList{"XT_SURV_DASHBOARD", "XT_SPEC_DASHBOARD", "XT_AE_DASHBOARD(off)", "XT_ZEROING(off)",
                         "XT_GRAP_DASHBOARD(off)", "XT_BALA_DASHBOARD(off)", "XT_BALM_DASHBOARD(off)",
                         "XT_BALP_DASHBOARD", "XT_HOME_DASHBOARD(off)", "XT_CURR_DASHBOARD(off)",
                         "XT_VOLT_DASHBOARD(off)", "XT_TEMP_DASHBOARD(off)"}));
  d->showPage(d->infoMenu, true);
  d->selInfo(d->infoMenu->model()->index(0, guModelDListA::ColText));
  // No serial number below data version 10.
  ASSERT_EQ(d->equipmentInfoPage->rowCount(), 3);
  EXPECT_EQ(d->equipmentInfoPage->text(1, 1), "V1.5");
}

TEST_F(ProductDevice, ControllerThatGoesWhileConnectedStopsTheServer) {
  connectTo({});
  const auto pid = static_cast<pid_t>(r7zzServerI_ServerPidGet());
  ASSERT_GT(pid, 0);
  // As at the end of main: the controller goes, then its main window.
  delete d;
  d = nullptr;
  delete stack;
  stack = nullptr;
  EXPECT_EQ(r7zzServerI_LocalCountGet(), 0u);
  EXPECT_TRUE(ctltest::waitProcessGone(pid, 10000));
}

}  // namespace

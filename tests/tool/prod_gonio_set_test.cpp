// The goniometer page of a set's parameter menu, opened through the product
// controller against the real server and the simulated device: a direction
// picked on the controller's list leaves the page free to be left (the
// set's edit ends in the set's menu, not on the page), and the set's OK
// stores it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <memory>

#include "clickablelabel.h"
#include "ctl_devsim.h"
#include "gumainstack.h"
#include "gumodeldlista.h"
#include "gumodellistlista.h"
#include "guplainbar.h"
#include "guplainpagescontainer.h"
#include "menutest.h"
#include "modeloptions.h"
#include "param_device.h"
#include "proglayout.h"
#include "qvxkeyboard.h"
#include "qvxmessagebox.h"
#include "r7ktdirector.h"
#include "r7ktparamalg.h"
#include "r7ktparamclock.h"
#include "r7zzserveri.h"
#include "r7zzsettings.h"
#include "r7zzuserlevel.h"

using namespace paramtest;

namespace {

class SetGonioPage : public ::testing::Test {
 protected:
  void SetUp() override {
    QFile::remove(settingsFilePath());
    userLevelReset();
    QvxMessageBox::clearRequests();
    QvxMessageBox::setResponder([](const QvxMessageBoxRequest&) { return int(QDialog::Accepted); });
    QvxKeyboard::clearRequests();
    // The page's wait for the angles runs on a test clock.
    ParamClock clock;
    clock.tick = [this] { return now; };
    clock.sleep = [this](std::uint32_t ms) {
      now += ms;
      QThread::msleep(1);
    };
    paramClockSet(clock);
    stack = new guMainStack;
    d = new r7ktDirector(stack, "T4kVRTool", QPixmap(), "t4kvrtool");
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    paramClockSet(ParamClock());
    if (d != nullptr && d->connected) d->ConnectDeviceOperative();
    delete stack;
    dev.reset();
    while (r7zzServerI_LocalCountGet() != 0) r7zzServerI_Stop(true, true);
    QvxMessageBox::setResponder(nullptr);
    userLevelReset();
  }

  void connectTo(const QStringList& args) {
    dev = std::make_unique<ControlledDevsim>(args);
    ASSERT_TRUE(dev->started());
    ASSERT_TRUE(ctltest::connectOperative(*d, dev->address())) << "connect failed";
    QvxMessageBox::clearRequests();
  }

  guPlainPagesContainer* container() const { return stack->pagesContainer(); }
  guPlainBar* header() const { return container()->header(); }
  QWidget* shown() const { return container()->getPage(); }

  std::uint32_t now = 0;
  guMainStack* stack = nullptr;
  r7ktDirector* d = nullptr;
  std::unique_ptr<ControlledDevsim> dev;
};

TEST_F(SetGonioPage, ADirectionPickedOnTheListLeavesThePageFreeToBeLeft) {
  connectTo({"--version", "V1.5", "--sets", "2", "--field", "RemAct__Hw=0x21", "--field", "AGonWheDir@1=1",
             "--field", "WB2We_Data__Tr[23][0]@1=0", "--field", "WB2We_Data__Tr[24][0]@1=180000", "--field",
             "WB2We_Data__Tr[23][1]@1=60000", "--field", "WB2We_Data__Tr[24][1]@1=180000"});
  ASSERT_EQ(r7zzServerI_DevStateGet(0), 12u);
  // Set 2's menu, "XT_ALG_SETUP", "XT_BALP_DASHBOARD".
  d->ParamsMenu(1);
  ASSERT_EQ(shown(), d->paramMenuPage);
  ASSERT_TRUE(d->paramMenuPage->progLayout()->clickCell(3, guModelDListA::ColText));
  ASSERT_NE(d->pAlgSetupList, nullptr);
  ASSERT_TRUE(d->pAlgSetupList->progLayout()->clickCell(1, guModelDListA::ColText));
  auto* page = qobject_cast<r7ktParamAlg*>(d->tempParamPage);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(shown(), page);
  ASSERT_FALSE(page->isSystemPage());
  EXPECT_EQ(page->rowValue(0), "XT_RPM_CCW_GONIO_CW");
  EXPECT_TRUE(boxTexts().isEmpty());

  // The direction row opens the list; its row 3 is picked, and the list
  // goes as the user leaves it.
  ASSERT_TRUE(page->layout()->clickCell(0, ModelOptions::ColAction));
  ASSERT_EQ(shown(), d->pGonioList);
  EXPECT_TRUE(header()->backButton()->isClickEnabled());
  ASSERT_TRUE(d->pGonioList->progLayout()->clickCell(3, guModellistListA::ColText));
  d->Back();
  ASSERT_EQ(shown(), page);
  EXPECT_EQ(page->rowValue(0), "XT_RPM_CCW_GONIO_CCW");
  EXPECT_TRUE(page->isEditable());
  // The page has no OK/Cancel of its own: nothing locks its Back.
  EXPECT_FALSE(page->layout()->okcancIsVisible());
  EXPECT_TRUE(header()->backButton()->isClickEnabled());

  // Back leaves it: the set's menu carries the edit now ...
  d->Back();
  ASSERT_EQ(shown(), d->pAlgSetupList);
  d->Back();
  ASSERT_EQ(shown(), d->paramMenuPage);
  ASSERT_TRUE(d->paramMenuPage->progLayout()->okcancIsVisible());
  EXPECT_EQ(dev->get("AGonWheDir@1"), "1");
  // ... and its OK stores the set; Home and Back lead away again.
  ASSERT_TRUE(d->paramMenuPage->progLayout()->clickOk());
  EXPECT_TRUE(waitUntil([&] { return dev->get("AGonWheDir@1") == "3"; }));
  EXPECT_FALSE(d->paramMenuPage->progLayout()->okcancIsVisible());
  EXPECT_TRUE(header()->homeButton()->isClickEnabled());
  EXPECT_TRUE(header()->backButton()->isClickEnabled());
  EXPECT_TRUE(boxTexts().isEmpty());
}

}  // namespace

// The header update, the alarm boxes, the mode selection and the set
// selection of the product controller against the real server and the
// simulated device on loopback TCP.
#include <gtest/gtest.h>

#include <QFile>
#include <QPointer>
#include <memory>

#include <signal.h>

#include "ctl_devsim.h"
#include "gugridmenu.h"
#include "gumainstack.h"
#include "gumodellistlista.h"
#include "gumodelmlista.h"
#include "guplainpagescontainer.h"
#include "gustatusbar.h"
#include "modeloptions.h"
#include "prod_header_fixture.h"
#include "proglayout.h"
#include "qvxmessagebox.h"
#include "r7ktdirector.h"
#include "r7ktmodesel.h"
#include "r7ktsetsel.h"
#include "r7zzserveri.h"
#include "r7zzsettings.h"
#include "r7zzuserlevel.h"
#include "settingsxml.h"
#include "testenv.h"

using namespace prodtest;

namespace {

class HeaderDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    QFile::remove(settingsFilePath());
    userLevelReset();
    QvxMessageBox::clearRequests();
    // Modal messages are answered at once; whether the program was still
    // connected when one was asked is noted.
    QvxMessageBox::setResponder([this](const QvxMessageBoxRequest&) {
      connectedAtMessage << (d != nullptr && d->connected);
      return int(QDialog::Accepted);
    });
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

  void connectTo(const QStringList& args) {
    dev = std::make_unique<ControlledDevice>(args);
    ASSERT_TRUE(dev->started());
    {
      SettingsXml s(settingsFilePath());
      s.setValue("link/connMode", 1);
      s.setValue("link/communicationIpAddr", dev->address());
    }
    d->ConnectDeviceOperative();
    ASSERT_TRUE(d->connected) << "connect failed";
    ASSERT_TRUE(modalMessages().isEmpty());
  }

  guStatusBar* statusBar() const { return stack->pagesContainer()->statusBar(); }
  QWidget* shown() const { return stack->pagesContainer()->getPage(); }
  static QList<QvxMessageBox*> alarmBoxes() {
    QList<QvxMessageBox*> out;
    for (QvxMessageBox* b : QvxMessageBox::visibleBoxes())
      if (b->hasCustomButtons()) out << b;
    return out;
  }
  static QList<QvxMessageBoxRequest> modalMessages() {
    QList<QvxMessageBoxRequest> out;
    for (const QvxMessageBoxRequest& r : QvxMessageBox::requests())
      if (r.modal) out << r;
    return out;
  }
  static int deviceStatusByte() {
    R7ZZServerI_StatusRecS rec{};
    return r7zzServerI_StatusRecGet(0, &rec) ? static_cast<int>(rec.uWord[0] & 0xFF) : -1;
  }

  guMainStack* stack = nullptr;
  r7ktDirector* d = nullptr;
  std::unique_ptr<ControlledDevice> dev;
  QList<bool> connectedAtMessage;
};

TEST_F(HeaderDevice, AlarmOfTheDeviceIsShownAndAcknowledged) {
  connectTo({"--sets", "0,1"});
  // The header update runs: the hardware type and the mode icon of set 1.
  ASSERT_TRUE(spinUntil([this] { return !d->qModeIconPath.isEmpty(); }, 10000));
  EXPECT_EQ(d->iHwType, 1);
  EXPECT_EQ(d->qModeIconPath, ":/IMAGES/images/man/MAN_ACT10.svg");
  EXPECT_EQ(statusBar()->alarmStatus(), guStatusBar::AlarmNone);

  // The speed alarm with its sensor bit.
  dev->control("field Alarms=0x104");
  ASSERT_TRUE(spinUntil([] { return !alarmBoxes().isEmpty(); }, 5000));
  QPointer<QvxMessageBox> box = alarmBoxes().first();
  EXPECT_EQ(box->boxTitle(), "ST_SRPM_ALARM");
  EXPECT_EQ(box->boxCode(), "15");
  EXPECT_EQ(statusBar()->alarmStatus(), guStatusBar::AlarmActive);
  EXPECT_EQ(shown(), d->mainMenu);

  // Acknowledge: the device clears the bits and the level goes back to 0.
  box->clickCustomRight();
  EXPECT_EQ(dev->loggedValues("0x00400008"), QStringList{"0x00000104"});
  EXPECT_TRUE(spinUntil([this] { return statusBar()->alarmStatus() == guStatusBar::AlarmNone; }, 5000));
  EXPECT_EQ(dev->get("Alarms"), "0");
  EXPECT_TRUE(alarmBoxes().isEmpty());
  EXPECT_TRUE(box.isNull());

  // A warning sets level 2 and pops nothing up.
  dev->control("field Warnings=0x801");
  EXPECT_TRUE(spinUntil([this] { return statusBar()->alarmStatus() == guStatusBar::AlarmWarning; }, 5000));
  spin(300);
  EXPECT_TRUE(alarmBoxes().isEmpty());
  EXPECT_TRUE(modalMessages().isEmpty());
}

TEST_F(HeaderDevice, LostLinkDisconnectsAndSaysSoOnce) {
  // The device stops answering; then the server itself is gone.
  for (bool killServer : {false, true}) {
    SCOPED_TRACE(killServer ? "server killed" : "device silent");
    QvxMessageBox::clearRequests();
    connectedAtMessage.clear();
    connectTo({});
    ASSERT_TRUE(spinUntil([this] { return d->iHwType != 0; }, 10000));
    const auto serverPid = static_cast<pid_t>(r7zzServerI_ServerPidGet());
    ASSERT_GT(serverPid, 0);

    if (killServer)
      ::kill(serverPid, SIGKILL);
    else
      dev->control("fault silence@always");
    ASSERT_TRUE(spinUntil([this] { return !d->connected; }, 10000));
    spin(1000);
    const QList<QvxMessageBoxRequest> messages = modalMessages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first().text, "ST_CONNECTION_LOST_ERROR");
    // The program was disconnected before it said so.
    EXPECT_EQ(connectedAtMessage, QList<bool>{false});
    EXPECT_FALSE(statusBar()->connectionStatus());
    EXPECT_EQ(statusBar()->alarmStatus(), guStatusBar::AlarmOffline);
    EXPECT_EQ(r7zzServerI_LocalCountGet(), 0u);
    EXPECT_TRUE(ctltest::waitProcessGone(serverPid, 10000));
    // Whoever ended last removed the session's named objects, also after a
    // server that was killed.
    std::vector<std::string> left;
    EXPECT_TRUE(t4kvrtest::waitNoIpcObjects(t4kvrtest::scaledWaitMs(10000), &left))
        << left.size() << " left, first: " << left.front();
    dev.reset();
  }
}

TEST_F(HeaderDevice, ManualModeWithTheThirdSet) {
  connectTo({"--sets", "0,1,2", "--device-state", "3"});
  ASSERT_TRUE(spinUntil([this] { return d->qModeIconPath.endsWith("AUTO_ACT10.svg"); }, 10000));

  d->ModeSet();
  auto* page = qobject_cast<r7ktModeSelViewer*>(d->modeSelPage);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(shown(), page);
  ASSERT_TRUE(page->progLayout()->clickCell(1, ModelOptions::ColLabel));  // manual
  ASSERT_TRUE(page->progLayout()->clickCell(2, ModelOptions::ColLabel));  // the set list
  auto* list = qobject_cast<guModellistListA*>(d->setNoPage);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->rowCount(), 3);
  ASSERT_TRUE(list->progLayout()->clickCell(2, guModellistListA::ColText));  // set 3
  d->Back();
  ASSERT_EQ(shown(), page);
  ASSERT_TRUE(page->progLayout()->clickOk());
  EXPECT_TRUE(modalMessages().isEmpty());

  // The device works in manual mode with set 3 (id 2), and the header shows it.
  EXPECT_TRUE(spinUntil([] { return deviceStatusByte() == 0xC2; }, 5000)) << deviceStatusByte();
  EXPECT_EQ(dev->get("CurSetIndex"), "2");
  EXPECT_TRUE(spinUntil([this] { return d->qModeIconPath.endsWith("MAN_ACT30.svg"); }, 10000));
}

TEST_F(HeaderDevice, NewSetInTheFirstFreePlaceIsListed) {
  connectTo({"--sets", "0,1"});
  d->Programming();
  ASSERT_EQ(shown(), d->setList);
  ASSERT_EQ(d->setList->rowCount(), 2);
  // The header's function button: a new set.
  d->NewSet();
  auto* page = qobject_cast<r7ktSetSelector*>(d->pSetSelector);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->selectedSetNo(), 2);
  ASSERT_TRUE(page->progLayout()->clickOk());
  ASSERT_EQ(shown(), d->setList);
  ASSERT_EQ(d->setList->rowCount(), 3);
  EXPECT_EQ(d->setList->text(2), "3");
  EXPECT_EQ(d->iParamSet, 2);
  EXPECT_EQ(dev->get("PrgSetFlags[2]"), "1");
}

}  // namespace

// The header update on the fake device and clock: keep-alive, hardware
// type, the dashboards list following the set, the mode icon and its
// animation, the alarm pop-ups and the alarm level of the status bar.
#include <QFile>
#include <QPointer>

#include "gugridmenu.h"
#include "gumodeldlista.h"
#include "gustatusbar.h"
#include "prod_header_fixture.h"
#include "r7ktheader.h"
#include "r7ktmodesel.h"

using namespace prodtest;

namespace {

const QString kMan = QStringLiteral(":/IMAGES/images/man/");
const QString kAuto = QStringLiteral(":/IMAGES/images/auto/");

// ---------------------------------------------------------------------------
// The icon chooser.
// ---------------------------------------------------------------------------

QString iconFor(int state, int set, int hw, int frame) {
  return r7ktModeIconPath(r7ktModeIconKind(state), set, hw, frame);
}

TEST(ModeIcon, PathByStateSetHardwareAndFrame) {
  const struct {
    int state, set, hw, frame;
    QString path;
  } cases[] = {
      {12, 2, 1, 0, kMan + "MAN_ACT30.svg"},
      {12, 0, 1, 3, kMan + "MAN_ACT10.svg"},
      {3, 2, 1, 0, kAuto + "AUTO_ACT30.svg"},
      {0, 7, 1, 0, kAuto + "AUTO_ACT80.svg"},
      {11, 1, 1, 0, kAuto + "AUTO_ACT20.svg"},
      {5, 0, 1, 0, kAuto + "AUTO_ACT11.svg"},
      {5, 0, 1, 3, kAuto + "AUTO_ACT14.svg"},
      {8, 7, 1, 3, kAuto + "AUTO_ACT84.svg"},
      // The hardware type 17 has one icon per kind for every set.
      {8, 5, 17, 2, kAuto + "AUTO_K41J3.svg"},
      {12, 3, 17, 0, kMan + "MAN_K41J.svg"},
      {0, 6, 17, 0, kAuto + "AUTO_K41J.svg"},
      {12, 9, 17, 0, kMan + "MAN_K41J.svg"},
      // No icon: states 13 to 15, sets 8 to 15.
      {13, 0, 1, 0, ""},
      {15, 0, 17, 0, ""},
      {12, 8, 1, 0, ""},
      {3, 15, 1, 0, ""},
      {5, 9, 1, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QStringLiteral("state %1 set %2 hw %3 frame %4").arg(c.state).arg(c.set).arg(c.hw).arg(c.frame).toStdString());
    EXPECT_EQ(iconFor(c.state, c.set, c.hw, c.frame), c.path);
  }
}

TEST(ModeIcon, EveryIconOfTheTablesIsAResource) {
  int count = 0;
  for (int hw : {1, 17})
    for (int state : {3, 5, 12})
      for (int set = 0; set < 8; ++set)
        for (int frame = 0; frame < 4; ++frame) {
          const QString path = iconFor(state, set, hw, frame);
          ASSERT_FALSE(path.isEmpty());
          EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
          ++count;
        }
  EXPECT_EQ(count, 192);
}

// ---------------------------------------------------------------------------
// The update.
// ---------------------------------------------------------------------------

class HeaderUpdate : public HeaderFixture {
 protected:
  void SetUp() override {
    HeaderFixture::SetUp();
    d->connected = true;
    dev.setStat(60, 1);
  }
  void TearDown() override {
    d->connected = false;
    HeaderFixture::TearDown();
  }
  // The icon after each of n updates.
  QStringList icons(int n) {
    QStringList out;
    for (int i = 0; i < n; ++i) {
      tick();
      out << d->qModeIconPath.section(QLatin1Char('/'), -1);
    }
    return out;
  }
};

TEST_F(HeaderUpdate, KeepsTheServerAliveAndReadsTheHardwareTypeOncePerConnection) {
  tick();
  ASSERT_FALSE(dev.sent.isEmpty());
  EXPECT_EQ(dev.sent.first(), "R0");
  EXPECT_EQ(dev.sent.count("R19"), 1);
  EXPECT_EQ(d->iHwType, 1);
  clearRecords();
  for (int i = 0; i < 20; ++i) tick();
  EXPECT_EQ(dev.sent.count("R0"), 20);
  EXPECT_EQ(dev.sent.count("R19"), 0);

  // A new connection reads it again at once.
  dev.setStat(60, 17);
  d->resetDeviceState();
  clearRecords();
  tick();
  EXPECT_EQ(dev.sent.count("R19"), 1);
  EXPECT_EQ(d->iHwType, 17);
}

TEST_F(HeaderUpdate, ADeviceWithoutHardwareTypeIsAskedAgainOncePerSecond) {
  dev.setStat(60, 0);
  QList<int> asked;
  for (int i = 0; i < 25; ++i) {
    clearRecords();
    tick();
    if (dev.sent.contains("R19")) asked << i;
  }
  // Each latch may block the GUI thread: not on every 100 ms update.
  EXPECT_EQ(asked, (QList<int>{0, 10, 20}));
  dev.setStat(60, 18);
  for (int i = 0; i < 10; ++i) tick();
  EXPECT_EQ(d->iHwType, 18);
}

TEST_F(HeaderUpdate, AnotherSetRefillsTheDashboardsListOnce) {
  tick();  // the hardware type
  d->dashboardsList->clear();
  clearRecords();
  tick();  // set 0, as after every connect: nothing to refill
  EXPECT_EQ(dev.sent.count("R19"), 0);

  dev.setState(12, 2);
  tick();
  EXPECT_EQ(dev.sent.count("R19"), 1);
  EXPECT_EQ(d->iLastCurrentSet, 2);
  EXPECT_GT(d->dashboardsList->rowCount(), 0);
  tick();
  tick();
  EXPECT_EQ(dev.sent.count("R19"), 1);

  // A status that cannot be read is no set change.
  dev.statusRecordReadable = false;
  tick();
  EXPECT_EQ(d->iLastCurrentSet, 2);
  EXPECT_EQ(dev.sent.count("R19"), 1);
}

TEST_F(HeaderUpdate, ModeIconFollowsTheDevice) {
  dev.setState(12, 2);
  tick();
  EXPECT_EQ(d->qModeIconPath, kMan + "MAN_ACT30.svg");
  EXPECT_FALSE(statusBar()->modePixmap().isNull());
  EXPECT_EQ(statusBar()->modeStatus(), -1);
  EXPECT_TRUE(statusBar()->modeField()->isClickEnabled());

  dev.setState(3, 2);
  tick();
  EXPECT_EQ(d->qModeIconPath, kAuto + "AUTO_ACT30.svg");

  // No icon for states 13 to 15, for sets above 7 and without a status:
  // the last one stays.
  for (int state : {13, 14, 15}) {
    dev.setState(state, 4);
    tick();
    EXPECT_EQ(d->qModeIconPath, kAuto + "AUTO_ACT30.svg");
  }
  dev.setState(12, 9);
  tick();
  EXPECT_EQ(d->qModeIconPath, kAuto + "AUTO_ACT30.svg");
  dev.setState(12, 1);
  dev.statusRecordReadable = false;
  tick();
  EXPECT_EQ(d->qModeIconPath, kAuto + "AUTO_ACT30.svg");

  // The hardware type 17 has icons without a set number.
  dev.statusRecordReadable = true;
  dev.setStat(60, 17);
  d->resetDeviceState();
  tick();
  EXPECT_EQ(d->qModeIconPath, kMan + "MAN_K41J.svg");
}

TEST_F(HeaderUpdate, ActivityIconStepsEveryThirdUpdate) {
  dev.setState(5, 0);
  // The first frame at once, then one step when more than 250 ms passed.
  EXPECT_EQ(icons(13), (QStringList{"AUTO_ACT11.svg", "AUTO_ACT11.svg", "AUTO_ACT11.svg", "AUTO_ACT12.svg",
                                    "AUTO_ACT12.svg", "AUTO_ACT12.svg", "AUTO_ACT13.svg", "AUTO_ACT13.svg",
                                    "AUTO_ACT13.svg", "AUTO_ACT14.svg", "AUTO_ACT14.svg", "AUTO_ACT14.svg",
                                    "AUTO_ACT11.svg"}));

  // Through the manual mode the animation goes on where it was...
  EXPECT_EQ(d->iActFrame, 1);
  dev.setState(12, 0);
  icons(3);
  dev.setState(8, 0);
  EXPECT_EQ(icons(1), QStringList{"AUTO_ACT12.svg"});
  // ... a still automatic state starts it again.
  dev.setState(3, 0);
  EXPECT_EQ(icons(1), QStringList{"AUTO_ACT10.svg"});
  EXPECT_EQ(d->iActFrame, 0);
  dev.setState(5, 0);
  icons(2);
  EXPECT_EQ(icons(1), QStringList{"AUTO_ACT11.svg"});

  // The hardware type 17 whatever the set.
  dev.setStat(60, 17);
  d->resetDeviceState();
  dev.setState(8, 6);
  EXPECT_EQ(icons(10), (QStringList{"AUTO_K41J1.svg", "AUTO_K41J1.svg", "AUTO_K41J1.svg", "AUTO_K41J2.svg",
                                    "AUTO_K41J2.svg", "AUTO_K41J2.svg", "AUTO_K41J3.svg", "AUTO_K41J3.svg",
                                    "AUTO_K41J3.svg", "AUTO_K41J4.svg"}));
}

TEST_F(HeaderUpdate, OneAlarmPopsUpAtATimeAndTakesTheOperatorHome) {
  d->showPage(d->infoMenu, true);
  setWords(0x4 | 0x100 | 0x10 | 0x800);
  tick();
  EXPECT_EQ(shown(), d->mainMenu);
  ASSERT_EQ(alarmBoxes().size(), 1);
  EXPECT_EQ(alarmBoxes().first()->boxTitle(), "ST_SRPM_ALARM");
  EXPECT_EQ(statusBar()->alarmStatus(), guStatusBar::AlarmActive);
  tick();
  EXPECT_EQ(alarmBoxes().size(), 1);

  // Kind 4 comes on the first update after kind 2's box is hidden.
  alarmBoxes().first()->clickCustomLeft();
  flushDeletes();
  tick();
  ASSERT_EQ(alarmBoxes().size(), 1);
  EXPECT_EQ(alarmBoxes().first()->boxTitle(), "ST_RADAT_ALARM");
  EXPECT_EQ(alarmBoxes().first()->boxCode(), "18");

  // A hidden alarm does not come back while the device reports it, nor when
  // it goes and comes again: only an acknowledge allows a new pop-up.
  alarmBoxes().first()->clickCustomLeft();
  flushDeletes();
  for (int i = 0; i < 3; ++i) tick();
  setWords(0);
  tick();
  EXPECT_EQ(statusBar()->alarmStatus(), guStatusBar::AlarmNone);
  setWords(0x4 | 0x100 | 0x10 | 0x800);
  for (int i = 0; i < 3; ++i) tick();
  EXPECT_TRUE(alarmBoxes().isEmpty());
  EXPECT_EQ(statusBar()->alarmStatus(), guStatusBar::AlarmActive);

  // Acknowledged from the status bar while the device still reports it:
  // it pops up again.
  d->AlarmView();
  ASSERT_EQ(alarmBoxes().size(), 1);
  alarmBoxes().first()->clickCustomRight();
  flushDeletes();
  tick();
  ASSERT_EQ(alarmBoxes().size(), 1);
  EXPECT_EQ(alarmBoxes().first()->boxTitle(), "ST_SRPM_ALARM");
}

TEST_F(HeaderUpdate, WarningsSetTheLevelButNeverPopUp) {
  const struct {
    std::uint32_t alarmWord, warningWord;
    int level;
  } cases[] = {
      {0, 0, guStatusBar::AlarmNone},
      {0, 0x801, guStatusBar::AlarmWarning},
      {0, 0x800, guStatusBar::AlarmNone},
      {0x20 | 0x4000, 0x801, guStatusBar::AlarmActive},
      {0x20 | 0x4000, 0, guStatusBar::AlarmActive},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    setWords(c.alarmWord, c.warningWord);
    tick();
    EXPECT_EQ(statusBar()->alarmStatus(), c.level);
    if (c.alarmWord == 0) {
      EXPECT_TRUE(alarmBoxes().isEmpty());
    }
  }
}

TEST_F(HeaderUpdate, AnAlarmTakesThePlaceOfThePendingWarningBox) {
  setWords(0, 0x1001);
  tick();
  d->AlarmView();
  ASSERT_EQ(alarmBoxes().size(), 1);
  QPointer<QvxMessageBox> warning = alarmBoxes().first();
  EXPECT_EQ(warning->boxType(), QvxMessageBox::WarningAck);

  setWords(0x8 | 0x200, 0x1001);
  tick();
  ASSERT_EQ(alarmBoxes().size(), 1);
  EXPECT_EQ(alarmBoxes().first()->boxTitle(), "ST_SACC_ALARM");
  EXPECT_EQ(d->sAlarm[6].bVisible, 0);
  EXPECT_EQ(statusBar()->alarmStatus(), guStatusBar::AlarmActive);
  flushDeletes();
  EXPECT_TRUE(warning.isNull());
}

TEST_F(HeaderUpdate, DeviceBusyOnItsOwnClosesTheModePage) {
  for (bool fromSetList : {false, true}) {
    SCOPED_TRACE(fromSetList);
    dev.setState(12, 0);
    dev.setSets({0, 1});
    dev.setStat(72, 0);
    d->Home();
    d->ModeSet();
    ASSERT_NE(d->modeSelPage, nullptr);
    if (fromSetList) {
      auto* page = static_cast<r7ktModeSelViewer*>(d->modeSelPage);
      ASSERT_TRUE(page->progLayout()->clickCell(2, 0));
      ASSERT_EQ(shown(), d->setNoPage);
    }
    // Activity without the flow-control bits: the page stays.
    dev.setState(5, 0);
    tick();
    ASSERT_NE(d->modeSelPage, nullptr);
    dev.setStat(72, 0x2);
    tick();
    EXPECT_EQ(d->modeSelPage, nullptr);
    EXPECT_EQ(d->setNoPage, nullptr);
    EXPECT_EQ(shown(), d->mainMenu);
    flushDeletes();
  }
}

}  // namespace

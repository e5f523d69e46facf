// The alarm and warning table: which device bits raise which entry, the
// message each entry shows, what an acknowledge sends back; and the
// controller's boxes: each bound to its own entry, freed when closed, the
// lost connection told once.
#include <QPointer>

#include "guplainpagescontainer.h"
#include "gustatusbar.h"
#include "prod_header_fixture.h"
#include "r7ktalarms.h"

using namespace prodtest;

namespace {

// ---------------------------------------------------------------------------
// The table without widgets.
// ---------------------------------------------------------------------------

struct MessageCase {
  const char* name;
  std::uint32_t alarmWord;
  std::uint32_t warningWord;
  int kind;  // the entry that must be active
  const char* title;
  const char* text;
  std::uint32_t code;
  std::uint32_t bits;  // what an acknowledge of the message clears
};

TEST(AlarmTable, MessageOfEachEntryFromTheDeviceWords) {
  const MessageCase cases[] = {
      // Alarm rows are tested in their order: 0x800 comes before 0x2000.
      {"radat before ratmp", 0x10 | 0x2000 | 0x800, 0, 4, "ST_RADAT_ALARM", "ST_RADAT_ALARM_DESCRIPTION", 18, 0x2800},
      {"speed without detail", 0x4, 0, 2, "ST_RPM_FAIL", "ST_RPM_FAIL_DESCRIPTION", 29, 0},
      {"speed sensor", 0x4 | 0x100, 0, 2, "ST_SRPM_ALARM", "ST_SRPM_ALARM_DESCRIPTION", 15, 0x100},
      // Kind 3's own fallback carries kind 2's code.
      {"acceleration without detail", 0x8, 0, 3, "ST_SACC_ALARM", "ST_SACC_ALARM_DESCRIPTION", 29, 0},
      {"acceleration sensor", 0x8 | 0x200, 0, 3, "ST_SACC_ALARM", "ST_SACC_ALARM_DESCRIPTION", 16, 0x200},
      {"supply", 0x2 | 0x100000, 0, 1, "ST_SUPP_ALARM", "ST_SUPP_ALARM_DESCRIPTION", 26, 0x100000},
      {"memory", 0x2 | 0x40000, 0, 1, "ST_RMEM_ALARM", "ST_RMEM_ALARM_DESCRIPTION", 25, 0x40000},
      // Kind 1 has no message of its own.
      {"kind 1 without detail", 0x2, 0, 1, "", "", 0, 0},
      {"balancing without detail", 0x10, 0, 4, "ST_BALANCE_FAIL", "ST_BALANCE_FAIL_DESCRIPTION", 31, 0},
      // 0x4000 is kind 5's, not kind 4's.
      {"kind 4 ignores 0x4000", 0x10 | 0x4000, 0, 4, "ST_BALANCE_FAIL", "ST_BALANCE_FAIL_DESCRIPTION", 31, 0},
      {"remote hardware", 0x20 | 0x4000, 0, 5, "ST_RAHW_ALARM", "ST_RAHW_ALARM_DESCRIPTION", 21, 0x4000},
      {"noise without detail", 0x20, 0, 5, "ST_NOISE_FAIL", "ST_NOISE_FAIL_DESCRIPTION", 32, 0},
      {"motor overcurrent", 0x20 | 0x20000, 0, 5, "ST_MTOVC_ALARM", "ST_MTOVC_ALARM_DESCRIPTION", 24, 0x20000},
      // The network rows win over the first pass and clear their own bit only.
      {"ethernet driver", 0, 0x20000801, 6, "ST_ETHERNET_DRIVER_FAILURE_WARNING",
       "ST_ETHERNET_DRIVER_FAILURE_WARNINGDESCRIPTION", 38, 0x20000000},
      {"duplicated address", 0, 0x40000801, 6, "ST_DUPLICATED_IP_ADDRESS_WARNING",
       "ST_DUPLICATED_IP_ADDRESS_WARNING_DESCRIPTION", 39, 0x40000000},
      {"ethernet before duplicate", 0, 0x60000001, 6, "ST_ETHERNET_DRIVER_FAILURE_WARNING",
       "ST_ETHERNET_DRIVER_FAILURE_WARNINGDESCRIPTION", 38, 0x20000000},
      {"io supply", 0, 0x801, 6, "ST_IOSUP_WARNING", "ST_IOSUP_WARNING_DESCRIPTION", 1, 0x800},
      {"fc cycle title, enable text", 0, 0x401, 6, "ST_FCCY_WARNING", "ST_WBEN_WARNING_DESCRIPTION", 8, 0x400},
      {"mass", 0, 0x200001, 6, "ST_MASS__WARNING", "ST_MASS__WARNING_DESCRIPTION", 11, 0x200000},
      {"unbalance", 0, 0x20001, 6, "ST_WB_BALANCING", "ST_UNBAL_WARNING_DESCRIPTION", 2, 0x20000},
      {"speed out of range first", 0, 0x1018001, 6, "ST_CYRPM0WARNING", "ST_CYRPM0WARNING_DESCRIPTION", 9,
       0x1018000},
      {"warning without detail", 0, 0x1, 6, "", "", 0, 0},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.name);
    AlarmTableEntry table[r7ktAlarms::kKinds];
    r7ktAlarms::poll(table, c.alarmWord, c.warningWord);
    for (int k = 0; k < r7ktAlarms::kKinds; ++k) EXPECT_EQ(table[k].bActive != 0, k == c.kind) << "kind " << k;
    const r7ktAlarms::Message m = r7ktAlarms::message(c.kind, table[c.kind].uMask);
    EXPECT_STREQ(m.titleId, c.title);
    EXPECT_EQ(m.textId, QByteArray(c.text));
    EXPECT_EQ(m.code, c.code);
    EXPECT_EQ(m.bits, c.bits);
  }
}

TEST(AlarmTable, AlarmBitsCollectWhileTheKindLastsAndTheWarningTakesItsWordAfresh) {
  AlarmTableEntry table[r7ktAlarms::kKinds];
  table[4].bShown = 1;
  table[4].bVisible = 1;
  table[4].uCode = 0x800;
  r7ktAlarms::poll(table, 0x10 | 0x800, 0x1001);
  r7ktAlarms::poll(table, 0x10 | 0x2000, 0x801);
  EXPECT_EQ(table[4].uMask, 0x2800u);
  // The warning mask is the word of the last poll, without its low byte.
  EXPECT_EQ(table[6].uMask, 0x800u);
  // The poll leaves the box flags and the code alone.
  EXPECT_EQ(table[4].bShown, 1);
  EXPECT_EQ(table[4].bVisible, 1);
  EXPECT_EQ(table[4].uCode, 0x800u);

  // The kind goes away: inactive and empty, the flags still kept.
  r7ktAlarms::poll(table, 0, 0x800);
  EXPECT_EQ(table[4].bActive, 0);
  EXPECT_EQ(table[4].uMask, 0u);
  EXPECT_EQ(table[4].bShown, 1);
  // A warning word without bit 0 is no warning, whatever its other bits.
  EXPECT_EQ(table[6].bActive, 0);
  EXPECT_EQ(table[6].uMask, 0u);
  // Kind 0 has no source.
  r7ktAlarms::poll(table, 0xFFFFFFFE, 0);
  EXPECT_EQ(table[0].bActive, 0);
}

TEST(AlarmTable, AcknowledgeSendsTheSummaryBitWithTheLastBits) {
  struct {
    const char* name;
    int kind;
    std::uint32_t mask;
    std::uint32_t bits;
    std::uint32_t sent;
    std::uint32_t left;
    int command;
  } cases[] = {
      {"warning bit while others remain", 6, 0x20000800, 0x20000000, 0x20000000, 0x800, 118},
      {"last warning bit", 6, 0x20000000, 0x20000000, 0x20000001, 0, 118},
      {"speed sensor alarm", 2, 0x100, 0x100, 0x104, 0, 117},
      {"alarm without detail", 5, 0, 0, 0x20, 0, 117},
      {"kind 4, one of two bits", 4, 0x2800, 0x800, 0x800, 0x2000, 117},
      {"kind 0 has no summary bit", 0, 0, 0, 0, 0, 117},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AlarmTableEntry e{c.mask, 1, 1, c.bits, 1};
    EXPECT_EQ(r7ktAlarms::acknowledge(e, c.kind, c.bits), c.sent);
    EXPECT_EQ(e.uMask, c.left);
    EXPECT_EQ(e.bActive, 0);
    EXPECT_EQ(e.bVisible, 0);
    EXPECT_EQ(e.bShown, 0);
    EXPECT_EQ(e.uCode, 0u);
    EXPECT_EQ(r7ktAlarms::clearCommand(c.kind), c.command);
  }
}

// ---------------------------------------------------------------------------
// The controller's boxes.
// ---------------------------------------------------------------------------

using AlarmBoxes = HeaderFixture;

TEST_F(AlarmBoxes, BoxShowsTheEntryAndItsButtonsActOnIt) {
  setWords(0x4 | 0x100);
  ASSERT_TRUE(d->pollDeviceAlarms(0));
  d->showAlarmMessage(0, 2);
  const AlarmTableEntry& e = d->sAlarm[2];
  EXPECT_EQ(e.bVisible, 1);
  EXPECT_EQ(e.bShown, 1);
  EXPECT_EQ(e.uCode, 0x100u);
  EXPECT_TRUE(d->isAlarmPending());
  std::uint32_t code = 0;
  EXPECT_TRUE(d->getAlarmEntry(0, 2, &code));
  EXPECT_EQ(code, 0x100u);

  ASSERT_EQ(alarmBoxes().size(), 1);
  QPointer<QvxMessageBox> box = alarmBoxes().first();
  EXPECT_EQ(box->boxType(), QvxMessageBox::Alarm);
  EXPECT_EQ(box->boxTitle(), "ST_SRPM_ALARM");
  EXPECT_EQ(box->boxText(), "ST_SRPM_ALARM_DESCRIPTION");
  EXPECT_EQ(box->boxCode(), "15");
  EXPECT_EQ(box->parentWidget(), static_cast<QWidget*>(container()));
  EXPECT_EQ(d->pAlarmBox.data(), box.data());

  // Acknowledge: the device is told to clear the bit and the summary bit.
  box->clickCustomRight();
  EXPECT_EQ(commands(117), QStringList{commandText(117, 0, 0x104)});
  EXPECT_EQ(d->sAlarm[2].bActive, 0);
  EXPECT_EQ(d->sAlarm[2].bShown, 0);
  EXPECT_FALSE(d->isAlarmPending());
  // The box is gone, not merely hidden.
  flushDeletes();
  EXPECT_TRUE(box.isNull());
  EXPECT_TRUE(d->pAlarmBox.isNull());
}

TEST_F(AlarmBoxes, HideKeepsTheEntryShownAndSendsNothing) {
  setWords(0, 0x801);
  d->pollDeviceAlarms(0);
  d->AlarmView();
  ASSERT_EQ(alarmBoxes().size(), 1);
  QPointer<QvxMessageBox> box = alarmBoxes().first();
  EXPECT_EQ(box->boxType(), QvxMessageBox::WarningAck);
  EXPECT_EQ(box->boxCode(), "1");
  box->clickCustomLeft();
  EXPECT_EQ(d->sAlarm[6].bVisible, 0);
  EXPECT_EQ(d->sAlarm[6].bShown, 1);
  EXPECT_EQ(d->sAlarm[6].bActive, 1);
  EXPECT_TRUE(dev.sent.isEmpty());
  flushDeletes();
  EXPECT_TRUE(box.isNull());

  // Each request shows the message again.
  d->AlarmView();
  EXPECT_EQ(alarmBoxes().size(), 1);
  EXPECT_EQ(d->sAlarm[6].bVisible, 1);
}

TEST_F(AlarmBoxes, EachBoxAcknowledgesItsOwnAlarm) {
  // Kind 4 pops up; then kind 2 comes and the operator opens it from the
  // status bar: two boxes are open.
  d->connected = true;
  setWords(0x10 | 0x800);
  tick();
  ASSERT_EQ(alarmBoxes().size(), 1);
  QPointer<QvxMessageBox> balancing = alarmBoxes().first();
  setWords(0x10 | 0x800 | 0x4 | 0x100);
  tick();
  d->AlarmView();
  ASSERT_EQ(alarmBoxes().size(), 2);
  QPointer<QvxMessageBox> speed = alarmBoxes().last();
  EXPECT_EQ(speed->boxTitle(), "ST_SRPM_ALARM");
  clearRecords();

  // Acknowledge on the balancing box clears the balancing bits, not the
  // speed sensor's (the first pending entry).
  balancing->clickCustomRight();
  EXPECT_EQ(commands(117), QStringList{commandText(117, 0, 0x800 | 0x10)});
  EXPECT_EQ(d->sAlarm[2].bVisible, 1);
  EXPECT_EQ(d->sAlarm[4].bVisible, 0);

  // Hide on the speed box hides the speed entry.
  speed->clickCustomLeft();
  EXPECT_EQ(d->sAlarm[2].bVisible, 0);
  EXPECT_EQ(d->sAlarm[2].bShown, 1);

  // Called without a box (as the spare slot of old), Acknowledge serves
  // the first pending entry.
  d->setAlarmEntry(0, 5, true, 0x4000);
  d->setAlarmEntry(0, 3, true, 0x200);
  clearRecords();
  d->ackAlarm();
  EXPECT_EQ(commands(117), QStringList{commandText(117, 0, 0x200 | 0x8)});
  d->connected = false;
}

TEST_F(AlarmBoxes, ANewBoxOfAKindReplacesTheOneStillOpenAndClosedBoxesAreFreed) {
  setWords(0x4 | 0x100);
  d->pollDeviceAlarms(0);
  d->AlarmView();
  QPointer<QvxMessageBox> first = alarmBoxes().first();
  d->AlarmView();
  ASSERT_EQ(alarmBoxes().size(), 1);
  flushDeletes();
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(d->sAlarm[2].bVisible, 1);

  // A box closed without its buttons (Escape) counts as hidden and goes.
  QPointer<QvxMessageBox> second = alarmBoxes().first();
  second->reject();
  EXPECT_EQ(d->sAlarm[2].bVisible, 0);
  EXPECT_EQ(d->sAlarm[2].bShown, 1);
  flushDeletes();
  EXPECT_TRUE(second.isNull());
  // A stale acknowledge (entry no longer pending) sends nothing.
  clearRecords();
  d->AlarmView();
  QPointer<QvxMessageBox> third = alarmBoxes().first();
  d->ackAlarmEntry(0, 2, d->sAlarm[2].uCode);
  third->clickCustomRight();
  EXPECT_EQ(commands(117).size(), 1);
}

TEST_F(AlarmBoxes, ARefusedAcknowledgeRaisesTheAlarmAgain) {
  d->connected = true;
  results.results[117] = R7ZZSRVI_NOT_QUEUED;
  setWords(0x4 | 0x100);
  tick();
  ASSERT_EQ(alarmBoxes().size(), 1);
  alarmBoxes().first()->clickCustomRight();
  EXPECT_EQ(d->sAlarm[2].bShown, 0);
  flushDeletes();
  // The device still reports it: it pops up on the next update.
  tick();
  ASSERT_EQ(alarmBoxes().size(), 1);
  EXPECT_EQ(alarmBoxes().first()->boxCode(), "15");
  EXPECT_EQ(d->sAlarm[2].uCode, 0x100u);
  d->connected = false;
}

TEST_F(AlarmBoxes, LostConnectionIsToldOnceAndLeavesTheTable) {
  d->connected = true;
  setWords(0x4 | 0x100);
  tick();
  const AlarmTableEntry before = d->sAlarm[2];
  statusBar()->updateAlarmStatus(guStatusBar::AlarmActive);
  clearRecords();

  setWords(r7ktAlarms::kLostConnection, 0);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(d->pollDeviceAlarms(0));
  for (int i = 0; i < 5; ++i) tick();
  const QList<QvxMessageBoxRequest> messages = modalMessages();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages.first().text, "ST_CONNECTION_LOST_ERROR");
  EXPECT_EQ(messages.first().boxType, QvxMessageBox::Error);
  EXPECT_EQ(d->sAlarm[2].uMask, before.uMask);
  EXPECT_EQ(d->sAlarm[2].bActive, before.bActive);
  EXPECT_EQ(d->sAlarm[2].bShown, before.bShown);

  // The next connection has its own message (and no box of the one before).
  d->resetDeviceState();
  EXPECT_TRUE(alarmBoxes().isEmpty());
  d->connected = true;
  clearRecords();
  tick();
  tick();
  EXPECT_EQ(modalMessages().size(), 1);
  d->connected = false;
}

}  // namespace

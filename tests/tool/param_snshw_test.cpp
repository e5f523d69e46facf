// The sensor alarm page on a table device, for both sensors: which protocol
// versions have the alarm, what the two rows show, what a toggle and a
// delay write, and that each variant keeps to its own data item and code.
#include "iopage_support.h"
#include "modeloptions.h"
#include "proglayout.h"
#include "r7ktparamsnshw.h"

using namespace iotest;

namespace {

// Item value that the page shows as the alarm off: the row is unchecked and the delay reads 0. The
// values 0 and 12000 both show as on.
constexpr std::int32_t kOff = INT32_MIN;

// Item 140 and command 141 belong to sensor 1, and item 142 and command 143 belong to sensor 0.
// onCommand stores each written value back into its item, so a page that reads again sees the
// write.
class SnsHwPage : public TableDevice {
 protected:
  void SetUp() override {
    TableDevice::SetUp();
    // Status 94 is the protocol version; at 7, both sensors have the alarm.
    status = {{94, 7}};
    put(140, 12000);
    // Sensor 0 starts off, while sensor 1 is on with a delay shown as 12.
    put(142, kOff);
    onCommand = [this](int code, const ParamAccessRec& rec) {
      if (code == 141) put(140, rec.value);
      if (code == 143) put(142, rec.value);
    };
  }
  static ModelOptions* model(r7ktParamSnsHw& p) { return p.optionsModel(); }
  static void touch(r7ktParamSnsHw& p, int row) { p.layout()->clickCell(row, ModelOptions::ColAction); }
};

TEST_F(SnsHwPage, AlarmExistsFromProtocolFiveForAccelerationAndSevenForSpeed) {
  struct Case {
    int sensor;
    std::int32_t protocol;
    bool available;
  } cases[] = {
      {1, 3, false}, {1, 4, false}, {1, 5, true}, {1, 7, true},
      {0, 4, false}, {0, 5, false}, {0, 6, false}, {0, 7, true}, {0, 10, true},
  };
  for (const Case& c : cases) {
    for (bool canEdit : {false, true}) {
      for (std::uint32_t st : {12u, 10u}) {
        SCOPED_TRACE(testing::Message() << "sensor " << c.sensor << " protocol " << c.protocol << " canEdit " << canEdit
                                        << " state " << st);
        status[94] = c.protocol;
        put(140, 5000);
        put(142, 5000);
        state = st;
        r7ktParamSnsHw p(c.sensor, canEdit, false);
        EXPECT_EQ(p.alarmAvailable(), c.available);
        // Editing needs all three: an available alarm, canEdit, and state 12. Otherwise both rows
        // are read-only and even a forced edit writes nothing.
        const bool enabled = c.available && canEdit && st == 12;
        // Both rows exist even when the protocol has no alarm.
        ASSERT_EQ(p.rowCount(), 2);
        EXPECT_EQ(model(p)->isEditEnabled(r7ktParamSnsHw::RowAlarm), enabled);
        EXPECT_EQ(model(p)->isEditEnabled(r7ktParamSnsHw::RowDelay), enabled);
        clearRecords();
        forceEdit(p, r7ktParamSnsHw::RowAlarm);
        EXPECT_EQ(commands().size(), enabled ? 1 : 0);
      }
    }
  }
}

TEST_F(SnsHwPage, RowsShowTheAlarmWord) {
  r7ktParamSnsHw acc(1, true, false);
  ModelOptions* m = model(acc);
  EXPECT_EQ(m->label(0), "XT_SENS_ALARM");
  EXPECT_EQ(m->value(0), "XT_SENS_ALARM_DELAY_ENA");
  EXPECT_EQ(m->type(0), ModelOptions::TypeOnOff);
  EXPECT_TRUE(m->isChecked(0));
  EXPECT_EQ(m->label(1), "XT_SENS_ALARM_DELAY");
  EXPECT_EQ(m->value(1), "12");
  EXPECT_EQ(m->type(1), ModelOptions::TypeNumeric);

  // Off: the delay shows 0 and cannot be edited.
  r7ktParamSnsHw speed(0, true, false);
  EXPECT_FALSE(model(speed)->isChecked(0));
  EXPECT_EQ(model(speed)->value(1), "0");
  // The alarm row stays editable while the alarm is off; only the delay row is locked.
  EXPECT_TRUE(model(speed)->isEditEnabled(0));
  EXPECT_FALSE(model(speed)->isEditEnabled(1));
  clearRecords();
  keyboardAnswers("5");
  // Even a forced edit of the locked delay row opens no keyboard.
  forceEdit(speed, r7ktParamSnsHw::RowDelay);
  EXPECT_TRUE(QvxKeyboard::requests().isEmpty());
  EXPECT_TRUE(commands().isEmpty());
}

TEST_F(SnsHwPage, ToggleWritesNoDelayOrOffAndTheEditIsThePages) {
  for (int sensor : {1, 0}) {
    const int id = sensor == 1 ? 140 : 142;
    const int code = sensor == 1 ? 141 : 143;
    // Switches the sensor's alarm on with 12000, so the first touch switches it off.
    put(id, 12000);
    r7ktParamSnsHw p(sensor, true, false);
    Signals sig(&p);
    clearRecords();
    touch(p, r7ktParamSnsHw::RowAlarm);  // on -> off
    touch(p, r7ktParamSnsHw::RowAlarm);  // off -> on, with no delay
    ASSERT_EQ(commands().size(), 2) << sensor;
    EXPECT_EQ(commands()[0].code, code);
    EXPECT_EQ(commands()[0].rec.value, kOff);
    // Switching the alarm back on writes 0, not the earlier 12000.
    EXPECT_EQ(commands()[1].rec.value, 0);
    for (const ParamAccessCall& c : commands()) EXPECT_EQ(c.rec.index, 0);
    EXPECT_EQ(p.rowValue(r7ktParamSnsHw::RowDelay), "0");
    EXPECT_TRUE(model(p)->isChecked(r7ktParamSnsHw::RowAlarm));
    EXPECT_TRUE(p.isEditable());
    // Each of the two writes emits false once on Home and once on Back.
    EXPECT_EQ(sig.home, (QList<bool>{false, false}));
    EXPECT_EQ(sig.back, (QList<bool>{false, false}));
    EXPECT_TRUE(p.layout()->okcancIsVisible());
    // Each variant keeps to its own item and code.
    const int otherId = sensor == 1 ? 142 : 140;
    const int otherCode = sensor == 1 ? 143 : 141;
    // calls holds every access since clearRecords, both reads and commands.
    for (const ParamAccessCall& c : calls) {
      if (c.kind == ParamAccessCall::DataGet) {
        EXPECT_NE(c.code, otherId);
      }
      if (c.kind == ParamAccessCall::Command) {
        EXPECT_NE(c.code, otherCode);
      }
    }
  }
}

TEST_F(SnsHwPage, DelayEntries) {
  struct Case {
    const char* input;
    std::int32_t written;  // -1: nothing
    bool box;
  } cases[] = {
      {"60", 60000, false}, {"0", 0, false},   {"30.4", 30400, false}, {"12", -1, false},
      {"61", -1, true},     {"-1", -1, true},  {"s", -1, true},        {"", -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    // Reset for each case because onCommand stored the previous case's write in item 140.
    put(140, 12000);
    r7ktParamSnsHw p(1, true, false);
    clearRecords();
    keyboardAnswers(c.input);
    touch(p, r7ktParamSnsHw::RowDelay);
    ASSERT_EQ(QvxKeyboard::requests().size(), 1);
    EXPECT_EQ(QvxKeyboard::requests()[0].title, "ST_SENS_ALARM_DELAY");
    if (c.written >= 0) {
      ASSERT_EQ(commands().size(), 1);
      EXPECT_EQ(commands()[0].code, 141);
      EXPECT_EQ(commands()[0].rec.value, c.written);
      EXPECT_TRUE(p.isEditable());
    } else {
      EXPECT_TRUE(commands().isEmpty());
      EXPECT_FALSE(p.isEditable());
      EXPECT_EQ(p.rowValue(r7ktParamSnsHw::RowDelay), "12");
    }
    if (c.box) {
      ASSERT_EQ(boxes().size(), 1);
      EXPECT_EQ(boxes()[0].text, QString::fromUtf8("ST_OUT_OF_RANGE\n(0 \u00F7 60)"));
    } else {
      EXPECT_TRUE(boxes().isEmpty());
    }
  }
}

TEST_F(SnsHwPage, AWriteTheServerDidNotTakeIsShownAndNothingIsPending) {
  // The server answers 20 to command 141, so the toggle's write is not taken.
  results[141] = 20;
  r7ktParamSnsHw p(1, true, false);
  Signals sig(&p);
  clearRecords();
  touch(p, r7ktParamSnsHw::RowAlarm);
  ASSERT_EQ(boxes().size(), 1);
  EXPECT_EQ(boxes()[0].text, "ST_COMMUNICATION_ERROR");
  EXPECT_FALSE(p.isEditable());
  EXPECT_TRUE(sig.home.isEmpty());
  // The write failed, so the row still shows the alarm on.
  EXPECT_TRUE(model(p)->isChecked(r7ktParamSnsHw::RowAlarm));
}

}  // namespace

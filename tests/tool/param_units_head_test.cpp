// The units page and the balancing head page against the real server and
// the simulated device: what each choice and each on/off row writes (code,
// record, the word written), what the page shows afterwards, the pending
// flag and the Home/Back requests; the reduced hardware (type 17), whose
// head fields the page does not decode and never rewrites; and touches
// outside manual mode or without canEdit.
#include <memory>

#include "modeloptions.h"
#include "param_device.h"
#include "proglayout.h"
#include "r7ktchoicelists.h"
#include "r7ktparamhead.h"
#include "r7ktparamunits.h"
#include "r7zzserveri.h"

using namespace paramtest;

namespace {


// The marked row of a choice list as the controller fills it.
QString marked(const r7ktChoiceRows& rows) {
  for (const r7ktChoiceRow& r : rows)
    if (r.marked) return r.text;
  return QString();
}

// ---- units ------------------------------------------------------------------------

class UnitsPage : public ParamFixture {};

TEST_F(UnitsPage, EachChoiceWritesBothEntriesOfItsPair) {
  connectDevice({"--field", "MeasUnit[3]=4", "--field", "MeasUnit[4]=4", "--field", "MeasUnit[9]=9", "--field",
                 "MeasUnit[10]=9"},
                0);
  r7ktParamUnits page(false);
  EXPECT_EQ(paramRowsOf(page), (QStringList{"XT_UNBAL=mm/s", "XT_AE=XT_DECIBEL"}));
  const struct {
    bool ae;
    int row;
    std::uint8_t sub;
    std::int32_t code;
    QStringList rows;
  } cases[] = {
      {false, 0, 3, 5, {"XT_UNBAL=XT_UM", "XT_AE=XT_DECIBEL"}},
      {false, 1, 3, 4, {"XT_UNBAL=mm/s", "XT_AE=XT_DECIBEL"}},
      // The unit already set is written all the same.
      {false, 1, 3, 4, {"XT_UNBAL=mm/s", "XT_AE=XT_DECIBEL"}},
      {true, 0, 9, 10, {"XT_UNBAL=mm/s", "XT_AE=XT_LINEAR"}},
      {true, 1, 9, 9, {"XT_UNBAL=mm/s", "XT_AE=XT_DECIBEL"}},
  };
  PageSignals sig;
  sig.attach(&page);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.ae ? "AE" : "unbalance") << " row " << c.row);
    page.setEditableFlag(false);
    sig.home.clear();
    clearRecords();
    if (c.ae)
      page.UnitAeListMenuChange(paramListRow(c.row));
    else
      page.UnitVibListMenuChange(paramListRow(c.row));
    const QList<ParamAccessCall> cmd = of(ParamAccessCall::Command);
    ASSERT_EQ(cmd.size(), 2);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(cmd[i].code, 31);
      EXPECT_EQ(cmd[i].rec.index, 0);
      EXPECT_EQ(cmd[i].rec.subIndex, c.sub + i);
      EXPECT_EQ(cmd[i].rec.value, c.code);
      EXPECT_EQ(clientCopy(63, (c.sub + i) << 8), c.code);
    }
    EXPECT_TRUE(page.isEditable());
    EXPECT_EQ(sig.home, QList<bool>{false});
    EXPECT_EQ(paramRowsOf(page), c.rows);
  }
  // Nothing reached the device: the units are stored by OK.
  EXPECT_EQ(dev->get("MeasUnit[3]"), "4");
  EXPECT_EQ(dev->get("MeasUnit[9]"), "9");
}

TEST_F(UnitsPage, UnknownCodesAndTheReducedHardware) {
  connectDevice({"--hwtype", "17", "--field", "MeasUnit[3]=0"}, 0);
  r7ktParamUnits page(false);
  // No AE unit on the reduced hardware: neither read nor offered.
  EXPECT_EQ(paramRowsOf(page), QStringList{"XT_UNBAL=XT_UM"});
  for (const ParamAccessCall& c : of(ParamAccessCall::DataGet)) EXPECT_NE(c.rec.subIndex, 9);
  // A code other than 4 and 5 shows micrometres, and the list marks them.
  EXPECT_EQ(marked(r7ktUnbalUnitRows(page.property("vibUnit").toInt())), "XT_UM");
  clearRecords();
  page.UnitAeListMenuChange(paramListRow(1));
  EXPECT_TRUE(of(ParamAccessCall::Command).isEmpty());
}

TEST_F(UnitsPage, OutsideManualModeEveryShowingReloadsAndNothingIsWritten) {
  connectDevice({"--device-state", "10"}, 0);
  r7ktParamUnits page(false);
  EXPECT_EQ(paramRowsOf(page), (QStringList{"XT_UNBAL=XT_UM ro", "XT_AE=XT_DECIBEL ro"}));
  for (int visit = 0; visit < 2; ++visit) {
    clearRecords();
    page.enterParam();
    QList<int> requests;
    for (const ParamAccessCall& c : of(ParamAccessCall::Request)) requests << c.code;
    EXPECT_EQ(requests, QList<int>{19});
    page.leaveParam();
  }
  int asked = 0;
  QObject::connect(&page, &r7ktParamUnits::UnitVibListMenuSIGN, [&] { ++asked; });
  EXPECT_FALSE(page.layout()->clickCell(0, ModelOptions::ColAction));
  // Even a touch that reached the page, or a list still open.
  QMetaObject::invokeMethod(&page, "setEditable", Q_ARG(QModelIndex, page.model()->index(0, 3)));
  EXPECT_EQ(asked, 0);
  clearRecords();
  page.UnitVibListMenuChange(paramListRow(1));
  EXPECT_TRUE(of(ParamAccessCall::Command).isEmpty());
  EXPECT_FALSE(page.isEditable());
}

// ---- balancing head -----------------------------------------------------------------

enum ActionE { ToggleConnected, ToggleAe, ToggleHome, HeadTypeRow, MotorRow };

struct HeadCase {
  const char* what;
  std::int32_t word;
  ActionE action;
  int listRow;
  std::int32_t written;
  QStringList rows;  // after
};

class HeadPage : public ParamFixture {
 protected:
  void run(const HeadCase& c) {
    SCOPED_TRACE(c.what);
    stage(29, 0, c.word);
    r7ktParamHead page(true, false);
    PageSignals sig;
    sig.attach(&page);
    clearRecords();
    const bool onOff = c.action == ToggleConnected || c.action == ToggleAe || c.action == ToggleHome;
    switch (c.action) {
      case ToggleConnected: ASSERT_TRUE(page.layout()->clickCell(0, ModelOptions::ColAction)); break;
      case ToggleAe: ASSERT_TRUE(page.layout()->clickCell(r7ktParamHead::RowAe, ModelOptions::ColAction)); break;
      case ToggleHome: ASSERT_TRUE(page.layout()->clickCell(r7ktParamHead::RowHome, ModelOptions::ColAction)); break;
      case HeadTypeRow: page.HeadTypeListMenuChange(paramListRow(c.listRow)); break;
      case MotorRow: page.HeadMotorListMenuChange(paramListRow(c.listRow)); break;
    }
    const QList<ParamAccessCall> cmd = of(ParamAccessCall::Command);
    ASSERT_EQ(cmd.size(), 1);
    EXPECT_EQ(cmd[0].code, 29);
    EXPECT_EQ(cmd[0].rec.index, 0);
    EXPECT_EQ(static_cast<std::uint32_t>(cmd[0].rec.value), static_cast<std::uint32_t>(c.written))
        << std::hex << cmd[0].rec.value;
    EXPECT_EQ(paramRowsOf(page), c.rows);
    EXPECT_TRUE(page.isEditable());
    EXPECT_EQ(sig.home, QList<bool>{false});
    if (onOff) {
      // Written at once: Back locked and the bar shown, and no rebuild (the
      // word is read once, just before the write).
      EXPECT_EQ(sig.back, QList<bool>{false});
      EXPECT_TRUE(page.layout()->okcancIsVisible());
      EXPECT_EQ(of(ParamAccessCall::DataGet).size(), 1);
    }
    EXPECT_EQ(clientCopy(61, 0), c.written);
    // Back to the device's word for the next case.
    ASSERT_EQ(r7zzServerI_Request(19), 0u);
  }
};

const QStringList kFull = {"XT_CONNECTED= on", "XT_RXTX_GROUP=XT_MINI_CT_AE", "XT_AE= on", "XT_HOME= on",
                           "XT_MOTOR_TYPE=XT_FAUL1016"};

TEST_F(HeadPage, EachRowWritesOnlyItsOwnField) {
  connectDevice({}, 0);
  const HeadCase cases[] = {
      {"connected off", 0x2531, ToggleConnected, 0, 0x2530,
       {"XT_CONNECTED=", "XT_RXTX_GROUP=XT_MINI_CT_AE ro", "XT_AE= ro on", "XT_HOME= ro on",
        "XT_MOTOR_TYPE=XT_FAUL1016 ro"}},
      {"connected on", 0x2530, ToggleConnected, 0, 0x2531, kFull},
      {"AE off", 0x2531, ToggleAe, 0, 0x2431,
       {"XT_CONNECTED= on", "XT_RXTX_GROUP=XT_MINI_CT_AE", "XT_AE=", "XT_HOME= on", "XT_MOTOR_TYPE=XT_FAUL1016"}},
      {"home off", 0x2531, ToggleHome, 0, 0x2131,
       {"XT_CONNECTED= on", "XT_RXTX_GROUP=XT_MINI_CT_AE", "XT_AE= on", "XT_HOME=", "XT_MOTOR_TYPE=XT_FAUL1016"}},
      // AE 0x200 and home 0x800 show off; switching the head off keeps them
      // as they are (they are not switched on behind the user's back).
      {"connected off keeps the AE and home codes", 0x2A21, ToggleConnected, 0, 0x2A20,
       {"XT_CONNECTED=", "XT_RXTX_GROUP=XT_MINI_CT ro", "XT_AE= ro", "XT_HOME= ro", "XT_MOTOR_TYPE=XT_FAUL1016 ro"}},
      // Switching AE on writes the AE field alone; home's 0x800 stays.
      {"AE on from code 0x200", 0x2A21, ToggleAe, 0, 0x2921,
       {"XT_CONNECTED= on", "XT_RXTX_GROUP=XT_MINI_CT", "XT_AE= on", "XT_HOME=", "XT_MOTOR_TYPE=XT_FAUL1016"}},
      {"bits above 15 stay", 0x70032531, ToggleHome, 0, 0x70032131,
       {"XT_CONNECTED= on", "XT_RXTX_GROUP=XT_MINI_CT_AE", "XT_AE= on", "XT_HOME=", "XT_MOTOR_TYPE=XT_FAUL1016"}},
      // The band head runs with the standard motor: both in one write.
      {"band head", 0x2531, HeadTypeRow, 3, 0x1511,
       {"XT_CONNECTED= on", "XT_RXTX_GROUP=XT_EXX", "XT_AE= on", "XT_HOME= on", "XT_MOTOR_TYPE=XT_ESCAP ro"}},
      {"head type LF", 0x2531, HeadTypeRow, 2, 0x2541,
       {"XT_CONNECTED= on", "XT_RXTX_GROUP=XT_MINI_CT_LF", "XT_AE= on", "XT_HOME= on", "XT_MOTOR_TYPE=XT_FAUL1016"}},
      {"the head type already set", 0x2531, HeadTypeRow, 1, 0x2531, kFull},
      {"no motor", 0x2531, MotorRow, 4, 0x0531,
       {"XT_CONNECTED= on", "XT_RXTX_GROUP=XT_MINI_CT_AE", "XT_AE= on", "XT_HOME= on",
        "XT_MOTOR_TYPE=XT_MOTOR_TYPE_NONE"}},
      {"motor 1506", 0x2531, MotorRow, 1, 0x3531,
       {"XT_CONNECTED= on", "XT_RXTX_GROUP=XT_MINI_CT_AE", "XT_AE= on", "XT_HOME= on",
        "XT_MOTOR_TYPE=XT_FAUL1506"}},
  };
  for (const HeadCase& c : cases) run(c);
}

TEST_F(HeadPage, TheReducedHardwareNeverRewritesTheFieldsItDoesNotShow) {
  connectDevice({"--hwtype", "17"}, 0);
  const HeadCase cases[] = {
      {"connected off", 0x2B31, ToggleConnected, 0, 0x2B30, {"XT_CONNECTED=", "XT_MOTOR_TYPE=XT_FAUL1016 ro"}},
      {"connected on", 0x2B30, ToggleConnected, 0, 0x2B31, {"XT_CONNECTED= on", "XT_MOTOR_TYPE=XT_FAUL1016"}},
      // No "no motor" on the reduced hardware: a fifth row is the standard motor.
      {"motor row 4", 0x2B31, MotorRow, 4, 0x1B31, {"XT_CONNECTED= on", "XT_MOTOR_TYPE=XT_ESCAP"}},
      {"motor 1024", 0x0B31, MotorRow, 3, 0x4B31, {"XT_CONNECTED= on", "XT_MOTOR_TYPE=XT_FAUL1024"}},
  };
  for (const HeadCase& c : cases) run(c);
  // The head-type list has no effect there.
  stage(29, 0, 0x2B31);
  r7ktParamHead page(true, false);
  EXPECT_EQ(page.motorRow(), 1);
  clearRecords();
  page.HeadTypeListMenuChange(paramListRow(3));
  EXPECT_TRUE(of(ParamAccessCall::Command).isEmpty());
}

TEST_F(HeadPage, TheListsMarkWhatThePageShows) {
  connectDevice({}, 0);
  const struct {
    std::int32_t word;
    const char* type;
    const char* motor;
  } cases[] = {
      {0x2531, "XT_MINI_CT_AE", "XT_FAUL1016"},
      // Codes the page does not know show (and mark) the standard choices.
      {0x95F1, "XT_MINI_CT", "XT_ESCAP"},
      {0x0511, "XT_EXX", "XT_MOTOR_TYPE_NONE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    stage(29, 0, c.word);
    r7ktParamHead page(true, false);
    EXPECT_EQ(page.rowValue(r7ktParamHead::RowHeadType), c.type);
    EXPECT_EQ(page.rowValue(r7ktParamHead::RowMotor), c.motor);
    EXPECT_EQ(marked(r7ktHeadTypeRows(page.property("headType").toInt(), 0)), c.type);
    EXPECT_EQ(marked(r7ktMotorTypeRows(page.property("motorType").toInt(), 1)), c.motor);
  }
}

TEST_F(HeadPage, NoTouchOutsideManualModeOrWithoutCanEdit) {
  connectDevice({"--field", "RemAct__Hw=0x2531"}, 0);
  r7ktParamHead endUser(false, false);
  EXPECT_EQ(paramRowsOf(endUser), (QStringList{"XT_CONNECTED= ro on", "XT_RXTX_GROUP=XT_MINI_CT_AE ro", "XT_AE= ro on",
                                          "XT_HOME= ro on", "XT_MOTOR_TYPE=XT_FAUL1016 ro"}));
  clearRecords();
  for (int row = 0; row < endUser.rowCount(); ++row) endUser.layout()->clickCell(row, ModelOptions::ColAction);
  EXPECT_TRUE(of(ParamAccessCall::Command).isEmpty());

  // Drawn in manual mode; the device left it before the touch.
  r7ktParamHead page(true, false);
  ASSERT_TRUE(dev->control("device-state 10"));
  ASSERT_TRUE(waitUntil([] { return r7zzServerI_DevStateGet(0) == 10; }));
  clearRecords();
  int asked = 0;
  QObject::connect(&page, &r7ktParamHead::HeadMotorListMenuSIGN, [&] { ++asked; });
  for (int row = 0; row < page.rowCount(); ++row) page.layout()->clickCell(row, ModelOptions::ColAction);
  page.HeadMotorListMenuChange(paramListRow(1));
  EXPECT_TRUE(of(ParamAccessCall::Command).isEmpty());
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(page.isEditable());
}

}  // namespace

// The parameter pages' rows, choices, touches, start and stop, and what the
// engine does around an edit: a write the server did not take, the page
// left or gone while the keyboard is open, the manual-state gate of a system
// page, and the destructor traces.
#include <QMessageLogContext>
#include <QPointer>
#include <QTimer>
#include <QVector>
#include <functional>
#include <memory>

#include "modeloptions.h"
#include "modelvalue.h"
#include "param_device.h"
#include "progitemroles.h"
#include "proglayout.h"
#include "r7ktparam_hw.h"
#include "r7ktparamacc.h"
#include "r7ktparampage.h"
#include "r7ktparamrpm.h"
#include "r7ktparamvib.h"
#include "r7zzguiutils.h"
#include "r7zzserveri.h"
#include "widgetutils.h"

using namespace paramtest;

namespace {

// The picture a cell was drawn from.
QString picture(const QAbstractItemModel* m, int row, int column) {
  // Reads the picture path stored on a cell. A cell with no picture gives an invalid QVariant,
  // which converts to an empty QString, so "no icon" compares equal to QString().
  return m->data(m->index(row, column), ProgItemRoles::PicturePathRole).toString();
}

// The model is static, so the index stays valid after the function returns. It has three rows in
// one column: rows 0 to 2 give valid indexes, and any higher row gives an invalid index.
QModelIndex listRow(int row) {
  static QStandardItemModel list(3, 1);
  return list.index(row, 0);
}

// ---- speed page -------------------------------------------------------------

class SpeedPage : public ParamFixture {};

// Speeds are stored in thousandths of an rpm. Set 1 holds RpmDefault 2400000, which shows as 2400
// (2400000 / 1000). Set 2 has no default speed, so the page shows the window limits instead.
TEST_F(SpeedPage, RowsFollowTheSpeedModeAndTheHead) {
  // Three sets: set 1 carries a default speed, and set 2 carries the two Control_X[0] limits
  // 1000000 and 3000000.
  connectDevice({"--sets", "3", "--field", "RpmDefault@1=2400000", "--field", "Control_X[0][0]@2=1000000",
                 "--field", "Control_X[0][1]@2=3000000"},
                1);
  r7ktParamRpm def(true, false, 1, 0, nullptr);
  ModelOptions* m = def.optionsModel();
  ASSERT_EQ(def.rowCount(), 2);
  EXPECT_EQ(m->label(0), "XT_RPM_MODE");
  EXPECT_EQ(m->value(0), "XT_RPM_DEFAULT");
  EXPECT_EQ(m->type(0), ModelOptions::TypeChoice);
  EXPECT_EQ(m->label(1), "XT_RPM_DEFAULT");
  EXPECT_EQ(m->value(1), "2400");
  EXPECT_EQ(m->type(1), ModelOptions::TypeNumeric);
  EXPECT_EQ(def.defaultSpeed(), 2400000);
  // The head word is read only in window mode.
  for (const ParamAccessCall& c : of(ParamAccessCall::DataGet)) {
    EXPECT_NE(c.code, 61);
    EXPECT_EQ(c.rec.word0(), 0x00010000u);
  }

  // Set 2 must be opened before the window page is built, because the page reads its rows at
  // construction.
  openSet(2);
  r7ktParamRpm window(true, false, 2, 0, nullptr);
  m = window.optionsModel();
  ASSERT_EQ(window.rowCount(), 3);
  // The head word holds no head at this point, so the window mode shows as external.
  EXPECT_EQ(m->value(0), "XT_RPM_EXT");  // no head connected
  EXPECT_EQ(m->label(1), "XT_RPM_MIN");
  EXPECT_EQ(m->value(1), "1000");
  EXPECT_EQ(m->label(2), "XT_RPM_MAX");
  EXPECT_EQ(m->value(2), "3000");
  EXPECT_FALSE(window.hasDefaultSpeed());
  // Row 0 is the mode choice and carries no unit picture. Both limit rows carry unit icon 30.
  for (int r = 0; r < 3; ++r)
    EXPECT_EQ(picture(m, r, ModelOptions::ColSecond), r == 0 ? QString() : WidgetUtils::getUnitIconPath(30, 0, 0));

  // With a head connected (head word bits 0-3 = 1) the window is "limits".
  stage(29, 0, 0x21);
  window.r7ktParamSetPage();
  EXPECT_EQ(m->value(0), "XT_RPM_LIMITS");
}

// The mode list writes code 36 for set 1. A default speed is written as a number, and a window is
// written as 0x80000000, which also removes the default-speed row.
TEST_F(SpeedPage, ModeListSwitchesBetweenDefaultAndWindow) {
  connectDevice({"--sets", "2", "--field", "Control_X[0][0]@1=1000000", "--field", "Control_X[0][1]@1=3000000"}, 1);
  r7ktParamRpm page(true, false, 1, 0, nullptr);
  PageSignals sig;
  sig.attach(&page);
  int listAsked = 0;
  QObject::connect(&page, &r7ktParamRpm::RPMListMenuSIGN, [&] { ++listAsked; });
  ASSERT_EQ(page.rowCount(), 3);

  // Row 0 asks for the list, and nothing else.
  ASSERT_TRUE(page.layout()->clickCell(0, ModelOptions::ColAction));
  EXPECT_EQ(listAsked, 1);
  EXPECT_TRUE(of(ParamAccessCall::Command).isEmpty());
  EXPECT_TRUE(QvxKeyboard::requests().isEmpty());

  // Default speed: 1500 rpm to start with.
  clearRecords();
  // The copy holds no default speed here, so choosing default mode writes 1500000 (1500 rpm) and
  // the page drops to two rows.
  page.RPMListMenuChange(listRow(0));
  QList<ParamAccessCall> cmd = of(ParamAccessCall::Command);
  ASSERT_EQ(cmd.size(), 1);
  EXPECT_EQ(cmd[0].code, 36);
  EXPECT_EQ(cmd[0].rec.word0(), 0x00010000u);
  EXPECT_EQ(cmd[0].rec.value, 1500000);
  EXPECT_EQ(of(ParamAccessCall::Request).size(), 1);
  EXPECT_TRUE(page.isEditable());
  EXPECT_EQ(sig.home, QList<bool>{false});
  ASSERT_EQ(page.rowCount(), 2);
  EXPECT_EQ(page.rowValue(1), "1500");

  // The user sets 2400 rpm; choosing default mode again keeps it.
  keyboardAnswers("2400");
  // clearRecords is not called here, so the keyboard write of 2400 stays out of the command list
  // that is checked after the next choice.
  ASSERT_TRUE(page.layout()->clickCell(1, ModelOptions::ColAction));
  EXPECT_EQ(page.rowValue(1), "2400");
  clearRecords();
  // The default speed just entered (2400000) is written again rather than reset to 1500000.
  page.RPMListMenuChange(listRow(0));
  cmd = of(ParamAccessCall::Command);
  ASSERT_EQ(cmd.size(), 1);
  EXPECT_EQ(cmd[0].code, 36);
  EXPECT_EQ(cmd[0].rec.value, 2400000);
  EXPECT_EQ(page.rowValue(1), "2400");

  // The window: no default speed, the limits are back.
  clearRecords();
  // 0x80000000 is INT32_MIN after the cast. The client copy of item 68 for set 1 holds it
  // afterwards, and the limit rows reappear.
  page.RPMListMenuChange(listRow(1));
  cmd = of(ParamAccessCall::Command);
  ASSERT_EQ(cmd.size(), 1);
  EXPECT_EQ(cmd[0].rec.value, static_cast<std::int32_t>(0x80000000u));
  ASSERT_EQ(page.rowCount(), 3);
  EXPECT_EQ(page.rowValue(1), "1000");
  EXPECT_EQ(page.rowValue(2), "3000");
  EXPECT_EQ(clientCopy(68, 0x00010000u), static_cast<std::int32_t>(0x80000000u));
}

// ---- acceleration and vibration pages ----------------------------------------

class ValuePages : public ParamFixture {};

// Control_X[1][0] 1234 shows as "1.23" (1234 / 1000, two decimals). LogOTTrg 2500 shows as "2.500"
// (three decimals). Only the first row carries a value icon.
TEST_F(ValuePages, AccelerationRows) {
  connectDevice({"--sets", "2", "--field", "Control_X[1][0]@1=1234", "--field", "LogOTTrg[1]@1=2500"}, 1);
  r7ktParamAcc page(true, false, 1, 0, nullptr);
  ModelValue* m = page.valueModel();
  ASSERT_EQ(page.rowCount(), 2);
  EXPECT_EQ(m->cellRawText(0, ModelValue::ColLabel), "XT_ACC_MAX");
  EXPECT_EQ(m->value(0), "1.23");
  EXPECT_TRUE(m->hasValueIcon(0));
  EXPECT_EQ(m->cellRawText(1, ModelValue::ColLabel), "XT_MINTIME");
  EXPECT_EQ(m->value(1), "2.500");
  EXPECT_FALSE(m->hasValueIcon(1));
  EXPECT_EQ(picture(m, 0, ModelValue::ColUnit), WidgetUtils::getUnitIconPath(11, 0, 0));
  EXPECT_EQ(picture(m, 1, ModelValue::ColUnit), WidgetUtils::getUnitIconPath(3, 0, 0));
  // The accessors address set 1 in the upper half-word and Control_X group 1 in the second byte.
  // The vibration page uses group 3 the same way (0x00010300).
  EXPECT_EQ(page.accessRec().word0(), 0x00010100u);
}

// Control_X[3][0] 1500 shows as "1.50". TFilterUp 250000 shows as "0.250" (250000 / 1000000).
// UnbalMode 1 gives filter type 1, the medium Q factor.
TEST_F(ValuePages, VibrationRowsUnitIconAndFilterType) {
  connectDevice({"--sets", "2", "--field", "Control_X[3][0]@1=1500", "--field", "TFilterUp[3]@1=250000",
                 "--field", "UnbalMode@1=1"},
                1);
  r7ktParamVib page(true, false, 1, 0, nullptr);
  ModelValue* m = page.valueModel();
  ASSERT_EQ(page.rowCount(), 6);
  const char* labels[] = {"L1", "L2", "L3", "T1", "T2", "XT_FILTER_TYPE"};
  for (int r = 0; r < 6; ++r) {
    EXPECT_EQ(m->cellRawText(r, ModelValue::ColLabel), labels[r]);
    EXPECT_EQ(m->hasValueIcon(r), r < 3) << r;
    EXPECT_EQ(m->type(r), r < 5 ? 0 : 1) << r;
  }
  EXPECT_EQ(m->value(0), "1.50");
  EXPECT_EQ(m->value(3), "0.250");
  EXPECT_EQ(m->value(5), "XT_MEDIUM_Q_FACTOR");
  EXPECT_EQ(page.filterType(), 1);
  EXPECT_EQ(page.vibrationUnit(), 5);
  for (int r = 0; r < 3; ++r) EXPECT_EQ(picture(m, r, ModelValue::ColUnit), WidgetUtils::getUnitIconPath(2, 6, 0));

  // Micrometres -> mm/s changes the icon only.
  stage(31, 0x0300, 4);
  page.r7ktParamSetPage();
  EXPECT_EQ(page.vibrationUnit(), 4);
  EXPECT_EQ(m->value(0), "1.50");
  for (int r = 0; r < 3; ++r) EXPECT_EQ(picture(m, r, ModelValue::ColUnit), WidgetUtils::getUnitIconPath(4, 3, 0));
  EXPECT_EQ(picture(m, 3, ModelValue::ColUnit), WidgetUtils::getUnitIconPath(3, 0, 0));

  // A filter type other than 0 and 1 reads as high Q factor.
  stage(54, 0, 2);
  page.r7ktParamSetPage();
  EXPECT_EQ(m->value(5), "XT_HIGH_Q_FACTOR");

  // Row 5 asks for the list; picking the type writes it even when it is the current one.
  int listAsked = 0;
  QObject::connect(&page, &r7ktParamVib::VIBListMenuSIGN, [&] { ++listAsked; });
  ASSERT_TRUE(page.layout()->clickCell(5, ModelValue::ColAction));
  EXPECT_EQ(listAsked, 1);
  // Request 19 is the reload the gate tests check, so the staged type 2 is dropped. The rebuild
  // then reads type 1 again, and picking row 1 re-picks the current type.
  ASSERT_EQ(r7zzServerI_Request(19), 0u);
  page.r7ktParamSetPage();
  ASSERT_EQ(page.filterType(), 1);
  clearRecords();
  PageSignals sig;
  sig.attach(&page);
  page.VIBListMenuChange(listRow(1));
  const QList<ParamAccessCall> cmd = of(ParamAccessCall::Command);
  ASSERT_EQ(cmd.size(), 1);
  EXPECT_EQ(cmd[0].code, 54);
  // Addressed like the read side: set 1, Control_X group 3.
  EXPECT_EQ(cmd[0].rec.word0(), 0x00010300u);
  EXPECT_EQ(cmd[0].rec.value, 1);
  EXPECT_TRUE(page.isEditable());
  EXPECT_EQ(sig.home, QList<bool>{false});
  // The choice after the first one writes 0 into the client copy of item 86 for set 1, group 3.
  page.VIBListMenuChange(listRow(0));
  EXPECT_EQ(m->value(5), "XT_HIGH_Q_FACTOR");
  EXPECT_EQ(clientCopy(86, 0x00010300u), 0);
}

// ---- touches, start and stop ---------------------------------------------------

class PageEngine : public ParamFixture {};

// Both pages use the program's empty copy here; the test only checks which touches open a
// keyboard.
TEST_F(PageEngine, OnlyTheActionColumnEditsAndOnlyWithCanEdit) {
  // Without a server the pages show the program's (empty) copy.
  for (const bool canEdit : {true, false}) {
    SCOPED_TRACE(canEdit);
    r7ktParamRpm rpm(canEdit, false, 0, 0, nullptr);
    r7ktParamAcc acc(canEdit, false, 0, 0, nullptr);
    keyboardAnswers("100");
    QvxKeyboard::clearRequests();
    // Every column before the action column is clicked, and none may open the keyboard.
    for (int c = 0; c < ModelOptions::ColAction; ++c) rpm.layout()->clickCell(1, c);
    for (int c = 0; c < ModelValue::ColAction; ++c) acc.layout()->clickCell(0, c);
    EXPECT_TRUE(QvxKeyboard::requests().isEmpty());
    rpm.layout()->clickCell(1, ModelOptions::ColAction);
    acc.layout()->clickCell(0, ModelValue::ColAction);
    // Only the action column opens a keyboard, and only with canEdit: two requests, one per page,
    // or none.
    EXPECT_EQ(QvxKeyboard::requests().size(), canEdit ? 2 : 0);
    // Rows follow canEdit.
    EXPECT_EQ(rpm.optionsModel()->isEditEnabled(1), canEdit);
    EXPECT_EQ(acc.valueModel()->isEditEnabled(0), canEdit);
  }
}

TEST_F(PageEngine, EnterFreesBackAndLeaveLocksItWhileChangesArePending) {
  struct Make {
    const char* name;
    std::function<DeviceParamPage*(bool pending)> make;
    bool rebuildsOnEnter;
  };
  // Only the hardware page rebuilds on entering. The others must not call the parameter access at
  // all.
  const Make pages[] = {
      {"rpm", [](bool p) { return new r7ktParamRpm(true, p, 0, 0, nullptr); }, false},
      {"acc", [](bool p) { return new r7ktParamAcc(true, p, 0, 0, nullptr); }, false},
      {"vib", [](bool p) { return new r7ktParamVib(true, p, 0, 0, nullptr); }, false},
      {"hw", [](bool p) { return new r7ktParam_Hw(true, p, 0, 0, nullptr); }, true},
  };
  for (const Make& mk : pages) {
    for (const bool pending : {false, true}) {
      SCOPED_TRACE(QStringLiteral("%1 pending %2").arg(mk.name).arg(pending).toStdString());
      std::unique_ptr<DeviceParamPage> page(mk.make(pending));
      PageSignals sig;
      sig.attach(page.get());
      // The pending flag given to the constructor is the page's editable flag from the start.
      EXPECT_EQ(page->isEditable(), pending);
      clearRecords();
      page->enterParam();
      // Entering frees Back once, whether changes are pending or not, and leaves Home alone.
      EXPECT_EQ(sig.back, QList<bool>{true});
      EXPECT_TRUE(sig.home.isEmpty());
      // The gain page redraws (asking the device state for the band row only);
      // the others do not read anything.
      if (!mk.rebuildsOnEnter) {
        EXPECT_TRUE(calls.isEmpty());
      }
      EXPECT_TRUE(of(ParamAccessCall::DataGet).isEmpty());
      sig.back.clear();
      page->leaveParam();
      // Leaving locks Back only when changes are pending; otherwise it emits nothing.
      EXPECT_EQ(sig.back, pending ? QList<bool>{false} : QList<bool>{});
      EXPECT_TRUE(sig.home.isEmpty());
    }
  }
}

// An empty responder makes the keyboard a real dialog. clickCell does not return while the
// keyboard is open, so the zero-time timer runs inside it, sees the keyboard, and leaves the page.
TEST_F(PageEngine, LeavingClosesAnOpenKeyboard) {
  // A real keyboard: the page is left while it is open.
  QvxKeyboard::setResponder({});
  r7ktParamVib page(true, true, 0, 0, nullptr);
  PageSignals sig;
  sig.attach(&page);
  bool sawKeyboard = false;
  QTimer::singleShot(0, [&] {
    sawKeyboard = page.keyboard() != nullptr && page.keyboard()->isVisible();
    page.leaveParam();
  });
  clearRecords();
  ASSERT_TRUE(page.layout()->clickCell(0, ModelValue::ColAction));
  EXPECT_TRUE(sawKeyboard);
  // Leaving dropped the keyboard, wrote nothing and showed no box, yet Back is locked because the
  // page was pending.
  EXPECT_EQ(page.keyboard(), nullptr);
  EXPECT_TRUE(of(ParamAccessCall::Command).isEmpty());
  EXPECT_TRUE(boxes().isEmpty());
  EXPECT_EQ(sig.back, QList<bool>{false});
}

// The QPointer becomes null when the page is deleted inside the keyboard's run, which is how the
// test sees the page gone without dereferencing it.
TEST_F(PageEngine, APageDeletedWhileItsKeyboardIsOpenIsNotTouchedAgain) {
  QvxKeyboard::setResponder({});
  QPointer<r7ktParamAcc> page = new r7ktParamAcc(true, false, 0, 0, nullptr);
  QTimer::singleShot(0, [&] {
    page->leaveParam();
    delete page.data();
  });
  clearRecords();
  // The touch returns once the keyboard has gone with its page.
  page->layout()->clickCell(1, ModelValue::ColAction);
  EXPECT_TRUE(page.isNull());
  EXPECT_TRUE(of(ParamAccessCall::Command).isEmpty());
}

// With no server, the command result is 20. The page must report that and stay clean, so the row
// falls back to the copy's "0".
TEST_F(PageEngine, AWriteTheServerDidNotTakeIsReportedAndLeavesNothingPending) {
  // No server: the command is not queued (20).
  r7ktParamRpm page(true, false, 0, 0, nullptr);
  PageSignals sig;
  sig.attach(&page);
  ASSERT_EQ(page.rowCount(), 2);  // the empty copy holds a default speed of 0
  keyboardAnswers("1500");
  clearRecords();
  ASSERT_TRUE(page.layout()->clickCell(1, ModelOptions::ColAction));
  const QList<ParamAccessCall> cmd = of(ParamAccessCall::Command);
  ASSERT_EQ(cmd.size(), 1);
  // 20 is the result the fixture gives for a command that was not queued; the box shows it as its
  // code text.
  EXPECT_EQ(cmd[0].result, 20u);
  ASSERT_EQ(boxes().size(), 1);
  EXPECT_EQ(boxes()[0].text, "ST_COMMUNICATION_ERROR");
  EXPECT_EQ(boxes()[0].code, "20");
  EXPECT_EQ(boxes()[0].boxType, QvxMessageBox::Error);
  EXPECT_FALSE(page.isEditable());
  EXPECT_TRUE(sig.home.isEmpty());
  EXPECT_EQ(page.rowValue(1), "0");

  // The same for a choice, and a page that already had changes keeps its flag.
  r7ktParamVib vib(true, true, 0, 0, nullptr);
  clearRecords();
  vib.VIBListMenuChange(listRow(1));
  ASSERT_EQ(boxes().size(), 1);
  EXPECT_TRUE(vib.isEditable());
  EXPECT_EQ(vib.rowValue(5), "XT_HIGH_Q_FACTOR");
}

// ---- the manual-state gate of a system page ----------------------------------

// A system page (own OK/Cancel bar): the PLC minimum time (status item 71,
// code 39), the function word of I/O point 3 (item 85, code 53, the row's
// own index) and an on/off row for bit 0x00200000 of point 2's word.
class SystemPage : public DeviceParamPage {
 public:
  // Called from the derived constructor, where this class's readValues and buildRows are the
  // active overrides. From inside the base constructor, C++ dispatches virtual calls to the base
  // versions.
  explicit SystemPage(bool pending) : DeviceParamPage(config(), true, pending, 0, 0, nullptr) { finishConstruction(); }
  bool editableNow() const { return rowsEditable(); }
  // Bit 21 of point 2's function word, toggled by the on/off row.
  static constexpr std::int32_t kBit = 0x00200000;

 protected:
  static PageConfig config() {
    PageConfig c;
    c.okCancel = true;
    c.numericTail = systemTail();
    return c;
  }
  // The one access record is shared: index 3, then index 2, then back to 0. The reset matters
  // because later reads and writes that set no index of their own use whatever index the record
  // holds.
  void readValues() override {
    m_plc = paramStatGet(71);
    m_rec.index = 3;
    m_word3 = paramDataGet(85, m_rec);
    m_rec.index = 2;
    m_word2 = paramDataGet(85, m_rec);
    m_rec.index = 0;
  }
  QVector<Row> buildRows() override {
    Row plc;
    plc.label = "XT_PLC_MINTIME";
    // Scale 1000, three decimals: 2500 shows as "2.500".
    valueFormat(m_plc, 1000, 3, plc.valueText);
    plc.editable = rowsEditable();
    // A keyboard answer is scaled by 1000, so "2.5" goes out under code 39 as 2500.
    plc.edit = NumericEdit{"ST_PLC_MINTIME", true, 1000, 3, 0, 10000, 39, m_plc, -1, -1, {}};
    Row word;
    word.label = "XT_FUNCTION";
    word.valueText = QString::number(m_word3);
    word.editable = rowsEditable();
    // The row's own index 3 makes the write address point 3 (word0 3), and item 85 at index 3 in
    // the client copy takes the new value.
    word.edit = NumericEdit{"ST_FUNCTION", true, 1, 0, 0, 0x7FFFFFFF, 53, m_word3, 3, -1, {}};
    Row bit;
    bit.type = 2;
    bit.label = "XT_BIT";
    bit.checked = (m_word2 & kBit) != 0;
    bit.editable = rowsEditable();
    // The index is set before writing so the command reaches point 2. XOR turns the bit over: 0 ^
    // 0x00200000 gives 0x00200000, and a second touch gives 0 again.
    bit.choose = [this] {
      m_rec.index = 2;
      writeChoice(53, m_word2 ^ kBit, systemTail());
    };
    return {plc, word, bit};
  }
  std::int32_t m_plc = 0;
  std::int32_t m_word2 = 0;
  std::int32_t m_word3 = 0;
};

class Gate : public ParamFixture {};

// Device state 10 is outside manual mode. A pending page loses its flag already at construction,
// and its rows stay read-only.
TEST_F(Gate, OutsideManualModeARebuildReloadsAndReleasesEverything) {
  connectDevice({"--device-state", "10"}, 0);
  SystemPage page(true);
  // Already at construction: the flag is cleared and the rows are read-only.
  EXPECT_FALSE(page.isEditable());
  EXPECT_FALSE(page.editableNow());
  EXPECT_FALSE(page.optionsModel()->isEditEnabled(0));
  EXPECT_FALSE(page.optionsModel()->isEditEnabled(2));
  EXPECT_FALSE(page.layout()->okcancIsVisible());

  PageSignals sig;
  sig.attach(&page);
  // The flag and bar are forced on so the rebuild has something to release.
  page.setEditableFlag(true);
  page.layout()->okcancSetVisible(true);
  clearRecords();
  page.r7ktParamSetPage();
  const QList<ParamAccessCall> req = of(ParamAccessCall::Request);
  ASSERT_EQ(req.size(), 1);
  EXPECT_EQ(req[0].code, 19);
  // The first call of the rebuild must be the device-state query, before the reload and any reads.
  ASSERT_FALSE(calls.isEmpty());
  EXPECT_EQ(calls.first().kind, ParamAccessCall::DevState);
  EXPECT_FALSE(page.isEditable());
  EXPECT_EQ(sig.home, QList<bool>{true});
  EXPECT_EQ(sig.back, QList<bool>{true});
  EXPECT_FALSE(page.layout()->okcancIsVisible());
  EXPECT_FALSE(page.optionsModel()->isEditEnabled(0));
}

// In manual mode the rebuild keeps the pending flag and the bar, and emits neither Home nor Back.
TEST_F(Gate, InManualModeTheRowsFollowCanEditAndNothingIsReloaded) {
  connectDevice({}, 0);
  SystemPage page(true);
  PageSignals sig;
  sig.attach(&page);
  page.layout()->okcancSetVisible(true);
  clearRecords();
  page.r7ktParamSetPage();
  EXPECT_TRUE(of(ParamAccessCall::Request).isEmpty());
  EXPECT_TRUE(page.isEditable());
  EXPECT_TRUE(page.editableNow());
  EXPECT_TRUE(page.optionsModel()->isEditEnabled(0));
  EXPECT_TRUE(page.layout()->okcancIsVisible());
  EXPECT_TRUE(sig.home.isEmpty());
  EXPECT_TRUE(sig.back.isEmpty());
}

// On a system page a change is an edit of the page itself: Home and Back lock and the OK/Cancel
// bar shows at once.
TEST_F(Gate, ASystemPageChangeLocksBackAndShowsTheBar) {
  connectDevice({}, 0);
  SystemPage page(false);
  PageSignals sig;
  sig.attach(&page);
  ModelOptions* m = page.optionsModel();
  EXPECT_FALSE(m->isChecked(2));

  // A keyboard entry: PLC minimum time 2.5 s.
  keyboardAnswers("2.5");
  clearRecords();
  ASSERT_TRUE(page.layout()->clickCell(0, ModelOptions::ColAction));
  QList<ParamAccessCall> cmd = of(ParamAccessCall::Command);
  ASSERT_EQ(cmd.size(), 1);
  EXPECT_EQ(cmd[0].code, 39);
  EXPECT_EQ(cmd[0].rec.value, 2500);
  EXPECT_TRUE(page.isEditable());
  EXPECT_EQ(sig.home, QList<bool>{false});
  EXPECT_EQ(sig.back, QList<bool>{false});
  EXPECT_TRUE(page.layout()->okcancIsVisible());
  EXPECT_EQ(page.rowValue(0), "2.500");

  // A row with its own index: point 3's word.
  keyboardAnswers("4660");
  clearRecords();
  ASSERT_TRUE(page.layout()->clickCell(1, ModelOptions::ColAction));
  cmd = of(ParamAccessCall::Command);
  ASSERT_EQ(cmd.size(), 1);
  EXPECT_EQ(cmd[0].code, 53);
  EXPECT_EQ(cmd[0].rec.word0(), 3u);
  EXPECT_EQ(cmd[0].rec.value, 4660);
  EXPECT_EQ(clientCopy(85, 3), 4660);
  EXPECT_EQ(page.rowValue(1), "4660");

  // The on/off row writes the word with its bit turned over, each time.
  for (const bool on : {true, false}) {
    clearRecords();
    ASSERT_TRUE(page.layout()->clickCell(2, ModelOptions::ColAction));
    cmd = of(ParamAccessCall::Command);
    ASSERT_EQ(cmd.size(), 1);
    EXPECT_EQ(cmd[0].rec.word0(), 2u);
    EXPECT_EQ((cmd[0].rec.value & SystemPage::kBit) != 0, on);
    EXPECT_EQ(m->isChecked(2), on);
    EXPECT_EQ((clientCopy(85, 2) & SystemPage::kBit) != 0, on);
  }
}

// ---- destructor traces --------------------------------------------------------

struct Trace {
  QtMsgType type;
  QString category, text, function, file;
};
// Set only while the trace test runs; capture drops messages whenever it is null.
QVector<Trace>* g_traces = nullptr;

// The context strings are plain const char pointers. Function and file are filled only in builds
// that record message context, and the test compares them.
void capture(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (g_traces != nullptr)
    g_traces->push_back({type, QString::fromLatin1(context.category), text, QString::fromLatin1(context.function),
                         QString::fromLatin1(context.file)});
}

// Each destructor traces its own name first and ParamViewer's second, as C++ runs the derived
// destructor body before the base one.
TEST(ParamTraces, EachPageTracesItsNameThenTheBase) {
  struct Case {
    std::function<void()> destroy;
    const char* text;
    const char* function;
    const char* file;
  };
  const Case cases[] = {
      {[] { delete new r7ktParamRpm(true, false, 0, 0, nullptr); }, "~r7ktParamRpm",
       "virtual r7ktParamRpm::~r7ktParamRpm()", "setparam/r7ktparamrpm.h"},
      {[] { delete new r7ktParamAcc(true, false, 0, 0, nullptr); }, "~r7ktParamAcc",
       "virtual r7ktParamAcc::~r7ktParamAcc()", "setparam/r7ktparamacc.h"},
      {[] { delete new r7ktParamVib(true, false, 0, 0, nullptr); }, "~r7ktParamVib",
       "virtual r7ktParamVib::~r7ktParamVib()", "setparam/r7ktparamvib.h"},
      {[] { delete new r7ktParam_Hw(true, false, 0, 0, nullptr); }, "~r7ktParam_Hw",
       "virtual r7ktParam_Hw::~r7ktParam_Hw()", "setparam/r7ktparam_hw.h"},
  };
  QVector<Trace> traces;
  g_traces = &traces;
  // The previous handler is kept so it can be put back after the cases.
  const QtMessageHandler previous = qInstallMessageHandler(capture);
  for (const Case& c : cases) {
    traces.clear();
    c.destroy();
    ASSERT_EQ(traces.size(), 2) << c.text;
    EXPECT_EQ(traces[0].text, c.text);
    EXPECT_EQ(traces[0].type, QtDebugMsg);
    // qDebug without a category logs under Qt's "default" category.
    EXPECT_EQ(traces[0].category, "default");
    EXPECT_EQ(traces[0].function, c.function);
    // endsWith because the leading part of the path depends on where the sources are built.
    EXPECT_TRUE(traces[0].file.endsWith(c.file)) << traces[0].file.toStdString();
    EXPECT_EQ(traces[1].text, "~ParamViewer");
    EXPECT_EQ(traces[1].function, "virtual ParamViewer::~ParamViewer()");
  }
  qInstallMessageHandler(previous);
  g_traces = nullptr;
}

}  // namespace

// The hardware gain page against the real server and the simulated device:
// the row it shows for the head type and AE word, the list rows and marks it
// gives the controller, and the read-modify-write of the AE word when a list
// row is picked (only the band or the gain bits change).
#include <memory>

#include "modeloptions.h"
#include "param_device.h"
#include "proglayout.h"
#include "r7ktparam_hw.h"
#include "r7zzserveri.h"

using namespace paramtest;

namespace {

QModelIndex listRow(int row) {
  static QStandardItemModel list(3, 1);
  return list.index(row, 0);
}

constexpr std::uint32_t kSet1 = 0x00010000u;

struct Case {
  std::int32_t headWord;  // item 61
  std::int32_t aeWord;    // item 62 of set 1
  const char* label;
  const char* shown;      // before the pick
  const char* marked;     // list row marked before the pick: always the one shown
  int pick;               // list row picked
  std::int32_t written;   // the AE word written with code 30
  const char* after;      // shown after the pick
};

const Case kCases[] = {
    // Gain head: bits 4-7; the zeroing mode (0x300) and band bits stay.
    {0x21, 0x0321, "XT_GAIN", "XT_MEDIUM", "XT_MEDIUM", 2, 0x0331, "XT_HIGH"},
    // A gain the device does not define shows low, and low is marked.
    {0x21, 0x0305, "XT_GAIN", "XT_LOW", "XT_LOW", 0, 0x0315, "XT_LOW"},
    {0x21, 0x0035, "XT_GAIN", "XT_HIGH", "XT_HIGH", 0, 0x0015, "XT_LOW"},
    // Head type 0 is a gain head as well; picking the current gain writes it again.
    {0x01, 0x0320, "XT_GAIN", "XT_MEDIUM", "XT_MEDIUM", 1, 0x0320, "XT_MEDIUM"},
    // Band head (type 0x10): bits 0-3.
    {0x11, 0x0321, "XT_BAND", "XT_BAND_1", "XT_BAND_1", 1, 0x0322, "XT_BAND_2"},
    // A band other than 1 and 2 shows band 1, and band 1 is marked.
    {0x11, 0x0203, "XT_BAND", "XT_BAND_1", "XT_BAND_1", 0, 0x0201, "XT_BAND_1"},
    {0x11, 0x0000, "XT_BAND", "XT_BAND_1", "XT_BAND_1", 1, 0x0002, "XT_BAND_2"},
};

class GainPage : public ParamFixture {};

TEST_F(GainPage, ShowsTheHeadsSettingAndWritesOnlyItsBits) {
  connectDevice({"--sets", "2"}, 1);
  for (const Case& c : kCases) {
    SCOPED_TRACE(QStringLiteral("head 0x%1 word 0x%2 pick %3")
                     .arg(c.headWord, 0, 16).arg(c.aeWord, 0, 16).arg(c.pick).toStdString());
    ASSERT_EQ(r7zzServerI_Request(19), 0u);
    stage(29, 0, c.headWord);
    stage(30, 0, c.aeWord);
    clearRecords();
    r7ktParam_Hw page(true, false, 1, 0, nullptr);
    PageSignals sig;
    sig.attach(&page);
    ModelOptions* m = page.optionsModel();
    ASSERT_EQ(page.rowCount(), 1);
    EXPECT_EQ(m->label(0), c.label);
    EXPECT_EQ(m->value(0), c.shown);
    EXPECT_EQ(m->type(0), ModelOptions::TypeChoice);
    EXPECT_EQ(page.property("gainKind").toInt(), c.headWord & 0xF0);
    // Built from items 61 and 62 of set 1.
    const QList<ParamAccessCall> reads = of(ParamAccessCall::DataGet);
    ASSERT_EQ(reads.size(), 2);
    EXPECT_EQ(reads[0].code, 61);
    EXPECT_EQ(reads[1].code, 62);
    EXPECT_EQ(reads[1].rec.word0(), kSet1);

    const QList<r7ktParam_Hw::ListEntry> list = page.listEntries();
    const bool band = (c.headWord & 0xF0) == 0x10;
    ASSERT_EQ(list.size(), band ? 2 : 3);
    int marks = 0;
    for (const r7ktParam_Hw::ListEntry& e : list) {
      if (!e.marked) continue;
      ++marks;
      EXPECT_EQ(e.textId, c.marked);
    }
    EXPECT_EQ(marks, 1);

    clearRecords();
    page.HW_ListMenuChange(listRow(c.pick));
    const QList<ParamAccessCall> cmd = of(ParamAccessCall::Command);
    ASSERT_EQ(cmd.size(), 1);
    EXPECT_EQ(cmd[0].code, 30);
    EXPECT_EQ(cmd[0].rec.word0(), kSet1);
    EXPECT_EQ(cmd[0].rec.value, c.written);
    const QList<ParamAccessCall> req = of(ParamAccessCall::Request);
    ASSERT_EQ(req.size(), 1);
    EXPECT_EQ(req[0].code, 20);
    EXPECT_TRUE(page.isEditable());
    EXPECT_EQ(sig.home, QList<bool>{false});
    EXPECT_EQ(m->value(0), c.after);
    EXPECT_EQ(clientCopy(62, kSet1), c.written);
    // The list marks follow the value written.
    for (const r7ktParam_Hw::ListEntry& e : page.listEntries()) EXPECT_EQ(e.marked, e.textId == c.after);
  }
}

TEST_F(GainPage, TheGainRowIsAlwaysEditableAndTouchesAskForTheList) {
  connectDevice({"--sets", "2", "--field", "RemAct__Hw=0x21"}, 1);
  for (const bool canEdit : {true, false}) {
    r7ktParam_Hw page(canEdit, false, 1, 0, nullptr);
    int asked = 0;
    QObject::connect(&page, &r7ktParam_Hw::HW_ListMenuSIGN, [&] { ++asked; });
    EXPECT_TRUE(page.optionsModel()->isEditEnabled(0));
    // Only the action column reacts, and only with canEdit (no touch reaches the page otherwise).
    page.layout()->clickCell(0, ModelOptions::ColValue);
    page.layout()->clickCell(0, ModelOptions::ColAction);
    EXPECT_EQ(asked, canEdit ? 1 : 0);
  }
}

TEST_F(GainPage, TheBandIsEditableInManualModeOnly) {
  connectDevice({"--sets", "2", "--field", "RemAct__Hw=0x11"}, 1);
  r7ktParam_Hw manual(true, false, 1, 0, nullptr);
  EXPECT_TRUE(manual.optionsModel()->isEditEnabled(0));
  r7ktParam_Hw readOnly(false, false, 1, 0, nullptr);
  EXPECT_FALSE(readOnly.optionsModel()->isEditEnabled(0));
}

class GainPageOutsideManual : public ParamFixture {};

TEST_F(GainPageOutsideManual, TheBandCannotBeChosen) {
  connectDevice({"--sets", "2", "--device-state", "10", "--field", "RemAct__Hw=0x11"}, 1);
  r7ktParam_Hw page(true, false, 1, 0, nullptr);
  int asked = 0;
  QObject::connect(&page, &r7ktParam_Hw::HW_ListMenuSIGN, [&] { ++asked; });
  EXPECT_EQ(page.optionsModel()->label(0), "XT_BAND");
  EXPECT_FALSE(page.optionsModel()->isEditEnabled(0));
  // Neither a touch nor a call of the edit slot asks for the list.
  EXPECT_FALSE(page.layout()->clickCell(0, ModelOptions::ColAction));
  QMetaObject::invokeMethod(&page, "setEditable", Q_ARG(QModelIndex, page.model()->index(0, 3)));
  QMetaObject::invokeMethod(&page, "getIndex", Q_ARG(QModelIndex, page.model()->index(0, 3)));
  EXPECT_EQ(asked, 0);
  // Entering the page redraws it with the state of now.
  page.enterParam();
  EXPECT_FALSE(page.optionsModel()->isEditEnabled(0));
}

}  // namespace

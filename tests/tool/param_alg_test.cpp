// The balancing algorithm page in its three variants, on a stand-in data
// image with a test clock: rows and their use by variant, protocol version,
// direction and device state; the weight-selection angles asked from the
// device (answered at once, late, never, refused), taken as fixed values or
// read from the image; angle entries and what they derive; the default
// action, the hardware-programming toggle, the direction and type lists;
// what leaving does with the angles.
#include <memory>

#include "modeloptions.h"
#include "param_device.h"
#include "param_fake.h"
#include "progitemroles.h"
#include "proglayout.h"
#include "qvxkeyboard.h"
#include "qvxmessagebox.h"
#include "r7ktparamalg.h"
#include "widgetutils.h"

using namespace paramtest;

namespace {


class AlgPage : public FakeFixture {
 protected:
  void SetUp() override {
    FakeFixture::SetUp();
    img->put(61, 0x21);  // a head of type 0x20, connected
    img->status[94] = 5;
  }
  // A page of set 2 (goniometer unless said), or the system page (set -1).
  std::unique_ptr<r7ktParamAlg> make(int set, bool gonio = true, bool connected = true, bool canEdit = true,
                                     bool pending = false) {
    return std::make_unique<r7ktParamAlg>(canEdit, pending, set, gonio, connected, &angles[0], &angles[1], &angles[2],
                                          &angles[3]);
  }
  void setAngles(int a11, int a12, int a21, int a22) {
    angles[0] = a11;
    angles[1] = a12;
    angles[2] = a21;
    angles[3] = a22;
  }
  QList<int> fields() const { return {angles[0], angles[1], angles[2], angles[3]}; }

  int angles[4] = {-1, -1, -1, -1};
};

const ParamAccessRec kSet2 = paramRec(0, 0, 2);

// ---- rows ---------------------------------------------------------------------

TEST_F(AlgPage, TypePageShowsTheSetsTypeAndWritesTheChosenOne) {
  const struct {
    std::int32_t stored;
    std::int32_t head;
    bool canEdit;
    const char* row;
    int shown;
  } cases[] = {
      {0, 0x21, true, "XT_ALG_TYPE=XT_NORMAL", 0},
      {1, 0x21, true, "XT_ALG_TYPE=XT_SLOW", 1},
      {2, 0x21, true, "XT_ALG_TYPE=XT_FAST", 2},
      // A type the device does not define shows (and marks) normal.
      {5, 0x21, true, "XT_ALG_TYPE=XT_NORMAL", 0},
      // Editable only with a head connected, and only with canEdit.
      {1, 0x20, true, "XT_ALG_TYPE=XT_SLOW ro", 1},
      {1, 0x21, false, "XT_ALG_TYPE=XT_SLOW ro", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    img->put(66, kSet2, c.stored);
    img->put(61, c.head);
    auto page = make(2, false, true, c.canEdit);
    EXPECT_EQ(paramRowsOf(*page), QStringList{c.row});
    EXPECT_EQ(page->property("algType").toInt(), c.shown);
  }
  img->put(61, 0x21);
  img->put(66, kSet2, 0);
  auto page = make(2, false);
  int asked = 0;
  QObject::connect(page.get(), &r7ktParamAlg::ALGListMenuSIGN, [&] { ++asked; });
  ASSERT_TRUE(page->layout()->clickCell(0, ModelOptions::ColAction));
  EXPECT_EQ(asked, 1);
  PageSignals sig;
  sig.attach(page.get());
  img->clear();
  page->ALGListMenuChange(paramListRow(2));
  ASSERT_EQ(img->commands().size(), 1);
  EXPECT_EQ(img->commands()[0].code, 34);
  EXPECT_EQ(img->commands()[0].rec.value, 2);
  EXPECT_EQ(img->requestCodes(), QList<int>{20});
  EXPECT_TRUE(page->isEditable());
  EXPECT_EQ(sig.home, QList<bool>{false});
  EXPECT_EQ(paramRowsOf(*page), QStringList{"XT_ALG_TYPE=XT_FAST"});
  // No angles on the type page: nothing asked, nothing touched.
  EXPECT_EQ(fields(), (QList<int>{-1, -1, -1, -1}));
}

TEST_F(AlgPage, GoniometerRowsByVariantProtocolDirectionAndState) {
  const QString a = "XT_WB_WEIGHT_SEL_ANG_";
  const struct {
    const char* what;
    int set;  // -1 the system page
    std::int32_t protocol;
    std::int32_t direction;  // item 65 of set 2, or item 64 for the system page
    std::uint32_t state;
    std::int32_t head;
    bool canEdit;
    QStringList rows;
  } cases[] = {
      {"set page", 2, 5, 2, 12, 0x21, true,
       {"XT_WEIGHTS_WHEEL_GONIOMETER=XT_RPM_CW_GONIO_CCW", a + "1_1=10.0", a + "1_2=190.0", a + "2_1=20.0",
        a + "2_2=200.0", "XT_HWPROG="}},
      {"set page, angles fixed below protocol 5", 2, 4, 2, 12, 0x21, true,
       {"XT_WEIGHTS_WHEEL_GONIOMETER=XT_RPM_CW_GONIO_CCW", a + "1_1=10.0 ro", a + "1_2=190.0 ro", a + "2_1=20.0 ro",
        a + "2_2=200.0 ro", "XT_HWPROG="}},
      {"set page, no hardware direction below protocol 4", 2, 3, 2, 12, 0x21, true,
       {"XT_WEIGHTS_WHEEL_GONIOMETER=XT_RPM_CW_GONIO_CCW", a + "1_1=10.0 ro", a + "1_2=190.0 ro", a + "2_1=20.0 ro",
        a + "2_2=200.0 ro", "XT_HWPROG= ro"}},
      {"set page, protocol 7", 2, 7, 3, 12, 0x21, true,
       {"XT_WEIGHTS_WHEEL_GONIOMETER=XT_RPM_CCW_GONIO_CCW", a + "1_1=10.0", a + "1_2=190.0", a + "2_1=20.0",
        a + "2_2=200.0", "XT_HWPROG="}},
      // Direction 4: the hardware-programming direction (item 64 = 1), read-only.
      {"set page taking the hardware direction", 2, 5, 4, 12, 0x21, true,
       {"XT_WEIGHTS_WHEEL_GONIOMETER=XT_RPM_CCW_GONIO_CW ro", a + "1_1=10.0 ro", a + "1_2=190.0 ro",
        a + "2_1=20.0 ro", a + "2_2=200.0 ro", "XT_HWPROG= on"}},
      // A set page ignores the device state (it has no gate).
      {"set page outside manual mode", 2, 5, 1, 10, 0x21, true,
       {"XT_WEIGHTS_WHEEL_GONIOMETER=XT_RPM_CCW_GONIO_CW", a + "1_1=10.0", a + "1_2=190.0", a + "2_1=20.0",
        a + "2_2=200.0", "XT_HWPROG="}},
      {"set page without canEdit", 2, 5, 1, 12, 0x21, false,
       {"XT_WEIGHTS_WHEEL_GONIOMETER=XT_RPM_CCW_GONIO_CW ro", a + "1_1=10.0 ro", a + "1_2=190.0 ro",
        a + "2_1=20.0 ro", a + "2_2=200.0 ro", "XT_HWPROG= ro"}},
      {"band head connected", 2, 5, 1, 12, 0x11, true,
       {"XT_WEIGHTS_WHEEL_GONIOMETER=XT_RPM_CCW_GONIO_CW ro", a + "1_1=10.0 ro", a + "1_2=190.0 ro",
        a + "2_1=20.0 ro", a + "2_2=200.0 ro", "XT_HWPROG="}},
      // A direction outside 0..3 shows as 0.
      {"direction 7", 2, 5, 7, 12, 0x21, true,
       {"XT_WEIGHTS_WHEEL_GONIOMETER=XT_RPM_CW_GONIO_CW", a + "1_1=10.0", a + "1_2=190.0", a + "2_1=20.0",
        a + "2_2=200.0", "XT_HWPROG="}},
      {"system page", -1, 5, 1, 12, 0x21, true,
       {"XT_WEIGHTS_WHEEL_GONIOMETER=XT_RPM_CCW_GONIO_CW", a + "1_1=10.0", a + "1_2=190.0", a + "2_1=20.0",
        a + "2_2=200.0", "XT_SET_DEFAULT="}},
      {"system page outside manual mode", -1, 5, 1, 10, 0x21, true,
       {"XT_WEIGHTS_WHEEL_GONIOMETER=XT_RPM_CCW_GONIO_CW ro", a + "1_1=10.0 ro", a + "1_2=190.0 ro",
        a + "2_1=20.0 ro", a + "2_2=200.0 ro", "XT_SET_DEFAULT= ro"}},
      {"system page below protocol 5", -1, 4, 1, 12, 0x21, true,
       {"XT_WEIGHTS_WHEEL_GONIOMETER=XT_RPM_CCW_GONIO_CW", a + "1_1=10.0 ro", a + "1_2=190.0 ro",
        a + "2_1=20.0 ro", a + "2_2=200.0 ro", "XT_SET_DEFAULT= ro"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    img->status[94] = c.protocol;
    img->state = c.state;
    img->put(61, c.head);
    img->put(64, c.set < 0 ? c.direction : 1);
    img->put(65, kSet2, c.direction);
    setAngles(10000, 190000, 20000, 200000);
    img->clear();
    auto page = make(c.set, true, true, c.canEdit);
    EXPECT_EQ(paramRowsOf(*page), c.rows);
    EXPECT_EQ(page->inherited(), c.direction == 4);
    // Held angles are shown as they are: nothing is asked.
    EXPECT_TRUE(img->commands().isEmpty());
    // The direction's picture, at the page's size.
    const QString picture =
        page->model()->index(0, ModelOptions::ColSecond).data(ProgItemRoles::PicturePathRole).toString();
    const std::int32_t shown = c.direction == 4 ? 1 : c.direction;
    EXPECT_EQ(picture, r7ktParamAlg::directionPicture(shown));
    EXPECT_EQ(page->property("gonioDir").toInt(), shown >= 0 && shown <= 3 ? shown : 0);
    // The system page alone has the gate: outside manual mode it reloads.
    EXPECT_EQ(img->requestCodes().contains(19), c.set < 0 && c.state != 12);
  }
  EXPECT_EQ(r7ktParamAlg::directionPicture(7), ":/IMAGES/images/modelinfo/rpm03.svg");
  EXPECT_EQ(r7ktParamAlg::directionPicture(1), ":/IMAGES/images/modelinfo/rpm04.svg");
  EXPECT_EQ(r7ktParamAlg::directionPicture(2), ":/IMAGES/images/modelinfo/rpm02.svg");
  EXPECT_EQ(r7ktParamAlg::directionPicture(3), ":/IMAGES/images/modelinfo/rpm01.svg");
}

// ---- the angles loaded when the page is built ---------------------------------

TEST_F(AlgPage, AnglesTheDeviceAnswersAreAskedOneByOne) {
  img->put(65, kSet2, 1);
  int polls = 0;
  // The device answers the first angle at the third look, the others at once.
  img->onRequest21 = [&] {
    if (++polls >= 3) {
      img->put(99, paramRec(0, 0), 11000);
      img->put(101, paramRec(0, 0), 12000);
      img->put(99, paramRec(0, 1), 21000);
      img->put(101, paramRec(0, 1), 22000);
    }
  };
  auto page = make(2);
  EXPECT_EQ(fields(), (QList<int>{11000, 12000, 21000, 22000}));
  const QList<ParamAccessCall> cmd = img->commands();
  ASSERT_EQ(cmd.size(), 4);
  const int codes[4] = {99, 101, 99, 101};
  const int subs[4] = {0, 0, 1, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(cmd[i].code, codes[i]);
    EXPECT_EQ(cmd[i].rec.subIndex, subs[i]);
    EXPECT_EQ(cmd[i].rec.index, 0);
    // The set selector of a connected set page: set + 1.
    EXPECT_EQ(cmd[i].rec.extra2, 3);
  }
  // Two pauses of the poll before the answer.
  EXPECT_EQ(img->now, 20u);
  EXPECT_TRUE(QvxMessageBox::requests().isEmpty());
  EXPECT_EQ(page->rowValue(1), "11.0");
  EXPECT_FALSE(page->anglesHeld());
}

TEST_F(AlgPage, AnAngleAnsweredLateInTheWindowIsTaken) {
  img->put(65, kSet2, 1);
  img->onRequest21 = [&] {
    if (img->now >= 4000) img->put(99, paramRec(0, 0), 45000);
  };
  setAngles(-1, 1000, 2000, 3000);
  auto page = make(2);
  EXPECT_EQ(angles[0], 45000);
  EXPECT_GE(img->now, 4000u);
  EXPECT_LE(img->now, 4999u);
  EXPECT_TRUE(QvxMessageBox::requests().isEmpty());
}

TEST_F(AlgPage, AnAngleNeverAnsweredShowsNoValueAndIsAskedAgainNextTime) {
  img->put(65, kSet2, 1);
  auto page = make(2);
  // Nothing came within the window of about five seconds (test time).
  EXPECT_GE(img->now, 4999u);
  EXPECT_LT(img->now, 5100u);
  EXPECT_EQ(fields(), (QList<int>{-1, -1, -1, -1}));
  // No value, never "0.0".
  for (int row = 1; row <= 4; ++row) EXPECT_EQ(page->rowValue(row), " --- ") << row;
  // One clear message; the other angles are not asked in this build (each
  // would block the program as long again).
  EXPECT_EQ(boxTexts(), QStringList{"ST_WB_WEIGHT_SEL_ANG_NO_ANSWER"});
  EXPECT_EQ(QvxMessageBox::requests().value(0).boxType, int(QvxMessageBox::Warning));
  EXPECT_EQ(commandCodes(), QList<int>{99});
  // The next build asks again.
  img->clear();
  QvxMessageBox::clearRequests();
  page->r7ktParamSetPage();
  EXPECT_EQ(commandCodes(), QList<int>{99});
  EXPECT_EQ(boxTexts(), QStringList{"ST_WB_WEIGHT_SEL_ANG_NO_ANSWER"});
}

// An entry beside an angle the device did not give could be neither sent
// nor checked on OK (the save sends the four together): no angle takes one
// until all four are known. The system page's defaults give all four.
TEST_F(AlgPage, WhileAnAngleIsUnknownNoAngleTakesAnEntry) {
  img->put(64, 1);
  img->put(65, kSet2, 1);
  const struct {
    const char* what;
    int set;
    QList<int> before;  // the fields when the page is made
  } cases[] = {
      {"set page, no angle answered", 2, {-1, -1, -1, -1}},
      {"set page, angle 1_1 not answered", 2, {-1, 190000, 20000, 200000}},
      {"set page, angle 2_2 not answered", 2, {10000, 190000, 20000, -1}},
      {"system page, no angle answered", -1, {-1, -1, -1, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    setAngles(c.before[0], c.before[1], c.before[2], c.before[3]);
    QvxMessageBox::clearRequests();
    auto page = make(c.set);
    EXPECT_EQ(boxTexts(), QStringList{"ST_WB_WEIGHT_SEL_ANG_NO_ANSWER"});
    keyboardAnswers("90");
    QvxKeyboard::clearRequests();
    img->clear();
    for (int row = 1; row <= 4; ++row) {
      EXPECT_FALSE(page->optionsModel()->isEditEnabled(row)) << row;
      EXPECT_FALSE(page->layout()->clickCell(row, ModelOptions::ColAction)) << row;
    }
    EXPECT_TRUE(QvxKeyboard::requests().isEmpty());
    EXPECT_EQ(fields(), c.before);
    EXPECT_FALSE(page->isEditable());
    EXPECT_TRUE(img->calls.isEmpty());
    if (c.set >= 0) continue;
    ASSERT_TRUE(page->layout()->clickCell(5, ModelOptions::ColAction));
    EXPECT_EQ(fields(), (QList<int>{0, 180000, 60000, 180000}));
    EXPECT_TRUE(page->layout()->okcancIsVisible());
    ASSERT_TRUE(page->layout()->clickCell(2, ModelOptions::ColAction));
    EXPECT_EQ(fields(), (QList<int>{0, 90000, 60000, 180000}));
  }
}

TEST_F(AlgPage, AnAskTheServerDidNotTakeIsToldAndNotWaitedFor) {
  img->put(65, kSet2, 1);
  for (const std::uint32_t result : {14u, 20u, 21u}) {
    SCOPED_TRACE(result);
    img->commandResult[99] = result;
    img->clear();
    img->now = 0;
    QvxMessageBox::clearRequests();
    auto page = make(2);
    EXPECT_EQ(fields(), (QList<int>{-1, -1, -1, -1}));
    EXPECT_FALSE(img->requestCodes().contains(21));
    EXPECT_EQ(img->now, 0u);
    ASSERT_EQ(QvxMessageBox::requests().size(), 1);
    EXPECT_EQ(QvxMessageBox::requests()[0].text, "ST_COMMUNICATION_ERROR");
    EXPECT_EQ(QvxMessageBox::requests()[0].code, QString::number(result));
  }
}

TEST_F(AlgPage, AnglesWithoutTheDeviceFeaturesOrWithoutTheDevice) {
  img->put(65, kSet2, 1);
  img->put(100, paramRec(0, 0, 0, 2), 31000);
  img->put(102, paramRec(0, 0, 0, 2), 32000);
  img->put(100, paramRec(0, 1, 0, 2), 33000);
  img->put(102, paramRec(0, 1, 0, 2), 34000);
  const struct {
    const char* what;
    std::int32_t protocol;
    bool connected;
    QList<int> fields;
  } cases[] = {
      // Connected, protocol 4 or less: the fixed angles.
      {"protocol 4", 4, true, {60000, 300000, 60000, 240000}},
      {"protocol 3", 3, true, {60000, 300000, 60000, 240000}},
      // Not connected: the set's stored angles (set selector = the set).
      {"offline", 5, false, {31000, 32000, 33000, 34000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    img->status[94] = c.protocol;
    setAngles(-1, -1, -1, -1);
    img->clear();
    auto page = make(2, true, c.connected);
    EXPECT_EQ(fields(), c.fields);
    EXPECT_TRUE(img->commands().isEmpty());
    EXPECT_FALSE(img->requestCodes().contains(21));
    if (!c.connected) {
      for (const ParamAccessCall& call : img->of(ParamAccessCall::DataGet))
        if (call.code == 100 || call.code == 102) {
          EXPECT_EQ(call.rec.extra2, 2);
        }
    }
  }
}

TEST_F(AlgPage, TheHardwareAnglesAreAskedWithSetSelectorMinusOne) {
  img->onRequest21 = [&] {
    for (int idx : {0, 1}) {
      img->put(99, paramRec(0, idx), 1000 + idx);
      img->put(101, paramRec(0, idx), 2000 + idx);
    }
  };
  // The system page, and a set page that takes the hardware direction.
  img->put(65, kSet2, 4);
  for (const int set : {-1, 2}) {
    SCOPED_TRACE(set);
    setAngles(-1, -1, -1, -1);
    img->clear();
    auto page = make(set);
    ASSERT_EQ(img->commands().size(), 4);
    for (const ParamAccessCall& c : img->commands()) EXPECT_EQ(c.rec.extra2, -1);
    EXPECT_EQ(fields(), (QList<int>{1000, 2000, 1001, 2001}));
  }
  // Offline, the hardware angles are the reference ones (items 100/102 with -1).
  setAngles(-1, -1, -1, -1);
  img->put(99, paramRec(0, 0), 5000);
  auto offline = make(-1, true, false);
  EXPECT_EQ(angles[0], 5000);
}

// ---- edits ------------------------------------------------------------------------

TEST_F(AlgPage, AngleEntriesOnASetPageDeriveTheSecondPair) {
  const struct {
    int row;  // 1 angle 1_1 .. 4 angle 2_2
    const char* input;
    QList<int> after;
  } cases[] = {
      {2, "270", {10000, 270000, 90000, 270000}},
      {2, "100", {10000, 100000, 280000, 100000}},
      {1, "5", {5000, 190000, 10000, 190000}},
      {2, "359.9", {10000, 359900, 179900, 359900}},
      {3, "30", {10000, 190000, 30000, 200000}},
      {4, "30", {10000, 190000, 20000, 30000}},
      {4, "0", {10000, 190000, 20000, 0}},
  };
  img->put(65, kSet2, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "row " << c.row << " " << c.input);
    setAngles(10000, 190000, 20000, 200000);
    auto page = make(2);
    PageSignals sig;
    sig.attach(page.get());
    keyboardAnswers(c.input);
    img->clear();
    ASSERT_TRUE(page->layout()->clickCell(c.row, ModelOptions::ColAction));
    EXPECT_EQ(fields(), c.after);
    // The angles are the controller's: the page writes nothing.
    EXPECT_TRUE(img->commands().isEmpty());
    EXPECT_EQ(img->requestCodes(), QList<int>{20});
    EXPECT_TRUE(page->isEditable());
    EXPECT_TRUE(page->anglesHeld());
    EXPECT_EQ(sig.home, QList<bool>{false});
    EXPECT_TRUE(sig.back.isEmpty());
    EXPECT_FALSE(page->layout()->okcancIsVisible());
  }
}

TEST_F(AlgPage, AngleEntriesThatChangeNothing) {
  img->put(65, kSet2, 1);
  const struct {
    const char* input;
    const char* box;
  } cases[] = {
      {"360", "ST_OUT_OF_RANGE\n(0.0 \u00F7 359.9)"},
      {"-1", "ST_OUT_OF_RANGE\n(0.0 \u00F7 359.9)"},
      // Not a number: it would read as 0, an angle in range.
      {"north", "ST_OUT_OF_RANGE\n(0.0 \u00F7 359.9)"},
      // The angle it has already.
      {"190", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    setAngles(10000, 190000, 20000, 200000);
    auto page = make(2);
    keyboardAnswers(c.input);
    QvxMessageBox::clearRequests();
    img->clear();
    ASSERT_TRUE(page->layout()->clickCell(2, ModelOptions::ColAction));
    EXPECT_EQ(fields(), (QList<int>{10000, 190000, 20000, 200000}));
    EXPECT_TRUE(img->calls.isEmpty());
    EXPECT_FALSE(page->isEditable());
    EXPECT_EQ(boxTexts(), *c.box ? QStringList{c.box} : QStringList{});
  }
}

TEST_F(AlgPage, OnTheSystemPageAnAngleEntryDerivesNothingAndOpensTheBar) {
  img->put(64, 1);
  setAngles(10000, 190000, 20000, 200000);
  auto page = make(-1);
  PageSignals sig;
  sig.attach(page.get());
  keyboardAnswers("270");
  ASSERT_TRUE(page->layout()->clickCell(2, ModelOptions::ColAction));
  EXPECT_EQ(fields(), (QList<int>{10000, 270000, 20000, 200000}));
  EXPECT_EQ(sig.home, QList<bool>{false});
  EXPECT_EQ(sig.back, QList<bool>{false});
  EXPECT_TRUE(page->layout()->okcancIsVisible());
  EXPECT_TRUE(page->isEditable());
}

TEST_F(AlgPage, DefaultAnglesOfTheSystemPage) {
  img->put(64, 1);
  setAngles(10000, 190000, 20000, 200000);
  auto page = make(-1);
  PageSignals sig;
  sig.attach(page.get());
  img->clear();
  ASSERT_TRUE(page->layout()->clickCell(5, ModelOptions::ColAction));
  EXPECT_EQ(fields(), (QList<int>{0, 180000, 60000, 180000}));
  EXPECT_EQ(page->rowValue(1), "0.0");
  EXPECT_TRUE(img->commands().isEmpty());
  EXPECT_EQ(sig.back, QList<bool>{false});
  EXPECT_TRUE(page->layout()->okcancIsVisible());

  // Not offered below protocol 5, nor outside manual mode: the angles would
  // change on screen where they can never be saved.
  for (const auto& cond : {std::make_pair(4, 12u), std::make_pair(5, 10u)}) {
    img->status[94] = cond.first;
    img->state = cond.second;
    setAngles(10000, 190000, 20000, 200000);
    auto other = make(-1);
    EXPECT_FALSE(other->layout()->clickCell(5, ModelOptions::ColAction));
    EXPECT_EQ(fields(), (QList<int>{10000, 190000, 20000, 200000}));
  }
  // A device that left manual mode after the rows were drawn.
  img->status[94] = 5;
  img->state = 12;
  auto drawn = make(-1);
  img->state = 10;
  drawn->layout()->clickCell(5, ModelOptions::ColAction);
  EXPECT_EQ(fields(), (QList<int>{10000, 190000, 20000, 200000}));
}

TEST_F(AlgPage, TheHardwareDirectionToggleOfASetPage) {
  img->put(64, 3);
  img->put(65, kSet2, 2);
  img->onRequest21 = [&] {
    for (int idx : {0, 1}) {
      img->put(99, paramRec(0, idx), 7000);
      img->put(101, paramRec(0, idx), 8000);
    }
  };
  setAngles(10000, 190000, 20000, 200000);
  auto page = make(2);
  ASSERT_EQ(page->rowCount(), 6);
  PageSignals sig;
  sig.attach(page.get());

  // On: the set takes the hardware direction (4); its angles are asked anew.
  img->clear();
  ASSERT_TRUE(page->layout()->clickCell(5, ModelOptions::ColAction));
  QList<ParamAccessCall> cmd = img->commands();
  ASSERT_EQ(cmd.size(), 5);
  EXPECT_EQ(cmd[0].code, 33);
  EXPECT_EQ(cmd[0].rec.value, 4);
  EXPECT_EQ(cmd[1].code, 99);
  EXPECT_EQ(cmd[1].rec.extra2, -1);
  EXPECT_EQ(fields(), (QList<int>{7000, 8000, 7000, 8000}));
  EXPECT_TRUE(page->anglesHeld());
  EXPECT_TRUE(page->inherited());
  EXPECT_TRUE(page->optionsModel()->isChecked(5));
  EXPECT_EQ(page->rowValue(0), "XT_RPM_CCW_GONIO_CCW");
  EXPECT_EQ(sig.home, QList<bool>{false});

  // Off: the set takes a copy of the hardware direction (item 64 = 3).
  img->clear();
  ASSERT_TRUE(page->layout()->clickCell(5, ModelOptions::ColAction));
  cmd = img->commands();
  ASSERT_GE(cmd.size(), 1);
  EXPECT_EQ(cmd[0].code, 33);
  EXPECT_EQ(cmd[0].rec.value, 3);
  EXPECT_FALSE(page->optionsModel()->isChecked(5));
  EXPECT_EQ(img->client(65, kSet2), 3);

  // Protocol 4: the direction only, the angles stay.
  img->status[94] = 4;
  img->put(65, kSet2, 2);
  setAngles(10000, 190000, 20000, 200000);
  auto v4 = make(2);
  img->clear();
  ASSERT_TRUE(v4->layout()->clickCell(5, ModelOptions::ColAction));
  EXPECT_EQ(commandCodes(), QList<int>{33});
  EXPECT_EQ(fields(), (QList<int>{10000, 190000, 20000, 200000}));

  // Protocol 3: the row cannot be used.
  img->status[94] = 3;
  auto v3 = make(2);
  img->clear();
  EXPECT_FALSE(v3->layout()->clickCell(5, ModelOptions::ColAction));
  EXPECT_TRUE(img->commands().isEmpty());
}

TEST_F(AlgPage, AToggleTheServerDidNotTakeKeepsTheAngles) {
  img->put(65, kSet2, 2);
  img->commandResult[33] = 20;
  setAngles(10000, 190000, 20000, 200000);
  auto page = make(2);
  ASSERT_TRUE(page->layout()->clickCell(5, ModelOptions::ColAction));
  EXPECT_EQ(fields(), (QList<int>{10000, 190000, 20000, 200000}));
  EXPECT_FALSE(page->isEditable());
  EXPECT_EQ(boxTexts(), QStringList{"ST_COMMUNICATION_ERROR"});
  // The check mark shows the client copy again.
  EXPECT_FALSE(page->optionsModel()->isChecked(5));
}

TEST_F(AlgPage, DirectionListRowsAreWrittenToTheSetOrTheHardware) {
  img->put(65, kSet2, 1);
  img->put(64, 1);
  setAngles(10000, 190000, 20000, 200000);
  const struct {
    int set;
    int row;
    int code;
    std::int32_t value;
  } cases[] = {{2, 0, 33, 0}, {2, 3, 33, 3}, {2, 6, 33, 4}, {-1, 2, 32, 2}, {-1, 5, 32, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "set " << c.set << " row " << c.row);
    auto page = make(c.set);
    int asked = 0;
    QObject::connect(page.get(), &r7ktParamAlg::ALGGonioListMenuSIGN, [&] { ++asked; });
    ASSERT_TRUE(page->layout()->clickCell(0, ModelOptions::ColAction));
    EXPECT_EQ(asked, 1);
    img->clear();
    page->ALGGonioListMenuChange(paramListRow(c.row));
    ASSERT_EQ(img->commands().size(), 1);
    EXPECT_EQ(img->commands()[0].code, c.code);
    EXPECT_EQ(img->commands()[0].rec.value, c.value);
    EXPECT_TRUE(page->isEditable());
    // The bar is not touched here (the controller shows it when the list goes).
    EXPECT_FALSE(page->layout()->okcancIsVisible());
  }
  // The hardware direction outside manual mode: nothing is written.
  auto page = make(-1);
  img->state = 10;
  img->clear();
  page->ALGGonioListMenuChange(paramListRow(2));
  EXPECT_TRUE(img->commands().isEmpty());
}

// ---- leaving ------------------------------------------------------------------------

TEST_F(AlgPage, LeavingKeepsTheAnglesOnlyWhileTheyAreHeldEdits) {
  img->put(65, kSet2, 1);
  img->put(100, paramRec(0, 0, 0, 2), 1000);
  const struct {
    const char* what;
    bool heldBefore;  // the fields held edits when the page was made
    bool edit;        // an angle is entered on the page
    bool pending;     // changes pending when it is left
    bool kept;
  } cases[] = {
      {"held, pending", true, false, true, true},
      {"held, saved meanwhile", true, false, false, false},
      {"loaded, pending elsewhere", false, false, true, false},
      {"entered here", false, true, true, true},
      {"entered here, then saved", false, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.heldBefore)
      setAngles(10000, 190000, 20000, 200000);
    else
      setAngles(-1, -1, -1, -1);
    // Offline: loaded angles come from the image.
    auto page = make(2, true, false, true, c.pending);
    EXPECT_EQ(page->anglesHeld(), c.heldBefore);
    if (c.edit) {
      keyboardAnswers("33");
      ASSERT_TRUE(page->layout()->clickCell(4, ModelOptions::ColAction));
    }
    page->setEditableFlag(c.pending);
    PageSignals sig;
    sig.attach(page.get());
    page->leaveParam();
    EXPECT_EQ(angles[0] != -1, c.kept);
    EXPECT_EQ(angles[3] != -1, c.kept);
    EXPECT_TRUE(sig.back.isEmpty());
  }
}

TEST_F(AlgPage, EnteringASetPageFreesBackAndTheSystemPageRebuilds) {
  img->put(65, kSet2, 1);
  setAngles(10000, 190000, 20000, 200000);
  auto set = make(2, true, true, true, true);
  PageSignals sig;
  sig.attach(set.get());
  img->clear();
  set->enterParam();
  EXPECT_EQ(sig.back, QList<bool>{true});
  EXPECT_TRUE(img->of(ParamAccessCall::DataGet).isEmpty());
  set->leaveParam();

  auto system = make(-1);
  PageSignals sys;
  sys.attach(system.get());
  img->clear();
  system->enterParam();
  EXPECT_TRUE(sys.back.isEmpty());
  EXPECT_FALSE(img->of(ParamAccessCall::DataGet).isEmpty());
  system->leaveParam();
  EXPECT_FALSE(system->isWatching());
}

}  // namespace

// The algorithm parameter page on a stand-in data image: its rows by user
// level and device state, what an entry writes (parameter number and
// algorithm set), the limits of each row, touches that follow the canEdit
// of the last fill, and the keyboard closed when the page is left.
#include <QTimer>
#include <memory>

#include "menutest.h"
#include "modeloptions.h"
#include "param_device.h"
#include "param_fake.h"
#include "progitemroles.h"
#include "proglayout.h"
#include "qvxkeyboard.h"
#include "qvxmessagebox.h"
#include "r7ktparamalghw.h"
#include "r7zzuserlevel.h"
#include "widgetutils.h"

using namespace paramtest;

namespace {


class AlgParamTest : public FakeFixture {
 protected:
  void SetUp() override {
    FakeFixture::SetUp();
    // Set 1 (slow): LF 0.500, D 1.250, A 3, K1 0.800, K2 1.200.
    const std::int32_t values[5] = {500, 1250, 3, 800, 1200};
    for (int n = 0; n < 5; ++n) img->put(67, paramRec(1, n), values[n]);
    img->put(67, paramRec(0, 1), 2000);
    img->put(63, paramRec(0, 3), 5);
  }
  void TearDown() override {
    FakeFixture::TearDown();
    userLevelReset();
  }
};

TEST_F(AlgParamTest, RowsByUserLevelAndDeviceState) {
  const QString d = "XT_ALGO_D=1.250", lf = "XT_ALGO_LF=0.500", a = "A=3", k1 = "K1=0.800", k2 = "K2=1.200";
  const struct {
    int level;
    std::uint32_t state;
    QStringList rows;
  } cases[] = {
      {0, 12, {d + " ro"}},
      {1, 12, {d + " ro", lf + " ro"}},
      {2, 12, {d, lf, a, k1, k2}},
      // PROD USER sees D alone, as the device's makers want it, and may edit it.
      {3, 12, {d}},
      {2, 10, {d + " ro", lf + " ro", a + " ro", k1 + " ro", k2 + " ro"}},
      {3, 10, {d + " ro"}},
  };
  r7ktParamAlgParam page(false);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "level " << c.level << " state " << c.state);
    menutest::loginLevel(c.level);
    img->state = c.state;
    page.r7ktParamSetPage(c.level > 1, 1);
    EXPECT_EQ(paramRowsOf(page), c.rows);
    EXPECT_EQ(page.algorithmSet(), 1);
  }
}

TEST_F(AlgParamTest, AnEntryWritesItsParameterOfTheChosenSet) {
  menutest::loginLevel(2);
  r7ktParamAlgParam page(false);
  page.r7ktParamSetPage(true, 1);
  PageSignals sig;
  sig.attach(&page);
  const struct {
    int row;
    const char* input;
    const char* title;
    int param;
    std::int32_t value;
    const char* shown;
  } cases[] = {
      // Row 0 is D (parameter 1), row 1 LF (parameter 0).
      {0, "1.5", "ST_ALGO_D", 1, 1500, "1.500"},
      {1, "2", "ST_ALGO_LF", 0, 2000, "2.000"},
      {2, "7", "A", 2, 7, "7"},
      {3, "1.1", "K1", 3, 1100, "1.100"},
      {4, "0.5", "K2", 4, 500, "0.500"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    keyboardAnswers(c.input);
    QvxKeyboard::clearRequests();
    img->clear();
    ASSERT_TRUE(page.layout()->clickCell(c.row, ModelOptions::ColAction));
    ASSERT_EQ(QvxKeyboard::requests().size(), 1);
    EXPECT_EQ(QvxKeyboard::requests()[0].title, c.title);
    ASSERT_EQ(img->commands().size(), 1);
    EXPECT_EQ(img->commands()[0].code, 35);
    EXPECT_EQ(img->commands()[0].rec.index, 1);
    EXPECT_EQ(img->commands()[0].rec.subIndex, c.param);
    EXPECT_EQ(img->commands()[0].rec.value, c.value);
    EXPECT_EQ(img->requestCodes(), QList<int>{20});
    EXPECT_EQ(page.rowValue(c.row), c.shown);
    EXPECT_EQ(img->client(67, paramRec(1, c.param)), c.value);
  }
  EXPECT_TRUE(page.isEditable());
  EXPECT_EQ(sig.home.value(0), false);
  // Set 0 is untouched.
  EXPECT_EQ(img->client(67, paramRec(0, 1)), 2000);
}

TEST_F(AlgParamTest, LimitsOfEachRow) {
  menutest::loginLevel(2);
  r7ktParamAlgParam page(false);
  page.r7ktParamSetPage(true, 1);
  const struct {
    int row;
    const char* input;
    bool taken;
    const char* box;
  } cases[] = {
      {0, "0.010", true, ""},   {0, "9.999", true, ""},
      {0, "0.009", false, "ST_OUT_OF_RANGE\n(0.010 \u00F7 9.999)"},
      {0, "10", false, "ST_OUT_OF_RANGE\n(0.010 \u00F7 9.999)"},
      {1, "0.01", true, ""},    {1, "10.000", false, "ST_OUT_OF_RANGE\n(0.010 \u00F7 9.999)"},
      {2, "1", true, ""},       {2, "10", true, ""},
      {2, "0", false, "ST_OUT_OF_RANGE\n(1 \u00F7 10)"},
      {2, "11", false, "ST_OUT_OF_RANGE\n(1 \u00F7 10)"},
      {3, "0.500", true, ""},   {3, "2.000", true, ""},
      {3, "0.499", false, "ST_OUT_OF_RANGE\n(0.500 \u00F7 2.000)"},
      {4, "2.001", false, "ST_OUT_OF_RANGE\n(0.500 \u00F7 2.000)"},
      // Not a number is refused, not written as 0.
      {2, "x", false, "ST_OUT_OF_RANGE\n(1 \u00F7 10)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "row " << c.row << " " << c.input);
    // Each entry against a fresh value, so that the entry always changes it.
    img->put(67, paramRec(1, r7ktParamAlgParam::ParamA), 5);
    for (int n : {0, 1, 3, 4}) img->put(67, paramRec(1, n), 1000);
    page.r7ktParamSetPage(true, 1);
    keyboardAnswers(c.input);
    QvxMessageBox::clearRequests();
    img->clear();
    ASSERT_TRUE(page.layout()->clickCell(c.row, ModelOptions::ColAction));
    EXPECT_EQ(img->commands().size(), c.taken ? 1 : 0);
    ASSERT_EQ(QvxMessageBox::requests().size(), *c.box ? 1 : 0);
    if (*c.box) {
      EXPECT_EQ(QvxMessageBox::requests()[0].text, c.box);
    }
  }
}

TEST_F(AlgParamTest, TouchesFollowTheLastFill) {
  menutest::loginLevel(2);
  keyboardAnswers("1.25");  // D as it is: nothing written
  r7ktParamAlgParam page(false);
  // Built at start-up without touches.
  EXPECT_FALSE(page.layout()->clickCell(0, ModelOptions::ColAction) && !QvxKeyboard::requests().isEmpty());
  EXPECT_TRUE(QvxKeyboard::requests().isEmpty());
  // Filled twice for editing: one touch opens one keyboard.
  page.r7ktParamSetPage(true, 1);
  page.r7ktParamSetPage(true, 1);
  ASSERT_TRUE(page.layout()->clickCell(0, ModelOptions::ColAction));
  EXPECT_EQ(QvxKeyboard::requests().size(), 1);
  // Filled read-only (an OEM USER's fill): touches do not reach it.
  QvxKeyboard::clearRequests();
  page.r7ktParamSetPage(false, 1);
  page.layout()->clickCell(0, ModelOptions::ColAction);
  EXPECT_TRUE(QvxKeyboard::requests().isEmpty());
  // The label column never edits.
  page.r7ktParamSetPage(true, 1);
  page.layout()->clickCell(0, ModelOptions::ColLabel);
  EXPECT_TRUE(QvxKeyboard::requests().isEmpty());
}

TEST_F(AlgParamTest, TheUnitIconOfDFollowsTheUnbalanceUnit) {
  menutest::loginLevel(2);
  r7ktParamAlgParam page(false);
  for (const std::int32_t unit : {4, 5, 0}) {
    img->put(63, paramRec(0, 3), unit);
    page.r7ktParamSetPage(true, 1);
    const QString icon =
        page.model()->index(0, ModelOptions::ColSecond).data(ProgItemRoles::PicturePathRole).toString();
    EXPECT_EQ(icon, unit == 4 ? WidgetUtils::getUnitIconPath(4, 3, 0) : WidgetUtils::getUnitIconPath(2, 6, 0)) << unit;
  }
}

TEST_F(AlgParamTest, LeavingClosesAnOpenKeyboard) {
  menutest::loginLevel(2);
  QvxKeyboard::setResponder({});
  r7ktParamAlgParam page(false);
  page.r7ktParamSetPage(true, 1);
  page.enterParam();
  bool sawKeyboard = false;
  QTimer::singleShot(0, [&] {
    sawKeyboard = page.keyboard() != nullptr;
    page.leaveParam();
  });
  img->clear();
  ASSERT_TRUE(page.layout()->clickCell(0, ModelOptions::ColAction));
  EXPECT_TRUE(sawKeyboard);
  EXPECT_EQ(page.keyboard(), nullptr);
  EXPECT_TRUE(img->commands().isEmpty());
  EXPECT_FALSE(page.isWatching());
}

}  // namespace

// User list: choosing a level with its access code on the numeric keypad.
#include <QRegExpValidator>

#include "gumainstack.h"
#include "gumodellistlista.h"
#include "guplainpagescontainer.h"
#include "gustatusbar.h"
#include "menutest.h"
#include "r7zzuserlevel.h"

using namespace menutest;

namespace {

class UserMenu : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    writeProdConfig();
    d->Users();  // fills the list (PROD USER with the production library)
    ASSERT_EQ(shown(), d->userList);
    ASSERT_EQ(d->userList->rowCount(), 4);
  }
  // A touch on a row's text: the list moves its mark, then the slot runs.
  void choose(int row) { ASSERT_TRUE(touch(d->userList, row, Modellist::ColText)); }
  QString bottom() const { return container()->statusBar()->bottomLabel(); }
};

TEST_F(UserMenu, CodeEntryLogsInOrRestoresTheMark) {
  struct Case {
    const char* what;
    int from;  // level before
    int row;
    const char* code;
    bool confirmed;
    int level;  // level after
    bool asked;
  } cases[] = {
      {"OEM code", 0, 1, kOemCode, true, 1, true},
      {"SERVICE code", 0, 2, kServiceCode, true, 2, true},
      {"PROD password", 0, 3, kProdPassword, true, 3, true},
      {"SERVICE from OEM", 1, 2, kServiceCode, true, 2, true},
      {"wrong code", 1, 2, "1234", true, 1, true},
      {"OEM code for SERVICE", 0, 2, kOemCode, true, 0, true},
      {"right code, cancelled", 0, 1, kOemCode, false, 0, true},
      {"END USER needs no code", 2, 0, "", false, 0, false},
      {"current level", 1, 1, kOemCode, true, 1, false},
  };
  static const char* const names[] = {"END USER", "OEM USER", "SERVICE USER", "PROD USER"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    loginAs(*d, c.from);
    container()->statusBar()->updateBottomLabel(names[c.from]);
    d->userList->selectRadio(c.from);
    QvxKeyboard::clearRequests();
    keyboardAnswers(QLatin1String(c.code), c.confirmed);
    loginPauses.clear();

    choose(c.row);

    // Only a code that was tried and refused costs a pause: a cancelled
    // entry is never tried.
    const bool refusedCode = c.asked && c.confirmed && c.level == c.from;
    EXPECT_EQ(loginPauses.size(), refusedCode ? 1 : 0);
    const auto asked = QvxKeyboard::requests();
    ASSERT_EQ(asked.size(), c.asked ? 1 : 0);
    if (c.asked) {
      EXPECT_EQ(asked[0].kind, QvxKeyboard::KindNumeric);
      EXPECT_EQ(asked[0].title, "ST_PASSWORD");
      EXPECT_EQ(asked[0].initialText, "");
      EXPECT_EQ(asked[0].echoMode, QLineEdit::Password);
    }
    EXPECT_EQ(userLevelGet(), c.level);
    EXPECT_EQ(d->userLevelName, names[c.level]);
    EXPECT_EQ(bottom(), names[c.level]);
    EXPECT_EQ(d->userList->selected(), c.level);
  }
}

// The code is 4 to 32 digits; anything else cannot be confirmed.
TEST_F(UserMenu, CodeKeyboardTakesFourToThirtyTwoDigits) {
  const struct {
    QString code;
    bool accepted;
  } cases[] = {
      {"709", false},        {"70924", true},           {"7092a", false},          {"", false},
      {" 70924", false},     {QString(32, '7'), true},  {QString(33, '7'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code.toStdString());
    loginAs(*d, 0);
    QvxKeyboard::clearRequests();
    // Confirms the text; the keyboard turns a text its validator refuses into a cancel.
    keyboardAnswers(c.code, true);
    choose(1);
    ASSERT_EQ(QvxKeyboard::requests().size(), 1);
    // The validator itself lives only while the keyboard runs: its pattern tells.
    const QRegExpValidator v(QRegExp(QvxKeyboard::requests()[0].validatorPattern));
    QString text = c.code;
    int pos = 0;
    EXPECT_EQ(v.validate(text, pos) == QValidator::Acceptable, c.accepted);
    EXPECT_EQ(userLevelGet(), c.code == kOemCode ? 1 : 0);
  }
}

TEST_F(UserMenu, ClicksOutsideTheTextColumnDoNothing) {
  keyboardAnswers(kOemCode, true);
  for (int column : {Modellist::ColRadio, Modellist::ColIcon}) {
    d->userListMenu(d->userList->model()->index(1, column));
    EXPECT_TRUE(QvxKeyboard::requests().isEmpty());
    EXPECT_EQ(userLevelGet(), 0);
  }
}

TEST_F(UserMenu, RefusedCodesDoNotLockTheUserOut) {
  loginAs(*d, 1);
  d->userList->selectRadio(1);
  keyboardAnswers("0000", true);
  choose(2);
  choose(2);
  EXPECT_EQ(userLevelGet(), 1);
  EXPECT_EQ(d->userList->selected(), 1);
  keyboardAnswers(kServiceCode, true);
  choose(2);
  EXPECT_EQ(userLevelGet(), 2);
  EXPECT_EQ(d->userList->selected(), 2);
}

}  // namespace

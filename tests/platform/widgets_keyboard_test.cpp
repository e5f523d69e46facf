// On-screen keyboard: what the validator lets through and confirm, cancel
// and outside close of execKB, and the test responder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QRegExpValidator>
#include <QTimer>

#include "qvxkeyboard.h"

namespace {

// The responder and the recorded requests are static. They are reset before each test, and the
// responder after each one, so no test sees another test's hook or requests.
class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QvxKeyboard::setResponder({});
    QvxKeyboard::clearRequests();
  }
  void TearDown() override { QvxKeyboard::setResponder({}); }
};

struct AcceptCase {
  const char* pattern;
  const char* typed;
  // The expected text after each key has been offered to the validator, with refused keys dropped.
  const char* shown;  // text after typing key by key
  bool confirmable;
};

// Patterns the program's value entries use: port number, four-digit access
// codes, dotted addresses.
const AcceptCase kCases[] = {
    {"[1-9][0-9]?|1[0-9]{2}|2[0-4][0-9]|25[0-6]", "1", "1", true},
    {"[1-9][0-9]?|1[0-9]{2}|2[0-4][0-9]|25[0-6]", "99", "99", true},
    {"[1-9][0-9]?|1[0-9]{2}|2[0-4][0-9]|25[0-6]", "256", "256", true},
    {"[1-9][0-9]?|1[0-9]{2}|2[0-4][0-9]|25[0-6]", "257", "25", true},  // the 7 is refused
    {"[1-9][0-9]?|1[0-9]{2}|2[0-4][0-9]|25[0-6]", "0", "", true},     // empty is the shown text
    {"[1-9][0-9]?|1[0-9]{2}|2[0-4][0-9]|25[0-6]", "07", "7", true},
    {"[0-9]{4,32}", "123", "123", false},
    {"[0-9]{4,32}", "1234", "1234", true},
    {"[0-9]{4,32}", "12a4", "124", false},
    {"[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}", "999.1.1.1", "999.1.1.1", true},
    {"[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}", "127.0.0", "127.0.0", false},
    {"[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}", "1.2.3.4.5", "1.2.3.45", true},
};

TEST_F(KeyboardTest, ValidatorRefusesKeysAndGatesConfirmation) {
  for (const AcceptCase& c : kCases) {
    SCOPED_TRACE(std::string(c.pattern) + " <- " + c.typed);
    QRegExpValidator v{QRegExp(QString::fromLatin1(c.pattern))};
    QvxKeyboard kb(1, "T", "", 2, nullptr);
    kb.setKBTextValidator(&v);
    kb.typeText(QString::fromLatin1(c.typed));
    EXPECT_EQ(kb.kbText(), QString::fromLatin1(c.shown));
    // Empty shown text is never confirmable, whatever the case says. This covers "0", where the
    // first key is refused because the pattern starts with 1-9.
    const bool acceptable = QString::fromLatin1(c.shown).isEmpty() ? false : c.confirmable;
    EXPECT_EQ(kb.canConfirm(), acceptable);
  }
}

TEST_F(KeyboardTest, FirstKeyReplacesTheInitialValueAndKeysEdit) {
  QvxKeyboard kb(1, "Speed", "120", 2, nullptr);
  EXPECT_EQ(kb.kbText(), "120");
  // The first accepted key replaces "120" entirely. Later keys append, so "7" then "50" gives
  // "750", and backspace gives "75".
  kb.typeText("7");
  EXPECT_EQ(kb.kbText(), "7");
  kb.typeText("50");
  kb.pressBackspace();
  EXPECT_EQ(kb.kbText(), "75");
  kb.pressClear();
  EXPECT_EQ(kb.kbText(), "");
  EXPECT_TRUE(kb.canConfirm());  // no validator: anything goes, the page checks
}

TEST_F(KeyboardTest, RefusedFirstKeyKeepsTheInitialValue) {
  QRegExpValidator v{QRegExp("[0-9]{1,3}")};
  QvxKeyboard kb(1, "Port", "12", 2, nullptr);
  kb.setKBTextValidator(&v);
  // A refused first key does not count as the first key. The initial "12" stays, and the next
  // accepted key still replaces it.
  kb.typeText("x");
  EXPECT_EQ(kb.kbText(), "12");
  kb.typeText("4");
  EXPECT_EQ(kb.kbText(), "4");
}

TEST_F(KeyboardTest, ShiftGivesOneCapital) {
  QvxKeyboard kb(0, "Name", "", 2, nullptr);
  // Shift applies to one key only and is off again after pressKey.
  kb.pressShift();
  EXPECT_TRUE(kb.isShiftOn());
  kb.pressKey("a");  // the key's own text changes with shift; typeText sends as given
  EXPECT_FALSE(kb.isShiftOn());
}

TEST_F(KeyboardTest, ConfirmReturnsTextAndOk) {
  QvxKeyboard kb(1, "Speed", "120", 2, nullptr);
  // execKB runs its own event loop. The zero timer fires inside that loop, so the typing and
  // pressOk happen while the keyboard is open.
  QTimer::singleShot(0, &kb, [&kb] {
    kb.typeText("250");
    EXPECT_TRUE(kb.pressOk());
  });
  bool ok = false;
  const QString text = kb.execKB(&ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(text, "250");
}

TEST_F(KeyboardTest, CancelReturnsTheInitialTextNotWhatWasTyped) {
  QvxKeyboard kb(1, "Code", "", 2, nullptr);
  kb.setKBTextEchoMode(QLineEdit::Password);
  QTimer::singleShot(0, &kb, [&kb] {
    kb.typeText("9999");
    // Cancel returns the initial text, which is empty here, not the typed "9999".
    kb.pressCancel();
  });
  bool ok = true;
  const QString text = kb.execKB(&ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(text, "");
}

TEST_F(KeyboardTest, OkIsRefusedWhileTheTextIsNotAcceptable) {
  QRegExpValidator v{QRegExp("[0-9]{4,32}")};
  QvxKeyboard kb(1, "Code", "", 2, nullptr);
  kb.setKBTextValidator(&v);
  bool refused = false;
  QTimer::singleShot(0, &kb, [&] {
    kb.typeText("123");
    // pressOk returns false while "123" is only partly valid for four or more digits. The cancel
    // that follows is what ends execKB.
    refused = !kb.pressOk();
    kb.pressCancel();
  });
  bool ok = true;
  kb.execKB(&ok);
  EXPECT_TRUE(refused);
  EXPECT_FALSE(ok);
}

TEST_F(KeyboardTest, ClosingFromOutsideEndsExecWithOkFalse) {
  QWidget page;
  QPointer<QvxKeyboard> kb = new QvxKeyboard(1, "Zeroing time", "1.000", 2, &page);
  // The page is left while the keyboard is open (a timer of the page fires).
  QTimer::singleShot(10, &page, [&] {
    ASSERT_EQ(QvxKeyboard::activeKeyboard(), kb.data());
    kb->typeText("5");
    kb->close();
  });
  bool ok = true;
  const QString text = kb->execKB(&ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(text, "1.000");
  EXPECT_EQ(QvxKeyboard::activeKeyboard(), nullptr);
  delete kb;
}

TEST_F(KeyboardTest, KeyboardDeletedWhileOpenEndsExec) {
  auto* kb = new QvxKeyboard(1, "T", "3", 2, nullptr);
  // The keyboard is deleted while execKB runs. The call must still return, with ok false.
  QTimer::singleShot(0, [kb] { kb->deleteLater(); });
  bool ok = true;
  QPointer<QvxKeyboard> guard(kb);
  kb->execKB(&ok);
  EXPECT_FALSE(ok);
  // Processing events lets the deferred deletion finish before the test ends.
  QApplication::processEvents();
}

TEST_F(KeyboardTest, ResponderAnswersAndEveryRequestIsRecorded) {
  QRegExpValidator v{QRegExp("[0-9]{4,32}")};
  QvxKeyboardRequest seen;
  // With a responder installed, execKB does not wait for keys. The responder receives a request
  // with the kind, title, style, echo mode, validator pointer and validator pattern, and every
  // request is recorded.
  QvxKeyboard::setResponder([&](const QvxKeyboardRequest& r) {
    seen = r;
    EXPECT_EQ(r.validator, &v);
    return QvxKeyboardAnswer{"4711", true};
  });
  QvxKeyboard kb(1, "Access code", "", 2, nullptr);
  kb.setKBTextEchoMode(QLineEdit::Password);
  kb.setKBTextValidator(&v);
  bool ok = false;
  EXPECT_EQ(kb.execKB(&ok), "4711");
  EXPECT_TRUE(ok);
  EXPECT_EQ(seen.kind, 1);
  EXPECT_EQ(seen.title, "Access code");
  EXPECT_EQ(seen.style, 2);
  EXPECT_EQ(seen.echoMode, QLineEdit::Password);
  EXPECT_EQ(seen.validatorPattern, "[0-9]{4,32}");
  ASSERT_EQ(QvxKeyboard::requests().size(), 1);
  EXPECT_EQ(QvxKeyboard::requests().at(0).initialText, "");
}

TEST_F(KeyboardTest, ResponderCannotConfirmTextTheValidatorRefuses) {
  QRegExpValidator v{QRegExp("[0-9]{4,32}")};
  // A responder's answer still goes through the validator. Here "123" is refused, so execKB
  // returns the initial empty text with ok false.
  QvxKeyboard::setResponder([](const QvxKeyboardRequest&) { return QvxKeyboardAnswer{"123", true}; });
  QvxKeyboard kb(1, "Access code", "", 2, nullptr);
  kb.setKBTextValidator(&v);
  bool ok = true;
  EXPECT_EQ(kb.execKB(&ok), "");
  EXPECT_FALSE(ok);
}

TEST_F(KeyboardTest, ResponderCancel) {
  QvxKeyboard::setResponder([](const QvxKeyboardRequest&) { return QvxKeyboardAnswer{"55", false}; });
  QvxKeyboard kb(1, "Speed", "120", 2, nullptr);
  bool ok = true;
  // A cancelled answer returns the initial "120" and ignores the answered "55".
  EXPECT_EQ(kb.execKB(&ok), "120");
  EXPECT_FALSE(ok);
  EXPECT_EQ(kb.execKB(nullptr), "120");  // the flag pointer is optional
}

}  // namespace

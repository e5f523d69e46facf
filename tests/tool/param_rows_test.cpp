// The numeric rows of the speed, acceleration and vibration pages against
// the real server and the simulated device: what an entry on the keyboard
// writes (command code and record words), what the page then shows, the
// changes-pending flag, the Home request and the out-of-range box.
#include <QPointer>
#include <functional>
#include <memory>

#include "param_device.h"
#include "proglayout.h"
#include "r7zzserveri.h"
#include "r7ktparamacc.h"
#include "r7ktparamrpm.h"
#include "r7ktparamvib.h"

using namespace paramtest;

namespace {

// Set 1 runs at a default speed of 2000 rpm, set 2 within 1000 .. 3000 rpm;
// set 1's acceleration and vibration values are all told apart.
const QStringList kDevice = {
    "--sets", "3",
    "--field", "RpmDefault@1=2000000",
    "--field", "Control_X[0][0]@2=1000000", "--field", "Control_X[0][1]@2=3000000",
    "--field", "Control_X[1][0]@1=2500", "--field", "LogOTTrg[1]@1=1500",
    "--field", "Control_X[3][0]@1=1000", "--field", "Control_X[3][1]@1=2000", "--field", "Control_X[3][2]@1=3000",
    "--field", "TFilterUp[3]@1=500000", "--field", "TFilterDw[3]@1=2000000",
};

// Selects which of the three page classes makePage builds; pageName turns it into the short name
// used in the trace text.
enum PageE { Rpm, Acc, Vib };

// One keyboard entry on one row and all that must follow from it. With code -1 the value field is
// unused, and the test instead checks that no command, request, pending flag or Home request
// follows.
struct Case {
  PageE page;
  int set;
  int row;
  const char* input;
  const char* title;   // keyboard title
  int code;            // -1: nothing written
  std::int32_t value;  // written (and then in the client copy)
  int readId;          // data id that shows it
  std::uint8_t sub;    // sub-index of page and read
  const char* shown;   // the row's value afterwards
  const char* box;     // "" for none
};

// Written values are the entry times 1000, except T1 and T2, which are times 1000000 (0.01 gives
// 10000). Rows show rpm as whole numbers, acceleration and L rows with two decimals, and minimum
// time and T rows with three: 1500.4 is written as 1500400 but shows 1500, and 0.0005 is written
// as 0. An entry equal to the shown value writes nothing and shows no box. An out-of-range or
// non-numeric entry writes nothing, keeps the device's value and shows the row's range.
const Case kCases[] = {
    // Speed, default mode (set 1): 2000 rpm.
    {Rpm, 1, 1, "1500", "ST_RPM_DEFAULT", 36, 1500000, 68, 0, "1500", ""},
    {Rpm, 1, 1, "60", "ST_RPM_DEFAULT", 36, 60000, 68, 0, "60", ""},
    {Rpm, 1, 1, "99999", "ST_RPM_DEFAULT", 36, 99999000, 68, 0, "99999", ""},
    {Rpm, 1, 1, "1500.4", "ST_RPM_DEFAULT", 36, 1500400, 68, 0, "1500", ""},
    {Rpm, 1, 1, "59", "ST_RPM_DEFAULT", -1, 0, 68, 0, "2000", "ST_OUT_OF_RANGE\n(60 \u00F7 99999)"},
    {Rpm, 1, 1, "100000", "ST_RPM_DEFAULT", -1, 0, 68, 0, "2000", "ST_OUT_OF_RANGE\n(60 \u00F7 99999)"},
    {Rpm, 1, 1, "2000", "ST_RPM_DEFAULT", -1, 0, 68, 0, "2000", ""},
    {Rpm, 1, 1, "fast", "ST_RPM_DEFAULT", -1, 0, 68, 0, "2000", "ST_OUT_OF_RANGE\n(60 \u00F7 99999)"},
    // Speed, window mode (set 2): 1000 .. 3000 rpm.
    {Rpm, 2, 1, "800", "ST_RPM_MIN", 41, 800000, 73, 0, "800", ""},
    {Rpm, 2, 2, "5000", "ST_RPM_MAX", 42, 5000000, 74, 0, "5000", ""},
    {Rpm, 2, 2, "3000", "ST_RPM_MAX", -1, 0, 74, 0, "3000", ""},
    {Rpm, 2, 1, "-60", "ST_RPM_MIN", -1, 0, 73, 0, "1000", "ST_OUT_OF_RANGE\n(60 \u00F7 99999)"},
    // Acceleration (set 1): 2.50 and 1.500.
    {Acc, 1, 0, "4", "ST_ACC_MAX", 43, 4000, 75, 1, "4.00", ""},
    {Acc, 1, 0, "0", "ST_ACC_MAX", 43, 0, 75, 1, "0.00", ""},
    {Acc, 1, 0, "4.01", "ST_ACC_MAX", -1, 0, 75, 1, "2.50", "ST_OUT_OF_RANGE\n(0.00 \u00F7 4.00)"},
    {Acc, 1, 0, "-0.5", "ST_ACC_MAX", -1, 0, 75, 1, "2.50", "ST_OUT_OF_RANGE\n(0.00 \u00F7 4.00)"},
    {Acc, 1, 0, "2.5", "ST_ACC_MAX", -1, 0, 75, 1, "2.50", ""},
    {Acc, 1, 1, "9", "ST_MINTIME", 38, 9000, 70, 1, "9.000", ""},
    {Acc, 1, 1, "0.0005", "ST_MINTIME", 38, 0, 70, 1, "0.000", ""},
    {Acc, 1, 1, "9.001", "ST_MINTIME", -1, 0, 70, 1, "1.500", "ST_OUT_OF_RANGE\n(0.000 \u00F7 9.000)"},
    {Acc, 1, 1, "1.5", "ST_MINTIME", -1, 0, 70, 1, "1.500", ""},
    // Vibration (set 1): L1..L3 1.00, 2.00, 3.00; T1 0.500, T2 2.000.
    {Vib, 1, 0, "2.5", "L1", 44, 2500, 76, 3, "2.50", ""},
    {Vib, 1, 1, "50", "L2", 45, 50000, 77, 3, "50.00", ""},
    {Vib, 1, 2, "0", "L3", 46, 0, 78, 3, "0.00", ""},
    {Vib, 1, 2, "50.01", "L3", -1, 0, 78, 3, "3.00", "ST_OUT_OF_RANGE\n(0.00 \u00F7 50.00)"},
    {Vib, 1, 0, "1", "L1", -1, 0, 76, 3, "1.00", ""},
    // Not a number: it would read as 0, which is in range here.
    {Vib, 1, 0, "L1", "L1", -1, 0, 76, 3, "1.00", "ST_OUT_OF_RANGE\n(0.00 \u00F7 50.00)"},
    {Vib, 1, 3, "0.01", "T1", 49, 10000, 81, 3, "0.010", ""},
    {Vib, 1, 3, "0.009", "T1", -1, 0, 81, 3, "0.500", "ST_OUT_OF_RANGE\n(0.010 \u00F7 10.000)"},
    {Vib, 1, 4, "10", "T2", 50, 10000000, 82, 3, "10.000", ""},
    {Vib, 1, 4, "10.001", "T2", -1, 0, 82, 3, "2.000", "ST_OUT_OF_RANGE\n(0.010 \u00F7 10.000)"},
    {Vib, 1, 4, "2", "T2", -1, 0, 82, 3, "2.000", ""},
};

const char* pageName(PageE p) { return p == Rpm ? "rpm" : p == Acc ? "acc" : "vib"; }

// Builds a fresh page for the set, and the caller takes ownership. Every enumerator returns inside
// the switch, so the final nullptr is reached only for a value outside PageE.
DeviceParamPage* makePage(PageE p, int set) {
  switch (p) {
    case Rpm: return new r7ktParamRpm(true, false, set, 0, nullptr);
    case Acc: return new r7ktParamAcc(true, false, set, 0, nullptr);
    case Vib: return new r7ktParamVib(true, false, set, 0, nullptr);
  }
  return nullptr;
}

class NumericRows : public ParamFixture {};

// All of kCases run one after another on one connection, so each case must first undo what the
// case before it wrote.
TEST_F(NumericRows, AnEntryIsCheckedWrittenFetchedAndShown) {
  connectDevice(kDevice, 1);
  // Starts at 1, the set passed to connectDevice, so the first set-1 cases do not open it again.
  int openSetNo = 1;
  for (const Case& c : kCases) {
    SCOPED_TRACE(QStringLiteral("%1 set %2 row %3 input \"%4\"")
                     .arg(pageName(c.page)).arg(c.set).arg(c.row).arg(c.input).toStdString());
    // Each case starts from the device's values.
    if (c.set != openSetNo) {
      openSet(c.set);
      openSetNo = c.set;
    } else {
      // Request 19 must succeed before the page is built, because the page reads its rows from the
      // client copy this request refreshes.
      ASSERT_EQ(r7zzServerI_Request(19), 0u);
    }
    std::unique_ptr<DeviceParamPage> page(makePage(c.page, c.set));
    PageSignals sig;
    sig.attach(page.get());
    // Read before the touch: the keyboard must open with exactly this text, and an unchanged row
    // must still show it afterwards (2000 for set 1's default speed).
    const QString before = page->rowValue(c.row);
    // Drops the reads the page made while it was built, so the command and request lists below
    // hold only what the touch caused.
    clearRecords();

    // Queued before the touch because the keyboard is asked and answered inside clickCell.
    keyboardAnswers(QString::fromUtf8(c.input));
    ASSERT_TRUE(page->layout()->clickCell(c.row, page->touchColumn()));

    ASSERT_EQ(QvxKeyboard::requests().size(), 1);
    EXPECT_EQ(QvxKeyboard::requests()[0].title, c.title);
    EXPECT_EQ(QvxKeyboard::requests()[0].initialText, before);
    EXPECT_EQ(QvxKeyboard::requests()[0].kind, QvxKeyboard::KindNumeric);

    const QList<ParamAccessCall> commands = of(ParamAccessCall::Command);
    const QList<ParamAccessCall> requests = of(ParamAccessCall::Request);
    // Word 0 holds the set in bits 16 and up and the sub-index in bits 8 to 15. Set 2 with sub 0
    // gives 0x20000, and set 1 with sub 3 gives 0x10300. The same word addresses the client copy.
    const std::uint32_t word0 = (static_cast<std::uint32_t>(c.set) << 16) | (static_cast<std::uint32_t>(c.sub) << 8);
    if (c.code >= 0) {
      ASSERT_EQ(commands.size(), 1);
      EXPECT_EQ(commands[0].code, c.code);
      EXPECT_EQ(commands[0].rec.word0(), word0);
      EXPECT_EQ(commands[0].rec.value, c.value);
      EXPECT_EQ(commands[0].rec.extra2, 0);
      EXPECT_EQ(commands[0].rec.extra3, 0);
      EXPECT_EQ(commands[0].result, 0u);
      ASSERT_EQ(requests.size(), 1);
      // Every accepted write is followed by exactly one request, with code 20.
      EXPECT_EQ(requests[0].code, 20);
      // An accepted entry leaves changes pending, emits Home once with false, and leaves the
      // written value in the client copy under the row's read id.
      EXPECT_TRUE(page->isEditable());
      EXPECT_EQ(sig.home, QList<bool>{false});
      EXPECT_EQ(clientCopy(c.readId, word0), c.value);
    } else {
      EXPECT_TRUE(commands.isEmpty());
      EXPECT_TRUE(requests.isEmpty());
      // A rejected or unchanged entry leaves nothing pending and emits no Home request.
      EXPECT_FALSE(page->isEditable());
      EXPECT_TRUE(sig.home.isEmpty());
    }
    // A numeric row never emits Back, whether the entry is accepted or not.
    EXPECT_TRUE(sig.back.isEmpty());
    EXPECT_EQ(page->rowValue(c.row), c.shown);
    // An empty box string means no message. Any box must be of the error type and carry no code
    // text.
    if (*c.box) {
      ASSERT_EQ(boxes().size(), 1);
      EXPECT_EQ(boxes()[0].text, QString::fromUtf8(c.box));
      EXPECT_EQ(boxes()[0].boxType, QvxMessageBox::Error);
      EXPECT_TRUE(boxes()[0].code.isEmpty());
    } else {
      EXPECT_TRUE(boxes().isEmpty());
    }
  }
}

// Two answers must leave every page unchanged: "1" with the answer's second field false, and an
// empty text with it true. Each page's row 1 must keep its shown value, with no command, request,
// box or pending flag.
TEST_F(NumericRows, ACancelledOrEmptyEntryDoesNothing) {
  connectDevice(kDevice, 1);
  for (const PageE p : {Rpm, Acc, Vib}) {
    for (const auto& answer : {QvxKeyboardAnswer{"1", false}, QvxKeyboardAnswer{"", true}}) {
      SCOPED_TRACE(pageName(p));
      std::unique_ptr<DeviceParamPage> page(makePage(p, 1));
      const QString shown = page->rowValue(1);
      clearRecords();
      // The lambda copies the answer, so the responder does not depend on the loop variable that
      // it copies.
      QvxKeyboard::setResponder([answer](const QvxKeyboardRequest&) { return answer; });
      ASSERT_TRUE(page->layout()->clickCell(1, page->touchColumn()));
      EXPECT_EQ(QvxKeyboard::requests().size(), 1);
      EXPECT_TRUE(of(ParamAccessCall::Command).isEmpty());
      EXPECT_TRUE(of(ParamAccessCall::Request).isEmpty());
      EXPECT_TRUE(boxes().isEmpty());
      EXPECT_FALSE(page->isEditable());
      EXPECT_EQ(page->rowValue(1), shown);
    }
  }
}

}  // namespace

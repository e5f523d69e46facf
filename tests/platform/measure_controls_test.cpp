// Operator controls of the dashboards: motor jog control, two-face button,
// homing start/stop, trial-weight procedure view and selectors.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <cmath>
#include <tuple>
#include <vector>

#include "measurestyle.h"
#include "mwbalmassproc.h"
#include "mwbalweightproc.h"
#include "mwmotorctrl.h"
#include "mwmotordisp.h"
#include "mwqvxbutton.h"
#include "mwselector.h"
#include "qvxkeyboard.h"
#include "widgetstyles.h"

namespace {
// Sends a left-button press at the widget's centre straight to it with sendEvent, so the widget
// reacts before the call returns and no window-system input is involved.
void press(QWidget* w) {
  QPoint c = w->rect().center();
  QMouseEvent e(QEvent::MouseButtonPress, c, w->mapToGlobal(c), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
void release(QWidget* w) {
  QPoint c = w->rect().center();
  // After a release no button is held any more, hence NoButton for the button state.
  QMouseEvent e(QEvent::MouseButtonRelease, c, w->mapToGlobal(c), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
void tap(QWidget* w) {
  press(w);
  release(w);
}

// Counts the emissions of a signal.
struct Count {
  // The lambda keeps the address of this object, so a Count has to stay where it was built for as
  // long as the sender can emit.
  template <typename Sender, typename Signal>
  Count(Sender* s, Signal sig) {
    QObject::connect(s, sig, [this] { ++n; });
  }
  int count() const { return n; }
  int n = 0;
};

using Move = std::tuple<bool, int, int, int>;

// Records every moveSIGN of a motor control.
struct MoveLog {
  explicit MoveLog(mwMotorCtrl& w) {
    QObject::connect(&w, &mwMotorCtrl::moveSIGN,
                     [this](bool on, int s1, int s2, int sp) { moves.emplace_back(on, s1, s2, sp); });
  }
  // Each entry holds the signal's arguments in order: on, the signs of motor 1 and motor 2, and
  // the speed.
  std::vector<Move> moves;
};

// log is declared after w, so it is built after w and can connect to it in its initializer; the
// window is shown so that hiding and disabling below act on a visible control.
class MotorCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    w.resize(400, 300);
    w.show();
  }
  QAbstractButton* btn(const char* name) { return w.motorCtrl()->button(QString::fromLatin1(name)); }
  mwMotorCtrl w;
  MoveLog log{w};
};
}  // namespace

TEST_F(MotorCtrlTest, PressDrivesAndReleaseStopsWithSignsZero) {
  struct Case {
    const char* button;
    int s1, s2;
  } cases[] = {{"M1Minus", -1, 0}, {"M1Plus", 1, 0},     {"M2Minus", 0, -1},
               {"M2Plus", 0, 1},   {"BothMinus", -1, -1}, {"BothPlus", 1, 1}};
  w.motorCtrl()->setSpeed(3);
  // Each press emits one start with the button's signs and the current speed, and each release
  // emits one stop with both signs 0 and the speed kept. For example, M2Minus at speed 3 gives
  // (true, 0, -1, 3) and then (false, 0, 0, 3).
  for (const Case& c : cases) {
    log.moves.clear();
    QAbstractButton* b = btn(c.button);
    ASSERT_NE(b, nullptr) << c.button;
    press(b);
    EXPECT_TRUE(w.motorCtrl()->isMoving());
    release(b);
    ASSERT_EQ(log.moves.size(), 2u) << c.button;
    EXPECT_EQ(log.moves[0], Move(true, c.s1, c.s2, 3)) << c.button;
    EXPECT_EQ(log.moves[1], Move(false, 0, 0, 3)) << c.button;
    EXPECT_FALSE(w.motorCtrl()->isMoving());
  }
}

TEST_F(MotorCtrlTest, SpeedButtonsStepWithinOneToFour) {
  QAbstractButton* up = btn("SpeedUp");
  QAbstractButton* down = btn("SpeedDown");
  EXPECT_EQ(w.motorCtrl()->speed(), 1);
  // Speed starts at 1; six steps up stop at 4, one step down gives 3 and six more down stop at 1.
  for (int i = 0; i < 6; ++i) tap(up);
  EXPECT_EQ(w.motorCtrl()->speed(), 4);
  tap(down);
  EXPECT_EQ(w.motorCtrl()->speed(), 3);
  for (int i = 0; i < 6; ++i) tap(down);
  EXPECT_EQ(w.motorCtrl()->speed(), 1);
  EXPECT_TRUE(log.moves.empty());  // speed changes move nothing
}

TEST_F(MotorCtrlTest, SecondButtonWhileOneIsHeldIsIgnored) {
  press(btn("M1Plus"));
  // While M1Plus is held, pressing and releasing M2Minus emits nothing; only M1Plus's start and
  // stop at the default speed 1 are logged.
  press(btn("M2Minus"));
  release(btn("M2Minus"));
  release(btn("M1Plus"));
  ASSERT_EQ(log.moves.size(), 2u);
  EXPECT_EQ(log.moves[0], Move(true, 1, 0, 1));
  EXPECT_EQ(log.moves[1], Move(false, 0, 0, 1));
}

TEST_F(MotorCtrlTest, AbortEndsTheShownMoveAndReleaseStillStops) {
  // The page aborts from within its slot when the move command fails.
  QObject::connect(&w, &mwMotorCtrl::moveSIGN, &w, [this](bool on, int, int, int) {
    if (on) w.abort();
  });
  // The slot aborts during the press's own emission, so right after the press the control shows no
  // move and sign 0. The later release still emits the stop, and the next press starts a new move.
  press(btn("BothPlus"));
  EXPECT_FALSE(w.motorCtrl()->isMoving());
  EXPECT_EQ(w.motorCtrl()->signM1(), 0);
  release(btn("BothPlus"));
  ASSERT_EQ(log.moves.size(), 2u);
  EXPECT_EQ(log.moves[1], Move(false, 0, 0, 1));
  // The control is free again.
  press(btn("M1Minus"));
  EXPECT_EQ(log.moves.size(), 3u);
  release(btn("M1Minus"));
}

TEST_F(MotorCtrlTest, ReleaseOffTheButtonStillStops) {
  QAbstractButton* b = btn("M1Plus");
  press(b);
  // A point 40 pixels beyond the bottom-right corner lies outside the button, so both the move and
  // the release happen off it.
  const QPoint outside(b->width() + 40, b->height() + 40);
  QMouseEvent move(QEvent::MouseMove, outside, b->mapToGlobal(outside), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(b, &move);
  EXPECT_TRUE(w.motorCtrl()->isMoving());  // sliding off does not stop the jog...
  QMouseEvent up(QEvent::MouseButtonRelease, outside, b->mapToGlobal(outside), Qt::LeftButton, Qt::NoButton,
                 Qt::NoModifier);
  QApplication::sendEvent(b, &up);
  ASSERT_EQ(log.moves.size(), 2u);  // ...lifting the finger does
  EXPECT_EQ(log.moves[1], Move(false, 0, 0, 1));
  EXPECT_FALSE(w.motorCtrl()->isHeld());
}

TEST_F(MotorCtrlTest, HidingOrDisablingWhileHeldStopsAtOnce) {
  press(btn("M2Plus"));
  w.hide();  // page left with a finger on the button
  ASSERT_EQ(log.moves.size(), 2u);
  EXPECT_EQ(log.moves[1], Move(false, 0, 0, 1));
  EXPECT_FALSE(w.motorCtrl()->isHeld());
  w.show();
  press(btn("M1Plus"));
  // Disabling while the button is held emits the stop at once, just as hiding does, giving the
  // fourth entry.
  w.setEnabled(false);
  ASSERT_EQ(log.moves.size(), 4u);
  EXPECT_EQ(log.moves[3], Move(false, 0, 0, 1));
  tap(btn("M1Plus"));  // disabled: nothing
  EXPECT_EQ(log.moves.size(), 4u);
}

TEST(MeasureMotorDisp, MoveKeepsSignsAndClampsLevel) {
  mwMotorDisp w;
  w.resize(300, 150);
  w.move(-1, 1, 3);
  EXPECT_EQ(w.motorDisp()->signM1(), -1);
  EXPECT_EQ(w.motorDisp()->signM2(), 1);
  EXPECT_EQ(w.motorDisp()->speedLevel(), 3);
  // Signs keep only their direction and the level is clamped, so move(5, -7, 9) shows 1, -1 and 4.
  w.move(5, -7, 9);
  EXPECT_EQ(w.motorDisp()->signM1(), 1);
  EXPECT_EQ(w.motorDisp()->signM2(), -1);
  EXPECT_EQ(w.motorDisp()->speedLevel(), 4);
  w.setEnabled(false);
  // Grabbing the disabled display only checks that it paints into a non-empty pixmap.
  EXPECT_FALSE(w.grab().isNull());
}

TEST(MeasureQvxButton, FaceFollowsStatusAndPushEnable) {
  mwQvxButton w;
  w.resize(240, 90);
  w.show();
  QvxButton* b = w.button();
  // Automatic balancing: Start at rest, Stop while the cycle runs.
  b->setOnText(QStringLiteral("ST_START"));
  b->setOffText(QStringLiteral("ST_START"));
  b->setOnColor(WidgetStyles::getStartColor());
  b->setOffColor(WidgetStyles::getStartColor());
  b->setStatus(0);
  EXPECT_EQ(b->shownText(), QStringLiteral("ST_START"));
  // Status 0 shows the on face and status 1 the off face, which is why Stop is set as the off text
  // and colour while the cycle runs.
  b->setStatus(1);
  b->setOffText(QStringLiteral("ST_STOP"));
  b->setOffColor(WidgetStyles::getStopColor());
  EXPECT_EQ(b->shownText(), QStringLiteral("ST_STOP"));
  EXPECT_EQ(b->shownColor(), WidgetStyles::getStopColor());
  b->setStatus(0);
  EXPECT_EQ(b->shownText(), QStringLiteral("ST_START"));
  EXPECT_EQ(b->shownColor(), WidgetStyles::getStartColor());

  // Zeroing: a disabled button shows its off colour and emits nothing.
  Count clicks(&w, &mwQvxButton::clicked);
  b->setOffColor(WidgetStyles::getOnSurfaceDisabledColor());
  tap(b);
  EXPECT_EQ(clicks.count(), 1);
  // With pushing disabled, the off colour is shown even at status 0 and taps emit no clicked.
  b->setPushEnabled(false);
  EXPECT_EQ(b->shownColor(), WidgetStyles::getOnSurfaceDisabledColor());
  tap(b);
  EXPECT_EQ(clicks.count(), 1);
  b->setPushEnabled(true);
  b->setStatus(1);  // a running cycle's Stop must still be pressable
  tap(b);
  EXPECT_EQ(clicks.count(), 2);
  // A status of 5 is kept as 1, so an out-of-range value shows the off face.
  b->setStatus(5);
  EXPECT_EQ(b->status(), 1);
}

TEST(MeasureBalMassProc, EveryPressIsReportedAndButtonFollowsState) {
  mwBalMassProc w;
  w.resize(340, 110);
  w.show();
  Count spy(&w, &mwBalMassProc::clickStartStopSIGN);
  BalMassProc* p = w.balMassProc();
  struct Case {
    int status;
    bool stop;
  } cases[] = {{0, false}, {4, true}, {1, false}, {3, false}, {2, true}};
  // Statuses 2 and 4 offer Stop and 0, 1 and 3 offer Start; every tap is reported whatever the
  // face, so five taps give five signals.
  for (const Case& c : cases) {
    w.setStatus(static_cast<BalMassProc::BalMassProcStatusE>(c.status));
    EXPECT_EQ(p->status(), c.status);
    EXPECT_EQ(p->offersStop(), c.stop) << c.status;
    EXPECT_EQ(p->button()->shownText(), QString::fromLatin1(c.stop ? "ST_STOP" : "ST_START")) << c.status;
    tap(p->button());
  }
  EXPECT_EQ(spy.count(), 5);
  // Distinct pictures for idle, done, stopped and running.
  QSet<QRgb> colours;
  for (int s : {0, 1, 3, 4}) {
    w.setStatus(static_cast<BalMassProc::BalMassProcStatusE>(s));
    colours.insert(p->stateColor().rgb());
  }
  EXPECT_EQ(colours.size(), 4);
  // A status outside the enum, such as -2, falls back to BalMassProcIdle.
  w.setStatus(static_cast<BalMassProc::BalMassProcStatusE>(-2));
  EXPECT_EQ(p->status(), BalMassProc::BalMassProcIdle);
}

TEST(MeasureBalWeightProc, AnglesDirectionsAndZeroPosition) {
  mwBalWeightProc w;
  // Angles are given in tenths of a degree: 600 shows as 60.0° with decimals and 60° without.
  w.setAngles(600, 3000);
  w.showDecimals(true);
  EXPECT_EQ(w.angleText(1), QString::fromUtf8("60.0°"));
  EXPECT_EQ(w.angleText(2), QString::fromUtf8("300.0°"));
  w.showDecimals(false);
  EXPECT_EQ(w.angleText(1), QString::fromUtf8("60°"));

  struct Case {
    int dir1, dir2;
    bool zeroUp;
    double s1, s2;
  } cases[] = {
      {0, 0, true, 60, 300}, {1, 0, true, 300, 300}, {0, 1, true, 60, 60}, {0, 0, false, 150, 30},
  };
  // Direction 1 mirrors its angle, so 60 becomes 300 and 300 becomes 60. A goniometer zero that is
  // not up adds 90 degrees modulo 360: 60 gives 150, and 300 gives 390, shown as 30.
  for (const Case& c : cases) {
    w.setDirections(static_cast<mwBalWeightProcDirE>(c.dir1), static_cast<mwBalWeightProcDirE>(c.dir2));
    w.setGoniometerZeroUp(c.zeroUp);
    EXPECT_NEAR(w.screenAngle(1), c.s1, 1e-9);
    EXPECT_NEAR(w.screenAngle(2), c.s2, 1e-9);
  }
  // The page passes 0x80000000 / 100 for an angle it could not read.
  w.setAngles(static_cast<int>(INT32_MIN / 100), 2400);
  EXPECT_EQ(w.angleText(1), QStringLiteral(" --- "));
  EXPECT_TRUE(std::isnan(w.screenAngle(1)));
  EXPECT_EQ(w.angle2(), 2400);
}

TEST(MeasureBalWeightProc, StartAndResetActions) {
  mwBalWeightProc w;
  w.resize(600, 360);
  w.show();
  Count run(&w, &mwBalWeightProc::phaseRunSIGN);
  Count init(&w, &mwBalWeightProc::phaseInitSIGN);
  w.setPhase(mwBalWeightProcPhase2);
  tap(w.startButton());
  EXPECT_EQ(run.count(), 1);
  w.setStartEnabled(false);
  EXPECT_FALSE(w.isStartEnabled());
  tap(w.startButton());
  EXPECT_EQ(run.count(), 1);
  // Reset leaves the phase to the page unless asked to show the first step.
  w.setPhaseFirstOnResetClick(false);
  tap(w.resetButton());
  EXPECT_EQ(init.count(), 1);
  EXPECT_EQ(w.phase(), mwBalWeightProcPhase2);
  w.setPhaseFirstOnResetClick(true);
  tap(w.resetButton());
  EXPECT_EQ(init.count(), 2);
  EXPECT_EQ(w.phase(), mwBalWeightProcPhase0);
  // A phase past the last one is shown as mwBalWeightProcPhase3.
  w.setPhase(static_cast<mwBalWeightProcPhaseE>(7));
  EXPECT_EQ(w.phase(), mwBalWeightProcPhase3);
}

namespace {
// What the label showed when each signal arrived.
struct SelectorLog {
  // Each entry records the label text at the moment the signal fires, so the tests can prove the
  // label changed before the signal was emitted.
  explicit SelectorLog(mwSelector& w) {
    Selector* s = w.selector();
    QObject::connect(&w, &mwSelector::LeftSIGN, [this, s] { seen << "L:" + s->valueLabel()->text(); });
    QObject::connect(&w, &mwSelector::RightSIGN, [this, s] { seen << "R:" + s->valueLabel()->text(); });
    QObject::connect(&w, &mwSelector::CenterSIGN, [this, s] { seen << "C:" + s->valueLabel()->text(); });
  }
  QStringList seen;
};
}  // namespace

TEST(MeasureSelector, ListSelectorUpdatesItsLabelBeforeEmittingAndWraps) {
  mwSelector w;
  w.resize(320, 80);
  w.show();
  SelectorLog log(w);
  Selector* s = w.selector();
  // Type 1 is the list selector, and it starts on the first text.
  s->setType(1);
  s->setTexts({"1.017", "8.138", "0.127"});
  EXPECT_EQ(s->text(), QStringLiteral("1.017"));
  QWidget* right = s->findChild<QWidget*>(QStringLiteral("Right"));
  QWidget* left = s->findChild<QWidget*>(QStringLiteral("Left"));
  ASSERT_TRUE(right && left);
  // Three steps right from index 0 pass 1 and 2 and wrap to 0, and one step left from 0 wraps to
  // the last index, 2.
  tap(right);
  tap(right);
  tap(right);
  tap(left);
  EXPECT_EQ(log.seen, (QStringList{"R:8.138", "R:0.127", "R:1.017", "L:0.127"}));
  EXPECT_EQ(s->currentIndex(), 2);
  // Unit switch: new texts, same index.
  s->setTexts({"61035", "488281", "7629"});
  s->updateSelector(2);
  EXPECT_EQ(s->text(), QStringLiteral("7629"));
  s->updateSelector(5);  // outside the list: unchanged
  EXPECT_EQ(s->currentIndex(), 2);
}

TEST(MeasureSelector, NumberSelectorStepsByItsFields) {
  mwSelector w;
  w.resize(320, 80);
  w.show();
  SelectorLog log(w);
  Selector* s = w.selector();
  struct Case {
    double decimals, stepDigit;
    const char* start;
    const char* afterRight;
    const char* afterLeft;
  } cases[] = {
      {1.0, 0.0, "12.5", "12.6", "12.5"},       // scope thresholds
      {3.0, 2.0, "1.000", "1.100", "1.000"},    // spectrum amplitude full scale
      {1.0, 0.0, "12.34", "12.4", "12.3"},      // typed off the grid: next grid value
      {3.0, 2.0, "ST_AUTOSCALE", "0.100", "0.000"},  // no number: from 0
  };
  for (const Case& c : cases) {
    // Type 2 is the number selector. With 1 decimal and step digit 0, or 3 decimals and step digit
    // 2, one step is 0.1: 12.5 goes to 12.6 and 1.000 to 1.100. An off-grid 12.34 goes right to
    // 12.4, and a text that is not a number counts as 0.
    s->setType(2);
    s->dDecimals = c.decimals;
    s->dStepDigit = c.stepDigit;
    s->valueLabel()->setText(QString::fromLatin1(c.start));
    s->stepRight();
    EXPECT_EQ(s->text(), QString::fromLatin1(c.afterRight)) << c.start;
    s->stepLeft();
    EXPECT_EQ(s->text(), QString::fromLatin1(c.afterLeft)) << c.start;
  }
  log.seen.clear();
  s->dDecimals = 1.0;
  s->dStepDigit = 0.0;
  s->valueLabel()->setText(QStringLiteral("99.9"));
  // No upper bound applies here: 99.9 plus one step shows 100.0, and the Right signal already sees
  // the new text.
  tap(s->findChild<QWidget*>(QStringLiteral("Right")));
  EXPECT_EQ(log.seen, (QStringList{"R:100.0"}));
}

TEST(MeasureSelector, NumberSelectorTakesATypedValueFromTheKeypad) {
  mwSelector w;
  w.setLabel(QStringLiteral("Gap threshold"));
  w.resize(320, 80);
  w.show();
  SelectorLog log(w);
  Selector* s = w.selector();
  s->setType(2);
  s->dDecimals = 1.0;
  s->dStepDigit = 0.0;
  s->valueLabel()->setText(QStringLiteral("12.5"));
  struct Case {
    const char* typed;
    bool ok;
    const char* shown;
    bool reported;
  } cases[] = {
      {"120", true, "120.0", true},   // the page clamps it to 99.9 itself
      {"-5", true, "-5.0", true},
      {"7,26", true, "7.3", true},
      {"abc", true, "7.3", false},    // no number: unchanged, nothing reported
      {"1", false, "7.3", false},     // cancelled
  };
  for (const Case& c : cases) {
    log.seen.clear();
    QvxKeyboard::clearRequests();
    // The responder captures the current case by reference, so it is replaced on every pass and
    // cleared after the loop.
    QvxKeyboard::setResponder([&c](const QvxKeyboardRequest&) {
      QvxKeyboardAnswer a;
      a.text = QString::fromLatin1(c.typed);
      a.ok = c.ok;
      return a;
    });
    // Tapping the value label asks the keypad for one numeric entry titled with the selector's
    // label. A comma is taken as the decimal point and the value is rounded to 1 decimal, so 7,26
    // shows as 7.3.
    tap(s->valueLabel());
    EXPECT_EQ(s->text(), QString::fromLatin1(c.shown)) << c.typed;
    EXPECT_EQ(log.seen.size(), c.reported ? 1 : 0) << c.typed;
    ASSERT_EQ(QvxKeyboard::requests().size(), 1);
    EXPECT_EQ(QvxKeyboard::requests().at(0).kind, QvxKeyboard::KindNumeric);
    EXPECT_EQ(QvxKeyboard::requests().at(0).title, QStringLiteral("Gap threshold"));
  }
  QvxKeyboard::setResponder(nullptr);
  // A list selector reports a centre touch without a keypad.
  s->setType(1);
  s->setTexts({"a", "b"});
  log.seen.clear();
  QvxKeyboard::clearRequests();
  tap(s->valueLabel());
  EXPECT_EQ(log.seen, (QStringList{"C:a"}));
  EXPECT_TRUE(QvxKeyboard::requests().isEmpty());
}

TEST(MeasureSelector, DisabledSelectorShowsItsTextAndIgnoresArrows) {
  mwSelector w;
  w.resize(320, 80);
  w.show();
  SelectorLog log(w);
  Selector* s = w.selector();
  s->dDecimals = 3.0;
  s->dStepDigit = 2.0;
  s->setType(2);
  // While disabled, the number selector shows the given text instead of a value; stepRight, the
  // Left arrow and a tap on the label neither change it nor emit.
  s->enableSelector(false, QStringLiteral("ST_AUTOSCALE"));
  EXPECT_EQ(s->text(), QStringLiteral("ST_AUTOSCALE"));
  s->stepRight();
  tap(s->findChild<QWidget*>(QStringLiteral("Left")));
  tap(s->valueLabel());
  EXPECT_TRUE(log.seen.isEmpty());
  EXPECT_EQ(s->text(), QStringLiteral("ST_AUTOSCALE"));
  s->enableSelector(true, QStringLiteral("1.000"));
  // After enabling with 1.000, a direct stepRight emits RightSIGN as well, with the label already
  // at 1.100.
  s->stepRight();
  EXPECT_EQ(log.seen, (QStringList{"R:1.100"}));
}

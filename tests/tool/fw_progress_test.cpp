#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProgressDialog>
#include <algorithm>
#include <memory>
#include <vector>

#include "progress_watch.h"
#include "r7zzprogress.h"
#include "r7zzstyles.h"
#include "widgetstyles.h"

namespace {

// The shapes on the application's override-cursor stack, top first. Reading
// it pops every cursor; they are pushed back afterwards.
std::vector<Qt::CursorShape> cursorStack() {
  std::vector<Qt::CursorShape> shapes;
  while (QGuiApplication::overrideCursor() != nullptr) {
    shapes.push_back(QGuiApplication::overrideCursor()->shape());
    QGuiApplication::restoreOverrideCursor();
  }
  for (auto it = shapes.rbegin(); it != shapes.rend(); ++it) QGuiApplication::setOverrideCursor(QCursor(*it));
  return shapes;
}

class ProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog = std::make_unique<QProgressDialog>();
    dialog->setRange(0, 100);
    dialog->setMinimumDuration(0);
    // Shown by the progress only, as the controller's dialog is.
    dialog->reset();
    progressDialogRegister(dialog.get());
    // A cursor of some other code, which the progress must leave alone.
    QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
  }
  void TearDown() override {
    progressDialogRegister(nullptr);
    while (QGuiApplication::overrideCursor() != nullptr) QGuiApplication::restoreOverrideCursor();
  }
  using Stack = std::vector<Qt::CursorShape>;
  std::unique_ptr<QProgressDialog> dialog;
};

TEST(ProgressUnregistered, CanceledIsFalseAndSetDoesNothing) {
  EXPECT_FALSE(progressCanceled());
  progressSet(0);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(ProgressTest, ZeroAndOnePushOneWaitCursorAndTwoTakesItBack) {
  progressSet(0);
  progressSet(1);
  progressSet(0);
  EXPECT_EQ(cursorStack(), (Stack{Qt::WaitCursor, Qt::CrossCursor}));
  EXPECT_EQ(dialog->value(), 0);
  progressSet(2);
  EXPECT_EQ(cursorStack(), (Stack{Qt::CrossCursor}));
  EXPECT_EQ(dialog->value(), 2);
  progressSet(3);
  EXPECT_EQ(cursorStack(), (Stack{Qt::CrossCursor}));
}

TEST_F(ProgressTest, ValuesAreClampedTo100) {
  dialog->setAutoReset(false);  // keep the value reached visible
  progressSet(40);
  EXPECT_EQ(dialog->value(), 40);
  progressSet(150);
  EXPECT_EQ(dialog->value(), 100);
}

TEST_F(ProgressTest, NegativeResetsAndTakesBackOnlyItsOwnCursor) {
  progressSet(0);
  progressSet(-1);
  EXPECT_EQ(cursorStack(), (Stack{Qt::CrossCursor}));
  EXPECT_EQ(dialog->value(), -1);  // reset
  EXPECT_FALSE(dialog->isVisible());
  progressSet(-1);  // nothing pushed by the progress: other cursors stay
  EXPECT_EQ(cursorStack(), (Stack{Qt::CrossCursor}));
}

TEST_F(ProgressTest, MidRangeValuesLeaveOtherCursorsAlone) {
  for (int i = 0; i < 5; ++i) progressSet(10);
  EXPECT_EQ(cursorStack(), (Stack{Qt::CrossCursor}));
  progressSet(1);
  progressSet(25);
  EXPECT_EQ(cursorStack(), (Stack{Qt::CrossCursor}));
}

TEST_F(ProgressTest, CancelAndReRegistration) {
  EXPECT_FALSE(progressCanceled());
  dialog->cancel();
  EXPECT_TRUE(progressCanceled());

  progressSet(0);
  QProgressDialog second;
  progressDialogRegister(&second);  // the last registration wins
  EXPECT_FALSE(progressCanceled());
  EXPECT_EQ(cursorStack(), (Stack{Qt::CrossCursor}));  // the wait cursor of the first is gone
  progressSet(55);
  EXPECT_EQ(second.value(), 55);

  progressDialogRegister(dialog.get());
  dialog.reset();  // a destroyed dialog counts as none
  progressSet(0);
  EXPECT_FALSE(progressCanceled());
  EXPECT_EQ(cursorStack(), (Stack{Qt::CrossCursor}));
}

// One run of a long operation: the dialog comes up with its first value
// and stays up, across steps that each end at 100, until progressSet(-1)
// ends the run. Events are handled after every value, as the loader's
// poll and the console's waits do.
TEST_F(ProgressTest, TheDialogStaysUpFromItsFirstValueUntilTheRunEnds) {
  const struct {
    const char* what;
    std::vector<int> values;
  } runs[] = {
      {"loader steps", {0, 0, 35, 100, 0, 40, 99, 100, 0, 100}},
      {"small files, each a whole block", {0, 100, 100, 100}},
      {"first value at the end", {100, 100}},
      {"first value past the end", {150}},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.what);
    progresstest::ProgressWatch watch(dialog.get());
    for (int v : run.values) {
      progressSet(v);
      QCoreApplication::processEvents();
      EXPECT_TRUE(dialog->isVisible()) << "after " << v;
    }
    EXPECT_EQ(dialog->value(), std::min(run.values.back(), 100));
    progressSet(-1);
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_EQ(watch.runs().size(), 1) << watch.describe();
    EXPECT_TRUE(watch.runs()[0].hidden);
    EXPECT_TRUE(watch.unseenValues().isEmpty()) << watch.describe();
  }
}

// Abort pressed: the dialog goes and stays away, and the press is not
// forgotten, whatever values still come, until the run ends; the next run
// shows again.
TEST_F(ProgressTest, AnAbortedRunStaysHiddenAndCanceledUntilItEnds) {
  progressSet(0);
  progressSet(30);
  QCoreApplication::processEvents();
  ASSERT_TRUE(dialog->isVisible());
  dialog->cancel();
  for (int v : {40, 100, 0, 100}) {
    progressSet(v);
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog->isVisible()) << v;
    EXPECT_TRUE(progressCanceled()) << v;
  }
  progressSet(-1);
  EXPECT_FALSE(progressCanceled());
  progressSet(0);
  QCoreApplication::processEvents();
  EXPECT_TRUE(dialog->isVisible());
  progressSet(-1);
}

TEST_F(ProgressTest, StyleSheetFromThePalette) {
  EXPECT_EQ(dialog->styleSheet(),
            "QDialog{ background:#b2b2b2;}QLabel{color:#3c3c3b;}QProgressBar{background-color:#c6c6c6; border: 2px "
            "solid#b2b2b2; text-align: center; color:#3c3c3b;}QProgressBar::chunk{background-color:#126699;}"
            "QPushButton{background-color:#126699; min-width:80 px; font-size: 13px; color:#ffffff; "
            "border-radius: 0px; padding: 5px; }");
  EXPECT_EQ(dialog->styleSheet(), progressStyleSheet());
}

TEST(StyleConstants, PaletteAndFonts) {
  const char* names[] = {"#0074bc", "#126699", "#6db2dc", "#008d36", "#95d11f", "#00451a", "#efcc03",
                         "#b88837", "#f39200", "#be1622", "#8f1f2d", "#f6f6f6", "#ededed", "#d2d2d2",
                         "#c6c6c6", "#b2b2b2", "#606060", "#2b2b2b", "#3c3c3b"};
  ASSERT_EQ(stylePalette.size(), 19u);
  for (size_t i = 0; i < stylePalette.size(); ++i) EXPECT_EQ(stylePalette[i].name(), names[i]) << i;
  // The widget library draws with the same palette.
  for (int i = 0; i < 19; ++i) EXPECT_EQ(WidgetStyles::paletteColor(i), stylePalette[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(paletteAccent, paletteBlueDark);
  EXPECT_EQ(paletteAlert, paletteRed);
  EXPECT_EQ(paletteWhite, QColor(Qt::white));
  EXPECT_EQ(styleFontFamilies,
            QStringList({"Source Sans Pro Semibold", "Source Han Sans Medium", "Source Han Sans SC Medium",
                         "Source Han Sans K Medium", "Source Code Pro Semibold", "Liberation Sans", "Liberation Mono",
                         "Arial", "Lucida Console"}));
}

}  // namespace

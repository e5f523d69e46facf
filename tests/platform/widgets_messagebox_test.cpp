// Message box: results through the responder seam and through real button
// touches, custom buttons of the alarm boxes, what gets recorded, and a long
// text shown whole over the tool's window, a path kept whole on its line.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>

#include "boxwhole.h"
#include "qvxmessagebox.h"
#include "widgetstyles.h"

using t4kvrtest::expectWholeOnWindow;
using t4kvrtest::scrollAreaAround;
using t4kvrtest::textLabelOf;

namespace {

class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QvxMessageBox::setResponder({});
    QvxMessageBox::clearRequests();
  }
  void TearDown() override { QvxMessageBox::setResponder({}); }
};

QPushButton* buttonWithText(QWidget* box, const QString& text) {
  for (QPushButton* b : box->findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

TEST_F(MessageBoxTest, ResponderAnswersExecAndRequestIsRecorded) {
  QvxMessageBox::setResponder([](const QvxMessageBoxRequest& r) {
    return r.boxType == QvxMessageBox::Question ? QDialog::Accepted : QDialog::Rejected;
  });
  QvxMessageBox q(1, 2, nullptr);
  q.setBoxTitleColor(WidgetStyles::getPrimaryColor());
  q.setBoxText("Delete set 3?");
  q.setBoxCode("");
  EXPECT_EQ(q.exec(), QDialog::Accepted);
  EXPECT_EQ(q.result(), QDialog::Accepted);
  QvxMessageBox e(4, 2, nullptr);
  e.setBoxTitleColor(WidgetStyles::getAlarmColor());
  e.setBoxText("Connection error");
  e.setBoxCode("14");
  EXPECT_EQ(e.exec(), QDialog::Rejected);
  const QList<QvxMessageBoxRequest> r = QvxMessageBox::requests();
  ASSERT_EQ(r.size(), 2);
  EXPECT_EQ(r.at(0).boxType, 1);
  EXPECT_EQ(r.at(0).text, "Delete set 3?");
  EXPECT_EQ(r.at(0).code, "");
  EXPECT_TRUE(r.at(0).modal);
  EXPECT_EQ(r.at(1).code, "14");
  EXPECT_EQ(r.at(1).titleColor, WidgetStyles::getAlarmColor());
  EXPECT_TRUE(r.at(1).title.isEmpty());
}

TEST_F(MessageBoxTest, RealButtonsDecideTheResult) {
  struct Case {
    int type;
    const char* button;  // "Escape": the key; "close": the window closed
    int result;
  };
  const Case cases[] = {{0, "OK", QDialog::Accepted},
                        {2, "OK", QDialog::Accepted},
                        {4, "OK", QDialog::Accepted},
                        {1, "Yes", QDialog::Accepted},
                        {1, "No", QDialog::Rejected},
                        // A question left without an answer is not No.
                        {1, "Escape", QvxMessageBox::AnswerClosed},
                        {1, "close", QvxMessageBox::AnswerClosed},
                        {0, "Escape", QDialog::Rejected},
                        {4, "close", QDialog::Rejected}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + c.button);
    QvxMessageBox box(c.type, 2, nullptr);
    box.setBoxText("text");
    QTimer::singleShot(0, &box, [&box, &c] {
      const QString how = QString::fromLatin1(c.button);
      if (how == QLatin1String("Escape")) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&box, &escape);
        return;
      }
      if (how == QLatin1String("close")) {
        box.close();
        return;
      }
      QPushButton* b = buttonWithText(&box, how);
      ASSERT_NE(b, nullptr);
      b->click();
    });
    EXPECT_EQ(box.exec(), c.result);
  }
}

// A box that goes away while it runs, with its parent or hidden with its
// window, was not answered: a question gives AnswerClosed, never No; any
// other box Rejected, as before.
TEST_F(MessageBoxTest, ABoxThatGoesAwayWhileItRunsWasNotAnswered) {
  struct Case {
    int type;
    const char* how;  // "parent deleted" or "hidden"
    bool responder;   // through the responder seam, else a real dialog
    int result;
  };
  const Case cases[] = {{1, "parent deleted", false, QvxMessageBox::AnswerClosed},
                        {1, "hidden", false, QvxMessageBox::AnswerClosed},
                        {1, "parent deleted", true, QvxMessageBox::AnswerClosed},
                        {0, "parent deleted", false, QDialog::Rejected},
                        {4, "hidden", false, QDialog::Rejected},
                        {0, "parent deleted", true, QDialog::Rejected}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + c.how + (c.responder ? " (responder)" : ""));
    QPointer<QWidget> page = new QWidget;
    QPointer<QvxMessageBox> box = new QvxMessageBox(c.type, 2, page);
    const bool deleteParent = QString::fromLatin1(c.how) == QLatin1String("parent deleted");
    auto goAway = [&] {
      if (deleteParent)
        delete page.data();
      else
        box->hide();
    };
    if (c.responder)
      QvxMessageBox::setResponder([&](const QvxMessageBoxRequest&) {
        goAway();
        return int(QDialog::Rejected);
      });
    else
      QTimer::singleShot(0, box.data(), goAway);
    EXPECT_EQ(box->exec(), c.result);
    QvxMessageBox::setResponder({});
    EXPECT_EQ(box.isNull(), deleteParent);
    delete page.data();
  }
}

TEST_F(MessageBoxTest, CodeLineShownOnlyWithACode) {
  QvxMessageBox box(4, 2, nullptr);
  box.setBoxCode("3");
  EXPECT_EQ(box.boxCode(), "3");
  box.setBoxCode("");
  EXPECT_EQ(box.boxCode(), "");
}

TEST_F(MessageBoxTest, CustomButtonsOfAlarmBoxesThroughTheResponder) {
  QvxMessageBox::setResponder([](const QvxMessageBoxRequest&) { return int(QvxMessageBox::AnswerCustomRight); });
  QvxMessageBox box(6, 2, nullptr);
  int left = 0, right = 0;
  QObject::connect(&box, &QvxMessageBox::customLeftClicked, [&] { ++left; });
  QObject::connect(&box, &QvxMessageBox::customRightClicked, [&] { ++right; });
  EXPECT_EQ(box.exec(), QDialog::Accepted);
  EXPECT_EQ(right, 1);
  EXPECT_EQ(left, 0);
  // A custom answer means nothing to a box without custom buttons.
  QvxMessageBox info(0, 2, nullptr);
  QObject::connect(&info, &QvxMessageBox::customRightClicked, [&] { ++right; });
  EXPECT_EQ(info.exec(), QDialog::Rejected);
  EXPECT_EQ(right, 1);
}

TEST_F(MessageBoxTest, ShownAlarmBoxClosesAndFreesItselfOnACustomTouch) {
  QWidget container;
  QPointer<QvxMessageBox> box = new QvxMessageBox(6, 2, &container);
  box->setBoxTitle("ST_RPM_FAIL");
  box->setBoxText("description");
  box->setBoxCode("29");
  int hide = 0;
  QObject::connect(box.data(), &QvxMessageBox::customLeftClicked, [&] { ++hide; });
  box->show();
  QApplication::processEvents();
  ASSERT_EQ(QvxMessageBox::visibleBoxes().size(), 1);
  const QList<QvxMessageBoxRequest> r = QvxMessageBox::requests();
  ASSERT_EQ(r.size(), 1);
  EXPECT_FALSE(r.at(0).modal);
  EXPECT_EQ(r.at(0).code, "29");
  box->clickCustomLeft();
  EXPECT_EQ(hide, 1);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(box.isNull());
  EXPECT_TRUE(QvxMessageBox::visibleBoxes().isEmpty());
}

TEST_F(MessageBoxTest, AcknowledgeWhileRunningExecEndsExecAccepted) {
  QvxMessageBox box(3, 2, nullptr);
  int ack = 0;
  QObject::connect(&box, &QvxMessageBox::customRightClicked, [&] { ++ack; });
  QTimer::singleShot(0, &box, [&box] { box.clickCustomRight(); });
  EXPECT_EQ(box.exec(), QDialog::Accepted);
  EXPECT_EQ(ack, 1);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // box on the stack must survive
  EXPECT_EQ(box.boxType(), 3);
}

TEST_F(MessageBoxTest, AcceptClosesAShownBoxWithoutFreeingOrdinaryBoxes) {
  QPointer<QvxMessageBox> box = new QvxMessageBox(2, 2, nullptr);
  box->show();
  QApplication::processEvents();
  box->accept();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(box.isNull());
  EXPECT_FALSE(box->isVisible());
  delete box;
}

// Boxes open centred over the program's window, also when they have no
// parent or their parent page is not on screen, and never reach past it.
TEST_F(MessageBoxTest, OpensCentredOverTheProgramWindow) {
  QWidget window;
  window.setGeometry(0, 0, 640, 400);  // off the screen's centre
  window.show();
  QWidget hiddenPage;  // a page that is not shown (its own top level)
  struct Case {
    const char* name;
    QWidget* parent;
    QString text;
  };
  const Case cases[] = {
      {"parent on screen", &window, QStringLiteral("Short")},
      {"no parent", nullptr, QStringLiteral("Short")},
      {"parent not shown", &hiddenPage, QStringLiteral("Short")},
      {"larger than the window", &window, QString(4000, QLatin1Char('W'))},
  };
  for (const Case& c : cases) {
    auto* box = new QvxMessageBox(QvxMessageBox::Alarm, 2, c.parent);
    QPointer<QvxMessageBox> guard(box);
    box->setBoxText(c.text);
    box->show();
    QApplication::processEvents();
    const QRect g = box->geometry();
    if (g.width() <= window.width() && g.height() <= window.height()) {
      EXPECT_LE((g.center() - window.geometry().center()).manhattanLength(), 2) << c.name;
    } else {
      EXPECT_EQ(g.left(), window.geometry().left()) << c.name;
      EXPECT_GE(g.top(), window.geometry().top()) << c.name;
    }
    delete guard.data();
  }
}

// --- Long texts over the tool's window (800x480) ---------------------------

// Texts of the update's boxes as the tool joins them: shipped English texts,
// a copy's folder path, a list of paths.
const char* const kNotCompleted =
    "The update could not be completed - The calibration could not be saved; the file system was not formatted.";
const char* const kListingNotRead =
    "The device's listing of its calibration came back incomplete, garbled or of another folder, or two readings of "
    "it differed, so nothing was taken from it. Check the link to the device (cable, connectors, line speed) and run "
    "the update again.";
const char* const kFolderNotTaken =
    "The device lists its calibration folder C:\\CALIB but refused to go into it, so it could not be seen whether it "
    "holds a calibration. Switch the device off and on and run the update again. If the folder is refused again: on "
    "the file-system page, choose drive C: and the folder CALIB, and save TCALIB.BIN to this computer if it is there; "
    "then have the device's file system checked before it is formatted.";
const char* const kDriveCNotTaken =
    "The device did not take drive C:, so it could not be seen whether it holds a calibration. On the file-system "
    "page, choose drive C: and save CALIB\\TCALIB.BIN to this computer if it is there. A device that really has no "
    "drive C: any more is formatted on that page (Format All); then run the update again.";
const char* const kPutDiffers =
    "The calibration was put back on the device several times, but the device does not hold it as it was (its "
    "length, bytes or time differ). The next update of this device puts it again. The copy stays on this computer "
    "in:";
const char* const kPutLeftFiles =
    "Putting the calibration back also made these files or folders on the device (a name or a path was changed on "
    "its way). The device does not use them; they can be deleted on the file-system page:";
const char* const kCopyFolder = "C:\\Users\\operator\\AppData\\Local\\t4kvr\\update\\tcalibcopy\\dev_3132333435363738";

QString joined(std::initializer_list<QString> lines) { return QStringList(lines).join(QLatin1Char('\n')); }

QString folderList(int lines) {
  QStringList l;
  for (int i = 0; i < lines; ++i)
    l << QStringLiteral("%1_%2\\TCALIB.BIN").arg(QString::fromLatin1(kCopyFolder)).arg(i, 2, 10, QLatin1Char('0'));
  return l.join(QLatin1Char('\n'));
}

// Over the tool's 800x480 window, drawn with the tool's font.
class MessageBoxOverTheTool : public MessageBoxTest {
 protected:
  void SetUp() override {
    MessageBoxTest::SetUp();
    QApplication::setFont(WidgetStyles::defaultFont(QString()));
    window.setWindowFlags(Qt::FramelessWindowHint);  // as the tool's
    window.setGeometry(0, 0, 800, 480);
    window.show();
  }
  void TearDown() override {
    QApplication::setFont(appFont);
    MessageBoxTest::TearDown();
  }

  QvxMessageBox* shownBox(int type, const QString& text, const QString& code = QString()) {
    auto* box = new QvxMessageBox(type, 2, &window);
    box->setBoxText(text);
    box->setBoxCode(code);
    box->show();
    QApplication::processEvents();
    return box;
  }

  const QFont appFont = QApplication::font();
  QWidget window;
};

TEST_F(MessageBoxOverTheTool, ALongTextIsShownWholeWithTheButtonsBelowIt) {
  struct Case {
    const char* name;
    int type;
    QString text;
    const char* code;
  };
  const QString longPath = QString::fromLatin1(kCopyFolder) + QStringLiteral("\\tcalib_kept_before_the_update_") +
                           QString(90, QLatin1Char('7')) + QStringLiteral(".bin");
  const Case cases[] = {
      {"two joined texts", 4, joined({kNotCompleted, kListingNotRead}), ""},
      {"three joined texts", 4, joined({kNotCompleted, kFolderNotTaken, kDriveCNotTaken}), "14"},
      {"a copy's folder at the end", 2, joined({kNotCompleted, kPutDiffers, kCopyFolder}), ""},
      {"a path wider than the box", 4, joined({kPutDiffers, longPath}), ""},
      {"15 lines of folders", 0, joined({kPutDiffers, folderList(15)}), ""},
      {"a question with all of it", 1,
       joined({kNotCompleted, kFolderNotTaken, kDriveCNotTaken, kListingNotRead, kPutDiffers, folderList(6)}), "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QvxMessageBox* box = shownBox(c.type, c.text, QString::fromLatin1(c.code));
    expectWholeOnWindow(box, &window);
    delete box;
  }
}

// The tool runs its boxes with exec(): the same box the same way.
TEST_F(MessageBoxOverTheTool, ABoxRunWithExecShowsItsTextWhole) {
  QvxMessageBox box(4, 2, &window);
  box.setBoxText(joined({kNotCompleted, kFolderNotTaken, kDriveCNotTaken, kPutDiffers, folderList(8)}));
  bool looked = false;
  QTimer::singleShot(0, &box, [&] {
    expectWholeOnWindow(&box, &window);
    looked = true;
    box.accept();
  });
  EXPECT_EQ(box.exec(), QDialog::Accepted);
  EXPECT_TRUE(looked);
}

TEST_F(MessageBoxOverTheTool, AShortTextKeepsACompactBox) {
  QvxMessageBox* box = shownBox(1, QStringLiteral("Delete set 3?"));
  expectWholeOnWindow(box, &window);
  EXPECT_LE(box->height(), window.height() / 2);
  EXPECT_LE(box->width(), window.width() * 2 / 3);
  for (QScrollBar* bar : box->findChildren<QScrollBar*>()) EXPECT_FALSE(bar->isVisible());
  delete box;
}

// The text of the first n words: cut at one length after another, a text
// is shown in a few lines at a box's usual width, then in just as many lines
// as the window holds, then in more.
QString firstWords(const QStringList& words, int n) { return QStringList(words.mid(0, n)).join(QLatin1Char(' ')); }

// Whatever its kind and buttons, a box whose text does not fit at its usual
// width takes the window's width before its text scrolls; the text of a box
// that scrolls was wrapped for the width its label has beside the bar.
TEST_F(MessageBoxOverTheTool, ABoxGrowsToTheWindowsWidthBeforeItScrolls) {
  const QString text = joined({kListingNotRead, kFolderNotTaken, kDriveCNotTaken, kPutDiffers});
  const QStringList words =
      joined({text, text}).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  const int kinds[] = {QvxMessageBox::Information, QvxMessageBox::Question, QvxMessageBox::Warning,
                       QvxMessageBox::Error};
  for (int type : kinds) {
    int compact = 0, grown = 0, scrolled = 0;
    for (int n = 40; n <= words.size() && scrolled < 4; n += 2) {
      SCOPED_TRACE(std::to_string(type) + ", " + std::to_string(n) + " words");
      QvxMessageBox* box = shownBox(type, firstWords(words, n));
      expectWholeOnWindow(box, &window);
      const int widest = t4kvrtest::widestBoxOn(box, &window);
      if (t4kvrtest::textScrolls(box)) {
        ++scrolled;
      } else if (box->width() == widest) {
        ++grown;
      } else {
        ++compact;
        EXPECT_LE(box->width(), window.width() * 2 / 3);  // a text that fits keeps the usual width
      }
      delete box;
    }
    // The lengths reach from a box of the usual width over one that had to
    // grow to one that scrolls.
    EXPECT_GT(compact, 0) << type;
    EXPECT_GT(grown, 0) << type;
    EXPECT_GT(scrolled, 0) << type;
  }
}

// The lines the label's text is drawn in at the label's width, as the label
// lays them out: where each ends, as a place in the box's text (the
// characters the box adds for the line breaker are not in it), and whether
// each is drawn within the width.
struct LaidOutLines {
  QList<int> ends;
  bool withinWidth = true;
};

LaidOutLines laidOutLines(const QString& labelText, const QFont& font, int width) {
  QString text = labelText;
  text.replace(QLatin1Char('\n'), QChar::LineSeparator);  // as the label draws it
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  LaidOutLines out;
  int shown = 0;  // characters of the box's text before `at`
  int at = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    if (line.naturalTextWidth() > width) out.withinWidth = false;
    for (const int end = line.textStart() + line.textLength(); at < end; ++at)
      if (!t4kvrtest::shownText(QString(text.at(at))).isEmpty()) ++shown;
    out.ends << shown;
  }
  layout.endLayout();
  return out;
}

// The piece [from, to) of the box's text as its label holds it, with the
// characters the box added inside it.
QString labelPiece(const QString& labelText, int from, int to) {
  QString piece;
  int shown = 0;  // characters of the box's text before it
  for (const QChar c : labelText) {
    const bool added = t4kvrtest::shownText(QString(c)).isEmpty();
    if (added ? shown > from && shown < to : shown >= from && shown < to) piece += c;
    if (!added) ++shown;
  }
  return piece;
}

QImage drawn(const QString& text, const QFont& font) {
  const QFontMetrics fm(font);
  QImage image(fm.horizontalAdvance(text) + 40, fm.height() + 8, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(QPoint(4, 4 + fm.ascent()), text);
  return image;
}

// Line breaking as Qt does it ends a line between a drive's colon and the
// backslash after it ("C:" on one line, "\CALIB\TCALIC.BIN" on the next), or
// after any '/' of a path. Wherever the text before it makes the line end, a
// path that fits on a line is drawn whole on one; a path wider than the line
// still wraps, after a path separator, each of its lines drawn whole.
TEST_F(MessageBoxOverTheTool, APathThatFitsOnALineIsKeptWholeOnIt) {
  struct Case {
    const char* name;
    const char* lead;   // cut after each of its words in turn
    QString wide;       // a path wider than the line, after the lead ("" none)
    QStringList paths;  // after them, joined with ", ": each fits on a line
  };
  const QString wide = QString::fromLatin1(kCopyFolder) + QStringLiteral("\\tcalib_kept_before_the_update_") +
                       QString(40, QLatin1Char('7')) + QStringLiteral(".bin");
  const Case cases[] = {
      {"the files a put left on the device", kPutLeftFiles, QString(),
       {QStringLiteral("C:\\CALIB\\TCALIC.BIN"), QStringLiteral("C:\\CALIB\\TCALIB.BIX"),
        QStringLiteral("C:\\TCALIB.BIN"), QStringLiteral("A:\\CALIB\\TCALIB.BIN")}},
      {"a folder on this computer", kPutDiffers, QString(),
       {QStringLiteral("/home/operator/.local/share/t4kvr/tcalibcopy/dev_41303030303030303031/")}},
      {"a path wider than the line first", kPutLeftFiles, wide, {QStringLiteral("C:\\CALIB\\TCALIC.BIN")}},
  };
  for (const Case& c : cases) {
    const QStringList words =
        QString::fromLatin1(c.lead).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    const QStringList paths = c.wide.isEmpty() ? c.paths : QStringList(c.wide) + c.paths;
    int splitByQt = 0;  // lengths at which Qt's own breaks end a line in a path that fits
    for (int n = 1; n <= words.size(); ++n) {
      const QString text = firstWords(words, n) + QLatin1Char(' ') + paths.join(QStringLiteral(", "));
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(n) + " words");
      QvxMessageBox* box = shownBox(QvxMessageBox::Warning, text);
      expectWholeOnWindow(box, &window);
      const QLabel* label = textLabelOf(box, text);
      ASSERT_NE(label, nullptr);
      const int width = label->contentsRect().width();
      const LaidOutLines lines = laidOutLines(label->text(), label->font(), width);
      EXPECT_TRUE(lines.withinWidth);
      // Qt's own breaks: the label's text without the word joiners.
      const LaidOutLines byQt = laidOutLines(QString(label->text()).remove(QChar(0x2060)), label->font(), width);
      for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const int from = text.indexOf(path), to = from + path.size();
        const bool fits = label->fontMetrics().horizontalAdvance(path) <= width;
        ASSERT_EQ(fits, path != c.wide);
        if (fits) {
          // What keeps it whole draws nothing.
          const QString held = labelPiece(label->text(), from, to);
          EXPECT_NE(held, path);
          EXPECT_EQ(drawn(held, label->font()), drawn(path, label->font()));
        }
        int ends = 0;  // of lines in the path
        for (int end : lines.ends) {
          if (end <= from || end >= to) continue;
          ++ends;
          const QString before = text.mid(from, end - from);
          EXPECT_FALSE(fits) << "a line ends after " << before.toStdString();
          EXPECT_TRUE(before.endsWith(QLatin1Char('\\')) || before.endsWith(QLatin1Char('/')))
              << "a line ends after " << before.toStdString();
        }
        if (!fits) {
          EXPECT_GT(ends, 0) << "the path does not wrap";
        }
        for (int end : byQt.ends)
          if (fits && end > from && end < to) ++splitByQt;
      }
      delete box;
    }
    EXPECT_GT(splitByQt, 0) << c.name << ": no length at which a line would end in a path";
  }
}

// A box given another text while it is open fits the new text.
TEST_F(MessageBoxOverTheTool, ATextSetWhileShownIsShownWhole) {
  QvxMessageBox* box = shownBox(4, QStringLiteral("Connection error"), QStringLiteral("14"));
  box->setBoxText(joined({kNotCompleted, kFolderNotTaken, kDriveCNotTaken, kPutDiffers, kCopyFolder}));
  QApplication::processEvents();
  expectWholeOnWindow(box, &window);
  delete box;
}

// A finger drags the text that scrolls; the drag touches no button.
TEST_F(MessageBoxOverTheTool, DraggingTheTextScrollsIt) {
  QvxMessageBox* box = shownBox(1, joined({kNotCompleted, kFolderNotTaken, kDriveCNotTaken, folderList(15)}));
  int answers = 0;
  QObject::connect(box, &QDialog::finished, [&] { ++answers; });
  QLabel* label = textLabelOf(box, box->boxText());
  ASSERT_NE(label, nullptr);
  QScrollArea* scroll = scrollAreaAround(label, box);
  ASSERT_NE(scroll, nullptr);
  QScrollBar* bar = scroll->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 100);
  const QPoint from(scroll->viewport()->width() / 2, scroll->viewport()->height() - 10);
  // Screen positions of the finger: the text moves under it.
  auto drag = [&](const QPoint& by) {
    QWidget* under = scroll->viewport()->childAt(from);
    if (!under) under = scroll->viewport();
    const QPoint start = scroll->viewport()->mapToGlobal(from);
    auto send = [under](QEvent::Type type, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons held) {
      QMouseEvent e(type, under->mapFromGlobal(at), at, button, held, Qt::NoModifier);
      QApplication::sendEvent(under, &e);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    for (int s = 1; s <= 10; ++s) send(QEvent::MouseMove, start + by * s / 10, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start + by, Qt::LeftButton, Qt::NoButton);
  };
  drag(QPoint(0, -100));
  EXPECT_EQ(bar->value(), 100);  // the finger's way
  drag(QPoint(0, 60));
  EXPECT_EQ(bar->value(), 40);
  EXPECT_EQ(answers, 0);
  EXPECT_TRUE(box->isVisible());
  delete box;
}

}  // namespace

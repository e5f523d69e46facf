// Message box: results through the responder seam and through real button
// touches, custom buttons of the alarm boxes, and what gets recorded.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "qvxmessagebox.h"
#include "widgetstyles.h"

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

}  // namespace


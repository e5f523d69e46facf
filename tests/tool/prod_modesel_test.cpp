// The mode selection page on the fake device: its rows, the commands OK
// posts, a refused command, the header's Home and Back through the page's
// states, when the page refuses to open, and its set list.
#include "clickablelabel.h"
#include "gugridmenu.h"
#include "gumodeldlista.h"
#include "gumodellistlista.h"
#include "gumodeloptionslista.h"
#include "guplainbar.h"
#include "guplainpagescontainer.h"
#include "modeloptions.h"
#include "prod_header_fixture.h"
#include "proglayout.h"
#include "r7ktmodesel.h"

using namespace prodtest;

namespace {

class ModeSelection : public HeaderFixture {
 protected:
  using HeaderFixture::touch;
  void SetUp() override {
    HeaderFixture::SetUp();
    d->connected = true;
    dev.setStat(60, 1);
    dev.setSets({0, 1, 2, 5});
  }
  void TearDown() override {
    d->connected = false;
    HeaderFixture::TearDown();
  }
  // Opens the page from the home page; null when it did not open.
  r7ktModeSelViewer* open() {
    d->ModeSet();
    clearRecords();
    return qobject_cast<r7ktModeSelViewer*>(d->modeSelPage);
  }
  bool home() const { return header()->homeButton()->isClickEnabled(); }
  bool back() const { return header()->backButton()->isClickEnabled(); }
  bool okShown(r7ktModeSelViewer* p) const { return p->progLayout()->okcancIsVisible(); }
  bool touch(r7ktModeSelViewer* p, int row) { return p->progLayout()->clickCell(row, ModelOptions::ColLabel); }
};

TEST_F(ModeSelection, RowsShowTheDevicesModeAndSet) {
  dev.setState(12, 2);
  r7ktModeSelViewer* p = open();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(shown(), p);
  EXPECT_EQ(container()->pageTitleId(p), "XT_MODE_SELECTION");
  EXPECT_FALSE(header()->functionButton()->isVisible());
  ModelOptions* m = p->model();
  ASSERT_EQ(m->rowCount(), 3);
  EXPECT_EQ(m->label(0), "XT_AUTO");
  EXPECT_EQ(m->label(1), "XT_MANUAL");
  EXPECT_EQ(m->label(2), "XT_SET_SELECTION");
  EXPECT_FALSE(m->isSelected(0));
  EXPECT_TRUE(m->isSelected(1));
  EXPECT_EQ(m->value(2), "3");
  EXPECT_TRUE(m->isEditEnabled(2));
  EXPECT_FALSE(okShown(p));
  EXPECT_FALSE(p->isEditing());
  d->Home();
  EXPECT_EQ(d->modeSelPage, nullptr);

  // Automatic mode: the set cannot be chosen; hardware type 17: no set row.
  dev.setState(3, 0);
  p = open();
  EXPECT_TRUE(p->model()->isSelected(0));
  EXPECT_FALSE(p->model()->isEditEnabled(2));
  EXPECT_FALSE(touch(p, 2));
  d->Home();
  dev.setStat(60, 17);
  p = open();
  EXPECT_EQ(p->model()->rowCount(), 2);
}

TEST_F(ModeSelection, OkPostsTheChosenModeAndSet) {
  struct Case {
    const char* name;
    int hw;
    int state;
    QList<int> rows;  // rows touched, in order (2: pick set 5 on the set list)
    QStringList sent;
  };
  const Case cases[] = {
      {"to automatic", 1, 12, {0}, {commandText(12, 1)}},
      {"to manual with the set shown", 1, 3, {1}, {commandText(12, 0), commandText(15, 0)}},
      {"manual, another set", 1, 12, {2}, {commandText(12, 0), commandText(15, 5)}},
      {"manual on hardware 17", 17, 3, {1}, {commandText(12, 0)}},
      {"there and back", 1, 3, {1, 0}, {commandText(12, 1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    d->Home();
    flushDeletes();
    dev.setStat(60, static_cast<std::uint32_t>(c.hw));
    dev.setState(c.state, 0);
    r7ktModeSelViewer* p = open();
    ASSERT_NE(p, nullptr);
    for (int row : c.rows) {
      if (row == 2) {
        ASSERT_TRUE(touch(p, 2));
        ASSERT_EQ(shown(), d->setNoPage);
        ASSERT_TRUE(touch(d->setNoPage, 3, guModellistListA::ColText));  // sets 0,1,2,5: row 3 is set 5
        d->Back();
      } else {
        ASSERT_TRUE(touch(p, row));
      }
    }
    EXPECT_TRUE(okShown(p));
    ASSERT_TRUE(p->progLayout()->clickOk());
    EXPECT_EQ(dev.sentOf("C"), c.sent);
    EXPECT_FALSE(okShown(p));
    EXPECT_FALSE(p->isEditing());
  }
}

TEST_F(ModeSelection, TouchingTheModeShownChangesNothing) {
  dev.setState(12, 1);
  r7ktModeSelViewer* p = open();
  ASSERT_TRUE(touch(p, 1));
  EXPECT_FALSE(p->isEditing());
  EXPECT_FALSE(okShown(p));
  EXPECT_TRUE(p->model()->isSelected(1));
  // The set shown, chosen again on the list: no edit either.
  ASSERT_TRUE(touch(p, 2));
  ASSERT_TRUE(touch(d->setNoPage, 1, guModellistListA::ColText));  // set 1
  EXPECT_FALSE(p->isEditing());
  EXPECT_TRUE(dev.sentOf("C").isEmpty());
}

TEST_F(ModeSelection, ARefusedCommandIsToldAndThePageShowsTheDevice) {
  // Command 12 times out: the device stays automatic.
  dev.setState(3, 4);
  r7ktModeSelViewer* p = open();
  results.results[12] = R7ZZSRVI_TIMEOUT;
  ASSERT_TRUE(touch(p, 1));
  ASSERT_TRUE(p->progLayout()->clickOk());
  ASSERT_EQ(modalMessages().size(), 1);
  EXPECT_EQ(modalMessages().first().text, "ST_AUTOMAN_FAIL");
  EXPECT_EQ(modalMessages().first().boxType, QvxMessageBox::Error);
  EXPECT_EQ(dev.sent, QStringList{commandText(12, 0)});
  EXPECT_TRUE(p->model()->isSelected(0));
  EXPECT_FALSE(p->model()->isSelected(1));
  EXPECT_FALSE(p->model()->isEditEnabled(2));
  EXPECT_EQ(p->model()->value(2), "5");
  EXPECT_FALSE(p->isEditing());
  EXPECT_FALSE(okShown(p));

  // Command 12 goes through, 15 fails: the device is manual with its old
  // set, and the page says so (the set row takes touches again).
  results.results.clear();
  results.results[15] = R7ZZSRVI_NOT_QUEUED;
  clearRecords();
  ASSERT_TRUE(touch(p, 1));
  dev.setState(12, 4);  // what the device does with command 12
  ASSERT_TRUE(p->progLayout()->clickOk());
  EXPECT_EQ(dev.sent, (QStringList{commandText(12, 0), commandText(15, 4)}));
  EXPECT_EQ(modalMessages().size(), 1);
  EXPECT_TRUE(p->model()->isSelected(1));
  EXPECT_TRUE(p->model()->isEditEnabled(2));
  EXPECT_TRUE(touch(p, 2));
}

TEST_F(ModeSelection, CancelRereadsTheDeviceAndPostsNothing) {
  dev.setState(12, 0);
  r7ktModeSelViewer* p = open();
  ASSERT_TRUE(touch(p, 0));
  EXPECT_FALSE(p->model()->isEditEnabled(2));
  ASSERT_TRUE(p->progLayout()->clickCancel());
  EXPECT_TRUE(dev.sent.isEmpty());
  EXPECT_TRUE(p->model()->isSelected(1));
  EXPECT_TRUE(p->model()->isEditEnabled(2));
  EXPECT_FALSE(okShown(p));
}

TEST_F(ModeSelection, HeaderButtonsThroughThePageStates) {
  dev.setState(12, 0);
  // Opened from the home page, whose Home and Back are off.
  ASSERT_EQ(shown(), d->mainMenu);
  ASSERT_FALSE(home());
  r7ktModeSelViewer* p = open();
  EXPECT_TRUE(back());
  EXPECT_TRUE(home());

  // A mode change: editing, no way off the page but OK and Cancel.
  ASSERT_TRUE(touch(p, 0));
  EXPECT_TRUE(okShown(p));
  EXPECT_FALSE(back());
  EXPECT_FALSE(home());
  ASSERT_TRUE(p->progLayout()->clickCancel());
  EXPECT_TRUE(back());
  EXPECT_TRUE(home());

  // The set list: Back on, Home as it was.
  ASSERT_TRUE(touch(p, 2));
  ASSERT_EQ(shown(), d->setNoPage);
  EXPECT_TRUE(back());
  EXPECT_TRUE(home());
  // Another set: editing, Back still on to return, Home off.
  ASSERT_TRUE(touch(d->setNoPage, 2, guModellistListA::ColText));  // set 2
  EXPECT_TRUE(p->isEditing());
  EXPECT_EQ(p->model()->value(2), "3");
  EXPECT_TRUE(back());
  EXPECT_FALSE(home());
  // Back on the list: the page, still editing, with Home and Back off.
  d->Back();
  EXPECT_EQ(shown(), p);
  EXPECT_EQ(d->setNoPage, nullptr);
  EXPECT_TRUE(okShown(p));
  EXPECT_FALSE(back());
  EXPECT_FALSE(home());
  ASSERT_TRUE(p->progLayout()->clickOk());
  EXPECT_EQ(dev.sentOf("C"), (QStringList{commandText(12, 0), commandText(15, 2)}));
  EXPECT_TRUE(back());
  EXPECT_TRUE(home());

  // Left: the header as before, the page deleted.
  d->Back();
  EXPECT_EQ(shown(), d->mainMenu);
  EXPECT_EQ(d->modeSelPage, nullptr);
  EXPECT_FALSE(home());
  EXPECT_FALSE(back());
}

TEST_F(ModeSelection, OpenedFromAnotherPageKeepsItsHomeButton) {
  dev.setState(3, 0);
  d->showPage(d->infoMenu, true);
  header()->homeButton()->setClickEnabled(false);
  r7ktModeSelViewer* p = open();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(back());
  EXPECT_FALSE(home());
  ASSERT_TRUE(touch(p, 1));
  ASSERT_TRUE(p->progLayout()->clickCancel());
  EXPECT_FALSE(home());
  d->Back();
  EXPECT_EQ(shown(), d->infoMenu);
}

TEST_F(ModeSelection, RefusesToOpen) {
  dev.setState(12, 0);
  // A page open already.
  r7ktModeSelViewer* first = open();
  ASSERT_NE(first, nullptr);
  d->ModeSet();
  EXPECT_EQ(d->modeSelPage, first);
  EXPECT_EQ(shown(), first);
  d->Home();

  // Not connected.
  d->connected = false;
  d->ModeSet();
  EXPECT_EQ(d->modeSelPage, nullptr);
  d->connected = true;

  // The device busy on its own under flow control.
  for (int state : {5, 8}) {
    dev.setState(state, 0);
    dev.setStat(72, 0x4);
    d->ModeSet();
    EXPECT_EQ(d->modeSelPage, nullptr);
  }
  dev.setStat(72, 0x8);
  d->ModeSet();
  EXPECT_NE(d->modeSelPage, nullptr);
  d->Home();

  // The balancing summary's detail on show.
  d->showPage(d->pSummaryView, true);
  d->ModeSet();
  EXPECT_EQ(d->modeSelPage, nullptr);
  EXPECT_EQ(shown(), d->pSummaryView);
}

TEST_F(ModeSelection, SetListShowsTheSetsThatExist) {
  dev.setSets({0, 2, 5});
  dev.setState(12, 5);
  r7ktModeSelViewer* p = open();
  ASSERT_TRUE(touch(p, 2));
  auto* list = qobject_cast<guModellistListA*>(d->setNoPage);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(shown(), list);
  EXPECT_EQ(container()->pageTitleId(list), "XT_SET_SELECTION");
  EXPECT_TRUE(dev.sent.contains("R19"));
  ASSERT_EQ(list->rowCount(), 3);
  EXPECT_EQ(list->text(0), "ST_SET 1");
  EXPECT_EQ(list->text(1), "ST_SET 3");
  EXPECT_EQ(list->text(2), "ST_SET 6");
  EXPECT_EQ(list->selected(), 2);

  ASSERT_TRUE(touch(list, 1, guModellistListA::ColText));
  EXPECT_EQ(p->currentSetNo(), 2);
  EXPECT_EQ(p->model()->value(2), "3");

  // The list is made anew on every visit; the old one is gone.
  d->Back();
  flushDeletes();
  EXPECT_EQ(d->setNoPage, nullptr);
  ASSERT_TRUE(p->progLayout()->clickCancel());
  ASSERT_TRUE(touch(p, 2));
  ASSERT_NE(d->setNoPage, nullptr);
  EXPECT_EQ(qobject_cast<guModellistListA*>(d->setNoPage)->selected(), 2);
}

}  // namespace

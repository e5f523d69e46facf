// The set selection page on the fake device: the free places it lists, the
// new-set command OK posts for a new set and for a copy, the wait for the
// device to show the set, Cancel, and a device without a free place.
#include <QPointer>

#include "clickablelabel.h"
#include "gumodelmlista.h"
#include "guplainbar.h"
#include "guplainpagescontainer.h"
#include "modeloptions.h"
#include "prod_header_fixture.h"
#include "proglayout.h"
#include "r7ktsetsel.h"

using namespace prodtest;

namespace {

class SetSelection : public HeaderFixture {
 protected:
  void SetUp() override {
    HeaderFixture::SetUp();
    d->connected = true;
    dev.setStat(109, 1);
    // Sets 1, 2 and 4 (ids 0, 1 and 3) exist; manual mode.
    dev.setSets({0, 1, 3});
    dev.setState(12, 0);
    // Opened from the set menu, as the operator does.
    d->Programming();
  }
  void TearDown() override {
    d->connected = false;
    HeaderFixture::TearDown();
  }
  r7ktSetSelector* open(int source) {
    d->showSetSelection(source);
    return qobject_cast<r7ktSetSelector*>(d->pSetSelector);
  }
  // A touch on the mark of the row of set id.
  bool choose(r7ktSetSelector* page, int id) {
    for (int r = 0; r < page->freeSetCount(); ++r)
      if (page->freeSet(r) == id) return page->progLayout()->clickCell(r, ModelOptions::ColAction);
    return false;
  }
};

TEST_F(SetSelection, ListsTheFreePlacesWithTheFirstMarked) {
  ASSERT_EQ(shown(), d->setList);
  clearRecords();
  r7ktSetSelector* page = open(-1);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(shown(), page);
  EXPECT_EQ(dev.sent, QStringList{"R19"});
  EXPECT_EQ(container()->pageTitleId(page), "ST_CREATE_SET");
  EXPECT_EQ(container()->pageHelpId(page), "XT_SET_SELECTION");
  EXPECT_TRUE(page->progLayout()->okcancIsVisible());
  EXPECT_FALSE(header()->functionButton()->isVisible());

  ModelOptions* m = page->model();
  ASSERT_EQ(m->rowCount(), 5);
  const QStringList expected{"ST_SET 3", "ST_SET 5", "ST_SET 6", "ST_SET 7", "ST_SET 8"};
  for (int r = 0; r < 5; ++r) {
    EXPECT_EQ(m->text(r), expected[r]);
    EXPECT_EQ(m->isSelected(r), r == 0);
  }
  EXPECT_EQ(page->selectedSetNo(), 2);

  // Only a touch on the mark chooses.
  ASSERT_TRUE(page->progLayout()->clickCell(1, ModelOptions::ColLabel));
  EXPECT_EQ(page->selectedSetNo(), 2);
  EXPECT_TRUE(m->isSelected(0));
  ASSERT_TRUE(choose(page, 5));
  EXPECT_EQ(page->selectedSetNo(), 5);
  EXPECT_FALSE(m->isSelected(0));
  EXPECT_TRUE(m->isSelected(2));
}

TEST_F(SetSelection, OkAsksTheDeviceForTheSetInTheChosenPlace) {
  struct Case {
    const char* name;
    int source;  // -1 new set
    int place;   // -1: as marked
    QString title;
    std::uint32_t word;
    int paramSet;
  };
  const Case cases[] = {
      {"new set in the first free place", -1, -1, "ST_CREATE_SET", 0x0202, 2},
      {"copy of set 2 into place 5", 1, 4, "ST_COPY_SET 2", 0x0104, 4},
      {"new set in place 5", -1, 4, "ST_CREATE_SET", 0x0404, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    d->Programming();
    clearRecords();
    r7ktSetSelector* page = open(c.source);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(container()->pageTitleId(page), c.title);
    if (c.place >= 0) {
      ASSERT_TRUE(choose(page, c.place));
    }
    ASSERT_TRUE(page->progLayout()->clickOk());
    EXPECT_EQ(commands(13), QStringList{commandText(13, c.word)});
    EXPECT_EQ(d->iParamSet, c.paramSet);
    EXPECT_EQ(d->iCopySourceSet, c.source);
    // Back on the set menu, filled again.
    EXPECT_EQ(shown(), d->setList);
    flushDeletes();
  }
}

TEST_F(SetSelection, OkWaitsUntilTheDeviceShowsTheNewSet) {
  r7ktSetSelector* page = open(-1);
  ASSERT_NE(page, nullptr);
  // The device lists set 3 (id 2) 300 ms after the command.
  std::uint32_t madeAt = 0;
  results.dataAt = [&madeAt](int item, std::uint32_t index, std::uint32_t now, std::uint32_t* v) {
    if (item != 87 || index != r7ktIndex(0, 0, 2) || madeAt == 0) return false;
    *v = now >= madeAt + 300 ? 1 : 0;
    return true;
  };
  madeAt = dev.now;
  clearRecords();
  ASSERT_TRUE(page->progLayout()->clickOk());
  EXPECT_GE(dev.now - madeAt, 300u);
  EXPECT_LT(dev.now - madeAt, 400u);
  // The wait sleeps between its looks instead of spinning.
  EXPECT_LE(dev.sent.count("R19"), 40);
  // The set menu shows it.
  ASSERT_EQ(shown(), d->setList);
  EXPECT_EQ(d->setList->rowCount(), 4);
  EXPECT_EQ(d->setList->text(2), "3");
}

TEST_F(SetSelection, WaitEndsAfterFiveSecondsOrAtOnceWhenTheCommandNeverLeft) {
  r7ktSetSelector* page = open(-1);
  std::uint32_t start = dev.now;
  ASSERT_TRUE(page->progLayout()->clickOk());
  EXPECT_GE(dev.now - start, 5000u);
  EXPECT_LT(dev.now - start, 5100u);
  EXPECT_EQ(shown(), d->setList);

  page = open(-1);
  results.results[13] = R7ZZSRVI_NOT_QUEUED;
  start = dev.now;
  ASSERT_TRUE(page->progLayout()->clickOk());
  EXPECT_EQ(dev.now, start);
  EXPECT_EQ(shown(), d->setList);
}

TEST_F(SetSelection, CancelPostsNothingAndThePageGoes) {
  QPointer<r7ktSetSelector> page = open(2);
  clearRecords();
  ASSERT_TRUE(page->progLayout()->clickCancel());
  EXPECT_TRUE(dev.sentOf("C").isEmpty());
  EXPECT_EQ(shown(), d->setList);
  flushDeletes();
  EXPECT_TRUE(page.isNull());
  EXPECT_EQ(d->pSetSelector, nullptr);

  // A page left another way goes when the next one is made.
  QPointer<r7ktSetSelector> left = open(-1);
  d->Home();
  QPointer<r7ktSetSelector> next = open(-1);
  flushDeletes();
  EXPECT_TRUE(left.isNull());
  EXPECT_FALSE(next.isNull());
  EXPECT_FALSE(container()->hasPage(left));
}

TEST_F(SetSelection, WithoutAFreePlaceOkMakesNothing) {
  dev.setSets({0, 1, 2, 3, 4, 5, 6, 7});
  r7ktSetSelector* page = open(0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->model()->rowCount(), 0);
  EXPECT_EQ(page->selectedSetNo(), -1);
  const int before = d->iParamSet;
  clearRecords();
  ASSERT_TRUE(page->progLayout()->clickOk());
  EXPECT_TRUE(commands(13).isEmpty());
  EXPECT_EQ(d->iParamSet, before);
  EXPECT_EQ(shown(), d->setList);
}

}  // namespace

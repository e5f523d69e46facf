// The manual-state gate of the pages that edit only in manual mode, on a
// stand-in data image: pending changes are never dropped without a word, a
// reload that failed keeps them, and a page on show watches the device so
// that an edit open when the device leaves manual mode ends at once.
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

#include "menutest.h"
#include "modeld.h"
#include "modeloptions.h"
#include "param_device.h"
#include "param_fake.h"
#include "proglayout.h"
#include "qvxkeyboard.h"
#include "qvxmessagebox.h"
#include "r7ktparamalg.h"
#include "r7ktparamalghw.h"
#include "r7ktparamhead.h"
#include "r7ktparamunits.h"
#include "r7zzuserlevel.h"

using namespace paramtest;

namespace {


class GateTest : public FakeFixture {
 protected:
  void SetUp() override {
    FakeFixture::SetUp();
    img->put(61, 0x2531);
    img->put(64, 1);
    img->status[94] = 5;
    img->status[60] = 1;
    menutest::loginLevel(2);
  }
  void TearDown() override {
    FakeFixture::TearDown();
    userLevelReset();
  }
  int angles[4] = {10000, 190000, 20000, 200000};
};

struct GatedPage {
  const char* name;
  std::function<DeviceParamPage*(int* angles)> make;
  bool bar;
};

const GatedPage kPages[] = {
    {"units", [](int*) { return new r7ktParamUnits(false); }, true},
    {"head", [](int*) { return new r7ktParamHead(true, false); }, true},
    {"algorithm, hardware form",
     [](int* a) { return new r7ktParamAlg(true, false, -1, true, true, &a[0], &a[1], &a[2], &a[3]); }, true},
    {"algorithm parameters",
     [](int*) {
       auto* p = new r7ktParamAlgParam(false);
       p->r7ktParamSetPage(true, 1);
       return p;
     },
     false},
};

TEST_F(GateTest, OutsideManualModeDroppedChangesAreToldAndNothingStaysPending) {
  for (const GatedPage& g : kPages) {
    for (const bool pending : {true, false}) {
      SCOPED_TRACE(::testing::Message() << g.name << " pending " << pending);
      img->state = 12;
      std::unique_ptr<DeviceParamPage> page(g.make(angles));
      page->setEditableFlag(pending);
      page->layout()->okcancSetVisible(pending && g.bar);
      PageSignals sig;
      sig.attach(page.get());
      img->state = 10;
      img->clear();
      QvxMessageBox::clearRequests();
      page->r7ktParamSetPage();
      EXPECT_EQ(img->requestCodes(), QList<int>{19});
      EXPECT_FALSE(page->isEditable());
      EXPECT_FALSE(page->builtForManual());
      EXPECT_EQ(sig.home, QList<bool>{true});
      EXPECT_EQ(sig.back, QList<bool>{true});
      EXPECT_FALSE(page->layout()->okcancIsVisible());
      for (int r = 0; r < page->rowCount(); ++r) EXPECT_FALSE(page->optionsModel()->isEditEnabled(r)) << r;
      // Changes were pending: the user is told they were dropped.
      EXPECT_EQ(boxTexts(), pending ? QStringList{"ST_EDITS_DISCARDED"} : QStringList{});
    }
  }
}

TEST_F(GateTest, AReloadThatFailedKeepsThePendingChanges) {
  for (const GatedPage& g : kPages) {
    SCOPED_TRACE(g.name);
    img->state = 12;
    img->requestResult.clear();
    std::unique_ptr<DeviceParamPage> page(g.make(angles));
    page->setEditableFlag(true);
    page->layout()->okcancSetVisible(g.bar);
    PageSignals sig;
    sig.attach(page.get());
    img->state = 10;
    img->requestResult[19] = 14;
    QvxMessageBox::clearRequests();
    page->r7ktParamSetPage();
    // The changes are still in the client copy: still pending, OK/Cancel
    // still there, Home and Back still locked; the rows are read-only.
    EXPECT_TRUE(page->isEditable());
    EXPECT_EQ(page->layout()->okcancIsVisible(), g.bar);
    EXPECT_TRUE(sig.home.isEmpty());
    EXPECT_TRUE(sig.back.isEmpty());
    for (int r = 0; r < page->rowCount(); ++r) EXPECT_FALSE(page->optionsModel()->isEditEnabled(r)) << r;
    ASSERT_EQ(QvxMessageBox::requests().size(), 1);
    EXPECT_EQ(QvxMessageBox::requests()[0].text, "ST_COMMUNICATION_ERROR");
    EXPECT_EQ(QvxMessageBox::requests()[0].code, "14");
  }
}

TEST_F(GateTest, LeavingManualModeWhileThePageIsShownEndsTheEdit) {
  r7ktParamHead page(true, false);
  page.enterParam();
  ASSERT_TRUE(page.isWatching());
  // An on/off change: pending, Back locked, the bar shown.
  ASSERT_TRUE(page.layout()->clickCell(r7ktParamHead::RowHome, ModelOptions::ColAction));
  ASSERT_TRUE(page.isEditable());
  ASSERT_TRUE(page.layout()->okcancIsVisible());
  PageSignals sig;
  sig.attach(&page);
  img->clear();
  QvxMessageBox::clearRequests();

  img->state = 10;
  ASSERT_TRUE(waitUntil([&] { return !page.builtForManual(); }));
  EXPECT_FALSE(page.isEditable());
  EXPECT_FALSE(page.layout()->okcancIsVisible());
  EXPECT_EQ(sig.back, QList<bool>{true});
  EXPECT_EQ(boxTexts(), QStringList{"ST_EDITS_DISCARDED"});
  // The device's head word again (the change was dropped).
  EXPECT_EQ(img->client(61), 0x2531);
  EXPECT_TRUE(page.optionsModel()->isChecked(r7ktParamHead::RowHome));
  for (int r = 0; r < page.rowCount(); ++r) EXPECT_FALSE(page.optionsModel()->isEditEnabled(r)) << r;

  // Back in manual mode the rows can be used again.
  img->state = 12;
  ASSERT_TRUE(waitUntil([&] { return page.builtForManual(); }));
  EXPECT_TRUE(page.optionsModel()->isEditEnabled(r7ktParamHead::RowConnected));
  EXPECT_EQ(boxTexts(), QStringList{"ST_EDITS_DISCARDED"});

  page.leaveParam();
  EXPECT_FALSE(page.isWatching());
}

TEST_F(GateTest, AKeyboardOpenWhenTheDeviceLeavesManualModeCloses) {
  // A real keyboard, open on the algorithm parameter D of set 1.
  QvxKeyboard::setResponder({});
  r7ktParamAlgParam page(false);
  page.r7ktParamSetPage(true, 1);
  page.enterParam();
  bool sawKeyboard = false;
  QTimer::singleShot(0, [&] {
    sawKeyboard = page.keyboard() != nullptr && page.keyboard()->isVisible();
    img->state = 10;
  });
  img->clear();
  ASSERT_TRUE(page.layout()->clickCell(0, ModelOptions::ColAction));
  // The touch returns once the watch has closed the keyboard.
  EXPECT_TRUE(sawKeyboard);
  EXPECT_EQ(page.keyboard(), nullptr);
  EXPECT_TRUE(img->commands().isEmpty());
  ASSERT_TRUE(waitUntil([&] { return !page.builtForManual(); }));
  EXPECT_FALSE(page.optionsModel()->isEditEnabled(0));
  page.leaveParam();
}

// The device leaves manual mode while a value is typed on a page with
// changes pending: the rebuild after the entry tells that they were dropped,
// and the page is deleted while that box is open (the program went home).
// What follows the box must not touch the page.
TEST_F(GateTest, APageDeletedWhileTheBoxAfterAnEntryIsOpenIsNotTouchedAgain) {
  QPointer<r7ktParamAlgParam> page = new r7ktParamAlgParam(false);
  page->r7ktParamSetPage(true, 1);
  page->setEditableFlag(true);
  QvxKeyboard::setResponder([this](const QvxKeyboardRequest&) {
    img->state = 10;
    return QvxKeyboardAnswer{QStringLiteral("5"), true};
  });
  QStringList told;
  QvxMessageBox::setResponder([&](const QvxMessageBoxRequest& r) {
    told << r.text;
    delete page.data();
    return int(QDialog::Accepted);
  });
  img->clear();
  page->layout()->clickCell(0, ModelOptions::ColAction);
  EXPECT_TRUE(page.isNull());
  EXPECT_EQ(told, QStringList{"ST_EDITS_DISCARDED"});
  EXPECT_EQ(commandCodes().size(), 1);
}

TEST_F(GateTest, PagesWithoutTheGateDoNotWatch) {
  auto set = std::make_unique<r7ktParamAlg>(true, false, 2, true, true, &angles[0], &angles[1], &angles[2],
                                            &angles[3]);
  set->enterParam();
  EXPECT_FALSE(set->isGated());
  EXPECT_FALSE(set->isWatching());
  set->leaveParam();
}

// ---- the algorithm set selector -----------------------------------------------------

TEST_F(GateTest, SelectorChoosesASetAnywhereOnItsRow) {
  r7ktParamAlgHw sel(false);
  ASSERT_EQ(sel.menuModel()->rowCount(), 3);
  EXPECT_EQ(sel.menuModel()->text(0), "XT_NORMAL");
  EXPECT_EQ(sel.menuModel()->text(1), "XT_SLOW");
  EXPECT_EQ(sel.menuModel()->text(2), "XT_FAST");
  EXPECT_TRUE(sel.layout()->hasOkCancel());
  int asked = 0;
  QObject::connect(&sel, &r7ktParamAlgHw::AlgoParamListMenuSIGN, [&] { ++asked; });
  for (const auto& touch : {std::make_pair(2, 0), std::make_pair(1, 2), std::make_pair(0, 1)}) {
    ASSERT_TRUE(sel.layout()->clickCell(touch.first, touch.second));
    EXPECT_EQ(sel.chosenSet(), touch.first);
    EXPECT_EQ(sel.property("speedClass").toInt(), touch.first);
  }
  EXPECT_EQ(asked, 3);
  // Nothing read or written by a choice.
  EXPECT_TRUE(img->calls.isEmpty());
}

TEST_F(GateTest, SelectorOutsideManualModeEndsAPendingEdit) {
  const struct {
    std::uint32_t state;
    bool pending;
    QList<int> requests;
    bool editableAfter;
    QStringList boxes;
  } cases[] = {
      {12, true, {}, true, {}},
      {12, false, {}, false, {}},
      // Outside manual mode an edit made on the parameter page is dropped
      // from the client copy (not left there for another page's OK) and told.
      {10, true, {19}, false, {"ST_EDITS_DISCARDED"}},
      {10, false, {}, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.state << " " << c.pending);
    img->state = c.state;
    r7ktParamAlgHw sel(c.pending);
    sel.layout()->okcancSetVisible(c.pending);
    PageSignals sig;
    sig.attach(&sel);
    img->clear();
    QvxMessageBox::clearRequests();
    sel.enterParam();
    EXPECT_EQ(img->requestCodes(), c.requests);
    EXPECT_EQ(sel.isEditable(), c.editableAfter);
    EXPECT_EQ(boxTexts(), c.boxes);
    const bool gated = c.state != 12;
    EXPECT_EQ(sig.home, gated ? QList<bool>{true} : QList<bool>{});
    EXPECT_EQ(sig.back, gated ? QList<bool>{true} : QList<bool>{});
    EXPECT_EQ(sel.layout()->okcancIsVisible(), c.pending && !gated);
    sel.leaveParam();
    EXPECT_FALSE(sel.isWatching());
  }
}

TEST_F(GateTest, SelectorOnShowWatchesTheDevice) {
  r7ktParamAlgHw sel(true);
  sel.layout()->okcancSetVisible(true);
  sel.show();
  sel.enterParam();
  QvxMessageBox::clearRequests();
  img->state = 10;
  ASSERT_TRUE(waitUntil([&] { return !sel.isEditable(); }));
  EXPECT_FALSE(sel.layout()->okcancIsVisible());
  EXPECT_EQ(boxTexts(), QStringList{"ST_EDITS_DISCARDED"});
  sel.leaveParam();
}

}  // namespace

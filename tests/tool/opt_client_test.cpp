// The client options page: the container's help and breadcrumb switched at
// once and stored, and a new user-interface scale stored before the
// program starts itself again with the arguments it was started with (the
// start and the end of the program answered by the test).
#include <QCoreApplication>

#include "gumainstack.h"
#include "guplainpagescontainer.h"
#include "modeloptions.h"
#include "opt_support.h"
#include "proglayout.h"
#include "r7ktparamclient.h"
#include "widgetutils.h"

using namespace opttest;

namespace {

// Swaps the page's restart hooks so that a scale change never starts or quits a real process. Each
// start request is recorded as a whole command line, together with the scale stored at that
// moment.
class ClientPage : public OptionsFixture {
 protected:
  void SetUp() override {
    OptionsFixture::SetUp();
    r7ktParamClient::RestartHooks hooks;
    // The program is put in front of its arguments so that a test can compare the full command
    // line in one step.
    hooks.start = [this](const QString& program, const QStringList& arguments) {
      starts << (QStringList{program} + arguments);
      // What a new instance would read at its start.
      scaleAtStart << stored("options/rescalePercent");
      // The page sees whatever startWorks holds, so a test can set it to false to make the start
      // of a new instance fail.
      return startWorks;
    };
    // This replaces a real quit with a counter, so the process under test keeps running.
    hooks.quit = [this] { ++quits; };
    r7ktParamClient::setRestartHooks(hooks);
  }
  void TearDown() override {
    // The hook lambdas capture this. Default hooks are put back so that no later test calls into a
    // fixture that has already been destroyed.
    r7ktParamClient::setRestartHooks(r7ktParamClient::RestartHooks());
    // stack stays null unless open() ran, and deleting a null pointer does nothing.
    delete stack;
    OptionsFixture::TearDown();
  }

  // The page as the controller builds it: on the main window, shown in its
  // page container.
  r7ktParamClient* open(bool canEdit = true) {
    stack = new guMainStack;
    // The second argument is the pending flag that the Back test below varies; passing false here
    // keeps these pages free of it.
    auto* page = new r7ktParamClient(canEdit, false, 0, stack);
    // The page is added and then shown, so pages() is the container whose help and breadcrumb this
    // page switches.
    stack->pagesContainer()->addPage(page, "XT_CLIENTSETTINGS", "XT_CLIENTSETTINGS");
    stack->pagesContainer()->showPage(page, true);
    return page;
  }
  guPlainPagesContainer* pages() const { return stack->pagesContainer(); }

  guMainStack* stack = nullptr;
  // Holds one entry per start request: the program followed by its arguments.
  QList<QStringList> starts;
  // Holds the scale that was in the settings file at each start, one entry per starts entry.
  QList<QVariant> scaleAtStart;
  bool startWorks = true;
  int quits = 0;
};

// The page reads the file when it is built. Bools, 0/1 and the text "150" are all read. Missing
// keys show both switches off and the scale as "0", and 110 is shown even though no list row
// offers it.
TEST_F(ClientPage, ShowsTheStoredOptions) {
  struct Case {
    const char* what;
    QVariant message, breadcrumb, scale;
    bool messageOn, breadcrumbOn;
    const char* scaleShown;
  } cases[] = {
      {"start-up defaults", QVariant(true), QVariant(true), QVariant(100), true, true, "100"},
      {"as the page stores them", QVariant(0), QVariant(1), QVariant(QString("150")), false, true, "150"},
      {"a scale not offered", QVariant(1), QVariant(0), QVariant(110), true, false, "110"},
      {"missing", QVariant(), QVariant(), QVariant(), false, false, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The whole file is removed, so each case sees only the keys it stores.
    QFile::remove(settingsFilePath());
    if (c.message.isValid()) store("options/messageVisible", c.message);
    if (c.breadcrumb.isValid()) store("options/breadcrumbVisible", c.breadcrumb);
    if (c.scale.isValid()) store("options/rescalePercent", c.scale);
    r7ktParamClient page(true, false, 0, nullptr);
    ModelOptions* m = page.optionsModel();
    ASSERT_EQ(m->rowCount(), 3);
    EXPECT_EQ(m->label(0), "XT_MESSAGEVISIBLE");
    EXPECT_EQ(m->type(0), ModelOptions::TypeOnOff);
    EXPECT_EQ(m->isChecked(0), c.messageOn);
    EXPECT_EQ(m->label(1), "XT_BREADCRUMBVISIBLE");
    EXPECT_EQ(m->type(1), ModelOptions::TypeOnOff);
    EXPECT_EQ(m->isChecked(1), c.breadcrumbOn);
    EXPECT_EQ(m->label(2), "XT_RESIZE");
    EXPECT_EQ(m->type(2), ModelOptions::TypeChoice);
    EXPECT_EQ(m->value(2), c.scaleShown);
  }
}

TEST_F(ClientPage, HelpAndBreadcrumbSwitchAtOnceAndAreStoredAsNumbers) {
  store("options/messageVisible", true);
  store("options/breadcrumbVisible", true);
  r7ktParamClient* page = open();
  HeaderRequests header;
  header.attach(page);
  struct Case {
    int row;
    const char* key;
    std::function<bool()> shown;
  } cases[] = {{0, "options/messageVisible", [this] { return pages()->isHelpVisible(); }},
               {1, "options/breadcrumbVisible", [this] { return pages()->isBreadcrumbVisible(); }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Both keys start as true, so the clicks store 0, then 1, then 0, and each click flips the
    // container at once.
    for (int expected : {0, 1, 0}) {
      ASSERT_TRUE(page->layout()->clickCell(c.row, ModelOptions::ColAction));
      EXPECT_EQ(stored(c.key), QVariant(expected));
      // The value is stored as an Int even though the key was first stored as a bool.
      EXPECT_EQ(stored(c.key).type(), QVariant::Int);
      EXPECT_EQ(c.shown(), expected != 0);
      EXPECT_EQ(page->optionsModel()->isChecked(c.row), expected != 0);
    }
  }
  // The other option was left alone by each.
  EXPECT_FALSE(pages()->isHelpVisible());
  EXPECT_FALSE(pages()->isBreadcrumbVisible());
  // A page built later (as after a restart) shows what was stored.
  r7ktParamClient later(true, false, 0, nullptr);
  // The stored 0 is read back as unchecked by a page built afterwards.
  EXPECT_FALSE(later.optionsModel()->isChecked(0));
  EXPECT_FALSE(later.optionsModel()->isChecked(1));
  // Switching help or breadcrumb asks nothing of Home or Back, shows no OK/Cancel bar and starts
  // no new instance.
  EXPECT_TRUE(header.home.isEmpty());
  EXPECT_TRUE(header.back.isEmpty());
  EXPECT_FALSE(page->layout()->okcancIsVisible());
  EXPECT_TRUE(starts.isEmpty());
}

// Without a container the touch still stores the value. Message goes from true to 0, and
// breadcrumb goes from missing (off) to 1.
TEST_F(ClientPage, WithoutAMainWindowTheSwitchesAreOnlyStored) {
  store("options/messageVisible", true);
  r7ktParamClient page(true, false, 0, nullptr);
  ASSERT_TRUE(page.layout()->clickCell(0, ModelOptions::ColAction));
  ASSERT_TRUE(page.layout()->clickCell(1, ModelOptions::ColAction));
  EXPECT_EQ(stored("options/messageVisible"), QVariant(0));
  EXPECT_EQ(stored("options/breadcrumbVisible"), QVariant(1));
}

// Only ColAction responds. Rows 0 and 1 switch their option, and row 2 only emits
// RescaleListMenuSIGN and stores nothing.
TEST_F(ClientPage, OnlyTheValueColumnOfAnEditablePageActs) {
  store("options/messageVisible", true);
  r7ktParamClient* page = open();
  SignalCount asked(page, &r7ktParamClient::RescaleListMenuSIGN);
  for (int row : {0, 1, 2})
    for (int column : {ModelOptions::ColLabel, ModelOptions::ColSecond, ModelOptions::ColValue})
      page->layout()->clickCell(row, column);
  EXPECT_EQ(asked.count(), 0);
  EXPECT_EQ(stored("options/messageVisible"), QVariant(true));
  ASSERT_TRUE(page->layout()->clickCell(2, ModelOptions::ColAction));
  EXPECT_EQ(asked.count(), 1);
  EXPECT_EQ(stored("options/rescalePercent"), QVariant());

  // A read-only page on the same stack refuses ColAction on every row: clickCell returns false.
  r7ktParamClient readOnly(false, false, 0, stack);
  SignalCount notAsked(&readOnly, &r7ktParamClient::RescaleListMenuSIGN);
  for (int row : {0, 1, 2}) EXPECT_FALSE(readOnly.layout()->clickCell(row, ModelOptions::ColAction)) << row;
  EXPECT_EQ(notAsked.count(), 0);
  EXPECT_EQ(stored("options/messageVisible"), QVariant(true));
  // Help is still shown because no click above reached the message switch.
  EXPECT_TRUE(pages()->isHelpVisible());
}

TEST_F(ClientPage, TheScaleInUseOnlyRebuilds) {
  store("options/rescalePercent", 125);
  r7ktParamClient* page = open();
  // List row 2 stands for 125 (see the scales table below), which equals the stored scale, so no
  // restart is requested.
  page->RescaleListMenuChange(listRow(2));
  // A row the list does not have counts as 100.
  store("options/rescalePercent", 100);
  r7ktParamClient* second = new r7ktParamClient(true, false, 0, stack);
  // The fixture's listRow(7, 8) and an invalid index both count as 100, which equals the stored
  // 100, so they do nothing either.
  second->RescaleListMenuChange(listRow(7, 8));
  second->RescaleListMenuChange(QModelIndex());
  delete second;
  EXPECT_TRUE(boxes().isEmpty());
  EXPECT_TRUE(starts.isEmpty());
  EXPECT_EQ(quits, 0);
  EXPECT_EQ(stored("options/rescalePercent"), QVariant(100));
  // The first page keeps showing its own 125 even though the file now holds 100.
  EXPECT_EQ(page->optionsModel()->value(2), "125");
}

TEST_F(ClientPage, ANewScaleIsStoredThenTheProgramStartsAgainWithItsArguments) {
  store("options/rescalePercent", 100);
  r7ktParamClient* page = open();
  HeaderRequests header;
  header.attach(page);
  page->RescaleListMenuChange(listRow(2));

  ASSERT_EQ(boxes().size(), 1);
  EXPECT_EQ(boxes()[0].boxType, 0);  // information
  EXPECT_EQ(boxes()[0].text, "ST_REQUIRE_RESTART_HI");
  EXPECT_EQ(boxes()[0].code, "");
  // The new scale is stored as the text "125", not as an int, and it is stored before the start is
  // requested.
  EXPECT_EQ(stored("options/rescalePercent"), QVariant(QString("125")));
  ASSERT_EQ(starts.size(), 1);
  // The program file, then the arguments after it - not the program again.
  QStringList expected = QCoreApplication::arguments().mid(1);
  expected.prepend(QCoreApplication::applicationFilePath());
  EXPECT_EQ(starts[0], expected);
  // The new instance finds the new scale in the file.
  EXPECT_EQ(scaleAtStart[0], QVariant(QString("125")));
  // The quit comes only after a start that succeeded. The page then stops being editable.
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(page->scalePercent(), 125);
  EXPECT_EQ(page->optionsModel()->value(2), "125");
  EXPECT_TRUE(header.home.isEmpty());
  EXPECT_TRUE(header.back.isEmpty());
  EXPECT_FALSE(page->isEditable());

  // Each row's scale.
  const int scales[] = {75, 100, 125, 150, 200};
  // Rows 0 to 4 map to 75, 100, 125, 150 and 200. Storing 110 first means that no row matches the
  // scale in use, so each choice stores its scale and requests one start.
  for (int row = 0; row < 5; ++row) {
    store("options/rescalePercent", 110);
    r7ktParamClient p(true, false, 0, stack);
    starts.clear();
    p.RescaleListMenuChange(listRow(row));
    EXPECT_EQ(stored("options/rescalePercent"), QVariant(QString::number(scales[row]))) << row;
    EXPECT_EQ(starts.size(), 1) << row;
  }
}

TEST_F(ClientPage, WhenNoNewInstanceStartsThisOneStaysWithTheScaleStored) {
  store("options/rescalePercent", 100);
  // The start hook will report failure, so the page must not quit.
  startWorks = false;
  r7ktParamClient* page = open();
  page->RescaleListMenuChange(listRow(4));
  EXPECT_EQ(starts.size(), 1);
  EXPECT_EQ(quits, 0);
  EXPECT_EQ(stored("options/rescalePercent"), QVariant(QString("200")));
  EXPECT_EQ(page->optionsModel()->value(2), "200");
  // Picking it again does not try once more: it is the scale of the next start.
  page->RescaleListMenuChange(listRow(4));
  EXPECT_EQ(starts.size(), 1);
  EXPECT_EQ(boxes().size(), 1);
}

TEST_F(ClientPage, BackIsFreedOnEntryAndLockedOnLeaveOnlyAsThePendingFlagSays) {
  // Each pass records exactly one Back request. Not pending gives {true}, pending gives {false},
  // and editability equals the flag.
  for (bool pending : {false, true}) {
    SCOPED_TRACE(pending);
    store("options/rescalePercent", 125);
    r7ktParamClient page(true, pending, 0, nullptr);
    HeaderRequests header;
    header.attach(&page);
    // The file changes after construction; the page must ignore it and show its own 125.
    store("options/rescalePercent", 150);
    page.enterParam();
    page.leaveParam();
    EXPECT_EQ(header.back, pending ? QList<bool>{false} : QList<bool>{true});
    EXPECT_TRUE(header.home.isEmpty());
    EXPECT_EQ(page.isEditable(), pending);
    // Entering rebuilds from the page's own copy, not from the file.
    EXPECT_EQ(page.optionsModel()->value(2), "125");
  }
}

// Unit code 3 with zeros maps to the seconds icon in the resources. Drawing it at 32x20 must leave
// at least one pixel that is not fully transparent.
TEST(UnitIcons, SecondsHaveAPicture) {
  const QString path = WidgetUtils::getUnitIconPath(3, 0, 0);
  EXPECT_EQ(path, ":/IMAGES/images/units/s.svg");
  EXPECT_TRUE(QFile::exists(path));
  const QImage drawn = WidgetUtils::getPixmapFromSVG(path, QSize(32, 20), QColor(), true, QSize(), 100).toImage();
  // The scan stops at the first pixel with a nonzero alpha.
  bool anyInk = false;
  for (int y = 0; y < drawn.height() && !anyInk; ++y)
    for (int x = 0; x < drawn.width() && !anyInk; ++x) anyInk = qAlpha(drawn.pixel(x, y)) != 0;
  EXPECT_TRUE(anyInk);
}

}  // namespace

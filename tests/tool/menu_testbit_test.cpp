// Test-bit and backup-restore menus: the rows' read-only states by user level
// and connection state, the slots' gates, and the one operation that answers
// the backup page's OK. (The factory reset against a device is in
// menu_device_test.)
#include "clickablelabel.h"
#include "gumainstack.h"
#include "gumodeldlista.h"
#include "guplainbar.h"
#include "guplainpagescontainer.h"
#include "menutest.h"
#include "proglayout.h"

using namespace menutest;

namespace {

// row() builds an index in the text column; backupLayout() casts the backup page's layout to
// ProgLayout, which gives null if it is of another type.
class TestBitMenus : public MenuFixture {
 protected:
  QModelIndex row(guModelDListA* list, int r) { return list->model()->index(r, guModelDListA::ColText); }
  ProgLayout* backupLayout() { return qobject_cast<ProgLayout*>(d->bckRstPage->layout()); }
};

// Disconnected, TestBit leaves the test-bit list unshown; once connected, the same call shows it.
TEST_F(TestBitMenus, TestBitListOnlyWhileConnected) {
  d->TestBit();
  EXPECT_NE(shown(), d->testBitMenu);
  d->connected = true;
  d->TestBit();
  EXPECT_EQ(shown(), d->testBitMenu);
}

// Rows 0 and 1 each make one test page keyed by its title id, and row 2 makes none.
TEST_F(TestBitMenus, TestRowsOpenTheTestPagesWithoutHeaderRequests) {
  d->connected = true;
  d->TestBit();
  struct Case {
    int row;
    const char* key;
  } cases[] = {{0, "XT_TEST_INPUT"}, {1, "XT_TEST_OUTPUT"}, {2, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    d->paramPagesMade.clear();
    d->selTestBit(row(d->testBitMenu, c.row));
    if (!c.key) {
      EXPECT_TRUE(d->paramPagesMade.isEmpty());
      EXPECT_EQ(shown(), d->testBitMenu);
      continue;
    }
    ASSERT_EQ(d->paramPagesMade.size(), 1);
    TestParamPage* page = d->paramPagesMade[0];
    EXPECT_EQ(page->key, c.key);
    EXPECT_EQ(shown(), page);
    EXPECT_EQ(d->tempParamPage, page);
    // The page has been entered at least once by the time it is shown.
    EXPECT_GE(page->enters, 1);
    EXPECT_EQ(container()->pageTitleId(page), c.key);
    // The test pages are not wired to the header's Home and Back.
    emit page->enablingHomeSIGN(false);
    EXPECT_TRUE(header()->homeButton()->isClickEnabled());
    d->Back();
    flushDeletes();
  }
  // With the input test's key marked unknown, row 0 makes no page and the list stays shown.
  d->unknownParamKeys = QStringList{"XT_TEST_INPUT"};
  d->selTestBit(row(d->testBitMenu, 0));
  EXPECT_EQ(shown(), d->testBitMenu);
}

// Four levels times two connection states: load only offline, restore offline and above level 0,
// backup always, and factory reset never without a device in its manual state.
TEST_F(TestBitMenus, BackupRowsReadOnlyByLevelAndConnection) {
  const QStringList ids = {"XT_LOAD", "XT_RESTORE", "XT_BACKUP", "XT_FACTORY"};
  for (int level = 0; level <= 3; ++level) {
    loginAs(*d, level);
    for (bool online : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "level " << level << (online ? " connected" : " disconnected"));
      d->connected = online;
      d->BackupRestore();
      EXPECT_EQ(shown(), d->backupMenu);
      ASSERT_EQ(d->backupMenu->rowCount(), 4);
      for (int r = 0; r < 4; ++r) EXPECT_EQ(d->backupMenu->textId(r), ids[r]);
      EXPECT_EQ(d->backupMenu->isRowClickable(0), !online);
      EXPECT_EQ(d->backupMenu->isRowClickable(1), !online && level > 0);
      EXPECT_TRUE(d->backupMenu->isRowClickable(2));
      // Without a device in its manual state there is no factory reset.
      EXPECT_FALSE(d->backupMenu->isRowClickable(3));
      d->Home();
    }
  }
}

// userLevelName is set by name here instead of through loginAs. Row 4 is past the last row and
// opens nothing.
TEST_F(TestBitMenus, FileOperationsOpenTheBackupPageWhenTheirGateHolds) {
  struct Case {
    bool online;
    const char* level;
    int row;
    const char* slot;  // the operation behind OK; nullptr: the page does not open
    BackupRestoreModeE mode;
    const char* title;
  } cases[] = {
      {false, "END USER", 0, "ConnectDeviceLoad", load_mode, "XT_LOAD"},
      {false, "END USER", 1, nullptr, load_mode, nullptr},
      {false, "END USER", 2, "ConnectDeviceUpload", backup_mode, "XT_BACKUP"},
      {false, "OEM USER", 1, "ConnectDeviceDownload", restore_mode, "XT_RESTORE"},
      {true, "SERVICE USER", 0, nullptr, load_mode, nullptr},
      {true, "SERVICE USER", 1, nullptr, load_mode, nullptr},
      {true, "END USER", 2, "ConnectDeviceUpload", backup_mode, "XT_BACKUP"},
      {true, "PROD USER", 3, nullptr, load_mode, nullptr},  // no device in its manual state
      {false, "PROD USER", 4, nullptr, load_mode, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.online ? "connected " : "disconnected ") << c.level << " row " << c.row);
    d->Home();
    d->connected = c.online;
    d->userLevelName = QLatin1String(c.level);
    d->BackupRestore();
    maint.fills.clear();
    QvxMessageBox::clearRequests();
    d->calls.clear();
    d->selBackupRestore(row(d->backupMenu, c.row));
    // No case may raise a message box, whether or not the page opens.
    EXPECT_TRUE(QvxMessageBox::requests().isEmpty());
    if (!c.slot) {
      EXPECT_EQ(shown(), d->backupMenu);
      EXPECT_TRUE(maint.fills.isEmpty());
      continue;
    }
    ASSERT_EQ(shown(), d->bckRstPage);
    ASSERT_EQ(maint.fills.size(), 1);
    // The page is filled exactly once, in the mode of the chosen row, for example backup_mode for
    // row 2.
    EXPECT_EQ(maint.fills[0], c.mode);
    EXPECT_EQ(container()->titleText(), c.title);
    backupLayout()->okcancSetVisible(true);
    ASSERT_TRUE(backupLayout()->clickOk());
    EXPECT_EQ(d->calls, QStringList{c.slot});
  }
}

// Load is chosen first, then backup; OK must call only the backup's slot, so each choice replaces
// the previous OK target instead of adding to it.
TEST_F(TestBitMenus, OnlyTheLastChosenOperationAnswersOk) {
  d->BackupRestore();
  d->selBackupRestore(row(d->backupMenu, 0));  // load
  d->Back();
  d->selBackupRestore(row(d->backupMenu, 2));  // backup
  d->calls.clear();
  backupLayout()->okcancSetVisible(true);
  ASSERT_TRUE(backupLayout()->clickOk());
  EXPECT_EQ(d->calls, QStringList{"ConnectDeviceUpload"});
  // Cancel still goes back.
  ASSERT_TRUE(backupLayout()->clickCancel());
  // Cancel returns to the backup list without recording a call.
  EXPECT_EQ(shown(), d->backupMenu);
}

}  // namespace

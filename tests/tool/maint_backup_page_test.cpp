// The backup and restore page: what each operation shows when it is
// prepared, the file dialog each one opens, what an accepted choice hands to
// the controller and keeps, and the dialogs that choose nothing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

#include "modeloptions.h"
#include "proglayout.h"
#include "r7zzbackuprestore.h"
#include "r7zzdirector.h"
#include "r7zzsettings.h"
#include "settingsxml.h"
#include "testenv.h"
#include "widgetstyles.h"

#include "qtprint.h"

namespace {

// The text the page shows, and the controller holds, when no file is chosen; the tests compare
// rows and targets with it.
const QString kNone = QStringLiteral("--------");

class BackupPage : public ::testing::Test {
 protected:
  void SetUp() override {
    // Removing the settings file leaves no remembered choice, so each test starts with the
    // dialog's home-folder start unless it writes the key itself.
    QFile::remove(settingsFilePath());
    folder = QString::fromStdString(t4kvrtest::tempDir()) + "/backups";
    QDir(folder).removeRecursively();
    // The old subfolder must exist because the start-folder cases remember a file inside it and
    // expect the dialog to open there.
    ASSERT_TRUE(QDir().mkpath(folder + "/old"));
    d = new r7zzDirector(nullptr, "T4kVRTool", QPixmap(), "t4kvrtool");
    page = new r7zzBckRstPage(nullptr, d);
  }
  void TearDown() override {
    // The responder lambda captures this, so it is cleared before the fixture goes away; otherwise
    // a later test's dialog would call into a dead fixture.
    WidgetStyles::setFileDialogResponder({});
    // The page was built with d, so it is deleted before d.
    delete page;
    delete d;
  }

  // The dialog answers: selects `file` (nothing when empty) and accepts or
  // rejects; what it was asked is kept.
  void dialogAnswers(const QString& file, bool accept = true) {
    // Each dialog is counted and its setup recorded before it is answered, so a test can check
    // what was asked as well as what came back.
    WidgetStyles::setFileDialogResponder([this, file, accept](QFileDialog* dialog) {
      ++dialogs;
      fileMode = dialog->fileMode();
      acceptMode = dialog->acceptMode();
      filters = dialog->nameFilters();
      suffix = dialog->defaultSuffix();
      startFolder = dialog->directory().absolutePath();
      // With an empty file nothing is selected, so an accepted dialog hands back no file.
      if (!file.isEmpty()) dialog->selectFile(file);
      return accept ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
  }
  // Clicks the Action cell of row 0 through the page's own handler, not through the view.
  void touchFile() { page->itemClick(page->model()->index(0, ModelOptions::ColAction)); }
  QString shown() const { return page->model()->value(0); }
  bool okShown() const { return page->progLayout()->okcancIsVisible(); }
  // A fresh SettingsXml on each call reads what the page last wrote to the settings file.
  QString remembered() const {
    return SettingsXml(settingsFilePath()).value("backup/backuprestorefile").toString();
  }
  // The file is created empty; restore and load open their dialogs in ExistingFile mode, so the
  // chosen file must exist.
  QString makeFile(const QString& name) {
    const QString path = folder + "/" + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    return path;
  }

  QString folder;
  r7zzDirector* d = nullptr;
  r7zzBckRstPage* page = nullptr;
  int dialogs = 0;
  // These defaults match no expected mode, so a dialog that never ran fails the mode checks.
  QFileDialog::FileMode fileMode = QFileDialog::Directory;
  QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
  QStringList filters;
  QString suffix, startFolder;
};

// For example, backup with target /data/a.tvr still shows kNone with OK hidden, while load and
// restore show /data/a.tvr with OK.
TEST_F(BackupPage, PreparationShowsTheTargetFileForLoadAndRestoreOnly) {
  struct Case {
    BackupRestoreModeE mode;
    const char* target;  // null: none chosen yet
    QString row;
    bool ok;
  } cases[] = {
      {backup_mode, nullptr, kNone, false},    {load_mode, nullptr, kNone, false},
      {restore_mode, nullptr, kNone, false},   {backup_mode, "/data/a.tvr", kNone, false},
      {load_mode, "/data/a.tvr", "/data/a.tvr", true}, {restore_mode, "/data/a.tvr", "/data/a.tvr", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("mode %1 target %2").arg(c.mode).arg(c.target ? c.target : "none").toStdString());
    d->qTargetFileSet(c.target ? QString::fromLatin1(c.target) : kNone);
    // The OK button is first set to the opposite of the expected state, so the fill must set it
    // either way.
    page->progLayout()->okcancSetVisible(!c.ok);  // whatever the page showed before
    page->bckRstFileListFill(c.mode);
    // Prepared twice in a row: still the one row.
    page->bckRstFileListFill(c.mode);
    EXPECT_EQ(page->mode(), c.mode);
    ASSERT_EQ(page->model()->rowCount(), 1);
    EXPECT_EQ(page->model()->label(0), "XT_FILE");
    EXPECT_EQ(shown(), c.row);
    EXPECT_EQ(okShown(), c.ok);
    QTableView* view = page->progLayout()->viewPtr();
    EXPECT_EQ(view->model(), page->model());
    EXPECT_TRUE(view->isColumnHidden(ModelOptions::ColSecond));
    EXPECT_FALSE(view->isColumnHidden(ModelOptions::ColValue));
    EXPECT_EQ(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(page->layout(), page->progLayout());
    // The preparation hands nothing on.
    EXPECT_EQ(d->qTargetFileGet(), c.target ? QString::fromLatin1(c.target) : kNone);
  }
}

TEST_F(BackupPage, EachOperationOpensItsDialogAndAChoiceIsHandedOnAndKept) {
  const QString existing = makeFile("line1.tvr");
  struct Case {
    BackupRestoreModeE mode;
    QString selected;
    QString chosen;
    QFileDialog::FileMode fileMode;
    QFileDialog::AcceptMode acceptMode;
  } cases[] = {
      // A backup may name a new file; without an extension it gets ".tvr".
      {backup_mode, folder + "/new", folder + "/new.tvr", QFileDialog::AnyFile, QFileDialog::AcceptSave},
      {backup_mode, folder + "/new2.tvr", folder + "/new2.tvr", QFileDialog::AnyFile, QFileDialog::AcceptSave},
      {restore_mode, existing, existing, QFileDialog::ExistingFile, QFileDialog::AcceptOpen},
      {load_mode, existing, existing, QFileDialog::ExistingFile, QFileDialog::AcceptOpen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("mode %1").arg(c.mode).toStdString());
    // The last choice was in another folder: the dialog starts there.
    SettingsXml(settingsFilePath()).setValue("backup/backuprestorefile", folder + "/old/x.tvr");
    d->qTargetFileSet(kNone);
    page->bckRstFileListFill(c.mode);
    dialogs = 0;
    // For backup_mode, selecting folder/new yields folder/new.tvr through the dialog's default
    // suffix "tvr".
    dialogAnswers(c.selected);
    touchFile();
    ASSERT_EQ(dialogs, 1);
    EXPECT_EQ(fileMode, c.fileMode);
    EXPECT_EQ(acceptMode, c.acceptMode);
    EXPECT_EQ(filters, QStringList{"*.tvr"});
    EXPECT_EQ(suffix, "tvr");
    EXPECT_EQ(startFolder, folder + "/old");

    // An accepted choice must reach three places: the controller's target, the page's row, and the
    // remembered setting.
    EXPECT_EQ(d->qTargetFileGet(), c.chosen);
    EXPECT_EQ(shown(), c.chosen);
    EXPECT_EQ(remembered(), c.chosen);
    EXPECT_TRUE(okShown());
  }
  // No earlier choice: the dialog starts in the home folder.
  QFile::remove(settingsFilePath());
  // With the settings file gone, the dialog must start in the home folder.
  page->bckRstFileListFill(load_mode);
  dialogAnswers(existing);
  touchFile();
  EXPECT_EQ(startFolder, QDir::homePath());
}

TEST_F(BackupPage, ADialogThatChoosesNoFileChangesNothing) {
  const QString earlier = makeFile("earlier.tvr");
  struct Case {
    const char* what;
    QString selected;
    bool accept;
  } cases[] = {
      {"cancelled", earlier, false},
      // (The dialog then answers with its folder, or with nothing.)
      {"accepted without a file", QString(), true},
  };
  for (BackupRestoreModeE mode : {backup_mode, restore_mode, load_mode}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(QStringLiteral("mode %1, %2").arg(mode).arg(c.what).toStdString());
      d->qTargetFileSet(kNone);
      // The remembered file is set before each case so the test can check that a dialog choosing
      // nothing leaves it unchanged.
      SettingsXml(settingsFilePath()).setValue("backup/backuprestorefile", earlier);
      page->bckRstFileListFill(mode);
      dialogs = 0;
      dialogAnswers(c.selected, c.accept);
      touchFile();
      EXPECT_EQ(dialogs, 1);
      // Both a cancel and an accept without a file leave the target at kNone and OK hidden.
      EXPECT_EQ(d->qTargetFileGet(), kNone);
      EXPECT_EQ(shown(), kNone);
      EXPECT_EQ(remembered(), earlier);
      EXPECT_FALSE(okShown());
    }
  }
  // A restore with a file chosen before keeps it and its OK.
  d->qTargetFileSet(earlier);
  // When a target was already held, an accept without a file keeps that target and leaves its OK
  // shown.
  page->bckRstFileListFill(restore_mode);
  dialogAnswers(QString(), true);
  touchFile();
  EXPECT_EQ(d->qTargetFileGet(), earlier);
  EXPECT_EQ(shown(), earlier);
  EXPECT_TRUE(okShown());
}

TEST_F(BackupPage, OnlyTheRowsActionCellOpensTheDialog) {
  page->bckRstFileListFill(backup_mode);
  dialogAnswers(folder + "/x.tvr");
  // Clicks on the row's other columns, on an index of another model, and on an invalid index must
  // all open no dialog.
  for (int column = 0; column < 3; ++column) page->itemClick(page->model()->index(0, column));
  QStandardItemModel other(2, 4);
  page->itemClick(other.index(1, 3));
  page->itemClick(QModelIndex());
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(d->qTargetFileGet(), kNone);
  // Touches arrive through the layout's view.
  EXPECT_TRUE(page->progLayout()->clickCell(0, ModelOptions::ColAction));
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(d->qTargetFileGet(), folder + "/x.tvr");
}

TEST_F(BackupPage, BackupAfterRestoreAsksForItsFileAgain) {
  const QString file = makeFile("r.tvr");
  page->bckRstFileListFill(restore_mode);
  dialogAnswers(file);
  touchFile();
  ASSERT_TRUE(okShown());
  // Backup always asks for its file again, so its row shows kNone with OK hidden even though the
  // controller still holds the restore file; load then shows that file again.
  page->bckRstFileListFill(backup_mode);
  EXPECT_EQ(shown(), kNone);
  EXPECT_FALSE(okShown());
  EXPECT_EQ(d->qTargetFileGet(), file);  // the controller keeps it
  page->bckRstFileListFill(load_mode);
  EXPECT_EQ(shown(), file);
  EXPECT_TRUE(okShown());
}

}  // namespace

// The balancing log options page: the defaults its first visit writes, the
// log switch, and the choice of the log file in the file dialog (answered
// by the test): what it offers, what it stores after OK, Cancel or an OK
// without a file name.
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMetaObject>
#include <functional>

#include "modeloptions.h"
#include "opt_support.h"
#include "proglayout.h"
#include "r7ktparamlogbal.h"
#include "testenv.h"
#include "widgetstyles.h"

using namespace opttest;

namespace {

// What the dialog looked like when it was shown.
struct DialogSeen {
  // This is empty when the dialog had no selected file.
  QString preselected;  // the first selected file
  QString folder;
  Qt::WindowFlags flags;
  bool nonNative = false;
  // These defaults differ from what the page is expected to set, so a field left unrecorded cannot
  // match by chance.
  QFileDialog::FileMode fileMode = QFileDialog::ExistingFile;
  QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptSave;
  QString suffix;
  QStringList filters;
  QString okText, cancelText;
  // This is true only when the dialog's parent is an r7ktParamLogBal, checked by class name.
  bool childOfPage = false;
};

// Gives each test a logs folder under the test temp dir and records every file dialog the page
// opens.
class LogPage : public OptionsFixture {
 protected:
  void SetUp() override {
    OptionsFixture::SetUp();
    logFolder = QString::fromStdString(t4kvrtest::tempDir()) + "/logs";
    QDir().mkpath(logFolder);
  }
  void TearDown() override {
    // The responder captures this, so it is cleared before the fixture goes away.
    WidgetStyles::setFileDialogResponder(nullptr);
    OptionsFixture::TearDown();
  }

  // Every dialog is recorded and answered by `act` (accepted when it returns true).
  void answerDialogs(std::function<bool(QFileDialog*)> act) {
    // The responder gets the dialog before it would be shown. It records its state first, so act
    // can change the selection without affecting the record.
    WidgetStyles::setFileDialogResponder([this, act](QFileDialog* d) {
      DialogSeen s;
      const QStringList files = d->selectedFiles();
      s.preselected = files.isEmpty() ? QString() : files.first();
      s.folder = d->directory().absolutePath();
      s.flags = d->windowFlags();
      s.nonNative = d->testOption(QFileDialog::DontUseNativeDialog);
      s.fileMode = d->fileMode();
      s.acceptMode = d->acceptMode();
      s.suffix = d->defaultSuffix();
      s.filters = d->nameFilters();
      s.okText = d->labelText(QFileDialog::Accept);
      s.cancelText = d->labelText(QFileDialog::Reject);
      s.childOfPage = d->parent() != nullptr && d->parent()->inherits("r7ktParamLogBal");
      dialogs << s;
      return act(d) ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
  }
  // Row 1 is the log file and row 0 is the switch; both act only through ColAction.
  static bool clickFile(r7ktParamLogBal& page) { return page.layout()->clickCell(1, ModelOptions::ColAction); }
  static bool clickSwitch(r7ktParamLogBal& page) { return page.layout()->clickCell(0, ModelOptions::ColAction); }

  QList<DialogSeen> dialogs;
  QString logFolder;
};

// With an empty file the first page writes defaults: "--------" as the file and false, as a Bool,
// as the switch.
TEST_F(LogPage, FirstVisitShowsTheLogOffWithoutAFileAndStoresBoth) {
  r7ktParamLogBal page(true, false, 0, nullptr);
  ModelOptions* m = page.optionsModel();
  ASSERT_EQ(m->rowCount(), 2);
  EXPECT_EQ(m->label(0), "XT_LOG_FILE_ENABLED");
  EXPECT_EQ(m->type(0), ModelOptions::TypeOnOff);
  EXPECT_FALSE(m->isChecked(0));
  EXPECT_TRUE(m->isEditEnabled(0));
  EXPECT_EQ(m->label(1), "XT_LOG_FILE_BALANCING");
  EXPECT_EQ(m->value(1), "--------");
  // The file row cannot be edited while the log is off.
  EXPECT_FALSE(m->isEditEnabled(1));
  EXPECT_EQ(stored("balancinglog/logFile"), QVariant(QString("--------")));
  EXPECT_EQ(stored("balancinglog/logEnab"), QVariant(false));
  EXPECT_EQ(stored("balancinglog/logEnab").type(), QVariant::Bool);
}

TEST_F(LogPage, ShowsWhatIsStored) {
  struct Case {
    const char* what;
    QVariant enabled, file;
    bool on;
    const char* shown;
  } cases[] = {
      {"on with a file", QVariant(true), QVariant(QString("/data/bal.csv")), true, "/data/bal.csv"},
      {"off with a file", QVariant(false), QVariant(QString("/data/bal.csv")), false, "/data/bal.csv"},
      {"on without a file", QVariant(true), QVariant(), true, "--------"},
      {"switch as text", QVariant(QString("true")), QVariant(QString("x.csv")), true, "x.csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(settingsFilePath());
    if (c.enabled.isValid()) store("balancinglog/logEnab", c.enabled);
    if (c.file.isValid()) store("balancinglog/logFile", c.file);
    r7ktParamLogBal page(true, false, 0, nullptr);
    EXPECT_EQ(page.optionsModel()->isChecked(0), c.on);
    // The file row becomes editable only when the switch is on.
    EXPECT_EQ(page.optionsModel()->isEditEnabled(1), c.on);
    EXPECT_EQ(page.optionsModel()->value(1), c.shown);
    // Keys that were there stay as they were.
    if (c.file.isValid()) {
      EXPECT_EQ(stored("balancinglog/logFile"), c.file);
    }
    if (c.enabled.isValid()) {
      EXPECT_EQ(stored("balancinglog/logEnab"), c.enabled);
    }
  }
}

// The switch flips three times. The stored path and its display stay, and there is no header
// request, no edit state and no OK/Cancel bar.
TEST_F(LogPage, TheSwitchTurnsTheLogAndTheFileRowOnAndOffAndKeepsThePath) {
  store("balancinglog/logFile", logFolder + "/run.csv");
  r7ktParamLogBal page(true, false, 0, nullptr);
  HeaderRequests header;
  header.attach(&page);
  ModelOptions* m = page.optionsModel();
  for (bool on : {true, false, true}) {
    ASSERT_TRUE(clickSwitch(page));
    EXPECT_EQ(m->isChecked(0), on);
    EXPECT_EQ(m->isEditEnabled(1), on);
    EXPECT_EQ(stored("balancinglog/logEnab"), QVariant(on));
    EXPECT_EQ(stored("balancinglog/logFile"), QVariant(logFolder + "/run.csv"));
    EXPECT_EQ(m->value(1), logFolder + "/run.csv");
  }
  EXPECT_TRUE(header.home.isEmpty());
  EXPECT_TRUE(header.back.isEmpty());
  EXPECT_FALSE(page.isEditable());
  EXPECT_FALSE(page.layout()->okcancIsVisible());
}

TEST_F(LogPage, NoDialogWhileTheLogIsOffOrForAnotherColumn) {
  answerDialogs([](QFileDialog*) { return true; });
  r7ktParamLogBal page(true, false, 0, nullptr);
  // The row takes no touch while the log is off, and the page itself
  // refuses one that reaches it all the same.
  EXPECT_FALSE(clickFile(page));
  QMetaObject::invokeMethod(&page, "itemClick",
                            Q_ARG(QModelIndex, page.optionsModel()->index(1, ModelOptions::ColAction)));
  EXPECT_TRUE(dialogs.isEmpty());
  // Only the value column acts.
  for (int column : {ModelOptions::ColLabel, ModelOptions::ColSecond, ModelOptions::ColValue}) {
    QMetaObject::invokeMethod(&page, "itemClick", Q_ARG(QModelIndex, page.optionsModel()->index(0, column)));
    // Non-action columns of row 0 do not switch the log on.
    EXPECT_FALSE(page.logEnabled()) << column;
  }
  // With the log on, non-action columns of row 1 still open no dialog.
  ASSERT_TRUE(clickSwitch(page));
  for (int column : {ModelOptions::ColLabel, ModelOptions::ColSecond, ModelOptions::ColValue})
    QMetaObject::invokeMethod(&page, "itemClick", Q_ARG(QModelIndex, page.optionsModel()->index(1, column)));
  EXPECT_TRUE(dialogs.isEmpty());
}

TEST_F(LogPage, TheDialogOffersLogbalInTheHomeFolderUntilAFileIsChosen) {
  const QString chosen = logFolder + "/first.csv";
  answerDialogs([chosen](QFileDialog* d) {
    d->selectFile(chosen);
    return true;
  });
  r7ktParamLogBal page(true, false, 0, nullptr);
  ASSERT_TRUE(clickSwitch(page));
  // Switching on alone chooses no file.
  EXPECT_EQ(stored("balancinglog/logFile"), QVariant(QString("--------")));

  // With "--------" stored, the dialog offers logbal.csv in the home folder, as an any-file open
  // dialog limited to *.csv.
  ASSERT_TRUE(clickFile(page));
  ASSERT_EQ(dialogs.size(), 1);
  const DialogSeen& s = dialogs[0];
  EXPECT_EQ(s.preselected, QDir::homePath() + "/logbal.csv");
  EXPECT_EQ(s.folder, QDir(QDir::homePath()).absolutePath());
  EXPECT_TRUE(s.flags & Qt::FramelessWindowHint);
  EXPECT_TRUE(s.nonNative);
  EXPECT_EQ(s.fileMode, QFileDialog::AnyFile);
  EXPECT_EQ(s.acceptMode, QFileDialog::AcceptOpen);
  EXPECT_EQ(s.suffix, "csv");
  EXPECT_EQ(s.filters, QStringList{"*.csv"});
  EXPECT_EQ(s.okText, "ST_OK");
  EXPECT_EQ(s.cancelText, "ST_CANCEL");
  EXPECT_TRUE(s.childOfPage);

  // The chosen path is stored, shown and held by the page at once.
  EXPECT_EQ(stored("balancinglog/logFile"), QVariant(chosen));
  EXPECT_EQ(page.optionsModel()->value(1), chosen);
  EXPECT_EQ(page.logFile(), chosen);
  // The dialog is not kept for the next choice.
  EXPECT_TRUE(page.findChildren<QFileDialog*>().isEmpty());

  // The next choice starts at the chosen file, in its folder.
  ASSERT_TRUE(clickFile(page));
  ASSERT_EQ(dialogs.size(), 2);
  EXPECT_EQ(dialogs[1].preselected, chosen);
  EXPECT_EQ(dialogs[1].folder, logFolder);
}

TEST_F(LogPage, CancelAndAnOkWithoutAFileNameKeepThePath) {
  const QString kept = logFolder + "/kept.csv";
  store("balancinglog/logEnab", true);
  store("balancinglog/logFile", kept);
  r7ktParamLogBal page(true, false, 0, nullptr);

  // Cancel, even with another file selected.
  answerDialogs([this](QFileDialog* d) {
    d->selectFile(logFolder + "/other.csv");
    return false;
  });
  ASSERT_TRUE(clickFile(page));
  EXPECT_EQ(stored("balancinglog/logFile"), QVariant(kept));
  EXPECT_EQ(page.optionsModel()->value(1), kept);

  // OK with the file name cleared: the dialog answers with its folder.
  answerDialogs([](QFileDialog* d) {
    for (QLineEdit* edit : d->findChildren<QLineEdit*>()) edit->clear();
    return true;
  });
  ASSERT_TRUE(clickFile(page));
  EXPECT_EQ(stored("balancinglog/logFile"), QVariant(kept));
  EXPECT_EQ(page.optionsModel()->value(1), kept);
  EXPECT_EQ(page.logFile(), kept);
  EXPECT_EQ(dialogs.size(), 2);
}

// enterParam re-reads both keys, so values stored after construction show up and the file row
// becomes editable. It sends no header request.
TEST_F(LogPage, EnteringReloadsWhatAnotherWriterStored) {
  r7ktParamLogBal page(true, false, 0, nullptr);
  HeaderRequests header;
  header.attach(&page);
  store("balancinglog/logEnab", true);
  store("balancinglog/logFile", QString("/x/y.csv"));
  page.enterParam();
  EXPECT_TRUE(page.optionsModel()->isChecked(0));
  EXPECT_TRUE(page.optionsModel()->isEditEnabled(1));
  EXPECT_EQ(page.optionsModel()->value(1), "/x/y.csv");
  page.leaveParam();
  EXPECT_TRUE(header.home.isEmpty());
  EXPECT_TRUE(header.back.isEmpty());
}

}  // namespace

// The standard update page on its own: its rows and the package choice,
// the update log, the timed progress, the checks on type texts, firmware
// files, listing lines and versions, and the update's wait.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPixmap>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTimer>

#include "ctl_devsim.h"
#include "devsimvfs.h"
#include "modeloptions.h"
#include "proglayout.h"
#include "r7zzdirector.h"
#include "r7zzsettings.h"
#include "r7zzstdupdate.h"
#include "settingsxml.h"
#include "testenv.h"
#include "upd_rig.h"
#include "widgetstyles.h"

namespace {

class UpdatePage : public ::testing::Test {
 protected:
  // Each test starts with no settings file, so no package choice is left from an earlier test, and
  // with no log folder, so log slots are counted from zero. It also gets an empty folder of its
  // own, named after the test, so that files written by one test never meet another's.
  void SetUp() override {
    QFile::remove(settingsFilePath());
    logFolder = page.updFolderGet() + QStringLiteral("/log");
    QDir(logFolder).removeRecursively();
    folder = QString::fromStdString(t4kvrtest::tempDir()) + QStringLiteral("/") +
             QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
  }
  // The responders capture test locals by reference, so they are cleared here before those locals
  // go out of scope.
  void TearDown() override { WidgetStyles::setFileDialogResponder(nullptr); }

  // The log file path for slot n, zero-padded to two digits: n = 5 gives
  // ".../log/log_update_05.txt".
  QString slot(int n) const { return logFolder + QStringLiteral("/log_update_%1.txt").arg(n, 2, 10, QLatin1Char('0')); }

  // The director is declared before the page, so it is built first and its address is ready when
  // the page takes it.
  r7zzDirector director{nullptr, QStringLiteral("T4kVRTool"), QPixmap(), QStringLiteral("t4kvrtool")};
  r7zzStdUpdatePage page{nullptr, &director};
  QString logFolder;
  QString folder;
};

TEST_F(UpdatePage, RowsAndTheirClicks) {
  ASSERT_EQ(page.model()->rowCount(), 2);
  EXPECT_EQ(page.model()->label(0), QStringLiteral("XT_PACKAGE_FILE"));
  EXPECT_EQ(page.model()->value(0), QStringLiteral("--------"));
  EXPECT_EQ(page.model()->label(1), QStringLiteral("XT_OVERWRITE_ALL"));
  EXPECT_EQ(page.progLayout()->okButtonText(), QStringLiteral("ST_DOWNLOAD"));
  EXPECT_FALSE(page.progLayout()->okcancIsCancelButtonVisible());

  // Every dialog is counted and rejected, so no real file dialog opens and any click that opens
  // one shows up in the count.
  int dialogs = 0;
  WidgetStyles::setFileDialogResponder([&](QFileDialog*) {
    ++dialogs;
    return int(QDialog::Rejected);
  });
  // Label and value cells do nothing.
  for (int row : {0, 1})
    for (int column : {0, 2}) page.itemClick(page.model()->index(row, column));
  // Columns 0 and 2 of either row neither open a dialog nor toggle the overwrite flag.
  EXPECT_EQ(dialogs, 0);
  EXPECT_FALSE(page.bOvwAll);

  // Column 3 of row 1 toggles the overwrite-all flag and the row's check mark together, and a
  // second click turns both off again.
  page.itemClick(page.model()->index(1, 3));
  EXPECT_TRUE(page.bOvwAll);
  EXPECT_TRUE(page.model()->isChecked(1));
  page.itemClick(page.model()->index(1, 3));
  EXPECT_FALSE(page.bOvwAll);
  EXPECT_FALSE(page.model()->isChecked(1));
}

TEST_F(UpdatePage, PackageChoiceIsKeptInTheSettingsAndShowsTheOkBar) {
  const QString first = folder + QStringLiteral("/a/pkg1.tar");
  ASSERT_TRUE(updtest::writeFile(first, "x"));
  QString startFolder;
  QString answer;
  // The responder records where the dialog starts. It rejects while no answer is set and otherwise
  // selects that answer and accepts.
  WidgetStyles::setFileDialogResponder([&](QFileDialog* dialog) {
    startFolder = dialog->directory().absolutePath();
    if (answer.isEmpty()) return int(QDialog::Rejected);
    dialog->selectFile(answer);
    return int(QDialog::Accepted);
  });

  // Cancelled: nothing changes.
  page.itemClick(page.model()->index(0, 3));
  // A rejected dialog leaves the member, the ok bar and the stored setting all untouched.
  EXPECT_TRUE(page.qPackageFile.isEmpty());
  EXPECT_FALSE(page.progLayout()->okcancIsVisible());
  EXPECT_TRUE(SettingsXml(settingsFilePath()).value(QStringLiteral("update/packagefile")).toString().isEmpty());

  answer = first;
  page.itemClick(page.model()->index(0, 3));
  EXPECT_EQ(page.qPackageFile, first);
  EXPECT_EQ(page.model()->value(0), first);
  EXPECT_TRUE(page.progLayout()->okcancIsVisible());
  EXPECT_EQ(SettingsXml(settingsFilePath()).value(QStringLiteral("update/packagefile")).toString(), first);

  // The next choice starts in the folder of the last one.
  answer.clear();
  // With the answer cleared, this third dialog is rejected. It only shows the start folder, and
  // the earlier choice stays.
  page.itemClick(page.model()->index(0, 3));
  EXPECT_EQ(startFolder, folder + QStringLiteral("/a"));
  EXPECT_EQ(page.qPackageFile, first);
}

TEST_F(UpdatePage, LogTakesTheNextFreeFileAndAppendsUntilClosed) {
  QDir().mkpath(logFolder);
  // Slots 00 to 04 exist with old times, so slot 05 is the first free one.
  for (int n = 0; n < 5; ++n) ASSERT_TRUE(updtest::writeFile(slot(n), "old\n", 1600000000 + n));
  // One second is taken off because the log stamp has whole seconds and may be truncated below the
  // current time.
  const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
  page.updLogWrite(QStringLiteral("UPDATE START"));
  page.updLogWrite(QStringLiteral("second"));
  // Both writes go to the same file, which stays open until it is closed.
  EXPECT_EQ(page.updLogFileName(), slot(5));
  page.updLogClose();
  EXPECT_TRUE(page.updLogFileName().isEmpty());

  QFile f(slot(5));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
  // SkipEmptyParts drops the empty piece after the final newline, leaving exactly the two written
  // lines.
  const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2);
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("^(\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d) - UPDATE START$")).match(lines[0]);
  ASSERT_TRUE(m.hasMatch()) << lines[0].toStdString();
  const QDateTime stamp = QDateTime::fromString(m.captured(1), QStringLiteral("dd.MM.yyyy hh:mm:ss"));
  EXPECT_GE(stamp, before);
  EXPECT_LE(stamp, QDateTime::currentDateTime());
  EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" - second")));

  // A new opening takes a new file; the earliest once all ten exist.
  for (int n = 6; n < 10; ++n) ASSERT_TRUE(updtest::writeFile(slot(n), "old\n", 1600000000 + n));
  // Slot 05 now exists from the first run, so all ten slots 00 to 09 exist. Slot 00 has the oldest
  // time, 1600000000.
  page.updLogWrite(QStringLiteral("next run"));
  EXPECT_EQ(page.updLogFileName(), slot(0));
  page.updLogClose();
  // The reused slot holds only the new line, so its old content is not kept.
  EXPECT_EQ(ctltest::logLines(slot(0)), QStringList{QStringLiteral("next run")});
}

TEST_F(UpdatePage, TimedProgressMovesTowards95AndStops) {
  // The expected values match 95 × ticks ÷ total, rounded down: 23 of 46 gives 47.5, so 47. All 46
  // ticks give 95.
  page.iProgressTotal = 46;
  page.iProgressCount = 0;
  for (int i = 0; i < 23; ++i) page.OvwUpdateTimer();
  EXPECT_EQ(page.progressDialog()->value(), 47);
  for (int i = 23; i < 46; ++i) page.OvwUpdateTimer();
  EXPECT_EQ(page.progressDialog()->value(), 95);
  // Ticks past the total never raise the value above 95.
  for (int i = 0; i < 30; ++i) page.OvwUpdateTimer();
  EXPECT_EQ(page.progressDialog()->value(), 95);
}

TEST(UpdateChecks, TypeTexts) {
  struct Case {
    const char* type;
    bool known, lower, letter;
  } cases[] = {
      {"", true, false, false},   {"?", false, false, false}, {"?c", false, false, false},
      {"c", true, true, true},    {"C", true, false, true},   {"r", true, true, false},
      {"R", true, false, false},  {"e", true, true, true},    {"B", true, false, true},
      {"{", true, true, false},   {"CorE", true, false, true}, {"core", true, true, false},
      {"\xc3\xa9", true, true, false},
  };
  // Each row gives the expected answers of the three checks for one type text. SCOPED_TRACE prints
  // the text so a failing row can be found.
  for (const Case& c : cases) {
    const QString t = QString::fromUtf8(c.type);
    SCOPED_TRACE(c.type);
    EXPECT_EQ(r7zzStdUpdatePage::updVerKnown(t), c.known);
    EXPECT_EQ(r7zzStdUpdatePage::updTypeIsLower(t), c.lower);
    EXPECT_EQ(r7zzStdUpdatePage::updTypeLetterValid(t), c.letter);
  }
}

TEST_F(UpdatePage, FirmwareFileOfTypeAndMode) {
  // All three package folders lie under the test's own folder, so removing that folder removes
  // every firmware file.
  page.qS19PkgDir = folder + QStringLiteral("/s19");
  page.qCriPkgDir = folder + QStringLiteral("/cri");
  page.qPanelPkgDir = folder + QStringLiteral("/panel");
  const QString s19c = page.qS19PkgDir + QStringLiteral("/fwmainc/r7kte_c.s19");
  const QString s19r = page.qS19PkgDir + QStringLiteral("/fwmainr/r7kte_r.s19");
  const QString cric = page.qCriPkgDir + QStringLiteral("/fwmainc/t4kvr_m7_c.bin.cri");
  const QString crir = page.qCriPkgDir + QStringLiteral("/fwmainr/t4kvr_m7_r.bin.cri");
  const QString panel = page.qPanelPkgDir + QStringLiteral("/fwpanel/r7ktp.s19");
  struct Case {
    const char* type;
    int mode;
    QString path;  // empty: no file is looked at
  } cases[] = {
      {"c", 0, cric},  {"r", 0, cric},  {"C", 0, s19c}, {"", 0, s19c},   {"R", 0, s19c},
      {"c", 1, crir},  {"r", 1, crir},  {"C", 1, s19r}, {"c", 2, s19c},  {"c", 3, crir},
      {"r", 3, s19r},  {"C", 3, s19r},  {"CorE", 3, {}}, {"x", 4, panel}, {"?", 0, {}},
      {"?", 3, {}},    {"?", 4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " mode " + std::to_string(c.mode));
    const QString type = QString::fromLatin1(c.type);
    // The folder is cleared each time, so the expected file is missing here. The call then returns
    // 42, and 0 once the file is written. Rows with no path return 0 without looking at any file.
    QDir(folder).removeRecursively();
    if (!c.path.isEmpty()) {
      EXPECT_EQ(page.updFwFilePath(type, c.mode), c.path);
    }
    EXPECT_EQ(page.updFwFileName(type, c.mode), c.path.isEmpty() ? 0 : 42);
    if (c.path.isEmpty()) continue;
    ASSERT_TRUE(updtest::writeFile(c.path, "image"));
    EXPECT_EQ(page.updFwFileName(type, c.mode), 0);
  }
  // Modes 5 and -1 give 65 whatever the type text.
  EXPECT_EQ(page.updFwFileName(QStringLiteral("?"), 5), 65);
  EXPECT_EQ(page.updFwFileName(QStringLiteral("c"), -1), 65);
}

TEST_F(UpdatePage, SameFileTestDeletesOnlyWhatTheDeviceSurelyHas) {
  const qint64 device = 1700000000;  // 11-14-2023 22:13:20 UTC
  // One listing line for a 10-byte file with the archive mark and no folder mark, dated at the
  // device time.
  const QString line = QString::fromStdString(devsim::Vfs::listingLine("F00.BIN", 10, device, false, true));
  // The same line with its date, its size or everything after the name
  // made unreadable.
  QString badDate = line, badSize = line;
  // The offsets 22 and 19 follow the layout of the line devsim::Vfs::listingLine produces.
  badDate.replace(22, 2, QStringLiteral("14"));
  badSize.replace(19, 1, QStringLiteral("x"));
  struct Case {
    const char* what;
    QString listing;
    int size;
    qint64 localMs;  // local modification time, ms since 1970
    bool deleted;
  } cases[] = {
      {"same", line, 10, device * 1000, true},
      {"1 s later", line, 10, (device + 1) * 1000, true},
      {"1.9 s earlier", line, 10, device * 1000 - 1900, true},
      {"2 s later", line, 10, (device + 2) * 1000, false},
      {"2 s earlier", line, 10, (device - 2) * 1000, false},
      {"other size", line, 11, device * 1000, false},
      // An unreadable date or size never counts as the same file.
      {"bad date", badDate, 10, device * 1000, false},
      {"bad size", badSize, 10, device * 1000, false},
      {"short line", QStringLiteral("F00.BIN"), 0, device * 1000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString local = folder + QStringLiteral("/F00.BIN");
    // Each row writes exactly c.size bytes and then sets the modification time in UTC
    // milliseconds. A shift under two seconds either way, such as 1 s later or 1.9 s earlier,
    // still counts as the same file; two seconds off does not.
    ASSERT_TRUE(updtest::writeFile(local, QByteArray(c.size, 'x')));
    QFile f(local);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::fromMSecsSinceEpoch(c.localMs, Qt::UTC), QFileDevice::FileModificationTime));
    f.close();
    // checkfile removes the local copy only when the listing line matches it; the file's existence
    // afterwards is the result.
    page.checkfile(local, c.listing);
    EXPECT_EQ(!QFile::exists(local), c.deleted);
  }
  // A folder of that name is never removed.
  QFile::remove(folder + QStringLiteral("/F00.BIN"));
  // A folder under the file's name, checked against a matching line, must survive.
  ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/F00.BIN")));
  page.checkfile(folder + QStringLiteral("/F00.BIN"), line);
  EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/F00.BIN")).isDir());
}

TEST(UpdateChecks, VersionsCompareNumberByNumber) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"V1.10.0", "V1.9.0", 1}, {"V1.9.0", "V1.10.0", -1}, {"V1.2.3", "V1.2.3", 0}, {"V2.0.0", "V1.99.99", 1},
      {"V1.2", "V1.2.0", 0},    {"V1.2.0", "V1.2.1", -1},  {"V1.10.", "V1.9.0", 1}, {"V1.10.", "V1.10.0", 0},  {" V1.2.0", "V1.2.0", 0}, {"V0.0.9", "V0.0.10", -1},
      // Texts of another form compare as texts.
      {"V1.x.0", "V1.9.0", 1},  {"abc", "abd", -1},       {"", "V1.0.0", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    // Each pair is also compared the other way round and must give the negated order. For example,
    // V1.10.0 is above V1.9.0 because 10 > 9, although "1" sorts below "9" as text. V1.2 equals
    // V1.2.0, and a leading space does not matter.
    EXPECT_EQ(updVersionCompare(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.order);
    EXPECT_EQ(updVersionCompare(QString::fromLatin1(c.b), QString::fromLatin1(c.a)), -c.order);
  }
}

TEST(UpdateChecks, DeviceNamesThatMayBecomePartOfALocalPath) {
  // Plain names and names with dots beside other characters pass, while empty names, "." and "..",
  // slashes, backslashes and tabs are refused.
  for (const char* ok : {"F00.BIN", "FONTS", "A B", "..X", "X.."}) EXPECT_TRUE(updDeviceNameSafe(QString::fromLatin1(ok))) << ok;
  for (const char* bad : {"", ".", "..", "a/b", "..\\x", "\\", "a\tb"})
    EXPECT_FALSE(updDeviceNameSafe(QString::fromLatin1(bad))) << bad;
}

TEST(UpdateChecks, ListingLineFields) {
  // The time is the last second of a year, set in UTC so the parsed time can be compared as
  // seconds.
  const qint64 t = QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59), Qt::UTC).toSecsSinceEpoch();
  // A folder entry has no archive mark. The second entry has a twelve-character name and a
  // seven-digit size, so that wide fields are read too.
  const updListingLine f = updListingParse(QString::fromStdString(devsim::Vfs::listingLine("FONTS", 0, t, true, false)));
  EXPECT_EQ(f.name, QStringLiteral("FONTS"));
  EXPECT_TRUE(f.folder);
  EXPECT_FALSE(f.archive);
  const updListingLine g =
      updListingParse(QString::fromStdString(devsim::Vfs::listingLine("ABCDEFGHIJKL", 1234567, t, false, true)));
  EXPECT_EQ(g.name, QStringLiteral("ABCDEFGHIJKL"));
  EXPECT_FALSE(g.folder);
  EXPECT_TRUE(g.archive);
  EXPECT_TRUE(g.sizeValid);
  EXPECT_EQ(g.size, 1234567);
  ASSERT_TRUE(g.timeValid);
  EXPECT_EQ(g.time, t);
}

// Two listings are alike only where each entry is alike in every field as
// it stands: a name that holds what a text template would take for a
// placeholder ("%3", "%4") is a name like any other.
TEST(UpdateChecks, ListingsAreAlikeOnlyWhereEveryEntryIsInEveryField) {
  static constexpr qint64 t = 1700000000;
  // Defaults are a 5-byte file at time t with the archive mark. A time of 0 stands for t, so an
  // entry dated 0 cannot be made here.
  auto entry = [](const char* name, qint64 size = 5, qint64 time = 0, bool folder = false, bool archive = true) {
    return devsim::Vfs::listingLine(name, static_cast<std::uint64_t>(size), time != 0 ? time : t, folder, archive);
  };
  auto listing = [](const std::vector<std::string>& lines) {
    // The reply starts with a drive summary line, and every line ends in CR LF.
    QString reply = QStringLiteral("B:\\  0 file(s)  0 bytes\r\n");
    for (const std::string& l : lines) reply += QString::fromStdString(l) + QStringLiteral("\r\n");
    const updListing read = updListingRead(reply);
    // Each built listing must be read as whole, with one entry per line given.
    EXPECT_TRUE(read.whole) << reply.toStdString();
    EXPECT_EQ(read.entries.size(), static_cast<int>(lines.size()));
    return read;
  };
  const struct {
    const char* what;
    std::vector<std::string> a, b;
    bool alike;
  } cases[] = {
      {"the same entries in another order", {entry("X.BIN"), entry("Y.BIN", 7)}, {entry("Y.BIN", 7), entry("X.BIN")}, true},
      {"none", {}, {}, true},
      {"a name \"%3\" and a name \"A\"", {entry("%3")}, {entry("A")}, false},
      {"a name \"%4\" and a name of its length", {entry("%4")}, {entry("5")}, false},
      {"a name \"%5\" and a name of its time", {entry("%5")}, {entry("1700000000")}, false},
      {"another name", {entry("X.BIN")}, {entry("Z.BIN")}, false},
      {"another length", {entry("X.BIN")}, {entry("X.BIN", 6)}, false},
      {"another time", {entry("X.BIN")}, {entry("X.BIN", 5, t + 2)}, false},
      {"a folder", {entry("X", 0, 0, true, false)}, {entry("X", 0, 0, false, false)}, false},
      {"no archive mark", {entry("X.BIN")}, {entry("X.BIN", 5, 0, false, false)}, false},
      {"an entry more", {entry("X.BIN")}, {entry("X.BIN"), entry("X.BIN")}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Likeness is checked in both directions, so an extra entry on either side breaks it.
    EXPECT_EQ(listing(c.a).sameAs(listing(c.b)), c.alike);
    EXPECT_EQ(listing(c.b).sameAs(listing(c.a)), c.alike);
  }
}

TEST(UpdateWait, TheWindowStaysAliveWhileTheUpdateWaits) {
  // A 5 ms repeating timer counts how often the event loop served it during the wait.
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(5);
  bool ended = false;
  // The wait returns once its time has passed, having served the timer.
  QTimer::singleShot(0, [&] { ended = true; });
  updWaitProcessing(200);
  // Both the zero-delay single shot and at least one tick ran, so events were processed while the
  // wait lasted.
  EXPECT_TRUE(ended);
  EXPECT_GE(ticks, 1);
}

}  // namespace

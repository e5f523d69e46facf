/*
 * Checks the tool's GUI helpers against tables of inputs and expected results: scaled integers
 * formatted as text and parsed back with range checks, message and question boxes answered through
 * a test responder, the file dialog's style, and file helpers (folder sizes, recursive removal,
 * wide strings, file times, durable writes). The message box tests share the box class's static
 * responder and request list, so each fixture clears the requests and installs its responder in
 * SetUp and removes it in TearDown. Each file helper test works in a fresh folder of its own under
 * the test temp directory.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QUrl>
#include <climits>
#include <memory>

#include "qvxmessagebox.h"
#include "r7zzguiutils.h"
#include "testenv.h"
#include "widgetstyles.h"

namespace {

// Each row is a raw value, a scale dividing it, and the number of decimals shown; for example
// 12345 / 1000 = 12.345, and at 2 decimals the table expects 12.35, with -12345 giving -12.35, so
// halves round away from zero.
TEST(ValueFormat, Table) {
  struct Case {
    int raw;
    int scale;
    int decimals;
    const char* text;
    const char* alt;
  };
  // Values that round to zero print without a sign: -4 / 10 at 0 decimals and -1 / 1000 at 2
  // decimals both give unsigned zeros, while -5 / 10 gives -1.
  const Case cases[] = {
      {12345, 1000, 2, "12.35", "12.35"},
      {12344, 1000, 2, "12.34", "12.34"},
      {-12345, 1000, 2, "-12.35", "-12.35"},
      {7, 1, 0, "7", "7"},
      {5, 10, 0, "1", "1"},
      {-5, 10, 0, "-1", "-1"},
      {4, 10, 0, "0", "0"},
      {-4, 10, 0, "0", "0"},
      {12345, 10000, 4, "1.0000", "1.0000"},  // 4 decimals round to whole units
      {25, 10, 1, "2.5", "2.5"},
      {1500, 1000, 3, "1.500", "1.500"},
      {-1, 1000, 2, "0.00", "0.00"},
      {123456789, 100000000, 7, "1.2345679", "1.2345679"},
      {INT32_MIN, 1000, 2, " INV ", " --- "},
      {INT32_MIN + 1, 1000, 2, "-OVR-", "-OVR-"},
      {INT32_MAX, 1000, 2, "+OVR+", "+OVR+"},
      // Values next to the reserved ones round without overflow.
      {INT32_MAX - 1, 1000, 2, "2147483.65", "2147483.65"},
      {INT32_MIN + 2, 1000, 2, "-2147483.65", "-2147483.65"},
      // A scale too small for the decimals: the value unrounded.
      {7, 5, 1, "1.4", "1.4"},
      {12345, 1000, 7, "12.3450000", "12.3450000"},
      // A scale of 0 counts as 1.
      {12, 0, 0, "12", "12"},
  };
  // Both formatters get the same inputs; their texts differ only for INT32_MIN, the one reserved
  // value with a separate alternative text.
  for (const Case& c : cases) {
    QString text, alt;
    // The decimals go in as uint8_t, so the table keeps them as int and casts at the call.
    valueFormat(c.raw, c.scale, static_cast<uint8_t>(c.decimals), text);
    valueFormatAlt(c.raw, c.scale, static_cast<uint8_t>(c.decimals), alt);
    EXPECT_EQ(text, QString::fromLatin1(c.text)) << c.raw << "/" << c.scale << "/" << c.decimals;
    EXPECT_EQ(alt, QString::fromLatin1(c.alt)) << c.raw << "/" << c.scale << "/" << c.decimals;
  }
}

// The result tells -1 out of range, 1 value changed, 0 value unchanged (0.29 at scale 100 gives 1
// from 0 and 0 from 29); the text is rewritten with the scale's decimals, or replaced by the
// out-of-range message.
TEST(ValueRangeCheck, Table) {
  // The out-of-range message starts with this prefix; the limits follow, formatted at the row's
  // decimals, then a closing parenthesis.
  const QString outOfRange = QStringLiteral("ST_OUT_OF_RANGE\n(");
  struct Case {
    const char* input;
    int scale;
    int decimals;
    int min;
    int max;
    int before;
    int result;
    int after;
    QString text;
  };
  // Worked row: 2.5 at scale 10 parses to 25, above the maximum 20, so the result is -1, the value
  // still becomes 25, and the limits 0 and 20 appear as 0.0 and 2.0; unparsable text such as abc
  // or 12,5 sets the value to 0.
  const Case cases[] = {
      {"2.5", 10, 1, 0, 20, 0, -1, 25, outOfRange + QString::fromUtf8("0.0 \xc3\xb7 2.0)")},
      {"0.29", 100, 2, 0, 100, 0, 1, 29, "0.29"},
      {"0.29", 100, 2, 0, 100, 29, 0, 29, "0.29"},
      {"-1.25", 100, 2, -200, 0, 0, 1, -125, "-1.25"},
      {" 12.5 ", 10, 1, 0, 1000, 125, 0, 125, "12.5"},
      {"abc", 100, 2, -10, 10, 5, 1, 0, "0.00"},
      {"12,5", 10, 1, -10, 10, 0, 0, 0, "0.0"},
      {"2", 10, 1, 0, 20, 0, 1, 20, "2.0"},  // the limits themselves are in range
      {"-0.1", 10, 1, 0, 20, 0, -1, -1, outOfRange + QString::fromUtf8("0.0 \xc3\xb7 2.0)")},
      // Large raw values keep every digit.
      {"20000001", 1, 0, 0, INT_MAX, 0, 1, 20000001, "20000001"},
      {"2147483.646", 1000, 3, 0, INT_MAX - 1, 0, 1, 2147483646, "2147483.646"},
      // Beyond the 32-bit range: out of range whatever the limits.
      {"3000000000", 1, 0, -2147483646, 2147483646, 0, -1, INT_MAX,
       outOfRange + QString::fromUtf8("-2147483646 \xc3\xb7 2147483646)")},
      {"-3000000000", 1, 0, -2147483646, 2147483646, 0, -1, INT_MIN,
       outOfRange + QString::fromUtf8("-2147483646 \xc3\xb7 2147483646)")},
      {"1e300", 1000, 3, 0, 1000, 0, -1, INT_MAX, outOfRange + QString::fromUtf8("0.000 \xc3\xb7 1.000)")},
  };
  for (const Case& c : cases) {
    QString text = QString::fromLatin1(c.input);
    int value = c.before;
    // The value goes in and out through the pointer, so its result depends on what it held before.
    int result = valueRangeCheck(text, c.scale, static_cast<uint8_t>(c.decimals), c.min, c.max, &value);
    EXPECT_EQ(result, c.result) << c.input;
    EXPECT_EQ(value, c.after) << c.input;
    EXPECT_EQ(text, c.text) << c.input;
  }
}

// The responder returns the fixture's answer field, so a test plays the user by setting answer
// before a call; TearDown removes the responder so no later test gets this lambda with its
// dangling this.
class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QvxMessageBox::clearRequests();
    QvxMessageBox::setResponder([this](const QvxMessageBoxRequest&) { return answer; });
  }
  void TearDown() override { QvxMessageBox::setResponder(nullptr); }
  int answer = QDialog::Accepted;
};

// The kind picks box type and title colour: 0 gives type 1, 1 gives 0, 2 gives 2 in the warning
// colour, 3 gives 4 in the alarm colour, and any other kind, 7 or -1 here, falls back to type 0 in
// the primary colour.
TEST_F(MessageBoxTest, KindSelectsTypeAndTitleColour) {
  struct Case {
    int kind;
    int boxType;
    QColor color;
  };
  const Case cases[] = {{0, 1, WidgetStyles::getPrimaryColor()}, {1, 0, WidgetStyles::getPrimaryColor()},
                        {2, 2, WidgetStyles::getWarningColor()}, {3, 4, WidgetStyles::getAlarmColor()},
                        {7, 0, WidgetStyles::getPrimaryColor()}, {-1, 0, WidgetStyles::getPrimaryColor()}};
  for (const Case& c : cases) {
    QvxMessageBox::clearRequests();
    EXPECT_TRUE(showMessageBox(c.kind, "ST_OPERATION_SUCCESS", nullptr, -1));
    auto requests = QvxMessageBox::requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].boxType, c.boxType) << c.kind;
    EXPECT_EQ(requests[0].titleColor, c.color) << c.kind;
    EXPECT_EQ(requests[0].text, "ST_OPERATION_SUCCESS");
    EXPECT_TRUE(requests[0].title.isEmpty());
    EXPECT_TRUE(requests[0].modal);
  }
}

// Negative codes show no code text; zero and positive codes show as plain decimal text.
TEST_F(MessageBoxTest, CodeTextAndAnswer) {
  const struct {
    int code;
    const char* text;
  } codes[] = {{-1, ""}, {-20, ""}, {0, "0"}, {3, "3"}, {1234, "1234"}};
  for (const auto& c : codes) {
    QvxMessageBox::clearRequests();
    showMessageBox(3, "ST_CONNECTION_ERROR", nullptr, c.code);
    ASSERT_EQ(QvxMessageBox::requests().size(), 1);
    EXPECT_EQ(QvxMessageBox::requests()[0].code, QString::fromLatin1(c.text)) << c.code;
  }
  // A rejected box makes showMessageBox return false, an accepted one true.
  answer = QDialog::Rejected;
  EXPECT_FALSE(showMessageBox(0, "ST_DELETESET", nullptr, -1));
  answer = QDialog::Accepted;
  EXPECT_TRUE(showMessageBox(0, "ST_DELETESET", nullptr, -1));
  EXPECT_TRUE(QvxMessageBox::visibleBoxes().isEmpty());
}

// A question tells Yes, No and no answer (the box closed) apart; to a
// caller that only asks for Yes, no answer is not Yes.
TEST_F(MessageBoxTest, AQuestionClosedWithoutAnAnswerIsNeitherYesNorNo) {
  const struct {
    int answer;
    QuestionAnswerE question;
    bool accepted;
  } cases[] = {{QDialog::Accepted, answerYes, true},
               {QDialog::Rejected, answerNo, false},
               {QvxMessageBox::AnswerClosed, answerNone, false}};
  // Each answer goes through a question and through a plain box; a box closed without an answer
  // gives answerNone and, to showMessageBox, false.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    answer = c.answer;
    QvxMessageBox::clearRequests();
    EXPECT_EQ(showQuestionBox("ST_DELETESET", nullptr, 7), c.question);
    ASSERT_EQ(QvxMessageBox::requests().size(), 1);
    EXPECT_EQ(QvxMessageBox::requests()[0].boxType, int(QvxMessageBox::Question));
    EXPECT_EQ(QvxMessageBox::requests()[0].code, QStringLiteral("7"));
    EXPECT_EQ(showMessageBox(0, "ST_DELETESET", nullptr, -1), c.accepted);
  }
  // A question that goes with its page while it is open got no answer.
  QPointer<QWidget> page = new QWidget;
  // The responder deletes the question's page while the box is open; although it returns Rejected,
  // the call must report answerNone, and the QPointer turns null.
  QvxMessageBox::setResponder([&](const QvxMessageBoxRequest&) {
    delete page.data();
    return int(QDialog::Rejected);
  });
  EXPECT_EQ(showQuestionBox("ST_DELETESET", page, -1), answerNone);
  EXPECT_TRUE(page.isNull());
}

// The style forces Qt's own dialog, a sidebar with only the home folder, the home folder as start
// and list view; the last call checks that a null dialog is accepted.
TEST(FileDialogStyle, HomeFolderListViewAndOwnDialog) {
  QFileDialog dialog;
  fileDialogStyle(&dialog);
  EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
  EXPECT_EQ(dialog.sidebarUrls(), QList<QUrl>{QUrl::fromLocalFile(QDir::homePath())});
  EXPECT_EQ(dialog.directory().absolutePath(), QDir(QDir::homePath()).absolutePath());
  EXPECT_EQ(dialog.viewMode(), QFileDialog::List);
  fileDialogStyle(nullptr);
}

// ---- file helpers -----------------------------------------------------------

class FileUtilsTest : public ::testing::Test {
 protected:
  // The static counter gives every test its own folder, fu1, fu2 and so on, so files left by one
  // test never meet another.
  void SetUp() override {
    static int n = 0;
    root = QString::fromStdString(t4kvrtest::tempDir()) + QStringLiteral("/fu%1").arg(++n);
    ASSERT_TRUE(QDir().mkpath(root));
  }
  // Parent folders of the relative path are created first; the file holds size bytes of 'x'.
  void write(const QString& rel, int size) {
    QFileInfo info(root + "/" + rel);
    ASSERT_TRUE(QDir().mkpath(info.absolutePath()));
    QFile f(info.absoluteFilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(size, 'x'));
  }
  QString root;
};

// The sum 10 + 1 + 100 + 1000 + 10000 + 5 = 11116 counts hidden files and nested ones, and an
// empty folder adds nothing; the list puts subfolder contents first (c before z, recursively),
// then top files by name, with .hidden before a.txt.
TEST_F(FileUtilsTest, DirSizeListsSubfoldersFirstThenFilesByName) {
  write("b.txt", 10);
  write("a.txt", 1);
  write(".hidden", 100);
  write("z/inner.bin", 1000);
  write("c/deep/x", 10000);
  write("c/y", 5);
  ASSERT_TRUE(QDir().mkpath(root + "/empty"));
  QList<QFileInfo> files;
  EXPECT_EQ(dirSizeGet(root, files), 11116);
  QStringList rel;
  for (const QFileInfo& f : files) rel << QDir(root).relativeFilePath(f.absoluteFilePath());
  EXPECT_EQ(rel, QStringList({"c/deep/x", "c/y", "z/inner.bin", ".hidden", "a.txt", "b.txt"}));

  // A missing folder gives size 0 and an empty list; the pointer overload on c gives 10000 + 5 and
  // its two files.
  QList<QFileInfo> none;
  EXPECT_EQ(dirSizeGet(root + "/missing", none), 0);
  EXPECT_TRUE(none.isEmpty());
  QList<QFileInfo> viaPointer;
  EXPECT_EQ(dirSizeGet(root + "/c", &viaPointer), 10005);
  EXPECT_EQ(viaPointer.size(), 2);
}

// The link inside the tree points outside it, and the dangling link points nowhere; both go with
// the tree while the outside file stays, and a missing path counts as removed.
TEST_F(FileUtilsTest, DirRemoveRecursiveRemovesTheTreeButNeverFollowsLinks) {
  write("tree/a", 1);
  write("tree/.h", 1);
  write("tree/sub/deeper/f", 1);
  write("outside/keep.txt", 3);
  ASSERT_EQ(symlink(QFile::encodeName(root + "/outside").constData(),
                    QFile::encodeName(root + "/tree/sub/link").constData()),
            0);
  ASSERT_EQ(symlink("/nonexistent-target", QFile::encodeName(root + "/tree/dangling").constData()), 0);
  EXPECT_TRUE(dirRemoveRecursive(root + "/tree"));
  EXPECT_FALSE(QFileInfo::exists(root + "/tree"));
  EXPECT_TRUE(QFile::exists(root + "/outside/keep.txt"));
  EXPECT_TRUE(dirRemoveRecursive(root + "/not-there"));

  // A link given as the tree itself: the link goes, its target stays.
  ASSERT_EQ(symlink(QFile::encodeName(root + "/outside").constData(),
                    QFile::encodeName(root + "/toplink").constData()),
            0);
  EXPECT_TRUE(dirRemoveRecursive(root + "/toplink"));
  EXPECT_TRUE(QFile::exists(root + "/outside/keep.txt"));
}

// Makes a file impossible to delete for the life of the object (immutable
// flag, or a read-only folder when not running as root).
class Undeletable {
 public:
  // The immutable flag is tried first; when it cannot be set and the process is not root, the
  // folder is made read-only instead, since root ignores folder permissions.
  explicit Undeletable(const QString& file) : file_(file) {
    int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY);
    if (fd < 0) return;
    int flags = 0;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags |= FS_IMMUTABLE_FL;
      immutable_ = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    if (!immutable_ && geteuid() != 0) {
      folder_ = QFileInfo(file).absolutePath();
      readOnly_ = ::chmod(QFile::encodeName(folder_).constData(), 0555) == 0;
    }
  }
  // The flag is cleared and the folder mode set back to 0755, so the test folder can be removed
  // later.
  ~Undeletable() {
    if (immutable_) {
      int fd = ::open(QFile::encodeName(file_).constData(), O_RDONLY);
      int flags = 0;
      if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags &= ~FS_IMMUTABLE_FL;
        ioctl(fd, FS_IOC_SETFLAGS, &flags);
      }
      if (fd >= 0) ::close(fd);
    }
    if (readOnly_) ::chmod(QFile::encodeName(folder_).constData(), 0755);
  }
  bool active() const { return immutable_ || readOnly_; }

 private:
  QString file_, folder_;
  bool immutable_ = false;
  bool readOnly_ = false;
};

// Entries are named so a_sub sorts before the locked file and c_after after it; the test is
// skipped when neither way to lock the file worked.
TEST_F(FileUtilsTest, DirRemoveRecursiveStopsAtTheFirstFailure) {
  write("tree/a_sub/x", 1);
  write("tree/b_locked", 1);
  write("tree/c_after", 1);
  Undeletable lock(root + "/tree/b_locked");
  if (!lock.active()) GTEST_SKIP() << "cannot make a file undeletable here";
  EXPECT_FALSE(dirRemoveRecursive(root + "/tree"));
  EXPECT_TRUE(QFileInfo::exists(root + "/tree"));
  EXPECT_FALSE(QFileInfo::exists(root + "/tree/a_sub"));  // before the failure: gone
  EXPECT_TRUE(QFileInfo::exists(root + "/tree/c_after"));  // after it: not reached
}

// The text mixes ASCII, a backslash and non-ASCII characters including a four-byte UTF-8 sequence,
// and must come back whole; an empty string still gets a terminator, and the caller owns the
// array, freed with delete[].
TEST(WideText, CopiesEveryCharacterAndTerminates) {
  const QString text = QString::fromUtf8("C:\\TCALIB.BIN \xc3\xa4\xf0\x9f\x98\x80");
  std::unique_ptr<wchar_t[]> wide(qStringToWide(text));
  EXPECT_EQ(QString::fromWCharArray(wide.get()), text);
  std::unique_ptr<wchar_t[]> empty(qStringToWide(QString()));
  EXPECT_EQ(empty[0], L'\0');
}

// The argument order is creation, access, write; null arguments leave that time alone, and the
// record's fields are read as UTC.
TEST_F(FileUtilsTest, FileTimesSetsTheLastWriteTimeInUtc) {
  write("f.bin", 4);
  const QString path = root + "/f.bin";
  std::unique_ptr<wchar_t[]> wide(qStringToWide(path));
  struct stat before {};
  ASSERT_EQ(stat(QFile::encodeName(path).constData(), &before), 0);

  FileStampRecord write{2021, 3, 14, 15, 9, 26};
  EXPECT_TRUE(fileTimesSet(wide.get(), nullptr, nullptr, &write));
  struct stat after {};
  ASSERT_EQ(stat(QFile::encodeName(path).constData(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, 1615734566);  // 2021-03-14 15:09:26 UTC
  EXPECT_EQ(after.st_atim.tv_sec, before.st_atim.tv_sec);  // access time left alone

  // The leap day 2000-02-29 is valid, and setting access keeps the write time set before.
  FileStampRecord access{2000, 2, 29, 0, 0, 0};
  EXPECT_TRUE(fileTimesSet(wide.get(), &write, &access, nullptr));
  ASSERT_EQ(stat(QFile::encodeName(path).constData(), &after), 0);
  EXPECT_EQ(after.st_atim.tv_sec, 951782400);
  EXPECT_EQ(after.st_mtim.tv_sec, 1615734566);

  EXPECT_TRUE(fileTimesSet(wide.get(), nullptr, nullptr, nullptr));  // nothing to set
}

// A null path, a missing file (which must not be created) and a folder are all refused.
TEST_F(FileUtilsTest, FileTimesRefusesBadInput) {
  write("f.bin", 4);
  std::unique_ptr<wchar_t[]> wide(qStringToWide(root + "/f.bin"));
  std::unique_ptr<wchar_t[]> missing(qStringToWide(root + "/missing.bin"));
  std::unique_ptr<wchar_t[]> folder(qStringToWide(root));
  FileStampRecord good{2021, 3, 14, 15, 9, 26};
  EXPECT_FALSE(fileTimesSet(nullptr, nullptr, nullptr, &good));
  EXPECT_FALSE(fileTimesSet(missing.get(), nullptr, nullptr, &good));
  EXPECT_FALSE(QFile::exists(root + "/missing.bin"));  // never created
  EXPECT_FALSE(fileTimesSet(folder.get(), nullptr, nullptr, &good));

  // Rejected in turn: months 0 and 13, February 29 of a non-leap year, April 31, day 0, hour 24,
  // minute 60, second 60 and the year 1600.
  const FileStampRecord bad[] = {
      {2021, 0, 1, 0, 0, 0},  {2021, 13, 1, 0, 0, 0}, {2021, 2, 29, 0, 0, 0}, {2021, 4, 31, 0, 0, 0},
      {2021, 1, 0, 0, 0, 0},  {2021, 1, 1, 24, 0, 0}, {2021, 1, 1, 0, 60, 0}, {2021, 1, 1, 0, 0, 60},
      {1600, 1, 1, 0, 0, 0},
  };
  for (const FileStampRecord& r : bad) {
    EXPECT_FALSE(fileTimesSet(wide.get(), nullptr, nullptr, &r)) << int(r.month) << "/" << int(r.day);
    EXPECT_FALSE(fileTimesSet(wide.get(), &r, nullptr, nullptr)) << "creation is checked too";
  }
  // Only the low 16 bits of the year count.
  FileStampRecord wrapped{0x10000 + 2021, 3, 14, 15, 9, 26};
  struct timespec ts {};
  ASSERT_TRUE(fileTimeFromRecord(&wrapped, &ts));
  EXPECT_EQ(ts.tv_sec, 1615734566);
}

// The durable writes leave the old file or the whole new one, never a
// part, and nothing behind of their work file.
TEST_F(FileUtilsTest, DurableWritesReplaceWholeOrNotAtAll) {
  // The folder is made with its missing parents, and making it again still succeeds.
  const QString folder = root + QStringLiteral("/deep/er");
  ASSERT_TRUE(dirMakeDurable(folder));
  EXPECT_TRUE(QFileInfo(folder).isDir());
  EXPECT_TRUE(dirMakeDurable(folder));  // already there
  const QString path = folder + QStringLiteral("/copy.bin");
  // The second write replaces five bytes with 5000 and sets the modification time to the given
  // seconds; no .new work file may remain.
  ASSERT_TRUE(fileWriteDurable(path, QByteArray("first"), 1600000000));
  ASSERT_TRUE(fileWriteDurable(path, QByteArray(5000, 'n'), 1700000000));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray(5000, 'n'));
  EXPECT_EQ(QFileInfo(path).lastModified().toSecsSinceEpoch(), 1700000000);
  EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".new")));
  // A folder that is not there: nothing is written.
  EXPECT_FALSE(fileWriteDurable(root + QStringLiteral("/missing/copy.bin"), QByteArray("x")));
  EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/missing")));
  // A rename keeps the bytes under the new name only.
  ASSERT_TRUE(fileRenameDurable(path, folder + QStringLiteral("/aside.bin")));
  EXPECT_FALSE(QFileInfo::exists(path));
  EXPECT_EQ(QFileInfo(folder + QStringLiteral("/aside.bin")).size(), 5000);
}

}  // namespace

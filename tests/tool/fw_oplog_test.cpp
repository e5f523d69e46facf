/*
 * Tests the operation log. The first logWrite creates the log folder in the data folder and opens
 * a slot file. Each line is written as "dd.MM.yyyy hh:mm:ss - text" and is readable at once.
 * logCloseIfOpen ends the operation, so the next write takes another slot among the ten files
 * log_main_00.txt to log_main_09.txt. The helpers set file times with utimensat so that
 * logFileChoose can be checked against a fixed "now", including files dated in the future.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QRegularExpression>

#include "r7zzdirector.h"
#include "r7zzoplog.h"
#include "testenv.h"

namespace {

// Sets access and modification time alike, in whole seconds. A relative path is taken from the
// current directory because of AT_FDCWD.
void setModified(const QString& path, const QDateTime& when) {
  struct timespec times[2];
  times[0].tv_sec = when.toSecsSinceEpoch();
  times[0].tv_nsec = 0;
  times[1] = times[0];
  ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// The default content makes the file non-empty, so a reused slot can be shown to have been
// truncated.
void touch(const QString& path, const QDateTime& when, const QByteArray& content = "old\n") {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(content);
  f.close();
  setModified(path, when);
}

// The slot number is zero-padded to two digits: slot 3 gives log_main_03.txt.
QString slotName(int slot) { return QStringLiteral("log_main_%1.txt").arg(slot, 2, 10, QLatin1Char('0')); }

class OpLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QCoreApplication::setOrganizationName("QUORVEX");
    QCoreApplication::setApplicationName("T4kVRTool");
    folder = director.dataFolderGet() + "/log";
    // Every test starts with no log folder at all.
    QDir(folder).removeRecursively();
  }
  QString slot(int n) const { return folder + "/" + slotName(n); }

  r7zzDirector director{nullptr, "T4kVRTool", QPixmap(), "t4kvrtool"};
  QString folder;
  // Taken once when the fixture is built. It is the reference for file ages and the lower bound
  // for the written time stamp.
  const QDateTime now = QDateTime::currentDateTime();
};

TEST_F(OpLogTest, EachOperationWritesTheNextFreeSlot) {
  EXPECT_FALSE(QDir(folder).exists());  // nothing before the first line
  director.logWrite("ConnectOn START eMode = 1");
  director.logWrite("ConnectOn END eErr = 0");
  // Closing ends the operation, so the following write goes to slot 1 rather than appending to
  // slot 0.
  director.logCloseIfOpen();
  director.logWrite("ConnectOff START");
  director.logCloseIfOpen();
  director.logCloseIfOpen();  // twice in a row is harmless
  EXPECT_FALSE(director.logOpen);

  QFile first(slot(0));
  ASSERT_TRUE(first.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(first.readAll()).split('\n');
  ASSERT_EQ(lines.size(), 3);  // two lines and the end after the last line feed
  QRegularExpression format("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d - (.*)$");
  auto m0 = format.match(lines[0]);
  ASSERT_TRUE(m0.hasMatch()) << lines[0].toStdString();
  EXPECT_EQ(m0.captured(1), "ConnectOn START eMode = 1");
  EXPECT_EQ(format.match(lines[1]).captured(1), "ConnectOn END eErr = 0");
  EXPECT_EQ(lines[2], "");
  // The time of the write: between the test's start (in whole seconds, as
  // the line has it) and now.
  const QDateTime stamp = QDateTime::fromString(lines[0].left(19), "dd.MM.yyyy hh:mm:ss");
  // The milliseconds are dropped because the stamp has whole seconds: a start at 12:00:00.750
  // gives a lower bound of 12:00:00.000.
  EXPECT_GE(stamp, now.addMSecs(-now.time().msec()));
  EXPECT_LE(stamp, QDateTime::currentDateTime());

  QFile second(slot(1));
  ASSERT_TRUE(second.open(QIODevice::ReadOnly));
  EXPECT_TRUE(second.readAll().endsWith(" - ConnectOff START\n"));
  EXPECT_FALSE(QFile::exists(slot(2)));
}

TEST_F(OpLogTest, LinesAreInTheFileAtOnce) {
  director.logWrite("one");
  QFile f(slot(0));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The line is found before any close, so each write reaches the file immediately.
  EXPECT_TRUE(f.readAll().endsWith(" - one\n"));
}

TEST_F(OpLogTest, ChoiceOfTheFile) {
  struct Case {
    const char* name;
    // Per slot: age in days (0 or more), -1 for no file, and -n (n > 1) for
    // a file dated n - 1 days in the future.
    QList<int> existingAgeDays;
    int expectedSlot;
  };
  const Case cases[] = {
      {"first free slot even when an older file exists", {9, 8, -1, 7}, 2},
      {"empty folder", {}, 0},
      {"all ten: the oldest", {5, 6, 7, 30, 8, 9, 10, 11, 12, 13}, 3},
      {"all ten: equal oldest times take the lower slot", {5, 6, 30, 7, 30, 9, 10, 11, 12, 13}, 2},
      {"some dated in the future: the oldest of the past", {-5, 3, -7, 2, -3, -2, 1, -9, -9, -9}, 1},
      {"all in the future: the earliest is reused", {-5, -3, -7, -2, -4, -9, -6, -10, -8, -11}, 3},
      {"all in the future, equal: the lower slot", {-5, -3, -2, -2, -4, -9, -6, -2, -8, -11}, 2},
  };
  for (const Case& c : cases) {
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    for (int i = 0; i < c.existingAgeDays.size(); ++i) {
      // An age of -1 leaves the slot empty. In the cases above, -2 dates a file one day ahead.
      int age = c.existingAgeDays[i];
      if (age == -1) continue;
      QDateTime when = age >= 0 ? now.addDays(-age) : now.addDays(-age - 1);  // -2 -> +1 day, -3 -> +2 days ...
      touch(slot(i), when);
    }
    // "now" is passed in, so what counts as past or future is fixed by the test, not by the clock.
    const QString chosen = logFileChoose(folder, now);
    EXPECT_EQ(chosen, slot(c.expectedSlot)) << c.name;
    // The expected outcome for all ten taken: the chosen file is already deleted and the other
    // nine remain. With ages {5, 6, 7, 30, ...}, slot 3 (30 days) is chosen and removed. In "some
    // in the future", the past files are slots 1, 3 and 6 (3, 2 and 1 days), so slot 1 wins. In
    // "all in the future", slot 3 at one day ahead is the earliest.
    if (c.existingAgeDays.size() == 10) {
      EXPECT_FALSE(QFile::exists(chosen)) << c.name << ": the reused file is started anew";
      for (int i = 0; i < 10; ++i) {
        if (i != c.expectedSlot) {
          EXPECT_TRUE(QFile::exists(slot(i))) << c.name;
        }
      }
    }
  }
}

TEST_F(OpLogTest, ReusedFileHoldsOnlyTheNewLines) {
  ASSERT_TRUE(QDir().mkpath(folder));
  // Slot 4 is 40 days old and all the others are one day old, so slot 4 is reused.
  for (int i = 0; i < 10; ++i) touch(slot(i), now.addDays(-(i == 4 ? 40 : 1)), "previous run\n");
  director.logWrite("fresh");
  director.logCloseIfOpen();
  QFile f(slot(4));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray content = f.readAll();
  EXPECT_FALSE(content.contains("previous run"));
  EXPECT_TRUE(content.endsWith(" - fresh\n"));
}

TEST_F(OpLogTest, LoggingGoesOnWhenAllFilesLieInTheFuture) {
  ASSERT_TRUE(QDir().mkpath(folder));
  // Slot 0 is ten days ahead and the others are later, so slot 0 is the earliest and gets reused.
  for (int i = 0; i < 10; ++i) touch(slot(i), now.addDays(10 + i), "future\n");
  director.logWrite("after the clock was set back");
  director.logCloseIfOpen();
  QFile f(slot(0));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll().endsWith(" - after the clock was set back\n"));
}

TEST_F(OpLogTest, UnusableFolderDropsTheLineAndTheNextCallTriesAgain) {
  const QString data = director.dataFolderGet();
  ASSERT_TRUE(QDir().mkpath(data));
  {
    // A plain file at the log folder path keeps the folder from being created.
    QFile blocker(folder);  // a file where the log folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  }
  director.logWrite("lost");
  // The failed open leaves logOpen false and the line is dropped, not kept for later; the absence
  // of "lost" below shows this.
  EXPECT_FALSE(director.logOpen);
  ASSERT_TRUE(QFile::remove(folder));
  director.logWrite("kept");
  EXPECT_TRUE(director.logOpen);
  director.logCloseIfOpen();
  QFile f(slot(0));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray content = f.readAll();
  EXPECT_FALSE(content.contains("lost"));
  EXPECT_TRUE(content.endsWith(" - kept\n"));
}

}  // namespace

/*
 * Tests SettingsXml, a key-value store kept in one XML file, together with the settingsxml_helper
 * program, which QProcess starts as a second process. The tests check typed values, keys with
 * empty segments, instances and processes sharing one file, key order and removal, and concurrent
 * writers. They also check damaged files, pipes, folders, paths that cannot be written, and how
 * often the file is actually read. Each test gets a fresh folder under the test temp dir and puts
 * the file one level deeper, in sub, so the first write has to create that folder.
 */
#include "settingsxml.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QVariant>

#include "testenv.h"

namespace {

class SettingsXmlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counter is shared by every test in the process, so each test gets its own folder (sx1,
    // sx2, …) and files from earlier tests never leak in.
    static int n = 0;
    dir_ = QString::fromStdString(t4kvrtest::tempDir()) + QStringLiteral("/sx%1").arg(++n);
    path_ = dir_ + QStringLiteral("/sub/settings.xml");
  }

  // The helper binary is looked for next to the test binary, in programDir.
  QString helper() const { return QString::fromStdString(t4kvrtest::programDir()) + "/settingsxml_helper"; }

  // Starts the helper, waits up to a scaled 30 s and returns its trimmed standard output. The exit
  // code is filled in only when the caller passes a pointer. A timeout records a failure but still
  // returns whatever was read.
  QString runHelper(const QStringList& args, int* exitCode = nullptr) const {
    QProcess p;
    p.start(helper(), args);
    EXPECT_TRUE(p.waitForFinished(t4kvrtest::scaledWaitMs(30000)));
    if (exitCode) *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  }

  QString dir_;
  QString path_;
};

TEST_F(SettingsXmlTest, MissingFileAndMissingKeyReadAsInvalid) {
  SettingsXml s(path_);
  EXPECT_FALSE(s.value("link/connMode").isValid());
  // A missing key converts like an invalid QVariant: to 0, an empty string and false.
  EXPECT_EQ(s.value("link/connMode").toInt(), 0);
  EXPECT_EQ(s.value("link/connMode").toString(), QString());
  EXPECT_FALSE(s.value("link/connMode").toBool());
  EXPECT_FALSE(QFile::exists(path_));  // reading creates nothing
  // Even after a write has created the file, a key that was never set still reads as invalid.
  ASSERT_TRUE(s.setValue("a", 1));
  EXPECT_FALSE(s.value("b").isValid());
}

TEST_F(SettingsXmlTest, ValuesKeepTheirTypeAcrossInstancesAndProcesses) {
  struct Case {
    const char* key;
    QVariant value;
    const char* typeName;
  };
  // Each case names the type expected back. The values cover markup, padding and newlines,
  // non-ASCII text, control characters, a uint above the int range, a 64-bit value and a double
  // that has no exact decimal form.
  const Case cases[] = {
      {"t/int", QVariant(int(-123456)), "int"},
      {"t/uint", QVariant(uint(4000000000u)), "uint"},
      {"t/bool", QVariant(true), "bool"},
      {"t/boolFalse", QVariant(false), "bool"},
      {"t/text", QVariant(QStringLiteral("up")), "QString"},
      {"t/emptyText", QVariant(QString()), "QString"},
      {"t/markup", QVariant(QStringLiteral("<a href=\"x\">&amp; 'q'</a>")), "QString"},
      {"t/spaces", QVariant(QStringLiteral("  padded \n two lines  ")), "QString"},
      {"t/unicode", QVariant(QString::fromUtf8("\xc3\xb7 \xe6\x97\xa5\xe6\x9c\xac")), "QString"},
      {"t/control", QVariant(QString::fromUtf8("a\x01" "b\rc")), "QString"},
      {"t/longlong", QVariant(qlonglong(-9000000000LL)), "qlonglong"},
      {"t/double", QVariant(0.1 + 0.2), "double"},
  };
  {
    // The writer is destroyed at the end of this block, before the reader opens the file.
    SettingsXml writer(path_);
    for (const Case& c : cases) ASSERT_TRUE(writer.setValue(c.key, c.value)) << c.key;
  }
  SettingsXml reader(path_);
  for (const Case& c : cases) {
    QVariant v = reader.value(c.key);
    EXPECT_STREQ(v.typeName(), c.typeName) << c.key;
    // Equal QVariants with the same type name mean 0.1 + 0.2 must come back exactly, not as a
    // rounded decimal.
    EXPECT_EQ(v, c.value) << c.key;
  }
  // Another process reads the same values from the file.
  EXPECT_EQ(runHelper({"get", path_, "t/int"}), "int:-123456");
  EXPECT_EQ(runHelper({"get", path_, "t/bool"}), "bool:true");
  EXPECT_EQ(runHelper({"get", path_, "t/markup"}), "QString:<a href=\"x\">&amp; 'q'</a>");
  EXPECT_EQ(runHelper({"get", path_, "t/nothing"}), "missing");
}

TEST_F(SettingsXmlTest, KeysWithEmptySegmentsRoundTrip) {
  // Doubled, leading and trailing slashes stay part of the key. The first two keys differ by one
  // slash only and must remain two keys, so seven distinct keys are expected.
  const char* keys[] = {"Set_Prog/Set_3//RPM/RPM_DFLT", "Set_Prog/Set_3/RPM/RPM_DFLT", "a//b//c", "/leading",
                        "trailing/", "//", "plain"};
  SettingsXml s(path_);
  int i = 0;
  for (const char* k : keys) ASSERT_TRUE(s.setValue(k, QVariant(++i)));
  SettingsXml again(path_);
  i = 0;
  for (const char* k : keys) EXPECT_EQ(again.value(k), QVariant(++i)) << k;
  EXPECT_EQ(again.allKeys().size(), 7);
  // The key with the doubled slash reads back as 1, not as 2 (the value of its single-slash twin).
  EXPECT_EQ(runHelper({"get", path_, "Set_Prog/Set_3//RPM/RPM_DFLT"}), "int:1");
}

TEST_F(SettingsXmlTest, WritesAreSeenAtOnceByALiveSecondInstance) {
  SettingsXml first(path_);
  SettingsXml second(path_);
  // Neither instance is recreated, so a write through one must be visible through the other at
  // once, in both directions.
  ASSERT_TRUE(first.setValue("grap/tbaseAE1", 3));
  EXPECT_EQ(second.value("grap/tbaseAE1").toInt(), 3);
  ASSERT_TRUE(second.setValue("grap/tbaseAE1", 4));
  EXPECT_EQ(first.value("grap/tbaseAE1").toInt(), 4);
  // A write by another process is seen by the instances of this one.
  int rc = -1;
  // The helper writes from another process, and the first instance sees the new value on its next
  // read.
  runHelper({"set", path_, "grap/tbaseAE1", "2"}, &rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(first.value("grap/tbaseAE1").toInt(), 2);
}

TEST_F(SettingsXmlTest, KeepsFirstWriteOrderAndRemovesKeys) {
  SettingsXml s(path_);
  ASSERT_TRUE(s.setValue("z", 1));
  ASSERT_TRUE(s.setValue("a", 2));
  ASSERT_TRUE(s.setValue("m", 3));
  // Rewriting z changes its value but keeps its place, so keys stay in order of first write.
  ASSERT_TRUE(s.setValue("z", 4));
  EXPECT_EQ(s.allKeys(), QStringList({"z", "a", "m"}));
  ASSERT_TRUE(s.remove("a"));
  EXPECT_FALSE(s.contains("a"));
  EXPECT_EQ(s.allKeys(), QStringList({"z", "m"}));
  ASSERT_TRUE(s.setValue("m", QVariant()));  // an invalid value removes the key
  EXPECT_EQ(s.allKeys(), QStringList({"z"}));
  EXPECT_EQ(s.value("z").toInt(), 4);
}

TEST_F(SettingsXmlTest, ConcurrentWritersOfSeveralProcessesLoseNoKey) {
  // Two helpers each fill 40 keys while this process writes 40 more to the same file. All 120 must
  // survive, so no writer may save a stale copy over keys the others added.
  QProcess a, b;
  a.start(helper(), {"fill", path_, "procA", "40"});
  b.start(helper(), {"fill", path_, "procB", "40"});
  SettingsXml s(path_);
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(s.setValue(QStringLiteral("self/%1").arg(i), i));
  ASSERT_TRUE(a.waitForFinished(t4kvrtest::scaledWaitMs(60000)));
  ASSERT_TRUE(b.waitForFinished(t4kvrtest::scaledWaitMs(60000)));
  EXPECT_EQ(a.exitCode(), 0);
  EXPECT_EQ(b.exitCode(), 0);
  SettingsXml check(path_);
  EXPECT_EQ(check.allKeys().size(), 120);
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(check.value(QStringLiteral("procA/%1").arg(i)), QVariant(i));
    EXPECT_EQ(check.value(QStringLiteral("procB/%1").arg(i)), QVariant(i));
    EXPECT_EQ(check.value(QStringLiteral("self/%1").arg(i)), QVariant(i));
  }
}

// A file that cannot be read as it stands never takes the program down and
// is never written over: its readable part is used, the next write keeps it
// aside unchanged and writes the readable part with the change, owner only.
TEST_F(SettingsXmlTest, UnreadableFilesAreKeptAsideAndNeverWrittenOver) {
  // A valid start holding one readable int entry, used as the prefix for most of the damaged
  // cases.
  const QByteArray head = "<?xml version=\"1.0\"?><settings version=\"1\"><entry key=\"good\" type=\"int\">7</entry>";
  struct Case {
    const char* name;
    QByteArray bytes;
    bool goodReadable;  // the entry before the damage is read
    const char* problem;
  };
  // 200000 nested, never-closed elements inside one entry.
  QByteArray deep = head + "<entry key=\"deep\" type=\"string\">";
  for (int i = 0; i < 200000; ++i) deep += "<x>";
  // A single 9 MiB value. The whole file is rejected as too large, so not even the good entry
  // before it is read.
  QByteArray huge = head + "<entry key=\"big\" type=\"string\">" + QByteArray(9 * 1024 * 1024, 'a') +
                    "</entry></settings>";
  const Case cases[] = {
      {"damaged", head + "<entry key=\"bad\" type=\"int\">8</ent", true, "damaged at line"},
      {"not xml", QByteArray("\x00\x01 not xml at all", 18), false, "damaged at line"},
      {"deep nesting", deep, true, "nested more than"},
      {"huge", huge, false, "too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own folder, with spaces in its name turned into underscores.
    const QString dir = dir_ + "/" + QString::fromLatin1(c.name).replace(' ', '_');
    const QString path = dir + "/settings.xml";
    ASSERT_TRUE(QDir().mkpath(dir));
    {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      ASSERT_EQ(f.write(c.bytes), c.bytes.size());
    }
    // Empties the process-wide list of kept-aside files, so this case sees only its own entry.
    SettingsXml::takeKeptAside();
    SettingsXml s(path);
    EXPECT_EQ(s.value("good").isValid(), c.goodReadable);
    if (c.goodReadable) {
      EXPECT_EQ(s.value("good"), QVariant(7));
    }
    EXPECT_FALSE(s.value("bad").isValid());
    // problem() holds text naming the kind of damage found while reading.
    EXPECT_TRUE(s.problem().contains(QLatin1String(c.problem))) << s.problem().toStdString();

    // The first write moves the original, byte for byte, to path.damaged. It then writes the
    // readable entries plus the new one.
    ASSERT_TRUE(s.setValue("new", 1));
    QFile aside(path + ".damaged");
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly)) << "kept aside";
    EXPECT_TRUE(aside.readAll() == c.bytes) << "kept unchanged";
    // takeKeptAside returns the list and also empties it, which the check after the next write
    // relies on.
    const QStringList kept = SettingsXml::takeKeptAside();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(kept[0].contains(path + ".damaged"));
    SettingsXml again(path);
    EXPECT_EQ(again.allKeys(), c.goodReadable ? QStringList({"good", "new"}) : QStringList({"new"}));
    EXPECT_TRUE(again.problem().isEmpty());
    // Only permission bits are compared. Read and write are expected for owner and user, and
    // nothing for group or others.
    EXPECT_EQ(QFileInfo(path).permissions() & 0x7777, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ReadUser | QFileDevice::WriteUser);
    // Written whole now: the next write keeps nothing aside.
    ASSERT_TRUE(s.setValue("newer", 2));
    EXPECT_TRUE(SettingsXml::takeKeptAside().isEmpty());
    // The now whole file causes no second copy named .damaged-2.
    EXPECT_FALSE(QFileInfo::exists(path + ".damaged-2"));
  }
}

// Kept aside at start-up on request: what could be read goes on as the new
// file; a second damage is kept under a second name, not over the first.
TEST_F(SettingsXmlTest, KeepAsideOnRequestWritesTheReadablePartAndKeepsEveryDamagedFile) {
  ASSERT_TRUE(QDir().mkpath(dir_ + "/sub"));
  // The file is cut off inside an unfinished entry tag, so only good can be read.
  const QByteArray damaged =
      "<?xml version=\"1.0\"?><settings version=\"1\"><entry key=\"good\" type=\"int\">7</entry><entry";
  // Both rounds write the same damage to the same path, and round 2 must not overwrite round 1's
  // copy.
  for (int round = 1; round <= 2; ++round) {
    {
      QFile f(path_);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(damaged);
    }
    SettingsXml s(path_);
    QString keptAs, why;
    // Moves the damaged file away at once, reports its new name and the reason, and writes the
    // readable part as the new file.
    ASSERT_TRUE(s.keepAsideIfUnreadable(&keptAs, &why));
    EXPECT_EQ(keptAs, round == 1 ? path_ + ".damaged" : path_ + ".damaged-2");
    EXPECT_TRUE(why.startsWith("damaged"));
    EXPECT_EQ(SettingsXml(path_).allKeys(), QStringList({"good"}));
    // The file is now whole, so a second call finds nothing to keep aside and returns false.
    EXPECT_FALSE(s.keepAsideIfUnreadable()) << "nothing left to keep aside";
  }
  // Both kept files are still listed, one for each round.
  EXPECT_EQ(SettingsXml::takeKeptAside().size(), 2);
}

// A pipe or a folder at the path is not a settings file: reading it does
// not hang, and it is neither written over nor moved.
TEST_F(SettingsXmlTest, WhatIsNoFileIsNeitherReadNorReplaced) {
  ASSERT_TRUE(QDir().mkpath(dir_));
  const QString fifo = dir_ + "/pipe.xml";
  // Opening a named pipe for reading blocks until a writer appears, so this test relies on the
  // store checking the file type first.
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  SettingsXml s(fifo);
  EXPECT_FALSE(s.value("a").isValid());
  EXPECT_EQ(s.problem(), QStringLiteral("is not a file"));
  // Writes are refused as well, and nothing is moved aside.
  EXPECT_FALSE(s.setValue("a", 1));
  EXPECT_FALSE(s.keepAsideIfUnreadable());
  EXPECT_FALSE(QFileInfo::exists(fifo + ".damaged"));
}

// The file is read once, and again only when it changed on disk (written by
// another process, or edited in place): a page of values costs no reads.
TEST_F(SettingsXmlTest, FileIsReadOnceAndAgainOnlyWhenItChangesOnDisk) {
  {
    // This process writes the file itself, so the copy it holds matches what is on disk.
    SettingsXml w(path_);
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(w.setValue(QStringLiteral("k/%1").arg(i), i));
  }
  // fileReads counts actual reads of the file across the whole process.
  const quint64 r0 = SettingsXml::fileReads();
  for (int round = 0; round < 10; ++round) {
    SettingsXml s(path_);
    // Ten fresh instances read 29 values each without touching the file, which is unchanged since
    // this process wrote it.
    for (int i = 0; i < 29; ++i) ASSERT_EQ(s.value(QStringLiteral("k/%1").arg(i)), QVariant(i));
  }
  EXPECT_EQ(SettingsXml::fileReads() - r0, 0u) << "290 values, the file as this process wrote it";

  // The helper changes k/0 in another process. The next instance reads the file once and sees both
  // the new value and the untouched ones.
  ASSERT_EQ(runHelper({"set", path_, "k/0", "100"}), "");
  SettingsXml s(path_);
  EXPECT_EQ(s.value("k/0"), QVariant(100));
  EXPECT_EQ(s.value("k/1"), QVariant(1));
  EXPECT_EQ(SettingsXml::fileReads() - r0, 1u);

  // Edited in place to the same size, with a later time.
  QFile f(path_);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  QByteArray raw = f.readAll();
  // >100< and >200< are the same length, so the size stays the same and only the modification time
  // shows the edit.
  const int at = raw.indexOf(">100<");
  ASSERT_GT(at, 0);
  raw.replace(at, 5, ">200<");
  ASSERT_TRUE(f.seek(0));
  ASSERT_EQ(f.write(raw), raw.size());
  f.close();
  struct stat st {};
  ASSERT_EQ(stat(QFile::encodeName(path_).constData(), &st), 0);
  timespec times[2] = {st.st_atim, st.st_mtim};
  // Moving the modification time two seconds ahead makes it differ from the time seen at the last
  // read, even when the edit falls within the same second.
  times[1].tv_sec += 2;
  ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path_).constData(), times, 0), 0);
  EXPECT_EQ(s.value("k/0"), QVariant(200));
}

TEST_F(SettingsXmlTest, UnwritablePathReportsFailureAndChangesNothing) {
  ASSERT_TRUE(QDir().mkpath(dir_));
  // A plain file named sub stops the folder from being created. The write fails and no value is
  // kept in memory either.
  QFile blocker(dir_ + "/sub");  // a file where the folder should be
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  SettingsXml s(path_);
  EXPECT_FALSE(s.setValue("a", 1));
  EXPECT_FALSE(s.value("a").isValid());
  // Something at the path that cannot be read as a file is never replaced.
  const QString folderPath = dir_ + "/folder.xml";
  ASSERT_TRUE(QDir().mkpath(folderPath + "/inside"));
  SettingsXml onFolder(folderPath);
  EXPECT_FALSE(onFolder.setValue("a", 1));
  // The folder and its content are left in place.
  EXPECT_TRUE(QFileInfo(folderPath + "/inside").isDir());

  // With an empty path, every write fails and every read is invalid.
  SettingsXml none(QString{});
  EXPECT_FALSE(none.setValue("a", 1));
  EXPECT_FALSE(none.value("a").isValid());
}

}  // namespace

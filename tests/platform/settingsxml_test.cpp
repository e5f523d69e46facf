#include "settingsxml.h"

#include <gtest/gtest.h>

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
    static int n = 0;
    dir_ = QString::fromStdString(t4kvrtest::tempDir()) + QStringLiteral("/sx%1").arg(++n);
    path_ = dir_ + QStringLiteral("/sub/settings.xml");
  }

  QString helper() const { return QString::fromStdString(t4kvrtest::programDir()) + "/settingsxml_helper"; }

  QString runHelper(const QStringList& args, int* exitCode = nullptr) const {
    QProcess p;
    p.start(helper(), args);
    EXPECT_TRUE(p.waitForFinished(30000));
    if (exitCode) *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  }

  QString dir_;
  QString path_;
};

TEST_F(SettingsXmlTest, MissingFileAndMissingKeyReadAsInvalid) {
  SettingsXml s(path_);
  EXPECT_FALSE(s.value("link/connMode").isValid());
  EXPECT_EQ(s.value("link/connMode").toInt(), 0);
  EXPECT_EQ(s.value("link/connMode").toString(), QString());
  EXPECT_FALSE(s.value("link/connMode").toBool());
  EXPECT_FALSE(QFile::exists(path_));  // reading creates nothing
  ASSERT_TRUE(s.setValue("a", 1));
  EXPECT_FALSE(s.value("b").isValid());
}

TEST_F(SettingsXmlTest, ValuesKeepTheirTypeAcrossInstancesAndProcesses) {
  struct Case {
    const char* key;
    QVariant value;
    const char* typeName;
  };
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
    SettingsXml writer(path_);
    for (const Case& c : cases) ASSERT_TRUE(writer.setValue(c.key, c.value)) << c.key;
  }
  SettingsXml reader(path_);
  for (const Case& c : cases) {
    QVariant v = reader.value(c.key);
    EXPECT_STREQ(v.typeName(), c.typeName) << c.key;
    EXPECT_EQ(v, c.value) << c.key;
  }
  // Another process reads the same values from the file.
  EXPECT_EQ(runHelper({"get", path_, "t/int"}), "int:-123456");
  EXPECT_EQ(runHelper({"get", path_, "t/bool"}), "bool:true");
  EXPECT_EQ(runHelper({"get", path_, "t/markup"}), "QString:<a href=\"x\">&amp; 'q'</a>");
  EXPECT_EQ(runHelper({"get", path_, "t/nothing"}), "missing");
}

TEST_F(SettingsXmlTest, KeysWithEmptySegmentsRoundTrip) {
  const char* keys[] = {"Set_Prog/Set_3//RPM/RPM_DFLT", "Set_Prog/Set_3/RPM/RPM_DFLT", "a//b//c", "/leading",
                        "trailing/", "//", "plain"};
  SettingsXml s(path_);
  int i = 0;
  for (const char* k : keys) ASSERT_TRUE(s.setValue(k, QVariant(++i)));
  SettingsXml again(path_);
  i = 0;
  for (const char* k : keys) EXPECT_EQ(again.value(k), QVariant(++i)) << k;
  EXPECT_EQ(again.allKeys().size(), 7);
  EXPECT_EQ(runHelper({"get", path_, "Set_Prog/Set_3//RPM/RPM_DFLT"}), "int:1");
}

TEST_F(SettingsXmlTest, WritesAreSeenAtOnceByALiveSecondInstance) {
  SettingsXml first(path_);
  SettingsXml second(path_);
  ASSERT_TRUE(first.setValue("grap/tbaseAE1", 3));
  EXPECT_EQ(second.value("grap/tbaseAE1").toInt(), 3);
  ASSERT_TRUE(second.setValue("grap/tbaseAE1", 4));
  EXPECT_EQ(first.value("grap/tbaseAE1").toInt(), 4);
  // A write by another process is seen by the instances of this one.
  int rc = -1;
  runHelper({"set", path_, "grap/tbaseAE1", "2"}, &rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(first.value("grap/tbaseAE1").toInt(), 2);
}

TEST_F(SettingsXmlTest, KeepsFirstWriteOrderAndRemovesKeys) {
  SettingsXml s(path_);
  ASSERT_TRUE(s.setValue("z", 1));
  ASSERT_TRUE(s.setValue("a", 2));
  ASSERT_TRUE(s.setValue("m", 3));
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
  QProcess a, b;
  a.start(helper(), {"fill", path_, "procA", "40"});
  b.start(helper(), {"fill", path_, "procB", "40"});
  SettingsXml s(path_);
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(s.setValue(QStringLiteral("self/%1").arg(i), i));
  ASSERT_TRUE(a.waitForFinished(60000));
  ASSERT_TRUE(b.waitForFinished(60000));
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

TEST_F(SettingsXmlTest, DamagedFileKeepsTheReadablePartAndIsRepairedByAWrite) {
  ASSERT_TRUE(QDir().mkpath(dir_ + "/sub"));
  {
    QFile f(path_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\"?><settings version=\"1\"><entry key=\"good\" type=\"int\">7</entry>"
            "<entry key=\"bad\" type=\"int\">8</ent");
  }
  SettingsXml s(path_);
  EXPECT_EQ(s.value("good"), QVariant(7));
  EXPECT_FALSE(s.value("bad").isValid());
  ASSERT_TRUE(s.setValue("new", 1));
  SettingsXml again(path_);
  EXPECT_EQ(again.allKeys(), QStringList({"good", "new"}));

  QFile garbage(path_);
  ASSERT_TRUE(garbage.open(QIODevice::WriteOnly | QIODevice::Truncate));
  garbage.write("\x00\x01 not xml at all", 18);
  garbage.close();
  EXPECT_FALSE(s.value("good").isValid());
}

TEST_F(SettingsXmlTest, UnwritablePathReportsFailureAndChangesNothing) {
  ASSERT_TRUE(QDir().mkpath(dir_));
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
  EXPECT_TRUE(QFileInfo(folderPath + "/inside").isDir());

  SettingsXml none(QString{});
  EXPECT_FALSE(none.setValue("a", 1));
  EXPECT_FALSE(none.value("a").isValid());
}

}  // namespace

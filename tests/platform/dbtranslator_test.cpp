#include "dbtranslator.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "testenv.h"

namespace {

class DBTranslatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int n = 0;
    dir = QString::fromStdString(t4kvrtest::tempDir()) + QStringLiteral("/lang%1").arg(++n);
    ASSERT_TRUE(QDir().mkpath(dir));
    write("t4kvrtool_eng.lang",
          "# English\n"
          "[hi]\n"
          "ST_LANGNAME=English\n"
          "XT_HOME = Home\n"
          "ST_TWO_LINES=first\\nsecond\\tend\\\\\n"
          "ST_EQUALS=a=b\n"
          "ST_TRAILING=kept  \r\n"
          "ST_LEADING=\\s two\n"
          "; comment\n"
          "[lo]\n"
          "XT_HOME=lower table\n");
    write("t4kvrtool_ita.lang", "[hi]\nST_LANGNAME=Italiano\nXT_HOME=Inizio\n");
    write("t4kvrtool_deu.lang", "[other]\nXT_HOME=Start\n");  // no "hi" table
    write("otherdb_fra.lang", "[hi]\nXT_HOME=Accueil\n");
    write("t4kvrtool_esp.txt", "[hi]\nXT_HOME=Inicio\n");
  }
  void TearDown() override { QCoreApplication::removeTranslator(&translator); }

  void write(const QString& name, const QByteArray& content) {
    QFile f(dir + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
  QString dir;
  DBTranslator translator;
};

TEST_F(DBTranslatorTest, ListsTheLanguagesOfADatabaseThatHaveTheTable) {
  translator.setDbLanguagesPath(dir);
  QMap<QString, QString> languages = translator.getLanguages("t4kvrtool", "hi");
  EXPECT_EQ(languages.keys(), QStringList({"eng", "ita"}));
  EXPECT_EQ(languages.value("eng"), "eng");
  EXPECT_EQ(translator.getLanguages("t4kvrtool", "other").keys(), QStringList({"deu"}));
  EXPECT_TRUE(translator.getLanguages("nodb", "hi").isEmpty());
  translator.setDbLanguagesPath(dir + "/missing");
  EXPECT_TRUE(translator.getLanguages("t4kvrtool", "hi").isEmpty());
}

TEST_F(DBTranslatorTest, LoadsOneTableOfOneLanguage) {
  translator.setDbLanguagesPath(dir);
  EXPECT_TRUE(translator.isEmpty());
  EXPECT_EQ(translator.getCurrentLanguage(), "");
  ASSERT_TRUE(translator.loadDBFile("t4kvrtool", "hi", "eng"));
  EXPECT_EQ(translator.getCurrentLanguage(), "eng");
  EXPECT_FALSE(translator.isEmpty());
  EXPECT_EQ(translator.translate("", "ST_LANGNAME"), "English");
  EXPECT_EQ(translator.translate("AnyContext", "XT_HOME"), "Home");
  EXPECT_EQ(translator.translate("", "ST_TWO_LINES"), "first\nsecond\tend\\");
  EXPECT_EQ(translator.translate("", "ST_EQUALS"), "a=b");
  EXPECT_EQ(translator.translate("", "ST_TRAILING"), "kept  ");
  EXPECT_EQ(translator.translate("", "ST_LEADING"), "  two");
  EXPECT_TRUE(translator.translate("", "XT_UNKNOWN").isNull());
  EXPECT_TRUE(translator.translate("", nullptr).isNull());

  ASSERT_TRUE(translator.loadDBFile("t4kvrtool", "lo", "eng"));
  EXPECT_EQ(translator.translate("", "XT_HOME"), "lower table");
  EXPECT_TRUE(translator.translate("", "ST_LANGNAME").isNull());

  // The code's letter case does not matter for the file.
  ASSERT_TRUE(translator.loadDBFile("t4kvrtool", "hi", "ITA"));
  EXPECT_EQ(translator.translate("", "XT_HOME"), "Inizio");
  EXPECT_EQ(translator.getCurrentLanguage(), "ITA");

  translator.empty();
  EXPECT_TRUE(translator.isEmpty());
  EXPECT_EQ(translator.getCurrentLanguage(), "");
  EXPECT_TRUE(translator.translate("", "XT_HOME").isNull());
}

TEST_F(DBTranslatorTest, FailedLoadsKeepWhatWasLoaded) {
  translator.setDbLanguagesPath(dir);
  ASSERT_TRUE(translator.loadDBFile("t4kvrtool", "hi", "ita"));
  const char* codes[] = {"kor", "deu" /* no such table */, "../lang1/t4kvrtool_eng", "", "esp"};
  for (const char* code : codes) EXPECT_FALSE(translator.loadDBFile("t4kvrtool", "hi", code)) << code;
  EXPECT_FALSE(translator.loadDBFile("../x", "hi", "eng"));
  EXPECT_FALSE(translator.loadDBFile("", "hi", "eng"));
  EXPECT_EQ(translator.getCurrentLanguage(), "ita");
  EXPECT_EQ(translator.translate("", "XT_HOME"), "Inizio");
}

TEST_F(DBTranslatorTest, TranslatesTheApplicationOnceInstalled) {
  translator.setDbLanguagesPath(dir);
  ASSERT_TRUE(translator.loadDBFile("t4kvrtool", "hi", "ita"));
  QCoreApplication::installTranslator(&translator);
  EXPECT_EQ(QCoreApplication::translate("QObject", "XT_HOME"), "Inizio");
  EXPECT_EQ(QObject::tr("XT_HOME"), "Inizio");
  EXPECT_EQ(QCoreApplication::translate("QObject", "ST_NOT_THERE"), "ST_NOT_THERE");  // ids stay as they are
  QCoreApplication::removeTranslator(&translator);
  EXPECT_EQ(QCoreApplication::translate("QObject", "XT_HOME"), "XT_HOME");
}

}  // namespace

/*
 * Tests DBTranslator, which reads language databases from a folder where each file is named
 * <database>_<code>.lang or .qm and holds named tables of id and text pairs. SetUp gives every
 * test a fresh folder of language files, and the test points the translator at it with
 * setDbLanguagesPath. The tests check listing the languages that have a table and loading one
 * table of one language. They also cover the escapes of .lang lines, failed loads that keep the
 * previous table, installing the translator into QCoreApplication and recording untranslated ids.
 * The QM fixture compiles Linguist .ts files with lrelease so that a compiled file can be compared
 * with a .lang file of the same code.
 */
#include "dbtranslator.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include "testenv.h"

namespace {

class DBTranslatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The static counter gives each test its own folder (lang1, lang2, ...), so files written by
    // an earlier test, such as a compiled .qm, never show up in a later one.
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
    // Besides eng, only ita has the "hi" table: deu has only "other", fra belongs to another
    // database and esp has the wrong extension.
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

// The map is keyed by language code, and for eng the value is the code itself, not its ST_LANGNAME
// text. A database matching no file or a folder that does not exist gives an empty map.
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
  // An unknown id and a null source both give a null QString, which is how a Qt translator reports
  // that it has nothing for a text.
  EXPECT_TRUE(translator.translate("", "XT_UNKNOWN").isNull());
  EXPECT_TRUE(translator.translate("", nullptr).isNull());

  // Loading another table replaces the previous one rather than adding to it: ST_LANGNAME exists
  // only in "hi", so it is null once "lo" is loaded.
  ASSERT_TRUE(translator.loadDBFile("t4kvrtool", "lo", "eng"));
  EXPECT_EQ(translator.translate("", "XT_HOME"), "lower table");
  EXPECT_TRUE(translator.translate("", "ST_LANGNAME").isNull());

  // The code's letter case does not matter for the file.
  ASSERT_TRUE(translator.loadDBFile("t4kvrtool", "hi", "ITA"));
  EXPECT_EQ(translator.translate("", "XT_HOME"), "Inizio");
  // getCurrentLanguage returns the code exactly as it was passed, not the case of the file name.
  EXPECT_EQ(translator.getCurrentLanguage(), "ITA");

  translator.empty();
  EXPECT_TRUE(translator.isEmpty());
  EXPECT_EQ(translator.getCurrentLanguage(), "");
  EXPECT_TRUE(translator.translate("", "XT_HOME").isNull());
}

TEST_F(DBTranslatorTest, FailedLoadsKeepWhatWasLoaded) {
  translator.setDbLanguagesPath(dir);
  ASSERT_TRUE(translator.loadDBFile("t4kvrtool", "hi", "ita"));
  // Each code fails differently: no kor file, deu without a "hi" table, a code that is a path into
  // the first test's folder, an empty code and an esp file with the .txt extension.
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

// Compiled Qt translation files, as the build makes them from the .ts files
// that Qt Linguist edits: a table is a translation context.
class DBTranslatorQmTest : public DBTranslatorTest {
 protected:
  // Writes <name>.ts with the contexts and messages given and compiles it to
  // <name>.qm in the database folder.
  void compile(const QString& name, const QList<QPair<QString, QList<QPair<QString, QString>>>>& contexts) {
    // Only source and translation text are HTML-escaped; context names are written as given, so
    // they must not hold markup characters.
    QByteArray ts = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n<TS version=\"2.1\">\n";
    for (const auto& c : contexts) {
      ts += "<context><name>" + c.first.toUtf8() + "</name>\n";
      for (const auto& m : c.second)
        ts += "<message><source>" + m.first.toHtmlEscaped().toUtf8() + "</source><translation>" +
              m.second.toHtmlEscaped().toUtf8() + "</translation></message>\n";
      ts += "</context>\n";
    }
    ts += "</TS>\n";
    write(name + ".ts", ts);
    QProcess lrelease;
    lrelease.start(QStringLiteral(T4KVR_LRELEASE),
                   {QStringLiteral("-silent"), dir + "/" + name + ".ts", QStringLiteral("-qm"), dir + "/" + name + ".qm"});
    ASSERT_TRUE(lrelease.waitForFinished(t4kvrtest::scaledWaitMs(60000)));
    ASSERT_EQ(lrelease.exitCode(), 0) << lrelease.readAllStandardError().toStdString();
    QFile::remove(dir + "/" + name + ".ts");
  }
};

TEST_F(DBTranslatorQmTest, ACompiledFileIsPreferredAndItsContextIsTheTable) {
  // compile uses ASSERTs, which only leave compile itself, so ASSERT_NO_FATAL_FAILURE is what
  // stops this test when compiling fails.
  ASSERT_NO_FATAL_FAILURE(compile("t4kvrtool_eng", {{"hi", {{"ST_LANGNAME", "English (compiled)"}, {"XT_HOME", "Home page"},
                                    {"ST_MARKUP", "a < b & \"c\"\nnext"}}},
                            {"lo", {{"ST_LANGNAME", "English"}, {"XT_HOME", "lower"}}}}));
  // No language name in "hi".
  ASSERT_NO_FATAL_FAILURE(compile("t4kvrtool_deu", {{"hi", {{"XT_HOME", "Start"}}}}));
  translator.setDbLanguagesPath(dir);

  // eng and ita have "hi"; deu's .qm has no name there, and it hides deu's .lang.
  EXPECT_EQ(translator.getLanguages("t4kvrtool", "hi").keys(), QStringList({"eng", "ita"}));
  EXPECT_EQ(translator.getLanguages("t4kvrtool", "lo").keys(), QStringList({"eng"}));

  ASSERT_TRUE(translator.loadDBFile("t4kvrtool", "hi", "eng"));
  EXPECT_FALSE(translator.isEmpty());
  // Even though a compiled file's contexts are the tables, the context passed to translate plays
  // no part in the lookup.
  EXPECT_EQ(translator.translate("r7zzDirector", "XT_HOME"), "Home page");  // any context
  EXPECT_EQ(translator.translate("", "ST_LANGNAME"), "English (compiled)");
  // The escaped markup and the newline come back unchanged through the .ts file and lrelease.
  EXPECT_EQ(translator.translate("QObject", "ST_MARKUP"), "a < b & \"c\"\nnext");
  EXPECT_TRUE(translator.translate("", "XT_UNKNOWN").isNull());

  ASSERT_TRUE(translator.loadDBFile("t4kvrtool", "lo", "ENG"));
  EXPECT_EQ(translator.translate("", "XT_HOME"), "lower");
  EXPECT_EQ(translator.getCurrentLanguage(), "ENG");

  // A .lang language after a .qm one, and back: nothing of the other stays.
  ASSERT_TRUE(translator.loadDBFile("t4kvrtool", "hi", "ita"));
  EXPECT_EQ(translator.translate("", "XT_HOME"), "Inizio");
  // ST_MARKUP exists only in the compiled eng file, so a null result shows that loading the .lang
  // file dropped it.
  EXPECT_TRUE(translator.translate("", "ST_MARKUP").isNull());
  // deu fails for "hi" just as it was left out of the listing, and neither eng file has an "other"
  // table; neither failure replaces the Italian table.
  EXPECT_FALSE(translator.loadDBFile("t4kvrtool", "hi", "deu"));
  EXPECT_FALSE(translator.loadDBFile("t4kvrtool", "other", "eng"));
  EXPECT_EQ(translator.getCurrentLanguage(), "ita");

  ASSERT_TRUE(translator.loadDBFile("t4kvrtool", "hi", "eng"));
  translator.empty();
  EXPECT_TRUE(translator.isEmpty());
  EXPECT_TRUE(translator.translate("", "XT_HOME").isNull());
}

TEST_F(DBTranslatorQmTest, AnUnreadableCompiledFileIsNoLanguage) {
  // A .qm that is not a valid compiled file is neither listed nor loadable, and the failed load
  // leaves the Italian table in use.
  write("t4kvrtool_kor.qm", "not a translation file");
  translator.setDbLanguagesPath(dir);
  EXPECT_FALSE(translator.getLanguages("t4kvrtool", "hi").contains("kor"));
  ASSERT_TRUE(translator.loadDBFile("t4kvrtool", "hi", "ita"));
  EXPECT_FALSE(translator.loadDBFile("t4kvrtool", "hi", "kor"));
  EXPECT_EQ(translator.translate("", "XT_HOME"), "Inizio");
}

TEST_F(DBTranslatorTest, RemembersTheIdsItCouldNotTranslateWhileAsked) {
  translator.setDbLanguagesPath(dir);
  ASSERT_TRUE(translator.loadDBFile("t4kvrtool", "hi", "ita"));
  translator.translate("", "XT_NOT_YET");  // not recording yet
  translator.setRecordMissing(true);
  // Besides the translated XT_HOME, a bare prefix, lower-case text and an ordinary label such as
  // "&Cancel" are not recorded. The list comes back sorted, with ST_MISSING before XT_MISSING
  // although it was asked second.
  for (const char* s : {"XT_HOME", "XT_MISSING", "ST_MISSING", "XT_MISSING", "&Cancel", "XT_", "xt_lower"})
    translator.translate("QDialogButtonBox", s);
  EXPECT_EQ(translator.missingIds(), QStringList({"ST_MISSING", "XT_MISSING"}));  // ids only, once each
  translator.setRecordMissing(true);  // starts afresh
  EXPECT_TRUE(translator.missingIds().isEmpty());
  translator.setRecordMissing(false);
  translator.translate("", "XT_MISSING");
  EXPECT_TRUE(translator.missingIds().isEmpty());
}

}  // namespace


/*
 * Tests how a language is chosen and applied: which UI font file belongs to a language code,
 * loading that font from the font folder below the current directory, and how the director applies
 * a language and stores its code. Each fixture test runs in its own fresh current directory
 * holding empty font and language folders plus two language files, "eng" and "ita". The fixture
 * also deletes the settings file and gives the director a new DBTranslator. TearDown uninstalls
 * that translator and goes back to the previous directory.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QPixmap>
#include <QStandardItemModel>

#include "dbtranslator.h"
#include "r7zzdirector.h"
#include "r7zzlanguage.h"
#include "r7zzsettings.h"
#include "settingsxml.h"
#include "testenv.h"
#include "widgetstyles.h"

namespace {

// An existing system font, copied under the UI font names so that a load can succeed; tests skip
// when it is absent.
const char* kSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* kSystemMonoFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// Only the exact upper-case codes JAP, CHN and KOR pick a Source Han file. Every other code falls
// back to the Latin font, including the empty code, lower case "jap" and the longer "JAPX".
TEST(FontFiles, ChosenByExactUpperCaseCode) {
  struct Case {
    const char* code;
    const char* file;
  };
  const Case cases[] = {{"JAP", "SourceHanSans-Medium.otf"},   {"CHN", "SourceHanSansSC-Medium.otf"},
                        {"KOR", "SourceHanSansK-Medium.otf"},  {"ENG", "SourceSansPro-Semibold.ttf"},
                        {"", "SourceSansPro-Semibold.ttf"},    {"jap", "SourceSansPro-Semibold.ttf"},
                        {"ITA", "SourceSansPro-Semibold.ttf"}, {"JAPX", "SourceSansPro-Semibold.ttf"}};
  for (const Case& c : cases) EXPECT_EQ(fontUiFileName(c.code), c.file) << c.code;
}

// Runs in a fresh current directory with font and language folders, as the
// program finds them beside itself.
class LanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counter gives each test its own directory (cwd1, cwd2, ...), so font or language files
    // left by an earlier test are never seen.
    static int n = 0;
    previousDir = QDir::currentPath();
    dir = QString::fromStdString(t4kvrtest::tempDir()) + QStringLiteral("/cwd%1").arg(++n);
    ASSERT_TRUE(QDir().mkpath(dir + "/font"));
    ASSERT_TRUE(QDir().mkpath(dir + "/language"));
    ASSERT_TRUE(QDir::setCurrent(dir));
    writeLanguage("eng", "English", "Home");
    writeLanguage("ita", "Italiano", "Inizio");
    // Deleting the settings file makes each test start with no stored language.
    QFile::remove(settingsFilePath());
    director.translator = new DBTranslator(&director);
  }
  void TearDown() override {
    // QCoreApplication::translate consults installed translators, so leaving this one installed
    // would let a finished test's language answer in the next test.
    QCoreApplication::removeTranslator(director.translator);
    QDir::setCurrent(previousDir);
  }
  void writeLanguage(const char* code, const char* name, const char* home) {
    // Each file has a [hi] section with a display name and one text id; LanguageListClicks reads
    // that section through getLanguages(appName, "hi").
    QFile f(dir + "/language/t4kvrtool_" + code + ".lang");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("[hi]\nST_LANGNAME=") + name + "\nXT_HOME=" + home + "\n");
  }
  // Returns false when the source font is missing, so a caller can skip. QFile::copy does not
  // overwrite, so each target name can be provided only once per directory.
  bool provideFont(const char* file, const char* source = kSystemFont) {
    if (!QFile::exists(source)) return false;
    return QFile::copy(source, dir + "/font/" + file);
  }
  // Reads the stored code straight from the settings file on each call, so it reflects what
  // languageApply wrote.
  QString storedLanguage() { return SettingsXml(settingsFilePath()).value("locale/language").toString(); }

  QString previousDir;
  QString dir;
  r7zzDirector director{nullptr, "T4kVRTool", QPixmap(), "t4kvrtool"};
};

TEST_F(LanguageTest, LanguageDirectoryIsBelowTheCurrentDirectory) {
  EXPECT_EQ(languageDirectory(), QDir::currentPath() + "/language");
}

TEST_F(LanguageTest, FontsComeFromTheCurrentDirectoryAndReplaceEachOther) {
  // The Chinese file name is filled with the mono font so its family, "DejaVu Sans Mono", tells
  // the two loads apart.
  if (!provideFont("SourceSansPro-Semibold.ttf") || !provideFont("SourceHanSansSC-Medium.otf", kSystemMonoFont))
    GTEST_SKIP() << "no font file to load";
  const int latin = fontUiLoad("");
  ASSERT_GE(latin, 0);
  EXPECT_EQ(fontUiIdGet(), latin);
  EXPECT_FALSE(QFontDatabase::applicationFontFamilies(latin).isEmpty());
  const int chinese = fontUiLoad("CHN");
  ASSERT_GE(chinese, 0);
  EXPECT_EQ(QFontDatabase::applicationFontFamilies(chinese), QStringList{"DejaVu Sans Mono"});
  // The first font was removed before the second was added (its slot is
  // then free, and the font database hands it out again).
  if (chinese != latin) {
    EXPECT_TRUE(QFontDatabase::applicationFontFamilies(latin).isEmpty());
  }
  // A language whose font file is missing: -1, and the previous font is gone.
  EXPECT_EQ(fontUiLoad("KOR"), -1);
  EXPECT_TRUE(QFontDatabase::applicationFontFamilies(chinese).isEmpty());
  EXPECT_EQ(fontUiIdGet(), -1);
  EXPECT_GE(fontUiLoad("ENG"), 0);
}

TEST_F(LanguageTest, MissingFontFilesGiveMinusOne) {
  // Neither font file was provided in this test's font folder.
  EXPECT_EQ(fontUiLoad("JAP"), -1);
  EXPECT_EQ(fontUiLoad("ENG"), -1);
  fontCodeLoad();  // nothing to load: no effect
}

TEST_F(LanguageTest, ApplyLoadsFontTranslationAndStoresTheCode) {
  provideFont("SourceSansPro-Semibold.ttf");
  // Forced apply: the font, the translation from the language folder and the stored code all
  // follow the new language.
  director.languageApply("ita", true);
  EXPECT_EQ(director.translator->getCurrentLanguage(), "ita");
  EXPECT_EQ(director.translator->dbLanguagesPath(), dir + "/language");
  EXPECT_EQ(QCoreApplication::translate("QObject", "XT_HOME"), "Inizio");
  EXPECT_EQ(storedLanguage(), "ita");
  // The application font is the widget library's default for the upper-case form of the code,
  // "ITA".
  EXPECT_EQ(QApplication::font().family(), WidgetStyles::defaultFont("ITA").family());

  // The current language again without force: nothing happens at all.
  SettingsXml(settingsFilePath()).setValue("locale/language", QStringLiteral("marker"));
  const int fontBefore = fontUiIdGet();
  director.languageApply("ita", false);
  EXPECT_EQ(storedLanguage(), "marker");
  EXPECT_EQ(fontUiIdGet(), fontBefore);

  // With force (start-up): applied again and written back.
  director.languageApply("ita", true);
  EXPECT_EQ(storedLanguage(), "ita");

  director.languageApply("eng", false);
  EXPECT_EQ(QCoreApplication::translate("QObject", "XT_HOME"), "Home");
  EXPECT_EQ(storedLanguage(), "eng");
}

TEST_F(LanguageTest, LanguageWithoutDatabaseLeavesIdsUntranslated) {
  // "jap" has no language file. Its text ids stay as the untranslated keys, yet the code is still
  // stored.
  director.languageApply("eng", true);
  director.languageApply("jap", false);
  EXPECT_EQ(QCoreApplication::translate("QObject", "XT_HOME"), "XT_HOME");
  EXPECT_EQ(storedLanguage(), "jap");
}

TEST_F(LanguageTest, LanguageListClicks) {
  director.translator->setDbLanguagesPath(languageDirectory());
  director.languages = director.translator->getLanguages(director.appName, "hi");
  // The keys come back sorted, so row 0 is "eng" and row 1 is "ita".
  ASSERT_EQ(director.languages.keys(), QStringList({"eng", "ita"}));
  director.languageApply("eng", true);

  // Only column 1 selects a language, with the row indexing the sorted list. Row 3 lies past the
  // two languages and yields "eng". An invalid index changes nothing.
  QStandardItemModel model(4, 2);
  director.LangUpdate(model.index(1, 0));  // only column 1 counts
  EXPECT_EQ(director.translator->getCurrentLanguage(), "eng");
  director.LangUpdate(model.index(1, 1));
  EXPECT_EQ(director.translator->getCurrentLanguage(), "ita");
  EXPECT_EQ(storedLanguage(), "ita");
  director.LangUpdate(model.index(3, 1));  // beyond the table: "eng"
  EXPECT_EQ(director.translator->getCurrentLanguage(), "eng");
  director.LangUpdate(QModelIndex());
  EXPECT_EQ(director.translator->getCurrentLanguage(), "eng");
}

}  // namespace

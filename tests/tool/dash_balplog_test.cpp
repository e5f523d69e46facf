// The balancing log of the trial-weight page: the file a run writes
// (header, data lines, reset line) compared with lines written here from the
// log's column table; failed steps with their reason; values the device did
// not give; who and what may write; the paths that are never written.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "dash_balp_support.h"
#include "menutest.h"
#include "r7ktbalplog.h"
#include "r7zzsettings.h"
#include "r7zzuserlevel.h"
#include "settingsxml.h"

using namespace dashtest;
using namespace balptest;

namespace {

const char* const kHeaderMm =
    "DATE;TIME;TRIAL;SET;REF_ANG_1[deg];REF_ANG_2[deg];OUT_ANG_1[deg];OUT_ANG_2[deg];RPM[rpm];UNBALM[mm/s];"
    "UNBALP[deg];RESULT\n";
const char* const kStamp = "24/05/2024;14:03:07;";

class BalpLog : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    file = dir.path() + "/logbal.csv";
    r7ktbalplog::setClock([] { return QDateTime(QDate(2024, 5, 24), QTime(14, 3, 7)); });
    ASSERT_TRUE(userLevelLogin(3, menutest::kServiceCode));
    SettingsXml settings(settingsFilePath());
    settings.setValue(QStringLiteral("balancinglog/logEnab"), true);
    settings.setValue(QStringLiteral("balancinglog/logFile"), file);
    dev.setData(63, 0x0300, 4);  // vibration and unbalance in mm/s
    dev.stat[59] = 2;            // set 3 on screen
    dev.setState(12, 2);
    dev.setData(68, 2u << 16, kNone);
    dev.setData(76, (2u << 16) | 0x300, 1500);
    dev.setMeas(4, 0x10, 9000);
    // A run of step 0 gives the first start's results.
    dev.onCommand = [this](int code, std::uint32_t a1, std::uint32_t, std::uint32_t, std::uint32_t) {
      if (code == 10 && a1 == 0 && dev.commandResults.value(10, 0) == 0)
        dev.trialDone(0, 1500000, 3456, -45000, 60000, 300000, 95000, 215000);
      if (code == 9 && a1 == 0)
        for (int t = 0; t < 6; ++t) dev.setData(96, trialIndex(t), kNone);
    };
    page = balpPage();
    ASSERT_TRUE(page->enterDash());
  }
  void TearDown() override {
    r7ktbalplog::setClock({});
    userLevelReset();
  }
  QString read(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<no file>");
    return QString::fromUtf8(f.readAll());
  }

  QTemporaryDir dir;
  QString file;
  TrialDevice dev;
  BoxAnswerer boxes;
  std::unique_ptr<r7ktDashBalp> page;
};

TEST_F(BalpLog, ARunWritesTheHeaderItsStepsAndTheReset) {
  ASSERT_TRUE(page->balp_start());
  page->balp_reset();
  const QString expected = QString(kHeaderMm) +
                           kStamp + "START_1;3;60.0;300.0;95.0;215.0;1500;3.46;-45.0;Ok;\n" +
                           kStamp + "RESET;3;----;----;----;----;----;----;----;Ok;\n";
  EXPECT_EQ(read(file).toStdString(), expected.toStdString());
}

// The steps the device did not take: no values, and the first reason the
// device's warning word gives (its bit 0 says a warning is there).
TEST_F(BalpLog, AFailedStepWritesWhyTheDeviceDidNotTakeIt) {
  struct Case {
    int command;
    std::uint32_t warnings;
    const char* result;
  } cases[] = {
      {11, 0x8001, "Not Performed: ST_CYRPM0WARNING;"},
      {11, 0x48001, "Not Performed: ST_CY_WARNING;"},
      {10, 0x1000001, "Not Performed: ST_CYRPMSWARNING;"},
      {10, 0x1, "Not Performed: "},
      {11, 0x8000, "Not Performed: "},  // bit 0 never came
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    QFile::remove(file);
    dev.commandResults[c.command] = 14;
    dev.setData(116, 0, c.warnings);
    const std::uint32_t t0 = dev.now;
    EXPECT_FALSE(page->balp_start());
    dev.commandResults.remove(c.command);
    const QString expected = QString(kHeaderMm) + kStamp + "START_1;3;" + QStringLiteral("----;").repeated(7) +
                             c.result + "\n";
    EXPECT_EQ(read(file).toStdString(), expected.toStdString());
    // The warning is waited for 5 s at most.
    EXPECT_EQ(dev.now - t0 >= 5000, (c.warnings & 1) == 0);
  }
}

// A value the device never delivered is no number: "----", not -0.001.
TEST_F(BalpLog, AValueNeverDeliveredIsWrittenAsNone) {
  dev.deliverItemAt(97, trialIndex(0), 0xFFFFFFF0u);
  dev.deliverItemAt(104, trialIndex(0), 0xFFFFFFF0u);
  ASSERT_TRUE(page->balp_start());
  EXPECT_EQ(read(file).toStdString(),
            (QString(kHeaderMm) + kStamp + "START_1;3;60.0;300.0;95.0;----;1500;----;-45.0;Ok;\n").toStdString());
}

TEST_F(BalpLog, AnExistingFileIsAppendedToAndTheUnitIsTheDevices) {
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("earlier line\n");
  }
  ASSERT_TRUE(page->balp_start());
  EXPECT_EQ(read(file).toStdString(),
            (QString("earlier line\n") + kStamp + "START_1;3;60.0;300.0;95.0;215.0;1500;3.46;-45.0;Ok;\n").toStdString());
  // Unit not mm/s: um in the header of a new file.
  QFile::remove(file);
  dev.setData(63, 0x0300, 2);
  page->balp_reset();
  EXPECT_TRUE(read(file).startsWith("DATE;TIME;TRIAL;SET;REF_ANG_1[deg];REF_ANG_2[deg];OUT_ANG_1[deg];"
                                    "OUT_ANG_2[deg];RPM[rpm];UNBALM[um];UNBALP[deg];RESULT\n"));
}

// Who and what may write: service users and above, the log switched on with
// a file, a device of data version 4 or more.
TEST_F(BalpLog, OnlyWhenTheLogIsOnForThisUserAndDevice) {
  struct Case {
    const char* what;
    int level;
    QVariant enabled;
    bool fileKey;
    int version;
    bool written;
  } cases[] = {
      {"service user", 2, true, true, 6, true},
      {"end user", 0, true, true, 6, false},
      {"oem user", 1, true, true, 6, false},
      {"log off", 2, false, true, 6, false},
      {"switch missing", 2, QVariant(), true, 6, false},
      {"no file key", 2, true, false, 6, false},
      {"data version 3", 2, true, true, 3, false},
      {"data version 4", 2, true, true, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(file);
    userLevelReset();
    if (c.level == 1) {
      ASSERT_TRUE(userLevelLogin(2, menutest::kOemCode));
    }
    if (c.level == 2) {
      ASSERT_TRUE(userLevelLogin(3, menutest::kServiceCode));
    }
    SettingsXml settings(settingsFilePath());
    settings.setValue(QStringLiteral("balancinglog/logEnab"), c.enabled);
    if (c.fileKey)
      settings.setValue(QStringLiteral("balancinglog/logFile"), file);
    else
      settings.remove(QStringLiteral("balancinglog/logFile"));
    dev.stat[94] = static_cast<std::uint32_t>(c.version);
    page = balpPage();
    ASSERT_TRUE(page->enterDash());
    page->balp_reset();
    EXPECT_EQ(QFile::exists(file), c.written);
  }
}

// Only a file the user chose: never the placeholder of "no file", nor a path
// that would land in the working folder or leave the folder it names.
TEST_F(BalpLog, PathsThatAreNotAChosenFileAreNeverWritten) {
  QTemporaryDir work;
  ASSERT_TRUE(work.isValid());
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(work.path()));
  QDir(dir.path()).mkdir("sub");
  const QString cases[] = {
      QStringLiteral("--------"),
      QStringLiteral("logbal.csv"),
      QStringLiteral("sub/logbal.csv"),
      dir.path() + "/sub/../escaped.csv",
      dir.path() + "/sub/./logbal.csv",
      dir.path() + "/sub",
      dir.path() + "/missing/logbal.csv",
      QString(),
  };
  for (const QString& path : cases) {
    SCOPED_TRACE(path.toStdString());
    SettingsXml(settingsFilePath()).setValue(QStringLiteral("balancinglog/logFile"), path);
    page->balp_reset();
  }
  EXPECT_TRUE(QDir(work.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"sub"});
  EXPECT_TRUE(QDir(dir.path() + "/sub").entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
  QDir::setCurrent(before);

  // The file the dialog chose is written.
  SettingsXml(settingsFilePath()).setValue(QStringLiteral("balancinglog/logFile"), file);
  page->balp_reset();
  EXPECT_TRUE(QFile::exists(file));
}

// The fields of a line, by the log's tables.
TEST(BalpLogFields, TrialWordsValuesAndReasonsInTheirOrder) {
  const QStringList words = {"", "RESET;", "START_1;", "START_2;", "START_3;", "REBAL;", "SAVE (START);",
                             "SAVE (REBAL);", ""};
  for (int t = -2; t <= 6; ++t) EXPECT_EQ(r7ktbalplog::trialWord(t), words[t + 2]) << t;

  EXPECT_EQ(r7ktbalplog::valueField(1500000, 0), "1500;");
  EXPECT_EQ(r7ktbalplog::valueField(3456, 2), "3.46;");
  EXPECT_EQ(r7ktbalplog::valueField(static_cast<std::uint32_t>(-45000), 1), "-45.0;");
  EXPECT_EQ(r7ktbalplog::valueField(0x80000000u, 1), "----;");
  EXPECT_EQ(r7ktbalplog::valueField(0xFFFFFFFFu, 2), "----;");

  // Every reason bit alone, and with all the bits before it in the order:
  // the first of the order wins.
  const struct {
    std::uint32_t bit;
    const char* id;
  } order[] = {{0x40000, "ST_CY_WARNING"},     {0x8000, "ST_CYRPM0WARNING"},  {0x10000, "ST_CYRPMIWARNING"},
               {0x20000, "ST_WB_BALANCING"},   {0x80000, "ST_CYRPM_WARNING"}, {0x200000, "ST_MASS__WARNING"},
               {0x400000, "ST_PARAM_WARNING"}, {0x1000000, "ST_CYRPMSWARNING"}};
  std::uint32_t later = 0;
  for (int i = 7; i >= 0; --i) {
    EXPECT_STREQ(r7ktbalplog::reasonId(order[i].bit | 1), order[i].id);
    later |= order[i].bit;
    EXPECT_STREQ(r7ktbalplog::reasonId(later), order[i].id);
  }
  EXPECT_EQ(r7ktbalplog::reasonId(0x1 | 0x100 | 0x2000000), nullptr);
}

}  // namespace

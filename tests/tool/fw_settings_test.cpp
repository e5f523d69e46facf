/*
 * Checks how r7zzDirector and the settings helpers handle the settings file. It covers where the
 * file lives, which defaults settingsDefaults writes and in what order, and that defaults only
 * fill keys that are missing or hold empty text. It also covers how a damaged file is set aside
 * and reported through a message box shown only once the event loop runs. The remaining tests
 * cover window geometry, the rescale fallback, the data folder and what the constructor sets. The
 * fixture deletes the settings file before and after each test, so every test starts without one.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QStandardPaths>

#include "gumainstack.h"
#include "qvxmessagebox.h"
#include "r7zzdirector.h"
#include "r7zzsettings.h"
#include "settingsxml.h"
#include "testenv.h"

namespace {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { QFile::remove(settingsFilePath()); }
  void TearDown() override { QFile::remove(settingsFilePath()); }
  r7zzDirector director{nullptr, "T4kVRTool", QPixmap(), "t4kvrtool"};
};

TEST_F(SettingsTest, PathIsNamedAfterTheProgramFileBelowTheGenericDataFolder) {
  // The path comes from XDG_DATA_HOME and the lower-cased name of the running executable: a
  // program file named Tool gives $XDG_DATA_HOME/QUORVEX/HMIClient/tool.xml.
  const QString expected = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + "/QUORVEX/HMIClient/" +
                           QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLower() + ".xml";
  EXPECT_EQ(settingsFilePath(), expected);
  // The application name set at start-up does not change it.
  const QString before = settingsFilePath();
  QCoreApplication::setApplicationName("Other-Name");
  EXPECT_EQ(settingsFilePath(), before);
}

TEST_F(SettingsTest, FirstStartWritesExactlyTheSixteenDefaultsInOrder) {
  director.settingsDefaults();
  SettingsXml s(settingsFilePath());
  const QStringList expectedKeys = {"link/connMode",
                                    "link/communicationPort",
                                    "link/baudRate",
                                    "spec/fftUnit",
                                    "grap/tbaseAE1",
                                    "balp/goniozero",
                                    "balp/start3DisabledBelowL1",
                                    "balp/rebalDisabledBelowL2",
                                    "locale/language",
                                    "options/breadcrumbVisible",
                                    "options/messageVisible",
                                    "options/mainGeometry/x",
                                    "options/mainGeometry/y",
                                    "options/mainGeometry/width",
                                    "options/mainGeometry/height",
                                    "options/rescalePercent"};
  // Comparing two QStringLists checks the order of the keys as well as which keys are present.
  EXPECT_EQ(s.allKeys(), expectedKeys);

  struct Expect {
    const char* key;
    QVariant value;
  };
  // The x and y window positions are left out of this table; only the type of x is checked after
  // the loop.
  const Expect values[] = {
      {"link/connMode", QVariant(0)},
      {"link/communicationPort", QVariant(1)},
      {"link/baudRate", QVariant(115200)},
      {"spec/fftUnit", QVariant(true)},
      {"grap/tbaseAE1", QVariant(1)},
      {"balp/goniozero", QVariant(QStringLiteral("up"))},
      {"balp/start3DisabledBelowL1", QVariant(true)},
      {"balp/rebalDisabledBelowL2", QVariant(true)},
      {"locale/language", QVariant(QStringLiteral("eng"))},
      {"options/breadcrumbVisible", QVariant(true)},
      {"options/messageVisible", QVariant(true)},
      {"options/mainGeometry/width", QVariant(800)},
      {"options/mainGeometry/height", QVariant(480)},
      {"options/rescalePercent", QVariant(100)},
  };
  for (const Expect& e : values) {
    QVariant v = s.value(e.key);
    // The type is checked first because QVariant equality can convert between types, so an int
    // default stored as the text "1" would still compare equal.
    EXPECT_EQ(v.userType(), e.value.userType()) << e.key;
    EXPECT_EQ(v, e.value) << e.key;
  }
  EXPECT_EQ(s.value("options/mainGeometry/x").userType(), int(QMetaType::Int));
  // Keys that the defaults must never create.
  for (const char* absent : {"link/communicationIpAddr", "link/connTimeOut", "update/fwbinaryfile",
                             "update/packagefile", "backup/backuprestorefile"}) {
    EXPECT_FALSE(s.value(absent).isValid()) << absent;
  }
}

TEST_F(SettingsTest, ExistingValuesSurviveAndEmptyTextsAreFilled) {
  {
    SettingsXml s(settingsFilePath());
    s.setValue("link/baudRate", 921600);
    s.setValue("locale/language", QStringLiteral("ita"));
    s.setValue("options/breadcrumbVisible", false);  // text "false": not empty
    s.setValue("balp/goniozero", QString());          // empty text: takes the default
    s.setValue("options/mainGeometry/x", 17);
    // This key is not one of the defaults, so it must survive untouched and bring the count to 17.
    s.setValue("link/communicationIpAddr", QStringLiteral("127.0.0.5"));
  }
  director.settingsDefaults();
  // Calling settingsDefaults a second time must neither overwrite values nor add duplicate keys.
  director.settingsDefaults();  // a second start changes nothing either
  SettingsXml s(settingsFilePath());
  EXPECT_EQ(s.value("link/baudRate").toInt(), 921600);
  EXPECT_EQ(s.value("locale/language").toString(), "ita");
  EXPECT_FALSE(s.value("options/breadcrumbVisible").toBool());
  EXPECT_EQ(s.value("balp/goniozero").toString(), "up");
  EXPECT_EQ(s.value("options/mainGeometry/x").toInt(), 17);
  EXPECT_EQ(s.value("link/communicationIpAddr").toString(), "127.0.0.5");
  // 16 defaults plus the one extra key; a duplicate from either call would raise the count.
  EXPECT_EQ(s.allKeys().size(), 17);
}

// A damaged settings file at start-up: kept aside unchanged before the
// defaults are written, what could be read goes on (a value set before the
// damage survives), and the user is told once the program runs.
TEST_F(SettingsTest, DamagedFileIsKeptAsideAtStartUpAndTheUserIsTold) {
  const QString path = settingsFilePath();
  // The file breaks off inside the second entry, while the baudRate entry before it is complete
  // and should still be read.
  const QByteArray damaged =
      "<?xml version=\"1.0\"?><settings version=\"1\"><entry key=\"link/baudRate\" type=\"int\">921600</entry>"
      "<entry key=\"security/oem\" type=\"string\">abc</ent";
  // Removes any leftover copy, so finding the file later proves this run set it aside.
  QFile::remove(path + ".damaged");
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(damaged);
  }
  QList<QvxMessageBoxRequest> boxes;
  // The responder records each request instead of showing a dialog and answers Accepted, so
  // nothing blocks.
  QvxMessageBox::setResponder([&boxes](const QvxMessageBoxRequest& r) {
    boxes << r;
    return int(QDialog::Accepted);
  });
  director.settingsDefaults();
  QFile aside(path + ".damaged");
  ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
  EXPECT_TRUE(aside.readAll() == damaged);
  SettingsXml s(path);
  // The rewritten file must load without any problem being reported.
  EXPECT_TRUE(s.problem().isEmpty());
  EXPECT_EQ(s.value("link/baudRate").toInt(), 921600);
  EXPECT_EQ(s.value("locale/language").toString(), "eng");
  EXPECT_TRUE(boxes.isEmpty()) << "not before the program runs";
  // The message is queued, so it appears only once events are processed.
  QCoreApplication::processEvents();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].text.contains("ST_SETTINGS_FILE_DAMAGED"));
  EXPECT_TRUE(boxes[0].text.contains(path + ".damaged"));
  // The next start finds a sound file: nothing to tell.
  director.settingsDefaults();
  QCoreApplication::processEvents();
  EXPECT_EQ(boxes.size(), 1);
  // The lambda captures the local boxes list, so it must not outlive this test.
  QvxMessageBox::setResponder(nullptr);
  QFile::remove(path + ".damaged");
}

TEST_F(SettingsTest, SettingDefaultWritesOnlyOverEmptyText) {
  // The first call writes 5; the second finds the text "5", which is not empty, and leaves it.
  director.settingDefault("a/int", 5);
  director.settingDefault("a/int", 6);
  director.settingDefault("a/zero", 0);
  director.settingDefault("a/zero", 9);  // "0" is not empty
  SettingsXml s(settingsFilePath());
  EXPECT_EQ(s.value("a/int").toInt(), 5);
  EXPECT_EQ(s.value("a/zero").toInt(), 0);
}

TEST(SettingsGeometry, DefaultsCentreTheWindowOnTheAvailableArea) {
  struct Case {
    QRect available;
    QRect expected;
  };
  // Each window is 800x480, centred at the truncated midpoint of the area's corners. In the first
  // case (0+1919)/2=959 and 959-399=560, and (0+1039)/2=519 and 519-239=280. In the second case
  // (0+799)/2=399 gives x 0, so the window fills the area exactly. In the third case the y
  // midpoint (-3+0)/2 truncates to -1, not -2.
  const Case cases[] = {
      {QRect(QPoint(0, 0), QPoint(1919, 1039)), QRect(560, 280, 800, 480)},
      {QRect(QPoint(0, 0), QPoint(799, 479)), QRect(0, 0, 800, 480)},
      // Halving truncates toward zero, also for negative sums.
      {QRect(QPoint(-1921, -3), QPoint(-1, 0)), QRect(-961 - 399, -1 - 239, 800, 480)},
      {QRect(QPoint(1920, 0), QPoint(3839, 1079)), QRect(2879 - 399, 539 - 239, 800, 480)},
  };
  // The available x is streamed so that a failure names its case.
  for (const Case& c : cases) EXPECT_EQ(settingsGeometryDefault(c.available), c.expected) << c.available.x();
}

TEST_F(SettingsTest, RescalePercentFallsBackTo100) {
  // With no settings file at all, the value falls back to 100.
  EXPECT_EQ(rescalePercentGet(), 100);  // missing
  struct Case {
    QVariant stored;
    int expected;
  };
  // Zero, negative, non-numeric and empty values fall back to 100. Numeric text is parsed, and
  // large values such as 1000 are kept as they are.
  const Case cases[] = {{QVariant(0), 100},     {QVariant(-5), 100}, {QVariant(QStringLiteral("abc")), 100},
                        {QVariant(150), 150},   {QVariant(75), 75},  {QVariant(QStringLiteral("125")), 125},
                        {QVariant(1000), 1000}, {QVariant(QString()), 100}};
  for (const Case& c : cases) {
    // A temporary SettingsXml, so it no longer exists when rescalePercentGet reads the file.
    SettingsXml(settingsFilePath()).setValue("options/rescalePercent", c.stored);
    EXPECT_EQ(rescalePercentGet(), c.expected) << c.stored.toString().toStdString();
  }
}

TEST_F(SettingsTest, DataFolderIsThePerApplicationDataLocation) {
  // The data location depends on the organisation and application names, so both are set before it
  // is read.
  QCoreApplication::setOrganizationName("QUORVEX");
  QCoreApplication::setApplicationName("T4kVRTool");
  EXPECT_EQ(director.dataFolderGet(), QStandardPaths::writableLocation(QStandardPaths::DataLocation));
  EXPECT_TRUE(director.dataFolderGet().startsWith(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"))));
  EXPECT_TRUE(director.dataFolderGet().endsWith("/QUORVEX/T4kVRTool"));
}

TEST(DirectorMembers, ConstructorOnlyInitialises) {
  r7zzDirector d(nullptr, "T4kVRTool", QPixmap(), "t4kvrtool");
  EXPECT_EQ(d.appTitle, "T4kVRTool");
  EXPECT_EQ(d.appName, "t4kvrtool");
  EXPECT_EQ(d.userLevelName, "END USER");
  EXPECT_EQ(d.targetFile, "--------");
  EXPECT_FALSE(d.connected);
  EXPECT_FALSE(d.logOpen);
  EXPECT_EQ(d.translator, nullptr);
  // Construction alone writes no settings file.
  EXPECT_FALSE(QFile::exists(settingsFilePath()));
  EXPECT_EQ(d.mainStack, nullptr);

  guMainStack stack;
  // Declared after stack, so it is destroyed first and leaves the stack's children before the
  // stack is destroyed.
  r7zzDirector onStack(&stack, "T4kVRTool", QPixmap(), "t4kvrtool");
  EXPECT_EQ(onStack.mainStack, &stack);
  EXPECT_EQ(onStack.parent(), &stack);
}

}  // namespace

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cmath>
#include <vector>

#include "r7zzaccesscode.h"
#include "r7zzsettings.h"
#include "r7zzuserlevel.h"
#include "settingsxml.h"
#include "testenv.h"

namespace {

QString prodConfigPath() { return QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + "/QUORVEX/t4kzzprod.conf"; }

// A production password configuration in the production library's format.
void writeProdConfig(const QByteArray& password) {
  const QByteArray salt = "0123456789abcdef";
  const int iterations = 1000;
  QByteArray text = "salt=" + salt.toHex() + "\nhash=" + accessCodeDerive(password, salt, iterations).toHex() +
                    "\niterations=" + QByteArray::number(iterations) + "\n";
  ASSERT_TRUE(QDir().mkpath(QFileInfo(prodConfigPath()).absolutePath()));
  QFile f(prodConfigPath());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text);
}

class UserLevelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    userLevelReset();
    userLevelProdLibrarySet(QString());
    userLevelBackoffHookSet([this](int ms) { pauses.push_back(ms); });
    QFile::remove(settingsFilePath());
    QFile::remove(prodConfigPath());
  }
  void TearDown() override {
    userLevelBackoffHookSet(nullptr);
    userLevelProdLibrarySet(QString());
    userLevelReset();
  }
  // Moves to level via a login that is known to work, then clears the flag.
  void startAt(int level) {
    if (level == 1) {
      ASSERT_TRUE(userLevelLogin(2, "70924"));
    } else if (level == 2) {
      ASSERT_TRUE(userLevelLogin(3, "482915"));
    } else {
      ASSERT_TRUE(userLevelLogin(1, nullptr));
    }
    userLevelChangedClr();
  }
  std::vector<int> pauses;
};

TEST_F(UserLevelTest, StartsAsEndUser) {
  EXPECT_EQ(userLevelGet(), 0);
  EXPECT_EQ(userLevelChangedGet(), 0);
  EXPECT_EQ(userLevelName(0), "END USER");
  EXPECT_EQ(userLevelName(1), "OEM USER");
  EXPECT_EQ(userLevelName(2), "SERVICE USER");
  EXPECT_EQ(userLevelName(3), "PROD USER");
}

TEST_F(UserLevelTest, FactoryCodesAndTheirNearMisses) {
  struct Case {
    int startLevel;
    int choice;
    const char* password;
    bool accepted;
    int level;
    int changed;
  };
  const Case cases[] = {
      {0, 2, "70924", true, 1, 1},     {0, 2, "709241", false, 0, 0},  {0, 2, "7092", false, 0, 0},
      {0, 2, "", false, 0, 0},         {0, 2, " 70924", false, 0, 0},  {0, 2, "482915", false, 0, 0},
      {0, 3, "482915", true, 2, 1},    {0, 3, "48291", false, 0, 0},   {0, 3, "70924", false, 0, 0},
      {2, 2, "70924", true, 1, 1},     // no order of levels: SERVICE -> OEM needs the OEM code
      {1, 2, "70924", true, 1, 0},     // the level already current: flag as it was
      {2, 3, "wrong", false, 2, 0},    // a refusal keeps the level
      {0, 1, nullptr, true, 0, 0},     // END USER from END USER: no change
      {2, 1, "ignored", true, 0, 1},   // END USER needs no password
      {1, 0, "70924", false, 1, 0},    // a choice outside 1..4 is refused
      {1, 5, "70924", false, 1, 0},    {1, -1, "70924", false, 1, 0},
      {0, 2, nullptr, false, 0, 0},
  };
  for (const Case& c : cases) {
    startAt(c.startLevel);
    EXPECT_EQ(userLevelLogin(c.choice, c.password), c.accepted)
        << "choice " << c.choice << " password " << (c.password ? c.password : "(null)");
    EXPECT_EQ(userLevelGet(), c.level) << "choice " << c.choice;
    EXPECT_EQ(userLevelChangedGet(), c.changed) << "choice " << c.choice;
  }
}

TEST_F(UserLevelTest, ChangedFlagStaysUntilCleared) {
  ASSERT_TRUE(userLevelLogin(3, "482915"));
  EXPECT_EQ(userLevelChangedGet(), 1);
  EXPECT_FALSE(userLevelLogin(2, "00000"));  // a refusal never clears it
  EXPECT_EQ(userLevelChangedGet(), 1);
  EXPECT_TRUE(userLevelLogin(3, "482915"));
  EXPECT_EQ(userLevelChangedGet(), 1);
  userLevelChangedClr();
  EXPECT_EQ(userLevelChangedGet(), 0);
  EXPECT_EQ(userLevelGet(), 2);
  ASSERT_TRUE(userLevelLogin(2, "70924"));
  userLevelReset();
  EXPECT_EQ(userLevelGet(), 0);
  EXPECT_EQ(userLevelChangedGet(), 0);
}

TEST_F(UserLevelTest, CancelledEntryIsNeverTriedAsACode) {
  EXPECT_FALSE(userLevelLogin(2, "70924", false));
  EXPECT_FALSE(userLevelLogin(3, "482915", false));
  writeProdConfig("prod-secret");
  EXPECT_FALSE(userLevelLogin(4, "prod-secret", false));
  EXPECT_EQ(userLevelGet(), 0);
  EXPECT_EQ(userLevelChangedGet(), 0);
  EXPECT_TRUE(pauses.empty());  // not a refused code: no pause
  EXPECT_TRUE(userLevelLogin(1, nullptr, false));
}

TEST_F(UserLevelTest, RefusedCodesPauseLongerEachTimeUntilALoginSucceeds) {
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(userLevelLogin(2, "11111"));
  EXPECT_EQ(pauses, (std::vector<int>{500, 1000, 2000, 4000, 4000, 4000}));
  pauses.clear();
  EXPECT_FALSE(userLevelLogin(9, "11111"));  // invalid choice: no code tried
  EXPECT_TRUE(pauses.empty());
  ASSERT_TRUE(userLevelLogin(2, "70924"));
  EXPECT_TRUE(pauses.empty());
  EXPECT_FALSE(userLevelLogin(3, "11111"));
  EXPECT_EQ(pauses, (std::vector<int>{500}));
}

TEST_F(UserLevelTest, StoredCodesReplaceTheFactoryCodesAndAreNotKeptInClear) {
  ASSERT_TRUE(accessCodeSet(1, "135790"));
  ASSERT_TRUE(accessCodeSet(2, "24680246"));
  EXPECT_FALSE(userLevelLogin(2, "70924"));
  EXPECT_FALSE(userLevelLogin(3, "482915"));
  EXPECT_TRUE(userLevelLogin(2, "135790"));
  EXPECT_TRUE(userLevelLogin(3, "24680246"));
  EXPECT_EQ(userLevelGet(), 2);

  QFile f(settingsFilePath());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray content = f.readAll();
  EXPECT_FALSE(content.contains("135790"));
  EXPECT_FALSE(content.contains("24680246"));
  EXPECT_TRUE(content.contains("security/oemHash"));
  EXPECT_TRUE(content.contains("security/serviceSalt"));

  EXPECT_FALSE(accessCodeSet(0, "1234"));
  EXPECT_FALSE(accessCodeSet(3, "1234"));
  EXPECT_FALSE(accessCodeSet(1, ""));
}

// The command an installer runs to replace a factory code: it writes the
// tool's settings file (named after this test program here), and refuses
// codes the tool's keyboard could not type.
TEST_F(UserLevelTest, TheAccessCodeCommandReplacesAFactoryCode) {
  const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  auto run = [&](const QStringList& args, const QByteArray& input) {
    QProcess p;
    p.start(QString::fromStdString(t4kvrtest::programDir()) + "/t4kvr-accesscode", args);
    EXPECT_TRUE(p.waitForStarted(10000));
    p.write(input);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  };
  EXPECT_EQ(run({"service", "--program", program}, "12a4\n"), 1);
  EXPECT_EQ(run({"service", "--program", program}, "123\n"), 1);
  EXPECT_EQ(run({"admin", "--program", program}, "1234\n"), 2);
  EXPECT_FALSE(SettingsXml(settingsFilePath()).value("security/serviceHash").isValid());
  EXPECT_TRUE(userLevelLogin(3, "482915"));  // still the factory code

  ASSERT_EQ(run({"service", "--program", program}, "97531\n"), 0);
  EXPECT_FALSE(userLevelLogin(3, "482915"));
  EXPECT_TRUE(userLevelLogin(3, "97531"));
  EXPECT_TRUE(userLevelLogin(2, "70924"));  // the other level keeps its factory code

  // A damaged settings file is kept aside, not written over, and the
  // command says so.
  {
    QFile f(settingsFilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("<?xml version=\"1.0\"?>\n<settings version=\"1\"><entry key=\"a\" type=\"int\">1</entr");
  }
  QProcess p;
  p.start(QString::fromStdString(t4kvrtest::programDir()) + "/t4kvr-accesscode", {"oem", "--program", program});
  ASSERT_TRUE(p.waitForStarted(10000));
  p.write("86420\n");
  p.closeWriteChannel();
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0);
  EXPECT_TRUE(QString::fromLocal8Bit(p.readAllStandardError()).contains("settings file could not be read"));
  EXPECT_TRUE(QFile::exists(settingsFilePath() + ".damaged"));
  EXPECT_TRUE(userLevelLogin(2, "86420"));
}

TEST_F(UserLevelTest, DamagedStoredCodeAcceptsNothing) {
  SettingsXml(settingsFilePath()).setValue("security/oemHash", QStringLiteral("not-hex"));
  EXPECT_FALSE(userLevelLogin(2, "70924"));
  EXPECT_EQ(userLevelGet(), 0);
  // The other level keeps its factory code.
  EXPECT_TRUE(userLevelLogin(3, "482915"));
}

TEST_F(UserLevelTest, ProductionLoginThroughTheLibrary) {
  ASSERT_TRUE(QFile::exists(prodLibraryPath())) << prodLibraryPath().toStdString();
  EXPECT_TRUE(QFileInfo(prodLibraryPath()).isAbsolute());
  EXPECT_EQ(QFileInfo(prodLibraryPath()).absolutePath(), QString::fromStdString(t4kvrtest::programDir()));

  // No production password configured: every password is refused.
  EXPECT_FALSE(userLevelLogin(4, "anything"));
  EXPECT_EQ(userLevelGet(), 0);

  writeProdConfig("prod-secret");
  EXPECT_FALSE(userLevelLogin(4, "prod-secre"));
  EXPECT_FALSE(userLevelLogin(4, "prod-secret!"));
  EXPECT_FALSE(userLevelLogin(4, ""));
  EXPECT_EQ(userLevelGet(), 0);
  EXPECT_EQ(pauses.size(), 4u);

  EXPECT_TRUE(userLevelLogin(4, "prod-secret"));
  EXPECT_EQ(userLevelGet(), 3);
  EXPECT_EQ(userLevelChangedGet(), 1);
  userLevelChangedClr();
  EXPECT_TRUE(userLevelLogin(4, "prod-secret"));  // loaded again, same answer
  EXPECT_EQ(userLevelChangedGet(), 0);
}

TEST_F(UserLevelTest, DamagedProductionConfigurationRefuses) {
  ASSERT_TRUE(QDir().mkpath(QFileInfo(prodConfigPath()).absolutePath()));
  QFile f(prodConfigPath());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("salt=00\nhash=zz\n");
  f.close();
  EXPECT_FALSE(userLevelLogin(4, "zz"));
  EXPECT_EQ(userLevelGet(), 0);
}

TEST_F(UserLevelTest, MissingLibraryOrExportRefusesWithoutPause) {
  writeProdConfig("prod-secret");
  userLevelProdLibrarySet(QString::fromStdString(t4kvrtest::tempDir()) + "/no-such-library.so");
  EXPECT_FALSE(userLevelLogin(4, "prod-secret"));
  // A library that does not export checkProdPassword (the C maths library).
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(static_cast<double (*)(double)>(&::cos)), &info), 0);
  userLevelProdLibrarySet(QString::fromLocal8Bit(info.dli_fname));
  EXPECT_FALSE(userLevelLogin(4, "prod-secret"));
  // Never searched for by a bare name.
  userLevelProdLibrarySet("libt4kzzprod.so");
  EXPECT_FALSE(userLevelLogin(4, "prod-secret"));
  EXPECT_EQ(userLevelGet(), 0);
  EXPECT_TRUE(pauses.empty());
}

// The command that sets the production password takes only what the
// production login's keypad can type (4 to 32 digits): anything else is
// refused, says so, and leaves the password as it was.
TEST_F(UserLevelTest, PasswordToolSetsTheProductionPassword) {
  const QString tool = QString::fromStdString(t4kvrtest::programDir()) + "/t4kzzprod-passwd";
  ASSERT_TRUE(QFile::exists(tool)) << tool.toStdString();
  QString errors;
  auto run = [&](const QByteArray& input) {
    QProcess p;
    p.start(tool, QStringList());
    EXPECT_TRUE(p.waitForStarted(10000));
    p.write(input);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    errors = QString::fromLocal8Bit(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  };
  auto config = [] {
    QFile conf(prodConfigPath());
    return conf.open(QIODevice::ReadOnly) ? conf.readAll() : QByteArray();
  };

  ASSERT_EQ(run("2468\n"), 0) << errors.toStdString();
  EXPECT_FALSE(errors.contains("2468"));
  const QByteArray stored = config();
  ASSERT_FALSE(stored.isEmpty());
  EXPECT_FALSE(stored.contains("2468"));
  EXPECT_EQ(QFileInfo(prodConfigPath()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
  EXPECT_TRUE(userLevelLogin(4, "2468"));
  EXPECT_EQ(userLevelGet(), 3);

  const QByteArray thirtyThree(33, '7');
  for (const QByteArray& refused : {QByteArray("abc"), QByteArray("12"), QByteArray("123"), QByteArray("12a4"),
                                    QByteArray(" 1234"), QByteArray("line-secret"), thirtyThree}) {
    SCOPED_TRACE(refused.toStdString());
    EXPECT_EQ(run(refused + "\n"), 1);
    EXPECT_TRUE(errors.contains("a password is 4 to 32 decimal digits; nothing was changed")) << errors.toStdString();
    EXPECT_FALSE(errors.contains("stored"));
    EXPECT_TRUE(config() == stored) << "the stored password was changed";
    EXPECT_FALSE(userLevelLogin(4, refused.constData()));
  }
  EXPECT_TRUE(userLevelLogin(4, "2468"));

  // The longest password the keypad takes.
  const QByteArray longest(32, '5');
  ASSERT_EQ(run(longest + "\n"), 0) << errors.toStdString();
  EXPECT_FALSE(userLevelLogin(4, "2468"));
  EXPECT_TRUE(userLevelLogin(4, longest.constData()));
}

}  // namespace

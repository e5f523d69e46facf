#include <dlfcn.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <chrono>
#include <cmath>
#include <functional>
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

// A command run on a terminal (a pty), as an installer runs it by hand.
// Each entry is typed, with the Enter key, once its prompt has shown: a
// terminal takes what is typed only while the command waits for it.
struct TerminalRun {
  int exitCode = -1;  // -1: did not end in time
  QString screen;     // everything the command wrote to the terminal
};

TerminalRun runOnTerminal(const QString& program, const QStringList& args,
                          const QList<QPair<QString, QByteArray>>& entries) {
  TerminalRun run;
  std::vector<std::string> argStore{program.toStdString()};
  for (const QString& a : args) argStore.push_back(a.toStdString());
  std::vector<char*> argv;
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return run;
  if (pid == 0) {
    execv(argv[0], argv.data());
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(t4kvrtest::scaledWaitMs(20000));
  QByteArray screen;
  // Reads what the command writes until want appears after from (empty:
  // until it closes the terminal); false at the deadline or at its end.
  auto readUntil = [&](const QByteArray& want, int from) {
    for (;;) {
      if (!want.isEmpty() && screen.indexOf(want, from) >= 0) return true;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) return false;
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) return false;
      if ((p.revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      char buf[512];
      const ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) return want.isEmpty();  // EIO once the command has closed the terminal
      screen.append(buf, static_cast<int>(n));
    }
  };
  bool typedAll = true;
  int from = 0;
  for (const auto& entry : entries) {
    if (!readUntil(entry.first.toUtf8(), from)) {
      typedAll = false;
      break;
    }
    from = screen.size();
    const QByteArray line = entry.second + "\r";
    if (write(master, line.constData(), static_cast<size_t>(line.size())) != line.size()) typedAll = false;
  }
  if (typedAll) readUntil(QByteArray(), 0);
  int status = 0;
  pid_t r = 0;
  while ((r = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    usleep(5000);
  if (r == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  } else if (r == pid && WIFEXITED(status) && typedAll) {
    run.exitCode = WEXITSTATUS(status);
  }
  close(master);
  run.screen = QString::fromLocal8Bit(screen);
  return run;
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

// On a terminal both commands that set a keypad code ask for it twice and
// without echo: two entries that differ store nothing and say so, and an
// empty or a wrong entry gets the rule. What was stored before stays.
TEST_F(UserLevelTest, CodeCommandsAskTwiceOnATerminal) {
  const QString dir = QString::fromStdString(t4kvrtest::programDir());
  const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  const struct {
    const char* name;
    QString path;
    QStringList args;
    QString prompt, again;
    QString noun;
    int level;  // the login choice the code opens
    std::function<QByteArray()> stored;
  } commands[] = {
      {"t4kzzprod-passwd", dir + "/t4kzzprod-passwd", {}, "New production password: ", "The same password again: ",
       "password", 4,
       [] {
         QFile conf(prodConfigPath());
         return conf.open(QIODevice::ReadOnly) ? conf.readAll() : QByteArray();
       }},
      {"t4kvr-accesscode", dir + "/t4kvr-accesscode", {"service", "--program", program}, "New access code: ",
       "The same code again: ", "code", 3,
       [] { return SettingsXml(settingsFilePath()).value("security/serviceHash").toByteArray(); }},
  };
  const struct {
    const char* what;
    QByteArray first, second;
    const char* says;  // with %1 the command's word for the code; null: stored
  } cases[] = {
      {"the same twice", "2468", "2468", nullptr},
      {"a typo", "97531", "97532", "the two %1s differ; nothing was changed"},
      {"empty twice", "", "", "a %1 is 4 to 32 decimal digits; nothing was changed"},
      {"not digits twice", "12a4", "12a4", "a %1 is 4 to 32 decimal digits; nothing was changed"},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command.name);
    ASSERT_TRUE(QFile::exists(command.path)) << command.path.toStdString();
    QByteArray current;  // the code that opens the level now
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      const QByteArray before = command.stored();
      const TerminalRun run =
          runOnTerminal(command.path, command.args, {{command.prompt, c.first}, {command.again, c.second}});
      // Nothing but the line ends follows each prompt: the entries are not
      // shown.
      const int first = run.screen.indexOf(command.prompt), again = run.screen.indexOf(command.again);
      ASSERT_GE(first, 0) << run.screen.toStdString();
      ASSERT_GT(again, first) << run.screen.toStdString();
      const int firstEnd = first + command.prompt.size(), againEnd = again + command.again.size();
      EXPECT_TRUE(run.screen.mid(firstEnd, again - firstEnd).trimmed().isEmpty()) << run.screen.toStdString();
      EXPECT_TRUE(run.screen.mid(againEnd).section(QLatin1Char('\n'), 0, 0).trimmed().isEmpty())
          << run.screen.toStdString();
      if (c.says == nullptr) {
        EXPECT_EQ(run.exitCode, 0) << run.screen.toStdString();
        EXPECT_NE(command.stored(), before);
        current = c.first;
      } else {
        EXPECT_EQ(run.exitCode, 1) << run.screen.toStdString();
        EXPECT_TRUE(run.screen.contains(QString::fromLatin1(c.says).arg(command.noun))) << run.screen.toStdString();
        EXPECT_EQ(command.stored(), before) << "something was stored";
        EXPECT_FALSE(userLevelLogin(command.level, c.first.constData()));
        EXPECT_FALSE(userLevelLogin(command.level, c.second.constData()));
      }
      EXPECT_TRUE(userLevelLogin(command.level, current.constData()));
    }
  }
}

}  // namespace

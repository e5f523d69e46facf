// Command-line batch mode, run in a second process (the tool's command line
// is its own): the gate, the order of the console steps, the first failing
// step's code as exit code, refused command texts, and the production login.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include "r7zzaccesscode.h"
#include "settingsxml.h"
#include "testenv.h"

namespace {

// The helper's timer exits with this value about 300 ms after its event loop starts, so a run that
// returns it had no batch take over the exit; an exit code of 0 or a step's code means the batch
// ran.
constexpr int kNoBatch = 100;  // the helper ended by itself: no batch ran

// What runTool reads back from one helper run: exitCode stays -1 when the run timed out or
// crashed, and user and label stay empty if the helper never printed those lines.
struct ToolRun {
  int exitCode = -1;
  // Every output line that is not a user=, label= or page=filesys line, kept in the order the
  // helper printed the stub console's log.
  QStringList calls;  // console calls
  QString user;
  QString label;
  bool filesysShown = false;
};

// The bound of a wait for the tool program (a whole run of it): a stuck run
// only; scaled, since a sanitized tool on a loaded machine starts slowly.
int toolWaitMs() { return t4kvrtest::scaledWaitMs(60000); }

// Runs the helper from the test program's directory without waiting for it; each env entry
// overrides the inherited variable of that name, and standard error is forwarded so only the
// helper's standard output is left for parsing.
void startTool(QProcess& p, const QStringList& args, const QMap<QString, QString>& env) {
  p.setProgram(QString::fromStdString(t4kvrtest::programDir()) + "/ctl_batch_helper");
  p.setArguments(args);
  QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
  for (auto it = env.constBegin(); it != env.constEnd(); ++it) e.insert(it.key(), it.value());
  p.setProcessEnvironment(e);
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start();
}

// input: what the tool reads on its standard input, which then ends.
ToolRun runTool(const QStringList& args, const QMap<QString, QString>& env = {}, const QByteArray& input = {}) {
  QProcess p;
  startTool(p, args, env);
  // Closing the write channel gives the helper an ended standard input, so a "-pwd=-" read sees
  // the given text and then end of input, or nothing at all when input is empty, instead of
  // blocking.
  if (p.waitForStarted(toolWaitMs())) {
    p.write(input);
    p.closeWriteChannel();
  }
  ToolRun run;
  // A run still going after the bound is killed and the default ToolRun returned, so every
  // expectation on it fails instead of the test hanging.
  if (!p.waitForFinished(toolWaitMs())) {
    p.kill();
    p.waitForFinished();
    return run;
  }
  // A crash counts as -1, apart from 0, 100 and the step codes the tests expect.
  run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  for (const QString& line : QString::fromLocal8Bit(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
    if (line.startsWith("user="))
      run.user = line.mid(5);
    else if (line.startsWith("label="))
      run.label = line.mid(6);
    else if (line == "page=filesys")
      run.filesysShown = true;
    else
      run.calls << line;
  }
  return run;
}

// The user and code that open batch mode; the cases of
// WithoutEveryConditionTheProgramStartsNormally show that an upper-case user, a code one digit
// off, or either one missing gives a normal start.
const QStringList kLogin = {"-user=quenvar", "-pwd=482915"};

TEST(BatchMode, RunsTheCommandsInOrderOnTheChosenDriveAndEnds) {
  // The drive comes last on the command line yet is selected first; the commands then run in
  // command-line order between the first listing and the re-listing, and the file-system page
  // stays shown.
  const ToolRun r = runTool(QStringList{"-filesys=put,C:/data/a.bin", "-filesys=cd,SUB", "-drive=A:"} + kLogin);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.calls, QStringList({"connect:1:0:1", "drive:A:", "dir:0", "cwd", "put:C:/data/a.bin", "cmd:cd SUB",
                                  "dir:1", "disconnect:1"}));
  EXPECT_TRUE(r.filesysShown);
}

// The helper splits each CTL_STUB_RESULTS pair at its last '=', so "cmd:del x=7" fails the entry
// "cmd:del x" with 7; calls stop right after the failing step, and disconnect:1 is still logged. A
// connect answer of 0 ends with 255, and -3 ends with 253.
TEST(BatchMode, FirstFailingStepEndsTheBatchWithItsCode) {
  struct Case {
    const char* name;
    QStringList args;
    QMap<QString, QString> env;
    int exitCode;
    QStringList calls;
  } cases[] = {
      {"failing command",
       {"-filesys=cd,SUB", "-filesys=del,x", "-filesys=untar,y.tar", "-drive=b:"},
       {{"CTL_STUB_RESULTS", "cmd:del x=7"}},
       7,
       {"connect:1:0:1", "drive:b:", "dir:0", "cwd", "cmd:cd SUB", "dir:1", "cmd:del x", "disconnect:1"}},
      {"unknown command skipped",
       {"-filesys=copy,x", "-filesys=untar,y.tar", "-drive=C:"},
       {},
       0,
       {"connect:1:0:1", "drive:C:", "dir:0", "cwd", "cmd:untar y.tar", "dir:1", "disconnect:1"}},
      {"drive not selected",
       {"-filesys=del,x", "-drive=A:"},
       {{"CTL_STUB_RESULTS", "drive=5"}},
       5,
       {"connect:1:0:1", "drive:A:", "disconnect:1"}},
      {"drive not listed",
       {"-filesys=del,x", "-drive=A:"},
       {{"CTL_STUB_RESULTS", "dir:0=6"}},
       6,
       {"connect:1:0:1", "drive:A:", "dir:0", "disconnect:1"}},
      {"re-listing fails",
       {"-filesys=cd,SUB", "-filesys=del,x", "-drive=A:"},
       {{"CTL_STUB_RESULTS", "dir:1=3"}},
       3,
       {"connect:1:0:1", "drive:A:", "dir:0", "cwd", "cmd:cd SUB", "dir:1", "disconnect:1"}},
      {"failing put",
       {"-filesys=put,/nowhere/a.bin", "-filesys=cd,SUB", "-drive=A:"},
       {{"CTL_STUB_RESULTS", "put=9"}},
       9,
       {"connect:1:0:1", "drive:A:", "dir:0", "cwd", "put:/nowhere/a.bin", "disconnect:1"}},
      {"console does not open",
       {"-filesys=del,x", "-drive=A:"},
       {{"CTL_STUB_CONNECT", "0"}},
       255,
       {"connect:1:0:1", "disconnect:1"}},
      {"console refuses with its own code",
       {"-filesys=del,x", "-drive=A:"},
       {{"CTL_STUB_CONNECT", "-3"}},
       253,
       {"connect:1:0:1", "disconnect:1"}},
  };
  // Each case is its own helper process, so one case's stub results never reach the next case.
  for (const Case& c : cases) {
    const ToolRun r = runTool(c.args + kLogin, c.env);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
    EXPECT_EQ(r.calls, c.calls) << c.name;
  }
}

// A carriage return and line feed, an escape, and a tab each end the run with 254 before even the
// connect, and the valid cd command given before the bad one does not run either.
TEST(BatchMode, CommandTextsWithControlCharactersAreRefusedBeforeAnythingRuns) {
  for (const char* bad : {"-filesys=del,x\r\nformat a:", "-filesys=cd,SUB\x1b", "-filesys=untar,a\tb"}) {
    const ToolRun r = runTool(QStringList{"-filesys=cd,SUB", QString::fromLatin1(bad), "-drive=A:"} + kLogin);
    EXPECT_EQ(r.exitCode, 254) << bad;
    EXPECT_TRUE(r.calls.isEmpty()) << bad;
  }
}

// Each case misses one condition: a single drive among those accepted, at least one command, and a
// user and code given as their own exact arguments. Every one ends on the helper's 100 with no
// console call and the END USER level.
TEST(BatchMode, WithoutEveryConditionTheProgramStartsNormally) {
  struct Case {
    const char* name;
    QStringList args;
  } cases[] = {
      {"drive outside the list", QStringList{"-filesys=del,x", "-drive=D:"} + kLogin},
      {"two drives", QStringList{"-filesys=del,x", "-drive=A:", "-drive=B:"} + kLogin},
      {"no drive", QStringList{"-filesys=del,x"} + kLogin},
      {"no command", QStringList{"-drive=A:"} + kLogin},
      {"code without user", {"-filesys=del,x", "-drive=A:", "-pwd=482915"}},
      {"user without code", {"-filesys=del,x", "-drive=A:", "-user=quenvar"}},
      {"wrong code", {"-filesys=del,x", "-drive=A:", "-user=quenvar", "-pwd=482916"}},
      {"wrong user", {"-filesys=del,x", "-drive=A:", "-user=QUENVAR", "-pwd=482915"}},
      {"user inside another argument", {"-filesys=del,x", "-drive=A:", "x-user=quenvar", "-pwd=482915"}},
  };
  for (const Case& c : cases) {
    const ToolRun r = runTool(c.args);
    EXPECT_EQ(r.exitCode, kNoBatch) << c.name;
    EXPECT_TRUE(r.calls.isEmpty()) << c.name;
    EXPECT_EQ(r.user, "END USER") << c.name;
  }
}

// The helper's settings file (named after its program file).
QString helperSettingsPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         "/QUORVEX/HMIClient/ctl_batch_helper.xml";
}

// A stored salt and hash, written as hex, replace the accepted batch code: the factory code now
// gives a normal start, and the newly derived code runs the batch with 0. The block ends the
// SettingsXml object before any run.
TEST(BatchMode, LoginFollowsTheStoredServiceCode) {
  const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
  {
    SettingsXml s(helperSettingsPath());
    s.setValue("security/serviceSalt", QString::fromLatin1(salt.toHex()));
    s.setValue("security/serviceHash",
               QString::fromLatin1(accessCodeDerive("24680135", salt, kAccessCodeIterations).toHex()));
  }
  const QStringList cmd = {"-filesys=cd,SUB", "-drive=A:", "-user=quenvar"};
  EXPECT_EQ(runTool(cmd + QStringList{"-pwd=482915"}).exitCode, kNoBatch);  // the factory code no longer opens it
  EXPECT_EQ(runTool(cmd + QStringList{"-pwd=24680135"}).exitCode, 0);
  // Removed even after a failed EXPECT, so later runs in this program go back to the factory code.
  QFile::remove(helperSettingsPath());
}

// Writes salt, hash and iterations=1000 as lines under XDG_CONFIG_HOME; the file is truncated, so
// each call replaces the accepted production password. The ASSERTs return from this function on
// failure.
void writeProdConfig(const QByteArray& password) {
  const QString path = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + "/QUORVEX/t4kzzprod.conf";
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
  const QByteArray salt = QByteArray::fromHex("0f1e2d3c4b5a69788796a5b4c3d2e1f0");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("salt=" + salt.toHex() + "\nhash=" + accessCodeDerive(password, salt, 1000).toHex() +
          "\niterations=1000\n");
}

// Without batch arguments the login still happens: the helper ends on its own 100 with user level
// and status text both PROD USER. A password one character short leaves END USER.
TEST(BatchMode, ProductionLoginFromTheCommandLineKeepsTheProgramRunning) {
  writeProdConfig("prod-secret");
  ToolRun r = runTool({"-user=zelk", "-pwd=prod-secret"});
  EXPECT_EQ(r.exitCode, kNoBatch);
  EXPECT_EQ(r.user, "PROD USER");
  EXPECT_EQ(r.label, "PROD USER");
  EXPECT_TRUE(r.calls.isEmpty());

  r = runTool({"-user=zelk", "-pwd=prod-secre"});
  EXPECT_EQ(r.user, "END USER");
  EXPECT_EQ(r.label, "END USER");
  // The production password without the production user logs nobody in.
  r = runTool({"-pwd=prod-secret"});
  EXPECT_EQ(r.user, "END USER");
}

}  // namespace

namespace {

// "-pwd=-" takes the password from standard input with a trailing LF or CRLF dropped, so both
// endings log in and empty input logs in nobody.
TEST(BatchMode, PasswordsComeFromStandardInputForDash) {
  writeProdConfig("prod-secret");
  ToolRun r = runTool({"-user=zelk", "-pwd=-"}, {}, "prod-secret\n");
  EXPECT_EQ(r.user, "PROD USER");
  r = runTool({"-user=zelk", "-pwd=-"}, {}, "prod-secret\r\n");
  EXPECT_EQ(r.user, "PROD USER");
  r = runTool({"-user=zelk", "-pwd=-"}, {}, "prod-secre\n");
  EXPECT_EQ(r.user, "END USER");
  // Nothing on the input: no password, nobody logged in.
  r = runTool({"-user=zelk", "-pwd=-"});
  EXPECT_EQ(r.user, "END USER");

  // The batch's SERVICE USER code the same way; its console steps run.
  r = runTool({"-filesys=cd,SUB", "-drive=A:", "-user=quenvar", "-pwd=-"}, {}, "482915\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.calls, QStringList({"connect:1:0:1", "drive:A:", "dir:0", "cwd", "cmd:cd SUB", "dir:1", "disconnect:1"}));
  // A wrong code read this way gives the normal start, as on the command line.
  EXPECT_EQ(runTool({"-filesys=cd,SUB", "-drive=A:", "-user=quenvar", "-pwd=-"}, {}, "482916\n").exitCode, kNoBatch);
}

// CTL_HOLD stops the helper after its start and the password take, so ps and /proc are read while
// the process is held; "held" on its output marks that point.
TEST(BatchMode, APasswordOnTheCommandLineIsNotInTheProcessList) {
  writeProdConfig("prod-secret");
  QProcess tool;
  startTool(tool, {"-user=zelk", "-pwd=prod-secret"}, {{"CTL_HOLD", "1"}});
  ASSERT_TRUE(tool.waitForStarted(toolWaitMs()));
  // Past its start: the arguments are as the process list shows them for good.
  QByteArray out;
  QElapsedTimer t;
  t.start();
  // Reads in one-second waits until "held" arrives, the bound passes or the helper has ended.
  while (!out.contains("held\n") && t.elapsed() < toolWaitMs() && tool.state() == QProcess::Running)
    if (tool.waitForReadyRead(1000)) out += tool.readAllStandardOutput();
  ASSERT_TRUE(out.contains("held\n"));
  const QString pid = QString::number(tool.processId());

  QProcess ps;
  // -ww keeps ps from cutting the line short, and args= prints only the command line with no
  // header.
  ps.start("ps", {"-ww", "-o", "args=", "-p", pid});
  ASSERT_TRUE(ps.waitForFinished(toolWaitMs()));
  const QByteArray listed = ps.readAllStandardOutput();
  EXPECT_TRUE(listed.contains("-user=zelk")) << listed.toStdString();  // ps sees the process's arguments
  EXPECT_TRUE(listed.contains("-pwd=")) << listed.toStdString();
  EXPECT_FALSE(listed.contains("prod-secret")) << listed.toStdString();
  // The kernel's own copy of the arguments, read directly, must not hold the password either.
  QFile cmdline("/proc/" + pid + "/cmdline");
  ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
  EXPECT_FALSE(cmdline.readAll().contains("prod-secret"));

  // The tool itself still has the password: the login goes through.
  tool.write("\n");
  tool.closeWriteChannel();
  ASSERT_TRUE(tool.waitForFinished(toolWaitMs()));
  out += tool.readAllStandardOutput();
  EXPECT_TRUE(out.contains("user=PROD USER\n")) << out.toStdString();
}

}  // namespace

/*
 * Starts an Xvfb of its own and runs the named helper from the test programs' folder, with DISPLAY
 * and QT_QPA_PLATFORM pointing at it. The helper is judged by exit status, exit code and gtest's
 * summary line. The XvfbServer lives on the stack, so the server is stopped on every return.
 */
#include "xcb_helper_run.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <string>

#include "testenv.h"
#include "xvfb_server.h"

namespace xcbtest {

namespace {
// Starting a program takes well under a second; only a broken build waits this long.
constexpr int kStartWaitMs = 10000;
}  // namespace

::testing::AssertionResult runHelper(const char* helper, int tests, int boundMs) {
  XvfbServer x;
  std::string error;
  if (!x.start(&error)) return ::testing::AssertionFailure() << error;

  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(x.display()));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  process.setProcessEnvironment(env);
  // Merged so that readAll holds the helper's error output too.
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(QString::fromStdString(t4kvrtest::programDir()) + QLatin1Char('/') + QLatin1String(helper),
                QStringList());
  if (!process.waitForStarted(t4kvrtest::scaledWaitMs(kStartWaitMs)))
    return ::testing::AssertionFailure() << helper << " did not start";
  // A helper past its bound is killed and reaped, and its output so far goes into the failure.
  if (!process.waitForFinished(t4kvrtest::scaledWaitMs(boundMs))) {
    const std::string output = process.readAll().toStdString();
    process.kill();
    process.waitForFinished(t4kvrtest::scaledWaitMs(kStartWaitMs));
    return ::testing::AssertionFailure() << helper << " did not end:\n" << output;
  }
  const std::string output = process.readAll().toStdString();
  // gtest's summary line: tests 2 gives "[  PASSED  ] 2 tests.", and tests 1 gives "[  PASSED  ] 1
  // test.". A helper with fewer cases passing fails even when it exits with 0.
  const std::string passed = "[  PASSED  ] " + std::to_string(tests) + (tests == 1 ? " test." : " tests.");
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 ||
      output.find(passed) == std::string::npos)
    return ::testing::AssertionFailure() << helper << " ended with " << process.exitCode() << ":\n" << output;
  return ::testing::AssertionSuccess();
}

}  // namespace xcbtest

// What the operator sees of a flashing and of the download's sends on a
// real X display: the cases of xcb_progress_helper, run on Qt's xcb
// platform against an X server (Xvfb) that this test starts on a display
// of its own. The other progress tests run on the offscreen platform,
// where a shown widget is painted whenever it is asked; on an X display a
// window is mapped and painted only when the event loop serves the
// server's events.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include "testenv.h"
#include "xvfb_server.h"

TEST(XcbProgress, TheDialogIsOnTheXDisplayThroughEveryLoaderStepAndEverySend) {
  if (!XvfbServer::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/deps installs it)";
  XvfbServer x;
  std::string error;
  ASSERT_TRUE(x.start(&error)) << error;

  QProcess helper;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(x.display()));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  // The helper makes its own data folders, and IPC names of its own under
  // this test's prefix.
  helper.setProcessEnvironment(env);
  helper.setProcessChannelMode(QProcess::MergedChannels);
  helper.start(QString::fromStdString(t4kvrtest::programDir()) + QStringLiteral("/xcb_progress_helper"), QStringList());
  ASSERT_TRUE(helper.waitForStarted(t4kvrtest::scaledWaitMs(10000)));
  ASSERT_TRUE(helper.waitForFinished(t4kvrtest::scaledWaitMs(100000))) << helper.readAll().toStdString();
  const std::string output = helper.readAll().toStdString();
  EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit) << output;
  EXPECT_EQ(helper.exitCode(), 0) << output;
  EXPECT_NE(output.find("[  PASSED  ] 2 tests."), std::string::npos) << output;
}

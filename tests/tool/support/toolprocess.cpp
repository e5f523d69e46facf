/*
 * Starts the real program in its own process and waits until it has written its settings file
 * beside the test settings, which counts as its controller being up. terminateTool ends it with
 * SIGTERM and waits for it to finish.
 */
#include "toolprocess.h"

#include <signal.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "r7zzsettings.h"
#include "settingsxml.h"
#include "testenv.h"

namespace tooltest {

namespace {

QString toolSettingsPath() { return QFileInfo(settingsFilePath()).absolutePath() + QStringLiteral("/t4kvrtool.xml"); }

bool controllerUp() {
  return !SettingsXml(toolSettingsPath()).value(QStringLiteral("options/rescalePercent")).toString().isEmpty();
}

}  // namespace

bool startTool(QProcess& tool, QProcessEnvironment env) {
  // Without this removal, a file left by an earlier run would make controllerUp true before the
  // new process wrote anything.
  QFile::remove(toolSettingsPath());
  if (env.isEmpty()) env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  tool.setProgram(QString::fromStdString(t4kvrtest::programDir()) + QStringLiteral("/t4kvrtool"));
  tool.setWorkingDirectory(QString::fromStdString(t4kvrtest::programDir()));
  tool.setProcessEnvironment(env);
  tool.start();
  if (!tool.waitForStarted(t4kvrtest::scaledWaitMs(10000))) return false;
  QElapsedTimer t;
  t.start();
  while (!controllerUp() && t.elapsed() < t4kvrtest::scaledWaitMs(20000)) QThread::msleep(20);
  return controllerUp();
}

bool terminateTool(QProcess& tool) {
  ::kill(static_cast<pid_t>(tool.processId()), SIGTERM);
  return tool.waitForFinished(t4kvrtest::scaledWaitMs(20000));
}

}  // namespace tooltest

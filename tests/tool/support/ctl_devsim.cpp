/*
 * Runs the device simulator program as a child of a controller test and checks processes through
 * /proc. startDevsimProgram starts it and waits for its "listening on" line, devsimControlGet asks
 * it for values over its standard input and output, and DevsimProcess ties one such child to a
 * scope. Output is read only through lineOf, which calls r7zzServerI_KeepAlive while it waits, and
 * the bounds are scaled by scaledWaitMs. The process checks parse /proc/<pid>/stat, and logLines
 * strips the time stamp from each log line.
 */
#include "ctl_devsim.h"

#include <signal.h>
#include <unistd.h>

#include <QDir>

#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <QThread>

#include "r7zzdirector.h"
#include "r7zzserveri.h"
#include "r7zzsettings.h"
#include "settingsxml.h"
#include "testenv.h"

namespace ctltest {

bool connectOperative(r7zzDirector& director, const QString& address) {
  {
    SettingsXml s(settingsFilePath());
    s.setValue("link/connMode", 1);
    s.setValue("link/communicationIpAddr", address);
  }
  director.ConnectDeviceOperative();
  return director.connected;
}

namespace {

// Reads one line of the process; "" when none comes within ms (scaled).
// Each wait for output is short, so that the server hears from its client.
QByteArray lineOf(QProcess& process, int ms) {
  QElapsedTimer t;
  t.start();
  const int bound = t4kvrtest::scaledWaitMs(ms);
  // The loop ends on a full line, an exited process or the bound; readLine then returns whatever
  // is buffered, which may be empty or a partial line.
  while (!process.canReadLine() && process.state() == QProcess::Running && t.elapsed() < bound) {
    process.waitForReadyRead(50);
    r7zzServerI_KeepAlive();
  }
  return process.readLine();
}

}  // namespace

bool startDevsimProgram(QProcess& process, const QString& address, const QStringList& args) {
  process.setProgram(QString::fromStdString(t4kvrtest::programDir()) + QStringLiteral("/devsim"));
  process.setArguments(QStringList{QStringLiteral("--tcp"), address + QStringLiteral(":53249")} + args);
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.start();
  if (!process.waitForStarted(t4kvrtest::scaledWaitMs(5000))) return false;
  return lineOf(process, 10000).startsWith("listening on");
}

QString devsimControlGet(QProcess& process, const QString& field) {
  // Output still unread is dropped, so the next line read is the answer to this get.
  process.readAll();
  process.write(QStringLiteral("get %1\n").arg(field).toLatin1());
  process.waitForBytesWritten(t4kvrtest::scaledWaitMs(1000));
  const QString line = QString::fromLatin1(lineOf(process, 5000)).trimmed();
  const QString head = field + QLatin1Char('=');
  // For field "rpm" the line "rpm=1200" gives "1200"; a line for any other field gives an empty
  // QString.
  return line.startsWith(head) ? line.mid(head.size()) : QString();
}

DevsimProcess::DevsimProcess(const QStringList& extraArgs) {
  address_ = QString::fromStdString(t4kvrtest::freeLoopbackAddress());
  started_ = startDevsimProgram(process_, address_, extraArgs);
}

DevsimProcess::~DevsimProcess() {
  // There is nothing to stop when the start failed or the child already exited.
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();
  // The child is asked to terminate first and is killed only if it has not finished after 5 s
  // (this bound is not scaled).
  if (!process_.waitForFinished(5000)) {
    process_.kill();
    process_.waitForFinished(5000);
  }
}

bool processGone(pid_t pid) {
  if (pid <= 0) return true;
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  // An unreadable stat file counts as the process being gone.
  if (!stat.open(QIODevice::ReadOnly)) return true;
  const QByteArray line = stat.readAll();
  // The name in parentheses may itself hold ')' or spaces, so the last ')' is searched; the state
  // letter sits two characters after it, as in "42 (a)b) Z 1 …".
  const int close = line.lastIndexOf(')');
  return close < 0 || close + 2 >= line.size() || line.at(close + 2) == 'Z';
}

bool waitProcessGone(pid_t pid, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  const int bound = t4kvrtest::scaledWaitMs(timeoutMs);
  while (!processGone(pid)) {
    if (t.elapsed() > bound) return false;
    QThread::msleep(10);
  }
  return true;
}

int liveServerChildren() {
  int count = 0;
  const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& pid : pids) {
    bool numeric = false;
    pid.toInt(&numeric);
    if (!numeric) continue;
    QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray line = stat.readAll();
    const int open = line.indexOf('(');
    const int close = line.lastIndexOf(')');
    if (open < 0 || close < 0) continue;
    const QByteArray name = line.mid(open + 1, close - open - 1);
    // After ") " the first field is the state and the second the parent pid. A process is counted
    // when its name is t4kvrserver, its state is not Z and its parent is this process.
    const QList<QByteArray> rest = line.mid(close + 2).split(' ');
    if (rest.size() < 2) continue;
    if (name == "t4kvrserver" && rest[0] != "Z" && rest[1].toLong() == static_cast<long>(getpid())) ++count;
  }
  return count;
}

QStringList logLines(const QString& path) {
  QStringList out;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return out;
  QTextStream in(&f);
  while (!in.atEnd()) {
    const QString line = in.readLine();
    // "dd.MM.yyyy hh:mm:ss - text"
    out << (line.size() > 22 && line.mid(19, 3) == QLatin1String(" - ") ? line.mid(22) : line);
  }
  return out;
}

}  // namespace ctltest

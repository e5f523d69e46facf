#pragma once
// The device simulator program as a child of a controller test, serving
// on a loopback TCP address, and process checks for the server.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <sys/types.h>

class r7zzDirector;

namespace ctltest {

// Starts the device simulator program in process on address, port 53249,
// with args; true once it listens. Its bounds scale as every wait's.
bool startDevsimProgram(QProcess& process, const QString& address, const QStringList& args);
// The answer of a simulator started with --control to "get field": the
// value; "" when it does not answer within a (scaled) bound. The test may be
// the server's client: the server is kept alive while the answer is awaited.
QString devsimControlGet(QProcess& process, const QString& field);

class DevsimProcess {
 public:
  // Starts devsim on a free loopback address (port 53249) with the extra
  // arguments; started() tells whether it listens.
  explicit DevsimProcess(const QStringList& extraArgs = {});
  ~DevsimProcess();
  bool started() const { return started_; }
  QString address() const { return address_; }

 private:
  QProcess process_;
  QString address_;
  bool started_ = false;
};

// Points the controller's settings at the device's address (Ethernet) and
// connects in operative mode; true when connected.
bool connectOperative(r7zzDirector& director, const QString& address);

// True when the process no longer runs (gone or a zombie).
bool processGone(pid_t pid);
// Waits up to timeoutMs (scaled) for processGone.
bool waitProcessGone(pid_t pid, int timeoutMs);

// Live (not zombie) t4kvrserver processes that are children of this process.
int liveServerChildren();

// The lines of an operation log file without their date and time.
QStringList logLines(const QString& path);

}  // namespace ctltest

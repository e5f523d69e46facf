#pragma once
// The device simulator program as a child of a controller test, serving
// on a loopback TCP address, and process checks for the server.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <sys/types.h>

class r7zzDirector;

namespace ctltest {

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
// Waits up to timeoutMs for processGone.
bool waitProcessGone(pid_t pid, int timeoutMs);

// Live (not zombie) t4kvrserver processes that are children of this process.
int liveServerChildren();

// The lines of an operation log file without their date and time.
QStringList logLines(const QString& path);

}  // namespace ctltest

#pragma once
// The wait of the widget tests: runs the event loop (timers tick, sockets
// are read) until a state holds. Its bound only stops a stuck test, and it
// scales like every wait bound (scaledWaitMs).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>
#include <functional>

#include "testenv.h"

namespace t4kvrtest {

struct QtWait {
  int pauseMs = 5;       // sleep between two looks
  bool deletes = false;  // also delete what was deleted later (pages left), which
                         // outside a running event loop needs a push
  // Called at every look: a test that is the server's client passes
  // r7zzServerI_KeepAlive, so that a wait for a page that posts nothing
  // (or a slow look on a loaded machine) does not outlast the server's
  // watchdog on its clients, which ends the server.
  void (*eachLook)() = nullptr;
};

// True once done() holds; false when it still does not after ms (scaled).
inline bool qtWaitUntil(const std::function<bool()>& done, int ms, QtWait how = QtWait()) {
  QElapsedTimer t;
  t.start();
  const int bound = scaledWaitMs(ms);
  while (!done()) {
    if (how.eachLook != nullptr) how.eachLook();
    if (t.elapsed() > bound) return done();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (how.deletes) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (how.pauseMs > 0) QThread::msleep(static_cast<unsigned long>(how.pauseMs));
  }
  return true;
}

}  // namespace t4kvrtest

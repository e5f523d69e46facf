/*
 * Adds a layer that overrides command results on top of the fake device, a fixture that drives
 * header updates through it, a wrapper around the device simulator process, and helpers that spin
 * the event loop. HeaderFixture runs the product fixture's set-up against the plain fake. It then
 * routes the controller to ResultDevice, which forwards every call to the fake and overrides only
 * the command results a test lists. ControlledDevice starts the simulator with a control channel
 * and a log file. It reads that log in increments, keeping both the requests it has parsed and any
 * unfinished line between calls.
 */
#include "prod_header_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include "ctl_devsim.h"
#include "gumainstack.h"
#include "guplainpagescontainer.h"
#include "gustatusbar.h"
#include "qtwait.h"
#include "r7zzserveri.h"
#include "testenv.h"

namespace prodtest {

std::uint32_t ResultDevice::command(std::int32_t code, std::uint32_t a1, std::uint32_t a2, std::uint32_t a3,
                                    std::uint32_t a4) {
  // The fake is always called first, so the command is still recorded in dev.sent. The result is
  // replaced only when results has an entry for the code.
  const std::uint32_t r = base_.command(code, a1, a2, a3, a4);
  return results.value(code, r);
}

void HeaderFixture::SetUp() {
  ProductFixture::SetUp();
  // This is set after the base set-up, so the controller's start-up ran against the plain fake,
  // and clearRecords then drops what that start-up sent.
  r7ktDeviceSet(&results);
  clearRecords();
}

void HeaderFixture::TearDown() {
  ProductFixture::TearDown();
  // The controller is destroyed by the base teardown while ResultDevice is still the device, and
  // only then is the plain fake put back.
  r7ktDeviceSet(&dev);
}

void HeaderFixture::tick() {
  dev.now += 100;
  // The header slot is called directly, so each tick is one update at a known clock value rather
  // than whenever the timer fires.
  d->onTimerHeaderUpdate();
}

void HeaderFixture::setWords(std::uint32_t alarmWord, std::uint32_t warningWord) {
  dev.setData(115, 0, alarmWord);
  dev.setData(116, 0, warningWord);
}

guStatusBar* HeaderFixture::statusBar() const { return container()->statusBar(); }

QList<QvxMessageBox*> HeaderFixture::alarmBoxes() const {
  QList<QvxMessageBox*> out;
  for (QvxMessageBox* b : QvxMessageBox::visibleBoxes())
    if (b->hasCustomButtons()) out << b;
  return out;
}

QList<QvxMessageBoxRequest> HeaderFixture::modalMessages() const {
  QList<QvxMessageBoxRequest> out;
  for (const QvxMessageBoxRequest& r : QvxMessageBox::requests())
    if (r.modal) out << r;
  return out;
}

QStringList HeaderFixture::commands(int code) const {
  // The colon ends the code, so commands(7) matches "C7:..." but not "C70:...".
  return dev.sent.filter(QRegularExpression(QStringLiteral("^C%1:").arg(code)));
}

void HeaderFixture::clearRecords() {
  dev.sent.clear();
  QvxMessageBox::clearRequests();
}

ControlledDevice::ControlledDevice(const QStringList& args) {
  address_ = QString::fromStdString(t4kvrtest::freeLoopbackAddress());
  log_ = QString::fromStdString(t4kvrtest::tempDir()) + QStringLiteral("/devsim-%1.log").arg(address_);
  // A log left by an earlier run is removed, so reading from offset 0 sees only this simulator's
  // lines.
  QFile::remove(log_);
  started_ = ctltest::startDevsimProgram(process_, address_,
                                         QStringList{QStringLiteral("--control"), QStringLiteral("--log"), log_} + args);
}

ControlledDevice::~ControlledDevice() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.write("quit\n");
  // The simulator is asked to quit and is killed if it has not ended within 5 s.
  if (!process_.waitForFinished(5000)) kill();
}

void ControlledDevice::control(const QString& line) {
  process_.write((line + QLatin1Char('\n')).toLatin1());
  process_.waitForBytesWritten(1000);
}

QString ControlledDevice::get(const QString& field) { return ctltest::devsimControlGet(process_, field); }

const QList<LoggedRequest>& ControlledDevice::requests() const {
  QFile f(log_);
  if (!f.open(QIODevice::ReadOnly)) return requests_;
  const qint64 end = f.size();
  // When the log has not grown, or the seek fails, the list parsed so far is returned unchanged.
  if (end <= logRead_ || !f.seek(logRead_)) return requests_;
  partLine_ += f.read(end - logRead_);
  logRead_ = end;
  static const QRegularExpression re(QStringLiteral(
      "\"event\":\"request\",.*\"head\":\"(0x[0-9A-F]+)\",\"cmd\":\"(0x[0-9A-F]+)\",\"value\":\"(0x[0-9A-F]+)\""));
  int from = 0;
  // Only complete lines are parsed; a line that does not match the request pattern is skipped but
  // still consumed.
  for (int nl = partLine_.indexOf('\n'); nl >= 0; nl = partLine_.indexOf('\n', from)) {
    const QRegularExpressionMatch m = re.match(QString::fromUtf8(partLine_.constData() + from, nl - from));
    if (m.hasMatch()) requests_ << LoggedRequest{m.captured(1), m.captured(2), m.captured(3)};
    from = nl + 1;
    if (afterLineRead) afterLineRead();
  }
  // Bytes after the last newline stay in partLine_ and are completed by the next read.
  partLine_.remove(0, from);
  return requests_;
}

QStringList ControlledDevice::loggedValues(const QString& commandWord) const {
  QStringList out;
  // Each call re-reads the log first, so the answer includes requests logged since the previous
  // look.
  for (const LoggedRequest& r : requests())
    if (r.cmd == commandWord) out << r.value;
  return out;
}

int ControlledDevice::loggedHeads(const QString& head) const {
  int n = 0;
  for (const LoggedRequest& r : requests())
    if (r.head == head) ++n;
  return n;
}

void ControlledDevice::kill() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.kill();
  process_.waitForFinished(5000);
}

void spin(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    // Deferred deletes are sent as well, and the 5 ms sleep keeps the loop from running at full
    // speed.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThread::msleep(5);
  }
}

bool spinUntil(const std::function<bool()>& done, int ms) { return t4kvrtest::qtWaitUntil(done, ms, {5, true, r7zzServerI_KeepAlive}); }

}  // namespace prodtest

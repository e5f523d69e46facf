#include "prod_header_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include "gumainstack.h"
#include "guplainpagescontainer.h"
#include "gustatusbar.h"
#include "qtwait.h"
#include "testenv.h"

namespace prodtest {

std::uint32_t ResultDevice::command(std::int32_t code, std::uint32_t a1, std::uint32_t a2, std::uint32_t a3,
                                    std::uint32_t a4) {
  const std::uint32_t r = base_.command(code, a1, a2, a3, a4);
  return results.value(code, r);
}

void HeaderFixture::SetUp() {
  ProductFixture::SetUp();
  r7ktDeviceSet(&results);
  clearRecords();
}

void HeaderFixture::TearDown() {
  ProductFixture::TearDown();
  r7ktDeviceSet(&dev);
}

void HeaderFixture::tick() {
  dev.now += 100;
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
  return dev.sent.filter(QRegularExpression(QStringLiteral("^C%1:").arg(code)));
}

void HeaderFixture::clearRecords() {
  dev.sent.clear();
  QvxMessageBox::clearRequests();
}

ControlledDevice::ControlledDevice(const QStringList& args) {
  address_ = QString::fromStdString(t4kvrtest::freeLoopbackAddress());
  log_ = QString::fromStdString(t4kvrtest::tempDir()) + QStringLiteral("/devsim-%1.log").arg(address_);
  QFile::remove(log_);
  process_.setProgram(QString::fromStdString(t4kvrtest::programDir()) + QStringLiteral("/devsim"));
  process_.setArguments(QStringList{QStringLiteral("--tcp"), address_ + QStringLiteral(":53249"),
                                    QStringLiteral("--control"), QStringLiteral("--log"), log_} +
                        args);
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.start();
  if (!process_.waitForStarted(5000)) return;
  QElapsedTimer t;
  t.start();
  while (!process_.canReadLine() && t.elapsed() < 10000) process_.waitForReadyRead(100);
  started_ = process_.readLine().startsWith("listening on");
}

ControlledDevice::~ControlledDevice() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.write("quit\n");
  if (!process_.waitForFinished(5000)) kill();
}

void ControlledDevice::control(const QString& line) {
  process_.write((line + QLatin1Char('\n')).toLatin1());
  process_.waitForBytesWritten(1000);
}

QString ControlledDevice::get(const QString& field) {
  process_.readAll();
  control(QStringLiteral("get ") + field);
  QElapsedTimer t;
  t.start();
  while (!process_.canReadLine() && t.elapsed() < 5000) process_.waitForReadyRead(50);
  const QString line = QString::fromLatin1(process_.readLine()).trimmed();
  const QString head = field + QLatin1Char('=');
  return line.startsWith(head) ? line.mid(head.size()) : QString();
}

QStringList ControlledDevice::loggedValues(const QString& commandWord) const {
  QStringList out;
  QFile f(log_);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return out;
  const QRegularExpression re(QStringLiteral("\"cmd\":\"%1\",\"value\":\"(0x[0-9A-F]+)\"").arg(commandWord));
  while (!f.atEnd()) {
    const QRegularExpressionMatch m = re.match(QString::fromUtf8(f.readLine()));
    if (m.hasMatch()) out << m.captured(1);
  }
  return out;
}

int ControlledDevice::loggedHeads(const QString& head) const {
  QFile f(log_);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return 0;
  const QByteArray needle = QStringLiteral("\"event\":\"request\",").toLatin1();
  const QByteArray headField = QStringLiteral("\"head\":\"%1\"").arg(head).toLatin1();
  int n = 0;
  while (!f.atEnd()) {
    const QByteArray line = f.readLine();
    if (line.contains(needle) && line.contains(headField)) ++n;
  }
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
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThread::msleep(5);
  }
}

bool spinUntil(const std::function<bool()>& done, int ms) { return t4kvrtest::qtWaitUntil(done, ms, {5, true}); }

}  // namespace prodtest

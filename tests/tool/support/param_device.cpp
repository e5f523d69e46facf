/*
 * Supports the live-device tests: it starts the simulated device as a child process with a control
 * channel, connects the real server library to it over loopback, and records what the pages do
 * through hooks that SetUp installs and TearDown removes. ControlledDevsim reads the device's
 * stored values by writing control lines to the process and reading the answers. Because the
 * device answers lines in order, a later "Tag" read confirms that an earlier save or setting was
 * carried out. ParamFixture::connectDevice has to run before openSet, clientCopy and stage,
 * because those go through the server it starts; disconnectDevice stops every local server
 * instance before it drops the device.
 */
#include "param_device.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardItemModel>
#include <QThread>

#include "ctl_devsim.h"
#include "modeloptions.h"
#include "paramviewer.h"
#include "r7ktparamclock.h"
#include "r7ktparampage.h"
#include "r7zzserveri.h"
#include "r7zztiming.h"
#include "qtwait.h"
#include "testenv.h"

namespace paramtest {

// Reads the page's options model at call time. " ro" follows a row whose editing is off, and " on"
// only a checked TypeOnOff row, so an unchecked on/off row has no suffix; a read-only checked
// on/off row "Fan" with value 1 gives "Fan=1 ro on".
QStringList paramRowsOf(const DeviceParamPage& page) {
  const ModelOptions* m = page.optionsModel();
  QStringList out;
  for (int r = 0; r < m->rowCount(); ++r) {
    QString s = m->label(r) + "=" + m->value(r);
    if (!m->isEditEnabled(r)) s += " ro";
    if (m->type(r) == ModelOptions::TypeOnOff && m->isChecked(r)) s += " on";
    out << s;
  }
  return out;
}

QModelIndex paramListRow(int row) {
  // One function-local model of 8 rows and 1 column serves every call and every test; a row
  // outside 0..7 gives an invalid QModelIndex.
  static QStandardItemModel list(8, 1);
  return list.index(row, 0);
}

bool waitUntil(const std::function<bool()>& done, int limitMs) {
  return t4kvrtest::qtWaitUntil(done, limitMs, {2, false, r7zzServerI_KeepAlive});
}

// The lambdas capture the pointer, so *now must outlive this clock until another is set. A sleep
// of 500 moves *now from 1000 to 1500 while blocking only about 1 ms of real time.
void paramTestClockSet(std::uint32_t* now) {
  ParamClock clock;
  clock.tick = [now] { return *now; };
  clock.sleep = [now](std::uint32_t ms) {
    *now += ms;
    QThread::msleep(1);
  };
  paramClockSet(clock);
}

QStringList boxTexts() {
  QStringList out;
  // The texts come in the order requests() keeps them.
  for (const QvxMessageBoxRequest& r : QvxMessageBox::requests()) out << r.text;
  return out;
}

ControlledDevsim::ControlledDevsim(const QStringList& args) {
  address_ = QString::fromStdString(t4kvrtest::freeLoopbackAddress());
  // started_ stays false when the program fails to start; connectDevice asserts started() before
  // using the device.
  started_ = ctltest::startDevsimProgram(process_, address_, QStringList{QStringLiteral("--control")} + args);
}

ControlledDevsim::~ControlledDevsim() {
  // A process that never ran skips all of this. Otherwise the process is asked to quit with a
  // control line, and it is killed (with a second 5 s wait) only when it has not finished within 5
  // s.
  if (process_.state() == QProcess::NotRunning) return;
  process_.write("quit\n");
  if (!process_.waitForFinished(5000)) {
    process_.kill();
    process_.waitForFinished(5000);
  }
}

QString ControlledDevsim::get(const QString& field) { return ctltest::devsimControlGet(process_, field); }

QString ControlledDevsim::waitStored(const QString& field, const QString& want) {
  QString got;
  // got is assigned on every poll, so the return is the last value read even when the 5000 ms
  // bound runs out; the wait's own result is dropped, so callers compare the return with want.
  waitUntil([&] { return (got = get(field)) == want; }, 5000);
  return got;
}

bool ControlledDevsim::save(const QString& path) {
  // Removing the file first keeps a file left by an earlier run from making the result true.
  QFile::remove(path);
  process_.write(QStringLiteral("save %1\n").arg(path).toLocal8Bit());
  // Control lines are taken in order: once a later one is answered the
  // store has been written.
  get(QStringLiteral("Tag"));
  return QFile::exists(path);
}

bool ControlledDevsim::control(const QString& line) {
  process_.write(line.toLocal8Bit() + '\n');
  // Control lines are taken in order: once a later one is answered this one
  // has been carried out.
  return !get(QStringLiteral("Tag")).isEmpty();
}

void PageSignals::attach(ParamViewer* page) {
  // Each signal appends its flag, so the lists hold order and count. The connections have no
  // context object: they capture this and last as long as the page, so this must outlive the
  // page's emissions.
  QObject::connect(page, &PlainPage::enablingHomeSIGN, [this](bool on) { home << on; });
  QObject::connect(page, &PlainPage::enablingBackSIGN, [this](bool on) { back << on; });
}

void ParamFixture::SetUp() {
  // From here on, every access the pages make is appended to calls, and message boxes are
  // accepted. No keyboard responder is set here; tests set one through keyboardAnswers.
  paramAccessObserverSet([this](const ParamAccessCall& c) { calls << c; });
  QvxMessageBox::setResponder([](const QvxMessageBoxRequest&) { return int(QDialog::Accepted); });
  QvxMessageBox::clearRequests();
  QvxKeyboard::clearRequests();
}

void ParamFixture::TearDown() {
  paramAccessObserverSet({});
  QvxMessageBox::setResponder({});
  QvxKeyboard::setResponder({});
  disconnectDevice();
}

void ParamFixture::disconnectDevice() {
  while (r7zzServerI_LocalCountGet() != 0) r7zzServerI_Stop(true, true);
  dev.reset();
}

void ParamFixture::connectDevice(const QStringList& args, int set) {
  dev = std::make_unique<ControlledDevsim>(args);
  // In a void helper, a failed ASSERT returns only from this function, so the later steps are
  // skipped and the test must check HasFatalFailure itself.
  ASSERT_TRUE(dev->started());
  ASSERT_EQ(r7zzServerI_Init(), 0u);
  ASSERT_EQ(r7zzServerI_Start(R7ZZ_TIM_CLIENT_MMTIMER_PERIOD_MS, R7ZZ_TIM_CLIENT_TICK_PERIOD_MS), 0u);
  R7ZZProt_LnkDescrT link{};
  link.eType = R7ZZPROT_LNK_ETHERNET;
  const QStringList parts = dev->address().split(QLatin1Char('.'));
  ASSERT_EQ(parts.size(), 4);
  for (int i = 0; i < 4; ++i) link.sAddr[i] = static_cast<std::uint8_t>(parts[i].toUInt());
  ASSERT_EQ(r7zzServerI_LinkOpen(&link), 0u);
  ASSERT_EQ(r7zzServerI_LinkMode(R7ZZ_LNKMODE_OPERATIVE, R7ZZ_TMO_LINK_MODE_MS), 0u);
  openSet(set);
}

void ParamFixture::openSet(int set) {
  ASSERT_EQ(r7zzServerI_Command(16, static_cast<std::uint32_t>(set), 0, 0, 0), 0u);
  ASSERT_EQ(r7zzServerI_Request(19), 0u);
  // Clearing afterwards means a test sees only the records made after the set was opened.
  clearRecords();
}

std::int32_t ParamFixture::clientCopy(int id, std::uint32_t word0) {
  // EXPECT is used here because ASSERT cannot return from a function with a value. When DataGet
  // fails, v stays 0. The cast makes 0xFFFFFFFF read as -1.
  EXPECT_EQ(r7zzServerI_Request(20), 0u);
  std::uint32_t v = 0;
  EXPECT_EQ(r7zzServerI_DataGet(id, word0, 0, 0, 0, &v), 0u);
  return static_cast<std::int32_t>(v);
}

void ParamFixture::stage(int code, std::uint32_t word0, std::int32_t value) {
  // The signed value travels as its bit pattern, so -1 is sent as 0xFFFFFFFF.
  ASSERT_EQ(r7zzServerI_Command(code, word0, static_cast<std::uint32_t>(value), 0, 0), 0u);
  ASSERT_EQ(r7zzServerI_Request(20), 0u);
}

void ParamFixture::keyboardAnswers(const QString& text, bool ok) {
  // text and ok are copied into the responder, which gives the same answer to every later request
  // until it is replaced or TearDown clears it.
  QvxKeyboard::setResponder([text, ok](const QvxKeyboardRequest&) { return QvxKeyboardAnswer{text, ok}; });
}

QList<ParamAccessCall> ParamFixture::of(ParamAccessCall::KindE kind) const {
  QList<ParamAccessCall> out;
  for (const ParamAccessCall& c : calls)
    if (c.kind == kind) out << c;
  return out;
}

void ParamFixture::clearRecords() {
  // Only records are cleared; the responders and the observer stay installed.
  calls.clear();
  QvxMessageBox::clearRequests();
  QvxKeyboard::clearRequests();
}

}  // namespace paramtest

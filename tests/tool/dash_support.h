#pragma once
// Support of the dashboard tests: a device installed in place of the
// server client interface (r7ktDashDeviceSet) that answers data items,
// status items, status record 0, measured values and the spectrum block
// from tables, lets a test script the setup status (status item 112) over
// the device's own clock, records every command and request in order, and
// runs the pages' sleeps on that clock, so that the 2 s waits take no time.
// Also: the dashboard forms of the program, and a recorder of the pages'
// debug lines.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

#include "dashbviewer.h"
#include "pageviewer.h"
#include "qvxmessagebox.h"
#include "r7ktdashdevice.h"
#include "testenv.h"

namespace dashtest {

// "C<code>:<a1>,<a2>,<a3>,<a4>" (hexadecimal) as FakeDashDevice records a
// command; requests are "R<code>".
inline QString cmd(int code, std::uint32_t a1 = 0, std::uint32_t a2 = 0, std::uint32_t a3 = 0,
                   std::uint32_t a4 = 0) {
  return QStringLiteral("C%1:%2,%3,%4,%5").arg(code).arg(a1, 0, 16).arg(a2, 0, 16).arg(a3, 0, 16).arg(a4, 0, 16);
}
// The cycle commands of cycle c: start and stop.
inline QString cycleStart(int c) { return cmd(24, static_cast<std::uint32_t>(c) << 8, 0, 0, 1); }
inline QString cycleStop(int c) { return cmd(24, static_cast<std::uint32_t>(c) << 8, 0, 0, 0); }

class FakeDashDevice : public r7ktDashDeviceI {
 public:
  FakeDashDevice() { r7ktDashDeviceSet(this); }
  ~FakeDashDevice() override { r7ktDashDeviceSet(nullptr); }

  // Status record 0, byte 0: set in use and device state; byte 2 motors.
  void setState(int deviceState, int set = 0) {
    word0 = (word0 & ~0xFFu) | static_cast<std::uint32_t>(((deviceState & 0x0F) << 4) | (set & 0x0F));
  }
  void setMotorByte(std::uint8_t b) { word0 = (word0 & ~0xFF0000u) | (static_cast<std::uint32_t>(b) << 16); }
  void setMeas(int item, std::uint32_t status, std::int32_t value) { meas[item] = R7ZZSrvCliMeasS{status, value}; }
  void setData(int item, std::uint32_t index, std::uint32_t value) { data[{item, index}] = value; }
  // Limits L1 (76) and L2 (77) of a set.
  void setLimits(int set, std::int32_t l1, std::int32_t l2) {
    setData(76, static_cast<std::uint32_t>(set) << 16, static_cast<std::uint32_t>(l1));
    setData(77, static_cast<std::uint32_t>(set) << 16, static_cast<std::uint32_t>(l2));
  }
  // The setup status (status item 112) from now on.
  void setSetup(std::uint32_t s) {
    setupScript = {};
    stat[112] = s;
  }
  // The setup status as a function of the time since the last cycle start
  // (command 24 with start flag 1).
  void setSetupAfterStart(std::function<std::uint32_t(std::uint32_t sinceStart)> f) { setupScript = std::move(f); }

  std::uint32_t command(std::int32_t code, std::uint32_t a1, std::uint32_t a2, std::uint32_t a3,
                        std::uint32_t a4) override {
    sent << cmd(code, a1, a2, a3, a4);
    if (code == 24 && a4 == 1) startedAt = now;
    if (onCommand) onCommand(code, a1, a2, a3, a4);
    return commandResults.value(code, 0);
  }
  std::uint32_t request(std::int32_t code) override {
    sent << QStringLiteral("R%1").arg(code);
    return requestResults.value(code, 0);
  }
  std::uint32_t dataGet(std::int32_t item, std::uint32_t index, std::uint32_t, std::int32_t, std::uint32_t,
                        std::uint32_t* value) override {
    *value = data.value({item, index}, 0);
    return 0;
  }
  std::uint32_t statGet(std::int32_t item, std::uint32_t* value) override {
    ++statReads;
    if (item == 112 && setupScript) {
      *value = setupScript(now - startedAt);
      return 0;
    }
    *value = stat.value(item, 0);
    return 0;
  }
  bool statusRecGet(std::uint8_t record, R7ZZServerI_StatusRecS* rec) override {
    if (record != 0 || !recordReadable) return false;
    rec->uWord[0] = word0;
    rec->uWord[1] = 0;
    return true;
  }
  std::uint32_t devStateGet(std::uint8_t record) override {
    R7ZZServerI_StatusRecS rec{};
    if (!statusRecGet(record, &rec)) return 0;
    return (rec.uWord[0] >> 4) & 0x0Fu;
  }
  bool measValueGet(std::uint8_t plane, std::uint8_t item, R7ZZSrvCliMeasS* rec) override {
    if (plane != 0 || !measReadable || !meas.contains(item)) return false;
    *rec = meas.value(item);
    return true;
  }
  bool spectrumGet(std::uint8_t* buf) override {
    if (!spectrumReadable) return false;
    std::memcpy(buf, spectrum.data(), sizeof(std::uint16_t) * spectrum.size());
    return true;
  }
  std::uint32_t msTick() override { return now; }
  void sleepMs(std::uint32_t ms) override {
    sleeps << ms;
    // A yield still lets time pass, as on a real machine.
    now += ms == 0 ? 1 : ms;
  }

  // Commands only (no requests).
  QStringList commands() const { return sent.filter(QStringLiteral("C")); }
  // Commands of one code.
  QStringList commandsOf(int code) const { return sent.filter(QStringLiteral("C%1:").arg(code)); }
  void clear() {
    sent.clear();
    sleeps.clear();
  }

  QMap<QPair<int, std::uint32_t>, std::uint32_t> data;
  QMap<int, std::uint32_t> stat;
  QMap<int, R7ZZSrvCliMeasS> meas;
  QMap<int, std::uint32_t> commandResults;  // by code; 0 when absent
  QMap<int, std::uint32_t> requestResults;  // by code; 0 when absent
  std::function<void(int, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t)> onCommand;
  std::function<std::uint32_t(std::uint32_t)> setupScript;
  std::uint32_t word0 = 0xC0;  // manual mode, set 0
  bool recordReadable = true;
  bool measReadable = true;
  std::array<std::uint16_t, 256> spectrum{};  // the spectrum block, line 0 first
  bool spectrumReadable = true;
  QStringList sent;
  QList<std::uint32_t> sleeps;
  std::uint32_t now = 100000;
  std::uint32_t startedAt = 0;
  int statReads = 0;
};

// The program's dashboard forms (copied next to the programs by the build).
inline QString formPath(const char* file) {
  return QString::fromStdString(t4kvrtest::programDir()) + QStringLiteral("/dashb/") + QLatin1String(file);
}

// A page of class P with the form loaded but not entered.
template <typename P>
std::unique_ptr<P> pageWithForm(const char* file) {
  auto page = std::make_unique<P>(0, nullptr);
  EXPECT_TRUE(page->pageViewer()->loadPage(formPath(file))) << file << ": " << page->pageViewer()->lastError().toStdString();
  return page;
}

// Message boxes are answered at once and recorded.
class BoxAnswerer {
 public:
  BoxAnswerer() {
    QvxMessageBox::setResponder([](const QvxMessageBoxRequest&) { return int(QDialog::Accepted); });
    QvxMessageBox::clearRequests();
  }
  ~BoxAnswerer() { QvxMessageBox::setResponder({}); }
  QList<QvxMessageBoxRequest> boxes() const { return QvxMessageBox::requests(); }
  QStringList texts() const {
    QStringList t;
    for (const QvxMessageBoxRequest& r : boxes()) t << r.text;
    return t;
  }
};

// Debug lines of category "default" written while it lives.
class DebugLines {
 public:
  DebugLines() {
    lines().clear();
    previous_ = qInstallMessageHandler(&DebugLines::handler);
  }
  ~DebugLines() { qInstallMessageHandler(previous_); }
  static QStringList& lines() {
    static QStringList l;
    return l;
  }

 private:
  static void handler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
    if (type == QtDebugMsg && ctx.category != nullptr && QLatin1String(ctx.category) == QLatin1String("default"))
      lines() << msg;
  }
  QtMessageHandler previous_ = nullptr;
};

}  // namespace dashtest

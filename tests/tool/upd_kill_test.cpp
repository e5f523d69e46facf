// An overwrite-all update ended by SIGKILL at any step from "format *" to
// the put-back of the calibration (the tool killed, a power cut): the next
// update of that device, by a new process from the same folder, puts the
// calibration back byte for byte, also when another device was updated
// from that folder in between. The update runs in a program of its own
// (upd_child_helper); the simulated device runs here and outlives it.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QProcess>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <thread>

#include "devsimconsole.h"
#include "devsimfault.h"
#include "devsimvfs.h"
#include "maint_console.h"
#include "maint_session.h"
#include "testenv.h"
#include "upd_rig.h"

using namespace updtest;
using devsim::ConsoleFaultKind;

namespace {

std::vector<std::uint8_t> bytesOf(const QByteArray& b) { return std::vector<std::uint8_t>(b.begin(), b.end()); }

// How one run of the update program ended.
struct ChildRun {
  bool killed = false;       // ended by the test at the command it waited for
  bool ended = false;        // ran to its end by itself
  QStringList boxes;         // "type|text|code"
};

class UpdateKilled : public ::testing::TestWithParam<mainttest::Medium> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dev.start(GetParam()));
    // On its telegrams until the first update asks for its console.
    dev.console().setActive(false);
    dev.console().setPanelVersion("V1.2.0");
    ASSERT_TRUE(dev.console().writeFile(kCalib, calibA, 1600000000));
    Package p;
    p.fs = numberedFiles(2);
    pkg = buildPackage(sesstest::tempPath(QStringLiteral("w")), QStringLiteral("pkg.tar"), p);
    ASSERT_FALSE(pkg.isEmpty());
  }
  void TearDown() override { dev.stop(); }

  QString deviceArg() {
    if (GetParam() == mainttest::Medium::Pty) return QStringLiteral("pty");
    const R7ZZProt_LnkDescrT d = dev.descriptor();
    return QStringLiteral("tcp:%1.%2.%3.%4").arg(d.sAddr[0]).arg(d.sAddr[1]).arg(d.sAddr[2]).arg(d.sAddr[3]);
  }
  std::optional<std::vector<std::uint8_t>> deviceCalib() { return dev.console().readFile(kCalib); }

  // Runs the update program for the device with that serial number. With
  // killAt, it is killed as soon as the device has taken a command that
  // starts with it (after one that starts with `after`, when given; the
  // device holds its answer back meanwhile; the program's console
  // time-outs are far longer than the kill takes).
  ChildRun runChild(const QByteArray& serial, const std::string& killAt = std::string(),
                    const std::string& after = std::string());

  mainttest::ConsoleSim dev;
  QString pkg;
  const std::vector<std::uint8_t> calibA = mainttest::pattern(700, 7);
};

ChildRun UpdateKilled::runChild(const QByteArray& serial, const std::string& killAt, const std::string& after) {
  ChildRun out;
  dev.console().clearJournal();
  QProcess child;
  child.setProgram(QString::fromStdString(t4kvrtest::programDir()) + QStringLiteral("/upd_child_helper"));
  child.setArguments({deviceArg(), QString::fromLatin1(serial), pkg, QStringLiteral("overwrite")});
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start();
  if (!child.waitForStarted(t4kvrtest::scaledWaitMs(10000))) {
    ADD_FAILURE() << "the update program did not start";
    return out;
  }

  // The kill comes from a thread of its own the moment the device takes
  // the command, whatever the test's own thread is doing.
  std::atomic<bool> stop{false};
  std::atomic<bool> killed{false};
  std::thread killer;
  if (!killAt.empty()) {
    const qint64 pid = child.processId();
    killer = std::thread([&, pid] {
      std::uint64_t seen = dev.console().commandCount();
      bool armed = after.empty();
      std::size_t looked = 0;
      while (!stop) {
        if (!dev.console().waitForCommands(seen + 1, 50)) continue;
        seen = dev.console().commandCount();
        const std::vector<devsim::ConsoleRecord> j = dev.console().journal();
        for (; looked + 1 < j.size(); ++looked)
          if (!armed && j[looked].line.compare(0, after.size(), after) == 0) armed = true;
        if (armed && !j.empty() && j.back().line.compare(0, killAt.size(), killAt) == 0) {
          ::kill(static_cast<pid_t>(pid), SIGKILL);
          killed = true;
          return;
        }
      }
    });
  }

  QByteArray pending;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(240);
  while (child.state() != QProcess::NotRunning && std::chrono::steady_clock::now() < until) {
    child.waitForReadyRead(100);
    pending += child.readAllStandardOutput();
    for (int nl = pending.indexOf('\n'); nl >= 0; nl = pending.indexOf('\n')) {
      const QString line = QString::fromLocal8Bit(pending.left(nl));
      pending.remove(0, nl + 1);
      if (line == QLatin1String("console")) {
        // The device switches to its console once the one before has ended
        // (a link dropped, or a program killed, leaves it on).
        sesstest::SessionRig::waitFor([this] { return !dev.console().active(); }, 1000);
        dev.console().setActive(true);
        child.write("ok\n");
      } else if (line.startsWith(QLatin1String("box "))) {
        out.boxes << line.mid(4);
      } else if (line == QLatin1String("end")) {
        out.ended = true;
      }
    }
  }
  if (child.state() != QProcess::NotRunning) {
    ADD_FAILURE() << "the update program did not end";
    child.kill();
  }
  child.waitForFinished(t4kvrtest::scaledWaitMs(10000));
  stop = true;
  if (killer.joinable()) killer.join();
  out.killed = killed;
  dev.console().clearFaults();
  // Without the keepalive of the program that was killed, the device
  // leaves its console.
  if (killed) dev.console().setActive(false);
  return out;
}

TEST_P(UpdateKilled, TheNextUpdateOfTheDevicePutsItsCalibrationBack) {
  struct Case {
    const char* what;
    devsim::ConsoleFault hold;  // the device holds its answer to the command the program is killed at
    const char* killAt;
  } cases[] = {
      {"during the format", consoleFault(ConsoleFaultKind::Silence, 0, "format"), "format"},
      {"at a dbstatus poll", consoleFault(ConsoleFaultKind::Silence, 0, "dbstatus"), "dbstatus"},
      {"at check", consoleFault(ConsoleFaultKind::Silence, 0, "check"), "check"},
      // The calibration is the first put after the format: the device
      // answers "ready" but holds its start byte.
      {"the put-back waiting for its start byte", consoleFault(ConsoleFaultKind::Xmodem, 0, "put"), "put C:\\CALIB"},
  };
  cases[0].hold.afterRun = true;
  cases[1].hold.afterRun = true;
  cases[2].hold.afterRun = true;
  cases[3].hold.xmodem.kind = devsim::XmodemFaultKind::Silent;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(dev.console().writeFile(kCalib, calibA, 1600000000));
    dev.console().injectFault(c.hold);
    const ChildRun killed = runChild("A000000001", c.killAt);
    ASSERT_TRUE(killed.killed) << "the program was not killed; boxes: " << killed.boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(killed.boxes.contains(QLatin1String(kSuccess)));

    const ChildRun again = runChild("A000000001");
    EXPECT_TRUE(again.ended);
    EXPECT_EQ(again.boxes, QStringList{kSuccess});
    EXPECT_EQ(deviceCalib(), std::optional<std::vector<std::uint8_t>>(calibA));
  }
}

// The put-back arrives changed on the line (a second off, or cut short),
// and the program is killed while it reads the put back: the next update
// finds the record's note of a put under way and puts the copy again
// without a question (the program would answer that the device keeps its
// own); the calibration ends as it was, its time included.
TEST_P(UpdateKilled, APutBackTheLineChangedAndTheReadBackKilledGoesAgainOnTheNextRun) {
  struct Case {
    const char* what;
    devsim::ConsoleFault change;
    std::int64_t time;
    std::size_t length;
  } cases[] = {
      {"a second off", consoleFault(ConsoleFaultKind::PutTime, 1, "put"), 1600000001, 700},
      {"a byte short", consoleFault(ConsoleFaultKind::PutLength, 699, "put"), 1600000000, 699},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(dev.console().writeFile(kCalib, calibA, 1600000000));
    dev.console().injectFault(c.change);
    // The read-back's first command after the put: the device holds its answer.
    dev.console().injectFault(consoleFault(ConsoleFaultKind::Silence, 0, "drive"));
    const ChildRun killed = runChild("A000000001", "drive C:", "put C:\\CALIB");
    ASSERT_TRUE(killed.killed) << "the program was not killed; boxes: " << killed.boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(killed.boxes.isEmpty());
    ASSERT_EQ(dev.console().fileTime(kCalib), std::optional<std::int64_t>(c.time));
    ASSERT_EQ(deviceCalib().value_or(std::vector<std::uint8_t>()).size(), c.length);

    const ChildRun again = runChild("A000000001");
    EXPECT_TRUE(again.ended);
    EXPECT_EQ(again.boxes, QStringList{kSuccess});
    EXPECT_EQ(deviceCalib(), std::optional<std::vector<std::uint8_t>>(calibA));
    EXPECT_EQ(dev.console().fileTime(kCalib), std::optional<std::int64_t>(1600000000));
  }
}

TEST_P(UpdateKilled, AnotherDeviceUpdatedInBetweenTakesNothingOfTheCopy) {
  devsim::ConsoleFault hold = consoleFault(ConsoleFaultKind::Silence, 0, "check");
  hold.afterRun = true;
  dev.console().injectFault(hold);
  ASSERT_TRUE(runChild("A000000001", "check").killed);
  ASSERT_FALSE(deviceCalib().has_value());

  // Device B, with a calibration of its own, at the same place.
  const std::vector<std::uint8_t> calibB = bytesOf("calibration of device B");
  ASSERT_TRUE(dev.console().writeFile(kCalib, calibB, 1650000000));
  const ChildRun b = runChild("B000000002");
  EXPECT_EQ(b.boxes, QStringList{kSuccess});
  EXPECT_EQ(deviceCalib(), std::optional<std::vector<std::uint8_t>>(calibB));

  // A again, without its calibration: it gets its own back.
  ASSERT_TRUE(dev.console().removeFile(kCalib));
  const ChildRun a = runChild("A000000001");
  EXPECT_EQ(a.boxes, QStringList{kSuccess});
  EXPECT_EQ(deviceCalib(), std::optional<std::vector<std::uint8_t>>(calibA));
}

INSTANTIATE_TEST_SUITE_P(Media, UpdateKilled, ::testing::Values(mainttest::Medium::Pty, mainttest::Medium::Tcp),
                         [](const ::testing::TestParamInfo<mainttest::Medium>& i) {
                           return std::string(mainttest::mediumName(i.param));
                         });

}  // namespace

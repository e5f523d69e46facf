// The device's calibration across an overwrite-all update that fails after
// "format *": the calibration is put back before the run ends, or the
// operator is told that the device has none and where its copy is; the copy
// belongs to its device and goes back on that device's next update, and
// only as it was fetched; a reconnect that reaches another device ends the
// run. Also how the calibration is found in its folder's listing, the box
// of an archive the device cancels, and the cursor over the update's boxes.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <chrono>
#include <functional>
#include <thread>

#include "ctl_devsim.h"
#include "devsimconsole.h"
#include "devsimfault.h"
#include "devsimvfs.h"
#include "maint_console.h"
#include "qvxmessagebox.h"
#include "r7zzdirector.h"
#include "r7zzoplog.h"
#include "testenv.h"
#include "upd_rig.h"
#include "upd_script.h"

using namespace updtest;
using devsim::ConsoleFaultKind;
using Answer = ScriptConsole::Answer;

namespace {

const std::string kCalib = devsim::Vfs::kCalibPath;
const char* const kNoCalibration = "ST_DEVICE_HAS_NO_CALIBRATION";
const char* const kSuccess = "0|ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED|";
const char* const kOtherDevice = "4|ST_UPDATE_ERROR - ST_ANOTHER_DEVICE_ANSWERED\n";
const char* const kNotCompared = "4|ST_UPDATE_ERROR - ST_DEVICE_NOT_COMPARED\n";

std::vector<std::uint8_t> bytesOf(const QByteArray& b) { return std::vector<std::uint8_t>(b.begin(), b.end()); }
QByteArray bytesOf(const std::vector<std::uint8_t>& b) {
  return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<int>(b.size()));
}

QByteArray fileContent(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The index of the first line that the pattern finds something in; -1: none.
int firstMatch(const QStringList& lines, const QString& pattern) {
  const QRegularExpression re(pattern);
  for (int i = 0; i < lines.size(); ++i)
    if (re.match(lines.at(i)).hasMatch()) return i;
  return -1;
}

// The command is carried out, then its answer fails.
devsim::ConsoleFault afterRun(devsim::ConsoleFault f) {
  f.afterRun = true;
  return f;
}

devsim::ConsoleFault xmodemCancel(const char* word, int skip) {
  devsim::ConsoleFault f = consoleFault(ConsoleFaultKind::Xmodem, 2, word, skip);
  f.xmodem.kind = devsim::XmodemFaultKind::Cancel;
  return f;
}

// --- Against the simulated device, over the pseudo-terminal and TCP -----------

// One failing run after the format, then a clean run.
struct CalibFaultCase {
  const char* what;
  devsim::ConsoleFault fault;
  bool deviceGone;  // the device does not answer again after the failure
};

class UpdateCalibration : public ::testing::TestWithParam<mainttest::Medium> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig.start(GetParam()));
    rig.console().setPanelVersion("V1.2.0");
    rig.mainUnit(QStringLiteral("V1.5.0"), 'R');
    rig.s.server.serial = "A000000001";
    calibA = *rig.console().readFile(kCalib);
    QDir(rig.page->updFolderGet() + QStringLiteral("/tcalibcopy")).removeRecursively();
    // The device switches to its console when the server asks. A console
    // left by a dropped TCP link never sees a "byebye": it is not waited
    // for long.
    rig.s.server.onCommand = [this](int code, std::uint32_t) {
      if (code != 7) return;
      ++consoleRequests;
      if (consoleRequests == goneAfter) rig.s.server.connectOnResult = 14;
      // From then on another device answers at the address (its identity
      // is read before this request to switch to the console).
      if (consoleRequests + 1 == otherDeviceFrom) rig.s.server.serial = "B000000002";
      if (consoleRequests == otherDeviceFrom) rig.console().writeFile(kCalib, otherCalib, 1650000000);
      // The device answers on its console again.
      if (consoleRequests == reviveAt) rig.console().clearFaults();
      sesstest::SessionRig::waitFor([this] { return !rig.console().active(); }, 1000);
      rig.console().setActive(true);
    };
    Package p;
    p.fs = numberedFiles(2);
    pkg = buildPackage(rig.work(QStringLiteral("w")), QStringLiteral("pkg.tar"), p);
    ASSERT_FALSE(pkg.isEmpty());
  }
  void TearDown() override { rig.s.server.connectOnResult = 0; }

  // The link is lost at the command `word` after the format (TCP: closed;
  // a pseudo-terminal keeps its line, and the device stops answering the
  // put-back), and the device answers again when the console is reopened
  // (the start, after flashing, then the reconnect).
  void linkLostUntilReconnect(const char* word) {
    rig.console().injectFault(consoleFault(ConsoleFaultKind::Disconnect, 0, word));
    rig.console().injectFault(consoleFault(ConsoleFaultKind::Silence, 0, "put"), devsim::kFaultAlways);
    reviveAt = 3;
  }
  // The calibration puts that reached the device after the console was
  // opened again (its first line after the last `word`: "baud ...").
  int putBacksAfterReconnect(const char* word) {
    const QStringList sent = commands();
    const int lost = sent.indexOf(QString::fromLatin1(word), sent.indexOf(QStringLiteral("format *")));
    const int opened = lost < 0 ? -1 : sent.indexOf(QRegularExpression(QStringLiteral("baud .*")), lost);
    if (opened < 0) return -1;
    return sent.mid(opened + 1).filter(QRegularExpression(QStringLiteral("^put C:\\\\CALIB"))).size();
  }
  // A device that has not been through production: no serial number, but
  // a hardware word, a product code and a MAC address.
  void withoutSerialNumber() {
    rig.s.server.serial.clear();
    rig.s.server.product = "T4KVR-P1";
    rig.s.server.mac[0] = 0x00112233;
    rig.s.server.mac[1] = 0x44550000;
  }
  // The folder that keeps the copy of the device with that serial number.
  QString deviceFolder(const QByteArray& serial) const {
    return rig.page->updFolderGet() + QStringLiteral("/tcalibcopy/dev_") + QString::fromLatin1(serial.toHex());
  }
  // The copies kept for devices that cannot be told apart.
  QStringList unidentifiedCopies() const {
    return QDir(rig.page->updFolderGet() + QStringLiteral("/tcalibcopy"))
        .entryList({QStringLiteral("unidentified_*")}, QDir::Dirs | QDir::NoDotAndDotDot);
  }

  // After the link dropped during "check" the device answers no more: not
  // on the console (a pseudo-terminal keeps its line, so what comes after
  // "check" gets no answer), not through the server after the console
  // request of the start and the one after flashing.
  void deviceGoneAfterCheck() {
    for (const char* word : {"put", "xmpack", "byebye"})
      rig.console().injectFault(consoleFault(ConsoleFaultKind::Silence, 0, word), devsim::kFaultAlways);
    goneAfter = 2;
  }
  std::optional<std::vector<std::uint8_t>> deviceCalib() { return rig.console().readFile(kCalib); }
  // A run that loses the link during "check" on a device that does not
  // come back: the device is left without its calibration, the operator
  // told, and the copy is kept for it.
  void runThatLosesTheDevice() {
    rig.console().injectFault(consoleFault(ConsoleFaultKind::Disconnect, 0, "check"));
    deviceGoneAfterCheck();
    ASSERT_TRUE(told(run()));
    ASSERT_FALSE(deviceCalib().has_value());
    commands();
  }
  // One run (overwrite all unless said, of the fixture's package unless
  // another is given); its boxes.
  QStringList run(bool overwriteAll = true, const QString& package = QString()) {
    consoleRequests = 0;
    rig.run(package.isEmpty() ? pkg : package, overwriteAll);
    // The console's last "byebye" may still be on its way.
    sesstest::SessionRig::waitFor([this] { return !rig.console().active(); }, 1000);
    rig.s.server.connectOnResult = 0;
    goneAfter = 0;
    otherDeviceFrom = 0;
    reviveAt = 0;
    rig.console().clearFaults();
    return rig.takeBoxes();
  }
  void failThenClean(const CalibFaultCase& c);
  static bool told(const QStringList& boxes) {
    return !boxes.filter(QStringLiteral("4|ST_UPDATE_ERROR - %1 ").arg(QLatin1String(kNoCalibration))).isEmpty();
  }
  // The journal's commands, from the first one on.
  QStringList commands() { return rig.takeJournal(); }

  UpdateRig rig;
  std::vector<std::uint8_t> calibA;
  QString pkg;
  int consoleRequests = 0;
  // The device is not reached through the server any more after this many
  // console requests of a run (0: always reached).
  int goneAfter = 0;
  // From this console request of a run on (counted from 1), the server
  // reaches another device (0: never), which holds this calibration.
  int otherDeviceFrom = 0;
  std::vector<std::uint8_t> otherCalib = bytesOf("calibration of device B, a file of its own");
  // At this console request of a run the device's console faults end.
  int reviveAt = 0;
};

void UpdateCalibration::failThenClean(const CalibFaultCase& c) {
  SCOPED_TRACE(c.what);
  ASSERT_TRUE(rig.console().writeFile(kCalib, calibA, 1600000000));
  rig.console().injectFault(c.fault);
  if (c.deviceGone) deviceGoneAfterCheck();
  const QStringList failing = run();
  commands();
  const bool onDevice = deviceCalib() == std::optional<std::vector<std::uint8_t>>(calibA);
  EXPECT_TRUE(onDevice || told(failing)) << failing.join(QLatin1Char('\n')).toStdString();
  if (!onDevice) EXPECT_FALSE(failing.contains(QLatin1String(kSuccess)));
  if (c.deviceGone) {
    EXPECT_FALSE(onDevice);
    EXPECT_TRUE(told(failing));
  }

  // A clean run: the calibration is on the device, byte-exact; a copy
  // kept for the device goes back before anything else.
  const QStringList clean = run();
  EXPECT_EQ(deviceCalib(), std::optional<std::vector<std::uint8_t>>(calibA));
  EXPECT_EQ(clean, QStringList{kSuccess});
  if (!onDevice) {
    const QStringList sent = commands();
    const int put = firstMatch(sent, QStringLiteral("^put C:\\\\CALIB\\\\TCALIB\\.BIN "));
    const int config = sent.indexOf(QStringLiteral("get C:\\CONFIG\\CONFIG.BIN"));
    EXPECT_GE(put, 0) << sent.join(QLatin1Char('\n')).toStdString();
    EXPECT_LT(put, config);
  }
  commands();
}

TEST_P(UpdateCalibration, AFailureAfterTheFormatLeavesTheCalibrationOnTheDeviceOrSaysItIsNot) {
  const CalibFaultCase cases[] = {
      // The device formats and then reports the failure.
      {"format answered 5", afterRun(consoleFault(ConsoleFaultKind::Result, 5, "format")), false},
      {"check answered 5", afterRun(consoleFault(ConsoleFaultKind::Result, 5, "check")), false},
      // The calibration is the first file put after the format.
      {"calibration put refused", consoleFault(ConsoleFaultKind::Result, 5, "put"), false},
      {"calibration not kept by the device", consoleFault(ConsoleFaultKind::Verdict, 6, "put"), false},
  };
  for (const CalibFaultCase& c : cases) failThenClean(c);
}

TEST_P(UpdateCalibration, ALinkLostAfterTheFormatLeavesTheCalibrationOnTheDeviceOrSaysItIsNot) {
  // On TCP the device closes the connection; a pseudo-terminal keeps its line.
  const CalibFaultCase cases[] = {
      {"link dropped during dbstatus", consoleFault(ConsoleFaultKind::Disconnect, 0, "dbstatus"), false},
      {"link dropped during check", consoleFault(ConsoleFaultKind::Disconnect, 0, "check"), false},
      {"link dropped during check, device gone", consoleFault(ConsoleFaultKind::Disconnect, 0, "check"), true},
  };
  for (const CalibFaultCase& c : cases) failThenClean(c);
}

// Which device gets a copy does not depend on the link: the pseudo-terminal
// alone.
class UpdateCalibrationOneLink : public UpdateCalibration {};

// A device whose file system struggles answers the way to its calibration
// oddly while the calibration is there: no such answer is taken for a
// device without calibration, nothing is formatted, and the next run keeps
// the calibration as usual. (Which link carries the answers does not matter.)
TEST_P(UpdateCalibrationOneLink, AnOddAnswerOnTheWayToTheCalibrationNeverFormats) {
  const struct {
    const char* what;
    const char* word;
    int code;
    const char* box;
  } cases[] = {
      {"cd C:\\CALIB answered 6", "cd", 6, "4|ST_UPDATE_ERROR - ST_CALIBRATION_NOT_SAVED|6"},
      {"cd C:\\CALIB answered 4", "cd", 4, "4|ST_UPDATE_ERROR - ST_CALIBRATION_NOT_SAVED|4"},
      {"drive C: answered 6", "drive", 6, "4|ST_UPDATE_ERROR - ST_CALIBRATION_NOT_SAVED\nST_DRIVE_C_NOT_TAKEN|6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(rig.console().writeFile(kCalib, calibA, 1600000000));
    // The first of these commands in a run is the one on the way to the
    // calibration.
    rig.console().injectFault(consoleFault(ConsoleFaultKind::Result, c.code, c.word));
    EXPECT_EQ(run(), QStringList{QString::fromLatin1(c.box)});
    const QStringList sent = commands();
    EXPECT_FALSE(sent.contains(QStringLiteral("format *"))) << sent.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(deviceCalib(), std::optional<std::vector<std::uint8_t>>(calibA));
    EXPECT_EQ(rig.console().fileTime(kCalib), std::optional<std::int64_t>(1600000000));
  }
  EXPECT_EQ(run(), QStringList{kSuccess});
  EXPECT_EQ(deviceCalib(), std::optional<std::vector<std::uint8_t>>(calibA));
}

TEST_P(UpdateCalibrationOneLink, TheCopyOfOneDeviceNeverGoesToAnother) {
  // Device A loses its link during "check" and does not come back.
  ASSERT_NO_FATAL_FAILURE(runThatLosesTheDevice());

  // Device B, with a calibration of its own, is connected in its place;
  // then a device that reports no serial number. Neither gets A's copy.
  const QByteArray calibB("calibration of device B");
  for (const QByteArray& serial : {QByteArray("B000000002"), QByteArray()}) {
    SCOPED_TRACE(serial.isEmpty() ? "no serial number" : "device B");
    rig.s.server.serial = serial;
    ASSERT_TRUE(rig.console().writeFile(kCalib, bytesOf(calibB), 1600000000));
    EXPECT_EQ(run(), QStringList{kSuccess});
    EXPECT_EQ(deviceCalib(), std::optional<std::vector<std::uint8_t>>(bytesOf(calibB)));
    // One calibration put: B's own, after the format.
    const QStringList sent = commands();
    const QStringList puts = sent.filter(QRegularExpression(QStringLiteral("^put C:\\\\CALIB")));
    EXPECT_EQ(puts.size(), 1);
    EXPECT_GT(sent.indexOf(puts.value(0)), sent.indexOf(QStringLiteral("format *")));
  }

  // A, back without a calibration, gets its own.
  rig.s.server.serial = "A000000001";
  ASSERT_TRUE(rig.console().removeFile(kCalib));
  EXPECT_EQ(run(), QStringList{kSuccess});
  EXPECT_EQ(deviceCalib(), std::optional<std::vector<std::uint8_t>>(calibA));
  // Put back once: it is not kept for a further run.
  ASSERT_TRUE(rig.console().removeFile(kCalib));
  run();
  EXPECT_FALSE(deviceCalib().has_value());
}

// A device that has not been through production has no serial number; it
// is still the device of the run when it answers again at its address with
// the hardware word, product code and MAC address it had at the start. The
// link lost and regained on the way shows no box: the run ends with its
// one success box, and the log keeps what was lost.
TEST_P(UpdateCalibration, ADeviceWithoutSerialNumberGetsItsCalibrationBackWithinTheRun) {
  withoutSerialNumber();
  for (const char* word : {"dbstatus", "check"}) {
    SCOPED_TRACE(word);
    ASSERT_TRUE(rig.console().writeFile(kCalib, calibA, 1600000000));
    linkLostUntilReconnect(word);
    const QStringList boxes = run();
    EXPECT_EQ(deviceCalib(), std::optional<std::vector<std::uint8_t>>(calibA));
    EXPECT_EQ(boxes, QStringList{kSuccess});
    EXPECT_EQ(putBacksAfterReconnect(word), 1);
    EXPECT_GE(firstMatch(rig.log(), QStringLiteral("^Calibration reconnect 0 eErr = 1$")), 0);
    // Back on the device, the copy is no longer kept.
    EXPECT_TRUE(unidentifiedCopies().isEmpty());
  }
  // The same device with another MAC address is another device.
  ASSERT_TRUE(rig.console().writeFile(kCalib, calibA, 1600000000));
  linkLostUntilReconnect("check");
  rig.s.server.onCommand = [this, inner = rig.s.server.onCommand](int code, std::uint32_t a1) {
    inner(code, a1);
    if (code == 7 && consoleRequests == 2) rig.s.server.mac[1] = 0x44560000;
  };
  const QStringList boxes = run();
  ASSERT_EQ(boxes.size(), 1) << boxes.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(boxes.first().startsWith(QLatin1String(kOtherDevice))) << boxes.first().toStdString();
  EXPECT_TRUE(boxes.first().contains(QLatin1String("MAC=00:11:22:33:44:55")));
  EXPECT_TRUE(boxes.first().contains(QLatin1String("MAC=00:11:22:33:44:56")));
  EXPECT_EQ(putBacksAfterReconnect("check"), 0);
  EXPECT_EQ(unidentifiedCopies().size(), 1);
}

// A copy of a device without serial number is never put back by a later
// run (it cannot be told apart from another device's), but no later run
// reports plain success on a device that has no calibration while such
// copies are kept: it says where they are, also once the device has a
// serial number (production may have given it one since).
TEST_P(UpdateCalibration, ADeviceWithoutSerialNumberLeftWithoutCalibrationIsNeverReportedUpdated) {
  withoutSerialNumber();
  rig.console().injectFault(consoleFault(ConsoleFaultKind::Result, 5, "put"));
  ASSERT_TRUE(told(run()));
  ASSERT_FALSE(deviceCalib().has_value());
  const QStringList kept = unidentifiedCopies();
  ASSERT_EQ(kept.size(), 1);
  commands();
  const QRegularExpression box(QStringLiteral("^2\\|ST_UPDATE_SUCCESS - [A-Z_]+\nST_DEVICE_HOLDS_NO_CALIBRATION\n"
                                              "ST_CALIBRATION_COPIES_MAY_BE_ITS_OWN [^\n]*%1\\|$")
                                   .arg(kept.first()));
  struct Case {
    const char* what;
    bool overwriteAll;
    QByteArray serial;
  } cases[] = {{"overwrite all", true, {}}, {"incremental", false, {}}, {"a serial number now", true, "C000000003"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rig.s.server.serial = c.serial;
    rig.run(pkg, c.overwriteAll);
    const QStringList boxes = rig.takeBoxes();
    ASSERT_EQ(boxes.size(), 1) << boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(box.match(boxes.first()).hasMatch()) << boxes.first().toStdString();
    EXPECT_FALSE(deviceCalib().has_value());
    EXPECT_EQ(commands().filter(QStringLiteral("put C:\\CALIB")).size(), 0);
  }
  rig.s.server.serial.clear();
  // A device with a calibration of its own is updated as usual.
  ASSERT_TRUE(rig.console().writeFile(kCalib, calibA, 1600000000));
  EXPECT_EQ(run(), QStringList{kSuccess});
  EXPECT_EQ(deviceCalib(), std::optional<std::vector<std::uint8_t>>(calibA));
}

// A serial number that cannot be read is not an empty one: the device
// might be one whose calibration is kept. The read is tried again; while
// it fails, nothing is formatted.
TEST_P(UpdateCalibration, ASerialNumberThatCannotBeReadStopsTheFormat) {
  ASSERT_NO_FATAL_FAILURE(runThatLosesTheDevice());

  rig.s.server.serialReadFailures = -1;
  EXPECT_EQ(run(), QStringList{"4|ST_UPDATE_ERROR - ST_DEVICE_IDENTITY_NOT_READ|"});
  EXPECT_FALSE(commands().contains(QStringLiteral("format *")));
  EXPECT_TRUE(rig.flashes.isEmpty());

  // Two failing reads, then one that is answered: the copy goes back.
  rig.s.server.serialReadFailures = 2;
  EXPECT_EQ(run(), QStringList{kSuccess});
  EXPECT_EQ(deviceCalib(), std::optional<std::vector<std::uint8_t>>(calibA));
}

// A copy kept for a device that holds a calibration again: equal ones are
// dropped, differing ones are never overwritten blindly, the operator
// chooses and the other one stays on the PC.
TEST_P(UpdateCalibrationOneLink, AKeptCopyNeverOverwritesACalibrationTheDeviceHoldsAgain) {
  const std::vector<std::uint8_t> calibA2 = bytesOf("calibration of device A, made again after the update");
  constexpr int kNone = -1, kNo = QDialog::Rejected, kYes = QDialog::Accepted, kClosed = QvxMessageBox::AnswerClosed;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> onDevice;
    int question;  // the answer to the question; kNone: none asked
    std::vector<std::uint8_t> after;
    const char* setAside;  // the file name the other one stays in
  } cases[] = {
      {"the same calibration", calibA, kNone, calibA, nullptr},
      {"another one, the device keeps it", calibA2, kYes, calibA2, "tcalib_notchosen_"},
      {"another one, the copy goes back", calibA2, kNo, calibA, "tcalib_device_"},
      // Escape, or the window closed: both stay as they are.
      {"another one, the question closed", calibA2, kClosed, calibA2, nullptr},
  };
  const QString folder = deviceFolder("A000000001");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(folder).removeRecursively();
    ASSERT_TRUE(rig.console().writeFile(kCalib, calibA, 1600000000));
    const qint64 fetchedFrom = QDateTime::currentSecsSinceEpoch();
    ASSERT_NO_FATAL_FAILURE(runThatLosesTheDevice());
    const qint64 fetchedTo = QDateTime::currentSecsSinceEpoch();
    ASSERT_TRUE(rig.console().writeFile(kCalib, c.onDevice, 1700000000));
    if (c.question != kNone) rig.answerQuestions(c.question);
    const QStringList boxes = run();
    rig.answerQuestions(true);
    EXPECT_EQ(rig.questions.size(), c.question != kNone ? 1 : 0);
    const QStringList sent = commands();
    if (!rig.questions.isEmpty()) {
      // Each calibration with its size and the time it was made: the
      // device's from its listing, the copy's from its fetch.
      auto at = [](qint64 t) {
        return QDateTime::fromSecsSinceEpoch(t, Qt::UTC).toLocalTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
      };
      const QStringList lines = rig.questions.first().split(QLatin1Char('\n'));
      ASSERT_EQ(lines.size(), 3) << rig.questions.first().toStdString();
      EXPECT_EQ(lines[0], QStringLiteral("ST_CALIBRATION_DIFFERS_KEEP_DEVICE"));
      EXPECT_EQ(lines[1], QStringLiteral("ST_CALIBRATION_ON_DEVICE %1, XT_SIZE_BYTES: %2").arg(at(1700000000)).arg(calibA2.size()));
      const QRegularExpressionMatch pc =
          QRegularExpression(QStringLiteral("^ST_CALIBRATION_ON_PC (.*), XT_SIZE_BYTES: (\\d+)$")).match(lines[2]);
      ASSERT_TRUE(pc.hasMatch()) << lines[2].toStdString();
      const qint64 fetched =
          QDateTime::fromString(pc.captured(1), QStringLiteral("dd.MM.yyyy hh:mm:ss")).toSecsSinceEpoch();
      EXPECT_GE(fetched, fetchedFrom);
      EXPECT_LE(fetched, fetchedTo);
      EXPECT_EQ(pc.captured(2).toULongLong(), calibA.size());
    }
    EXPECT_EQ(deviceCalib(), std::optional<std::vector<std::uint8_t>>(c.after));
    if (c.question == kClosed) {
      // Nothing sent after the question, nothing set aside, the run ended
      // with a box that says so.
      EXPECT_EQ(boxes.filter(QRegularExpression(QStringLiteral("^[0234]"))),
                QStringList{QStringLiteral("2|ST_CALIBRATION_QUESTION_NOT_ANSWERED %1|").arg(folder)});
      EXPECT_TRUE(sent.filter(QRegularExpression(QStringLiteral("^(put|format|del|untar)"))).isEmpty())
          << sent.join(QLatin1Char('\n')).toStdString();
      EXPECT_EQ(fileContent(folder + QStringLiteral("/tcalib.bin")), bytesOf(calibA));
      EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("tcalib_*")}, QDir::Files).isEmpty());
      EXPECT_TRUE(rig.flashes.isEmpty());
      continue;
    }
    EXPECT_EQ(boxes.filter(QRegularExpression(QStringLiteral("^[04]"))), QStringList{kSuccess});
    // Nothing waits for the device any more; what was not chosen stays.
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/tcalib.bin")));
    const QStringList aside = QDir(folder).entryList({QStringLiteral("tcalib_*")}, QDir::Files);
    if (c.setAside == nullptr) {
      EXPECT_TRUE(aside.isEmpty()) << aside.join(QLatin1Char(' ')).toStdString();
    } else {
      ASSERT_EQ(aside.size(), 1);
      EXPECT_TRUE(aside.first().startsWith(QLatin1String(c.setAside))) << aside.first().toStdString();
      QFile other(folder + QLatin1Char('/') + aside.first());
      ASSERT_TRUE(other.open(QIODevice::ReadOnly));
      const QByteArray otherBytes = other.readAll();
      EXPECT_EQ(std::vector<std::uint8_t>(otherBytes.begin(), otherBytes.end()),
                c.after == calibA ? calibA2 : calibA);
    }
  }
}

// Reopened after the flashing or after a lost link, the console reaches
// another device (or one that cannot be compared with the device of the
// run: its identity, or the run's, not read): the run ends there, its box
// names both devices, nothing more goes to that device, its calibration
// stays as it was, and nothing of it lands in the folder of the device the
// run started on.
TEST_P(UpdateCalibrationOneLink, AnotherDeviceAfterAReconnectGetsNothing) {
  const QString folderA = deviceFolder("A000000001");
  const QString lastCopy = rig.page->updFolderGet() + QStringLiteral("/tcalibcopy/tcalib.bin");
  // A newer main unit, which an update without Overwrite All flashes too.
  Package newer;
  newer.fs = numberedFiles(2);
  newer.mainVersion = QStringLiteral("V1.6.0");
  const QString newerPkg = buildPackage(rig.work(QStringLiteral("newer")), QStringLiteral("pkg.tar"), newer);
  ASSERT_FALSE(newerPkg.isEmpty());
  struct Case {
    const char* what;
    bool afterFlashing;  // else after the link was lost at "check"
    bool unreadable;     // the identity of the device that answers cannot be read
    const char* answering;
    bool startUnread = false;  // the run's identity cannot be read at its start (then without Overwrite All)
  } cases[] = {
      {"after the flashing", true, false, "SN=B000000002;"},
      {"after the flashing, its identity not read", true, true, "not read"},
      // Such a run goes on without Overwrite All, but what answers after
      // the flashing cannot be told to be its device.
      {"after the flashing, the run's device not identified at its start", true, false, "SN=B000000002;", true},
      // Last: it leaves a copy for A.
      {"after a lost link", false, false, "SN=B000000002;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(rig.page->updFolderGet() + QStringLiteral("/tcalibcopy")).removeRecursively();
    ASSERT_TRUE(rig.console().writeFile(kCalib, calibA, 1600000000));
    if (c.startUnread) rig.s.server.serialReadFailures = -1;
    if (c.afterFlashing) {
      // The device that restarts after the flashing is another one.
      rig.onFlash = [this, &c](const r7zzFwFlashRequest& r) {
        // The last flashing of the run: the panel, or the main unit alone.
        if (r.target == 1 || c.startUnread) {
          rig.s.server.serialReadFailures = c.unreadable ? -1 : 0;
          if (!c.unreadable) rig.s.server.serial = "B000000002";
          rig.console().writeFile(kCalib, otherCalib, 1650000000);
        }
        return 0;
      };
    } else {
      linkLostUntilReconnect("check");
      otherDeviceFrom = 3;  // the start, after flashing, the reconnect
    }
    const QStringList boxes = c.startUnread ? run(false, newerPkg) : run();
    rig.onFlash = nullptr;
    rig.s.server.serialReadFailures = 0;
    rig.s.server.serial = "A000000001";

    ASSERT_EQ(boxes.size(), 1) << boxes.join(QLatin1Char('\n')).toStdString();
    const bool compared = !c.unreadable && !c.startUnread;
    EXPECT_TRUE(boxes.first().startsWith(QLatin1String(compared ? kOtherDevice : kNotCompared) +
                                         (c.startUnread ? "ST_DEVICE_OF_THIS_UPDATE not read\n"
                                                        : "ST_DEVICE_OF_THIS_UPDATE SN=A000000001;")))
        << boxes.first().toStdString();
    EXPECT_TRUE(boxes.first().contains(QStringLiteral("\nST_DEVICE_ANSWERING %1").arg(QLatin1String(c.answering))))
        << boxes.first().toStdString();
    // After the console was opened on the other device: its "byebye" alone.
    const QStringList sent = commands();
    const int reached = sent.lastIndexOf(QRegularExpression(QStringLiteral("baud .*")));
    ASSERT_GE(reached, 0) << sent.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(sent.mid(reached + 1), QStringList{"byebye"}) << sent.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(deviceCalib(), std::optional<std::vector<std::uint8_t>>(otherCalib));
    EXPECT_FALSE(QFileInfo::exists(deviceFolder("B000000002")));
    if (c.afterFlashing) {
      // Nothing was fetched: not into the device's folder, not as the last copy.
      EXPECT_FALSE(QFileInfo::exists(folderA));
      EXPECT_FALSE(QFileInfo::exists(lastCopy));
    } else {
      // The run's copy stays for its device, and it alone.
      EXPECT_TRUE(boxes.first().endsWith(QStringLiteral("\n%1 %2/tcalib.bin|").arg(QLatin1String(kNoCalibration), folderA)))
          << boxes.first().toStdString();
      EXPECT_EQ(QDir(folderA).entryList(QDir::Files), (QStringList{"device.txt", "tcalib.bin"}));
      EXPECT_EQ(fileContent(folderA + QStringLiteral("/tcalib.bin")), bytesOf(calibA));
      EXPECT_EQ(fileContent(lastCopy), bytesOf(calibA));
    }
  }
  // A's copy waits for A.
  ASSERT_TRUE(rig.console().removeFile(kCalib));
  EXPECT_EQ(run(), QStringList{kSuccess});
  EXPECT_EQ(deviceCalib(), std::optional<std::vector<std::uint8_t>>(calibA));
}

// A kept copy goes on its device only as it was fetched from that device:
// its bytes as its record says, the record its device's, and with the time
// the device listed it with, whatever its file's time on this PC. Any
// other copy stays where it is and the run ends before anything is sent
// (the device is only looked at: its box says whether it holds a
// calibration); the copy that is as it was fetched still goes back. Nor is
// a calibration kept that the device holds longer than its listing says:
// the run ends before the format.
TEST_P(UpdateCalibrationOneLink, ACalibrationGoesBackOnlyAsItWasFetched) {
  const std::int64_t listedTime = *rig.console().fileTime(kCalib);
  ASSERT_NO_FATAL_FAILURE(runThatLosesTheDevice());
  const QString folder = deviceFolder("A000000001");
  const QString copy = folder + QStringLiteral("/tcalib.bin"), note = folder + QStringLiteral("/device.txt");
  const QByteArray fetched = fileContent(copy), record = fileContent(note);
  ASSERT_EQ(fetched, bytesOf(calibA));
  // What an earlier version left: a folder named after "SN=<serial as the
  // device reports it>;HW=<n>", blanks and all, with no record.
  const QByteArray blankSerial = "A0000001 ";
  const QString legacy = rig.page->updFolderGet() + QStringLiteral("/tcalibcopy/dev_") +
                         QString::fromLatin1(QByteArray("SN=A0000001 ;HW=18").toHex());
  const QString legacyToo = rig.page->updFolderGet() + QStringLiteral("/tcalibcopy/dev_") +
                            QString::fromLatin1(QByteArray("SN=A000000001;HW=17").toHex());
  const QString lastCopy = rig.page->updFolderGet() + QStringLiteral("/tcalibcopy/tcalib.bin");
  QByteArray changed = fetched;
  changed[100] = static_cast<char>(changed[100] ^ 0x5A);
  const std::vector<std::uint8_t> longer = mainttest::pattern(700, 3);
  // The device of these rows holds no calibration, unless a row gives it one.
  auto notSent = [](const QString& where, const char* why, const char* held = "\nST_DEVICE_HOLDS_NO_CALIBRATION") {
    return QStringLiteral("ST_CALIBRATION_COPY_NOT_SENT %1\n%2%3|").arg(where, QLatin1String(why), QLatin1String(held));
  };

  struct Case {
    const char* what;
    std::function<void()> change;
    QString box;  // behind "ST_UPDATE_ERROR - "; empty: the copy goes back
    std::int64_t putTime = -1;  // the time the copy goes back with (-1: the one the device listed)
  } cases[] = {
      {"cut short", [&] { writeFile(copy, fetched.left(100), 1600000000); },
       notSent(folder, "ST_CALIBRATION_COPY_CHANGED")},
      {"other bytes of the same length", [&] { writeFile(copy, changed, 1600000000); },
       notSent(folder, "ST_CALIBRATION_COPY_CHANGED")},
      {"another device's calibration", [&] { writeFile(copy, bytesOf(otherCalib), 1600000000); },
       notSent(folder, "ST_CALIBRATION_COPY_CHANGED")},
      {"changed, on a device that holds a calibration",
       [&] {
         writeFile(copy, changed, 1600000000);
         rig.console().writeFile(kCalib, otherCalib, 1650000000);
       },
       notSent(folder, "ST_CALIBRATION_COPY_CHANGED", "")},
      {"a record of another device",
       [&] {
         writeFile(note, QByteArray(record).replace(QByteArray("A000000001").toHex(), QByteArray("B000000002").toHex()));
       },
       notSent(folder, "ST_CALIBRATION_COPY_OF_ANOTHER_DEVICE")},
      {"no record (kept by the previous version)", [&] { writeFile(note, record.left(record.indexOf('\n') + 1)); },
       notSent(folder, "ST_CALIBRATION_COPY_WITHOUT_RECORD")},
      {"a previous version's folder",
       [&] {
         rig.s.server.serial = blankSerial;
         writeFile(legacy + QStringLiteral("/tcalib.bin"), fetched, 1600000000);
       },
       notSent(legacy, "ST_CALIBRATION_COPY_WITHOUT_RECORD")},
      // Every copy kept for the device counts, not only the first found.
      {"a previous version's folder besides the device's own",
       [&] { writeFile(legacyToo + QStringLiteral("/tcalib.bin"), fetched, 1600000000); },
       notSent(legacyToo, "ST_CALIBRATION_COPY_WITHOUT_RECORD")},
      {"a calibration longer on the device than its listing",
       [&] {
         rig.s.server.serial = blankSerial;
         rig.console().writeFile(kCalib, longer, 1600000000);
         // The first "dir" is that of the calibration's folder, before the format.
         rig.console().injectFault(consoleFault(ConsoleFaultKind::Understate, 1, "dir"));
         writeFile(lastCopy, "the last complete copy", 1600000000);
       },
       QStringLiteral("ST_CALIBRATION_NOT_SAVED|61")},
      {"as it was fetched", [] {}, QString()},
      {"its file's time changed on this PC",
       [&] { writeFile(copy, fetched, QDateTime::currentSecsSinceEpoch()); }, QString()},
      // An earlier version's record keeps no time: the copy's own is all
      // there is.
      {"a record without the device's time",
       [&] {
         QByteArray older = record;
         const int at = older.indexOf("listed=");
         ASSERT_GE(at, 0);
         older.remove(at, older.indexOf('\n', at) - at + 1);
         writeFile(note, older);
       },
       QString(), 1600000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(writeFile(copy, fetched, 1600000000));
    ASSERT_TRUE(writeFile(note, record));
    rig.console().removeFile(kCalib);
    c.change();
    const QByteArray copyBefore = fileContent(copy), lastBefore = fileContent(lastCopy);
    const std::optional<std::vector<std::uint8_t>> deviceBefore = deviceCalib();
    const QStringList boxes = run();
    rig.s.server.serial = "A000000001";
    const QStringList sent = commands();
    QDir(legacy).removeRecursively();
    QDir(legacyToo).removeRecursively();
    if (c.box.isEmpty()) {
      EXPECT_EQ(boxes, QStringList{kSuccess});
      EXPECT_EQ(deviceCalib(), std::optional<std::vector<std::uint8_t>>(calibA));
      EXPECT_EQ(rig.console().fileTime(kCalib), std::optional<std::int64_t>(c.putTime >= 0 ? c.putTime : listedTime));
      continue;
    }
    EXPECT_EQ(boxes, QStringList{QStringLiteral("4|ST_UPDATE_ERROR - ") + c.box});
    if (c.box.endsWith(QLatin1String("|61"))) {
      // The last complete copy stays; nothing is kept for the device.
      EXPECT_EQ(fileContent(lastCopy), lastBefore);
      EXPECT_FALSE(QFileInfo::exists(deviceFolder("A0000001")));
    } else {
      // Nothing after the console was opened but a look at the
      // calibration (C:\ listed too where the folder is missing) and its
      // closing.
      const QStringList look{"drive C:", "cd C:\\CALIB", "cd C:\\", "dir"};
      ASSERT_GE(sent.size(), 5) << sent.join(QLatin1Char('\n')).toStdString();
      EXPECT_EQ(sent.first(), QStringLiteral("baud 115200"));
      EXPECT_EQ(sent.mid(1, 2), look.mid(0, 2));
      for (const QString& command : sent.mid(3, sent.size() - 4)) EXPECT_TRUE(look.contains(command)) << command.toStdString();
      EXPECT_EQ(sent.last(), QStringLiteral("byebye"));
      EXPECT_TRUE(rig.flashes.isEmpty());
    }
    EXPECT_FALSE(sent.contains(QStringLiteral("format *")));
    EXPECT_TRUE(sent.filter(QStringLiteral("put C:\\CALIB")).isEmpty());
    EXPECT_EQ(deviceCalib(), deviceBefore);
    EXPECT_EQ(fileContent(copy), copyBefore);
  }
}

TEST_P(UpdateCalibration, AnArchiveTheDeviceCancelsEndsWithAFailureMessage) {
  // The second put of the run: the calibration goes first.
  rig.console().injectFault(xmodemCancel("put", 1));
  const QStringList boxes = run();
  EXPECT_EQ(boxes, QStringList{"4|ST_ERROR_WHILE_DOWNLOADING_FILE filesys.tar|49"});
  EXPECT_EQ(deviceCalib(), std::optional<std::vector<std::uint8_t>>(calibA));
}

INSTANTIATE_TEST_SUITE_P(Media, UpdateCalibration, ::testing::Values(mainttest::Medium::Pty, mainttest::Medium::Tcp),
                         [](const ::testing::TestParamInfo<mainttest::Medium>& i) {
                           return std::string(mainttest::mediumName(i.param));
                         });
INSTANTIATE_TEST_SUITE_P(Media, UpdateCalibrationOneLink, ::testing::Values(mainttest::Medium::Pty),
                         [](const ::testing::TestParamInfo<mainttest::Medium>& i) {
                           return std::string(mainttest::mediumName(i.param));
                         });

// Every box of the update opens with the normal cursor, in overwrite-all
// too: a failed file, the success.
TEST(UpdateCursor, EveryBoxOfTheUpdateShowsTheNormalCursor) {
  UpdateRig rig;
  ASSERT_TRUE(rig.start());
  rig.console().setPanelVersion("V1.2.0");
  QStringList underWait;
  int shown = 0;
  QvxMessageBox::setResponder([&](const QvxMessageBoxRequest& r) {
    ++shown;
    if (QGuiApplication::overrideCursor() != nullptr) underWait << r.text;
    return int(QDialog::Accepted);
  });
  Package p;
  p.fs = numberedFiles(2);
  p.add = numberedFiles(2, QStringLiteral("ADD"));
  const QString pkg = buildPackage(rig.work(QStringLiteral("w")), QStringLiteral("pkg.tar"), p);
  struct Case {
    const char* what;
    bool overwrite;
    int putsThrough;  // puts let through before one is refused; -1: none refused
  } cases[] = {
      {"overwrite all, success", true, -1},
      // The calibration, then the first additional file.
      {"overwrite all, additional file refused", true, 2},
      {"incremental, file refused", false, 0},
      {"incremental, success", false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rig.console().clearFaults();
    if (c.putsThrough >= 0)
      rig.console().injectFault(consoleFault(ConsoleFaultKind::Result, 5, "put", c.putsThrough));
    shown = 0;
    underWait.clear();
    rig.run(pkg, c.overwrite);
    EXPECT_GT(shown, 0);
    EXPECT_TRUE(underWait.isEmpty()) << underWait.join(QLatin1Char('\n')).toStdString();
    // No cursor is left behind by the run.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    rig.takeBoxes();
  }
}

// --- How the calibration is found in the listing of its folder --------------

class UpdateCalibrationListing : public ::testing::Test {
 protected:
  void SetUp() override {
    QvxMessageBox::clearRequests();
    QvxMessageBox::setResponder([](const QvxMessageBoxRequest&) { return int(QDialog::Accepted); });
    const QString folder = QString::fromStdString(t4kvrtest::tempDir()) + QStringLiteral("/calib_listing");
    QDir(folder).removeRecursively();
    page.qPanelPkgDir = page.qS19PkgDir = page.qCriPkgDir = folder + QStringLiteral("/pkg");
    QDir().mkpath(page.qPanelPkgDir);
    QFile tar(page.qPanelPkgDir + QStringLiteral("/filesys.tar"));
    ASSERT_TRUE(tar.open(QIODevice::WriteOnly));
    ASSERT_TRUE(tar.resize(10240));
    QDir(page.updFolderGet() + QStringLiteral("/tcalibcopy")).removeRecursively();
    script.install(page);
    page.bOvwAll = true;
  }
  void TearDown() override { QvxMessageBox::setResponder(nullptr); }
  QStringList boxes() {
    QStringList out;
    for (const QvxMessageBoxRequest& r : QvxMessageBox::requests())
      out << QStringLiteral("%1|%2|%3").arg(r.boxType).arg(r.text, r.code);
    QvxMessageBox::clearRequests();
    return out;
  }
  static QString line(const char* name, qint64 size) {
    return QString::fromStdString(devsim::Vfs::listingLine(name, static_cast<std::uint64_t>(size), 1700000000, false, true));
  }

  r7zzDirector director{nullptr, QStringLiteral("T4kVRTool"), QPixmap(), QStringLiteral("t4kvrtool")};
  r7zzStdUpdatePage page{nullptr, &director};
  ScriptConsole script;
};

TEST_F(UpdateCalibrationListing, NamesCompareWithoutCaseAndAListingThatCannotBeReadStopsTheFormat) {
  const QString summary = QStringLiteral("C:\\CALIB\\  1 file(s)  4 bytes");
  QString shifted = QStringLiteral("  tcalib.bin  4 bytes");
  struct Case {
    const char* what;
    QString reply;
    bool fetched;  // the calibration is fetched, the device formatted and it is put back
    bool formatted;
  } cases[] = {
      {"upper case", summary + "\r\n" + line("TCALIB.BIN", 4) + "\r\n", true, true},
      {"lower case", summary + "\r\n" + line("tcalib.bin", 4) + "\r\n", true, true},
      {"mixed case", summary + "\r\n" + line("TCalib.Bin", 4) + "\r\n", true, true},
      {"no summary line", line("tcalib.bin", 4) + "\r\n", true, true},
      {"another file only", summary + "\r\n" + line("OTHER.BIN", 4) + "\r\n", false, true},
      {"an empty folder", summary + "\r\n", false, true},
      // Nothing came back: the listing tells nothing.
      {"empty reply", QString(), false, false},
      {"blank reply", QStringLiteral("\r\n"), false, false},
      // The name is there, but not where an entry holds it.
      {"unreadable entry", summary + "\r\n" + shifted + "\r\n", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    script.commands.clear();
    script.answer(QStringLiteral("dir"), {Answer{0, c.reply, {}}});
    script.answer(QStringLiteral("get C:\\CALIB"), {Answer{0, {}, "cal1"}});
    script.answer(QStringLiteral("dbstatus"), {Answer{0, QStringLiteral("0"), {}}});
    page.download(false, QStringLiteral("R"), false);
    const QStringList sent = script.commands;
    EXPECT_EQ(sent.contains(QStringLiteral("format *")), c.formatted);
    EXPECT_EQ(sent.filter(QStringLiteral("get C:\\CALIB\\TCALIB.BIN")).size(), c.fetched ? 2 : 0);
    EXPECT_EQ(sent.filter(QStringLiteral("put C:\\CALIB\\TCALIB.BIN")).size(), c.fetched ? 1 : 0);
    const QStringList b = boxes();
    if (c.fetched)
      EXPECT_EQ(b, QStringList{kSuccess});
    else if (c.formatted)  // a device without calibration file
      EXPECT_EQ(b, QStringList{"2|ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED\nST_DEVICE_HOLDS_NO_CALIBRATION|"});
    else
      EXPECT_EQ(b, QStringList{"4|ST_UPDATE_ERROR - ST_CALIBRATION_NOT_SAVED|61"});
    page.updLogClose();
  }
}

}  // namespace

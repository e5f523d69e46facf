// The device's calibration across an overwrite-all update that fails after
// "format *": the calibration is put back before the run ends, or the
// operator is told that the device has none and where its copy is; the copy
// belongs to its device and goes back on that device's next update, and
// only as it was fetched; a reconnect that reaches another device ends the
// run. A device without serial number is told how to put its copy back by
// hand, in words that lead through the pages to where it is done. Also how
// the calibration is found in its folder's listing, the box of an archive the
// device cancels, and the cursor over the update's boxes.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QPair>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <chrono>
#include <functional>
#include <thread>

#include "buttonbar.h"
#include "ctl_devsim.h"
#include "dbtranslator.h"
#include "devsimconsole.h"
#include "devsimfault.h"
#include "devsimvfs.h"
#include "filesyspage.h"
#include "filesyssession.h"
#include "gugridmenu.h"
#include "gulistpage.h"
#include "gumainstack.h"
#include "gumodelglista.h"
#include "gumodellistlista.h"
#include "guplainpagescontainer.h"
#include "maint_console.h"
#include "menutest.h"
#include "proglayout.h"
#include "progrowmodel.h"
#include "qtprint.h"
#include "qvxkeyboard.h"
#include "qvxmessagebox.h"
#include "r7zzcalibrecord.h"
#include "r7zzdirector.h"
#include "r7zzfileutils.h"
#include "r7zzfwtiming.h"
#include "r7zzoplog.h"
#include "r7zzuserlevel.h"
#include "testenv.h"
#include "upd_rig.h"
#include "upd_script.h"
#include "widgetutils.h"

using namespace updtest;
using devsim::ConsoleFaultKind;
using Answer = ScriptConsole::Answer;

namespace {

const char* const kNoCalibration = "ST_DEVICE_HAS_NO_CALIBRATION";
const char* const kOtherDevice = "4|ST_UPDATE_ERROR - ST_ANOTHER_DEVICE_ANSWERED\n";
const char* const kNotCompared = "4|ST_UPDATE_ERROR - ST_DEVICE_NOT_COMPARED\n";

std::vector<std::uint8_t> bytesOf(const QByteArray& b) { return std::vector<std::uint8_t>(b.begin(), b.end()); }
QByteArray bytesOf(const std::vector<std::uint8_t>& b) {
  return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<int>(b.size()));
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

// One bit of a byte flipped (FlipReply: of the answer; FlipCommand: of the
// command line as the device received it).
devsim::ConsoleFault flipped(ConsoleFaultKind kind, int byte, int bit, const char* word, int skip = 0) {
  devsim::ConsoleFault f = consoleFault(kind, byte, word, skip);
  f.bit = bit;
  return f;
}

// Where line k of a reply's text begins (lines as the device lists them,
// each sent with "\r\n").
int lineStart(const std::vector<std::string>& lines, std::size_t k) {
  int at = 0;
  for (std::size_t i = 0; i < k && i < lines.size(); ++i) at += static_cast<int>(lines[i].size()) + 2;
  return at;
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

mainttest::Medium mediumOf(mainttest::Medium m) { return m; }
mainttest::Medium mediumOf(const std::tuple<mainttest::Medium, int>& p) { return std::get<0>(p); }

// The rig and what its runs share, on the link of the parameter.
template <typename Param>
class CalibrationFixture : public ::testing::TestWithParam<Param> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig.start(mediumOf(this->GetParam())));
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
  // a pseudo-terminal keeps its line, and the device answers nothing more
  // on it), and the device answers again when the console is reopened
  // (the start, after flashing, then the reconnect).
  void linkLostUntilReconnect(const char* word) {
    rig.console().injectFault(consoleFault(ConsoleFaultKind::Disconnect, 0, word));
    rig.console().injectFault(consoleFault(ConsoleFaultKind::Silence, 0, nullptr), devsim::kFaultAlways);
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
    faultsLeft = rig.console().pendingFaults();
    rig.console().clearFaults();
    return rig.takeBoxes();
  }
  void failThenClean(const CalibFaultCase& c);
  // The operator was told that the device has no calibration now and where
  // its copy is (also where no put of the copy reached the device).
  static bool told(const QStringList& boxes) {
    return !boxes.filter(QStringLiteral("4|ST_UPDATE_ERROR - %1 ").arg(QLatin1String(kNoCalibration))).isEmpty() ||
           !boxes.filter(QRegularExpression(QStringLiteral("^4\\|ST_UPDATE_ERROR - ST_CALIBRATION_PUT_[A-Z_]+ [^\n]*\n"
                                                           "ST_CALIBRATION_NONE_AFTER_FORMAT")))
                .isEmpty();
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
  // The faults the device had not used up when the last run ended.
  std::size_t faultsLeft = 0;
};

class UpdateCalibration : public CalibrationFixture<mainttest::Medium> {};
// A test whose cases each run on their own (the case's index).
class UpdateCalibrationCases : public CalibrationFixture<std::tuple<mainttest::Medium, int>> {
 protected:
  int caseIndex() const { return std::get<1>(GetParam()); }
};

template <typename Param>
void CalibrationFixture<Param>::failThenClean(const CalibFaultCase& c) {
  SCOPED_TRACE(c.what);
  ASSERT_TRUE(rig.console().writeFile(kCalib, calibA, 1600000000));
  rig.console().injectFault(c.fault);
  if (c.deviceGone) deviceGoneAfterCheck();
  const QStringList failing = run();
  commands();
  const bool onDevice = deviceCalib() == std::optional<std::vector<std::uint8_t>>(calibA);
  EXPECT_TRUE(onDevice || told(failing)) << failing.join(QLatin1Char('\n')).toStdString();
  if (!onDevice) { EXPECT_FALSE(failing.contains(QLatin1String(kSuccess))); }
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
// oddly while the calibration is there: such an answer is read again, and
// one that stays is never taken for a device without calibration; nothing
// is formatted, and the next run keeps the calibration as usual. (Which
// link carries the answers does not matter.)
TEST_P(UpdateCalibrationOneLink, AnOddAnswerOnTheWayToTheCalibrationNeverFormats) {
  const struct {
    const char* what;
    const char* word;
    int code;
    const char* box;
  } cases[] = {
      // C:\ lists the folder the device refused.
      // Every overwrite-all run flashed the firmware first: the box says so.
      {"cd C:\\CALIB answered 6", "cd", 6,
       "4|ST_UPDATE_ERROR - ST_CALIBRATION_NOT_SAVED\nST_FIRMWARE_UPDATED_BEFORE_STOP\nST_CALIBRATION_FOLDER_NOT_TAKEN|6"},
      {"cd C:\\CALIB answered 4", "cd", 4,
       "4|ST_UPDATE_ERROR - ST_CALIBRATION_NOT_SAVED\nST_FIRMWARE_UPDATED_BEFORE_STOP\nST_CALIBRATION_FOLDER_NOT_TAKEN|4"},
      {"drive C: answered 6", "drive", 6,
       "4|ST_UPDATE_ERROR - ST_CALIBRATION_NOT_SAVED\nST_FIRMWARE_UPDATED_BEFORE_STOP\nST_DRIVE_C_NOT_TAKEN|6"},
  };
  for (const auto& c : cases) {
    for (const bool always : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (always ? ", every time" : ", once"));
      ASSERT_TRUE(rig.console().writeFile(kCalib, calibA, 1600000000));
      // The first of these commands in a run is the one on the way to the
      // calibration; once, the next reading takes the way as usual. Every
      // time: each reading's, the "cd C:\" that follows a refused folder
      // let through.
      rig.console().injectFault(consoleFault(ConsoleFaultKind::Result, c.code, c.word));
      const bool cd = std::string(c.word) == "cd";
      for (int reading = 1; always && reading < r7zzfw::kUpdListingReadings; ++reading)
        rig.console().injectFault(consoleFault(ConsoleFaultKind::Result, c.code, c.word, cd ? 1 : 0));
      EXPECT_EQ(run(), QStringList{always ? QString::fromLatin1(c.box) : QString::fromLatin1(kSuccess)});
      const QStringList sent = commands();
      EXPECT_EQ(sent.contains(QStringLiteral("format *")), !always) << sent.join(QLatin1Char('\n')).toStdString();
      EXPECT_EQ(deviceCalib(), std::optional<std::vector<std::uint8_t>>(calibA));
      EXPECT_EQ(rig.console().fileTime(kCalib), std::optional<std::int64_t>(1600000000));
    }
  }
  EXPECT_EQ(run(), QStringList{kSuccess});
  EXPECT_EQ(deviceCalib(), std::optional<std::vector<std::uint8_t>>(calibA));
}

// The cases of the test below, each run on its own, and the kept copy's.
constexpr int kReplyCases = 21;

// One reply of the way to the calibration cut short, garbled on its way or
// of another folder, while the calibration is there: no such reply proves
// that the device holds none, nor its length or time. Once, it is read
// again and the update goes on with the calibration intact; on every
// reading, nothing is formatted and nothing is put over the calibration,
// at the start of a run that finds a kept copy neither.
TEST_P(UpdateCalibrationCases, AReplyCutGarbledOrOfAnotherFolderNeverFormatsNorPutsOverTheCalibration) {
  // Its tail zero bytes: a listing short of them cannot be told from the
  // padding of the fetch's last block.
  std::vector<std::uint8_t> calib = calibA;
  calib.insert(calib.end(), 200, 0);
  const std::int64_t t = 1600000000;
  ASSERT_TRUE(rig.console().writeFile(kCalib, calib, t));
  const std::vector<std::string> folder = rig.console().dirLines("C:\\CALIB");
  const std::vector<std::string> root = rig.console().dirLines("C:\\");
  ASSERT_EQ(folder.size(), 4u);
  ASSERT_EQ(folder[3].rfind("TCALIB.BIN", 0), 0u);
  const int file = lineStart(folder, 3);
  std::size_t calibLine = 0;
  while (calibLine < root.size() && root[calibLine].rfind("CALIB ", 0) != 0) ++calibLine;
  ASSERT_LT(calibLine, root.size());
  using K = ConsoleFaultKind;
  const QString unread = QStringLiteral(
      "4|ST_UPDATE_ERROR - ST_CALIBRATION_NOT_SAVED\nST_FIRMWARE_UPDATED_BEFORE_STOP\nST_CALIBRATION_LISTING_NOT_READ|61");
  struct Case {
    const char* what;
    std::vector<devsim::ConsoleFault> faults;  // each once, in order
    bool everyReading;  // the first fault on every reading too: the run stops before the format
  } cases[] = {
      // The device stays on C:\ and lists it.
      {"cd answered 0, not carried out", {consoleFault(K::Result, 0, "cd")}, true},
      // A listing that is not whole.
      {"the listing's first line only", {consoleFault(K::Cut, lineStart(folder, 1), "dir")}, false},
      {"its first line with . and ..", {consoleFault(K::Cut, file, "dir")}, false},
      {"the file's line left out", {consoleFault(K::DropLine, 3, "dir")}, false},
      {"cut inside the file's line", {consoleFault(K::Cut, file + 5, "dir")}, true},
      {"the file's line broken in two", {consoleFault(K::Break, file + 5, "dir")}, true},
      {"the size 100 bytes short", {consoleFault(K::Understate, 100, "dir")}, false},
      // One bit flipped on a noisy line.
      {"a blank turned NUL", {flipped(K::FlipReply, file + 12, 5, "dir")}, true},
      {"the name's point turned 0xAE", {flipped(K::FlipReply, file + 6, 7, "dir")}, false},
      {"the name turned TCALIB.BIF", {flipped(K::FlipReply, file + 9, 3, "dir")}, false},
      {"a digit of the size", {flipped(K::FlipReply, file + 20, 0, "dir")}, false},
      {"a digit of the date", {flipped(K::FlipReply, file + 31, 0, "dir")}, false},
      {"a digit of the time", {flipped(K::FlipReply, file + 40, 0, "dir")}, false},
      // The folder refused: C:\ must be listed whole without it.
      {"cd refused, C:\\ cut to its first line",
       {consoleFault(K::Result, 3, "cd"), consoleFault(K::Cut, lineStart(root, 1), "dir")}, false},
      {"cd refused, C:\\ without its CALIB line",
       {consoleFault(K::Result, 3, "cd"), consoleFault(K::DropLine, static_cast<int>(calibLine), "dir")}, false},
      {"cd refused, its CALIB line broken",
       {consoleFault(K::Result, 3, "cd"), consoleFault(K::Break, lineStart(root, calibLine) + 2, "dir")}, false},
  };
  // Each case once, and those that may come on every reading so too; then
  // a run that finds a kept copy.
  std::vector<std::pair<const Case*, bool>> runs;
  for (const Case& c : cases) {
    runs.emplace_back(&c, false);
    if (c.everyReading) runs.emplace_back(&c, true);
  }
  ASSERT_EQ(static_cast<int>(runs.size()), kReplyCases - 1);
  if (caseIndex() < static_cast<int>(runs.size())) {
    const Case& c = *runs[static_cast<std::size_t>(caseIndex())].first;
    const bool every = runs[static_cast<std::size_t>(caseIndex())].second;
    {
      SCOPED_TRACE(std::string(c.what) + (every ? ", every reading" : ", once"));
      for (const devsim::ConsoleFault& f : c.faults) rig.console().injectFault(f, every ? devsim::kFaultAlways : 1);
      const QStringList boxes = run();
      const QStringList sent = commands();
      const int format = sent.indexOf(QStringLiteral("format *"));
      if (every) {
        EXPECT_EQ(boxes, QStringList{unread});
        EXPECT_EQ(format, -1) << sent.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(sent.filter(QStringLiteral("put C:\\CALIB")).isEmpty());
      } else {
        // Read again until two readings agree: more than the two clean ones.
        EXPECT_EQ(faultsLeft, 0u);
        EXPECT_EQ(boxes, QStringList{kSuccess});
        ASSERT_GT(format, 0) << sent.join(QLatin1Char('\n')).toStdString();
        EXPECT_GT(sent.mid(0, format).count(QStringLiteral("cd C:\\CALIB")), 2);
      }
      EXPECT_EQ(deviceCalib(), std::optional<std::vector<std::uint8_t>>(calib));
      EXPECT_EQ(rig.console().fileTime(kCalib), std::optional<std::int64_t>(t));
    }
    return;
  }

  // An earlier run was ended behind the format and kept the calibration;
  // the device holds one made since. The same replies on every reading at
  // the start of the next run put nothing over it, and ask nothing.
  ASSERT_NO_FATAL_FAILURE(runThatLosesTheDevice());
  const std::vector<std::uint8_t> made = bytesOf("calibration of device A, made since");
  ASSERT_TRUE(rig.console().writeFile(kCalib, made, 1700000000));
  const QString kept = deviceFolder("A000000001") + QStringLiteral("/tcalib.bin");
  const QByteArray keptBytes = fileContent(kept);
  const std::vector<std::string> now = rig.console().dirLines("C:\\CALIB");
  const struct {
    const char* what;
    devsim::ConsoleFault fault;
  } atStart[] = {
      {"cd answered 0, not carried out", consoleFault(K::Result, 0, "cd")},
      {"the listing cut inside the file's line", consoleFault(K::Cut, lineStart(now, 3) + 5, "dir")},
      {"a blank turned NUL", flipped(K::FlipReply, lineStart(now, 3) + 12, 5, "dir")},
  };
  for (const auto& c : atStart) {
    SCOPED_TRACE(c.what);
    rig.console().injectFault(c.fault, devsim::kFaultAlways);
    EXPECT_EQ(run(), QStringList{QStringLiteral("4|ST_UPDATE_ERROR - ST_CALIBRATION_NOT_CHECKED %1\n"
                                                "ST_CALIBRATION_LISTING_NOT_READ|61")
                                     .arg(QFileInfo(kept).absolutePath())});
    EXPECT_TRUE(rig.questions.isEmpty());
    const QStringList sent = commands();
    EXPECT_TRUE(sent.filter(QRegularExpression(QStringLiteral("^(put|format|del|untar)"))).isEmpty())
        << sent.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(deviceCalib(), std::optional<std::vector<std::uint8_t>>(made));
    EXPECT_EQ(fileContent(kept), keptBytes);
  }
  // Once, the reading is taken again and the operator is asked; they keep
  // the device's.
  rig.console().injectFault(atStart[2].fault);
  rig.answerQuestions(true);
  const QStringList last = run().filter(QRegularExpression(QStringLiteral("^[024]\\|")));
  ASSERT_EQ(last.size(), 1);
  EXPECT_TRUE(last.first().startsWith(QStringLiteral("0|ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED\n"
                                                     "ST_CALIBRATION_COPY_SET_ASIDE ")))
      << last.first().toStdString();
  EXPECT_EQ(rig.questions.size(), 1);
  EXPECT_EQ(deviceCalib(), std::optional<std::vector<std::uint8_t>>(made));
}

// The calibration put back is read back (length, time, bytes): a put that
// the line changed (its length, 0 included, its time, its name) goes again,
// as does a put the device refused and a read-back that could not be
// confirmed; a file the line's changed name made beside the calibration is
// named in the last box. The calibration is never lost, and plain success
// only comes with it intact, time included.
TEST_P(UpdateCalibrationOneLink, APutBackTheLineChangedGoesAgain) {
  const std::vector<std::uint8_t> calib = mainttest::pattern(2000, 7);
  const std::int64_t t = 1780000000;
  const std::string put = "put C:\\CALIB\\TCALIB.BIN 2000 1780000000";
  const int nameB = static_cast<int>(put.find("B.BIN"));
  const int nameC = static_cast<int>(put.find("CALIB.BIN"));
  ASSERT_TRUE(rig.console().writeFile(kCalib, calib, t));
  const int file = lineStart(rig.console().dirLines("C:\\CALIB"), 3);
  using K = ConsoleFaultKind;
  const QString strays = QStringLiteral("2|ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED\nST_CALIBRATION_PUT_LEFT_FILES %1|");
  struct Case {
    const char* what;
    std::vector<devsim::ConsoleFault> faults;  // each once, in order
    int puts;     // of the calibration
    QString box;
    const char* stray = nullptr;  // the file the changed put left in C:\CALIB
    int count = 1;                // the last fault on this many commands of its word
  } cases[] = {
      // The device keeps another length or time: put again.
      {"the put's length arrives as 0", {consoleFault(K::PutLength, 0, "put")}, 2, kSuccess},
      {"the put's length arrives as 2001", {consoleFault(K::PutLength, 2001, "put")}, 2, kSuccess},
      {"the put's time arrives a second off", {consoleFault(K::PutTime, 1, "put")}, 2, kSuccess},
      {"a second off, then the put refused",
       {consoleFault(K::PutTime, 1, "put"), consoleFault(K::Result, 5, "put")}, 3, kSuccess},
      // Refused or aborted: put again.
      {"the put refused", {consoleFault(K::Result, 4, "put")}, 2, kSuccess},
      {"the put aborted", {xmodemCancel("put", 0)}, 2, kSuccess},
      // The name changed on its way: the device made another file.
      {"a byte of the name above 126", {flipped(K::FlipCommand, nameB, 7, "put")}, 2,
       strays.arg(QStringLiteral("C:\\CALIB\\TCALI\\xC2.BIN")), "C:\\CALIB\\TCALI\xC2.BIN"},
      {"the name turned TAALIB.BIN", {flipped(K::FlipCommand, nameC, 1, "put")}, 2,
       strays.arg(QStringLiteral("C:\\CALIB\\TAALIB.BIN")), "C:\\CALIB\\TAALIB.BIN"},
      // What the device holds is read again until two readings agree.
      {"a blank of the read-back's listing turned NUL", {flipped(K::FlipReply, file + 12, 5, "dir", 2)}, 1, kSuccess},
      {"the read-back's listing cut", {consoleFault(K::Cut, file, "dir", 2)}, 1, kSuccess},
      {"the read-back's cd not carried out", {consoleFault(K::Result, 0, "cd", 2)}, 1, kSuccess},
      // The first get is the configuration's, the second the fetch.
      {"the read-back's get refused", {consoleFault(K::Result, 5, "get", 2)}, 1, kSuccess},
      // Not confirmed after every try of the first read-back: read again
      // before anything more is put, and found as it was put.
      {"the first read-back's get refused every time", {consoleFault(K::Result, 5, "get", 2)}, 1, kSuccess, nullptr,
       r7zzfw::kUpdCalibFetchAttempts},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(rig.console().writeFile(kCalib, calib, t));
    for (std::size_t i = 0; i < c.faults.size(); ++i)
      rig.console().injectFault(c.faults[i], i + 1 == c.faults.size() ? c.count : 1);
    EXPECT_EQ(run(), QStringList{c.box});
    EXPECT_EQ(faultsLeft, 0u);
    EXPECT_EQ(commands().filter(QStringLiteral("put C:\\CALIB")).size(), c.puts);
    EXPECT_EQ(deviceCalib(), std::optional<std::vector<std::uint8_t>>(calib));
    EXPECT_EQ(rig.console().fileTime(kCalib), std::optional<std::int64_t>(t));
    EXPECT_FALSE(QFileInfo::exists(deviceFolder("A000000001")));
    if (c.stray != nullptr) {
      EXPECT_TRUE(rig.console().readFile(c.stray).has_value());
      // The next run lists the file as one that is not the calibration, and
      // formats it away.
      EXPECT_EQ(run(), QStringList{kSuccess});
      EXPECT_FALSE(rig.console().readFile(c.stray).has_value());
      EXPECT_EQ(deviceCalib(), std::optional<std::vector<std::uint8_t>>(calib));
      commands();
    }
  }
}

// Every file the run's puts left besides the calibration is named in its
// last box, whatever became of the calibration: a name the line changed in
// C:\CALIB, a folder a changed path made in C:\. Only what the last look
// showed: a file the format of the same run erased is not named.
TEST_P(UpdateCalibrationOneLink, EveryFileTheRunsPutsLeftIsNamed) {
  const std::vector<std::uint8_t> calib = mainttest::pattern(2000, 7);
  const std::int64_t t = 1780000000;
  const std::string put = "put C:\\CALIB\\TCALIB.BIN 2000 1780000000";
  const int folderC = static_cast<int>(put.find("CALIB"));
  const int nameT = static_cast<int>(put.find("TCALIB"));
  const int nameB = static_cast<int>(put.find("B.BIN"));
  using K = ConsoleFaultKind;
  const QString folder = deviceFolder("A000000001");
  const QString left = QStringLiteral("\nST_CALIBRATION_PUT_LEFT_FILES ");
  struct Case {
    const char* what;
    std::vector<devsim::ConsoleFault> faults;  // each once, in order
    bool pending;  // an earlier run's copy is put back first
    QString box;
    std::vector<std::string> strays;  // what the device holds besides the calibration
    bool intact = true;
  } cases[] = {
      {"two names changed, then the length: the calibration differs",
       {flipped(K::FlipCommand, nameB, 0, "put"), flipped(K::FlipCommand, nameB, 1, "put"),
        consoleFault(K::PutLength, 5, "put")},
       false,
       QStringLiteral("4|ST_UPDATE_ERROR - ST_CALIBRATION_PUT_DIFFERS %1\nST_CALIBRATION_NEXT_UPDATE_PUTS_IT_BACK").arg(folder) +
           left +
           QStringLiteral("C:\\CALIB\\TCALI@.BIN, C:\\CALIB\\TCALIC.BIN|47"),
       {"C:\\CALIB\\TCALIC.BIN", "C:\\CALIB\\TCALI@.BIN"}, false},
      {"the folder's name changed: a file no look at the calibration lists",
       {flipped(K::FlipCommand, folderC, 3, "put")}, false,
       QStringLiteral("2|ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED") + left + QStringLiteral("C:\\KALIB|"),
       {"C:\\KALIB\\TCALIB.BIN"}},
      {"a name changed at the start, erased by the format", {flipped(K::FlipCommand, nameT, 0, "put")}, true,
       QString::fromLatin1(kSuccess), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(folder).removeRecursively();
    if (c.pending) {
      // The copy an earlier run kept; the device lacks its calibration.
      ASSERT_TRUE(writeFile(folder + QStringLiteral("/tcalib.bin"), bytesOf(calib), t));
      r7zzDeviceIdentity device;
      device.read = true;
      device.serial = QStringLiteral("A000000001");
      ASSERT_TRUE(r7zzCalibRecord::of(device, bytesOf(calib), t + 100, t).write(folder + QStringLiteral("/device.txt")));
      ASSERT_TRUE(rig.console().removeFile(kCalib));
    } else {
      ASSERT_TRUE(rig.console().writeFile(kCalib, calib, t));
    }
    for (const devsim::ConsoleFault& f : c.faults) rig.console().injectFault(f);
    EXPECT_EQ(run(), QStringList{c.box});
    EXPECT_EQ(faultsLeft, 0u);
    for (const std::string& stray : c.strays) EXPECT_TRUE(rig.console().readFile(stray).has_value()) << stray;
    if (c.pending) {
      EXPECT_FALSE(rig.console().readFile("C:\\CALIB\\UCALIB.BIN").has_value());
    }
    if (c.intact) {
      EXPECT_EQ(deviceCalib(), std::optional<std::vector<std::uint8_t>>(calib));
      EXPECT_EQ(rig.console().fileTime(kCalib), std::optional<std::int64_t>(t));
    }
    commands();
  }
}

// The calibration not on the device after the format is what the run's
// last box says, whatever came after it: the rest of the download still
// runs, and a box it shows (the console's, the files') comes before.
TEST_P(UpdateCalibrationOneLink, TheRunsLastBoxSaysWhereTheCalibrationStands) {
  const QString folder = deviceFolder("A000000001");
  using K = ConsoleFaultKind;
  const QString missing =
      QStringLiteral("4|ST_UPDATE_ERROR - ST_CALIBRATION_PUT_NONE_TAKEN %1\nST_CALIBRATION_NONE_AFTER_FORMAT\n"
                     "ST_CALIBRATION_NEXT_UPDATE_PUTS_IT_BACK|5")
          .arg(folder);
  const QString differs =
      QStringLiteral("4|ST_UPDATE_ERROR - ST_CALIBRATION_PUT_DIFFERS %1\nST_CALIBRATION_NEXT_UPDATE_PUTS_IT_BACK|47").arg(folder);
  struct Case {
    const char* what;
    std::vector<std::pair<devsim::ConsoleFault, int>> faults;  // each with its count
    QStringList before;  // the boxes before the last one
    QString last;
  } cases[] = {
      {"every put refused", {{consoleFault(K::Result, 5, "put"), r7zzfw::kUpdCalibPutAttempts}}, {}, missing},
      {"every put refused, then the unpacking refused",
       {{consoleFault(K::Result, 5, "put"), r7zzfw::kUpdCalibPutAttempts}, {consoleFault(K::Result, 6, "untar"), 1}},
       {QStringLiteral("4|ST_COMMUNICATION_ERROR|6")},
       QStringLiteral("4|ST_UPDATE_ERROR - ST_CALIBRATION_PUT_NONE_TAKEN %1\nST_CALIBRATION_NONE_AFTER_FORMAT\n"
                      "ST_CALIBRATION_NEXT_UPDATE_PUTS_IT_BACK\n"
                      "ST_DOWNLOAD_STOPPED_NOT_DONE untar A:\\filesys.tar\nST_FIRMWARE_UPDATED_BEFORE_STOP|6")
           .arg(folder)},
      {"every put a second off", {{consoleFault(K::PutTime, 1, "put"), r7zzfw::kUpdCalibPutAttempts}}, {}, differs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(folder).removeRecursively();
    ASSERT_TRUE(rig.console().writeFile(kCalib, calibA, 1600000000));
    for (const auto& f : c.faults) rig.console().injectFault(f.first, f.second);
    const QStringList boxes = run();
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes.mid(0, boxes.size() - 1), c.before);
    EXPECT_EQ(boxes.last(), c.last);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/tcalib.bin")));
    commands();
    // The next run puts the copy back.
    EXPECT_EQ(run().filter(QRegularExpression(QStringLiteral("^[024]\\|"))), QStringList{kSuccess});
    EXPECT_EQ(deviceCalib(), std::optional<std::vector<std::uint8_t>>(calibA));
    commands();
  }
}

// After a run whose put-back did not end with the calibration read back as
// it was, the next run puts the copy again without a question: the file on
// the device may be that put's. Only the copy as it was, time included,
// ends the copy's custody. A record that notes no put under way (kept by an
// earlier version) still never drops the copy for a file of its bytes with
// another time, and puts it again only over the file a put that failed is
// noted to have left.
TEST_P(UpdateCalibrationOneLink, TheNextRunPutsAgainWhatAPutBackLeftOtherwise) {
  const std::vector<std::uint8_t> calib = mainttest::pattern(2000, 7);
  const std::int64_t t = 1780000000;
  const QString folder = deviceFolder("A000000001");
  const QString note = folder + QStringLiteral("/device.txt");
  const QString differs =
      QStringLiteral("4|ST_UPDATE_ERROR - ST_CALIBRATION_PUT_DIFFERS %1\nST_CALIBRATION_NEXT_UPDATE_PUTS_IT_BACK|47").arg(folder);
  // Taken by the device, never read back: not told as put back.
  const QString unconfirmed =
      QStringLiteral("4|ST_UPDATE_ERROR - ST_CALIBRATION_PUT_NOT_CONFIRMED %1\nST_CALIBRATION_NEXT_UPDATE_LOOKS|5").arg(folder);
  using K = ConsoleFaultKind;
  // Drops a line of the record, as an earlier version kept it without.
  auto without = [&](const char* key) {
    QByteArray record = fileContent(note);
    const int at = record.indexOf(QByteArray("\n") + key + '=');
    ASSERT_GE(at, 0);
    record.remove(at + 1, record.indexOf('\n', at + 1) - at);
    ASSERT_TRUE(writeFile(note, record));
  };
  struct Case {
    const char* what;
    devsim::ConsoleFault fault;
    int count;  // the fault on this many commands of its word
    QString box;
    std::function<void()> before;  // before the next run
    std::int64_t heldTime;         // the time of what the first run left on the device
    std::size_t heldLength;
    bool asked = false;  // the next run asks which calibration the device keeps
    int puts = r7zzfw::kUpdCalibPutAttempts;  // of the first run
  } cases[] = {
      {"every put a second off", consoleFault(K::PutTime, 1, "put"), r7zzfw::kUpdCalibPutAttempts, differs, [] {},
       t + 1, 2000},
      {"every put of 0 bytes", consoleFault(K::PutLength, 0, "put"), r7zzfw::kUpdCalibPutAttempts, differs, [] {}, t, 0},
      // The copy's bytes with another time are no calibration of the
      // device's own.
      {"every put a second off, a record that notes no put", consoleFault(K::PutTime, 1, "put"),
       r7zzfw::kUpdCalibPutAttempts, differs,
       [&] { without("putfailed"); },
       t + 1, 2000},
      // The copy cut short, with no note of a put: another length of its
      // own bytes is no calibration of the device's own either.
      {"every put a byte short, a record that notes no put", consoleFault(K::PutLength, 1999, "put"),
       r7zzfw::kUpdCalibPutAttempts, differs,
       [&] { without("putfailed"); },
       t, 1999},
      // The failed put's note without a put under way: the SHA-256 must
      // be that of what the device holds, or the file may be another, made
      // since with the same length and time.
      {"a failed put's note, and other bytes on the device", consoleFault(K::PutLength, 1999, "put"),
       r7zzfw::kUpdCalibPutAttempts, differs,
       [&] { ASSERT_TRUE(rig.console().writeFile(kCalib, mainttest::pattern(1999, 3), t)); },
       t, 1999, true},
      // Never read back: the device holds the calibration, unconfirmed; it
      // is read again rather than put again.
      {"every read-back's get refused", consoleFault(K::Result, 5, "get", 2), devsim::kFaultAlways, unconfirmed, [] {},
       t, 2000, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(folder).removeRecursively();
    ASSERT_TRUE(rig.console().writeFile(kCalib, calib, t));
    rig.console().injectFault(c.fault, c.count);
    EXPECT_EQ(run(), QStringList{c.box});
    const QStringList sent = commands();
    EXPECT_EQ(sent.filter(QStringLiteral("put C:\\CALIB")).size(), c.puts);
    ASSERT_TRUE(QFileInfo::exists(folder + QStringLiteral("/tcalib.bin")));
    EXPECT_FALSE(fileContent(note).contains("putstarted="));
    ASSERT_EQ(deviceCalib().value_or(std::vector<std::uint8_t>()).size(), c.heldLength);
    EXPECT_EQ(rig.console().fileTime(kCalib), std::optional<std::int64_t>(c.heldTime));
    c.before();
    // The next run: the copy again, unasked, read back as it was, and the
    // copy's folder gone. Asked, the operator has the copy put back.
    rig.answerQuestions(false);
    EXPECT_EQ(run().filter(QRegularExpression(QStringLiteral("^[024]\\|"))), QStringList{kSuccess});
    EXPECT_EQ(rig.questions.size(), c.asked ? 1 : 0);
    rig.answerQuestions(true);
    EXPECT_EQ(deviceCalib(), std::optional<std::vector<std::uint8_t>>(calib));
    EXPECT_EQ(rig.console().fileTime(kCalib), std::optional<std::int64_t>(t));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/tcalib.bin")));
    commands();
  }
}

// A device whose calibration file is listed with 0 bytes, in every
// reading, holds an empty file: the box says so, and what to do; nothing is
// formatted, and the file stays.
TEST_P(UpdateCalibrationOneLink, AnEmptyCalibrationFileIsSaidPlainlyAndKept) {
  ASSERT_TRUE(rig.console().writeFile(kCalib, {}, 1600000000));
  EXPECT_EQ(run(), QStringList{"4|ST_UPDATE_ERROR - ST_CALIBRATION_NOT_SAVED\nST_FIRMWARE_UPDATED_BEFORE_STOP\n"
                               "ST_CALIBRATION_FILE_EMPTY ST_CALIBRATION_EMPTY_WHAT_TO_DO|61"});
  EXPECT_FALSE(commands().contains(QStringLiteral("format *")));
  EXPECT_EQ(deviceCalib(), std::optional<std::vector<std::uint8_t>>(std::vector<std::uint8_t>()));
  EXPECT_EQ(rig.console().fileTime(kCalib), std::optional<std::int64_t>(1600000000));
}

// The link lost while the calibration is put back, for good: the box says
// that the device could not be looked at, never that it holds no
// calibration; the copy stays, and the next update puts it back.
TEST_P(UpdateCalibration, ALinkLostAtThePutBackIsNotTakenForADeviceWithoutCalibration) {
  ASSERT_TRUE(rig.console().writeFile(kCalib, calibA, 1600000000));
  // On TCP the device closes the link; a pseudo-terminal answers nothing
  // more. The device is not reached again in this run.
  rig.console().injectFault(consoleFault(ConsoleFaultKind::Disconnect, 0, "put"));
  rig.console().injectFault(consoleFault(ConsoleFaultKind::Silence, 0, nullptr), devsim::kFaultAlways);
  goneAfter = 2;
  const QStringList boxes = run();
  ASSERT_EQ(boxes.size(), 1) << boxes.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(boxes.first().startsWith(
      QStringLiteral("4|ST_UPDATE_ERROR - ST_CALIBRATION_NOT_LOOKED_AT %1\nST_CALIBRATION_NEXT_UPDATE_LOOKS|")
          .arg(deviceFolder("A000000001"))))
      << boxes.first().toStdString();
  EXPECT_FALSE(boxes.first().contains(QLatin1String(kNoCalibration)));
  commands();
  EXPECT_EQ(run(), QStringList{kSuccess});
  EXPECT_EQ(deviceCalib(), std::optional<std::vector<std::uint8_t>>(calibA));
  EXPECT_EQ(rig.console().fileTime(kCalib), std::optional<std::int64_t>(1600000000));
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
  // Every put of the calibration refused.
  rig.console().injectFault(consoleFault(ConsoleFaultKind::Result, 5, "put"), r7zzfw::kUpdCalibPutAttempts);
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
    ASSERT_NO_FATAL_FAILURE(runThatLosesTheDevice());
    ASSERT_TRUE(rig.console().writeFile(kCalib, c.onDevice, 1700000000));
    if (c.question != kNone) rig.answerQuestions(c.question);
    const QStringList boxes = run();
    rig.answerQuestions(true);
    EXPECT_EQ(rig.questions.size(), c.question != kNone ? 1 : 0);
    const QStringList sent = commands();
    if (!rig.questions.isEmpty()) {
      // Each calibration with its size and its time on the device: the
      // device's from its listing, the copy's from its record (not the
      // time it was fetched, which would make any copy look newer).
      auto at = [](qint64 t) {
        return QDateTime::fromSecsSinceEpoch(t, Qt::UTC).toLocalTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
      };
      const QStringList lines = rig.questions.first().split(QLatin1Char('\n'));
      ASSERT_EQ(lines.size(), 3) << rig.questions.first().toStdString();
      EXPECT_EQ(lines, (QStringList{"ST_CALIBRATION_DIFFERS_KEEP_DEVICE", "ST_CALIBRATION_ON_DEVICE", "ST_CALIBRATION_ON_PC"}));
      EXPECT_TRUE(rig.log().contains(
          QStringLiteral("Calibration question: on the device %1 bytes dated %2, on this computer %3 bytes dated %4")
              .arg(calibA2.size())
              .arg(at(1700000000))
              .arg(calibA.size())
              .arg(at(1600000000))))
          << rig.log().join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_EQ(deviceCalib(), std::optional<std::vector<std::uint8_t>>(c.after));
    if (c.question == kClosed) {
      // Nothing sent after the question, nothing set aside (the device's
      // calibration only kept on this computer), the run ended with a box
      // that says so.
      EXPECT_EQ(boxes.filter(QRegularExpression(QStringLiteral("^[0234]"))),
                QStringList{QStringLiteral("2|ST_CALIBRATION_QUESTION_NOT_ANSWERED %1|").arg(folder)});
      EXPECT_TRUE(sent.filter(QRegularExpression(QStringLiteral("^(put|format|del|untar)"))).isEmpty())
          << sent.join(QLatin1Char('\n')).toStdString();
      EXPECT_EQ(fileContent(folder + QStringLiteral("/tcalib.bin")), bytesOf(calibA));
      EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("tcalib_notchosen_*")}, QDir::Files).isEmpty());
      const QStringList device = QDir(folder).entryList({QStringLiteral("tcalib_device_*.bin")}, QDir::Files);
      ASSERT_EQ(device.size(), 1);
      EXPECT_EQ(fileContent(folder + QLatin1Char('/') + device.first()), bytesOf(calibA2));
      EXPECT_TRUE(rig.flashes.isEmpty());
      continue;
    }
    // Kept the device's, the box says where the copy was set aside.
    const QStringList notChosen = QDir(folder).entryList({QStringLiteral("tcalib_notchosen_*.bin")}, QDir::Files);
    EXPECT_EQ(boxes.filter(QRegularExpression(QStringLiteral("^[04]"))),
              QStringList{c.after == calibA2 && !notChosen.isEmpty()
                              ? QStringLiteral("0|ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED\nST_CALIBRATION_COPY_SET_ASIDE %1/%2|")
                                    .arg(folder, notChosen.first())
                              : QString::fromLatin1(kSuccess)});
    // Nothing waits for the device any more; what was not chosen stays.
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/tcalib.bin")));
    // The device's calibration that differed is kept whatever was chosen,
    // and the copy where the device kept its own, each with its record.
    QMap<QString, QByteArray> aside;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("tcalib_*.bin")}, QDir::Files))
      aside.insert(name.section(QLatin1Char('_'), 0, 1), fileContent(folder + QLatin1Char('/') + name));
    QMap<QString, QByteArray> expected;
    if (c.setAside != nullptr) expected.insert(QStringLiteral("tcalib_device"), bytesOf(calibA2));
    if (c.setAside != nullptr && c.after == calibA2) expected.insert(QStringLiteral("tcalib_notchosen"), bytesOf(calibA));
    EXPECT_EQ(aside, expected);
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("tcalib_*.txt")}, QDir::Files).size(), expected.size());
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
      EXPECT_TRUE(boxes.first().endsWith(
          QStringLiteral("\n%1 %2\nST_CALIBRATION_NEXT_UPDATE_LOOKS|").arg(QLatin1String(kNoCalibration), folderA)))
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
         // Every "dir" understates it, the two looks before the format alike.
         rig.console().injectFault(consoleFault(ConsoleFaultKind::Understate, 1, "dir"), devsim::kFaultAlways);
         writeFile(lastCopy, "the last complete copy", 1600000000);
       },
       // The box says why, and where what the device sent is kept.
       QStringLiteral("ST_CALIBRATION_NOT_SAVED\nST_FIRMWARE_UPDATED_BEFORE_STOP\nST_CALIBRATION_NOT_AS_LISTED\n"
                      "ST_CALIBRATION_SENT_KEPT %1|61")
           .arg(deviceFolder("A0000001"))},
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
      // The last complete copy stays; what the device sent is kept for it,
      // as it came (whole blocks), not as a copy that goes back.
      EXPECT_EQ(fileContent(lastCopy), lastBefore);
      const QString kept = deviceFolder("A0000001");
      EXPECT_FALSE(QFileInfo::exists(kept + QStringLiteral("/tcalib.bin")));
      const QStringList sentKept = QDir(kept).entryList({QStringLiteral("tcalib_device_*.bin")}, QDir::Files);
      ASSERT_EQ(sentKept.size(), 1);
      EXPECT_TRUE(fileContent(kept + QLatin1Char('/') + sentKept.first()).startsWith(bytesOf(longer)));
      QDir(kept).removeRecursively();
    } else {
      // Nothing after the console was opened but a look at the
      // calibration (C:\ listed too where the folder is missing, and the
      // file the listing lacks asked for) and its closing.
      const QStringList look{"drive C:", "cd C:\\CALIB", "cd C:\\", "dir", "cd C:\\CALIB", "cd C:\\", "dir",
                             "xmpack 256", "get C:\\CALIB\\TCALIB.BIN", ""};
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

// The calibration goes only at a block size the device confirmed: a switch
// it refused, or whose answer the line garbled, is sent again before the
// put, which then goes once.
TEST_P(UpdateCalibration, ThePutBackGoesOnlyAtABlockSizeTheDeviceTook) {
  using K = ConsoleFaultKind;
  const struct {
    const char* what;
    devsim::ConsoleFault fault;
  } cases[] = {
      // The first switch is the configuration's get, the second the
      // calibration's fetch, the third the put-back's.
      {"the switch refused", consoleFault(K::Result, 4, "xmpack", 2)},
      {"the switch's answer garbled", flipped(K::FlipReply, 0, 0, "xmpack", 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(rig.console().writeFile(kCalib, calibA, 1600000000));
    rig.console().injectFault(c.fault);
    EXPECT_EQ(run(), QStringList{kSuccess});
    EXPECT_EQ(faultsLeft, 0u);
    const QStringList sent = commands();
    const int format = sent.indexOf(QStringLiteral("format *"));
    const int put = firstMatch(sent, QStringLiteral("^put C:\\\\CALIB"));
    ASSERT_GT(put, format);
    ASSERT_GE(format, 0);
    EXPECT_EQ(sent.mid(format, put - format).count(QStringLiteral("xmpack 1024")), 2)
        << sent.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(sent.filter(QRegularExpression(QStringLiteral("^put C:\\\\CALIB"))).size(), 1);
    EXPECT_EQ(deviceCalib(), std::optional<std::vector<std::uint8_t>>(calibA));
  }
}

// A put the device never took (each refused, or none sent for want of the
// block size) is told as not put back, with the device's code and what it
// holds; no note says a put left the device's file, so the next run decides
// as if no put had gone: it asks where the device holds another
// calibration, and puts the copy back where the format left none.
TEST_P(UpdateCalibration, APutTheDeviceNeverTookIsToldAsNotTakenAndNotedNowhere) {
  using K = ConsoleFaultKind;
  const bool tcp = GetParam() == mainttest::Medium::Tcp;
  const std::vector<std::uint8_t> calibA2 = bytesOf("calibration of device A, made again after an earlier update");
  const QString folder = deviceFolder("A000000001");
  const struct {
    const char* what;
    devsim::ConsoleFault fault;  // from its first match on, every time
    bool copyWaiting;            // a copy of an earlier run; else this run formats and keeps one
    const char* lead;
    const char* held;
    int code;
  } cases[] = {
      {"a copy waiting, every put refused", consoleFault(K::Result, 5, "put"), true, "ST_CALIBRATION_PUT_NONE_TAKEN",
       "ST_CALIBRATION_DEVICE_KEEPS_ITS_FILE_KEPT\nST_CALIBRATION_NEXT_UPDATE_ASKS", 5},
      // The first switch is the fetch's, which reads what the device holds.
      // A serial session takes a refused switch for 128-byte blocks; the
      // update then knows only that the size was not confirmed.
      {"a copy waiting, every switch for the put refused", consoleFault(K::Result, 4, "xmpack", 1), true,
       "ST_CALIBRATION_PUT_BLOCKS_NOT_TAKEN", "ST_CALIBRATION_DEVICE_KEEPS_ITS_FILE_KEPT\nST_CALIBRATION_NEXT_UPDATE_ASKS",
       tcp ? 4 : 61},
      // The configuration's get and the calibration's fetch go first.
      {"formatted, every switch for the put refused", consoleFault(K::Result, 4, "xmpack", 2), false,
       "ST_CALIBRATION_PUT_BLOCKS_NOT_TAKEN", "ST_CALIBRATION_NONE_AFTER_FORMAT\nST_CALIBRATION_NEXT_UPDATE_PUTS_IT_BACK",
       tcp ? 4 : 61},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(folder).removeRecursively();
    const std::vector<std::uint8_t> held = c.copyWaiting ? calibA2 : calibA;
    ASSERT_TRUE(rig.console().writeFile(kCalib, held, 1700000000));
    if (c.copyWaiting) { ASSERT_TRUE(keepCalibCopy(folder, "A000000001", bytesOf(calibA), 1600000000)); }
    // Asked, the operator has the copy put back.
    rig.answerQuestions(QDialog::Rejected);
    rig.console().injectFault(c.fault, devsim::kFaultAlways);
    const QStringList boxes = run(!c.copyWaiting);
    EXPECT_EQ(rig.questions.size(), c.copyWaiting ? 1 : 0);
    const QStringList sent = commands();
    EXPECT_EQ(sent.filter(QRegularExpression(QStringLiteral("^put C:\\\\CALIB"))).size(),
              c.fault.command == "put" ? r7zzfw::kUpdCalibPutAttempts : 0)
        << sent.join(QLatin1Char('\n')).toStdString();
    ASSERT_FALSE(boxes.isEmpty());
    const QString box = QStringLiteral("4|ST_UPDATE_ERROR - %1 %2\n%3").arg(QLatin1String(c.lead), folder, QLatin1String(c.held));
    EXPECT_TRUE(boxes.last().startsWith(box)) << boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(boxes.last().endsWith(QStringLiteral("|%1").arg(c.code)) || !c.copyWaiting)
        << boxes.last().toStdString();
    const QStringList l = rig.log();
    EXPECT_GE(firstMatch(l, c.fault.command == "put" ? QStringLiteral("^Calibration not put back, the device took none of 3 puts")
                                                     : QStringLiteral("^Calibration not put back, no put sent")),
              0)
        << l.join(QLatin1Char('\n')).toStdString();
    // Each line says what was seen: a put the device refused neither
    // differs on it nor went back.
    EXPECT_LT(firstMatch(l, QStringLiteral("^Calibration put \\d+ differs|^Calibration put back")), 0)
        << l.join(QLatin1Char('\n')).toStdString();
    // The device holds what it held, or, formatted, none; the copy stays,
    // and its record notes no put.
    EXPECT_EQ(deviceCalib(), c.copyWaiting ? std::optional<std::vector<std::uint8_t>>(held) : std::nullopt);
    if (c.copyWaiting) { EXPECT_EQ(rig.console().fileTime(kCalib), std::optional<std::int64_t>(1700000000)); }
    EXPECT_EQ(fileContent(folder + QStringLiteral("/tcalib.bin")), bytesOf(calibA));
    EXPECT_FALSE(fileContent(folder + QStringLiteral("/device.txt")).contains("putfailed="));

    // The next run, clean: asks where the device holds another calibration,
    // puts the copy back where it holds none.
    rig.answerQuestions(QDialog::Accepted);
    const QStringList clean = run(true);
    EXPECT_EQ(rig.questions.size(), c.copyWaiting ? 1 : 0);
    EXPECT_EQ(deviceCalib(), std::optional<std::vector<std::uint8_t>>(held));
    EXPECT_FALSE(clean.isEmpty());
    if (!c.copyWaiting) { EXPECT_EQ(clean, QStringList{kSuccess}); }
    commands();
  }
}

// The put-back's account spans a reconnect: the first put leaves a file
// (its time changed on the line) and the link is lost right after it; after
// the reconnect the device refuses every put. The box says what the device
// holds (what a put left), the copy's record notes it, the log counts every
// put that went, and the next update puts the copy back first, as the box
// says.
TEST_P(UpdateCalibration, APutLeftBeforeAReconnectAndThenRefusedIsNotedAndToldAsWhatTheDeviceHolds) {
  using K = ConsoleFaultKind;
  const QString folder = deviceFolder("A000000001");
  QDir(folder).removeRecursively();
  ASSERT_TRUE(rig.console().writeFile(kCalib, calibA, 1600000000));
  rig.console().injectFault(consoleFault(K::PutTime, 1, "put"));
  // Once the first put is answered, the link is lost (TCP: closed; a
  // pseudo-terminal answers nothing more) until the console is opened
  // again; then every put is refused.
  const auto command = rig.page->ops().command;
  bool dropped = false;
  rig.page->ops().command = [&](r7zzDirector& d, const QString& line, QString* reply, const QString& file, long size,
                                long total, bool progress, bool errors) {
    const int r = command(d, line, reply, file, size, total, progress, errors);
    if (!dropped && line.startsWith(QLatin1String("put C:\\CALIB"))) {
      dropped = true;
      rig.console().injectFault(consoleFault(K::Disconnect, 0, nullptr));
      rig.console().injectFault(consoleFault(K::Silence, 0, nullptr), devsim::kFaultAlways);
      reviveAt = 3;
    }
    return r;
  };
  const auto onCommand = rig.s.server.onCommand;
  rig.s.server.onCommand = [this, onCommand](int code, std::uint32_t a1) {
    onCommand(code, a1);
    if (code == 7 && consoleRequests == 3)
      rig.console().injectFault(consoleFault(K::Result, 5, "put"), r7zzfw::kUpdCalibPutAttempts);
  };
  const QStringList boxes = run();
  rig.page->ops().command = command;
  rig.s.server.onCommand = onCommand;
  ASSERT_TRUE(dropped);
  // One put before the reconnect, the others after it.
  const QStringList sentFirst = commands();
  const int firstPut = firstMatch(sentFirst, QStringLiteral("^put C:\\\\CALIB"));
  const int reopened = sentFirst.indexOf(QRegularExpression(QStringLiteral("baud .*")), firstPut);
  ASSERT_GT(reopened, firstPut) << sentFirst.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(sentFirst.mid(reopened).filter(QRegularExpression(QStringLiteral("^put C:\\\\CALIB"))).size(),
            r7zzfw::kUpdCalibPutAttempts);
  const std::optional<std::vector<std::uint8_t>> held = deviceCalib();
  ASSERT_EQ(held, std::optional<std::vector<std::uint8_t>>(calibA));
  EXPECT_EQ(rig.console().fileTime(kCalib), std::optional<std::int64_t>(1600000001));
  EXPECT_EQ(boxes.join(QLatin1Char('\n')).toStdString(),
            QStringLiteral("4|ST_UPDATE_ERROR - ST_CALIBRATION_PUT_DIFFERS %1\nST_CALIBRATION_NEXT_UPDATE_PUTS_IT_BACK|47")
                .arg(folder)
                .toStdString());
  EXPECT_TRUE(fileContent(folder + QStringLiteral("/device.txt"))
                  .contains(QByteArray("\nputfailed=") + QByteArray::number(int(calibA.size())) + " 1600000001 " +
                            r7zzCalibRecord::digest(bytesOf(calibA)) + '\n'))
      << fileContent(folder + QStringLiteral("/device.txt")).toStdString();
  const QStringList l = rig.log();
  EXPECT_GE(firstMatch(l, QStringLiteral("^Calibration not held as it was after %1 puts")
                              .arg(r7zzfw::kUpdCalibPutAttempts + 1)),
            0)
      << l.join(QLatin1Char('\n')).toStdString();

  // The next update puts the copy back first, unasked.
  rig.answerQuestions(QDialog::Accepted);
  EXPECT_EQ(run(), QStringList{kSuccess});
  EXPECT_TRUE(rig.questions.isEmpty());
  const QStringList sent = commands();
  const int put = firstMatch(sent, QStringLiteral("^put C:\\\\CALIB\\\\TCALIB\\.BIN "));
  EXPECT_GE(put, 0);
  EXPECT_LT(put, sent.indexOf(QStringLiteral("format *")));
  EXPECT_EQ(deviceCalib(), std::optional<std::vector<std::uint8_t>>(calibA));
  EXPECT_EQ(rig.console().fileTime(kCalib), std::optional<std::int64_t>(1600000000));
  EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/tcalib.bin")));
}

// --- Following a box's words to the page they name ------------------------------

// What a touch reaches on the shown page, with the text it shows as the
// operator reads it (translated): the tiles of a grid page, the cells of a
// list page.
struct Touchable {
  QString shown;
  std::function<bool()> touch;  // false: the tile or cell took no touch
};

QList<Touchable> touchables(r7zzDirector& d) {
  QList<Touchable> out;
  QWidget* page = d.currentPage();
  if (auto* grid = qobject_cast<guGridMenu*>(page)) {
    for (guGridMenuCell* cell : grid->findChildren<guGridMenuCell*>())
      out << Touchable{cell->text(), [cell] { return cell->click(); }};
  } else if (auto* list = qobject_cast<guListPage*>(page)) {
    ProgLayout* layout = list->progLayout();
    const QAbstractItemModel* model = layout->viewPtr()->model();
    for (int r = 0; model != nullptr && r < model->rowCount(); ++r)
      for (int c = 0; c < model->columnCount(); ++c) {
        const QString shown = model->index(r, c).data().toString();
        if (!shown.isEmpty()) out << Touchable{shown, [layout, r, c] { return layout->clickCell(r, c); }};
      }
  }
  return out;
}

QString pageTitle(r7zzDirector& d) { return d.mainStackGet()->pagesContainer()->titleText(); }

// Whether the text names the words as words of their own.
bool namesWhole(const QString& text, const QString& words) {
  return QRegularExpression(QStringLiteral("(^|\\W)") + QRegularExpression::escape(words) + QStringLiteral("($|\\W)"))
      .match(text)
      .hasMatch();
}

// The longest text the shown page offers that the text holds as a word of
// its own ending at `at` (before) or beginning there; empty: none.
QString wordOfThePage(r7zzDirector& d, const QString& text, int at, bool before) {
  auto letter = [&text](int i) { return i >= 0 && i < text.size() && text.at(i).isLetterOrNumber(); };
  QString found;
  for (const Touchable& t : touchables(d)) {
    const int start = before ? at - t.shown.size() : at;
    if (start < 0 || t.shown.size() <= found.size() || text.midRef(start, t.shown.size()) != t.shown) continue;
    if (before ? letter(start - 1) : letter(start + t.shown.size())) continue;
    found = t.shown;
  }
  return found;
}

// Follows, from the shown page, the first way the text gives after `from`:
// the words of the pages with " > " between them, the first ending where the
// text reaches the first " > ", the last followed by no other. Each word is
// touched on the page shown when it comes. *end: where the way ends in the
// text; *words: the words touched.
::testing::AssertionResult followWay(r7zzDirector& d, const QString& text, int from, int* end, QStringList* words) {
  const QString sep = QStringLiteral(" > ");
  int at = text.indexOf(sep, from);
  if (at < 0)
    return ::testing::AssertionFailure() << "no way (words with \" > \" between them) in: "
                                         << text.mid(from).toStdString();
  QString word = wordOfThePage(d, text, at, true);
  for (;;) {
    if (word.isEmpty())
      return ::testing::AssertionFailure() << "the page \"" << pageTitle(d).toStdString()
                                           << "\" shows no word the way names at: " << text.mid(at).toStdString();
    words->append(word);
    for (const Touchable& t : touchables(d))
      if (t.shown == word && t.touch()) {
        word.clear();
        break;
      }
    if (!word.isEmpty())
      return ::testing::AssertionFailure() << "\"" << word.toStdString() << "\" took no touch on the page \""
                                           << pageTitle(d).toStdString() << "\"";
    if (!text.midRef(at).startsWith(sep)) break;
    at += sep.size();
    word = wordOfThePage(d, text, at, false);
    at += word.size();
  }
  *end = at;
  return ::testing::AssertionSuccess();
}

// The cell of the list page that shows the name (in any case); (-1, -1): none.
QPair<int, int> cellShowing(guListPage* page, const QString& name) {
  const QAbstractItemModel* model = page->progLayout()->viewPtr()->model();
  for (int r = 0; r < model->rowCount(); ++r)
    for (int c = 0; c < model->columnCount(); ++c)
      if (model->index(r, c).data().toString().compare(name, Qt::CaseInsensitive) == 0) return {r, c};
  return {-1, -1};
}

// The model icon that shows the picture a word of an operator describes:
// what the pictures of the list's icons show. -1: a word for none of them.
int iconDescribedAs(const QString& word) {
  static const struct {
    const char* word;
    const char* picture;
  } pictures[] = {
      {"sheet", "file.svg"},    {"paper", "file.svg"},  // a sheet of paper with a folded corner
      {"arrow", "upload.svg"},  {"tray", "upload.svg"},  // an arrow down into a tray
      {"folder", "folder.svg"},
  };
  for (const auto& p : pictures) {
    if (word.compare(QLatin1String(p.word), Qt::CaseInsensitive) != 0) continue;
    for (int id = 1; id < WidgetUtils::IconCount; ++id)
      if (WidgetUtils::getModelIconPath(id).endsWith(QLatin1Char('/') + QLatin1String(p.picture))) return id;
  }
  return -1;
}

// The shipped English texts shown by the pages while it lives.
class EnglishShown {
 public:
  EnglishShown() {
    translator_.setDbLanguagesPath(QString::fromStdString(t4kvrtest::programDir()) + QStringLiteral("/language"));
    loaded_ = translator_.loadDBFile(QStringLiteral("t4kvrtool"), QStringLiteral("hi"), QStringLiteral("eng"));
    QCoreApplication::installTranslator(&translator_);
    // The pages take the texts at the language change they are sent.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
  }
  ~EnglishShown() {
    QCoreApplication::removeTranslator(&translator_);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
  }
  bool loaded() const { return loaded_; }
  QString text(const char* id) const { return translator_.translate("hi", id); }

 private:
  DBTranslator translator_;
  bool loaded_ = false;
};

// A device without a serial number gets no copy from a later update: a box
// that leaves its calibration off the device tells how to put the copy back
// by hand, never that the next update does. The English text works as
// written: followed by the operator who ran the update (OEM USER), from the
// Home page, each way it gives is touched word by word as the pages show
// the words, logged in at a level it names, to the page it names on drive
// C:; there its button sends the archive from the copy's folder, a touch on
// the archive's name unpacks it and the icon the text describes deletes it.
TEST_P(UpdateCalibration, ADeviceWithoutSerialNumberIsToldHowToPutItsCopyBackByHand) {
  withoutSerialNumber();
  ASSERT_TRUE(rig.console().writeFile(kCalib, calibA, 1600000000));
  rig.console().injectFault(consoleFault(ConsoleFaultKind::Result, 5, "put"), r7zzfw::kUpdCalibPutAttempts);
  const QStringList boxes = run();
  ASSERT_FALSE(deviceCalib().has_value());
  const QStringList kept = unidentifiedCopies();
  ASSERT_EQ(kept.size(), 1);
  const QString folder = rig.page->updFolderGet() + QStringLiteral("/tcalibcopy/") + kept.first();
  EXPECT_EQ(boxes.join(QLatin1Char('\n')).toStdString(),
            QStringLiteral("4|ST_UPDATE_ERROR - ST_CALIBRATION_PUT_NONE_TAKEN %1\n"
                           "ST_CALIBRATION_NONE_AFTER_FORMAT\nST_CALIBRATION_PUT_BACK_BY_HAND|5")
                .arg(folder)
                .toStdString());
  // The archive written beside the copy, for the page to send.
  const QStringList archives = QDir(folder).entryList({QStringLiteral("*.tar")}, QDir::Files);
  ASSERT_EQ(archives.size(), 1);
  const QString archive = archives.first();
  commands();

  {
    EnglishShown english;
    ASSERT_TRUE(english.loaded());
    const QString text = english.text("ST_CALIBRATION_PUT_BACK_BY_HAND");
    SCOPED_TRACE(text.toStdString());
    r7zzDirector& d = rig.director();
    guPlainPagesContainer* container = d.mainStackGet()->pagesContainer();
    rig.answerQuestions(QDialog::Accepted);
    menutest::loginAs(d, userLevelOem);
    // The levels the user list may offer, and the code each is logged in with.
    menutest::writeProdConfig();
    const QMap<QString, QString> codes{{::userLevelName(userLevelOem), QLatin1String(menutest::kOemCode)},
                                       {::userLevelName(userLevelService), QLatin1String(menutest::kServiceCode)},
                                       {::userLevelName(userLevelProd), QLatin1String(menutest::kProdPassword)}};
    QString code;
    QvxKeyboard::setResponder([&code](const QvxKeyboardRequest&) { return QvxKeyboardAnswer{code, true}; });
    struct Restore {
      ~Restore() {
        QvxKeyboard::setResponder(nullptr);
        userLevelReset();
      }
    } restore;

    // Each way from the Home page; at the user list, the first level it
    // shows that the text names.
    QStringList ways;
    QString level;
    QString last;
    for (int at = 0; text.indexOf(QStringLiteral(" > "), at) >= 0;) {
      d.Home();
      QStringList words;
      ASSERT_TRUE(followWay(d, text, at, &at, &words)) << "after " << ways.join(QStringLiteral(", ")).toStdString();
      ways << words.join(QStringLiteral(" > "));
      last = words.last();
      if (d.currentPage() != d.userList) continue;
      for (const Touchable& t : touchables(d)) {
        if (!codes.contains(t.shown) || !namesWhole(text, t.shown)) continue;
        code = codes.value(t.shown);
        ASSERT_TRUE(t.touch());
        level = t.shown;
        break;
      }
      ASSERT_FALSE(level.isEmpty()) << "the text names no level the user list shows";
      ASSERT_EQ(::userLevelName(userLevelGet()), level);
    }
    ASSERT_FALSE(level.isEmpty()) << "no way to the user list: " << ways.join(QStringLiteral(", ")).toStdString();
    // The page the text names, on the drive its way ends in.
    ASSERT_EQ(d.currentPage(), d.filesysPage)
        << pageTitle(d).toStdString() << " after " << ways.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(pageTitle(d), QStringLiteral("Panel File System"));
    EXPECT_TRUE(namesWhole(text, QStringLiteral("page ") + pageTitle(d)));
    EXPECT_EQ(last, QStringLiteral("C:"));
    EXPECT_TRUE(container->descrText().startsWith(last)) << container->descrText().toStdString();

    // The button the text names sends the archive it names, chosen in the
    // copy's folder (the box names it).
    ASSERT_TRUE(namesWhole(text, archive));
    QList<QPushButton*> named;
    for (QPushButton* b : d.filesysPage->buttonBar()->buttons())
      if (namesWhole(text, QStringLiteral("touch ") + b->text())) named << b;
    ASSERT_EQ(named.size(), 1);
    rig.s.answerDialogs(folder + QLatin1Char('/') + archive);
    const int dialogs = rig.s.dialogsShown;
    named.first()->click();
    EXPECT_EQ(rig.s.dialogsShown, dialogs + 1);
    EXPECT_EQ(rig.s.lastDialogMode, QFileDialog::ExistingFile);

    // A touch on its name unpacks it.
    QPair<int, int> cell = cellShowing(d.filesysPage, archive);
    ASSERT_GE(cell.first, 0) << "the archive is not listed";
    ASSERT_TRUE(d.filesysPage->progLayout()->clickCell(cell.first, cell.second));

    // The icon the text names for deleting it, found by its picture.
    const QRegularExpressionMatch icon =
        QRegularExpression(QStringLiteral("\\bdelete\\b.*?\\b(\\w+) icon\\b")).match(text);
    ASSERT_TRUE(icon.hasMatch()) << "no icon named for deleting";
    const int id = iconDescribedAs(icon.captured(1));
    ASSERT_GE(id, 0) << "\"" << icon.captured(1).toStdString() << " icon\" tells no picture";
    const QImage picture = WidgetUtils::getModelIcon(2, id, true).toImage().convertToFormat(QImage::Format_ARGB32);
    cell = cellShowing(d.filesysPage, archive);
    ASSERT_GE(cell.first, 0) << "the archive is not listed after the unpacking";
    QList<int> columns;
    for (int c = 0; c < d.filesysPage->pixmapColumns(); ++c) {
      const QPixmap shown = d.filesysPage->pixmap(cell.first, c);
      if (!shown.isNull() && shown.toImage().convertToFormat(QImage::Format_ARGB32) == picture) columns << c;
    }
    ASSERT_EQ(columns.size(), 1) << "the row shows the described icon in " << columns.size() << " columns";
    ASSERT_TRUE(d.filesysPage->progLayout()->clickCell(cell.first, columns.first()));
    EXPECT_LT(cellShowing(d.filesysPage, archive).first, 0) << "the archive is still listed";

    // Home ends the console.
    d.Home();
    EXPECT_TRUE(
        sesstest::SessionRig::waitFor([this] { return !rig.console().active(); }, 5000));
    EXPECT_EQ(deviceCalib(), std::optional<std::vector<std::uint8_t>>(calibA));
    EXPECT_EQ(rig.console().fileTime(kCalib), std::optional<std::int64_t>(1600000000));
    EXPECT_FALSE(rig.console().readFile("C:\\" + archive.toStdString()).has_value());
    commands();
    // The page's questions (unpack, delete), each answered yes, and no
    // other box.
    const QStringList shown = rig.takeBoxes();
    EXPECT_EQ(shown.size(), 2) << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(shown.filter(QRegularExpression(QStringLiteral("^1\\|"))), shown);
  }

  // The next update finds the calibration on the device, and keeps it.
  EXPECT_EQ(run(), QStringList{kSuccess});
  EXPECT_EQ(deviceCalib(), std::optional<std::vector<std::uint8_t>>(calibA));
  EXPECT_EQ(rig.console().fileTime(kCalib), std::optional<std::int64_t>(1600000000));
}

// A put the device answered with success while it kept the file it had
// leaves the device holding that calibration: no note of the copy's record says
// a put left it, and the box says that the next update asks which
// calibration the device keeps, as that update does.
TEST_P(UpdateCalibrationOneLink, APutBackThatDiffersWithoutANoteSaysTheNextUpdateAsks) {
  const std::vector<std::uint8_t> calibA2 = bytesOf("calibration of device A, made again after an earlier update");
  const QString folder = deviceFolder("A000000001");
  QDir(folder).removeRecursively();
  ASSERT_TRUE(rig.console().writeFile(kCalib, calibA2, 1700000000));
  ASSERT_TRUE(keepCalibCopy(folder, "A000000001", bytesOf(calibA), 1600000000));
  rig.answerQuestions(QDialog::Rejected);
  // The device answers each put with success, and keeps the file it had.
  const auto command = rig.page->ops().command;
  rig.page->ops().command = [&](r7zzDirector& d, const QString& line, QString* reply, const QString& file, long size,
                                long total, bool progress, bool errors) {
    const int r = command(d, line, reply, file, size, total, progress, errors);
    if (line.startsWith(QLatin1String("put C:\\CALIB"))) rig.console().writeFile(kCalib, calibA2, 1700000000);
    return r;
  };
  const QStringList boxes = run(false);
  rig.page->ops().command = command;
  EXPECT_EQ(rig.questions.size(), 1);
  EXPECT_EQ(commands().filter(QRegularExpression(QStringLiteral("^put C:\\\\CALIB"))).size(),
            r7zzfw::kUpdCalibPutAttempts);
  EXPECT_EQ(deviceCalib(), std::optional<std::vector<std::uint8_t>>(calibA2));
  ASSERT_FALSE(boxes.isEmpty());
  EXPECT_EQ(boxes.last().toStdString(),
            QStringLiteral("4|ST_UPDATE_ERROR - ST_CALIBRATION_PUT_DIFFERS %1\nST_CALIBRATION_NEXT_UPDATE_ASKS|47")
                .arg(folder)
                .toStdString());
  EXPECT_FALSE(fileContent(folder + QStringLiteral("/device.txt")).contains("putfailed="));

  // The next update asks; the operator keeps the device's.
  rig.answerQuestions(QDialog::Accepted);
  run(false);
  EXPECT_EQ(rig.questions.size(), 1);
  EXPECT_EQ(deviceCalib(), std::optional<std::vector<std::uint8_t>>(calibA2));
  commands();
}

// A kept copy against another calibration on the device: set aside where
// the folder's flush fails after the rename of the copy or of the record
// written for it, it goes back to its name and record and the record
// written for it goes (no file stays without its record, no record without
// its file); put back where it cannot be removed afterwards, the box says
// the device holds its calibration again (it held another one when the run
// began) and names only the copy and its record to remove, the device's
// former calibration staying.
TEST_P(UpdateCalibrationOneLink, AKeptCopyThatCannotBeSetAsideOrRemovedStaysWithItsRecord) {
  const std::vector<std::uint8_t> calibA2 = bytesOf("calibration of device A, made again after an earlier update");
  const QString folder = deviceFolder("A000000001");
  const QString copy = folder + QStringLiteral("/tcalib.bin");
  const struct {
    const char* what;
    const char* renamed;  // set aside: the flush after the rename of the file that ends so fails
  } cases[] = {
      {"set aside, the flush after the copy's rename fails", ".bin"},
      {"set aside, the flush after its record's rename fails", ".txt"},
      {"put back, the copy not removed", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const bool keepDevices = c.renamed != nullptr;
    QDir(folder).removeRecursively();
    ASSERT_TRUE(rig.console().writeFile(kCalib, calibA2, 1700000000));
    ASSERT_TRUE(keepCalibCopy(folder, "A000000001", bytesOf(calibA), 1600000000));
    const QByteArray record = fileContent(folder + QStringLiteral("/device.txt"));
    rig.answerQuestions(keepDevices ? QDialog::Accepted : QDialog::Rejected);
    QString renamed;
    durableObserverSet([&](DurableStep step, const QString& path) {
      if (step == DurableStep::Renamed) renamed = path;
    });
    bool failed = false;
    durableFaultSet([&](DurableStep, const QString&) {
      if (failed || !keepDevices || !renamed.contains(QLatin1String("/tcalib_notchosen_")) ||
          !renamed.endsWith(QLatin1String(c.renamed)))
        return false;
      failed = true;
      return true;
    });
    // Once the put-back is read back, the copy cannot be removed any more
    // (where it stood stands a folder).
    const auto command = rig.page->ops().command;
    int gets = 0;
    rig.page->ops().command = [&](r7zzDirector& d, const QString& line, QString* reply, const QString& file, long size,
                                  long total, bool progress, bool errors) {
      const int r = command(d, line, reply, file, size, total, progress, errors);
      if (!keepDevices && line.startsWith(QLatin1String("get C:\\CALIB")) && ++gets == 2) {
        QFile::remove(copy);
        QDir().mkpath(copy + QStringLiteral("/in use"));
      }
      return r;
    };
    const QStringList boxes = run(false);
    rig.page->ops().command = command;
    durableObserverSet({});
    durableFaultSet({});
    commands();
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(rig.questions.size(), 1);
    if (keepDevices) {
      EXPECT_TRUE(failed);
      EXPECT_TRUE(boxes.last().startsWith(QStringLiteral("4|ST_UPDATE_ERROR - ST_FAILED_TO_WRITE_FILE "))) << boxes.last().toStdString();
      EXPECT_EQ(fileContent(copy), bytesOf(calibA));
      EXPECT_EQ(fileContent(folder + QStringLiteral("/device.txt")), record);
      EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("tcalib_notchosen_*")}, QDir::Files).isEmpty())
          << QDir(folder).entryList(QDir::Files).join(QLatin1Char(' ')).toStdString();
      EXPECT_EQ(deviceCalib(), std::optional<std::vector<std::uint8_t>>(calibA2));
      continue;
    }
    EXPECT_EQ(deviceCalib(), std::optional<std::vector<std::uint8_t>>(calibA));
    EXPECT_EQ(boxes.last(), QStringLiteral("2|ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED\n"
                                           "ST_CALIBRATION_HELD_AGAIN ST_CALIBRATION_COPY_NOT_REMOVED %1, %2/device.txt\n"
                                           "ST_CALIBRATION_OTHER_FILES_STAY|")
                                .arg(copy, folder));
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("tcalib_device_*.bin")}, QDir::Files).size(), 1);
    QDir(folder).removeRecursively();
  }
}

// A kept copy that can be neither removed nor replaced (an immutable file
// in a writable folder), put back over another calibration at the
// operator's choice in an overwrite-all run: the keep before the format
// cannot write the copy over it and fails (43). The copy keeps its record,
// which describes it; nothing is formatted; the box names the two files to
// remove, both there. The next run, the copy removable again, finds the
// device holding the copy and goes on without a question.
TEST_P(UpdateCalibrationOneLink, ACopyThatCannotBeRemovedKeepsItsRecordWhenTheKeepBeforeTheFormatFails) {
  const std::vector<std::uint8_t> calibA2 = bytesOf("calibration of device A, made again after an earlier update");
  const QString folder = deviceFolder("A000000001");
  const QString copy = folder + QStringLiteral("/tcalib.bin");
  ASSERT_TRUE(rig.console().writeFile(kCalib, calibA2, 1700000000));
  ASSERT_TRUE(keepCalibCopy(folder, "A000000001", bytesOf(calibA), 1600000000));
  rig.answerQuestions(QDialog::Rejected);
  immutableFaultSet([&](const QString& path) { return path == copy; });
  const QStringList boxes = run();
  immutableFaultSet({});
  const QStringList sent = commands();
  EXPECT_EQ(rig.questions.size(), 1);
  EXPECT_FALSE(sent.contains(QStringLiteral("format *"))) << sent.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(deviceCalib(), std::optional<std::vector<std::uint8_t>>(calibA));
  EXPECT_EQ(fileContent(copy), bytesOf(calibA));
  r7zzCalibRecord record;
  EXPECT_TRUE(record.read(folder + QStringLiteral("/device.txt")));
  EXPECT_TRUE(record.describes(bytesOf(calibA)));
  // The device's former calibration stays beside them.
  EXPECT_EQ(QDir(folder).entryList({QStringLiteral("tcalib_device_*.bin")}, QDir::Files).size(), 1);
  ASSERT_FALSE(boxes.isEmpty());
  EXPECT_TRUE(boxes.last().startsWith(QStringLiteral("4|ST_UPDATE_ERROR - "))) << boxes.last().toStdString();
  EXPECT_TRUE(boxes.last().contains(
      QStringLiteral("ST_CALIBRATION_COPY_NOT_REMOVED %1, %2/device.txt\n").arg(copy, folder)))
      << boxes.last().toStdString();

  const QStringList next = run();
  EXPECT_EQ(next, QStringList{kSuccess}) << next.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(rig.questions.isEmpty());
  EXPECT_TRUE(commands().contains(QStringLiteral("format *")));
  EXPECT_EQ(deviceCalib(), std::optional<std::vector<std::uint8_t>>(calibA));
  EXPECT_FALSE(QFileInfo::exists(copy));
}

TEST_P(UpdateCalibration, AnArchiveTheDeviceCancelsEndsWithAFailureMessage) {
  // The second put of the run: the calibration goes first.
  rig.console().injectFault(xmodemCancel("put", 1));
  const QStringList boxes = run();
  EXPECT_EQ(boxes, (QStringList{"4|ST_ERROR_WHILE_DOWNLOADING_FILE filesys.tar|49",
                                "4|ST_UPDATE_ERROR - ST_DOWNLOAD_STOPPED_FILE_NOT_SENT A:\\filesys.tar\n"
                                "ST_FIRMWARE_UPDATED_BEFORE_STOP\nST_DOWNLOAD_STOPPED_RUN_AGAIN|49"}));
  EXPECT_EQ(deviceCalib(), std::optional<std::vector<std::uint8_t>>(calibA));
}

// A link the device drops: over TCP the connection closes at once (a
// pseudo-terminal keeps its line, and a command waits out its time-out, up
// to three minutes for "untar").
class UpdateCalibrationTcp : public UpdateCalibration {};

// The link dropped at a command of the download ("untar" of the archive,
// "copy" of a file sent one by one): one failure, one last box. The run's
// boxes end with the stop's, and no box of the console's closing follows it.
TEST_P(UpdateCalibrationTcp, ALinkDroppedInTheDownloadEndsWithTheStopsBox) {
  const struct {
    const char* word;
    bool overwriteAll;
    const char* stop;
  } cases[] = {
      // The package's files are not on the device yet: they go one by one.
      // The device carried the command out before it dropped the link; its
      // answer never came: whether it did is not known.
      {"copy", false, "4|ST_UPDATE_ERROR - ST_DOWNLOAD_STOPPED_NOT_KNOWN copy B:\\DATA\\F00.BIN A: 0\n"},
      {"untar", true, "4|ST_UPDATE_ERROR - ST_DOWNLOAD_STOPPED_NOT_KNOWN untar A:\\filesys.tar\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    rig.console().injectFault(consoleFault(ConsoleFaultKind::Disconnect, 0, c.word));
    const QStringList boxes = run(c.overwriteAll);
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_TRUE(boxes.last().startsWith(QLatin1String(c.stop))) << boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(boxes.filter(QStringLiteral("ST_UPDATE_ERROR")).size(), 1) << boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(commands().filter(QRegularExpression(QStringLiteral("^%1 ").arg(QLatin1String(c.word)))).isEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(Media, UpdateCalibrationTcp, ::testing::Values(mainttest::Medium::Tcp),
                         [](const ::testing::TestParamInfo<mainttest::Medium>& i) {
                           return std::string(mainttest::mediumName(i.param));
                         });
INSTANTIATE_TEST_SUITE_P(Media, UpdateCalibration, ::testing::Values(mainttest::Medium::Pty, mainttest::Medium::Tcp),
                         [](const ::testing::TestParamInfo<mainttest::Medium>& i) {
                           return std::string(mainttest::mediumName(i.param));
                         });
INSTANTIATE_TEST_SUITE_P(Media, UpdateCalibrationCases,
                         ::testing::Combine(::testing::Values(mainttest::Medium::Pty, mainttest::Medium::Tcp),
                                            ::testing::Range(0, kReplyCases)),
                         [](const ::testing::TestParamInfo<std::tuple<mainttest::Medium, int>>& i) {
                           return std::string(mainttest::mediumName(std::get<0>(i.param))) + "_" +
                                  std::to_string(std::get<1>(i.param));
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
  static QStringList boxes() { return sesstest::takeBoxRequests(); }
  static QString line(const char* name, qint64 size, bool folder = false) {
    return QString::fromStdString(
        devsim::Vfs::listingLine(name, static_cast<std::uint64_t>(size), 1700000000, folder, !folder));
  }

  r7zzDirector director{nullptr, QStringLiteral("T4kVRTool"), QPixmap(), QStringLiteral("t4kvrtool")};
  r7zzStdUpdatePage page{nullptr, &director};
  ScriptConsole script;
};

// Only a listing that reads whole, as the listing of C:\CALIB, tells where
// the calibration stands: a reply cut, broken, garbled on its way or of
// another folder is no proof that the file is missing, nor of its length.
// What two readings show alike is what the device holds, whatever its
// bytes; readings that never agree prove nothing.
TEST_F(UpdateCalibrationListing, OnlyAWholeListingOfTheFolderTellsWhereTheCalibrationStands) {
  const QString summary = QStringLiteral("C:\\CALIB\\  1 file(s)  4 bytes");
  const QString calibLine = line("TCALIB.BIN", 4);
  const QString dots = line(".", 0, true) + "\r\n" + line("..", 0, true) + "\r\n";
  const QString head = summary + "\r\n" + dots;
  const QString withFile = head + calibLine + "\r\n";
  QString badTime = calibLine;
  badTime.replace(36, 1, QLatin1Char('x'));
  QString nul = calibLine;
  nul[12] = QChar(0);
  QString high = calibLine;
  high[6] = QChar(0xAE);
  const QString root = QStringLiteral("C:\\  0 file(s)  0 bytes\r\n") + line("CALIB", 0, true) + "\r\n" +
                       line("CONFIG", 0, true) + "\r\n";
  const QString rootWithoutCalib = QStringLiteral("C:\\  0 file(s)  0 bytes\r\n") + line("CONFIG", 0, true) + "\r\n";
  // Six readings, each with another length.
  QStringList lengths;
  for (int n = 4; n < 4 + r7zzfw::kUpdListingReadings; ++n) lengths << head + line("TCALIB.BIN", n) + "\r\n";
  QStringList cut{withFile};
  for (int n = 1; n < r7zzfw::kUpdListingReadings; ++n) cut << head + QStringLiteral("TCALI");
  struct Case {
    const char* what;
    QStringList replies;  // the readings of C:\CALIB in turn, the last one again and again
    bool fetched;         // the calibration is fetched, the device formatted and it is put back
    bool formatted;
    QString cdReply = QString();  // what "cd C:\CALIB" answers (null: the folder)
    int cdCode = 0;               // and its code
    QString rootCd = QString();   // what "cd C:\" answers (null: C:\)
    QString rootReply = QString();  // the listing of the root of drive C:
  } cases[] = {
      {"upper case", {withFile}, true, true},
      {"lower case", {head + line("tcalib.bin", 4) + "\r\n"}, true, true},
      {"mixed case", {head + line("TCalib.Bin", 4) + "\r\n"}, true, true},
      {"another file only", {head + line("OTHER.BIN", 4) + "\r\n"}, false, true},
      {"an empty folder", {head}, false, true},
      // A name with a byte no name is made of, shown alike twice: a file of
      // that name, not the calibration.
      {"a byte above 126 in the name", {head + high + "\r\n"}, false, true},
      // Blank lines hold no entry, and the order of the entries is the
      // device's own.
      {"blank lines between the entries and after them",
       {summary + "\r\n\r\n" + line(".", 0, true) + "\r\n   \r\n" + line("..", 0, true) + "\r\n\r\n" + calibLine +
        "\r\n\r\n\r\n"},
       true, true},
      {"the file before . and ..", {summary + "\r\n" + calibLine + "\r\n" + dots}, true, true},
      // Nothing came back: the listing tells nothing.
      {"empty reply", {QString()}, false, false},
      {"blank reply", {QStringLiteral("\r\n")}, false, false},
      // The first line is the listing's own, never an entry.
      {"no first line", {calibLine + "\r\n"}, false, false},
      {"the first line only", {summary + "\r\n"}, false, false},
      // A line that does not read as an entry: the listing is not whole.
      {"unreadable entry", {head + QStringLiteral("  tcalib.bin  4 bytes\r\n")}, false, false},
      {"cut inside the file's line", {head + QStringLiteral("TCALI")}, false, false},
      {"the file's line broken in two", {head + QStringLiteral("TCALI\r\n") + calibLine.mid(5) + "\r\n"}, false, false},
      {"time unreadable", {head + badTime + "\r\n"}, false, false},
      {"a NUL between the fields", {head + nul + "\r\n"}, false, false},
      // The listing of another folder: C:\ in place of C:\CALIB.
      {"C:\\ listed", {root}, false, false},
      {"a CONFIG folder among the entries", {head + line("CONFIG", 0, true) + "\r\n" + calibLine + "\r\n"}, false, false},
      {"cd answers another folder", {withFile}, false, false, QStringLiteral("C:\\")},
      {"cd answers nothing", {withFile}, false, false, QStringLiteral("")},
      // The folder refused: only C:\ listed whole, as a drive's root, without
      // the folder, shows a device that has none.
      {"folder refused, C:\\ without it", {withFile}, false, true, QString(), 3, QString(), rootWithoutCalib},
      {"folder refused, C:\\ listed with . and ..", {withFile}, false, false, QString(), 3, QString(),
       QStringLiteral("C:\\  0 file(s)  0 bytes\r\n") + dots},
      {"folder refused, cd C:\\ shows another folder", {withFile}, false, false, QString(), 3, QStringLiteral("B:\\"),
       rootWithoutCalib},
      // Readings that differ are read again until two agree.
      {"the second reading without the file, the third as the first", {withFile, head, withFile}, true, true},
      {"the first reading without the file, the third as the second", {head, withFile, withFile}, true, true},
      {"the second reading cut, the third as the first", {withFile, head + QStringLiteral("TCALI"), withFile}, true,
       true},
      // Never two alike: nothing is taken.
      {"every reading with another length", lengths, false, false},
      {"one whole reading, the others cut", cut, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    script.commands.clear();
    QList<Answer> dirs;
    for (const QString& r : c.replies) dirs << Answer{0, r, {}};
    script.answer(QLatin1String(ScriptConsole::kCalibDir), dirs);
    script.answer(QStringLiteral("dir"), {Answer{0, ScriptConsole::listing({}), {}}});
    script.answer(QStringLiteral("cd C:\\CALIB"), {Answer{c.cdCode, c.cdReply, {}}});
    script.answer(QStringLiteral("cd C:\\"), {Answer{0, c.rootCd, {}}});
    script.answer(QLatin1String(ScriptConsole::kRootC), {Answer{0, c.rootReply, {}}});
    // A device without the file refuses it.
    script.answer(QStringLiteral("get C:\\CALIB"), c.fetched ? QList<Answer>{Answer{0, {}, "cal1"}} : QList<Answer>{});
    script.answer(QStringLiteral("dbstatus"), {Answer{0, QStringLiteral("0"), {}}});
    page.download(false, QStringLiteral("R"), false);
    const QStringList sent = script.commands;
    EXPECT_EQ(sent.contains(QStringLiteral("format *")), c.formatted);
    // Fetched, then read back; or refused twice before a format.
    EXPECT_EQ(sent.filter(QStringLiteral("get C:\\CALIB\\TCALIB.BIN")).size(), c.fetched || c.formatted ? 2 : 0);
    EXPECT_EQ(sent.filter(QStringLiteral("put C:\\CALIB\\TCALIB.BIN")).size(), c.fetched ? 1 : 0);
    const QStringList b = boxes();
    if (c.fetched)
      EXPECT_EQ(b, QStringList{kSuccess});
    else if (c.formatted)  // a device without calibration file
      EXPECT_EQ(b, QStringList{"2|ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED\nST_DEVICE_HOLDS_NO_CALIBRATION|"});
    else
      EXPECT_EQ(b, QStringList{QStringLiteral("4|ST_UPDATE_ERROR - ST_CALIBRATION_NOT_SAVED\n"
                                              "ST_CALIBRATION_LISTING_NOT_READ|%1")
                                   .arg(c.cdCode != 0 ? c.cdCode : 61)});
    // Each reading of the folder is a "dir" of its own, no more than the
    // readings allow (before the format, and after the put back).
    int folderReadings = 0;
    for (int i = 1; i < sent.size(); ++i)
      if (sent.at(i) == QLatin1String("dir") && sent.at(i - 1) == QLatin1String("cd C:\\CALIB")) ++folderReadings;
    EXPECT_LE(folderReadings, 2 * r7zzfw::kUpdListingReadings);
    page.updLogClose();
  }
}

}  // namespace

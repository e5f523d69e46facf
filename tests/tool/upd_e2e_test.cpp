// The standard update end to end: the real server, the simulated device on
// a pseudo-terminal (telegrams, console, boot loader) and the firmware
// flashed through the boot loader library over the line. The update's own
// waits for the restarting device run on a test clock (counted, not
// waited); everything else runs as in the tool.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cstdlib>

#include "ctl_devsim.h"
#include "devsimboot.h"
#include "devsimconsole.h"
#include "devsimdevice.h"
#include "devsimfault.h"
#include "devsimulator.h"
#include "devsimvfs.h"
#include "filesyssession.h"
#include "gumainstack.h"
#include "loaderutil.h"
#include "maint_console.h"
#include "qvxmessagebox.h"
#include "r7zzoplog.h"
#include "r7zzserveri.h"
#include "r7zzsettings.h"
#include "settingsxml.h"
#include "upd_rig.h"
#include "upd_tool.h"

using namespace updtest;

namespace {

std::vector<std::uint8_t> bytesOf(const QByteArray& b) { return std::vector<std::uint8_t>(b.begin(), b.end()); }

class UpdateEndToEnd : public ::testing::Test, protected UpdateTool {
 protected:
  void SetUp() override {
    ASSERT_TRUE(make());

    // A main unit "V1.4.0" of the upper-case type "R" with a panel of its
    // own (state 4); its boot loader reports architecture 2.
    sim.device()->setVersion("V1.4.0");
    sim.device()->setHwType(17);
    sim.device()->setStateByte(4);
    sim.console().setPanelVersion("V1.1.0");
    devsim::BootSettings boot = sim.bootLoader().settings();
    boot.arch = 2;
    // The loader is started only after the prompt box; a loaded machine
    // must not make the device start its firmware before.
    boot.windowMs = 60000;
    sim.bootLoader().setSettings(boot);
    devsim::XmodemPeer::Settings xs = sim.console().xmodemSettings();
    xs.startIntervalMs = 150;
    sim.console().setXmodemSettings(xs);
    std::string err;
    ASSERT_TRUE(sim.startPty(&err)) << err;
    setenv(("T4KVR_COM" + std::to_string(mainttest::kSerialPort)).c_str(), sim.slavePath().c_str(), 1);
    SettingsXml s(settingsFilePath());
    s.setValue(QStringLiteral("link/connMode"), 0);
    s.setValue(QStringLiteral("link/communicationPort"), static_cast<int>(mainttest::kSerialPort));
    s.setValue(QStringLiteral("link/baudRate"), 115200);

    // The operator switches the device off and on when asked to.
    QvxMessageBox::setResponder([this](const QvxMessageBoxRequest& r) {
      if (r.text == QLatin1String("ST_SWITCH_OFF_THEN_PRESS_CLOSE_THEN_SWITCH_ON")) {
        ++powerCycles;
        if (onPowerCycle) onPowerCycle();
        sim.bootLoader().powerCycle();
      }
      return int(QDialog::Accepted);
    });
    calibBefore = *sim.console().readFile(kCalib);
  }
  void TearDown() override {
    drop();
    sim.stop();
    unsetenv(("T4KVR_COM" + std::to_string(mainttest::kSerialPort)).c_str());
    QvxMessageBox::setResponder(nullptr);
    mainttest::resetMaintenanceModules();
    filesysSessionReset();
  }

  QString work() const { return sesstest::tempPath(QStringLiteral("w")); }
  void run(const QString& package, bool overwriteAll) {
    QDir(page->updFolderGet() + QStringLiteral("/log")).removeRecursively();
    waits.clear();
    sim.console().clearJournal();
    sim.bootLoader().clearJournal();
    QvxMessageBox::clearRequests();
    page->qPackageFile = package;
    page->modelOptionsCheckedSet(overwriteAll);
    page->updateStart();
  }
  QStringList log() const {
    return ctltest::logLines(logSlotPath(page->updFolderGet() + QStringLiteral("/log"), 0, QStringLiteral("log_update")));
  }
  // The boxes other than the power-cycle prompts.
  QStringList boxes() const {
    QStringList out;
    for (const QvxMessageBoxRequest& r : QvxMessageBox::requests())
      if (r.text != QLatin1String("ST_SWITCH_OFF_THEN_PRESS_CLOSE_THEN_SWITCH_ON"))
        out << QStringLiteral("%1|%2|%3").arg(r.boxType).arg(r.text, r.code);
    return out;
  }
  QStringList journal() {
    QStringList out;
    for (const devsim::ConsoleRecord& r : sim.console().journal())
      if (r.line != "keepalive") out << QString::fromStdString(r.line);
    return out;
  }
  // The targets the boot loader was entered for, in order.
  std::vector<int> entered() {
    std::vector<int> t;
    for (const devsim::BootRecord& r : sim.bootLoader().journal())
      if (r.command == 0x02 && !r.payload.empty()) t.push_back(r.payload[0]);
    return t;
  }
  void calibrationIntact() {
    const auto now = sim.console().readFile(kCalib);
    ASSERT_TRUE(now.has_value());
    EXPECT_EQ(*now, calibBefore);
  }
  // Device files B:\<path> as the package has them (dated less than 2 s
  // apart, which counts as the same file).
  void deviceHas(const QList<PkgFile>& files) {
    for (const PkgFile& f : files) {
      const std::string path = "B:\\" + QString(f.path).replace(QLatin1Char('/'), QLatin1Char('\\')).toStdString();
      EXPECT_EQ(sim.console().readFile(path), std::optional<std::vector<std::uint8_t>>(bytesOf(f.data))) << path;
      EXPECT_LE(std::abs(sim.console().fileTime(path).value_or(0) - f.mtime), 1) << path;
    }
  }

  // None of the files, on either drive.
  void deviceLacks(const QList<PkgFile>& files) {
    for (const PkgFile& f : files)
      for (const char* drive : {"A:\\", "B:\\"}) {
        const std::string path = drive + QString(f.path).replace(QLatin1Char('/'), QLatin1Char('\\')).toStdString();
        EXPECT_FALSE(sim.console().readFile(path).has_value()) << path;
      }
  }

  devsim::Simulator sim;
  int powerCycles = 0;
  std::function<void()> onPowerCycle;
  std::vector<std::uint8_t> calibBefore;
};

TEST_F(UpdateEndToEnd, OverwriteAllFlashesMainUnitThenPanelAndRestoresTheCalibration) {
  Package p;
  p.fs = numberedFiles(4);
  p.add << PkgFile{QStringLiteral("EXTRA/ADD.BIN"), "additional", 1700000900};
  const QString pkg = buildPackage(work(), QStringLiteral("pkg.tar"), p);
  run(pkg, true);

  // Main unit first, then the panel, each image as the package has it.
  EXPECT_EQ(powerCycles, 2);
  EXPECT_EQ(entered(), (std::vector<int>{0, 1}));
  EXPECT_EQ(sim.bootLoader().flash(0), bytesOf(imageBytes(QStringLiteral("r7kte_c"))));
  EXPECT_EQ(sim.bootLoader().flash(1), bytesOf(imageBytes(QStringLiteral("r7ktp"))));

  calibrationIntact();
  deviceHas(p.fs);
  deviceHas(p.add);
  EXPECT_TRUE(sim.console().readFile("A:\\EXTRA\\ADD.BIN").has_value());
  EXPECT_TRUE(sim.console().readFile("A:\\DATA\\F03.BIN").has_value());
  EXPECT_EQ(boxes(), QStringList{"0|ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED|"});
  EXPECT_TRUE(page->updLogFileName().isEmpty());
  EXPECT_EQ(log(), overwriteAllLog(QStringLiteral("V1.4.0-R"), 1));

  // The device's long waits are on the test clock: the wait after flashing
  // and the file system's status polls.
  EXPECT_EQ(waits, (QList<std::uint32_t>{9000, 500, 500}));
}

// A device whose file system was formatted whole has no calibration left to
// keep: an overwrite-all update formats it again, restarts its console and
// brings the package, and its last box says that the device holds no
// calibration.
TEST_F(UpdateEndToEnd, OverwriteAllRunsOnADeviceFormattedBefore) {
  sim.console().format('*');
  Package p;
  p.fs = numberedFiles(3);
  run(buildPackage(work(), QStringLiteral("pkg.tar"), p), true);

  EXPECT_EQ(boxes(), QStringList{"2|ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED\nST_DEVICE_HOLDS_NO_CALIBRATION|"});
  deviceHas(p.fs);
  EXPECT_FALSE(sim.console().readFile(kCalib).has_value());
  const QStringList sent = journal();
  const int format = sent.indexOf(QStringLiteral("format *"));
  ASSERT_GE(format, 0);
  EXPECT_EQ(sent.value(format + 1), QStringLiteral("byebye"));
  // The device refused the file its listing lacks, twice alike, before the
  // format; nothing went to it after.
  const QStringList before = sent.mid(0, format).filter(QStringLiteral("TCALIB"));
  EXPECT_EQ(before, (QStringList{"get C:\\CALIB\\TCALIB.BIN", "get C:\\CALIB\\TCALIB.BIN"}));
  EXPECT_TRUE(sent.mid(format).filter(QStringLiteral("TCALIB")).isEmpty());
  const QStringList l = log();
  const int formatLine = l.indexOf(QStringLiteral("format all eErr = 0"));
  ASSERT_GE(formatLine, 1);
  EXPECT_EQ(l.value(formatLine - 1), QStringLiteral("eErrGetCal = 3"));
  EXPECT_EQ(l.value(formatLine + 1), QStringLiteral("wait after format all eErr = 0"));
  EXPECT_EQ(l.last(), QStringLiteral("Update success - Download completed - device without calibration; copies kept: "));
  // The 15 s for the restarting device on the test clock, after the wait
  // that follows the flashing.
  ASSERT_GE(waits.size(), 2);
  EXPECT_EQ(waits[1], 15000u);
}

// A container of two hardware variants: only the variant of the connected
// main unit is taken, its images flashed and its file system brought;
// nothing of the other variant reaches the device.
TEST_F(UpdateEndToEnd, ContainerPackageBringsTheVariantOfTheConnectedHardware) {
  Package hw1, hw2;
  hw1.fs = numberedFiles(3, QStringLiteral("HW1"));
  hw2.fs = numberedFiles(3, QStringLiteral("HW2"));
  // A file both variants have, each with its own content.
  hw1.fs << PkgFile{QStringLiteral("DATA/COMMON.BIN"), "common of variant one", 1700000500};
  hw2.fs << PkgFile{QStringLiteral("DATA/COMMON.BIN"), "common of variant two", 1700000600};
  hw1.add << PkgFile{QStringLiteral("EXTRA/ADD1.BIN"), "additional one", 1700000900};
  hw2.add << PkgFile{QStringLiteral("EXTRA/ADD2.BIN"), "additional two", 1700000900};
  // The first variant carries the ".s19" main-unit images, the second the
  // ".bin.cri" ones; each has a panel image of its own.
  hw1.cri = false;
  hw2.s19 = false;
  hw1.imageTag = QStringLiteral("hw1-");
  hw2.imageTag = QStringLiteral("hw2-");
  const QString container = buildContainer(work(), QStringLiteral("upd"), hw1, hw2);
  ASSERT_FALSE(container.isEmpty());

  struct Case {
    const char* what;
    std::uint32_t hardware;  // the hardware word: type 17 ("r") or unknown 0, bit 15 lower-case
    int arch;                // the boot loader's architecture
    const Package* chosen;
    const Package* other;
    QString version;  // as the console opening reports it
    std::vector<int> entered;
    QString mainImage, panelImage;  // empty: not flashed
  } cases[] = {
      {"upper-case type, architecture 2: first variant", 17, 2, &hw1, &hw2, QStringLiteral("V1.4.0-R"), {0, 1},
       QStringLiteral("hw1-r7kte_r"), QStringLiteral("hw1-r7ktp")},
      // The main unit carries its panel: flashed with it.
      {"lower-case type, architecture 3: second variant", 0x8000 | 17, 3, &hw2, &hw1, QStringLiteral("V1.4.0-r"), {0},
       QStringLiteral("hw2-t4kvr_m7_r"), QString()},
      // Both variants unpacked; the architecture the boot loader reports
      // for the main unit chooses the panel image and the file system.
      {"unknown type, architecture 3: second variant", 0, 3, &hw2, &hw1, QStringLiteral("V1.4.0-?"), {0},
       QStringLiteral("hw2-t4kvr_m7_r"), QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(sim.device()->setField("HwTypePort", c.hardware));
    devsim::BootSettings boot = sim.bootLoader().settings();
    boot.arch = c.arch;
    boot.type = 0xFD;  // the "r" family: the second image of each pair
    sim.bootLoader().setSettings(boot);
    sim.bootLoader().setFlash(0, {});
    sim.bootLoader().setFlash(1, {});
    powerCycles = 0;
    run(container, true);

    EXPECT_EQ(entered(), c.entered);
    EXPECT_EQ(powerCycles, static_cast<int>(c.entered.size()));
    EXPECT_EQ(sim.bootLoader().flash(0), bytesOf(imageBytes(c.mainImage)));
    EXPECT_EQ(sim.bootLoader().flash(1),
              c.panelImage.isEmpty() ? std::vector<std::uint8_t>() : bytesOf(imageBytes(c.panelImage)));
    deviceHas(c.chosen->fs);
    deviceHas(c.chosen->add);
    // The other variant's own files (the common one holds the chosen
    // variant's content).
    deviceLacks(c.other->fs.mid(0, 3));
    deviceLacks(c.other->add);
    calibrationIntact();
    EXPECT_EQ(boxes(), QStringList{"0|ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED|"});
    EXPECT_TRUE(page->updLogFileName().isEmpty());
    const QStringList l = log();
    EXPECT_TRUE(l.contains(QStringLiteral("sMainFrameVer = ") + c.version)) << l.join('\n').toStdString();
    EXPECT_TRUE(l.contains(QStringLiteral("eArch = %1").arg(c.arch))) << l.join('\n').toStdString();
    EXPECT_EQ(l.value(l.size() - 1), QStringLiteral("Update success - Download completed"));
  }
}

TEST_F(UpdateEndToEnd, IncrementalSendsWhatDiffersAndThenNothing) {
  Package p;
  p.fs = numberedFiles(4);
  p.mainVersion = QStringLiteral("V1.4.0");
  p.panelVersion = QStringLiteral("V1.1.0");
  // On the device: F00 and F01 the same (F01 a second off), F02 two
  // seconds off, F03 missing.
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(sim.console().writeFile("B:\\DATA\\F0" + std::to_string(i) + ".BIN", bytesOf(p.fs[i].data),
                                        p.fs[i].mtime + i));
  const QString pkg = buildPackage(work(), QStringLiteral("pkg.tar"), p);
  run(pkg, false);
  EXPECT_EQ(powerCycles, 0);
  EXPECT_EQ(journal().filter(QRegularExpression(QStringLiteral("^put "))),
            (QStringList{QStringLiteral("put B:\\DATA\\F02.BIN %1 %2").arg(p.fs[2].data.size()).arg(p.fs[2].mtime),
                         QStringLiteral("put B:\\DATA\\F03.BIN %1 %2").arg(p.fs[3].data.size()).arg(p.fs[3].mtime)}));
  deviceHas(p.fs);
  EXPECT_EQ(boxes(), QStringList{"0|ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED|"});

  run(pkg, false);
  EXPECT_TRUE(journal().filter(QRegularExpression(QStringLiteral("^put "))).isEmpty());
  EXPECT_EQ(boxes(), QStringList{"0|ST_UPDATE_SUCCESS - ST_DEVICE_IS_ALREADY_UP_TO_DATE|"});
  EXPECT_EQ(log().mid(log().size() - 2), (QStringList{"End eErr = 0", "Update success - Device is already up to date"}));
  EXPECT_TRUE(waits.isEmpty());
  calibrationIntact();
}

TEST_F(UpdateEndToEnd, FiftyDifferingFilesGoOneByOneFiftyOneAsTheArchive) {
  for (int n : {50, 51}) {
    SCOPED_TRACE(n);
    Package p;
    p.fs = numberedFiles(n, QStringLiteral("N%1").arg(n));
    p.mainVersion = QStringLiteral("V1.4.0");
    p.panelVersion = QStringLiteral("V1.1.0");
    run(buildPackage(work(), QStringLiteral("pkg%1.tar").arg(n), p), false);
    const QStringList sent = journal();
    EXPECT_EQ(sent.filter(QRegularExpression(QStringLiteral("^put B:\\\\N"))).size(), n == 50 ? 50 : 0);
    EXPECT_EQ(sent.filter(QStringLiteral("put A:\\filesys.tar")).size(), n == 51 ? 1 : 0);
    deviceHas(p.fs);
    EXPECT_EQ(boxes(), QStringList{"0|ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED|"});
  }
}

TEST_F(UpdateEndToEnd, FailureRunsKeepTheCalibration) {
  Package p;
  p.fs = numberedFiles(4);
  const QString good = buildPackage(work(), QStringLiteral("pkg.tar"), p);
  const QString corrupt = work() + QStringLiteral("/corrupt.tar");
  {
    QFile in(good);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray bytes = in.readAll();
    bytes[600] = static_cast<char>(bytes[600] ^ 0x01);  // the second entry's header
    ASSERT_TRUE(writeFile(corrupt, bytes));
  }
  Package other = p;
  other.s19 = false;  // no image for an upper-case main frame
  const QString wrong = buildPackage(work(), QStringLiteral("other.tar"), other);
  struct Case {
    const char* what;
    QString package;
    bool overwrite;
    std::function<void()> inject;
    QStringList boxes;
    bool logOpen;
    bool formatted;
  } cases[] = {
      {"bad package checksum", corrupt, true, nullptr, {"4|ST_UNPACK_ERROR - ST_CORRUPTED_FILE|47"}, false, false},
      {"wrong hardware", wrong, true, nullptr, {"4|ST_UPDATE_ERROR - ST_WRONG_PACKAGE_FILE_FOR_CONNECTED_HARDWARE|"},
       true, false},
      // The third file's "put" is refused (two are let through).
      {"put fails on file 3", good, false,
       [&] { sim.console().injectFault(consoleFault(devsim::ConsoleFaultKind::Result, 5, "put", 2)); },
       {"4|ST_COMMUNICATION_ERROR|5", "4|ST_ERROR_WHILE_DOWNLOADING_FILE F02.BIN|5",
        "4|ST_UPDATE_ERROR - ST_DOWNLOAD_STOPPED_FILE_NOT_SENT B:\\DATA\\F02.BIN\nST_FIRMWARE_UPDATED_BEFORE_STOP\n"
        "ST_DOWNLOAD_STOPPED_RUN_AGAIN|5"},
       false, false},
      // The configuration copy is the first "get", the calibration's the
      // others: each of its fetches fails.
      {"calibration fetch fails", good, true,
       [&] {
         sim.console().injectFault(consoleFault(devsim::ConsoleFaultKind::Result, 2, "get", 1), devsim::kFaultAlways);
       },
       {"4|ST_UPDATE_ERROR - ST_CALIBRATION_NOT_SAVED\nST_FIRMWARE_UPDATED_BEFORE_STOP\nST_CALIBRATION_NOT_FETCHED|2"}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.inject) c.inject();
    run(c.package, c.overwrite);
    EXPECT_EQ(boxes(), c.boxes);
    EXPECT_EQ(!page->updLogFileName().isEmpty(), c.logOpen);
    page->updLogClose();
    EXPECT_EQ(journal().contains(QStringLiteral("format *")), c.formatted);
    calibrationIntact();
    sim.console().clearFaults();
  }
}

TEST_F(UpdateEndToEnd, ReconnectAfterFlashingFails) {
  Package p;
  p.fs = numberedFiles(2);
  // The device does not answer its telegrams after the panel was flashed.
  int cycles = 0;
  onPowerCycle = [&] {
    if (++cycles == 2) sim.injectFault(devsim::Fault{devsim::FaultKind::Silence}, devsim::kFaultAlways);
  };
  run(buildPackage(work(), QStringLiteral("pkg.tar"), p), true);
  EXPECT_EQ(entered(), (std::vector<int>{0, 1}));
  EXPECT_EQ(log().last(), QStringLiteral("FileSysOpen FAIL 1"));
  // This end leaves the log open for the next run.
  EXPECT_FALSE(page->updLogFileName().isEmpty());
  // The connection's own error box; no other.
  const QStringList b = boxes();
  ASSERT_EQ(b.size(), 1);
  EXPECT_TRUE(b[0].startsWith(QStringLiteral("4|"))) << b[0].toStdString();
  EXPECT_FALSE(journal().contains(QStringLiteral("format *")));
  sim.clearFaults();
  calibrationIntact();
}

}  // namespace

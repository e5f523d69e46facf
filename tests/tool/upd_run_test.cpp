// The standard update run against the simulated device's console (on a
// pseudo-terminal), with the server detour and the flashing stood in for:
// the version decisions, the package variants, the unpack and hardware
// checks, the endings without console, and the failures of a run.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTimer>

#include "devsimconsole.h"
#include "devsimvfs.h"
#include "gumodeldlista.h"
#include "progress_watch.h"
#include "qtprint.h"
#include "r7zzfwtiming.h"
#include "r7zzuserlevel.h"
#include "upd_rig.h"

using namespace updtest;

namespace {

// The package most runs use: three files in a folder and one at the root.
Package basePackage() {
  Package p;
  p.fs = numberedFiles(3);
  p.fs << PkgFile{QStringLiteral("ROOT.TXT"), "root file", 1700000500};
  return p;
}

std::vector<int> targets(const UpdateRig& rig) {
  std::vector<int> t;
  for (const FlashCall& c : rig.flashes) t.push_back(c.target);
  return t;
}

class UpdateRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig.start());
    rig.console().setPanelVersion("V1.2.0");
    calibBefore = *rig.console().readFile(kCalib);
    calibTimeBefore = *rig.console().fileTime(kCalib);
  }
  QString package(const Package& p, const QString& name = QStringLiteral("pkg.tar")) {
    const QString path = buildPackage(rig.work(QStringLiteral("w")), name, p);
    EXPECT_FALSE(path.isEmpty());
    return path;
  }
  // The calibration on the device is what it was.
  void calibrationIntact() {
    const auto now = rig.console().readFile(kCalib);
    ASSERT_TRUE(now.has_value());
    EXPECT_EQ(*now, calibBefore);
    EXPECT_EQ(*rig.console().fileTime(kCalib), calibTimeBefore);
  }
  // The console was closed at the end (its "byebye" may still be on its way).
  bool closedWithBye() {
    return sesstest::SessionRig::waitFor([this] {
      const auto j = rig.console().journal();
      return !j.empty() && j.back().line == "byebye";
    });
  }
  std::vector<int> targets() const { return ::targets(rig); }

  UpdateRig rig;
  std::vector<std::uint8_t> calibBefore;
  std::int64_t calibTimeBefore = 0;
};

TEST_F(UpdateRun, OverwriteAllFlashesMainUnitThenPanelAndKeepsTheCalibration) {
  const Package p = basePackage();
  const QString pkg = package(p);
  rig.run(pkg, true);
  ASSERT_TRUE(closedWithBye());

  // Both firmwares, main unit first, each with the console closed.
  ASSERT_EQ(targets(), (std::vector<int>{0, 1}));
  const QString dir = rig.page->updFolderGet() + QStringLiteral("/package_s0");
  EXPECT_EQ(rig.flashes[0].files[0], dir + QStringLiteral("/fwmainc/r7kte_c.s19"));
  EXPECT_EQ(rig.flashes[0].files[3], dir + QStringLiteral("/fwmainr/t4kvr_m7_r.bin.cri"));
  EXPECT_TRUE(rig.flashes[0].reportErrors);
  EXPECT_FALSE(rig.flashes[0].forgiveArch4);
  EXPECT_EQ(rig.flashes[1].files[2], dir + QStringLiteral("/fwpanel/r7ktp.s19"));
  EXPECT_TRUE(rig.flashes[1].reportErrors);
  // The run forgives a panel failing on architecture 4 itself: the
  // flashing shows no box of its own then.
  EXPECT_TRUE(rig.flashes[1].forgiveArch4);
  for (const FlashCall& c : rig.flashes) EXPECT_FALSE(c.deviceConsoleOpen);

  const qint64 tarTime = QFileInfo(dir + QStringLiteral("/filesys.tar")).lastModified().toSecsSinceEpoch();
  EXPECT_EQ(rig.takeJournal(),
            (QStringList{"baud 115200", "xmpack 256", "get C:\\CONFIG\\CONFIG.BIN", "", "byebye",
                         // Reopened after the flashing.
                         "baud 115200", "drive C:", "cd C:\\CALIB", "dir", "cd C:\\CALIB", "dir", "xmpack 256",
                         "get C:\\CALIB\\TCALIB.BIN", "",
                         "format *", "dbstatus", "dbstatus", "dbstatus", "check",
                         // C:\ before the put and after it: what a put whose path changed made.
                         "drive C:", "cd C:\\", "dir", "cd C:\\", "dir", "xmpack 1024",
                         QStringLiteral("put C:\\CALIB\\TCALIB.BIN 512 %1").arg(calibTimeBefore), "",
                         // Read back whole.
                         "drive C:", "cd C:\\CALIB", "dir", "cd C:\\CALIB", "dir", "xmpack 256",
                         "get C:\\CALIB\\TCALIB.BIN", "", "drive C:", "cd C:\\", "dir", "cd C:\\", "dir",
                         "drive B:", "xmpack 1024",
                         QStringLiteral("put A:\\filesys.tar 10240 %1").arg(tarTime), "", "untar A:\\filesys.tar",
                         "drive A:", "untar A:\\filesys.tar", "del A:\\filesys.tar",
                         // What the device holds now, on both drives, each folder read twice alike,
                         // each drive taken first, A:, where the unpacking left the device, last.
                         "drive B:", "cd B:\\", "dir", "cd B:\\", "dir", "cd B:\\DATA", "dir", "cd B:\\DATA", "dir",
                         "drive A:", "cd A:\\", "dir", "cd A:\\", "dir", "cd A:\\DATA", "dir", "cd A:\\DATA", "dir", "byebye"}));
  calibrationIntact();
  // The package's file system on both drives, with the package's times.
  for (const PkgFile& f : p.fs) {
    for (const char* drive : {"B:\\", "A:\\"}) {
      const std::string path = drive + QString(f.path).replace(QLatin1Char('/'), QLatin1Char('\\')).toStdString();
      const auto data = rig.console().readFile(path);
      ASSERT_TRUE(data.has_value()) << path;
      EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(data->data()), static_cast<int>(data->size())), f.data);
      EXPECT_EQ(*rig.console().fileTime(path), f.mtime);
    }
  }
  EXPECT_FALSE(rig.console().readFile("A:\\filesys.tar").has_value());

  EXPECT_EQ(rig.takeBoxes(), QStringList{"0|ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED|"});
  EXPECT_EQ(rig.waits, (QList<std::uint32_t>{9000, 500, 500}));
  EXPECT_FALSE(rig.logOpen());
  EXPECT_EQ(rig.log(), overwriteAllLog(QStringLiteral("V1.5.0-R"), 0));
}

TEST_F(UpdateRun, IncrementalSendsOnlyWhatDiffersThenFindsTheDeviceUpToDate) {
  Package p = basePackage();
  p.fs << PkgFile{QStringLiteral("DATA/F03.BIN"), "fourth", 1700000030}
       << PkgFile{QStringLiteral("DATA/F04.BIN"), "fifth", 1700000040};
  // The device: F00 and the root file the same, F01 one second off, F02
  // two seconds off, F03 of another size, F04 missing.
  auto put = [&](const PkgFile& f, qint64 shift, const QByteArray& data) {
    const std::string path = "B:\\" + QString(f.path).replace(QLatin1Char('/'), QLatin1Char('\\')).toStdString();
    ASSERT_TRUE(rig.console().writeFile(path, std::vector<std::uint8_t>(data.begin(), data.end()), f.mtime + shift));
  };
  put(p.fs[0], 0, p.fs[0].data);
  put(p.fs[1], 1, p.fs[1].data);
  put(p.fs[2], 2, p.fs[2].data);
  put(p.fs[3], 0, p.fs[3].data);
  put(p.fs[4], 0, "4th");
  const QString pkg = package(p);

  rig.mainUnit(QStringLiteral("V1.5.0"), 'R');
  rig.run(pkg, false);
  ASSERT_TRUE(closedWithBye());
  EXPECT_TRUE(rig.flashes.isEmpty());
  const QStringList puts = rig.takeJournal().filter(QRegularExpression(QStringLiteral("^(put|copy|flush)")));
  EXPECT_EQ(puts, (QStringList{QStringLiteral("put B:\\DATA\\F02.BIN 58 1700000020"), "copy B:\\DATA\\F02.BIN A: 0",
                               QStringLiteral("put B:\\DATA\\F03.BIN 6 1700000030"), "copy B:\\DATA\\F03.BIN A: 0",
                               QStringLiteral("put B:\\DATA\\F04.BIN 5 1700000040"), "copy B:\\DATA\\F04.BIN A: 0",
                               "flush A:"}));
  EXPECT_EQ(rig.takeBoxes(), QStringList{"0|ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED|"});
  EXPECT_EQ(rig.log().mid(rig.log().size() - 2), (QStringList{"End eErr = 0", "Update success - Download completed"}));
  EXPECT_TRUE(rig.waits.isEmpty());

  // Again: nothing differs.
  rig.run(pkg, false);
  ASSERT_TRUE(closedWithBye());
  const QStringList again = rig.takeJournal();
  EXPECT_TRUE(again.filter(QStringLiteral("put ")).isEmpty());
  // The transfer switch still goes on, and the flush is still sent.
  EXPECT_TRUE(again.contains(QStringLiteral("xmpack 1024")));
  EXPECT_TRUE(again.contains(QStringLiteral("flush A:")));
  EXPECT_EQ(rig.takeBoxes(), QStringList{"0|ST_UPDATE_SUCCESS - ST_DEVICE_IS_ALREADY_UP_TO_DATE|"});
  EXPECT_EQ(rig.log().mid(rig.log().size() - 2),
            (QStringList{"End eErr = 0", "Update success - Device is already up to date"}));
  EXPECT_FALSE(rig.logOpen());
  calibrationIntact();
}

TEST_F(UpdateRun, VersionDecisions) {
  struct Case {
    const char* what;
    const char* deviceMain;
    const char* packageMain;
    const char* devicePanel;
    const char* packagePanel;
    char letter;
    std::uint32_t state;  // 2: remote panel
    bool overwrite;
    bool answer;
    std::vector<int> flashed;
    int questions;
    bool versionAsked;
  } cases[] = {
      {"all equal", "V1.5.0", "V1.5.0", "V1.2.0", "V1.2.0", 'R', 4, false, true, {}, 0, true},
      {"numerically equal", "V1.5.0", "V1.05.0", "V1.2.0", "V1.2.0", 'R', 4, false, true, {}, 0, true},
      {"main newer by number", "V1.9.0", "V1.10.0", "V1.2.0", "V1.2.0", 'R', 4, false, true, {0}, 0, true},
      // Six characters: a device on V1.10.x reports "V1.10.".
      {"main older by number: asked, yes", "V1.10.0", "V1.9.0", "V1.2.0", "V1.2.0", 'R', 4, false, true, {0}, 1, true},
      {"main older: asked, no", "V1.10.0", "V1.9.0", "V1.2.0", "V1.2.0", 'R', 4, false, false, {}, 1, true},
      {"main unknown", "V?.?.?", "V1.5.0", "V1.2.0", "V1.2.0", 'R', 4, false, true, {0}, 0, true},
      {"panel newer by number", "V1.5.0", "V1.5.0", "V1.9.9", "V1.10.0", 'R', 4, false, true, {1}, 0, true},
      {"panel older: asked, yes", "V1.5.0", "V1.5.0", "V1.10.0", "V1.9.0", 'R', 4, false, true, {1}, 1, true},
      {"panel unknown", "V1.5.0", "V1.5.0", "V?.?.?", "V1.2.0", 'R', 4, false, true, {1}, 0, true},
      {"both newer", "V1.4.0", "V1.5.0", "V1.1.0", "V1.2.0", 'R', 4, false, true, {0, 1}, 0, true},
      {"overwrite all: both, no question", "V2.0.0", "V1.5.0", "V2.0.0", "V1.2.0", 'R', 4, true, false, {0, 1}, 0, false},
      {"lower-case type, local panel: panel never read", "V1.5.0", "V1.5.0", "V1.0.0", "V1.2.0", 'r', 4, false, true,
       {}, 0, false},
      {"lower-case type, remote panel", "V1.5.0", "V1.5.0", "V1.0.0", "V1.2.0", 'r', 2, false, true, {1}, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Package p = basePackage();
    p.mainVersion = QString::fromLatin1(c.packageMain);
    p.panelVersion = QString::fromLatin1(c.packagePanel);
    const QString pkg = package(p);
    rig.mainUnit(QString::fromLatin1(c.deviceMain), c.letter, c.state);
    rig.console().setPanelVersion(c.devicePanel);
    rig.answerQuestions(c.answer);
    rig.takeJournal();
    rig.run(pkg, c.overwrite);
    ASSERT_TRUE(closedWithBye());
    EXPECT_EQ(targets(), c.flashed);
    ASSERT_EQ(rig.questions.size(), c.questions);
    if (c.questions == 1) {
      EXPECT_EQ(rig.questions.first(), c.flashed.empty() || c.flashed[0] == 0
                                           ? QStringLiteral("ST_MAIN_UNIT_UPDATE - ST_CURRENT_MAINFRAME_FIRMWARE_IS_NEWER_DOWNLOAD_ANYWAY")
                                           : QStringLiteral("ST_PANEL_UPDATE - ST_CURRENT_PANEL_FIRMWARE_IS_NEWER_DOWNLOAD_ANYWAY"));
    }
    EXPECT_EQ(rig.takeJournal().contains(QStringLiteral("version")), c.versionAsked);
    EXPECT_FALSE(rig.logOpen());
    rig.takeBoxes();
  }
}

TEST_F(UpdateRun, PackageVariants) {
  Package hw1 = basePackage(), hw2 = basePackage();
  hw1.fs << PkgFile{QStringLiteral("HW1.TXT"), "one", 1700000000};
  hw2.fs << PkgFile{QStringLiteral("HW2.TXT"), "two", 1700000000};
  hw1.cri = false;  // the first variant carries the ".s19" images
  hw2.s19 = false;
  const QString work = rig.work(QStringLiteral("w"));
  const QString container = buildContainer(work, QStringLiteral("upd"), hw1, hw2);
  ASSERT_FALSE(container.isEmpty());
  const QString folder = rig.page->updFolderGet();
  struct Case {
    const char* what;
    char letter;
    QString s19, cri, panel;  // folders the update takes each from
    const char* deviceFile;   // the variant's file the device gets
  } cases[] = {
      {"upper-case type: first variant only", 'R', folder + "/package_s1", folder + "/package_s1",
       folder + "/package_s1", "B:\\HW1.TXT"},
      {"lower-case type: second variant only", 'r', folder + "/package_s1", folder + "/package_s1",
       folder + "/package_s1", "B:\\HW2.TXT"},
      // Both unpacked; a main unit of architecture 2 then takes its panel
      // and archive from the first.
      {"unknown type: both", '?', folder + "/package_s1", folder + "/package_s2", folder + "/package_s1",
       "B:\\HW1.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(folder + QStringLiteral("/package_s2")).removeRecursively();
    rig.console().removeFile("B:\\HW1.TXT");
    rig.console().removeFile("B:\\HW2.TXT");
    // Remote panel: the lower-case type compares its panel too.
    rig.mainUnit(QStringLiteral("V1.4.0"), c.letter, 2);
    rig.run(container, true);
    ASSERT_TRUE(closedWithBye());
    ASSERT_EQ(targets(), (std::vector<int>{0, 1}));
    EXPECT_EQ(rig.flashes[0].files[0], c.s19 + QStringLiteral("/fwmainc/r7kte_c.s19"));
    EXPECT_EQ(rig.flashes[0].files[2], c.cri + QStringLiteral("/fwmainc/t4kvr_m7_c.bin.cri"));
    EXPECT_EQ(rig.flashes[1].files[0], c.panel + QStringLiteral("/fwpanel/r7ktp.s19"));
    EXPECT_EQ(QFileInfo::exists(folder + QStringLiteral("/package_s2")), c.letter == '?');
    EXPECT_TRUE(rig.console().readFile(c.deviceFile).has_value());
    EXPECT_EQ(rig.takeBoxes(), QStringList{"0|ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED|"});
  }

  // A plain package is used as it is, even with variant archives in it.
  Package plain = basePackage();
  const QString tree = work + QStringLiteral("/plain.tar.tree");
  const QString pkg = buildPackage(work, QStringLiteral("plain.tar"), plain);
  ASSERT_TRUE(QFile::copy(work + QStringLiteral("/upd_hw1.tar"), tree + QStringLiteral("/plain_hw1.tar")));
  ASSERT_TRUE(tarFolder(tree, pkg));
  QDir(folder + QStringLiteral("/package_s1")).removeRecursively();
  rig.mainUnit(QStringLiteral("V1.4.0"), 'R');
  rig.run(pkg, true);
  ASSERT_TRUE(closedWithBye());
  EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/package_s1")));
  ASSERT_FALSE(rig.flashes.isEmpty());
  EXPECT_EQ(rig.flashes[0].files[0], folder + QStringLiteral("/package_s0/fwmainc/r7kte_c.s19"));
}

// A container copied to another name no longer finds its variants (they are
// named after the name it was made with): the box names the file it looked
// for and the rule, with the code of a file that does not open.
TEST_F(UpdateRun, ARenamedContainerNamesTheVariantItLookedFor) {
  Package hw1 = basePackage(), hw2 = basePackage();
  hw1.cri = false;
  hw2.s19 = false;
  const QString work = rig.work(QStringLiteral("w"));
  const QString built = buildContainer(work, QStringLiteral("pkgc"), hw1, hw2);
  ASSERT_FALSE(built.isEmpty());
  const QString copy = work + QStringLiteral("/pkgc - Copy.tar");
  ASSERT_TRUE(QFile::copy(built, copy));
  const struct {
    char letter;
    const char* variant;  // the one looked for first
  } cases[] = {{'R', "pkgc - Copy_hw1.tar"}, {'r', "pkgc - Copy_hw2.tar"}, {'?', "pkgc - Copy_hw1.tar"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.letter);
    rig.mainUnit(QStringLiteral("V1.4.0"), c.letter);
    rig.run(copy, true);
    ASSERT_TRUE(closedWithBye());
    EXPECT_TRUE(rig.flashes.isEmpty());
    EXPECT_EQ(rig.takeBoxes(), QStringList{QStringLiteral("4|ST_UNPACK_ERROR - ST_FAILED_TO_OPEN_FILE: \"%1\" - "
                                                          "ST_VARIANT_PACKAGE_KEEPS_ITS_NAME|42")
                                               .arg(QLatin1String(c.variant))});
    EXPECT_FALSE(rig.takeJournal().contains(QStringLiteral("format *")));
  }
  calibrationIntact();
}

TEST_F(UpdateRun, PackagesThatDoNotUnpackEndWithTheUnpackError) {
  const QString good = package(basePackage());
  // One byte of the first header changed: its checksum no longer fits.
  const QString corrupt = rig.work(QStringLiteral("corrupt.tar"));
  {
    QFile in(good);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray bytes = in.readAll();
    bytes[10] = static_cast<char>(bytes[10] ^ 0x20);
    ASSERT_TRUE(writeFile(corrupt, bytes));
  }
  struct Case {
    const char* what;
    QString package;
    int untarResult;  // stands in for the extractor; -1: the real one
    QString box;
    int code;
  } cases[] = {
      {"bad header checksum", corrupt, -1, QStringLiteral("ST_UNPACK_ERROR - ST_CORRUPTED_FILE"), 47},
      {"no package file", rig.work(QStringLiteral("missing.tar")), -1, QStringLiteral("ST_UNPACK_ERROR - ST_FAILED_TO_OPEN_FILE"),
       42},
      {"a file that cannot be written", good, 3, QStringLiteral("ST_UNPACK_ERROR - ST_FAILED_TO_WRITE_FILE"), 43},
      {"a file time that cannot be set", good, 4, QStringLiteral("ST_UNPACK_ERROR - ST_COULD_NOT_SET_FILE_TIME"), 23},
      {"any other failure", good, 5, QStringLiteral("ST_UNPACK_ERROR - "), 61},
  };
  const auto realUntar = rig.page->ops().untar;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rig.page->ops().untar = c.untarResult < 0 ? realUntar
                                              : std::function<int(const QString&, const QString&)>(
                                                    [r = c.untarResult](const QString&, const QString&) { return r; });
    rig.mainUnit(QStringLiteral("V1.4.0"), 'R');
    rig.run(c.package, true);
    ASSERT_TRUE(closedWithBye());
    EXPECT_TRUE(rig.flashes.isEmpty());
    EXPECT_EQ(rig.takeBoxes(), QStringList{QStringLiteral("4|%1|%2").arg(c.box).arg(c.code)});
    EXPECT_FALSE(rig.takeJournal().contains(QStringLiteral("format *")));
    EXPECT_FALSE(rig.logOpen());
    EXPECT_TRUE(rig.log().last().startsWith(QStringLiteral("Done iResUntarPckg = ")));
  }
  rig.page->ops().untar = realUntar;
  calibrationIntact();
}

TEST_F(UpdateRun, PackageForOtherHardwareIsRefused) {
  Package p = basePackage();
  p.cri = false;  // a lower-case main frame needs the ".bin.cri" images
  rig.mainUnit(QStringLiteral("V1.4.0"), 'c');
  rig.run(package(p), true);
  ASSERT_TRUE(closedWithBye());
  EXPECT_TRUE(rig.flashes.isEmpty());
  EXPECT_EQ(rig.takeBoxes(), QStringList{"4|ST_UPDATE_ERROR - ST_WRONG_PACKAGE_FILE_FOR_CONNECTED_HARDWARE|"});
  const QStringList log = rig.log();
  EXPECT_EQ(log.mid(log.size() - 3), (QStringList{"WRONG_PACKAGE_FILE_FOR_CONNECTED_HARDWARE 3",
                                                  "UPDATE_ERROR 2 - ST_WRONG_PACKAGE_FILE_FOR_CONNECTED_HARDWARE",
                                                  "ABORT 2"}));
  // This early end leaves the log open for the next run.
  EXPECT_TRUE(rig.logOpen());
  calibrationIntact();
}

TEST_F(UpdateRun, MissingFirmwareImageEndsWithAMessageAndAClosedLog) {
  struct Case {
    const char* what;
    bool s19, panel;
    const char* deviceMain;
    const char* devicePanel;
    std::vector<int> flashed;
  } cases[] = {
      {"second main-unit image", false, true, "V1.4.0", "V1.2.0", {}},
      {"panel image", true, false, "V1.5.0", "V1.1.0", {}},
      {"panel image after the main unit", true, false, "V1.4.0", "V1.1.0", {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Package p = basePackage();
    p.panelImage = c.panel;
    if (!c.s19) p.s19 = false;
    const QString pkg = package(p);
    if (!c.s19) QFile::remove(pkg + QStringLiteral(".tree/fwmainr/r7kte_r.s19"));
    if (!c.s19) {
      // Only the second image is missing: the hardware check passes.
      writeFile(pkg + QStringLiteral(".tree/fwmainc/r7kte_c.s19"), imageBytes(QStringLiteral("r7kte_c")));
      ASSERT_TRUE(tarFolder(pkg + QStringLiteral(".tree"), pkg));
    }
    rig.mainUnit(QString::fromLatin1(c.deviceMain), 'R');
    rig.console().setPanelVersion(c.devicePanel);
    rig.run(pkg, false);
    ASSERT_TRUE(closedWithBye());
    EXPECT_EQ(targets(), c.flashed);
    EXPECT_EQ(rig.takeBoxes(), QStringList{"4|ST_UPDATE_ERROR - ST_FIRMWARE_FILE_MISSING|42"});
    EXPECT_FALSE(rig.logOpen());
    EXPECT_TRUE(rig.log().last().startsWith(QStringLiteral("FIRMWARE FILE MISSING ")));
  }
}

// The main unit's version as the device reports it goes into the log as
// every text of the device does: a character no name holds as \xNN.
TEST_F(UpdateRun, TheVersionTheDeviceReportsIsLoggedAsItsOtherTextsAre) {
  rig.mainUnit(QString::fromLatin1("V1.\x01\xBA" "0"), 'R');
  rig.run(package(basePackage()), false);
  ASSERT_TRUE(closedWithBye());
  rig.takeBoxes();
  const QStringList l = rig.log();
  EXPECT_TRUE(l.contains(QStringLiteral("sMainFrameVer = V1.\\x01\\xBA0-R"))) << l.join('\n').toStdString();
}

// Declining an older panel firmware leaves the file system as it is; the
// box says that the firmware was updated only where this run flashed the
// main unit.
TEST_F(UpdateRun, DecliningAnOlderPanelLeavesTheFileSystemAndSaysSo) {
  const struct {
    const char* what;
    const char* packageMain;
    std::vector<int> flashed;
    const char* box;
  } cases[] = {
      {"nothing flashed", "V1.5.0", {}, "2|ST_PANEL_UPDATE - ST_NOTHING_WAS_UPDATED|"},
      {"the main unit flashed", "V1.6.0", {0}, "2|ST_PANEL_UPDATE - ST_FILESYSTEM_NOT_UPDATED|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    rig.flashes.clear();
    rig.mainUnit(QStringLiteral("V1.5.0"), 'R');
    rig.console().setPanelVersion("V1.3.0");
    rig.answerQuestions(false);
    Package p = basePackage();
    p.mainVersion = QString::fromLatin1(c.packageMain);
    rig.run(package(p), false);
    ASSERT_TRUE(closedWithBye());
    EXPECT_EQ(targets(), c.flashed);
    EXPECT_FALSE(rig.takeJournal().contains(QStringLiteral("drive B:")));
    EXPECT_EQ(rig.takeBoxes(), (QStringList{"1|ST_PANEL_UPDATE - ST_CURRENT_PANEL_FIRMWARE_IS_NEWER_DOWNLOAD_ANYWAY|",
                                            QLatin1String(c.box)}));
    EXPECT_FALSE(rig.logOpen());
  }
}

TEST_F(UpdateRun, WithoutConsole) {
  // A copy kept for a device without serial number, which may be this
  // device's: a run that cannot look at the calibration names it.
  const QString kept = rig.page->updFolderGet() + QStringLiteral("/tcalibcopy/unidentified_20240101_000000000");
  const QString unseen = QStringLiteral("\nST_CALIBRATION_ON_DEVICE_NOT_READ\nST_CALIBRATION_COPIES_MAY_BE_ITS_OWN ") + kept;
  const QString ownFolder =
      rig.page->updFolderGet() + QStringLiteral("/tcalibcopy/dev_") + QString::fromLatin1(QByteArray("S0001").toHex());
  struct Case {
    const char* what;
    QList<int> opens;  // results of the console openings, in order
    bool overwrite;
    const char* packageMain;
    bool answer;
    std::vector<int> flashed;
    QList<std::uint32_t> waits;
    QString box;
    bool logOpen;
    bool copyKept = false;
    bool ownCopy = false;  // the device has a serial number and a copy kept for it
  } cases[] = {
      {"reached without console twice", {0, 0}, false, "V1.5.0", true, {}, {3000, 3000},
       QStringLiteral("0|ST_UPDATE_SUCCESS - ST_DEVICE_IS_ALREADY_UP_TO_DATE|"), false},
      {"main unit flashed", {0, 0}, false, "V1.6.0", true, {0}, {3000, 3000},
       QStringLiteral("0|ST_UPDATE_SUCCESS - ST_FIRMWARE_UPDATED - ST_FILESYSTEM_NOT_UPDATED|"), false},
      {"older main unit declined", {0, 0}, false, "V1.4.0", false, {}, {3000, 3000},
       QStringLiteral("0|ST_NOTHING_WAS_UPDATED|"), false},
      {"failure, overwrite all off", {-1}, false, "V1.6.0", true, {}, {},
       QStringLiteral("4|ST_UPDATE_ERROR - ST_CONNECTION_FAILED|"), true},
      // The flashed panel is expected to answer then: the console is
      // opened again (here in vain).
      {"failure, overwrite all on: goes on", {-1, -1}, true, "V1.6.0", true, {0, 1}, {9000}, QString(), true},
      {"recovery failure even with overwrite all", {-2}, true, "V1.6.0", true, {}, {},
       QStringLiteral("4|ST_UPDATE_ERROR - ST_CONNECTION_FAILED|"), true},
      {"up to date, a copy kept", {0, 0}, false, "V1.5.0", true, {}, {3000, 3000},
       QStringLiteral("2|ST_UPDATE_SUCCESS - ST_DEVICE_IS_ALREADY_UP_TO_DATE") + unseen + "|", false, true},
      {"main unit flashed, a copy kept", {0, 0}, false, "V1.6.0", true, {0}, {3000, 3000},
       QStringLiteral("2|ST_UPDATE_SUCCESS - ST_FIRMWARE_UPDATED - ST_FILESYSTEM_NOT_UPDATED") + unseen + "|", false,
       true},
      {"older main unit declined, a copy kept", {0, 0}, false, "V1.4.0", false, {}, {3000, 3000},
       QStringLiteral("2|ST_NOTHING_WAS_UPDATED") + unseen + "|", false, true},
      // The device's own copy cannot go back, nor can the device be looked
      // at: the run ends before anything is flashed, and says only that.
      {"a copy kept for this device", {0, 0}, false, "V1.6.0", true, {}, {3000, 3000},
       QStringLiteral("4|ST_UPDATE_ERROR - ST_CALIBRATION_NOT_CHECKED ") + ownFolder + "\nST_CALIBRATION_NO_CONSOLE|57",
       true, false, true},
  };
  const auto identity = rig.page->ops().identity;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(rig.page->updFolderGet() + QStringLiteral("/tcalibcopy")).removeRecursively();
    if (c.copyKept) { ASSERT_TRUE(writeFile(kept + QStringLiteral("/tcalib.bin"), "calibration of some device")); }
    rig.page->ops().identity = identity;
    if (c.ownCopy) {
      ASSERT_TRUE(writeFile(ownFolder + QStringLiteral("/tcalib.bin"), "calibration of this device"));
      rig.page->ops().identity = [](r7zzDirector&) {
        r7zzDeviceIdentity id;
        id.read = true;
        id.serial = QStringLiteral("S0001");
        return id;
      };
    }
    QList<int> opens = c.opens;
    int calls = 0;
    rig.page->ops().connect = [&](r7zzDirector&, QString* version, bool, bool, bool, int* state) {
      ++calls;
      if (version != nullptr) *version = QStringLiteral("V1.5.0-R");
      if (state != nullptr) *state = 0;
      return opens.isEmpty() ? 0 : opens.takeFirst();
    };
    Package p = basePackage();
    p.mainVersion = QString::fromLatin1(c.packageMain);
    rig.answerQuestions(c.answer);
    rig.run(package(p), c.overwrite);
    EXPECT_EQ(calls, c.opens.size());
    EXPECT_EQ(targets(), c.flashed);
    EXPECT_EQ(rig.waits, c.waits);
    EXPECT_EQ(rig.takeBoxes().filter(QRegularExpression(QStringLiteral("^[024]\\|"))),
              c.box.isEmpty() ? QStringList() : QStringList{c.box});
    EXPECT_EQ(rig.logOpen(), c.logOpen);
    rig.page->updLogClose();
    // The copy stays for the next update.
    if (c.ownCopy) { EXPECT_TRUE(QFile::exists(ownFolder + QStringLiteral("/tcalib.bin"))); }
  }
  rig.page->ops().identity = identity;
  EXPECT_TRUE(rig.takeJournal().isEmpty());
}

TEST_F(UpdateRun, LanguagePackage) {
  struct Case {
    const char* what;
    bool console;
    const char* devicePanel;
    QString box;
  } cases[] = {
      {"no panel", false, "V1.2.0", QStringLiteral("4|ST_UPDATE_ERROR - ST_PANEL_IS_NOT_PRESENT|")},
      {"panel version unknown", true, "V?.?.?",
       QStringLiteral("4|ST_UPDATE_ERROR - ST_COULD_NOT_GET_THE_CURRENT_PANEL_FIRMWARE_VERSION|")},
      {"other panel version", true, "V1.3.0",
       QStringLiteral("4|ST_UPDATE_ERROR - ST_THE_LANGUAGE_PACKAGE_IS_NOT_COMPATIBLE_WITH_CURRENT_PANEL_FIRMWARE|")},
      {"fits", true, "V1.2.7", QStringLiteral("0|ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED|")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Package p = basePackage();
    p.langVer = QStringLiteral("V1.2");
    p.mainVersion = QStringLiteral("V9.9.9");  // never flashed by a language package
    rig.console().setPanelVersion(c.devicePanel);
    // Without console: the device reports no state and an upper-case type.
    rig.mainUnit(QStringLiteral("V1.5.0"), 'R', c.console ? 4 : 0);
    rig.run(package(p), true);
    EXPECT_TRUE(rig.flashes.isEmpty());
    EXPECT_FALSE(rig.page->bOvwAll);
    EXPECT_EQ(rig.takeBoxes(), QStringList{c.box});
    const QStringList journal = rig.takeJournal();
    // Never formatted: overwrite all was switched off.
    EXPECT_FALSE(journal.contains(QStringLiteral("format *")));
    rig.page->updLogClose();
  }
}

TEST_F(UpdateRun, ConfiguredLanguageAndLinkSetTheWaitsAfterFlashing) {
  struct Case {
    const char* language;
    int connTimeOut;
    std::uint32_t wait;
  } cases[] = {
      {"CHS", 0, 34714}, {"JAP", 1, 39714}, {"RUS", 0, 34714}, {"chs", 0, 9000}, {"ENG", 1, 14000}, {"CH", 0, 9000},
  };
  Package p = basePackage();
  p.mainVersion = QStringLiteral("V1.6.0");
  const QString pkg = package(p);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    std::vector<std::uint8_t> config(64, 0);
    const std::string head = std::string("T4KVRCFG") + c.language;
    std::copy(head.begin(), head.end(), config.begin());
    ASSERT_TRUE(rig.console().writeFile(devsim::Vfs::kConfigPath, config, 1600000000));
    rig.s.setSetting(QStringLiteral("link/connTimeOut"), c.connTimeOut);
    rig.mainUnit(QStringLiteral("V1.5.0"), 'R');
    rig.run(pkg, false);
    ASSERT_TRUE(closedWithBye());
    EXPECT_EQ(rig.waits, QList<std::uint32_t>{c.wait});
    EXPECT_TRUE(rig.log().contains(QStringLiteral("WaitAfterSWResetForFilesystemDownload_ms = %1 (1)").arg(c.wait))) << rig.log().join("\n").toStdString();
    // The copy of the configuration stays.
    EXPECT_TRUE(QFileInfo::exists(rig.page->updFolderGet() + QStringLiteral("/configcopy/config.bin")));
    rig.takeBoxes();
  }
}

TEST_F(UpdateRun, ArchitectureReportedByTheMainUnitChoosesPanelAndArchive) {
  Package hw1 = basePackage(), hw2 = basePackage();
  hw1.fs << PkgFile{QStringLiteral("HW1.TXT"), "one", 1700000000};
  hw2.fs << PkgFile{QStringLiteral("HW2.TXT"), "two", 1700000000};
  const QString container = buildContainer(rig.work(QStringLiteral("w")), QStringLiteral("upd"), hw1, hw2);
  const QString folder = rig.page->updFolderGet();
  struct Case {
    int arch;
    std::uint32_t state;
    std::vector<int> flashed;
    QString panelFolder;  // empty: no panel flashing
    QList<std::uint32_t> waits;
    const char* deviceFile;
  } cases[] = {
      {2, 4, {0, 1}, folder + "/package_s1", {9000}, "B:\\HW1.TXT"},
      // The main unit carries the panel: flashed with it.
      {3, 4, {0}, QString(), {9000}, "B:\\HW2.TXT"},
      {4, 4, {0}, QString(), {9000}, "B:\\HW2.TXT"},
      // A remote panel on architecture 4 waits for the new main unit first.
      {4, 2, {0, 1}, folder + "/package_s2", {5000, 9000}, "B:\\HW2.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arch * 10 + static_cast<int>(c.state));
    rig.console().removeFile("B:\\HW1.TXT");
    rig.console().removeFile("B:\\HW2.TXT");
    rig.loaderArch = c.arch;
    rig.mainUnit(QStringLiteral("V1.4.0"), '?', c.state);
    rig.run(container, true);
    ASSERT_TRUE(closedWithBye());
    EXPECT_EQ(targets(), c.flashed);
    if (!c.panelFolder.isEmpty() && rig.flashes.size() == 2) {
      EXPECT_EQ(rig.flashes[1].files[0], c.panelFolder + QStringLiteral("/fwpanel/r7ktp.s19"));
    }
    EXPECT_EQ(rig.waits.mid(0, c.waits.size()), c.waits);
    EXPECT_TRUE(rig.console().readFile(c.deviceFile).has_value()) << rig.log().join("\n").toStdString() << rig.takeBoxes().join("\n").toStdString();
    rig.takeBoxes();
  }
}

TEST(UpdateRunEthernet, TheBootLoaderGetsItsTimeBeforeEachFlashing) {
  UpdateRig rig;
  ASSERT_TRUE(rig.start(mainttest::Medium::Tcp));
  rig.s.setSetting(QStringLiteral("link/connTimeOut"), 1);
  rig.mainUnit(QStringLiteral("V1.4.0"), 'R', 4);
  rig.console().setPanelVersion("V1.1.0");
  Package p = basePackage();
  rig.run(buildPackage(rig.work(QStringLiteral("w")), QStringLiteral("pkg.tar"), p), false);
  EXPECT_EQ(targets(rig), (std::vector<int>{0, 1}));
  // Before the main unit, before the panel, then for the file system.
  EXPECT_EQ(rig.waits, (QList<std::uint32_t>{14000, 14000, 14000}));
  EXPECT_EQ(rig.takeBoxes(), QStringList{"0|ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED|"});
  EXPECT_EQ(rig.s.server.steps().filter(QStringLiteral("recover")).size(), 2);
}

TEST_F(UpdateRun, FailuresOfTheFlashing) {
  struct Case {
    const char* what;
    int mainResult, panelResult;
    int arch;
    std::vector<int> flashed;
    bool downloaded;
  } cases[] = {
      // The flashing dialog reports its own failure; the run ends quietly.
      {"main unit fails", 3, 0, 2, {0}, false},
      // Abort in the flashing dialog: no error, and the run ends there.
      {"main unit aborted", 9, 0, 2, {0}, false},
      {"panel fails", 0, 5, 2, {0, 1}, false},
      // A device without a panel of its own on architecture 4.
      {"panel fails on architecture 4", 0, 4, 4, {0, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rig.flashResult[0] = c.mainResult;
    rig.flashResult[1] = c.panelResult;
    rig.loaderArch = c.arch;
    rig.mainUnit(QStringLiteral("V1.4.0"), 'R', 2);
    rig.run(package(basePackage()), true);
    EXPECT_EQ(targets(), c.flashed);
    const QStringList journal = rig.takeJournal();
    EXPECT_EQ(journal.contains(QStringLiteral("format *")), c.downloaded);
    EXPECT_TRUE(journal.filter(QStringLiteral("put ")).isEmpty());
    // A run that ends on the flashing's result adds no box of its own (a
    // forgiven panel goes on to the run's usual end).
    const QStringList boxes = rig.takeBoxes();
    if (c.arch != 4) { EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char(' ')).toStdString(); }
    EXPECT_FALSE(rig.logOpen());
    EXPECT_FALSE(rig.log().filter(QRegularExpression(QStringLiteral("^Done .*eLoaderErr = %1,").arg(c.arch == 4 ? 0 : c.mainResult + c.panelResult))).isEmpty());
  }
  rig.flashResult[0] = rig.flashResult[1] = 0;
  calibrationIntact();
}

TEST_F(UpdateRun, PutFailingOnFileKStopsTheDownload) {
  Package p = basePackage();
  p.fs = numberedFiles(5);
  rig.mainUnit(QStringLiteral("V1.5.0"), 'R');
  rig.console().injectFault(consoleFault(devsim::ConsoleFaultKind::Result, 5, "put", 2));
  rig.run(package(p), false);
  ASSERT_TRUE(closedWithBye());
  const QStringList sent = rig.takeJournal().filter(QRegularExpression(QStringLiteral("^(put|copy|flush)")));
  EXPECT_EQ(sent.size(), 5);  // two files sent, the third refused
  EXPECT_TRUE(sent.last().startsWith(QStringLiteral("put B:\\DATA\\F02.BIN")));
  // The console's own box, the file's, then the run's last box: the update
  // failed, at that file.
  EXPECT_EQ(rig.takeBoxes(), (QStringList{"4|ST_COMMUNICATION_ERROR|5", "4|ST_ERROR_WHILE_DOWNLOADING_FILE F02.BIN|5",
                                          "4|ST_UPDATE_ERROR - ST_DOWNLOAD_STOPPED_FILE_NOT_SENT B:\\DATA\\F02.BIN\n"
                                          "ST_DOWNLOAD_STOPPED_RUN_AGAIN|5"}));
  const QStringList log = rig.log();
  EXPECT_TRUE(log.contains(QStringLiteral("End eErr = 5")));
  EXPECT_EQ(log.last(), QStringLiteral("Download stopped - file not sent: B:\\DATA\\F02.BIN eErr = 5"));
  EXPECT_FALSE(rig.logOpen());
}

// The files of one send (the differing files, the additional files, the
// archive) go under one progress dialog, shown from the first file's start
// to the last file's end, painted while the device still gets ready, and
// closed when the send is over, also when it fails.
TEST_F(UpdateRun, EachSendShowsOneProgressDialogFromItsFirstFileToItsLast) {
  Package withAdd = basePackage();
  withAdd.add << PkgFile{QStringLiteral("EXTRA/A1.BIN"), "first additional", 1700000900}
              << PkgFile{QStringLiteral("EXTRA/A2.BIN"), QByteArray(3000, 'x'), 1700000901}
              << PkgFile{QStringLiteral("A3.TXT"), "third", 1700000902};
  Package more;
  more.fs = numberedFiles(5, QStringLiteral("MORE"));
  const struct {
    const char* what;
    Package package;
    bool overwriteAll;
    int failingPut;  // the put the device refuses (counted from 0), -1 none
    int runs;
  } cases[] = {
      {"the differing files", basePackage(), false, -1, 1},
      {"the additional files, then the archive", withAdd, true, -1, 2},
      {"a file refused", more, false, 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    rig.console().clearFaults();
    if (c.failingPut >= 0) rig.console().injectFault(consoleFault(devsim::ConsoleFaultKind::Result, 5, "put", c.failingPut));
    progresstest::ProgressWatch watch(rig.director().progressDialog);
    progresstest::ProgressWatch unpacking(rig.page->progressDialog());
    rig.run(package(c.package), c.overwriteAll);
    ASSERT_TRUE(closedWithBye());
    EXPECT_FALSE(rig.director().progressDialog->isVisible());
    const QList<progresstest::ProgressRun> runs = watch.runs();
    EXPECT_EQ(runs.size(), c.runs) << watch.describe();
    EXPECT_EQ(watch.runsLabelled(QStringLiteral("ST_DOWNLOADING")).size(), runs.size()) << watch.describe();
    for (const progresstest::ProgressRun& r : runs) {
      EXPECT_TRUE(r.hidden);
      EXPECT_TRUE(r.paintedValues.contains(0)) << watch.describe();
    }
    EXPECT_TRUE(watch.unseenValues().isEmpty()) << watch.describe();
    // The send is over before the device unpacks: the archive's dialog
    // has gone when the unpacking's comes.
    for (const progresstest::ProgressRun& u : unpacking.runs())
      for (const progresstest::ProgressRun& r : runs)
        EXPECT_TRUE(r.hiddenAt < u.shownAt || r.shownAt > u.hiddenAt) << watch.describe() << unpacking.describe();
    EXPECT_EQ(unpacking.runs().size(), c.overwriteAll ? 1 : 0) << unpacking.describe();
    rig.takeJournal();
    rig.takeBoxes();
  }
}

// The operator presses Abort while a send runs: the transfer stops, the box
// names the file with code 49, the run's last box says that the update
// failed at that file (no success box follows), nothing more goes to the
// device, and the device keeps its calibration: with Overwrite All it was
// put back right after the format, before the archive went.
TEST_F(UpdateRun, AbortInTheDownloadEndsItWithCode49AndKeepsTheCalibration) {
  const QString stopped = QStringLiteral("4|ST_UPDATE_ERROR - ST_DOWNLOAD_STOPPED_FILE_NOT_SENT ");
  const struct {
    const char* what;
    bool overwriteAll;
    const char* box;   // without the file's name when null
    const char* lastBox;  // what the run's last box names, a regular expression
  } cases[] = {
      {"the differing files", false, nullptr, "B:\\\\DATA\\\\F0\\d\\.BIN"},
      {"the archive", true, "4|ST_ERROR_WHILE_DOWNLOADING_FILE filesys.tar|49", "A:\\\\filesys\\.tar"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    rig.mainUnit(QStringLiteral("V1.5.0"), 'R');
    QProgressDialog* dialog = rig.director().progressDialog;
    QTimer user;
    int aborts = 0;
    QObject::connect(&user, &QTimer::timeout, [&] {
      if (!dialog->isVisible() || dialog->wasCanceled()) return;
      ++aborts;
      dialog->cancel();
    });
    user.start(1);
    rig.run(package(basePackage()), c.overwriteAll);
    user.stop();
    ASSERT_TRUE(closedWithBye());
    EXPECT_EQ(aborts, 1);
    const QStringList boxes = rig.takeBoxes();
    ASSERT_EQ(boxes.size(), 2) << boxes.join(QLatin1Char(' ')).toStdString();
    // An overwrite-all run flashed the firmware first: its box says so.
    const QString firmware = c.overwriteAll ? QStringLiteral("\nST_FIRMWARE_UPDATED_BEFORE_STOP") : QString();
    const QRegularExpression last(QLatin1Char('^') + QRegularExpression::escape(stopped) + QLatin1String(c.lastBox) +
                                  firmware + QStringLiteral("\nST_DOWNLOAD_STOPPED_RUN_AGAIN\\|49$"));
    EXPECT_TRUE(last.match(boxes.last()).hasMatch()) << boxes.last().toStdString();
    if (c.box != nullptr) {
      EXPECT_EQ(boxes.first(), QLatin1String(c.box));
    } else {
      EXPECT_TRUE(boxes.first().startsWith(QStringLiteral("4|ST_ERROR_WHILE_DOWNLOADING_FILE ")));
      EXPECT_TRUE(boxes.first().endsWith(QStringLiteral("|49"))) << boxes.first().toStdString();
    }
    const QStringList journal = rig.takeJournal();
    EXPECT_EQ(journal.filter(QRegularExpression(QStringLiteral("^put B:|^put A:\\\\filesys"))).size(), 1)
        << journal.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(journal.filter(QRegularExpression(QStringLiteral("^(copy|flush|untar)"))).isEmpty())
        << journal.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(journal.contains(QStringLiteral("format *")), c.overwriteAll);
    EXPECT_TRUE(rig.log().last().endsWith(QStringLiteral("eErr = 49"))) << rig.log().last().toStdString();
    EXPECT_FALSE(dialog->isVisible());
    calibrationIntact();
  }
}

// A fetch of the calibration that fails is tried again; one that keeps
// failing stops the run before the format.
TEST_F(UpdateRun, CalibrationThatCannotBeFetchedIsNeverFormattedAway) {
  // The configuration copy is the first "get", the calibration the second.
  struct Case {
    const char* what;
    devsim::ConsoleFault fault;
    int count;  // of the calibration's gets
    bool saved;
  } cases[] = {
      {"refused once", consoleFault(devsim::ConsoleFaultKind::Result, 2, "get", 1), 1, true},
      {"refused every time", consoleFault(devsim::ConsoleFaultKind::Result, 2, "get", 1), devsim::kFaultAlways, false},
      {"cancelled in the middle every time", [] {
         devsim::ConsoleFault f = consoleFault(devsim::ConsoleFaultKind::Xmodem, 2, "get", 1);
         f.xmodem.kind = devsim::XmodemFaultKind::Cancel;
         return f;
       }(), devsim::kFaultAlways, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString copy = rig.page->updFolderGet() + QStringLiteral("/tcalibcopy/tcalib.bin");
    ASSERT_TRUE(writeFile(copy, "copy of an earlier run"));
    rig.console().injectFault(c.fault, c.count);
    rig.mainUnit(QStringLiteral("V1.5.0"), 'R');
    rig.run(package(basePackage()), true);
    ASSERT_TRUE(closedWithBye());
    rig.console().clearFaults();
    const QStringList journal = rig.takeJournal();
    EXPECT_EQ(journal.contains(QStringLiteral("format *")), c.saved);
    const QStringList boxes = rig.takeBoxes();
    ASSERT_EQ(boxes.size(), 1);
    if (c.saved) {
      EXPECT_EQ(boxes[0], QStringLiteral("0|ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED|"));
      EXPECT_EQ(journal.filter(QStringLiteral("get C:\\CALIB")).size(), 3);  // refused, fetched, read back
    } else {
      EXPECT_TRUE(boxes[0].startsWith(
          QStringLiteral("4|ST_UPDATE_ERROR - ST_CALIBRATION_NOT_SAVED\nST_FIRMWARE_UPDATED_BEFORE_STOP\n"
                         "ST_CALIBRATION_NOT_FETCHED|")))
          << boxes[0].toStdString();
      EXPECT_EQ(journal.filter(QStringLiteral("get C:\\CALIB")).size(), r7zzfw::kUpdCalibFetchAttempts);
      EXPECT_TRUE(rig.log().contains(QStringLiteral("Calibration not saved - format skipped")));
      QFile f(copy);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      EXPECT_EQ(f.readAll(), QByteArray("copy of an earlier run"));
    }
    EXPECT_FALSE(rig.logOpen());
    calibrationIntact();
  }
}

// A put of the calibration the device refuses goes again; of a device that
// refuses it every time the box says that no put reached it and that it
// holds none after the format.
TEST_F(UpdateRun, CalibrationThatCannotBePutBackIsReported) {
  // The calibration's puts are the first ones.
  for (const int refusals : {1, r7zzfw::kUpdCalibPutAttempts}) {
    SCOPED_TRACE(refusals);
    QDir(rig.page->updFolderGet() + QStringLiteral("/tcalibcopy")).removeRecursively();
    ASSERT_TRUE(rig.console().writeFile(kCalib, calibBefore, calibTimeBefore));
    rig.console().injectFault(consoleFault(devsim::ConsoleFaultKind::Result, 5, "put"), refusals);
    rig.mainUnit(QStringLiteral("V1.5.0"), 'R');
    rig.run(package(basePackage()), true);
    ASSERT_TRUE(closedWithBye());
    rig.console().clearFaults();
    const QStringList boxes = rig.takeBoxes();
    ASSERT_EQ(boxes.size(), 1);
    // The file system arrives either way.
    EXPECT_TRUE(rig.console().readFile("B:\\DATA\\F00.BIN").has_value());
    const QStringList log = rig.log();
    if (refusals == 1) {
      EXPECT_EQ(boxes[0], QStringLiteral("0|ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED|"));
      EXPECT_TRUE(log.contains(QStringLiteral("Calibration put 1 eErr = 5")));
      calibrationIntact();
      continue;
    }
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^4\\|ST_UPDATE_ERROR - ST_CALIBRATION_PUT_NONE_TAKEN (.*unidentified_[0-9_]+)\\n"
                                          "ST_CALIBRATION_NONE_AFTER_FORMAT\\nST_CALIBRATION_PUT_BACK_BY_HAND\\|5$"))
            .match(boxes[0]);
    ASSERT_TRUE(m.hasMatch()) << boxes[0].toStdString();
    // The copy stays on the PC.
    QFile copy(m.captured(1) + QStringLiteral("/tcalib.bin"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray(reinterpret_cast<const char*>(calibBefore.data()), static_cast<int>(calibBefore.size())));
    EXPECT_TRUE(log.contains(QStringLiteral("Calibration restore eErr = 5")));
    EXPECT_EQ(log.last(), QStringLiteral("Update end - calibration not restored"));
    EXPECT_FALSE(rig.console().readFile(kCalib).has_value());
  }
}

TEST_F(UpdateRun, ReconnectAfterFlashingFails) {
  rig.mainUnit(QStringLiteral("V1.4.0"), 'R');
  rig.onFlash = [this](const r7zzFwFlashRequest&) {
    // The device does not come back through the server.
    rig.s.server.connectOnResult = 14;
    return 0;
  };
  rig.run(package(basePackage()), true);
  EXPECT_EQ(targets(), (std::vector<int>{0, 1}));
  EXPECT_EQ(rig.log().last(), QStringLiteral("FileSysOpen FAIL 1"));
  EXPECT_TRUE(rig.logOpen());
  EXPECT_FALSE(rig.takeJournal().contains(QStringLiteral("format *")));
  calibrationIntact();
  rig.s.server.connectOnResult = 0;
}

TEST_F(UpdateRun, InformationMenuOpensTheUpdatePage) {
  ASSERT_TRUE(userLevelLogin(2, "70924"));
  r7zzDirector& d = rig.director();
  d.InfoUpdate();
  rig.page->modelOptionsCheckedSet(true);
  d.selInfoUpdate(d.infoUpdateMenu->model()->index(1, 1));
  EXPECT_EQ(d.currentPage(), static_cast<QWidget*>(rig.page));
  // Every visit starts with overwrite all unticked.
  EXPECT_FALSE(rig.page->bOvwAll);
  userLevelReset();
}

}  // namespace

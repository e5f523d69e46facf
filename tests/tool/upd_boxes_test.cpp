// The longest boxes the update composes, in the shipped English texts (a
// text, the line that says why, what to do, a copy's folder, a list of the
// device's files), each shown as the tool shows it over its 800x480 window:
// every line drawn, the buttons below it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QPointer>
#include <QStandardPaths>
#include <climits>
#include <optional>

#include "boxwhole.h"
#include "dbtranslator.h"
#include "devsimvfs.h"
#include "qvxmessagebox.h"
#include "r7zzdirector.h"
#include "r7zzfileutils.h"
#include "r7zzstdupdate.h"
#include "r7zzstdupdaterun.h"
#include "testenv.h"
#include "upd_rig.h"
#include "upd_script.h"
#include "widgetstyles.h"

using namespace updtest;
using Answer = ScriptConsole::Answer;

namespace {

const qint64 kT = 1700000000;

QString line(const char* name, qint64 size, qint64 mtime = kT, bool folder = false) {
  return QString::fromStdString(devsim::Vfs::listingLine(name, static_cast<std::uint64_t>(size), mtime, folder, !folder));
}

// The data folder (XDG_DATA_HOME) as given while it lives, then as it was.
class DataHome {
 public:
  explicit DataHome(const QString& folder) : was_(qgetenv("XDG_DATA_HOME")) {
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder));
  }
  ~DataHome() { qputenv("XDG_DATA_HOME", was_); }
  DataHome(const DataHome&) = delete;
  DataHome& operator=(const DataHome&) = delete;

 private:
  const QByteArray was_;
};

// A data folder below `base` that puts the update's folder as deep as the
// update can work in it: the longest path the update writes below its folder
// (a record beside a copy of a device without serial number, under its
// temporary name: "/tcalibcopy/unidentified_<time>/tcalib_notchosen_<time>_<n>.txt.new")
// stays within the system's limit on a path, each folder on the way as long
// as a name may be.
QString deepestDataHome(const QString& base) {
  const int below = 100;
  const QString appFolders = QStandardPaths::writableLocation(QStandardPaths::DataLocation)
                                 .mid(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")).size());
  const int length = PATH_MAX - 1 - below - appFolders.size();
  QString home = base;
  while (home.size() + 2 <= length)
    home += QLatin1Char('/') + QString(qMin(NAME_MAX, length - home.size() - 1), QLatin1Char('W'));
  return home;
}

class UpdateBoxes : public ::testing::Test {
 protected:
  void SetUp() override {
    translator.setDbLanguagesPath(QString::fromStdString(t4kvrtest::programDir()) + QStringLiteral("/language"));
    ASSERT_TRUE(translator.loadDBFile(QStringLiteral("t4kvrtool"), QStringLiteral("hi"), QStringLiteral("eng")));
    QCoreApplication::installTranslator(&translator);
    QApplication::setFont(WidgetStyles::defaultFont(QString()));
    window.setWindowFlags(Qt::FramelessWindowHint);  // as the tool's
    window.setGeometry(0, 0, 800, 480);
    window.show();
    // Each box the update asks for is shown over the window and looked at.
    QvxMessageBox::setResponder([this](const QvxMessageBoxRequest& r) {
      shown << r.text;
      t4kvrtest::expectShownWholeOnWindow(r, &window);
      return r.boxType == QvxMessageBox::Question ? int(QDialog::Rejected) : int(QDialog::Accepted);
    });
    const QString folder = QString::fromStdString(t4kvrtest::tempDir()) + QStringLiteral("/update_boxes");
    QDir(folder).removeRecursively();
    page.qPanelPkgDir = page.qS19PkgDir = page.qCriPkgDir = folder + QStringLiteral("/pkg");
    QDir().mkpath(page.qPanelPkgDir);
    QDir(page.updFolderGet() + QStringLiteral("/tcalibcopy")).removeRecursively();
    script.install(page);
    // A device with a serial number: its copy's folder is named after it.
    script.identity.serial = QStringLiteral("SN-0000000001");
    script.answer(QStringLiteral("dbstatus"), {Answer{0, QStringLiteral("0"), {}}});
  }
  void TearDown() override {
    QvxMessageBox::setResponder(nullptr);
    QCoreApplication::removeTranslator(&translator);
    QApplication::setFont(appFont);
  }
  // The package: its archive, and (tree) the files that differ from the
  // device's, sent one by one.
  void package(int files) {
    QFile tar(page.qPanelPkgDir + QStringLiteral("/filesys.tar"));
    ASSERT_TRUE(tar.open(QIODevice::WriteOnly));
    ASSERT_TRUE(tar.resize(10240));
    for (const PkgFile& f : numberedFiles(files))
      ASSERT_TRUE(writeFile(page.qPanelPkgDir + QStringLiteral("/filesys/") + f.path, f.data, f.mtime));
  }

  const QFont appFont = QApplication::font();
  DBTranslator translator;
  QWidget window;
  r7zzDirector director{nullptr, QStringLiteral("T4kVRTool"), QPixmap(), QStringLiteral("t4kvrtool")};
  r7zzStdUpdatePage page{nullptr, &director};
  ScriptConsole script;
  QStringList shown;
};

TEST_F(UpdateBoxes, TheLongestBoxesOfTheUpdateAreShownWhole) {
  const QString calibLine = line("TCALIB.BIN", 300);
  const QString rootWithCalib =
      QStringLiteral("C:\\  0 file(s)  0 bytes\r\n") + line("CALIB", 0, kT, true) + "\r\n" + line("CONFIG", 0, kT, true) + "\r\n";
  // A calibration the device lists a second late after every put back.
  auto putBackOtherwise = [&] {
    script.answer(QLatin1String(ScriptConsole::kCalibDir),
                  {Answer{0, ScriptConsole::calibListing({calibLine}), {}}, Answer{0, ScriptConsole::calibListing({calibLine}), {}},
                   Answer{0, ScriptConsole::calibListing({line("TCALIB.BIN", 300, kT + 1)}), {}}});
    script.answer(QStringLiteral("get C:\\CALIB"), {Answer{0, {}, QByteArray(300, 'k')}});
  };
  // Every put back refused, and the reading after the last one cut short.
  auto refusedNeverReadBack = [&] {
    const QString garbled = ScriptConsole::calibListing({}) + calibLine.left(5);
    script.answer(QLatin1String(ScriptConsole::kCalibDir),
                  {Answer{0, ScriptConsole::calibListing({calibLine}), {}}, Answer{0, ScriptConsole::calibListing({calibLine}), {}},
                   Answer{0, garbled, {}}});
    script.answer(QStringLiteral("get C:\\CALIB"), {Answer{0, {}, QByteArray(300, 'k')}});
    script.answer(QStringLiteral("put C:\\CALIB"), {Answer{5, {}, {}}});
  };
  // The calibration fetched before the format, and the link lost at the
  // first command that starts with `word` after it.
  auto linkLostAt = [&](const char* word) {
    script.answer(QLatin1String(ScriptConsole::kCalibDir), {Answer{0, ScriptConsole::calibListing({calibLine}), {}}});
    script.answer(QStringLiteral("get C:\\CALIB"), {Answer{0, {}, QByteArray(300, 'k')}});
    script.answer(QLatin1String(word), {Answer{50, {}, {}}});
  };
  struct Case {
    const char* what;
    bool overwriteAll;
    std::function<void()> device;
    const char* contains;  // a text the box must hold, English
    bool again = true;     // the box tells to run the update again
    bool flashed = false;  // the run flashed the firmware before the download
    // A device without serial number, its copy kept in the deepest update
    // folder: the box tells how to put the copy back by hand.
    bool byHand = false;
  } cases[] = {
      {"an empty calibration file, what to do", true,
       [&] { script.answer(QLatin1String(ScriptConsole::kCalibDir), {Answer{0, ScriptConsole::calibListing({line("TCALIB.BIN", 0)}), {}}}); },
       "is empty (0 bytes)"},
      {"the calibration's folder refused, what to do", true,
       [&] {
         script.answer(QStringLiteral("cd C:\\CALIB"), {Answer{6, {}, {}}});
         script.answer(QLatin1String(ScriptConsole::kRootC), {Answer{0, rootWithCalib, {}}});
       },
       "refused to go into it"},
      {"drive C: refused, what to do", true, [&] { script.answer(QStringLiteral("drive C:"), {Answer{6, {}, {}}}); },
       "did not take drive C:"},
      {"every folder refused, what to do", true,
       [&] {
         script.answer(QStringLiteral("cd C:\\CALIB"), {Answer{3, {}, {}}});
         script.answer(QStringLiteral("cd C:\\"), {Answer{4, {}, {}}});
       },
       "refused to go into C:\\CALIB and C:\\"},
      // The copy's record can be written no more once the copy is kept:
      // the last box names the record and why, beside what the puts left.
      {"the record not written, its path and why", true,
       [&] {
         const QString after = ScriptConsole::calibListing({line("TCALIB.BIN", 300, kT + 1)});
         script.answer(QLatin1String(ScriptConsole::kCalibDir), {Answer{0, ScriptConsole::calibListing({calibLine}), {}},
                                                                 Answer{0, ScriptConsole::calibListing({calibLine}), {}},
                                                                 Answer{0, after, {}}});
         script.answer(QStringLiteral("get C:\\CALIB"), {Answer{0, {}, QByteArray(300, 'k')}});
         const QString record = page.updFolderGet() + QStringLiteral("/tcalibcopy/dev_") +
                                QString::fromLatin1(QByteArray("SN-0000000001").toHex()) + QStringLiteral("/device.txt");
         durableObserverSet([record](DurableStep step, const QString& path) {
           if (step == DurableStep::Renamed && path.endsWith(QLatin1String("/tcalib.bin")))
             QDir().mkpath(record + QStringLiteral(".new"));
         });
       },
       "could not be written"},
      // A listing that lacks the calibration the device sends when asked.
      {"the calibration the listing lacks, sent", true,
       [&] {
         script.answer(QLatin1String(ScriptConsole::kCalibDir), {Answer{0, ScriptConsole::calibListing({}), {}}});
         script.answer(QStringLiteral("get C:\\CALIB"), {Answer{0, {}, QByteArray(300, 'p')}});
       },
       "yet the device sent TCALIB.BIN with data", false},
      {"the calibration the listing lacks, neither sent nor refused", true,
       [&] {
         script.answer(QLatin1String(ScriptConsole::kCalibDir), {Answer{0, ScriptConsole::calibListing({}), {}}});
         script.answer(QStringLiteral("get C:\\CALIB"), {Answer{48, {}, {}}});
       },
       "neither sent nor refused TCALIB.BIN"},
      {"every put back refused, never read back", true, refusedNeverReadBack, "most likely holds no calibration now"},
      {"the put back's read-back not stored here", true,
       [&] {
         script.answer(QLatin1String(ScriptConsole::kCalibDir), {Answer{0, ScriptConsole::calibListing({calibLine}), {}}});
         script.answer(QStringLiteral("get C:\\CALIB"), {Answer{0, {}, QByteArray(300, 'k')}, Answer{43, {}, {}}});
       },
       "could not store what the device sent back"},
      {"the calibration longer than listed, what to do", true,
       [&] {
         script.answer(QLatin1String(ScriptConsole::kCalibDir), {Answer{0, ScriptConsole::calibListing({calibLine}), {}}});
         script.answer(QStringLiteral("get C:\\CALIB"), {Answer{0, {}, QByteArray(301, 'p')}});
       },
       "longer or shorter than its listing says", false},
      {"every put back otherwise, the copy's folder", true, putBackOtherwise, "does not hold the calibration as it was"},
      // One put taken and read back otherwise, then no switch of the block
      // size taken: the box claims no more puts than went.
      {"one put back otherwise, then no put sent", true,
       [&] {
         putBackOtherwise();
         script.xmpackCodes = {0, 0, 0, 4, 4, 4, 4, 4, 4};
       },
       "does not hold the calibration as it was"},
      // What a put left, then a put cut and not read back: what the last
      // whole reading showed, and what to do next.
      {"a put left otherwise, then one cut and not read back", true,
       [&] {
         const QString listed = ScriptConsole::calibListing({calibLine});
         const QString later = ScriptConsole::calibListing({line("TCALIB.BIN", 300, kT + 1)});
         script.answer(QLatin1String(ScriptConsole::kCalibDir),
                       {Answer{0, listed, {}}, Answer{0, listed, {}}, Answer{0, later, {}}, Answer{0, later, {}},
                        Answer{0, ScriptConsole::calibListing({}) + calibLine.left(5), {}}});
         script.answer(QStringLiteral("get C:\\CALIB"), {Answer{0, {}, QByteArray(300, 'k')}});
         script.answer(QStringLiteral("put C:\\CALIB"), {Answer{0, {}, {}}, Answer{48, {}, {}}});
       },
       "which the record kept with the copy notes"},
      // A device without serial number: how to put the copy back by hand,
      // after every ending that leaves the calibration off the device.
      {"every put back refused, never read back, a device without serial number", true, refusedNeverReadBack,
       "most likely holds no calibration now", false, false, true},
      // The longest: what the device holds noted in a record that cannot
      // be written (its path named), and a stop after the firmware.
      {"every put back otherwise, its note not written, the unpacking answered garbled, after the firmware, "
       "a device without serial number",
       true,
       [&] {
         putBackOtherwise();
         durableObserverSet([](DurableStep step, const QString& path) {
           if (step == DurableStep::Renamed && path.contains(QLatin1String("/unidentified_")) &&
               path.endsWith(QLatin1String("/tcalib.bin")))
             QDir().mkpath(QFileInfo(path).absolutePath() + QStringLiteral("/device.txt.new"));
         });
         script.answer(QStringLiteral("untar A:\\filesys.tar"), {Answer{51, {}, {}}});
       },
       "could not be written", false, true, true},
      {"every put back refused, none after the format, a device without serial number", true,
       [&] {
         const QString listed = ScriptConsole::calibListing({calibLine});
         script.answer(QLatin1String(ScriptConsole::kCalibDir),
                       {Answer{0, listed, {}}, Answer{0, listed, {}}, Answer{0, ScriptConsole::calibListing({}), {}}});
         script.answer(QStringLiteral("get C:\\CALIB"), {Answer{0, {}, QByteArray(300, 'k')}, Answer{2, {}, {}}});
         script.answer(QStringLiteral("put C:\\CALIB"), {Answer{5, {}, {}}});
       },
       "the device took none of its puts", false, false, true},
      // The link lost after the format, the device not reached again.
      {"the link lost at the check, the device not reached again, after the firmware, a device without serial number",
       true,
       [&] {
         linkLostAt("check");
         script.connectResult = -1;
       },
       "The device has no calibration now", false, true, true},
      {"the link lost at the put back, the device not reached again, a device without serial number", true,
       [&] {
         linkLostAt("put C:\\CALIB");
         script.connectResult = -1;
       },
       "could not be seen whether the device holds it", false, false, true},
      {"the link lost at the put back, another device after it, a device without serial number", true,
       [&] {
         linkLostAt("put C:\\CALIB");
         r7zzDeviceIdentity other = ScriptConsole::defaultIdentity();
         other.mac = QStringLiteral("00:11:22:33:44:66");
         script.nextIdentity = other;
       },
       "another device answered", false, false, true},
      // After the reconnect the device holds another calibration, which
      // cannot be kept here before the copy would go over it.
      {"the link lost at the put back, the device's file after it not kept here, a device without serial number",
       true,
       [&] {
         linkLostAt("put C:\\CALIB");
         const QString listed = ScriptConsole::calibListing({calibLine});
         const QString held = ScriptConsole::calibListing({line("TCALIB.BIN", 500, kT + 86400)});
         script.answer(QLatin1String(ScriptConsole::kCalibDir), {Answer{0, listed, {}}, Answer{0, listed, {}},
                                                                 Answer{0, held, {}}, Answer{0, held, {}}});
         script.answer(QStringLiteral("get C:\\CALIB"),
                       {Answer{0, {}, QByteArray(300, 'k')}, Answer{0, {}, QByteArray(500, 'o')}});
         durableObserverSet([](DurableStep step, const QString& path) {
           if (step == DurableStep::Renamed && path.contains(QLatin1String("/tcalib_device_")) &&
               path.endsWith(QLatin1String(".txt")))
             QDir().mkpath(path.left(path.size() - 4) + QStringLiteral(".bin.new"));
         });
       },
       "The file could not be written", false, false, true},
      {"put back, never confirmed, the copy's folder", true,
       [&] {
         script.answer(QLatin1String(ScriptConsole::kCalibDir), {Answer{0, ScriptConsole::calibListing({calibLine}), {}}});
         script.answer(QStringLiteral("get C:\\CALIB"), {Answer{0, {}, QByteArray(300, 'k')}, Answer{5, {}, {}}});
       },
       "could not be read back"},
      // Fifty files sent one by one, none of them on the device after.
      {"fifty files missing on two drives", false,
       [&] {
         package(50);
         script.answer(QStringLiteral("dir"), {Answer{0, ScriptConsole::listing({}), {}}});
         for (const char* folder : {"dir B:\\DATA", "dir A:\\DATA"})
           script.answer(QLatin1String(folder), {Answer{0, ScriptConsole::folderListing(QLatin1String(folder + 4), {}), {}}});
       },
       "Missing on the device:"},
      // The same fifty listed on both drives an hour after they were sent.
      {"fifty files of another time on two drives", false,
       [&] {
         package(50);
         script.answer(QStringLiteral("dir"), {Answer{0, ScriptConsole::listing({}), {}}});
         QStringList later;
         for (const PkgFile& f : numberedFiles(50)) later << line(qPrintable(f.path.mid(5)), f.data.size(), f.mtime + 3600);
         for (const char* folder : {"dir B:\\DATA", "dir A:\\DATA"})
           script.answer(QLatin1String(folder), {Answer{0, ScriptConsole::folderListing(QLatin1String(folder + 4), later), {}}});
       },
       "Of another time on the device:"},
      // Downloads that stop: the last box says where, and what to do.
      {"a file not sent", false,
       [&] {
         package(1);
         script.answer(QStringLiteral("dir"), {Answer{0, ScriptConsole::listing({}), {}}});
         script.answer(QStringLiteral("put B:\\DATA\\F00.BIN"), {Answer{5, {}, {}}});
       },
       "stopped at a file not sent to the device: B:\\DATA\\F00.BIN"},
      {"a folder listed empty", false,
       [&] {
         package(1);
         script.answer(QStringLiteral("dir"), {Answer{0, ScriptConsole::listing({line("DATA", 0, kT, true)}), {}},
                                               Answer{0, {}, {}}});
       },
       "listing came back empty: B:\\DATA"},
      {"an additional file not copied on this computer", false,
       [&] {
         package(1);
         script.answer(QStringLiteral("dir"), {Answer{0, ScriptConsole::listing({}), {}}});
         ASSERT_TRUE(writeFile(page.qPanelPkgDir + QStringLiteral("/addfiles/NEWFILES/ADDITION.TXT"), "y", kT));
         ASSERT_TRUE(writeFile(page.qPanelPkgDir + QStringLiteral("/filesys/NEWFILES"), "a file where the folder goes"));
       },
       "could not be copied on this computer to"},
      {"the block size not switched", false,
       [&] {
         package(1);
         script.answer(QStringLiteral("dir"), {Answer{0, ScriptConsole::listing({}), {}}});
         page.ops().xmpack1024 = [](r7zzDirector&, bool on, bool) { return on ? 5 : 0; };
       },
       "block size and line speed"},
      {"the console not opened again after the format", true,
       [&] {
         script.answer(QStringLiteral("cd C:\\CALIB"), {Answer{3, {}, {}}});
         script.connectResult = -1;
       },
       "could not be opened again"},
      // After the firmware was flashed: the box says so, and what was not
      // changed.
      {"the calibration the listing lacks, sent, after the firmware", true,
       [&] {
         script.answer(QLatin1String(ScriptConsole::kCalibDir), {Answer{0, ScriptConsole::calibListing({}), {}}});
         script.answer(QStringLiteral("get C:\\CALIB"), {Answer{0, {}, QByteArray(300, 'p')}});
       },
       "yet the device sent TCALIB.BIN with data", false, true},
      {"the console not opened again after the format, after the firmware", true,
       [&] {
         script.answer(QStringLiteral("cd C:\\CALIB"), {Answer{3, {}, {}}});
         script.connectResult = -1;
       },
       "could not be opened again", true, true},
      {"an additional file not copied on this computer, after the firmware", false,
       [&] {
         package(1);
         script.answer(QStringLiteral("dir"), {Answer{0, ScriptConsole::listing({}), {}}});
         ASSERT_TRUE(writeFile(page.qPanelPkgDir + QStringLiteral("/addfiles/NEWFILES/ADDITION.TXT"), "y", kT));
         ASSERT_TRUE(writeFile(page.qPanelPkgDir + QStringLiteral("/filesys/NEWFILES"), "a file where the folder goes"));
       },
       "could not be copied on this computer to", true, true},
      // A command whose answer did not come: whether it was carried out is
      // not known.
      {"the format not answered, after the firmware", true,
       [&] {
         script.answer(QLatin1String(ScriptConsole::kCalibDir), {Answer{0, ScriptConsole::calibListing({}), {}}});
         script.answer(QStringLiteral("format *"), {Answer{58, {}, {}}});
       },
       "not known whether the device carried it out: format *", true, true},
      {"the calibration put back otherwise, and the unpacking answered garbled, after the firmware", true,
       [&] {
         putBackOtherwise();
         script.answer(QStringLiteral("untar A:\\filesys.tar"), {Answer{51, {}, {}}});
       },
       "not known whether the device carried it out: untar A:\\filesys.tar", true, true},
      // The calibration not put back as it was, and the unpacking refused:
      // one box says both.
      {"the calibration put back otherwise, and the unpacking refused", true,
       [&] {
         putBackOtherwise();
         script.answer(QStringLiteral("untar A:\\filesys.tar"), {Answer{6, {}, {}}});
       },
       "did not carry out: untar A:\\filesys.tar"},
  };
  const QString deepest = deepestDataHome(QString::fromStdString(t4kvrtest::tempDir()) + QStringLiteral("/deep"));
  const QString byHand = translator.translate("hi", "ST_CALIBRATION_PUT_BACK_BY_HAND");
  ASSERT_FALSE(byHand.isEmpty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<DataHome> home;
    if (c.byHand) home.emplace(deepest);
    QDir(page.updFolderGet() + QStringLiteral("/tcalibcopy")).removeRecursively();
    QDir(page.qPanelPkgDir).removeRecursively();
    QDir().mkpath(page.qPanelPkgDir);
    package(0);
    script = ScriptConsole();
    script.install(page);
    if (!c.byHand) script.identity.serial = QStringLiteral("SN-0000000001");
    script.answer(QStringLiteral("dbstatus"), {Answer{0, QStringLiteral("0"), {}}});
    c.device();
    shown.clear();
    page.bOvwAll = c.overwriteAll;
    page.download(c.flashed, QStringLiteral("R"), false);
    durableObserverSet({});
    page.updLogClose();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.last().contains(QLatin1String(c.contains))) << shown.last().toStdString();
    // The copy's folder named whole, and how to put the copy back by hand.
    if (c.byHand) {
      EXPECT_TRUE(shown.last().contains(page.updFolderGet() + QStringLiteral("/tcalibcopy/unidentified_")))
          << shown.last().toStdString();
      EXPECT_TRUE(shown.last().contains(byHand)) << shown.last().toStdString();
    }
    EXPECT_EQ(shown.last().contains(QLatin1String("run the update again"), Qt::CaseInsensitive), c.again)
        << shown.last().toStdString();
    // What the run changed before the box: the firmware, where it flashed
    // it; no sentence says nothing was changed or sent.
    EXPECT_EQ(shown.last().contains(QLatin1String("firmware had been updated")), c.flashed) << shown.last().toStdString();
    // Nor that the calibration went more often than it did.
    for (const char* claim : {"nothing was changed", "nothing of the package was sent", "before anything was sent",
                              "several times"}) {
      EXPECT_FALSE(shown.last().contains(QLatin1String(claim), Qt::CaseInsensitive)) << shown.last().toStdString();
    }
  }
}

// The question which of two calibrations the device keeps says each one's
// size and time plainly, and is shown whole.
TEST_F(UpdateBoxes, TheQuestionOfTwoCalibrationsIsPlainAndShownWhole) {
  const QByteArray copy("calibration of this device");
  ASSERT_TRUE(keepCalibCopy(calibFolderOf(page.updFolderGet(), "SN-0000000001"), "SN-0000000001", copy, kT));
  script.answer(QLatin1String(ScriptConsole::kCalibDir),
                {Answer{0, ScriptConsole::calibListing({line("TCALIB.BIN", 700, kT + 86400)}), {}}});
  script.answer(QStringLiteral("get C:\\CALIB"), {Answer{0, {}, QByteArray(700, 'o')}});
  page.ops().flash = [](r7zzDirector&, const r7zzFwFlashRequest&) { return 0; };
  page.qPackageFile = page.qPanelPkgDir + QStringLiteral("/none.tar");
  page.updateStart();
  page.updLogClose();
  ASSERT_FALSE(shown.isEmpty());
  const QStringList lines = shown.first().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 3) << shown.first().toStdString();
  EXPECT_EQ(lines[1], QStringLiteral("On the device: a file of 700 bytes, dated %1.").arg(updTimeShown(kT + 86400)));
  EXPECT_EQ(lines[2], QStringLiteral("On this computer: a file of %1 bytes, dated %2.").arg(copy.size()).arg(updTimeShown(kT)));
}

// A copy kept by an earlier update that did not go back: the box says what
// the device was last read to hold and what the next update does, shown
// whole.
TEST_F(UpdateBoxes, TheBoxesOfAKeptCopyNotPutBackAreShownWhole) {
  const QByteArray copy("calibration of this device");
  const QString none = ScriptConsole::calibListing({});
  const struct {
    const char* what;
    QList<Answer> dirs;  // the readings of C:\CALIB, the last one again and again
    QList<Answer> gets;
    const char* contains;
  } cases[] = {
      // Chosen over the device's other calibration, every put refused.
      {"another calibration on the device, every put refused",
       {Answer{0, ScriptConsole::calibListing({line("TCALIB.BIN", 700, kT + 86400)}), {}}},
       {Answer{0, {}, QByteArray(700, 'o')}}, "first asks which calibration the device keeps"},
      // None on the device, every put refused and never read back.
      {"no calibration on the device, every put refused, never read back",
       {Answer{0, none, {}}, Answer{0, none, {}}, Answer{0, none + line("TCALIB.BIN", 26, kT).left(5), {}}},
       {Answer{2, {}, {}}}, "the device held no calibration"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(page.updFolderGet() + QStringLiteral("/tcalibcopy")).removeRecursively();
    ASSERT_TRUE(keepCalibCopy(calibFolderOf(page.updFolderGet(), "SN-0000000001"), "SN-0000000001", copy, kT));
    script = ScriptConsole();
    script.install(page);
    script.identity.serial = QStringLiteral("SN-0000000001");
    script.answer(QLatin1String(ScriptConsole::kCalibDir), c.dirs);
    script.answer(QStringLiteral("get C:\\CALIB"), c.gets);
    script.answer(QStringLiteral("put C:\\CALIB"), {Answer{5, {}, {}}});
    page.ops().flash = [](r7zzDirector&, const r7zzFwFlashRequest&) { return 0; };
    page.qPackageFile = page.qPanelPkgDir + QStringLiteral("/none.tar");
    shown.clear();
    page.updateStart();
    page.updLogClose();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.last().contains(QLatin1String(c.contains))) << shown.last().toStdString();
  }
}

// Without the device's console a copy kept for the device cannot go back:
// the box says where it stays, and what to do.
TEST_F(UpdateBoxes, TheBoxOfARunWithoutConsoleIsShownWhole) {
  ASSERT_TRUE(writeFile(page.updFolderGet() + QStringLiteral("/tcalibcopy/dev_") +
                            QString::fromLatin1(QByteArray("SN-0000000001").toHex()) + QStringLiteral("/tcalib.bin"),
                        "calibration of this device"));
  script.connectResult = 0;
  page.ops().flash = [](r7zzDirector&, const r7zzFwFlashRequest&) { return 0; };
  page.qPackageFile = page.qPanelPkgDir + QStringLiteral("/none.tar");
  page.updateStart();
  page.updLogClose();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown.first().contains(QLatin1String("reached without its console"))) << shown.first().toStdString();
  EXPECT_TRUE(shown.first().contains(QLatin1String("run the update again"))) << shown.first().toStdString();
}

// A copy kept for the device that cannot go back (changed on this PC, or
// without a record this tool wrote) and an empty calibration file: each
// box says what it saw, no more, and names one step to take.
TEST_F(UpdateBoxes, TheBoxesOfACopyNotSentAndOfAnEmptyFileNameTheirStep) {
  const QString folder = page.updFolderGet() + QStringLiteral("/tcalibcopy/dev_") +
                         QString::fromLatin1(QByteArray("SN-0000000001").toHex());
  struct Case {
    const char* what;
    QByteArray record;  // device.txt (empty: none)
  } cases[] = {
      {"without a record", {}},
      {"changed on this PC",
       "SN=SN-0000000001\nserial=" + QByteArray("SN-0000000001").toHex() + "\nlength=3\nsha256=" +
           QByteArray(64, 'a') + "\nfetched=1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(page.updFolderGet() + QStringLiteral("/tcalibcopy")).removeRecursively();
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/tcalib.bin"), "calibration of this device"));
    if (!c.record.isEmpty()) {
      ASSERT_TRUE(writeFile(folder + QStringLiteral("/device.txt"), c.record));
    }
    script = ScriptConsole();
    script.install(page);
    script.identity.serial = QStringLiteral("SN-0000000001");
    script.answer(QLatin1String(ScriptConsole::kCalibDir), {Answer{0, ScriptConsole::calibListing({}), {}}});
    page.ops().flash = [](r7zzDirector&, const r7zzFwFlashRequest&) { return 0; };
    page.qPackageFile = page.qPanelPkgDir + QStringLiteral("/none.tar");
    shown.clear();
    page.updateStart();
    page.updLogClose();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_FALSE(shown.first().contains(QLatin1String("earlier version"))) << shown.first().toStdString();
    EXPECT_TRUE(shown.first().contains(QLatin1String("run the update again"))) << shown.first().toStdString();
  }

  // The empty file: one statement, one step.
  QDir(page.updFolderGet() + QStringLiteral("/tcalibcopy")).removeRecursively();
  script = ScriptConsole();
  script.install(page);
  script.answer(QLatin1String(ScriptConsole::kCalibDir), {Answer{0, ScriptConsole::calibListing({line("TCALIB.BIN", 0)}), {}}});
  shown.clear();
  page.bOvwAll = true;
  page.download(false, QStringLiteral("R"), false);
  page.updLogClose();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown.first().endsWith(QLatin1String("Have the device calibrated, then run the update again.")))
      << shown.first().toStdString();
  EXPECT_FALSE(shown.first().contains(QLatin1String("otherwise"))) << shown.first().toStdString();
}

// A container of two variants copied to another name: the box names the
// variant it looked for and the rule, whole also for a long name of words
// and for one long word.
TEST_F(UpdateBoxes, TheBoxOfARenamedContainerIsShownWhole) {
  const QString work = QString::fromStdString(t4kvrtest::tempDir()) + QStringLiteral("/update_boxes_container");
  QDir(work).removeRecursively();
  const QString built = buildContainer(work, QStringLiteral("pkgc"), Package(), Package());
  ASSERT_FALSE(built.isEmpty());
  const QString names[] = {QStringLiteral("update for the service technicians of the second line - Copy (2).tar"),
                           QString(110, QLatin1Char('u')) + QStringLiteral(".tar")};
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    const QString copy = work + QLatin1Char('/') + name;
    ASSERT_TRUE(QFile::copy(built, copy));
    // Without the device's console: the run goes on to the package, whose
    // type is unknown (the first variant is looked for first).
    script = ScriptConsole();
    script.install(page);
    script.connectResult = 0;
    page.ops().flash = [](r7zzDirector&, const r7zzFwFlashRequest&) { return 0; };
    page.qPackageFile = copy;
    shown.clear();
    page.updateStart();
    page.updLogClose();
    ASSERT_EQ(shown.size(), 1);
    const QString variant = name.section(QLatin1Char('.'), 0, 0) + QStringLiteral("_hw1.tar");
    EXPECT_TRUE(shown.first().contains(QLatin1Char('"') + variant + QLatin1Char('"'))) << shown.first().toStdString();
    EXPECT_TRUE(shown.first().contains(QLatin1String("must keep the file name it was made with")))
        << shown.first().toStdString();
  }
}

}  // namespace

// The file-system step of the standard update against a scripted console:
// the commands it sends and in which order, the calibration kept across a
// full download, the walk over the device's listing, the unpack estimate.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <functional>

#include "ctl_devsim.h"
#include "devsimvfs.h"
#include "qtprint.h"
#include "qvxmessagebox.h"
#include "r7zzdirector.h"
#include "r7zzfileutils.h"
#include "r7zzfwtiming.h"
#include "r7zzoplog.h"
#include "r7zzstdupdate.h"
#include "testenv.h"
#include "upd_rig.h"
#include "upd_script.h"

using namespace updtest;
using Answer = ScriptConsole::Answer;

namespace {

QString line(const char* name, qint64 size, qint64 mtime, bool folder = false) {
  return QString::fromStdString(devsim::Vfs::listingLine(name, static_cast<std::uint64_t>(size), mtime, folder, !folder));
}

const qint64 kT = 1700000000;

// The last box of a download that stopped, up to what it names.
const QString kStopped = QStringLiteral("4|ST_UPDATE_ERROR - ");
const QString kRunAgain = QStringLiteral("ST_DOWNLOAD_STOPPED_RUN_AGAIN");


class UpdateDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    QvxMessageBox::clearRequests();
    QvxMessageBox::setResponder([](const QvxMessageBoxRequest&) { return int(QDialog::Accepted); });
    folder = QString::fromStdString(t4kvrtest::tempDir()) + QLatin1Char('/') +
             QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
    QDir(folder).removeRecursively();
    page.qPanelPkgDir = page.qS19PkgDir = page.qCriPkgDir = folder + QStringLiteral("/pkg");
    QDir().mkpath(page.qPanelPkgDir);
    QDir(logFolder()).removeRecursively();
    QDir(page.updFolderGet() + QStringLiteral("/tcalibcopy")).removeRecursively();
    script.install(page);
  }
  void TearDown() override { QvxMessageBox::setResponder(nullptr); }

  QString logFolder() const { return page.updFolderGet() + QStringLiteral("/log"); }
  QStringList log() {
    page.updLogClose();
    return ctltest::logLines(logSlotPath(logFolder(), 0, QStringLiteral("log_update")));
  }
  static QStringList boxes() { return sesstest::takeBoxRequests(); }
  // The archive (and its unpacked tree) of the package. Its time is fixed,
  // not the clock's, so that two runs of one test send the same put.
  void archive(qint64 size = 10240) {
    ASSERT_TRUE(writeFile(page.qPanelPkgDir + QStringLiteral("/filesys.tar"), QByteArray(static_cast<int>(size), '\0')));
  }
  QString calibCopy() const { return page.updFolderGet() + QStringLiteral("/tcalibcopy/tcalib.bin"); }
  // The folder of the copies kept for the device with the test's serial
  // number, S0001.
  static QString serialDir() { return QStringLiteral("dev_") + QString::fromLatin1(QByteArray("S0001").toHex()); }
  QString serialFolder() const { return page.updFolderGet() + QStringLiteral("/tcalibcopy/") + serialDir(); }
  // "Overwrite all" of the archive, on the device with the test's serial
  // number: the folder its copies are kept in.
  QString overwriteAllOnSerialDevice() {
    archive();
    page.bOvwAll = true;
    script.identity.serial = QStringLiteral("S0001");
    return serialFolder();
  }
  // A root listing the walk finds nothing on.
  void emptyDevice() {
    script.answer(QStringLiteral("dir"), {Answer{0, ScriptConsole::listing({}), {}}});
  }
  // A device that holds its calibration (as its folder lists it).
  void calibratedDevice() {
    script.answer(QLatin1String(ScriptConsole::kCalibDir), {Answer{0, heldListing(), {}}});
  }
  static QString calibListing(const QStringList& lines) { return ScriptConsole::calibListing(lines); }
  // A calibration folder that lists the 300-byte calibration.
  static QString heldListing() { return calibListing({line("TCALIB.BIN", 300, kT)}); }

  r7zzDirector director{nullptr, QStringLiteral("T4kVRTool"), QPixmap(), QStringLiteral("t4kvrtool")};
  r7zzStdUpdatePage page{nullptr, &director};
  ScriptConsole script;
  QString folder;
};


TEST_F(UpdateDownload, FullDownloadWithoutTheArchiveSendsNothing) {
  EXPECT_EQ(page.full_download(QStringLiteral("R"), false), 42);
  EXPECT_TRUE(script.commands.isEmpty());
  EXPECT_EQ(log(), (QStringList{"full_download start", "full_download end eErr = 42"}));
}

TEST_F(UpdateDownload, FullDownloadSendsTheAdditionalFilesThenTheArchive) {
  archive();
  ASSERT_TRUE(writeFile(page.qPanelPkgDir + QStringLiteral("/addfiles/SUB/B.BIN"), "bb", kT + 2));
  ASSERT_TRUE(writeFile(page.qPanelPkgDir + QStringLiteral("/addfiles/A.BIN"), "aaa", kT));
  const qint64 tarTime = QFileInfo(page.qPanelPkgDir + QStringLiteral("/filesys.tar")).lastModified().toSecsSinceEpoch();
  EXPECT_EQ(page.full_download(QStringLiteral("R"), true), 0);
  EXPECT_EQ(script.commands,
            (QStringList{"[xmpack1024 1 1]", QStringLiteral("put B:\\SUB\\B.BIN 2 %1").arg(kT + 2), "copy B:\\SUB\\B.BIN A: 0",
                         QStringLiteral("put B:\\A.BIN 3 %1").arg(kT), "copy B:\\A.BIN A: 0", "[xmpack1024 0 1]", "flush A:",
                         "[xmpack1024 1 1]", QStringLiteral("put A:\\filesys.tar 10240 %1").arg(tarTime),
                         "untar A:\\filesys.tar", "drive A:", "untar A:\\filesys.tar", "del A:\\filesys.tar",
                         "[xmpack1024 0 1]"}));
  EXPECT_EQ(log(), (QStringList{"full_download start", "Additional files",
                                "Tune download on 1 bRemotePanel = 1, eErr = 0", "Put 0 eErr = 0", "Copy 0 eErr = 0",
                                "Put 1 eErr = 0", "Copy 1 eErr = 0", "Tune download off 1 eErr2 = 0",
                                "Flush A: eErr = 0", "Tune download on 2 bRemotePanel = 1, eErr = 0", "Put tar eErr = 0",
                                "UNTAR A to B eErr = 0", "DRIVE A eErr = 0", "UNTAR A to A eErr = 0",
                                "DELETE TAR eErr = 0", "Tune download off 2 eErr2 = 0", "full_download end eErr = 0"}));
  EXPECT_EQ(page.progressDialog()->value(), -1);  // at 100 it closed itself
  EXPECT_FALSE(page.progressTimer()->isActive());
}

TEST_F(UpdateDownload, AFailingStepEndsTheFullDownloadWithItsCode) {
  archive();
  ASSERT_TRUE(writeFile(page.qPanelPkgDir + QStringLiteral("/addfiles/A.BIN"), "a", kT));
  ASSERT_TRUE(writeFile(page.qPanelPkgDir + QStringLiteral("/addfiles/B.BIN"), "b", kT));
  const qint64 tarTime = QFileInfo(page.qPanelPkgDir + QStringLiteral("/filesys.tar")).lastModified().toSecsSinceEpoch();
  const QString putA = QStringLiteral("put B:\\A.BIN 1 %1").arg(kT), putB = QStringLiteral("put B:\\B.BIN 1 %1").arg(kT);
  const QString putTar = QStringLiteral("put A:\\filesys.tar 10240 %1").arg(tarTime);
  const QString on = QStringLiteral("[xmpack1024 1 0]"), off = QStringLiteral("[xmpack1024 0 0]");
  const QString copyA = QStringLiteral("copy B:\\A.BIN A: 0"), copyB = QStringLiteral("copy B:\\B.BIN A: 0");
  const QStringList files{on, putA, copyA, putB, copyB, off, QStringLiteral("flush A:")};
  struct Case {
    QString failing;
    int code;
    QStringList sent;
    QString box;
  } cases[] = {
      // Later files, the flush and the archive stay where they are.
      {putA, 5, {on, putA, off}, QStringLiteral("4|ST_ERROR_WHILE_DOWNLOADING_FILE A.BIN|5")},
      {copyA, 6, {on, putA, copyA, off}, QStringLiteral("4|ST_ERROR_WHILE_DOWNLOADING_FILE A.BIN|6")},
      {QStringLiteral("flush A:"), 7, files, QStringLiteral("4|ST_COULD_NOT_FLUSH_FILESYSTEM|7")},
      {putTar, 8, files + QStringList{on, putTar, off}, QString()},
      // "untar" into A: and "del" are skipped.
      {QStringLiteral("drive A:"), 9,
       files + QStringList{on, putTar, QStringLiteral("untar A:\\filesys.tar"), QStringLiteral("drive A:"), off}, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing.toStdString());
    script.commands.clear();
    script.answer(c.failing, {Answer{c.code, {}, {}}});
    EXPECT_EQ(page.full_download(QStringLiteral("R"), false), c.code);
    script.answer(c.failing, {Answer{}});
    EXPECT_EQ(script.commands, c.sent);
    EXPECT_EQ(boxes(), c.box.isEmpty() ? QStringList() : QStringList{c.box});
    EXPECT_FALSE(page.progressTimer()->isActive());
  }
}

TEST_F(UpdateDownload, UnpackEstimate) {
  struct Case {
    qint64 bytes;
    const char* type;
    bool remote;
    qint64 ticks;
  } cases[] = {
      {100000, "R", false, 46}, {1048576, "R", false, 46},   {10485760, "R", false, 136},
      {10485760, "r", false, 680}, {10485760, "r", true, 136}, {100000, "?", false, 46},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes) + c.type);
    archive(c.bytes);
    ASSERT_EQ(page.full_download(QString::fromLatin1(c.type), c.remote), 0);
    EXPECT_EQ(page.iProgressTotal, c.ticks);
  }
}

TEST_F(UpdateDownload, OverwriteAllKeepsTheCalibrationAcrossTheFormat) {
  archive();
  page.bOvwAll = true;
  const QByteArray calib(300, 'k');
  calibratedDevice();
  // As XMODEM brings it: its last block filled up with zeros.
  script.answer(QStringLiteral("get C:\\CALIB"), {Answer{0, {}, calib + QByteArray(212, '\0')}});
  script.answer(QStringLiteral("dbstatus"), {Answer{0, QStringLiteral("1"), {}}, Answer{0, QStringLiteral("0"), {}}});
  page.download(true, QStringLiteral("R"), false);
  const qint64 tarTime = QFileInfo(page.qPanelPkgDir + QStringLiteral("/filesys.tar")).lastModified().toSecsSinceEpoch();
  EXPECT_EQ(script.commands,
            (QStringList{"drive C:", "cd C:\\CALIB", "dir",
                         // A second look: one reply proves nothing.
                         "cd C:\\CALIB", "dir", "[xmpack256 1]", "get C:\\CALIB\\TCALIB.BIN", "[xmpack256 0]",
                         "format *", "dbstatus", "dbstatus", "check",
                         // C:\ before the put, to tell what a put whose path changed on its way made.
                         "drive C:", "cd C:\\", "dir", "cd C:\\", "dir", "[xmpack1024 1 0]",
                         QStringLiteral("put C:\\CALIB\\TCALIB.BIN 300 %1").arg(kT), "[xmpack1024 0 0]",
                         // Read back whole: its length and time from the listing, then its bytes.
                         "drive C:", "cd C:\\CALIB", "dir", "cd C:\\CALIB", "dir", "[xmpack256 1]", "get C:\\CALIB\\TCALIB.BIN",
                         "[xmpack256 0]",
                         // C:\ after it.
                         "drive C:", "cd C:\\", "dir", "cd C:\\", "dir", "drive B:", "[xmpack1024 1 0]",
                         QStringLiteral("put A:\\filesys.tar 10240 %1").arg(tarTime), "untar A:\\filesys.tar", "drive A:",
                         "untar A:\\filesys.tar", "del A:\\filesys.tar", "[xmpack1024 0 0]"}));
  EXPECT_EQ(script.waits, QList<std::uint32_t>{500});
  EXPECT_EQ(boxes(), QStringList{"0|ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED|"});
  QFile copy(calibCopy());
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_EQ(copy.readAll(), calib);
  EXPECT_EQ(QFileInfo(calibCopy()).lastModified().toSecsSinceEpoch(), kT);
  const QStringList l = log();
  EXPECT_EQ(l.mid(0, 7), (QStringList{"download start - bOverWrite = 1", "eErrGetCal = 0", "format all eErr = 0",
                                      "iDBTest = 0, eErr = 0, sOut = 1", "iDBTest = 1, eErr = 0, sOut = 0",
                                      "FS check eErr = 0", "Calibration restore eErr = 0"}));
  EXPECT_EQ(l.mid(7, 2), (QStringList{"drive b: eErr = 0", "full_download(sMainfTyp = R, bRemotePanel = 0)"}));
  EXPECT_EQ(l.mid(l.size() - 2), (QStringList{"End eErr = 0", "Update success - Download completed"}));
}

// The calibration put back is read back whole: the device's file must be
// exactly the copy, neither longer nor different in any byte, and dated as
// it was. What differs is the update's own put, which goes again; a device
// that still holds it otherwise after the last put is reported, the copy
// stays and its record says what the device holds.
TEST_F(UpdateDownload, TheCalibrationPutBackIsReadBackWholeAndPutAgainWhileItDiffers) {
  archive();
  page.bOvwAll = true;
  const QByteArray calib(300, 'k');
  const QString before = heldListing();
  struct Seen {
    qint64 length;
    qint64 time;
    QByteArray bytes;
  };
  const Seen same{300, kT, calib};
  struct Case {
    const char* what;
    QList<Seen> after;  // what the device holds after each put (the last one again and again)
    int puts;
    bool held;
  } cases[] = {
      {"the same bytes", {same}, 1, true},
      {"one byte longer once", {{301, kT, calib + 'x'}, same}, 2, true},
      {"a second off once", {{300, kT + 1, calib}, same}, 2, true},
      {"one byte off twice", {{300, kT, QByteArray(299, 'k') + 'q'}, {300, kT, QByteArray(299, 'k') + 'q'}, same}, 3, true},
      {"one byte off", {{300, kT, QByteArray(299, 'k') + 'q'}}, 3, false},
      {"longer, its start the same", {{400, kT, calib + QByteArray(100, 'z')}}, 3, false},
      {"another time", {{300, kT - 3600, calib}}, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    script.commands.clear();
    QDir(page.updFolderGet() + QStringLiteral("/tcalibcopy")).removeRecursively();
    QDir(logFolder()).removeRecursively();
    // Two looks before the format, then two after each put.
    QList<Answer> dirs{Answer{0, before, {}}, Answer{0, before, {}}};
    QList<Answer> gets{Answer{0, {}, calib}};
    for (const Seen& a : c.after) {
      const QString listed = calibListing({line("TCALIB.BIN", a.length, a.time)});
      dirs << Answer{0, listed, {}} << Answer{0, listed, {}};
      gets << Answer{0, {}, a.bytes};
    }
    script.answer(QLatin1String(ScriptConsole::kCalibDir), dirs);
    script.answer(QStringLiteral("get C:\\CALIB"), gets);
    script.answer(QStringLiteral("dbstatus"), {Answer{0, QStringLiteral("0"), {}}});
    page.download(false, QStringLiteral("R"), false);
    // Each put with the length and time the calibration was fetched with.
    const QStringList puts = script.commands.filter(QStringLiteral("put C:\\CALIB"));
    EXPECT_EQ(puts.size(), c.puts);
    EXPECT_EQ(puts.count(QStringLiteral("put C:\\CALIB\\TCALIB.BIN 300 %1").arg(kT)), c.puts);
    const QStringList b = boxes();
    ASSERT_EQ(b.size(), 1);
    const QStringList kept = QDir(page.updFolderGet() + QStringLiteral("/tcalibcopy"))
                                 .entryList({QStringLiteral("unidentified_*")}, QDir::Dirs);
    if (c.held) {
      EXPECT_EQ(b.first(), QStringLiteral("0|ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED|"));
      EXPECT_TRUE(kept.isEmpty());
    } else {
      // Nothing says the update succeeded, though the rest of the download
      // runs; the copy stays on the PC for the device (for a device not
      // known by its serial number, in a folder of its own), and its record
      // names what the device holds.
      EXPECT_TRUE(script.commands.contains(QStringLiteral("del A:\\filesys.tar")));
      const QStringList l = log();
      EXPECT_TRUE(l.contains(QStringLiteral("Calibration restore eErr = 47")));
      EXPECT_EQ(l.value(l.size() - 1), QStringLiteral("Update end - calibration not restored"));
      EXPECT_EQ(fileContent(calibCopy()), calib);
      const QRegularExpression box(
          QStringLiteral("^4\\|ST_UPDATE_ERROR - ST_CALIBRATION_PUT_DIFFERS (.*unidentified_[0-9_]+)"
                         "\\nST_CALIBRATION_PUT_BACK_BY_HAND\\|47$"));
      const QRegularExpressionMatch m = box.match(b.first());
      ASSERT_TRUE(m.hasMatch()) << b.first().toStdString();
      ASSERT_EQ(kept.size(), 1);
      QFile copy(m.captured(1) + QStringLiteral("/tcalib.bin"));
      ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
      EXPECT_EQ(copy.readAll(), calib);
      QFile note(m.captured(1) + QStringLiteral("/device.txt"));
      ASSERT_TRUE(note.open(QIODevice::ReadOnly));
      const Seen& last = c.after.last();
      EXPECT_TRUE(note.readAll().contains(
          QStringLiteral("\nputfailed=%1 %2 %3\n")
              .arg(last.length)
              .arg(last.time)
              .arg(QString::fromLatin1(QCryptographicHash::hash(last.bytes, QCryptographicHash::Sha256).toHex()))
              .toLatin1()));
    }
    page.updLogClose();
  }
}

TEST_F(UpdateDownload, ACalibrationThatMayBeThereButWasNotFetchedStopsBeforeTheFormat) {
  archive();
  page.bOvwAll = true;
  const QString calibLine = line("TCALIB.BIN", 300, kT);
  QString badSize = calibLine;
  badSize.replace(19, 2, QStringLiteral("?x"));
  // C:\ as the device lists it with its calibration's folder, and with a
  // line that holds the folder's name where no entry can be read.
  const QString rootWithCalib = QStringLiteral("C:\\  0 file(s)  0 bytes\r\n") + line("CALIB", 0, kT, true) + "\r\n" +
                                line("CONFIG", 0, kT, true) + "\r\n";
  const QString rootUnreadable = QStringLiteral("C:\\  0 file(s)  0 bytes\r\n  calib  <DIR>\r\n");
  struct Case {
    const char* what;
    const char* failing;
    Answer answer;
    QString listing;
    int code;
    bool notAsListed = false;      // the log says the device's file is not as long as listed
    QString root = QString();      // the listing of C:\ (asked when the folder is refused)
    const char* second = nullptr;  // a second command that fails, and its answer
    Answer secondAnswer = Answer();
    bool driveRefused = false;  // the box says how to go on without drive C:
    const char* refusedLogged = nullptr;  // the command the log names as refused
  } cases[] = {
      // A link that fails before the listing tells nothing of the calibration.
      {"drive C: not sent", "drive C:", Answer{50, {}, {}}, calibLine, 50},
      {"cd not answered", "cd C:\\CALIB", Answer{58, {}, {}}, calibLine, 58},
      // A device that asks to try again was busy, not without the folder.
      {"cd busy twice", "cd C:\\CALIB", Answer{1, {}, {}}, calibLine, 1},
      // A refused drive C: cannot be told from a device without it: no
      // command lists the drives.
      {"drive C: answered 6", "drive C:", Answer{6, {}, {}}, calibLine, 6, false, QString(), nullptr, Answer(), true,
       "\"drive C:\""},
      {"drive C: answered 4", "drive C:", Answer{4, {}, {}}, calibLine, 4, false, QString(), nullptr, Answer(), true,
       "\"drive C:\""},
      // A refused folder is a missing one only when C:\ is listed without it.
      {"cd answered 6, C:\\ lists the folder", "cd C:\\CALIB", Answer{6, {}, {}}, calibLine, 6, false, rootWithCalib,
       nullptr, Answer(), false, "\"cd C:\\CALIB\" (listed in C:\\)"},
      {"cd answered 4, C:\\ lists the folder", "cd C:\\CALIB", Answer{4, {}, {}}, calibLine, 4, false, rootWithCalib,
       nullptr, Answer(), false, "\"cd C:\\CALIB\" (listed in C:\\)"},
      {"cd refused, C:\\ lists a line that may be the folder", "cd C:\\CALIB", Answer{3, {}, {}}, calibLine, 3, false,
       rootUnreadable},
      {"cd refused, C:\\ lists nothing", "cd C:\\CALIB", Answer{3, {}, {}}, calibLine, 3, false, QString()},
      {"cd refused, C:\\ not taken", "cd C:\\CALIB", Answer{3, {}, {}}, calibLine, 5, false, QString(), "cd C:\\",
       Answer{5, {}, {}}, false, "\"cd C:\\CALIB\" and \"cd C:\\\""},
      {"cd refused, C:\\ not listed", "cd C:\\CALIB", Answer{3, {}, {}}, calibLine, 58, false, QString(), "dir C:\\",
       Answer{58, {}, {}}},
      // A listing cut short may hide the file behind the cut.
      {"dir fails", "dir", Answer{53, {}, {}}, calibLine, 53},
      {"dir fails without the file", "dir", Answer{58, {}, {}}, line("OTHER.BIN", 3, kT), 58},
      {"get fails", "get C:\\CALIB", Answer{49, {}, QByteArray(100, 'p')}, calibLine, 49},
      {"get brings too little", "get C:\\CALIB", Answer{0, {}, QByteArray(299, 'p')}, calibLine, 61, true},
      // More than listed is a file the listing does not describe: a byte
      // beyond it that is no padding, or a further block.
      {"get brings a byte more", "get C:\\CALIB", Answer{0, {}, QByteArray(301, 'p')}, calibLine, 61, true},
      {"get brings a block more", "get C:\\CALIB", Answer{0, {}, QByteArray(300, 'p') + QByteArray(256, '\0')},
       calibLine, 61, true},
      {"size unreadable", "get C:\\CALIB", Answer{0, {}, QByteArray(300, 'p')}, badSize, 61},
  };
  // The line the box adds for why the calibration could not be looked at
  // or taken (a link that failed adds none: the code says).
  const QMap<QString, QString> why{
      {"cd busy twice", "ST_CALIBRATION_LISTING_NOT_READ"},
      {"dir fails", "ST_CALIBRATION_LISTING_NOT_READ"},
      {"get fails", "ST_CALIBRATION_NOT_FETCHED"},
      {"get brings too little", "ST_CALIBRATION_NOT_AS_LISTED"},
      {"get brings a byte more", "ST_CALIBRATION_NOT_AS_LISTED"},
      {"get brings a block more", "ST_CALIBRATION_NOT_AS_LISTED"},
      {"cd answered 6, C:\\ lists the folder", "ST_CALIBRATION_FOLDER_NOT_TAKEN"},
      {"cd answered 4, C:\\ lists the folder", "ST_CALIBRATION_FOLDER_NOT_TAKEN"},
      {"cd refused, C:\\ lists a line that may be the folder", "ST_CALIBRATION_LISTING_NOT_READ"},
      {"cd refused, C:\\ lists nothing", "ST_CALIBRATION_LISTING_NOT_READ"},
      // Refused into every folder: the box says so.
      {"cd refused, C:\\ not taken", "ST_CALIBRATION_CD_REFUSED"},
      {"size unreadable", "ST_CALIBRATION_LISTING_NOT_READ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The copy of an earlier run stays as it was.
    ASSERT_TRUE(writeFile(calibCopy(), "earlier copy", kT - 100));
    script.commands.clear();
    script.answer(QStringLiteral("dir"), {Answer{0, calibListing({c.listing}), {}}});
    script.answer(QLatin1String(ScriptConsole::kRootC), {Answer{0, c.root, {}}});
    script.answer(QString::fromLatin1(c.failing), {c.answer});
    if (c.second != nullptr) script.answer(QString::fromLatin1(c.second), {c.secondAnswer});
    QDir(logFolder()).removeRecursively();
    page.download(false, QStringLiteral("R"), false);
    script.answer(QString::fromLatin1(c.failing), {Answer{}});
    if (c.second != nullptr) script.answer(QString::fromLatin1(c.second), {Answer{}});
    EXPECT_FALSE(script.commands.contains(QStringLiteral("format *")));
    EXPECT_FALSE(script.commands.contains(QStringLiteral("drive B:")));
    QString box = QStringLiteral("4|ST_UPDATE_ERROR - ST_CALIBRATION_NOT_SAVED");
    if (c.driveRefused) box += QStringLiteral("\nST_DRIVE_C_NOT_TAKEN");
    if (why.contains(QLatin1String(c.what))) box += QLatin1Char('\n') + why.value(QLatin1String(c.what));
    // What the device sent otherwise than listed is kept on this computer,
    // and the box says where.
    const QStringList keptIn = QDir(page.updFolderGet() + QStringLiteral("/tcalibcopy"))
                                   .entryList({QStringLiteral("unidentified_*")}, QDir::Dirs, QDir::Time);
    QString keptFolder;
    if (c.notAsListed) {
      ASSERT_FALSE(keptIn.isEmpty());
      keptFolder = page.updFolderGet() + QStringLiteral("/tcalibcopy/") + keptIn.first();
      const QStringList kept = QDir(keptFolder).entryList({QStringLiteral("tcalib_device_*.bin")}, QDir::Files);
      ASSERT_EQ(kept.size(), 1);
      EXPECT_EQ(fileContent(keptFolder + QLatin1Char('/') + kept.first()), c.answer.file);
      box += QStringLiteral("\nST_CALIBRATION_SENT_KEPT ") + QDir::toNativeSeparators(keptFolder);
    }
    EXPECT_EQ(boxes(), QStringList{box + QStringLiteral("|%1").arg(c.code)});
    QFile copy(calibCopy());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("earlier copy"));
    QStringList logged{"download start - bOverWrite = 1", QStringLiteral("eErrGetCal = %1").arg(c.code),
                       "Calibration not saved - format skipped"};
    if (c.notAsListed) {
      const QStringList kept = QDir(keptFolder).entryList({QStringLiteral("tcalib_device_*.bin")}, QDir::Files);
      logged.insert(1, QStringLiteral("Calibration file of the device (%1 bytes, time %2, found notaslisted) kept in ")
                           .arg(c.answer.file.size())
                           .arg(kT) +
                           QDir::toNativeSeparators(keptFolder + QLatin1Char('/') + kept.value(0)));
      logged.insert(1, QStringLiteral("Calibration on the device not as long as its listing (300 bytes): %1 bytes sent")
                           .arg(c.answer.file.size()));
      QDir(keptFolder).removeRecursively();
    }
    if (c.refusedLogged != nullptr)
      logged.insert(1, QStringLiteral("Calibration look: the device refused %1 eErr = %2")
                           .arg(QLatin1String(c.refusedLogged))
                           .arg(c.code));
    // A fetch that failed on the line is tried again.
    if (c.code == 49)
      for (int attempt = r7zzfw::kUpdCalibFetchAttempts; attempt >= 1; --attempt)
        logged.insert(1, QStringLiteral("Calibration fetch %1 eErr = 49").arg(attempt));
    EXPECT_EQ(log(), logged);
  }
  script.answer(QLatin1String(ScriptConsole::kRootC), {});
}

// A device formatted before has no calibration to lose: the format goes
// ahead, and the console is restarted after it; a device other than the
// one formatted that answers then gets nothing more.
TEST_F(UpdateDownload, ADeviceWithoutCalibrationFolderIsFormattedAndReconnected) {
  archive();
  page.bOvwAll = true;
  const QString calibLine = line("TCALIB.BIN", 300, kT);
  struct Case {
    const char* what;
    const char* failing;
    int code;
    int connectResult;
    bool goesOn;
    bool otherDevice = false;  // another device answers after the restart
  } cases[] = {
      {"no calibration folder", "cd C:\\CALIB", 3, 1, true},
      // Refused with another code: C:'s listing without the folder tells.
      {"no calibration folder, cd answered 6", "cd C:\\CALIB", 6, 1, true},
      {"console reached but not opened", "cd C:\\CALIB", 3, 0, true},
      {"reconnect fails", "cd C:\\CALIB", 3, -1, false},
      {"another device answers", "cd C:\\CALIB", 3, 1, false, true},
  };
  r7zzDeviceIdentity other = ScriptConsole::defaultIdentity();
  other.mac = QStringLiteral("00:11:22:33:44:66");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(writeFile(calibCopy(), "earlier copy", kT - 100));
    script.commands.clear();
    script.waits.clear();
    script.connectResult = c.connectResult;
    script.answer(QStringLiteral("dir"), {Answer{0, ScriptConsole::listing({calibLine}), {}}});
    script.answer(QLatin1String(ScriptConsole::kRootC),
                  {Answer{0, QStringLiteral("C:\\  0 file(s)  0 bytes\r\n") + line("CONFIG", 0, kT, true) + "\r\n", {}}});
    script.answer(QStringLiteral("dbstatus"), {Answer{0, QStringLiteral("0"), {}}});
    script.answer(QString::fromLatin1(c.failing), {Answer{c.code, {}, {}}});
    if (c.otherDevice) script.nextIdentity = other;
    QDir(logFolder()).removeRecursively();
    page.download(false, QStringLiteral("R"), false);
    script.answer(QString::fromLatin1(c.failing), {Answer{}});
    script.answer(QLatin1String(ScriptConsole::kRootC), {});
    script.identity = ScriptConsole::defaultIdentity();

    const int format = script.commands.indexOf(QStringLiteral("format *"));
    ASSERT_GE(format, 0);
    QStringList after{"format *", "byebye", "[connect]"};
    if (c.goesOn) after << "dbstatus";
    // A failed reopening ends the download there.
    EXPECT_EQ(script.commands.mid(format, c.goesOn ? after.size() : -1), after);
    // The folder's refusal was confirmed by the listing of C:\ before, and
    // the device refused the file twice.
    EXPECT_EQ(script.commands.mid(0, format),
              (QStringList{"drive C:", "cd C:\\CALIB", "cd C:\\", "dir", "cd C:\\CALIB", "cd C:\\", "dir",
                           "[xmpack256 1]", "get C:\\CALIB\\TCALIB.BIN", "get C:\\CALIB\\TCALIB.BIN",
                           "[xmpack256 0]"}));
    EXPECT_EQ(script.waits.value(0), 15000u);
    EXPECT_TRUE(script.commands.mid(format).filter(QStringLiteral("TCALIB")).isEmpty());
    EXPECT_EQ(script.commands.contains(QStringLiteral("drive B:")), c.goesOn);
    const QStringList l = log();
    const bool reopened = c.goesOn || c.otherDevice;
    EXPECT_EQ(l.mid(1, 5), (QStringList{"Calibration fetch 1 eErr = 2", "Calibration fetch 2 eErr = 2",
                                        QStringLiteral("eErrGetCal = %1").arg(c.code), "format all eErr = 0",
                                        QStringLiteral("wait after format all eErr = %1").arg(reopened ? 0 : 12)}));
    const QStringList b = boxes();
    if (c.otherDevice) {
      // The box names both; nothing more was sent.
      ASSERT_EQ(b.size(), 1);
      EXPECT_EQ(b.first(), QStringLiteral("4|ST_UPDATE_ERROR - ST_ANOTHER_DEVICE_ANSWERED\n"
                                          "ST_DEVICE_OF_THIS_UPDATE SN=;HW=17;PC=T4KVR-S1;MAC=00:11:22:33:44:55\n"
                                          "ST_DEVICE_ANSWERING SN=;HW=17;PC=T4KVR-S1;MAC=00:11:22:33:44:66|"));
      EXPECT_EQ(l.mid(6), QStringList{"Reconnect - not the device of this run: SN=;HW=17;PC=T4KVR-S1;MAC=00:11:22:33:44:66"});
      continue;
    }
    // The device had no calibration, and has none now; a run that could
    // not go on says so.
    EXPECT_EQ(b, c.goesOn ? QStringList{"2|ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED\nST_DEVICE_HOLDS_NO_CALIBRATION|"}
                          : QStringList{kStopped + "ST_DOWNLOAD_STOPPED_CONSOLE_NOT_REOPENED\n" + kRunAgain + "|12"});
    if (!c.goesOn) {
      EXPECT_EQ(l.mid(6), QStringList{"Download stopped - console not opened again after the format eErr = 12"});
    }
  }
  script.connectResult = 1;
}

TEST_F(UpdateDownload, OnlyTheCalibrationFetchedNowIsPutBack) {
  archive();
  page.bOvwAll = true;
  // A device without calibration file: the copy left by an earlier run
  // (maybe of another device) is not written to it.
  ASSERT_TRUE(writeFile(calibCopy(), "earlier copy", kT - 100));
  script.answer(QStringLiteral("dir"), {Answer{0, calibListing({line("OTHER.BIN", 3, kT)}), {}}});
  script.answer(QStringLiteral("dbstatus"), {Answer{0, QStringLiteral("0"), {}}});
  page.download(false, QStringLiteral("R"), false);
  const int format = script.commands.indexOf(QStringLiteral("format *"));
  ASSERT_GE(format, 0);
  // The device refused the file its listing lacks (twice alike), and got
  // nothing after the format.
  EXPECT_EQ(script.commands.mid(0, format).filter(QStringLiteral("TCALIB")),
            (QStringList{"get C:\\CALIB\\TCALIB.BIN", "get C:\\CALIB\\TCALIB.BIN"}));
  EXPECT_TRUE(script.commands.mid(format).filter(QStringLiteral("TCALIB")).isEmpty());
  EXPECT_EQ(boxes(), QStringList{"2|ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED\nST_DEVICE_HOLDS_NO_CALIBRATION|"});
  EXPECT_TRUE(log().contains(QStringLiteral("eErrGetCal = 0")));
}

// The last box of a run that went through: plain success only while the
// device holds its calibration. A device without one is told so, with the
// copies that may be its own (those of devices without serial number, also
// once the device has one); a put-back whose read-back this computer could
// not store, or the device did not give, says that without a word of
// success, and its copy stays.
TEST_F(UpdateDownload, TheLastBoxSaysWhetherTheDeviceHoldsItsCalibration) {
  archive();
  const QString calibLine = line("TCALIB.BIN", 300, kT);
  const QString kept = page.updFolderGet() + QStringLiteral("/tcalibcopy/unidentified_20240101_000000000");
  const QString completed = QStringLiteral("ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED");
  const QString upToDate = QStringLiteral("ST_UPDATE_SUCCESS - ST_DEVICE_IS_ALREADY_UP_TO_DATE");
  const QString none = QStringLiteral("\nST_DEVICE_HOLDS_NO_CALIBRATION");
  const QString copies = QStringLiteral("\nST_CALIBRATION_COPIES_MAY_BE_ITS_OWN ") + kept;
  struct Case {
    const char* what;
    bool overwriteAll;
    const char* serial;
    bool calibrated;      // the device holds TCALIB.BIN (else its folder is missing)
    bool copyKept;        // a copy of a device without serial number is kept
    bool listingFails;    // the calibration's folder cannot be listed at the end
    bool readBackLost;    // this computer cannot store the put-back's read-back
    QString box;          // a regular expression
    bool listingCut = false;     // the calibration's folder is listed cut inside the file's line
    bool readBackFails = false;  // the device refuses the put-back's read-back
    int driveC = 0;              // what "drive C:" answers
    bool listingLacksIt = false; // the calibration's folder is listed without the file the device holds
  } cases[] = {
      {"overwrite all, calibration put back", true, "", true, true, false, false, "0\\|" + completed + "\\|"},
      {"overwrite all, no calibration", true, "", false, false, false, false, "2\\|" + completed + none + "\\|"},
      {"overwrite all, no calibration, copies kept", true, "", false, true, false, false,
       "2\\|" + completed + none + copies + "\\|"},
      {"overwrite all, no calibration, copies kept, a serial number now", true, "S0001", false, true, false, false,
       "2\\|" + completed + none + copies + "\\|"},
      {"incremental, calibration there", false, "S0001", true, true, false, false, "0\\|" + upToDate + "\\|"},
      {"incremental, no calibration", false, "S0001", false, false, false, false, "2\\|" + upToDate + none + "\\|"},
      {"incremental, no calibration, copies kept", false, "S0001", false, true, false, false,
       "2\\|" + upToDate + none + copies + "\\|"},
      {"incremental, the calibration's folder not listed", false, "S0001", true, false, true, false,
       "2\\|" + upToDate + "\\nST_CALIBRATION_ON_DEVICE_NOT_READ\\|"},
      {"overwrite all, read-back not stored here", true, "", true, false, false, true,
       "4\\|ST_UPDATE_ERROR - ST_CALIBRATION_READBACK_NOT_STORED (.*/tcalibcopy/unidentified_[0-9_]+)"
       "\\nST_CALIBRATION_PUT_BACK_BY_HAND\\|43"},
      // A listing cut short proves no absence: the box says only that the
      // calibration could not be looked at.
      {"incremental, the calibration's folder listed cut short", false, "S0001", true, false, false, false,
       "2\\|" + upToDate + "\\nST_CALIBRATION_ON_DEVICE_NOT_READ\\|", true},
      // Taken by the device, but not read back: the box says so, and the
      // copy stays; nothing says the update succeeded.
      {"overwrite all, read-back refused", true, "", true, false, false, false,
       "4\\|ST_UPDATE_ERROR - ST_CALIBRATION_PUT_NOT_CONFIRMED (.*/tcalibcopy/unidentified_[0-9_]+)"
       "\\nST_CALIBRATION_PUT_BACK_BY_HAND\\|5", false,
       true},
      // A listing that lacks the file the device sends proves nothing; what
      // the device sent is kept.
      {"incremental, the listing lacks the calibration the device sends", false, "S0001", true, false, false, false,
       "2\\|" + upToDate + "\\nST_CALIBRATION_SENT_KEPT .*/tcalibcopy/dev_5330303031\\nST_CALIBRATION_ON_DEVICE_NOT_READ\\|",
       false, false, 0, true},
      // A device that refuses drive C: is told so, not that the link failed.
      {"incremental, drive C: refused", false, "S0001", true, false, false, false,
       "2\\|" + upToDate + "\\nST_CALIBRATION_ON_DEVICE_NOT_READ\\nST_DRIVE_C_NOT_TAKEN\\|", false, false, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(page.updFolderGet() + QStringLiteral("/tcalibcopy")).removeRecursively();
    if (c.copyKept) { ASSERT_TRUE(writeFile(kept + QStringLiteral("/tcalib.bin"), "calibration of some device")); }

    script.identity.serial = QString::fromLatin1(c.serial);
    page.bOvwAll = c.overwriteAll;
    script.commands.clear();
    script.answer(QStringLiteral("drive C:"), {Answer{c.driveC, {}, {}}});
    script.answer(QStringLiteral("cd C:\\CALIB"), {Answer{c.calibrated ? 0 : 3, {}, {}}});
    script.answer(QStringLiteral("dir"), {Answer{0, ScriptConsole::listing({calibLine}), {}}});
    script.answer(QLatin1String(ScriptConsole::kCalibDir),
                  {c.listingFails      ? Answer{58, {}, {}}
                   : c.listingCut      ? Answer{0, calibListing({}) + calibLine.left(5), {}}
                   : c.listingLacksIt ? Answer{0, calibListing({}), {}}
                                       : Answer{0, calibListing({calibLine}), {}}});
    QList<Answer> gets{Answer{0, {}, QByteArray(300, 'k')}};
    if (c.readBackFails) gets << Answer{5, {}, {}};
    // This computer cannot write what the read-back brings.
    if (c.readBackLost) gets << Answer{43, {}, {}};
    // A device without the file refuses it.
    script.answer(QStringLiteral("get C:\\CALIB"), c.calibrated ? gets : QList<Answer>{});
    script.answer(QStringLiteral("dbstatus"), {Answer{0, QStringLiteral("0"), {}}});
    page.download(false, QStringLiteral("R"), false);
    const QStringList b = boxes();
    ASSERT_EQ(b.size(), 1) << b.join(QLatin1Char('\n')).toStdString();
    const QRegularExpressionMatch m = QRegularExpression(QLatin1Char('^') + c.box + QLatin1Char('$')).match(b.first());
    EXPECT_TRUE(m.hasMatch()) << b.first().toStdString();
    if ((c.readBackLost || c.readBackFails) && m.hasMatch()) {
      // The copy stays until a later update finds it on the device.
      QFile copy(m.captured(1) + QStringLiteral("/tcalib.bin"));
      ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
      EXPECT_EQ(copy.readAll(), QByteArray(300, 'k'));
    }
    page.updLogClose();
  }
  script.identity = ScriptConsole::defaultIdentity();
  script.answer(QStringLiteral("drive C:"), {Answer{}});
}

// The copy kept for the device is on the disk before "format *" is sent:
// its bytes and its record flushed, renamed into place, the folder that
// holds them flushed, and every folder on their way (the update folder,
// tcalibcopy, the device's) flushed into its parent, also one that was
// made before by code that did not flush it (the log's).
TEST_F(UpdateDownload, TheKeptCopyIsOnTheDiskBeforeTheFormat) {
  overwriteAllOnSerialDevice();
  const QString base = page.updFolderGet();
  page.updLogClose();
  QDir(base).removeRecursively();
  // The durable writes' steps go into the console's journal, in order.
  durableObserverSet([&](DurableStep step, const QString& path) {
    QString where = path == base ? QStringLiteral(".") : QDir(base).relativeFilePath(path);
    if (where.endsWith(QLatin1Char('/'))) where.chop(1);
    where.replace(serialDir(), QStringLiteral("DEV"));
    const char* what = step == DurableStep::FileSynced ? "synced" : step == DurableStep::Renamed ? "renamed" : "folder";
    script.commands << QStringLiteral("[%1 %2]").arg(QLatin1String(what), where);
  });
  calibratedDevice();
  script.answer(QStringLiteral("get C:\\CALIB"), {Answer{0, {}, QByteArray(300, 'k')}});
  script.answer(QStringLiteral("dbstatus"), {Answer{0, QStringLiteral("0"), {}}});
  page.download(false, QStringLiteral("R"), false);
  durableObserverSet({});
  script.identity = ScriptConsole::defaultIdentity();
  const int format = script.commands.indexOf(QStringLiteral("format *"));
  ASSERT_GE(format, 0);
  EXPECT_EQ(script.commands.mid(0, format + 1),
            (QStringList{"drive C:", "cd C:\\CALIB", "dir", "cd C:\\CALIB", "dir",
                         // The fetch's folder, the update folder in its parent first.
                         "[folder ..]", "[folder .]", "[xmpack256 1]", "get C:\\CALIB\\TCALIB.BIN", "[xmpack256 0]",
                         // The device's folder, each level in its parent.
                         "[folder ..]", "[folder .]", "[folder tcalibcopy]",
                         // The record, then the copy, each renamed into place and its folder flushed.
                         "[synced tcalibcopy/DEV/device.txt]", "[renamed tcalibcopy/DEV/device.txt]",
                         "[folder tcalibcopy/DEV]", "[synced tcalibcopy/DEV/tcalib.bin]",
                         "[renamed tcalibcopy/DEV/tcalib.bin]", "[folder tcalibcopy/DEV]", "format *"}));
  boxes();
}

// What the device still holds otherwise after the last put of the
// calibration is noted in the copy's record, on the disk: the next run puts
// the copy over it without a question. Nothing else is noted of the puts.
TEST_F(UpdateDownload, TheRecordNotesOnTheDiskWhatTheLastPutLeft) {
  overwriteAllOnSerialDevice();
  durableObserverSet([&](DurableStep step, const QString& path) {
    if (step != DurableStep::FileSynced || !path.endsWith(QLatin1String("/device.txt"))) return;
    script.commands << QStringLiteral("[note synced]");
  });
  const QByteArray calib(300, 'k');
  // The device lists every put back a second off.
  const QString before = heldListing();
  const QString after = calibListing({line("TCALIB.BIN", 300, kT + 1)});
  script.answer(QLatin1String(ScriptConsole::kCalibDir), {Answer{0, before, {}}, Answer{0, before, {}}, Answer{0, after, {}}});
  script.answer(QStringLiteral("get C:\\CALIB"), {Answer{0, {}, calib}});
  script.answer(QStringLiteral("dbstatus"), {Answer{0, QStringLiteral("0"), {}}});
  page.download(false, QStringLiteral("R"), false);
  durableObserverSet({});
  script.identity = ScriptConsole::defaultIdentity();
  const QStringList sent = script.commands.filter(QRegularExpression(QStringLiteral("^(\\[note|\\[xmpack1024 1|put C:|format)")));
  QStringList puts;
  for (int i = 0; i < r7zzfw::kUpdCalibPutAttempts; ++i)
    puts << "[xmpack1024 1 0]" << QStringLiteral("put C:\\CALIB\\TCALIB.BIN 300 %1").arg(kT);
  // The record before the format, the failed put's note; then the
  // archive's sends.
  const QStringList expected =
      QStringList{"[note synced]", "format *"} + puts + QStringList{"[note synced]", "[xmpack1024 1 0]"};
  EXPECT_EQ(sent, expected) << script.commands.join(QLatin1Char('\n')).toStdString();
  const QByteArray note =
      fileContent(serialFolder() + QStringLiteral("/device.txt"));
  EXPECT_FALSE(note.contains("putstarted=")) << note.toStdString();
  EXPECT_TRUE(note.contains(QStringLiteral("\nputfailed=300 %1 ").arg(kT + 1).toLatin1())) << note.toStdString();
  EXPECT_EQ(boxes().size(), 1);
}

// A note of the record that cannot be written is told: the last box says
// which record could not be written and why (what the next run does is
// decided from what the device holds, and the device's file is kept before
// anything goes over it).
TEST_F(UpdateDownload, ARecordThatCannotBeWrittenIsTold) {
  overwriteAllOnSerialDevice();
  const QString record = serialFolder() + QStringLiteral("/device.txt");
  // Once the copy is kept, its record can be written no more: where the
  // record is written first stands a folder.
  durableObserverSet([&](DurableStep step, const QString& path) {
    if (step == DurableStep::Renamed && path.endsWith(QLatin1String("/tcalib.bin")))
      QDir().mkpath(record + QStringLiteral(".new"));
  });
  // The device lists every put back a second off: the record is to note
  // what the last put left.
  const QString before = heldListing();
  const QString after = calibListing({line("TCALIB.BIN", 300, kT + 1)});
  script.answer(QLatin1String(ScriptConsole::kCalibDir), {Answer{0, before, {}}, Answer{0, before, {}}, Answer{0, after, {}}});
  script.answer(QStringLiteral("get C:\\CALIB"), {Answer{0, {}, QByteArray(300, 'k')}});
  script.answer(QStringLiteral("dbstatus"), {Answer{0, QStringLiteral("0"), {}}});
  page.download(false, QStringLiteral("R"), false);
  durableObserverSet({});
  QDir(record + QStringLiteral(".new")).removeRecursively();
  script.identity = ScriptConsole::defaultIdentity();
  EXPECT_EQ(script.commands.filter(QStringLiteral("put C:\\CALIB")).size(), r7zzfw::kUpdCalibPutAttempts);
  const QString why = QString::fromLocal8Bit(std::strerror(EISDIR));
  EXPECT_EQ(boxes(), QStringList{QStringLiteral("4|ST_UPDATE_ERROR - ST_CALIBRATION_PUT_DIFFERS %1\n"
                                                "ST_CALIBRATION_NEXT_UPDATE_PUTS_IT_BACK\n"
                                                "ST_CALIBRATION_RECORD_NOT_WRITTEN %2: %3|47")
                                     .arg(QFileInfo(record).absolutePath(), record, why)});
  EXPECT_TRUE(log().contains(
      QStringLiteral("The record of the calibration copy could not be written: %1: %2").arg(record, why)));
}

// The calibration is "put back" only where a read-back showed it: a put the
// device refused, or took, whose read-back never told what the device
// holds, and a read-back this computer cannot store, end the run with a box
// that says so, its code and where the copy stays. A device just formatted
// that refused a put gets it again at once; one that took it is read again
// first.
TEST_F(UpdateDownload, APutBackNeverReadBackIsNeverToldAsPutBack) {
  archive();
  page.bOvwAll = true;
  const QByteArray calib(300, 'k');
  const QString listed = heldListing();
  // A listing cut inside the file's line: it tells nothing.
  const QString garbled = calibListing({}) + line("TCALIB.BIN", 300, kT).left(5);
  struct Case {
    const char* what;
    QList<Answer> puts;   // the answers to the calibration's puts, the last one again and again
    QList<Answer> dirs;   // the readings of C:\CALIB after the two before the format
    QList<Answer> gets;   // the gets after the fetch before the format
    int sent;             // puts of the calibration
    const char* text;
    int code;
    const char* held = "";  // what the box says the device most likely holds
  } cases[] = {
      {"every put refused, every read-back garbled", {Answer{5, {}, {}}}, {Answer{0, garbled, {}}}, {},
       r7zzfw::kUpdCalibPutAttempts, "ST_CALIBRATION_PUT_NOT_TAKEN", 5, "\\nST_CALIBRATION_MOST_LIKELY_NONE"},
      {"the put taken, every read-back garbled", {Answer{0, {}, {}}}, {Answer{0, garbled, {}}}, {}, 1,
       "ST_CALIBRATION_PUT_NOT_CONFIRMED", 61},
      // The link lost at the put; after the reconnect this computer cannot
      // write what the device sends back.
      {"the read-back after a reconnect not stored here", {Answer{50, {}, {}}}, {Answer{0, listed, {}}},
       {Answer{43, {}, {}}}, 1, "ST_CALIBRATION_READBACK_NOT_STORED", 43},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    script.commands.clear();
    QDir(page.updFolderGet() + QStringLiteral("/tcalibcopy")).removeRecursively();
    script.answer(QLatin1String(ScriptConsole::kCalibDir), QList<Answer>{Answer{0, listed, {}}, Answer{0, listed, {}}} + c.dirs);
    script.answer(QStringLiteral("get C:\\CALIB"), QList<Answer>{Answer{0, {}, calib}} + c.gets);
    script.answer(QStringLiteral("put C:\\CALIB"), c.puts);
    script.answer(QStringLiteral("dbstatus"), {Answer{0, QStringLiteral("0"), {}}});
    page.download(false, QStringLiteral("R"), false);
    script.answer(QStringLiteral("put C:\\CALIB"), {});
    EXPECT_EQ(script.commands.filter(QStringLiteral("put C:\\CALIB")).size(), c.sent);
    const QStringList b = boxes();
    ASSERT_EQ(b.size(), 1) << b.join(QLatin1Char('\n')).toStdString();
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^4\\|ST_UPDATE_ERROR - %1 (.*unidentified_[0-9_]+)%3"
                                          "\\nST_CALIBRATION_PUT_BACK_BY_HAND\\|%2$")
                               .arg(QLatin1String(c.text))
                               .arg(c.code)
                               .arg(QLatin1String(c.held)))
            .match(b.first());
    ASSERT_TRUE(m.hasMatch()) << b.first().toStdString();
    // The copy stays for the next update.
    EXPECT_EQ(fileContent(m.captured(1) + QStringLiteral("/tcalib.bin")), calib);
    page.updLogClose();
  }
}

// What the device holds where the copy goes, seen only after a reconnect
// (nothing of it was kept at the start of the run), is kept on this computer
// before the copy goes over it, named and recorded for what it was found to
// be: another calibration as the device's, what a put of the copy left as
// the update's own put. A keep that fails leaves nothing half-written and
// puts nothing over the file; what an earlier keep left half-written goes.
TEST_F(UpdateDownload, WhatTheDeviceHoldsAfterAReconnectIsKeptBeforeThePutGoesOverIt) {
  const QString folder = overwriteAllOnSerialDevice();
  const QByteArray calib(300, 'k');
  const QString listed = heldListing();
  struct Case {
    const char* what;
    QByteArray held;  // on the device after the reconnect
    qint64 time;
    const char* prefix;  // of the file kept for it; null: none kept
    const char* found;
    bool keepFails = false;
  } cases[] = {
      {"another calibration", QByteArray(500, 'o'), kT + 86400, "tcalib_device_", "other"},
      {"the copy cut short, the put's time", calib.left(100), kT, "tcalib_ownput_", "cutshort"},
      {"another calibration that cannot be kept", QByteArray(500, 'o'), kT + 86400, nullptr, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    script.commands.clear();
    QDir(page.updFolderGet() + QStringLiteral("/tcalibcopy")).removeRecursively();
    // What a keep killed halfway left there.
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/tcalib_device_20260101_000000000.bin.new"), "half"));
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/tcalib_device_20260101_000000001.txt"), "a record alone"));
    const QString heldListed = calibListing({line("TCALIB.BIN", c.held.size(), c.time)});
    // Two readings before the format, two after the reconnect, then the
    // copy read back.
    script.answer(QLatin1String(ScriptConsole::kCalibDir), {Answer{0, listed, {}}, Answer{0, listed, {}},
                                                            Answer{0, heldListed, {}}, Answer{0, heldListed, {}},
                                                            Answer{0, listed, {}}});
    script.answer(QStringLiteral("get C:\\CALIB"), {Answer{0, {}, calib}, Answer{0, {}, c.held}, Answer{0, {}, calib}});
    // The link is lost at the first put.
    script.answer(QStringLiteral("put C:\\CALIB"), {Answer{50, {}, {}}, Answer{0, {}, {}}});
    script.answer(QStringLiteral("dbstatus"), {Answer{0, QStringLiteral("0"), {}}});
    // Where the keep's file is written stands a folder.
    QString blocked;
    if (c.keepFails)
      durableObserverSet([&](DurableStep step, const QString& path) {
        if (step != DurableStep::Renamed || !path.contains(QLatin1String("/tcalib_device_")) ||
            !path.endsWith(QLatin1String(".txt")))
          return;
        blocked = path.left(path.size() - 4) + QStringLiteral(".bin.new");
        QDir().mkpath(blocked);
      });
    page.download(false, QStringLiteral("R"), false);
    durableObserverSet({});
    if (!blocked.isEmpty()) QDir(blocked).removeRecursively();
    script.answer(QStringLiteral("put C:\\CALIB"), {});
    const QStringList b = boxes();
    ASSERT_EQ(b.size(), 1);
    // What the earlier keep left half-written is gone.
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/tcalib_device_20260101_000000000.bin.new")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/tcalib_device_20260101_000000001.txt")));
    const QStringList kept = QDir(folder).entryList({QStringLiteral("tcalib_*")}, QDir::Files);
    if (c.keepFails) {
      // Nothing half-written, nothing put over the file: one put, the
      // one that lost the link.
      EXPECT_TRUE(kept.isEmpty()) << kept.join(QLatin1Char(' ')).toStdString();
      EXPECT_EQ(fileContent(folder + QStringLiteral("/tcalib.bin")), calib);
      EXPECT_EQ(script.commands.filter(QStringLiteral("put C:\\CALIB")).size(), 1);
      EXPECT_TRUE(b.first().startsWith(QStringLiteral("4|ST_UPDATE_ERROR - ST_FAILED_TO_WRITE_FILE "))) << b.first().toStdString();
      continue;
    }
    EXPECT_EQ(b.first(), QStringLiteral("0|ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED|"));
    ASSERT_EQ(kept.size(), 2) << kept.join(QLatin1Char(' ')).toStdString();
    const QString bin = folder + QLatin1Char('/') + kept.first();
    EXPECT_TRUE(kept.first().startsWith(QLatin1String(c.prefix)) && kept.first().endsWith(QLatin1String(".bin")))
        << kept.first().toStdString();
    EXPECT_EQ(fileContent(bin), c.held);
    EXPECT_EQ(QFileInfo(bin).lastModified().toSecsSinceEpoch(), c.time);
    EXPECT_TRUE(fileContent(folder + QLatin1Char('/') + kept.at(1)).contains(QByteArray("\nfound=") + c.found + '\n'));
    page.updLogClose();
  }
  script.identity = ScriptConsole::defaultIdentity();
}

// Once the device holds its calibration again, the copy and its folder go.
// A copy that cannot be removed is told in the last box: the advice names
// only the copy and its record, and says that the folder's other files (the
// device's former calibration, a copy set aside) stay; the copy keeps its
// record. The device held its calibration before this run, which formatted
// it: the box does not say it holds it "again".
TEST_F(UpdateDownload, ACopyThatCannotBeRemovedIsToldWithWhatToRemove) {
  const QString folder = overwriteAllOnSerialDevice();
  const QString copy = folder + QStringLiteral("/tcalib.bin");
  calibratedDevice();
  script.answer(QStringLiteral("get C:\\CALIB"), {Answer{0, {}, QByteArray(300, 'k')}});
  script.answer(QStringLiteral("dbstatus"), {Answer{0, QStringLiteral("0"), {}}});
  for (const bool others : {true, false}) {
    SCOPED_TRACE(others ? "other files of the device kept in the folder" : "nothing else in the folder");
    QDir(folder).removeRecursively();
    const QString former = folder + QStringLiteral("/tcalib_device_20240101_000000000");
    if (others) {
      ASSERT_TRUE(writeFile(former + QStringLiteral(".bin"), "former", kT - 100));
      ASSERT_TRUE(writeFile(former + QStringLiteral(".txt"), "its record", kT - 100));
    }
    // Once the put-back is read back, the copy cannot be removed any more
    // (where it stood stands a folder).
    const auto command = page.ops().command;
    int gets = 0;
    page.ops().command = [&](r7zzDirector& d, const QString& line, QString* reply, const QString& file, long size,
                             long total, bool progress, bool errors) {
      const int r = command(d, line, reply, file, size, total, progress, errors);
      if (line.startsWith(QLatin1String("get C:\\CALIB")) && ++gets == 2) {
        QFile::remove(copy);
        QDir().mkpath(copy + QStringLiteral("/in use"));
      }
      return r;
    };
    page.download(false, QStringLiteral("R"), false);
    page.ops().command = command;
    QString box = QStringLiteral("2|ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED\n"
                                 "ST_CALIBRATION_HELD ST_CALIBRATION_COPY_NOT_REMOVED %1, %2/device.txt")
                      .arg(copy, folder);
    if (others) box += QStringLiteral("\nST_CALIBRATION_OTHER_FILES_STAY");
    EXPECT_EQ(boxes(), QStringList{box + QLatin1Char('|')});
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/device.txt")));
    EXPECT_EQ(QFileInfo::exists(former + QStringLiteral(".bin")), others);
    EXPECT_TRUE(log().contains(QStringLiteral("The calibration copy the device holds could not be removed: ") + copy));
  }
  script.identity = ScriptConsole::defaultIdentity();
  QDir(folder).removeRecursively();
}

// The device's texts in a box are shown as the record keeps them: a line
// break in them makes no line of the box's own.
TEST_F(UpdateDownload, TheDevicesTextsInABoxMakeNoLineOfTheirOwn) {
  archive();
  page.bOvwAll = true;
  r7zzDeviceIdentity other = ScriptConsole::defaultIdentity();
  other.product = QStringLiteral("T4KVR\nST_DEVICE_ANSWERING forged");
  script.answer(QStringLiteral("dir"), {Answer{0, ScriptConsole::listing({line("TCALIB.BIN", 300, kT)}), {}}});
  script.answer(QStringLiteral("cd C:\\CALIB"), {Answer{3, {}, {}}});
  script.answer(QStringLiteral("dbstatus"), {Answer{0, QStringLiteral("0"), {}}});
  script.nextIdentity = other;
  page.download(false, QStringLiteral("R"), false);
  script.identity = ScriptConsole::defaultIdentity();
  const QStringList b = boxes();
  ASSERT_EQ(b.size(), 1);
  EXPECT_EQ(b.first().count(QLatin1Char('\n')), 2) << b.first().toStdString();
  EXPECT_TRUE(b.first().contains(QLatin1String("PC=T4KVR\\x0AST_DEVICE_ANSWERING forged;"))) << b.first().toStdString();
}

TEST_F(UpdateDownload, FileSystemStatusAndCheck) {
  archive();
  page.bOvwAll = true;
  // A device without calibration file.
  script.answer(QStringLiteral("dir"), {Answer{0, calibListing({}), {}}});
  struct Case {
    const char* what;
    QList<Answer> dbstatus;
    Answer check;
    int queries;
    bool goesOn;
    QString logged;  // a line of the log (empty: none looked for)
  } cases[] = {
      {"ready at once", {Answer{0, QStringLiteral("0"), {}}}, Answer{}, 1, true, "iDBTest = 0, eErr = 0, sOut = 0"},
      {"never ready", {Answer{0, QStringLiteral("1"), {}}}, Answer{}, 14, true, {}},
      {"status fails", {Answer{58, {}, {}}}, Answer{}, 1, true, {}},
      {"bad sectors are no failure", {Answer{0, QStringLiteral("0"), {}}}, Answer{19, QStringLiteral("3/2048"), {}}, 1, true, {}},
      {"check fails", {Answer{0, QStringLiteral("0"), {}}}, Answer{7, {}, {}}, 1, false, {}},
      // The reply as the log shows any text of the device: what is no
      // printable character of a name as \xNN.
      {"status garbled", {Answer{51, QString::fromLatin1("1\x1b[\xBA\r\n"), {}}}, Answer{}, 1, true,
       "iDBTest = 0, eErr = 51, sOut = 1\\x1B[\\xBA\\x0D\\x0A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    script.commands.clear();
    script.waits.clear();
    script.answer(QStringLiteral("dbstatus"), c.dbstatus);
    script.answer(QStringLiteral("check"), {c.check});
    QDir(logFolder()).removeRecursively();
    page.download(false, QStringLiteral("R"), false);
    EXPECT_EQ(script.commands.count(QStringLiteral("dbstatus")), c.queries);
    EXPECT_EQ(script.waits.size(), c.queries == 14 ? 14 : 0);
    EXPECT_EQ(script.commands.contains(QStringLiteral("drive B:")), c.goesOn);
    const QStringList l = log();
    EXPECT_EQ(l.contains(QStringLiteral("FS check eErr = %1").arg(c.goesOn ? 0 : c.check.code)), true);
    if (!c.logged.isEmpty()) {
      EXPECT_TRUE(l.contains(c.logged)) << l.join(QLatin1Char('\n')).toStdString();
    }
    boxes();
  }
}

// The walk stops at the first folder the device does not list, and the
// run's last box names it: the operator sees that the update failed.
TEST_F(UpdateDownload, IncrementalWalkStopsAtTheFirstFailingFolder) {
  const QString tree = page.qPanelPkgDir + QStringLiteral("/filesys");
  const QString root = ScriptConsole::listing({line("A", 0, kT, true), line("B", 0, kT, true)});
  const QString folderA = ScriptConsole::folderListing(QStringLiteral("B:\\A"), {line("X.BIN", 1, kT)});
  struct Case {
    const char* what;
    QList<Answer> cd;      // answers to "cd A", then "cd B"
    QList<Answer> dir;     // root listing, then the folders'
    QList<Answer> cdRoot;  // answers to "cd B:\", the first one the download's own
    int code;
    QStringList sent;
    QString box;
  } cases[] = {
      {"cd fails",
       {Answer{3, {}, {}}},
       {Answer{0, root, {}}},
       {Answer{}},
       3,
       {"cd B:\\", "dir", "cd A"},
       kStopped + "ST_DOWNLOAD_STOPPED_FOLDER_NOT_LISTED B:\\A\n" + kRunAgain + "|3"},
      // An empty listing of A is not masked by B's success.
      {"first folder lists nothing",
       {Answer{}},
       {Answer{0, root, {}}, Answer{0, {}, {}}},
       {Answer{}},
       61,
       {"cd B:\\", "dir", "cd A", "dir"},
       kStopped + "ST_DOWNLOAD_STOPPED_LISTING_EMPTY B:\\A\n" + kRunAgain + "|61"},
      {"the way back to B:\\ refused",
       {Answer{}},
       {Answer{0, root, {}}, Answer{0, folderA, {}}},
       {Answer{}, Answer{4, {}, {}}},
       4,
       {"cd B:\\", "dir", "cd A", "dir", "cd B:\\"},
       kStopped + "ST_DOWNLOAD_STOPPED_NOT_DONE cd B:\\\n" + kRunAgain + "|4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(writeFile(tree + QStringLiteral("/A/X.BIN"), "x"));
    script.commands.clear();
    script.answer(QStringLiteral("cd A"), c.cd);
    script.answer(QStringLiteral("dir"), c.dir);
    script.answer(QStringLiteral("cd B:\\"), c.cdRoot);
    QDir(logFolder()).removeRecursively();
    page.download(false, QStringLiteral("R"), false);
    EXPECT_EQ(script.commands.mid(1), c.sent);
    const QStringList l = log();
    EXPECT_TRUE(l.contains(QStringLiteral("End eErr = %1").arg(c.code))) << l.join(QLatin1Char('\n')).toStdString();
    const QStringList b = boxes();
    EXPECT_EQ(b, QStringList{c.box}) << b.join(QLatin1Char('\n')).toStdString();
  }
  script.answer(QStringLiteral("cd B:\\"), {});
}

// Every incremental download that stops ends with a box that says the
// update failed, what was not sent or not done, and the code; the boxes
// the file's send and the flush show stay, and so do the log's lines.
TEST_F(UpdateDownload, AnIncrementalDownloadThatStopsEndsWithABoxThatSaysWhere) {
  const QString tree = page.qPanelPkgDir + QStringLiteral("/filesys");
  const QString notCopied = tree + QStringLiteral("/NEW/Y.BIN");
  const QString send = QStringLiteral("ST_DOWNLOAD_STOPPED_FILE_NOT_SENT B:\\A\\X.BIN\n") + kRunAgain;
  struct Case {
    const char* what;
    const char* failing;  // the command that fails, and its code
    int code;
    QStringList boxes;
    bool endLogged;  // "End eErr = code" is logged
    int blocksOn = 0;  // what the switch to larger blocks answers
  } cases[] = {
      {"B:\\ not taken", "cd B:\\", 3, {kStopped + "ST_DOWNLOAD_STOPPED_FOLDER_NOT_LISTED B:\\\n" + kRunAgain + "|3"}, false},
      {"B:\\ listed as nothing", "dir", 0, {kStopped + "ST_DOWNLOAD_STOPPED_LISTING_EMPTY B:\\\n" + kRunAgain + "|61"},
       false},
      // Where the additional file goes in the unpacked tree stands a file.
      {"an additional file not copied on this computer", nullptr, 0,
       {kStopped + "ST_DOWNLOAD_STOPPED_FILE_NOT_COPIED " + notCopied + "\nST_DOWNLOAD_STOPPED_PC_RUN_AGAIN|43"}, true},
      {"a file's put refused", "put B:\\A\\X.BIN", 5,
       {QStringLiteral("4|ST_ERROR_WHILE_DOWNLOADING_FILE X.BIN|5"), kStopped + send + "|5"}, true},
      {"its copy to A: refused", "copy B:\\A\\X.BIN A: 0", 6,
       {QStringLiteral("4|ST_ERROR_WHILE_DOWNLOADING_FILE X.BIN|6"),
        kStopped + "ST_DOWNLOAD_STOPPED_NOT_DONE copy B:\\A\\X.BIN A: 0\n" + kRunAgain + "|6"},
       true},
      {"the flush refused", "flush A:", 7,
       {QStringLiteral("4|ST_COULD_NOT_FLUSH_FILESYSTEM|7"),
        kStopped + "ST_DOWNLOAD_STOPPED_NOT_DONE flush A:\n" + kRunAgain + "|7"},
       true},
      {"the larger blocks refused", nullptr, 0,
       {kStopped + "ST_DOWNLOAD_STOPPED_BLOCKS_NOT_SWITCHED\n" + kRunAgain + "|9"}, true, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(tree).removeRecursively();
    QDir(page.qPanelPkgDir + QStringLiteral("/addfiles")).removeRecursively();
    ASSERT_TRUE(writeFile(tree + QStringLiteral("/A/X.BIN"), "x", kT));
    if (QLatin1String(c.what) == QLatin1String("an additional file not copied on this computer")) {
      ASSERT_TRUE(writeFile(page.qPanelPkgDir + QStringLiteral("/addfiles/NEW/Y.BIN"), "y", kT));
      ASSERT_TRUE(writeFile(tree + QStringLiteral("/NEW"), "a file where the folder goes", kT));
    }
    script = ScriptConsole();
    script.install(page);
    emptyDevice();
    calibratedDevice();
    if (c.failing != nullptr) script.answer(QString::fromLatin1(c.failing), {Answer{c.code, {}, {}}});
    // A switch refused as over Ethernet, with its code; one taken brings the
    // session to its size, as the script's does.
    const auto switched = page.ops().xmpack1024;
    page.ops().xmpack1024 = [&c, switched](r7zzDirector& d, bool on, bool reduced) {
      const int taken = switched(d, on, reduced);
      return on && c.blocksOn != 0 ? c.blocksOn : taken;
    };
    QDir(logFolder()).removeRecursively();
    page.download(false, QStringLiteral("R"), false);
    const QStringList b = boxes();
    EXPECT_EQ(b, c.boxes) << b.join(QLatin1Char('\n')).toStdString();
    const QString stopCode = c.boxes.last().section(QLatin1Char('|'), 2);
    const QStringList l = log();
    EXPECT_EQ(l.contains(QStringLiteral("End eErr = ") + stopCode), c.endLogged) << l.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(l.last().startsWith(QLatin1String("Download stopped - "))) << l.join(QLatin1Char('\n')).toStdString();
    // Nothing is sent once the download stopped.
    EXPECT_FALSE(script.commands.contains(QStringLiteral("drive C:"))) << script.commands.join(QLatin1Char('\n')).toStdString();
  }
}

// The same for a download with Overwrite All: what stops it before the
// package goes (the format, the check, the console not opened again, the
// link not back), on its way (a file, the archive, the unpacking) and at
// its end.
TEST_F(UpdateDownload, AnOverwriteAllDownloadThatStopsEndsWithABoxThatSaysWhere) {
  const QString notDone = QStringLiteral("ST_DOWNLOAD_STOPPED_NOT_DONE ");
  struct Case {
    const char* what;
    const char* failing;  // the command that fails, and its code
    int code;
    QStringList boxes;
    int connectResult = 1;  // what opening the console again returns
    int blocksOff = 0;      // what the switch back from larger blocks answers
  } cases[] = {
      {"the format refused", "format *", 5, {kStopped + notDone + "format *\n" + kRunAgain + "|5"}},
      {"the check refused", "check", 7,
       {QStringLiteral("4|ST_COMMUNICATION_ERROR|7"), kStopped + notDone + "check\n" + kRunAgain + "|7"}},
      // Whether the device checked is not known.
      {"the link lost at the check, the device not reached again", "check", 58,
       {kStopped + "ST_DOWNLOAD_STOPPED_NOT_KNOWN check\n" + kRunAgain + "|58"}, -1},
      {"drive B: refused", "drive B:", 4, {kStopped + notDone + "drive B:\n" + kRunAgain + "|4"}},
      {"an additional file's put refused", "put B:\\A.BIN", 5,
       {QStringLiteral("4|ST_ERROR_WHILE_DOWNLOADING_FILE A.BIN|5"),
        kStopped + "ST_DOWNLOAD_STOPPED_FILE_NOT_SENT B:\\A.BIN\n" + kRunAgain + "|5"}},
      {"the archive's put refused", "put A:\\filesys.tar", 8,
       {kStopped + "ST_DOWNLOAD_STOPPED_FILE_NOT_SENT A:\\filesys.tar\n" + kRunAgain + "|8"}},
      {"the unpacking into A: refused", "drive A:", 9, {kStopped + notDone + "drive A:\n" + kRunAgain + "|9"}},
      {"the archive not deleted", "del A:\\filesys.tar", 10,
       {kStopped + notDone + "del A:\\filesys.tar\n" + kRunAgain + "|10"}},
      {"the larger blocks not switched off", nullptr, 0,
       {kStopped + "ST_DOWNLOAD_STOPPED_BLOCKS_NOT_SWITCHED\n" + kRunAgain + "|11"}, 1, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(page.qPanelPkgDir).removeRecursively();
    archive();
    ASSERT_TRUE(writeFile(page.qPanelPkgDir + QStringLiteral("/addfiles/A.BIN"), "a", kT));
    page.bOvwAll = true;
    script = ScriptConsole();
    script.install(page);
    // A device without calibration: nothing to put back.
    script.answer(QLatin1String(ScriptConsole::kCalibDir), {Answer{0, calibListing({}), {}}});
    script.answer(QStringLiteral("dbstatus"), {Answer{0, QStringLiteral("0"), {}}});
    if (c.failing != nullptr) script.answer(QString::fromLatin1(c.failing), {Answer{c.code, {}, {}}});
    script.connectResult = c.connectResult;
    // The archive's group of transfers is the second.
    int switchedOff = 0;
    const auto switched = page.ops().xmpack1024;
    page.ops().xmpack1024 = [&, switched](r7zzDirector& d, bool on, bool reduced) {
      const int taken = switched(d, on, reduced);
      return !on && ++switchedOff == 2 ? c.blocksOff : taken;
    };
    QDir(logFolder()).removeRecursively();
    page.download(false, QStringLiteral("R"), false);
    const QStringList b = boxes();
    EXPECT_EQ(b, c.boxes) << b.join(QLatin1Char('\n')).toStdString();
    // The log's lines stay, the stop's after them.
    const QStringList l = log();
    EXPECT_TRUE(l.last().startsWith(QLatin1String("Download stopped - "))) << l.join(QLatin1Char('\n')).toStdString();
  }
  page.bOvwAll = false;
}

// Where the calibration is not on the device as it was, one last box says
// both: the calibration's state first, then where the download stopped,
// with the stop's code.
TEST_F(UpdateDownload, OneLastBoxTellsTheCalibrationsStateAndWhereTheDownloadStopped) {
  archive();
  page.bOvwAll = true;
  const QByteArray calib(300, 'k');
  const QString before = heldListing();
  // Every put back is listed an hour early.
  const QString after = calibListing({line("TCALIB.BIN", 300, kT - 3600)});
  script.answer(QLatin1String(ScriptConsole::kCalibDir), {Answer{0, before, {}}, Answer{0, before, {}}, Answer{0, after, {}}});
  script.answer(QStringLiteral("get C:\\CALIB"), {Answer{0, {}, calib}});
  script.answer(QStringLiteral("dbstatus"), {Answer{0, QStringLiteral("0"), {}}});
  script.answer(QStringLiteral("untar A:\\filesys.tar"), {Answer{6, {}, {}}});
  page.download(false, QStringLiteral("R"), false);
  const QStringList b = boxes();
  ASSERT_EQ(b.size(), 1) << b.join(QLatin1Char('\n')).toStdString();
  const QRegularExpression box(QStringLiteral(
      "^4\\|ST_UPDATE_ERROR - ST_CALIBRATION_PUT_DIFFERS .*/tcalibcopy/unidentified_[0-9_]+\\n"
      "ST_CALIBRATION_PUT_BACK_BY_HAND\\n"
      "ST_DOWNLOAD_STOPPED_NOT_DONE untar A:\\\\filesys\\.tar\\|6$"));
  EXPECT_TRUE(box.match(b.first()).hasMatch()) << b.first().toStdString();
  const QStringList l = log();
  EXPECT_TRUE(l.contains(QStringLiteral("Update end - calibration not restored"))) << l.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(l.contains(QStringLiteral("UNTAR A to B eErr = 6"))) << l.join(QLatin1Char('\n')).toStdString();
  page.bOvwAll = false;
}

TEST_F(UpdateDownload, NamesFromTheDeviceNeverReachOutsideTheUnpackedTree) {
  const QString tree = page.qPanelPkgDir + QStringLiteral("/filesys");
  ASSERT_TRUE(writeFile(tree + QStringLiteral("/A/X.BIN"), "xx", kT));
  // Files beside and above the tree that a device name could point at.
  const QString above = page.qPanelPkgDir + QStringLiteral("/EVIL.BIN");
  const QString beside = page.qPanelPkgDir + QStringLiteral("/A/X.BIN");
  ASSERT_TRUE(writeFile(above, "ee", kT));
  ASSERT_TRUE(writeFile(beside, "xx", kT));
  calibratedDevice();
  script.answer(QStringLiteral("dir"),
                {Answer{0, ScriptConsole::listing({line("../EVIL.BIN", 2, kT), line("..", 0, kT, true), line("../A", 0, kT, true),
                                                    line("A", 0, kT, true)}),
                        {}},
                 Answer{0, ScriptConsole::listing({line("../X.BIN", 2, kT), line("X.BIN", 2, kT)}), {}}});
  page.download(false, QStringLiteral("R"), false);
  EXPECT_TRUE(QFile::exists(above));
  EXPECT_TRUE(QFile::exists(beside));
  // The one file named plainly was compared (and is the same).
  EXPECT_FALSE(QFile::exists(tree + QStringLiteral("/A/X.BIN")));
  EXPECT_FALSE(script.commands.contains(QStringLiteral("cd ../A")));
  EXPECT_FALSE(script.commands.contains(QStringLiteral("cd ..")));
  EXPECT_EQ(boxes(), QStringList{"0|ST_UPDATE_SUCCESS - ST_DEVICE_IS_ALREADY_UP_TO_DATE|"});
}

TEST_F(UpdateDownload, FiftyDifferingFilesGoOneByOneFiftyOneAsTheArchive) {
  for (int n : {50, 51}) {
    SCOPED_TRACE(n);
    QDir(page.qPanelPkgDir).removeRecursively();
    archive();
    for (const PkgFile& f : numberedFiles(n)) ASSERT_TRUE(writeFile(page.qPanelPkgDir + QStringLiteral("/filesys/") + f.path, f.data, f.mtime));
    emptyDevice();
    calibratedDevice();
    // What the files sent one by one are listed with afterwards.
    QStringList sent;
    for (const PkgFile& f : numberedFiles(n)) sent << line(qPrintable(f.path.mid(5)), f.data.size(), f.mtime);
    for (const char* folder : {"B:\\DATA", "A:\\DATA"})
      script.answer(QStringLiteral("dir ") + QLatin1String(folder),
                    {Answer{0, ScriptConsole::folderListing(QLatin1String(folder), sent), {}}});
    script.commands.clear();
    page.download(false, QStringLiteral("R"), false);
    const int single = script.commands.filter(QRegularExpression(QStringLiteral("^put B:\\\\DATA\\\\F\\d\\d\\.BIN "))).size();
    const bool whole = script.commands.filter(QStringLiteral("put A:\\filesys.tar")).size() == 1;
    EXPECT_EQ(single, n == 50 ? 50 : 0);
    EXPECT_EQ(whole, n == 51);
    if (n == 51) {
      // "drive B:" again before the archive's run.
      EXPECT_EQ(script.commands.count(QStringLiteral("drive B:")), 2);
    } else {
      EXPECT_EQ(script.commands.count(QStringLiteral("copy B:\\DATA\\F49.BIN A: 0")), 1);
      // The flush, then the folder the files went to on both drives (read
      // twice, each drive taken first, B:, where the files went, last),
      // before the calibration's folder is looked at.
      EXPECT_EQ(script.commands.mid(script.commands.size() - 16),
                (QStringList{"flush A:", "drive A:", "cd A:\\DATA", "dir", "cd A:\\DATA", "dir", "drive B:",
                             "cd B:\\DATA", "dir", "cd B:\\DATA", "dir", "drive C:", "cd C:\\CALIB", "dir",
                             "cd C:\\CALIB", "dir"}));
    }
    EXPECT_EQ(boxes(), QStringList{"0|ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED|"});
  }
}

TEST_F(UpdateDownload, AdditionalFilesJoinTheComparisonUnlessTheArchiveHasThem) {
  const QString tree = page.qPanelPkgDir + QStringLiteral("/filesys");
  ASSERT_TRUE(writeFile(tree + QStringLiteral("/A/X.BIN"), "archive", kT));
  ASSERT_TRUE(writeFile(page.qPanelPkgDir + QStringLiteral("/addfiles/A/X.BIN"), "additional", kT + 50));
  // In a folder the archive does not have.
  ASSERT_TRUE(writeFile(page.qPanelPkgDir + QStringLiteral("/addfiles/NEW/Y.BIN"), "y", kT + 60));
  emptyDevice();
  page.download(false, QStringLiteral("R"), false);
  EXPECT_EQ(script.commands.filter(QStringLiteral("put B:\\")),
            (QStringList{QStringLiteral("put B:\\A\\X.BIN 7 %1").arg(kT), QStringLiteral("put B:\\NEW\\Y.BIN 1 %1").arg(kT + 60)}));
}

// A put the device never took (each refused or not answered whole, none
// sent for want of the block size) is told as not put back, never as a put
// that differs: the box says why, with the device's code, and what the
// device holds; the copy's record notes nothing. A put taken that differs is
// noted, and the log counts the puts that went.
TEST_F(UpdateDownload, APutTheDeviceNeverTookIsToldSoAndNotedNowhere) {
  archive();
  page.bOvwAll = true;
  const QByteArray calib(300, 'k');
  const QByteArray other = QByteArray(299, 'k') + 'q';
  const QString listed = heldListing();
  const QString none = calibListing({});
  const QList<int> refused3{4, 4, 4};
  struct Case {
    const char* what;
    QList<Answer> puts;     // the answers to the calibration's puts, the last one again and again
    QList<int> switches;    // the answers to the switches of the block size after the fetch's
    QString after;          // the listing of C:\CALIB after a put
    QList<Answer> gets;     // the gets after the fetch (the last one again and again)
    int sent;
    const char* box;
    int code;
    const char* logged;
    bool noted;
  } cases[] = {
      {"every put refused", {Answer{5, {}, {}}}, {}, none, {Answer{2, {}, {}}}, 3,
       "ST_CALIBRATION_PUT_NONE_TAKEN %1\nST_CALIBRATION_NONE_AFTER_FORMAT\nST_CALIBRATION_PUT_BACK_BY_HAND", 5,
       "Calibration not put back, the device took none of 3 puts eErr = 5 - the device has no calibration after the format",
       false},
      {"every put's answer garbled, nothing on the device after it", {Answer{51, {}, {}}}, {}, none,
       {Answer{2, {}, {}}}, 3,
       "ST_CALIBRATION_PUT_NONE_TAKEN %1\nST_CALIBRATION_NONE_AFTER_FORMAT\nST_CALIBRATION_PUT_BACK_BY_HAND", 51,
       "Calibration not put back, the device took none of 3 puts eErr = 51", false},
      {"every switch refused", {}, refused3 + refused3 + refused3, none, {}, 0,
       "ST_CALIBRATION_PUT_BLOCKS_NOT_TAKEN %1\nST_CALIBRATION_NONE_AFTER_FORMAT\nST_CALIBRATION_PUT_BACK_BY_HAND", 61,
       "Calibration not put back, no put sent: block size not taken eErr = 61", false},
      // The read-back's fetch switches too.
      {"one put taken that differs, then every switch refused", {Answer{0, {}, {}}}, QList<int>{0, 0} + refused3 + refused3,
       listed, {Answer{0, {}, other}}, 1, "ST_CALIBRATION_PUT_DIFFERS %1\nST_CALIBRATION_PUT_BACK_BY_HAND", 47,
       "Calibration not held as it was after 1 puts", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    script.commands.clear();
    QDir(page.updFolderGet() + QStringLiteral("/tcalibcopy")).removeRecursively();
    QDir(logFolder()).removeRecursively();
    script.answer(QLatin1String(ScriptConsole::kCalibDir), {Answer{0, listed, {}}, Answer{0, listed, {}}, Answer{0, c.after, {}}});
    script.answer(QStringLiteral("get C:\\CALIB"), QList<Answer>{Answer{0, {}, calib}} + c.gets);
    script.answer(QStringLiteral("put C:\\CALIB"), c.puts);
    script.answer(QStringLiteral("dbstatus"), {Answer{0, QStringLiteral("0"), {}}});
    script.xmpackCodes = QList<int>{0} + c.switches;
    page.download(false, QStringLiteral("R"), false);
    script.answer(QStringLiteral("put C:\\CALIB"), {});
    EXPECT_EQ(script.commands.filter(QStringLiteral("put C:\\CALIB")).size(), c.sent);
    const QStringList kept = QDir(page.updFolderGet() + QStringLiteral("/tcalibcopy"))
                                 .entryList({QStringLiteral("unidentified_*")}, QDir::Dirs);
    ASSERT_EQ(kept.size(), 1);
    const QString folder = page.updFolderGet() + QStringLiteral("/tcalibcopy/") + kept.first();
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("4|ST_UPDATE_ERROR - %1|%2")
                                       .arg(QString::fromLatin1(c.box).arg(folder))
                                       .arg(c.code)});
    // The copy stays; its record notes what a taken put left, and only that.
    EXPECT_EQ(fileContent(folder + QStringLiteral("/tcalib.bin")), calib);
    const QByteArray record = fileContent(folder + QStringLiteral("/device.txt"));
    EXPECT_EQ(record.contains("\nputfailed="), c.noted) << record.toStdString();
    if (c.noted) {
      EXPECT_TRUE(record.contains(QByteArray("\nputfailed=300 ") + QByteArray::number(kT) + ' ' +
                                  QCryptographicHash::hash(other, QCryptographicHash::Sha256).toHex() + '\n'));
    }
    const QStringList l = log();
    EXPECT_FALSE(l.filter(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(QLatin1String(c.logged)))).isEmpty())
        << l.join(QLatin1Char('\n')).toStdString();
    page.updLogClose();
  }
  script.xmpackCodes.clear();
}

// On a noisy line a put may arrive changed and be taken so, and the next
// one be cut and the reading after it tell nothing: the box says what the
// last whole reading showed (what the earlier put left), and the copy's
// record notes that file for the next update. Each log line says what was
// seen, the puts numbered as they went.
TEST_F(UpdateDownload, WhatTheLastWholeReadingShowedIsToldAndWhatAPutLeftIsNoted) {
  const QString folder = overwriteAllOnSerialDevice();
  const QByteArray calib(300, 'k');
  const QString listed = heldListing();
  const QString none = calibListing({});
  const QString later = calibListing({line("TCALIB.BIN", 300, kT + 1)});
  const QString cut = calibListing({}) + line("TCALIB.BIN", 300, kT + 1).left(5);
  // Two readings before the format; after put 1 (refused) no file; after
  // put 2 (taken, its time changed on the line) the copy's bytes a second
  // late; after put 3 (cut) nothing whole.
  script.answer(QLatin1String(ScriptConsole::kCalibDir),
                {Answer{0, listed, {}}, Answer{0, listed, {}}, Answer{0, none, {}}, Answer{0, none, {}},
                 Answer{0, later, {}}, Answer{0, later, {}}, Answer{0, cut, {}}});
  script.answer(QStringLiteral("get C:\\CALIB"),
                {Answer{0, {}, calib}, Answer{2, {}, {}}, Answer{2, {}, {}}, Answer{0, {}, calib}});
  script.answer(QStringLiteral("put C:\\CALIB"), {Answer{5, {}, {}}, Answer{0, {}, {}}, Answer{48, {}, {}}});
  script.answer(QStringLiteral("dbstatus"), {Answer{0, QStringLiteral("0"), {}}});
  page.download(false, QStringLiteral("R"), false);
  script.answer(QStringLiteral("put C:\\CALIB"), {});
  script.identity = ScriptConsole::defaultIdentity();
  EXPECT_EQ(script.commands.filter(QStringLiteral("put C:\\CALIB")).size(), r7zzfw::kUpdCalibPutAttempts);
  EXPECT_EQ(boxes(), QStringList{QStringLiteral("4|ST_UPDATE_ERROR - ST_CALIBRATION_PUT_NOT_TAKEN %1\n"
                                                "ST_CALIBRATION_MOST_LIKELY_PUT_LEFT\n"
                                                "ST_CALIBRATION_NEXT_UPDATE_LOOKS|48")
                                     .arg(folder)});
  const QByteArray record = fileContent(folder + QStringLiteral("/device.txt"));
  EXPECT_TRUE(record.contains(QByteArray("\nputfailed=300 ") + QByteArray::number(kT + 1) + ' ' +
                              QCryptographicHash::hash(calib, QCryptographicHash::Sha256).toHex() + '\n'))
      << record.toStdString();
  const QStringList l = log();
  const QStringList seen = l.filter(QRegularExpression(QStringLiteral("^Calibration (put|after put) ")));
  ASSERT_GE(seen.size(), 5) << l.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(seen.mid(0, 5), (QStringList{"Calibration put 1 eErr = 5", "Calibration after put 1: no file on the device",
                                         QStringLiteral("Calibration after put 2: the device holds 300 bytes, time %1, "
                                                        "not the copy")
                                             .arg(kT + 1),
                                         "Calibration put 3 eErr = 48",
                                         "Calibration after put 3: not read whole eErr = 61"}))
      << l.join(QLatin1Char('\n')).toStdString();
}

// "format *" carried out and answered 0, the number of its answer changed
// on the line: a number neither the device nor the link gives is an answer
// not known. The last box says so, and says what the device was read to
// hold after the puts, not that this update formatted it.
TEST_F(UpdateDownload, AFormatAnsweredWithANumberNoOneGivesIsNotToldAsFormattedNorAsNotDone) {
  const QString folder = overwriteAllOnSerialDevice();
  const QString listed = heldListing();
  for (const int code : {20000, 8000, 4000}) {
    SCOPED_TRACE(code);
    script.commands.clear();
    QDir(page.updFolderGet() + QStringLiteral("/tcalibcopy")).removeRecursively();
    script.answer(QLatin1String(ScriptConsole::kCalibDir),
                  {Answer{0, listed, {}}, Answer{0, listed, {}}, Answer{0, calibListing({}), {}}});
    script.answer(QStringLiteral("get C:\\CALIB"), {Answer{0, {}, QByteArray(300, 'k')}, Answer{2, {}, {}}});
    script.answer(QStringLiteral("format *"), {Answer{code, {}, {}}});
    script.answer(QStringLiteral("put C:\\CALIB"), {Answer{5, {}, {}}});
    script.answer(QStringLiteral("dbstatus"), {Answer{0, QStringLiteral("0"), {}}});
    page.download(false, QStringLiteral("R"), false);
    EXPECT_EQ(script.commands.filter(QStringLiteral("put C:\\CALIB")).size(), r7zzfw::kUpdCalibPutAttempts);
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("4|ST_UPDATE_ERROR - ST_CALIBRATION_PUT_NONE_TAKEN %1\n"
                                                  "ST_DEVICE_HOLDS_NO_CALIBRATION\n"
                                                  "ST_CALIBRATION_NEXT_UPDATE_PUTS_IT_BACK\n"
                                                  "ST_DOWNLOAD_STOPPED_NOT_KNOWN format *|%2")
                                       .arg(folder)
                                       .arg(code)});
    page.updLogClose();
  }
  script.answer(QStringLiteral("format *"), {});
  script.answer(QStringLiteral("put C:\\CALIB"), {});
  script.identity = ScriptConsole::defaultIdentity();
}

// A file the listing lacks is absent only where the device refused two gets
// of it alike, their whole replies (blank lines and line ends aside): a get
// whose path the line changed on its way is refused for that path, which a
// refusal naming the path shows. A refusal counts only where the path it
// names is the one asked, as the device names it (any case, "/" for "\",
// the file's name alone); one that names another path, alike every time,
// is asked again and never proves absence. A refusal that names no path
// counts as it is. A code the console link sets of its own (a link not
// opened, a command not sent) is no refusal of the device.
TEST_F(UpdateDownload, OnlyTwoRefusalsAlikeProveTheCalibrationAbsent) {
  archive();
  page.bOvwAll = true;
  const auto refusal = [](const char* path) {
    return Answer{2, QStringLiteral("cannot open %1\r\n").arg(QLatin1String(path)), {}};
  };
  const auto said = [](const char* text) { return Answer{2, QLatin1String(text), {}}; };
  constexpr int kProof = r7zzfw::kUpdCalibAbsentRefusals;
  constexpr int kBound = r7zzfw::kUpdCalibAbsentAsks;
  struct Case {
    const char* what;
    QList<Answer> gets;  // the last one again and again
    bool absent;
    int sent;  // gets sent
  } cases[] = {
      {"refused twice alike", {refusal("C:\\CALIB\\TCALIB.BIN")}, true, kProof},
      {"refused twice alike but for blank lines", {refusal("C:\\CALIB\\TCALIB.BIN"),
        Answer{2, QStringLiteral("\r\ncannot open C:\\CALIB\\TCALIB.BIN  \r\n\r\n"), {}}}, true, kProof},
      {"refused for paths the line changed",
       {refusal("C:\\CALIB\\TCALIB.CIN"), refusal("C:\\CALIB\\TCALIC.BIN"), refusal("C:\\CALIB\\TCALIB.BIM"),
        refusal("C:\\CALIB\\TCALIB.BAN")},
       false, kBound},
      // Every get changed the same way on its way.
      {"refused alike for the path the line changed", {refusal("C:\\CALIB\\TCALIB.CIN")}, false, kBound},
      {"refused alike for the folder the line changed", {refusal("C:\\CALIC\\TCALIB.BIN")}, false, kBound},
      {"refused alike for the folder alone", {refusal("C:\\CALIB")}, false, kBound},
      {"refused alike for another drive", {refusal("D:\\CALIB\\TCALIB.BIN")}, false, kBound},
      {"refused alike for another file named alone", {said("TCALIB.CIN: no such file\r\n")}, false, kBound},
      // Changed twice, then asked as sent: within the bound.
      {"refused for the changed path twice, then for the path asked",
       {refusal("C:\\CALIB\\TCALIB.CIN"), refusal("C:\\CALIB\\TCALIB.CIN"), refusal("C:\\CALIB\\TCALIB.BIN")},
       true, 2 + kProof},
      // The path asked, as a device may name it.
      {"the path in lower case with slashes", {refusal("c:/calib/tcalib.bin")}, true, kProof},
      {"the path quoted at a sentence's end", {said("no file \"C:\\CALIB\\TCALIB.BIN\".\r\n")}, true, kProof},
      {"the file's name alone", {said("file 'TCALIB.BIN' not found\r\n")}, true, kProof},
      // No path named: as the device says it.
      {"no path named", {said("file not found\r\n")}, true, kProof},
      {"no text", {Answer{2, {}, {}}}, true, kProof},
      {"the link's code 54", {Answer{54, {}, {}}}, false, kBound},
      {"the link's code 55", {Answer{55, {}, {}}}, false, kBound},
      {"the link's code 56", {Answer{56, {}, {}}}, false, kBound},
      {"the link's code 62", {Answer{62, {}, {}}}, false, kBound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    script.commands.clear();
    QDir(page.updFolderGet() + QStringLiteral("/tcalibcopy")).removeRecursively();
    script.answer(QLatin1String(ScriptConsole::kCalibDir), {Answer{0, calibListing({}), {}}});
    script.answer(QStringLiteral("get C:\\CALIB"), c.gets);
    script.answer(QStringLiteral("dbstatus"), {Answer{0, QStringLiteral("0"), {}}});
    page.download(false, QStringLiteral("R"), false);
    const QStringList b = boxes();
    EXPECT_EQ(script.commands.contains(QStringLiteral("format *")), c.absent);
    EXPECT_EQ(script.commands.filter(QStringLiteral("get C:\\CALIB")).size(), c.sent);
    if (!c.absent) {
      EXPECT_EQ(b.value(0).section(QLatin1Char('|'), 0, 1),
                QStringLiteral("4|ST_UPDATE_ERROR - ST_CALIBRATION_NOT_SAVED\nST_CALIBRATION_ABSENCE_NOT_CONFIRMED"));
    }
    page.updLogClose();
  }
}

// What the device sends of a file its listing lacks is kept on this computer
// by every reading: the look after an incremental download, and the
// read-back of a put, before any further put.
TEST_F(UpdateDownload, WhatTheDeviceSendsOtherwiseThanListedIsKeptByEveryReading) {
  archive();
  const QByteArray sent(300, 'u');
  for (const bool overwriteAll : {false, true}) {
    SCOPED_TRACE(overwriteAll ? "the read-back of the put" : "the look after an incremental download");
    page.bOvwAll = overwriteAll;
    script.commands.clear();
    QDir(page.updFolderGet() + QStringLiteral("/tcalibcopy")).removeRecursively();
    const QString listed = heldListing();
    // Overwrite all: two readings before the format, then a listing that
    // lacks the file the put made, which the device sends.
    script.answer(QLatin1String(ScriptConsole::kCalibDir),
                  overwriteAll ? QList<Answer>{Answer{0, listed, {}}, Answer{0, listed, {}}, Answer{0, calibListing({}), {}}}
                               : QList<Answer>{Answer{0, calibListing({}), {}}});
    script.answer(QStringLiteral("get C:\\CALIB"), overwriteAll ? QList<Answer>{Answer{0, {}, QByteArray(300, 'k')}, Answer{0, {}, sent}}
                                                               : QList<Answer>{Answer{0, {}, sent}});
    script.answer(QStringLiteral("dbstatus"), {Answer{0, QStringLiteral("0"), {}}});
    if (!overwriteAll) emptyDevice();
    page.download(false, QStringLiteral("R"), false);
    script.answer(QStringLiteral("dir"), {});
    const QStringList kept = QDir(page.updFolderGet() + QStringLiteral("/tcalibcopy"))
                                 .entryList({QStringLiteral("unidentified_*")}, QDir::Dirs);
    ASSERT_EQ(kept.size(), 1);
    const QString folder = page.updFolderGet() + QStringLiteral("/tcalibcopy/") + kept.first();
    // After a put, what the device sends is the update's own.
    const QStringList files =
        QDir(folder).entryList({overwriteAll ? QStringLiteral("tcalib_ownput_*") : QStringLiteral("tcalib_device_*")}, QDir::Files);
    ASSERT_EQ(files.size(), 2) << QDir(folder).entryList(QDir::Files).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(fileContent(folder + QLatin1Char('/') + files.first()), sent);
    EXPECT_TRUE(fileContent(folder + QLatin1Char('/') + files.at(1)).contains("\nfound=unlisted\n"));
    const QStringList b = boxes();
    ASSERT_EQ(b.size(), 1);
    EXPECT_TRUE(b.first().contains(QStringLiteral("\nST_CALIBRATION_SENT_KEPT ") + folder)) << b.first().toStdString();
    page.updLogClose();
  }
}

// The files a put left besides the calibration are told against C:\ and
// C:\CALIB as read before the first put: a link lost after the put left one
// does not hide it.
TEST_F(UpdateDownload, AFileThePutLeftBeforeTheLinkWentIsNamed) {
  archive();
  page.bOvwAll = true;
  const QByteArray calib(300, 'k');
  const QString listed = heldListing();
  const QString root = QStringLiteral("C:\\  0 file(s)  0 bytes\r\n") + line("CALIB", 0, kT, true) + "\r\n" +
                       line("CONFIG", 0, kT, true) + "\r\n";
  // The put's path changed on its way: the file landed in C:\.
  const QString rootAfter = root + line("TCALIB.BIN", 300, kT) + "\r\n";
  script.answer(QLatin1String(ScriptConsole::kRootC), {Answer{0, root, {}}, Answer{0, root, {}}, Answer{0, rootAfter, {}}});
  script.answer(QLatin1String(ScriptConsole::kCalibDir), {Answer{0, listed, {}}});
  script.answer(QStringLiteral("get C:\\CALIB"), {Answer{0, {}, calib}});
  // The link is lost at the put; after the reconnect the device holds the
  // copy (a put of the same calibration went through before).
  script.answer(QStringLiteral("put C:\\CALIB"), {Answer{50, {}, {}}, Answer{0, {}, {}}});
  script.answer(QStringLiteral("dbstatus"), {Answer{0, QStringLiteral("0"), {}}});
  page.download(false, QStringLiteral("R"), false);
  script.answer(QLatin1String(ScriptConsole::kRootC), {});
  script.answer(QStringLiteral("put C:\\CALIB"), {});
  EXPECT_TRUE(script.commands.contains(QStringLiteral("[connect]")));
  EXPECT_EQ(boxes(), QStringList{QStringLiteral("2|ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED\n"
                                                "ST_CALIBRATION_PUT_LEFT_FILES C:\\TCALIB.BIN|")});
}

// A keep whose file or record got its name but whose folder's flush failed
// leaves neither a file without its record nor a record without its file:
// the copy kept before the format, a file of the device kept before
// anything goes over it. Nothing is formatted.
TEST_F(UpdateDownload, AKeepThatFailsAfterItsRenameLeavesNoFileWithoutItsRecord) {
  archive();
  page.bOvwAll = true;
  const QString listed = heldListing();
  struct Case {
    const char* what;
    QByteArray sent;      // what the device sends for its calibration
    const char* renamed;  // the flush that fails is the one after this file's rename
    const char* files;    // the files that must not stay alone
  } cases[] = {
      {"the copy before the format", QByteArray(300, 'k'), "/tcalib.bin", "tcalib.bin"},
      {"a file of the device sent longer than listed", QByteArray(301, 'k'), ".bin", "tcalib_device_*"},
      {"the copy's record before the format", QByteArray(300, 'k'), "/device.txt", "tcalib.bin"},
      {"the record of a file of the device sent longer than listed", QByteArray(301, 'k'), ".txt", "tcalib_device_*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    script.commands.clear();
    QDir(page.updFolderGet() + QStringLiteral("/tcalibcopy")).removeRecursively();
    script.answer(QLatin1String(ScriptConsole::kCalibDir), {Answer{0, listed, {}}});
    script.answer(QStringLiteral("get C:\\CALIB"), {Answer{0, {}, c.sent}});
    QString renamed;
    bool failed = false;
    durableObserverSet([&](DurableStep step, const QString& path) {
      if (step == DurableStep::Renamed) renamed = path;
    });
    durableFaultSet([&](DurableStep, const QString& folder) {
      if (failed || !renamed.endsWith(QLatin1String(c.renamed)) || !folder.contains(QLatin1String("/unidentified_")))
        return false;
      failed = true;
      return true;
    });
    page.download(false, QStringLiteral("R"), false);
    durableObserverSet({});
    durableFaultSet({});
    EXPECT_TRUE(failed);
    EXPECT_FALSE(script.commands.contains(QStringLiteral("format *")));
    const QStringList kept = QDir(page.updFolderGet() + QStringLiteral("/tcalibcopy"))
                                 .entryList({QStringLiteral("unidentified_*")}, QDir::Dirs);
    ASSERT_EQ(kept.size(), 1);
    const QDir folder(page.updFolderGet() + QStringLiteral("/tcalibcopy/") + kept.first());
    EXPECT_TRUE(folder.entryList({QLatin1String(c.files)}, QDir::Files).isEmpty())
        << folder.entryList(QDir::Files).join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(folder.entryList({QStringLiteral("device.txt"), QStringLiteral("tcalib_*.txt")}, QDir::Files).isEmpty())
        << folder.entryList(QDir::Files).join(QLatin1Char(' ')).toStdString();
    boxes();
    page.updLogClose();
  }
}

// The last box of a download that ends early says what the run changed by
// then: where this run flashed the firmware before, that the firmware was
// updated, in the line after what stopped; the rest of the box as it is
// without the firmware.
TEST_F(UpdateDownload, TheLastBoxSaysTheFirmwareWasUpdatedWhereThisRunFlashedIt) {
  const QString firmware = QStringLiteral("ST_FIRMWARE_UPDATED_BEFORE_STOP");
  const QString calibLine = line("TCALIB.BIN", 300, kT);
  struct Case {
    const char* what;
    bool overwriteAll;
    std::function<void()> device;
    int at;  // the line the firmware's goes to
  } cases[] = {
      {"the listing lacks the calibration the device sends", true,
       [&] {
         script.answer(QLatin1String(ScriptConsole::kCalibDir), {Answer{0, calibListing({}), {}}});
         script.answer(QStringLiteral("get C:\\CALIB"), {Answer{0, {}, QByteArray(300, 'p')}});
       },
       1},
      {"the format refused", true,
       [&] {
         script.answer(QLatin1String(ScriptConsole::kCalibDir), {Answer{0, calibListing({}), {}}});
         script.answer(QStringLiteral("format *"), {Answer{5, {}, {}}});
       },
       1},
      {"the console not opened again after the format", true,
       [&] {
         script.answer(QStringLiteral("cd C:\\CALIB"), {Answer{3, {}, {}}});
         script.connectResult = -1;
       },
       1},
      {"an additional file not copied on this computer", false,
       [&] {
         emptyDevice();
         ASSERT_TRUE(writeFile(page.qPanelPkgDir + QStringLiteral("/addfiles/NEW/Y.BIN"), "y", kT));
         ASSERT_TRUE(writeFile(page.qPanelPkgDir + QStringLiteral("/filesys/NEW"), "a file where the folder goes", kT));
       },
       1},
      // The calibration's state first, then where the download stopped.
      {"the calibration put back otherwise, the unpacking refused", true,
       [&] {
         const QString listed = calibListing({calibLine});
         script.answer(QLatin1String(ScriptConsole::kCalibDir),
                       {Answer{0, listed, {}}, Answer{0, listed, {}},
                        Answer{0, calibListing({line("TCALIB.BIN", 300, kT - 3600)}), {}}});
         script.answer(QStringLiteral("get C:\\CALIB"), {Answer{0, {}, QByteArray(300, 'k')}});
         script.answer(QStringLiteral("untar A:\\filesys.tar"), {Answer{6, {}, {}}});
       },
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each run's last box: its lines, and its code.
    QStringList last[2];
    QString code[2];
    for (const bool flashed : {false, true}) {
      QDir(page.qPanelPkgDir).removeRecursively();
      QDir(page.updFolderGet() + QStringLiteral("/tcalibcopy")).removeRecursively();
      archive();
      script = ScriptConsole();
      script.install(page);
      // The copy's folder is named after the serial number: alike in both runs.
      script.identity.serial = QStringLiteral("S0001");
      script.answer(QStringLiteral("dbstatus"), {Answer{0, QStringLiteral("0"), {}}});
      c.device();
      page.bOvwAll = c.overwriteAll;
      page.download(flashed, QStringLiteral("R"), false);
      page.updLogClose();
      const QStringList b = boxes();
      ASSERT_EQ(b.size(), 1) << b.join(QLatin1Char('\n')).toStdString();
      const int bar = b.first().lastIndexOf(QLatin1Char('|'));
      last[flashed ? 1 : 0] = b.first().left(bar).split(QLatin1Char('\n'));
      code[flashed ? 1 : 0] = b.first().mid(bar);
    }
    EXPECT_EQ(code[1], code[0]);
    EXPECT_FALSE(last[0].contains(firmware)) << last[0].join(QLatin1Char('\n')).toStdString();
    QStringList expected = last[0];
    expected.insert(c.at, firmware);
    EXPECT_EQ(last[1].join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
  }
  page.bOvwAll = false;
}

// The update log's last line says where the download stopped in words (the
// log is plain English), what it names and the code, for every kind of stop.
TEST_F(UpdateDownload, TheLogSaysInWordsWhereTheDownloadStopped) {
  const QString notCopied = page.qPanelPkgDir + QStringLiteral("/filesys/NEW/Y.BIN");
  struct Case {
    const char* what;
    bool overwriteAll;
    std::function<void()> device;
    QString logged;
  } cases[] = {
      {"a command not carried out", true,
       [&] {
         script.answer(QLatin1String(ScriptConsole::kCalibDir), {Answer{0, calibListing({}), {}}});
         script.answer(QStringLiteral("format *"), {Answer{5, {}, {}}});
       },
       QStringLiteral("Download stopped - command not carried out: format * eErr = 5")},
      {"a file not sent", false,
       [&] {
         emptyDevice();
         script.answer(QStringLiteral("put B:\\A\\X.BIN"), {Answer{5, {}, {}}});
       },
       QStringLiteral("Download stopped - file not sent: B:\\A\\X.BIN eErr = 5")},
      {"the block size not switched", false,
       [&] {
         emptyDevice();
         page.ops().xmpack1024 = [](r7zzDirector&, bool on, bool) { return on ? 9 : 0; };
       },
       QStringLiteral("Download stopped - block size not switched eErr = 9")},
      {"a folder not listed", false, [&] { script.answer(QStringLiteral("cd B:\\"), {Answer{3, {}, {}}}); },
       QStringLiteral("Download stopped - folder not listed: B:\\ eErr = 3")},
      {"a folder listed empty", false,
       [&] {
         script.answer(QStringLiteral("dir"), {Answer{0, ScriptConsole::listing({line("DATA", 0, kT, true)}), {}},
                                               Answer{0, {}, {}}});
       },
       QStringLiteral("Download stopped - folder listed empty: B:\\DATA eErr = 61")},
      {"the console not opened again after the format", true,
       [&] {
         script.answer(QStringLiteral("cd C:\\CALIB"), {Answer{3, {}, {}}});
         script.connectResult = -1;
       },
       QStringLiteral("Download stopped - console not opened again after the format eErr = 12")},
      {"an additional file not copied on this computer", false,
       [&] {
         emptyDevice();
         ASSERT_TRUE(writeFile(page.qPanelPkgDir + QStringLiteral("/addfiles/NEW/Y.BIN"), "y", kT));
         ASSERT_TRUE(writeFile(page.qPanelPkgDir + QStringLiteral("/filesys/NEW"), "a file where the folder goes", kT));
       },
       QStringLiteral("Download stopped - additional file not copied on this computer: ") + notCopied +
           QStringLiteral(" eErr = 43")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(page.qPanelPkgDir).removeRecursively();
    archive();
    ASSERT_TRUE(writeFile(page.qPanelPkgDir + QStringLiteral("/filesys/A/X.BIN"), "x", kT));
    script = ScriptConsole();
    script.install(page);
    script.answer(QStringLiteral("dbstatus"), {Answer{0, QStringLiteral("0"), {}}});
    c.device();
    page.bOvwAll = c.overwriteAll;
    QDir(logFolder()).removeRecursively();
    page.download(false, QStringLiteral("R"), false);
    boxes();
    const QStringList l = log();
    ASSERT_FALSE(l.isEmpty());
    EXPECT_EQ(l.last().toStdString(), c.logged.toStdString()) << l.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(l.last().contains(QLatin1String("ST_"))) << l.last().toStdString();
  }
  page.bOvwAll = false;
}

// A command whose answer came garbled (51, 53) or did not come (58) may
// have been carried out: the last box says that it is not known whether
// the device carried it out, where a refusal or a send that failed says it
// was not carried out, or the file not sent. A format answered so ends the
// download as any failure of it: the calibration goes back, nothing more.
TEST_F(UpdateDownload, ACommandAnsweredGarbledOrNotAtAllIsNotKnownToBeCarriedOut) {
  const QByteArray calib(300, 'k');
  script.identity.serial = QStringLiteral("S0001");
  calibratedDevice();
  archive();
  script.answer(QStringLiteral("get C:\\CALIB"), {Answer{0, {}, calib}});
  script.answer(QStringLiteral("dbstatus"), {Answer{0, QStringLiteral("0"), {}}});
  script.answer(QStringLiteral("format *"), {Answer{51, {}, {}}});
  page.bOvwAll = true;
  page.download(false, QStringLiteral("R"), false);
  const int format = script.commands.indexOf(QStringLiteral("format *"));
  ASSERT_GE(format, 0);
  EXPECT_EQ(script.commands.mid(format + 1).filter(QStringLiteral("put C:\\CALIB")).size(), 1)
      << script.commands.join(QLatin1Char('\n')).toStdString();
  EXPECT_FALSE(script.commands.contains(QStringLiteral("drive B:")));
  EXPECT_EQ(boxes(), QStringList{kStopped + "ST_DOWNLOAD_STOPPED_NOT_KNOWN format *\n" + kRunAgain + "|51"});
  EXPECT_EQ(log().last().toStdString(),
            "Download stopped - outcome not known, answer garbled or missing: format * eErr = 51");

  // Each command or put, answered with each code.
  struct Step {
    const char* failing;  // the command, as the script is told it
    bool overwriteAll;
    const char* named;    // what a stop of it names
    const char* notDone;  // the stop of a refusal
    const char* unknown;  // what the stop names where the answer came garbled or not at all
  } steps[] = {
      {"format *", true, "format *", "ST_DOWNLOAD_STOPPED_NOT_DONE", "format *"},
      {"untar A:\\filesys.tar", true, "untar A:\\filesys.tar", "ST_DOWNLOAD_STOPPED_NOT_DONE", "untar A:\\filesys.tar"},
      {"put A:\\filesys.tar", true, "A:\\filesys.tar", "ST_DOWNLOAD_STOPPED_FILE_NOT_SENT", "put A:\\filesys.tar"},
      {"put B:\\A\\X.BIN", false, "B:\\A\\X.BIN", "ST_DOWNLOAD_STOPPED_FILE_NOT_SENT", "put B:\\A\\X.BIN"},
      {"copy B:\\A\\X.BIN A: 0", false, "copy B:\\A\\X.BIN A: 0", "ST_DOWNLOAD_STOPPED_NOT_DONE",
       "copy B:\\A\\X.BIN A: 0"},
  };
  const struct {
    int code;
    bool known;
  } codes[] = {{5, true}, {50, true}, {51, false}, {53, false}, {57, false}, {58, false},
               // "#00000" with a digit changed on the line: a number neither
               // the device nor the link gives.
               {20000, false}, {8000, false}, {4000, false}};
  for (const Step& step : steps) {
    for (const auto& code : codes) {
      SCOPED_TRACE(std::string(step.failing) + " answered " + std::to_string(code.code));
      QDir(page.qPanelPkgDir).removeRecursively();
      QDir(page.updFolderGet() + QStringLiteral("/tcalibcopy")).removeRecursively();
      archive();
      ASSERT_TRUE(writeFile(page.qPanelPkgDir + QStringLiteral("/filesys/A/X.BIN"), "x", kT));
      script = ScriptConsole();
      script.install(page);
      emptyDevice();
      script.answer(QLatin1String(ScriptConsole::kCalibDir), {Answer{0, calibListing({}), {}}});
      script.answer(QStringLiteral("dbstatus"), {Answer{0, QStringLiteral("0"), {}}});
      script.answer(QString::fromLatin1(step.failing), {Answer{code.code, {}, {}}});
      page.bOvwAll = step.overwriteAll;
      page.download(false, QStringLiteral("R"), false);
      const QStringList b = boxes();
      ASSERT_FALSE(b.isEmpty());
      const QString stop = code.known ? QLatin1String(step.notDone) + QLatin1Char(' ') + QLatin1String(step.named)
                                      : QStringLiteral("ST_DOWNLOAD_STOPPED_NOT_KNOWN ") + QLatin1String(step.unknown);
      EXPECT_EQ(b.last().toStdString(),
                (kStopped + stop + QLatin1Char('\n') + kRunAgain + QStringLiteral("|%1").arg(code.code)).toStdString());
      page.updLogClose();
    }
  }
  page.bOvwAll = false;
}

// Over a serial link the session takes a switch of the block size the
// device refused for success, at 128-byte blocks: a put of the package that
// fails then stops at the switch, with the put's code. What is sent stays
// as it is.
TEST_F(UpdateDownload, APutOfThePackageAfterASwitchNotTakenStopsAtTheSwitch) {
  struct Case {
    const char* what;
    int files;         // that differ from the device's
    bool additional;   // the package has an additional file
    const char* failing;
    const char* named;  // what a stop of the put names
  } cases[] = {
      {"a file sent one by one", 1, false, "put B:\\DATA\\F00.BIN", "B:\\DATA\\F00.BIN"},
      {"the archive", 51, false, "put A:\\filesys.tar", "A:\\filesys.tar"},
      {"an additional file before the archive", 51, true, "put B:\\A.BIN", "B:\\A.BIN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QStringList sent[2];
    for (const bool refused : {false, true}) {
      SCOPED_TRACE(refused ? "the switch refused" : "the switch taken");
      QDir(page.qPanelPkgDir).removeRecursively();
      archive();
      for (const PkgFile& f : numberedFiles(c.files))
        ASSERT_TRUE(writeFile(page.qPanelPkgDir + QStringLiteral("/filesys/") + f.path, f.data, f.mtime));
      if (c.additional) {
        ASSERT_TRUE(writeFile(page.qPanelPkgDir + QStringLiteral("/addfiles/A.BIN"), "a", kT));
      }
      script = ScriptConsole();
      script.install(page);
      emptyDevice();
      if (refused) script.xmpackCodes = {4};
      // The put fails as at another block size than the device's.
      script.answer(QString::fromLatin1(c.failing), {Answer{48, {}, {}}});
      page.download(false, QStringLiteral("R"), false);
      const QStringList b = boxes();
      ASSERT_FALSE(b.isEmpty());
      const QString stop = refused ? QStringLiteral("ST_DOWNLOAD_STOPPED_BLOCKS_NOT_SWITCHED")
                                   : QStringLiteral("ST_DOWNLOAD_STOPPED_FILE_NOT_SENT ") + QLatin1String(c.named);
      EXPECT_EQ(b.last().toStdString(), (kStopped + stop + QLatin1Char('\n') + kRunAgain + "|48").toStdString());
      EXPECT_TRUE(script.commands.filter(QStringLiteral("put ")).first().startsWith(QLatin1String(c.failing)))
          << script.commands.join(QLatin1Char('\n')).toStdString();
      sent[refused ? 1 : 0] = script.commands;
      page.updLogClose();
    }
    EXPECT_EQ(sent[1].join(QLatin1Char('\n')).toStdString(), sent[0].join(QLatin1Char('\n')).toStdString());
  }
}

}  // namespace

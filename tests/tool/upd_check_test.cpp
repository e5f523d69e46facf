// What the update's last box says of the device's folders after the
// download, against the simulated device over the pseudo-terminal and TCP:
// a file a command changed on its way to the device (a "copy" or "put"
// whose name, length or time the line changed) is missing, of another size
// or time, or one the package does not hold, and no box says the update
// succeeded; the next update mends it. Also the device that sets its
// listings' entries apart with blank lines, the device whose "cd" selects
// no drive, and, against a scripted console, a drive or folder the device
// refuses and a file listed at another time.
#include <gtest/gtest.h>

#include <QDir>
#include <QMap>
#include <QPixmap>
#include <QRegularExpression>
#include <QStringList>
#include <string>
#include <vector>

#include "ctl_devsim.h"
#include "devsimconsole.h"
#include "devsimvfs.h"
#include "maint_console.h"
#include "qtprint.h"
#include "qvxmessagebox.h"
#include "r7zzdirector.h"
#include "r7zzfwtiming.h"
#include "r7zzoplog.h"
#include "testenv.h"
#include "upd_rig.h"
#include "upd_script.h"

using namespace updtest;
using devsim::ConsoleFaultKind;
using Answer = ScriptConsole::Answer;

namespace {

class UpdateSentCheck : public ::testing::TestWithParam<mainttest::Medium> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig.start(GetParam()));
    rig.console().setPanelVersion("V1.2.0");
    rig.s.server.serial = "A000000001";
    ASSERT_TRUE(rig.console().writeFile(kCalib, calib, 1600000000));
    Package p;
    p.fs = numberedFiles(2);
    p.add << PkgFile{QStringLiteral("ADD1.TXT"), "additional file", 1700000100};
    pkg = buildPackage(rig.work(QStringLiteral("w")), QStringLiteral("pkg.tar"), p);
    ASSERT_FALSE(pkg.isEmpty());
  }

  // One run; its boxes (the last "byebye" may still be on its way).
  QStringList run(bool overwriteAll) {
    rig.run(pkg, overwriteAll);
    sesstest::SessionRig::waitFor([this] { return !rig.console().active(); }, 1000);
    rig.console().clearFaults();
    return rig.takeBoxes();
  }
  bool onDevice(const std::string& path) { return rig.console().readFile(path).has_value(); }
  void calibrationIntact() {
    EXPECT_EQ(rig.console().readFile(kCalib), std::optional<std::vector<std::uint8_t>>(calib));
    EXPECT_EQ(rig.console().fileTime(kCalib), std::optional<std::int64_t>(1600000000));
  }

  // A command changed on its way by a console fault (its bit), and what
  // the run's box says of it.
  struct Changed {
    const char* what;
    bool overwriteAll;
    devsim::ConsoleFault fault;
    int bit;
    QString box;
    const char* extra;  // the file the changed command made (null: none)
    // Without a format: what is taken off the device before the run (the
    // first one's file is sent again).
    std::vector<std::string> removed;
    const char* logged;  // a line of the run's log (null: none looked for)
  };
  // The run with the change, then the overwrite-all run that mends it.
  void changedOnItsWay(const Changed& c) {
    SCOPED_TRACE(c.what);
    devsim::ConsoleFault f = c.fault;
    f.bit = c.bit;
    if (!c.overwriteAll) {
      // Without a format the device holds the package but for those.
      ASSERT_EQ(run(true), QStringList{kSuccess});
      for (const std::string& path : c.removed) ASSERT_TRUE(rig.console().removeFile(path)) << path;
    }
    rig.console().injectFault(f);
    const QStringList boxes = run(c.overwriteAll);
    EXPECT_EQ(boxes, QStringList{c.box}) << boxes.join(QLatin1Char('\n')).toStdString();
    if (c.logged != nullptr) {
      const QStringList l = rig.log();
      EXPECT_TRUE(l.contains(QString::fromLatin1(c.logged))) << l.join(QLatin1Char('\n')).toStdString();
    }
    if (c.extra != nullptr) { EXPECT_TRUE(onDevice(c.extra)); }
    calibrationIntact();
    // The update the box asks for, with Overwrite All, sends the file
    // again, and says the update succeeded.
    EXPECT_EQ(run(true), QStringList{kSuccess});
    for (const char* path : {"B:\\ADD1.TXT", "A:\\ADD1.TXT"})
      EXPECT_EQ(rig.console().readFile(path).value_or(std::vector<std::uint8_t>()).size(), 15u) << path;
    if (c.extra != nullptr) { EXPECT_FALSE(onDevice(c.extra)); }
    calibrationIntact();
  }
  // The position of the copy's drive ("A:") in its command.
  static int colonOf(const std::string& copy) { return static_cast<int>(copy.find(" A: 0")) + 2; }
  // The position of the hundreds of seconds in a put's time (its last word).
  static int hundredsOf(const std::string& put) { return static_cast<int>(put.size()) - 3; }
  static constexpr const char* kPutAdd = "put B:\\ADD1.TXT 15 1700000100";
  static constexpr const char* kCopyAdd = "copy B:\\ADD1.TXT A: 0";
  const QString kDiffer = QStringLiteral("4|ST_UPDATE_ERROR - ST_DEVICE_FILES_DIFFER\n");

  UpdateRig rig;
  QString pkg;
  const std::vector<std::uint8_t> calib = mainttest::pattern(900, 5);
};

// One bit of a command flipped as the device receives it: the device
// answers as for the command sent, and only its listings show what it did.
TEST_P(UpdateSentCheck, AFileACommandChangedOnItsWayIsNamedAndTheNextRunMendsIt) {
  // The additional file's put is the first after the calibration's.
  const Changed cases[] = {
      // "A:" arrives as "A2": the copy goes to B:\A2.
      {"the copy's drive turned A2", true, consoleFault(ConsoleFaultKind::FlipCommand, colonOf(kCopyAdd), "copy"), 3,
       kDiffer + "ST_DEVICE_FILES_MISSING A:\\ADD1.TXT\nST_DEVICE_FILES_NOT_IN_PACKAGE B:\\A2|", "B:\\A2", {}, nullptr},
      {"the copy's drive turned A2, no format", false,
       consoleFault(ConsoleFaultKind::FlipCommand, colonOf(kCopyAdd), "copy"), 3,
       kDiffer + "ST_DEVICE_FILES_MISSING A:\\ADD1.TXT|", "B:\\A2", {"B:\\ADD1.TXT", "A:\\ADD1.TXT"}, nullptr},
      // The device keeps 5 bytes of the additional file.
      {"the put's length arrives as 5", true, consoleFault(ConsoleFaultKind::PutLength, 5, "put", 1), 0,
       kDiffer + "ST_DEVICE_FILES_OTHER_SIZE B:\\ADD1.TXT, A:\\ADD1.TXT|", nullptr, {}, nullptr},
  };
  for (const Changed& c : cases) changedOnItsWay(c);
}

// A put whose time the line changed makes a file of another time: the
// listings show it, as far as the device keeps a time (to within 2 s, as
// the comparison before an incremental send takes it), and the box names
// it on both drives (the copy to A: keeps the time of B:'s file).
TEST_P(UpdateSentCheck, AFileWhoseTimeTheLineChangedIsNamedAndTheNextRunMendsIt) {
  // The drive the device is left on last: A: after the archive's unpacking,
  // B: after the files sent one by one.
  const QString otherTime = kDiffer + "ST_DEVICE_FILES_OTHER_TIME B:\\ADD1.TXT, A:\\ADD1.TXT|";
  const QString otherTimeOneByOne = kDiffer + "ST_DEVICE_FILES_OTHER_TIME A:\\ADD1.TXT, B:\\ADD1.TXT|";
  const std::vector<std::string> add{"B:\\ADD1.TXT", "A:\\ADD1.TXT"};
  // The additional file's put is the first after the calibration's; without
  // a format it is the only one.
  const Changed cases[] = {
      {"the put's time arrives 200 s late", true, consoleFault(ConsoleFaultKind::PutTime, 200, "put", 1), 0, otherTime,
       nullptr, {}, "ST_DEVICE_FILES_OTHER_TIME: B:\\ADD1.TXT, A:\\ADD1.TXT"},
      // "1700000100" arrives as "1700000300".
      {"one bit of the put's time flipped", true,
       consoleFault(ConsoleFaultKind::FlipCommand, hundredsOf(kPutAdd), "put", 1), 1, otherTime, nullptr, {}, nullptr},
      {"the put's time arrives 2 s early, no format", false, consoleFault(ConsoleFaultKind::PutTime, -2, "put"), 0,
       otherTimeOneByOne, nullptr, add, nullptr},
      {"the put's time arrives 1 s late", true, consoleFault(ConsoleFaultKind::PutTime, 1, "put", 1), 0,
       QString::fromLatin1(kSuccess), nullptr, {}, nullptr},
  };
  for (const Changed& c : cases) changedOnItsWay(c);
}

// A name the device lists is named in the box and the log as any name
// there: a character no name of the device's file system holds as \xNN.
TEST_P(UpdateSentCheck, ANameTheDeviceListsIsShownAsAnyName) {
  // "A:" arrives as "A" and the byte 0xBA.
  changedOnItsWay({"the copy's drive turned A and 0xBA", true,
                   consoleFault(ConsoleFaultKind::FlipCommand, colonOf(kCopyAdd), "copy"), 7,
                   kDiffer + "ST_DEVICE_FILES_MISSING A:\\ADD1.TXT\nST_DEVICE_FILES_NOT_IN_PACKAGE B:\\A\\xBA|",
                   "B:\\A\xBA", {}, "ST_DEVICE_FILES_NOT_IN_PACKAGE: B:\\A\\xBA"});
}

// Without a format, a folder the device refuses is missing where the
// listing of the folder it lies in lacks it: the folder is named, once.
TEST_P(UpdateSentCheck, AFolderTheListingOfItsParentLacksIsNamedMissing) {
  // The copy goes to B:\A2, and A:\DATA is made by nothing.
  changedOnItsWay({"the copy's drive turned A2, its folder gone from A:", false,
                   consoleFault(ConsoleFaultKind::FlipCommand, colonOf("copy B:\\DATA\\F00.BIN A: 0"), "copy"), 3,
                   kDiffer + "ST_DEVICE_FILES_MISSING A:\\DATA|", "B:\\A2",
                   {"B:\\DATA\\F00.BIN", "A:\\DATA\\F00.BIN", "A:\\DATA\\F01.BIN", "A:\\DATA"},
                   "ST_DEVICE_FILES_MISSING: A:\\DATA"});
}

// A device whose "cd" selects no drive: each drive is selected with
// "drive X:" before its folders are read, the other drive first, so that
// the device ends on the drive it was on (A: after the archive's unpacking,
// B: after the files sent one by one).
TEST_P(UpdateSentCheck, EachDriveIsSelectedBeforeItsFoldersAreReadAndTheDeviceEndsWhereItWas) {
  rig.console().setCdKeepsDrive(true);
  ASSERT_EQ(run(true), QStringList{kSuccess});
  QStringList sent = rig.takeJournal();
  // After the unpacking (and, over TCP, the line's speed set back).
  const int unpacked = sent.lastIndexOf(QStringLiteral("del A:\\filesys.tar"));
  ASSERT_GE(unpacked, 0);
  EXPECT_EQ(sent.mid(sent.indexOf(QStringLiteral("drive B:"), unpacked)),
            (QStringList{"drive B:", "cd B:\\", "dir", "cd B:\\", "dir", "cd B:\\DATA", "dir", "cd B:\\DATA", "dir",
                         "drive A:", "cd A:\\", "dir", "cd A:\\", "dir", "cd A:\\DATA", "dir", "cd A:\\DATA", "dir",
                         "byebye"}));
  EXPECT_EQ(rig.console().currentDir().substr(0, 2), "A:");
  calibrationIntact();

  // One file differs: it goes one by one, and the device is left on B:.
  ASSERT_TRUE(rig.console().removeFile("B:\\DATA\\F01.BIN"));
  EXPECT_EQ(run(false), QStringList{"0|ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED|"});
  sent = rig.takeJournal();
  const int flushed = sent.lastIndexOf(QStringLiteral("flush A:"));
  ASSERT_GE(flushed, 0);
  EXPECT_EQ(sent.mid(flushed + 1, 11),
            (QStringList{"drive A:", "cd A:\\DATA", "dir", "cd A:\\DATA", "dir", "drive B:", "cd B:\\DATA", "dir",
                         "cd B:\\DATA", "dir", "drive C:"}));
  EXPECT_TRUE(onDevice("A:\\DATA\\F01.BIN"));
  calibrationIntact();
}

// A device that sets the entries of every listing apart with blank lines,
// or ends it with two, is updated on the first run, its calibration intact.
TEST_P(UpdateSentCheck, ListingsWithBlankLinesAreReadAsTheirEntries) {
  for (const devsim::ListingBlanks blanks :
       {devsim::ListingBlanks::Between, devsim::ListingBlanks::After, devsim::ListingBlanks::Both}) {
    SCOPED_TRACE(static_cast<int>(blanks));
    rig.console().setListingBlanks(blanks);
    EXPECT_EQ(run(true), QStringList{kSuccess});
    calibrationIntact();
    EXPECT_EQ(run(false), QStringList{"0|ST_UPDATE_SUCCESS - ST_DEVICE_IS_ALREADY_UP_TO_DATE|"});
    calibrationIntact();
  }
  rig.console().setListingBlanks(devsim::ListingBlanks::Off);
}

// The folders of files sent one by one, against a scripted device: a drive
// or a folder the device refuses, and what the listings around it show.
class UpdateSentCheckScripted : public ::testing::Test {
 protected:
  void SetUp() override {
    QvxMessageBox::clearRequests();
    QvxMessageBox::setResponder([](const QvxMessageBoxRequest&) { return int(QDialog::Accepted); });
    folder = QString::fromStdString(t4kvrtest::tempDir()) + QStringLiteral("/sent_check");
    page.qPanelPkgDir = page.qS19PkgDir = page.qCriPkgDir = folder + QStringLiteral("/pkg");
    QDir(page.updFolderGet() + QStringLiteral("/tcalibcopy")).removeRecursively();
  }
  void TearDown() override { QvxMessageBox::setResponder(nullptr); }
  static QStringList boxes() { return sesstest::takeBoxRequests(); }
  QString logFolder() const { return page.updFolderGet() + QStringLiteral("/log"); }
  QStringList log() {
    page.updLogClose();
    return ctltest::logLines(logSlotPath(logFolder(), 0, QStringLiteral("log_update")));
  }
  static QString line(const char* name, qint64 size, bool folder = false, qint64 time = kTime) {
    return QString::fromStdString(
        devsim::Vfs::listingLine(name, static_cast<std::uint64_t>(size), time, folder, !folder));
  }
  // The package's files, all of them differing from the device's (whose
  // B:\ lists nothing), and the listings of the device once they went: the
  // folders that hold them on both drives, the drives' roots and A:\DEEP.
  void freshRun(ScriptConsole& script) {
    QDir(folder).removeRecursively();
    page.updLogClose();
    QDir(logFolder()).removeRecursively();
    for (const auto& f : kFiles)
      ASSERT_TRUE(writeFile(page.qPanelPkgDir + QStringLiteral("/filesys/") + QLatin1String(f.path), f.data, kTime));
    script.install(page);
    script.answer(QStringLiteral("dir"), listed(QStringLiteral("B:\\"), {}));
    for (const char* drive : {"A:", "B:"}) {
      const QString d = QLatin1String(drive);
      for (const char* below : {"\\DATA", "\\DEEP\\S1", "\\DEEP\\S2"}) {
        const QString f = d + QLatin1String(below);
        script.answer(QStringLiteral("dir ") + f, listed(f, filesIn(f)));
      }
    }
    script.answer(QStringLiteral("dir A:\\"),
                  listed(QStringLiteral("A:\\"), {line("DATA", 0, true), line("DEEP", 0, true)}));
    script.answer(QStringLiteral("dir A:\\DEEP"),
                  listed(QStringLiteral("A:\\DEEP"), {line("S1", 0, true), line("S2", 0, true)}));
    script.answer(QLatin1String(ScriptConsole::kCalibDir),
                  {Answer{0, ScriptConsole::calibListing({line("TCALIB.BIN", 300)}), {}}});
  }
  // A listing of a folder (a drive's root, or one below it) as the answer to
  // its "dir".
  static QList<Answer> listed(const QString& folder, const QStringList& lines) {
    const bool root = folder.size() == 3;
    return {Answer{0, root ? ScriptConsole::listing(lines) : ScriptConsole::folderListing(folder, lines, kTime), {}}};
  }
  // The listing lines of the package's files in a folder of a drive ("A:\DATA").
  QStringList filesIn(const QString& folder) const {
    QStringList lines;
    for (const File& f : kFiles) {
      const QString path = QString::fromLatin1(f.path).replace(QLatin1Char('/'), QLatin1Char('\\'));
      const int slash = path.lastIndexOf(QLatin1Char('\\'));
      if (folder.mid(3) == path.left(slash))
        lines << line(qPrintable(path.mid(slash + 1)), f.data.size());
    }
    return lines;
  }

  static constexpr qint64 kTime = 1700000000;
  struct File {
    const char* path;
    QByteArray data;
  };
  const File kFiles[4] = {
      {"DATA/F00.BIN", "f00"}, {"DATA/F01.BIN", "f01x"}, {"DEEP/S1/X.BIN", "x"}, {"DEEP/S2/Y.BIN", "yy"}};
  r7zzDirector director{nullptr, QStringLiteral("T4kVRTool"), QPixmap(), QStringLiteral("t4kvrtool")};
  r7zzStdUpdatePage page{nullptr, &director};
  QString folder;
};

TEST_F(UpdateSentCheckScripted, ARefusedFolderIsMissingOnlyWhereTheListingOfItsParentSaysSo) {
  const QString differ = QStringLiteral("4|ST_UPDATE_ERROR - ST_DEVICE_FILES_DIFFER\n");
  const QString notChecked = QStringLiteral("2|ST_UPDATE_ERROR - ST_DEVICE_FILES_NOT_CHECKED\n");
  const Answer refused{3, {}, {}};
  const struct {
    const char* what;
    QMap<QString, QList<Answer>> answers;  // by command prefix, besides the device's own
    QString box;
    const char* logged;  // a line of the log
  } cases[] = {
      {"as sent", {}, QStringLiteral("0|ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED|"), nullptr},
      {"A:\\DATA refused, A:\\ lists no DATA",
       {{QStringLiteral("cd A:\\DATA"), {refused}},
        {QStringLiteral("dir A:\\"), listed(QStringLiteral("A:\\"), {line("DEEP", 0, true)})}},
       differ + QStringLiteral("ST_DEVICE_FILES_MISSING A:\\DATA|"), "ST_DEVICE_FILES_MISSING: A:\\DATA"},
      {"A:\\DATA refused, A:\\ lists DATA as a file",
       {{QStringLiteral("cd A:\\DATA"), {refused}},
        {QStringLiteral("dir A:\\"), listed(QStringLiteral("A:\\"), {line("DATA", 7), line("DEEP", 0, true)})}},
       differ + QStringLiteral("ST_DEVICE_FILES_MISSING A:\\DATA|"), nullptr},
      {"A:\\DATA refused, A:\\ lists it", {{QStringLiteral("cd A:\\DATA"), {refused}}},
       notChecked + QStringLiteral("ST_DEVICE_FOLDERS_NOT_READ A:\\DATA|"), "ST_DEVICE_FOLDERS_NOT_READ: A:\\DATA"},
      {"A:\\DATA and A:\\ refused",
       {{QStringLiteral("cd A:\\"), {refused}}, {QStringLiteral("cd A:\\DEEP"), {Answer{}}}},
       notChecked + QStringLiteral("ST_DEVICE_FOLDERS_NOT_READ A:\\DATA|"), nullptr},
      {"A:\\DATA refused, A:\\ never listed whole",
       {{QStringLiteral("cd A:\\DATA"), {refused}},
        {QStringLiteral("dir A:\\"), listed(QStringLiteral("A:\\"), {line("DEEP", 0, true), QStringLiteral("DA#A")})}},
       notChecked + QStringLiteral("ST_DEVICE_FOLDERS_NOT_READ A:\\DATA|"), nullptr},
      {"A:\\DEEP\\S1 refused, A:\\DEEP lists no S1",
       {{QStringLiteral("cd A:\\DEEP\\S1"), {refused}},
        {QStringLiteral("dir A:\\DEEP"), listed(QStringLiteral("A:\\DEEP"), {line("S2", 0, true)})}},
       differ + QStringLiteral("ST_DEVICE_FILES_MISSING A:\\DEEP\\S1|"), nullptr},
      // Named once for both folders sent below it.
      {"A:\\DEEP and below refused, A:\\ lists no DEEP",
       {{QStringLiteral("cd A:\\DEEP"), {refused}},
        {QStringLiteral("dir A:\\"), listed(QStringLiteral("A:\\"), {line("DATA", 0, true)})}},
       differ + QStringLiteral("ST_DEVICE_FILES_MISSING A:\\DEEP|"), nullptr},
      {"A:\\DEEP and below refused, A:\\ lists DEEP", {{QStringLiteral("cd A:\\DEEP"), {refused}}},
       notChecked + QStringLiteral("ST_DEVICE_FOLDERS_NOT_READ A:\\DEEP\\S1, A:\\DEEP\\S2|"), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptConsole script;
    freshRun(script);
    for (auto it = c.answers.constBegin(); it != c.answers.constEnd(); ++it) script.answer(it.key(), it.value());
    page.download(false, QStringLiteral("R"), false);
    EXPECT_EQ(boxes(), QStringList{c.box}) << script.commands.join(QLatin1Char('\n')).toStdString();
    if (c.logged != nullptr) {
      const QStringList l = log();
      EXPECT_TRUE(l.contains(QString::fromLatin1(c.logged))) << l.join(QLatin1Char('\n')).toStdString();
    }
    // Nothing but reads after the sends.
    const QStringList after = script.commands.mid(script.commands.lastIndexOf(QStringLiteral("flush A:")) + 1);
    for (const QString& command : after)
      EXPECT_TRUE(command.startsWith(QLatin1String("drive ")) || command.startsWith(QLatin1String("cd ")) ||
                  command == QLatin1String("dir") || command.startsWith(QLatin1String("get C:\\CALIB")) ||
                  command.startsWith(QLatin1String("[xmpack256")))
          << command.toStdString();
  }
}

// A file listed at another time than it was sent with is named, to within
// the 2 s the comparison before an incremental send allows; a file of
// another size is named for its size alone.
TEST_F(UpdateSentCheckScripted, AFileListedAtAnotherTimeIsNamed) {
  const QString differ = QStringLiteral("4|ST_UPDATE_ERROR - ST_DEVICE_FILES_DIFFER\n");
  const struct {
    const char* what;
    qint64 f01, x;  // the times the device lists B:\DATA\F01.BIN and A:\DEEP\S1\X.BIN with, from the time sent
    qint64 f01Size;
    QString box;
  } cases[] = {
      {"as sent", 0, 0, 4, QStringLiteral("0|ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED|")},
      {"1 s either way", 1, -1, 4, QStringLiteral("0|ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED|")},
      {"2 s either way", 2, -2, 4,
       differ + QStringLiteral("ST_DEVICE_FILES_OTHER_TIME A:\\DEEP\\S1\\X.BIN, B:\\DATA\\F01.BIN|")},
      {"an hour late", 3600, 0, 4, differ + QStringLiteral("ST_DEVICE_FILES_OTHER_TIME B:\\DATA\\F01.BIN|")},
      {"another size and time", 3600, 0, 5, differ + QStringLiteral("ST_DEVICE_FILES_OTHER_SIZE B:\\DATA\\F01.BIN|")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptConsole script;
    freshRun(script);
    script.answer(QStringLiteral("dir B:\\DATA"),
                  listed(QStringLiteral("B:\\DATA"),
                         {line("F00.BIN", 3), line("F01.BIN", c.f01Size, false, kTime + c.f01)}));
    script.answer(QStringLiteral("dir A:\\DEEP\\S1"),
                  listed(QStringLiteral("A:\\DEEP\\S1"), {line("X.BIN", 1, false, kTime + c.x)}));
    page.download(false, QStringLiteral("R"), false);
    EXPECT_EQ(boxes(), QStringList{c.box}) << script.commands.join(QLatin1Char('\n')).toStdString();
  }
}

// Each drive is selected before its folders are read, the drive the device
// is on (B:, after the files sent one by one) last: a refused drive leaves
// its folders unread, one that does not answer in time is asked again.
TEST_F(UpdateSentCheckScripted, EachDriveIsSelectedBeforeItsFoldersAreRead) {
  const QString notChecked = QStringLiteral("2|ST_UPDATE_ERROR - ST_DEVICE_FILES_NOT_CHECKED\n");
  const QString success = QStringLiteral("0|ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED|");
  // The drive asked for at each reading.
  auto everyReading = [](const char* drive) {
    QStringList out;
    for (int i = 0; i < r7zzfw::kUpdListingReadings; ++i) out << QLatin1String(drive);
    return out;
  };
  const struct {
    const char* what;
    QList<Answer> driveA, driveB;  // the answers to "drive A:" and "drive B:" (the download's own first)
    QString box;
    QStringList drives;  // the "drive" commands of the run
  } cases[] = {
      {"both taken", {Answer{}}, {Answer{}}, success, {"drive B:", "drive A:", "drive B:", "drive C:"}},
      {"A: without a reply in time once", {Answer{58, {}, {}}, Answer{}}, {Answer{}}, success,
       {"drive B:", "drive A:", "drive A:", "drive B:", "drive C:"}},
      {"A: refused", {Answer{4, {}, {}}}, {Answer{}},
       notChecked + QStringLiteral("ST_DEVICE_FOLDERS_NOT_READ A:\\DATA, A:\\DEEP\\S1, A:\\DEEP\\S2|"),
       QStringList{"drive B:"} + everyReading("drive A:") + QStringList{"drive B:"}},
      {"B: refused after the download took it", {Answer{}}, {Answer{}, Answer{4, {}, {}}},
       notChecked + QStringLiteral("ST_DEVICE_FOLDERS_NOT_READ B:\\DATA, B:\\DEEP\\S1, B:\\DEEP\\S2|"),
       QStringList{"drive B:", "drive A:"} + everyReading("drive B:")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptConsole script;
    freshRun(script);
    script.answer(QStringLiteral("drive A:"), c.driveA);
    script.answer(QStringLiteral("drive B:"), c.driveB);
    page.download(false, QStringLiteral("R"), false);
    EXPECT_EQ(boxes(), QStringList{c.box}) << script.commands.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(script.commands.filter(QRegularExpression(QStringLiteral("^drive "))), c.drives);
  }
  // Each folder read, twice alike, on the drive taken before it.
  ScriptConsole script;
  freshRun(script);
  page.download(false, QStringLiteral("R"), false);
  boxes();
  const QStringList sent = script.commands;
  const int flushed = sent.lastIndexOf(QStringLiteral("flush A:"));
  ASSERT_GE(flushed, 0);
  QStringList reads;
  for (const char* drive : {"A:", "B:"}) {
    reads << QStringLiteral("drive ") + QLatin1String(drive);
    for (const char* f : {"\\DATA", "\\DEEP\\S1", "\\DEEP\\S2"})
      for (int i = 0; i < 2; ++i)
        reads << QStringLiteral("cd ") + QLatin1String(drive) + QLatin1String(f) << QStringLiteral("dir");
  }
  EXPECT_EQ(sent.mid(flushed + 1, reads.size() + 1), reads + QStringList{"drive C:"});
}

INSTANTIATE_TEST_SUITE_P(Media, UpdateSentCheck, ::testing::Values(mainttest::Medium::Pty, mainttest::Medium::Tcp),
                         [](const ::testing::TestParamInfo<mainttest::Medium>& i) {
                           return std::string(mainttest::mediumName(i.param));
                         });

}  // namespace

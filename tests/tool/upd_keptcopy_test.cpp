// A copy of the device's calibration kept by an earlier update, whose record
// notes nothing, a put of it under way, a put that failed or both, against
// the calibration file the device holds now, over the pseudo-terminal and
// TCP. A file a put
// of the copy could have made gets the copy back without a question; any
// other file is a calibration the device got since, and the operator is
// asked. Whatever the run does, a device file that is not the copy is on
// this computer after it.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <optional>
#include <string>
#include <vector>

#include "devsimconsole.h"
#include "devsimvfs.h"
#include "maint_console.h"
#include "qtprint.h"
#include "qvxmessagebox.h"
#include "r7zzcalibrecord.h"
#include "upd_rig.h"

using namespace updtest;

namespace {

const char* const kSerial = "A000000001";
constexpr std::int64_t kT = 1780000000;

using Bytes = std::vector<std::uint8_t>;

// What the device holds when the update starts.
struct Row {
  const char* what;
  bool present;
  Bytes bytes;
  std::int64_t time;
  bool asked;         // a calibration the device got since
  const char* found;  // what its kept file's record says it was found to be
};

const Bytes& copyBytes() {
  static const Bytes b = mainttest::pattern(2000, 7);
  return b;
}

Bytes runOn(Bytes b) {
  b.push_back(0);
  return b;
}

std::vector<Row> rows() {
  const Bytes& copy = copyBytes();
  return {
      // A calibration the device got since.
      {"other bytes, another length, a later time", true, mainttest::pattern(1500, 3), kT + 86400, true, "other"},
      {"other bytes, the same length, a later time", true, mainttest::pattern(2000, 3), kT + 86400, true, "other"},
      {"other bytes at the copy's time", true, mainttest::pattern(2000, 3), kT, true, "other"},
      {"the copy's bytes run on, a later time", true, runOn(copy), kT + 86400, true, "other"},
      // What a put of the copy left.
      {"nothing", false, {}, 0, false, nullptr},
      {"the copy cut short, the put's time", true, Bytes(copy.begin(), copy.end() - 1), kT, false, "cutshort"},
      {"the copy run on by the transfer's fill, the put's time", true, runOn(copy), kT, false, "runon"},
      {"the copy with another time", true, copy, kT + 1, false, nullptr},
  };
}

// The notes the record may carry.
enum Notes { NoNote, PutStarted, PutFailed, BothNotes, kNotes };
const char* const kNoteNames[] = {"no note", "a put under way", "a failed put", "a put under way and a failed put"};

class UpdateKeptCopy : public ::testing::TestWithParam<std::tuple<mainttest::Medium, int, int>> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig.start(std::get<0>(GetParam())));
    rig.console().setPanelVersion("V1.2.0");
    rig.s.server.serial = kSerial;
    Package p;
    p.fs = numberedFiles(2);
    pkg = buildPackage(rig.work(QStringLiteral("w")), QStringLiteral("pkg.tar"), p);
    ASSERT_FALSE(pkg.isEmpty());
    folder = calibFolderOf(rig.page->updFolderGet(), kSerial);
  }

  // The copy an earlier run kept, and its record with the notes.
  void keptCopy(int notes) {
    QDir(folder).removeRecursively();
    const QByteArray copy = qbytes(copyBytes());
    ASSERT_TRUE(keepCalibCopy(folder, kSerial, copy, kT));
    const QString record = folder + QStringLiteral("/device.txt");
    r7zzCalibRecord rec;
    ASSERT_TRUE(rec.read(record));
    // Every put of that run arrived a second off.
    if (notes == PutFailed || notes == BothNotes) rec.notePutFailed(copy.size(), kT + 1, copy);
    ASSERT_TRUE(rec.write(record));
    // An earlier version noted each put it began.
    if (notes == PutStarted || notes == BothNotes) {
      ASSERT_TRUE(writeFile(record, fileContent(record) + "putstarted=" + QByteArray::number(static_cast<qlonglong>(kT + 200)) + '\n', kT));
    }
  }

  // A file kept in the copy's folder: its bytes, its time, its record.
  struct Kept {
    std::int64_t time;
    QByteArray bytes;
    QByteArray record;
  };
  // The files kept under a name ("tcalib_device_", "tcalib_ownput_").
  std::vector<Kept> keptFiles(const char* prefix) const {
    std::vector<Kept> out;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QLatin1String(prefix) + QStringLiteral("*.bin")}, QDir::Files)) {
      const QString bin = dir.filePath(name);
      out.push_back({QFileInfo(bin).lastModified().toSecsSinceEpoch(), fileContent(bin),
                     fileContent(bin.left(bin.size() - 4) + QStringLiteral(".txt"))});
    }
    return out;
  }

  UpdateRig rig;
  QString pkg;
  QString folder;
};

TEST_P(UpdateKeptCopy, OnlyAFileAPutOfTheCopyCouldHaveMadeGetsItUnasked) {
  const Row row = rows().at(static_cast<std::size_t>(std::get<1>(GetParam())));
  const int notes = std::get<2>(GetParam());
  SCOPED_TRACE(std::string(row.what) + ", " + kNoteNames[notes]);
  {
    ASSERT_NO_FATAL_FAILURE(keptCopy(notes));
    if (row.present) {
      ASSERT_TRUE(rig.console().writeFile(kCalib, row.bytes, row.time));
    } else {
      rig.console().removeFile(kCalib);
    }
    // Asked, the operator keeps the device's calibration.
    rig.answerQuestions(QDialog::Accepted);
    rig.run(pkg, true);
    sesstest::SessionRig::waitFor([this] { return !rig.console().active(); }, 1000);
    const QStringList boxes = rig.takeBoxes().filter(QRegularExpression(QStringLiteral("^[024]\\|")));
    // Kept the device's, the success box says where the copy was set aside.
    const QStringList setAside = QDir(folder).entryList({QStringLiteral("tcalib_notchosen_*.bin")}, QDir::Files);
    EXPECT_EQ(setAside.size(), row.asked ? 1 : 0);
    const QString expected = row.asked && !setAside.isEmpty()
                                 ? QStringLiteral("0|ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED\nST_CALIBRATION_COPY_SET_ASIDE %1|")
                                       .arg(QDir::toNativeSeparators(folder + QLatin1Char('/') + setAside.first()))
                                 : QString::fromLatin1(kSuccess);
    EXPECT_EQ(boxes, QStringList{expected});
    EXPECT_EQ(rig.questions.size(), row.asked ? 1 : 0);
    if (row.asked) {
      EXPECT_EQ(rig.console().readFile(kCalib), std::optional<Bytes>(row.bytes));
      EXPECT_EQ(rig.console().fileTime(kCalib), std::optional<std::int64_t>(row.time));
    } else {
      EXPECT_EQ(rig.console().readFile(kCalib), std::optional<Bytes>(copyBytes()));
      EXPECT_EQ(rig.console().fileTime(kCalib), std::optional<std::int64_t>(kT));
    }
    // The copy's custody ended: it is on the device, or set aside; no
    // record notes a put of it any more.
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/tcalib.bin")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/device.txt")));
    const QStringList records = QDir(folder).entryList({QStringLiteral("tcalib_notchosen_*.txt")}, QDir::Files);
    EXPECT_EQ(records.size(), row.asked ? 1 : 0);
    for (const QString& r : records) {
      const QByteArray text = fileContent(folder + QLatin1Char('/') + r);
      EXPECT_FALSE(text.contains("putstarted=") || text.contains("putfailed=")) << text.toStdString();
    }
    // A device file that was not the copy is on this computer, with its
    // time, named and recorded for what it was found to be: a calibration
    // of the device, or what a put of the copy left (never named as the
    // device's calibration).
    const std::vector<Kept> device = keptFiles("tcalib_device_"), ownPut = keptFiles("tcalib_ownput_");
    if (row.found != nullptr) {
      const std::vector<Kept>& kept = row.asked ? device : ownPut;
      ASSERT_EQ(kept.size(), 1u);
      EXPECT_EQ(kept.front().time, row.time);
      EXPECT_EQ(kept.front().bytes, qbytes(row.bytes));
      EXPECT_TRUE(kept.front().record.contains(QByteArray("\nfound=") + row.found + '\n'))
          << kept.front().record.toStdString();
      EXPECT_TRUE((row.asked ? ownPut : device).empty());
    } else {
      EXPECT_TRUE(device.empty());
      EXPECT_TRUE(ownPut.empty());
    }
    rig.takeJournal();
  }
}

INSTANTIATE_TEST_SUITE_P(Media, UpdateKeptCopy,
                         ::testing::Combine(::testing::Values(mainttest::Medium::Pty, mainttest::Medium::Tcp),
                                            ::testing::Range(0, 8), ::testing::Range(0, int(kNotes))),
                         [](const ::testing::TestParamInfo<std::tuple<mainttest::Medium, int, int>>& i) {
                           return std::string(mainttest::mediumName(std::get<0>(i.param))) + "_" +
                                  std::to_string(std::get<1>(i.param)) + "_note" + std::to_string(std::get<2>(i.param));
                         });

}  // namespace

// A device whose listing of C:\CALIB leaves its calibration out, or lists it
// at 0 bytes, in every reading, over the pseudo-terminal and TCP: nothing is
// formatted or put over the file on that word alone. The device is asked for
// the file itself; what it sends is its file, kept on this computer, and the
// device keeps it; only a device that refuses the file has none. A device
// truly without calibration still updates without a question.
#include <gtest/gtest.h>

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
#include "upd_rig.h"

using namespace updtest;

namespace {

const char* const kSerial = "A000000001";
constexpr std::int64_t kCopyTime = 1780000000;
constexpr std::int64_t kDeviceTime = 1785000000;

using Bytes = std::vector<std::uint8_t>;

// How the device's listing misdescribes the file in every reading.
enum class Listing { LeavesOut, ZeroBytes };

struct Case {
  const char* what;
  Listing listing;
  bool copyWaiting;           // an earlier run kept a copy for the device
  std::int64_t deviceTime;    // the time of the device's file
  int answer;                 // the answer to a question, should one come
};

const Case kCases[] = {
    {"no copy, left out", Listing::LeavesOut, false, kDeviceTime, QDialog::Accepted},
    {"no copy, 0 bytes", Listing::ZeroBytes, false, kDeviceTime, QDialog::Accepted},
    {"a copy, left out, keep the device's", Listing::LeavesOut, true, kDeviceTime, QDialog::Accepted},
    {"a copy, left out, put the copy", Listing::LeavesOut, true, kDeviceTime, QDialog::Rejected},
    {"a copy, 0 bytes, keep the device's", Listing::ZeroBytes, true, kDeviceTime, QDialog::Accepted},
    {"a copy, 0 bytes, put the copy", Listing::ZeroBytes, true, kDeviceTime, QDialog::Rejected},
    // With the copy's time a 0-byte file is what a put of the copy cut short
    // could have left: the copy would go over it unasked.
    {"a copy, 0 bytes at the copy's time", Listing::ZeroBytes, true, kCopyTime, QDialog::Rejected},
};

// The rig on a device with a serial number, and a package of two files.
template <typename Param>
class UnlistedFixture : public ::testing::TestWithParam<Param> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig.start(std::get<0>(this->GetParam())));
    rig.console().setPanelVersion("V1.2.0");
    rig.s.server.serial = kSerial;
    Package p;
    p.fs = numberedFiles(2);
    pkg = buildPackage(rig.work(QStringLiteral("w")), QStringLiteral("pkg.tar"), p);
    ASSERT_FALSE(pkg.isEmpty());
    folder = calibFolderOf(rig.page->updFolderGet(), kSerial);
  }

  // The copy an earlier run kept for the device, and its record.
  void keptCopy() { ASSERT_TRUE(keepCalibCopy(folder, kSerial, qbytes(copyBytes), kCopyTime)); }

  // A file the update kept on this computer for the device holds these
  // bytes, as the transfer brought them: the zero fill of its last block
  // after them at the most (the listing gave no length to cut it to).
  bool keptOnPc(const Bytes& bytes) const {
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("tcalib_device_*.bin")}, QDir::Files)) {
      const QByteArray kept = fileContent(dir.filePath(name));
      if (!kept.startsWith(qbytes(bytes)) || kept.size() - static_cast<int>(bytes.size()) >= 1024) continue;
      if (kept.mid(static_cast<int>(bytes.size())).count('\0') == kept.size() - static_cast<int>(bytes.size()))
        return true;
    }
    return false;
  }

  void runOnce() {
    rig.run(pkg, true);
    sesstest::SessionRig::waitFor([this] { return !rig.console().active(); }, 1000);
  }

  UpdateRig rig;
  QString pkg;
  QString folder;
  const Bytes copyBytes = mainttest::pattern(2000, 7);
  const Bytes deviceBytes = mainttest::pattern(1800, 3);
};

class UpdateUnlisted : public UnlistedFixture<std::tuple<mainttest::Medium, int>> {};

TEST_P(UpdateUnlisted, AFileTheListingLacksIsAskedForAndNeverLost) {
  const Case& c = kCases[std::get<1>(GetParam())];
  SCOPED_TRACE(c.what);
  if (c.copyWaiting) {
    ASSERT_NO_FATAL_FAILURE(keptCopy());
  }
  ASSERT_TRUE(rig.console().writeFile(kCalib, deviceBytes, c.deviceTime));
  devsim::ConsoleFault lie;
  if (c.listing == Listing::LeavesOut) {
    lie = consoleFault(devsim::ConsoleFaultKind::Hide, 0, "dir");
    lie.text = "TCALIB.BIN";
  } else {
    lie = consoleFault(devsim::ConsoleFaultKind::Understate, 1 << 30, "dir");
  }
  rig.console().injectFault(lie, devsim::kFaultAlways);
  rig.answerQuestions(c.answer);
  runOnce();
  const QStringList boxes = rig.takeBoxes();
  const QStringList sent = rig.takeJournal();
  rig.console().clearFaults();

  // The device keeps its file, bytes and time: nothing formatted it or
  // went over it.
  EXPECT_EQ(rig.console().readFile(kCalib), std::optional<Bytes>(deviceBytes));
  EXPECT_EQ(rig.console().fileTime(kCalib), std::optional<std::int64_t>(c.deviceTime));
  EXPECT_FALSE(sent.contains(QStringLiteral("format *"))) << sent.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(sent.filter(QRegularExpression(QStringLiteral("^put C:"))).isEmpty()) << sent.join(QLatin1Char('\n')).toStdString();
  // What the device sent is on this computer too.
  EXPECT_TRUE(keptOnPc(deviceBytes));
  // A copy of an earlier run stays where it was.
  if (c.copyWaiting) {
    EXPECT_EQ(fileContent(folder + QStringLiteral("/tcalib.bin")), qbytes(copyBytes));
  }
  // The run says that it failed, and why.
  ASSERT_FALSE(boxes.isEmpty());
  EXPECT_FALSE(boxes.contains(QLatin1String(kSuccess)));
  EXPECT_TRUE(boxes.last().startsWith(QStringLiteral("4|ST_UPDATE_ERROR - "))) << boxes.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(boxes.last().contains(QStringLiteral("ST_CALIBRATION_LISTING_LACKS_IT"))) << boxes.last().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Media, UpdateUnlisted,
                         ::testing::Combine(::testing::Values(mainttest::Medium::Pty, mainttest::Medium::Tcp),
                                            ::testing::Range(0, int(sizeof kCases / sizeof kCases[0]))),
                         [](const ::testing::TestParamInfo<std::tuple<mainttest::Medium, int>>& i) {
                           return std::string(mainttest::mediumName(std::get<0>(i.param))) + "_" +
                                  std::to_string(std::get<1>(i.param));
                         });

// A device that truly holds no calibration refuses the file it is asked
// for: it is updated without a question, and the copy of an earlier run goes
// back unasked. The refusal is asked twice, alike: a command the line
// changed on its way may be refused for another path.
class UpdateWithoutCalibration : public UnlistedFixture<std::tuple<mainttest::Medium, bool>> {};

TEST_P(UpdateWithoutCalibration, IsUpdatedWithoutAQuestion) {
  const bool copyWaiting = std::get<1>(GetParam());
  if (copyWaiting) {
    ASSERT_NO_FATAL_FAILURE(keptCopy());
  }
  rig.console().removeFile(kCalib);
  rig.takeJournal();
  rig.run(pkg, true);
  sesstest::SessionRig::waitFor([this] { return !rig.console().active(); }, 1000);
  const QStringList boxes = rig.takeBoxes().filter(QRegularExpression(QStringLiteral("^[024]\\|")));
  const QStringList sent = rig.takeJournal();
  EXPECT_TRUE(rig.questions.isEmpty());
  if (copyWaiting) {
    EXPECT_EQ(boxes, QStringList{kSuccess});
    EXPECT_EQ(rig.console().readFile(kCalib), std::optional<Bytes>(copyBytes));
  } else {
    // Updated; the last box says the device holds no calibration.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().startsWith(QStringLiteral("2|ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED\nST_DEVICE_HOLDS_NO_CALIBRATION")))
        << boxes.first().toStdString();
    EXPECT_FALSE(rig.console().readFile(kCalib).has_value());
  }
  EXPECT_TRUE(sent.contains(QStringLiteral("format *")));
  // The refusals before the format: two gets of the file, nothing more.
  const int format = sent.indexOf(QStringLiteral("format *"));
  EXPECT_EQ(sent.mid(0, format).filter(QStringLiteral("get C:\\CALIB\\TCALIB.BIN")).size(), copyWaiting ? 4 : 2)
      << sent.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Media, UpdateWithoutCalibration,
                         ::testing::Combine(::testing::Values(mainttest::Medium::Pty, mainttest::Medium::Tcp),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<mainttest::Medium, bool>>& i) {
                           return std::string(mainttest::mediumName(std::get<0>(i.param))) +
                                  (std::get<1>(i.param) ? "_copy" : "_nocopy");
                         });

}  // namespace

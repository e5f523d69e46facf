// A device whose listing of C:\CALIB leaves its calibration out, or lists it
// at 0 bytes, in every reading, over the pseudo-terminal and TCP: nothing is
// formatted or put over the file on that word alone. The device is asked for
// the file itself; what it sends is its file, kept on this computer, and the
// device keeps it; only a device that refuses the file has none, not one
// that refuses another path the line made of it. A device truly without
// calibration still updates without a question.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <optional>
#include <string>
#include <vector>

#include "devsimconsole.h"
#include "devsimfault.h"
#include "devsimvfs.h"
#include "maint_console.h"
#include "qtprint.h"
#include "qvxmessagebox.h"
#include "r7zzfwtiming.h"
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

// A device that names the file it refuses, whose line changes the path of
// the first gets or of every get the same way: they arrive as
// "get C:\CALIB\TCALIB.CIN" and are refused alike, for that path. No such
// refusal proves that the device holds no calibration: a device whose
// listing leaves its calibration out keeps it, nothing is formatted and no
// copy goes over it; a get that arrives as sent within the bound fetches
// the file, or, refused for the path asked, lets a device truly without
// calibration update without a question, and a copy waiting go back
// unasked.
struct ChangedGets {
  const char* what;
  bool calibration;  // the device holds one, which every listing leaves out
  bool copyWaiting;
  int changed;       // gets that arrive changed (devsim::kFaultAlways: every one)
};

const ChangedGets kChangedGets[] = {
    {"a calibration, every get changed", true, false, devsim::kFaultAlways},
    {"a calibration and a copy, every get changed", true, true, devsim::kFaultAlways},
    {"a calibration, the first two gets changed", true, false, 2},
    {"no calibration, the first two gets changed", false, false, 2},
    {"no calibration and a copy, the first two gets changed", false, true, 2},
};

class UpdateChangedGets : public UnlistedFixture<std::tuple<mainttest::Medium, int>> {};

TEST_P(UpdateChangedGets, ARefusalForAnotherPathNeverProvesTheCalibrationAbsent) {
  const ChangedGets& c = kChangedGets[std::get<1>(GetParam())];
  SCOPED_TRACE(c.what);
  if (c.copyWaiting) {
    ASSERT_NO_FATAL_FAILURE(keptCopy());
  }
  rig.console().setRefusalNamesPath(true);
  if (c.calibration) {
    ASSERT_TRUE(rig.console().writeFile(kCalib, deviceBytes, kDeviceTime));
    rig.console().setListingHides("TCALIB.BIN");
  } else {
    ASSERT_TRUE(rig.console().removeFile(kCalib));
  }
  // From the first get of the calibration on, bit 0 of byte 20 of a get:
  // "get C:\CALIB\TCALIB.BIN" arrives as "get C:\CALIB\TCALIB.CIN".
  const auto command = rig.page->ops().command;
  bool changing = false;
  rig.page->ops().command = [&](r7zzDirector& d, const QString& line, QString* reply, const QString& file, long size,
                                long total, bool progress, bool errors) {
    if (!changing && line.startsWith(QLatin1String("get C:\\CALIB\\TCALIB.BIN"))) {
      changing = true;
      rig.console().injectFault(consoleFault(devsim::ConsoleFaultKind::FlipCommand, 20, "get"), c.changed);
    }
    return command(d, line, reply, file, size, total, progress, errors);
  };
  rig.takeJournal();
  runOnce();
  rig.page->ops().command = command;
  const QStringList boxes = rig.takeBoxes().filter(QRegularExpression(QStringLiteral("^[024]\\|")));
  const QStringList sent = rig.takeJournal();
  rig.console().clearFaults();
  rig.console().setListingHides(std::string());
  EXPECT_TRUE(rig.questions.isEmpty());
  const int format = sent.indexOf(QStringLiteral("format *"));
  const QString log = sent.join(QLatin1Char('\n'));
  ASSERT_EQ(boxes.size(), 1) << log.toStdString();
  if (c.calibration) {
    // The device keeps its file, bytes and time; a copy of an earlier run
    // stays where it was.
    EXPECT_EQ(rig.console().readFile(kCalib), std::optional<Bytes>(deviceBytes));
    EXPECT_EQ(rig.console().fileTime(kCalib), std::optional<std::int64_t>(kDeviceTime));
    EXPECT_EQ(format, -1) << log.toStdString();
    EXPECT_TRUE(sent.filter(QRegularExpression(QStringLiteral("^put C:"))).isEmpty()) << log.toStdString();
    if (c.copyWaiting) {
      EXPECT_EQ(fileContent(folder + QStringLiteral("/tcalib.bin")), qbytes(copyBytes));
    }
    EXPECT_TRUE(boxes.first().startsWith(QStringLiteral("4|ST_UPDATE_ERROR - "))) << boxes.first().toStdString();
    if (c.changed == devsim::kFaultAlways) {
      // Asked as often as the bound allows, each get changed alike.
      EXPECT_EQ(sent.filter(QStringLiteral("get C:\\CALIB\\TCALIB.CIN")).size(), r7zzfw::kUpdCalibAbsentAsks)
          << log.toStdString();
      EXPECT_TRUE(boxes.first().contains(QStringLiteral("\nST_CALIBRATION_ABSENCE_NOT_CONFIRMED|")))
          << boxes.first().toStdString();
    } else {
      // The third get arrived as sent: the device sent its file.
      EXPECT_TRUE(keptOnPc(deviceBytes));
      EXPECT_TRUE(boxes.first().contains(QStringLiteral("ST_CALIBRATION_LISTING_LACKS_IT"))) << boxes.first().toStdString();
    }
    return;
  }
  ASSERT_GE(format, 0) << log.toStdString();
  // Two gets changed, then two refused for the path asked.
  EXPECT_EQ(sent.mid(0, format).filter(QStringLiteral("get C:\\CALIB\\TCALIB.CIN")).size(), 2) << log.toStdString();
  if (c.copyWaiting) {
    EXPECT_EQ(boxes, QStringList{kSuccess});
    EXPECT_EQ(rig.console().readFile(kCalib), std::optional<Bytes>(copyBytes));
  } else {
    EXPECT_TRUE(boxes.first().startsWith(
        QStringLiteral("2|ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED\nST_DEVICE_HOLDS_NO_CALIBRATION")))
        << boxes.first().toStdString();
    EXPECT_FALSE(rig.console().readFile(kCalib).has_value());
  }
}

INSTANTIATE_TEST_SUITE_P(Media, UpdateChangedGets,
                         ::testing::Combine(::testing::Values(mainttest::Medium::Pty, mainttest::Medium::Tcp),
                                            ::testing::Range(0, int(sizeof kChangedGets / sizeof kChangedGets[0]))),
                         [](const ::testing::TestParamInfo<std::tuple<mainttest::Medium, int>>& i) {
                           return std::string(mainttest::mediumName(std::get<0>(i.param))) + "_" +
                                  std::to_string(std::get<1>(i.param));
                         });

}  // namespace

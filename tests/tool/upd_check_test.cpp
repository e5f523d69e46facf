// What the update's last box says of the device's folders after the
// download, against the simulated device over the pseudo-terminal and TCP:
// a file a command changed on its way to the device (a "copy" or "put"
// whose name or length the line changed) is missing, of another size or
// one the package does not hold, and no box says the update succeeded; the
// next update mends it. Also the device that sets its listings' entries
// apart with blank lines.
#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>
#include <string>

#include "devsimconsole.h"
#include "devsimvfs.h"
#include "maint_console.h"
#include "qtprint.h"
#include "upd_rig.h"

using namespace updtest;
using devsim::ConsoleFaultKind;

namespace {

const std::string kCalib = devsim::Vfs::kCalibPath;
const char* const kSuccess = "0|ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED|";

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

  UpdateRig rig;
  QString pkg;
  const std::vector<std::uint8_t> calib = mainttest::pattern(900, 5);
};

// One bit of a command flipped as the device receives it: the device
// answers as for the command sent, and only its listings show what it did.
TEST_P(UpdateSentCheck, AFileACommandChangedOnItsWayIsNamedAndTheNextRunMendsIt) {
  const std::string copy = "copy B:\\ADD1.TXT A: 0";
  const int colon = static_cast<int>(copy.find(" A: 0")) + 2;
  const QString differ = QStringLiteral("4|ST_UPDATE_ERROR - ST_DEVICE_FILES_DIFFER\n");
  // The additional file's put is the first after the calibration's.
  const struct {
    const char* what;
    bool overwriteAll;
    devsim::ConsoleFault fault;
    int bit;
    QString box;
    const char* extra;  // the file the changed command made
  } cases[] = {
      // "A:" arrives as "A2": the copy goes to B:\A2.
      {"the copy's drive turned A2", true, consoleFault(ConsoleFaultKind::FlipCommand, colon, "copy"), 3,
       differ + "ST_DEVICE_FILES_MISSING A:\\ADD1.TXT\nST_DEVICE_FILES_NOT_IN_PACKAGE B:\\A2|", "B:\\A2"},
      {"the copy's drive turned A2, no format", false, consoleFault(ConsoleFaultKind::FlipCommand, colon, "copy"), 3,
       differ + "ST_DEVICE_FILES_MISSING A:\\ADD1.TXT|", "B:\\A2"},
      // The device keeps 5 bytes of the additional file.
      {"the put's length arrives as 5", true, consoleFault(ConsoleFaultKind::PutLength, 5, "put", 1), 0,
       differ + "ST_DEVICE_FILES_OTHER_SIZE B:\\ADD1.TXT, A:\\ADD1.TXT|", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    devsim::ConsoleFault f = c.fault;
    f.bit = c.bit;
    if (!c.overwriteAll) {
      // Without a format the device holds the package but for that file.
      ASSERT_EQ(run(true), QStringList{kSuccess});
      ASSERT_TRUE(rig.console().removeFile("B:\\ADD1.TXT"));
      ASSERT_TRUE(rig.console().removeFile("A:\\ADD1.TXT"));
    }
    rig.console().injectFault(f);
    EXPECT_EQ(run(c.overwriteAll), QStringList{c.box});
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

INSTANTIATE_TEST_SUITE_P(Media, UpdateSentCheck, ::testing::Values(mainttest::Medium::Pty, mainttest::Medium::Tcp),
                         [](const ::testing::TestParamInfo<mainttest::Medium>& i) {
                           return std::string(mainttest::mediumName(i.param));
                         });

}  // namespace

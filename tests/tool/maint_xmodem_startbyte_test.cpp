// A device that repeats its XMODEM start request faster than the link's
// empty read (every 200 ms; over TCP the link reads nothing for 500 ms):
// every drain of pending input ends in bounded time, and the transfer starts
// on the device's request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devcon.h"
#include "maint_console.h"
#include "testclock.h"
#include "testenv.h"
#include "xmodem.h"

using namespace mainttest;
using t4kvrtest::Clock;
using t4kvrtest::msSince;

namespace {

class RepeatedStartTest : public ConsoleLinkTest {
 protected:
  void SetUp() override {
    ConsoleLinkTest::SetUp();
    devsim::XmodemPeer::Settings xs = dev.console().xmodemSettings();
    xs.startIntervalMs = 200;
    dev.console().setXmodemSettings(xs);
  }
  std::string local(const std::string& name) const {
    std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : test)
      if (c == '/') c = '_';
    return t4kvrtest::tempDir() + "/" + test + "_" + name;
  }
};

TEST_P(RepeatedStartTest, TheDeviceReceivesItsFiles) {
  struct Row {
    const char* name;
    std::size_t size;
    int block;
  } rows[] = {{"A.BIN", 1000, 128}, {"B.BIN", 3 * 1024 + 7, 1024}, {"C.BIN", 1, 128}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<std::uint8_t> data = pattern(row.size, static_cast<unsigned>(row.size));
    writeBytes(local(row.name), data);
    ASSERT_EQ(consoleCommand("xmpack " + std::to_string(row.block)).code, 0);
    const std::string path = std::string("B:\\") + row.name;
    const auto t0 = Clock::now();
    EXPECT_EQ(consoleTransfer("put " + path + " " + std::to_string(row.size) + " 0", local(row.name),
                              static_cast<long>(row.size), static_cast<long>(row.size), row.block),
              0);
    // Before the device's patience (60 requests, 12 s) ran out.
    const devsim::XmodemPeer::Settings xs = dev.console().xmodemSettings();
    EXPECT_LT(msSince(t0), static_cast<long>(xs.startIntervalMs) * xs.startTries);
    // The device's verdict on the file, then the file itself.
    EXPECT_EQ(consoleCommand("").code, 0);
    const auto got = dev.console().readFile(path);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, data);
  }
}

// Input that never pauses (a byte every 200 ms, each read finds one): the
// drain ends at its time bound, not after its 1001 bytes.
TEST(XmodemDrain, InputThatNeverPausesEndsTheDrainAtItsTimeBound) {
  resetMaintenanceModules();
  FakeLink* link = openFakeLink();
  ASSERT_NE(link, nullptr);
  int reads = 0;
  link->onEmpty = [&reads](FakeLink& l) {
    ++reads;
    virtualAdvance(200);
    l.feed(std::vector<std::uint8_t>{'C'});
  };
  const std::uint32_t t0 = virtualTick();
  Xmodem_RxDrain();
  const std::uint32_t spent = virtualTick() - t0;
  EXPECT_GE(spent, 400u);
  EXPECT_LE(spent, 800u);
  EXPECT_LE(reads, 4);
  resetMaintenanceModules();
}

INSTANTIATE_TEST_SUITE_P(Media, RepeatedStartTest, ::testing::Values(Medium::Pty, Medium::Tcp),
                         [](const ::testing::TestParamInfo<Medium>& i) { return mediumName(i.param); });

}  // namespace

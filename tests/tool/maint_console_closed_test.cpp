// The console over TCP when the device closes the connection in the middle
// of a command: the wait for the reply ends at once with the link's error,
// not at the command's reply time-out.
#include <gtest/gtest.h>

#include "devcon.h"
#include "maint_console.h"
#include "testclock.h"

using namespace mainttest;
using t4kvrtest::Clock;
using t4kvrtest::msSince;

namespace {

struct ConsoleClosedTest : ConsoleLinkTest {
  // A new connection to the device, once it has taken it.
  ::testing::AssertionResult reconnect() {
    DevCon_LinkClose();
    const std::uint64_t before = dev.sim().connectionCount();
    if (DevCon_LinkOpen(dev.descriptor(), BAUDRATE_115200) != R7ZZP_COM_OK)
      return ::testing::AssertionFailure() << "no link";
    if (!dev.sim().waitForConnections(before + 1, 5000)) return ::testing::AssertionFailure() << "not taken";
    return ::testing::AssertionSuccess();
  }
};

TEST_P(ConsoleClosedTest, APeerThatClosesMidReplyEndsTheWaitAtOnce) {
  struct Row {
    const char* command;
    int replyBytes;  // sent before the device closes
    long timeOutMs;  // the command's reply time-out
  } rows[] = {
      {"untar B:\\PKG.TAR", 4, 180000},
      {"copy B:\\A.TXT C:\\A.TXT", 0, 60000},
      {"dir", 3, 5000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    // Each row gets a device it can connect to again.
    if (!DevCon_LinkGet()->CommDevIsOpened()) {
      ASSERT_TRUE(reconnect());
    }
    const std::string word = std::string(row.command).substr(0, std::string(row.command).find(' '));
    dev.console().injectFault(consoleFault(devsim::ConsoleFaultKind::Disconnect, word.c_str(), row.replyBytes));
    const auto t0 = Clock::now();
    const Reply r = consoleCommand(row.command);
    const long ms = msSince(t0);
    EXPECT_EQ(r.code, R7ZZP_COM_NO_LINK);
    EXPECT_TRUE(DevCon_LastReplyLinkLost());
    EXPECT_FALSE(DevCon_LastReplyTimedOut());
    // Not at the reply time-out.
    EXPECT_LT(ms, row.timeOutMs);
  }
  // A reply that simply does not come still takes its time-out.
  ASSERT_TRUE(reconnect());
  DevCon_TickSourceSet(fasterTick);
  dev.console().injectFault(consoleFault(devsim::ConsoleFaultKind::Silence, "dir"));
  EXPECT_EQ(consoleCommand("dir").code, R7ZZP_COM_TIMEOUT);
  EXPECT_TRUE(DevCon_LastReplyTimedOut());
  EXPECT_FALSE(DevCon_LastReplyLinkLost());
}

INSTANTIATE_TEST_SUITE_P(Media, ConsoleClosedTest, ::testing::Values(Medium::Tcp),
                         [](const ::testing::TestParamInfo<Medium>& i) { return mediumName(i.param); });

}  // namespace

// Commands that find the command ring full. A server that lives but is held
// up for a while (the machine busy with other work) or takes the records
// slowly gets every command, in order and once: the call waits for room as
// long as the command's time-out allows. A server that is gone takes
// nothing: there the command gives 20 after the ring's own wait, not after
// its time-out.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <ostream>
#include <future>
#include <string>
#include <vector>

#include "r7zzserveri.h"
#include "r7zztiming.h"
#include "srvtest.h"
#include "testenv.h"

namespace {

using Clock = std::chrono::steady_clock;

long msSince(Clock::time_point t0) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
}

// Well past the ring's own wait for room: a call still waiting then has not
// given up with it.
constexpr std::chrono::milliseconds kPastRingWait(3 * R7ZZ_TMO_RING_PUT_RETRY_MS);

// Command 36 (default speed) of set 0 with value v; it returns as soon as it
// is queued.
std::uint32_t putSpeed(std::uint32_t v) { return r7zzServerI_Command(36, 0, v, 0, 0); }

// The real server, held up with its ring full: 15 records (speeds 0 to 14)
// it has not taken.
class FullRing : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(r7zzServerI_Start(16, 16), 0u);
    pid_ = static_cast<pid_t>(r7zzServerI_ServerPidGet());
    ASSERT_GT(pid_, 0);
    ASSERT_TRUE(srvtest::haltServer(pid_));
    halted_ = true;
    for (std::uint32_t i = 0; i < 15; ++i) ASSERT_EQ(putSpeed(i), 0u) << i;
  }
  void TearDown() override {
    goOn();
    while (r7zzServerI_LocalCountGet() != 0) r7zzServerI_Stop(true, true);
  }
  void goOn() {
    if (halted_) kill(pid_, SIGCONT);
    halted_ = false;
  }
  // The default speed of set 0 in the server's client copy of the image.
  static std::uint32_t speedOfSet0() {
    EXPECT_EQ(r7zzServerI_Request(20), 0u);
    std::uint32_t v = 0;
    EXPECT_EQ(r7zzServerI_DataGet(68, 0, 0, 0, 0, &v), 0u);
    return v;
  }

  pid_t pid_ = 0;
  bool halted_ = false;
};

struct HeldCase {
  const char* name;
  std::function<std::uint32_t()> call;
  std::uint32_t speedAfter;  // set 0's speed once the server went on
};

void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }

class HeldUp : public FullRing, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(HeldUp, TheCallWaitsForRoomAndGoesInOnceTheServerGoesOn) {
  auto call = std::async(std::launch::async, GetParam().call);
  EXPECT_TRUE(call.wait_for(kPastRingWait) == std::future_status::timeout) << "given up with the ring's wait";
  goOn();
  EXPECT_EQ(call.get(), 0u);
  // It went in after the records that filled the ring.
  EXPECT_EQ(speedOfSet0(), GetParam().speedAfter);
}

INSTANTIATE_TEST_SUITE_P(Server, HeldUp,
                         ::testing::Values(HeldCase{"CommandThatReturnsWhenQueued", [] { return putSpeed(99); }, 99},
                                           HeldCase{"RequestThatWaitsForItsCompletion",
                                                    [] { return r7zzServerI_Request(28); }, 14},
                                           HeldCase{"ImageRequest", [] { return r7zzServerI_Request(20); }, 14}),
                         [](const ::testing::TestParamInfo<HeldCase>& i) { return std::string(i.param.name); });

// A command is given up soon when the server is gone: not after the whole
// time-out of the command (5000 ms; the last wait for room that fits in it
// ends up to one ring's wait before it), only about the ring's wait. The
// times are taken from the command's call.
constexpr long kSoon = static_cast<long>(R7ZZ_TMO_CMD_DONE_MS) - 2 * static_cast<long>(R7ZZ_TMO_RING_PUT_RETRY_MS);

TEST_F(FullRing, AServerGoneBeforeTheCommandGivesTwentySoon) {
  kill(pid_, SIGKILL);
  halted_ = false;
  ASSERT_TRUE(srvtest::waitGone(pid_, t4kvrtest::scaledWaitMs(5000)));
  const auto t0 = Clock::now();
  EXPECT_EQ(putSpeed(99), 20u);
  EXPECT_LT(msSince(t0), kSoon);
}

TEST_F(FullRing, AServerThatEndsWhileTheCommandWaitsForRoomGivesTwentySoon) {
  const auto t0 = Clock::now();
  auto call = std::async(std::launch::async, [] { return putSpeed(99); });
  EXPECT_TRUE(call.wait_for(kPastRingWait) == std::future_status::timeout) << "given up with the ring's wait";
  kill(pid_, SIGKILL);
  halted_ = false;
  EXPECT_EQ(call.get(), 20u);
  EXPECT_LT(msSince(t0), kSoon);
}

// Lines of a text file, as far as it is written, but the empty command 0:
// the keep-alive the client posts while it waits for the test's next
// command (a loaded machine may leave it seconds between two).
std::vector<std::string> linesOf(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream f(path);
  std::string line;
  while (std::getline(f, line))
    if (line != "0 0 0 0 0") out.push_back(line);
  return out;
}

// A server that takes up to 8 records only every 250 ms (the ring's wait is
// 100 ms): a client posting one command after the other gets every one in,
// in order and once.
TEST(SlowServer, EveryCommandGoesInInItsTurn) {
  const std::string dir = srvtest::freshDir("slow");
  ASSERT_TRUE(srvtest::copyProgram("client_helper", dir, "client_helper"));
  ASSERT_TRUE(srvtest::copyProgram("fakesrv_helper", dir, "t4kvrserver"));
  const std::string log = dir + "/taken.txt";
  srvtest::Child client(dir + "/client_helper", {},
                        {"T4KVR_FAKESRV=slow", "T4KVR_FAKESRV_TICK_MS=250", "T4KVR_FAKESRV_LOG=" + log});
  ASSERT_EQ(client.cmd("start"), "0");
  std::vector<std::string> sent;
  for (int i = 0; i < 40; ++i) {
    const std::string args = "36 0 " + std::to_string(i) + " 0 0";
    EXPECT_EQ(client.cmd("cmd " + args), "0") << "command " << i;
    sent.push_back(args);
  }
  // The records still in the ring are taken in the next ticks.
  std::vector<std::string> taken;
  const auto t0 = Clock::now();
  while ((taken = linesOf(log)).size() < sent.size() && msSince(t0) < t4kvrtest::scaledWaitMs(20000)) usleep(10000);
  EXPECT_EQ(taken, sent);
  EXPECT_EQ(client.cmd("stop"), "0");
  client.send("exit");
  EXPECT_EQ(client.waitExit(t4kvrtest::scaledWaitMs(5000)), 0);
  std::vector<std::string> left;
  EXPECT_TRUE(srvtest::waitNoIpcObjects(t4kvrtest::scaledWaitMs(2000), &left)) << (left.empty() ? "" : left.front());
}

}  // namespace

// The sped-up clock of the console tests: fast while the simulated device
// owes nothing, at real speed while it is working on a step, so that a
// loaded machine makes the device late but never timed out.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

#include "devsim.h"
#include "maint_console.h"
#include "testclock.h"
#include "testenv.h"

using mainttest::SpedUpClock;

namespace {

// A plain TCP client of the simulated device.
int connectTo(const std::string& address, std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

// The clock's advance over a sleep of ms, and the real time it took.
struct Advance {
  std::int64_t fake;
  std::int64_t real;
};
Advance over(SpedUpClock& clock, int ms) {
  const auto t0 = t4kvrtest::Clock::now();
  const std::uint32_t f0 = clock.tick();
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  const std::uint32_t f1 = clock.tick();
  return {static_cast<std::int64_t>(f1 - f0), t4kvrtest::msSince(t0)};
}

}  // namespace

TEST(SpedUpClock, RunsAtRealSpeedWhileTheSimulatedDeviceWorksOnAStep) {
  constexpr std::uint32_t kFactor = 20;
  SpedUpClock clock(kFactor);
  // Without a device of this process, and in short looks, it is sped up.
  const Advance idle = over(clock, 20);
  const std::int64_t gapMs = mainttest::kSpedUpGapMs;
  EXPECT_GE(idle.fake, std::min(idle.real - 1, gapMs) * kFactor - kFactor);

  devsim::Simulator sim;
  std::string err;
  ASSERT_TRUE(sim.startTcp("127.0.0.1", 0, &err)) << err;
  sim.console().setActive(true);
  // The device holds its step (the start of a transfer) until released:
  // its thread is working on it all the while.
  std::promise<void> entered, release;
  std::shared_future<void> released = release.get_future().share();
  bool first = true;
  sim.console().setTransferGate([&](const std::string&) {
    if (first) {
      first = false;
      entered.set_value();
    }
    released.wait();
    return true;
  });
  const int fd = connectTo(sim.address(), sim.port());
  ASSERT_GE(fd, 0);
  const std::string put = "put B:\\A.BIN 1 0\r\n";
  ASSERT_EQ(::write(fd, put.data(), put.size()), static_cast<ssize_t>(put.size()));
  ASSERT_EQ(entered.get_future().wait_for(std::chrono::milliseconds(t4kvrtest::scaledWaitMs(10000))),
            std::future_status::ready);

  EXPECT_TRUE(devsim::Simulator::anyBehind());
  const Advance held = over(clock, 30);
  // Real speed (the millisecond rounding of the two looks aside).
  EXPECT_LE(held.fake, held.real + 2);
  EXPECT_TRUE(devsim::Simulator::anyBehind());

  release.set_value();
  ::close(fd);
  sim.stop();
  EXPECT_FALSE(devsim::Simulator::anyBehind()) << "a stopped device owes nothing";
  // A long gap between two looks (a thread not scheduled) counts sped up
  // only for its first part.
  const Advance gap = over(clock, 3 * static_cast<int>(mainttest::kSpedUpGapMs));
  EXPECT_LE(gap.fake, static_cast<std::int64_t>(mainttest::kSpedUpGapMs) * kFactor + gap.real + 2);
  EXPECT_GE(gap.fake, static_cast<std::int64_t>(mainttest::kSpedUpGapMs) * kFactor);
}

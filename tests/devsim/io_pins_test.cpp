// The device's 24 V I/O as the test pages use it: a driven output that
// takes its time, and the server's I/O test mode as the device sees it
// from the order of the server's reads.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "devsimdevice.h"
#include "devsimoptions.h"
#include "modelask.h"
#include "testenv.h"

using namespace devsim;
using devsimtest::ask;

namespace {

uint32_t pinState(Device& d, uint32_t pin) { return ask(d, 0x00F40000, pin + 1).value & 0xF00u; }

TEST(DevsimIoPins, ADrivenOutputShowsItsStateAfterTheDelay) {
  Device d;
  std::string error;
  ASSERT_TRUE(applyDeviceOption(d, "output-delay", "150", &error)) << error;
  EXPECT_FALSE(applyDeviceOption(d, "output-delay", "60001", &error));
  EXPECT_FALSE(applyDeviceOption(d, "output-delay", "soon", &error));

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ask(d, 0x00F30000, 0x200u | 17u).cmd, 0x00F30000u);
  const std::uint32_t soon = pinState(d, 16);
  // Looked at within the delay (a loaded machine may hold this thread up
  // past it): still the old state.
  if (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(150)) {
    EXPECT_EQ(soon, 0x100u) << "not yet";
  }
  while (pinState(d, 16) != 0x200u) {
    ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(t4kvrtest::scaledWaitMs(20000)));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
  EXPECT_EQ(d.outputs(), 1u << 16);

  // Two drives of one pin within the delay: the later one is what stays.
  ask(d, 0x00F30000, 0x100u | 18u);
  ask(d, 0x00F30000, 0x200u | 18u);
  ask(d, 0x00F30000, 0x100u | 17u);
  while (pinState(d, 16) != 0x100u) {
    ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(t4kvrtest::scaledWaitMs(20000)));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(pinState(d, 17), 0x200u);

  // Without a delay the drive shows at once.
  ASSERT_TRUE(applyDeviceOption(d, "output-delay", "0", &error));
  ask(d, 0x00F30000, 0x200u | 19u);
  EXPECT_EQ(pinState(d, 18), 0x200u);
}

TEST(DevsimIoPins, TestModeFollowsWhatTheServerReadsAfterThePins) {
  Device d;
  d.setPinCount(3);
  auto pinLoop = [&d] {
    for (uint32_t p = 1; p <= 3; ++p) {
      const uint32_t type = ask(d, 0x00F10000, p).value;
      ask(d, type == 2 ? 0x00F40000 : 0x00F20000, p);
    }
  };
  EXPECT_FALSE(d.ioTestMode());
  // Normal reading: after the last pin the pin count, then parameters.
  pinLoop();
  ask(d, 0x00F00000);
  EXPECT_FALSE(d.ioTestMode());
  // Test mode: from the last pin straight to the alarm word, and from the
  // warning word back to the pins.
  pinLoop();
  ask(d, 0x00300008);
  EXPECT_TRUE(d.ioTestMode());
  ask(d, 0x00300009);
  ask(d, 0x00F10000, 1);
  EXPECT_TRUE(d.ioTestMode());
  // A pin read that is not the last one decides nothing.
  ask(d, 0x00F20000, 1);
  ask(d, 0x00F00000);
  EXPECT_TRUE(d.ioTestMode());
  // Back to normal: the warning word is followed by the parameters.
  ask(d, 0x00300009);
  ask(d, 0x00700003);
  EXPECT_FALSE(d.ioTestMode());
  pinLoop();
  ask(d, 0x00300008);
  EXPECT_TRUE(d.ioTestMode());
  pinLoop();
  ask(d, 0x00F00000);
  EXPECT_FALSE(d.ioTestMode());
}

}  // namespace

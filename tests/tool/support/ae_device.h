#pragma once
// Support of the acoustic-emission dashboard and page tests against the
// real server: the simulated device runs in the test process (its store,
// journal and scope rings at hand), serving on a loopback address, and the
// server is connected to it in operative mode. The pages' millisecond tick
// can be moved on (skipping a wait of a page without waiting it out); the
// keyboard and the message boxes are answered and recorded.
#include <gtest/gtest.h>

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devsimdevice.h"
#include "devsimulator.h"
#include "r7ktdashdevice.h"

namespace aetest {

// The server client interface with the tick moved on by `offsetMs`.
class ShiftedClock : public r7ktDashDeviceI {
 public:
  std::uint32_t msTick() override { return r7ktDashDeviceI::msTick() + offsetMs; }
  std::uint32_t offsetMs = 0;
};

class AeDeviceFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the simulator with the device as the test prepared it, and
  // connects the server (operative mode); then `set` becomes the
  // programming set and the client copy is reloaded.
  void connect(int set = 0);

  // Runs the event loop until pred is true or timeoutMs passed.
  static bool waitFor(const std::function<bool()>& pred, int timeoutMs = 5000);
  // Entries of the device's journal with that command word.
  std::vector<devsim::Device::JournalEntry> journalOf(std::uint32_t cmd) const;
  // The write word of a field of the device's catalogue.
  static std::uint32_t writeWord(const std::string& field);
  // A dashboard form of the program's folder.
  static QString formPath(const char* file);

  std::shared_ptr<devsim::Device> dev = std::make_shared<devsim::Device>();
  std::unique_ptr<devsim::Simulator> sim;
  ShiftedClock clock;
};

}  // namespace aetest

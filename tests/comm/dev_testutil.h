#pragma once
// Helpers of the device and link tests: whether a device record's shared
// block exists, a request telegram as the server sends it, and the
// simulator standing in for serial port 7.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "apiipcname.h"
#include "devsim.h"

namespace devtest {

// True when the shared block of the device record `name` ("COM7",
// "10.0.0.5") exists in this process's IPC namespace.
inline bool shmExists(const std::string& name) {
  std::string path = "/dev/shm/" + _APIIpcName________Make(name.c_str());
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// A 12-byte request (a status request unless told otherwise).
inline void makeRequest(std::uint8_t* out, std::uint32_t cmd = 0, std::uint32_t value = 0,
                        std::uint16_t head = devsim::kHeadStatus) {
  devsim::encodeRequest(head, cmd, value, out);
}

// Starts sim on a pseudo-terminal and makes serial port 7 stand for it
// (T4KVR_COM7, which helper processes inherit).
inline ::testing::AssertionResult servePort7(devsim::Simulator& sim) {
  std::string err;
  if (!sim.startPty(&err)) return ::testing::AssertionFailure() << err;
  setenv("T4KVR_COM7", sim.slavePath().c_str(), 1);
  return ::testing::AssertionSuccess();
}

// The simulator serving serial port 7 during every test.
class Port7Fixture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(servePort7(sim)); }
  void TearDown() override {
    sim.stop();
    unsetenv("T4KVR_COM7");
  }
  devsim::Simulator sim;
};

}  // namespace devtest

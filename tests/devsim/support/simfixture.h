#pragma once
// The simulator serving TCP on a loopback port of its own, with a raw client
// connected to it before every test.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "devsim.h"
#include "rawlink.h"
#include "testenv.h"

namespace devsimtest {

class SimTcpFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string err;
    ASSERT_TRUE(sim.startTcp("127.0.0.1", 0, &err)) << err;
    client = RawLink::tcp(sim.address(), sim.port());
    ASSERT_TRUE(client);
    ASSERT_TRUE(sim.waitForConnections(1, t4kvrtest::scaledWaitMs(5000)));
  }
  devsim::Simulator sim;
  std::unique_ptr<RawLink> client;
};

}  // namespace devsimtest

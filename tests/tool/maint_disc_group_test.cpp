// Discovery with devices that answer to the group: the answers come to the
// discovery port of the group, which each adapter's socket receives when
// they came in on its adapter; unicast answers reach the socket of the
// adapter they were sent to.
#include <gtest/gtest.h>

#include <cstring>

#include "ethdisc.h"
#include "maint_disc_support.h"

static const bool kNet = discnet::enter(discnet::Topology::LoopbackAndVeth);

namespace {

using disctest::device;
using disctest::received;
using disctest::scanCopy;
using disctest::Rig;

struct GroupAnswers : ::testing::Test {
  void SetUp() override {
    if (!discnet::state().ok) GTEST_SKIP() << discnet::state().why;
    rig.setUp(30);
    // The PC's adapters: lo and its end of the veth pair.
    Rig::adaptersOnly({{"lo", "127.0.0.1", "255.0.0.0"}, {discnet::kPcInterface, discnet::kPcAddress, "255.255.255.0"}});
    rig.onLo.setAnswerToGroup(true);
    rig.onVeth.setAnswerToGroup(true);
  }
  void TearDown() override { rig.tearDown(); }

  Rig rig;
};

TEST_F(GroupAnswers, AScanFindsTheDevicesOfBothNetworksEachWithItsAdapter) {
  ASSERT_TRUE(rig.startLo({device("T4K0000001", "00:1a:2b:3c:4d:5e", "192.168.1.10")}));
  ASSERT_TRUE(rig.startVeth({device("T4K0000002", "00:1a:2b:3c:4d:5f", "10.77.0.20")}));
  EthDiscScanRun();
  ASSERT_EQ(EthDiscResult(), 0);
  const auto copy = scanCopy();
  ASSERT_EQ(copy.size(), 2u);
  EXPECT_STREQ(copy[0].SerialCode, "T4K0000001");
  EXPECT_STREQ(copy[0].AdapterIP, "127.0.0.1");
  EXPECT_STREQ(copy[0].AdapterDescr, "lo");
  EXPECT_STREQ(copy[1].SerialCode, "T4K0000002");
  EXPECT_STREQ(copy[1].AdapterIP, discnet::kPcAddress);
  EXPECT_STREQ(copy[1].AdapterDescr, discnet::kPcInterface);
  // The answers went to the group, and each device heard its Detected on
  // its own network only.
  for (const devsim::DiscoveryDatagram& d : rig.onVeth.log()) {
    if (!d.received) {
      EXPECT_EQ(d.peer, std::string(ETHDISC_GROUP) + ":53249");
    }
  }
  EXPECT_TRUE(rig.onLo.detected(0));
  EXPECT_TRUE(rig.onVeth.detected(0));
  EXPECT_EQ(received(rig.onVeth, "QuorvexDiscoveryDetected", discnet::kPcAddress).size(), 1u);
  EXPECT_EQ(received(rig.onLo, "QuorvexDiscoveryDetected").size(), 1u);
}

TEST_F(GroupAnswers, ConfigurationAndRecoveryAreConfirmedOverTheGroup) {
  ASSERT_TRUE(rig.startVeth({device("T4K0000002", "00:1a:2b:3c:4d:5f", "10.77.0.20")}));
  std::uint8_t ip[4] = {10, 77, 0, 30}, mask[4] = {255, 255, 255, 0}, gw[4] = {10, 77, 0, 254};
  EXPECT_EQ(EthDiscDeviceConfig("T4K0000002", 0, ip, mask, gw), 0);
  EXPECT_EQ(rig.onVeth.device(0).ip, "10.77.0.30");
  // Confirmed at the first request.
  EXPECT_EQ(received(rig.onVeth, "QuorvexDeviceConfig").size(), 1u);

  std::uint8_t address[4] = {};
  bool ready = false;
  EXPECT_EQ(EthDiscDeviceRecover("T4K0000002", address, &ready), 0);
  EXPECT_TRUE(ready);
  const std::uint8_t expected[4] = {10, 77, 0, 30};
  EXPECT_EQ(std::memcmp(address, expected, 4), 0);
  EXPECT_EQ(received(rig.onVeth, "QuorvexDeviceRecovery").size(), 1u);
}

// Unicast answers sent to each adapter's socket arrive on that socket, and
// on no other adapter's.
TEST(SharedPort, UnicastDatagramsReachTheSocketOfTheAdapterTheyAreFor) {
  DISCNET_REQUIRE();
  Rig rig;
  rig.setUp(100);
  Rig::adaptersOnly({{"lo", "127.0.0.1", "255.0.0.0"},
                     {discnet::kPcInterface, discnet::kPcAddress, "255.255.255.0"},
                     {discnet::kDeviceInterface, discnet::kDeviceAddress, "255.255.255.0"}});
  EthDiscAdapterRec adapters[ETHDISC_MAX_SOCKETS] = {};
  EthDiscSocketT sockets[ETHDISC_MAX_SOCKETS];
  for (EthDiscSocketT& s : sockets) s = ETHDISC_INVALID_SOCKET;
  const int count = EthDiscAdaptersGet(ETHDISC_MAX_SOCKETS, adapters);
  ASSERT_EQ(count, 3);
  ASSERT_EQ(EthDiscSocketsOpen(count, sockets, adapters), 0);

  const int peer = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(peer, 0);
  // Sent in the order opposite to the adapters', each naming its target.
  for (int i = count - 1; i >= 0; --i) {
    sockaddr_in to{};
    socklen_t length = sizeof(to);
    ASSERT_EQ(::getsockname(sockets[i], reinterpret_cast<sockaddr*>(&to), &length), 0);
    char bound[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &to.sin_addr, bound, sizeof(bound));
    // The adapter's own address, with a port of its own.
    EXPECT_STREQ(bound, adapters[i].ipText);
    EXPECT_NE(ntohs(to.sin_port), ETHDISC_PORT);
    const std::string bytes = disctest::datagram("Answer", {{"For", adapters[i].ipText}});
    ASSERT_EQ(::sendto(peer, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to)), 512);
  }
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(adapters[i].ipText);
    char out[512] = {};
    ASSERT_EQ(EthDiscReceive(sockets[i], out, 512, 2000), 512);
    EXPECT_EQ(devsim::discoveryValue(std::string(out, 512), "For"), adapters[i].ipText);
    // And nothing more for it.
    EXPECT_EQ(EthDiscReceive(sockets[i], out, 512, 100), -1);
  }
  ::close(peer);
  EthDiscSocketsClose(count, sockets);
  rig.tearDown();
}

}  // namespace

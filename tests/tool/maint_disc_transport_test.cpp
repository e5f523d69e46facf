// Discovery transport: the adapter table, one socket per adapter that sends
// on its own adapter, and the polled receive with its time-out and its
// handling of datagrams of the wrong size.
#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "maint_disc_support.h"
#include "testenv.h"

static const bool kNet = discnet::enter(discnet::Topology::LoopbackAndVeth);

namespace {

using disctest::RawDevice;
using disctest::Rig;
using Clock = std::chrono::steady_clock;

long msSince(Clock::time_point start) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

int openDescriptors() {
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (::readdir(d) != nullptr) ++n;
    ::closedir(d);
  }
  return n;
}

struct Transport : ::testing::Test {
  void SetUp() override { rig.setUp(100); }
  void TearDown() override {
    EthDiscSocketsClose(ETHDISC_MAX_SOCKETS, sockets);
    rig.tearDown();
  }
  // Lists the injected or system adapters and opens their sockets.
  int open() {
    for (EthDiscSocketT& s : sockets) s = ETHDISC_INVALID_SOCKET;
    count = EthDiscAdaptersGet(ETHDISC_MAX_SOCKETS, adapters);
    return EthDiscSocketsOpen(count, sockets, adapters);
  }
  // The socket of the adapter with that address.
  EthDiscSocketT socketOf(const char* address) const {
    for (int i = 0; i < count; ++i)
      if (std::strcmp(adapters[i].ipText, address) == 0) return sockets[i];
    return ETHDISC_INVALID_SOCKET;
  }

  Rig rig;
  EthDiscAdapterRec adapters[ETHDISC_MAX_SOCKETS] = {};
  EthDiscSocketT sockets[ETHDISC_MAX_SOCKETS] = {};
  int count = 0;
};

TEST_F(Transport, DescriptionsAreKeptUpTo28CharactersAndCutWithDotsBeyond) {
  const std::string d28(28, 'a');
  const std::string d29 = std::string(28, 'b') + "c";
  const std::string d40 = std::string(29, 'd') + "EFGHIJKLMNO";
  Rig::adaptersOnly({{d28, "192.168.100.200", "255.255.255.0"}, {d29, "10.0.0.1", "255.0.0.0"}, {d40, "1.2.3.4", "0.0.0.0"}});
  ASSERT_EQ(EthDiscAdaptersGet(10, adapters), 3);
  EXPECT_STREQ(adapters[0].description, d28.c_str());
  EXPECT_STREQ(adapters[0].ipText, "192.168.100.200");
  EXPECT_STREQ(adapters[0].maskText, "255.255.255.0");
  EXPECT_STREQ(adapters[1].description, (std::string(28, 'b') + "c...").c_str());
  EXPECT_STREQ(adapters[2].description, (std::string(29, 'd') + "...").c_str());
  EXPECT_EQ(std::strlen(adapters[2].description), 32u);
}

TEST_F(Transport, APcWithMoreAdaptersThanTheTableListsTheFirstOnes) {
  std::vector<EthDiscAdapterInfo> many;
  for (int i = 1; i <= 12; ++i) many.push_back({"eth" + std::to_string(i), "10.0.0." + std::to_string(i), "255.0.0.0"});
  Rig::adaptersOnly(many);
  ASSERT_EQ(EthDiscAdaptersGet(10, adapters), 10);
  EXPECT_STREQ(adapters[0].ipText, "10.0.0.1");
  EXPECT_STREQ(adapters[9].ipText, "10.0.0.10");
  EXPECT_STREQ(adapters[9].description, "eth10");
}

TEST_F(Transport, AnAdapterListThatFailsListsNothing) {
  EthDiscAdapterListerSet([](std::vector<EthDiscAdapterInfo>&) { return false; });
  EXPECT_EQ(EthDiscAdaptersGet(10, adapters), 0);
  EXPECT_EQ(EthDiscSocketsOpen(0, sockets, adapters), 2);
}

TEST_F(Transport, TheSystemListsEveryInterfaceWithItsFirstAddressInOrder) {
  DISCNET_REQUIRE();
  ASSERT_EQ(EthDiscAdaptersGet(10, adapters), 3);
  EXPECT_STREQ(adapters[0].ipText, "127.0.0.1");
  EXPECT_STREQ(adapters[0].maskText, "255.0.0.0");
  EXPECT_STREQ(adapters[0].description, "lo");
  // The veth ends follow in the order the system numbered them.
  const int pc = std::strcmp(adapters[1].description, discnet::kPcInterface) == 0 ? 1 : 2;
  const int dev = 3 - pc;
  EXPECT_STREQ(adapters[pc].description, discnet::kPcInterface);
  EXPECT_STREQ(adapters[pc].ipText, discnet::kPcAddress);
  EXPECT_STREQ(adapters[pc].maskText, "255.255.255.0");
  EXPECT_STREQ(adapters[dev].description, discnet::kDeviceInterface);
  EXPECT_STREQ(adapters[dev].ipText, discnet::kDeviceAddress);
}

TEST_F(Transport, AnAdapterWithoutAddressGetsNoSocketAndTheOthersStillOpen) {
  DISCNET_REQUIRE();
  Rig::adaptersOnly({{"none", "0.0.0.0", "0.0.0.0"}, {"lo", "127.0.0.1", "255.0.0.0"}});
  ASSERT_EQ(open(), 0);
  EXPECT_EQ(sockets[0], ETHDISC_INVALID_SOCKET);
  EXPECT_NE(sockets[1], ETHDISC_INVALID_SOCKET);
  // Closing passes over the entry harmlessly.
  EXPECT_EQ(EthDiscSocketsClose(count, sockets), 0);
  EXPECT_EQ(sockets[1], ETHDISC_INVALID_SOCKET);
}

TEST_F(Transport, AFailureOnTheThirdOfFourAdaptersClosesEverySocket) {
  DISCNET_REQUIRE();
  const int before = openDescriptors();
  // 10.99.0.1 is no address of this namespace: its bind fails.
  Rig::adaptersOnly({{"lo", "127.0.0.1", "255.0.0.0"},
                     {"pc0", discnet::kPcAddress, "255.255.255.0"},
                     {"gone", "10.99.0.1", "255.255.255.0"},
                     {"dev0", discnet::kDeviceAddress, "255.255.255.0"}});
  EXPECT_EQ(open(), 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(sockets[i], ETHDISC_INVALID_SOCKET) << i;
  EXPECT_EQ(openDescriptors(), before);
}

TEST_F(Transport, EverySocketSendsOutOfItsOwnAdapter) {
  DISCNET_REQUIRE();
  RawDevice onDev0(discnet::kDeviceAddress);
  ASSERT_TRUE(onDev0.ok());
  ASSERT_EQ(open(), 0);
  const std::string scan = disctest::datagram("QuorvexDiscoveryScan", {});
  // Sent on lo: nothing arrives on the veth network.
  ASSERT_EQ(EthDiscSend(socketOf("127.0.0.1"), ETHDISC_PORT, scan.data(), 512), 0);
  EXPECT_TRUE(onDev0.receive(200).empty());
  // Sent on pc0: it crosses the veth pair, from pc0's address.
  ASSERT_EQ(EthDiscSend(socketOf(discnet::kPcAddress), ETHDISC_PORT, scan.data(), 512), 0);
  sockaddr_in from{};
  const std::string got = onDev0.receive(t4kvrtest::scaledWaitMs(5000), &from);
  ASSERT_EQ(got.size(), 512u);
  EXPECT_EQ(got, scan);
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof(text));
  EXPECT_STREQ(text, discnet::kPcAddress);
}

// The time-out of a receive that is to find a datagram: long, so that a
// loaded machine cannot make one that returns at once look as if it had
// waited its time-out.
constexpr std::uint32_t kLongReceiveMs = 10000;

// A device that answers the PC's first datagram with the given datagrams.
struct Answering : Transport {
  void SetUp() override {
    Transport::SetUp();
    if (!discnet::state().ok) GTEST_SKIP() << discnet::state().why;
    Rig::loopbackOnly();
    ASSERT_TRUE(device.ok());
    ASSERT_EQ(open(), 0);
    sock = socketOf("127.0.0.1");
    const std::string scan = disctest::datagram("QuorvexDiscoveryScan", {});
    ASSERT_EQ(EthDiscSend(sock, ETHDISC_PORT, scan.data(), 512), 0);
    ASSERT_FALSE(device.receive(t4kvrtest::scaledWaitMs(5000), &pc).empty());
    // The socket is a member of the group it sends to: its own datagram
    // comes back to it (the protocol passes over it by its contents).
    ASSERT_EQ(EthDiscReceive(sock, out, 512, kLongReceiveMs), 512);
    ASSERT_EQ(std::string(out, 512), scan);
  }
  RawDevice device;
  sockaddr_in pc{};
  EthDiscSocketT sock = ETHDISC_INVALID_SOCKET;
  char out[512] = {};
};

TEST_F(Answering, AWaiting512ByteDatagramIsReturnedAtOnce) {
  const std::string answer = disctest::datagram("Answer", {{"DeviceType", "T4kVR"}});
  device.sendTo(pc, answer);
  const auto start = Clock::now();
  ASSERT_EQ(EthDiscReceive(sock, out, 512, kLongReceiveMs), 512);
  EXPECT_LT(msSince(start), static_cast<long>(kLongReceiveMs));
  EXPECT_EQ(std::string(out, 512), answer);
}

TEST_F(Answering, ASilentSocketGivesMinusOneAfterTheTimeOut) {
  const auto start = Clock::now();
  EXPECT_EQ(EthDiscReceive(sock, out, 512, 1000), -1);
  const long took = msSince(start);
  // The tick counts whole milliseconds: its 1000 may be 999 and a bit.
  EXPECT_GE(took, 999);
  EXPECT_LT(took, 1000 + t4kvrtest::loadSlackMs());
}

TEST_F(Answering, AShortDatagramFollowedBySilenceIsLost) {
  device.sendTo(pc, std::string(100, 'x'));
  EXPECT_EQ(EthDiscReceive(sock, out, 512, 300), -1);
}

TEST_F(Answering, ShorterDatagramsAreJoinedUntil512BytesAreThere) {
  device.sendTo(pc, std::string(256, 'a'));
  device.sendTo(pc, std::string(256, 'b'));
  ASSERT_EQ(EthDiscReceive(sock, out, 512, kLongReceiveMs), 512);
  EXPECT_EQ(std::string(out, 512), std::string(256, 'a') + std::string(256, 'b'));
}

TEST_F(Answering, AnOversizeDatagramFailsAtOnceInsteadOfBeingCut) {
  device.sendTo(pc, std::string(600, 'x'));
  // It has arrived before the receive looks.
  pollfd waiting{static_cast<int>(sock), POLLIN, 0};
  ASSERT_EQ(::poll(&waiting, 1, t4kvrtest::scaledWaitMs(5000)), 1);
  const auto start = Clock::now();
  EXPECT_EQ(EthDiscReceive(sock, out, 512, kLongReceiveMs), -1);
  EXPECT_LT(msSince(start), static_cast<long>(kLongReceiveMs));
}

TEST_F(Answering, NoTimeOrNoRoomReadsNothing) {
  device.sendTo(pc, disctest::datagram("Answer", {}));
  EXPECT_EQ(EthDiscReceive(sock, out, 512, 0), 0);
  EXPECT_EQ(EthDiscReceive(sock, out, 0, 1000), 0);
}

}  // namespace

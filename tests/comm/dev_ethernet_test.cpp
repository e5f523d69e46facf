// The Ethernet device against the device simulator on a loopback address:
// record, connect (and refusal), exchanges with the receive deadline, peer
// close and reset, and the UDP side with its per-device registry (in a
// network namespace of the test's own, since the UDP port is fixed).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <linux/sock_diag.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "dev_testutil.h"
#include "devsim.h"
#include "ethernetdev.h"
#include "r7zztiming.h"
#include "testclock.h"
#include "testenv.h"

namespace {

using devtest::makeRequest;
using devtest::shmExists;
using t4kvrtest::Clock;
using t4kvrtest::msSince;

struct Addr {
  std::uint8_t b[4];
};

Addr parse(const std::string& dotted) {
  Addr a{};
  in_addr ia{};
  inet_pton(AF_INET, dotted.c_str(), &ia);
  std::memcpy(a.b, &ia.s_addr, 4);
  return a;
}

class EthernetDevTest : public ::testing::Test {
 protected:
  void SetUp() override {
    address = t4kvrtest::freeLoopbackAddress(devsim::kDevicePort);
    std::string err;
    ASSERT_TRUE(sim.startTcp(address, devsim::kDevicePort, &err)) << err;
    addr = parse(address);
  }
  void TearDown() override { sim.stop(); }

  // A device set up as the link layer sets up an Ethernet link.
  std::unique_ptr<_EthernetDevT> connectLinkLike() {
    bool ok = false;
    auto dev = std::make_unique<_EthernetDevT>(addr.b, false, &ok, 1);
    EXPECT_TRUE(ok);
    dev->CommDevCmdPrgTimeOut(1, 390, 0, 0);
    EXPECT_EQ(dev->CommDevOpen(), 1);
    dev->CommDevSetRXQueueSize(1024);
    return dev;
  }

  std::string address;
  Addr addr{};
  devsim::Simulator sim;
};

// Waits until at least n bytes are waiting in a TCP socket.
bool bytesWaiting(int sock, int n) {
  const auto end = Clock::now() + std::chrono::milliseconds(t4kvrtest::scaledWaitMs(5000));
  for (;;) {
    int have = 0;
    if (ioctl(sock, FIONREAD, &have) == 0 && have >= n) return true;
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

TEST(EthernetDevRecord, NamedByTheDottedAddressWithItsDefaults) {
  const std::uint8_t a[4] = {10, 0, 0, 5};
  EXPECT_FALSE(shmExists("10.0.0.5"));
  {
    bool ok = false;
    _EthernetDevT dev(a, true, &ok, 1);
    ASSERT_TRUE(ok);
    EXPECT_STREQ(dev.CommDevRecName(), "10.0.0.5");
    EXPECT_EQ(std::memcmp(dev.CommDevName(), a, 4), 0);
    EXPECT_TRUE(shmExists("10.0.0.5"));
    EthernetDevRecS* r = dev.EthernetDevRec();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->uRxTimeOut, 1000u);
    EXPECT_EQ(r->eState, COMMCODE_CLOSED);
    EXPECT_EQ(r->uLastError, 0u);
    EXPECT_EQ(r->bExclusive, 1u);
    EXPECT_EQ(r->iSocket[0], -1);

    EXPECT_TRUE(dev.CommDevSetTimeOut(0, 0, 490, 0, 0));
    EXPECT_EQ(r->uRxTimeOut, 490u);
    std::uint32_t out[5] = {7, 7, 7, 7, 7};
    dev.CommDevGetTimeOut(&out[0], &out[1], &out[2], &out[3], &out[4]);
    for (std::uint32_t v : out) EXPECT_EQ(v, 7u);  // not written

    // A second process (or object) starts the record afresh.
    r->uRxTimeOut = 77;
    r->uLastError = 5;
    _EthernetDevT again(a, false, &ok, 1);
    ASSERT_TRUE(ok);
    EXPECT_EQ(r->uRxTimeOut, 1000u);
    EXPECT_EQ(r->uLastError, 0u);
    EXPECT_EQ(r->bExclusive, 0u);
  }
  EXPECT_FALSE(shmExists("10.0.0.5"));
}

TEST(EthernetDevRecord, LineSettingsAreFixedAndOnlyTrueWhenConnected) {
  const std::uint8_t a[4] = {10, 0, 0, 6};
  bool ok = false;
  _EthernetDevT dev(a, false, &ok, 1);
  ASSERT_TRUE(ok);
  EXPECT_FALSE(dev.CommDevSetBaudRate(BAUDRATE_115200));
  EXPECT_FALSE(dev.CommDevSetParity(PARITY_NONE));
  EXPECT_FALSE(dev.CommDevLineBreakSet(true));
  EXPECT_FALSE(dev.CommDevUpdateComm());
  EXPECT_FALSE(dev.CommDevIsOpened());
  EXPECT_EQ(dev.CommDevGetBaudRate(), BAUDRATE_9600);
  EXPECT_EQ(dev.CommDevGetParity(), PARITY_EVEN);
  EXPECT_EQ(dev.CommDevGetStopBits(), STOPBITS_ONE);
  EXPECT_EQ(dev.CommDevGetByteSize(), BYTESIZE_8);
  EXPECT_EQ(dev.CommDevGetRXQueueSize(), 0u);
  EXPECT_EQ(dev.CommDevLineBreakTms(BAUDRATE_4800), 2u);
  EXPECT_FALSE(dev.CommDevLineBreakGet());
  std::uint8_t buf[16];
  EXPECT_EQ(dev.CommDevReceiveBlock(buf, sizeof(buf)), -1);
  EXPECT_EQ(dev.CommDevSendBlock(buf, sizeof(buf)), -1);
  EXPECT_EQ(dev.CommDevReceiveUDPBlock(buf, sizeof(buf)), -1);
}

TEST_F(EthernetDevTest, ConnectsAndExchangesAStatusTelegram) {
  auto dev = connectLinkLike();
  EthernetDevRecS* r = dev->EthernetDevRec();
  EXPECT_EQ(r->eState, COMMCODE_OPEN);
  EXPECT_EQ(r->iSocket[0], dev->EthernetDevTcpSocket());
  EXPECT_TRUE(dev->CommDevIsOpened());
  EXPECT_TRUE(dev->CommDevSetBaudRate(BAUDRATE_115200));  // nothing to set on TCP
  EXPECT_EQ(dev->CommDevGetBaudRate(), BAUDRATE_9600);

  ASSERT_TRUE(dev->CommDevCmdSetTimeOut(72, 12, false));
  EXPECT_EQ(r->uRxTimeOut, 470u);
  for (int round = 0; round < 3; ++round) {
    std::uint8_t req[12];
    makeRequest(req);
    ASSERT_TRUE(dev->CommDevCmdTxCmd(req, sizeof(req)));
    std::uint8_t ans[72] = {};
    ASSERT_TRUE(dev->CommDevCmdRxCmd(ans, sizeof(ans))) << "round " << round;
    devsim::Answer a;
    ASSERT_TRUE(devsim::decodeAnswer(ans, sizeof(ans), a));
    EXPECT_EQ(a.head, devsim::kHeadStatus);
    EXPECT_TRUE(a.checksumOk);
  }
  // A second connect on a connected device fails and says so.
  EXPECT_EQ(dev->CommDevOpen(), 0);
  EXPECT_EQ(dev->CommDevGetLastCommError(), static_cast<std::uint32_t>(EISCONN));

  dev->CommDevClose();
  EXPECT_FALSE(dev->CommDevIsOpened());
  EXPECT_EQ(r->eState, COMMCODE_CLOSED);
  EXPECT_EQ(r->iSocket[0], -1);
  // Closed, it connects again.
  EXPECT_EQ(dev->CommDevOpen(), 1);
  EXPECT_TRUE(sim.waitForConnections(2, t4kvrtest::scaledWaitMs(2000)));
}

TEST_F(EthernetDevTest, SilentDeviceFailsTheReceiveAtItsDeadline) {
  auto dev = connectLinkLike();
  ASSERT_TRUE(dev->CommDevCmdSetTimeOut(72, 12, false));
  sim.injectFault({devsim::FaultKind::Silence, 0}, devsim::kFaultAlways);
  std::uint8_t req[12];
  makeRequest(req);
  ASSERT_TRUE(dev->CommDevCmdTxCmd(req, sizeof(req)));
  ASSERT_EQ(dev->EthernetDevRec()->uRxTimeOut, 470u);
  std::uint8_t ans[72];
  auto t0 = Clock::now();
  EXPECT_EQ(dev->CommDevReceiveBlock(ans, sizeof(ans)), 0);
  long ms = msSince(t0);
  EXPECT_GE(ms, 469);
  // It ends: the deadline is the record's (above); the bound only leaves a
  // loaded machine its time.
  EXPECT_LT(ms, 470 + t4kvrtest::loadSlackMs());
}

TEST_F(EthernetDevTest, ZeroTimeOutReceivesNothingAndLeavesTheData) {
  auto dev = connectLinkLike();
  std::uint8_t req[12];
  makeRequest(req);
  ASSERT_EQ(dev->CommDevSendBlock(req, sizeof(req)), 12);
  ASSERT_TRUE(bytesWaiting(dev->EthernetDevTcpSocket(), 72)) << "the answer is there";
  dev->CommDevSetTimeOut(0, 0, 0, 0, 0);
  std::uint8_t ans[72];
  EXPECT_EQ(dev->CommDevReceiveBlock(ans, sizeof(ans)), 0);
  dev->CommDevSetTimeOut(0, 0, 1000, 0, 0);
  EXPECT_EQ(dev->CommDevReceiveBlock(ans, sizeof(ans)), 72);
}

TEST_F(EthernetDevTest, QueueClearDropsWhatWaits) {
  auto dev = connectLinkLike();
  std::uint8_t req[12];
  makeRequest(req);
  ASSERT_EQ(dev->CommDevSendBlock(req, sizeof(req)), 12);
  ASSERT_TRUE(bytesWaiting(dev->EthernetDevTcpSocket(), 72)) << "the answer is there";
  EXPECT_TRUE(dev->CommDevUpdateComm());  // clears the receive side
  dev->CommDevSetTimeOut(0, 0, 50, 0, 0);
  std::uint8_t ans[72];
  EXPECT_EQ(dev->CommDevReceiveBlock(ans, sizeof(ans)), 0);
}

// A device that closes or resets the connection (it restarts): the receive
// ends at once, the connection is let go of (state 0, not open), sends fail
// without a signal, and an open connects anew once the device listens again.
TEST_F(EthernetDevTest, ClosedOrResetConnectionIsLetGoOfAndAnOpenConnectsAnew) {
  struct Case {
    devsim::FaultKind kind;
    int received;         // what the receive returns
    std::uint32_t error;  // the last error then
  };
  for (const Case c : {Case{devsim::FaultKind::Close, 0, ECONNRESET}, Case{devsim::FaultKind::Reset, -1, ECONNRESET},
                       Case{devsim::FaultKind::Restart, 0, ECONNRESET}}) {
    SCOPED_TRACE(devsim::faultName(c.kind));
    auto dev = connectLinkLike();
    const std::uint64_t conns = sim.connectionCount();
    // A receive time-out far beyond the bound below, which leaves room for
    // a loaded machine.
    ASSERT_TRUE(dev->CommDevCmdSetTimeOut(20000, 12, false));
    devsim::Fault f{c.kind, 0};
    if (c.kind == devsim::FaultKind::Restart) f.arg = 300;
    sim.injectFault(f, 1);
    std::uint8_t req[12];
    makeRequest(req);
    ASSERT_TRUE(dev->CommDevCmdTxCmd(req, sizeof(req)));
    std::uint8_t ans[72];
    auto t0 = Clock::now();
    EXPECT_EQ(dev->CommDevReceiveBlock(ans, sizeof(ans)), c.received);
    EXPECT_LT(msSince(t0), 10000) << "not the whole receive time-out";
    EXPECT_EQ(dev->CommDevGetLastCommError(), c.error);
    EXPECT_FALSE(dev->CommDevIsOpened());
    EXPECT_EQ(dev->CommDevGetState(), COMMCODE_CLOSED);
    // Writing into the ended connection fails; it must not kill the process.
    EXPECT_EQ(dev->CommDevSendBlock(req, sizeof(req)), -1);
    EXPECT_EQ(dev->CommDevReceiveBlock(ans, sizeof(ans)), -1);
    // Opened again: a new connection (after the restart, once it listens).
    EXPECT_EQ(dev->CommDevOpen(), 1);
    EXPECT_TRUE(dev->CommDevIsOpened());
    EXPECT_TRUE(sim.waitForConnections(conns + 1, t4kvrtest::scaledWaitMs(5000)));
    ASSERT_TRUE(dev->CommDevCmdTxCmd(req, sizeof(req)));
    EXPECT_TRUE(dev->CommDevCmdRxCmd(ans, sizeof(ans)));
    dev->CommDevClose();
  }
}

TEST_F(EthernetDevTest, ShortAnswerIsAFailedCommand) {
  auto dev = connectLinkLike();
  ASSERT_TRUE(dev->CommDevCmdSetTimeOut(72, 12, false));
  sim.injectFault({devsim::FaultKind::Partial, 20}, 1);
  std::uint8_t req[12];
  makeRequest(req);
  ASSERT_TRUE(dev->CommDevCmdTxCmd(req, sizeof(req)));
  std::uint8_t ans[72];
  EXPECT_EQ(dev->CommDevReceiveBlock(ans, sizeof(ans)), 20);
}

TEST(EthernetDevConnect, RefusedConnectionIsAFailure) {
  std::string address = t4kvrtest::refusedLoopbackAddress(ETHERNETDEV_TCP_PORT);  // nothing listens there
  Addr a = parse(address);
  bool ok = false;
  _EthernetDevT dev(a.b, false, &ok, 1);
  ASSERT_TRUE(ok);
  auto t0 = Clock::now();
  EXPECT_EQ(dev.CommDevOpen(), 0);
  long ms = msSince(t0);
  EXPECT_GE(ms, 2900);  // retried, with a pause after every failed try
  // Refused at once each time: tries that each sat out their connect wait
  // would take this long.
  EXPECT_LT(ms, static_cast<long>(R7ZZ_ETH_CONNECT_TRIES * (R7ZZ_TMO_ETH_CONNECT_WAIT_MS + R7ZZ_TIM_ETH_CONNECT_PAUSE_MS)));
  EXPECT_FALSE(dev.CommDevIsOpened());
  EXPECT_EQ(dev.CommDevGetState(), COMMCODE_CLOSED);
  EXPECT_EQ(dev.EthernetDevRec()->iSocket[0], -1);
  EXPECT_EQ(dev.CommDevGetLastCommError(), static_cast<std::uint32_t>(ECONNREFUSED));
}

// --- UDP side ----------------------------------------------------------------------

namespace {

// Runs fn on a thread that has a network namespace of its own with the
// loopback interface up, so the fixed UDP port 53251 is ours alone. False
// when the system does not let us make one.
bool inPrivateNetwork(const std::function<void()>& fn) {
  bool entered = false;
  std::thread t([&] {
    if (unshare(CLONE_NEWNET) != 0) return;
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = s >= 0 && ioctl(s, SIOCGIFFLAGS, &ifr) == 0;
    ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP);
    up = up && ioctl(s, SIOCSIFFLAGS, &ifr) == 0;
    if (s >= 0) close(s);
    if (!up) return;
    entered = true;
    fn();
  });
  t.join();
  return entered;
}

// Sends a datagram from fromAddr (any port) to the local UDP port.
void sendFrom(const char* fromAddr, const std::string& payload) {
  int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in src{};
  src.sin_family = AF_INET;
  inet_pton(AF_INET, fromAddr, &src.sin_addr);
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&src), sizeof(src)), 0);
  sockaddr_in dst{};
  dst.sin_family = AF_INET;
  dst.sin_port = htons(ETHERNETDEV_UDP_PORT);
  inet_pton(AF_INET, "127.0.0.1", &dst.sin_addr);
  ASSERT_EQ(sendto(s, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&dst), sizeof(dst)),
            static_cast<ssize_t>(payload.size()));
  close(s);
}

// The memory the kernel holds for the datagrams waiting in a socket.
std::uint32_t queuedMemory(int sock) {
  std::uint32_t mem[SK_MEMINFO_VARS] = {};
  socklen_t len = sizeof mem;
  if (getsockopt(sock, SOL_SOCKET, SO_MEMINFO, mem, &len) != 0) return 0;
  return mem[SK_MEMINFO_RMEM_ALLOC];
}

// Sends as sendFrom and waits until the datagram waits in the process's UDP
// socket: on loopback it may get there after sendto has returned.
void sendArrived(const char* fromAddr, const std::string& payload) {
  const int sock = _EthernetDevT::EthernetDevUdpSocket();
  ASSERT_GE(sock, 0);
  const std::uint32_t before = queuedMemory(sock);
  sendFrom(fromAddr, payload);
  const auto end = Clock::now() + std::chrono::milliseconds(t4kvrtest::scaledWaitMs(5000));
  while (queuedMemory(sock) <= before) {
    ASSERT_LT(Clock::now(), end) << "the datagram \"" << payload << "\" did not arrive";
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

TEST(EthernetDevUdp, DatagramsForAnotherDeviceAreKeptForIt) {
  bool ran = inPrivateNetwork([] {
    const std::uint8_t a[4] = {127, 0, 0, 2}, b[4] = {127, 0, 0, 3};
    bool ok = false;
    _EthernetDevT devA(a, false, &ok, 1);
    ASSERT_TRUE(ok);
    _EthernetDevT devB(b, false, &ok, 1);
    ASSERT_TRUE(ok);
    EXPECT_EQ(_EthernetDevT::EthernetDevUdpSocket(), -1);  // nothing bound before use
    ASSERT_EQ(devA.CommDevOpen(ETHERNET_OPEN_UDP, false), 1);
    ASSERT_EQ(devB.CommDevOpen(ETHERNET_OPEN_UDP, false), 1);
    EXPECT_EQ(devA.CommDevOpen(ETHERNET_OPEN_UDP, false), 0);  // already open
    int sock = _EthernetDevT::EthernetDevUdpSocket();
    ASSERT_GE(sock, 0);
    EXPECT_EQ(devA.registryCommDevName(0, ETHERNET_REG_COUNT), 2);

    sendArrived("127.0.0.3", "for-B");
    sendArrived("127.0.0.2", "for-A");
    char buf[64] = {};
    std::uint16_t len = sizeof(buf);
    ASSERT_TRUE(devA.CommDevCmdRxUDPCmd(buf, &len));
    EXPECT_EQ(std::string(buf, len), "for-A");
    EXPECT_EQ(_EthernetDevT::EthernetDevQueued(devB.EthernetDevUdpKey()), 1u);
    len = sizeof(buf);
    ASSERT_TRUE(devB.CommDevCmdRxUDPCmd(buf, &len));
    EXPECT_EQ(std::string(buf, len), "for-B");

    // A stranger's datagram is dropped; a flush drops everything waiting.
    sendArrived("127.0.0.9", "nobody");
    sendArrived("127.0.0.2", "flushed");
    devA.CommDevCmdFlushUDPCmd();
    len = sizeof(buf);
    ASSERT_TRUE(devA.CommDevCmdRxUDPCmd(buf, &len));
    EXPECT_EQ(len, 0u);

    // The socket goes with the last UDP side.
    devA.CommDevClose(ETHERNET_OPEN_UDP);
    EXPECT_EQ(_EthernetDevT::EthernetDevUdpSocket(), sock);
    devB.CommDevClose(ETHERNET_OPEN_UDP);
    EXPECT_EQ(_EthernetDevT::EthernetDevUdpSocket(), -1);
    EXPECT_EQ(devA.registryCommDevName(0, ETHERNET_REG_COUNT), 0);
  });
  if (!ran) GTEST_SKIP() << "no private network namespace available";
}

TEST(EthernetDevUdp, AFullQueueKeepsTheNewestSeventeen) {
  bool ran = inPrivateNetwork([] {
    const std::uint8_t a[4] = {127, 0, 0, 2}, b[4] = {127, 0, 0, 3};
    bool ok = false;
    _EthernetDevT devA(a, false, &ok, 1);
    _EthernetDevT devB(b, false, &ok, 1);
    ASSERT_EQ(devA.CommDevOpen(ETHERNET_OPEN_UDP, false), 1);
    ASSERT_EQ(devB.CommDevOpen(ETHERNET_OPEN_UDP, false), 1);
    for (int i = 0; i < 33; ++i) sendArrived("127.0.0.3", "d" + std::to_string(100 + i));
    char buf[1024];
    // Each receive of A looks at most 32 datagrams.
    std::uint16_t len = sizeof(buf);
    ASSERT_TRUE(devA.CommDevCmdRxUDPCmd(buf, &len));
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(_EthernetDevT::EthernetDevQueued(devB.EthernetDevUdpKey()), 32u);
    len = sizeof(buf);
    ASSERT_TRUE(devA.CommDevCmdRxUDPCmd(buf, &len));
    EXPECT_EQ(_EthernetDevT::EthernetDevQueued(devB.EthernetDevUdpKey()), 17u);
    // B gets them oldest first: d116 .. d132.
    len = sizeof(buf);
    ASSERT_TRUE(devB.CommDevCmdRxUDPCmd(buf, &len));
    std::string expected;
    for (int i = 16; i < 33; ++i) expected += "d" + std::to_string(100 + i);
    EXPECT_EQ(std::string(buf, len), expected);
    // Kept datagrams that do not fit stay for the next receive.
    for (int i = 0; i < 3; ++i) sendArrived("127.0.0.3", "x" + std::to_string(i));
    len = sizeof(buf);
    ASSERT_TRUE(devA.CommDevCmdRxUDPCmd(buf, &len));
    len = 5;  // room for two of the three
    ASSERT_TRUE(devB.CommDevCmdRxUDPCmd(buf, &len));
    EXPECT_EQ(std::string(buf, len), "x0x1");
    len = sizeof(buf);
    ASSERT_TRUE(devB.CommDevCmdRxUDPCmd(buf, &len));
    EXPECT_EQ(std::string(buf, len), "x2");
    devA.CommDevClose(ETHERNET_OPEN_UDP);
    devB.CommDevClose(ETHERNET_OPEN_UDP);
  });
  if (!ran) GTEST_SKIP() << "no private network namespace available";
}

TEST(EthernetDevUdp, TcpAndUdpOpenJoinsTheProcessSocket) {
  bool ran = inPrivateNetwork([] {
    // A listener stands in for the device's TCP port.
    int l = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(ETHERNETDEV_TCP_PORT);
    inet_pton(AF_INET, "127.0.0.3", &sa.sin_addr);
    ASSERT_EQ(bind(l, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)), 0);
    ASSERT_EQ(listen(l, 4), 0);

    const std::uint8_t a[4] = {127, 0, 0, 2}, b[4] = {127, 0, 0, 3};
    bool ok = false;
    _EthernetDevT devA(a, false, &ok, 1);
    _EthernetDevT devB(b, false, &ok, 1);
    ASSERT_EQ(devA.CommDevOpen(ETHERNET_OPEN_UDP, false), 1);
    ASSERT_EQ(devB.CommDevOpen(ETHERNET_OPEN_TCP_UDP, false), 1);
    EXPECT_TRUE(devB.CommDevIsOpened());
    EXPECT_EQ(devB.EthernetDevUdpKey(), devB.EthernetDevTcpSocket());
    EXPECT_EQ(devA.registryCommDevName(0, ETHERNET_REG_COUNT), 2);

    sendArrived("127.0.0.3", "hello-B");
    char buf[64];
    std::uint16_t len = sizeof(buf);
    ASSERT_TRUE(devB.CommDevCmdRxUDPCmd(buf, &len));
    EXPECT_EQ(std::string(buf, len), "hello-B");

    devB.CommDevClose(ETHERNET_OPEN_TCP_UDP);
    EXPECT_FALSE(devB.CommDevIsOpened());
    EXPECT_EQ(devB.EthernetDevUdpKey(), -1);
    EXPECT_EQ(devA.registryCommDevName(0, ETHERNET_REG_COUNT), 1);
    devA.CommDevClose(ETHERNET_OPEN_UDP);
    EXPECT_EQ(_EthernetDevT::EthernetDevUdpSocket(), -1);
    close(l);
  });
  if (!ran) GTEST_SKIP() << "no private network namespace available";
}

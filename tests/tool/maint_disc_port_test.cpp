// The discovery port shared with another program on the PC: a second
// discovery listener bound to the port on every address (as a second tool
// or a device simulator would) takes none of this tool's answers, and this
// tool takes none of its answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "maint_disc_support.h"

static const bool kNet = discnet::enter(discnet::Topology::Loopback);

namespace {

using disctest::Rig;
using Clock = std::chrono::steady_clock;

constexpr const char* kAnswer = "QuorvexDiscoveryScanAnswer";

// Another program's discovery socket: the port on every address, shared,
// joined to the group on lo, sending on lo.
class OtherProgram {
 public:
  OtherProgram() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    in_addr lo{};
    ::inet_pton(AF_INET, "127.0.0.1", &lo);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(ETHDISC_PORT);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    ip_mreq m{};
    ::inet_pton(AF_INET, ETHDISC_GROUP, &m.imr_multiaddr);
    m.imr_interface = lo;
    ok_ = fd_ >= 0 && ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one)) == 0 &&
          ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
          ::setsockopt(fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof(m)) == 0 &&
          ::setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_IF, &lo, sizeof(lo)) == 0;
  }
  ~OtherProgram() { ::close(fd_); }
  bool ok() const { return ok_; }
  void send(const std::string& bytes) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(ETHDISC_PORT);
    ::inet_pton(AF_INET, ETHDISC_GROUP, &to.sin_addr);
    ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
  }
  // The roots of the datagrams that arrive until done(roots) or ms passed.
  std::vector<std::string> roots(int ms, const std::function<bool(const std::vector<std::string>&)>& done = nullptr) {
    std::vector<std::string> out;
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    for (auto now = Clock::now(); now < end && !(done && done(out)); now = Clock::now()) {
      pollfd p{fd_, POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
      char buf[2048];
      const ssize_t n = ::recv(fd_, buf, sizeof(buf), 0);
      if (n > 0) out.push_back(devsim::discoveryRoot(std::string(buf, static_cast<std::size_t>(n))));
    }
    return out;
  }

 private:
  int fd_ = -1;
  bool ok_ = false;
};

// The roots of the datagrams this tool's socket receives until done(roots)
// or ms passed.
std::vector<std::string> toolRoots(EthDiscSocketT sock, int ms,
                                   const std::function<bool(const std::vector<std::string>&)>& done = nullptr) {
  std::vector<std::string> out;
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < end && !(done && done(out))) {
    char buf[ETHDISC_DATAGRAM_SIZE] = {};
    if (EthDiscReceive(sock, buf, ETHDISC_DATAGRAM_SIZE, 50) == ETHDISC_DATAGRAM_SIZE)
      out.push_back(devsim::discoveryRoot(std::string(buf, sizeof(buf))));
  }
  return out;
}

int count(const std::vector<std::string>& roots, const std::string& root) {
  return static_cast<int>(std::count(roots.begin(), roots.end(), root));
}

// Both ask the device at once; each gets the one answer to its own request,
// whichever of the two bound the port first.
TEST(SharedDiscoveryPort, TwoListenersOnOnePcEachGetTheAnswersToTheirOwnRequests) {
  DISCNET_REQUIRE();
  for (const bool otherFirst : {true, false}) {
    SCOPED_TRACE(otherFirst ? "the other program bound first" : "this tool bound first");
    Rig rig;
    rig.setUp(100);
    Rig::loopbackOnly();
    ASSERT_TRUE(rig.startLo({disctest::device("T4K0000001", "00:1a:2b:3c:4d:01", "192.168.1.11")}));
    std::unique_ptr<OtherProgram> other;
    if (otherFirst) other = std::make_unique<OtherProgram>();
    EthDiscAdapterRec adapters[ETHDISC_MAX_SOCKETS] = {};
    EthDiscSocketT sockets[ETHDISC_MAX_SOCKETS];
    for (EthDiscSocketT& s : sockets) s = ETHDISC_INVALID_SOCKET;
    ASSERT_EQ(EthDiscAdaptersGet(ETHDISC_MAX_SOCKETS, adapters), 1);
    ASSERT_EQ(EthDiscSocketsOpen(1, sockets, adapters), 0);
    if (!otherFirst) other = std::make_unique<OtherProgram>();
    ASSERT_TRUE(other->ok());

    const std::string scan = disctest::datagram("QuorvexDiscoveryScan", {});
    other->send(scan);
    ASSERT_TRUE(rig.onLo.waitForReceived("QuorvexDiscoveryScan", 1, 2000));
    ASSERT_EQ(EthDiscSend(sockets[0], ETHDISC_PORT, scan.data(), ETHDISC_DATAGRAM_SIZE), 0);
    ASSERT_TRUE(rig.onLo.waitForReceived("QuorvexDiscoveryScan", 2, 2000));

    // Each sees both requests over the group, and its own answer only.
    auto all = [](const std::vector<std::string>& r) { return count(r, kAnswer) >= 1 && count(r, "QuorvexDiscoveryScan") >= 2; };
    std::vector<std::string> tool = toolRoots(sockets[0], 2000, all);
    std::vector<std::string> theirs = other->roots(2000, all);
    // And nothing more comes.
    for (const std::string& r : toolRoots(sockets[0], 100)) tool.push_back(r);
    for (const std::string& r : other->roots(100)) theirs.push_back(r);
    EXPECT_EQ(count(tool, kAnswer), 1);
    EXPECT_EQ(count(theirs, kAnswer), 1);
    EXPECT_EQ(count(tool, "QuorvexDiscoveryScan"), 2);
    EXPECT_EQ(count(theirs, "QuorvexDiscoveryScan"), 2);
    EXPECT_EQ(rig.onLo.sentCount(kAnswer), 2u);

    EthDiscSocketsClose(1, sockets);
    rig.tearDown();
  }
}

// Another program that binds the port while a scan runs takes none of the
// scan's answers, and its own request is still answered to it.
TEST(SharedDiscoveryPort, AnotherListenerStartedDuringAScanLeavesItItsDevice) {
  DISCNET_REQUIRE();
  Rig rig;
  rig.setUp(30);
  Rig::loopbackOnly();
  ASSERT_TRUE(rig.startLo({disctest::device("T4K0000001", "00:1a:2b:3c:4d:01", "192.168.1.11")}));
  std::unique_ptr<OtherProgram> other;
  // Started once the scan's sockets are open (its first request is out).
  std::thread starter([&] {
    if (rig.onLo.waitForReceived("QuorvexDiscoveryEnter", 1, 5000)) other = std::make_unique<OtherProgram>();
  });
  EthDiscScanRun();
  starter.join();
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(other->ok());
  EXPECT_EQ(EthDiscResult(), 0);
  EXPECT_EQ(EthDiscScanCopyCount(), 1);
  EXPECT_EQ(count(other->roots(50), kAnswer), 0) << "the answers of the scan are the tool's";
  rig.onLo.setFault(-1, devsim::DiscoveryFault::AnswerEveryScan);
  other->send(disctest::datagram("QuorvexDiscoveryScan", {}));
  const std::vector<std::string> theirs =
      other->roots(2000, [](const std::vector<std::string>& r) { return count(r, kAnswer) >= 1; });
  EXPECT_EQ(count(theirs, kAnswer), 1);
  rig.tearDown();
}

}  // namespace

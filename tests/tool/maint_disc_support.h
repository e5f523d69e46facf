#pragma once
// Support of the discovery tests: the test network (a namespace of the
// test process, see discnetns.h), the simulated devices' responders on its
// two networks, and a raw device-side socket for datagrams the responder
// would never send.
//
// Network: lo with the responder "onLo" joined on 127.0.0.1, and the veth
// pair with the responder "onVeth" joined on dev0 (10.77.0.2). The PC's
// adapters are lo, pc0 and dev0.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../devsim/support/discnetns.h"
#include "devsimdiscovery.h"
#include "ethdisc.h"
#include "ethdiscclock.h"
#include "ethdisctransport.h"

namespace disctest {

inline devsim::DiscoveryDevice device(const std::string& serial, const std::string& mac, const std::string& ip,
                                      bool autoMode = false) {
  devsim::DiscoveryDevice d;
  d.serial = serial;
  d.mac = mac;
  d.ip = ip;
  d.autoMode = autoMode;
  return d;
}

// The simulated devices and the discovery's clock of one test.
class Rig {
 public:
  // Waits of the discovery at scalePercent of their length; the PC lists
  // its adapters from the system.
  void setUp(int scalePercent) {
    EthDiscTimeScaleSet(scalePercent);
    EthDiscTickSkewReset();
    EthDiscAdapterListerSet(nullptr);
  }
  void tearDown() {
    onLo.stop();
    onVeth.stop();
    EthDiscAdapterListerSet(nullptr);
    EthDiscTimeScaleSet(100);
    EthDiscTickSkewReset();
  }
  // Starts the responder of a network with these devices.
  bool startLo(const std::vector<devsim::DiscoveryDevice>& devices) { return start(onLo, devices, "127.0.0.1"); }
  bool startVeth(const std::vector<devsim::DiscoveryDevice>& devices) {
    return start(onVeth, devices, discnet::kDeviceAddress);
  }
  // The PC lists only these adapters (address, mask, name).
  static void adaptersOnly(const std::vector<EthDiscAdapterInfo>& adapters) {
    EthDiscAdapterListerSet([adapters](std::vector<EthDiscAdapterInfo>& out) {
      out = adapters;
      return true;
    });
  }
  static void loopbackOnly() { adaptersOnly({{"lo", "127.0.0.1", "255.0.0.0"}}); }

  devsim::DiscoveryResponder onLo;
  devsim::DiscoveryResponder onVeth;

 private:
  static bool start(devsim::DiscoveryResponder& r, const std::vector<devsim::DiscoveryDevice>& devices,
                    const char* itf) {
    for (const devsim::DiscoveryDevice& d : devices) r.addDevice(d);
    return r.start({itf});
  }
};

// A device-side socket bound to the group on one interface: it sees what
// the PC sends there and answers with whatever bytes a test gives.
class RawDevice {
 public:
  explicit RawDevice(const char* itf = "127.0.0.1", std::uint16_t port = ETHDISC_PORT) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int one = 1, zero = 0;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    ::setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_ALL, &zero, sizeof(zero));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, ETHDISC_GROUP, &a.sin_addr);
    ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
    ip_mreq m{};
    m.imr_multiaddr = a.sin_addr;
    ::inet_pton(AF_INET, itf, &m.imr_interface);
    ok_ = ok_ && ::setsockopt(fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof(m)) == 0;
  }
  ~RawDevice() { ::close(fd_); }
  bool ok() const { return ok_; }
  // The next datagram within timeoutMs (empty on time-out); its sender.
  std::string receive(int timeoutMs, sockaddr_in* from = nullptr) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return std::string();
    char buf[2048];
    sockaddr_in f{};
    socklen_t len = sizeof(f);
    const ssize_t n = ::recvfrom(fd_, buf, sizeof(buf), 0, reinterpret_cast<sockaddr*>(&f), &len);
    if (n < 0) return std::string();
    if (from != nullptr) *from = f;
    return std::string(buf, static_cast<std::size_t>(n));
  }
  void sendTo(const sockaddr_in& to, const std::string& bytes) {
    ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
  }

 private:
  int fd_ = -1;
  bool ok_ = false;
};

// A datagram of the protocol: the lines of root with the elements, NULs up to size.
inline std::string datagram(const std::string& root, const std::vector<std::pair<std::string, std::string>>& elements,
                            std::size_t size = ETHDISC_DATAGRAM_SIZE) {
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<" + root + ">\n";
  for (const auto& e : elements) text += "<" + e.first + ">" + e.second + "</" + e.first + ">\n";
  text += "</" + root + ">\n";
  text.resize(size, '\0');
  return text;
}

// Datagrams the responder received with that root, from the socket of the
// PC adapter with that address (any adapter for "").
inline std::vector<devsim::DiscoveryDatagram> received(const devsim::DiscoveryResponder& r, const std::string& root,
                                                       const std::string& fromAddress = std::string()) {
  std::vector<devsim::DiscoveryDatagram> out;
  for (const devsim::DiscoveryDatagram& d : r.log())
    if (d.received && d.root == root && (fromAddress.empty() || d.peer.rfind(fromAddress + ":", 0) == 0))
      out.push_back(d);
  return out;
}

// The records of the last scan's copy, in order.
inline std::vector<EthDiscDeviceRec> scanCopy() {
  std::vector<EthDiscDeviceRec> out;
  for (int i = 0; i < EthDiscScanCopyCount(); ++i) {
    EthDiscDeviceRec r;
    EthDiscScanCopyRecGet(i, &r);
    out.push_back(r);
  }
  return out;
}

}  // namespace disctest

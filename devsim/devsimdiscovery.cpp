/*
 * Simulates devices that answer a UDP multicast discovery protocol, so a client can be tested
 * against them. start binds one socket to the group and port, joins the group on each given
 * interface address, and runs serve on a thread that polls that socket and an eventfd. Each
 * datagram goes to handle, which logs it and, by its XML root, sends scan answers, marks devices
 * detected, or applies configuration and recovery requests. The devices, faults and log live in
 * Impl behind one mutex shared by that thread and the public methods, and a condition variable
 * wakes waitForReceived each time the log grows. Faults set per device or for all devices bend the
 * answers, and stop wakes the thread through the eventfd, joins it, then closes both descriptors.
 */
#include "devsimdiscovery.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

#include "devsimjson.h"
#include "devsimlog.h"

namespace devsim {

namespace {

// The log keeps at most this many entries and drops the oldest first.
constexpr std::size_t kLogKept = 4096;
// Sizes used in place of kDiscoveryDatagramSize under the short and oversize faults.
constexpr int kShortSize = 100;
constexpr int kOversize = 600;
// A serial code in a request names a device by this many characters.
constexpr std::size_t kSerialChars = 10;

struct FaultName {
  DiscoveryFault fault;
  const char* name;
};
// Both name lookups walk this table; the text of discoveryFaultNames has to be kept in step with
// it by hand.
const FaultName kFaultNames[] = {
    {DiscoveryFault::AnswerEveryScan, "answer-every-scan"},
    {DiscoveryFault::OtherDeviceType, "other-device-type"},
    {DiscoveryFault::TrailingSpace, "trailing-space"},
    {DiscoveryFault::MissingGateway, "missing-gateway"},
    {DiscoveryFault::MissingIpSt, "missing-ipst"},
    {DiscoveryFault::LongSerial, "long-serial"},
    {DiscoveryFault::ConfigOkNoSubnet, "configok-no-subnet"},
    {DiscoveryFault::ConfigError, "config-error"},
    {DiscoveryFault::Silence, "silence"},
    {DiscoveryFault::ShortDatagram, "short"},
    {DiscoveryFault::OversizeDatagram, "oversize"},
    {DiscoveryFault::AnswerAnySerial, "answer-any-serial"},
    {DiscoveryFault::NoSerialInAnswer, "no-serial-in-answer"},
    {DiscoveryFault::RecoveryNoAddress, "recovery-no-address"},
};

// One answer's text, built line by line.
class Message {
 public:
  // Opens with the XML declaration and the root tag; datagram adds the closing tag.
  explicit Message(const std::string& root) : root_(root) {
    text_ = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<" + root + ">\n";
  }
  void element(const std::string& name, const std::string& value) {
    text_ += "<" + name + ">" + value + "</" + name + ">\n";
  }
  // The datagram: the text and NULs up to size bytes (cut when longer).
  std::string datagram(int size) const {
    // A text longer than size is cut, losing its closing tag; a shorter one is padded with NULs.
    // For example, a 150-byte text with size 100 keeps only its first 100 bytes.
    std::string d = text_ + "</" + root_ + ">\n";
    d.resize(static_cast<std::size_t>(size), '\0');
    return d;
  }

 private:
  std::string root_;
  std::string text_;
};

// Gives "a.b.c.d:port", with the port turned from network to host order.
std::string sockaddrText(const sockaddr_in& a) {
  char buf[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &a.sin_addr, buf, sizeof(buf));
  return std::string(buf) + ":" + std::to_string(ntohs(a.sin_port));
}

bool sameDevice(const std::string& requested, const std::string& serial) {
  // Only the first kSerialChars characters count, so a padded serial still matches its device. An
  // empty request matches only a device whose serial is also empty.
  return requested.substr(0, kSerialChars) == serial.substr(0, kSerialChars);
}

}  // namespace

const char* discoveryFaultName(DiscoveryFault fault) {
  for (const FaultName& f : kFaultNames)
    if (f.fault == fault) return f.name;
  // A fault missing from the table gets "?".
  return "?";
}

// out is left untouched when no name matches.
bool discoveryFaultFromName(const std::string& name, DiscoveryFault& out) {
  for (const FaultName& f : kFaultNames) {
    if (name == f.name) {
      out = f.fault;
      return true;
    }
  }
  return false;
}

const char* discoveryFaultNames() {
  return "answer-every-scan, other-device-type, trailing-space, missing-gateway, missing-ipst, long-serial, "
         "configok-no-subnet, config-error, silence, short, oversize, answer-any-serial, no-serial-in-answer, "
         "recovery-no-address";
}

// Takes the text after the first "<name>" up to the next '<', or to the end when no '<' follows,
// with no unescaping. For example, "<IPMode>Auto</IPMode>" with name IPMode gives "Auto". present
// tells a missing tag apart from an empty value, since both return an empty string.
std::string discoveryValue(const std::string& text, const std::string& name, bool* present) {
  if (present != nullptr) *present = false;
  const std::string open = "<" + name + ">";
  const std::size_t at = text.find(open);
  if (at == std::string::npos) return std::string();
  const std::size_t start = at + open.size();
  const std::size_t end = text.find('<', start);
  if (present != nullptr) *present = true;
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The root is the first tag after "?>", or the first tag of the text when there is no declaration.
// Its name ends at '>', a space or a newline, so "<?xml ... ?>\n<Scan>" gives "Scan".
std::string discoveryRoot(const std::string& text) {
  std::size_t at = text.find("?>");
  at = text.find('<', at == std::string::npos ? 0 : at);
  if (at == std::string::npos) return std::string();
  const std::size_t end = text.find_first_of("> \n", at + 1);
  if (end == std::string::npos) return std::string();
  return text.substr(at + 1, end - at - 1);
}

struct DiscoveryResponder::Impl {
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  struct Device {
    DiscoveryDevice config;
    std::set<DiscoveryFault> faults;
    // Set by a Detected request naming this device and cleared by Enter; a detected device skips
    // scans unless AnswerEveryScan is set.
    bool detected = false;
    int notReadyLeft = 0;  // acknowledgements with IPSt 0 still to come
  };
  std::vector<Device> devices;
  std::set<DiscoveryFault> faultsForAll;
  std::deque<DiscoveryDatagram> log;
  // When open, each recorded datagram is also written to it as one JSON line.
  JsonLog jsonLog;

  int sock = -1;
  int wake = -1;
  uint16_t port = kDiscoveryPort;
  // When set, answers go to the group instead of back to the sender, and handle drops this
  // responder's own answers when they come back.
  bool toGroup = false;
  unsigned requestInterface = 0;  // index of the interface the request came in on
  std::thread thread;
  bool running = false;

  // A fault counts when it is set for this device or for all devices.
  bool has(const Device& d, DiscoveryFault f) const { return d.faults.count(f) != 0 || faultsForAll.count(f) != 0; }

  // The text field stops at the first NUL, so padding is not written out, while size counts every
  // byte sent or received. Each entry wakes waitForReceived.
  void record(DiscoveryDatagram entry) {
    if (jsonLog.isOpen()) {
      const std::string text(entry.bytes.c_str());
      jsonLog.write("{\"time\":" + jsonQuote(isoTime(entry.timeMs)) + ",\"dir\":\"" +
                    (entry.received ? "in" : "out") + "\",\"peer\":" + jsonQuote(entry.peer) +
                    ",\"interface\":" + jsonQuote(entry.interface) + ",\"root\":" + jsonQuote(entry.root) +
                    ",\"device\":" + std::to_string(entry.device) + ",\"size\":" +
                    std::to_string(entry.bytes.size()) + ",\"text\":" + jsonQuote(text) + "}");
    }
    log.push_back(std::move(entry));
    while (log.size() > kLogKept) log.pop_front();
    changed.notify_all();
  }

  // Sends one device's answer (under the lock).
  void answer(int index, const Message& m, const sockaddr_in& to) {
    const Device& d = devices[static_cast<std::size_t>(index)];
    // With both size faults set, oversize wins because it is applied last.
    int size = kDiscoveryDatagramSize;
    if (has(d, DiscoveryFault::ShortDatagram)) size = kShortSize;
    if (has(d, DiscoveryFault::OversizeDatagram)) size = kOversize;
    const std::string bytes = m.datagram(size);
    sockaddr_in dest = to;
    if (toGroup) {
      dest.sin_family = AF_INET;
      dest.sin_port = htons(port);
      ::inet_pton(AF_INET, kDiscoveryGroup, &dest.sin_addr);
      // Out of the interface the request came in on.
      ip_mreqn out{};
      out.imr_ifindex = static_cast<int>(requestInterface);
      ::setsockopt(sock, IPPROTO_IP, IP_MULTICAST_IF, &out, sizeof(out));
    }
    ::sendto(sock, bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&dest), sizeof(dest));
    DiscoveryDatagram entry;
    entry.timeMs = wallClockMs();
    entry.received = false;
    entry.peer = sockaddrText(dest);
    entry.root = discoveryRoot(bytes);
    entry.device = index;
    entry.bytes = bytes;
    record(std::move(entry));
  }

  // LongSerial pads the serial to 20 characters with letters that follow the position: a
  // 10-character serial gains "KLMNOPQRST", since 'A' + 10 is 'K'.
  std::string serialSent(const Device& d) const {
    std::string s = d.config.serial;
    if (has(d, DiscoveryFault::LongSerial))
      while (s.size() < 20) s += static_cast<char>('A' + s.size() % 26);
    return s;
  }

  void scanAnswer(int index, const sockaddr_in& to) {
    const Device& d = devices[static_cast<std::size_t>(index)];
    Message m("QuorvexDiscoveryScanAnswer");
    std::string type = d.config.deviceType;
    if (has(d, DiscoveryFault::OtherDeviceType)) type = "T4kXX";
    if (has(d, DiscoveryFault::TrailingSpace)) type += " ";
    m.element("DeviceType", type);
    m.element("ProtVer", d.config.protVer);
    m.element("SerialCode", serialSent(d));
    m.element("MACAddr", d.config.mac);
    m.element("IPMode", d.config.autoMode ? "Auto" : "Static");
    m.element("IPAddress", d.config.ip);
    // IPSt reads 0 while acknowledgements are still owed. Scan answers report that state but never
    // count it down.
    if (!has(d, DiscoveryFault::MissingIpSt)) m.element("IPSt", d.notReadyLeft > 0 ? "0" : "1");
    m.element("Subnet", d.config.subnet);
    if (!has(d, DiscoveryFault::MissingGateway)) m.element("Gateway", d.config.gateway);
    answer(index, m, to);
  }

  // The devices a configuration or recovery request is for.
  std::vector<int> addressed(const std::string& text) const {
    const std::string serial = discoveryValue(text, "SerialCode");
    std::vector<int> out;
    for (std::size_t i = 0; i < devices.size(); ++i) {
      const Device& d = devices[i];
      if (has(d, DiscoveryFault::Silence)) continue;
      if (sameDevice(serial, d.config.serial) || has(d, DiscoveryFault::AnswerAnySerial))
        out.push_back(static_cast<int>(i));
    }
    return out;
  }

  // ConfigError sends an error answer and changes nothing. Otherwise only a device whose own
  // serial matches takes the new settings, and the OK answer reports what the device now holds.
  void configure(const std::string& text, const sockaddr_in& from) {
    for (int index : addressed(text)) {
      Device& d = devices[static_cast<std::size_t>(index)];
      const bool serialInAnswer = !has(d, DiscoveryFault::NoSerialInAnswer);
      if (has(d, DiscoveryFault::ConfigError)) {
        Message m("QuorvexDeviceConfigError");
        if (serialInAnswer) m.element("SerialCode", serialSent(d));
        answer(index, m, from);
        continue;
      }
      // A device configured for another one (answer-any-serial) answers
      // but keeps its own configuration.
      if (sameDevice(discoveryValue(text, "SerialCode"), d.config.serial)) {
        // Only the first four characters are compared, so any IPMode not starting with "Auto"
        // means static, a missing one included.
        d.config.autoMode = discoveryValue(text, "IPMode").compare(0, 4, "Auto") == 0;
        if (d.config.autoMode) {
          // Without an autoIp the device keeps its current address.
          if (!d.config.autoIp.empty()) d.config.ip = d.config.autoIp;
        } else {
          // Values are taken as sent, so a missing tag sets an empty string.
          d.config.ip = discoveryValue(text, "IPAddress");
          d.config.subnet = discoveryValue(text, "Subnet");
          d.config.gateway = discoveryValue(text, "Gateway");
        }
        // In auto mode the next readyAfter recovery acknowledgements report IPSt 0.
        d.notReadyLeft = d.config.autoMode ? d.config.readyAfter : 0;
      }
      Message m("QuorvexDeviceConfigOK");
      if (serialInAnswer) m.element("SerialCode", serialSent(d));
      m.element("IPMode", d.config.autoMode ? "Auto" : "Static");
      m.element("IPAddress", d.config.ip);
      if (!has(d, DiscoveryFault::ConfigOkNoSubnet)) m.element("Subnet", d.config.subnet);
      m.element("Gateway", d.config.gateway);
      answer(index, m, from);
    }
  }

  // Each acknowledgement counts notReadyLeft down by one: with readyAfter 2, three recoveries
  // report 0, 0, then 1.
  void recover(const std::string& text, const sockaddr_in& from) {
    for (int index : addressed(text)) {
      Device& d = devices[static_cast<std::size_t>(index)];
      Message m("QuorvexDeviceRecoveryAck");
      if (!has(d, DiscoveryFault::NoSerialInAnswer)) m.element("SerialCode", serialSent(d));
      if (!has(d, DiscoveryFault::RecoveryNoAddress)) m.element("IPAddress", d.config.ip);
      const bool ready = d.notReadyLeft <= 0;
      if (!ready) --d.notReadyLeft;
      if (!has(d, DiscoveryFault::MissingIpSt)) m.element("IPSt", ready ? "1" : "0");
      answer(index, m, from);
    }
  }

  // The roots of what the responder sends.
  static bool answerRoot(const std::string& root) {
    return root == "QuorvexDiscoveryScanAnswer" || root == "QuorvexDeviceConfigOK" ||
           root == "QuorvexDeviceConfigError" || root == "QuorvexDeviceRecoveryAck";
  }

  // arrivedMs: when the datagram arrived (the kernel's stamp; 0: not known),
  // not when this thread came to read it.
  void handle(const std::string& bytes, const sockaddr_in& from, const std::string& interface, unsigned ifindex,
              int64_t arrivedMs) {
    std::lock_guard<std::mutex> lock(mutex);
    // Parsing stops at the first NUL, while the log keeps every byte received.
    const std::string text(bytes.c_str());
    const std::string root = discoveryRoot(text);
    // Its own answers, back over the group.
    if (toGroup && answerRoot(root)) return;
    // Set for every datagram taken, so a group answer leaves by the interface of the request being
    // handled.
    requestInterface = ifindex;
    DiscoveryDatagram entry;
    entry.timeMs = arrivedMs != 0 ? arrivedMs : wallClockMs();
    entry.received = true;
    entry.peer = sockaddrText(from);
    entry.interface = interface;
    entry.root = root;
    entry.bytes = bytes;
    record(std::move(entry));

    if (root == "QuorvexDiscoveryEnter") {
      // After Enter every device that is not silenced answers the next scan.
      for (Device& d : devices) d.detected = false;
    } else if (root == "QuorvexDiscoveryScan") {
      for (std::size_t i = 0; i < devices.size(); ++i) {
        const Device& d = devices[i];
        if (has(d, DiscoveryFault::Silence)) continue;
        if (d.detected && !has(d, DiscoveryFault::AnswerEveryScan)) continue;
        scanAnswer(static_cast<int>(i), from);
      }
    } else if (root == "QuorvexDiscoveryDetected") {
      // Compared with the serial each device sends, so a LongSerial device is marked by the padded
      // serial it announced.
      const std::string serial = discoveryValue(text, "SerialCode");
      for (Device& d : devices)
        if (sameDevice(serial, serialSent(d))) d.detected = true;
    } else if (root == "QuorvexDeviceConfig") {
      configure(text, from);
    } else if (root == "QuorvexDeviceRecovery") {
      recover(text, from);
    }
  }

  // poll waits with no timeout, and the loop ends only when poll fails with anything but EINTR or
  // the eventfd becomes readable. MSG_DONTWAIT keeps recvmsg from blocking when the readiness
  // turns out to be spurious.
  void serve() {
    for (;;) {
      pollfd fds[2] = {{sock, POLLIN, 0}, {wake, POLLIN, 0}};
      const int r = ::poll(fds, 2, -1);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 || fds[1].revents != 0) return;
      if ((fds[0].revents & POLLIN) == 0) continue;
      // A datagram longer than this buffer is cut to its size.
      char buf[2048];
      sockaddr_in from{};
      char control[256];
      iovec iov{buf, sizeof(buf)};
      msghdr msg{};
      msg.msg_name = &from;
      msg.msg_namelen = sizeof(from);
      msg.msg_iov = &iov;
      msg.msg_iovlen = 1;
      msg.msg_control = control;
      msg.msg_controllen = sizeof(control);
      const ssize_t n = ::recvmsg(sock, &msg, MSG_DONTWAIT);
      if (n < 0) continue;
      std::string interface;
      unsigned ifindex = 0;
      int64_t arrivedMs = 0;
      // The arrival time and the interface come from control messages enabled in start; either one
      // left out stays 0, or empty for the interface name.
      for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMP) {
          timeval tv;
          std::memcpy(&tv, CMSG_DATA(c), sizeof(tv));
          // For example, 12 s and 345678 µs give 12345 ms.
          arrivedMs = static_cast<int64_t>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
        }
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
          in_pktinfo info;
          std::memcpy(&info, CMSG_DATA(c), sizeof(info));
          ifindex = static_cast<unsigned>(info.ipi_ifindex);
          char name[IF_NAMESIZE] = {};
          if (::if_indextoname(static_cast<unsigned>(info.ipi_ifindex), name) != nullptr) interface = name;
        }
      }
      handle(std::string(buf, static_cast<std::size_t>(n)), from, interface, ifindex, arrivedMs);
    }
  }
};

DiscoveryResponder::DiscoveryResponder() : impl_(new Impl) {}

// Stopping first ends the serving thread before the state it uses goes away.
DiscoveryResponder::~DiscoveryResponder() { stop(); }

bool DiscoveryResponder::start(const std::vector<std::string>& interfaces, uint16_t port, std::string* error) {
  // Closes whatever descriptors start opened so far, so a failed start leaves none behind.
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = why;
    if (impl_->sock >= 0) ::close(impl_->sock);
    if (impl_->wake >= 0) ::close(impl_->wake);
    impl_->sock = impl_->wake = -1;
    return false;
  };
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (impl_->running) return fail("the discovery responder already runs");
  if (interfaces.empty()) return fail("the discovery responder needs an interface address");
  in_addr group{};
  ::inet_pton(AF_INET, kDiscoveryGroup, &group);
  impl_->sock = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (impl_->sock < 0) return fail(std::string("socket: ") + std::strerror(errno));
  // SO_REUSEADDR lets several sockets bind the same group and port, IP_PKTINFO reports the
  // arriving interface, and SO_TIMESTAMP the arrival time.
  const int one = 1, zero = 0;
  ::setsockopt(impl_->sock, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  ::setsockopt(impl_->sock, IPPROTO_IP, IP_PKTINFO, &one, sizeof(one));
  ::setsockopt(impl_->sock, SOL_SOCKET, SO_TIMESTAMP, &one, sizeof(one));
  // Only the memberships of this socket count, not those of other sockets
  // of the system (another responder on another interface, say).
  ::setsockopt(impl_->sock, IPPROTO_IP, IP_MULTICAST_ALL, &zero, sizeof(zero));
  // Bound to the group: unicast datagrams to the port never reach it.
  sockaddr_in bound{};
  bound.sin_family = AF_INET;
  bound.sin_addr = group;
  bound.sin_port = htons(port);
  if (::bind(impl_->sock, reinterpret_cast<const sockaddr*>(&bound), sizeof(bound)) != 0)
    return fail(std::string("bind ") + kDiscoveryGroup + ":" + std::to_string(port) + ": " + std::strerror(errno));
  // Each entry must be a dotted IPv4 address, and the group is joined once for each.
  for (const std::string& itf : interfaces) {
    ip_mreq m{};
    m.imr_multiaddr = group;
    if (::inet_pton(AF_INET, itf.c_str(), &m.imr_interface) != 1) return fail("not an IPv4 address: " + itf);
    if (::setsockopt(impl_->sock, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof(m)) != 0)
      return fail("joining the group on " + itf + ": " + std::strerror(errno));
  }
  impl_->port = port;
  impl_->wake = ::eventfd(0, EFD_CLOEXEC);
  if (impl_->wake < 0) return fail(std::string("eventfd: ") + std::strerror(errno));
  // running is set and the thread started while the lock is still held, so a second start sees it
  // already running.
  impl_->running = true;
  impl_->thread = std::thread([this] { impl_->serve(); });
  return true;
}

// The lock is released before the join because handle takes the same mutex, and joining while
// holding it would deadlock. The descriptors are closed only after the join, so the thread never
// polls a closed one.
void DiscoveryResponder::stop() {
  std::thread t;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (!impl_->running) return;
    impl_->running = false;
    const uint64_t one = 1;
    (void)!::write(impl_->wake, &one, sizeof(one));
    t = std::move(impl_->thread);
  }
  if (t.joinable()) t.join();
  std::lock_guard<std::mutex> lock(impl_->mutex);
  ::close(impl_->sock);
  ::close(impl_->wake);
  impl_->sock = impl_->wake = -1;
}

bool DiscoveryResponder::running() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->running;
}

void DiscoveryResponder::setAnswerToGroup(bool on) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->toGroup = on;
}

int DiscoveryResponder::addDevice(const DiscoveryDevice& device) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  Impl::Device d;
  d.config = device;
  // A new device starts owing readyAfter acknowledgements with IPSt 0, and it can be added while
  // the thread runs.
  d.notReadyLeft = device.readyAfter;
  impl_->devices.push_back(d);
  return static_cast<int>(impl_->devices.size()) - 1;
}

int DiscoveryResponder::deviceCount() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return static_cast<int>(impl_->devices.size());
}

DiscoveryDevice DiscoveryResponder::device(int index) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  // An index out of range gives a default-built device.
  if (index < 0 || index >= static_cast<int>(impl_->devices.size())) return DiscoveryDevice();
  return impl_->devices[static_cast<std::size_t>(index)].config;
}

// Resets the not-ready count as well, but keeps the device's faults and its detected state.
void DiscoveryResponder::setDevice(int index, const DiscoveryDevice& device) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (index < 0 || index >= static_cast<int>(impl_->devices.size())) return;
  Impl::Device& d = impl_->devices[static_cast<std::size_t>(index)];
  d.config = device;
  d.notReadyLeft = device.readyAfter;
}

void DiscoveryResponder::setFault(int index, DiscoveryFault fault, bool on) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  std::set<DiscoveryFault>* faults = nullptr;
  // A negative index sets the fault for all devices; an index past the last device does nothing.
  if (index < 0)
    faults = &impl_->faultsForAll;
  else if (index < static_cast<int>(impl_->devices.size()))
    faults = &impl_->devices[static_cast<std::size_t>(index)].faults;
  if (faults == nullptr) return;
  if (on)
    faults->insert(fault);
  else
    faults->erase(fault);
}

void DiscoveryResponder::clearFaults() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->faultsForAll.clear();
  for (Impl::Device& d : impl_->devices) d.faults.clear();
}

bool DiscoveryResponder::detected(int index) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return index >= 0 && index < static_cast<int>(impl_->devices.size()) &&
         impl_->devices[static_cast<std::size_t>(index)].detected;
}

std::vector<DiscoveryDatagram> DiscoveryResponder::log() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return std::vector<DiscoveryDatagram>(impl_->log.begin(), impl_->log.end());
}

void DiscoveryResponder::clearLog() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->log.clear();
}

// An empty root counts every received entry.
std::size_t DiscoveryResponder::receivedCount(const std::string& root) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return static_cast<std::size_t>(std::count_if(impl_->log.begin(), impl_->log.end(), [&](const DiscoveryDatagram& e) {
    return e.received && (root.empty() || e.root == root);
  }));
}

std::size_t DiscoveryResponder::sentCount(const std::string& root) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return static_cast<std::size_t>(std::count_if(impl_->log.begin(), impl_->log.end(), [&](const DiscoveryDatagram& e) {
    return !e.received && (root.empty() || e.root == root);
  }));
}

// Counts only the entries still kept, so entries dropped past kLogKept or removed by clearLog
// never count. The check runs again on each notify from record, and a timeout returns false.
bool DiscoveryResponder::waitForReceived(const std::string& root, std::size_t count, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(impl_->mutex);
  return impl_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    return static_cast<std::size_t>(std::count_if(impl_->log.begin(), impl_->log.end(), [&](const DiscoveryDatagram& e) {
             return e.received && (root.empty() || e.root == root);
           })) >= count;
  });
}

bool DiscoveryResponder::setLogFile(const std::string& path, std::string* error) {
  // An empty path closes the JSON log; unlike the other methods, this one does not take the mutex.
  if (path.empty()) {
    impl_->jsonLog.close();
    return true;
  }
  return impl_->jsonLog.open(path, error);
}

}  // namespace devsim

// The simulated devices' discovery responder: its answers to scans,
// configurations and recoveries, detection, its faults, its log, and its
// command-line options and control lines.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "devsimdiscovery.h"
#include "devsimdiscoveryoptions.h"
#include "devsimjson.h"
#include "discnetns.h"
#include "testenv.h"

// Enters the loopback topology before any test, the same way the program test does.
static const bool kNet = discnet::enter(discnet::Topology::Loopback);

namespace {

using devsim::DiscoveryDevice;
using devsim::DiscoveryFault;
using devsim::DiscoveryResponder;
using devsim::discoveryValue;

// Builds a request or an expected answer: the XML declaration, the root, one line per element in
// the given order, then NUL padding to exactly 512 bytes. datagram("X") yields the declaration
// line, "<X>" and "</X>", followed by NULs; answers are compared with it byte for byte, so element
// order matters.
std::string datagram(const std::string& root, const std::vector<std::pair<std::string, std::string>>& elements = {}) {
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<" + root + ">\n";
  for (const auto& e : elements) text += "<" + e.first + ">" + e.second + "</" + e.first + ">\n";
  text += "</" + root + ">\n";
  text.resize(512, '\0');
  return text;
}

// The program's side: a socket on 127.0.0.1 that sends to the group.
class Asker {
 public:
  Asker() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    ::setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_IF, &a.sin_addr, sizeof(a.sin_addr));
  }
  ~Asker() { ::close(fd_); }
  void send(const std::string& bytes, const char* to = devsim::kDiscoveryGroup) {
    sockaddr_in g{};
    g.sin_family = AF_INET;
    g.sin_port = htons(devsim::kDiscoveryPort);
    ::inet_pton(AF_INET, to, &g.sin_addr);
    ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&g), sizeof(g));
  }
  // The next answer within timeoutMs ("" on time-out) and its source port.
  // The default waits for an answer that is to come; a look for one that
  // must not come gives its own short time.
  std::string answer(int timeoutMs = t4kvrtest::scaledWaitMs(5000), int* sourcePort = nullptr) {
    pollfd p{fd_, POLLIN, 0};
    // A time-out returns "", so a missing answer and an empty datagram look the same to callers.
    if (::poll(&p, 1, timeoutMs) <= 0) return std::string();
    char buf[2048];
    sockaddr_in from{};
    socklen_t len = sizeof(from);
    const ssize_t n = ::recvfrom(fd_, buf, sizeof(buf), 0, reinterpret_cast<sockaddr*>(&from), &len);
    // The port is written even if recvfrom failed, in which case it reads 0 from the zeroed
    // address.
    if (sourcePort != nullptr) *sourcePort = ntohs(from.sin_port);
    return n < 0 ? std::string() : std::string(buf, static_cast<std::size_t>(n));
  }
  // The answers that come: `expected` of them waited for as answer() waits,
  // then any further one that comes within quietMs of the last.
  std::vector<std::string> answers(std::size_t expected, int quietMs = 200) {
    std::vector<std::string> out;
    while (out.size() < expected) {
      std::string a = answer();
      // One time-out among the expected answers ends the wait early, and fewer answers are
      // returned.
      if (a.empty()) return out;
      out.push_back(a);
    }
    for (std::string a = answer(quietMs); !a.empty(); a = answer(quietMs)) out.push_back(a);
    return out;
  }

 private:
  int fd_ = -1;
};

DiscoveryDevice dev(const std::string& serial, const std::string& mac, const std::string& ip, bool autoMode = false) {
  DiscoveryDevice d;
  d.serial = serial;
  d.mac = mac;
  d.ip = ip;
  d.autoMode = autoMode;
  return d;
}

// Each test gets a fresh responder and asking socket, and is skipped with the reason given when
// the network setup did not succeed.
struct Responder : ::testing::Test {
  void SetUp() override {
    if (!discnet::state().ok) GTEST_SKIP() << discnet::state().why;
  }
  // Devices are numbered from 0 in the order given, which is the index that setFault, device() and
  // detected() use. A failed ASSERT here leaves only this helper, not the test.
  void start(const std::vector<DiscoveryDevice>& devices) {
    for (const DiscoveryDevice& d : devices) r.addDevice(d);
    std::string err;
    ASSERT_TRUE(r.start({"127.0.0.1"}, devsim::kDiscoveryPort, &err)) << err;
  }
  DiscoveryResponder r;
  Asker pc;
};

// The answer comes from the discovery port itself and matches the full 512-byte datagram, element
// order included.
TEST_F(Responder, AScanIsAnsweredWithA512ByteDatagramToTheAskingSocket) {
  start({dev("T4K0000001", "00:1a:2b:3c:4d:5e", "192.168.1.10")});
  pc.send(datagram("QuorvexDiscoveryScan"));
  int port = 0;
  const std::string a = pc.answer(t4kvrtest::scaledWaitMs(5000), &port);
  EXPECT_EQ(port, devsim::kDiscoveryPort);
  EXPECT_EQ(a, datagram("QuorvexDiscoveryScanAnswer", {{"DeviceType", "T4kVR"},
                                                       {"ProtVer", "1.0"},
                                                       {"SerialCode", "T4K0000001"},
                                                       {"MACAddr", "00:1a:2b:3c:4d:5e"},
                                                       {"IPMode", "Static"},
                                                       {"IPAddress", "192.168.1.10"},
                                                       {"IPSt", "1"},
                                                       {"Subnet", "255.255.255.0"},
                                                       {"Gateway", "192.168.1.1"}}));
}

TEST_F(Responder, ADetectedDeviceIsQuietUntilTheNextDiscovery) {
  start({dev("T4K0000001", "00:1a:2b:3c:4d:01", "192.168.1.10"), dev("T4K0000002", "00:1a:2b:3c:4d:02", "192.168.1.11")});
  pc.send(datagram("QuorvexDiscoveryScan"));
  EXPECT_EQ(pc.answers(2).size(), 2u);
  pc.send(datagram("QuorvexDiscoveryDetected", {{"SerialCode", "T4K0000001"}}));
  // Waiting until the responder has counted the Detected message keeps the next scan from
  // overtaking it.
  ASSERT_TRUE(r.waitForReceived("QuorvexDiscoveryDetected", 1, t4kvrtest::scaledWaitMs(5000)));
  EXPECT_TRUE(r.detected(0));
  pc.send(datagram("QuorvexDiscoveryScan"));
  auto again = pc.answers(1);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(discoveryValue(again[0], "SerialCode"), "T4K0000002");
  // A device with answer-every-scan ignores Detected; Enter starts anew.
  r.setFault(0, DiscoveryFault::AnswerEveryScan);
  pc.send(datagram("QuorvexDiscoveryScan"));
  EXPECT_EQ(pc.answers(2).size(), 2u);
  r.clearFaults();
  pc.send(datagram("QuorvexDiscoveryEnter"));
  pc.send(datagram("QuorvexDiscoveryScan"));
  EXPECT_EQ(pc.answers(2).size(), 2u);
}

// The device starts in automatic mode; a static configuration must be echoed back, must switch the
// device to static with the new address, and must show up in the recovery acknowledgement.
TEST_F(Responder, AStaticConfigurationIsTakenAndConfirmed) {
  start({dev("T4K0000001", "00:1a:2b:3c:4d:5e", "192.168.1.10", true)});
  pc.send(datagram("QuorvexDeviceConfig", {{"SerialCode", "T4K0000001"},
                                           {"IPMode", "Static"},
                                           {"IPAddress", "10.1.2.3"},
                                           {"Subnet", "255.0.0.0"},
                                           {"Gateway", "10.0.0.1"}}));
  EXPECT_EQ(pc.answer(), datagram("QuorvexDeviceConfigOK", {{"SerialCode", "T4K0000001"},
                                                           {"IPMode", "Static"},
                                                           {"IPAddress", "10.1.2.3"},
                                                           {"Subnet", "255.0.0.0"},
                                                           {"Gateway", "10.0.0.1"}}));
  const DiscoveryDevice now = r.device(0);
  EXPECT_FALSE(now.autoMode);
  EXPECT_EQ(now.ip, "10.1.2.3");
  EXPECT_EQ(now.gateway, "10.0.0.1");
  pc.send(datagram("QuorvexDeviceRecovery", {{"SerialCode", "T4K0000001"}}));
  EXPECT_EQ(pc.answer(),
            datagram("QuorvexDeviceRecoveryAck", {{"SerialCode", "T4K0000001"}, {"IPAddress", "10.1.2.3"}, {"IPSt", "1"}}));
}

TEST_F(Responder, AnAutomaticDeviceReportsItsAddressReadyAfterSomeRecoveries) {
  DiscoveryDevice d = dev("T4K0000001", "00:1a:2b:3c:4d:5e", "192.168.1.10");
  d.autoIp = "192.168.1.77";
  d.readyAfter = 2;
  start({d});
  // Devices are named by the first ten characters of the serial code.
  pc.send(datagram("QuorvexDeviceConfig", {{"SerialCode", "T4K0000001"},
                                           {"IPMode", "Auto"},
                                           {"IPAddress", "0.0.0.0"},
                                           {"Subnet", "0.0.0.0"},
                                           {"Gateway", "0.0.0.0"}}));
  const std::string ok = pc.answer();
  EXPECT_EQ(discoveryValue(ok, "IPMode"), "Auto");
  EXPECT_EQ(discoveryValue(ok, "IPAddress"), "192.168.1.77");
  std::vector<std::string> status;
  for (int i = 0; i < 3; ++i) {
    pc.send(datagram("QuorvexDeviceRecovery", {{"SerialCode", "T4K0000001"}}));
    status.push_back(discoveryValue(pc.answer(), "IPSt"));
  }
  EXPECT_EQ(status, (std::vector<std::string>{"0", "0", "1"}));
}

// No device has serial T4K0000099, so the short 300 ms wait must see nothing; with
// AnswerAnySerial, device 0 answers with its own serial but keeps its configuration.
TEST_F(Responder, RequestsForOtherDevicesAreAnsweredOnlyByAnAnswerAnySerialDevice) {
  start({dev("T4K0000001", "00:1a:2b:3c:4d:5e", "192.168.1.10")});
  const std::string config = datagram("QuorvexDeviceConfig", {{"SerialCode", "T4K0000099"},
                                                             {"IPMode", "Static"},
                                                             {"IPAddress", "10.1.2.3"},
                                                             {"Subnet", "255.0.0.0"},
                                                             {"Gateway", "10.0.0.1"}});
  pc.send(config);
  EXPECT_TRUE(pc.answer(300).empty());
  r.setFault(0, DiscoveryFault::AnswerAnySerial);
  pc.send(config);
  const std::string a = pc.answer();
  EXPECT_EQ(devsim::discoveryRoot(a), "QuorvexDeviceConfigOK");
  EXPECT_EQ(discoveryValue(a, "SerialCode"), "T4K0000001");
  EXPECT_EQ(r.device(0).ip, "192.168.1.10");  // its own configuration stays
}

TEST_F(Responder, FaultsChangeTheAnswersAsNamed) {
  start({dev("T4K0000001", "00:1a:2b:3c:4d:5e", "192.168.1.10")});
  const std::string scan = datagram("QuorvexDiscoveryScan");
  const std::string config = datagram("QuorvexDeviceConfig", {{"SerialCode", "T4K0000001"},
                                                             {"IPMode", "Static"},
                                                             {"IPAddress", "10.1.2.3"},
                                                             {"Subnet", "255.0.0.0"},
                                                             {"Gateway", "10.0.0.1"}});
  const std::string recovery = datagram("QuorvexDeviceRecovery", {{"SerialCode", "T4K0000001"}});
  // request points at one of the three datagrams built above, which outlive the loop.
  struct Case {
    DiscoveryFault fault;
    const std::string* request;
    std::function<void(const std::string&)> check;
  } cases[] = {
      {DiscoveryFault::OtherDeviceType, &scan, [](const std::string& a) { EXPECT_EQ(discoveryValue(a, "DeviceType"), "T4kXX"); }},
      {DiscoveryFault::TrailingSpace, &scan, [](const std::string& a) { EXPECT_EQ(discoveryValue(a, "DeviceType"), "T4kVR "); }},
      {DiscoveryFault::MissingGateway, &scan,
       [](const std::string& a) {
         bool present = true;
         discoveryValue(a, "Gateway", &present);
         EXPECT_FALSE(present);
       }},
      {DiscoveryFault::MissingIpSt, &scan, [](const std::string& a) { EXPECT_EQ(a.find("<IPSt>"), std::string::npos); }},
      {DiscoveryFault::LongSerial, &scan, [](const std::string& a) { EXPECT_EQ(discoveryValue(a, "SerialCode").size(), 20u); }},
      {DiscoveryFault::ShortDatagram, &scan, [](const std::string& a) { EXPECT_EQ(a.size(), 100u); }},
      {DiscoveryFault::OversizeDatagram, &scan, [](const std::string& a) { EXPECT_EQ(a.size(), 600u); }},
      {DiscoveryFault::ConfigOkNoSubnet, &config, [](const std::string& a) { EXPECT_EQ(a.find("<Subnet>"), std::string::npos); }},
      {DiscoveryFault::ConfigError, &config,
       [](const std::string& a) { EXPECT_EQ(devsim::discoveryRoot(a), "QuorvexDeviceConfigError"); }},
      {DiscoveryFault::NoSerialInAnswer, &config, [](const std::string& a) { EXPECT_EQ(a.find("<SerialCode>"), std::string::npos); }},
      {DiscoveryFault::RecoveryNoAddress, &recovery, [](const std::string& a) { EXPECT_EQ(a.find("<IPAddress>"), std::string::npos); }},
      {DiscoveryFault::Silence, &scan, [](const std::string& a) { EXPECT_TRUE(a.empty()); }},
  };
  for (const Case& c : cases) {
    // Names the fault in every failure inside this case.
    SCOPED_TRACE(devsim::discoveryFaultName(c.fault));
    // Faults are cleared first so that each case sees only its own fault plus AnswerEveryScan.
    r.clearFaults();
    r.setFault(0, c.fault);
    r.setFault(0, DiscoveryFault::AnswerEveryScan);
    pc.send(*c.request);
    // Silence expects no answer, so it waits only 300 ms; every other fault waits the scaled
    // default.
    c.check(c.fault == DiscoveryFault::Silence ? pc.answer(300) : pc.answer());
  }
}

// The unicast Leave must not reach the responder, so the log holds exactly the scan received on
// "lo" and the one answer sent by device 0 back to the same peer.
TEST_F(Responder, EveryDatagramIsLoggedBothWaysAndOnlyGroupTrafficReachesIt) {
  const std::string logPath = t4kvrtest::tempDir() + "/discovery.log";
  ASSERT_TRUE(r.setLogFile(logPath));
  start({dev("T4K0000001", "00:1a:2b:3c:4d:5e", "192.168.1.10")});
  pc.send(datagram("QuorvexDiscoveryLeave"), "127.0.0.1");  // unicast to the port: not for the devices
  pc.send(datagram("QuorvexDiscoveryScan"));
  ASSERT_FALSE(pc.answer().empty());
  const auto log = r.log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_TRUE(log[0].received);
  EXPECT_EQ(log[0].root, "QuorvexDiscoveryScan");
  EXPECT_EQ(log[0].interface, "lo");
  EXPECT_EQ(log[0].peer.rfind("127.0.0.1:", 0), 0u);
  EXPECT_FALSE(log[1].received);
  EXPECT_EQ(log[1].device, 0);
  EXPECT_EQ(log[1].peer, log[0].peer);
  EXPECT_EQ(r.receivedCount(), 1u);
  EXPECT_EQ(r.sentCount("QuorvexDiscoveryScanAnswer"), 1u);
  // The log file is read only after logging has been switched off with an empty path.
  r.setLogFile("");
  std::ifstream in(logPath);
  std::string line;
  std::vector<devsim::JsonValue> lines;
  // Each line must parse as one JSON object; the answer's entry carries direction, root, size and
  // the datagram text.
  while (std::getline(in, line)) {
    devsim::JsonValue v;
    ASSERT_TRUE(devsim::parseJson(line, v)) << line;
    lines.push_back(v);
  }
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].member("dir")->text, "in");
  EXPECT_EQ(lines[1].member("root")->text, "QuorvexDiscoveryScanAnswer");
  EXPECT_EQ(lines[1].member("size")->number, 512);
  EXPECT_NE(lines[1].member("text")->text.find("<SerialCode>T4K0000001</SerialCode>"), std::string::npos);
}

TEST(DiscoveryOptions, TheCommandLineDescribesDevicesFaultsAndInterfaces) {
  devsim::DiscoveryOptions o;
  std::string err;
  ASSERT_TRUE(devsim::applyDiscoveryOption(o, "discovery", "", &err));
  EXPECT_TRUE(o.on);
  EXPECT_EQ(devsim::discoveryInterfacesText(o), "127.0.0.1");
  ASSERT_TRUE(devsim::applyDiscoveryOption(o, "discovery", "127.0.0.1,10.77.0.2", &err));
  EXPECT_EQ(devsim::discoveryInterfacesText(o), "127.0.0.1,10.77.0.2");
  ASSERT_TRUE(devsim::applyDiscoveryOption(
      o, "disc-device", "T4K0000042,mac=0a:0b:0c:0d:0e:0f,mode=auto,ip=10.0.0.5,mask=255.0.0.0,gw=10.0.0.1,"
                        "autoip=10.0.0.6,ready-after=3,protver=2.0,type=T4kVR",
      &err))
      << err;
  ASSERT_EQ(o.devices.size(), 1u);
  const DiscoveryDevice& d = o.devices[0];
  EXPECT_EQ(d.serial, "T4K0000042");
  EXPECT_EQ(d.mac, "0a:0b:0c:0d:0e:0f");
  EXPECT_TRUE(d.autoMode);
  EXPECT_EQ(d.ip, "10.0.0.5");
  EXPECT_EQ(d.subnet, "255.0.0.0");
  EXPECT_EQ(d.gateway, "10.0.0.1");
  EXPECT_EQ(d.autoIp, "10.0.0.6");
  EXPECT_EQ(d.readyAfter, 3);
  EXPECT_EQ(d.protVer, "2.0");
  ASSERT_TRUE(devsim::applyDiscoveryOption(o, "disc-fault", "config-error@1", &err));
  ASSERT_TRUE(devsim::applyDiscoveryOption(o, "disc-fault", "silence", &err));
  ASSERT_EQ(o.faults.size(), 2u);
  EXPECT_EQ(o.faults[0].second, 1);
  EXPECT_EQ(o.faults[1].second, -1);
  EXPECT_FALSE(o.answerToGroup);
  ASSERT_TRUE(devsim::applyDiscoveryOption(o, "disc-answers", "group", &err));
  EXPECT_TRUE(o.answerToGroup);
  // Each bad pair is applied to fresh options, so no value accepted earlier can affect it, and
  // every refusal must give a reason.
  const char* bad[][2] = {{"disc-answers", "multicast"},
                          {"discovery", "localhost"},
                          {"disc-device", ""},
                          {"disc-device", "S,mode=dhcp"},
                          {"disc-device", "S,ip=1.2.3"},
                          {"disc-device", "S,colour=red"},
                          {"disc-fault", "sleepy"},
                          {"disc-fault", "silence@x"},
                          {"disc-log", ""}};
  for (const auto& b : bad) {
    devsim::DiscoveryOptions fresh;
    std::string why;
    EXPECT_FALSE(devsim::applyDiscoveryOption(fresh, b[0], b[1], &why)) << b[0] << " " << b[1];
    EXPECT_FALSE(why.empty());
  }
}

// Control lines act on a responder that was never started, so both counters are 0; the stats text
// joins its two lines with '\n' and has no final newline.
TEST(DiscoveryOptions, ControlLinesSwitchFaultsAndReportTheDevices) {
  DiscoveryResponder r;
  r.addDevice(dev("T4K0000001", "00:1a:2b:3c:4d:5e", "192.168.1.10"));
  std::string out, err;
  EXPECT_TRUE(devsim::isDiscoveryControl("disc-fault"));
  EXPECT_FALSE(devsim::isDiscoveryControl("fault"));
  ASSERT_TRUE(devsim::applyDiscoveryControl(r, "disc-fault", "silence@0", &out, &err));
  EXPECT_FALSE(devsim::applyDiscoveryControl(r, "disc-fault", "nonsense", &out, &err));
  ASSERT_TRUE(devsim::applyDiscoveryControl(r, "disc-stats", "", &out, &err));
  EXPECT_EQ(out, "discovery received 0 sent 0\ndevice 0 T4K0000001 static 192.168.1.10 255.255.255.0 192.168.1.1");
  ASSERT_TRUE(devsim::applyDiscoveryControl(r, "disc-clear", "", &out, &err));
}

}  // namespace

#pragma once
// The devices' side of the Ethernet discovery, configuration and recovery:
// a responder that speaks for several simulated devices at once.
//
//   devsim::DiscoveryResponder r;
//   r.addDevice({});                       // one device with the defaults
//   r.start({"127.0.0.1"});                // join the group on lo
//   ... the tool scans ...
//   r.waitForReceived("QuorvexDiscoveryDetected", 1, 2000);
//   auto log = r.log();                    // every datagram, both ways
//
// Socket: UDP bound to the group 239.255.0.200, port 53249, joined to the
// group on each interface address given (and on no other: it receives only
// what is sent to the group over those interfaces). Answers go unicast to
// the request's source address and port, or (setAnswerToGroup) to the group
// at the responder's port, out of the interface the request came in on;
// every one exactly 512 bytes of LF-terminated XML lines followed by NULs
// (unless a fault says otherwise).
//
// What the devices do with each request:
//   QuorvexDiscoveryEnter     a new discovery: every device may answer again
//   QuorvexDiscoveryScan      each device not yet detected answers with
//                             DeviceType, ProtVer, SerialCode, MACAddr, IPMode
//                             ("Auto"/"Static"), IPAddress, IPSt, Subnet, Gateway
//   QuorvexDiscoveryDetected  the device with that SerialCode counts as detected
//   QuorvexDeviceConfig       the device with that SerialCode takes the
//                             configuration and answers QuorvexDeviceConfigOK
//                             (SerialCode, IPMode, IPAddress, Subnet, Gateway)
//   QuorvexDeviceRecovery     the device answers QuorvexDeviceRecoveryAck
//                             (SerialCode, IPAddress, IPSt): IPSt 0 while its
//                             address is not ready yet, then 1
//   QuorvexDeviceReset, QuorvexDiscoveryLeave, others: recorded only
// A serial code in a request names a device by its first 10 characters.
//
// Every member is thread-safe.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace devsim {

inline constexpr uint16_t kDiscoveryPort = 53249;
inline constexpr const char* kDiscoveryGroup = "239.255.0.200";
inline constexpr int kDiscoveryDatagramSize = 512;

struct DiscoveryDevice {
  std::string serial = "T4K0000001";
  std::string mac = "00:1a:2b:3c:4d:5e";
  std::string deviceType = "T4kVR";
  std::string protVer = "1.0";
  bool autoMode = false;  // "Auto" (true) or "Static"
  std::string ip = "192.168.1.10";
  std::string subnet = "255.255.255.0";
  std::string gateway = "192.168.1.1";
  // The address the device takes when it is configured to automatic mode
  // (empty: it keeps the one it has).
  std::string autoIp;
  // Recovery acknowledgements that report IPSt 0 after a configuration (and
  // from the start), before the address counts as ready.
  int readyAfter = 0;
};

// What a device does wrong, one switch each.
enum class DiscoveryFault {
  AnswerEveryScan,    // answers every Scan, also after it was detected
  OtherDeviceType,    // its answers carry DeviceType "T4kXX"
  TrailingSpace,      // its answers carry DeviceType "T4kVR " (trailing space)
  MissingGateway,     // its scan answers lack Gateway
  MissingIpSt,        // its scan answers and acknowledgements lack IPSt
  LongSerial,         // its serial code is sent padded to 20 characters
  ConfigOkNoSubnet,   // its ConfigOK lacks Subnet
  ConfigError,        // it refuses every configuration (QuorvexDeviceConfigError)
  Silence,            // it answers nothing
  ShortDatagram,      // its answers are 100 bytes long
  OversizeDatagram,   // its answers are 600 bytes long
  AnswerAnySerial,    // it answers configurations and recoveries meant for any device
  NoSerialInAnswer,   // its ConfigOK, ConfigError and RecoveryAck carry no SerialCode
  RecoveryNoAddress,  // its RecoveryAck lacks IPAddress
};

// Name as used on the devsim command line ("answer-every-scan", ...); the
// fault for a name. False for an unknown name.
const char* discoveryFaultName(DiscoveryFault fault);
bool discoveryFaultFromName(const std::string& name, DiscoveryFault& out);
// The command line's fault names, for the usage text.
const char* discoveryFaultNames();

// One datagram the responder received or sent.
struct DiscoveryDatagram {
  int64_t timeMs = 0;     // wall clock, ms since the epoch (received: when it arrived)
  bool received = true;   // false: sent by the responder
  std::string peer;       // "ADDR:PORT" of the program's socket
  std::string interface;  // received: the interface it arrived on
  std::string root;       // root element name ("" when none was found)
  int device = -1;        // sent: the device that answered
  std::string bytes;      // the whole datagram
};

// The value of element name in an XML text ("" when missing); present
// tells whether it was there.
std::string discoveryValue(const std::string& text, const std::string& name, bool* present = nullptr);
// The root element name of a datagram's text.
std::string discoveryRoot(const std::string& text);

class DiscoveryResponder {
 public:
  DiscoveryResponder();
  ~DiscoveryResponder();  // stops
  DiscoveryResponder(const DiscoveryResponder&) = delete;
  DiscoveryResponder& operator=(const DiscoveryResponder&) = delete;

  // Joins the group on each interface address and starts serving. False
  // (with a reason) when already running or when the socket cannot be set up.
  bool start(const std::vector<std::string>& interfaces = {"127.0.0.1"}, uint16_t port = kDiscoveryPort,
             std::string* error = nullptr);
  void stop();
  bool running() const;

  // Answers to the group (true) or unicast to the asking socket (false,
  // the default). The responder's own answers that come back to it over
  // the group are not taken as requests and not logged.
  void setAnswerToGroup(bool on);

  // Devices; their index is their number in the log.
  int addDevice(const DiscoveryDevice& device);
  int deviceCount() const;
  DiscoveryDevice device(int index) const;
  void setDevice(int index, const DiscoveryDevice& device);
  // Switches a fault on or off for one device (index -1: every device,
  // also those added later).
  void setFault(int index, DiscoveryFault fault, bool on = true);
  void clearFaults();
  // Whether the device counts as detected now.
  bool detected(int index) const;

  // Every datagram, oldest first (up to 4096 kept).
  std::vector<DiscoveryDatagram> log() const;
  void clearLog();
  // Received (or sent) datagrams with that root ("" every one).
  std::size_t receivedCount(const std::string& root = std::string()) const;
  std::size_t sentCount(const std::string& root = std::string()) const;
  // Waits until receivedCount(root) >= count; false on time-out.
  bool waitForReceived(const std::string& root, std::size_t count, int timeoutMs) const;
  // JSON lines of every datagram (time, direction, peer, interface, root,
  // device, text); an empty path closes the file.
  bool setLogFile(const std::string& path, std::string* error = nullptr);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace devsim

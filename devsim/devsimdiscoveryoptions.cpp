/*
 * Turns the devsim command line's discovery options into a DiscoveryOptions value, then hands that
 * value to a DiscoveryResponder, and runs the discovery control lines against a responder that is
 * already running. applyDiscoveryOption is called once for each option and only collects values.
 * startDiscovery then adds the devices and the faults, opens the log and starts the socket, in
 * that order. Fault specs share one parser, parseFaultSpec, so "NAME[@N]" means the same thing on
 * the command line and on a control line.
 */
#include "devsimdiscoveryoptions.h"

#include <arpa/inet.h>

#include <sstream>

#include "devsimoptions.h"

namespace devsim {

namespace {

bool isIpv4(const std::string& text) {
  in_addr a{};
  return ::inet_pton(AF_INET, text.c_str(), &a) == 1;
}

// Uses getline, so an empty text gives no parts and a trailing separator adds no empty part:
// "a,,b" gives {"a","","b"}, but "a," gives only {"a"}.
std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, sep)) out.push_back(part);
  return out;
}

// Stores the reason only when the caller passed somewhere to put it; it always returns false so
// that callers can write "return fail(...)".
bool fail(std::string* error, const std::string& why) {
  if (error != nullptr) *error = why;
  return false;
}

// "NAME[@N]": a fault for device N, or for every device.
bool parseFaultSpec(const std::string& spec, DiscoveryFault& fault, int& device, std::string* error) {
  // With no '@', at is npos and substr(0, npos) is the whole spec; device stays -1, which means
  // every device. For example, "silence@2" gives Silence for device 2. The number is checked
  // before the name, so a spec that has both errors reports the number.
  const std::size_t at = spec.find('@');
  device = -1;
  if (at != std::string::npos) {
    uint32_t n = 0;
    if (!parseU32(spec.substr(at + 1), n) || n > 1000) return fail(error, "bad device number in " + spec);
    device = static_cast<int>(n);
  }
  if (!discoveryFaultFromName(spec.substr(0, at), fault))
    return fail(error, "unknown discovery fault " + spec.substr(0, at) + " (one of: " + discoveryFaultNames() + ")");
  return true;
}

bool parseDevice(const std::string& spec, DiscoveryDevice& d, std::string* error) {
  const std::vector<std::string> parts = split(spec, ',');
  // An empty spec splits into no parts, and ",mac=..." has an empty first part; neither case names
  // a serial.
  if (parts.empty() || parts[0].empty()) return fail(error, "--disc-device needs SERIAL[,KEY=VALUE...]");
  d.serial = parts[0];
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::size_t eq = parts[i].find('=');
    if (eq == std::string::npos) return fail(error, "--disc-device: KEY=VALUE expected, not " + parts[i]);
    // Splits at the first '=', so the value may itself contain '='. A key given twice keeps its
    // last value.
    const std::string key = parts[i].substr(0, eq), value = parts[i].substr(eq + 1);
    if (key == "mac") {
      d.mac = value;
    } else if (key == "type") {
      d.deviceType = value;
    } else if (key == "protver") {
      d.protVer = value;
    } else if (key == "mode") {
      if (value != "auto" && value != "static") return fail(error, "--disc-device: mode is auto or static");
      d.autoMode = value == "auto";
    } else if (key == "ip" || key == "mask" || key == "gw" || key == "autoip") {
      if (!isIpv4(value)) return fail(error, "--disc-device: " + key + " needs an IPv4 address, not " + value);
      (key == "ip" ? d.ip : key == "mask" ? d.subnet : key == "gw" ? d.gateway : d.autoIp) = value;
    } else if (key == "ready-after") {
      uint32_t n = 0;
      if (!parseU32(value, n) || n > 1000) return fail(error, "--disc-device: ready-after needs 0..1000");
      // Capped at 1000, so the cast to int cannot overflow.
      d.readyAfter = static_cast<int>(n);
    } else {
      return fail(error, "--disc-device: unknown key " + key);
    }
  }
  return true;
}

}  // namespace

bool isDiscoveryOption(const std::string& name) {
  return name == "discovery" || name == "disc-device" || name == "disc-fault" || name == "disc-log" ||
         name == "disc-answers";
}

bool applyDiscoveryOption(DiscoveryOptions& o, const std::string& name, const std::string& value,
                          std::string* error) {
  if (name == "discovery") {
    o.on = true;
    if (value.empty()) return true;
    for (const std::string& a : split(value, ',')) {
      if (!isIpv4(a)) return fail(error, "--discovery needs IPv4 interface addresses, not " + a);
      o.interfaces.push_back(a);
    }
    return true;
  }
  if (name == "disc-device") {
    DiscoveryDevice d;
    if (!parseDevice(value, d, error)) return false;
    o.devices.push_back(d);
    return true;
  }
  if (name == "disc-fault") {
    DiscoveryFault f;
    int device = -1;
    if (!parseFaultSpec(value, f, device, error)) return false;
    // Stored as (fault, device); startDiscovery passes them to setFault in the other order.
    o.faults.emplace_back(f, device);
    return true;
  }
  if (name == "disc-answers") {
    if (value != "group" && value != "unicast") return fail(error, "--disc-answers is group or unicast");
    o.answerToGroup = value == "group";
    return true;
  }
  if (name == "disc-log") {
    if (value.empty()) return fail(error, "--disc-log needs a file");
    o.logPath = value;
    return true;
  }
  return fail(error, "not a discovery option: " + name);
}

std::string discoveryInterfacesText(const DiscoveryOptions& o) {
  // Mirrors the default that startDiscovery gives start, so the printed list matches the
  // interfaces actually joined.
  if (o.interfaces.empty()) return "127.0.0.1";
  std::string text;
  for (const std::string& a : o.interfaces) text += (text.empty() ? "" : ",") + a;
  return text;
}

bool startDiscovery(DiscoveryResponder& r, const DiscoveryOptions& o, std::string* error) {
  // With no --disc-device, a single device with the defaults is added. Devices go in before the
  // faults so that a fault numbered N refers to the Nth device added here.
  if (o.devices.empty())
    r.addDevice(DiscoveryDevice());
  else
    for (const DiscoveryDevice& d : o.devices) r.addDevice(d);
  for (const auto& f : o.faults) r.setFault(f.second, f.first, true);
  // The log file opens before start, so the first datagrams are logged too. If it fails, start is
  // never called, even though the devices and faults are already in place.
  if (!o.logPath.empty() && !r.setLogFile(o.logPath, error)) return false;
  r.setAnswerToGroup(o.answerToGroup);
  // The port is always kDiscoveryPort; no option changes it.
  return r.start(o.interfaces.empty() ? std::vector<std::string>{"127.0.0.1"} : o.interfaces, kDiscoveryPort, error);
}

bool isDiscoveryControl(const std::string& verb) {
  return verb == "disc-fault" || verb == "disc-clear" || verb == "disc-stats";
}

bool applyDiscoveryControl(DiscoveryResponder& r, const std::string& verb, const std::string& arg, std::string* out,
                           std::string* error) {
  // Ignores its argument and removes every fault from every device.
  if (verb == "disc-clear") {
    r.clearFaults();
    return true;
  }
  if (verb == "disc-fault") {
    DiscoveryFault f;
    int device = -1;
    // Uses the same "NAME[@N]" parser as --disc-fault; this switches a fault on but never off.
    if (!parseFaultSpec(arg, f, device, error)) return false;
    r.setFault(device, f, true);
    return true;
  }
  if (verb == "disc-stats") {
    if (out != nullptr) {
      std::ostringstream s;
      s << "discovery received " << r.receivedCount() << " sent " << r.sentCount();
      for (int i = 0; i < r.deviceCount(); ++i) {
        const DiscoveryDevice d = r.device(i);
        s << "\ndevice " << i << " " << d.serial << " " << (d.autoMode ? "auto" : "static") << " " << d.ip << " "
          << d.subnet << " " << d.gateway << (r.detected(i) ? " detected" : "");
      }
      *out = s.str();
    }
    return true;
  }
  return fail(error, "not a discovery command: " + verb);
}

const char* discoveryOptionsUsage() {
  return "\n"
         "Discovery (the devices' side of the Ethernet discovery, configuration and\n"
         "recovery: UDP multicast group 239.255.0.200, port 53249, 512-byte XML):\n"
         "  --discovery [ADDR[,ADDR...]]\n"
         "                     answer for the simulated devices, joined to the group\n"
         "                     on these interface addresses only (default 127.0.0.1).\n"
         "                     Goes with --pty or --tcp, or on its own. Prints\n"
         "                     \"discovery on ADDR,...\" on stdout. Answers go unicast\n"
         "                     to the asking socket (see --disc-answers).\n"
         "  --disc-answers unicast|group\n"
         "                     where the answers go: to the asking socket (default),\n"
         "                     or to the group at port 53249, out of the interface\n"
         "                     the request came in on.\n"
         "  --disc-device SERIAL[,KEY=VALUE...]\n"
         "                     add a simulated device (default: one, T4K0000001);\n"
         "                     keys mac=aa:bb:cc:dd:ee:ff, type=T4kVR, protver=1.0,\n"
         "                     mode=auto|static, ip=, mask=, gw= (its configuration),\n"
         "                     autoip= (the address it takes in automatic mode),\n"
         "                     ready-after=N (recovery answers with IPSt 0 first).\n"
         "  --disc-fault NAME[@N]\n"
         "                     switch a fault on for device N (from 0; default every\n"
         "                     device). NAME: answer-every-scan, other-device-type,\n"
         "                     trailing-space, missing-gateway, missing-ipst,\n"
         "                     long-serial, configok-no-subnet, config-error, silence,\n"
         "                     short (100-byte answers), oversize (600 bytes),\n"
         "                     answer-any-serial, no-serial-in-answer,\n"
         "                     recovery-no-address.\n"
         "  --disc-log FILE    append a JSON line for every datagram received or sent\n"
         "                     (time, dir, peer, interface, root, device, size, text).\n"
         "  Control lines (with --control): disc-fault NAME[@N] | disc-clear |\n"
         "                     disc-stats (counts and each device's configuration).\n";
}

}  // namespace devsim

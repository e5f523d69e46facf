#pragma once
// The discovery responder in the devsim program: its command-line options
// and its control lines on stdin. See discoveryOptionsUsage() for the list.
#include <string>
#include <utility>
#include <vector>

#include "devsimdiscovery.h"

namespace devsim {

struct DiscoveryOptions {
  bool on = false;
  std::vector<std::string> interfaces;  // empty: 127.0.0.1
  std::vector<DiscoveryDevice> devices;  // empty: one device with the defaults
  std::vector<std::pair<DiscoveryFault, int>> faults;  // device -1: every device
  std::string logPath;
  bool answerToGroup = false;  // --disc-answers group
};

// True for the options "discovery", "disc-device", "disc-fault", "disc-log",
// "disc-answers" (without dashes).
bool isDiscoveryOption(const std::string& name);
// Applies one option; value is "" for a --discovery without addresses.
// False with a reason when the value is bad.
bool applyDiscoveryOption(DiscoveryOptions& options, const std::string& name, const std::string& value,
                          std::string* error = nullptr);
// Adds the devices and faults to the responder, opens the log and starts it.
bool startDiscovery(DiscoveryResponder& responder, const DiscoveryOptions& options, std::string* error = nullptr);
// The interface addresses as "127.0.0.1,10.0.0.2".
std::string discoveryInterfacesText(const DiscoveryOptions& options);

// Control lines: "disc-fault NAME[@N]", "disc-clear", "disc-stats".
bool isDiscoveryControl(const std::string& verb);
// Runs one; output (for disc-stats) goes to *out. False with a reason.
bool applyDiscoveryControl(DiscoveryResponder& responder, const std::string& verb, const std::string& arg,
                           std::string* out, std::string* error = nullptr);

// The usage lines of the options and control lines.
const char* discoveryOptionsUsage();

}  // namespace devsim

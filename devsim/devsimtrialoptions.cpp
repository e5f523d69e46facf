// Settings of the trial-weight procedure by name and text (command line and
// control lines): the results each trial step gives, results set at once,
// trials cleared, the warning bits of a refused run.
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "devsimdevice.h"
#include "devsimoptions.h"

namespace devsim {

namespace {

bool fail(std::string* error, const std::string& why) {
  if (error != nullptr) *error = why;
  return false;
}

// A 32-bit value: 0..0xFFFFFFFF in C notation, or a negative decimal number
// (a value in thousandths below 0, such as a phase of -45000).
bool parseValue(const std::string& s, uint32_t& out) {
  if (s.empty()) return false;
  if (s[0] != '-') return parseU32(s, out);
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < INT32_MIN) return false;
  out = static_cast<uint32_t>(static_cast<int32_t>(v));
  return true;
}

// "C=RPM:MASS:PHASE:REF1:REF2:OUT1:OUT2".
bool parseTrial(const std::string& arg, unsigned& c, Device::TrialResult& r) {
  const std::size_t eq = arg.find('=');
  uint32_t trial = 0;
  if (eq == std::string::npos || !parseU32(arg.substr(0, eq), trial) || trial > 5) return false;
  std::vector<uint32_t> v;
  std::size_t start = eq + 1;
  for (;;) {
    const std::size_t colon = arg.find(':', start);
    uint32_t x = 0;
    if (!parseValue(arg.substr(start, colon == std::string::npos ? std::string::npos : colon - start), x)) return false;
    v.push_back(x);
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  if (v.size() != 7) return false;
  c = trial;
  r = {v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
  return true;
}

}  // namespace

bool applyTrialOption(Device& d, const std::string& name, const std::string& arg, std::string* error) {
  uint32_t v = 0;
  unsigned c = 0;
  Device::TrialResult r{};
  if (name == "trial" || name == "trial-result") {
    if (!parseTrial(arg, c, r))
      return fail(error, "--" + name + " needs C=RPM:MASS:PHASE:REF1:REF2:OUT1:OUT2 with C 0..5");
    if (name == "trial")
      d.setTrialPlan(c, r);
    else
      d.setTrialResult(c, r);
  } else if (name == "trial-clear") {
    if (!parseU32(arg, v) || v > 5) return fail(error, "--trial-clear needs a trial 0..5");
    d.clearTrials(v);
  } else if (name == "trial-reason") {
    if (!parseU32(arg, v)) return fail(error, "--trial-reason needs a number");
    d.setTrialReason(v);
  } else {
    return fail(error, "unknown device setting \"" + name + "\"");
  }
  return true;
}

}  // namespace devsim

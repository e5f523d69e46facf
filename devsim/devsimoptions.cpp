/*
 * Turns one device setting, given as a name and a text, into a call on a Device, so that the
 * command line and the control lines share the same checks. isDeviceOption only looks the name up
 * in kNames. applyDeviceOption picks the branch for the name, checks the text with parseU32, split
 * or parseList, and then calls the matching Device setter. It hands the file to Device::loadFile
 * for "store", any name starting with "trial" to applyTrialOption, and "scope-ramp" to
 * parseScopeRamp. In each branch handled here, every check runs before the setter, so a rejected
 * text returns false through fail without a setter being called.
 */
#include "devsimoptions.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "devsimdevice.h"

namespace devsim {

namespace {

// The names isDeviceOption accepts; each one has a branch in applyDeviceOption, and a name added
// here without a branch is reported there as unknown.
const char* const kNames[] = {"version", "hwtype", "port", "sets", "setmax", "pins", "field", "store",
                              "cycle", "cycle-end", "motor-result", "state-byte", "device-state",
                              "measure", "scope", "scope-ramp", "trial", "trial-result", "trial-clear",
                              "trial-reason", "output-delay", "motor-current", "spectrum", "live"};

// Stores the reason only when the caller asked for one and always returns false, so a branch can
// end with `return fail(...)`.
bool fail(std::string* error, const std::string& why) {
  if (error != nullptr) *error = why;
  return false;
}

// Splits at the first `sep` only: "a=b=c" on '=' gives "a" and "b=c". Either side may come out
// empty. Without a separator, a and b are left as they were.
bool split(const std::string& s, char sep, std::string& a, std::string& b) {
  std::size_t i = s.find(sep);
  if (i == std::string::npos) return false;
  a = s.substr(0, i);
  b = s.substr(i + 1);
  return true;
}

// Parses a comma-separated list of parseU32 numbers, for example "0,2,5" gives {0, 2, 5}. An empty
// item, as in "1,,2", "1," or an empty text, fails because parseU32 rejects empty text. On failure
// `out` may hold the items read before the bad one.
bool parseList(const std::string& s, std::vector<uint32_t>& out) {
  out.clear();
  std::size_t start = 0;
  // `<=` lets the loop also look at the empty item after a trailing comma, which then fails.
  while (start <= s.size()) {
    std::size_t comma = s.find(',', start);
    std::string item = s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    uint32_t v = 0;
    if (!parseU32(item, v)) return false;
    out.push_back(v);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return !out.empty();
}

}  // namespace

// strtoull with base 0 reads C notation: "17", "0x11" and "021" all give 17. A leading sign or
// space is refused up front because strtoull would otherwise skip spaces and accept a minus sign.
// `*end` rejects trailing text such as "17x" or "08", errno catches overflow of unsigned long
// long, and the last test keeps the result within 32 bits.
bool parseU32(const std::string& s, uint32_t& out) {
  if (s.empty() || s[0] == '-' || s[0] == '+' || s[0] == ' ') return false;
  errno = 0;
  char* end = nullptr;
  unsigned long long v = std::strtoull(s.c_str(), &end, 0);
  if (errno != 0 || *end != '\0' || v > 0xFFFFFFFFull) return false;
  out = static_cast<uint32_t>(v);
  return true;
}

// Exact, case-sensitive match against kNames; the name comes without dashes.
bool isDeviceOption(const std::string& name) {
  for (const char* n : kNames)
    if (name == n) return true;
  return false;
}

bool applyDeviceOption(Device& d, const std::string& name, const std::string& arg, std::string* error) {
  // `v`, `a` and `b` are scratch values shared by the branches.
  uint32_t v = 0;
  std::string a, b;
  if (name == "version") {
    if (arg.empty() || arg.size() > 8) return fail(error, "--version needs a text of 1 to 8 characters");
    d.setVersion(arg);
  } else if (name == "hwtype") {
    // 0xFFF keeps the value within bits 0-11 of the hardware word, and 7 keeps the port within
    // bits 12-14.
    if (!parseU32(arg, v) || v > 0xFFF) return fail(error, "--hwtype needs a number 0..4095");
    d.setHwType(v);
  } else if (name == "port") {
    if (!parseU32(arg, v) || v > 7) return fail(error, "--port needs a number 0..7");
    d.setPort(v);
  } else if (name == "sets") {
    std::vector<uint32_t> list;
    // Whether the text is a count or a list is decided by whether it has a comma. So "5" means
    // sets 0..4, and one set other than 0 cannot be chosen alone.
    bool count = arg.find(',') == std::string::npos;
    if (!parseList(arg, list)) return fail(error, "--sets needs a count or a list of sets like 0,2,5");
    if (count) {
      const uint32_t n = list[0];
      if (n < 1 || n > static_cast<uint32_t>(kDeviceSets)) return fail(error, "--sets count must be 1..8");
      list.clear();
      for (uint32_t s = 0; s < n; ++s) list.push_back(s);
    }
    for (uint32_t s : list)
      if (s >= static_cast<uint32_t>(kDeviceSets)) return fail(error, "--sets: sets are 0..7");
    // All sets are switched off first, so the list replaces the present sets instead of adding to
    // them. This runs only after every set number has passed the check, and duplicates in the list
    // do no harm.
    for (int s = 0; s < kDeviceSets; ++s) d.setSetExists(s, false);
    for (uint32_t s : list) d.setSetExists(static_cast<int>(s), true);
  } else if (name == "setmax") {
    if (!parseU32(arg, v) || v > 255) return fail(error, "--setmax needs a number 0..255");
    d.setSetMaxN(v);
  } else if (name == "pins") {
    if (!parseU32(arg, v) || v > 255) return fail(error, "--pins needs a number 0..255");
    d.setPinCount(v);
  } else if (name == "field") {
    std::string field, text, setText;
    // The split is at the first '=', so a name with brackets such as "BalAlgPar[1][3]" stays
    // whole. "RpmDefault@2=1500" gives field "RpmDefault", set 2 and value 1500. Without '@' the
    // set passed to setField is -1.
    if (!split(arg, '=', field, text) || !parseU32(text, v))
      return fail(error, "--field needs NAME[@SET]=VALUE");
    int set = -1;
    if (split(field, '@', a, setText)) {
      uint32_t s = 0;
      if (!parseU32(setText, s) || s >= static_cast<uint32_t>(kDeviceSets)) return fail(error, "--field: set must be 0..7");
      field = a;
      set = static_cast<int>(s);
    }
    if (!d.setField(field, v, set)) return fail(error, "--field: unknown field \"" + field + "\"");
  } else if (name == "store") {
    if (arg.empty()) return fail(error, "--store needs a file");
    // Returns loadFile's own result and lets it fill `error`, skipping the closing `return true`.
    return d.loadFile(arg, error);
  } else if (name == "cycle") {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Splits at every ':'. "6:0:1,2,2,3" gives step 6, start result 0 and states {1, 2, 2, 3}.
    // With only two parts, `cycle.states` stays as CycleSpec constructs it.
    for (;;) {
      std::size_t c = arg.find(':', start);
      parts.push_back(arg.substr(start, c == std::string::npos ? std::string::npos : c - start));
      if (c == std::string::npos) break;
      start = c + 1;
    }
    uint32_t step = 0;
    Device::CycleSpec cycle;
    if (parts.size() < 2 || parts.size() > 3 || !parseU32(parts[0], step) || step < 1 || step > Device::kCycleSteps ||
        !parseU32(parts[1], cycle.startResult) || (parts.size() == 3 && !parseList(parts[2], cycle.states)))
      return fail(error, "--cycle needs STEP:RESULT[:STATE,STATE,...] with STEP 1..8");
    d.setCycle(step, cycle);
  } else if (name.rfind("trial", 0) == 0) {
    return applyTrialOption(d, name, arg, error);
  } else if (name == "cycle-end") {
    // The cycle end code and the motor result take any 32-bit value; there is no range check.
    if (!parseU32(arg, v)) return fail(error, "--cycle-end needs a number");
    d.setCycleEndCode(v);
  } else if (name == "motor-result") {
    if (!parseU32(arg, v)) return fail(error, "--motor-result needs a number");
    d.setMotorResult(v);
  } else if (name == "state-byte") {
    if (!parseU32(arg, v) || v > 255) return fail(error, "--state-byte needs a number 0..255");
    d.setStateByte(static_cast<uint8_t>(v));
  } else if (name == "device-state") {
    if (!parseU32(arg, v) || v > 15) return fail(error, "--device-state needs a number 0..15");
    d.setDeviceState(static_cast<uint8_t>(v));
  } else if (name == "measure") {
    std::string item, rest, st, val;
    uint32_t i = 0, s = 0;
    // The text is split first at '=' and then at ':'. "4=1:250" sets item 4 to status 1 and value
    // 250.
    if (!split(arg, '=', item, rest) || !split(rest, ':', st, val) || !parseU32(item, i) || i > 10 ||
        !parseU32(st, s) || !parseU32(val, v))
      return fail(error, "--measure needs ITEM=STATUS:VALUE with ITEM 0..10");
    d.setMeasured(i, s, v);
  } else if (name == "motor-current") {
    std::string motor, val;
    uint32_t m = 0;
    if (!split(arg, '=', motor, val) || !parseU32(motor, m) || m < 1 || m > 2 || !parseU32(val, v))
      return fail(error, "--motor-current needs MOTOR=VALUE with MOTOR 1 or 2");
    d.setMotorCurrent(m, v);
  } else if (name == "spectrum") {
    std::string band, list;
    uint32_t b = 0;
    std::vector<uint32_t> values;
    // parseList guarantees at least one value, so `values.size() - 1` below cannot wrap.
    if (!split(arg, '=', band, list) || !parseU32(band, b) || b >= Device::kSpectrumBands || !parseList(list, values) ||
        values.size() > Device::kSpectrumValues)
      return fail(error, "--spectrum needs BAND=VALUE[,VALUE...] with BAND 0..2 and at most 256 values");
    std::array<uint16_t, Device::kSpectrumValues> lines{};
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const uint32_t x = values[std::min(i, values.size() - 1)];
      if (x > 0xFFFF) return fail(error, "--spectrum: values are 0..65535");
      lines[i] = static_cast<uint16_t>(x);
    }
    d.setSpectrum(b, lines);
  } else if (name == "scope") {
    std::string ring, count;
    uint32_t r = 0;
    if (!split(arg, '=', ring, count) || !parseU32(ring, r) || r > 10 || !parseU32(count, v) || v > 0xFFFF)
      return fail(error, "--scope needs RING=COUNT with RING 0..10 and COUNT 0..65535");
    std::vector<Device::ScopePair> pairs;
    // At most kScopeMaxPairs pairs are built, but the count is passed on as given. Pair i is (i,
    // 1000 × ring + i), so "3=2" gives (0, 3000) and (1, 3001).
    for (uint32_t i = 0; i < std::min<uint32_t>(v, kScopeMaxPairs); ++i) pairs.emplace_back(i, 1000 * r + i);
    d.setScope(r, static_cast<uint16_t>(v), pairs);
  } else if (name == "scope-ramp") {
    unsigned ring = 0;
    ScopeRamp ramp;
    // parseScopeRamp writes its own reason into `error`, so this branch returns without calling
    // fail.
    if (!parseScopeRamp(arg, ring, ramp, error)) return false;
    d.setScopeRamp(ring, ramp);
  } else if (name == "output-delay") {
    if (!parseU32(arg, v) || v > 60000) return fail(error, "--output-delay needs milliseconds 0..60000");
    d.setOutputDelay(v);
  } else if (name == "live") {
    // Only the exact lowercase words are accepted.
    if (arg != "on" && arg != "off") return fail(error, "--live needs on or off");
    d.setLive(arg == "on");
  } else {
    // Also reached for a name that isDeviceOption rejects, except names with the "trial" prefix.
    return fail(error, "unknown device setting \"" + name + "\"");
  }
  // Reached by every branch that ends in a setter; store, trial and scope-ramp return earlier with
  // their own results.
  return true;
}

// A fixed text: nothing ties it to kNames or to the branches above, so a new setting needs its own
// lines here as well.
const char* deviceOptionsUsage() {
  return "Device (the same settings work as control lines without the dashes):\n"
         "  --version TEXT     version text the device reports (1 to 8 characters,\n"
         "                     default V1.5; V1.0..V1.9 select the protocol class)\n"
         "  --hwtype N         hardware type, bits 0-11 of the hardware word (default\n"
         "                     1; 17 is the long-variant device)\n"
         "  --port N           port number, bits 12-14 of the hardware word (0..7)\n"
         "  --sets N|LIST      parameter sets present: a count (sets 0..N-1) or a\n"
         "                     list such as 0,2,5 (default: set 0)\n"
         "  --setmax N         set count the device reports (default 8; above 8 it\n"
         "                     still keeps 8 sets)\n"
         "  --pins N           24 V pin count it reports (default 25; above 25 it\n"
         "                     still keeps 25 pins)\n"
         "  --field NAME[@SET]=VALUE\n"
         "                     store a field by its image name, for example\n"
         "                     Tag=5, BalAlgPar[1][3]=7, RpmDefault@2=1500; the 24 V\n"
         "                     points: 24VIO_Type[P]=1|2 (input|output),\n"
         "                     24VIO_Log[P]=FUNCTION (bits 8-31), Pin24VIn[P]=0|1;\n"
         "                     BIOFcCfg is the flow-control word\n"
         "  --store FILE       load the store from FILE (JSON, as written by the\n"
         "                     device) when it exists; the device writes it back on\n"
         "                     every save command (0x00200003)\n"
         "  --cycle STEP:RESULT[:STATES]\n"
         "                     cycle step 1..8: the answer to its start (0 accepted)\n"
         "                     and the states its polls show, for example 6:0:1,2,2,3\n"
         "                     or 4:1 (refused); default 0 with states 1,2 (step 7:\n"
         "                     state 1, the noise cycle measuring)\n"
         "  --cycle-end CODE   answer to trial steps 9 and 10 (default 3, done)\n"
         "  --trial C=RPM:MASS:PHASE:REF1:REF2:OUT1:OUT2\n"
         "                     what a run of trial step C (0..5) gives trial C\n"
         "                     (thousandths, may be negative; the reference angles\n"
         "                     of trials 0 and 1 stay the current table's)\n"
         "  --trial-result C=RPM:MASS:PHASE:REF1:REF2:OUT1:OUT2\n"
         "                     trial C done now with these results\n"
         "  --trial-clear C    trials C..5 not done (0: the whole procedure)\n"
         "  --trial-reason BITS warning bits a refused trial run sets besides bit 0\n"
         "                     (default 0x20000)\n"
         "  --motor-result N   answer to the motor command (default 0)\n"
         "  --state-byte B     state byte of the status answers (bits 24-31 of word 0)\n"
         "  --device-state N   device state 0..15 (default 12, manual mode)\n"
         "  --measure ITEM=STATUS:VALUE\n"
         "                     measured item 0..10 of the status answers (items 4..10\n"
         "                     go out as the flag word names them; while cycle 1, 2,\n"
         "                     3 or 7 runs, the items it measures: 6, 7, 8, 9 and 10)\n"
         "  --motor-current M=VALUE\n"
         "                     current motor 1 or 2 draws while the motor word runs\n"
         "                     it (item 7 during cycle 2; default 350000, 380000)\n"
         "  --spectrum BAND=VALUE[,VALUE...]\n"
         "                     spectrum lines of band 0..2 (telegrams 0x4055, 0x4255,\n"
         "                     0x4455) from line 0, thousandths; the last value\n"
         "                     fills the rest of the 256 lines\n"
         "  --scope RING=COUNT entry count scope ring 0..10 sends (as given, so more\n"
         "                     than the 64 pairs an answer holds can be tried)\n"
         "  --scope-ramp RING=FROM:TO:STEP[:PAIRS]\n"
         "                     scope ring 0..10 sends a sawtooth, PAIRS pairs (default\n"
         "                     4) per answer: the first word from FROM to TO by STEP\n"
         "                     and again, the second STEP / 2 above it (thousandths;\n"
         "                     9=0:30000:250 feeds the AE gap ring); --scope ends it\n"
         "  --output-delay MS  a driven output (0x00F30000) shows its new state MS\n"
         "                     milliseconds later (default 0: at once)\n"
         "  --live on|off      moving values: the measured items of the status answers\n"
         "                     (speed, acceleration, vibration, gap, ...) and the\n"
         "                     spectrum follow slow waves, and the AE scope rings 9\n"
         "                     and 10 (unless --scope or --scope-ramp set them) carry\n"
         "                     the moving gap and crash (default off)\n";
}

}  // namespace devsim

/*
 * Produces the sawtooth pairs of one scope ring and parses the text that sets a ramp up.
 * parseScopeRamp checks the numbers and returns a ramp whose `next` starts at `from`. take is
 * called once per scope answer and advances `next`, so the ramp carries its position from one
 * answer to the next.
 */
#include "devsimscoperamp.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace devsim {

namespace {

bool fail(std::string* error, const std::string& why) {
  if (error != nullptr) *error = why;
  return false;
}

// Unlike parseU32, a sign is allowed here, so FROM and TO may be negative. `end == s.c_str()`
// rejects text without digits, and the range check keeps the value within 32 bits.
bool parseI32(const std::string& s, std::int32_t& out) {
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(s.c_str(), &end, 0);
  if (errno != 0 || end == s.c_str() || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<std::int32_t>(v);
  return true;
}

}  // namespace

std::vector<BasicDeviceModel::ScopePair> ScopeRamp::take() {
  std::vector<BasicDeviceModel::ScopePair> pairs;
  const unsigned n = std::min<unsigned>(perAnswer, static_cast<unsigned>(kScopeMaxPairs));
  for (unsigned i = 0; i < n; ++i) {
    // A `next` outside from..to, for example after the bounds changed, restarts the ramp at
    // `from`.
    if (next < from || next > to) next = from;
    // The sums are taken in 64 bits so that values near INT32_MAX do not overflow. A negative
    // value goes out as its two's complement bit pattern.
    const std::int64_t high = static_cast<std::int64_t>(next) + step / 2;
    pairs.emplace_back(static_cast<uint32_t>(next), static_cast<uint32_t>(static_cast<std::int32_t>(high)));
    const std::int64_t after = static_cast<std::int64_t>(next) + step;
    // With 0:30000:250 the pairs are (0, 125), (250, 375), …, (30000, 30125); the following sum,
    // 30250, exceeds `to`, so the ramp starts again at 0.
    next = after > to ? from : static_cast<std::int32_t>(after);
  }
  return pairs;
}

bool parseScopeRamp(const std::string& text, unsigned& ring, ScopeRamp& ramp, std::string* error) {
  const std::string why = "--scope-ramp needs RING=FROM:TO:STEP[:PAIRS] with RING 0..10, FROM < TO, STEP > 0, PAIRS 1..64";
  const std::size_t eq = text.find('=');
  if (eq == std::string::npos) return fail(error, why);
  std::int32_t r = 0;
  if (!parseI32(text.substr(0, eq), r) || r < 0 || r > 10) return fail(error, why);
  std::vector<std::string> parts;
  std::string rest = text.substr(eq + 1);
  // Splits the text after '=' at every ':'.
  for (std::size_t i; (i = rest.find(':')) != std::string::npos; rest = rest.substr(i + 1)) parts.push_back(rest.substr(0, i));
  parts.push_back(rest);
  if (parts.size() < 3 || parts.size() > 4) return fail(error, why);
  ScopeRamp out;
  std::int32_t pairs = 4;
  if (!parseI32(parts[0], out.from) || !parseI32(parts[1], out.to) || !parseI32(parts[2], out.step) ||
      (parts.size() == 4 && !parseI32(parts[3], pairs)))
    return fail(error, why);
  // Checks that FROM is below TO, STEP is above 0 and PAIRS is 1..kScopeMaxPairs.
  if (out.from >= out.to || out.step <= 0 || pairs < 1 || pairs > static_cast<std::int32_t>(kScopeMaxPairs))
    return fail(error, why);
  out.perAnswer = static_cast<unsigned>(pairs);
  // `ring` and `ramp` are written only here, after every check has passed.
  out.next = out.from;
  ring = static_cast<unsigned>(r);
  ramp = out;
  return true;
}

}  // namespace devsim

#pragma once
// What the tool's login keypad can type: 4 to 32 decimal digits. An access
// code or a production password outside this rule could never be entered
// at the login, so the commands that set them refuse it.
#include <string>

// The keypad's input rule, as a regular expression over the whole text.
inline constexpr const char* kKeypadCodePattern = "[0-9]{4,32}";

inline bool isKeypadCode(const std::string& text) {
  if (text.size() < 4 || text.size() > 32) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

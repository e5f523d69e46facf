#pragma once
// A small JSON reader for the device's store file and the program's
// settings: objects, arrays, strings, integers, true/false/null. Numbers
// with a fraction or exponent are refused (every value here is an integer).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace devsim {

struct JsonValue {
  enum class Type { Null, Bool, Number, String, Array, Object };
  Type type = Type::Null;
  bool boolean = false;
  int64_t number = 0;
  std::string text;
  std::vector<JsonValue> items;                             // Array
  std::vector<std::pair<std::string, JsonValue>> members;  // Object, in file order

  const JsonValue* member(const std::string& key) const;
};

// Parses the whole text; false with a reason (and the byte offset) on error.
bool parseJson(const std::string& text, JsonValue& out, std::string* error = nullptr);

// A 32-bit unsigned value: a number 0..0xFFFFFFFF (or -2^31..-1, taken as
// its two's complement) or a string in C notation ("0x80000000", "17").
bool jsonToU32(const JsonValue& v, uint32_t& out);

// Text as a JSON string literal, with quotes.
std::string jsonQuote(const std::string& s);

}  // namespace devsim

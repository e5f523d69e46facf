/*
 * Reads JSON by recursive descent over a borrowed string: a position index moves forward through
 * the text, and the first failure reason is kept for the error message. parseJson resets its
 * output and runs one Parser over the whole text. member looks up an object member, jsonToU32
 * turns a number or a C-notation string into a 32-bit word, and jsonQuote escapes text for the log
 * lines.
 */
#include "devsimjson.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace devsim {

namespace {

class Parser {
 public:
  // Keeps only a reference, so the text must outlive the parser; parseJson uses it within one
  // expression.
  explicit Parser(const std::string& t) : t_(t) {}

  bool parse(JsonValue& out, std::string* error) {
    // The comma operator runs skip() before the end test: trailing whitespace is allowed, and any
    // other byte after the value is an error.
    bool ok = value(out, 0) && (skip(), pos_ == t_.size() || fail("text after the value"));
    // pos_ is where parsing stopped, so the offset points at the offending byte or at the end of
    // the text.
    if (!ok && error != nullptr) *error = why_ + " at byte " + std::to_string(pos_);
    return ok;
  }

 private:
  // Limits recursion, so deeply nested input fails instead of using up the stack.
  static constexpr int kMaxDepth = 64;

  bool fail(const std::string& why) {
    // Only the first reason is kept. Enclosing calls that fail later cannot overwrite the reason
    // that lies closest to the error.
    if (why_.empty()) why_ = why;
    return false;
  }
  void skip() {
    while (pos_ < t_.size() && (t_[pos_] == ' ' || t_[pos_] == '\t' || t_[pos_] == '\n' || t_[pos_] == '\r')) ++pos_;
  }
  bool literal(const char* word) {
    std::size_t n = std::char_traits<char>::length(word);
    // A word cut short at the end of the text, such as "tru", does not compare equal and is
    // refused.
    if (t_.compare(pos_, n, word) != 0) return fail("unknown word");
    pos_ += n;
    return true;
  }
  bool value(JsonValue& out, int depth) {
    // The top value has depth 0 and each array item or object member adds one, so nesting deeper
    // than 64 levels is refused.
    if (depth > kMaxDepth) return fail("nested too deep");
    skip();
    if (pos_ >= t_.size()) return fail("value missing");
    char c = t_[pos_];
    if (c == '{') return object(out, depth);
    if (c == '[') return array(out, depth);
    if (c == '"') {
      out.type = JsonValue::Type::String;
      return string(out.text);
    }
    if (c == 't' || c == 'f') {
      out.type = JsonValue::Type::Bool;
      out.boolean = c == 't';
      return literal(c == 't' ? "true" : "false");
    }
    if (c == 'n') {
      out.type = JsonValue::Type::Null;
      return literal("null");
    }
    if (c == '-' || (c >= '0' && c <= '9')) return number(out);
    return fail("unexpected character");
  }
  bool number(JsonValue& out) {
    std::size_t start = pos_;
    // Only a leading '-' is taken, not '+'. Leading zeros pass to strtoll, so "007" reads as 7.
    if (t_[pos_] == '-') ++pos_;
    while (pos_ < t_.size() && t_[pos_] >= '0' && t_[pos_] <= '9') ++pos_;
    // A fraction or exponent is refused outright rather than cut at the point.
    if (pos_ < t_.size() && (t_[pos_] == '.' || t_[pos_] == 'e' || t_[pos_] == 'E'))
      return fail("only whole numbers are taken");
    std::string digits = t_.substr(start, pos_ - start);
    // Catches a lone "-" with no digits after it.
    if (digits.empty() || digits == "-") return fail("bad number");
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(digits.c_str(), &end, 10);
    // strtoll sets errno for values outside int64, for example 9223372036854775808.
    if (errno != 0 || *end != '\0') return fail("number out of range");
    out.type = JsonValue::Type::Number;
    out.number = v;
    return true;
  }
  bool string(std::string& out) {
    // value() has already seen the quote.
    ++pos_;  // opening quote
    out.clear();
    while (pos_ < t_.size()) {
      char c = t_[pos_++];
      if (c == '"') return true;
      // Raw bytes below 0x20 are refused; bytes of 0x80 and above are copied unchanged.
      if (static_cast<unsigned char>(c) < 0x20) return fail("control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      // A backslash at the very end leaves the loop and gives "string not ended".
      if (pos_ >= t_.size()) break;
      char e = t_[pos_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          if (pos_ + 4 > t_.size()) return fail("short \\u escape");
          unsigned cp = 0;
          for (int i = 0; i < 4; ++i) {
            char h = t_[pos_++];
            cp <<= 4;
            if (h >= '0' && h <= '9') cp |= static_cast<unsigned>(h - '0');
            else if (h >= 'a' && h <= 'f') cp |= static_cast<unsigned>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F') cp |= static_cast<unsigned>(h - 'A' + 10);
            else return fail("bad \\u escape");
          }
          // Names and numbers are ASCII; anything else is kept as UTF-8.
          if (cp < 0x80) {
            out += static_cast<char>(cp);
          } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
          } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
          }
          break;
        }
        default:
          return fail("bad escape");
      }
    }
    return fail("string not ended");
  }
  bool array(JsonValue& out, int depth) {
    out.type = JsonValue::Type::Array;
    ++pos_;
    skip();
    // An empty array is handled here. A trailing comma such as "[1,]" fails in value() with
    // "unexpected character".
    if (pos_ < t_.size() && t_[pos_] == ']') {
      ++pos_;
      return true;
    }
    for (;;) {
      JsonValue item;
      if (!value(item, depth + 1)) return false;
      out.items.push_back(std::move(item));
      skip();
      if (pos_ >= t_.size()) return fail("array not ended");
      char c = t_[pos_++];
      if (c == ']') return true;
      if (c != ',') return fail("',' or ']' expected");
    }
  }
  bool object(JsonValue& out, int depth) {
    out.type = JsonValue::Type::Object;
    ++pos_;
    skip();
    if (pos_ < t_.size() && t_[pos_] == '}') {
      ++pos_;
      return true;
    }
    for (;;) {
      skip();
      // Member names must be strings; a '}' after a comma is refused here.
      if (pos_ >= t_.size() || t_[pos_] != '"') return fail("member name expected");
      std::string key;
      if (!string(key)) return false;
      skip();
      if (pos_ >= t_.size() || t_[pos_] != ':') return fail("':' expected");
      ++pos_;
      JsonValue v;
      if (!value(v, depth + 1)) return false;
      // Duplicate names are all kept in file order, and member() finds only the first of them.
      out.members.emplace_back(std::move(key), std::move(v));
      skip();
      if (pos_ >= t_.size()) return fail("object not ended");
      char c = t_[pos_++];
      if (c == '}') return true;
      if (c != ',') return fail("',' or '}' expected");
    }
  }

  const std::string& t_;
  std::size_t pos_ = 0;
  std::string why_;
};

}  // namespace

// Linear search that returns the first match. It returns nullptr when the name is absent or the
// value is not an object, because only objects fill `members`.
const JsonValue* JsonValue::member(const std::string& key) const {
  for (const auto& m : members)
    if (m.first == key) return &m.second;
  return nullptr;
}

bool parseJson(const std::string& text, JsonValue& out, std::string* error) {
  // The reset clears anything a reused value held before. After a failure, `out` may hold a partly
  // built tree.
  out = JsonValue{};
  return Parser(text).parse(out, error);
}

bool jsonToU32(const JsonValue& v, uint32_t& out) {
  if (v.type == JsonValue::Type::Number) {
    // Accepts -2^31..0xFFFFFFFF. Negatives wrap in the cast, so -1 becomes 0xFFFFFFFF.
    if (v.number < -2147483648LL || v.number > 0xFFFFFFFFLL) return false;
    out = static_cast<uint32_t>(v.number);
    return true;
  }
  // A leading '-' is refused because strtoull would accept it and negate the value.
  if (v.type == JsonValue::Type::String && !v.text.empty() && v.text[0] != '-') {
    errno = 0;
    char* end = nullptr;
    // Base 0 follows C notation: "0x10" gives 16, "017" gives 15 (octal), and "17" gives 17.
    unsigned long long n = std::strtoull(v.text.c_str(), &end, 0);
    // The whole string must be used, so "12ab" is refused.
    if (errno != 0 || *end != '\0' || n > 0xFFFFFFFFull) return false;
    out = static_cast<uint32_t>(n);
    return true;
  }
  return false;
}

std::string jsonQuote(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    // Only the quote, the backslash and control characters are escaped, so UTF-8 bytes pass
    // through unchanged.
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof(buf), "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace devsim

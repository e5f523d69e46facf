/*
 * Builds the text of discovery datagrams one XML line at a time, reads an element's value back out
 * of received text, and classifies an address meant for a device octet by octet. The three
 * functions share no state: XmlLineAppend joins the line with std::string and appends it with
 * strcat, XmlTagValueGet works with strstr and strchr, and IpAddrCheck only shifts and masks bits.
 */
#include "ethdiscxml.h"

#include <cstdio>
#include <cstring>
#include <string>

int XmlLineAppend(int kind, const char* name, const char* value, int room, char* buffer) {
  // A null buffer or name, or no room, writes nothing and returns room unchanged, which is the
  // same result a line that does not fit gives.
  if (buffer == nullptr || name == nullptr || room <= 0) return room;
  std::string line;
  switch (kind) {
    case XML_LINE_DECLARATION:
      line = std::string("<?xml version=\"") + name + "\" encoding=\"" + (value ? value : "") + "\" ?>\n";
      break;
    case XML_LINE_OPEN:
      // An empty attribute text counts as null, so no stray space is written: name Root with value
      // "" gives "<Root>\n".
      line = (value != nullptr && *value != '\0') ? std::string("<") + name + " " + value + ">\n"
                                                  : std::string("<") + name + ">\n";
      break;
    case XML_LINE_ELEMENT:
      line = std::string("<") + name + ">" + (value ? value : "") + "</" + name + ">\n";
      break;
    case XML_LINE_CLOSE:
      line = std::string("</") + name + ">\n";
      break;
    default:
      return room;
  }
  // The line and the terminating NUL must fit.
  if (static_cast<int>(line.size()) >= room) return room;
  // strcat finds the end by scanning for the NUL, so buffer must already hold terminated text.
  // With room 10, "</Root>\n" (8 bytes) is appended and 2 is returned; a 10-byte line returns 10
  // and writes nothing.
  std::strcat(buffer, line.c_str());
  return room - static_cast<int>(line.size());
}

int XmlTagValueGet(const char* name, char* value, int valueSize, const char* text) {
  if (name == nullptr || text == nullptr || *name == '\0') return 1;
  const char* at = std::strstr(text, name);
  // The first match must follow a '<'. With name "IP", a text that first holds "<DevIP>" fails,
  // even if "<IP>" comes later.
  if (at == nullptr || at == text || at[-1] != '<') return 1;
  if (value == nullptr) return 0;
  if (valueSize <= 0) return 0;
  const char* start = at + std::strlen(name);
  // The character after the name (normally ">") is skipped, unless the text
  // ends right there.
  if (*start != '\0') ++start;
  const char* end = std::strchr(start, '<');
  std::size_t len = end != nullptr ? static_cast<std::size_t>(end - start) : std::strlen(start);
  // valueSize is at least 1 here, so the cut always leaves a byte for the NUL. With valueSize 4
  // and "abcdef<" after the skipped character, the value becomes "abc".
  if (len > static_cast<std::size_t>(valueSize - 1)) len = static_cast<std::size_t>(valueSize - 1);
  std::memcpy(value, start, len);
  value[len] = '\0';
  return 0;
}

int IpAddrCheck(std::uint32_t address) {
  const unsigned a = address & 0xFFu;
  const unsigned b = (address >> 8) & 0xFFu;
  const unsigned c = (address >> 16) & 0xFFu;
  const unsigned d = (address >> 24) & 0xFFu;
  if (a == 0) return 1;
  if (a == 127) return 2;
  if (d == 0) return 3;
  if (a == 255) return 4;
  if (b == 255) return 5;
  if (c == 255) return 6;
  if (d == 255) return 7;
  return 0;
}

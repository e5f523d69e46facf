#pragma once
// Text operations of the discovery datagrams: building the XML text line by
// line into a cleared 512-byte buffer, reading an element's value, and the
// check of an address the device is to be given.
//
// A datagram's text is LF-terminated lines without indentation:
//   <?xml version="1.0" encoding="utf-8" ?>
//   <Root>
//   <Child>value</Child>
//   </Root>
// followed by NUL bytes up to byte 512.
#include <cstdint>

// Line kinds of XmlLineAppend.
enum XmlLineKindE {
  XML_LINE_DECLARATION = 0,  // name = version, value = encoding
  XML_LINE_OPEN = 1,         // name = root, value = attribute text or null
  XML_LINE_ELEMENT = 2,      // name = child tag, value = its value
  XML_LINE_CLOSE = 3         // name = root
};

// Appends one line of the kind to the NUL-terminated text in buffer, which
// has room bytes left (its terminating NUL included). A line that does not
// fit is not appended and room is returned unchanged; otherwise the room
// left after it. The text with its NUL always stays within the buffer.
int XmlLineAppend(int kind, const char* name, const char* value, int room, char* buffer);

// Finds name in text: 0 found, 1 not found. Only the first occurrence of
// name counts, and only when a "<" stands right before it (an occurrence at
// the very start of the text has none). Without a value buffer it is a
// presence test. Otherwise the value is what follows one character after
// the name (normally ">") up to the next "<" or the end of the text, cut to
// valueSize - 1 characters and NUL-terminated.
int XmlTagValueGet(const char* name, char* value, int valueSize, const char* text);

// Whether an address can be given to a device; the address as 32 bits with
// the first octet in the low byte. The first rule that holds gives the
// result: first octet 0 -> 1, first octet 127 -> 2, last octet 0 -> 3,
// first 255 -> 4, second 255 -> 5, third 255 -> 6, last 255 -> 7; else 0.
int IpAddrCheck(std::uint32_t address);

#pragma once
// Small helpers of the device maintenance that the connection control uses
// as well.
#include <QString>
#include <cstdint>

// Normalises a dotted IPv4 address as typed and converts it. Blanks are
// skipped; the text must hold four decimal numbers 0..255 separated by
// "." (an empty part counts as 0). Any other character, a number above 255,
// or more or fewer than four parts give false, and text and addr are left
// as they were. On success addr holds the four numbers in their order and
// text is rewritten without blanks and leading zeros ("010.0.00.7" becomes
// "10.0.0.7", "1..2.3" becomes "1.0.2.3").
bool IpTextNormalize(QString& text, std::uint8_t addr[4]);

// Writes the printf-formatted text with one integer as one line of the debug
// output (comm/apiodebug.h) under the given prefix: the terminal sees it only
// with T4KVR_DEBUG=stderr, and nothing is written while T4KVR_DEBUG is unset.
void debugPrint(const char* prefix, const char* format, int value);

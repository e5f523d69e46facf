#pragma once
// Texts of the equipment information page, made from the device's data.
#include <QString>
#include <cstdint>

// The version of this program as the information page shows it.
extern const char* const r7ktToolVersion;

// The firmware version: the characters of status items 92 (bytes 3, 2, 1,
// 0) and 93 (bytes 3 and 2), up to the first zero byte; "V?.?.?" when both
// items are 0.
QString r7ktFirmwareText(std::uint32_t item92, std::uint32_t item93);

// The head version from item 95: "V<major>.<minor>" and ".<third>" when the
// third number is not 0 (byte 1 major, byte 0 minor, byte 2 third, each a
// signed 8-bit number); "V?.?" when the item is 0.
QString r7ktHeadVersionText(std::uint32_t item95);

// The device's serial number: the low byte of item 132 for the characters
// 0 to 9, up to the first zero byte.
QString r7ktSerialNumberRead();

#pragma once
// A device found by the Ethernet discovery, as the controller keeps it in
// its list of detected devices (filled by the discovery scan; the rows of
// the IP address selection list and of the detected-devices page follow the
// list's order).
#include <QMetaType>
#include <cstdint>

struct ETHDeviceInfoT {
  char serialCode[11] = {};         // zero-terminated when shorter
  char protocolVersion[7] = {};     // zero-terminated when shorter
  std::uint8_t ipMode = 0;          // 1 automatic, 0 static
  std::uint8_t mac[6] = {};
  std::uint8_t ipAddr[4] = {};      // first octet first
  std::uint8_t subnetMask[4] = {};
  std::uint8_t gateway[4] = {};
  std::uint8_t adapterIpAddr[4] = {};
  std::uint8_t adapterSubnetMask[4] = {};
  char adapterDescr[33] = {};       // zero-terminated when shorter
};
Q_DECLARE_METATYPE(ETHDeviceInfoT)

// IP mode values of ETHDeviceInfoT::ipMode.
enum ETHIpModeE : std::uint8_t { ethIpStatic = 0, ethIpAuto = 1 };

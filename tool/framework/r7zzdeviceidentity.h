#pragma once
// What tells one device from another, as the server detour of a console
// session reads it: the serial number, which no update changes, and, for a
// device that has none yet (one that has not been through production), its
// hardware word, product code and MAC address.
#include <QString>
#include <cstdint>

struct r7zzDeviceIdentity {
  // Every read was answered. A read that failed is not an empty serial
  // number: such a device is not known at all.
  bool read = false;
  QString serial;           // data item 132 without outer blanks; empty: the device reports none
  // The serial number's characters as the device reports them, blanks
  // included: what an earlier version named a device's folder after.
  QByteArray serialAsRead;
  std::uint32_t hardware = 0;  // status item 60
  QString product;          // data item 131
  QString mac;              // data item 133, "XX:XX:XX:XX:XX:XX"

  bool hasSerial() const { return read && !serial.isEmpty(); }
  // The same device: by its serial number when it has one. A device
  // without one is taken for the same only by hardware word, product code
  // and MAC address together, and only within one update run, where the
  // link's address tells the rest.
  bool sameDevice(const r7zzDeviceIdentity& other) const {
    if (!read || !other.read) return false;
    if (serial != other.serial) return false;
    if (!serial.isEmpty()) return true;
    return hardware == other.hardware && product == other.product && mac == other.mac;
  }
  // One line for the update log and the note kept beside a calibration copy.
  QString describe() const {
    if (!read) return QStringLiteral("not read");
    return QStringLiteral("SN=%1;HW=%2;PC=%3;MAC=%4").arg(serial).arg(hardware).arg(product, mac);
  }
};

#pragma once
// The product's road to the device: the calls of the server client
// interface that the product controller and its pages make, and the
// millisecond tick and sleep of the operating-system layer, behind one
// replaceable object.
//
// Production code uses the object r7ktDevice() returns; by default it is
// the plain server client interface (r7zzserveri.h) and the OS layer's tick
// and sleep. Tests install an object of their own (r7ktDeviceSet) that
// answers from a table and runs the waits on a clock they control, so that
// the controller's gates and its 2 s and 5 s polls are tested without a
// server and without waiting.
#include <cstdint>

#include "r7zzserveri.h"

class r7ktDeviceI {
 public:
  virtual ~r7ktDeviceI() = default;

  // r7zzServerI_Command, r7zzServerI_Request, r7zzServerI_DataGet,
  // r7zzServerI_StatGet, r7zzServerI_StatusRecGet, r7zzServerI_DevStateGet.
  virtual std::uint32_t command(std::int32_t code, std::uint32_t a1, std::uint32_t a2, std::uint32_t a3,
                                std::uint32_t a4);
  virtual std::uint32_t request(std::int32_t code);
  virtual std::uint32_t dataGet(std::int32_t item, std::uint32_t index, std::uint32_t a2, std::int32_t a3,
                                std::uint32_t a4, std::uint32_t* value);
  virtual std::uint32_t statGet(std::int32_t item, std::uint32_t* value);
  virtual bool statusRecGet(std::uint8_t record, R7ZZServerI_StatusRecS* rec);
  virtual std::uint32_t devStateGet(std::uint8_t record);
  // r7zzServerI_DataRefresh: clear the local data cache, or copy the
  // server's image into it.
  virtual std::uint32_t dataRefresh(bool clear);

  // The millisecond tick (wraps) and a sleep of the calling thread.
  virtual std::uint32_t msTick();
  virtual void sleepMs(std::uint32_t ms);
};

// The object in use.
r7ktDeviceI& r7ktDevice();
// Installs device (not owned); null goes back to the server client interface.
void r7ktDeviceSet(r7ktDeviceI* device);

// The 32-bit index word of the data reads and commands: byte 0 channel or
// plane, byte 1 sub-index, byte 2 set, byte 3 group.
constexpr std::uint32_t r7ktIndex(std::uint32_t b0, std::uint32_t b1 = 0, std::uint32_t b2 = 0, std::uint32_t b3 = 0) {
  return (b0 & 0xFFu) | ((b1 & 0xFFu) << 8) | ((b2 & 0xFFu) << 16) | ((b3 & 0xFFu) << 24);
}

// A device data item by index word (third argument a3); 0 when the read fails.
std::uint32_t r7ktData(std::int32_t item, std::uint32_t index, std::int32_t a3 = 0);
// A status item; 0 when the read fails.
std::uint32_t r7ktStat(std::int32_t item);
// Byte 0 of status record 0: the set in use (low nibble) and the device
// state (high nibble); 0 when the record cannot be read.
std::uint8_t r7ktStatusByte0();
// Milliseconds since start, a tick taken with r7ktDevice().msTick(); right
// across one wrap of the tick.
std::uint32_t r7ktElapsedMs(std::uint32_t start);

// Device states and data markers the controller tests.
constexpr std::uint32_t r7ktDevStateManual = 12;       // manual mode: cycles and edits allowed
constexpr std::uint32_t r7ktNoValue = 0x80000000u;     // a value that does not exist
constexpr std::uint32_t r7ktHwTypeReduced = 17;        // the hardware type with the reduced menus

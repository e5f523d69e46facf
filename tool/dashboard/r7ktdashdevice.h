#pragma once
// The dashboards' road to the device: the calls of the server client
// interface that the dashboard pages make, and the millisecond tick and the
// sleep of the operating-system layer, behind one replaceable object.
//
// The pages use the object r7ktDashDevice() returns; by default it is the
// plain server client interface (r7zzserveri.h) with the OS layer's tick and
// sleep. Tests and the picture gallery install an object of their own
// (r7ktDashDeviceSet) that answers from tables and runs the pages' waits on
// a clock they control, so that the 2 s polls, the 100 ms and 250 ms pauses
// of the pages cost no time.
#include <cstdint>

#include "r7zzserveri.h"

class r7ktDashDeviceI {
 public:
  virtual ~r7ktDashDeviceI() = default;

  // r7zzServerI_Command, r7zzServerI_Request, r7zzServerI_DataGet,
  // r7zzServerI_StatGet, r7zzServerI_StatusRecGet, r7zzServerI_DevStateGet,
  // r7zzServerI_MeasValueGet.
  virtual std::uint32_t command(std::int32_t code, std::uint32_t a1, std::uint32_t a2, std::uint32_t a3,
                                std::uint32_t a4);
  virtual std::uint32_t request(std::int32_t code);
  virtual std::uint32_t dataGet(std::int32_t item, std::uint32_t index, std::uint32_t a2, std::int32_t a3,
                                std::uint32_t a4, std::uint32_t* value);
  virtual std::uint32_t statGet(std::int32_t item, std::uint32_t* value);
  virtual bool statusRecGet(std::uint8_t record, R7ZZServerI_StatusRecS* rec);
  virtual std::uint32_t devStateGet(std::uint8_t record);
  virtual bool measValueGet(std::uint8_t plane, std::uint8_t item, R7ZZSrvCliMeasS* rec);
  // r7zzServerI_ScopeFifoRead: drains the sample rings of two items of a
  // plane in step (the AE scope).
  virtual bool scopeFifoRead(std::uint8_t plane, std::uint8_t itemA, std::uint8_t itemB, R7ZZServerI_ScopeRecS* outA,
                             R7ZZServerI_ScopeRecS* outB);
  // r7zzServerI_SpectrumGet: the spectrum block, 256 unsigned 16-bit lines
  // (512 bytes) into buf.
  virtual bool spectrumGet(std::uint8_t* buf);

  // The millisecond tick (wraps) and a sleep of the calling thread (0
  // yields the processor).
  virtual std::uint32_t msTick();
  virtual void sleepMs(std::uint32_t ms);
};

// The object in use.
r7ktDashDeviceI& r7ktDashDevice();
// Installs device (not owned); null goes back to the server client interface.
void r7ktDashDeviceSet(r7ktDashDeviceI* device);

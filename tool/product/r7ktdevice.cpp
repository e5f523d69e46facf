/*
 * Routes every device call through a replaceable interface: the built-in instance forwards each
 * call to the server functions. r7ktDeviceSet installs another implementation, or restores the
 * built-in one with null. The free helpers read one value through whichever interface is current
 * and turn a failed read into 0.
 */
#include "r7ktdevice.h"

#include "apithread.h"
#include "apitstamp.h"

namespace {
r7ktDeviceI g_serverInterface;
// Null means the built-in server interface is in use.
r7ktDeviceI* g_device = nullptr;
}  // namespace

std::uint32_t r7ktDeviceI::command(std::int32_t code, std::uint32_t a1, std::uint32_t a2, std::uint32_t a3,
                                   std::uint32_t a4) {
  return r7zzServerI_Command(code, a1, a2, a3, a4);
}

std::uint32_t r7ktDeviceI::request(std::int32_t code) { return r7zzServerI_Request(code); }

std::uint32_t r7ktDeviceI::dataGet(std::int32_t item, std::uint32_t index, std::uint32_t a2, std::int32_t a3,
                                   std::uint32_t a4, std::uint32_t* value) {
  return r7zzServerI_DataGet(item, index, a2, a3, a4, value);
}

std::uint32_t r7ktDeviceI::statGet(std::int32_t item, std::uint32_t* value) { return r7zzServerI_StatGet(item, value); }

bool r7ktDeviceI::statusRecGet(std::uint8_t record, R7ZZServerI_StatusRecS* rec) {
  return r7zzServerI_StatusRecGet(record, rec);
}

std::uint32_t r7ktDeviceI::devStateGet(std::uint8_t record) { return r7zzServerI_DevStateGet(record); }

std::uint32_t r7ktDeviceI::dataRefresh(bool clear) { return r7zzServerI_DataRefresh(clear); }

std::uint32_t r7ktDeviceI::msTick() { return _APITStamp_TimeTr_msGet(); }

void r7ktDeviceI::sleepMs(std::uint32_t ms) { _APIThread_Thread_Sleep(ms); }

r7ktDeviceI& r7ktDevice() { return g_device != nullptr ? *g_device : g_serverInterface; }

void r7ktDeviceSet(r7ktDeviceI* device) { g_device = device; }

std::uint32_t r7ktData(std::int32_t item, std::uint32_t index, std::int32_t a3) {
  std::uint32_t v = 0;
  // A failed read returns 0, which callers cannot tell from a real 0.
  if (r7ktDevice().dataGet(item, index, 0, a3, 0, &v) != R7ZZSRVI_OK) return 0;
  return v;
}

std::uint32_t r7ktStat(std::int32_t item) {
  std::uint32_t v = 0;
  if (r7ktDevice().statGet(item, &v) != R7ZZSRVI_OK) return 0;
  return v;
}

std::uint8_t r7ktStatusByte0() {
  R7ZZServerI_StatusRecS rec{};
  if (!r7ktDevice().statusRecGet(0, &rec)) return 0;
  // Only the low byte of word 0 of status record 0 is returned.
  return static_cast<std::uint8_t>(rec.uWord[0] & 0xFFu);
}

// Unsigned subtraction stays correct across a tick wrap: start 0xFFFFFFF0 and tick 0x10 give 0x20,
// which is 32 ms.
std::uint32_t r7ktElapsedMs(std::uint32_t start) { return r7ktDevice().msTick() - start; }

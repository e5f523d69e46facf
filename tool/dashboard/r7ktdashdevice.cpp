/*
 * Forwards each dashboard device call to the matching r7zzServerI_ function, or to the OS layer's
 * tick and sleep, through a virtual interface. r7ktDashDevice hands out an installed replacement
 * when there is one and the built-in g_serverInterface otherwise.
 */
#include "r7ktdashdevice.h"

#include "apithread.h"
#include "apitstamp.h"

namespace {
// A namespace-scope instance lives for the whole program, so the reference r7ktDashDevice returns
// for it stays valid.
r7ktDashDeviceI g_serverInterface;
r7ktDashDeviceI* g_device = nullptr;
}  // namespace

std::uint32_t r7ktDashDeviceI::command(std::int32_t code, std::uint32_t a1, std::uint32_t a2, std::uint32_t a3,
                                       std::uint32_t a4) {
  return r7zzServerI_Command(code, a1, a2, a3, a4);
}

std::uint32_t r7ktDashDeviceI::request(std::int32_t code) { return r7zzServerI_Request(code); }

std::uint32_t r7ktDashDeviceI::dataGet(std::int32_t item, std::uint32_t index, std::uint32_t a2, std::int32_t a3,
                                       std::uint32_t a4, std::uint32_t* value) {
  return r7zzServerI_DataGet(item, index, a2, a3, a4, value);
}

std::uint32_t r7ktDashDeviceI::statGet(std::int32_t item, std::uint32_t* value) {
  return r7zzServerI_StatGet(item, value);
}

bool r7ktDashDeviceI::statusRecGet(std::uint8_t record, R7ZZServerI_StatusRecS* rec) {
  return r7zzServerI_StatusRecGet(record, rec);
}

std::uint32_t r7ktDashDeviceI::devStateGet(std::uint8_t record) { return r7zzServerI_DevStateGet(record); }

bool r7ktDashDeviceI::measValueGet(std::uint8_t plane, std::uint8_t item, R7ZZSrvCliMeasS* rec) {
  return r7zzServerI_MeasValueGet(plane, item, rec);
}

bool r7ktDashDeviceI::scopeFifoRead(std::uint8_t plane, std::uint8_t itemA, std::uint8_t itemB,
                                    R7ZZServerI_ScopeRecS* outA, R7ZZServerI_ScopeRecS* outB) {
  return r7zzServerI_ScopeFifoRead(plane, itemA, itemB, outA, outB);
}

// The spectrum is always read with 0 as the first argument.
bool r7ktDashDeviceI::spectrumGet(std::uint8_t* buf) { return r7zzServerI_SpectrumGet(0, buf); }

std::uint32_t r7ktDashDeviceI::msTick() { return _APITStamp_TimeTr_msGet(); }

void r7ktDashDeviceI::sleepMs(std::uint32_t ms) { _APIThread_Thread_Sleep(ms); }

// Each call reads g_device again, so a reference kept across r7ktDashDeviceSet still points at the
// object installed before.
r7ktDashDeviceI& r7ktDashDevice() { return g_device != nullptr ? *g_device : g_serverInterface; }

void r7ktDashDeviceSet(r7ktDashDeviceI* device) { g_device = device; }

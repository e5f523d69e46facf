#pragma once
// Helpers shared by the accessor families (not for callers outside the
// command set).
#include <cstdint>

#include "txkvrpcom.h"

namespace txkvrpcom_impl {

inline txkvrpcom_DataS& dev() { return txkvrpcom_State().bfPyPCom_Data; }
inline txkvrpcom_DataS& cli() { return txkvrpcom_State().bfPyPComBData; }

// The programming set's record in one copy; nullptr if the programming set
// were ever out of range (every writer of it checks, so this is a last guard).
inline std::uint32_t* progRecord(txkvrpcom_DataS& d) {
  const unsigned s = txkvrpcom_State().bfPyPComProgSet;
  return s < TXKVRPCOM_SETS ? d.Set[s] : nullptr;
}

// Exchange: writes v into the field, returns the old value.
template <typename T>
std::uint32_t xch(T& field, std::uint32_t v) {
  const std::uint32_t old = field;
  field = static_cast<T>(v);
  return old;
}

// Set: queues {uCmnd, uValue}; only then writes v into the device field.
template <typename T>
int setQueued(T& devField, std::uint32_t v, std::uint32_t uCmnd, std::uint32_t uValue) {
  if (!txkvrpcom_RingPut(uCmnd, uValue)) return 0;
  devField = static_cast<T>(v);
  return 1;
}
// Set whose pair carries the field's own value.
template <typename T>
int set(T& devField, std::uint32_t v, std::uint32_t uCmnd) {
  return setQueued(devField, v, uCmnd, static_cast<std::uint32_t>(static_cast<T>(v)));
}

// Device command: command-done cleared first, so the client's wait ends with
// the device's acknowledgement (and not with a flag left from before), then
// the pair is queued. 1 when queued, 0 when the ring is full.
inline int command(std::uint32_t uCmnd, std::uint32_t uValue) {
  txkvrpcom__Cmnd_DonePut(0);
  return txkvrpcom_RingPut(uCmnd, uValue) ? 1 : 0;
}

}  // namespace txkvrpcom_impl

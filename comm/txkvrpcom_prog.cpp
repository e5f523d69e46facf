// Fields of the programming set and the checks on them.
#include "txkvrpcom_impl.h"

using namespace txkvrpcom_impl;

namespace {

// Marks a kind or item that has no word in the set record. Every accessor turns it into a 0
// result: Get and Xch return 0, and Set returns 0 without queuing anything.
constexpr int kNone = -1;

// Reads word w of the programming set's record in the client copy. A channel other than 0, a
// missing word, or a programming set out of range gives 0.
std::uint32_t progGet(unsigned ch, int w) {
  if (!txkvrpcom_ChanOk(ch) || w == kNone) return 0;
  const std::uint32_t* p = progRecord(cli());
  return p ? p[w] : 0u;
}

// Swaps the value into the client copy and returns the old value. The edit reaches the device only
// when a later set store finds it differs from the device copy.
std::uint32_t progXch(unsigned ch, int w, std::uint32_t v) {
  if (!txkvrpcom_ChanOk(ch) || w == kNone) return 0;
  std::uint32_t* p = progRecord(cli());
  return p ? xch(p[w], v) : 0u;
}

// Writes the device copy, not the client copy, and only after the pair is in the ring. The pair's
// value is the field's own value. Returns 1 when queued, and 0 when the word is missing or the
// ring is full.
int progPut(unsigned ch, int w, std::uint32_t v, std::uint32_t uCmnd) {
  if (!txkvrpcom_ChanOk(ch) || w == kNone) return 0;
  std::uint32_t* p = progRecord(dev());
  return p ? set(p[w], v, uCmnd) : 0;
}

// Kind k maps to word 24 + 2k for Up and 25 + 2k for Down. For example, k = 3 gives 30 and 31, and
// k = 10 gives 44 and 45, the last words of the 46-word record.
int filterWord(unsigned k, bool up) {
  if (!txkvrpcom_KindOk(k)) return kNone;
  return static_cast<int>(up ? txkvrpcom_SetWordTFilterUp(k) : txkvrpcom_SetWordTFilterDw(k));
}

// Maps (item, kind) onto words 2..9. Kind 0 items 0-1 give 2-3, kind 1 item 0 gives 4, kinds 3 and
// 4 share items 0-2 at 5-7, kind 9 gives 8 and kind 10 gives 9. For example, item 2 of kind 4
// gives 2 + 3 + 2 = 7.
int controlXWord(unsigned item, unsigned kind) {
  switch (kind) {
    case 0: return item <= 1 ? eSetW_Control_X + static_cast<int>(item) : kNone;
    case 1: return item == 0 ? eSetW_Control_X + 2 : kNone;
    case 3:
    case 4: return item <= 2 ? eSetW_Control_X + 3 + static_cast<int>(item) : kNone;
    case 9: return item == 0 ? eSetW_Control_X + 6 : kNone;
    case 10: return item == 0 ? eSetW_Control_X + 7 : kNone;
    default: return kNone;
  }
}

// LogOType / LogOTTrg: kinds 9 and 10 have their own word, the other kinds
// share the first.
int logOWord(unsigned kind, unsigned base) {
  // For example, LogOTTrg of kind 10 gives 13 + 2 = 15, while kinds 0..8 all give 13.
  if (!txkvrpcom_KindOk(kind)) return kNone;
  if (kind == TXKVRPCOM_KIND_GAP) return static_cast<int>(base + 1);
  if (kind == TXKVRPCOM_KIND_CRASH) return static_cast<int>(base + 2);
  return static_cast<int>(base);
}

// Only kind 9 has a zero time (word 19).
int zeroTimeWord(unsigned kind) { return kind == TXKVRPCOM_KIND_GAP ? static_cast<int>(eSetW_Ae_ZeroTime) : kNone; }

// Kind 9 maps to word 20 and kind 10 to word 21.
int measGainWord(unsigned kind) {
  if (kind == TXKVRPCOM_KIND_GAP) return eSetW_Ae_MeasGain;
  if (kind == TXKVRPCOM_KIND_CRASH) return eSetW_Ae_MeasGain + 1;
  return kNone;
}

}  // namespace

// Defines Get, Xch and Set for a word at a fixed position with a fixed command word. Only the
// channel is checked.
#define TXKVRPCOM_SET_WORD(stem, word, cmnd)                                                              \
  std::uint32_t txkvrpcom##stem##Get(unsigned ch) { return progGet(ch, word); }                           \
  std::uint32_t txkvrpcom##stem##Xch(unsigned ch, std::uint32_t v) { return progXch(ch, word, v); }      \
  int txkvrpcom##stem##Set(unsigned ch, std::uint32_t v) { return progPut(ch, word, v, cmnd); }

TXKVRPCOM_SET_WORD(_RpmDefault, eSetW_RpmDefault, 0x00400001u)
TXKVRPCOM_SET_WORD(_RemActAe__, eSetW_RemActAe, 0x00400005u)
TXKVRPCOM_SET_WORD(_AutBalIdx_, eSetW_AutBalIdx, 0x00400007u)
TXKVRPCOM_SET_WORD(_UnbalMode_, eSetW_UnbalMode, 0x0040000Au)
TXKVRPCOM_SET_WORD(AGonWheDir_, eSetW_AGonWheDir, 0x0040000Cu)
#undef TXKVRPCOM_SET_WORD

std::uint32_t txkvrpcom_TFilterUp_Get(unsigned ch, unsigned k) { return progGet(ch, filterWord(k, true)); }
std::uint32_t txkvrpcom_TFilterUp_Xch(unsigned ch, unsigned k, std::uint32_t v) {
  return progXch(ch, filterWord(k, true), v);
}
int txkvrpcom_TFilterUp_Set(unsigned ch, unsigned k, std::uint32_t v) {
  // The command word is group 0x08, kind in bits 16-19 and parameter 1. For example, k = 3 gives
  // 0x00830001. A kind above 10 has no word, so nothing is queued.
  return progPut(ch, filterWord(k, true), v, 0x00800001u + (k << 16));
}
std::uint32_t txkvrpcom_TFilterDw_Get(unsigned ch, unsigned k) { return progGet(ch, filterWord(k, false)); }
std::uint32_t txkvrpcom_TFilterDw_Xch(unsigned ch, unsigned k, std::uint32_t v) {
  return progXch(ch, filterWord(k, false), v);
}
int txkvrpcom_TFilterDw_Set(unsigned ch, unsigned k, std::uint32_t v) {
  return progPut(ch, filterWord(k, false), v, 0x00800002u + (k << 16));
}

std::uint32_t txkvrpcom_Control_X_Get(unsigned item, unsigned ch, unsigned kind) {
  return progGet(ch, controlXWord(item, kind));
}
std::uint32_t txkvrpcom_Control_X_Xch(unsigned item, unsigned ch, unsigned kind, std::uint32_t v) {
  return progXch(ch, controlXWord(item, kind), v);
}
int txkvrpcom_Control_X_Set(unsigned item, unsigned ch, unsigned kind, std::uint32_t v) {
  // Adds the kind in bits 16-19 and the item to parameter 3. For example, item 1 of kind 0 gives
  // 0x00800004, the same word the set store uses for word 3.
  return progPut(ch, controlXWord(item, kind), v, 0x00800003u + (kind << 16) + item);
}

std::uint32_t txkvrpcom_LogOTypeX_Get(unsigned ch, unsigned kind) { return progGet(ch, logOWord(kind, eSetW_LogOType)); }
std::uint32_t txkvrpcom_LogOTypeX_Xch(unsigned ch, unsigned kind, std::uint32_t v) {
  return progXch(ch, logOWord(kind, eSetW_LogOType), v);
}
int txkvrpcom_LogOTypeX_Set(unsigned ch, unsigned kind, std::uint32_t v) {
  return progPut(ch, logOWord(kind, eSetW_LogOType), v, 0x00800006u + (kind << 16));
}
std::uint32_t txkvrpcom_LogOTTrg__Get(unsigned ch, unsigned kind) { return progGet(ch, logOWord(kind, eSetW_LogOTTrg)); }
std::uint32_t txkvrpcom_LogOTTrg__Xch(unsigned ch, unsigned kind, std::uint32_t v) {
  return progXch(ch, logOWord(kind, eSetW_LogOTTrg), v);
}
int txkvrpcom_LogOTTrg__Set(unsigned ch, unsigned kind, std::uint32_t v) {
  return progPut(ch, logOWord(kind, eSetW_LogOTTrg), v, 0x00800007u + (kind << 16));
}

std::uint32_t txkvrpcomAe_ZeroTimeGet(unsigned ch, unsigned kind) { return progGet(ch, zeroTimeWord(kind)); }
std::uint32_t txkvrpcomAe_ZeroTimeXch(unsigned ch, unsigned kind, std::uint32_t v) {
  return progXch(ch, zeroTimeWord(kind), v);
}
int txkvrpcomAe_ZeroTimeSet(unsigned ch, unsigned kind, std::uint32_t v) {
  return progPut(ch, zeroTimeWord(kind), v, 0x00800008u + (kind << 16));
}
std::uint32_t txkvrpcomAe_MeasGainGet(unsigned ch, unsigned kind) { return progGet(ch, measGainWord(kind)); }
std::uint32_t txkvrpcomAe_MeasGainXch(unsigned ch, unsigned kind, std::uint32_t v) {
  return progXch(ch, measGainWord(kind), v);
}
int txkvrpcomAe_MeasGainSet(unsigned ch, unsigned kind, std::uint32_t v) {
  return progPut(ch, measGainWord(kind), v, 0x00800009u + (kind << 16));
}

// Read only: neither store compares or sends this word.
std::uint32_t txkvrpcomAeGZeroStatGet(unsigned ch) { return progGet(ch, eSetW_AeGZeroStat); }

// Returns 1 when the RPM default is set (not TXKVRPCOM_NO_VALUE). Otherwise the first two control
// words must be in order under an unsigned compare. For example, an unset default with words 100
// and 50 gives 0.
int txkvrpcom_RpmData_Check(unsigned ch) {
  if (!txkvrpcom_ChanOk(ch)) return 0;
  const std::uint32_t* p = progRecord(cli());
  if (!p) return 0;
  if (p[eSetW_RpmDefault] != TXKVRPCOM_NO_VALUE) return 1;
  return p[eSetW_Control_X] <= p[eSetW_Control_X + 1] ? 1 : 0;
}

// Words 5, 6 and 7 (the control items of kinds 3 and 4) must not decrease, compared unsigned.
int txkvrpcom_VibData_Check(unsigned ch) {
  if (!txkvrpcom_ChanOk(ch)) return 0;
  const std::uint32_t* p = progRecord(cli());
  if (!p) return 0;
  return p[5] <= p[6] && p[6] <= p[7] ? 1 : 0;
}

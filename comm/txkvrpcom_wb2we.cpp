// Balancing steps: step results of the device copy, step commands, per-set
// balancing data and the reference reads.
#include "txkvrpcom_impl.h"

using namespace txkvrpcom_impl;

namespace {

constexpr unsigned kKindRef = 23;   // per-set data kind 23 / reference angles plane 0
constexpr unsigned kKindOut = 24;   // per-set data kind 24 / reference angles plane 1

std::uint32_t stepWord(const std::uint32_t (&a)[TXKVRPCOM_STEPS], unsigned i) {
  return txkvrpcom_StepOk(i) ? a[i] : 0u;
}

bool angleOk(unsigned i, unsigned plane, unsigned ch) {
  return txkvrpcom_StepOk(i) && plane < TXKVRPCOM_PLANES && txkvrpcom_ChanOk(ch);
}

// Step command word for position p 0..5 (a byte of a client record).
bool stepOk(unsigned p, unsigned step) { return p < TXKVRPCOM_STEPS && step <= 0xFFFFu; }
// Puts the position in the channel field and the step in the low 16 bits. For example, p = 2 with
// step 0x15 gives 0x00920015.
std::uint32_t stepCmnd(unsigned p, unsigned step) { return 0x00900000u + (p << 16) + step; }

}  // namespace

std::uint32_t txkvrpcom_WB2WeRefRPM_TrGet(unsigned i) { return stepWord(dev().WB2WeRefRPM_Tr, i); }
std::uint32_t txkvrpcom_WB2WeRefBalMTrGet(unsigned i) { return stepWord(dev().WB2WeRefBalMTr, i); }
std::uint32_t txkvrpcom_WB2WeRefBalPTrGet(unsigned i) { return stepWord(dev().WB2WeRefBalPTr, i); }

std::uint32_t txkvrpcom_WB2WeRefAnglTrGet(unsigned i, unsigned plane, unsigned ch) {
  return angleOk(i, plane, ch) ? dev().WB2WeRefAnglTr[plane][i] : 0u;
}

std::uint32_t txkvrpcom_WB2WeOutAnglTrGet(unsigned i, unsigned plane, unsigned ch) {
  return angleOk(i, plane, ch) ? dev().WB2WeOutAnglTr[plane][i] : 0u;
}

std::uint32_t txkvrpcom_WB2WeRefGoniomGet() { return dev().WB2WeRefGoniom; }
std::uint32_t txkvrpcom_WB2WeRefBalM__Get() { return dev().WB2WeRefBalM; }

int txkvrpcom_WB2WeIsDone_TrGet(unsigned i) {
  if (!txkvrpcom_StepOk(i)) return 0;
  // A step counts as done once its RPM result differs from TXKVRPCOM_NO_VALUE.
  return dev().WB2WeRefRPM_Tr[i] != TXKVRPCOM_NO_VALUE ? 1 : 0;
}

int txkvrpcom_WB2WeCyclReadDone() {
  // Only the last word the cycle reads, the final step of the last plane, is checked against
  // TXKVRPCOM_UNREAD.
  return dev().WB2WeOutAnglTr[TXKVRPCOM_PLANES - 1][TXKVRPCOM_STEPS - 1] != TXKVRPCOM_UNREAD ? 1 : 0;
}

int txkvrpcom_WB2WeCycl_Cmd(unsigned ch, unsigned step, unsigned p, std::uint32_t value) {
  if (!txkvrpcom_ChanOk(ch) || !stepOk(p, step)) return 0;
  if (!command(stepCmnd(p, step), value)) return 0;
  // Every step result is read again after the step.
  txkvrpcom_StepWordsUnread(dev());
  return 1;
}

int txkvrpcom_WB2We_Data__TrSet(unsigned ch, unsigned p, unsigned step, std::uint32_t value) {
  if (!txkvrpcom_ChanOk(ch) || !stepOk(p, step)) return 0;
  // Sends the same command as txkvrpcom_WB2WeCycl_Cmd but leaves the step results as they are.
  return command(stepCmnd(p, step), value);
}

std::uint32_t txkvrpcom_WB2We_Data__TrXch(unsigned ch, unsigned i, std::int32_t n, unsigned kind,
                                          std::uint32_t value) {
  if (!txkvrpcom_ChanOk(ch) || i >= TXKVRPCOM_BAL_CHANNELS) return 0;
  if (kind != kKindRef && kind != kKindOut) return 0;
  const unsigned kind24 = kind == kKindOut ? 1u : 0u;
  txkvrpcom_DataS& c = cli();
  // Negative n selects the reference angles; n = 0 selects nothing and returns 0.
  if (n < 0) return xch(c.WB2WeRefAnglTr[kind24][i], value);
  if (n == 0) return 0;
  // n counts sets from 1, so n = 1 is set 0, matching the set + 1 the upload sends.
  const unsigned set = static_cast<unsigned>(n) - 1u;
  if (!txkvrpcom_SetIndexOk(set)) return 0;
  return xch(txkvrpcom_SetDataRef(c, set, kind24, i), value);
}

int txkvrpcom_WB2We_____TrStore(unsigned ch, unsigned n, std::uint32_t value) {
  if (!txkvrpcom_ChanOk(ch)) return 0;
  // n = 1..5 goes to channels 1..5, so n = 3 gives 0x00930015. Any other n, 0 included, uses
  // channel 0.
  const std::uint32_t uCmnd = n >= 1 && n <= 5 ? 0x00910015u + ((n - 1u) << 16) : 0x00900015u;
  return command(uCmnd, value);
}

int txkvrpcom_WB2We___Goniom_Rd(unsigned ch) {
  if (!txkvrpcom_ChanOk(ch)) return 0;
  if (!command(0x00900013u, 0u)) return 0;
  // The field is marked unread only after the command was accepted.
  dev().WB2WeRefGoniom = TXKVRPCOM_UNREAD;
  return 1;
}

int txkvrpcom_WB2We___BalaM__Rd(unsigned ch) {
  if (!txkvrpcom_ChanOk(ch)) return 0;
  if (!command(0x00900014u, 0u)) return 0;
  dev().WB2WeRefBalM = TXKVRPCOM_UNREAD;
  return 1;
}

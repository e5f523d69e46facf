// Answer handlers: acceptance, ring numbering, download check flag.
#include "txkvrpcom_rximpl.h"

namespace {
// Ring pairs taken into a telegram so far, and the number of the pair now
// pending (0: the pending pair is not from the ring).
std::uint32_t g_uRingOut = 0;
std::uint32_t g_uTxRingSeq = 0;
}  // namespace

namespace txkvrpcom_rx {

bool g_bDwCheck = false;
bool g_bDwRefused = false;

bool accept(const Pair& a) {
  txkvrpcom_StateS& s = st();
  // Error words (bits 28-31) and channels the device does not have.
  if ((a.uCmnd & 0xF0000000u) != 0 || chan(a.uCmnd) > 10u) {
    txSet(kNull);
    return false;
  }
  if (a.uCmnd != s.bfPyPComTx_Cmnd.uCmnd) return false;
  // A repeat of the last accepted word is a late or doubled answer. The null
  // word is exempt: its answer carries nothing to confuse, and refusing it
  // after a null acceptance would stall the chain on the null pair for ever.
  if (a.uCmnd != 0 && a.uCmnd == s.bfPyPComRx_Cmnd.uCmnd) return false;
  s.bfPyPComRx_Cmnd = a;
  return true;
}

void txSet(const Pair& next) {
  st().bfPyPComTx_Cmnd = next;
  g_uTxRingSeq = 0;
}

// Takes the ring's next pair into the telegram and numbers it.
void txFromRing(const Pair& next) {
  st().bfPyPComTx_Cmnd = next;
  txkvrpcom_RingAdvance();
  g_uTxRingSeq = ++g_uRingOut;
  if (g_uTxRingSeq == 0) g_uTxRingSeq = ++g_uRingOut;  // 0 means "not from the ring"
}

}  // namespace txkvrpcom_rx

std::uint32_t txkvrpcom_RingOutNext() {
  std::uint32_t n = g_uRingOut + 1u;
  return n == 0 ? 1u : n;
}

std::uint32_t txkvrpcom_TxRingSeq() { return g_uTxRingSeq; }

bool txkvrpcom_DwLdRefused() { return txkvrpcom_rx::g_bDwRefused; }

bool txkvrpcom_DataTxChoose() {
  using namespace txkvrpcom_rx;
  if (g_uTxRingSeq != 0) return false;  // a ring pair is repeated until acknowledged
  const bfPyPComCmndChanS* q = txkvrpcom_RingPeek();
  if (q == nullptr || q->uCmnd == st().bfPyPComRx_Cmnd.uCmnd) return false;
  txFromRing(*q);
  return true;
}

void txkvrpcom_RxReset() {
  txkvrpcom_rx::g_bDwCheck = false;
  txkvrpcom_rx::g_bDwRefused = false;
  g_uTxRingSeq = 0;
}

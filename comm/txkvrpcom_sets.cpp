// Parameter sets: current and programming set, set flags, set count, and the
// device's set management commands.
#include "txkvrpcom_impl.h"

using namespace txkvrpcom_impl;

std::uint32_t txkvrpcomCurSetIndexGet() { return txkvrpcom_State().bfPyPComCurrSet; }

int txkvrpcomCurSetIndexSet(unsigned s) {
  txkvrpcom_StateS& st = txkvrpcom_State();
  if (!txkvrpcom_SetIndexOk(s)) return 0;
  if (s == st.bfPyPComCurrSet) {
    // Already current: nothing for the device to acknowledge, so the
    // client's wait ends now.
    txkvrpcom__Cmnd_DonePut(1);
    return 0;
  }
  if (!command(0x00200005u, s)) return 0;
  st.bfPyPComCurrSet = static_cast<std::uint8_t>(s);
  return 1;
}

std::uint32_t txkvrpcomPrgSetIndexGet() { return txkvrpcom_State().bfPyPComProgSet; }

int txkvrpcomPrgSetIndexSet(unsigned s) {
  txkvrpcom_StateS& st = txkvrpcom_State();
  if (!txkvrpcom_SetIndexOk(s)) return 0;
  if (s == st.bfPyPComProgSet) {
    txkvrpcom__Cmnd_DonePut(1);
    return 0;
  }
  // The server's programming set follows the device's only when the device
  // is told: set fields edited afterwards must reach the same set there.
  if (!command(0x00200006u, s)) return 0;
  st.bfPyPComProgSet = static_cast<std::uint8_t>(s);
  txkvrpcom___DataAvailPut(0);
  return 1;
}

std::uint32_t txkvrpcomPrgSetIndexXch(unsigned s) {
  txkvrpcom_StateS& st = txkvrpcom_State();
  if (!txkvrpcom_SetIndexOk(s)) return 0;
  return xch(st.bfPyPComProgSet, s);
}

std::uint32_t txkvrpcomPrgSetFlagsGet(unsigned set) {
  return set < TXKVRPCOM_SETS ? dev().PrgSetFlags[set] : 0u;
}

std::uint32_t txkvrpcomPrgSetFlagsXch(unsigned set, std::uint32_t v) {
  if (!txkvrpcom_SetIndexOk(set)) return 0;
  xch(dev().PrgSetFlags[set], v);
  return xch(cli().PrgSetFlags[set], v);
}

std::uint32_t txkvrpcom___SetMaxN_Get() { return cli().SetMaxN; }

std::uint32_t txkvrpcom___SetMaxN_Xch(std::uint32_t v) {
  xch(dev().SetMaxN, v);
  return xch(cli().SetMaxN, v);
}

int txkvrpcom___Set_Automat(std::uint32_t a) { return command(0x00200000u, a == 0 ? 1u : 0u); }

namespace {
// A set command and the save that makes it last go in together or not at
// all: a command without its save would be acknowledged as done and then be
// lost at the device's next start.
int commandWithSave(std::uint32_t uCmnd, std::uint32_t uValue) {
  txkvrpcom__Cmnd_DonePut(0);
  if (txkvrpcom_RingFree() < 2) return 0;
  txkvrpcom_RingPut(uCmnd, uValue);
  txkvrpcom_RingPut(0x00200003u, 0u);
  return 1;
}
}  // namespace

int txkvrpcom___Set_____New(std::uint32_t a, std::uint32_t b) { return commandWithSave(0x00200001u, (b << 16) | a); }

int txkvrpcom___Set__Delete(std::uint32_t set) { return commandWithSave(0x00200002u, set); }

int txkvrpcom___Set____Save(std::uint32_t set) { return command(0x00200003u, set); }

int txkvrpcom___Set_Default(std::uint32_t set) { return command(0x00200004u, set); }

// The server's timer tick and the engine's reset.
#include "r7zzserverg_tick.h"

#include <cstring>

#include "r7ktprot.h"
#include "r7zzprotlink.h"
#include "r7zzservecmd.h"
#include "txkvrpcom.h"
#include "txkvrpcom_rx.h"

int r7zzServerG_TimerBody(R7ZZSrvCliCommU* pComm) {
  // Both the link layer and the telegram layer are pointed at pComm before the dispatcher and the
  // exchange run on it.
  if (r7zzProt_CommBlockGet() != pComm) r7zzProt_CommBlockSet(pComm);
  r7ktProt_CommBlockSet(pComm);
  r7zzServerG_ServeClientCommands(pComm);
  if (pComm == nullptr || !r7zzSrvCli_LockShare()) return R7ZZSERVERG_TICK_NO_EXCHANGE;
  R7ZZProt_LnkDescrS d;
  // The descriptor is copied under the comm lock, so the exchange below works on a consistent
  // snapshot without holding the lock while it runs.
  std::memcpy(&d, &pComm->sBlk.sLnkDescr, sizeof d);
  r7zzSrvCli_ReleaseShare();
  // With no link open in the snapshot, the tick ends after the dispatcher alone.
  if (d.eType == R7ZZPROT_LNK_NONE) return R7ZZSERVERG_TICK_NO_EXCHANGE;
  return r7zzProtTxRxBody(&d);
}

void r7zzServerG_EngineReset() {
  r7zzProt_LinkReset();
  r7ktProt_StateReset();
  txkvrpcom_StateReset();
  txkvrpcom_RxReset();
  r7zzServerG_ServeReset();
}

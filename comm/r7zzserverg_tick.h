#pragma once
// The server's timer tick: the client command dispatcher, then one telegram
// exchange on a copy of the link descriptor at comm +328.
//
// The server program's tick function (r7zzServerG_Timer, registered with the
// timer thread) calls r7zzServerG_TimerBody with its attached comm block.
// Tests call it directly with a comm block of their own and drive the ticks
// themselves; r7zzServerG_EngineReset brings every process-wide state of the
// engine back to that of a freshly started server between tests.
#include "r7zzsrvcli.h"

// Result of a tick without a telegram exchange.
inline constexpr int R7ZZSERVERG_TICK_NO_EXCHANGE = -1;

// One tick on pComm: dispatcher (up to 8 records), then, when comm +328 holds
// a link kind other than 0, one exchange on a copy of that descriptor, taken
// under the comm lock. pComm becomes the block the link layer and the
// telegram layer write to. Returns the exchange's result (r7zzProtTxRxBody),
// or R7ZZSERVERG_TICK_NO_EXCHANGE when there was none.
int r7zzServerG_TimerBody(R7ZZSrvCliCommU* pComm);

// Telegram layer, answer handlers, dispatcher bookkeeping, device data image
// and link table (any open link is closed) back to their start state.
void r7zzServerG_EngineReset();

#pragma once
// The device write ring and the stores.
//
// Every change the server sends to the device travels as one {command word,
// value} pair in a telegram. Pairs wait in a 64-entry ring (at most 63 held)
// until the cyclic answer handler puts the next one into the telegram. The
// stores compare the client copy of the image with the device copy and queue
// one pair per changed field; the command and set operations queue theirs
// directly.
//
// A pair that finds the ring full is never lost silently: the stores and the
// set operations copy a value into the device copy only once its pair is in
// the ring, so a field that did not fit still differs and the next store sends
// it.
#include <cstdint>

#include "txkvrpcom_data.h"

// Queues one pair: false (and nothing written) when the ring is full; else the
// pair goes in at the write index, the index advances and the cycle-done value
// becomes -1 (pending).
bool txkvrpcom_RingPut(std::uint32_t uCmnd, std::uint32_t uValue);
// Pairs waiting, and room left (63 - waiting).
unsigned txkvrpcom_RingCount();
unsigned txkvrpcom_RingFree();
bool txkvrpcom_RingEmpty();
// The pair at the read index, or nullptr when the ring is empty.
const bfPyPComCmndChanS* txkvrpcom_RingPeek();
// Takes the pair at the read index out of the ring (no-op when empty).
void txkvrpcom_RingAdvance();
// All 64 entries {0, 0} and both indexes 0.
void txkvrpcom_RingClear();

// The stores (client commands 22 and 23). Each compares the client copy with
// the device copy field by field in the device's order and, for every
// difference, queues the pair and then copies the client value into the
// device copy. When anything went out the save pair {0x00200003, 0} follows
// and command-done is cleared, so the client's wait ends with the device's
// acknowledgement. A store that finds nothing to send (and no save owed)
// completes at once: command-done is set.
// Result: the number of pairs queued.
int txkvrpcom_DataSys_Store();
int txkvrpcom_DataSet_Store();

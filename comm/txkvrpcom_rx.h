#pragma once
// The device answer handlers: one per link phase.
//
// Every telegram carries one {command word, value} pair, bfPyPComTx_Cmnd;
// every answer brings one pair back. The handler of the phase decides whether
// the answer acknowledges the pair that went out, stores the answered value
// into the device copy of the image, and chooses the next pair:
//
//   txkvrpcom_UpLdRxAck   upload: reads every field into the device copy;
//   txkvrpcom_DwLdRxAck   download: writes the client copy to the device;
//   txkvrpcom_DataRxAck   cyclic: reads the changing values, and sends the
//                         pairs queued in the device write ring first.
//
// Acceptance, the same in all three, in this order: an answer word with any
// of bits 28-31 set (error word) or a channel above 10 makes the next request
// the null pair {0, 0}; an answer whose word is not the pending request's, or
// that repeats the last accepted non-null word, is ignored (the request goes
// out again); any other answer is accepted, decoded and followed by the next
// pair of the chain.
//
// Every index that arrives in an answer (set counts and numbers, pin count,
// pin, channel, kind, row, item, step) is bounded before it addresses the
// image: an answer that names something outside the image stores nothing.
//
// Runs on the server's timer callback only; no locks.
#include <cstdint>

#include "txkvrpcom_data.h"

void txkvrpcom_UpLdRxAck(const bfPyPComCmndChanS* pAnswer);
void txkvrpcom_DwLdRxAck(const bfPyPComCmndChanS* pAnswer);
void txkvrpcom_DataRxAck(const bfPyPComCmndChanS* pAnswer);

// A download begins by reading the device's hardware type, before it sends
// the automatic-mode and restore-factory pairs: a device whose hardware type
// is not the client copy's is left untouched (the download ends at once, the
// device copy's word 90 shows the device's type). Called by the telegram
// layer right after txkvrpcom_____Init_ of the download.
void txkvrpcom_DwLdStart();

// True when the download that runs (or ran last) was refused: the device's
// hardware type is not the client copy's, or the device answered a pair
// with an error word (or a channel it does not have). Either ends the
// download at once with the data available, as the chain has it; this tells
// that the device did not get everything. Cleared by txkvrpcom_DwLdStart.
bool txkvrpcom_DwLdRefused();

// Cyclic phase, at send time: when the pair of the next telegram is a read
// of the chain (not a ring pair still waiting for its acknowledgement) and
// the device write ring holds a pair, that pair goes instead, so a write
// queued after the last answer does not wait behind a read chosen before
// it. A ring pair whose word is that of the last accepted answer would be
// taken for a repeat: the chosen pair (the null request, or a read) goes
// first, as the answer rule had it. Only for a telegram that is sent after a
// good answer (not after a failed receive). True when a ring pair was taken.
bool txkvrpcom_DataTxChoose();

// Ring pairs are numbered as the cyclic handler takes them into a telegram
// (1, 2, 3, ...): the number the next pair will get, and the number of the
// pair in the pending telegram (0 when the pending pair is not from the ring).
std::uint32_t txkvrpcom_RingOutNext();
std::uint32_t txkvrpcom_TxRingSeq();

// Back to the state of a fresh start (download check off, ring numbering
// kept going).
void txkvrpcom_RxReset();

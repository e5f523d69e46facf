#pragma once
// The device command set: one small operation per field of the device data
// image and per device command. The client command dispatcher calls them with
// the arguments of client command records; all of them run on the server's
// timer callback and touch only the two image copies, the server variables
// and the device write ring.
//
// Families (by the name's suffix):
//   Get    reads the field, from the client copy unless said otherwise.
//   Xch    writes the client copy and returns the previous value; nothing is
//          sent until a store compares the copies.
//   Set    queues {command word, value} and, once queued, writes the device
//          copy; 1 when queued, 0 when the ring is full (device copy unchanged).
//   Cmd, Clr, Rd, Store
//          queue a device command (and prepare image words first).
//   Check  tests a rule on the programming set.
//
// Arguments come from client records, so every index is checked before it
// addresses anything: the channel must be 0 (the image holds one), kinds
// 0..10, BalAlgPar rows 0..2 and items 0..4, pins 0..24, balancing steps and
// angles 0..5, planes 0..1, code characters 0..11, serial characters 0..10,
// MAC words 0..1, parameter sets below SetMaxN (at most 8). An operation with
// an index out of range is refused: it returns 0 (Get, Xch, Set and most
// commands) or its failure code, and writes nothing.
//
// Fields of the programming set (bfPyPComProgSet) are the "set" accessors.
#include <cstdint>

#include "txkvrpcom_data.h"
#include "txkvrpcom_ring.h"

// ---------------------------------------------------------------------------
// Parameter sets: indexes, flags and set management
// ---------------------------------------------------------------------------

std::uint32_t txkvrpcomCurSetIndexGet();
// Current set s: 0 and nothing queued when s is already current (command-done
// is set then, as there is nothing to wait for); else queues {0x00200005, s}.
int txkvrpcomCurSetIndexSet(unsigned s);
std::uint32_t txkvrpcomPrgSetIndexGet();
// Programming set s: when already so, command-done is set and 0 returned;
// else queues {0x00200006, s} and then selects s (data-available cleared).
int txkvrpcomPrgSetIndexSet(unsigned s);
// Selects the programming set without telling the device; returns the old one.
std::uint32_t txkvrpcomPrgSetIndexXch(unsigned s);

std::uint32_t txkvrpcomPrgSetFlagsGet(unsigned set);                  // device copy
std::uint32_t txkvrpcomPrgSetFlagsXch(unsigned set, std::uint32_t v); // both copies
std::uint32_t txkvrpcom___SetMaxN_Get();
std::uint32_t txkvrpcom___SetMaxN_Xch(std::uint32_t v);               // both copies

int txkvrpcom___Set_Automat(std::uint32_t a);                 // {0x00200000, a == 0 ? 1 : 0}
int txkvrpcom___Set_____New(std::uint32_t a, std::uint32_t b); // {0x00200001, (b << 16) | a}, then save
int txkvrpcom___Set__Delete(std::uint32_t set);               // {0x00200002, set}, then save
int txkvrpcom___Set____Save(std::uint32_t set);               // {0x00200003, set}
int txkvrpcom___Set_Default(std::uint32_t set);               // {0x00200004, set}

// ---------------------------------------------------------------------------
// System fields
// ---------------------------------------------------------------------------

// Version text: bytes 3, 2, 1, 0 of word 0 then 7, 6, 5, 4, and a final 0.
void txkvrpcom_Sw____VersGet(char text[9]);
std::uint32_t txkvrpcom_ProtocVersGet();
// Remote actuator version as "V" b1 "." b0 "." b2 and a final 0; 0 when refused.
int txkvrpcom_RemActVersGet(unsigned ch, char text[7]);

std::uint32_t txkvrpcom_HwType____Get();                 // device copy, bits 0-11 of word 90
std::uint32_t txkvrpcom_HwType____Xch(std::uint8_t v);   // both copies; keeps bits 12-15
std::uint32_t txkvrpcom_Port______Get();                 // device copy, bits 12-14
std::uint32_t txkvrpcom_Port______Xch(std::uint32_t v);  // both copies; keeps bits 0-11 and 15

std::uint32_t txkvrpcom_Tag_______Get();
std::uint32_t txkvrpcom_Tag_______Xch(std::uint32_t v);  // both copies
int txkvrpcom_Tag_______Set(std::uint32_t v);

void txkvrpcom_Prod__CodeGet(std::uint8_t text[TXKVRPCOM_CODE_CHARS]);
int txkvrpcom_Prod__CodeXch(unsigned i, std::uint32_t c);  // 1 written, 0 refused
int txkvrpcom_Prod__CodeSet(unsigned i, std::uint32_t c);
void txkvrpcom_ProdSerialGet(std::uint8_t text[TXKVRPCOM_SERIAL_CHARS]);
int txkvrpcom_ProdSerialXch(unsigned i, std::uint32_t c);
int txkvrpcom_ProdSerialSet(unsigned i, std::uint32_t c);
void txkvrpcom_Mac___AddrGet(std::uint32_t words[TXKVRPCOM_MAC_WORDS]);
int txkvrpcom_Mac___AddrXch(unsigned i, std::uint32_t w);
int txkvrpcom_Mac___AddrSet(unsigned i, std::uint32_t w);

std::uint32_t txkvrpcom_Ip____AddrGet();
int txkvrpcom_Ip____AddrSet(std::uint32_t v);
std::uint32_t txkvrpcom_SubNetAddrGet();
int txkvrpcom_SubNetAddrSet(std::uint32_t v);
std::uint32_t txkvrpcomGatewayAddrGet();
int txkvrpcomGatewayAddrSet(std::uint32_t v);
std::uint32_t txkvrpcom_Ip____ModeGet();
std::uint32_t txkvrpcom_Ip____ModeXch(std::uint32_t v);
int txkvrpcom_Ip____ModeSet(std::uint32_t v);

std::uint32_t txkvrpcom_MeasUnit__Get(unsigned ch, unsigned k);
std::uint32_t txkvrpcom_MeasUnit__Xch(unsigned ch, unsigned k, std::uint32_t v);
int txkvrpcom_MeasUnit__Set(unsigned ch, unsigned k, std::uint32_t v);

std::uint32_t txkvrpcom_RemAct__HwGet(unsigned ch);
std::uint32_t txkvrpcom_RemAct__HwXch(unsigned ch, std::uint32_t v);
int txkvrpcom_RemAct__HwSet(unsigned ch, std::uint32_t v);
std::uint32_t txkvrpcom_GonWheDir_Get(unsigned ch);
std::uint32_t txkvrpcom_GonWheDir_Xch(unsigned ch, std::uint32_t v);
int txkvrpcom_GonWheDir_Set(unsigned ch, std::uint32_t v);
std::uint32_t txkvrpcom_AccAlarm__Get(unsigned ch);
std::uint32_t txkvrpcom_AccAlarm__Xch(unsigned ch, std::uint32_t v);
int txkvrpcom_AccAlarm__Set(unsigned ch, std::uint32_t v);
std::uint32_t txkvrpcom_RpmAlarm__Get(unsigned ch);
std::uint32_t txkvrpcom_RpmAlarm__Xch(unsigned ch, std::uint32_t v);
int txkvrpcom_RpmAlarm__Set(unsigned ch, std::uint32_t v);
// The name client code 143 is dispatched to.
inline std::uint32_t txkvrpcom_RpmAlarm_Xch(unsigned ch, std::uint32_t v) { return txkvrpcom_RpmAlarm__Xch(ch, v); }

std::uint32_t txkvrpcom_BalAlgPar_Get(unsigned row, unsigned item);
std::uint32_t txkvrpcom_BalAlgPar_Xch(unsigned row, unsigned item, std::uint32_t v);
int txkvrpcom_BalAlgPar_Set(unsigned row, unsigned item, std::uint32_t v);

std::uint32_t txkvrpcom_BOutTAct__Get();
std::uint32_t txkvrpcom_BOutTAct__Xch(std::uint32_t v);
int txkvrpcom_BOutTAct__Set(std::uint32_t v);
std::uint32_t txkvrpcom_BIOFcCfg__Get();
std::uint32_t txkvrpcom_BIOFcCfg__Xch(std::uint32_t v);
int txkvrpcom_BIOFcCfg__Set(std::uint32_t v);

std::uint32_t txkvrpcom_24VIO_Num_Get();
std::uint32_t txkvrpcom_24VIO_TypeGet(unsigned pin);
std::uint32_t txkvrpcom_24VIO_Log_Get(unsigned pin);
std::uint32_t txkvrpcom_24VIO_Log_Xch(unsigned pin, std::uint32_t v);
// Logic function f of pin 0..24: queues {0x00F80000, f | (pin + 1)}, as the store does.
int txkvrpcom_24VIO_Log_Set(unsigned pin, std::uint32_t f);
// State of input pin 0..24 from the device copy.
std::uint32_t txkvrpcom_Pin24VIRd_Cmd(unsigned pin);

std::uint32_t txkvrpcom_Alarms____Get(unsigned ch);   // device copy
std::uint32_t txkvrpcom_Warnings__Get(unsigned ch);   // device copy

// ---------------------------------------------------------------------------
// Fields of the programming set
// ---------------------------------------------------------------------------

std::uint32_t txkvrpcom_RpmDefaultGet(unsigned ch);
std::uint32_t txkvrpcom_RpmDefaultXch(unsigned ch, std::uint32_t v);
int txkvrpcom_RpmDefaultSet(unsigned ch, std::uint32_t v);
std::uint32_t txkvrpcom_RemActAe__Get(unsigned ch);
std::uint32_t txkvrpcom_RemActAe__Xch(unsigned ch, std::uint32_t v);
int txkvrpcom_RemActAe__Set(unsigned ch, std::uint32_t v);
std::uint32_t txkvrpcom_AutBalIdx_Get(unsigned ch);
std::uint32_t txkvrpcom_AutBalIdx_Xch(unsigned ch, std::uint32_t v);
int txkvrpcom_AutBalIdx_Set(unsigned ch, std::uint32_t v);
std::uint32_t txkvrpcom_UnbalMode_Get(unsigned ch);
std::uint32_t txkvrpcom_UnbalMode_Xch(unsigned ch, std::uint32_t v);
int txkvrpcom_UnbalMode_Set(unsigned ch, std::uint32_t v);
std::uint32_t txkvrpcomAGonWheDir_Get(unsigned ch);
std::uint32_t txkvrpcomAGonWheDir_Xch(unsigned ch, std::uint32_t v);
int txkvrpcomAGonWheDir_Set(unsigned ch, std::uint32_t v);

std::uint32_t txkvrpcom_TFilterUp_Get(unsigned ch, unsigned k);
std::uint32_t txkvrpcom_TFilterUp_Xch(unsigned ch, unsigned k, std::uint32_t v);
int txkvrpcom_TFilterUp_Set(unsigned ch, unsigned k, std::uint32_t v);
std::uint32_t txkvrpcom_TFilterDw_Get(unsigned ch, unsigned k);
std::uint32_t txkvrpcom_TFilterDw_Xch(unsigned ch, unsigned k, std::uint32_t v);
int txkvrpcom_TFilterDw_Set(unsigned ch, unsigned k, std::uint32_t v);

// (kind, item): (0,0) set word 2, (0,1) 3, (1,0) 4, (3 or 4, 0..2) 5..7,
// (9,0) 8, (10,0) 9; anything else is refused. Set sends
// 0x00800003 + (kind << 16) + item.
std::uint32_t txkvrpcom_Control_X_Get(unsigned item, unsigned ch, unsigned kind);
std::uint32_t txkvrpcom_Control_X_Xch(unsigned item, unsigned ch, unsigned kind, std::uint32_t v);
int txkvrpcom_Control_X_Set(unsigned item, unsigned ch, unsigned kind, std::uint32_t v);

// Kind 9 and 10 have their own words; every other kind (0..10) the kind 1 word.
std::uint32_t txkvrpcom_LogOTypeX_Get(unsigned ch, unsigned kind);
std::uint32_t txkvrpcom_LogOTypeX_Xch(unsigned ch, unsigned kind, std::uint32_t v);
int txkvrpcom_LogOTypeX_Set(unsigned ch, unsigned kind, std::uint32_t v);
std::uint32_t txkvrpcom_LogOTTrg__Get(unsigned ch, unsigned kind);
std::uint32_t txkvrpcom_LogOTTrg__Xch(unsigned ch, unsigned kind, std::uint32_t v);
int txkvrpcom_LogOTTrg__Set(unsigned ch, unsigned kind, std::uint32_t v);

// Kind 9 only.
std::uint32_t txkvrpcomAe_ZeroTimeGet(unsigned ch, unsigned kind);
std::uint32_t txkvrpcomAe_ZeroTimeXch(unsigned ch, unsigned kind, std::uint32_t v);
int txkvrpcomAe_ZeroTimeSet(unsigned ch, unsigned kind, std::uint32_t v);
// Kinds 9 and 10.
std::uint32_t txkvrpcomAe_MeasGainGet(unsigned ch, unsigned kind);
std::uint32_t txkvrpcomAe_MeasGainXch(unsigned ch, unsigned kind, std::uint32_t v);
int txkvrpcomAe_MeasGainSet(unsigned ch, unsigned kind, std::uint32_t v);

std::uint32_t txkvrpcomAeGZeroStatGet(unsigned ch);

// 1 when RpmDefault is set, else when Control_X speed item 0 <= item 1.
int txkvrpcom_RpmData_Check(unsigned ch);
// 1 when the three vibration limits rise (set words 5 <= 6 <= 7).
int txkvrpcom_VibData_Check(unsigned ch);

// ---------------------------------------------------------------------------
// Device commands
// ---------------------------------------------------------------------------

int txkvrpcom_Alarms____Clr(unsigned ch, std::uint32_t v);   // {0x00400008, v}; alarm word 0
int txkvrpcom_Warnings__Clr(unsigned ch, std::uint32_t v);   // {0x00400009, v}; warning word 0
int txkvrpcomMeaBuff_ClrCmd(std::uint32_t v);                // {0x00000003, v}
int txkvrpcomMeaDeciNSetCmd(std::uint32_t v);                // {0x00000004, v}

// Echo (console) on from source 2, 4 or other; returns 0 whether or not it
// was queued. on == 0 switches the echo mode off at once and returns 1.
int txkvrpcom_SetupEcho_Cmd(unsigned source, unsigned on);
// Cycle setup: {0x00900000 + b, value} when flag is 0, else {0x00910000 + b,
// value}. 0 when queued, 1 when not.
int txkvrpcom_SetupCycl_Cmd(unsigned ch, unsigned b, std::uint32_t value, std::uint32_t flag);
// Motor setup {0x00910000, value}: 0 when queued, 1 when not.
int txkvrpcom_SetupMoto_Cmd(unsigned ch, std::uint32_t value);
// 24 V I/O test mode on or off (setup status 9 or 0); returns 1.
int txkvrpcom_24VIO_TestBit(std::uint32_t on);
// Output pin 0..24 on (mode 1) or off: {0x00F30000, (0x200 or 0x100) | (pin + 1)}.
int txkvrpcom_Pin24VOWr_Cmd(unsigned pin, unsigned mode);
// Gap zeroing: start (marks AeGZeroStat of the programming set in the client
// copy as not set, then {0x00910012, 0}) and clear ({0x00900012, 0}).
int txkvrpcomAeGZeroing_Cmd(unsigned ch);
int txkvrpcomAeGZeroing_Clr(unsigned ch);

// ---------------------------------------------------------------------------
// Balancing steps (device copy)
// ---------------------------------------------------------------------------

std::uint32_t txkvrpcom_WB2WeRefRPM_TrGet(unsigned i);
std::uint32_t txkvrpcom_WB2WeRefBalMTrGet(unsigned i);
std::uint32_t txkvrpcom_WB2WeRefBalPTrGet(unsigned i);
std::uint32_t txkvrpcom_WB2WeRefAnglTrGet(unsigned i, unsigned plane, unsigned ch);
std::uint32_t txkvrpcom_WB2WeOutAnglTrGet(unsigned i, unsigned plane, unsigned ch);
std::uint32_t txkvrpcom_WB2WeRefGoniomGet();
std::uint32_t txkvrpcom_WB2WeRefBalM__Get();
// Step i done: its reference speed is not 0x80000000.
int txkvrpcom_WB2WeIsDone_TrGet(unsigned i);
// The last step value (word 502) has been read.
int txkvrpcom_WB2WeCyclReadDone();

// Starts step `step` for position p 0..5: words 461..504 of the device copy
// become unread (-1), then {0x00900000 + (p << 16) + step, value}.
int txkvrpcom_WB2WeCycl_Cmd(unsigned ch, unsigned step, unsigned p, std::uint32_t value);
// The same command word without touching the image.
int txkvrpcom_WB2We_Data__TrSet(unsigned ch, unsigned p, unsigned step, std::uint32_t value);
// Per-set balancing data in the client copy: kind 23 or 24, channel i 0..1,
// n = set + 1 (1..SetMaxN) or n < 0 for the reference angles of channel i.
// Returns the old value.
std::uint32_t txkvrpcom_WB2We_Data__TrXch(unsigned ch, unsigned i, std::int32_t n, unsigned kind, std::uint32_t value);
// Stores trial-weight step n: {0x00910015 + ((n - 1) << 16), value} for
// n 1..5, else {0x00900015, value}.
int txkvrpcom_WB2We_____TrStore(unsigned ch, unsigned n, std::uint32_t value);
// Reads the goniometer or balancing-mass reference (word 503 / 504 unread first).
int txkvrpcom_WB2We___Goniom_Rd(unsigned ch);
int txkvrpcom_WB2We___BalaM__Rd(unsigned ch);

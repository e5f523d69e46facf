// Device commands: alarm and warning clear, measurement buffer, echo, cycle
// and motor setup, 24 V test mode and outputs, gap zeroing.
#include "txkvrpcom_impl.h"

using namespace txkvrpcom_impl;

int txkvrpcom_Alarms____Clr(unsigned ch, std::uint32_t v) {
  if (!txkvrpcom_ChanOk(ch)) return 0;
  if (!command(0x00400008u, v)) return 0;
  dev().Alarms = 0;
  return 1;
}

int txkvrpcom_Warnings__Clr(unsigned ch, std::uint32_t v) {
  if (!txkvrpcom_ChanOk(ch)) return 0;
  if (!command(0x00400009u, v)) return 0;
  dev().Warnings = 0;
  return 1;
}

int txkvrpcomMeaBuff_ClrCmd(std::uint32_t v) { return command(0x00000003u, v); }

int txkvrpcomMeaDeciNSetCmd(std::uint32_t v) { return command(0x00000004u, v); }

int txkvrpcom_SetupEcho_Cmd(unsigned source, unsigned on) {
  if (on == 0) {
    txkvrpcom_State().bfPyPCom__EchoMode = 0;
    txkvrpcom__Cmnd_DonePut(1);
    return 1;
  }
  const std::uint32_t uCmnd = source == 2 ? 0x00F20001u : source == 4 ? 0x00F10001u : 0x00F00001u;
  command(uCmnd, 0u);
  return 0;
}

int txkvrpcom_SetupCycl_Cmd(unsigned ch, unsigned b, std::uint32_t value, std::uint32_t flag) {
  if (!txkvrpcom_ChanOk(ch) || b > 0xFFu) return 1;
  return command((flag == 0 ? 0x00900000u : 0x00910000u) + b, value) ? 0 : 1;
}

int txkvrpcom_SetupMoto_Cmd(unsigned ch, std::uint32_t value) {
  if (!txkvrpcom_ChanOk(ch)) return 1;
  return command(0x00910000u, value) ? 0 : 1;
}

int txkvrpcom_24VIO_TestBit(std::uint32_t on) {
  txkvrpcom_State().bfPyPCom__SetupSta = on != 0 ? 9 : 0;
  return 1;
}

int txkvrpcom_Pin24VOWr_Cmd(unsigned pin, unsigned mode) {
  if (!txkvrpcom_PinOk(pin)) return 0;
  const std::uint32_t v = (mode == 1 ? 0x200u : 0x100u) | (pin + 1u);
  if (!command(0x00F30000u, v)) return 0;
  // The answer handler reads the pin states again from this pin on.
  txkvrpcom_State().bfPyPComPin_Idx = static_cast<std::uint8_t>(pin);
  return 1;
}

int txkvrpcomAeGZeroing_Cmd(unsigned ch) {
  if (!txkvrpcom_ChanOk(ch)) return 0;
  std::uint32_t* p = progRecord(cli());
  if (!p) return 0;
  if (!command(0x00910012u, 0u)) return 0;
  // "Not set" until the device reports the zeroing result.
  p[eSetW_AeGZeroStat] = TXKVRPCOM_NO_VALUE;
  return 1;
}

int txkvrpcomAeGZeroing_Clr(unsigned ch) {
  if (!txkvrpcom_ChanOk(ch)) return 0;
  return command(0x00900012u, 0u);
}

// System fields of the image: version, identity, network, units, actuator and
// alarm settings, balancing algorithm, 24 V I/O, alarm and warning words.
#include <cstring>
#include <initializer_list>

#include "txkvrpcom_impl.h"

using namespace txkvrpcom_impl;

namespace {
// Splits HwTypePort: the type is in bits 0..11 and the port in bits 12..14. For example, 0x2123
// gives type 0x123 and port 2.
constexpr std::uint32_t kHwTypeMask = 0x0FFFu;
constexpr unsigned kPortShift = 12;
constexpr std::uint32_t kPortMask = 0x7u << kPortShift;
}  // namespace

// --- version ----------------------------------------------------------------

void txkvrpcom_Sw____VersGet(char text[9]) {
  // The device sends the first character in the most significant byte.
  for (unsigned w = 0; w < 2; ++w) {
    const std::uint32_t v = cli().Sw____Vers[w];
    // Takes characters from the most significant byte first, so the word 0x41424344 gives "ABCD".
    for (unsigned b = 0; b < 4; ++b) text[4 * w + b] = static_cast<char>((v >> (8 * (3 - b))) & 0xFFu);
  }
  text[8] = '\0';
}

std::uint32_t txkvrpcom_ProtocVersGet() { return cli().ProtocVers; }

int txkvrpcom_RemActVersGet(unsigned ch, char text[7]) {
  if (!txkvrpcom_ChanOk(ch)) return 0;
  const std::uint32_t v = cli().RemActVers;
  text[0] = 'V';
  // Formats the text as V, byte 1, a dot, byte 0, a dot, byte 2. For example, 0x00333231 gives
  // "V2.1.3". The channel is only checked, because there is one value for the image.
  text[1] = static_cast<char>((v >> 8) & 0xFFu);
  text[2] = '.';
  text[3] = static_cast<char>(v & 0xFFu);
  text[4] = '.';
  text[5] = static_cast<char>((v >> 16) & 0xFFu);
  text[6] = '\0';
  return 1;
}

// --- hardware type and port (both copies) ----------------------------------

std::uint32_t txkvrpcom_HwType____Get() { return dev().HwTypePort & kHwTypeMask; }

// Writes both copies. v is 8 bits wide, so bits 8..11 of the type become zero. The return value is
// the client copy's old type.
std::uint32_t txkvrpcom_HwType____Xch(std::uint8_t v) {
  const std::uint32_t old = cli().HwTypePort & kHwTypeMask;
  for (txkvrpcom_DataS* d : {&dev(), &cli()})
    d->HwTypePort = static_cast<std::uint16_t>((d->HwTypePort & ~kHwTypeMask) | v);
  return old;
}

std::uint32_t txkvrpcom_Port______Get() { return (dev().HwTypePort & kPortMask) >> kPortShift; }

// Drops any bits of v above the 3-bit port, so v = 9 stores port 1.
std::uint32_t txkvrpcom_Port______Xch(std::uint32_t v) {
  const std::uint32_t old = (cli().HwTypePort & kPortMask) >> kPortShift;
  for (txkvrpcom_DataS* d : {&dev(), &cli()})
    d->HwTypePort = static_cast<std::uint16_t>((d->HwTypePort & ~kPortMask) | ((v << kPortShift) & kPortMask));
  return old;
}

// --- tag, product code and serial, MAC --------------------------------------

std::uint32_t txkvrpcom_Tag_______Get() { return cli().Tag; }

// Gives both copies v and returns the client copy's old tag.
std::uint32_t txkvrpcom_Tag_______Xch(std::uint32_t v) {
  xch(dev().Tag, v);
  return xch(cli().Tag, v);
}

// The set command uses group 0x002 with the same parameter the upload reads the tag with
// (0x00100008).
int txkvrpcom_Tag_______Set(std::uint32_t v) { return set(dev().Tag, v, 0x00200008u); }

void txkvrpcom_Prod__CodeGet(std::uint8_t text[TXKVRPCOM_CODE_CHARS]) {
  std::memcpy(text, cli().Prod__Code, TXKVRPCOM_CODE_CHARS);
}

int txkvrpcom_Prod__CodeXch(unsigned i, std::uint32_t c) {
  if (i >= TXKVRPCOM_CODE_CHARS) return 0;
  // Touches only the client copy, unlike the tag's exchange.
  xch(cli().Prod__Code[i], c);
  return 1;
}

int txkvrpcom_Prod__CodeSet(unsigned i, std::uint32_t c) {
  if (i >= TXKVRPCOM_CODE_CHARS) return 0;
  // Puts the index in the channel field, as the upload does, so i = 3 gives 0x0023000A.
  return set(dev().Prod__Code[i], c, 0x0020000Au + (i << 16));
}

void txkvrpcom_ProdSerialGet(std::uint8_t text[TXKVRPCOM_SERIAL_CHARS]) {
  std::memcpy(text, cli().ProdSerial, TXKVRPCOM_SERIAL_CHARS);
}

int txkvrpcom_ProdSerialXch(unsigned i, std::uint32_t c) {
  if (i >= TXKVRPCOM_SERIAL_CHARS) return 0;
  xch(cli().ProdSerial[i], c);
  return 1;
}

int txkvrpcom_ProdSerialSet(unsigned i, std::uint32_t c) {
  if (i >= TXKVRPCOM_SERIAL_CHARS) return 0;
  return set(dev().ProdSerial[i], c, 0x0020000Bu + (i << 16));
}

void txkvrpcom_Mac___AddrGet(std::uint32_t words[TXKVRPCOM_MAC_WORDS]) {
  words[0] = cli().Mac___Addr[0];
  words[1] = cli().Mac___Addr[1];
}

int txkvrpcom_Mac___AddrXch(unsigned i, std::uint32_t w) {
  if (i >= TXKVRPCOM_MAC_WORDS) return 0;
  xch(cli().Mac___Addr[i], w);
  return 1;
}

int txkvrpcom_Mac___AddrSet(unsigned i, std::uint32_t w) {
  if (i >= TXKVRPCOM_MAC_WORDS) return 0;
  // Puts MAC word i in the channel field of parameter 0x0C.
  return set(dev().Mac___Addr[i], w, 0x0020000Cu + (i << 16));
}

// --- network ----------------------------------------------------------------

std::uint32_t txkvrpcom_Ip____AddrGet() { return cli().Ip____Addr; }
// The IP, subnet, gateway and mode use channels 2..5 of parameter 0x0C, the same channels the
// upload reads them from.
int txkvrpcom_Ip____AddrSet(std::uint32_t v) { return set(dev().Ip____Addr, v, 0x0022000Cu); }
std::uint32_t txkvrpcom_SubNetAddrGet() { return cli().SubNetAddr; }
int txkvrpcom_SubNetAddrSet(std::uint32_t v) { return set(dev().SubNetAddr, v, 0x0023000Cu); }
std::uint32_t txkvrpcomGatewayAddrGet() { return cli().GatewayAddr; }
int txkvrpcomGatewayAddrSet(std::uint32_t v) { return set(dev().GatewayAddr, v, 0x0024000Cu); }
std::uint32_t txkvrpcom_Ip____ModeGet() { return cli().Ip____Mode; }
std::uint32_t txkvrpcom_Ip____ModeXch(std::uint32_t v) { return xch(cli().Ip____Mode, v); }
int txkvrpcom_Ip____ModeSet(std::uint32_t v) { return set(dev().Ip____Mode, v, 0x0025000Cu); }

// --- measuring units --------------------------------------------------------

std::uint32_t txkvrpcom_MeasUnit__Get(unsigned ch, unsigned k) {
  // The channel is only checked; each kind has one unit for all channels.
  return txkvrpcom_ChanOk(ch) && txkvrpcom_KindOk(k) ? cli().MeasUnit[k] : 0u;
}

std::uint32_t txkvrpcom_MeasUnit__Xch(unsigned ch, unsigned k, std::uint32_t v) {
  if (!txkvrpcom_ChanOk(ch) || !txkvrpcom_KindOk(k)) return 0;
  return xch(cli().MeasUnit[k], v);
}

int txkvrpcom_MeasUnit__Set(unsigned ch, unsigned k, std::uint32_t v) {
  if (!txkvrpcom_ChanOk(ch) || !txkvrpcom_KindOk(k)) return 0;
  // Puts the kind in the channel field under group 0x008, while the upload reads units with group
  // 0x007, parameter 0.
  return set(dev().MeasUnit[k], v, 0x00800000u + (k << 16));
}

// --- per-channel system words -----------------------------------------------

#define TXKVRPCOM_CHAN_WORD(stem, field, cmnd)                                   \
  std::uint32_t txkvrpcom##stem##Get(unsigned ch) {                             \
    return txkvrpcom_ChanOk(ch) ? cli().field : 0u;                              \
  }                                                                              \
  std::uint32_t txkvrpcom##stem##Xch(unsigned ch, std::uint32_t v) {            \
    return txkvrpcom_ChanOk(ch) ? xch(cli().field, v) : 0u;                      \
  }                                                                              \
  int txkvrpcom##stem##Set(unsigned ch, std::uint32_t v) {                      \
    return txkvrpcom_ChanOk(ch) ? set(dev().field, v, cmnd) : 0;                 \
  }

// Each line generates Get, Xch and Set for one word. The channel is checked, but the image holds
// one field. The set commands use group 0x004 with the parameters the upload reads under group
// 0x003.
TXKVRPCOM_CHAN_WORD(_RemAct__Hw, RemAct__Hw, 0x00400004u)
TXKVRPCOM_CHAN_WORD(_GonWheDir_, GonWheDir, 0x00400006u)
TXKVRPCOM_CHAN_WORD(_AccAlarm__, AccAlarm, 0x0040000Du)
TXKVRPCOM_CHAN_WORD(_RpmAlarm__, RpmAlarm, 0x0040000Eu)
#undef TXKVRPCOM_CHAN_WORD

// --- balancing algorithm ----------------------------------------------------

namespace {
// Bounds both indexes to the image's table.
bool balAlgOk(unsigned row, unsigned item) { return row < TXKVRPCOM_BALALG_ROWS && item < TXKVRPCOM_BALALG_ITEMS; }
}  // namespace

std::uint32_t txkvrpcom_BalAlgPar_Get(unsigned row, unsigned item) {
  return balAlgOk(row, item) ? cli().BalAlgPar[row][item] : 0u;
}

std::uint32_t txkvrpcom_BalAlgPar_Xch(unsigned row, unsigned item, std::uint32_t v) {
  return balAlgOk(row, item) ? xch(cli().BalAlgPar[row][item], v) : 0u;
}

int txkvrpcom_BalAlgPar_Set(unsigned row, unsigned item, std::uint32_t v) {
  if (!balAlgOk(row, item)) return 0;
  // Puts the row in the channel field and the item in the low bits, under group 0x00B. The upload
  // reads the same table under group 0x00A.
  return set(dev().BalAlgPar[row][item], v, 0x00B00000u + (row << 16) + item);
}

// --- outputs and I/O configuration ------------------------------------------

std::uint32_t txkvrpcom_BOutTAct__Get() { return cli().BOutTAct; }
std::uint32_t txkvrpcom_BOutTAct__Xch(std::uint32_t v) { return xch(cli().BOutTAct, v); }
int txkvrpcom_BOutTAct__Set(std::uint32_t v) { return set(dev().BOutTAct, v, 0x00200007u); }
std::uint32_t txkvrpcom_BIOFcCfg__Get() { return cli().BIOFcCfg; }
std::uint32_t txkvrpcom_BIOFcCfg__Xch(std::uint32_t v) { return xch(cli().BIOFcCfg, v); }
// BIOFcCfg is read during the upload on group 0x00F, channel 5.
int txkvrpcom_BIOFcCfg__Set(std::uint32_t v) { return set(dev().BIOFcCfg, v, 0x00F60000u); }

std::uint32_t txkvrpcom_24VIO_Num_Get() { return cli()._24VIO_Num; }

std::uint32_t txkvrpcom_24VIO_TypeGet(unsigned pin) {
  return txkvrpcom_PinOk(pin) ? cli()._24VIO_Type[pin] : 0u;
}

std::uint32_t txkvrpcom_24VIO_Log_Get(unsigned pin) {
  return txkvrpcom_PinOk(pin) ? cli()._24VIO_Log[pin] : 0u;
}

std::uint32_t txkvrpcom_24VIO_Log_Xch(unsigned pin, std::uint32_t v) {
  return txkvrpcom_PinOk(pin) ? xch(cli()._24VIO_Log[pin], v) : 0u;
}

int txkvrpcom_24VIO_Log_Set(unsigned pin, std::uint32_t f) {
  if (!txkvrpcom_PinOk(pin)) return 0;
  // The value carries the pin 1-based in its low bits, ORed with the flags. For example, pin 2
  // with f = 0x00030000 sends 0x00030003.
  return setQueued(dev()._24VIO_Log[pin], f, 0x00F80000u, f | (pin + 1u));
}

std::uint32_t txkvrpcom_Pin24VIRd_Cmd(unsigned pin) {
  // Reads the device copy rather than the client copy.
  return txkvrpcom_PinOk(pin) ? dev().Pin24VIn[pin] : 0u;
}

// --- alarm and warning words ------------------------------------------------

std::uint32_t txkvrpcom_Alarms____Get(unsigned ch) { return txkvrpcom_Alarms__Latch(ch); }
// Alarms and warnings come from the latch functions, not from either copy of the image.
std::uint32_t txkvrpcom_Warnings__Get(unsigned ch) { return txkvrpcom_Warnis__Latch(ch); }

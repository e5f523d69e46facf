// Telegram layer: an answer's data area into the comm block.
#include <cstring>

#include "r7ktprot.h"
#include "r7zzservecmd.h"
#include "txkvrpcom.h"

namespace {

constexpr std::uint32_t kNoValue = 0x80000000u;
constexpr unsigned kScopeMask = R7ZZ_SRVCLI_SCOPE_ENTRIES - 1u;

std::uint32_t dataWord(const std::uint8_t* rx, unsigned i) {
  std::uint32_t w;
  std::memcpy(&w, rx + R7KTPROT_RX_HDR + 4u * i, sizeof w);
  return w;
}

void measItem(R7ZZSrvCliCommS& c, unsigned item, std::uint32_t uStat, std::uint32_t uValue) {
  c.sMeas[item].uStat = uStat;
  c.sMeas[item].iValue = static_cast<std::int32_t>(uValue);
}

// Status answer: status record, measured values, device state byte.
void decodeStatus(R7ZZSrvCliCommS& c, const std::uint8_t* rx) {
  c.uStatus[0] = dataWord(rx, 0);
  c.uStatus[1] = dataWord(rx, 1);
  for (unsigned item = 0; item < 4; ++item) measItem(c, item, dataWord(rx, 3 + 2 * item), dataWord(rx, 4 + 2 * item));
  for (unsigned item = 4; item < R7ZZ_SRVCLI_MEAS_ITEMS; ++item) measItem(c, item, 0, kNoValue);
  // The flag word says which extra items the two spare pairs carry: the first
  // flag set in each list wins.
  const std::uint32_t flags = dataWord(rx, 2);
  static const struct { std::uint32_t bit; unsigned item; } kFirst[] = {
      {0x10u, 4}, {0x40u, 6}, {0x80u, 7}, {0x200u, 9}};
  static const struct { std::uint32_t bit; unsigned item; } kSecond[] = {{0x20u, 5}, {0x100u, 8}, {0x400u, 10}};
  for (const auto& f : kFirst)
    if (flags & f.bit) {
      measItem(c, f.item, dataWord(rx, 11), dataWord(rx, 12));
      break;
    }
  for (const auto& f : kSecond)
    if (flags & f.bit) {
      measItem(c, f.item, dataWord(rx, 13), dataWord(rx, 14));
      break;
    }
}

// Scope answer: entries appended to ring n up to the reader's index.
void decodeScope(R7ZZSrvCliCommS& c, const std::uint8_t* rx, unsigned n) {
  if (n >= R7ZZ_SRVCLI_SCOPE_RINGS) return;
  // The count comes from the device and the indexes from shared memory: the
  // count is held to what a 528-byte answer carries, and the indexes to the
  // ring, so nothing outside the answer or the ring is touched.
  unsigned count = dataWord(rx, 0) >> 16;
  const unsigned maxPairs = (R7KTPROT_LEN_SCOPE - R7KTPROT_RX_HDR - 4u) / 8u;
  if (count > maxPairs) count = maxPairs;
  const unsigned r = c.uScopeRdIdx[n] & kScopeMask;
  unsigned w = c.uScopeWrIdx[n] & kScopeMask;
  for (unsigned i = 1; i <= count; ++i) {
    const unsigned next = (w + 1u) & kScopeMask;
    if (next == r) break;  // ring full: this pair and the rest are dropped
    c.sScope[n].sEntry[w].iVal0 = static_cast<std::int32_t>(dataWord(rx, 2 * i - 1));
    c.sScope[n].sEntry[w].iVal1 = static_cast<std::int32_t>(dataWord(rx, 2 * i));
    w = next;
    c.uScopeWrIdx[n] = w;
  }
}

}  // namespace

void r7ktProt_RxDecode() {
  R7ZZSrvCliCommU* pComm = r7ktProt_CommBlockGet();
  if (pComm == nullptr || !r7zzSrvCli_LockShare()) return;
  R7ZZSrvCliCommS& c = pComm->sBlk;
  const R7KTProt_StateS& st = r7ktProt_State();
  const std::uint8_t* rx = st.sRxData;
  const std::uint16_t head = st.uTxHead;
  const std::uint16_t len = st.uRxDataLen;
  bool bStatus = false;
  std::uint8_t state = 0;
  switch (head & 0xF000u) {
    case 0x6000u:
      if (len >= R7KTPROT_LEN_STATUS) {
        decodeStatus(c, rx);
        bStatus = true;
        state = static_cast<std::uint8_t>((dataWord(rx, 0) >> 24) & 0xFEu);
      }
      break;
    case 0x3000u:
      if (len >= R7KTPROT_LEN_BLOCK) std::memcpy(c.uBlock1K, rx + R7KTPROT_RX_HDR, sizeof c.uBlock1K);
      break;
    case 0x4000u:
      if (len >= R7KTPROT_LEN_SPECTRUM) std::memcpy(c.uSpectrum, rx + R7KTPROT_RX_HDR, sizeof c.uSpectrum);
      break;
    case 0x5000u:
      if (len >= R7KTPROT_LEN_SCOPE) decodeScope(c, rx, (head >> 8) & 0x0Fu);
      break;
    default:
      break;
  }
  c.sImage.uAlarms = txkvrpcom_Alarms__Latch(0);
  c.sImage.uWarnings = txkvrpcom_Warnis__Latch(0);
  for (unsigned i = 0; i < R7ZZ_SRVCLI_PIN24V_COUNT; ++i)
    c.sImage.bfPin24VIn[i] = static_cast<std::uint8_t>(txkvrpcom_Pin24VIRd_Cmd(i));
  c.bDataAvail = txkvrpcom___IsDataAvail();
  c.bCycleDone = static_cast<std::uint8_t>(txkvrpcom__CycleDoneGet());
  c.bSetupStat = static_cast<std::uint8_t>(txkvrpcom_SetupStat_Get());
  c.bEcho = txkvrpcom___IsEcho___On();
  c.bPrgSet = static_cast<std::uint8_t>(txkvrpcomPrgSetIndexGet());
  if (bStatus && state < 0x80u) c.bDevState = state;
  // Command completion (+11165 and the tickets) is written when it happens,
  // not refreshed from a flag that stands for one answer only.
  r7zzServerG_DonePublish(pComm);
  r7zzSrvCli_ReleaseShare();
}

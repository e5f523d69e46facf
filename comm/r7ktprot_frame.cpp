// Telegram layer: state, schedule, frames, checksums and the monitor mask.
#include <cstring>

#include "r7ktprot.h"

// Schedule for the cyclic exchange, indexed by step: step 0 is the status request, and step k from
// 1 on is enabled by bit k-1 of the monitor mask. For scope heads the decode takes ring (head >>
// 8) & 0x0F, so 0x5055 to 0x5A55 fill rings 0 to 10.
const R7KTProt_MoniCmndS sMoniCmnd[R7KTPROT_STEPS] = {
    {R7KTPROT_HEAD_STATUS, R7KTPROT_LEN_STATUS},
    {R7KTPROT_HEAD_BLOCK, R7KTPROT_LEN_BLOCK},
    {0x4055u, R7KTPROT_LEN_SPECTRUM},
    {0x4255u, R7KTPROT_LEN_SPECTRUM},
    {0x4455u, R7KTPROT_LEN_SPECTRUM},
    {0x5055u, R7KTPROT_LEN_SCOPE},
    {0x5155u, R7KTPROT_LEN_SCOPE},
    {0x5255u, R7KTPROT_LEN_SCOPE},
    {0x5355u, R7KTPROT_LEN_SCOPE},
    {0x5455u, R7KTPROT_LEN_SCOPE},
    {0x5555u, R7KTPROT_LEN_SCOPE},
    {0x5655u, R7KTPROT_LEN_SCOPE},
    {0x5755u, R7KTPROT_LEN_SCOPE},
    {0x5855u, R7KTPROT_LEN_SCOPE},
    {0x5955u, R7KTPROT_LEN_SCOPE},
    {0x5A55u, R7KTPROT_LEN_SCOPE},
};

namespace {

// Telegram state and the comm block pointer are process-wide and shared with the decode and
// exchange files through the accessors below.
R7KTProt_StateS g_prot{};
R7ZZSrvCliCommU* g_pComm = nullptr;

void putU16(std::uint8_t* p, std::uint16_t v) { std::memcpy(p, &v, sizeof v); }
void putU32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, sizeof v); }

}  // namespace

R7KTProt_StateS& r7ktProt_State() { return g_prot; }

void r7ktProt_StateReset() { g_prot = R7KTProt_StateS{}; }

void r7ktProt_CommBlockSet(R7ZZSrvCliCommU* pComm) { g_pComm = pComm; }
R7ZZSrvCliCommU* r7ktProt_CommBlockGet() { return g_pComm; }

// Sums uCount 16-bit words read as signed and keeps the low 15 bits; words 0xFFFF and 0x0003 give
// -1 + 3 = 2.
std::uint16_t r7ktProt_TxRxChecksum(std::uint16_t uCount, const void* pWords) {
  const std::uint8_t* p = static_cast<const std::uint8_t*>(pWords);
  std::uint32_t sum = 0;
  for (std::uint16_t i = 0; i < uCount; ++i) {
    std::int16_t w;
    std::memcpy(&w, p + 2u * i, sizeof w);
    sum += static_cast<std::uint32_t>(static_cast<std::int32_t>(w));  // wraps like the signed sum
  }
  return static_cast<std::uint16_t>(sum & 0x7FFFu);
}

void r7ktProt_TxTelegram_SetHead(std::uint16_t uHead, std::uint16_t uRxLen) {
  g_prot.uTxHead = uHead;
  g_prot.uRxDataLen = uRxLen;
  putU16(&g_prot.sTxData[0], uHead);
}

// The checksum at byte 2 covers only the eight bytes of the command pair, not the head.
void r7ktProt_TxTelegram_SetCmnd(std::uint32_t uCmnd, std::uint32_t uValue) {
  putU32(&g_prot.sTxData[4], uCmnd);
  putU32(&g_prot.sTxData[8], uValue);
  putU16(&g_prot.sTxData[2], r7ktProt_TxRxChecksum(4, &g_prot.sTxData[4]));
}

std::uint8_t* r7ktProt_RxTelegram() { return g_prot.sRxData; }

// Returns the first enabled step after s, or 0 when none follows, so each pass ends with the
// status request; with mask 0x5 the order is 0, 1, 3, 0.
unsigned r7ktProt_NextStep(unsigned s, std::uint32_t uMask) {
  for (unsigned k = s + 1u; k < R7KTPROT_STEPS; ++k)
    if (uMask & (1u << (k - 1u))) return k;
  return 0;
}

int r7ktProt_MoniSet(std::uint8_t uPlane, std::uint32_t uMask, std::uint8_t uSet) {
  // The comm block holds the scope rings of one plane; another plane would
  // name index pairs that do not exist.
  if (uPlane != 0) return 0;
  bool bScope = false;
  for (unsigned k = 1; k < R7KTPROT_STEPS; ++k) {
    const std::uint32_t bit = 1u << (k - 1u);
    if ((uMask & bit) == 0) continue;
    // Each step counts its users, saturating at 255; its mask bit clears only when the last user
    // leaves.
    if (uSet != 0) {
      if (g_prot.uMoniUser[k] < 0xFFu) ++g_prot.uMoniUser[k];
      g_prot.uMoniFlag |= bit;
      if (k >= R7KTPROT_SCOPE_STEP0) bScope = true;
    } else {
      if (g_prot.uMoniUser[k] != 0) --g_prot.uMoniUser[k];
      if (g_prot.uMoniUser[k] == 0) g_prot.uMoniFlag &= ~bit;
    }
  }
  // A scope kind asked for starts with empty rings.
  if (bScope && g_pComm != nullptr && r7zzSrvCli_LockShare()) {
    for (unsigned k = R7KTPROT_SCOPE_STEP0; k < R7KTPROT_STEPS; ++k) {
      if ((uMask & (1u << (k - 1u))) == 0) continue;
      g_pComm->sBlk.uScopeRdIdx[k - R7KTPROT_SCOPE_STEP0] = 0;
      g_pComm->sBlk.uScopeWrIdx[k - R7KTPROT_SCOPE_STEP0] = 0;
    }
    r7zzSrvCli_ReleaseShare();
  }
  return 0;
}

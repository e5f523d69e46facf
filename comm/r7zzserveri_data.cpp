// Server client interface: reads of the device data image, the status items
// and the tables of the comm block, and the client's data cache.
//
// Every index comes from the caller or from memory that other processes
// write, so each is checked against the field it addresses before anything
// is read; an index outside gives 21 (or false) and reads nothing.
#include <cstring>

#include "r7zzserveri.h"
#include "r7zzserveri_impl.h"
#include "r7zztiming.h"

using srvi::state;
using srvi::StateS;

namespace {

constexpr unsigned kWords = R7ZZ_SRVCLI_IMAGE_WORDS;
constexpr unsigned kSets = 8u;          // parameter set records in the image
constexpr unsigned kSetBase = 93u;      // first word of set 0
constexpr unsigned kSetWords = 46u;
constexpr unsigned kKinds = 11u;        // measurement kinds 0..10
constexpr unsigned kPins = 25u;
constexpr unsigned kSteps = 6u;
constexpr unsigned kBalChannels = 2u;   // channels of the per-set balancing data
constexpr unsigned kCodeChars = 12u;
constexpr unsigned kSerialChars = 11u;
constexpr unsigned kMacWords = 2u;

// The data cache: the image as it stood at the last refresh.
std::uint32_t g_cache[kWords];

struct Image {
  std::uint8_t b[R7ZZ_SRVCLI_IMAGE_BYTES];
  std::uint32_t word(unsigned w) const {
    std::uint32_t v = 0;
    std::memcpy(&v, b + 4u * w, sizeof(v));
    return v;
  }
};

// Where an item's value stands: a 32-bit word or a byte of the image.
struct Loc {
  bool bByte;
  unsigned uAt;  // word index or byte offset
};

// Location of a data item; false for an id that is no item or an index that
// leaves the item's field.
bool dataItemLoc(std::int32_t iItem, std::uint32_t uIdx, std::int32_t a3, Loc* loc) {
  const unsigned b0 = uIdx & 0xFFu;
  const unsigned b1 = (uIdx >> 8) & 0xFFu;
  const unsigned b2 = (uIdx >> 16) & 0xFFu;
  const unsigned b3 = (uIdx >> 24) & 0xFFu;
  const bool ch = b0 == 0;  // the image holds channel 0 only
  const bool set = b2 < kSets;
  const unsigned s = kSetBase + kSetWords * b2;  // set record of b2 (when set)
  auto w = [loc](unsigned at) {
    *loc = Loc{false, at};
    return true;
  };
  auto by = [loc](unsigned at) {
    *loc = Loc{true, at};
    return true;
  };
  switch (iItem) {
    case 61: return ch && w(30);
    case 62: return ch && set && w(s + 16);
    case 63: return ch && b1 < kKinds && w(19 + b1);
    case 64: return ch && w(31);
    case 65: return ch && set && w(s + 23);
    case 66: return ch && set && w(s + 17);
    case 67: return b0 < 3 && b1 < 5 && w(34 + 5 * b0 + b1);
    case 68: return ch && set && w(s + 1);
    case 69: return ch && set && w(s + (b1 == 9 ? 11 : b1 == 10 ? 12 : 10));
    case 70: return ch && set && w(s + (b1 == 9 ? 14 : b1 == 10 ? 15 : 13));
    case 73: case 74: case 75: case 76: case 77: case 78: case 79: case 80:
      return ch && set && w(s + 2 + static_cast<unsigned>(iItem - 73));
    case 81: return ch && set && b1 < kKinds && w(s + 24 + 2 * b1);
    case 82: return ch && set && b1 < kKinds && w(s + 25 + 2 * b1);
    case 83: return ch && set && w(s + (b1 == 10 ? 21 : 20));
    case 84: return ch && set && w(s + 19);
    case 85: return b0 < kPins && w(56 + b0);
    case 86: return ch && set && w(s + 18);
    case 87: return set && by(65 + b2);
    case 90: return b0 < kPins && by(197 + b0);
    case 91: return b0 < kPins && by(324 + b0);
    case 95: return ch && w(3);
    case 96: return b1 < kSteps && w(461 + b1);
    case 97: return b1 < kSteps && w(467 + b1);
    case 98: return b1 < kSteps && w(473 + b1);
    case 99: return b1 < kSteps && w(479 + b1);
    case 100:
      if (a3 < 0) return b1 < kSteps && w(479 + b1);
      return static_cast<unsigned>(a3) < kSets && b1 < kBalChannels && w(523 + 44 * static_cast<unsigned>(a3) + b1);
    case 101: return b1 < kSteps && w(485 + b1);
    case 102:
      if (a3 < 0) return b1 < kSteps && w(485 + b1);
      return static_cast<unsigned>(a3) < kSets && b1 < kBalChannels && w(529 + 44 * static_cast<unsigned>(a3) + b1);
    case 103: return b1 < kSteps && w(491 + b1);
    case 104: return b1 < kSteps && w(497 + b1);
    case 107: return w(503);
    case 108: return w(504);
    case 115: return ch && w(91);
    case 116: return ch && w(92);
    case 121: return ch && set && w(s + 22);
    case 131: return b3 < kCodeChars && by(18 + b3);
    case 132: return b3 < kSerialChars && by(30 + b3);
    case 133: return b3 < kMacWords && w(11 + b3);
    case 134: return w(13);
    case 135: return w(14);
    case 136: return w(15);
    case 137: return by(64);
    case 140: return ch && w(32);
    case 142: return ch && w(33);
    default: return false;
  }
}

// The image as the server published it, or the data cache without a server.
// A server found gone shows the lost-connection alarm.
bool imageSnapshot(Image* img) {
  StateS& s = state();
  bool bFromServer = false;
  if (s.pComm != nullptr && r7zzSrvCli_LockShare()) {
    std::memcpy(img->b, &s.pComm->sBlk.sImage, sizeof(img->b));
    r7zzSrvCli_ReleaseShare();
    bFromServer = true;
  } else {
    std::memcpy(img->b, g_cache, sizeof(img->b));
  }
  if (bFromServer && srvi::serverLost()) {
    std::memcpy(img->b + 4u * 91u, &srvi::kAlarmLinkLost, sizeof(std::uint32_t));
  }
  return bFromServer;
}

// Copies uLen bytes from comm offset uOfs under the lock; false without a
// server or when the lock fails.
bool commCopy(std::uint32_t uOfs, void* pOut, std::size_t uLen) {
  StateS& s = state();
  if (s.pComm == nullptr || !r7zzSrvCli_LockShare()) return false;
  std::memcpy(pOut, s.pComm->bfRaw + uOfs, uLen);
  r7zzSrvCli_ReleaseShare();
  return true;
}

std::uint32_t signedByte(std::uint8_t b) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(b))); }

}  // namespace

std::uint32_t r7zzServerI_DataRefresh(bool bClear) {
  StateS& s = state();
  if (s.pComm == nullptr || !r7zzSrvCli_LockShare()) return R7ZZSRVI_NO_ITEM;
  if (bClear) std::memset(g_cache, 0, sizeof(g_cache));
  else std::memcpy(g_cache, &s.pComm->sBlk.sImage, sizeof(g_cache));
  r7zzSrvCli_ReleaseShare();
  return R7ZZSRVI_OK;
}

std::uint32_t r7zzServerI_DataGet(std::int32_t iItem, std::uint32_t uIdx, std::uint32_t a2, std::int32_t a3,
                                  std::uint32_t a4, std::uint32_t* pVal) {
  (void)a2;
  (void)a4;
  std::uint32_t v = 0;
  std::uint32_t uResult = R7ZZSRVI_NO_ITEM;
  Loc loc{};
  if (dataItemLoc(iItem, uIdx, a3, &loc)) {
    Image img;
    imageSnapshot(&img);
    v = loc.bByte ? img.b[loc.uAt] : img.word(loc.uAt);
    uResult = R7ZZSRVI_OK;
  }
  if (pVal != nullptr) *pVal = v;
  return uResult;
}

std::uint32_t r7zzServerI_StatGet(std::int32_t iItem, std::uint32_t* pVal) {
  StateS& s = state();
  // The region from the link descriptor on, as the server keeps it.
  static_assert(R7ZZ_SRVCLI_CLEAR_FROM == R7ZZ_OFS_LNKDESCR, "snapshot starts at the descriptor");
  std::uint8_t snap[R7ZZ_SRVCLI_CLEAR_BYTES];
  auto at = [&snap](std::uint32_t uOfs) -> const std::uint8_t* { return snap + (uOfs - R7ZZ_SRVCLI_CLEAR_FROM); };
  auto word = [&at](std::uint32_t uOfs) {
    std::uint32_t v = 0;
    std::memcpy(&v, at(uOfs), sizeof(v));
    return v;
  };
  bool bServer = false;
  if (s.pComm != nullptr && r7zzSrvCli_LockShare()) {
    std::memcpy(snap, s.pComm->bfRaw + R7ZZ_SRVCLI_CLEAR_FROM, sizeof(snap));
    r7zzSrvCli_ReleaseShare();
    bServer = true;
  } else {
    std::memset(snap, 0, sizeof(snap));
    std::memcpy(snap + (R7ZZ_OFS_IMAGE - R7ZZ_SRVCLI_CLEAR_FROM), g_cache, sizeof(g_cache));
  }
  srvi::keepAliveIfDue();

  std::uint32_t v = 0;
  std::uint32_t uResult = R7ZZSRVI_OK;
  const std::uint32_t uHw = word(R7ZZ_OFS_HWTYPE) & 0xFFFFu;
  switch (iItem) {
    // Values of the image: from the comm block, or from the data cache.
    case 60: v = uHw & 0x0FFFu; break;
    case 71: v = word(R7ZZ_OFS_BOUTTACT); break;
    case 72: v = word(R7ZZ_OFS_BIOFCCFG); break;
    case 88: v = *at(R7ZZ_OFS_IMAGE + 16u); break;
    case 89: v = *at(R7ZZ_OFS_IMAGE + 196u); break;
    case 92: v = word(R7ZZ_OFS_IMAGE); break;
    case 93: v = word(R7ZZ_OFS_IMAGE + 4u); break;
    case 94: v = word(R7ZZ_OFS_IMAGE + 8u); break;
    case 138: v = (uHw >> 12) & 0x7u; break;
    case 139: v = (uHw >> 15) & 0x1u; break;
    // Status bytes and the status record: only a server has them.
    case 17: case 59: case 109: case 110: case 111: case 112: case 113: case 114:
      if (!bServer) {
        uResult = R7ZZSRVI_NO_ITEM;
        break;
      }
      if (iItem == 59) v = word(R7ZZ_OFS_STATUS) & 0x0Fu;
      else if (iItem == 17) v = signedByte(*at(R7ZZ_OFS_PRGSET));
      else v = signedByte(*at(R7ZZ_OFS_DATAAVAIL + static_cast<std::uint32_t>(iItem - 109)));
      break;
    default:
      uResult = R7ZZSRVI_NO_ITEM;
      break;
  }
  if (pVal != nullptr) *pVal = v;
  return uResult;
}

bool r7zzServerI_StatusRecGet(std::uint8_t uIdx, R7ZZServerI_StatusRecS* psRec) {
  if (uIdx != 0 || psRec == nullptr) return false;  // the block holds one status record
  R7ZZServerI_StatusRecS sRec{};
  if (!commCopy(R7ZZ_OFS_STATUS, &sRec, sizeof(sRec))) return false;
  *psRec = sRec;
  return true;
}

std::uint32_t r7zzServerI_DevStateGet(std::uint8_t uIdx) {
  R7ZZServerI_StatusRecS sRec{};
  if (!r7zzServerI_StatusRecGet(uIdx, &sRec)) return 0;
  return (sRec.uWord[0] & 0xF0u) >> 4;
}

bool r7zzServerI_MeasValueGet(std::uint8_t uPlane, std::uint8_t uItem, R7ZZSrvCliMeasS* psRec) {
  if (uPlane != 0 || uItem >= R7ZZ_SRVCLI_MEAS_ITEMS || psRec == nullptr) return false;
  R7ZZSrvCliMeasS sRec{};
  if (!commCopy(R7ZZ_OFS_MEASVAL + 8u * uItem, &sRec, sizeof(sRec))) return false;
  *psRec = sRec;
  return true;
}

bool r7zzServerI_Block1kGet(std::uint32_t uUnused, std::uint8_t* pBuf) {
  (void)uUnused;
  return pBuf != nullptr && commCopy(R7ZZ_OFS_BLOCK1K, pBuf, 4u * R7ZZ_SRVCLI_BLOCK1K_WORDS);
}

bool r7zzServerI_SpectrumGet(std::uint32_t uUnused, std::uint8_t* pBuf) {
  (void)uUnused;
  return pBuf != nullptr && commCopy(R7ZZ_OFS_SPECTRUM, pBuf, 2u * R7ZZ_SRVCLI_SPECTRUM_VALUES);
}

bool r7zzServerI_ScopeFifoRead(std::uint8_t uPlane, std::uint8_t uItemA, std::uint8_t uItemB,
                               R7ZZServerI_ScopeRecS* psOutA, R7ZZServerI_ScopeRecS* psOutB) {
  StateS& s = state();
  if (uPlane != 0) return false;  // the block holds the rings of one plane
  if ((psOutA != nullptr && uItemA >= R7ZZ_SRVCLI_SCOPE_RINGS) ||
      (psOutB != nullptr && uItemB >= R7ZZ_SRVCLI_SCOPE_RINGS))
    return false;
  if (s.pComm == nullptr || !r7zzSrvCli_LockShare()) return false;
  R7ZZSrvCliCommS& blk = s.pComm->sBlk;
  // Both drawn from one ring: one drain serves both outputs.
  const bool bSame = psOutA != nullptr && psOutB != nullptr && uItemA == uItemB;
  struct Ring {
    R7ZZServerI_ScopeRecS* pOut;
    unsigned n;
    std::uint32_t rd;
    std::uint32_t wr;
  } r[2] = {{psOutA, uItemA, 0, 0}, {bSame ? nullptr : psOutB, uItemB, 0, 0}};
  bool bSound = true;
  for (auto& ring : r) {
    if (ring.pOut == nullptr) continue;
    ring.rd = blk.uScopeRdIdx[ring.n] & 0xFFFFu;
    ring.wr = blk.uScopeWrIdx[ring.n];
    // Indexes outside the ring mean a damaged block: nothing is read.
    if (ring.rd >= R7ZZ_SRVCLI_SCOPE_ENTRIES || ring.wr >= R7ZZ_SRVCLI_SCOPE_ENTRIES) bSound = false;
  }
  unsigned uCount = 0;
  if (bSound) {
    while (uCount < R7ZZ_SRVCLI_SCOPE_ENTRIES) {
      bool bEmpty = false;
      for (auto& ring : r)
        if (ring.pOut != nullptr && ring.rd == ring.wr) bEmpty = true;
      if (bEmpty) break;
      for (auto& ring : r) {
        if (ring.pOut == nullptr) continue;
        ring.pOut->sEntry[uCount] = blk.sScope[ring.n].sEntry[ring.rd];
        ring.rd = (ring.rd + 1u) % R7ZZ_SRVCLI_SCOPE_ENTRIES;
      }
      ++uCount;
    }
    for (auto& ring : r)
      if (ring.pOut != nullptr) blk.uScopeRdIdx[ring.n] = ring.rd;
  }
  r7zzSrvCli_ReleaseShare();
  if (!bSound) return false;
  if (psOutA != nullptr) psOutA->uCount = static_cast<std::uint16_t>(uCount);
  if (psOutB != nullptr) {
    if (bSame) std::memcpy(psOutB->sEntry, psOutA->sEntry, sizeof(R7ZZSrvCliScopeEntS) * uCount);
    psOutB->uCount = static_cast<std::uint16_t>(uCount);
  }
  return true;
}

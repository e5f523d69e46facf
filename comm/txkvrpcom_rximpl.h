#pragma once
// Helpers shared by the answer handlers (not for callers outside them).
#include <cstdint>

#include "txkvrpcom.h"
#include "txkvrpcom_rx.h"

namespace txkvrpcom_rx {

using Pair = bfPyPComCmndChanS;

inline txkvrpcom_StateS& st() { return txkvrpcom_State(); }
inline txkvrpcom_DataS& dev() { return st().bfPyPCom_Data; }
inline txkvrpcom_DataS& cli() { return st().bfPyPComBData; }

// Parts of a command word: group (bits 20-27), channel or kind (16-19),
// parameter (0-15).
inline unsigned grp(std::uint32_t w) { return (w >> 20) & 0xFFu; }
inline unsigned chan(std::uint32_t w) { return (w >> 16) & 0x0Fu; }
inline unsigned par(std::uint32_t w) { return w & 0xFFFFu; }
inline constexpr std::uint32_t word(unsigned g, unsigned c, unsigned p) {
  return (static_cast<std::uint32_t>(g) << 20) | (static_cast<std::uint32_t>(c) << 16) | p;
}
inline constexpr Pair pair(std::uint32_t uCmnd, std::uint32_t uValue = 0) { return Pair{uCmnd, uValue}; }
inline constexpr Pair kNull{0, 0};

inline unsigned hwType() { return dev().HwTypePort & 0x0FFFu; }
inline bool hw17() { return hwType() == 17u; }
inline std::uint32_t protocVers() { return dev().ProtocVers; }

// Set record of the programming set (nullptr if it were ever out of range).
inline std::uint32_t* progSet(txkvrpcom_DataS& d) {
  const unsigned s = st().bfPyPComProgSet;
  return s < TXKVRPCOM_SETS ? d.Set[s] : nullptr;
}
// Stores v into set word w of the device copy's programming set.
inline void devSetWord(unsigned w, std::uint32_t v) {
  if (std::uint32_t* p = progSet(dev())) p[w] = v;
}
// Set word w of the client copy's programming set (0 if out of range).
inline std::uint32_t cliSetWord(unsigned w) {
  const std::uint32_t* p = progSet(cli());
  return p ? p[w] : 0u;
}
// Highest set number the device has (0 with none).
inline std::uint8_t topSet() {
  const unsigned n = txkvrpcom_SetCountGet();
  return static_cast<std::uint8_t>(n > 0 ? n - 1u : 0u);
}

// Acceptance: true when the answer acknowledges the pending pair (it is then
// the last accepted one). An error word or a channel above 10 makes the
// pending pair the null pair; any other unmatched answer leaves it.
bool accept(const Pair& a);
// Sets the pair of the next telegram (not from the ring).
void txSet(const Pair& next);
// Takes the ring's pair at the read index into the next telegram.
void txFromRing(const Pair& next);

// Set while a download waits for the hardware type it checks first.
extern bool g_bDwCheck;
// Set when the device refused the download (txkvrpcom_DwLdRefused).
extern bool g_bDwRefused;

// The upload table: decodes an accepted answer into the device copy and
// gives the next pair. False when the word has no row of its own (the
// caller's group rule applies).
bool upDecode(const Pair& a, Pair& next);

}  // namespace txkvrpcom_rx

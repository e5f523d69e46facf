#pragma once
// Shared fixture of the device data image tests: a server state as after the
// upload reset of link mode 1 with both copies equal, and helpers to read the
// write ring.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <vector>

#include "txkvrpcom.h"

inline bool operator==(const bfPyPComCmndChanS& a, const bfPyPComCmndChanS& b) {
  return a.uCmnd == b.uCmnd && a.uValue == b.uValue;
}
inline std::ostream& operator<<(std::ostream& os, const bfPyPComCmndChanS& p) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{0x%08X, 0x%X}", p.uCmnd, p.uValue);
  return os << buf;
}

using Pairs = std::vector<bfPyPComCmndChanS>;

class ImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    txkvrpcom_StateReset();
    txkvrpcom_____Init_(eTxkInit_UpLdCyc);
    txkvrpcom_Data____Latch();
    txkvrpcom__Cmnd_DonePut(0);
  }

  static txkvrpcom_StateS& st() { return txkvrpcom_State(); }
  static txkvrpcom_DataS& dev() { return st().bfPyPCom_Data; }
  static txkvrpcom_DataS& cli() { return st().bfPyPComBData; }
  static std::uint32_t* devSet(unsigned s) { return dev().Set[s]; }
  static std::uint32_t* cliSet(unsigned s) { return cli().Set[s]; }

  // The pairs waiting in the ring, oldest first (the ring is left as is).
  static Pairs queued() {
    Pairs out;
    const txkvrpcom_StateS& s = st();
    for (unsigned r = s.bfPyPComCoIndxCmnd; r != s.bfPyPComPrIndxCmnd; r = (r + 1) % TXKVRPCOM_RING_SIZE)
      out.push_back(s.bfPyPComBufferCmnd[r]);
    return out;
  }
  // Takes every waiting pair out, as the answer handler does one by one.
  static Pairs drain() {
    Pairs out;
    while (const bfPyPComCmndChanS* p = txkvrpcom_RingPeek()) {
      out.push_back(*p);
      txkvrpcom_RingAdvance();
    }
    return out;
  }
  // Queues filler pairs until only `freeLeft` entries are free.
  static void fillRingTo(unsigned freeLeft) {
    unsigned i = 0;
    while (txkvrpcom_RingFree() > freeLeft) ASSERT_TRUE(txkvrpcom_RingPut(0x00000099u, i++));
  }
  static bool sameState(const txkvrpcom_StateS& a, const txkvrpcom_StateS& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
  }
};

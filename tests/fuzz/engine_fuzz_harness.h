#pragma once
// One fuzz input through the engine: the bytes are a program of steps that
// put client records into the command ring and run the dispatcher, hand
// answers (framed or as bare pairs) to the telegram layer and the answer
// handlers in any phase, and scribble on the comm block's scope indexes.
// Nothing opens a link or a network connection: link records (codes 1 and
// 2) are turned into ignored codes. Used by the libFuzzer target
// (engine_fuzz.cpp) and by the seeded gtest run of other compilers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "r7ktprot.h"
#include "r7zzprotlink.h"
#include "r7zzservecmd.h"
#include "r7zzserverg_tick.h"
#include "testenv.h"
#include "txkvrpcom.h"
#include "txkvrpcom_rx.h"

namespace enginefuzz {

class Reader {
 public:
  Reader(const std::uint8_t* d, std::size_t n) : d_(d), n_(n) {}
  bool more() const { return pos_ < n_; }
  std::uint8_t u8() { return pos_ < n_ ? d_[pos_++] : 0; }
  std::uint32_t u32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(u8()) << (8 * i);
    return v;
  }
  std::size_t take(std::uint8_t* out, std::size_t len) {
    std::size_t k = 0;
    while (k < len && pos_ < n_) out[k++] = d_[pos_++];
    return k;
  }

 private:
  const std::uint8_t* d_;
  std::size_t n_;
  std::size_t pos_ = 0;
};

inline std::uint32_t frozenClock() { return 0; }
inline void noExit() { std::abort(); }  // the clock never moves: the watchdog must not run

// The comm block of the runs, allocated at its exact size so that the
// sanitizer sees every write past it.
inline R7ZZSrvCliCommU* commBlock() {
  static std::unique_ptr<R7ZZSrvCliCommU> c(new R7ZZSrvCliCommU);
  return c.get();
}

inline void setUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  // The mutex is a named object: a fuzz run beside tests or other runs
  // names it under a prefix of its own.
  t4kvrtest::useOwnIpcPrefix();
  r7zzSrvCli_MutexCreate();
  std::atexit(r7zzSrvCli_MutexDelete);
}

inline void runOne(const std::uint8_t* data, std::size_t size) {
  setUpOnce();
  R7ZZSrvCliCommU* comm = commBlock();
  std::memset(comm, 0, sizeof *comm);
  r7zzServerG_EngineReset();
  r7zzServerG_ClockSet(frozenClock);
  r7zzServerG_WatchdogExitSet(noExit);
  r7zzServerG_AliveSet(0);
  r7zzProt_CommBlockSet(comm);
  r7ktProt_CommBlockSet(comm);
  txkvrpcom_____Init_(eTxkInit_UpLdCyc);

  Reader in(data, size);
  int steps = 0;
  while (in.more() && ++steps < 4096) {
    const std::uint8_t op = in.u8();
    switch (op % 6) {
      case 0: {  // client records, then one dispatcher call
        const unsigned n = 1u + (op >> 4) % 10u;
        for (unsigned i = 0; i < n; ++i) {
          R7ZZCliToSrvCmdS r{};
          r.uCmnd = in.u8();
          if (r.uCmnd == 1 || r.uCmnd == 2) r.uCmnd += 200;  // no links from fuzz input
          r.iArg1 = static_cast<std::int32_t>(in.u32());
          r.iArg2 = static_cast<std::int32_t>(in.u32());
          r.iArg3 = static_cast<std::int32_t>(in.u32());
          r.iArg4 = static_cast<std::int32_t>(in.u32());
          // Only into a ring with room: a full or damaged ring would make
          // the put retry for 100 ms (that is tested elsewhere).
          const std::uint32_t put = comm->sBlk.uPutIdx, get = comm->sBlk.uGetIdx;
          if (put >= R7ZZ_SRVCLI_RING_SLOTS || get >= R7ZZ_SRVCLI_RING_SLOTS ||
              (put + 1u) % R7ZZ_SRVCLI_RING_SLOTS == get)
            continue;
          std::uint32_t ticket;
          if (r7zzSrvCli_PutCommandTicket(comm, &r, &ticket)) r7zzSrvCli_CommandDone(comm, ticket);
        }
        r7zzServerG_ServeClientCommands(comm);
        break;
      }
      case 1: {  // a framed answer in some phase
        R7KTProt_StateS& st = r7ktProt_State();
        st.eCommState = static_cast<std::int32_t>(in.u8() % 6);
        const R7KTProt_MoniCmndS& m = sMoniCmnd[in.u8() % R7KTPROT_STEPS];
        const std::uint8_t how = in.u8();
        std::uint16_t len = m.uRxLen;
        if (how & 0x80) len = static_cast<std::uint16_t>(in.u8() * 5u);  // odd, short or long lengths
        std::uint8_t* rx = r7ktProt_RxTelegram();
        std::memset(rx, 0, R7KTPROT_RX_BUF);
        in.take(rx, len < R7KTPROT_RX_BUF ? len : R7KTPROT_RX_BUF);
        if (how & 1) std::memcpy(rx + 4, &txkvrpcom_TxPtr_Get()->uCmnd, 4);  // acknowledges the request
        if ((how & 2) && len >= 12 && len <= R7KTPROT_RX_BUF && (len & 1) == 0) {
          std::memcpy(rx, &m.uHead, 2);
          const std::uint16_t sum = r7ktProt_TxRxChecksum(static_cast<std::uint16_t>((len - 4) / 2), rx + 4);
          std::memcpy(rx + 2, &sum, 2);
        }
        r7ktProt_RxHandle(m.uHead, len);
        break;
      }
      case 2:
      case 3: {  // a bare pair to a handler; case 3 answers the pending request
        bfPyPComCmndChanS a{in.u32(), in.u32()};
        if (op % 6 == 3) a.uCmnd = txkvrpcom_TxPtr_Get()->uCmnd;
        switch ((op >> 3) % 3) {
          case 0: txkvrpcom_UpLdRxAck(&a); break;
          case 1: txkvrpcom_DwLdRxAck(&a); break;
          default: txkvrpcom_DataRxAck(&a); break;
        }
        break;
      }
      case 4: {  // shared memory is outside input too
        const unsigned ring = in.u8() % R7ZZ_SRVCLI_SCOPE_RINGS;
        comm->sBlk.uScopeRdIdx[ring] = in.u32();
        comm->sBlk.uScopeWrIdx[ring] = in.u32();
        if (op & 0x40) comm->sBlk.uGetIdx = in.u32();
        if (op & 0x80) comm->sBlk.uPutIdx = in.u32();
        break;
      }
      default: {  // a phase change and the monitor mask
        r7ktComm_Init(static_cast<std::int32_t>(in.u8() % 5));
        r7ktProt_MoniSet(in.u8() % 2, in.u32(), in.u8());
        break;
      }
    }
  }
}

}  // namespace enginefuzz

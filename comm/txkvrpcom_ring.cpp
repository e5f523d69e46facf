// The device write ring and the two stores.
#include "txkvrpcom_ring.h"

#include <initializer_list>

namespace {

// Indices wrap modulo 64. One slot always stays empty so that full and empty can be told apart,
// which limits the ring to 63 pairs.
constexpr std::uint8_t kMask = TXKVRPCOM_RING_SIZE - 1u;
static_assert((TXKVRPCOM_RING_SIZE & kMask) == 0, "ring size is a power of two");

// Group 0x02, parameter 3, value 0. It is queued after the field pairs of a store run.
constexpr std::uint32_t kSavePair = 0x00200003u;

// One store run: queues differing fields and notes what happened.
class StoreRun {
 public:
  // A field sent as {uCmnd, client value}; the device copy follows only when
  // the pair is in the ring.
  template <typename T>
  void send(T& dev, const T& cli, std::uint32_t uCmnd) {
    // The pair's value is the client value widened to 32 bits, so byte fields go as 0..255.
    sendAs(dev, cli, uCmnd, static_cast<std::uint32_t>(cli));
  }
  template <typename T>
  void sendAs(T& dev, const T& cli, std::uint32_t uCmnd, std::uint32_t uValue) {
    // A field that could not be queued stays different in the device copy, so the next store finds
    // it again and retries it.
    if (dev == cli) return;
    // The device copy changes only once the pair is queued, so later stores compare against what
    // the device is actually sent.
    if (txkvrpcom_RingPut(uCmnd, uValue)) {
      dev = cli;
      ++queued_;
      changed_ = true;
    } else {
      pending_ = true;
    }
  }
  // A field the device gets with the save (no pair of its own).
  void copy(std::uint32_t& dev, std::uint32_t cli) {
    // These fields send no pair of their own. Setting changed_ makes finish queue the save pair
    // that carries them.
    if (dev == cli) return;
    dev = cli;
    changed_ = true;
  }
  // Save pair and command-done, the same for both stores.
  int finish() {
    txkvrpcom_StateS& s = txkvrpcom_State();
    // A save pair is needed when this run changed anything or an earlier save pair did not fit.
    if (changed_ || s.bSaveDue) {
      txkvrpcom__Cmnd_DonePut(0);
      if (txkvrpcom_RingPut(kSavePair, 0u)) {
        s.bSaveDue = 0;
        ++queued_;
      } else {
        s.bSaveDue = 1;
      }
    } else if (pending_) {
      // Differences that did not fit: not done; the next store sends them.
      txkvrpcom__Cmnd_DonePut(0);
    } else {
      // Nothing to send: done now, the device has nothing to acknowledge.
      txkvrpcom__Cmnd_DonePut(1);
    }
    // The count includes the save pair when it was queued.
    return queued_;
  }

 private:
  int queued_ = 0;
  bool changed_ = false;
  bool pending_ = false;
};

}  // namespace

// The ring is full when the slot after the write index is the read index. For example, write 63
// and read 0 give next 0, so it is full. A successful put sets cycle-done to -1 so clients see a
// command pending.
bool txkvrpcom_RingPut(std::uint32_t uCmnd, std::uint32_t uValue) {
  txkvrpcom_StateS& s = txkvrpcom_State();
  const std::uint8_t w = s.bfPyPComPrIndxCmnd & kMask;
  const std::uint8_t next = static_cast<std::uint8_t>((w + 1u) & kMask);
  if (next == (s.bfPyPComCoIndxCmnd & kMask)) return false;
  s.bfPyPComBufferCmnd[w] = bfPyPComCmndChanS{uCmnd, uValue};
  s.bfPyPComPrIndxCmnd = next;
  txkvrpcom__CycleDonePut(0xFFFFFFFFu);
  return true;
}

unsigned txkvrpcom_RingCount() {
  const txkvrpcom_StateS& s = txkvrpcom_State();
  // For example, write 2 and read 60 give (2 - 60) & 63 = 6 pairs.
  return static_cast<unsigned>((s.bfPyPComPrIndxCmnd - s.bfPyPComCoIndxCmnd) & kMask);
}

unsigned txkvrpcom_RingFree() { return TXKVRPCOM_RING_SIZE - 1u - txkvrpcom_RingCount(); }

bool txkvrpcom_RingEmpty() { return txkvrpcom_RingCount() == 0u; }

// The oldest pair stays in its slot until RingAdvance. A put cannot reuse that slot while it is
// unread.
const bfPyPComCmndChanS* txkvrpcom_RingPeek() {
  const txkvrpcom_StateS& s = txkvrpcom_State();
  if (txkvrpcom_RingEmpty()) return nullptr;
  return &s.bfPyPComBufferCmnd[s.bfPyPComCoIndxCmnd & kMask];
}

void txkvrpcom_RingAdvance() {
  txkvrpcom_StateS& s = txkvrpcom_State();
  // Advancing an empty ring does nothing.
  if (txkvrpcom_RingEmpty()) return;
  s.bfPyPComCoIndxCmnd = static_cast<std::uint8_t>((s.bfPyPComCoIndxCmnd + 1u) & kMask);
}

void txkvrpcom_RingClear() {
  txkvrpcom_StateS& s = txkvrpcom_State();
  for (bfPyPComCmndChanS& e : s.bfPyPComBufferCmnd) e = bfPyPComCmndChanS{0, 0};
  s.bfPyPComPrIndxCmnd = 0;
  s.bfPyPComCoIndxCmnd = 0;
  // Also drops a save pair that was still due, so the next store sends one only if it finds
  // differences.
  s.bSaveDue = 0;
}

// Compares the system fields of the two copies and queues the differences in a fixed order.
// Returns the number of pairs queued.
int txkvrpcom_DataSys_Store() {
  txkvrpcom_StateS& s = txkvrpcom_State();
  txkvrpcom_DataS& dev = s.bfPyPCom_Data;
  const txkvrpcom_DataS& cli = s.bfPyPComBData;
  StoreRun run;

  // Each character gets its own pair with its index in bits 16-19. For example, code character 11
  // gives 0x002B000A.
  for (unsigned i = 0; i < TXKVRPCOM_CODE_CHARS; ++i)
    run.send(dev.Prod__Code[i], cli.Prod__Code[i], 0x0020000Au + (i << 16));
  for (unsigned i = 0; i < TXKVRPCOM_SERIAL_CHARS; ++i)
    run.send(dev.ProdSerial[i], cli.ProdSerial[i], 0x0020000Bu + (i << 16));

  // The MAC words and network fields share parameter 0x0C, with sub-index 0..5 in bits 16-19.
  run.send(dev.Mac___Addr[0], cli.Mac___Addr[0], 0x0020000Cu);
  run.send(dev.Mac___Addr[1], cli.Mac___Addr[1], 0x0021000Cu);
  run.send(dev.Ip____Addr, cli.Ip____Addr, 0x0022000Cu);
  run.send(dev.SubNetAddr, cli.SubNetAddr, 0x0023000Cu);
  run.send(dev.GatewayAddr, cli.GatewayAddr, 0x0024000Cu);
  run.send(dev.Ip____Mode, cli.Ip____Mode, 0x0025000Cu);

  for (unsigned k = 0; k < TXKVRPCOM_KINDS; ++k)
    run.send(dev.MeasUnit[k], cli.MeasUnit[k], 0x00800000u + (k << 16));

  run.send(dev.RemAct__Hw, cli.RemAct__Hw, 0x00400004u);
  run.send(dev.GonWheDir, cli.GonWheDir, 0x00400006u);
  run.send(dev.AccAlarm, cli.AccAlarm, 0x0040000Du);
  run.send(dev.RpmAlarm, cli.RpmAlarm, 0x0040000Eu);

  // The row goes in bits 16-19 and the item in the low bits. For example, row 2 item 4 gives
  // 0x00B20004.
  for (unsigned row = 0; row < TXKVRPCOM_BALALG_ROWS; ++row)
    for (unsigned item = 0; item < TXKVRPCOM_BALALG_ITEMS; ++item)
      run.send(dev.BalAlgPar[row][item], cli.BalAlgPar[row][item], 0x00B00000u + (row << 16) + item);

  run.send(dev.BOutTAct, cli.BOutTAct, 0x00200007u);
  // Queued ahead of the pin logic pairs.
  run.send(dev.BIOFcCfg, cli.BIOFcCfg, 0x00F60000u);

  // The 24 V logic functions mean something only when the I/O function
  // configuration enables them.
  if ((cli.BIOFcCfg & 7u) != 0) {
    // The compared field excludes the pin, but the pair's value carries pin + 1 in its low bits.
    // For example, logic 0x100 on pin 4 is sent as 0x105.
    for (unsigned pin = 0; pin < TXKVRPCOM_PINS; ++pin)
      run.sendAs(dev._24VIO_Log[pin], cli._24VIO_Log[pin], 0x00F80000u, cli._24VIO_Log[pin] | (pin + 1u));
  }

  // Only the first two reference angles of each plane are stored, and only with the save pair.
  run.copy(dev.WB2WeRefAnglTr[0][0], cli.WB2WeRefAnglTr[0][0]);
  run.copy(dev.WB2WeRefAnglTr[1][0], cli.WB2WeRefAnglTr[1][0]);
  run.copy(dev.WB2WeRefAnglTr[0][1], cli.WB2WeRefAnglTr[0][1]);
  run.copy(dev.WB2WeRefAnglTr[1][1], cli.WB2WeRefAnglTr[1][1]);

  return run.finish();
}

// Compares the programming set's record in both copies. Returns the number of pairs queued.
int txkvrpcom_DataSet_Store() {
  txkvrpcom_StateS& s = txkvrpcom_State();
  const unsigned set = s.bfPyPComProgSet;
  if (set >= TXKVRPCOM_SETS) return 0;  // never so: every writer of the programming set checks it
  std::uint32_t* dev = s.bfPyPCom_Data.Set[set];
  const std::uint32_t* cli = s.bfPyPComBData.Set[set];
  StoreRun run;

  auto field = [&](unsigned w, std::uint32_t uCmnd) { run.send(dev[w], cli[w], uCmnd); };

  field(txkvrpcom_SetWordTFilterUp(3), 0x00830001u);
  field(txkvrpcom_SetWordTFilterDw(3), 0x00830002u);
  // For kinds 4, 5, 9 and 10 only the Up filter word is compared and sent.
  for (unsigned k : {4u, 5u, 9u, 10u}) field(txkvrpcom_SetWordTFilterUp(k), 0x00800001u + (k << 16));

  field(eSetW_RpmDefault, 0x00400001u);
  // Entry i is the command word of control word 2 + i. It is built as in controlXWord: kind in
  // bits 16-19 plus 3 + item. For example, entry 5 (kind 3, item 2) is 0x00830005.
  static const std::uint32_t kControlX[8] = {0x00800003u, 0x00800004u, 0x00810003u, 0x00830003u,
                                             0x00830004u, 0x00830005u, 0x00890003u, 0x008A0003u};
  for (unsigned i = 0; i < 8; ++i) field(eSetW_Control_X + i, kControlX[i]);
  field(eSetW_LogOType + 0, 0x00810006u);
  field(eSetW_LogOType + 1, 0x00890006u);
  field(eSetW_LogOType + 2, 0x008A0006u);
  field(eSetW_LogOTTrg + 0, 0x00810007u);
  field(eSetW_LogOTTrg + 1, 0x00890007u);
  field(eSetW_LogOTTrg + 2, 0x008A0007u);
  field(eSetW_RemActAe, 0x00400005u);
  field(eSetW_AutBalIdx, 0x00400007u);
  field(eSetW_UnbalMode, 0x0040000Au);
  field(eSetW_Ae_MeasGain + 0, 0x00890009u);
  field(eSetW_Ae_MeasGain + 1, 0x008A0009u);
  field(eSetW_Ae_ZeroTime, 0x00890008u);
  field(eSetW_AGonWheDir, 0x0040000Cu);

  // The programming set's per-set balancing data has no pair of its own and reaches the device
  // with the save pair.
  txkvrpcom_DataS& dv = s.bfPyPCom_Data;
  const txkvrpcom_DataS& cl = s.bfPyPComBData;
  // Per-set balancing data: words 523, 529, 524, 530 (+ 44 per set).
  for (unsigned ch = 0; ch < TXKVRPCOM_BAL_CHANNELS; ++ch)
    for (unsigned kind24 = 0; kind24 < 2; ++kind24)
      run.copy(txkvrpcom_SetDataRef(dv, set, kind24, ch),
               txkvrpcom_SetDataRef(cl, set, kind24, ch));

  return run.finish();
}

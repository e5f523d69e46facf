// Cyclic chain: the device's changing values, and the pairs of the device
// write ring, which go before the reads.
#include "txkvrpcom_rximpl.h"

namespace txkvrpcom_rx {
namespace {

void cmdDone() { txkvrpcom__Cmnd_DonePut(1); }

// Next pair after the step results of word p (0x0B..0x11) of step c.
Pair resultNext(unsigned p, unsigned c) {
  const std::uint32_t end = p == 0x11u ? 0x00920008u : word(0x009, 0, p + 1u);
  switch (c) {
    case 3: return protocVers() < 6 ? pair(end) : pair(word(0x009, 4, p));
    case 5: return pair(end);
    default: return pair(word(0x009, c + 1u, p));
  }
}

bool sysCyc(const Pair& a, Pair& n) {
  txkvrpcom_StateS& s = st();
  txkvrpcom_DataS& d = dev();
  const unsigned c = chan(a.uCmnd), p = par(a.uCmnd);
  const std::uint32_t v = a.uValue;
  if (c == 5 && p == 0x000C) {
    d.Ip____Mode = static_cast<std::uint8_t>(v);
    n = pair(0x00100005u);
    return true;
  }
  if (c != 0) return false;
  switch (p) {
    case 0x4: {
      const std::uint8_t set = s.bfPyPComStatSet;
      if (set < TXKVRPCOM_SETS) d.PrgSetFlags[set] = static_cast<std::uint8_t>(v);
      if (set > 0 && set < TXKVRPCOM_SETS) {
        s.bfPyPComStatSet = static_cast<std::uint8_t>(set - 1u);
        n = pair(0x00100006u);
      } else {
        n = pair(0x00300000u);
      }
      return true;
    }
    case 0x5:
      s.bfPyPComCurrSet = static_cast<std::uint8_t>(v);
      s.bfPyPComStatSet = topSet();
      n = pair(0x00100006u);
      return true;
    case 0x6:
      // The device's programming set selects the set record the set fields
      // go to: one the image does not have is not taken.
      if (txkvrpcom_SetIndexOk(v & 0xFFu)) s.bfPyPComProgSet = static_cast<std::uint8_t>(v);
      n = pair(0x00100004u, s.bfPyPComStatSet);
      return true;
    case 0x7:
      d.BOutTAct = v;
      n = pair(0x00A00000u);
      return true;
    case 0x8:
      d.Tag = static_cast<std::uint8_t>(v);
      if (protocVers() < 10) {
        n = pair(0x00100005u);
      } else {
        s.bfPyPComCodeIdx = s.bfPyPComSerNIdx = 0;
        n = pair(0x0010000Au);
      }
      return true;
    default:
      return false;
  }
}

bool paramCyc(const Pair& a, Pair& n) {
  txkvrpcom_StateS& s = st();
  txkvrpcom_DataS& d = dev();
  if (chan(a.uCmnd) != 0) return false;
  const std::uint32_t v = a.uValue;
  switch (par(a.uCmnd)) {
    case 0x5: {
      devSetWord(eSetW_RemActAe, v);
      const unsigned mode = (v >> 8) & 0x0Fu;
      n = pair(mode == 1 || mode == 2 ? 0x00920012u : 0x00300007u);
      return true;
    }
    case 0x8:
      d.Alarms = v;
      n = pair(0x00300009u);
      return true;
    case 0x9:
      d.Warnings = v;
      if (s.bfPyPCom__SetupSta == 9)
        n = pair(0x00F10000u, s.bfPyPComPin_Idx + 1u);
      else if (s.bfPyPCom__SetupSta != 0)
        n = pair(0x00920000u);
      else
        n = pair(0x00700003u);
      return true;
    case 0xA:
      devSetWord(eSetW_UnbalMode, v);
      n = pair(hw17() || protocVers() < 4 ? 0x00300008u : 0x0030000Cu);
      return true;
    case 0xC:
      devSetWord(eSetW_AGonWheDir, v);
      n = pair(0x00300008u);
      return true;
    case 0xD:
      d.AccAlarm = v;
      n = pair(protocVers() < 7 ? 0x00700000u : 0x0030000Eu);
      return true;
    case 0xE:
      d.RpmAlarm = v;
      n = pair(0x00700000u);
      return true;
    default:
      return false;
  }
}

bool kindCyc(const Pair& a, Pair& n) {
  txkvrpcom_StateS& s = st();
  const unsigned k = chan(a.uCmnd), p = par(a.uCmnd);
  if (p == 7 && k == 10) {
    // The last field of the set: the reads start over with the pins.
    devSetWord(eSetW_LogOTTrg + 2, a.uValue);
    txkvrpcom___DataAvailPut(1);
    s.bfPyPComPin_Idx = 0;
    n = pair(0x00F10000u, 1);
    return true;
  }
  return false;  // the rest as in the upload
}

bool cycleCyc(const Pair& a, Pair& n) {
  txkvrpcom_StateS& s = st();
  txkvrpcom_DataS& d = dev();
  const unsigned c = chan(a.uCmnd), p = par(a.uCmnd);
  const std::uint32_t v = a.uValue;
  if (p == 0) {
    if (c == 1) {
      cmdDone();
      txkvrpcom__CycleDonePut(v);
    }
    const unsigned step = s.bfPyPCom__SetupSta;
    if (step >= 1 && step <= 7)
      n = pair(0x00920000u + step);
    else if (step == 8)
      n = pair(0x0090000Bu);
    else
      n = pair(0x00900000u);
    return true;
  }
  if (p >= 1 && p <= 8) {
    if (c == 1) {  // a step started: accepted (0) or refused
      cmdDone();
      txkvrpcom__CycleDonePut(v);
      s.bfPyPCom__CycState = 0;
      if (v != 0) {
        s.bfPyPCom__SetupSta = 0;
        n = kNull;
      } else if (p == 8) {
        s.bfPyPCom__SetupSta = 8;
        txkvrpcom_StepWordsUnread(d);
        n = pair(0x0090000Bu);
      } else {
        s.bfPyPCom__SetupSta = static_cast<std::uint8_t>(p >= 2 && p <= 7 ? p : 1u);
        n = pair(0x00920000u);
      }
      return true;
    }
    if (c == 2) {  // cycle poll
      s.bfPyPCom__CycState = v;
      n = pair(0x00300008u);
      return true;
    }
    if (c == 0) {  // a step stopped
      txkvrpcom__CycleDonePut(0);
      // The device acknowledged the stop: done, whether or not a cycle ran.
      cmdDone();
      if (s.bfPyPCom__CycState != 0) {
        s.bfPyPCom__CycState = 0;
        s.bfPyPCom__SetupSta = 0;
        n = pair(0x00100008u);
      } else {
        n = kNull;
      }
      return true;
    }
    return false;
  }
  if (p == 9 || p == 10) {
    txkvrpcom__CycleDonePut(v);
    cmdDone();
    n = pair(0x00920008u);
    return true;
  }
  if (p >= 0x0B && p <= 0x11) {
    if (c >= TXKVRPCOM_STEPS) {  // a step the image does not have
      n = pair(0x00100001u);
      return true;
    }
    std::uint32_t* rows[] = {d.WB2WeRefRPM_Tr,    d.WB2WeRefBalMTr,    d.WB2WeRefBalPTr,   d.WB2WeRefAnglTr[0],
                             d.WB2WeRefAnglTr[1], d.WB2WeOutAnglTr[0], d.WB2WeOutAnglTr[1]};
    rows[p - 0x0B][c] = v;
    n = resultNext(p, c);
    return true;
  }
  switch (p) {
    case 0x12:
      cmdDone();
      txkvrpcom__CycleDonePut(v);
      if (c == 2) {
        // Gap zeroing result: both copies, so the client sees it without a latch.
        devSetWord(eSetW_AeGZeroStat, v);
        if (std::uint32_t* w = progSet(cli())) w[eSetW_AeGZeroStat] = v;
        n = pair(0x00300007u);
      } else {
        n = kNull;
      }
      return true;
    case 0x13:
    case 0x14:
      (p == 0x13 ? d.WB2WeRefGoniom : d.WB2WeRefBalM) = v;
      cmdDone();
      n = pair(0x00920008u);
      return true;
    case 0x15:
      cmdDone();
      n = kNull;
      return true;
    case 0x16: case 0x17: case 0x18: case 0x19:
      cmdDone();
      txkvrpcom__CycleDonePut(v);
      n = kNull;
      return true;
    case 0x1A:
    case 0x1B:
      // The answer to a client's question for one weight-selection angle
      // (codes 99 and 101: step 26 or 27, angle index in the channel). It is
      // the reference angle of that index, which the question cleared and
      // which codes 21, 99 and 101 copy to the client. The set's own stored
      // angles stay as they are: the question may name the head (-1) or
      // another set than the programmed one.
      if (c < TXKVRPCOM_STEPS) d.WB2WeRefAnglTr[p == 0x1B ? 1 : 0][c] = v;
      cmdDone();
      n = kNull;
      return true;
    default:
      if (p > 27) {
        n = pair(0x00100001u);
        return true;
      }
      return false;
  }
}

bool ioCyc(const Pair& a, Pair& n) {
  txkvrpcom_StateS& s = st();
  txkvrpcom_DataS& d = dev();
  const unsigned c = chan(a.uCmnd), p = par(a.uCmnd);
  const std::uint32_t v = a.uValue;
  if (p == 1 && c <= 2) {  // echo (console) mode on
    s.bfPyPCom__EchoMode = 1;
    cmdDone();
    n = kNull;
    return true;
  }
  if (s.bfPyPComPin_Idx >= TXKVRPCOM_PINS) s.bfPyPComPin_Idx = 0;
  const unsigned pin = s.bfPyPComPin_Idx;
  switch (c) {
    case 1:
      d._24VIO_Type[pin] = static_cast<std::uint8_t>(v);
      n = pair(static_cast<std::uint8_t>(v) == 2 ? 0x00F40000u : 0x00F20000u, pin + 1u);
      return true;
    case 2:
    case 4: {
      d.Pin24VIn[pin] = ((v >> 8) & 0xFFu) == 2 ? 1 : 0;
      s.bfPyPComPin_Idx = static_cast<std::uint8_t>(pin + 1u);
      if (s.bfPyPComPin_Idx < d._24VIO_Num && s.bfPyPComPin_Idx < TXKVRPCOM_PINS) {
        n = pair(0x00F10000u, s.bfPyPComPin_Idx + 1u);
      } else {
        s.bfPyPComPin_Idx = 0;
        n = pair(s.bfPyPCom__SetupSta == 9 ? 0x00300008u : 0x00F00000u);
      }
      return true;
    }
    case 3:
      // The output was switched: the client's wait for it ends here.
      cmdDone();
      n = pair(0x00F10000u, pin + 1u);
      return true;
    default:
      return false;
  }
}

// The chain's next pair for an accepted answer.
Pair cycNext(const Pair& a) {
  Pair n = kNull;
  const unsigned g = grp(a.uCmnd), p = par(a.uCmnd);
  switch (g) {
    case 0x001:
      if (sysCyc(a, n) || upDecode(a, n)) return n;
      return pair(0x00100001u);
    case 0x002:
      if (p == 1 || p == 2 || p == 4 || p == 5 || p == 6 || p == 8 || p == 11 || p == 12) {
        cmdDone();
        return pair(0x00100008u);
      }
      if (p == 0 || p == 3) cmdDone();
      return pair(0x00100001u);
    case 0x003:
      if (paramCyc(a, n) || upDecode(a, n)) return n;
      return pair(0x00100001u);
    case 0x004:
      if (p == 8 || p == 9) {
        cmdDone();
        return pair(0x00100008u);
      }
      return pair(0x00100001u);
    case 0x007:
      if (kindCyc(a, n) || upDecode(a, n)) return n;
      return pair(0x00100001u);
    case 0x008:
      return pair(p < 8 ? 0x00100008u : 0x00100001u);
    case 0x00B:
      return pair(p < 5 ? 0x00100008u : 0x00100001u);
    case 0x009:
      if (cycleCyc(a, n) || upDecode(a, n)) return n;
      return pair(0x00100001u);
    case 0x00A:
      if (upDecode(a, n)) return n;
      return pair(0x00100001u);
    case 0x00F:
      if (ioCyc(a, n) || upDecode(a, n)) return n;
      return pair(0x00100001u);
    default:
      // Group 0 (the null request, measurement buffer and decimation) and
      // any other group.
      if (p == 3 || p == 4) cmdDone();
      st().bfPyPCom__EchoMode = 0;
      return pair(0x00100001u);
  }
}

}  // namespace
}  // namespace txkvrpcom_rx

using namespace txkvrpcom_rx;

void txkvrpcom_DataRxAck(const bfPyPComCmndChanS* pAnswer) {
  if (pAnswer == nullptr || !accept(*pAnswer)) return;
  const Pair next = cycNext(*pAnswer);
  // Queued writes go before the reads, one per acknowledged answer. A pair
  // whose word is the one just acknowledged would be taken for a repeat:
  // the null request goes in between and the pair waits one exchange.
  if (const bfPyPComCmndChanS* q = txkvrpcom_RingPeek()) {
    if (q->uCmnd == pAnswer->uCmnd)
      txSet(kNull);
    else
      txFromRing(*q);
    return;
  }
  txSet(next.uCmnd == pAnswer->uCmnd ? kNull : next);
}

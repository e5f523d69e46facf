// Upload chain: every field of the device into the device copy of the image.
#include "txkvrpcom_rximpl.h"

namespace txkvrpcom_rx {

namespace {

// Reads the device's fields one answer at a time, stores each value in the device copy of the
// image, and picks the request that fetches the next field. txkvrpcom_UpLdRxAck filters an answer
// and passes it to upDecode. upDecode dispatches on the group to one reader each for the system,
// parameter, kind, balancing, balancing algorithm and I/O words. Cursors in st() carry the chain
// from one answer to the next: the product code and serial indexes, the status and programming
// sets, and the pin index. When a known group's word has no matching case, the chain ends with a
// null request; an answer from any other group marks the data available.
constexpr std::uint32_t kMinus1 = 0xFFFFFFFFu;

// Reads group 0x001 words. The parameter picks the field. For the product code and serial, a
// server-side counter picks the position; for network words, the channel does. Any other parameter
// on a nonzero channel returns false.
bool sysRead(const Pair& a, Pair& n) {
  txkvrpcom_StateS& s = st();
  txkvrpcom_DataS& d = dev();
  const unsigned c = chan(a.uCmnd), p = par(a.uCmnd);
  const std::uint32_t v = a.uValue;
  if (p == 0x000Au) {  // product code character, counted by the server
    if (s.bfPyPComCodeIdx < TXKVRPCOM_CODE_CHARS) d.Prod__Code[s.bfPyPComCodeIdx] = static_cast<std::uint8_t>(v);
    ++s.bfPyPComCodeIdx;
    // Stops one character short so that the last byte holds the terminating zero. With a size of
    // 8, characters 0..6 are stored, the zero goes to index 7, and the serial follows.
    if (s.bfPyPComCodeIdx >= TXKVRPCOM_CODE_CHARS - 1u) {
      d.Prod__Code[TXKVRPCOM_CODE_CHARS - 1u] = 0;
      s.bfPyPComCodeIdx = 0;
      // The serial request carries the serial index in its channel field, kept to 4 bits.
      n = pair(word(0x001, s.bfPyPComSerNIdx & 0x0Fu, 0x000B));
    } else {
      n = pair(word(0x001, s.bfPyPComCodeIdx, 0x000A));
    }
    return true;
  }
  if (p == 0x000Bu) {  // serial character
    if (s.bfPyPComSerNIdx < TXKVRPCOM_SERIAL_CHARS) d.ProdSerial[s.bfPyPComSerNIdx] = static_cast<std::uint8_t>(v);
    ++s.bfPyPComSerNIdx;
    if (s.bfPyPComSerNIdx >= TXKVRPCOM_SERIAL_CHARS - 1u) {
      d.ProdSerial[TXKVRPCOM_SERIAL_CHARS - 1u] = 0;
      s.bfPyPComSerNIdx = 0;
      // The serial is complete, so the network words start at channel 0.
      n = pair(0x0010000Cu);
    } else {
      n = pair(word(0x001, s.bfPyPComSerNIdx, 0x000B));
    }
    return true;
  }
  if (p == 0x000Cu) {  // network words: MAC 0, MAC 1, IP, subnet, gateway, mode
    // Each network answer requests the next channel. Channel 5, the mode, ends this part and moves
    // on to balancing algorithm row 0, item 0.
    switch (c) {
      case 0: d.Mac___Addr[0] = v; break;
      case 1: d.Mac___Addr[1] = v; break;
      case 2: d.Ip____Addr = v; break;
      case 3: d.SubNetAddr = v; break;
      case 4: d.GatewayAddr = v; break;
      case 5:
        d.Ip____Mode = static_cast<std::uint8_t>(v);
        n = pair(0x00A00000u);
        return true;
      default: return false;
    }
    n = pair(word(0x001, c + 1u, 0x000C));
    return true;
  }
  // All remaining system words are on channel 0.
  if (c != 0) return false;
  switch (p) {
    case 0x0001:
      d.Sw____Vers[0] = v;
      // Later branches in the chain depend on protocVers(), so this first version word is read
      // before any of them.
      d.ProtocVers = txkvrpcom_ProtocVersOf(v);
      n = pair(0x00100002u);
      return true;
    case 0x0002:
      d.Sw____Vers[1] = v;
      n = pair(0x00100000u);
      return true;
    case 0x0000:
      // Holds the hardware type in the low 12 bits and the port in bits 12..14; the sys.cpp masks
      // split it that way.
      d.HwTypePort = static_cast<std::uint16_t>(v);
      // Next the I/O pin count is read, and the pin loop in ioRead follows.
      n = pair(0x00F00000u);
      return true;
    case 0x0003: {
      // The image has 8 set records: a device that reports more is held to 8.
      const unsigned sets = v & 0xFFu;
      d.SetMaxN = static_cast<std::uint8_t>(sets < TXKVRPCOM_SETS ? sets : TXKVRPCOM_SETS);
      // Starts the set walk at topSet(); the walk counts down one set at a time.
      s.bfPyPComStatSet = topSet();
      n = pair(0x00100007u);
      return true;
    }
    case 0x0007:
      d.BOutTAct = v;
      // Below protocol 10, product code, serial and network words are not requested; the chain
      // goes straight to the balancing algorithm.
      if (protocVers() < 10) {
        n = pair(0x00A00000u);
      } else {
        // Resets both character counters so that the code and the serial fill from index 0.
        s.bfPyPComCodeIdx = s.bfPyPComSerNIdx = 0;
        n = pair(0x0010000Au);
      }
      return true;
    case 0x0008:
      d.Tag = static_cast<std::uint8_t>(v);
      n = pair(0x00100004u, s.bfPyPComStatSet);
      return true;
    case 0x0004: {
      const std::uint8_t set = s.bfPyPComStatSet;
      // A status set outside the image ends the chain.
      if (set >= TXKVRPCOM_SETS) {
        n = kNull;
        return true;
      }
      d.PrgSetFlags[set] = static_cast<std::uint8_t>(v);
      // Nonzero flags mean the set is used, so its fields are read. With zero flags the walk steps
      // down one set, re-reading the tag, whose answer requests the flags of that lower set. Set 0
      // with zero flags ends the chain.
      if (d.PrgSetFlags[set] != 0) {
        s.bfPyPComProgSet = set;  // the set reads that follow address it
        n = pair(0x00200006u, set);
      } else if (set > 0) {
        s.bfPyPComStatSet = static_cast<std::uint8_t>(set - 1u);
        n = pair(0x00100008u);
      } else {
        n = kNull;
      }
      return true;
    }
    default:
      return false;
  }
}

// Reads group 0x003 words on channel 0 only. The next request depends on hw17() and the protocol
// version.
bool paramRead(const Pair& a, Pair& n) {
  txkvrpcom_DataS& d = dev();
  if (chan(a.uCmnd) != 0) return false;
  const std::uint32_t v = a.uValue;
  const std::uint32_t pv = protocVers();
  switch (par(a.uCmnd)) {
    case 0x0:
      devSetWord(eSetW_Set_Header, v);
      // A hw17 device skips the remote actuator version word (0xB).
      n = pair(hw17() ? 0x00300001u : 0x0030000Bu);
      return true;
    case 0xB:
      d.RemActVers = v;
      n = pair(0x00300001u);
      return true;
    case 0x1:
      devSetWord(eSetW_RpmDefault, v);
      n = pair(0x00300005u);
      return true;
    case 0x5:
      devSetWord(eSetW_RemActAe, v);
      n = pair(0x00300007u);
      return true;
    case 0x7:
      devSetWord(eSetW_AutBalIdx, v);
      n = pair(0x0030000Au);
      return true;
    case 0xA:
      devSetWord(eSetW_UnbalMode, v);
      // For hw17 or protocol below 4, the AGonWheDir word is skipped and the chain goes to kind 0,
      // parameter 3.
      n = pair(hw17() || pv < 4 ? 0x00700003u : 0x0030000Cu);
      return true;
    case 0xC:
      devSetWord(eSetW_AGonWheDir, v);
      // The value set + 1 names the programming set 1-based. balRead echoes it, and
      // txkvrpcom_WB2We_Data__TrXch takes n - 1 as the set.
      n = !hw17() && pv > 4 ? pair(0x0090001Au, st().bfPyPComProgSet + 1u) : pair(0x00700003u);
      return true;
    case 0x4:
      d.RemAct__Hw = v;
      if (hw17())
        n = pair(pv <= 4 ? 0x00700000u : 0x0030000Du);
      else
        n = pair(0x00300006u);
      return true;
    case 0x6:
      d.GonWheDir = v;
      n = pair(pv <= 4 ? 0x00700000u : 0x0030000Du);
      return true;
    case 0xD:
      d.AccAlarm = v;
      // Example: protocol 5 on a non-hw17 device reads the reference angles next, with -1 as the
      // value. Negative n selects the reference angles in txkvrpcom_WB2We_Data__TrXch.
      if (pv > 6)
        n = pair(0x0030000Eu);
      else if (hw17() || pv <= 4)
        n = pair(0x00700000u);
      else
        n = pair(0x0090001Cu, kMinus1);
      return true;
    case 0xE:
      d.RpmAlarm = v;
      n = hw17() ? pair(0x00700000u) : pair(0x0090001Cu, kMinus1);
      return true;
    default:
      return false;
  }
}

bool kindRead(const Pair& a, Pair& n) {
  txkvrpcom_StateS& s = st();
  const unsigned k = chan(a.uCmnd);  // 0..10 (acceptance)
  const std::uint32_t v = a.uValue;
  const std::uint32_t pv = protocVers();
  // Defaults to null: any kind and parameter pair without a follow-up step ends the chain while
  // still returning true.
  n = kNull;
  switch (par(a.uCmnd)) {
    case 0: {  // measuring unit, kinds in the device's order
      dev().MeasUnit[k] = v;
      // Units are read in the order 0..5, 7, 6, 8, 9, 10, and then the tag. A hw17 device goes
      // from kind 7 straight to the tag.
      switch (k) {
        case 5: n = pair(0x00770000u); break;
        case 7: n = pair(hw17() ? 0x00100008u : 0x00760000u); break;
        case 6: n = pair(0x00780000u); break;
        case 8: n = pair(0x00790000u); break;
        case 9: n = pair(0x007A0000u); break;
        case 10: n = pair(0x00100008u); break;
        default: n = pair(word(0x007, k + 1u, 0)); break;  // 0..4 -> next kind (2 too)
      }
      return true;
    }
    case 1:
      devSetWord(txkvrpcom_SetWordTFilterUp(k), v);
      switch (k) {
        case 3: n = pair(0x00730002u); break;
        case 4: n = pair(0x00750001u); break;
        case 5:
          if (hw17()) {
            // The short variant's upload ends here; the pins follow.
            txkvrpcom___DataAvailPut(1);
            // Resets the pin index before the pin request. That answer comes back on group 0x00F,
            // channel 1, which ioRead has no case for, so the chain ends there.
            s.bfPyPComPin_Idx = 0;
            n = pair(0x00F10000u, 1);
          } else {
            n = pair(0x00790001u);
          }
          break;
        case 9: n = pair(0x00790003u); break;
        case 10: n = pair(0x007A0003u); break;
        default: break;
      }
      return true;
    case 2:
      devSetWord(txkvrpcom_SetWordTFilterDw(k), v);
      if (k == 3) n = pair(0x00730003u);
      return true;
    case 3: {
      // Maps a kind to its set word index and the next request for parameter 3. A kind with no row
      // stores nothing and ends the chain.
      static const struct { unsigned k, w; std::uint32_t next; } kRows[] = {
          {0, 2, 0x00700004u}, {1, 4, 0x00710006u}, {3, 5, 0x00730004u}, {9, 8, 0x00790006u}, {10, 9, 0x007A0006u}};
      for (const auto& r : kRows)
        if (r.k == k) {
          devSetWord(r.w, v);
          n = pair(r.next);
        }
      return true;
    }
    case 4:
      if (k == 0) {
        devSetWord(3, v);
        n = pair(0x00710003u);
      } else if (k == 3) {
        devSetWord(6, v);
        n = pair(0x00730005u);
      }
      return true;
    case 5:
      if (k == 3) {
        devSetWord(7, v);
        n = pair(0x00740001u);
      }
      return true;
    case 6:
      if (k == 1) {
        devSetWord(eSetW_LogOType + 0, v);
        n = pair(0x00710007u);
      } else if (k == 9) {
        devSetWord(eSetW_LogOType + 1, v);
        // Protocol 1 and below skip the zero-time and gain words for kind 9. Protocol 2 and above
        // go through parameter 8, then 9, then back to 7.
        n = pair(pv <= 1 ? 0x00790007u : 0x00790008u);
      } else if (k == 10) {
        devSetWord(eSetW_LogOType + 2, v);
        // Below protocol 2, the gain word for kind 10 is skipped.
        n = pair(pv < 2 ? 0x007A0007u : 0x007A0009u);
      }
      return true;
    case 7:
      if (k == 1) {
        devSetWord(eSetW_LogOTTrg + 0, v);
        n = pair(0x00730001u);
      } else if (k == 9) {
        devSetWord(eSetW_LogOTTrg + 1, v);
        n = pair(0x007A0001u);
      } else if (k == 10) {
        devSetWord(eSetW_LogOTTrg + 2, v);
        // The last field of a set: the next lower set, or the end.
        if (s.bfPyPComStatSet > 0) {
          --s.bfPyPComStatSet;
          // Re-reads the tag, whose answer requests the flags of the new lower set. At set 0, n
          // stays null and the chain ends.
          n = pair(0x00100008u);
        }
      }
      return true;
    case 8:
      if (k == 9) {
        devSetWord(eSetW_Ae_ZeroTime, v);
        n = pair(0x00790009u);
      }
      return true;
    case 9:
      if (k == 9) {
        devSetWord(eSetW_Ae_MeasGain + 0, v);
        n = pair(0x00790007u);
      } else if (k == 10) {
        devSetWord(eSetW_Ae_MeasGain + 1, v);
        n = pair(0x007A0007u);
      }
      return true;
    default:
      return false;
  }
}

// Handles per-set data of kinds 23/24 (parameters 0x1A/0x1B) and the reference angles of planes
// 0/1 (parameters 0x1C/0x1D), each for channels 0 and 1.
bool balRead(const Pair& a, Pair& n) {
  txkvrpcom_StateS& s = st();
  txkvrpcom_DataS& d = dev();
  const unsigned c = chan(a.uCmnd), p = par(a.uCmnd);
  const std::uint32_t v = a.uValue;
  const unsigned set = s.bfPyPComProgSet;
  const bool setOk = set < TXKVRPCOM_SETS;
  switch (p) {
    case 0x1A:
    case 0x1B: {
      if (c > 1) break;
      const unsigned kind24 = p == 0x1B ? 1u : 0u;
      // Stores the value only when the programming set is in range, but the chain advances either
      // way.
      if (setOk) txkvrpcom_SetDataRef(d, set, kind24, c) = v;
      if (c == 0)
        n = pair(word(0x009, 1, p), set + 1u);
      else
        n = p == 0x1A ? pair(0x0090001Bu, set + 1u) : pair(0x00700003u);
      return true;
    }
    case 0x1C:
      if (c > 1) break;
      d.WB2WeRefAnglTr[0][c] = v;
      // Channel 0 is followed by channel 1 of the same plane, and channel 1 by plane 1.
      n = c == 0 ? pair(0x0091001Cu, kMinus1) : pair(0x0090001Du, kMinus1);
      return true;
    case 0x1D:
      if (c > 1) break;
      d.WB2WeRefAnglTr[1][c] = v;
      n = c == 0 ? pair(0x0091001Du, kMinus1) : pair(0x00700000u);
      return true;
    default:
      break;
  }
  // Any other parameter, or a channel above 1, requests software version word 0, which runs the
  // system part of the chain again.
  n = pair(0x00100001u);
  return true;
}

bool balAlgRead(const Pair& a, Pair& n) {
  const unsigned row = chan(a.uCmnd), item = par(a.uCmnd);
  if (row >= TXKVRPCOM_BALALG_ROWS || item >= TXKVRPCOM_BALALG_ITEMS) {
    n = kNull;  // a row or item the image does not have
    return true;
  }
  dev().BalAlgPar[row][item] = a.uValue;
  if (item < TXKVRPCOM_BALALG_ITEMS - 1u)
    n = pair(a.uCmnd + 1u);
  else
    n = row == 0 ? pair(0x00A10000u) : row == 1 ? pair(0x00A20000u) : pair(0x00300004u);
  return true;
}

bool ioRead(const Pair& a, Pair& n) {
  txkvrpcom_StateS& s = st();
  txkvrpcom_DataS& d = dev();
  const unsigned c = chan(a.uCmnd);
  const std::uint32_t v = a.uValue;
  if (c == 0 && par(a.uCmnd) == 0) {
    // The image has 25 pins: a device that reports more is held to 25.
    const unsigned pins = v & 0xFFu;
    d._24VIO_Num = static_cast<std::uint8_t>(pins < TXKVRPCOM_PINS ? pins : TXKVRPCOM_PINS);
    s.bfPyPComPin_Idx = 0;
    // Requests the log of pin 1; pins are numbered 1-based in the request value.
    n = pair(0x00F70000u, 1);
    return true;
  }
  if (c == 7) {
    // Keeps only bits 16..23 of the answer.
    if (s.bfPyPComPin_Idx < TXKVRPCOM_PINS) d._24VIO_Log[s.bfPyPComPin_Idx] = v & 0x00FF0000u;
    n = pair(0x00F50000u);
    return true;
  }
  if (c == 5) {
    d.BIOFcCfg = v;
    ++s.bfPyPComPin_Idx;
    // The loop ends at the smaller of the reported count and the image's pin count, and then the
    // set count is read.
    if (s.bfPyPComPin_Idx < d._24VIO_Num && s.bfPyPComPin_Idx < TXKVRPCOM_PINS) {
      n = pair(0x00F70000u, s.bfPyPComPin_Idx + 1u);
    } else {
      s.bfPyPComPin_Idx = 0;
      n = pair(0x00100003u);
    }
    return true;
  }
  return false;
}

}  // namespace

bool upDecode(const Pair& a, Pair& n) {
  // Starts n as null, so a reader that returns without choosing a request leaves the chain ending.
  n = kNull;
  switch (grp(a.uCmnd)) {
    case 0x001: return sysRead(a, n);
    case 0x002:
      n = pair(0x00300000u);  // the programming set is chosen: its fields follow
      return true;
    case 0x003: return paramRead(a, n);
    case 0x007: return kindRead(a, n);
    case 0x009: return balRead(a, n);
    case 0x00A: return balAlgRead(a, n);
    case 0x00F: return ioRead(a, n);
    default: return false;
  }
}

}  // namespace txkvrpcom_rx

using namespace txkvrpcom_rx;

void txkvrpcom_UpLdRxAck(const bfPyPComCmndChanS* pAnswer) {
  // Null or rejected answers are dropped without sending anything.
  if (pAnswer == nullptr || !accept(*pAnswer)) return;
  Pair next = kNull;
  if (!upDecode(*pAnswer, next)) {
    switch (grp(pAnswer->uCmnd)) {
      case 0x001: case 0x003: case 0x007: case 0x00A: case 0x00F:
        next = kNull;  // a word of a known group without a row: the chain ends
        break;
      default:
        // Any other group, the null request's answer among them: the upload
        // is complete.
        txkvrpcom___DataAvailPut(1);
        next = kNull;
        break;
    }
  }
  // Every accepted answer results in exactly one send, even when the request is null.
  txSet(next);
}

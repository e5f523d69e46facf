// Download chain: the client copy of the image to the device.
#include "txkvrpcom_rximpl.h"

namespace txkvrpcom_rx {
namespace {

// All bits set; the chain sends it as the value of the words 0x0090001E, 0x00900021 and 0x00900015
// instead of a client field.
constexpr std::uint32_t kMinus1 = 0xFFFFFFFFu;

// Reads the client copy's record of the programming set; a programming set outside the image gives
// 0 rather than an index past Set.
std::uint32_t setData(unsigned kind24, unsigned ch) {
  const unsigned set = st().bfPyPComProgSet;
  return set < TXKVRPCOM_SETS ? txkvrpcom_SetDataRef(cli(), set, kind24, ch) : 0u;
}

// Measuring units go in the device's order of kinds.
constexpr unsigned kUnitOrder[TXKVRPCOM_KINDS] = {0, 1, 2, 3, 4, 5, 7, 6, 8, 9, 10};

// k is the kind whose unit the device just acknowledged; the next kind in kUnitOrder goes out with
// the client unit, e.g. k 7 is followed by kind 6 (word 0x00860000), and kind 6 by kind 8.
Pair unitsNext(unsigned k) {
  txkvrpcom_StateS& s = st();
  // On hardware type 17 the list ends at kind 7, so kinds 6, 8, 9 and 10 are never sent there.
  const bool bLast = k == 10 || (k == 7 && hw17());
  if (bLast) {
    // The set part follows, from the highest set down.
    s.bfPyPComStatSet = hw17() ? 0 : topSet();
    return pair(0x00200008u, cli().Tag);
  }
  for (unsigned i = 0; i + 1 < TXKVRPCOM_KINDS; ++i)
    if (kUnitOrder[i] == k) {
      const unsigned kn = kUnitOrder[i + 1];
      return pair(word(0x008, kn, 0), cli().MeasUnit[kn]);
    }
  return kNull;
}

// The next flagged set from S down: "new set" for sets above 0, the
// programming set directly for set 0, "delete set 0" when none is flagged.
Pair nextSet() {
  txkvrpcom_StateS& s = st();
  const txkvrpcom_DataS& d = dev();
  // A set number beyond the image starts the search at the top set. Example: flags on sets 1 and
  // 3, start 4: set 3 is found, value 0x00030003, and the programming and stat sets both become 3.
  unsigned set = s.bfPyPComStatSet < TXKVRPCOM_SETS ? s.bfPyPComStatSet : TXKVRPCOM_SETS - 1u;
  // Unsigned count stops at 1; set 0 is handled below because it takes a different word.
  for (; set >= 1; --set)
    if (d.PrgSetFlags[set] != 0) {
      s.bfPyPComProgSet = s.bfPyPComStatSet = static_cast<std::uint8_t>(set);
      return pair(0x00200001u, (set << 16) | set);
    }
  if (d.PrgSetFlags[0] != 0) {
    s.bfPyPComProgSet = s.bfPyPComStatSet = 0;
    return pair(0x00200006u, 0);
  }
  return pair(0x00200002u, 0);
}

// Runs after a set's last word (0x008A0007): set 0 closes with the save; otherwise the stat set
// drops by one and the Tag pair goes again, so nextSet continues below the set just sent.
Pair afterSets() {
  txkvrpcom_StateS& s = st();
  if (s.bfPyPComStatSet == 0) return pair(0x00200003u, 0);
  --s.bfPyPComStatSet;
  return pair(0x00200008u, cli().Tag);
}

// One acknowledged answer; false when the word has no row.
bool dwDecode(const Pair& a, Pair& n) {
  txkvrpcom_StateS& s = st();
  txkvrpcom_DataS& d = dev();
  const txkvrpcom_DataS& c = cli();
  const unsigned g = grp(a.uCmnd), ch = chan(a.uCmnd), p = par(a.uCmnd);
  const std::uint32_t v = a.uValue;
  // The chain starts with 0x00100001, whose answer stores the protocol version, so every later
  // branch on pv sees the device's value.
  const std::uint32_t pv = protocVers();
  const unsigned prog = s.bfPyPComProgSet;
  // Cases that return true with n still null end the download: the null request goes out and its
  // answer sets data available.
  n = kNull;
  switch (g) {
    case 0x001:
      if (ch != 0) return false;
      switch (p) {
        case 0x1:
          d.Sw____Vers[0] = v;
          d.ProtocVers = txkvrpcom_ProtocVersOf(v);
          n = pair(0x00100002u);
          return true;
        case 0x2:
          d.Sw____Vers[1] = v;
          n = pair(0x00100000u);
          return true;
        case 0x0:
          // The type is read a second time in the chain (after 0x00100002); a mismatch here also
          // refuses and stops with the null pair.
          d.HwTypePort = static_cast<std::uint16_t>(v);
          // A device of another hardware type is not written.
          if ((d.HwTypePort & 0x0FFFu) != (c.HwTypePort & 0x0FFFu)) {
            g_bDwRefused = true;
            n = kNull;
          } else {
            n = pair(0x00100003u);
          }
          return true;
        case 0x3: {
          const unsigned sets = v & 0xFFu;
          // A count of 200 sets with a smaller image is stored as TXKVRPCOM_SETS, so later loops
          // over sets stay inside PrgSetFlags and Set.
          d.SetMaxN = static_cast<std::uint8_t>(sets < TXKVRPCOM_SETS ? sets : TXKVRPCOM_SETS);
          n = pair(0x00200007u, c.BOutTAct);
          return true;
        }
        default:
          return false;
      }
    case 0x002:
      if (ch != 0) return false;
      switch (p) {
        case 0x0: n = pair(0x00200003u, 1); return true;
        case 0x3:
          // The first save restores the factory values; the last ends the
          // download.
          if (s.bfPyPCom_DwFactory == 1) {
            s.bfPyPCom_DwFactory = 0;
            n = pair(0x00100001u);
          }
          return true;
        case 0x7: n = pair(0x00F60000u, c.BIOFcCfg); return true;
        case 0x8: n = nextSet(); return true;
        case 0x1: n = pair(0x00200006u, prog); return true;
        case 0x2: n = pair(0x00200003u, 0); return true;
        case 0x6:
          s.bfPyPComCurrSet = static_cast<std::uint8_t>(prog);
          n = pair(0x00200005u, prog);
          return true;
        case 0x5: n = pair(0x00400001u, cliSetWord(eSetW_RpmDefault)); return true;
        default: return false;
      }
    case 0x004:
      if (ch != 0) return false;
      switch (p) {
        case 0x4:
          if (!hw17()) {
            n = pair(0x00400006u, c.GonWheDir);
            return true;
          }
          // Type 17 has no direction pair and goes straight to the alarm or unit pairs of case
          // 0x6.
          [[fallthrough]];
        case 0x6:
          n = pv < 5 ? pair(0x00800000u, c.MeasUnit[0]) : pair(0x0040000Du, c.AccAlarm);
          return true;
        case 0xD:
          // Versions 7 and up send the speed alarm; type 17 or versions below 5 go to the units;
          // versions 5 and 6 go to the angle pairs.
          if (pv >= 7)
            n = pair(0x0040000Eu, c.RpmAlarm);
          else if (hw17() || pv < 5)
            n = pair(0x00800000u, c.MeasUnit[0]);
          else
            n = pair(0x0090001Eu, kMinus1);
          return true;
        case 0xE:
          n = hw17() ? pair(0x00800000u, c.MeasUnit[0]) : pair(0x0090001Eu, kMinus1);
          return true;
        case 0x1:
          n = hw17() ? pair(0x00400007u, cliSetWord(eSetW_AutBalIdx)) : pair(0x00400005u, cliSetWord(eSetW_RemActAe));
          return true;
        case 0x5: n = pair(0x00400007u, cliSetWord(eSetW_AutBalIdx)); return true;
        case 0x7: n = pair(0x0040000Au, cliSetWord(eSetW_UnbalMode)); return true;
        case 0xA:
          n = !hw17() && pv > 3 ? pair(0x0040000Cu, cliSetWord(eSetW_AGonWheDir)) : pair(0x00800003u, cliSetWord(2));
          return true;
        case 0xC:
          n = !hw17() && pv > 4 ? pair(0x00900016u, prog + 1u) : pair(0x00800003u, cliSetWord(2));
          return true;
        default: return false;
      }
    case 0x008: {
      if (p == 0) {
        n = unitsNext(ch);
        return true;
      }
      struct Row { std::uint32_t ack, next; unsigned w; };
      // Each row maps an acknowledged set word to the next word and the client set word sent with
      // it; words whose successor depends on type or version are in the switch below.
      static const Row kRows[] = {
          {0x00800003u, 0x00800004u, 3},  {0x00800004u, 0x00810003u, 4},
          {0x00810003u, 0x00810006u, 10}, {0x00810006u, 0x00810007u, 13},
          {0x00810007u, 0x00830001u, txkvrpcom_SetWordTFilterUp(3)},
          {0x00830001u, 0x00830002u, txkvrpcom_SetWordTFilterDw(3)},
          {0x00830002u, 0x00830003u, 5},  {0x00830003u, 0x00830004u, 6},
          {0x00830004u, 0x00830005u, 7},  {0x00830005u, 0x00840001u, txkvrpcom_SetWordTFilterUp(4)},
          {0x00840001u, 0x00850001u, txkvrpcom_SetWordTFilterUp(5)},
          {0x00890001u, 0x00890003u, 8},  {0x00890003u, 0x00890006u, 11},
          {0x00890008u, 0x00890009u, 20}, {0x00890009u, 0x00890007u, 14},
          {0x00890007u, 0x008A0001u, txkvrpcom_SetWordTFilterUp(10)},
          {0x008A0001u, 0x008A0003u, 9},  {0x008A0003u, 0x008A0006u, 12},
          {0x008A0009u, 0x008A0007u, 15},
      };
      for (const Row& r : kRows)
        if (r.ack == a.uCmnd) {
          n = pair(r.next, cliSetWord(r.w));
          return true;
        }
      switch (a.uCmnd) {
        case 0x00850001u:
          // Type 17 closes with the save right after this word, since it downloads set 0 only and
          // afterSets is not needed.
          n = hw17() ? pair(0x00200003u, 0) : pair(0x00890001u, cliSetWord(txkvrpcom_SetWordTFilterUp(9)));
          return true;
        case 0x00890006u:
          n = pv < 2 ? pair(0x00890007u, cliSetWord(14)) : pair(0x00890008u, cliSetWord(19));
          return true;
        case 0x008A0006u:
          n = pv < 2 ? pair(0x008A0007u, cliSetWord(15)) : pair(0x008A0009u, cliSetWord(21));
          return true;
        case 0x008A0007u:
          n = afterSets();
          return true;
        default:
          return false;
      }
    }
    case 0x009:
      switch (p) {
        case 0x1E: n = pair(0x0090001Fu, c.WB2WeRefAnglTr[0][0]); return true;
        case 0x1F:
          // Each angle goes for channel 0, then channel 1: 0x0090001F acknowledged on channel 0
          // sends 0x0091001F with [0][1], and that answer on channel 1 moves on to 0x00900020.
          n = ch == 1 ? pair(0x00900020u, c.WB2WeRefAnglTr[1][0]) : pair(0x0091001Fu, c.WB2WeRefAnglTr[0][1]);
          return true;
        case 0x20:
          n = ch == 1 ? pair(0x00900021u, kMinus1) : pair(0x00910020u, c.WB2WeRefAnglTr[1][1]);
          return true;
        case 0x21: n = pair(0x00800000u, c.MeasUnit[0]); return true;
        case 0x16: n = pair(0x00900017u, setData(0, 0)); return true;
        // Same two-channel order for the set data: (0,0), (0,1), (1,0), (1,1), then the
        // programming set number plus one.
        case 0x17: n = ch == 1 ? pair(0x00900018u, setData(1, 0)) : pair(0x00910017u, setData(0, 1)); return true;
        case 0x18: n = ch == 1 ? pair(0x00900019u, prog + 1u) : pair(0x00910018u, setData(1, 1)); return true;
        case 0x19: n = pair(0x00900015u, kMinus1); return true;
        case 0x15: n = pair(0x00800003u, cliSetWord(2)); return true;
        default: return false;
      }
    case 0x00B: {
      const unsigned row = ch, item = p;
      if (row >= TXKVRPCOM_BALALG_ROWS || item >= TXKVRPCOM_BALALG_ITEMS) return false;
      // Items run within a row, then the next row from item 0; e.g. the last item of row 0 is
      // followed by word 0x00B10000 with BalAlgPar[1][0]. After the last row the remote-action
      // pair follows.
      if (item + 1u < TXKVRPCOM_BALALG_ITEMS)
        n = pair(a.uCmnd + 1u, c.BalAlgPar[row][item + 1u]);
      else if (row + 1u < TXKVRPCOM_BALALG_ROWS)
        n = pair(word(0x00B, row + 1u, 0), c.BalAlgPar[row + 1u][0]);
      else
        n = pair(0x00400004u, c.RemAct__Hw);
      return true;
    }
    case 0x00F:
      if (ch == 6 && p == 0) {
        // With the low three bits of BIOFcCfg clear the output pair is skipped and the balancing
        // table starts at once.
        if ((c.BIOFcCfg & 7u) == 0) {
          n = pair(0x00B00000u, c.BalAlgPar[0][0]);
        } else {
          s.bfPyPComPin_Idx = 11;
          n = pair(0x00F80000u, c._24VIO_Log[11] | 12u);
        }
        return true;
      }
      if (ch == 8) {
        n = pair(0x00B00000u, c.BalAlgPar[0][0]);
        return true;
      }
      return false;
    default:
      return false;
  }
}

}  // namespace
}  // namespace txkvrpcom_rx

using namespace txkvrpcom_rx;

void txkvrpcom_DwLdStart() {
  // Read the hardware type before anything is written (see the header).
  g_bDwCheck = true;
  // Both flags are set before the first pair goes out, so txkvrpcom_DwLdRefused never reports the
  // previous download.
  g_bDwRefused = false;
  txSet(pair(0x00100000u));
}

void txkvrpcom_DwLdRxAck(const bfPyPComCmndChanS* pAnswer) {
  if (pAnswer == nullptr) return;
  // An error word (or a channel the device does not have) ends the download
  // with the null request: the rest of the client copy and the closing save
  // never reach the device.
  if ((pAnswer->uCmnd & 0xF0000000u) != 0 || chan(pAnswer->uCmnd) > 10u) g_bDwRefused = true;
  if (!accept(*pAnswer)) return;
  const Pair& a = *pAnswer;
  // Only the first type answer after txkvrpcom_DwLdStart is the check; a match sends the
  // automatic-mode pair, a mismatch sends nothing more.
  if (g_bDwCheck && a.uCmnd == 0x00100000u) {
    g_bDwCheck = false;
    txkvrpcom_DataS& d = dev();
    d.HwTypePort = static_cast<std::uint16_t>(a.uValue);
    const bool bSame = (d.HwTypePort & 0x0FFFu) == (cli().HwTypePort & 0x0FFFu);
    if (!bSame) g_bDwRefused = true;
    txSet(bSame ? pair(0x00200000u, 1) : kNull);
    return;
  }
  // Any other accepted answer clears the flag, so a later 0x00100000 answer is handled by
  // dwDecode.
  g_bDwCheck = false;
  Pair next = kNull;
  if (!dwDecode(a, next)) {
    // An unknown word of the download's own groups stops with the null pair; one of groups 0x00B
    // or 0x00F restarts the chain at 0x00100001.
    switch (grp(a.uCmnd)) {
      case 0x001: case 0x002: case 0x004: case 0x008: case 0x009:
        next = kNull;
        break;
      case 0x00B: case 0x00F:
        next = pair(0x00100001u);
        break;
      default:
        // The null request's answer (and any other group): the download is
        // complete.
        txkvrpcom___DataAvailPut(1);
        next = kNull;
        break;
    }
  }
  txSet(next);
}

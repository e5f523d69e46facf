#pragma once
// Support of the AE dashboard tests with the table device of the dashboard
// tests (dash_support.h): it also hands out scripted batches of the gap and
// crash sample rings, and builds the commands of the AE pages.
#include <QList>
#include <QPair>
#include <QVector>
#include <cstring>
#include <utility>

#include "dash_support.h"

namespace aetest {

using Pair = std::pair<std::int32_t, std::int32_t>;  // first word, second word

class AeFakeDevice : public dashtest::FakeDashDevice {
 public:
  // One drain's batch: the gap ring's pairs and the crash ring's.
  void queueBatch(const QVector<Pair>& gap, const QVector<Pair>& crash) { batches << qMakePair(gap, crash); }

  bool scopeFifoRead(std::uint8_t plane, std::uint8_t itemA, std::uint8_t itemB, R7ZZServerI_ScopeRecS* outA,
                     R7ZZServerI_ScopeRecS* outB) override {
    ++drains;
    if (plane != 0 || itemA != 9 || itemB != 10) return false;
    const QPair<QVector<Pair>, QVector<Pair>> b = batches.isEmpty() ? qMakePair(QVector<Pair>(), QVector<Pair>())
                                                                    : batches.takeFirst();
    fill(outA, b.first);
    fill(outB, b.second);
    return true;
  }

  QList<QPair<QVector<Pair>, QVector<Pair>>> batches;
  int drains = 0;

 private:
  static void fill(R7ZZServerI_ScopeRecS* out, const QVector<Pair>& pairs) {
    if (out == nullptr) return;
    out->uCount = static_cast<std::uint16_t>(pairs.size());
    for (int i = 0; i < pairs.size() && i < static_cast<int>(R7ZZ_SRVCLI_SCOPE_ENTRIES); ++i) {
      out->sEntry[i].iVal0 = pairs[i].first;
      out->sEntry[i].iVal1 = pairs[i].second;
    }
  }
};

// Commands of the AE pages as the table device records them.
inline QString monitorOn() { return dashtest::cmd(8, 0, 0x6000, 1, 0); }
inline QString monitorOff() { return dashtest::cmd(8, 0, 0x6000, 0, 0); }
inline QString noiseStart(std::uint32_t argument) { return dashtest::cmd(24, 0x700, argument, 0, 1); }
inline QString noiseStop(std::uint32_t argument) { return dashtest::cmd(24, 0x700, argument, 0, 0); }
inline QString selectSet(int set) { return dashtest::cmd(16, static_cast<std::uint32_t>(set)); }
// What a restart of the scope's data path sends.
inline QStringList restartSequence() { return {monitorOff(), QStringLiteral("R119"), monitorOn()}; }

// True when `part` appears in `all` as a contiguous run.
inline bool containsRun(const QStringList& all, const QStringList& part) {
  for (int i = 0; i + part.size() <= all.size(); ++i)
    if (all.mid(i, part.size()) == part) return true;
  return false;
}

}  // namespace aetest

// The standard update's look at the calibration folder over a noisy serial
// line: how many bytes one reading of C:\CALIB moves each way, how often a
// reading comes through untouched, and how often a look ends without two
// readings alike, against what the count of readings (kUpdListingReadings)
// makes of a reading's chance.
//
// Each look is a run of the tool's update page on the rig of its tests
// (overwrite-all, the device holding a calibration of 2000 bytes in a
// folder of ".", ".." and TCALIB.BIN). The simulated device's console flips
// one bit of a byte, each way, with probability P, from the look's first
// command ("drive C:") on, with a seed of its own for each look; the bytes
// before and after the look pass clean. The look ends at the first command
// that is not "drive", "cd" or "dir"; the fetch that follows a good look is
// answered as failed at once, so that the run ends there. A first look
// over a clean line counts the bytes of one reading. Printed for each look:
// its readings, those that timed out, its bytes each way, its time on the
// tool's clock and its outcome; then the sums: the share of readings
// without a flip, and for each count of readings the failed looks, measured
// up to the count built in (a look allowed fewer readings goes alike up to
// its last one) beside the chance that fewer than two readings of that many
// bytes come through untouched.
//
//   bench_update_listing [looks, default 400] [P, default 1/1000] [first seed, default 1]
//
// P as a probability (0.001) or a fraction (1/1000).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "devsimconsole.h"
#include "devsimvfs.h"
#include "maint_console.h"
#include "maint_session.h"
#include "mainttiming.h"
#include "r7zzfwtiming.h"
#include "r7zzstdupdaterun.h"
#include "testenv.h"
#include "upd_rig.h"
#include "update_bench_rig.h"

namespace {

const std::string kCalib = devsim::Vfs::kCalibPath;
constexpr std::int64_t kCalibTime = 1780000000;

// One console command of a look and the bytes that passed while it ran.
struct Step {
  QString command;
  int code = 0;
  std::uint64_t in = 0, out = 0;  // into the device, out of it
  std::uint64_t flips = 0;        // both ways
};

// What a look did.
struct Look {
  QList<Step> steps;
  bool over = false;
  QString next;  // the first command after the look
  std::uint32_t startTick = 0, ms = 0;
  devsim::LineNoise noise;
  // The flips of each reading: a "cd C:\CALIB" and what follows it up to
  // the next one.
  std::vector<std::uint64_t> readingFlips() const {
    std::vector<std::uint64_t> flips;
    for (const Step& s : steps) {
      if (s.command.startsWith(QLatin1String("cd ")) && s.command.endsWith(QLatin1String("CALIB"))) flips.push_back(0);
      if (!flips.empty()) flips.back() += s.flips;
    }
    return flips;
  }
  int readings() const { return static_cast<int>(readingFlips().size()); }
  int timeOuts() const {
    int n = 0;
    for (const Step& s : steps) n += s.code == kUpdCodeReplyTimeOut;
    return n;
  }
};

bool partOfLook(const QString& command) {
  return command.startsWith(QLatin1String("drive ")) || command.startsWith(QLatin1String("cd ")) ||
         command == QLatin1String("dir");
}

// The chance that fewer than two of n readings come through untouched,
// each with chance q.
double failedLook(double q, int n) { return std::pow(1 - q, n) + n * q * std::pow(1 - q, n - 1); }

}  // namespace

int main(int argc, char** argv) {
  updbench::prepare();
  QApplication app(argc, argv);
  const updbench::Args a = updbench::args(argc, argv, 400);
  const int looks = a.count;
  const double p = a.p;
  const int firstSeed = a.firstSeed;

  updtest::UpdateRig rig;
  updtest::Package package;
  package.fs = updtest::numberedFiles(1);
  const QString pkg = updbench::start(rig, package);
  if (pkg.isEmpty()) return 1;
  const std::vector<std::uint8_t> calib = mainttest::pattern(2000, 7);

  // The look's commands go through with the noise on; the first command
  // after it ends the run.
  Look look;
  double noiseP = 0;
  std::uint64_t seed = 0;
  auto command = rig.page->ops().command;
  rig.page->ops().command = [&](r7zzDirector& d, const QString& line, QString* reply, const QString& localFile,
                                long expectedSize, long progressTotal, bool progress, bool showErrors) -> int {
    if (look.over) return updCodeOther;
    if (look.steps.isEmpty() && !line.startsWith(QLatin1String("drive ")))
      return command(d, line, reply, localFile, expectedSize, progressTotal, progress, showErrors);
    if (!partOfLook(line)) {
      look.ms = sesstest::scaledTick() - look.startTick;
      look.noise = rig.console().lineNoise();
      rig.console().setLineNoise(0);
      look.over = true;
      look.next = line;
      return updCodeOther;
    }
    if (look.steps.isEmpty()) {
      rig.console().setLineNoise(noiseP, seed);
      look.startTick = sesstest::scaledTick();
    }
    const devsim::LineNoise before = rig.console().lineNoise();
    Step s;
    s.command = line;
    s.code = command(d, line, reply, localFile, expectedSize, progressTotal, progress, showErrors);
    const devsim::LineNoise after = rig.console().lineNoise();
    s.in = after.receivedBytes - before.receivedBytes;
    s.out = after.sentBytes - before.sentBytes;
    s.flips = after.receivedFlips + after.sentFlips - before.receivedFlips - before.sentFlips;
    look.steps << s;
    return s.code;
  };

  // One look over the line as set; false when the run never came to one.
  auto oneLook = [&](double prob, std::uint64_t lookSeed) {
    rig.console().setLineNoise(0);
    rig.console().clearFaults();
    rig.console().setActive(false);
    rig.console().format('*');
    rig.console().writeFile(kCalib, calib, kCalibTime);
    QDir(rig.page->updFolderGet() + QStringLiteral("/tcalibcopy")).removeRecursively();
    look = Look();
    noiseP = prob;
    seed = lookSeed;
    rig.run(pkg, true);
    rig.console().setLineNoise(0);
    rig.console().setActive(false);
    rig.takeJournal();
    rig.takeBoxes();
    if (!look.over && !look.steps.isEmpty()) {
      look.ms = sesstest::scaledTick() - look.startTick;
      look.noise = rig.console().lineNoise();
      look.over = true;
    }
    return look.over;
  };

  // The bytes of one reading over a clean line: "cd C:\CALIB" and "dir".
  if (!oneLook(0, 1) || look.steps.size() < 3) {
    std::fprintf(stderr, "the run came to no look at the calibration\n");
    return 1;
  }
  std::printf("clean line, one look:\n");
  for (const Step& s : look.steps)
    std::printf("  %-14s code %2d  bytes in %4llu  out %4llu\n", s.command.toUtf8().constData(), s.code,
                static_cast<unsigned long long>(s.in), static_cast<unsigned long long>(s.out));
  std::printf("  then \"%s\"; %d readings, %u ms\n", look.next.toUtf8().constData(), look.readings(), look.ms);
  const std::uint64_t readIn = look.steps[1].in + look.steps[2].in, readOut = look.steps[1].out + look.steps[2].out;
  const std::uint64_t driveIn = look.steps[0].in, driveOut = look.steps[0].out;
  std::printf("one reading: %llu bytes into the device, %llu out of it, %llu in all; \"drive C:\" %llu + %llu once\n",
              static_cast<unsigned long long>(readIn), static_cast<unsigned long long>(readOut),
              static_cast<unsigned long long>(readIn + readOut), static_cast<unsigned long long>(driveIn),
              static_cast<unsigned long long>(driveOut));

  std::printf("\n%d looks, one bit flipped per byte each way with P = %g, seeds %d..%d, at most %d readings\n", looks,
              p, firstSeed, firstSeed + looks - 1, r7zzfw::kUpdListingReadings);
  int done = 0, failed = 0, readingsAll = 0, timeOutsAll = 0, worstMs = 0, cleanReadings = 0;
  std::uint64_t msAll = 0;
  QMap<int, int> byReadings, alikeAt;  // looks by their readings; good ones by the reading that ended them
  QMap<QString, int> endings;
  QElapsedTimer all;
  all.start();
  for (int s = firstSeed; s < firstSeed + looks; ++s) {
    if (!oneLook(p, static_cast<std::uint64_t>(s))) {
      std::printf("seed %4d  no look\n", s);
      continue;
    }
    ++done;
    const bool good = look.next.startsWith(QLatin1String("get "));
    QString ending = good ? QStringLiteral("two alike") : QStringLiteral("failed");
    for (const QString& l : rig.log())
      if (l.contains(QLatin1String("none shown alike twice"))) ending = QStringLiteral("failed: none alike");
    if (!good && ending == QLatin1String("failed")) {
      bool twoTimeOuts = false;
      for (int i = 1; i < look.steps.size(); ++i)
        twoTimeOuts = twoTimeOuts || (look.steps[i].code == kUpdCodeReplyTimeOut &&
                                      look.steps[i - 1].code == kUpdCodeReplyTimeOut);
      ending = twoTimeOuts ? QStringLiteral("failed: two time-outs in a row") : QStringLiteral("failed: no reading whole");
    }
    failed += !good;
    ++endings[ending];
    ++byReadings[look.readings()];
    if (good) ++alikeAt[look.readings()];
    readingsAll += look.readings();
    timeOutsAll += look.timeOuts();
    msAll += look.ms;
    worstMs = std::max(worstMs, static_cast<int>(look.ms));
    const std::vector<std::uint64_t> flips = look.readingFlips();
    cleanReadings += static_cast<int>(std::count(flips.begin(), flips.end(), 0u));
    std::printf("seed %4d  readings %2d  time-outs %d  bytes in/out %5llu/%5llu  flips %2llu/%2llu  %6u ms  %s\n", s,
                look.readings(), look.timeOuts(), static_cast<unsigned long long>(look.noise.receivedBytes),
                static_cast<unsigned long long>(look.noise.sentBytes),
                static_cast<unsigned long long>(look.noise.receivedFlips),
                static_cast<unsigned long long>(look.noise.sentFlips), look.ms, ending.toUtf8().constData());
    std::fflush(stdout);
  }
  std::printf("\n%d looks in %.0f s: failed %d (%.4f)\n", done, all.elapsed() / 1000.0, failed,
              done > 0 ? double(failed) / done : 0.0);
  for (auto it = endings.cbegin(); it != endings.cend(); ++it)
    std::printf("%6d  %s\n", it.value(), it.key().toUtf8().constData());
  std::printf("readings per look:");
  for (auto it = byReadings.cbegin(); it != byReadings.cend(); ++it) std::printf(" %d:%d", it.key(), it.value());
  std::printf("\nreadings %d, without a flip %d (%.4f), timed out %d (%.4f)\n", readingsAll, cleanReadings,
              readingsAll > 0 ? double(cleanReadings) / readingsAll : 0.0, timeOutsAll,
              readingsAll > 0 ? double(timeOutsAll) / readingsAll : 0.0);
  std::printf("look time on the tool's clock: mean %.0f ms, worst %d ms\n", done > 0 ? double(msAll) / done : 0.0,
              worstMs);

  // A look with fewer readings allowed ends alike up to its last one: it
  // fails where this one failed or needed more readings.
  const double q = std::pow(1 - p, static_cast<double>(readIn + readOut));
  std::printf("\nmodel: a reading of %llu bytes comes through untouched with (1-P)^%llu = %.4f\n",
              static_cast<unsigned long long>(readIn + readOut), static_cast<unsigned long long>(readIn + readOut), q);
  std::printf("readings  failed looks: model (fewer than two untouched)  measured  worst time-outs (none two in a row)\n");
  for (int n = 2; n <= std::max(10, r7zzfw::kUpdListingReadings); ++n) {
    const double f = failedLook(q, n);
    std::printf("%8d  %.5f (1 in %6.0f)  ", n, f, 1 / f);
    if (n <= r7zzfw::kUpdListingReadings) {
      int notAlike = failed;
      for (auto it = alikeAt.cbegin(); it != alikeAt.cend(); ++it)
        if (it.key() > n) notAlike += it.value();
      if (notAlike > 0)
        std::printf("%5d of %d (1 in %6.0f)", notAlike, done, double(done) / notAlike);
      else
        std::printf("%5d of %d %12s", notAlike, done, "");
    } else {
      std::printf("%27s", "-");
    }
    std::printf("  %d x %u ms%s\n", (n + 1) / 2, static_cast<unsigned>(MAINT_TMO_CON_DEFAULT_MS),
                n == r7zzfw::kUpdListingReadings ? "  <- built in" : "");
  }
  return 0;
}

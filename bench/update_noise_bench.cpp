// The standard update over a noisy serial line. The simulated device's
// console (on a pseudo-terminal) flips one bit of a byte, each way, with
// probability P, from a seed of its own for each run; the tool runs one
// overwrite-all update of a small package per seed (its flashing stood in
// for, its long waits counted, not waited) on a device that holds a
// calibration of 2000 bytes. Printed for each run and summed up: the run's
// boxes (folders and device paths left out), and what became of the
// calibration:
//   intact   on the device, its bytes and time as they were;
//   kept     not so on the device, but its copy kept on this PC for the
//            device, which the next update puts back;
//   changed  on the device otherwise, and no copy kept;
//   lost     not on the device, and no copy kept.
//
//   bench_update_noise [runs, default 120] [P, default 1/1000] [first seed, default 1]
//
// P as a probability (0.001) or a fraction (1/1000).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QRegularExpression>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "devsimconsole.h"
#include "devsimvfs.h"
#include "maint_console.h"
#include "testenv.h"
#include "upd_rig.h"
#include "update_bench_rig.h"

namespace {

const std::string kCalib = devsim::Vfs::kCalibPath;
constexpr std::int64_t kCalibTime = 1780000000;

// A box as the summary counts it: its folders and the device's odd names
// left out, one line.
QString boxKey(QString box) {
  box.replace(QRegularExpression(QStringLiteral("/[^ |\n,;]*")), QStringLiteral("<folder>"));
  box.replace(QRegularExpression(QStringLiteral("[A-C]:\\\\[^ |\n,;]*")), QStringLiteral("<device path>"));
  box.replace(QLatin1Char('\n'), QStringLiteral(" / "));
  return box;
}

}  // namespace

int main(int argc, char** argv) {
  updbench::prepare();
  QApplication app(argc, argv);
  const updbench::Args a = updbench::args(argc, argv, 120);
  const int runs = a.count;
  const double p = a.p;
  const int firstSeed = a.firstSeed;

  updtest::UpdateRig rig;
  updtest::Package package;
  package.fs = updtest::numberedFiles(4);
  package.add << updtest::PkgFile{QStringLiteral("ADD1.TXT"), "additional file", 1700000100}
              << updtest::PkgFile{QStringLiteral("SUB/ADD2.TXT"), "another additional file", 1700000200};
  const QString pkg = updbench::start(rig, package);
  if (pkg.isEmpty()) return 1;
  const std::vector<std::uint8_t> calib = mainttest::pattern(2000, 7);
  const QString kept = rig.page->updFolderGet() + QStringLiteral("/tcalibcopy/dev_") +
                       QString::fromLatin1(QByteArray("A000000001").toHex()) + QStringLiteral("/tcalib.bin");

  // The one box of a plain success, as the tool shows it.
  const QString success = QStringLiteral("0|") + r7zzStdUpdatePage::tr("ST_UPDATE_SUCCESS") + QStringLiteral(" - ") +
                          r7zzStdUpdatePage::tr("ST_DOWNLOAD_COMPLETED") + QLatin1Char('|');
  std::printf("%d overwrite-all updates, one bit flipped per byte each way with P = %g, seeds %d..%d\n", runs, p,
              firstSeed, firstSeed + runs - 1);
  QMap<QString, int> endings, calibration;
  int plain = 0;
  QElapsedTimer all;
  all.start();
  for (int seed = firstSeed; seed < firstSeed + runs; ++seed) {
    // Every run on the same device: the package's drives empty, the
    // calibration as it was, nothing kept on this PC.
    rig.console().setLineNoise(0);
    rig.console().clearFaults();
    rig.console().setActive(false);
    rig.console().format('*');
    rig.console().writeFile(kCalib, calib, kCalibTime);
    QDir(rig.page->updFolderGet() + QStringLiteral("/tcalibcopy")).removeRecursively();
    rig.console().setLineNoise(p, static_cast<std::uint64_t>(seed));
    QElapsedTimer one;
    one.start();
    rig.run(pkg, true);
    const devsim::LineNoise noise = rig.console().lineNoise();
    rig.console().setLineNoise(0);
    rig.console().setActive(false);
    rig.takeJournal();

    const QStringList boxes = rig.takeBoxes();
    QStringList keys;
    for (const QString& b : boxes) keys << boxKey(b);
    const QString ending = keys.isEmpty() ? QStringLiteral("(no box)") : keys.join(QStringLiteral(" + "));
    if (boxes == QStringList{success}) ++plain;
    ++endings[ending];

    const auto onDevice = rig.console().readFile(kCalib);
    const auto time = rig.console().fileTime(kCalib);
    const bool copy = updtest::fileContent(kept) ==
                      QByteArray(reinterpret_cast<const char*>(calib.data()), static_cast<int>(calib.size()));
    const char* state = "lost";
    if (onDevice == calib && time == kCalibTime)
      state = "intact";
    else if (copy)
      state = "kept";
    else if (onDevice.has_value())
      state = "changed";
    ++calibration[QLatin1String(state)];
    std::printf("seed %4d  %5.1f s  flips %3llu/%3llu  calibration %-7s  %s\n", seed, one.elapsed() / 1000.0,
                static_cast<unsigned long long>(noise.receivedFlips), static_cast<unsigned long long>(noise.sentFlips),
                state, ending.toUtf8().constData());
    std::fflush(stdout);
  }
  std::printf("\n%d runs in %.0f s: plain success %d\n", runs, all.elapsed() / 1000.0, plain);
  std::printf("calibration:");
  for (auto it = calibration.cbegin(); it != calibration.cend(); ++it)
    std::printf(" %s %d", it.key().toUtf8().constData(), it.value());
  std::printf("\nlast boxes:\n");
  for (auto it = endings.cbegin(); it != endings.cend(); ++it)
    std::printf("%5d  %s\n", it.value(), it.key().toUtf8().constData());
  return 0;
}

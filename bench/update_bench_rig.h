#pragma once
// What the update benchmarks share: the probability of a flipped bit as the
// command line gives it, and the tool's update page on the rig of its tests
// with a device that answers on a pseudo-terminal and a package for it.
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "testenv.h"
#include "upd_rig.h"

namespace updbench {

// P as a probability ("0.001") or a fraction ("1/1000").
inline double probability(const char* text) {
  const std::string t = text;
  const std::size_t slash = t.find('/');
  if (slash == std::string::npos) return std::atof(text);
  const double den = std::atof(t.c_str() + slash + 1);
  return den > 0 ? std::atof(t.substr(0, slash).c_str()) / den : 0;
}

// What a benchmark of the update is asked for on its command line: how many
// runs or looks, P, the first seed.
struct Args {
  int count;
  double p;
  int firstSeed;
};
inline Args args(int argc, char** argv, int defaultCount) {
  return {argc > 1 ? std::atoi(argv[1]) : defaultCount, argc > 2 ? probability(argv[2]) : 1.0 / 1000,
          argc > 3 ? std::atoi(argv[3]) : 1};
}

// The process as the tests set it up, windows drawn off screen unless said
// otherwise; before the application is made.
inline void prepare() {
  t4kvrtest::setUpProcessEnvironment();
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// Starts the device (main unit V1.5.0-R, panel V1.2.0, serial number
// A000000001) and builds the package; empty (after a line on stderr) when
// either failed.
inline QString start(updtest::UpdateRig& rig, const updtest::Package& package) {
  if (!rig.start(mainttest::Medium::Pty)) {
    std::fprintf(stderr, "the simulated device did not start\n");
    return QString();
  }
  rig.console().setPanelVersion("V1.2.0");
  rig.mainUnit(QStringLiteral("V1.5.0"), 'R');
  rig.s.server.serial = "A000000001";
  const QString pkg = updtest::buildPackage(QString::fromStdString(t4kvrtest::tempDir()) + QStringLiteral("/w"),
                                            QStringLiteral("pkg.tar"), package);
  if (pkg.isEmpty()) std::fprintf(stderr, "the package was not made\n");
  return pkg;
}

}  // namespace updbench

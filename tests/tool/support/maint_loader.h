#pragma once
// Support of the loader thread, flashing and forced format tests: the
// session rig (maint_session.h) with the scripted boot-loader backend in
// place of the device's, the loader's pauses recorded instead of slept, and
// the link settings of a serial port without device or of the simulated
// device's console on loopback TCP behind a fake server.
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

#include "maint_session.h"
#include "t4kzzloaderfake.h"

namespace loadertest {

class LoaderRig : public sesstest::SessionRig {
 public:
  LoaderRig();
  ~LoaderRig();

  // Serial port kSerialPort without a device behind it (the scripted
  // backend answers for it).
  void serial(int baud = 115200);
  // The simulated device's console on loopback TCP, reached through the
  // fake server (items: 139 reads 1 so that the console opens without
  // force; 113 reads panelIndex); the console's clock runs four times as
  // fast.
  ::testing::AssertionResult ethernet(int panelIndex = 0);
  // A file of the test that the scripted backend is told to program.
  static QString firmware(const QString& name);

  // The backend's calls as "Name(args)", and their names only.
  QStringList calls() const;
  QStringList names() const;
  // The pauses of the loader runs so far, in milliseconds.
  std::vector<std::uint32_t> pauses() const;
  void clearPauses();

  R7zzLoaderFake fake;
};

// The loader sequence a main-frame run makes when every call succeeds on
// serial port kSerialPort (exitFlag as BootExit's first argument).
QStringList mainFrameRun(const QString& file, int baudIndex, int exitFlag);

}  // namespace loadertest

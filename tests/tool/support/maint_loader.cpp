/*
 * Sets up the boot-loader tests on top of the session rig. The constructor puts the in-process
 * fake in place of the loader backend and sends the loader's sleep calls to a recorder. Recorded
 * pauses go into a process-wide list guarded by a mutex, and each rig starts with that list empty.
 * serial() and ethernet() write the link settings for a run. mainFrameRun builds the call sequence
 * a test compares against calls().
 */
#include "maint_loader.h"

#include <mutex>

#include "devcon.h"
#include "fwflash.h"
#include "loaderutil.h"
#include "t4kzzloaderbackend.h"

namespace loadertest {

namespace {

// File-scope, so the list outlives any one rig. Every access takes this lock, since recordPause
// and pauses() may run on different threads.
std::mutex g_pauseLock;
std::vector<std::uint32_t> g_pauses;

void recordPause(std::uint32_t ms) {
  std::lock_guard<std::mutex> lock(g_pauseLock);
  g_pauses.push_back(ms);
}

}  // namespace

LoaderRig::LoaderRig() {
  r7zzloaderBackendSet(&fake);
  loaderSleepFnSet(recordPause);
  // Empties the list because a previous rig may have left entries in it.
  clearPauses();
}

LoaderRig::~LoaderRig() {
  r7zzloaderBackendSet(nullptr);
  loaderSleepFnSet(nullptr);
  // The recovery hook and the tick source are cleared too, even though only ethernet() sets one of
  // them here.
  fwLoaderRecoverSet(nullptr);
  DevCon_TickSourceSet(nullptr);
}

void LoaderRig::serial(int baud) {
  setSetting(QStringLiteral("link/connMode"), 0);
  setSetting(QStringLiteral("link/communicationPort"), static_cast<int>(mainttest::kSerialPort));
  setSetting(QStringLiteral("link/baudRate"), baud);
}

::testing::AssertionResult LoaderRig::ethernet(int panelIndex) {
  ::testing::AssertionResult started = startDevice(mainttest::Medium::Tcp);
  if (!started) return started;
  useFakeServer();
  // Assigning replaces the whole map, so every other status item reads 0.
  server.items = {{139, 1}, {113, static_cast<std::uint32_t>(panelIndex)}};
  // Installed only once the device has started; a failed start returns before this line.
  DevCon_TickSourceSet(sesstest::scaledTick);
  return ::testing::AssertionSuccess();
}

QString LoaderRig::firmware(const QString& name) {
  const QString path = sesstest::tempPath(name);
  mainttest::writeBytes(path.toStdString(), mainttest::pattern(64));
  return path;
}

QStringList LoaderRig::calls() const {
  QStringList out;
  for (const std::string& c : fake.log()) out << QString::fromStdString(c);
  return out;
}

QStringList LoaderRig::names() const {
  QStringList out;
  for (const std::string& c : fake.names()) out << QString::fromStdString(c);
  return out;
}

std::vector<std::uint32_t> LoaderRig::pauses() const {
  std::lock_guard<std::mutex> lock(g_pauseLock);
  return g_pauses;
}

void LoaderRig::clearPauses() {
  std::lock_guard<std::mutex> lock(g_pauseLock);
  g_pauses.clear();
}

QStringList mainFrameRun(const QString& file, int baudIndex, int exitFlag) {
  // Example: with file "a.bin", baudIndex 3 and exitFlag 0, the list contains "SetBaud(3)",
  // "FlashProg(a.bin,0,0)" and "BootExit(0,1)". The same com string opens the sequence and closes
  // it.
  const QString com = QStringLiteral("1,%1,0.0.0.0").arg(mainttest::kSerialPort);
  return {QStringLiteral("OpenLink(%1)").arg(com),
          QStringLiteral("WaitReset(10000)"),
          QStringLiteral("BootEnter(0,arch)"),
          QStringLiteral("GetType(1)"),
          QStringLiteral("SetBaud(%1)").arg(baudIndex),
          QStringLiteral("FlashErase()"),
          QStringLiteral("BlankChk()"),
          QStringLiteral("FlashProg(%1,0,0)").arg(file),
          QStringLiteral("FlashChk(%1)").arg(file),
          QStringLiteral("BootExit(%1,1)").arg(exitFlag),
          QStringLiteral("CloseLink(%1)").arg(com)};
}

}  // namespace loadertest

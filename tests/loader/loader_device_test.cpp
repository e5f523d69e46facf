// The boot-loader library with its device backend against the simulated
// device's boot loader, on a pseudo-terminal (serial port kCom) and on
// loopback TCP: a whole flashing run and its checks, the file-system format,
// leaving the boot loader with and without restart, and the ways a call
// ends when the answer is damaged, never comes or the program aborts.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "devsim.h"
#include "t4kzzloader.h"
#include "t4kzzloaderbackend.h"
#include "t4kzzloaderdevice.h"
#include "t4kzzloadertiming.h"
#include "testclock.h"
#include "testenv.h"

using t4kvrtest::Clock;
using t4kvrtest::msSince;

namespace {

enum class Medium { Pty, Tcp };

// The serial port the simulator's pseudo-terminal stands for.
constexpr std::uint32_t kCom = 11;

std::vector<std::uint8_t> image(std::size_t n, const std::string& version = std::string()) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 13 + (i >> 9));
  const std::string tag = "FWVERSION=" + version;
  if (!version.empty() && n > tag.size() + 64)
    for (std::size_t i = 0; i <= tag.size(); ++i) v[64 + i] = i < tag.size() ? tag[i] : 0;
  return v;
}

std::string writeFile(const std::string& name, const std::vector<std::uint8_t>& data) {
  const std::string path = t4kvrtest::tempDir() + "/" + name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                               static_cast<std::streamsize>(data.size()));
  return path;
}

std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

class LoaderDevice : public ::testing::TestWithParam<Medium> {
 protected:
  void SetUp() override {
    devsim::BootSettings s = sim.bootLoader().settings();
    s.eraseMs = 60;
    s.progressMs = 10;
    sim.bootLoader().setSettings(s);
    std::string err;
    if (GetParam() == Medium::Pty) {
      ASSERT_TRUE(sim.startPty(&err)) << err;
      setenv(("T4KVR_COM" + std::to_string(kCom)).c_str(), sim.slavePath().c_str(), 1);
      link.eType = R7ZZLOADER_LNK_SERIAL;
      link.uCOMIdx = kCom;
    } else {
      const std::string address = t4kvrtest::freeLoopbackAddress(devsim::kDevicePort);
      ASSERT_TRUE(sim.startTcp(address, devsim::kDevicePort, &err)) << err;
      link.eType = R7ZZLOADER_LNK_ETHERNET;
      unsigned a = 0, b = 0, c = 0, d = 0;
      std::sscanf(address.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d);
      link.sAddr[0] = std::uint8_t(a), link.sAddr[1] = std::uint8_t(b), link.sAddr[2] = std::uint8_t(c),
      link.sAddr[3] = std::uint8_t(d);
    }
    r7zzloaderBackendSet(&backend);
  }
  void TearDown() override {
    r7zzloader_CloseLink(&link);
    r7zzloaderBackendSet(nullptr);
    sim.stop();
    unsetenv(("T4KVR_COM" + std::to_string(kCom)).c_str());
  }
  // The device waits in its boot loader (after the console's "boot 1");
  // the link is open and the boot loader has answered.
  ::testing::AssertionResult reach() {
    sim.bootLoader().enter(0);
    if (int r = r7zzloader__OpenLink(&link)) return ::testing::AssertionFailure() << "OpenLink " << r;
    if (int r = r7zzloader_WaitReset(t4kvrtest::scaledWaitMs(10000))) return ::testing::AssertionFailure() << "WaitReset " << r;
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult enter(R7ZZLoaderTargE target) {
    if (auto r = reach(); !r) return r;
    R7ZZLoaderArchE arch = R7ZZLOADER_ARCH_UNKNOWN;
    if (int r = r7zzloader_BootEnter(target, &arch)) return ::testing::AssertionFailure() << "BootEnter " << r;
    return ::testing::AssertionSuccess();
  }

  devsim::Simulator sim;
  R7zzLoaderDeviceBackend backend;
  R7ZZLoader_LnkDescrS link{};
};

}  // namespace

TEST_P(LoaderDevice, FlashingRunProgramsTheWholeImageAndVerifiesIt) {
  const std::vector<std::uint8_t> fw = image(150 * 1024 + 77, "V2.0.1");
  const std::wstring path = wide(writeFile("fw.bin", fw));
  ASSERT_TRUE(reach());

  R7ZZLoaderArchE arch = R7ZZLOADER_ARCH_UNKNOWN;
  EXPECT_EQ(r7zzloader_BootEnter(R7ZZLOADER_TARG_MAIN, &arch), 0);
  EXPECT_EQ(arch, R7ZZLOADER_ARCH_3);
  unsigned char type = 0;
  EXPECT_EQ(r7zzloader___GetType(1, &type), 0);
  EXPECT_EQ(type, 0xFE);
  EXPECT_EQ(r7zzloader___SetBaud(R7ZZLOADER_BAUD_921600), 0);
  EXPECT_EQ(sim.bootLoader().baudIndex(), 11);

  // The old firmware is there: not blank until erased.
  EXPECT_EQ(r7zzloader__BlankChk(), R7ZZLOADER_ERR_DEVICE);
  EXPECT_EQ(r7zzloaderFlashErase(), 0);
  EXPECT_EQ(r7zzloaderPercentGet(), 100);
  EXPECT_EQ(r7zzloader__BlankChk(), 0);
  EXPECT_EQ(r7zzloader_FlashProg(path.c_str(), 0, 0), 0);
  EXPECT_EQ(r7zzloaderPercentGet(), 100);
  EXPECT_EQ(r7zzloader__FlashChk(path.c_str()), 0);
  EXPECT_EQ(sim.bootLoader().flash(0), fw);

  // Another image of the same length is not what the flash holds; a
  // programmed flash cannot be programmed again without erasing.
  std::vector<std::uint8_t> other = fw;
  other[fw.size() / 2] ^= 0x01;
  const std::wstring otherPath = wide(writeFile("other.bin", other));
  EXPECT_EQ(r7zzloader__FlashChk(otherPath.c_str()), R7ZZLOADER_ERR_VERIFY);
  EXPECT_EQ(r7zzloader_FlashProg(otherPath.c_str(), 0, 0), R7ZZLOADER_ERR_DEVICE);

  EXPECT_EQ(r7zzloader__BootExit(false, true), 0);
  EXPECT_FALSE(sim.bootLoader().active());
  EXPECT_EQ(sim.bootLoader().exitCount(), 1);
  EXPECT_FALSE(sim.bootLoader().lastExitReset());
  EXPECT_TRUE(sim.bootLoader().lastExitImage());
  EXPECT_EQ(r7zzloader_CloseLink(&link), 0);
  // The device runs the image it was given.
  ASSERT_NE(sim.device(), nullptr);
  EXPECT_EQ(sim.device()->version(), "V2.0.1");
}

TEST_P(LoaderDevice, PanelImageGoesIntoThePanelsFlashOnly) {
  const std::vector<std::uint8_t> fw = image(5000, "V3.1.4");
  const std::wstring path = wide(writeFile("panel.bin", fw));
  ASSERT_TRUE(enter(R7ZZLOADER_TARG_PANEL));
  EXPECT_EQ(r7zzloaderFlashErase(), 0);
  EXPECT_EQ(r7zzloader_FlashProg(path.c_str(), 0, 0), 0);
  EXPECT_EQ(sim.bootLoader().flash(1), fw);
  EXPECT_EQ(sim.bootLoader().flash(0), std::vector<std::uint8_t>({'O', 'L', 'D', ' ', 'F', 'W'}));
}

TEST_P(LoaderDevice, FormatEmptiesTheFileSystemWithInterimProgress) {
  devsim::BootSettings s = sim.bootLoader().settings();
  s.eraseMs = 1500;
  sim.bootLoader().setSettings(s);
  sim.console().writeFile("B:\\SUB\\A.BIN", {1, 2, 3}, 0);
  sim.console().writeFile("A:\\X.TXT", {4}, 0);
  ASSERT_TRUE(enter(R7ZZLOADER_TARG_MAIN));

  // The percent is read from another thread while the format runs.
  std::atomic<bool> running{true};
  std::atomic<int> between{-1};
  std::thread sampler([&] {
    while (running.load()) {
      const int p = r7zzloaderPercentGet();
      if (p > 0 && p < 100) between.store(p);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  const int r = r7zzloader___FFS_Fmt();
  running.store(false);
  sampler.join();
  EXPECT_EQ(r, 0);
  EXPECT_GT(between.load(), 0) << "no progress seen while the format ran";
  EXPECT_EQ(r7zzloaderPercentGet(), 100);
  EXPECT_EQ(sim.bootLoader().formatCount(), 1);
  EXPECT_TRUE(sim.console().files().empty());
  EXPECT_TRUE(sim.console().dirLines("B:\\").size() <= 1) << "folders are gone too";
}

TEST_P(LoaderDevice, ExitWithAndWithoutRestart) {
  for (bool reset : {false, true}) {
    ASSERT_TRUE(enter(R7ZZLOADER_TARG_MAIN));
    EXPECT_EQ(r7zzloader__BootExit(reset, false), 0);
    EXPECT_FALSE(sim.bootLoader().active());
    EXPECT_EQ(sim.bootLoader().lastExitReset(), reset);
    EXPECT_FALSE(sim.bootLoader().lastExitImage());
    EXPECT_EQ(r7zzloader_CloseLink(&link), 0);
  }
  EXPECT_EQ(sim.bootLoader().exitCount(), 2);
}

TEST_P(LoaderDevice, DamagedOrMissingAnswersEndTheCallWithinItsTimeOut) {
  struct Case {
    devsim::BootFaultKind kind;
    int result;
  } cases[] = {
      {devsim::BootFaultKind::BadCrc, R7ZZLOADER_ERR_PROTOCOL},
      {devsim::BootFaultKind::Silence, R7ZZLOADER_ERR_NOANSWER},
  };
  ASSERT_TRUE(enter(R7ZZLOADER_TARG_MAIN));
  for (const Case& c : cases) {
    devsim::BootFault f;
    f.kind = c.kind;
    f.command = 0x03;  // TYPE
    sim.bootLoader().injectFault(f);
    unsigned char type = 0;
    const auto t0 = Clock::now();
    EXPECT_EQ(r7zzloader___GetType(1, &type), c.result);
    EXPECT_LT(msSince(t0), T4KZZ_TMO_ANSWER_MS + t4kvrtest::loadSlackMs());
    // The next request is answered as ever.
    EXPECT_EQ(r7zzloader___GetType(1, &type), 0);
    EXPECT_EQ(type, 0xFE);
  }
  // A status the boot loader answers with ends the call at once.
  devsim::BootFault refused;
  refused.kind = devsim::BootFaultKind::Status;
  refused.arg = 5;
  refused.command = 0x0A;  // VERIFY
  sim.bootLoader().injectFault(refused);
  const std::wstring path = wide(writeFile("v.bin", image(100)));
  EXPECT_EQ(r7zzloader__FlashChk(path.c_str()), R7ZZLOADER_ERR_VERIFY);
}

TEST_P(LoaderDevice, AbortFromAnotherThreadEndsTheRunningCallAndTheRun) {
  const std::wstring path = wide(writeFile("big.bin", image(3 * 1024 * 1024)));
  ASSERT_TRUE(enter(R7ZZLOADER_TARG_MAIN));
  ASSERT_EQ(r7zzloaderFlashErase(), 0);
  const std::uint64_t before = sim.bootLoader().commandCount();

  std::atomic<int> result{-1};
  std::atomic<long> abortedAt{0};
  const auto t0 = Clock::now();
  std::thread worker([&] { result.store(r7zzloader_FlashProg(path.c_str(), 0, 0)); });
  // Well into the image, the program aborts.
  ASSERT_TRUE(sim.bootLoader().waitForCommands(before + 20, 20000));
  abortedAt.store(msSince(t0));
  r7zzloader_BootAbort();
  worker.join();
  EXPECT_EQ(result.load(), R7ZZLOADER_ERR_ABORTED);
  EXPECT_LT(msSince(t0) - abortedAt.load(), t4kvrtest::loadSlackMs());
  EXPECT_LT(sim.bootLoader().commandCount(), before + 3 * 1024);

  // The run stays aborted, but it still leaves the boot loader and closes.
  EXPECT_EQ(r7zzloader__BlankChk(), R7ZZLOADER_ERR_ABORTED);
  EXPECT_EQ(r7zzloader__BootExit(false, false), 0);
  EXPECT_FALSE(sim.bootLoader().active());
  EXPECT_EQ(r7zzloader_CloseLink(&link), 0);
  // A new run starts without it.
  ASSERT_TRUE(enter(R7ZZLOADER_TARG_MAIN));
}

TEST_P(LoaderDevice, WaitResetCatchesAPowerCycleOrEndsWithNoReset) {
  sim.bootLoader().leave();
  ASSERT_EQ(r7zzloader__OpenLink(&link), 0);
  const auto t0 = Clock::now();
  EXPECT_EQ(r7zzloader_WaitReset(300), R7ZZLOADER_ERR_NORESET);
  EXPECT_GE(msSince(t0), 290);
  EXPECT_LT(msSince(t0), 300 + t4kvrtest::loadSlackMs());

  // Switched off and on: the boot loader answers within its window.
  sim.bootLoader().powerCycle();
  EXPECT_EQ(r7zzloader_WaitReset(t4kvrtest::scaledWaitMs(10000)), 0);
  EXPECT_EQ(r7zzloader_BootEnter(R7ZZLOADER_TARG_MAIN, nullptr), 0);
  EXPECT_TRUE(sim.bootLoader().active());

  // An abort ends the wait too.
  sim.bootLoader().leave();
  std::thread aborter([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    r7zzloader_BootAbort();
  });
  const auto t1 = Clock::now();
  EXPECT_EQ(r7zzloader_WaitReset(20000), R7ZZLOADER_ERR_ABORTED);
  aborter.join();
  EXPECT_LT(msSince(t1), 50 + t4kvrtest::loadSlackMs());
}

INSTANTIATE_TEST_SUITE_P(Media, LoaderDevice, ::testing::Values(Medium::Pty, Medium::Tcp),
                         [](const ::testing::TestParamInfo<Medium>& i) {
                           return i.param == Medium::Pty ? "Pty" : "Tcp";
                         });

// --- Without a device ---------------------------------------------------------

TEST(LoaderLink, ALinkThatCannotBeOpenedAndCallsWithoutOne) {
  R7zzLoaderDeviceBackend backend;
  r7zzloaderBackendSet(&backend);
  setenv("T4KVR_COM12", "/nonexistent/tty", 1);
  R7ZZLoader_LnkDescrS serial{R7ZZLOADER_LNK_SERIAL, 12, {0, 0, 0, 0}};
  EXPECT_EQ(r7zzloader__OpenLink(&serial), R7ZZLOADER_ERR_LINK);
  R7ZZLoader_LnkDescrS none{};
  EXPECT_EQ(r7zzloader__OpenLink(&none), R7ZZLOADER_ERR_LINK);
  EXPECT_EQ(r7zzloader__OpenLink(nullptr), R7ZZLOADER_ERR_ARG);

  const std::string refused = t4kvrtest::refusedLoopbackAddress(53249);
  unsigned a = 0, b = 0, c = 0, d = 0;
  std::sscanf(refused.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d);
  R7ZZLoader_LnkDescrS tcp{R7ZZLOADER_LNK_ETHERNET, 0, {std::uint8_t(a), std::uint8_t(b), std::uint8_t(c), std::uint8_t(d)}};
  const auto t0 = Clock::now();
  EXPECT_EQ(r7zzloader__OpenLink(&tcp), R7ZZLOADER_ERR_LINK);
  EXPECT_LT(msSince(t0), T4KZZ_TMO_TCP_CONNECT_MS) << "refused at once, not after the connect wait";

  // Nothing open: every request says so; leaving and closing are harmless.
  EXPECT_EQ(r7zzloader_WaitReset(100), R7ZZLOADER_ERR_LINK);
  EXPECT_EQ(r7zzloader_BootEnter(R7ZZLOADER_TARG_MAIN, nullptr), R7ZZLOADER_ERR_LINK);
  EXPECT_EQ(r7zzloader___FFS_Fmt(), R7ZZLOADER_ERR_LINK);
  EXPECT_EQ(r7zzloader__BootExit(true, true), R7ZZLOADER_ERR_LINK);
  EXPECT_EQ(r7zzloader_CloseLink(&tcp), 0);
  unsetenv("T4KVR_COM12");
  r7zzloaderBackendSet(nullptr);
}

TEST(LoaderLink, ArgumentsAndFilesAreCheckedBeforeTheDeviceIsAsked) {
  R7zzLoaderDeviceBackend backend;
  r7zzloaderBackendSet(&backend);
  const std::wstring missing = wide(t4kvrtest::tempDir() + "/missing.bin");
  const std::wstring empty = wide(writeFile("empty.bin", {}));
  struct Case {
    const char* what;
    int result;
    int expected;
  } cases[] = {
      {"target 2", r7zzloader_BootEnter(static_cast<R7ZZLoaderTargE>(2), nullptr), R7ZZLOADER_ERR_ARG},
      {"baud 7", r7zzloader___SetBaud(static_cast<R7ZZLoaderBaudE>(7)), R7ZZLOADER_ERR_ARG},
      {"baud 12", r7zzloader___SetBaud(static_cast<R7ZZLoaderBaudE>(12)), R7ZZLOADER_ERR_ARG},
      {"no type byte", r7zzloader___GetType(1, nullptr), R7ZZLOADER_ERR_ARG},
      {"no file name", r7zzloader_FlashProg(nullptr, 0, 0), R7ZZLOADER_ERR_FILE},
      {"empty file name", r7zzloader_FlashProg(L"", 0, 0), R7ZZLOADER_ERR_FILE},
      {"bad file name", r7zzloader__FlashChk(L"\xD800"), R7ZZLOADER_ERR_FILE},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;

  // A file that cannot be read is the file's fault, not the link's.
  devsim::Simulator sim;
  const std::string address = t4kvrtest::freeLoopbackAddress(devsim::kDevicePort);
  ASSERT_TRUE(sim.startTcp(address, devsim::kDevicePort));
  unsigned a = 0, b = 0, c = 0, d = 0;
  std::sscanf(address.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d);
  R7ZZLoader_LnkDescrS tcp{R7ZZLOADER_LNK_ETHERNET, 0, {std::uint8_t(a), std::uint8_t(b), std::uint8_t(c), std::uint8_t(d)}};
  sim.bootLoader().enter(0);
  ASSERT_EQ(r7zzloader__OpenLink(&tcp), 0);
  ASSERT_EQ(r7zzloader_WaitReset(t4kvrtest::scaledWaitMs(10000)), 0);
  ASSERT_EQ(r7zzloader_BootEnter(R7ZZLOADER_TARG_MAIN, nullptr), 0);
  ASSERT_EQ(r7zzloaderFlashErase(), 0);
  EXPECT_EQ(r7zzloader_FlashProg(missing.c_str(), 0, 0), R7ZZLOADER_ERR_FILE);
  EXPECT_EQ(r7zzloader_FlashProg(empty.c_str(), 0, 0), R7ZZLOADER_ERR_FILE);
  EXPECT_EQ(r7zzloader__FlashChk(missing.c_str()), R7ZZLOADER_ERR_FILE);
  EXPECT_EQ(r7zzloader__BlankChk(), 0) << "nothing was programmed";
  r7zzloader_CloseLink(&tcp);
  sim.stop();
  r7zzloaderBackendSet(nullptr);
}

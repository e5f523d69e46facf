// XMODEM against the simulated device's faults on a pseudo-terminal: a
// repeated block across the wrap of the block number, a block out of
// sequence, CAN from the device and the abort callback, a NAKed EOT, bad
// check values, the receive limit, silence and broken-off packets, a wrong
// block size, and the progress reports of the console's transfers.
#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "devcon.h"
#include "maint_console.h"
#include "testenv.h"

using namespace mainttest;

namespace {

// Collects every value the transfer's progress callback reports, in order; SetUp empties it, since
// it is shared by all tests.
std::vector<int> g_progress;
void recordProgress(int p) { g_progress.push_back(p); }
// Collects reports for a callback that a transfer should never call, so the test can show that the
// earlier callback got them instead.
std::vector<int> g_otherProgress;
void recordOtherProgress(int p) { g_otherProgress.push_back(p); }

class XmodemDeviceTest : public ConsoleLinkTest {
 protected:
  void SetUp() override {
    ConsoleLinkTest::SetUp();
    g_progress.clear();
    g_otherProgress.clear();
  }
  // Builds a per-test path in the temp directory. Parameterised names such as
  // "RepeatedBlockAcrossTheWrapIsWrittenOnce/Pty" contain '/', so it becomes '_' to keep one flat
  // file name, for example "<tmp>/RepeatedBlockAcrossTheWrapIsWrittenOnce_Pty_big".
  std::string local(const std::string& name) const {
    std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : test)
      if (c == '/') c = '_';
    return t4kvrtest::tempDir() + "/" + test + "_" + name;
  }
  // Arms one XMODEM fault on the simulated console for the named command. In these tests arg is
  // the block number the fault hits (Repeat, Skip, Cancel, NakBlock, BadCheck, Stall) or the
  // device's block size (BlockSize).
  void fault(devsim::XmodemFaultKind kind, const char* command, std::uint32_t arg = 0) {
    devsim::ConsoleFault f;
    f.kind = devsim::ConsoleFaultKind::Xmodem;
    f.command = command;
    f.xmodem.kind = kind;
    f.xmodem.arg = arg;
    dev.console().injectFault(f);
  }
  // Looks through the journal newest first for the latest entry with a transfer outcome, looking
  // again every 10 ms for up to a scaled 3 s. It returns "" when none appears, which a check for
  // "not done" also accepts.
  std::string lastTransfer() {
    // The device notes the end of a transfer when it has seen it through.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(t4kvrtest::scaledWaitMs(3000));
    for (;;) {
      auto j = dev.console().journal();
      for (auto it = j.rbegin(); it != j.rend(); ++it)
        if (!it->transfer.empty()) return it->transfer;
      if (std::chrono::steady_clock::now() >= until) return "";
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  std::vector<std::uint8_t> deviceFile(const std::string& path) {
    // A missing file becomes {0xEE, 0xEE}, so the comparison fails and shows a value instead of
    // reading an empty optional.
    return dev.console().readFile(path).value_or(std::vector<std::uint8_t>{0xEE, 0xEE});
  }
};

}  // namespace

TEST_P(XmodemDeviceTest, RepeatedBlockAcrossTheWrapIsWrittenOnce) {
  // 300 blocks of 128 bytes, so the block numbers run past 255 and wrap to 0.
  const std::vector<std::uint8_t> data = pattern(300 * 128, 11);
  ASSERT_TRUE(dev.console().writeFile("B:\\BIG.BIN", data, 1600000000));
  // Block 256 travels as number 0; it comes twice.
  fault(devsim::XmodemFaultKind::Repeat, "get", 256);
  const long n = static_cast<long>(data.size());
  EXPECT_EQ(consoleTransfer("get B:\\BIG.BIN", local("big"), n, n, 128), 0);
  EXPECT_EQ(fileBytes(local("big")), data);
  // The device counts 300 blocks plus the one repeat, while the local file holds each block once.
  EXPECT_EQ(dev.console().lastTransferBlocks(), 301);
}

TEST_P(XmodemDeviceTest, BlockOutOfSequenceEndsWithATimeOutCode) {
  ASSERT_TRUE(dev.console().writeFile("B:\\F.BIN", pattern(1000), 1600000000));
  fault(devsim::XmodemFaultKind::Skip, "get", 3);
  // The device skips from block 2 to a later number. The console gives up with the time-out code,
  // and its last progress report is -1, which marks a failed transfer.
  EXPECT_EQ(consoleTransfer("get B:\\F.BIN", local("f"), 1000, 1000, 128, recordProgress), R7ZZP_COM_XM_TIMEOUT);
  ASSERT_FALSE(g_progress.empty());
  EXPECT_EQ(g_progress.back(), -1);
  EXPECT_EQ(lastTransfer(), "cancelled");
  // Two good blocks stay on disk.
  EXPECT_EQ(fileBytes(local("f")).size(), 256u);
}

TEST_P(XmodemDeviceTest, CancelFromTheDeviceEndsEitherWay) {
  ASSERT_TRUE(dev.console().writeFile("B:\\F.BIN", pattern(1000), 1600000000));
  fault(devsim::XmodemFaultKind::Cancel, "get", 2);
  EXPECT_EQ(consoleTransfer("get B:\\F.BIN", local("f"), 1000, 1000, 128, recordProgress), R7ZZP_COM_XM_CANCEL);
  EXPECT_EQ(g_progress.back(), -1);
  // An empty line answered with code 0 shows the device is back at its console after the cancelled
  // get.
  EXPECT_EQ(consoleCommand("").code, 0);

  writeBytes(local("up"), pattern(1000));
  fault(devsim::XmodemFaultKind::Cancel, "put", 3);
  // The cancel arrives at block 3 of the upload, and the device keeps no partial file.
  EXPECT_EQ(consoleTransfer("put B:\\UP.BIN 1000 0", local("up"), 1000, 1000, 128), R7ZZP_COM_XM_CANCEL);
  EXPECT_FALSE(dev.console().readFile("B:\\UP.BIN").has_value());
}

namespace {
int g_polls = 0;
// Returns 1 (abort) from its 41st call on. g_polls is reset by each test that uses it.
int abortAfterAFew() { return ++g_polls > 40 ? 1 : 0; }
}  // namespace

TEST_P(XmodemDeviceTest, AbortCallbackCancelsBothSides) {
  ASSERT_TRUE(dev.console().writeFile("B:\\F.BIN", pattern(64 * 128), 1600000000));
  g_polls = 0;
  EXPECT_EQ(consoleTransfer("get B:\\F.BIN", local("f"), 64 * 128, 64 * 128, 128, recordProgress, abortAfterAFew),
            R7ZZP_COM_XM_CANCEL);
  EXPECT_EQ(g_progress.back(), -1);
  EXPECT_EQ(lastTransfer(), "cancelled");
}

TEST_P(XmodemDeviceTest, NakedEotAndNakedBlocksAreSentAgain) {
  const std::vector<std::uint8_t> data = pattern(700, 5);
  writeBytes(local("up"), data);
  fault(devsim::XmodemFaultKind::NakEot, "put");
  EXPECT_EQ(consoleTransfer("put B:\\UP.BIN 700 0", local("up"), 700, 700, 128), 0);
  // The device NAKed the first EOT, so the console sent EOT twice and the file still arrived
  // whole.
  EXPECT_EQ(dev.console().lastTransferEots(), 2);
  EXPECT_EQ(deviceFile("B:\\UP.BIN"), data);
  // The empty line collects the device's result for the put; 0 means the file was kept.
  EXPECT_EQ(consoleCommand("").code, 0);

  fault(devsim::XmodemFaultKind::NakBlock, "put", 2);
  EXPECT_EQ(consoleTransfer("put B:\\UP2.BIN 700 0", local("up"), 700, 700, 128), 0);
  // One NAK on block 2 and one resend, with the same bytes on disk.
  EXPECT_EQ(dev.console().lastTransferNaks(), 1);
  EXPECT_EQ(deviceFile("B:\\UP2.BIN"), data);
  EXPECT_EQ(consoleCommand("").code, 0);

  // A bad check value from the device is NAKed and comes again.
  fault(devsim::XmodemFaultKind::BadCheck, "get", 3);
  EXPECT_EQ(consoleTransfer("get B:\\UP.BIN", local("back"), 700, 700, 128), 0);
  EXPECT_EQ(dev.console().lastTransferNaks(), 1);
  EXPECT_EQ(fileBytes(local("back")), data);
}

TEST_P(XmodemDeviceTest, ReceiveLimitCutsTheFileAndLaterBlocksAreOnlyAcknowledged) {
  const std::vector<std::uint8_t> data = pattern(640, 9);
  ASSERT_TRUE(dev.console().writeFile("B:\\F.BIN", data, 1600000000));
  // A 640-byte file (5 blocks) with a receive limit of 300. Integer 300 / 128 gives 2, so each
  // written block adds 100 / 2 = 50. Blocks 1 to 3 carry bytes under the limit, which gives 50,
  // 100 and 150. Blocks 4 and 5 are only acknowledged, report nothing, and are still counted by
  // the device.
  EXPECT_EQ(consoleTransfer("get B:\\F.BIN", local("f"), 300, 300, 128, recordProgress), 0);
  EXPECT_EQ(fileBytes(local("f")), std::vector<std::uint8_t>(data.begin(), data.begin() + 300));
  EXPECT_EQ(dev.console().lastTransferBlocks(), 5);
  EXPECT_EQ(g_progress, (std::vector<int>{0, 50, 100, 150}));
  EXPECT_EQ(lastTransfer(), "done");
}

TEST_P(XmodemDeviceTest, ProgressOfASendPassesHundredOnThePartialBlock) {
  writeBytes(local("up"), pattern(389));
  // 389 bytes is 3 whole blocks plus 5 bytes, so each block adds 100 / 3 = 33. The fourth, partial
  // block takes the report past 100, to 133.
  EXPECT_EQ(consoleTransfer("put B:\\P.BIN 389 0", local("up"), 389, 389, 128, recordProgress), 0);
  EXPECT_EQ(g_progress, (std::vector<int>{0, 33, 66, 100, 133}));
}

TEST_P(XmodemDeviceTest, TransferWithoutAFileSizeReportsToTheEarlierCallbacks) {
  ASSERT_TRUE(dev.console().writeFile("B:\\F.BIN", pattern(512), 1600000000));
  EXPECT_EQ(consoleTransfer("get B:\\F.BIN", local("a"), 512, 512, 128, recordProgress), 0);
  EXPECT_EQ(g_progress, (std::vector<int>{0, 25, 50, 75, 100}));
  EXPECT_EQ(consoleCommand("").code, 0);
  g_progress.clear();
  // A size of 0 leaves the first transfer's callback and pace in place. The new callback stays
  // silent, there is no starting 0, and the count goes on from block 4: blocks 5 to 8 give 125,
  // 150, 175 and 200.
  EXPECT_EQ(consoleTransfer("get B:\\F.BIN", local("b"), 512, 0, 128, recordOtherProgress), 0);
  EXPECT_TRUE(g_otherProgress.empty());
  EXPECT_EQ(g_progress, (std::vector<int>{125, 150, 175, 200}));
}

TEST_P(XmodemDeviceTest, MissingDeviceFileIsTheDevicesResult) {
  // The device's own result code (2 here) comes back unchanged. No local file is created and no
  // progress is reported.
  EXPECT_EQ(consoleTransfer("get B:\\NONE.BIN", local("none"), 10, 10, 128, recordProgress), 2);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(local("none"))));
  EXPECT_TRUE(g_progress.empty());
}

TEST_P(XmodemDeviceTest, SilenceAndBrokenPacketsRunOutOfRetries) {
  // Speeds up the console clock, so the retry budget of each row runs out quickly.
  DevCon_TickSourceSet(fasterTick);
  ASSERT_TRUE(dev.console().writeFile("B:\\F.BIN", pattern(1000), 1600000000));
  writeBytes(local("up"), pattern(1000));
  struct Row {
    devsim::XmodemFaultKind kind;
    const char* command;
    std::uint32_t arg;
  } rows[] = {{devsim::XmodemFaultKind::Silent, "get", 0},
              {devsim::XmodemFaultKind::Silent, "put", 0},
              {devsim::XmodemFaultKind::Stall, "get", 2}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(devsim::xmodemFaultName(r.kind)) + " " + r.command);
    fault(r.kind, r.command, r.arg);
    // Rows whose command starts with 'g' download F.BIN; the others upload 1000 bytes to UP.BIN.
    std::string line = std::string(r.command) + (r.command[0] == 'g' ? " B:\\F.BIN" : " B:\\UP.BIN 1000 0");
    EXPECT_EQ(consoleTransfer(line, local(r.command[0] == 'g' ? "down" : "up"), 1000, 1000, 128, recordProgress),
              R7ZZP_COM_XM_TIMEOUT);
    EXPECT_EQ(g_progress.back(), -1);
    EXPECT_NE(lastTransfer(), "done");
    // Clears the journal, so the next row's lastTransfer cannot see this row's outcome.
    dev.console().clearJournal();
    // The console takes lines again; after a put the first one tells that
    // the file was not kept.
    EXPECT_EQ(consoleCommand("").code, r.command[0] == 'p' ? 6 : 0);
  }
  // A device on another block size never gets a whole packet.
  fault(devsim::XmodemFaultKind::BlockSize, "put", 256);
  // The device waits for 256-byte blocks while 128-byte packets arrive. It never gets a whole
  // packet, the console times out, and no file is kept.
  EXPECT_EQ(consoleTransfer("put B:\\UP.BIN 1000 0", local("up"), 1000, 1000, 128), R7ZZP_COM_XM_TIMEOUT);
  EXPECT_FALSE(dev.console().readFile("B:\\UP.BIN").has_value());
}

INSTANTIATE_TEST_SUITE_P(Pty, XmodemDeviceTest, ::testing::Values(Medium::Pty),
                         [](const ::testing::TestParamInfo<Medium>& i) { return std::string(mediumName(i.param)); });

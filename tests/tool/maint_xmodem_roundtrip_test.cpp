// Files through the console to the simulated device and back ("put" then
// "get") for a table of sizes, block sizes and check modes, on a
// pseudo-terminal, plus a few on loopback TCP.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "devcon.h"
#include "maint_console.h"
#include "testenv.h"
#include "xmodem.h"

using namespace mainttest;

namespace {

struct Trip {
  Medium medium;
  std::size_t size;
  int block;
  bool crc;
};

std::string tripName(const Trip& t) {
  return std::string(mediumName(t.medium)) + "_" + std::to_string(t.size) + "_b" + std::to_string(t.block) +
         (t.crc ? "_crc" : "_sum");
}

void PrintTo(const Trip& t, std::ostream* os) { *os << tripName(t); }

class XmodemRoundTrip : public ::testing::TestWithParam<Trip> {
 protected:
  void SetUp() override {
    resetMaintenanceModules();
    ASSERT_TRUE(dev.start(GetParam().medium));
    ASSERT_EQ(DevCon_LinkOpen(dev.descriptor(), BAUDRATE_115200), R7ZZP_COM_OK);
    if (GetParam().medium == Medium::Tcp) {
      ASSERT_TRUE(dev.sim().waitForConnections(1, 5000));
    }
  }
  void TearDown() override {
    resetMaintenanceModules();
    dev.stop();
  }
  ConsoleSim dev;
};

devsim::ConsoleFault xmodemFault(devsim::XmodemFaultKind kind, const char* command, std::uint32_t arg = 0) {
  devsim::ConsoleFault f;
  f.kind = devsim::ConsoleFaultKind::Xmodem;
  f.command = command;
  f.xmodem.kind = kind;
  f.xmodem.arg = arg;
  return f;
}

}  // namespace

TEST_P(XmodemRoundTrip, PutThenGetGivesTheSameBytes) {
  const Trip t = GetParam();
  const std::string name = tripName(t);
  const std::vector<std::uint8_t> data = pattern(t.size, static_cast<unsigned>(t.size + t.block));
  const std::string out = t4kvrtest::tempDir() + "/" + name + ".out";
  const std::string back = t4kvrtest::tempDir() + "/" + name + ".back";
  const std::string padded = t4kvrtest::tempDir() + "/" + name + ".padded";
  writeBytes(out, data);
  EXPECT_EQ(consoleCommand("xmpack " + std::to_string(t.block)).code, 0);
  const std::string size = std::to_string(t.size);
  const long n = static_cast<long>(t.size);

  // The device asks with NAK when it wants 8-bit sums.
  if (!t.crc) dev.console().injectFault(xmodemFault(devsim::XmodemFaultKind::NakStart, "put"));
  ASSERT_EQ(consoleTransfer("put B:\\RT.BIN " + size + " 1600000000", out, n, n, t.block), 0);
  EXPECT_EQ(dev.console().lastTransferCrc(), t.crc);
  EXPECT_EQ(dev.console().readFile("B:\\RT.BIN").value_or(std::vector<std::uint8_t>{0xEE}), data);
  EXPECT_EQ(dev.console().fileTime("B:\\RT.BIN").value_or(-1), 1600000000);
  EXPECT_EQ(consoleCommand("").code, 0);  // the session's empty line after a transfer

  // This side always asks with "C" first; a device that ignores it gets NAK
  // after six requests (the console's tick sped up for that wait).
  if (!t.crc) {
    DevCon_TickSourceSet(fastTick);
    dev.console().injectFault(xmodemFault(devsim::XmodemFaultKind::IgnoreCrc, "get", 100));
  }
  ASSERT_EQ(consoleTransfer("get B:\\RT.BIN", back, n, n, t.block), 0);
  EXPECT_EQ(dev.console().lastTransferCrc(), t.crc);
  EXPECT_EQ(fileBytes(back), data);
  DevCon_TickSourceSet(nullptr);

  // Without a size the whole blocks arrive, filled up with zeros.
  if (t.crc && t.medium == Medium::Pty) {
    ASSERT_EQ(consoleTransfer("get B:\\RT.BIN", padded, -1, n, t.block), 0);
    std::vector<std::uint8_t> expect = data;
    expect.resize((data.size() + static_cast<std::size_t>(t.block) - 1) / static_cast<std::size_t>(t.block) *
                      static_cast<std::size_t>(t.block),
                  0);
    EXPECT_EQ(fileBytes(padded), expect);
  }
}

namespace {

std::vector<Trip> ptyTrips() {
  std::vector<Trip> v;
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{127}, std::size_t{128}, std::size_t{129},
                           std::size_t{3 * 1024 + 5}})
    for (int block : {128, 256, 1024}) v.push_back({Medium::Pty, size, block, true});
  for (std::size_t size : {std::size_t{0}, std::size_t{129}, std::size_t{3 * 1024 + 5}})
    for (int block : {128, 1024}) v.push_back({Medium::Pty, size, block, false});
  return v;
}

std::vector<Trip> tcpTrips() {
  return {{Medium::Tcp, 129, 128, true}, {Medium::Tcp, 3 * 1024 + 5, 1024, true}, {Medium::Tcp, 0, 256, true}};
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Pty, XmodemRoundTrip, ::testing::ValuesIn(ptyTrips()),
                         [](const ::testing::TestParamInfo<Trip>& i) { return tripName(i.param); });
INSTANTIATE_TEST_SUITE_P(Tcp, XmodemRoundTrip, ::testing::ValuesIn(tcpTrips()),
                         [](const ::testing::TestParamInfo<Trip>& i) { return tripName(i.param); });

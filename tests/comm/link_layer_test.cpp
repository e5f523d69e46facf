// The link layer over the device simulator: serial links on a
// pseudo-terminal (port 7 mapped through T4KVR_COM7) and Ethernet links on
// loopback addresses; reference counts, results, the descriptor at comm +328,
// the device records and the receive deadlines.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "dev_testutil.h"
#include "devsim.h"
#include "ethernetdev.h"
#include "r7zzprotlink.h"
#include "serialdev.h"
#include "testclock.h"
#include "testenv.h"

namespace {

using devtest::makeRequest;
using devtest::shmExists;
using t4kvrtest::Clock;
using t4kvrtest::msSince;

// Builds a serial descriptor for the given port. Value-initialisation leaves every other field
// zero, so descriptors built here differ only in kind and port.
R7ZZProt_LnkDescrS serial(std::uint32_t port) {
  R7ZZProt_LnkDescrS d{};
  d.eType = R7ZZPROT_LNK_SERIAL;
  d.uCOMIdx = port;
  return d;
}

R7ZZProt_LnkDescrS ethernet(const std::string& dotted) {
  R7ZZProt_LnkDescrS d{};
  d.eType = R7ZZPROT_LNK_ETHERNET;
  in_addr a{};
  inet_pton(AF_INET, dotted.c_str(), &a);
  std::memcpy(d.sAddr, &a.s_addr, 4);
  return d;
}

// Every open in these tests asks for 115200 baud and even parity. The first serial test checks
// that the simulator's line and the link's device report exactly these.
int openDefault(const R7ZZProt_LnkDescrS& d) { return r7zzProt_OpenLink(&d, BAUDRATE_115200, PARITY_EVEN); }

// One status exchange through the link layer; true when a valid 72-byte
// status answer came back.
::testing::AssertionResult statusExchange() {
  std::uint8_t req[12];
  makeRequest(req);
  // The error word starts at a sentinel, so a call that returns OK without clearing the word is
  // caught by the second check.
  std::uint32_t err = 0xDEAD;
  // The last argument is the answer length expected back, the same 72 bytes that the receive below
  // reads.
  int tx = r7zzProt_Tx(&err, req, sizeof(req), 72);
  if (tx != 0) return ::testing::AssertionFailure() << "Tx " << tx << " error " << err;
  if (err != 0) return ::testing::AssertionFailure() << "Tx error word " << err;
  std::uint8_t ans[72] = {};
  err = 0xDEAD;
  int rx = r7zzProt_Rx(&err, ans, sizeof(ans));
  if (rx != 0) return ::testing::AssertionFailure() << "Rx " << rx << " error " << err;
  devsim::Answer a;
  // Three things must all hold: the answer must decode, its head must be the status kind, and its
  // checksum must be right. If any one fails, the result is "bad answer".
  if (!devsim::decodeAnswer(ans, sizeof(ans), a) || a.head != devsim::kHeadStatus || !a.checksumOk)
    return ::testing::AssertionFailure() << "bad answer";
  return ::testing::AssertionSuccess();
}

// A comm block of our own (the server maps it from shared memory) and the
// block's mutex in this test's IPC namespace.
class LinkTest : public ::testing::Test {
 protected:
  // The block is zeroed before it is handed to the link layer, so its published descriptor reads
  // as R7ZZPROT_LNK_NONE before any open; the argument tests rely on that.
  void SetUp() override {
    comm = std::make_unique<R7ZZSrvCliCommU>();
    std::memset(comm.get(), 0, sizeof(*comm));
    ASSERT_TRUE(r7zzSrvCli_MutexCreate());
    r7zzProt_CommBlockSet(comm.get());
  }
  void TearDown() override {
    // Resetting the link table here means the next test starts with no link and a count of zero,
    // even when a failed assertion left a link open; unsetting T4KVR_COM7 undoes any port
    // redirection.
    r7zzProt_LinkReset();
    r7zzProt_CommBlockSet(nullptr);
    r7zzSrvCli_MutexDelete();
    unsetenv("T4KVR_COM7");
  }

  // The descriptor slot of the comm block. A successful open publishes its link here and the last
  // close clears it.
  const R7ZZProt_LnkDescrS& published() const { return comm->sBlk.sLnkDescr; }

  void startPty() { ASSERT_TRUE(devtest::servePort7(sim)); }
  // Picks a loopback address whose device port is free and starts the simulator listening there. A
  // failed start is reported, but the address is still returned, so the later open fails visibly.
  std::string startTcp() {
    std::string address = t4kvrtest::freeLoopbackAddress(devsim::kDevicePort);
    std::string err;
    EXPECT_TRUE(sim.startTcp(address, devsim::kDevicePort, &err)) << err;
    return address;
  }

  std::unique_ptr<R7ZZSrvCliCommU> comm;
  devsim::Simulator sim;
};

}  // namespace

// --- Serial ----------------------------------------------------------------------

TEST_F(LinkTest, SerialLinkOpensCountsAndCloses) {
  startPty();
  const R7ZZProt_LnkDescrS d = serial(7);
  // Before any open there is no link.
  EXPECT_EQ(r7zzProt_IsOpenLink(), R7ZZPROT_RES_NO_LINK);
  ASSERT_EQ(openDefault(d), R7ZZPROT_RES_OK);
  EXPECT_EQ(r7zzProt_IsOpenLink(), R7ZZPROT_RES_OK);
  EXPECT_TRUE(r7zzUtil_CmpLnk(&published(), &d));
  EXPECT_EQ(published().uCOMIdx, 7u);
  // An open link has a shared-memory object named after its port; the last close removes it.
  EXPECT_TRUE(shmExists("COM7"));
  EXPECT_EQ(r7zzProt_LinkTableGet().uRefCnt, 1u);

  // The line is what the server's link asks for.
  devsim::LineSettings ls;
  // lineSettings reports how the pseudo-terminal line was set up. The open never passes stop bits,
  // yet one stop bit is expected.
  ASSERT_TRUE(sim.lineSettings(ls));
  EXPECT_EQ(ls.baud, 115200u);
  EXPECT_EQ(ls.stopBits, 1u);
  CommDevCmdT* dev = r7zzProt_LinkDeviceGet();
  ASSERT_NE(dev, nullptr);
  EXPECT_EQ(dev->CommDevGetParity(), PARITY_EVEN);
  EXPECT_EQ(dev->CommDevGetByteSize(), BYTESIZE_8);
  // The parity, byte size and receive queue size are read back from the device object the link
  // holds; openDefault passes neither byte size nor queue size.
  EXPECT_EQ(dev->CommDevGetRXQueueSize(), 1024u);

  // A second open of the same descriptor is not an error. It returns ALREADY_OPEN and raises the
  // count from 1 to 2.
  EXPECT_EQ(openDefault(d), R7ZZPROT_RES_ALREADY_OPEN);
  EXPECT_EQ(r7zzProt_LinkTableGet().uRefCnt, 2u);
  EXPECT_TRUE(statusExchange());

  // With two users, a close returns STILL_USED and drops the count to 1. The link stays published
  // and still exchanges.
  EXPECT_EQ(r7zzProt_CloseLink(&d), R7ZZPROT_RES_STILL_USED);
  EXPECT_EQ(r7zzProt_LinkTableGet().uRefCnt, 1u);
  EXPECT_EQ(r7zzProt_IsOpenLink(), R7ZZPROT_RES_OK);
  EXPECT_EQ(published().eType, R7ZZPROT_LNK_SERIAL);  // still in use
  EXPECT_TRUE(statusExchange());

  // The last close brings the count to 0. It clears both the published slot and the table's
  // descriptor and removes the shared-memory object.
  EXPECT_EQ(r7zzProt_CloseLink(&d), R7ZZPROT_RES_OK);
  EXPECT_EQ(r7zzProt_LinkTableGet().uRefCnt, 0u);
  EXPECT_EQ(r7zzProt_IsOpenLink(), R7ZZPROT_RES_NO_LINK);
  EXPECT_EQ(published().eType, R7ZZPROT_LNK_NONE);
  EXPECT_EQ(r7zzProt_LinkTableGet().sDescr.eType, R7ZZPROT_LNK_NONE);
  EXPECT_FALSE(shmExists("COM7"));

  // The port is free again for the next link.
  ASSERT_EQ(openDefault(d), R7ZZPROT_RES_OK);
  EXPECT_TRUE(statusExchange());
}

// Four read calls, each with the 118 ms time-out of a 72-byte answer.
TEST_F(LinkTest, SerialReceiveFailsAfterItsFourReadTimeOuts) {
  startPty();
  const R7ZZProt_LnkDescrS d = serial(7);
  ASSERT_EQ(openDefault(d), R7ZZPROT_RES_OK);
  // With Silence injected for good, the simulator answers nothing, so every read runs out its
  // time-out.
  sim.injectFault({devsim::FaultKind::Silence, 0}, devsim::kFaultAlways);
  std::uint8_t req[12];
  makeRequest(req);
  std::uint32_t err = 0xDEAD;
  ASSERT_EQ(r7zzProt_Tx(&err, req, sizeof(req), 72), R7ZZPROT_RES_OK);
  EXPECT_EQ(err, 0u);
  std::uint8_t ans[72];
  auto t0 = Clock::now();
  EXPECT_EQ(r7zzProt_Rx(&err, ans, sizeof(ans)), R7ZZPROT_RES_RX_FAILED);
  long ms = msSince(t0);
  // Nominally 4 × 118 = 472 ms. The lower bound of 468 lets each read end up to 1 ms early; the
  // upper bound adds slack for a loaded machine.
  EXPECT_GE(ms, 4 * 117);
  EXPECT_LT(ms, 4 * 118 + t4kvrtest::loadSlackMs());  // bounded; the margin is for a loaded machine
  EXPECT_EQ(r7zzProt_Rx(nullptr, ans, sizeof(ans)), R7ZZPROT_RES_RX_FAILED);  // error word optional
}

TEST_F(LinkTest, SendOnAHungUpLineFailsWithTheDeviceError) {
  startPty();
  const R7ZZProt_LnkDescrS d = serial(7);
  ASSERT_EQ(openDefault(d), R7ZZPROT_RES_OK);
  // Stopping the simulator hangs up the pseudo-terminal after the open, so the write fails and the
  // device's error lands in the error word.
  sim.stop();
  std::uint8_t req[12];
  makeRequest(req);
  std::uint32_t err = 0;
  EXPECT_EQ(r7zzProt_Tx(&err, req, sizeof(req), 72), R7ZZPROT_RES_TX_FAILED);
  EXPECT_NE(err, 0u);
}

TEST_F(LinkTest, SerialPortThatCannotBeOpenedLeavesTheTableClosed) {
  // Port 7 is mapped to a path that does not exist, so the device cannot be opened; TearDown
  // removes the variable.
  setenv("T4KVR_COM7", (t4kvrtest::tempDir() + "/no-port").c_str(), 1);
  const R7ZZProt_LnkDescrS d = serial(7);
  EXPECT_EQ(openDefault(d), R7ZZPROT_RES_OPEN_FAILED);
  EXPECT_EQ(r7zzProt_IsOpenLink(), R7ZZPROT_RES_NO_LINK);
  EXPECT_EQ(r7zzProt_LinkTableGet().sDescr.eType, R7ZZPROT_LNK_NONE);
  EXPECT_EQ(published().eType, R7ZZPROT_LNK_NONE);
  EXPECT_FALSE(shmExists("COM7"));
}

TEST_F(LinkTest, SerialPortHeldByAnotherUserIsNotOpened) {
  startPty();
  bool ok = false;
  // Another device object now holds the port exclusively, so the link's own open of the port is
  // refused.
  _SerialDevT other(6, true, &ok, 4);  // port 7, exclusive
  ASSERT_TRUE(ok);
  const R7ZZProt_LnkDescrS d = serial(7);
  EXPECT_EQ(openDefault(d), R7ZZPROT_RES_OPEN_FAILED);
  EXPECT_EQ(r7zzProt_IsOpenLink(), R7ZZPROT_RES_NO_LINK);
}

// --- Arguments and the comm slot -------------------------------------------------

TEST_F(LinkTest, BadDescriptorsCreateNothing) {
  // Each row pairs a kind and port with the result expected. Ports 0, 257 and the largest 32-bit
  // value are refused as BAD_PORT. Kinds 3 and -1, and NONE itself, are refused as BAD_KIND.
  const struct {
    std::int32_t kind;
    std::uint32_t port;
    int result;
  } cases[] = {
      {R7ZZPROT_LNK_SERIAL, 0, R7ZZPROT_RES_BAD_PORT},
      {R7ZZPROT_LNK_SERIAL, 257, R7ZZPROT_RES_BAD_PORT},
      {R7ZZPROT_LNK_SERIAL, 0xFFFFFFFFu, R7ZZPROT_RES_BAD_PORT},
      {3, 1, R7ZZPROT_RES_BAD_KIND},
      {-1, 1, R7ZZPROT_RES_BAD_KIND},
      {R7ZZPROT_LNK_NONE, 0, R7ZZPROT_RES_BAD_KIND},  // names no link
  };
  // After every refused case nothing is open, the count is 0 and the slot is still NONE.
  for (const auto& c : cases) {
    R7ZZProt_LnkDescrS d{};
    d.eType = c.kind;
    d.uCOMIdx = c.port;
    EXPECT_EQ(openDefault(d), c.result) << c.kind << "/" << c.port;
    EXPECT_EQ(r7zzProt_IsOpenLink(), R7ZZPROT_RES_NO_LINK);
    EXPECT_EQ(r7zzProt_LinkTableGet().uRefCnt, 0u);
    EXPECT_EQ(published().eType, R7ZZPROT_LNK_NONE);
  }
  // A null descriptor is treated as naming no kind.
  EXPECT_EQ(r7zzProt_OpenLink(nullptr, BAUDRATE_115200, PARITY_EVEN), R7ZZPROT_RES_BAD_KIND);
  // The refused boundary ports left no shared-memory objects behind.
  EXPECT_FALSE(shmExists("COM1"));
  EXPECT_FALSE(shmExists("COM257"));
}

TEST_F(LinkTest, AnotherLinkCannotOpenBesideTheOpenOne) {
  startPty();
  const R7ZZProt_LnkDescrS d = serial(7);
  ASSERT_EQ(openDefault(d), R7ZZPROT_RES_OK);
  const R7ZZProt_LnkDescrS other = serial(8);
  // Only one link is open at a time: another serial port or an Ethernet address gets OTHER_OPEN,
  // and the count stays 1.
  EXPECT_EQ(openDefault(other), R7ZZPROT_RES_OTHER_OPEN);
  const R7ZZProt_LnkDescrS eth = ethernet("127.0.0.9");
  EXPECT_EQ(openDefault(eth), R7ZZPROT_RES_OTHER_OPEN);
  EXPECT_EQ(r7zzProt_LinkTableGet().uRefCnt, 1u);
  EXPECT_EQ(published().uCOMIdx, 7u);
  // Closing a link that is not open changes nothing of the open one.
  EXPECT_EQ(r7zzProt_CloseLink(&other), R7ZZPROT_RES_OK);
  EXPECT_EQ(r7zzProt_IsOpenLink(), R7ZZPROT_RES_OK);
  EXPECT_EQ(published().uCOMIdx, 7u);
  // The open link is still usable after the unrelated close.
  EXPECT_TRUE(statusExchange());
}

TEST_F(LinkTest, OccupiedCommSlotIsLeftAsItIs) {
  startPty();
  // The slot already holds port 3 before the open. The open succeeds but does not overwrite the
  // occupied slot.
  comm->sBlk.sLnkDescr = serial(3);
  const R7ZZProt_LnkDescrS d = serial(7);
  EXPECT_EQ(openDefault(d), R7ZZPROT_RES_OK);
  EXPECT_EQ(published().uCOMIdx, 3u);
  // A close of a descriptor that is not the open link still clears a
  // matching slot.
  const R7ZZProt_LnkDescrS three = serial(3);
  EXPECT_EQ(r7zzProt_CloseLink(&three), R7ZZPROT_RES_OK);
  EXPECT_EQ(published().eType, R7ZZPROT_LNK_NONE);
  // Clearing the slot does not close the port 7 link, which is still open.
  EXPECT_EQ(r7zzProt_IsOpenLink(), R7ZZPROT_RES_OK);
}

TEST_F(LinkTest, WithoutACommBlockTheLinkStillOpens) {
  startPty();
  // With no comm block set, open, exchange and close all work; there is just nowhere to publish.
  r7zzProt_CommBlockSet(nullptr);
  const R7ZZProt_LnkDescrS d = serial(7);
  EXPECT_EQ(openDefault(d), R7ZZPROT_RES_OK);
  EXPECT_TRUE(statusExchange());
  EXPECT_EQ(r7zzProt_CloseLink(&d), R7ZZPROT_RES_OK);
  EXPECT_EQ(r7zzProt_IsOpenLink(), R7ZZPROT_RES_NO_LINK);
}

TEST_F(LinkTest, TransfersWithoutALinkLeaveTheErrorWordAlone) {
  std::uint8_t buf[72] = {};
  std::uint32_t err = 0xDEADBEEFu;
  // With no link, Tx and Rx return NO_LINK and leave the sentinel untouched. A null error word is
  // accepted as well.
  EXPECT_EQ(r7zzProt_Tx(&err, buf, 12, 72), R7ZZPROT_RES_NO_LINK);
  EXPECT_EQ(err, 0xDEADBEEFu);
  EXPECT_EQ(r7zzProt_Rx(&err, buf, 72), R7ZZPROT_RES_NO_LINK);
  EXPECT_EQ(err, 0xDEADBEEFu);
  EXPECT_EQ(r7zzProt_Tx(nullptr, buf, 12, 72), R7ZZPROT_RES_NO_LINK);
  // A close with the empty descriptor and no link touches nothing.
  R7ZZProt_LnkDescrS none{};
  EXPECT_EQ(r7zzProt_CloseLink(&none), R7ZZPROT_RES_OK);
  EXPECT_EQ(r7zzProt_CloseLink(nullptr), R7ZZPROT_RES_OK);
  EXPECT_EQ(r7zzProt_IsOpenLink(), R7ZZPROT_RES_NO_LINK);
}

// --- Ethernet --------------------------------------------------------------------

TEST_F(LinkTest, EthernetLinkExchangesAndCloses) {
  std::string address = startTcp();
  const R7ZZProt_LnkDescrS d = ethernet(address);
  ASSERT_EQ(openDefault(d), R7ZZPROT_RES_OK);
  EXPECT_TRUE(r7zzUtil_CmpLnk(&published(), &d));
  // An Ethernet link's shared-memory object is named after its dotted address.
  EXPECT_TRUE(shmExists(address));
  EXPECT_TRUE(statusExchange());
  // Ethernet links follow the same count rules as serial ones: ALREADY_OPEN, then STILL_USED, then
  // OK.
  EXPECT_EQ(openDefault(d), R7ZZPROT_RES_ALREADY_OPEN);
  EXPECT_EQ(r7zzProt_LinkTableGet().uRefCnt, 2u);
  EXPECT_EQ(r7zzProt_CloseLink(&d), R7ZZPROT_RES_STILL_USED);
  EXPECT_EQ(r7zzProt_CloseLink(&d), R7ZZPROT_RES_OK);
  EXPECT_EQ(published().eType, R7ZZPROT_LNK_NONE);
  EXPECT_FALSE(shmExists(address));
}

TEST_F(LinkTest, EthernetReceiveFailsAfterItsDeadline) {
  std::string address = startTcp();
  const R7ZZProt_LnkDescrS d = ethernet(address);
  ASSERT_EQ(openDefault(d), R7ZZPROT_RES_OK);
  sim.injectFault({devsim::FaultKind::Silence, 0}, devsim::kFaultAlways);
  std::uint8_t req[12];
  makeRequest(req);
  std::uint32_t err = 0xDEAD;
  ASSERT_EQ(r7zzProt_Tx(&err, req, sizeof(req), 72), R7ZZPROT_RES_OK);
  std::uint8_t ans[72];
  auto t0 = Clock::now();
  EXPECT_EQ(r7zzProt_Rx(&err, ans, sizeof(ans)), R7ZZPROT_RES_RX_FAILED);
  long ms = msSince(t0);
  // Ethernet has a single receive deadline of about 470 ms rather than per-read time-outs; the
  // lower bound of 469 lets it end 1 ms early.
  EXPECT_GE(ms, 469);
  EXPECT_LT(ms, 470 + t4kvrtest::loadSlackMs());
  EXPECT_EQ(err, 0u);  // a time-out leaves no socket error
}

TEST_F(LinkTest, RefusedEthernetLinkIsNotOpened) {
  // A loopback address where a connection is refused: the open fails and leaves no slot, table
  // entry or shared memory behind.
  std::string address = t4kvrtest::refusedLoopbackAddress(devsim::kDevicePort);
  const R7ZZProt_LnkDescrS d = ethernet(address);
  EXPECT_EQ(openDefault(d), R7ZZPROT_RES_OPEN_FAILED);
  EXPECT_EQ(r7zzProt_IsOpenLink(), R7ZZPROT_RES_NO_LINK);
  EXPECT_EQ(published().eType, R7ZZPROT_LNK_NONE);
  EXPECT_FALSE(shmExists(address));
}

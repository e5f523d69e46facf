// The serial device on a pseudo-terminal served by the device simulator:
// names and record, sharing rules, opening, line settings, exchanges with
// real deadlines, line errors and the break tables.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "apishrmem.h"
#include "dev_testutil.h"
#include "devsim.h"
#include "serialdev.h"
#include "testclock.h"
#include "testenv.h"

namespace {

using devtest::makeRequest;
using devtest::shmExists;
using t4kvrtest::Clock;
using t4kvrtest::msSince;

// Port 7 (index 6) is the simulator's pseudo-terminal.
constexpr std::uint32_t kPortIdx = 6;

class SerialDevTest : public devtest::Port7Fixture {
 protected:
  void TearDown() override {
    _SerialDevT::SerialDevSetLineErrorProbe(nullptr);
    Port7Fixture::TearDown();
  }

  // A device set up as the link layer sets up the server's serial link.
  std::unique_ptr<_SerialDevT> openLinkLike() {
    bool ok = false;
    auto dev = std::make_unique<_SerialDevT>(kPortIdx, true, &ok, 4);
    EXPECT_TRUE(ok);
    dev->CommDevCmdPrgTimeOut(1, 390, 0, 0);
    EXPECT_EQ(dev->CommDevOpen(), 1);
    dev->CommDevSetBaudRate(BAUDRATE_115200);
    dev->CommDevSetParity(PARITY_EVEN);
    dev->CommDevSetByteSize(BYTESIZE_8);
    dev->CommDevSetStopBits(STOPBITS_ONE);
    dev->CommDevSetRXQueueSize(1024);
    return dev;
  }
};

}  // namespace

// --- Tables -----------------------------------------------------------------------

TEST(SerialDevTables, DeviceAndRecordNames) {
  const struct {
    std::uint32_t idx;
    const char* dev;
    const char* rec;
  } cases[] = {
      {0, "COM1", "COM1"},          {8, "COM9", "COM9"},     {9, "\\\\.\\COM10", "COM10"},
      {11, "\\\\.\\COM12", "COM12"}, {255, "\\\\.\\COM256", "COM256"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(_SerialDevT::SerialDevName(c.idx), c.dev);
    EXPECT_EQ(_SerialDevT::SerialDevRecName(c.idx), c.rec);
  }
}

TEST(SerialDevTables, PortPathFromEnvironment) {
  unsetenv("T4KVR_COM12");
  EXPECT_EQ(_SerialDevT::SerialDevPortPath(11), "/dev/ttyS11");
  EXPECT_EQ(_SerialDevT::SerialDevPortPath(0), "/dev/ttyS0");
  setenv("T4KVR_COM12", "/tmp/some-pty", 1);
  EXPECT_EQ(_SerialDevT::SerialDevPortPath(11), "/tmp/some-pty");
  setenv("T4KVR_COM12", "", 1);  // empty counts as unset
  EXPECT_EQ(_SerialDevT::SerialDevPortPath(11), "/dev/ttyS11");
  unsetenv("T4KVR_COM12");
}

TEST(SerialDevTables, DecodeCommErrors) {
  const struct {
    std::uint32_t flags;
    std::uint32_t code;
  } cases[] = {
      {0, 0},
      {SERIAL_LINEERR_PARITY, 0x30000020u},
      {SERIAL_LINEERR_FRAME | SERIAL_LINEERR_BREAK, 0x30000081u},
      {SERIAL_LINEERR_FRAME, 0x30000001u},
      {SERIAL_LINEERR_IO, 0x30000002u},
      {SERIAL_LINEERR_MODE, 0x30000004u},
      {SERIAL_LINEERR_OVERRUN, 0x30000008u},
      {SERIAL_LINEERR_RXOVER, 0x30000010u},
      {SERIAL_LINEERR_TXFULL, 0x30000040u},
      {SERIAL_LINEERR_BREAK, 0x30000080u},
      {0xFFu, 0x300000FFu},
      {0xFFFFFF00u, 0},  // flags the line does not have
  };
  for (const auto& c : cases) EXPECT_EQ(_SerialDevT::DecodeCommErrors(c.flags), c.code) << std::hex << c.flags;
}

TEST(SerialDevTables, LineBreakLength) {
  bool ok = false;
  unsetenv("T4KVR_COM200");
  _SerialDevT dev(199, false, &ok, 4);
  const struct {
    int baud;
    std::uint32_t ms;
  } cases[] = {{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 3}, {5, 2}, {8, 2}, {11, 2}, {12, 4}, {-1, 4}};
  for (const auto& c : cases) EXPECT_EQ(dev.CommDevLineBreakTms(static_cast<BaudRateE>(c.baud)), c.ms) << c.baud;
}

TEST(SerialDevTables, LineSettingMappings) {
  const std::uint32_t bauds[] = {9600, 9600, 9600, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600, 9600};
  for (int i = 0; i <= 12; ++i) EXPECT_EQ(_SerialDevT::GetBaudRate(static_cast<BaudRateE>(i)), bauds[i]) << i;
  EXPECT_EQ(_SerialDevT::GetParity(PARITY_NONE), PARITY_NONE);
  EXPECT_EQ(_SerialDevT::GetParity(PARITY_ODD), PARITY_ODD);
  EXPECT_EQ(_SerialDevT::GetParity(static_cast<ParityE>(7)), PARITY_EVEN);
  EXPECT_EQ(_SerialDevT::GetStopBits(STOPBITS_TWO), STOPBITS_TWO);
  EXPECT_EQ(_SerialDevT::GetStopBits(static_cast<StopBitE>(5)), STOPBITS_ONE);
  EXPECT_EQ(_SerialDevT::GetByteSize(BYTESIZE_5), 5u);
  EXPECT_EQ(_SerialDevT::GetByteSize(BYTESIZE_7), 7u);
  EXPECT_EQ(_SerialDevT::GetByteSize(static_cast<ByteSizeE>(9)), 8u);
}

// --- Record and sharing ----------------------------------------------------------

TEST_F(SerialDevTest, RecordHoldsDefaultsAndLivesWithTheObject) {
  EXPECT_FALSE(shmExists("COM7"));
  {
    bool ok = false;
    _SerialDevT dev(kPortIdx, true, &ok, 4);
    ASSERT_TRUE(ok);
    EXPECT_STREQ(dev.CommDevName(), "COM7");
    EXPECT_STREQ(dev.CommDevRecName(), "COM7");
    SerialDevRecS* r = dev.SerialDevRec();
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(shmExists("COM7"));
    for (int i = 0; i < 32; ++i) EXPECT_EQ(r->iHandle[i], -1) << i;
    EXPECT_EQ(r->eBaudRate, BAUDRATE_9600);
    EXPECT_EQ(r->eParity, PARITY_EVEN);
    EXPECT_EQ(r->eStopBits, STOPBITS_ONE);
    EXPECT_EQ(r->eByteSize, BYTESIZE_8);
    EXPECT_EQ(r->eState, COMMCODE_CLOSED);
    EXPECT_EQ(r->uTimeOut[2], 500u);
    EXPECT_EQ(r->uRxQueueSize, 1024u);
    EXPECT_EQ(r->uTxQueueSize, 1024u);
    EXPECT_EQ(r->bExclusive, 1u);
    EXPECT_FALSE(dev.CommDevIsOpened());
  }
  EXPECT_FALSE(shmExists("COM7"));
}

TEST_F(SerialDevTest, SharingNeedsBothSidesNonExclusive) {
  const struct {
    bool first;
    bool second;
    bool secondOk;
  } cases[] = {{true, false, false}, {false, true, false}, {true, true, false}, {false, false, true}};
  for (const auto& c : cases) {
    bool ok1 = false, ok2 = true;
    auto a = std::make_unique<_SerialDevT>(kPortIdx, c.first, &ok1, 4);
    auto b = std::make_unique<_SerialDevT>(kPortIdx, c.second, &ok2, 4);
    EXPECT_TRUE(ok1);
    EXPECT_EQ(ok2, c.secondOk) << c.first << c.second;
    b.reset();
    // The refused second user leaves the record to the first.
    EXPECT_EQ(_APIShrMem_______InfGet(reinterpret_cast<_APIShrMemAllocatedS*>(
                  reinterpret_cast<std::uint8_t*>(a->SerialDevRec()) - API_SHRMEM_HEADER_SIZE)),
              1u);
  }
}

TEST_F(SerialDevTest, OpenPortIsLockedAgainstOtherOpens) {
  auto dev = openLinkLike();
  ASSERT_TRUE(dev->CommDevIsOpened());
  int fd = ::open(sim.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {  // a privileged process gets past TIOCEXCL, never past the lock
    EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
  }
  SerialDevRecS* r = dev->SerialDevRec();
  EXPECT_EQ(r->eState, COMMCODE_OPEN);
  EXPECT_EQ(r->iHandle[0], dev->SerialDevFd());
  // A second open of the same object fails and says why.
  EXPECT_EQ(dev->CommDevOpen(), 0);
  EXPECT_NE(dev->CommDevGetLastCommError(), 0u);
}

TEST_F(SerialDevTest, MissingPortFailsAfterItsTriesAndCreatesNothing) {
  std::string path = t4kvrtest::tempDir() + "/no-such-port";
  setenv("T4KVR_COM7", path.c_str(), 1);
  bool ok = false;
  _SerialDevT dev(kPortIdx, true, &ok, 4);
  ASSERT_TRUE(ok);
  auto t0 = Clock::now();
  EXPECT_EQ(dev.CommDevOpen(), 0);
  long ms = msSince(t0);
  EXPECT_GE(ms, 900);
  EXPECT_LT(ms, 1000 + t4kvrtest::loadSlackMs());
  EXPECT_EQ(dev.CommDevGetLastCommError(), static_cast<std::uint32_t>(ENOENT));
  EXPECT_EQ(dev.CommDevGetLastCommError(), 0u);  // read clears it
  EXPECT_FALSE(dev.CommDevIsOpened());
  EXPECT_EQ(dev.SerialDevRec()->iHandle[0], -1);
  struct stat st;
  EXPECT_NE(::stat(path.c_str(), &st), 0);
}

TEST_F(SerialDevTest, SettingsOfAClosedPortApplyAtTheNextOpen) {
  bool ok = false;
  _SerialDevT dev(kPortIdx, true, &ok, 4);
  ASSERT_TRUE(ok);
  EXPECT_FALSE(dev.CommDevSetBaudRate(BAUDRATE_57600));
  EXPECT_FALSE(dev.CommDevSetParity(PARITY_ODD));
  EXPECT_FALSE(dev.CommDevSetStopBits(STOPBITS_TWO));
  EXPECT_FALSE(dev.CommDevSetByteSize(BYTESIZE_7));
  EXPECT_EQ(dev.CommDevGetBaudRate(), BAUDRATE_57600);
  ASSERT_EQ(dev.CommDevOpen(), 1);
  // A pseudo-terminal keeps 8 data bits without parity whatever it is told;
  // speed and stop bits show on the line, the rest in the working settings.
  devsim::LineSettings ls;
  ASSERT_TRUE(sim.lineSettings(ls));
  EXPECT_EQ(ls.baud, 57600u);
  EXPECT_EQ(ls.stopBits, 2u);
  EXPECT_TRUE(ls.raw);
  const SerialLineSettingsS& w = dev.SerialDevRec()->sWorking;
  EXPECT_EQ(w.bValid, 1u);
  EXPECT_EQ(w.uSpeed, 57600u);
  EXPECT_EQ(w.uCFlag & (PARENB | PARODD), static_cast<std::uint32_t>(PARENB | PARODD));
  EXPECT_EQ(w.uCFlag & CSIZE, static_cast<std::uint32_t>(CS7));
  EXPECT_EQ(w.uCFlag & (CRTSCTS | CLOCAL | CREAD), static_cast<std::uint32_t>(CLOCAL | CREAD));
  EXPECT_EQ(w.uIFlag & (IXON | IXOFF | INPCK), static_cast<std::uint32_t>(INPCK));
  EXPECT_EQ(dev.CommDevGetLastCommError(), 0u);
  // Changes on the open port apply at once.
  EXPECT_TRUE(dev.CommDevSetBaudRate(BAUDRATE_115200));
  EXPECT_TRUE(dev.CommDevSetParity(PARITY_EVEN));
  EXPECT_TRUE(dev.CommDevSetStopBits(STOPBITS_ONE));
  EXPECT_TRUE(dev.CommDevSetByteSize(BYTESIZE_8));
  ASSERT_TRUE(sim.lineSettings(ls));
  EXPECT_EQ(ls.baud, 115200u);
  EXPECT_EQ(ls.stopBits, 1u);
  EXPECT_EQ(w.uCFlag & (PARENB | PARODD | CSIZE | CSTOPB), static_cast<std::uint32_t>(PARENB | CS8));
  dev.CommDevClose();
}

TEST_F(SerialDevTest, CloseKeepsTheRecordAndMarksThePortClosed) {
  auto dev = openLinkLike();
  dev->CommDevClose();
  EXPECT_FALSE(dev->CommDevIsOpened());
  EXPECT_EQ(dev->SerialDevFd(), -1);
  EXPECT_EQ(dev->CommDevGetState(), COMMCODE_CLOSED);
  EXPECT_EQ(dev->SerialDevRec()->iHandle[0], -1);
  // Closed, the port can be opened again (the lock went with it).
  EXPECT_EQ(dev->CommDevOpen(), 1);
}

// --- Exchanges -------------------------------------------------------------------

TEST_F(SerialDevTest, StatusExchangeGetsAValidAnswer) {
  auto dev = openLinkLike();
  devsim::LineSettings ls;
  ASSERT_TRUE(sim.lineSettings(ls));
  EXPECT_EQ(ls.baud, 115200u);
  EXPECT_EQ(ls.stopBits, 1u);
  EXPECT_EQ(dev->SerialDevRec()->sWorking.uCFlag & (PARENB | PARODD | CSIZE | CSTOPB),
            static_cast<std::uint32_t>(PARENB | CS8));

  ASSERT_TRUE(dev->CommDevCmdSetTimeOut(72, 12, false));
  EXPECT_EQ(dev->CommDevRxTotalApplied(), 118u);
  for (int round = 0; round < 3; ++round) {
    std::uint8_t req[12];
    makeRequest(req);
    ASSERT_TRUE(dev->CommDevCmdTxCmd(req, sizeof(req)));
    std::uint8_t ans[72] = {};
    ASSERT_TRUE(dev->CommDevCmdRxCmd(ans, sizeof(ans))) << "round " << round;
    devsim::Answer a;
    ASSERT_TRUE(devsim::decodeAnswer(ans, sizeof(ans), a));
    EXPECT_EQ(a.head, devsim::kHeadStatus);
    EXPECT_TRUE(a.checksumOk);
  }
  EXPECT_EQ(dev->CommDevGetLastCommError(), 0u);
}

// A receive makes up to four read calls, each waiting its own time-out
// (118 ms for a 72-byte answer) for what is still missing.
TEST_F(SerialDevTest, SilentDeviceFailsTheReceiveAfterFourReadTimeOuts) {
  auto dev = openLinkLike();
  ASSERT_TRUE(dev->CommDevCmdSetTimeOut(72, 12, false));
  sim.injectFault({devsim::FaultKind::Silence, 0}, devsim::kFaultAlways);
  std::uint8_t req[12];
  makeRequest(req);
  ASSERT_TRUE(dev->CommDevCmdTxCmd(req, sizeof(req)));
  std::uint8_t ans[72];
  auto t0 = Clock::now();
  EXPECT_EQ(dev->CommDevReceiveBlock(ans, sizeof(ans)), 0);
  long ms = msSince(t0);
  EXPECT_GE(ms, 4 * 117);
  // Bounded (the margin is for a loaded machine, not for a fifth wait).
  EXPECT_LT(ms, 4 * 118 + t4kvrtest::loadSlackMs());
  // The command form reports the failure.
  ASSERT_TRUE(dev->CommDevCmdTxCmd(req, sizeof(req)));
  EXPECT_FALSE(dev->CommDevCmdRxCmd(ans, sizeof(ans)));
}

// A device that answers later than one read time-out but within the four
// reads is still heard, on every exchange. The read time-out is made about
// one second (not the link's 118 ms), so that the four reads leave a
// loaded machine's device seconds to answer in.
TEST_F(SerialDevTest, AnswerLaterThanOneReadTimeOutIsStillReceived) {
  auto dev = openLinkLike();
  dev->CommDevCmdPrgTimeOut(1, 3920, 0, 0);  // (80 + 3920) / 4: 1000 ms per read
  ASSERT_TRUE(dev->CommDevCmdSetTimeOut(72, 12, true));
  sim.injectFault({devsim::FaultKind::Delay, 1200}, devsim::kFaultAlways);
  for (int round = 0; round < 3; ++round) {
    std::uint8_t req[12];
    makeRequest(req);
    auto t0 = Clock::now();  // before the device can have the request
    ASSERT_TRUE(dev->CommDevCmdTxCmd(req, sizeof(req)));
    std::uint8_t ans[72] = {};
    ASSERT_TRUE(dev->CommDevCmdRxCmd(ans, sizeof(ans))) << "round " << round;
    EXPECT_GE(msSince(t0), 1190);
    devsim::Answer a;
    ASSERT_TRUE(devsim::decodeAnswer(ans, sizeof(ans), a));
    EXPECT_TRUE(a.checksumOk);
  }
  EXPECT_EQ(sim.requestCount(), 3u) << "no request was sent twice";
}

// A caller that polls against deadlines of its own (the console) limits a
// receive to one read call: an answer later than one read time-out is then
// not waited for. The read time-out is made about one second, so that the
// device's answer (2.5 s) comes well after it, yet well within four of them.
TEST_F(SerialDevTest, ReceiveLimitedToOneReadCallEndsAtItsTimeOut) {
  auto dev = openLinkLike();
  dev->CommDevCmdReadCallsSet(1);
  dev->CommDevCmdPrgTimeOut(1, 3990, 0, 0);
  ASSERT_TRUE(dev->CommDevCmdSetTimeOut(72, 12, true));
  sim.injectFault({devsim::FaultKind::Delay, 2500}, 1);
  std::uint8_t req[12];
  makeRequest(req);
  ASSERT_TRUE(dev->CommDevCmdTxCmd(req, sizeof(req)));
  std::uint8_t ans[72] = {};
  EXPECT_FALSE(dev->CommDevCmdRxCmd(ans, sizeof(ans)));
  EXPECT_EQ(sim.answerCount(), 0u) << "the receive ended before the device answered";
}

TEST_F(SerialDevTest, ShortAnswerReturnsItsCount) {
  auto dev = openLinkLike();
  ASSERT_TRUE(dev->CommDevCmdSetTimeOut(72, 12, false));
  sim.injectFault({devsim::FaultKind::Partial, 30}, 1);
  std::uint8_t req[12];
  makeRequest(req);
  ASSERT_TRUE(dev->CommDevCmdTxCmd(req, sizeof(req)));
  std::uint8_t ans[72];
  EXPECT_EQ(dev->CommDevReceiveBlock(ans, sizeof(ans)), 30);
}

TEST_F(SerialDevTest, LateAnswerIsDroppedBeforeTheNextRequest) {
  auto dev = openLinkLike();
  ASSERT_TRUE(dev->CommDevCmdSetTimeOut(72, 12, false));
  // Later than all four read calls together, by more than a loaded machine
  // may make them late.
  sim.injectFault({devsim::FaultKind::Delay, static_cast<std::uint32_t>(4 * 118 + t4kvrtest::loadSlackMs())}, 1);
  std::uint8_t req[12];
  std::uint8_t ans[72];
  makeRequest(req, 0x00100005u);  // a word the device does not know: error answer
  ASSERT_TRUE(dev->CommDevCmdTxCmd(req, sizeof(req)));
  EXPECT_FALSE(dev->CommDevCmdRxCmd(ans, sizeof(ans)));
  // Wait until the late answer is in the port's input queue.
  const auto t0 = Clock::now();
  while (sim.answerCount() < 1 && msSince(t0) < 4 * 118 + 2 * t4kvrtest::loadSlackMs())
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(sim.answerCount(), 1u);
  pollfd pfd{dev->SerialDevFd(), POLLIN, 0};
  ASSERT_EQ(::poll(&pfd, 1, t4kvrtest::scaledWaitMs(10000)), 1) << "the late answer reached the port";

  makeRequest(req, 0, 0);
  ASSERT_TRUE(dev->CommDevCmdTxCmd(req, sizeof(req)));
  ASSERT_TRUE(dev->CommDevCmdRxCmd(ans, sizeof(ans)));
  devsim::Answer a;
  ASSERT_TRUE(devsim::decodeAnswer(ans, sizeof(ans), a));
  EXPECT_EQ(a.cmd, 0u) << "the stale answer was taken for the new one";
}

TEST_F(SerialDevTest, VanishedDeviceFailsTheReceiveAtOnce) {
  auto dev = openLinkLike();
  // Read time-outs of 10 s: a receive that waited for the line would wait
  // that long, far beyond what a loaded machine adds to one that does not.
  dev->CommDevCmdPrgTimeOut(1, 40000, 0, 0);  // (80 + 40000) / 4 ms per read
  ASSERT_TRUE(dev->CommDevCmdSetTimeOut(72, 12, true));
  sim.stop();  // the master side closes: the line is hung up
  std::uint8_t ans[72];
  auto t0 = Clock::now();
  EXPECT_EQ(dev->CommDevReceiveBlock(ans, sizeof(ans)), -1);
  EXPECT_LT(msSince(t0), (80 + 40000) / 4);
  EXPECT_NE(dev->CommDevGetLastCommError(), 0u);
}

// --- Line errors -----------------------------------------------------------------

namespace {
std::uint32_t g_probeFlags = 0;
bool fixedProbe(int, std::uint32_t* pFlags) {
  *pFlags = g_probeFlags;
  return true;
}
}  // namespace

TEST_F(SerialDevTest, ParityErrorSpoilsACompleteReceive) {
  auto dev = openLinkLike();
  ASSERT_TRUE(dev->CommDevCmdSetTimeOut(72, 12, false));
  std::uint8_t req[12];
  makeRequest(req);
  ASSERT_TRUE(dev->CommDevCmdTxCmd(req, sizeof(req)));
  g_probeFlags = SERIAL_LINEERR_PARITY;
  _SerialDevT::SerialDevSetLineErrorProbe(fixedProbe);
  std::uint8_t ans[72];
  EXPECT_EQ(dev->CommDevReceiveBlock(ans, sizeof(ans)), -1);
  EXPECT_EQ(dev->CommDevGetLastCommError(), 0x30000020u);
  EXPECT_FALSE(dev->SerialDevGetBreakStatus());
}

TEST_F(SerialDevTest, LineErrorsBeforeASendAreNotedButTheSendGoes) {
  auto dev = openLinkLike();
  g_probeFlags = SERIAL_LINEERR_FRAME | SERIAL_LINEERR_BREAK;
  _SerialDevT::SerialDevSetLineErrorProbe(fixedProbe);
  std::uint8_t req[12];
  makeRequest(req);
  EXPECT_EQ(dev->CommDevSendBlock(req, sizeof(req)), 12);
  EXPECT_EQ(dev->CommDevGetLastCommError(), 0x30000081u);
  EXPECT_EQ(dev->SerialDevRec()->bBreakSeen, 1u);
  g_probeFlags = 0;
  EXPECT_TRUE(dev->SerialDevGetBreakStatus());   // the flag, read and cleared
  EXPECT_FALSE(dev->SerialDevGetBreakStatus());  // no flag, no break now
  EXPECT_TRUE(sim.waitForRequests(1, t4kvrtest::scaledWaitMs(2000)));
}

TEST_F(SerialDevTest, BreakAndInputChecksOnAPseudoTerminal) {
  auto dev = openLinkLike();
  // A pseudo-terminal has no break; sending one still reports true.
  EXPECT_TRUE(dev->CommDevLineBreakSet(true));
  EXPECT_TRUE(dev->CommDevLineBreakSet(false));
  EXPECT_FALSE(dev->CommDevLineBreakGet());
  EXPECT_FALSE(dev->SerialDevCharsInInput());
  std::uint8_t req[12];
  makeRequest(req);
  ASSERT_EQ(dev->CommDevSendBlock(req, sizeof(req)), 12);
  // The device's answer comes in.
  bool bInput = false;
  const auto t0 = Clock::now();
  while (!(bInput = dev->SerialDevCharsInInput()) && msSince(t0) < t4kvrtest::scaledWaitMs(5000))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(bInput);
  dev->CommDevRXQueueClear();
  EXPECT_FALSE(dev->SerialDevCharsInInput());
  dev->CommDevClose();
  EXPECT_FALSE(dev->SerialDevCharsInInput());
  EXPECT_FALSE(dev->CommDevLineBreakGet());
}

TEST_F(SerialDevTest, TimeOutsLiveInTheRecordAndResumeRestoresTheLine) {
  bool ok = false;
  _SerialDevT dev(kPortIdx, true, &ok, 4);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(dev.CommDevSetTimeOut(1, 2, 3, 4, 5));  // closed: kept for the open
  std::uint32_t t[5] = {};
  dev.CommDevGetTimeOut(&t[0], &t[1], &t[2], &t[3], &t[4]);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(t[i], static_cast<std::uint32_t>(i + 1));
  dev.CommDevGetTimeOut(nullptr, nullptr, &t[2], nullptr, nullptr);  // outputs are optional
  ASSERT_EQ(dev.CommDevOpen(), 1);

  // The port is raw while in use; resuming gives it back as it was found.
  const SerialLineSettingsS& found = dev.SerialDevRec()->sOpening;
  ASSERT_EQ(found.bValid, 1u);
  termios now;
  ASSERT_EQ(tcgetattr(dev.SerialDevFd(), &now), 0);
  EXPECT_EQ(now.c_iflag & (IXON | INPCK), static_cast<tcflag_t>(INPCK));
  dev.CommDevResum();
  ASSERT_EQ(tcgetattr(dev.SerialDevFd(), &now), 0);
  EXPECT_EQ(now.c_iflag, found.uIFlag);
  EXPECT_EQ(now.c_lflag, found.uLFlag);
  EXPECT_EQ(static_cast<std::uint32_t>(now.c_cc[VMIN]), found.uVMin);
}

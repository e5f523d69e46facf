// The simulator on its transports, seen from a raw client: valid answers over
// TCP and over the pty, every fault kind, connection handling, the log, the
// history and the line settings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "devsim.h"
#include "devsimtiming.h"
#include "rawlink.h"
#include "simfixture.h"
#include "testclock.h"
#include "testenv.h"

using namespace devsim;
using devsimtest::RawLink;
using t4kvrtest::Clock;
using t4kvrtest::msSince;

namespace {

// Checks a whole answer frame as the server would.
void expectValidAnswer(const std::vector<uint8_t>& f, uint16_t head, std::size_t length, uint32_t cmd,
                       uint32_t value) {
  ASSERT_EQ(f.size(), length);
  Answer a;
  ASSERT_TRUE(decodeAnswer(f.data(), f.size(), a));
  EXPECT_EQ(a.head, head);
  EXPECT_TRUE(a.checksumOk);
  EXPECT_EQ(a.cmd, cmd);
  EXPECT_EQ(a.value, value);
}

class SimTcp : public devsimtest::SimTcpFixture {};

class SimPty : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string err;
    ASSERT_TRUE(sim.startPty(&err)) << err;
    ASSERT_FALSE(sim.slavePath().empty());
    client = RawLink::pty(sim.slavePath());
    ASSERT_TRUE(client);
  }
  Simulator sim;
  std::unique_ptr<RawLink> client;
};

TEST_F(SimTcp, StatusRequestGetsValid72ByteAnswer) {
  ASSERT_TRUE(client->sendRequest(0x6055, 0x00100001, 0));
  auto f = client->read(72, t4kvrtest::scaledWaitMs(5000));
  expectValidAnswer(f, 0x6055, 72, 0x00100001, 0x56312E35);
  // The data area carries the status words (default items 0..3 = 1000..4000).
  EXPECT_EQ(answerDataWord(f.data(), 4), 1000u);
  EXPECT_EQ(answerDataWord(f.data(), 10), 4000u);
  ASSERT_TRUE(sim.waitForRequests(1, t4kvrtest::scaledWaitMs(2000)));
  auto ex = sim.lastExchanges();
  ASSERT_EQ(ex.size(), 1u);
  EXPECT_EQ(ex[0].transport, "tcp");
  EXPECT_EQ(ex[0].cmd, 0x00100001u);
  EXPECT_EQ(ex[0].answerValue, 0x56312E35u);
  EXPECT_EQ(ex[0].sent, 72u);
  EXPECT_EQ(sim.answerCount(), 1u);
}

TEST_F(SimTcp, EveryHeadGetsItsLength) {
  struct Case {
    uint16_t head;
    std::size_t length;
  };
  const Case cases[] = {{0x3055, 1036}, {0x4055, 524}, {0x4255, 524}, {0x4455, 524}, {0x5055, 528}, {0x5A55, 528}};
  for (const auto& c : cases) {
    ASSERT_TRUE(client->sendRequest(c.head, 0, 0));
    auto f = client->read(c.length, 5000);
    expectValidAnswer(f, c.head, c.length, 0, 0);
  }
  // Nothing more than the answers came.
  EXPECT_TRUE(client->read(1, 100).empty());
}

TEST_F(SimTcp, WriteThenReadOverTheWire) {
  ASSERT_TRUE(client->sendRequest(0x6055, 0x00400001, 1500));
  expectValidAnswer(client->read(72, t4kvrtest::scaledWaitMs(5000)), 0x6055, 72, 0x00400001, 1500);
  ASSERT_TRUE(client->sendRequest(0x6055, 0x00300001, 0));
  expectValidAnswer(client->read(72, t4kvrtest::scaledWaitMs(5000)), 0x6055, 72, 0x00300001, 1500);
  ASSERT_TRUE(client->sendRequest(0x6055, 0x00C00007, 0));
  expectValidAnswer(client->read(72, t4kvrtest::scaledWaitMs(5000)), 0x6055, 72, 0xFFF00007, 0);
}

TEST_F(SimTcp, BadRequestsAreNotAnsweredAndDoNotUseFaults) {
  uint8_t req[kRequestSize];
  encodeRequest(0x6055, 0x0020000A, 5, req);
  req[2] ^= 0x01;
  sim.injectFault({FaultKind::WrongHead, 0}, 1);
  ASSERT_TRUE(client->send(req, sizeof(req)));
  ASSERT_TRUE(client->sendRequest(0x1234, 0x00100001, 0));  // unknown head
  ASSERT_TRUE(sim.waitForRequests(2, t4kvrtest::scaledWaitMs(5000)));
  EXPECT_TRUE(client->read(1, 200).empty());
  EXPECT_EQ(sim.badRequestCount(), 2u);
  EXPECT_EQ(sim.pendingFaults(), 1u);
  // The stream stays in step: the next request is answered (with the fault).
  ASSERT_TRUE(client->sendRequest(0x6055, 0x00100003, 0));
  auto f = client->read(72, t4kvrtest::scaledWaitMs(5000));
  ASSERT_EQ(f.size(), 72u);
  EXPECT_EQ(getU16(f.data()), 0x6054);
  auto ex = sim.lastExchanges();
  ASSERT_EQ(ex.size(), 3u);
  EXPECT_EQ(ex[0].status, RequestStatus::BadChecksum);
  EXPECT_EQ(ex[1].status, RequestStatus::UnknownHead);
  EXPECT_EQ(ex[2].status, RequestStatus::Ok);
  EXPECT_EQ(ex[2].fault.kind, FaultKind::WrongHead);
}

TEST_F(SimTcp, FragmentIsDroppedAfterAPause) {
  uint8_t req[kRequestSize];
  encodeRequest(0x6055, 0x00100001, 0, req);
  ASSERT_TRUE(client->send(req, 5));
  // Nothing follows: the device drops the fragment once it has waited its
  // time for the rest.
  const auto t0 = Clock::now();
  while (sim.badRequestCount() < 1 && msSince(t0) < t4kvrtest::scaledWaitMs(5000))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(sim.badRequestCount(), 1u) << "the fragment was not dropped";
  ASSERT_TRUE(client->sendRequest(0x6055, 0x00100003, 0));
  expectValidAnswer(client->read(72, t4kvrtest::scaledWaitMs(5000)), 0x6055, 72, 0x00100003, 8);
  ASSERT_TRUE(sim.waitForRequests(1, t4kvrtest::scaledWaitMs(2000)));
  auto ex = sim.lastExchanges();
  ASSERT_EQ(ex.size(), 2u);
  EXPECT_EQ(ex[0].status, RequestStatus::Fragment);
}

// The rest of a request that comes within the device's fragment time-out
// (50 ms) is joined to its start. A try whose two sends this thread could
// not make within that time (a loaded machine) proves nothing; the device
// drops what it got, and the request is sent again.
TEST_F(SimTcp, SplitRequestIsJoined) {
  uint8_t req[kRequestSize];
  encodeRequest(0x6055, 0x00100003, 0, req);
  for (int tries = 0;; ++tries) {
    ASSERT_LT(tries, 20) << "never two sends within the fragment time-out";
    const uint64_t dropped = sim.badRequestCount();
    const auto t0 = Clock::now();
    ASSERT_TRUE(client->send(req, 7));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(client->send(req + 7, 5));
    if (msSince(t0) < kFragmentTimeoutMs) break;
    // Either joined (answered) or dropped as fragments: wait for one of them.
    const auto t1 = Clock::now();
    while (sim.answerCount() == 0 && sim.badRequestCount() == dropped && msSince(t1) < t4kvrtest::scaledWaitMs(5000))
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (sim.answerCount() > 0) break;
    // The fragments' time-outs run out before the next try.
    while (sim.badRequestCount() < dropped + 2 && msSince(t1) < t4kvrtest::scaledWaitMs(5000))
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  expectValidAnswer(client->read(72, t4kvrtest::scaledWaitMs(5000)), 0x6055, 72, 0x00100003, 8);
}

// --- faults seen from the client ---

TEST_F(SimTcp, FaultSilence) {
  sim.injectFault({FaultKind::Silence, 0}, 1);
  ASSERT_TRUE(client->sendRequest(0x6055, 0x00100001, 0));
  EXPECT_TRUE(client->read(72, 300).empty());
  ASSERT_TRUE(client->sendRequest(0x6055, 0x00100003, 0));
  expectValidAnswer(client->read(72, t4kvrtest::scaledWaitMs(5000)), 0x6055, 72, 0x00100003, 8);
  auto ex = sim.lastExchanges();
  ASSERT_EQ(ex.size(), 2u);
  EXPECT_EQ(ex[0].fault.kind, FaultKind::Silence);
  EXPECT_EQ(ex[0].sent, 0u);
  EXPECT_EQ(sim.answerCount(), 1u);
}

TEST_F(SimTcp, FaultDelay) {
  sim.injectFault({FaultKind::Delay, 400}, 1);
  auto t0 = Clock::now();
  ASSERT_TRUE(client->sendRequest(0x6055, 0x00100001, 0));
  // Nothing soon; whenever the answer comes, not before its delay (below).
  auto f = client->read(72, 150);
  if (f.empty()) f = client->read(72, t4kvrtest::scaledWaitMs(5000));
  long took = msSince(t0);
  expectValidAnswer(f, 0x6055, 72, 0x00100001, 0x56312E35);
  EXPECT_GE(took, 390);
}

TEST_F(SimTcp, FaultPartial) {
  sim.injectFault({FaultKind::Partial, 10}, 1);
  ASSERT_TRUE(client->sendRequest(0x3055, 0, 0));
  auto f = client->read(10, t4kvrtest::scaledWaitMs(5000));
  ASSERT_EQ(f.size(), 10u);
  EXPECT_EQ(getU16(f.data()), 0x3055);
  EXPECT_TRUE(client->read(1, 200).empty());
  // A larger count than the answer sends the whole answer.
  sim.injectFault({FaultKind::Partial, 5000}, 1);
  ASSERT_TRUE(client->sendRequest(0x6055, 0, 0));
  expectValidAnswer(client->read(72, t4kvrtest::scaledWaitMs(5000)), 0x6055, 72, 0, 0);
}

TEST_F(SimTcp, FaultWrongHeadAndBadChecksum) {
  sim.injectFault({FaultKind::WrongHead, 0}, 1);
  sim.injectFault({FaultKind::BadChecksum, 0}, 1);
  ASSERT_TRUE(client->sendRequest(0x6055, 0x00100001, 0));
  auto f = client->read(72, t4kvrtest::scaledWaitMs(5000));
  ASSERT_EQ(f.size(), 72u);
  Answer a;
  decodeAnswer(f.data(), f.size(), a);
  EXPECT_EQ(a.head, 0x6054);  // one bit off
  EXPECT_TRUE(a.checksumOk);
  EXPECT_EQ(a.cmd, 0x00100001u);
  ASSERT_TRUE(client->sendRequest(0x4255, 0, 0));
  f = client->read(524, t4kvrtest::scaledWaitMs(5000));
  ASSERT_EQ(f.size(), 524u);
  decodeAnswer(f.data(), f.size(), a);
  EXPECT_EQ(a.head, 0x4255);
  EXPECT_FALSE(a.checksumOk);
  EXPECT_EQ(a.checksum, answerChecksum(f.data(), f.size()) ^ 0x0001);
}

TEST_F(SimTcp, FaultCloseThenReconnect) {
  sim.injectFault({FaultKind::Close, 0}, 1);
  ASSERT_TRUE(client->sendRequest(0x6055, 0x00200005, 2));
  int err = -1;
  ASSERT_TRUE(client->waitEnd(3000, &err));
  EXPECT_EQ(err, 0);  // orderly end of stream
  // The device took the write before it closed.
  EXPECT_EQ(static_cast<BasicDeviceModel&>(sim.model()).value(0x00100005), 2u);
  auto again = RawLink::tcp(sim.address(), sim.port());
  ASSERT_TRUE(again);
  ASSERT_TRUE(again->sendRequest(0x6055, 0x00100005, 0));
  expectValidAnswer(again->read(72, t4kvrtest::scaledWaitMs(5000)), 0x6055, 72, 0x00100005, 2);
  EXPECT_EQ(sim.connectionCount(), 2u);
}

TEST_F(SimTcp, FaultReset) {
  sim.injectFault({FaultKind::Reset, 0}, 1);
  ASSERT_TRUE(client->sendRequest(0x6055, 0, 0));
  int err = -1;
  ASSERT_TRUE(client->waitEnd(3000, &err));
  EXPECT_EQ(err, ECONNRESET);
}

TEST_F(SimTcp, FaultCountsNextNAndAlways) {
  // An answer is waited for long; silence is certain after the device has
  // recorded the request.
  uint64_t sent = 0;
  auto answered = [&](uint32_t cmd) {
    EXPECT_TRUE(client->sendRequest(0x6055, cmd, 0));
    EXPECT_TRUE(sim.waitForRequests(++sent, t4kvrtest::scaledWaitMs(5000)));
    auto ex = sim.lastExchanges(1);
    if (ex.empty() || ex[0].sent == 0) return false;
    return client->read(72, t4kvrtest::scaledWaitMs(5000)).size() == 72;
  };
  sim.injectFault({FaultKind::Silence, 0}, 2);
  EXPECT_FALSE(answered(1));
  EXPECT_FALSE(answered(2));
  EXPECT_TRUE(answered(3));
  sim.injectFault({FaultKind::Silence, 0}, kFaultAlways);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_FALSE(answered(10 + i));
  EXPECT_EQ(sim.pendingFaults(), 1u);
  sim.clearFaults();
  EXPECT_TRUE(answered(20));
  EXPECT_TRUE(client->read(1, 200).empty());  // nothing came for the silent ones
}

TEST_F(SimTcp, NewConnectionReplacesTheOld) {
  auto second = RawLink::tcp(sim.address(), sim.port());
  ASSERT_TRUE(second);
  ASSERT_TRUE(sim.waitForConnections(2, t4kvrtest::scaledWaitMs(5000)));
  ASSERT_TRUE(client->waitEnd(t4kvrtest::scaledWaitMs(3000)));
  ASSERT_TRUE(second->sendRequest(0x6055, 0x00100003, 0));
  expectValidAnswer(second->read(72, t4kvrtest::scaledWaitMs(5000)), 0x6055, 72, 0x00100003, 8);
  // A closed connection is accepted again.
  second.reset();
  auto third = RawLink::tcp(sim.address(), sim.port());
  ASSERT_TRUE(third);
  ASSERT_TRUE(third->sendRequest(0x6055, 0x00100003, 0));
  expectValidAnswer(third->read(72, t4kvrtest::scaledWaitMs(5000)), 0x6055, 72, 0x00100003, 8);
}

TEST_F(SimTcp, LogFileHasOneLinePerRequest) {
  std::string path = t4kvrtest::tempDir() + "/tcp.jsonl";
  ASSERT_TRUE(sim.setLogFile(path));
  sim.injectFault({FaultKind::Delay, 20}, 1);
  ASSERT_TRUE(client->sendRequest(0x6055, 0x0020000A, 5));
  ASSERT_EQ(client->read(72, t4kvrtest::scaledWaitMs(5000)).size(), 72u);
  ASSERT_TRUE(client->sendRequest(0x6055, 0x00100001, 0));
  ASSERT_EQ(client->read(72, t4kvrtest::scaledWaitMs(5000)).size(), 72u);
  ASSERT_TRUE(sim.waitForRequests(2, t4kvrtest::scaledWaitMs(2000)));
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);)
    if (l.find("\"event\":\"request\"") != std::string::npos) lines.push_back(l);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("\"transport\":\"tcp\""), std::string::npos);
  EXPECT_NE(lines[0].find("\"head\":\"0x6055\""), std::string::npos);
  EXPECT_NE(lines[0].find("\"cmd\":\"0x0020000A\""), std::string::npos);
  EXPECT_NE(lines[0].find("\"value\":\"0x00000005\""), std::string::npos);
  EXPECT_NE(lines[0].find("\"answer_cmd\":\"0x0020000A\""), std::string::npos);
  EXPECT_NE(lines[0].find("\"answer_value\":\"0x00000005\""), std::string::npos);
  EXPECT_NE(lines[0].find("\"fault\":\"delay:20\""), std::string::npos);
  EXPECT_NE(lines[1].find("\"answer_value\":\"0x56312E35\""), std::string::npos);
  EXPECT_NE(lines[1].find("\"fault\":\"none\""), std::string::npos);
  EXPECT_EQ(lines[0].front(), '{');
  EXPECT_EQ(lines[0].back(), '}');
}

TEST_F(SimTcp, ConcurrentControlWhileServing) {
  // Faults, counters and history are used from another thread while the
  // device answers; run under the sanitizers this finds unguarded state.
  std::atomic<bool> done{false};
  std::thread control([&] {
    while (!done.load()) {
      sim.injectFault({FaultKind::Delay, 0}, 1);
      (void)sim.lastExchanges(10);
      (void)sim.requestCount();
      static_cast<BasicDeviceModel&>(sim.model()).setValue(0x00300001, 7);
    }
  });
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(client->sendRequest(0x6055, 0x00300001, 0));
    ASSERT_EQ(client->read(72, t4kvrtest::scaledWaitMs(5000)).size(), 72u);
  }
  done = true;
  control.join();
  EXPECT_EQ(sim.answerCount(), 200u);
}

TEST(DevsimTcpStart, DefaultPortOnOwnLoopbackAddressAndRefusals) {
  std::string addr = t4kvrtest::freeLoopbackAddress(kDevicePort);
  Simulator sim;
  std::string err;
  ASSERT_TRUE(sim.startTcp(addr, kDevicePort, &err)) << err;
  EXPECT_EQ(sim.address(), addr);
  EXPECT_EQ(sim.port(), kDevicePort);
  EXPECT_EQ(sim.transportName(), "tcp");
  EXPECT_FALSE(sim.startTcp(addr, kDevicePort, &err));  // already running
  Simulator other;
  EXPECT_FALSE(other.startTcp(addr, kDevicePort, &err));  // address in use
  EXPECT_FALSE(other.startTcp("192.0.2.1", 0, &err));      // not loopback
  EXPECT_NE(err.find("loopback"), std::string::npos);
  EXPECT_FALSE(other.startTcp("localhost", 0, &err));
  auto c = RawLink::tcp(addr, kDevicePort);
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->sendRequest(0x6055, 0, 0));
  expectValidAnswer(c->read(72, t4kvrtest::scaledWaitMs(5000)), 0x6055, 72, 0, 0);
  // Stop ends the connection and frees the address for a new start.
  sim.stop();
  EXPECT_FALSE(sim.running());
  EXPECT_TRUE(c->waitEnd(t4kvrtest::scaledWaitMs(3000)));
  ASSERT_TRUE(sim.startTcp(addr, kDevicePort, &err)) << err;
  sim.stop();
  sim.stop();
}

// --- pseudo-terminal ---

TEST_F(SimPty, StatusRequestGetsValid72ByteAnswer) {
  ASSERT_TRUE(client->sendRequest(0x6055, 0x00100003, 0));
  expectValidAnswer(client->read(72, t4kvrtest::scaledWaitMs(5000)), 0x6055, 72, 0x00100003, 8);
  ASSERT_TRUE(client->sendRequest(0x3055, 0, 0));
  auto f = client->read(1036, t4kvrtest::scaledWaitMs(5000));
  expectValidAnswer(f, 0x3055, 1036, 0, 0);
  EXPECT_EQ(answerDataWord(f.data(), 255), 255u);
  auto ex = sim.lastExchanges();
  ASSERT_EQ(ex.size(), 2u);
  EXPECT_EQ(ex[0].transport, "pty");
}

TEST_F(SimPty, LineSettingsShowWhatTheClientSet) {
  LineSettings ls;
  ASSERT_TRUE(sim.lineSettings(ls));
  EXPECT_EQ(ls.baud, 115200u);
  EXPECT_EQ(ls.dataBits, 8u);
  EXPECT_EQ(ls.stopBits, 1u);
  EXPECT_TRUE(ls.raw);
  // A pseudo-terminal keeps no parity (the kernel clears it), so the parity
  // the client asked for cannot be seen here.
  EXPECT_EQ(ls.parity, 'N');
}

TEST_F(SimPty, FaultsOnThePty) {
  sim.injectFault({FaultKind::Silence, 0}, 1);
  sim.injectFault({FaultKind::Partial, 30}, 1);
  sim.injectFault({FaultKind::BadChecksum, 0}, 1);
  ASSERT_TRUE(client->sendRequest(0x6055, 1, 0));
  EXPECT_TRUE(client->read(72, 250).empty());
  ASSERT_TRUE(client->sendRequest(0x6055, 2, 0));
  EXPECT_EQ(client->read(30, t4kvrtest::scaledWaitMs(5000)).size(), 30u);
  EXPECT_TRUE(client->read(1, 200).empty());
  ASSERT_TRUE(client->sendRequest(0x6055, 3, 0));
  auto f = client->read(72, t4kvrtest::scaledWaitMs(5000));
  ASSERT_EQ(f.size(), 72u);
  Answer a;
  decodeAnswer(f.data(), f.size(), a);
  EXPECT_FALSE(a.checksumOk);
}

TEST_F(SimPty, FaultCloseHangsUpAndOpensANewLine) {
  std::string link = t4kvrtest::tempDir() + "/com7";
  ASSERT_TRUE(sim.setSlaveLink(link));
  char target[256] = {0};
  ASSERT_GT(readlink(link.c_str(), target, sizeof(target) - 1), 0);
  std::string old = sim.slavePath();
  EXPECT_EQ(std::string(target), old);

  sim.injectFault({FaultKind::Close, 0}, 1);
  ASSERT_TRUE(client->sendRequest(0x6055, 0, 0));
  ASSERT_TRUE(sim.waitForHangups(1, 3000));
  int err = 0;
  EXPECT_TRUE(client->waitEnd(3000, &err));  // hang-up: EIO or end of input
  std::string now = sim.slavePath();
  ASSERT_FALSE(now.empty());
  EXPECT_NE(now, old);
  std::memset(target, 0, sizeof(target));
  ASSERT_GT(readlink(link.c_str(), target, sizeof(target) - 1), 0);
  EXPECT_EQ(std::string(target), now);

  auto again = RawLink::pty(link);  // through the link
  ASSERT_TRUE(again);
  ASSERT_TRUE(again->sendRequest(0x6055, 0x00100003, 0));
  expectValidAnswer(again->read(72, t4kvrtest::scaledWaitMs(5000)), 0x6055, 72, 0x00100003, 8);
  sim.stop();
  EXPECT_NE(access(link.c_str(), F_OK), 0);  // link removed
}

TEST_F(SimPty, SlaveClosedAndOpenedAgain) {
  std::string path = sim.slavePath();
  ASSERT_TRUE(client->sendRequest(0x6055, 0x00100003, 0));
  ASSERT_EQ(client->read(72, t4kvrtest::scaledWaitMs(5000)).size(), 72u);
  // Half a request, then the slave goes away: the half is not kept.
  uint8_t req[kRequestSize];
  encodeRequest(0x6055, 0x00100001, 0, req);
  ASSERT_TRUE(client->send(req, 6));
  client.reset();
  ASSERT_TRUE(sim.waitForHangups(1, 3000));
  client = RawLink::pty(path);
  ASSERT_TRUE(client);
  ASSERT_TRUE(client->sendRequest(0x6055, 0x00100003, 0));
  expectValidAnswer(client->read(72, t4kvrtest::scaledWaitMs(5000)), 0x6055, 72, 0x00100003, 8);
  EXPECT_EQ(sim.slavePath(), path);
}

TEST(DevsimPtyStart, SlaveLinkRefusesToReplaceAFile) {
  std::string file = t4kvrtest::tempDir() + "/plain";
  { std::ofstream(file) << "keep"; }
  Simulator sim;
  std::string err;
  EXPECT_FALSE(sim.setSlaveLink(file, &err));
  EXPECT_FALSE(err.empty());
  std::ifstream in(file);
  std::string content;
  in >> content;
  EXPECT_EQ(content, "keep");
  LineSettings ls;
  EXPECT_FALSE(sim.lineSettings(ls));  // not running
}

TEST(DevsimPtyStart, StopWhileAnAnswerIsDelayed) {
  Simulator sim;
  ASSERT_TRUE(sim.startPty());
  auto c = RawLink::pty(sim.slavePath());
  ASSERT_TRUE(c);
  sim.injectFault({FaultKind::Delay, 60000}, 1);
  ASSERT_TRUE(c->sendRequest(0x6055, 0, 0));
  // The request is taken and its answer waits its minute.
  const auto t1 = Clock::now();
  while (sim.pendingFaults() > 0 && msSince(t1) < t4kvrtest::scaledWaitMs(5000))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(sim.pendingFaults(), 0u);
  auto t0 = Clock::now();
  sim.stop();
  // The stop does not wait for the answer (the bound leaves a loaded
  // machine its time, far short of the delay).
  EXPECT_LT(msSince(t0), t4kvrtest::loadSlackMs());
}

}  // namespace

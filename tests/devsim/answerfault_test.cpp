// Faults on the answer's pair (error word, bad channel, wrong word), a request
// lost on the way, faults bound to one command word, the answer latency and
// what the log says the device made of each request, over TCP.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "devsim.h"
#include "rawlink.h"
#include "simfixture.h"
#include "testenv.h"

using namespace devsim;
using devsimtest::RawLink;
using Clock = std::chrono::steady_clock;

namespace {

// What exchange decoded from one status answer; complete stays false when fewer than
// kStatusAnswerSize bytes came back, and then every other field keeps its zero.
struct Got {
  bool complete = false;
  bool checksumOk = false;
  uint16_t head = 0;
  uint32_t cmd = 0, value = 0;
  uint32_t dataWord4 = 0;
};

// A simulator reached over TCP with one raw client; each test injects faults or settings into sim
// and talks through client.
class AnswerFaults : public devsimtest::SimTcpFixture {
 protected:
  void SetUp() override {
    SimTcpFixture::SetUp();
    // When the base fixture could not start the simulator, the device check is skipped so that
    // only the first failure is reported.
    if (HasFatalFailure()) return;
    ASSERT_NE(sim.device(), nullptr);
  }
  // The default bound is 5 s, scaled; a bound given is taken as it is.
  Got exchange(uint32_t cmd, uint32_t value, int timeoutMs = -1) {
    if (timeoutMs < 0) timeoutMs = t4kvrtest::scaledWaitMs(5000);
    Got g;
    EXPECT_TRUE(client->sendRequest(kHeadStatus, cmd, value));
    auto f = client->read(kStatusAnswerSize, timeoutMs);
    // A time-out or a closed link leaves a short read; the caller sees complete false.
    if (f.size() != kStatusAnswerSize) return g;
    Answer a;
    decodeAnswer(f.data(), f.size(), a);
    g.complete = true;
    g.checksumOk = a.checksumOk;
    g.head = a.head;
    g.cmd = a.cmd;
    g.value = a.value;
    // Word 4 of the answer's data part, which lets a test see whether the status data went out
    // beside a refused pair.
    g.dataWord4 = answerDataWord(f.data(), 4);
    return g;
  }
};

// An ErrorWord fault for one request: the checksum stays valid, but the pair becomes 0xFFF00001
// and 0. The next read of 0x00300001 still returns 0x80000000, the value RpmDefault holds before
// any write, so the write of 1500 was not carried out. The log records "refused" and then "read".
TEST_F(AnswerFaults, ErrorWordRefusesWithoutCarryingOut) {
  sim.injectFault({FaultKind::ErrorWord, 0}, 1);
  Got g = exchange(0x00400001, 1500);
  ASSERT_TRUE(g.complete);
  EXPECT_TRUE(g.checksumOk);
  EXPECT_EQ(g.cmd, 0xFFF00001u);
  EXPECT_EQ(g.value, 0u);
  EXPECT_EQ(g.dataWord4, 1000u);  // the status data still goes out
  EXPECT_EQ(exchange(0x00300001, 0).value, 0x80000000u);
  auto ex = sim.lastExchanges(2);
  ASSERT_EQ(ex.size(), 2u);
  EXPECT_EQ(ex[0].kind, "refused");
  EXPECT_EQ(ex[0].fault.kind, FaultKind::ErrorWord);
  EXPECT_EQ(ex[1].kind, "read");
}

// BadChannel's argument replaces the channel digit of the command word (0x00400001 with 11 gives
// 0x004B0001, with 15 gives 0x004F0001), and WrongWord turns 0x00400001 into 0x00400000. The value
// is still echoed and the write still lands.
TEST_F(AnswerFaults, BadChannelAndWrongWordChangeOnlyThePair) {
  struct Case {
    Fault fault;
    uint32_t expectCmd;
  };
  const Case cases[] = {
      {{FaultKind::BadChannel, 11}, 0x004B0001},
      {{FaultKind::BadChannel, 15}, 0x004F0001},
      {{FaultKind::WrongWord, 0}, 0x00400000},
  };
  // v rises with each case, so a RpmDefault equal to v shows this case's write and not a leftover
  // from the one before.
  uint32_t v = 100;
  for (const auto& c : cases) {
    sim.injectFault(c.fault, 1);
    Got g = exchange(0x00400001, v);
    ASSERT_TRUE(g.complete);
    EXPECT_TRUE(g.checksumOk);
    EXPECT_EQ(g.cmd, c.expectCmd) << faultText(c.fault);
    EXPECT_EQ(g.value, v);
    // The device took the write.
    EXPECT_EQ(sim.device()->field("RpmDefault"), v);
    ++v;
  }
}

TEST_F(AnswerFaults, DroppedRequestIsNeitherAnsweredNorCarriedOut) {
  sim.injectFault({FaultKind::Drop, 0}, 1);
  ASSERT_TRUE(client->sendRequest(kHeadStatus, 0x00400001, 1234));
  // Waiting until the simulator has counted the request makes the empty read that follows show a
  // dropped answer, not a request still on its way.
  ASSERT_TRUE(sim.waitForRequests(1, t4kvrtest::scaledWaitMs(5000)));
  EXPECT_TRUE(client->read(1, 200).empty());
  EXPECT_EQ(sim.device()->field("RpmDefault"), 0x80000000u);
  auto ex = sim.lastExchanges(1);
  ASSERT_EQ(ex.size(), 1u);
  EXPECT_FALSE(ex[0].answered);
  EXPECT_EQ(ex[0].fault.kind, FaultKind::Drop);
  // The exchange log shows the drop: no answer and 0 bytes sent.
  EXPECT_EQ(ex[0].sent, 0u);
  // The same request again goes through.
  Got g = exchange(0x00400001, 1234);
  EXPECT_EQ(g.cmd, 0x00400001u);
  EXPECT_EQ(sim.device()->field("RpmDefault"), 1234u);
}

// "silence#0x00300001@2" binds a silence to word 0x00300001 for two hits. The unbound WrongWord
// queued behind it cannot be reached while the bound fault heads the queue, so 0x00100003 and
// 0x00100000 pass untouched. Each 0x00300001 gets no answer; after the second one only the
// WrongWord is left, and it turns 0x00100003 into 0x00100002.
TEST_F(AnswerFaults, FaultBoundToAWordLetsOtherRequestsPass) {
  Fault f;
  int count = 0;
  ASSERT_TRUE(parseFault("silence#0x00300001@2", f, count));
  sim.injectFault(f, count);
  sim.injectFault({FaultKind::WrongWord, 0}, 1);  // waits behind the bound fault
  EXPECT_EQ(exchange(0x00100003, 0).cmd, 0x00100003u);
  ASSERT_TRUE(client->sendRequest(kHeadStatus, 0x00300001, 0));
  EXPECT_TRUE(client->read(1, 200).empty());
  EXPECT_EQ(exchange(0x00100000, 0).cmd, 0x00100000u);
  ASSERT_TRUE(client->sendRequest(kHeadStatus, 0x00300001, 0));
  EXPECT_TRUE(client->read(1, 200).empty());
  EXPECT_EQ(sim.pendingFaults(), 1u);
  EXPECT_EQ(exchange(0x00100003, 0).cmd, 0x00100002u);  // now the wrong word
  EXPECT_EQ(exchange(0x00300001, 0).value, 0x80000000u);
}

// With 80000 µs of latency, the time from sending to a complete answer must be at least 80 ms;
// only this lower bound is checked, since a loaded machine can add any amount.
TEST_F(AnswerFaults, LatencyHoldsEveryAnswer) {
  EXPECT_EQ(sim.answerLatencyUs(), 0u);
  sim.setAnswerLatencyUs(80000);
  auto t0 = Clock::now();
  Got g = exchange(0x00100001, 0);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
  EXPECT_TRUE(g.complete);
  EXPECT_GE(ms, 80);
  sim.setAnswerLatencyUs(0);
  EXPECT_TRUE(exchange(0x00100001, 0).complete);
}

// The five requests are a write, a read, a cycle word, an unknown word and the all-zero word. Each
// JSON line's "kind" value is pulled out by plain text search, in the order the requests were
// sent.
TEST_F(AnswerFaults, LogSaysWhatTheDeviceMadeOfEachRequest) {
  std::string path = t4kvrtest::tempDir() + "/kinds.jsonl";
  ASSERT_TRUE(sim.setLogFile(path));
  exchange(0x00400001, 5);
  exchange(0x00300001, 0);
  exchange(0x00910004, 0);
  exchange(0x00C00000, 0);
  exchange(0, 0);
  sim.setLogFile("");
  std::ifstream in(path);
  std::string line;
  std::vector<std::string> kinds;
  while (std::getline(in, line)) {
    auto at = line.find("\"kind\":\"");
    // The value starts 8 characters after the match (the length of "kind":" with its quotes) and
    // runs up to the next quote.
    if (at != std::string::npos) kinds.push_back(line.substr(at + 8, line.find('"', at + 8) - at - 8));
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"write", "read", "cycle", "unknown", "null"}));
}

// Each row gives a fault text, whether it parses, the fields expected and the text faultText
// prints back. Counts ("@3", "@always") are not printed, and a word is printed as eight hex digits
// (17 gives 0x00000011). Bad-channel defaults to 11; 10 and 16 are refused. Drop takes no
// argument. An empty word, a word wider than 32 bits, or a word that is not hex is refused with an
// error text.
TEST(DevsimFaultSpec, NewKindsAndWordsParseAndPrint) {
  struct Case {
    const char* text;
    bool ok;
    FaultKind kind;
    uint32_t arg;
    bool onWord;
    uint32_t word;
    const char* printed;
  };
  const Case cases[] = {
      {"error-word", true, FaultKind::ErrorWord, 0, false, 0, "error-word"},
      {"bad-channel", true, FaultKind::BadChannel, 11, false, 0, "bad-channel"},
      {"bad-channel:13@always", true, FaultKind::BadChannel, 13, false, 0, "bad-channel:13"},
      {"wrong-word@3", true, FaultKind::WrongWord, 0, false, 0, "wrong-word"},
      {"drop", true, FaultKind::Drop, 0, false, 0, "drop"},
      {"error-word#0x00300005@2", true, FaultKind::ErrorWord, 0, true, 0x00300005, "error-word#0x00300005"},
      {"delay:50#17", true, FaultKind::Delay, 50, true, 17, "delay:50#0x00000011"},
      {"bad-channel:10", false, FaultKind::None, 0, false, 0, ""},
      {"bad-channel:16", false, FaultKind::None, 0, false, 0, ""},
      {"drop:1", false, FaultKind::None, 0, false, 0, ""},
      {"drop#", false, FaultKind::None, 0, false, 0, ""},
      {"drop#0x1FFFFFFFF", false, FaultKind::None, 0, false, 0, ""},
      {"drop#zz", false, FaultKind::None, 0, false, 0, ""},
  };
  for (const auto& c : cases) {
    Fault f;
    int count = 0;
    std::string err;
    ASSERT_EQ(parseFault(c.text, f, count, &err), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_FALSE(err.empty()) << c.text;
      continue;
    }
    EXPECT_EQ(f.kind, c.kind) << c.text;
    EXPECT_EQ(f.arg, c.arg) << c.text;
    EXPECT_EQ(f.onWord, c.onWord) << c.text;
    EXPECT_EQ(f.word, c.word) << c.text;
    EXPECT_EQ(faultText(f), c.printed) << c.text;
  }
  // A queue whose head is bound to a word gives nothing to take() alone.
  FaultQueue q;
  // A Silence bound to word 5, once: take() with no word and take(4) both get None, only take(5)
  // gets it, and that empties the queue.
  q.push({FaultKind::Silence, 0, true, 5}, 1);
  EXPECT_EQ(q.take().kind, FaultKind::None);
  EXPECT_EQ(q.take(4).kind, FaultKind::None);
  EXPECT_EQ(q.take(5).kind, FaultKind::Silence);
  EXPECT_EQ(q.size(), 0u);
}

// A default Simulator holds the whole device, and device() and devicePtr() agree. Writing 0x1234
// through the basic model reads back as 0x34 from both the device's Tag field and the model, so
// the device keeps only the low byte. A Simulator built from a bare BasicDeviceModel has no
// device.
TEST(DevsimSimulatorModel, DefaultIsTheWholeDevice) {
  Simulator whole;
  ASSERT_NE(whole.device(), nullptr);
  EXPECT_EQ(whole.devicePtr().get(), whole.device());
  // Held as the basic model, the device still answers for itself.
  auto& basic = static_cast<BasicDeviceModel&>(whole.model());
  basic.setValue(0x00100008, 0x1234);
  EXPECT_EQ(whole.device()->field("Tag"), 0x34u);
  EXPECT_EQ(basic.value(0x00100008), 0x34u);
  Simulator small(std::make_shared<BasicDeviceModel>());
  EXPECT_EQ(small.device(), nullptr);
}

}  // namespace

// The basic device model (word store, commands, data areas), fault texts and
// queue, and the JSON lines of the log.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "devsimbasicmodel.h"
#include "devsimfault.h"
#include "devsimlog.h"
#include "modelask.h"
#include "testenv.h"

using namespace devsim;
using devsimtest::ask;
using devsimtest::Reply;

namespace {

// A rejected request is answered with 0xFFF0 in the high half and the request's low 16 bits, for
// example 0x00300002 becomes 0xFFF00002. The null word answers 0 even when a value is sent, the
// measurement clear and cycle stop commands echo the value, and cycle start answers 0.
TEST(DevsimModel, AnswerTable) {
  BasicDeviceModel m;
  struct Case {
    const char* what;
    uint32_t cmd, value, answerCmd, answerValue;
  };
  const Case cases[] = {
      {"null request", 0x00000000, 0, 0x00000000, 0},
      {"null word with a value", 0x00000000, 7, 0x00000000, 0},
      {"version read", 0x00100001, 0, 0x00100001, 0x56312E35},  // "V1.5"
      {"set count", 0x00100003, 0, 0x00100003, 8},
      {"product code char 10", 0x001A000A, 0, 0x001A000A, '1'},
      {"unknown parameter", 0x00300002, 0, 0xFFF00002, 0},
      {"unknown group", 0x00C00001, 5, 0xFFF00001, 0},
      {"write without read partner", 0x00400002, 9, 0xFFF00002, 0},
      {"high nibble set", 0x10100001, 0, 0xFFF00001, 0},
      {"measurement clear echoes", 0x00000003, 0x600, 0x00000003, 0x600},
      {"cycle start accepted", 0x00910003, 42, 0x00910003, 0},
      {"cycle stop echoes", 0x00900003, 42, 0x00900003, 42},
  };
  // All rows share one model in order, so a row that changed the store could affect later rows.
  // These rows are reads, refused words and commands.
  for (const auto& c : cases) {
    Reply r = ask(m, c.cmd, c.value);
    EXPECT_EQ(r.cmd, c.answerCmd) << c.what;
    EXPECT_EQ(r.value, c.answerValue) << c.what;
  }
}

TEST(DevsimModel, WritesStoreUnderTheReadWordAndEcho) {
  BasicDeviceModel m;
  struct Pair {
    uint32_t write, read;
  };
  const Pair pairs[] = {
      {0x00200005, 0x00100005}, {0x00400001, 0x00300001}, {0x00830002, 0x00730002},
      {0x00B20004, 0x00A20004}, {0x00F60000, 0x00F50000}, {0x00F80000, 0x00F70000},
  };
  // Each pair gets a different value, so a write stored under the wrong read word would show up at
  // a later pair.
  uint32_t v = 100;
  for (const auto& p : pairs) {
    EXPECT_EQ(readPartner(p.write), p.read);
    Reply w = ask(m, p.write, v);
    EXPECT_EQ(w.cmd, p.write);
    EXPECT_EQ(w.value, v);
    EXPECT_EQ(ask(m, p.read).value, v) << std::hex << p.read;
    EXPECT_EQ(m.value(p.read), v);
    ++v;
  }
  // A read word, a word with its high nibble set and the set-output command have no partner, which
  // readPartner reports as 0.
  EXPECT_EQ(readPartner(0x00100001), 0u);
  EXPECT_EQ(readPartner(0x10200001), 0u);
  EXPECT_EQ(readPartner(0x00F30000), 0u);  // set output: a command, no store
  // Before any write, the pin-count word already holds 25.
  EXPECT_EQ(m.value(0x00F00000), 25u);     // pin count
}

TEST(DevsimModel, CommandsTakePrecedenceOverTheStore) {
  BasicDeviceModel m;
  // "save" pairs with the set count, "clear alarms" with the alarm word: both
  // are commands and must not overwrite what the partners hold.
  ask(m, 0x00200003, 0);
  EXPECT_EQ(m.value(0x00100003), 8u);
  m.setValue(0x00300008, 0x11);
  ask(m, 0x00400008, 0xFF);
  EXPECT_EQ(m.value(0x00300008), 0x11u);
  // Own words and answers.
  m.defineCommand(0x009C0009, 3u);
  EXPECT_EQ(ask(m, 0x009C0009, 1).value, 3u);
  m.setValue(0x00300002, 77);
  EXPECT_EQ(ask(m, 0x00300002).value, 77u);
  // Once erased, the read word is unknown again and is refused like any other unknown word.
  m.eraseValue(0x00300002);
  EXPECT_EQ(ask(m, 0x00300002).cmd, 0xFFF00002u);
  m.eraseCommand(0x00000003);
  // Erasing a built-in command removes it as well: measurement clear, which the answer table
  // showed echoing, is now refused.
  EXPECT_EQ(ask(m, 0x00000003, 1).cmd, 0xFFF00003u);
}

TEST(DevsimModel, DataAreasByHead) {
  BasicDeviceModel m;
  std::array<uint32_t, BasicDeviceModel::kStatusWords> st{};
  // Each status word is set to 0x1000 plus its index, so a word taken from the wrong place is easy
  // to spot. Word 13 keeps its pattern while setStatusWord overwrites only word 14.
  for (std::size_t i = 0; i < st.size(); ++i) st[i] = 0x1000u + static_cast<uint32_t>(i);
  m.setStatusWords(st);
  m.setStatusWord(14, 0x7FFFFFFF);
  std::array<uint32_t, BasicDeviceModel::kBlockWords> blk{};
  blk[255] = 0xCAFEBABE;
  m.setBlock(blk);
  std::array<uint16_t, BasicDeviceModel::kSpectrumValues> sp{};
  sp[0] = 0x1234;
  sp[255] = 0xFEDC;
  m.setSpectrum(sp);
  std::vector<BasicDeviceModel::ScopePair> pairs;
  for (uint32_t i = 0; i < 70; ++i) pairs.emplace_back(i, 1000 + i);
  // Word 0 of the answer carries the count in its high half, here 999 << 16, and the pairs follow
  // two words each from word 1. Word 128 ends pair 64, so pairs 65 to 70 are not sent.
  m.setScope(10, 999, pairs);  // count above what fits is sent as given

  Request r;
  AnswerContent out;
  r.head = kHeadStatus;
  ASSERT_TRUE(m.answer(r, out));
  EXPECT_EQ(getU32(&out.data[0]), 0x1000u);
  EXPECT_EQ(getU32(&out.data[4 * 13]), 0x100Du);
  EXPECT_EQ(getU32(&out.data[4 * 14]), 0x7FFFFFFFu);

  // The output is reset before each head so that words left from the previous answer cannot pass a
  // check.
  out = AnswerContent{};
  r.head = kHeadBlock;
  ASSERT_TRUE(m.answer(r, out));
  EXPECT_EQ(getU32(&out.data[4 * 255]), 0xCAFEBABEu);

  for (uint16_t h : {kHeadSpectrum0, kHeadSpectrum1, kHeadSpectrum2}) {
    out = AnswerContent{};
    r.head = h;
    ASSERT_TRUE(m.answer(r, out));
    EXPECT_EQ(getU16(&out.data[0]), 0x1234);
    EXPECT_EQ(getU16(&out.data[2 * 255]), 0xFEDC);
  }

  out = AnswerContent{};
  r.head = 0x5A55;
  ASSERT_TRUE(m.answer(r, out));
  EXPECT_EQ(getU32(&out.data[0]), 999u << 16);
  EXPECT_EQ(getU32(&out.data[4 * 1]), 0u);     // pair 1: word 1, word 2
  EXPECT_EQ(getU32(&out.data[4 * 2]), 1000u);
  EXPECT_EQ(getU32(&out.data[4 * 127]), 63u);  // pair 64 is the last that fits
  EXPECT_EQ(getU32(&out.data[4 * 128]), 1063u);
  // Other rings keep their default data.
  out = AnswerContent{};
  // Head 0x5155 is ring 1, which keeps its default of 4 pairs. Its first pair's second word is
  // 1000 * 1 + 0.
  r.head = 0x5155;
  ASSERT_TRUE(m.answer(r, out));
  EXPECT_EQ(getU32(&out.data[0]), 4u << 16);
  EXPECT_EQ(getU32(&out.data[4 * 2]), 1000u);
}

// A fault text is a kind, an optional ":number" argument and an optional "@count", where the count
// is a number, "next" for 1, or "always". In these rows, delay, partial and restart need a number,
// silence refuses one, a count of 0 is refused, and "none" and the empty text are refused.
TEST(DevsimFault, ParseTable) {
  struct Case {
    const char* text;
    bool ok;
    FaultKind kind;
    uint32_t arg;
    int count;
  };
  const Case cases[] = {
      {"silence", true, FaultKind::Silence, 0, 1},
      {"silence@next", true, FaultKind::Silence, 0, 1},
      {"delay:250@3", true, FaultKind::Delay, 250, 3},
      {"partial:10@always", true, FaultKind::Partial, 10, kFaultAlways},
      {"wrong-head", true, FaultKind::WrongHead, 0, 1},
      {"bad-checksum@2", true, FaultKind::BadChecksum, 0, 2},
      {"close", true, FaultKind::Close, 0, 1},
      {"reset@always", true, FaultKind::Reset, 0, kFaultAlways},
      {"restart:500", true, FaultKind::Restart, 500, 1},
      {"restart", false, FaultKind::None, 0, 0},
      {"delay", false, FaultKind::None, 0, 0},
      {"delay:", false, FaultKind::None, 0, 0},
      {"delay:-1", false, FaultKind::None, 0, 0},
      {"partial:x", false, FaultKind::None, 0, 0},
      {"silence:5", false, FaultKind::None, 0, 0},
      {"silence@0", false, FaultKind::None, 0, 0},
      {"silence@sometimes", false, FaultKind::None, 0, 0},
      {"none", false, FaultKind::None, 0, 0},
      {"", false, FaultKind::None, 0, 0},
  };
  for (const auto& c : cases) {
    Fault f;
    int count = 0;
    std::string err;
    EXPECT_EQ(parseFault(c.text, f, count, &err), c.ok) << c.text;
    // On failure only the error text is checked. The fields of f and count are left unchecked.
    if (c.ok) {
      EXPECT_EQ(f.kind, c.kind) << c.text;
      EXPECT_EQ(f.arg, c.arg) << c.text;
      EXPECT_EQ(count, c.count) << c.text;
    } else {
      EXPECT_FALSE(err.empty()) << c.text;
    }
  }
  // faultText writes the kind, followed by ":arg" for the kinds that take an argument.
  EXPECT_EQ(faultText({FaultKind::Delay, 250}), "delay:250");
  EXPECT_EQ(faultText({FaultKind::WrongHead, 0}), "wrong-head");
  EXPECT_EQ(faultText({FaultKind::Restart, 300}), "restart:300");
}

// push ignores a fault of kind None and a count of 0, so size() counts the four entries kept. Each
// take uses up one turn of the front entry.
TEST(DevsimFault, QueueAppliesInOrderForItsCount) {
  FaultQueue q;
  q.push({FaultKind::Silence, 0}, 2);
  q.push({FaultKind::Delay, 5}, 1);
  q.push({FaultKind::WrongHead, 0}, kFaultAlways);
  q.push({FaultKind::Partial, 3}, 1);  // never reached behind "always"
  q.push({FaultKind::None, 0}, 1);     // ignored
  q.push({FaultKind::Silence, 0}, 0);  // ignored
  EXPECT_EQ(q.size(), 4u);
  EXPECT_EQ(q.take().kind, FaultKind::Silence);
  EXPECT_EQ(q.take().kind, FaultKind::Silence);
  Fault d = q.take();
  EXPECT_EQ(d.kind, FaultKind::Delay);
  EXPECT_EQ(d.arg, 5u);
  // The "always" entry is never used up, so five takes are enough to show that the Partial entry
  // behind it is never reached.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(q.take().kind, FaultKind::WrongHead);
  q.clear();
  // Once the queue is cleared, take returns a fault of kind None.
  EXPECT_EQ(q.take().kind, FaultKind::None);
}

TEST(DevsimLog, ExchangeLineHasEveryField) {
  Exchange e;
  e.timeMs = 1714644672345;  // 2024-05-02T10:11:12.345Z
  e.transport = "tcp";
  e.head = 0x6055;
  e.cmd = 0x0020000A;
  e.value = 5;
  e.answered = true;
  e.answerHead = 0x6054;
  e.answerCmd = 0x0020000A;
  e.answerValue = 5;
  e.fault = {FaultKind::WrongHead, 0};
  e.sent = 72;
  // The fields come in a fixed order. The head is written as 4 uppercase hex digits and cmd and
  // value as 8, and the status reads "ok" although it was never set.
  EXPECT_EQ(exchangeJson(e),
            "{\"time\":\"2024-05-02T10:11:12.345Z\",\"transport\":\"tcp\",\"event\":\"request\",\"status\":\"ok\","
            "\"head\":\"0x6055\",\"cmd\":\"0x0020000A\",\"value\":\"0x00000005\",\"answer_head\":\"0x6054\","
            "\"answer_cmd\":\"0x0020000A\",\"answer_value\":\"0x00000005\",\"fault\":\"wrong-head\",\"sent\":72}");
  e.status = RequestStatus::BadChecksum;
  e.answered = false;
  e.fault = Fault{};
  e.sent = 0;
  std::string line = exchangeJson(e);
  EXPECT_NE(line.find("\"status\":\"bad-checksum\""), std::string::npos);
  // When nothing was answered, the answer fields are written as JSON null rather than left out.
  EXPECT_NE(line.find("\"answer_cmd\":null"), std::string::npos);
  EXPECT_NE(line.find("\"fault\":\"none\""), std::string::npos);
  // Texts are escaped.
  EXPECT_EQ(eventJson(0, "pty", "connect", "a\"b\n"),
            "{\"time\":\"1970-01-01T00:00:00.000Z\",\"transport\":\"pty\",\"event\":\"connect\","
            "\"detail\":\"a\\\"b\\u000a\"}");
}

// Each block closes its log on leaving scope. The second open adds to the file instead of emptying
// it, and each write ends its line with a newline.
TEST(DevsimLog, FileGetsWholeLinesAndAppends) {
  std::string path = t4kvrtest::tempDir() + "/log.jsonl";
  {
    JsonLog log;
    ASSERT_TRUE(log.open(path));
    log.write("{\"a\":1}");
    log.write("{\"b\":2}");
  }
  {
    JsonLog log;
    ASSERT_TRUE(log.open(path));
    log.write("{\"c\":3}");
  }
  std::ifstream in(path);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "{\"a\":1}\n{\"b\":2}\n{\"c\":3}\n");
  JsonLog bad;
  std::string err;
  // Opening a log in a directory that does not exist fails and fills the error text.
  EXPECT_FALSE(bad.open(t4kvrtest::tempDir() + "/no/such/dir/log", &err));
  EXPECT_FALSE(err.empty());
}

}  // namespace

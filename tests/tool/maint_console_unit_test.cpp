// The console link on an in-memory link and a virtual tick: opening and its
// errors, the whole-reply time-outs per command, ACK skipping, the idle
// callback and re-entry, the baud switch's exact steps, sends without a link
// or with a failing link.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devcon.h"
#include "maint_console.h"

using namespace mainttest;

namespace {

// Calls resetMaintenanceModules before and after every test, so a link, callback or counter left
// by one test cannot change the outcome of the next.
class ConsoleUnitTest : public ::testing::Test {
 protected:
  void SetUp() override { resetMaintenanceModules(); }
  void TearDown() override { resetMaintenanceModules(); }
};

// Value-initialises the descriptor so every field not set here is zero; only the link type, the
// COM index and two bytes of sAddr differ from zero.
R7ZZProt_LnkDescrT descr(std::int32_t type, std::uint32_t com) {
  R7ZZProt_LnkDescrT d{};
  d.eType = type;
  d.uCOMIdx = com;
  d.sAddr[0] = 127;
  d.sAddr[3] = 1;
  return d;
}

// Turns the bytes recorded by the fake link into a string so they can be compared with command
// text, control bytes such as '\r' included.
std::string text(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }

}  // namespace

// Type 1 with COM 0 or 257 fails the range check, and types 0 and 3 fail the type check; COM 256
// passes, so the range tested here ends at 256 inclusive.
TEST_F(ConsoleUnitTest, OpenRefusesBadDescriptorsBeforeMakingALink) {
  struct Row {
    std::int32_t type;
    std::uint32_t com;
    int code;
  } rows[] = {{1, 0, R7ZZP_COM_PORT_RANGE}, {1, 257, R7ZZP_COM_PORT_RANGE}, {0, 1, R7ZZP_COM_LINK_TYPE},
              {3, 1, R7ZZP_COM_LINK_TYPE}};
  int made = 0;
  // The factory only counts its calls; made staying 0 after the bad rows shows each descriptor is
  // checked before any link object is built.
  DevCon_DevFactorySet([&made](const R7ZZProt_LnkDescrT&, bool, bool* ok, std::uint8_t) {
    ++made;
    *ok = true;
    return new FakeLink();
  });
  for (const Row& r : rows) {
    EXPECT_EQ(DevCon_LinkOpen(descr(r.type, r.com), BAUDRATE_115200), r.code) << r.type << "/" << r.com;
    EXPECT_EQ(DevCon_LinkGet(), nullptr);
  }
  EXPECT_EQ(made, 0);
  EXPECT_EQ(DevCon_LinkOpen(descr(1, 256), BAUDRATE_115200), R7ZZP_COM_OK);
  EXPECT_EQ(made, 1);
}

// For type 1 only an open result of 1 is success, while type 2 also accepts 2; a failed
// constructor, a result of 0, or 3 on type 2 fails with R7ZZP_COM_LINK_OPEN.
TEST_F(ConsoleUnitTest, FailedOpenDestroysTheHalfMadeLink) {
  struct Row {
    std::int32_t type;
    bool ctorOk;
    int openResult;
    int code;
  } rows[] = {
      {1, false, 1, R7ZZP_COM_LINK_OPEN}, {1, true, 0, R7ZZP_COM_LINK_OPEN}, {1, true, 2, R7ZZP_COM_LINK_OPEN},
      {2, false, 1, R7ZZP_COM_LINK_OPEN}, {2, true, 0, R7ZZP_COM_LINK_OPEN}, {2, true, 3, R7ZZP_COM_LINK_OPEN},
      {2, true, 2, R7ZZP_COM_OK},         {2, true, 1, R7ZZP_COM_OK},         {1, true, 1, R7ZZP_COM_OK},
  };
  for (const Row& r : rows) {
    bool destroyed = false;
    FakeLink* link = nullptr;
    useFakeLink(&link, r.ctorOk, &destroyed, r.openResult);
    EXPECT_EQ(DevCon_LinkOpen(descr(r.type, 3), BAUDRATE_115200), r.code)
        << "type " << r.type << " ctor " << r.ctorOk << " open " << r.openResult;
    // A link whose open failed is destroyed at once and never becomes current; a good one lives
    // until DevCon_LinkClose, which the next lines check.
    EXPECT_EQ(destroyed, r.code != R7ZZP_COM_OK);
    EXPECT_EQ(DevCon_LinkGet() != nullptr, r.code == R7ZZP_COM_OK);
    DevCon_LinkClose();
    EXPECT_TRUE(destroyed);
  }
}

TEST_F(ConsoleUnitTest, SerialOpenSetsTheLineAndEthernetOnlyTheQueue) {
  FakeLink* link = nullptr;
  useFakeLink(&link);
  // A serial open sets the requested baud exactly once and a receive queue of 1024 bytes.
  ASSERT_EQ(DevCon_LinkOpen(descr(1, 4), BAUDRATE_460800), R7ZZP_COM_OK);
  EXPECT_EQ(link->baudHistory, std::vector<BaudRateE>{BAUDRATE_460800});
  EXPECT_EQ(link->rxQueueSize, 1024u);
  // Serial read time-out: ceil((1 * 10 + 200) / 4) for one byte.
  DevCon_TxByte('x');
  EXPECT_EQ(link->CommDevRxTotalApplied(), 53u);
  DevCon_LinkClose();

  // The Ethernet open keeps the same 1024-byte queue but must make no baud call at all.
  ASSERT_EQ(DevCon_LinkOpen(descr(2, 0), BAUDRATE_460800), R7ZZP_COM_OK);
  EXPECT_TRUE(link->baudHistory.empty());
  EXPECT_EQ(link->rxQueueSize, 1024u);
}

// A second open while a link exists destroys the first link before the new one becomes current.
TEST_F(ConsoleUnitTest, OpeningAgainClosesTheOldLink) {
  bool firstGone = false;
  FakeLink* first = nullptr;
  useFakeLink(&first, true, &firstGone);
  ASSERT_EQ(DevCon_LinkOpen(descr(1, 1), BAUDRATE_115200), R7ZZP_COM_OK);
  FakeLink* second = nullptr;
  useFakeLink(&second);
  ASSERT_EQ(DevCon_LinkOpen(descr(1, 1), BAUDRATE_115200), R7ZZP_COM_OK);
  EXPECT_TRUE(firstGone);
  EXPECT_EQ(DevCon_LinkGet(), second);
}

// With no link every sender and reader refuses: the sends and DevCon_ReplyRead return
// R7ZZP_COM_NO_LINK, DevCon_RxByte returns 0, and both forms of DevCon_BaudSet refuse too (full
// switch with 0, device-only with a rate).
TEST_F(ConsoleUnitTest, EveryOperationWithoutALinkSaysSo) {
  char buf[16];
  std::uint8_t b = 0;
  EXPECT_EQ(DevCon_TxBytes("x", 1), R7ZZP_COM_NO_LINK);
  EXPECT_EQ(DevCon_TxByte('x'), R7ZZP_COM_NO_LINK);
  EXPECT_EQ(DevCon_TxBuf("x", 1), R7ZZP_COM_NO_LINK);
  EXPECT_EQ(DevCon_RxByte(&b), 0);
  EXPECT_EQ(DevCon_ReplyRead(buf, sizeof buf, 100, false, nullptr, false), R7ZZP_COM_NO_LINK);
  EXPECT_EQ(consoleCommand("dir").code, R7ZZP_COM_NO_LINK);
  // byebye reads no reply when a link exists, yet without a link it still reports the missing link
  // rather than success.
  EXPECT_EQ(consoleCommand("byebye").code, R7ZZP_COM_NO_LINK);
  EXPECT_EQ(DevCon_BaudSet(BAUDRATE_460800, 0), R7ZZP_COM_NO_LINK);
  EXPECT_EQ(DevCon_BaudSet(BAUDRATE_115200, 921600), R7ZZP_COM_NO_LINK);
}

TEST_F(ConsoleUnitTest, AFailingLinkGivesSendErrors) {
  FakeLink* link = openFakeLink();
  ASSERT_NE(link, nullptr);
  // failSend makes every send fail; reset, which waits for no reply, still reports the send error.
  link->failSend = true;
  EXPECT_EQ(DevCon_TxBytes("x", 1), R7ZZP_COM_SEND);
  EXPECT_EQ(consoleCommand("dir").code, R7ZZP_COM_SEND);
  EXPECT_EQ(consoleCommand("reset").code, R7ZZP_COM_SEND);
}

TEST_F(ConsoleUnitTest, EverySendDropsInputStillWaiting) {
  FakeLink* link = openFakeLink();
  ASSERT_NE(link, nullptr);
  // A stale prompt with code 13 is queued before the command; had it been read, the reply would
  // end there with code 13 and empty text instead of the responder's fresh reply.
  link->feed("#00013>");
  link->responder = [](FakeLink& l, const std::vector<std::uint8_t>&) { l.feed("fresh\r\n#00000>"); };
  Reply r = consoleCommand("keepalive");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.text, "fresh");
}

// The limit is picked from a prefix of the first word: "untarx", "bootx" and "formats" get the
// same limits as untar, boot and format, and any other word gets 5000 ms.
TEST_F(ConsoleUnitTest, ReplyTimeOutDependsOnTheCommandsFirstWord) {
  struct Row {
    const char* line;
    std::uint32_t timeoutMs;
  } rows[] = {{"untar A:\\filesys.tar", 180000}, {"untarx", 180000}, {"copy B:\\X A: 0", 60000},
              {"format *", 15000},               {"boot 1", 3000},    {"dir", 5000},
              {"keepalive", 5000},               {"bootx", 3000},     {"formats", 15000}};
  FakeLink* link = openFakeLink();
  ASSERT_NE(link, nullptr);
  for (const Row& r : rows) {
    std::uint32_t t0 = virtualTick();
    Reply reply = consoleCommand(r.line);
    // Nothing answers, so the elapsed virtual time is the whole-reply limit plus less than 200 ms
    // of read granularity.
    std::uint32_t spent = virtualTick() - t0;
    EXPECT_EQ(reply.code, R7ZZP_COM_TIMEOUT) << r.line;
    EXPECT_GE(spent, r.timeoutMs) << r.line;
    EXPECT_LT(spent, r.timeoutMs + 200) << r.line;
  }
}

TEST_F(ConsoleUnitTest, AcksAreDroppedOnlyForLongCommandsAndNeverRestartTheTimeOut) {
  FakeLink* link = openFakeLink();
  ASSERT_NE(link, nullptr);
  // Each reply wraps "ok" in ACK bytes (0x06): format drops them, while dir keeps them in its
  // text.
  link->responder = [](FakeLink& l, const std::vector<std::uint8_t>&) { l.feed("\x06ok\x06\r\n#00000>"); };
  Reply r = consoleCommand("format B:");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.text, "ok");
  r = consoleCommand("dir");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.text, "\x06ok\x06");

  // A device that only sends ACKs: the reply still times out on time.
  link->responder = nullptr;
  // Every empty read costs 10 virtual ms and yields one ACK, so a limit that restarted on each ACK
  // would never end; the copy must still stop within its 60000 ms.
  link->onEmpty = [](FakeLink& l) {
    virtualAdvance(10);
    l.feed("\x06");
  };
  std::uint32_t t0 = virtualTick();
  r = consoleCommand("copy B:\\X A: 0");
  EXPECT_EQ(r.code, R7ZZP_COM_TIMEOUT);
  EXPECT_LT(virtualTick() - t0, 60000u + 200u);
}

namespace {
// -1 marks that the nested call has not run yet; the outer reply is held back until it changes.
int g_idleCalls = 0;
int g_nestedResult = -1;
void countIdle() { ++g_idleCalls; }
void nestedCommand() {
  char buf[16];
  // Issues a whole keepalive command from inside the idle callback of another command.
  g_nestedResult = DevCon_Command("keepalive\r\n", 11, buf, sizeof buf, nullptr, 0, 0, 128, nullptr, nullptr, nullptr);
}
void nestedBaud() { g_nestedResult = DevCon_BaudSet(BAUDRATE_460800, 0); }
}  // namespace

TEST_F(ConsoleUnitTest, IdleCallbackRunsForWaitsAndStoredBytesButNotForSkippedAcks) {
  FakeLink* link = openFakeLink();
  ASSERT_NE(link, nullptr);
  link->responder = [](FakeLink& l, const std::vector<std::uint8_t>&) { l.feed("\x06\x06\x06" "ab#00000>"); };
  g_idleCalls = 0;
  Reply r = consoleCommand("untar X", countIdle);
  EXPECT_EQ(r.code, 0);
  // "ab#00000" stored: 8 calls; the three ACKs and the prompt none.
  EXPECT_EQ(g_idleCalls, 8);

  link->responder = nullptr;
  g_idleCalls = 0;
  // Each empty read now takes 100 virtual ms, so the 5000 ms dir limit holds about 50 waits; at
  // least 40 idle calls are required.
  link->readTimeoutMs = 100;
  r = consoleCommand("dir", countIdle);
  EXPECT_EQ(r.code, R7ZZP_COM_TIMEOUT);
  EXPECT_GE(g_idleCalls, 40);
}

TEST_F(ConsoleUnitTest, ACommandStartedFromTheIdleCallbackIsRefused) {
  FakeLink* link = openFakeLink();
  ASSERT_NE(link, nullptr);
  // The reply comes only after the idle callback has tried its command.
  link->onEmpty = [](FakeLink& l) {
    // The outer reply arrives only after the nested attempt has recorded its result, so the nested
    // call surely runs while the outer command is active.
    if (g_nestedResult != -1) l.feed("outer\r\n#00000>");
  };
  for (DevCon_IdleFnT nested : {nestedCommand, nestedBaud}) {
    g_nestedResult = -1;
    // Clears the record so sentBytes shows only this round's traffic.
    link->sends.clear();
    Reply r = consoleCommand("dir", nested);
    // Both a nested command and a nested baud switch are refused with R7ZZP_COM_BUSY and send
    // nothing.
    EXPECT_EQ(g_nestedResult, R7ZZP_COM_BUSY);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.text, "outer");
    // Nothing but the outer command went out.
    EXPECT_EQ(text(link->sentBytes()), "dir\r\n");
  }
  // Once the command is over the next one runs.
  link->onEmpty = nullptr;
  link->responder = [](FakeLink& l, const std::vector<std::uint8_t>&) { l.feed("#00000>"); };
  // The busy state ends with the outer command, so a later command runs normally.
  EXPECT_EQ(consoleCommand("keepalive").code, 0);
}

// The device's reply may come in just as a read of the link gives up; the
// next read takes it.
TEST_F(ConsoleUnitTest, AReplyComingInJustAsAReadGivesUpIsTaken) {
  FakeLink* link = openFakeLink();
  ASSERT_NE(link, nullptr);
  int empties = 0;
  link->afterEmpty = [&empties](FakeLink& l) {
    // The reply is fed after the third empty read; empties staying 3 shows the very next read took
    // it without another empty pass.
    if (++empties == 3) l.feed("late\r\n#00000>");
  };
  const Reply r = consoleCommand("dir");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.text, "late");
  EXPECT_EQ(empties, 3);
  link->afterEmpty = nullptr;
}

TEST_F(ConsoleUnitTest, ByebyeAndResetReadNoReply) {
  FakeLink* link = openFakeLink();
  ASSERT_NE(link, nullptr);
  std::uint32_t t0 = virtualTick();
  std::string bye = "byebye\r";
  char buf[16];
  // The raw "byebye\r" goes out as given and returns 0; with reset the whole pair takes under 10
  // virtual ms, so neither reads a reply.
  EXPECT_EQ(DevCon_Command(bye.data(), 7, buf, sizeof buf, nullptr, 0, 0, 128, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(consoleCommand("reset").code, 0);
  EXPECT_LT(virtualTick() - t0, 10u);
  // consoleCommand appends "\r\n" to reset, while DevCon_Command sent byebye's own bytes
  // unchanged.
  EXPECT_EQ(text(link->sentBytes()), "byebye\rreset\r\n");
}

TEST_F(ConsoleUnitTest, FullBaudSwitchProbesTellsTheDeviceAndMovesTheLocalLink) {
  FakeLink* link = openFakeLink();
  ASSERT_NE(link, nullptr);
  // Only the keepalive probe gets a prompt, so the baud text itself is never answered.
  link->responder = [](FakeLink& l, const std::vector<std::uint8_t>& b) {
    if (std::string(b.begin(), b.end()) == "keepalive\r\n") l.feed("#00000>");
  };
  link->baudHistory.clear();
  std::uint32_t t0 = virtualTick();
  // The switch takes at least 1600 virtual ms and sets the local link first to 115200 for the
  // probe, then to 460800 after telling the device.
  EXPECT_EQ(DevCon_BaudSet(BAUDRATE_460800, 0), 0);
  EXPECT_GE(virtualTick() - t0, 1600u);
  EXPECT_EQ(link->baudHistory, (std::vector<BaudRateE>{BAUDRATE_115200, BAUDRATE_460800}));
  ASSERT_EQ(link->sends.size(), 2u);
  EXPECT_EQ(text(link->sends[0].bytes), "keepalive\r\n");
  // The baud text ends in '\r' alone, unlike the probe's "\r\n".
  EXPECT_EQ(text(link->sends[1].bytes), "baud 460800\r");
  // The baud text waits 400 ms after the probe's answer.
  EXPECT_GE(link->sends[1].tick - link->sends[0].tick, 400u);
}

// Each index yields its rate's text; the raw index 3 gives the same text as BAUDRATE_921600.
TEST_F(ConsoleUnitTest, BaudValueOfEachIndex) {
  struct Row {
    int index;
    const char* text;
  } rows[] = {{BAUDRATE_115200, "baud 115200\r"}, {BAUDRATE_230400, "baud 230400\r"},
              {BAUDRATE_460800, "baud 460800\r"}, {BAUDRATE_921600, "baud 921600\r"}, {3, "baud 921600\r"}};
  FakeLink* link = openFakeLink();
  ASSERT_NE(link, nullptr);
  link->responder = [](FakeLink& l, const std::vector<std::uint8_t>& b) {
    if (std::string(b.begin(), b.end()) == "keepalive\r\n") l.feed("#00000>");
  };
  for (const Row& r : rows) {
    link->sends.clear();
    EXPECT_EQ(DevCon_BaudSet(r.index, 0), 0);
    // Each call makes exactly two sends, the probe and the baud text, because sends is cleared for
    // every row.
    ASSERT_EQ(link->sends.size(), 2u);
    EXPECT_EQ(text(link->sends[1].bytes), r.text);
  }
}

TEST_F(ConsoleUnitTest, DeviceOnlyBaudSwitchLeavesTheLocalLink) {
  FakeLink* link = openFakeLink();
  ASSERT_NE(link, nullptr);
  link->responder = [](FakeLink& l, const std::vector<std::uint8_t>& b) {
    if (std::string(b.begin(), b.end()) == "keepalive\r\n") l.feed("#00000>");
  };
  link->baudHistory.clear();
  std::uint32_t t0 = virtualTick();
  // A non-zero second argument takes the rate text from it, 921600 here, and leaves the local baud
  // unchanged; the switch takes 800 to 1600 ms, less than a full switch.
  EXPECT_EQ(DevCon_BaudSet(BAUDRATE_115200, 921600), 0);
  std::uint32_t spent = virtualTick() - t0;
  EXPECT_GE(spent, 800u);
  EXPECT_LT(spent, 1600u);
  EXPECT_TRUE(link->baudHistory.empty());
  EXPECT_EQ(text(link->sentBytes()), "keepalive\r\nbaud 921600\r");
}

TEST_F(ConsoleUnitTest, BaudSwitchWithoutAnswerGivesUpAfterSixProbesAt115200) {
  FakeLink* link = openFakeLink();
  ASSERT_NE(link, nullptr);
  link->baudHistory.clear();
  // With no answer the switch sends six keepalive probes and nothing else, then returns
  // R7ZZP_COM_TIMEOUT with the local link left at 115200.
  EXPECT_EQ(DevCon_BaudSet(BAUDRATE_921600, 0), R7ZZP_COM_TIMEOUT);
  EXPECT_EQ(link->sends.size(), 6u);
  for (const auto& s : link->sends) EXPECT_EQ(text(s.bytes), "keepalive\r\n");
  ASSERT_FALSE(link->baudHistory.empty());
  EXPECT_EQ(link->baudHistory.back(), BAUDRATE_115200);

  // A probe answered with a device error is a failed probe as well.
  link->sends.clear();
  link->responder = [](FakeLink& l, const std::vector<std::uint8_t>&) { l.feed("#00004>"); };
  // A "#00004>" prompt answers each probe with code 4; all six probes still run and 4 is returned.
  EXPECT_EQ(DevCon_BaudSet(BAUDRATE_921600, 0), 4);
  EXPECT_EQ(link->sends.size(), 6u);
  // A failing link ends at the first probe with the send error.
  link->sends.clear();
  link->failSend = true;
  link->baudHistory.clear();
  // A send failure ends the probing at once with R7ZZP_COM_SEND, again leaving the local link at
  // 115200.
  EXPECT_EQ(DevCon_BaudSet(BAUDRATE_921600, 0), R7ZZP_COM_SEND);
  EXPECT_EQ(link->baudHistory.back(), BAUDRATE_115200);
}

TEST_F(ConsoleUnitTest, ProgressCountsBlocksAgainstTheTotal) {
  // Static so the lambdas below can reach it without a capture.
  static std::vector<int> seen;
  seen.clear();
  DevCon_Progress();  // no callback: nothing
  FakeLink* link = openFakeLink();
  ASSERT_NE(link, nullptr);
  // A "put" whose local file is missing installs the callbacks, reports 0 and
  // then -1.
  link->responder = [](FakeLink& l, const std::vector<std::uint8_t>& b) {
    if (b.size() > 3 && b[0] == 'p') l.feed("ready\r\n");
  };
  // 389 bytes in 128-byte blocks give 389 / 128 = 3 blocks by integer division, the total checked
  // below.
  int code = consoleTransfer("put B:\\X 389 0", "/nonexistent/dir/file", 389, 389, 128,
                             [](int p) { seen.push_back(p); }, nullptr);
  EXPECT_EQ(code, R7ZZP_COM_XM_OPEN);
  EXPECT_EQ(seen, (std::vector<int>{0, -1}));
  EXPECT_EQ(DevCon_BlockTotalGet(), 3);
  seen.clear();
  // Progress is block count * 100 / 3 with no cap: 100/3 = 33, 200/3 = 66, 300/3 = 100, 400/3 =
  // 133.
  for (int i = 0; i < 4; ++i) DevCon_Progress();
  EXPECT_EQ(seen, (std::vector<int>{33, 66, 100, 133}));
  // CAN twice went to the device after the failed open.
  std::vector<std::uint8_t> sent = link->sentBytes();
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[sent.size() - 1], 0x18);
  EXPECT_EQ(sent[sent.size() - 2], 0x18);
}

TEST_F(ConsoleUnitTest, TransferWithABadBlockSizeFails) {
  static std::vector<int> seen;
  seen.clear();
  FakeLink* link = openFakeLink();
  ASSERT_NE(link, nullptr);
  link->responder = [](FakeLink& l, const std::vector<std::uint8_t>& b) {
    if (b.size() > 3 && (b[0] == 'p' || b[0] == 'g')) l.feed("ready\r\n");
  };
  // Sizes 0, 127 and 1025 all fail with R7ZZP_COM_XM_FAIL, while 128 got past the size check in
  // the test above; the progress callback still sees 0 then -1.
  for (int size : {0, 127, 1025}) {
    seen.clear();
    EXPECT_EQ(consoleTransfer("get B:\\X", "/tmp/unused", 10, 10, size, [](int p) { seen.push_back(p); }),
              R7ZZP_COM_XM_FAIL)
        << size;
    EXPECT_EQ(seen, (std::vector<int>{0, -1})) << size;
  }
}

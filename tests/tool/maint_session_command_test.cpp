// Console commands of an open session against the simulated device's
// console: line ends on the wire, the resend after result 1, the empty line
// after a transfer, the error box and when it stays away, the keepalive
// timer (paused during a command, untouched by its own command, firing
// "keepalive", silent while a box waits and on a link the device dropped),
// drive and current folder, the XMODEM block size on serial and Ethernet,
// and a page left while a command waits.
#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>
#include <vector>

#include "filesyssession.h"
#include "gugridmenu.h"
#include "gumainstack.h"
#include "gumodeldlista.h"
#include "gumodelglista.h"
#include "guplainpagescontainer.h"
#include "maint_session.h"
#include "mainttiming.h"
#include "qvxmessagebox.h"

using namespace sesstest;
using mainttest::consoleFault;
using mainttest::Medium;

namespace {

// A journal with the link probe ("keepalive") that goes before a speed
// change counted once: a probe whose answer came late on a loaded machine
// is sent again, which changes nothing the device is told.
QStringList probedOnce(QStringList journal) {
  for (int i = journal.size() - 1; i > 0; --i)
    if (journal.at(i) == QLatin1String("keepalive") && journal.at(i - 1) == QLatin1String("keepalive"))
      journal.removeAt(i);
  return journal;
}

int run(r7zzDirector& d, const QString& command, QString* reply = nullptr, bool showErrors = true) {
  return filesysCommand(d, command, reply, QString(), 0, 0, nullptr, nullptr, showErrors);
}

class SessionCommand : public ::testing::TestWithParam<Medium> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig.startDevice(GetParam()));
    ASSERT_TRUE(rig.openDirect());
  }
  QString shownPage() const { return rig.stack->pagesContainer()->pageTitleId(rig.d->currentPage()); }
  SessionRig rig;
};

TEST_P(SessionCommand, ResultOneSendsOnlyARepeatableCommandOnceMore) {
  // The device's "try again" (1): a command is sent a second time only
  // when running it twice does the same as once.
  struct Case {
    const char* line;
    bool twice;
  } cases[] = {
      {"dir", true},          {"cd", true},         {"drive B:", true},    {"time 1700000000", true},
      {"check", true},        {"del X.BIN", false}, {"format A:", false},  {"untar P.TAR", false},
      {"eraseflash", false},  {"cd SUB", false},    {"boot 1", false},
  };
  rig.dev.console().writeFile("B:\\SUB\\X.BIN", {1}, 0);
  for (const Case& c : cases) {
    const std::string word = QString(c.line).section(' ', 0, 0).toStdString();
    rig.dev.console().injectFault(consoleFault(devsim::ConsoleFaultKind::Result, word.c_str(), 1), 2);
    EXPECT_EQ(run(*rig.d, c.line), 1) << c.line;
    EXPECT_EQ(rig.takeJournal(), c.twice ? QStringList({c.line, c.line}) : QStringList({c.line})) << c.line;
    EXPECT_EQ(rig.takeBoxes(), QStringList({"4|ST_COMMUNICATION_ERROR|1"})) << c.line;
    rig.dev.console().clearFaults();
  }
  EXPECT_EQ(rig.dev.console().currentDir(), "B:\\");

  // The second answer counts, whatever it is; there is no third try.
  rig.dev.console().injectFault(consoleFault(devsim::ConsoleFaultKind::Result, "dir", 1));
  QString reply;
  EXPECT_EQ(run(*rig.d, "dir", &reply), 0);
  EXPECT_EQ(rig.takeJournal(), QStringList({"dir", "dir"}));
  EXPECT_TRUE(reply.startsWith("B:\\"));
  EXPECT_TRUE(rig.takeBoxes().isEmpty());

  // A file the device asks to send again is not sent twice.
  const QString local = tempPath("again.bin");
  mainttest::writeBytes(local.toStdString(), mainttest::pattern(200));
  rig.dev.console().injectFault(consoleFault(devsim::ConsoleFaultKind::Result, "put", 1), 2);
  EXPECT_EQ(filesysCommand(*rig.d, "put B:\\AGAIN.BIN 200 0", nullptr, local, 200, 200, nullptr, nullptr, true), 1);
  EXPECT_TRUE(SessionRig::waitFor([this] { return rig.dev.console().journal().size() >= 2; }));
  EXPECT_EQ(rig.takeJournal(), QStringList({"put B:\\AGAIN.BIN 200 0", ""}));
  rig.dev.console().clearFaults();
  rig.takeBoxes();
}

TEST_P(SessionCommand, PutReportsTheDevicesVerdictOnTheFile) {
  const QString local = tempPath("kept.bin");
  mainttest::writeBytes(local.toStdString(), mainttest::pattern(700));
  struct Case {
    int verdict;  // 0: the device keeps the file
    int result;
    QStringList boxes;
  } cases[] = {
      {0, 0, {}},
      {7, 7, {"4|ST_COMMUNICATION_ERROR|7"}},
      // "Try again" after the whole transfer: not sent a second time.
      {1, 1, {"4|ST_COMMUNICATION_ERROR|1"}},
  };
  for (const Case& c : cases) {
    rig.dev.console().removeFile("B:\\KEPT.BIN");
    if (c.verdict != 0) rig.dev.console().injectFault(consoleFault(devsim::ConsoleFaultKind::Verdict, "put", c.verdict));
    EXPECT_EQ(filesysCommand(*rig.d, "put B:\\KEPT.BIN 700 1700000000", nullptr, local, 700, 700, nullptr, nullptr,
                             true),
              c.result)
        << c.verdict;
    EXPECT_EQ(rig.takeJournal(), QStringList({"put B:\\KEPT.BIN 700 1700000000", ""})) << c.verdict;
    EXPECT_EQ(rig.takeBoxes(), c.boxes) << c.verdict;
    EXPECT_EQ(rig.dev.console().readFile("B:\\KEPT.BIN").has_value(), c.verdict == 0) << c.verdict;
    EXPECT_EQ(rig.dev.console().lastTransferBlocks(), 6) << "one transfer of 700 bytes; " << c.verdict;
  }
}

TEST_P(SessionCommand, ErrorBoxOfAFailedCommand) {
  struct Case {
    int result;
    bool showErrors;
    QStringList boxes;
  } cases[] = {
      {3, true, {"4|ST_COMMUNICATION_ERROR|3"}},
      {3, false, {}},
      {19, true, {}},
      {0, true, {}},
  };
  for (const Case& c : cases) {
    rig.dev.console().injectFault(consoleFault(devsim::ConsoleFaultKind::Result, "dir", c.result));
    EXPECT_EQ(run(*rig.d, "dir", nullptr, c.showErrors), c.result);
    EXPECT_EQ(rig.takeBoxes(), c.boxes) << c.result;
  }
  // "keepalive" never shows its failure.
  rig.dev.console().injectFault(consoleFault(devsim::ConsoleFaultKind::Result, "keepalive", 7));
  rig.d->filesysTimer();
  EXPECT_EQ(rig.takeJournal().last(), "keepalive");
  EXPECT_TRUE(rig.takeBoxes().isEmpty());

  // The box's texts by code; cancelled transfers show none.
  filesysConnError(*rig.d, R7ZZP_COM_LINK_OPEN);
  filesysConnError(*rig.d, R7ZZP_COM_TIMEOUT);
  filesysConnError(*rig.d, R7ZZP_COM_XM_CANCEL);
  filesysConnError(*rig.d, 19);
  EXPECT_EQ(rig.takeBoxes(), QStringList({"4|ST_COMMUNICATION_ERROR - ST_CONNECTION_FAILED|55",
                                          "4|ST_COMMUNICATION_ERROR|58"}));
}

TEST_P(SessionCommand, KeepaliveTimerPausesForACommandAndRestartsWithItsInterval) {
  QTimer* timer = rig.d->keepaliveTimer;
  timer->start(8000);
  rig.dev.console().injectFault(consoleFault(devsim::ConsoleFaultKind::Delay, "dir", 600));
  // Looked at from the GUI's first events within the command's wait (the
  // device's reply comes only 600 ms later), not after a guessed time.
  int checks = 0;
  bool activeDuring = true;
  QTimer::singleShot(0, [&] {
    ++checks;
    activeDuring = timer->isActive();
  });
  QString reply;
  EXPECT_EQ(run(*rig.d, "dir", &reply), 0);
  EXPECT_EQ(checks, 1);  // the GUI went on with its events during the wait
  EXPECT_FALSE(activeDuring);
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), 8000);
  EXPECT_TRUE(reply.startsWith("B:\\"));

  // Its own command leaves the timer alone.
  rig.dev.console().injectFault(consoleFault(devsim::ConsoleFaultKind::Delay, "keepalive", 400));
  QTimer::singleShot(0, [&] { activeDuring = timer->isActive(); });
  rig.d->filesysTimer();
  EXPECT_TRUE(activeDuring);
  EXPECT_TRUE(timer->isActive());

  // A stopped timer stays stopped.
  timer->stop();
  EXPECT_EQ(run(*rig.d, "dir"), 0);
  EXPECT_FALSE(timer->isActive());
}

TEST_P(SessionCommand, KeepaliveTimerSendsKeepalive) {
  rig.takeJournal();
  rig.d->keepaliveTimer->start(100);
  EXPECT_TRUE(SessionRig::waitFor([this] { return rig.dev.console().journal().size() >= 2; }));
  rig.d->keepaliveTimer->stop();
  const QStringList journal = rig.takeJournal();
  EXPECT_GE(journal.size(), 2);
  EXPECT_EQ(journal.count("keepalive"), journal.size());
}

// The keepalive tick while a box waits for the operator (the tick that
// comes when the operator takes longer than its period), and after a
// command whose connection the device dropped: nothing goes out then, not
// even a send that would fail at once. After a command the device refused
// the session goes on, and so do its keepalives.
TEST(SessionKeepalive, NothingIsSentWhileABoxWaitsNorOnALinkTheDeviceDropped) {
  const struct {
    const char* what;
    devsim::ConsoleFaultKind kind;
    int arg;
    int result;
    bool linkStays;
  } cases[] = {
      {"refused", devsim::ConsoleFaultKind::Result, 5, 5, true},
      {"link dropped", devsim::ConsoleFaultKind::Disconnect, 0, R7ZZP_COM_NO_LINK, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // What the boxes saw outlives the rig, whose closing may show one more.
    QStringList boxes;
    int sentWhileShown = -1;
    SessionRig rig;
    ASSERT_TRUE(rig.startDevice(Medium::Tcp));
    mainttest::useCountingEthernet();
    ASSERT_TRUE(rig.openDirect());
    rig.d->keepaliveTimer->start(static_cast<int>(MAINT_TIM_SES_KEEPALIVE_MS));
    rig.dev.console().injectFault(consoleFault(c.kind, "dir", c.arg));
    QvxMessageBox::setResponder([&](const QvxMessageBoxRequest& r) {
      boxes << r.text + QLatin1Char('|') + r.code;
      const int before = mainttest::countedSends();
      rig.d->filesysTimer();
      sentWhileShown = mainttest::countedSends() - before;
      return int(QDialog::Accepted);
    });
    EXPECT_EQ(run(*rig.d, "dir"), c.result);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("ST_COMMUNICATION_ERROR|%1").arg(c.result)});
    EXPECT_EQ(sentWhileShown, 0);

    rig.takeJournal();
    const int before = mainttest::countedSends();
    rig.d->filesysTimer();
    EXPECT_EQ(mainttest::countedSends() - before, c.linkStays ? 1 : 0);
    EXPECT_EQ(rig.d->keepaliveTimer->isActive(), c.linkStays);
    if (c.linkStays) { EXPECT_EQ(rig.takeJournal(1), QStringList{QStringLiteral("keepalive")}); }
  }
}

TEST_P(SessionCommand, TransferIsFollowedByAnEmptyLine) {
  const QString local = tempPath("up.bin");
  mainttest::writeBytes(local.toStdString(), mainttest::pattern(300));
  EXPECT_EQ(filesysCommand(*rig.d, "put A:\\UP.BIN 300 1700000000", nullptr, local, 300, 300, nullptr, nullptr, true),
            0);
  EXPECT_TRUE(SessionRig::waitFor([this] { return rig.dev.console().journal().size() >= 2; }));
  EXPECT_EQ(rig.takeJournal(), QStringList({"put A:\\UP.BIN 300 1700000000", ""}));
  EXPECT_EQ(rig.dev.console().readFile("A:\\UP.BIN").value_or(std::vector<std::uint8_t>()), mainttest::pattern(300));

  const QString back = tempPath("back.bin");
  EXPECT_EQ(filesysCommand(*rig.d, "get A:\\UP.BIN", nullptr, back, 300, 300, nullptr, nullptr, true), 0);
  EXPECT_TRUE(SessionRig::waitFor([this] { return rig.dev.console().journal().size() >= 2; }));
  EXPECT_EQ(rig.takeJournal(), QStringList({"get A:\\UP.BIN", ""}));
  EXPECT_EQ(mainttest::fileBytes(back.toStdString()), mainttest::pattern(300));
}

// The progress of transfers as the session hands it on: one run over the
// files of a send, ended (-1) when its bytes have gone, when a file of it
// fails, when the next run starts or when the session closes; a transfer
// that would go on with no run open shows nothing.
std::vector<int> g_progress;
void progressRecord(int percent) { g_progress.push_back(percent); }
int ends() { return static_cast<int>(std::count(g_progress.begin(), g_progress.end(), -1)); }

TEST_P(SessionCommand, TransfersReportTheirProgressAsRuns) {
  const QString local = tempPath("run.bin");
  mainttest::writeBytes(local.toStdString(), mainttest::pattern(300));
  // Eight files: the device gets ready for each at once.
  devsim::XmodemPeer::Settings xs = rig.dev.console().xmodemSettings();
  xs.startIntervalMs = 20;
  rig.dev.console().setXmodemSettings(xs);
  auto put = [&](const char* name, long total) {
    return filesysCommand(*rig.d, QStringLiteral("put B:\\%1 300 1700000000").arg(name), nullptr, local, 300, total,
                          progressRecord, nullptr, true);
  };

  g_progress.clear();
  ASSERT_EQ(put("R1.BIN", 600), 0);
  EXPECT_EQ(g_progress.front(), 0);
  EXPECT_EQ(ends(), 0) << "one file of two is no whole send";
  ASSERT_EQ(put("R2.BIN", 0), 0);
  EXPECT_EQ(ends(), 1);
  EXPECT_EQ(g_progress.back(), -1);

  g_progress.clear();
  ASSERT_EQ(put("R3.BIN", 0), 0);
  EXPECT_TRUE(g_progress.empty()) << "no run to go on with";

  ASSERT_EQ(put("R4.BIN", 900), 0);
  g_progress.clear();
  ASSERT_EQ(put("R5.BIN", 300), 0);
  EXPECT_EQ(g_progress, (std::vector<int>{-1, 0, 50, 100, 150, -1})) << "the open run ends before the next starts";

  ASSERT_EQ(put("R6.BIN", 900), 0);
  rig.dev.console().injectFault(consoleFault(devsim::ConsoleFaultKind::Verdict, "put", 7));
  g_progress.clear();
  EXPECT_EQ(put("R7.BIN", 0), 7);
  EXPECT_EQ(ends(), 1) << "a file the device refused ends the send";
  rig.dev.console().clearFaults();
  rig.takeBoxes();

  ASSERT_EQ(put("R8.BIN", 900), 0);
  g_progress.clear();
  filesysDisconnect(*rig.d, true);
  EXPECT_EQ(g_progress, (std::vector<int>{-1})) << "no progress outlives the console";
}

// A reply is handed on whole: a byte the line garbled into a NUL stays in
// it, and what follows stays too, so the reply never reads as a shorter,
// well-formed one.
TEST_P(SessionCommand, AReplyKeepsANulTheDeviceSent) {
  rig.dev.console().writeFile("B:\\SUB\\F.BIN", {1, 2, 3}, 1700000000);
  const std::vector<std::string> lines = rig.dev.console().dirLines("B:\\SUB");
  std::string whole;
  for (const std::string& l : lines) whole += l + "\r\n";
  whole.resize(whole.size() - 2);  // the reader drops the line end before the result
  // The blank after the ".." line's folder mark turned NUL (bit 5 of 0x20).
  const std::size_t at = lines[0].size() + 2 + lines[1].size() + 2 + 47;
  ASSERT_EQ(whole.at(at), ' ');
  devsim::ConsoleFault f = consoleFault(devsim::ConsoleFaultKind::FlipReply, "dir", static_cast<int>(at));
  f.bit = 5;
  rig.dev.console().injectFault(f);
  QString reply;
  ASSERT_EQ(run(*rig.d, "dir B:\\SUB", &reply), 0);
  std::string expected = whole;
  expected[at] = '\0';
  EXPECT_EQ(reply.size(), static_cast<int>(expected.size()));
  EXPECT_EQ(reply.toLatin1().toStdString(), expected);
  // The next reply is the next command's alone.
  ASSERT_EQ(run(*rig.d, "cd", &reply), 0);
  EXPECT_EQ(reply, QStringLiteral("B:\\"));
  rig.takeJournal();
}

TEST_P(SessionCommand, DriveAndCurrentFolder) {
  rig.dev.console().writeFile("B:\\SUB\\F.BIN", {1}, 0);
  rig.d->showPage(rig.d->filesysPage, true);
  EXPECT_EQ(filesysDriveSet(*rig.d, "B:"), 0);
  EXPECT_EQ(filesysCwdGet(*rig.d), 0);
  EXPECT_EQ(rig.d->consolePath, "B:");
  EXPECT_EQ(rig.stack->pagesContainer()->descrText(), "B:\\");
  ASSERT_EQ(run(*rig.d, "cd SUB"), 0);
  EXPECT_EQ(filesysCwdGet(*rig.d), 0);
  EXPECT_EQ(rig.d->consolePath, "B:\\SUB");
  EXPECT_EQ(rig.stack->pagesContainer()->descrText(), "B:\\SUB\\");
  EXPECT_EQ(rig.takeJournal(), QStringList({"drive B:", "cd", "cd SUB", "cd"}));
  EXPECT_TRUE(rig.takeBoxes().isEmpty());
}

TEST_P(SessionCommand, FailedDriveOrFolderGoesBackUnlessTheUpdateMenuIsShown) {
  rig.d->showPage(rig.d->advUpdateMenu, true);
  rig.d->showPage(rig.d->filesysPage, true);
  rig.d->consolePath = "A:";

  rig.dev.console().injectFault(consoleFault(devsim::ConsoleFaultKind::Result, "cd", 3));
  EXPECT_EQ(filesysCwdGet(*rig.d), -1);
  EXPECT_TRUE(rig.d->consolePath.isNull());
  EXPECT_EQ(rig.d->currentPage(), rig.d->advUpdateMenu);
  EXPECT_EQ(rig.takeBoxes(), QStringList({"4|ST_COMMUNICATION_ERROR|3"}));

  EXPECT_EQ(filesysDriveSet(*rig.d, "D:"), -1);  // the device knows no D:
  EXPECT_EQ(rig.d->currentPage(), static_cast<QWidget*>(rig.d->mainMenu));
  EXPECT_EQ(rig.takeBoxes(), QStringList({"4|ST_COMMUNICATION_ERROR|4"}));

  // On the update menu the page stays.
  rig.d->showPage(rig.d->updateMenu, true);
  EXPECT_EQ(filesysDriveSet(*rig.d, "D:"), -1);
  EXPECT_EQ(rig.d->currentPage(), rig.d->updateMenu);
  rig.dev.console().injectFault(consoleFault(devsim::ConsoleFaultKind::Result, "cd", 3));
  EXPECT_EQ(filesysCwdGet(*rig.d), -1);
  EXPECT_EQ(rig.d->currentPage(), rig.d->updateMenu);
  EXPECT_TRUE(rig.d->consoleState);  // the update menu is no console page
}

TEST_P(SessionCommand, PageLeftDuringACommandClosesTheSessionAfterIt) {
  rig.d->showPage(rig.d->filesysPage, true);
  rig.takeJournal();
  rig.dev.console().injectFault(consoleFault(devsim::ConsoleFaultKind::Delay, "dir", 700));
  bool linkDuring = false;
  // At the GUI's first events within the command's wait.
  QTimer::singleShot(0, [&] {
    rig.d->filesysCheck();  // a second console action is not started
    rig.d->Home();          // leaving the page closes the session
    linkDuring = DevCon_LinkGet() != nullptr;
  });
  QString reply;
  EXPECT_EQ(run(*rig.d, "dir", &reply), 0);
  EXPECT_TRUE(linkDuring);
  EXPECT_TRUE(reply.startsWith("B:\\"));
  EXPECT_FALSE(rig.consoleOpen());
  EXPECT_FALSE(rig.d->connected);
  EXPECT_FALSE(rig.d->consoleState);
  EXPECT_TRUE(SessionRig::waitFor([this] { return rig.dev.console().journal().size() >= 2; }));
  EXPECT_EQ(rig.takeJournal(), QStringList({"dir", "byebye"}));

  // What the left page still sends has nowhere to go, quietly.
  EXPECT_EQ(run(*rig.d, "dir"), R7ZZP_COM_NO_LINK);
  EXPECT_TRUE(rig.takeBoxes().isEmpty());
}

TEST_P(SessionCommand, RefusedXmpackLeavesTheDeviceAtItsUsualSpeed) {
  // Each switch-on refused once, then switched on and off as usual. On
  // Ethernet the refused switch-on takes its own baud switch back (the
  // device's usual 921600, as the switch-off sends) and answers the refusal
  // with the block unchanged; on serial nothing but "xmpack" is sent and
  // 128-byte blocks are reported as success.
  const bool tcp = GetParam() == Medium::Tcp;
  DevCon_TickSourceSet(scaledTick);
  struct Case {
    std::function<int(bool)> xmpack;
    const char* baud;
    const char* xmpackLine;
    int block;
  } cases[] = {
      {[&](bool on) { return filesysXmpack1024(*rig.d, on, false); }, "baud 2000000", "xmpack 1024", 1024},
      {[&](bool on) { return filesysXmpack256(*rig.d, on); }, "baud 460800", "xmpack 256", 256},
      {[&](bool on) { return filesysXmpack1024(*rig.d, on, true); }, "baud 921600", "xmpack 1024", 1024},
  };
  const QStringList switchOff = tcp ? QStringList({"keepalive", "baud 921600"}) : QStringList();
  for (const Case& c : cases) {
    const QStringList switchOn =
        tcp ? QStringList({"keepalive", c.baud, c.xmpackLine}) : QStringList({c.xmpackLine});
    const int blockBefore = filesysBlockSizeGet(*rig.d);
    rig.dev.console().injectFault(consoleFault(devsim::ConsoleFaultKind::Result, "xmpack", 4));
    EXPECT_EQ(c.xmpack(true), tcp ? 4 : 0) << c.xmpackLine;
    EXPECT_EQ(filesysBlockSizeGet(*rig.d), tcp ? blockBefore : 128) << c.xmpackLine;
    EXPECT_EQ(probedOnce(rig.takeJournal()), switchOn + switchOff) << c.xmpackLine;
    EXPECT_EQ(rig.dev.console().baud(), tcp ? 921600ul : 0ul) << c.xmpackLine;

    EXPECT_EQ(c.xmpack(true), 0) << c.xmpackLine;
    EXPECT_EQ(filesysBlockSizeGet(*rig.d), c.block) << c.xmpackLine;
    EXPECT_EQ(probedOnce(rig.takeJournal()), switchOn) << c.xmpackLine;
    EXPECT_EQ(rig.dev.console().baud(), tcp ? QString(c.baud).section(' ', 1).toULong() : 0ul) << c.xmpackLine;
    EXPECT_EQ(c.xmpack(false), 0) << c.xmpackLine;
    EXPECT_EQ(filesysBlockSizeGet(*rig.d), c.block) << c.xmpackLine;
    EXPECT_EQ(probedOnce(rig.takeJournal()), switchOff) << c.xmpackLine;
    EXPECT_EQ(rig.dev.console().baud(), tcp ? 921600ul : 0ul) << c.xmpackLine;
  }
  EXPECT_TRUE(rig.takeBoxes().isEmpty());
  if (!tcp) return;

  // The device refuses and then no longer answers the speed change back
  // (faults apply in turn: the silence begins after the refusal): the
  // refusal is still what the switch-on reports.
  rig.dev.console().injectFault(consoleFault(devsim::ConsoleFaultKind::Result, "xmpack", 4));
  rig.dev.console().injectFault(consoleFault(devsim::ConsoleFaultKind::Silence, "keepalive"), 6);
  EXPECT_EQ(filesysXmpack256(*rig.d, true), 4);
  EXPECT_EQ(filesysBlockSizeGet(*rig.d), 1024);
  EXPECT_EQ(rig.dev.console().baud(), 460800ul);
  EXPECT_TRUE(rig.takeBoxes().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Media, SessionCommand, ::testing::Values(Medium::Pty, Medium::Tcp),
                         [](const ::testing::TestParamInfo<Medium>& i) { return mainttest::mediumName(i.param); });

// --- Line ends on the wire (in-memory link) ----------------------------------

TEST(SessionWire, ByebyeEndsWithCarriageReturnOnlyOtherCommandsWithBoth) {
  SessionRig rig;
  mainttest::FakeLink* link = mainttest::openFakeLink();
  ASSERT_NE(link, nullptr);
  link->responder = [](mainttest::FakeLink& l, const std::vector<std::uint8_t>&) { l.feed("#00000>"); };
  EXPECT_EQ(run(*rig.d, "keepalive"), 0);
  EXPECT_EQ(run(*rig.d, "drive A:"), 0);
  EXPECT_EQ(run(*rig.d, "byebye"), 0);
  const std::vector<std::uint8_t> sent = link->sentBytes();
  EXPECT_EQ(std::string(sent.begin(), sent.end()), "keepalive\r\ndrive A:\r\nbyebye\r");
}

// --- Block size ----------------------------------------------------------------

TEST(SessionXmpack, SerialSetsTheBlockAndFallsBackTo128) {
  SessionRig rig;
  ASSERT_TRUE(rig.startDevice(Medium::Pty));
  ASSERT_TRUE(rig.openDirect());
  EXPECT_EQ(filesysBlockSizeGet(*rig.d), 128);
  EXPECT_EQ(filesysXmpack1024(*rig.d, true, false), 0);
  EXPECT_EQ(filesysBlockSizeGet(*rig.d), 1024);
  EXPECT_EQ(rig.dev.console().blockSize(), 1024);
  // Switching off on a serial link sends nothing and keeps the block.
  EXPECT_EQ(filesysXmpack1024(*rig.d, false, false), 0);
  EXPECT_EQ(filesysBlockSizeGet(*rig.d), 1024);
  EXPECT_EQ(filesysXmpack256(*rig.d, true), 0);
  EXPECT_EQ(filesysBlockSizeGet(*rig.d), 256);
  EXPECT_EQ(rig.takeJournal(), QStringList({"xmpack 1024", "xmpack 256"}));

  // The device refuses: 128-byte blocks, reported as success, no box.
  rig.dev.console().injectFault(consoleFault(devsim::ConsoleFaultKind::Result, "xmpack", 4));
  EXPECT_EQ(filesysXmpack1024(*rig.d, true, false), 0);
  EXPECT_EQ(filesysBlockSizeGet(*rig.d), 128);
  EXPECT_EQ(rig.dev.console().baud(), 0ul);  // the console's speed is not touched
  EXPECT_TRUE(rig.takeBoxes().isEmpty());
}

TEST(SessionXmpack, EthernetSwitchesTheDevicesSpeed) {
  SessionRig rig;
  ASSERT_TRUE(rig.startDevice(Medium::Tcp));
  ASSERT_TRUE(rig.openDirect());
  DevCon_TickSourceSet(scaledTick);
  struct Step {
    std::function<int()> call;
    int result;
    int block;
    QStringList journal;
    unsigned long baud;
  } steps[] = {
      {[&] { return filesysXmpack1024(*rig.d, true, false); }, 0, 1024, {"keepalive", "baud 2000000", "xmpack 1024"},
       2000000},
      {[&] { return filesysXmpack1024(*rig.d, false, false); }, 0, 1024, {"keepalive", "baud 921600"}, 921600},
      {[&] { return filesysXmpack1024(*rig.d, true, true); }, 0, 1024, {"keepalive", "baud 921600", "xmpack 1024"},
       921600},
      {[&] { return filesysXmpack256(*rig.d, true); }, 0, 256, {"keepalive", "baud 460800", "xmpack 256"}, 460800},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(s.call(), s.result);
    EXPECT_EQ(filesysBlockSizeGet(*rig.d), s.block);
    EXPECT_EQ(probedOnce(rig.takeJournal()), s.journal);
    EXPECT_EQ(rig.dev.console().baud(), s.baud);
  }
  // A refused "xmpack" is returned and the block stays.
  rig.dev.console().injectFault(consoleFault(devsim::ConsoleFaultKind::Result, "xmpack", 4));
  EXPECT_EQ(filesysXmpack1024(*rig.d, true, false), 4);
  EXPECT_EQ(filesysBlockSizeGet(*rig.d), 256);
  // A device that does not answer the speed change: no "xmpack".
  rig.takeJournal();
  rig.dev.console().injectFault(consoleFault(devsim::ConsoleFaultKind::Silence, "keepalive"), 6);
  EXPECT_EQ(filesysXmpack256(*rig.d, true), R7ZZP_COM_TIMEOUT);
  EXPECT_FALSE(rig.takeJournal().contains("xmpack 256"));
  EXPECT_TRUE(rig.takeBoxes().isEmpty());
}

}  // namespace

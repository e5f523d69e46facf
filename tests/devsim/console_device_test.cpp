// The simulated device's console seen from a raw client: the switch from
// telegrams to the console and back, the commands and their replies, the
// faults on the wire, and the devsim program's console options.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "devsim.h"
#include "rawlink.h"
#include "simfixture.h"
#include "testclock.h"
#include "testenv.h"

// POSIX global that holds the test's own environment; posix_spawn below hands it to the devsim
// child unchanged.
extern char** environ;

using namespace devsim;
using devsimtest::RawLink;
using t4kvrtest::Clock;
using t4kvrtest::msSince;

namespace {

// Reads up to and including the prompt ">" (or until the time runs out).
// The default bound is 3 s, scaled; a bound given is taken as it is.
std::string readReply(RawLink& link, int timeoutMs = -1) {
  if (timeoutMs < 0) timeoutMs = t4kvrtest::scaledWaitMs(3000);
  std::string out;
  auto t0 = Clock::now();
  while (msSince(t0) < timeoutMs) {
    uint8_t b = 0;
    // Each one-byte read waits only for the time still left, and at least 1 ms so the wait is
    // never zero or negative. For example, with a 300 ms bound and 295 ms gone, it waits 5 ms. A
    // read that yields anything but one byte ends the loop, so a reply cut short by a timeout or a
    // closed link is returned as far as it came.
    if (link.read(&b, 1, std::max(1, timeoutMs - static_cast<int>(msSince(t0)))) != 1) break;
    out.push_back(static_cast<char>(b));
    // The first '>' ends the reply, and bytes after it stay on the link for the next read.
    if (b == '>') break;
  }
  return out;
}

// Sends the line with CR LF appended and returns what readReply gathers. A failed send returns a
// marker that matches no expected reply, so the comparison fails visibly.
std::string ask(RawLink& link, const std::string& line, int timeoutMs = -1) {
  std::string l = line + "\r\n";
  if (!link.send(l.data(), l.size())) return "<send failed>";
  return readReply(link, timeoutMs);
}

// A tar archive in memory (ustar headers, two zero blocks).
std::vector<uint8_t> tarOf(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::vector<uint8_t> a;
  for (const auto& [name, data] : entries) {
    std::vector<uint8_t> h(512, 0);
    // The name goes into the header's name field at offset 0; all other header bytes stay zero.
    std::memcpy(h.data(), name.data(), name.size());
    // Size field at offset 124 as eleven octal digits and a NUL, e.g. "alpha" (5 bytes) gives
    // "00000000005".
    std::snprintf(reinterpret_cast<char*>(&h[124]), 12, "%011o", static_cast<unsigned>(data.size()));
    std::snprintf(reinterpret_cast<char*>(&h[136]), 12, "%011o", 1600000000u);
    // Type flag at offset 156: a name ending in '/' is a directory ('5'), any other name is a
    // regular file ('0').
    h[156] = name.back() == '/' ? '5' : '0';
    // The checksum field counts as eight spaces while the header is summed, which the tar format
    // requires.
    std::memset(&h[148], ' ', 8);
    unsigned sum = 0;
    for (uint8_t b : h) sum += b;
    // Six octal digits and a NUL overwrite seven of the eight spaces, so the field's last byte
    // keeps its space.
    std::snprintf(reinterpret_cast<char*>(&h[148]), 8, "%06o", sum);
    a.insert(a.end(), h.begin(), h.end());
    std::vector<uint8_t> d(data.begin(), data.end());
    // Data is zero-padded to whole 512-byte blocks: "beta" (4 bytes) takes 512, and a directory's
    // empty data takes none.
    d.resize((d.size() + 511) / 512 * 512, 0);
    a.insert(a.end(), d.begin(), d.end());
  }
  // Two all-zero blocks mark the end of the archive.
  a.resize(a.size() + 1024, 0);
  return a;
}

class ConsoleDeviceTest : public devsimtest::SimTcpFixture {
 protected:
  void SetUp() override {
    SimTcpFixture::SetUp();
    // The console is made active before each test so client lines reach it at once. In the
    // ConsoleMode test below, an inactive console leaves incoming bytes to the telegram side.
    sim.console().setActive(true);
  }
  ConsoleFault fault(ConsoleFaultKind kind, int32_t arg = 0, const char* command = "") {
    ConsoleFault f;
    f.kind = kind;
    f.arg = arg;
    f.command = command;
    return f;
  }
};

}  // namespace

TEST(ConsoleMode, EchoCommandSwitchesToTheConsoleAndByebyeBack) {
  // The same switch is checked over a TCP socket and over a pseudo-terminal.
  for (bool pty : {false, true}) {
    SCOPED_TRACE(pty ? "pty" : "tcp");
    Simulator sim;
    std::string err;
    std::unique_ptr<RawLink> link;
    if (pty) {
      ASSERT_TRUE(sim.startPty(&err)) << err;
      link = RawLink::pty(sim.slavePath());
    } else {
      ASSERT_TRUE(sim.startTcp("127.0.0.1", 0, &err)) << err;
      link = RawLink::tcp(sim.address(), sim.port());
      // Continues only once the simulator has counted the client's connection.
      ASSERT_TRUE(sim.waitForConnections(1, t4kvrtest::scaledWaitMs(5000)));
    }
    ASSERT_TRUE(link);
    // Telegrams first: a console line is no request.
    EXPECT_FALSE(sim.console().active());
    ASSERT_TRUE(link->sendRequest(kHeadStatus, 0x00F10001, 0));
    EXPECT_EQ(link->read(72, t4kvrtest::scaledWaitMs(2000)).size(), 72u);
    EXPECT_TRUE(sim.device()->echoMode());
    EXPECT_TRUE(sim.console().active());
    // A console reply is the result as five digits after '#', then the prompt; 0 here.
    EXPECT_EQ(ask(*link, "keepalive"), "#00000>");
    // "byebye" and a telegram in one write: the console takes its line, the
    // telegram side the rest.
    std::vector<uint8_t> both{'b', 'y', 'e', 'b', 'y', 'e', '\r'};
    uint8_t req[kRequestSize];
    encodeRequest(kHeadStatus, 0, 0, req);
    both.insert(both.end(), req, req + kRequestSize);
    ASSERT_TRUE(link->send(both.data(), both.size()));
    // The telegram after "byebye" is answered as one, showing that the console has let go of the
    // rest of the buffer.
    EXPECT_EQ(link->read(72, t4kvrtest::scaledWaitMs(2000)).size(), 72u);
    EXPECT_FALSE(sim.console().active());
    EXPECT_FALSE(sim.device()->echoMode());
    sim.stop();
  }
}

TEST_F(ConsoleDeviceTest, FileCommands) {
  // With no cd yet, the current directory is B:\.
  EXPECT_EQ(ask(*client, "cd"), "B:\\\r\n#00000>");
  EXPECT_EQ(ask(*client, "drive C:"), "#00000>");
  // After "drive C:", a relative cd resolves against C:.
  EXPECT_EQ(ask(*client, "cd CALIB"), "C:\\CALIB\\\r\n#00000>");
  std::string dir = ask(*client, "dir");
  EXPECT_NE(dir.find("TCALIB.BIN        512 01-01-2020 00:00:00      A\r\n#00000>"), std::string::npos) << dir;
  // Failures show only in the number: 3 for a missing directory, 4 for an unknown drive, a bad
  // argument or an unknown command.
  EXPECT_EQ(ask(*client, "cd NOPE"), "#00003>");
  EXPECT_EQ(ask(*client, "drive Q:"), "#00004>");
  EXPECT_EQ(ask(*client, "version"), "PANEL FW V1.0.0\r\n#00000>");
  EXPECT_EQ(ask(*client, "check"), "0/2048\r\n#00000>");
  EXPECT_EQ(ask(*client, "xmpack 1024"), "#00000>");
  EXPECT_EQ(sim.console().blockSize(), 1024);
  EXPECT_EQ(ask(*client, "xmpack 100"), "#00004>");
  EXPECT_EQ(ask(*client, "what"), "#00004>");
  // An empty line gets the bare prompt, with no result number.
  EXPECT_EQ(ask(*client, ""), ">");

  // copy keeps the path below the drive; ACKs come before long replies.
  ASSERT_TRUE(sim.console().writeFile("B:\\SUB\\F.BIN", {1, 2, 3}, 1600000000));
  // Each 0x06 is an ACK, sent before the final result of copy, untar and format.
  EXPECT_EQ(ask(*client, "copy B:\\SUB\\F.BIN A: 0"), "\x06\x06#00000>");
  // The file lands at A:\SUB\F.BIN: the copy changes the drive and keeps \SUB.
  EXPECT_EQ(sim.console().readFile("A:\\SUB\\F.BIN").value_or(std::vector<uint8_t>{}), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(ask(*client, "copy B:\\NONE A: 0"), "\x06\x06#00002>");
  EXPECT_EQ(ask(*client, "del A:\\SUB"), "#00005>");
  EXPECT_EQ(ask(*client, "del A:\\SUB\\F.BIN"), "#00000>");
  // Deleting the file a second time gives 2, the same as copying a missing file.
  EXPECT_EQ(ask(*client, "del A:\\SUB\\F.BIN"), "#00002>");

  // untar unpacks into the current drive's root.
  std::vector<uint8_t> tar = tarOf({{"pkg/", ""}, {"pkg/a.txt", "alpha"}, {"b.txt", "beta"}});
  ASSERT_TRUE(sim.console().writeFile("A:\\filesys.tar", tar, 1600000000));
  EXPECT_EQ(ask(*client, "drive B:"), "#00000>");
  EXPECT_EQ(ask(*client, "untar A:\\filesys.tar"), "\x06\x06#00000>");
  // The archive names are lower case, yet reads in other case succeed, so lookups here ignore
  // case.
  EXPECT_EQ(sim.console().readFile("B:\\PKG\\A.TXT").value_or(std::vector<uint8_t>{}),
            (std::vector<uint8_t>{'a', 'l', 'p', 'h', 'a'}));
  EXPECT_EQ(sim.console().fileTime("B:\\b.txt").value_or(0), 1600000000);
  // Byte 10 lies in the first header's name field. Changing it breaks the stored checksum, and
  // untar answers 6.
  tar[10] ^= 1;
  ASSERT_TRUE(sim.console().writeFile("A:\\bad.tar", tar, 1600000000));
  EXPECT_EQ(ask(*client, "untar A:\\bad.tar"), "\x06\x06#00006>");

  // format, then dbstatus reports busy twice.
  EXPECT_EQ(ask(*client, "time 1700000000"), "#00000>");
  EXPECT_EQ(ask(*client, "format *"), "\x06\x06#00000>");
  EXPECT_FALSE(sim.console().readFile("C:\\CALIB\\TCALIB.BIN").has_value());
  // After format, dbstatus answers 1 on two calls and 0 on the third.
  EXPECT_EQ(ask(*client, "dbstatus"), "1\r\n#00000>");
  EXPECT_EQ(ask(*client, "dbstatus"), "1\r\n#00000>");
  EXPECT_EQ(ask(*client, "dbstatus"), "0\r\n#00000>");
  // Even a format that fails (bad drive) sends its ACKs first.
  EXPECT_EQ(ask(*client, "format Z:"), "\x06\x06#00004>");
  // The journal keeps each command line with its result, in order.
  std::vector<ConsoleRecord> j = sim.console().journal();
  ASSERT_FALSE(j.empty());
  EXPECT_EQ(j.back().line, "format Z:");
  EXPECT_EQ(j.back().result, 4);
}

TEST_F(ConsoleDeviceTest, TransferHandShake) {
  ASSERT_TRUE(sim.console().writeFile("B:\\F.BIN", {1, 2, 3}, 1600000000));
  // A missing file is refused outright, with no "ready".
  EXPECT_EQ(ask(*client, "get B:\\NONE.BIN"), "#00002>");
  std::string l = "get B:\\F.BIN\r\n";
  ASSERT_TRUE(client->send(l.data(), l.size()));
  // For an existing file, the console announces the transfer with "ready\r\n" and then waits on
  // the transfer protocol.
  std::vector<uint8_t> ready = client->read(7, t4kvrtest::scaledWaitMs(2000));
  EXPECT_EQ(std::string(ready.begin(), ready.end()), "ready\r\n");
  // CAN ends the transfer; the console takes lines again.
  uint8_t cancel[2] = {0x18, 0x18};
  ASSERT_TRUE(client->send(cancel, 2));
  EXPECT_EQ(ask(*client, "keepalive"), "#00000>");
  std::vector<ConsoleRecord> j = sim.console().journal();
  ASSERT_GE(j.size(), 2u);
  // The second-last record is the get's, since keepalive's is last.
  EXPECT_EQ(j[j.size() - 2].transfer, "cancelled");
}

TEST_F(ConsoleDeviceTest, EmptyLineAfterAPutTellsWhetherTheFileWasKept) {
  // A put that ends without its file (cancelled) is answered 6 on the line
  // after it; that line alone carries the verdict.
  std::string l = "put B:\\NEW.BIN 3 1600000000\r\n";
  ASSERT_TRUE(client->send(l.data(), l.size()));
  std::vector<uint8_t> ready = client->read(7, t4kvrtest::scaledWaitMs(2000));
  EXPECT_EQ(std::string(ready.begin(), ready.end()), "ready\r\n");
  uint8_t cancel[2] = {0x18, 0x18};
  ASSERT_TRUE(client->send(cancel, 2));
  EXPECT_EQ(ask(*client, ""), "#00006>");
  EXPECT_EQ(ask(*client, ""), ">");
  // The cancelled put leaves no file behind.
  EXPECT_FALSE(sim.console().readFile("B:\\NEW.BIN").has_value());
  // Without a put before it, an empty line is a bare prompt.
  EXPECT_EQ(ask(*client, "keepalive"), "#00000>");
  EXPECT_EQ(ask(*client, ""), ">");
}

TEST_F(ConsoleDeviceTest, FaultsOnTheWire) {
  // Result fault 19 bound to "check": the reply's number becomes 19.
  sim.console().injectFault(fault(ConsoleFaultKind::Result, 19, "check"));
  EXPECT_EQ(ask(*client, "keepalive"), "#00000>");  // the bound fault waits for its command
  EXPECT_EQ(ask(*client, "check"), "#00019>");
  // Bound to a word and let through twice: the third such command gets it.
  ConsoleFault third = fault(ConsoleFaultKind::Result, 5, "dir");
  // skip = 2 lets the first two matching commands pass untouched.
  third.skip = 2;
  sim.console().injectFault(third);
  EXPECT_EQ(ask(*client, "keepalive"), "#00000>");
  EXPECT_NE(ask(*client, "dir"), "#00005>");
  EXPECT_NE(ask(*client, "dir"), "#00005>");
  EXPECT_EQ(ask(*client, "dir"), "#00005>");
  // A fault that has fired is removed from the queue.
  EXPECT_EQ(sim.console().pendingFaults(), 0u);
  // Carried out first, then answered with the failure (or not at all).
  ASSERT_TRUE(sim.console().writeFile("A:\\GONE.BIN", {1, 2}, 1600000000));
  ConsoleFault formatThenFail = fault(ConsoleFaultKind::Result, 5, "format");
  // afterRun makes the command run first; only its reply is replaced, so format still deletes
  // A:\GONE.BIN.
  formatThenFail.afterRun = true;
  sim.console().injectFault(formatThenFail);
  EXPECT_EQ(ask(*client, "format *"), "\x06\x06#00005>");
  EXPECT_FALSE(sim.console().readFile("A:\\GONE.BIN").has_value());
  ConsoleFault cdThenSilent = fault(ConsoleFaultKind::Silence, 0, "cd");
  cdThenSilent.afterRun = true;
  sim.console().injectFault(cdThenSilent);
  // Only '\r' ends this line; the silenced cd sends nothing back.
  const std::string cdLine = "cd C:\\\r";
  ASSERT_TRUE(client->send(cdLine.data(), cdLine.size()));
  EXPECT_EQ(ask(*client, "keepalive"), "#00000>");  // nothing of the cd came before it
  EXPECT_EQ(sim.console().currentDir(), "C:\\");
  // Returns to B: so the dir commands below list B:\LONG.BIN.
  EXPECT_EQ(ask(*client, "drive B:"), "#00000>");
  // A listing that understates: the file holds more than its line says
  // ("get" still sends all of it).
  ASSERT_TRUE(sim.console().writeFile("B:\\LONG.BIN", std::vector<uint8_t>(700, 7), 1600000000));
  sim.console().injectFault(fault(ConsoleFaultKind::Understate, 100, "dir"));
  // The fault lowers the listed size by its arg, 700 − 100 = 600, and only once: the next dir
  // shows 700.
  EXPECT_NE(ask(*client, "dir").find(Vfs::listingLine("LONG.BIN", 600, 1600000000, false, true)), std::string::npos);
  EXPECT_NE(ask(*client, "dir").find(Vfs::listingLine("LONG.BIN", 700, 1600000000, false, true)), std::string::npos);
  // A listing that lacks a file the device holds (in any case), which
  // "get" still sends.
  ConsoleFault hide = fault(ConsoleFaultKind::Hide, 0, "dir");
  hide.text = "long.bin";
  sim.console().injectFault(hide);
  const std::string hidden = ask(*client, "dir");
  EXPECT_EQ(hidden.find("LONG.BIN"), std::string::npos) << hidden;
  // The rest of the listing, such as its "B:\" header, is kept.
  EXPECT_NE(hidden.find("B:\\  "), std::string::npos) << hidden;
  EXPECT_NE(ask(*client, "dir").find(Vfs::listingLine("LONG.BIN", 700, 1600000000, false, true)), std::string::npos);
  sim.console().injectFault(fault(ConsoleFaultKind::Malformed));
  // Malformed replaces the '#' before the result with '='.
  EXPECT_EQ(ask(*client, "keepalive"), "=00000>");
  sim.console().injectFault(fault(ConsoleFaultKind::Negative));
  EXPECT_EQ(ask(*client, "keepalive"), "#-0001>");
  ConsoleFault p = fault(ConsoleFaultKind::Prefix);
  p.text = "zz";
  sim.console().injectFault(p);
  EXPECT_EQ(ask(*client, "keepalive"), "zz#00000>");
  sim.console().injectFault(fault(ConsoleFaultKind::Acks, 3));
  // The literal is split because a hex escape would also take the following 'B' ("\x06B" is one
  // escape). With arg 3, two ACKs come before the body and the third comes just before the result.
  EXPECT_EQ(ask(*client, "cd"), "\x06\x06" "B:\\\r\n\x06#00000>");
  sim.console().injectFault(fault(ConsoleFaultKind::Oversize, 300));
  std::string big = ask(*client, "keepalive");
  // Oversize adds at least its arg in bytes ahead of the normal ending "#00000>".
  EXPECT_GE(big.size(), 300u + 7u);
  EXPECT_EQ(big.substr(big.size() - 7), "#00000>");

  sim.console().injectFault(fault(ConsoleFaultKind::Delay, 300));
  auto t0 = Clock::now();
  EXPECT_EQ(ask(*client, "keepalive"), "#00000>");
  // A 300 ms delay, checked with 10 ms of slack.
  EXPECT_GE(msSince(t0), 290);
  sim.console().injectFault(fault(ConsoleFaultKind::Trickle, 40));
  t0 = Clock::now();
  EXPECT_EQ(ask(*client, "keepalive"), "#00000>");
  // Trickle spaces each reply byte by its arg: 7 bytes × 40 ms = 280 ms, less 10 ms of slack.
  EXPECT_GE(msSince(t0), 7 * 40 - 10);

  // The second argument, 2, makes this silence cover two commands; the 300 ms bounds keep the wait
  // for no reply short.
  sim.console().injectFault(fault(ConsoleFaultKind::Silence), 2);
  EXPECT_EQ(ask(*client, "keepalive", 300), "");
  EXPECT_EQ(ask(*client, "keepalive", 300), "");
  EXPECT_EQ(ask(*client, "keepalive"), "#00000>");
  sim.console().sendUnsolicited("stale>");
  // Unasked text ending in '>' reads just like a reply; it stays on the link until read.
  EXPECT_EQ(readReply(*client), "stale>");
}

TEST_F(ConsoleDeviceTest, DisconnectAndResetDropTheConnection) {
  // The connection drops after 3 reply bytes, "B:\", while the console stays active.
  sim.console().injectFault(fault(ConsoleFaultKind::Disconnect, 3));
  std::string l = "cd\r\n";
  ASSERT_TRUE(client->send(l.data(), l.size()));
  std::vector<uint8_t> got = client->read(100, t4kvrtest::scaledWaitMs(2000));
  EXPECT_EQ(std::string(got.begin(), got.end()), "B:\\");
  EXPECT_TRUE(client->waitEnd(t4kvrtest::scaledWaitMs(2000)));
  EXPECT_TRUE(sim.console().active());

  // A new client replaces the dropped one; the simulator must count a second connection.
  client = RawLink::tcp(sim.address(), sim.port());
  ASSERT_TRUE(client);
  ASSERT_TRUE(sim.waitForConnections(2, t4kvrtest::scaledWaitMs(5000)));
  EXPECT_EQ(ask(*client, "keepalive"), "#00000>");
  // reset closes the connection and also makes the console inactive.
  l = "reset\r\n";
  ASSERT_TRUE(client->send(l.data(), l.size()));
  EXPECT_TRUE(client->waitEnd(t4kvrtest::scaledWaitMs(2000)));
  EXPECT_FALSE(sim.console().active());
}

TEST_F(ConsoleDeviceTest, PartialLineIsForgottenWithTheConnection) {
  std::string part = "dirxx";
  ASSERT_TRUE(client->send(part.data(), part.size()));
  // The pause lets the simulator take the unfinished line before its connection is replaced.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  client = RawLink::tcp(sim.address(), sim.port());
  ASSERT_TRUE(client);
  ASSERT_TRUE(sim.waitForConnections(2, t4kvrtest::scaledWaitMs(5000)));
  EXPECT_EQ(ask(*client, "keepalive"), "#00000>");
  // The journal ends with "keepalive" and not with "dirxxkeepalive": the partial line went away
  // with its connection.
  EXPECT_EQ(sim.console().journal().back().line, "keepalive");
  // An overlong line is refused as a whole.
  std::string longLine(2000, 'k');
  // A 2000-byte line is answered 4, like any refused command.
  EXPECT_EQ(ask(*client, longLine), "#00004>");
}

TEST(ConsoleProgram, OptionsAndControlLines) {
  std::string exe = t4kvrtest::programDir() + "/devsim";
  std::string addr = t4kvrtest::freeLoopbackAddress();
  std::vector<std::string> args{exe,
                                "--tcp",
                                addr + ":0",
                                "--console",
                                "--console-fault",
                                "result:7#dir",
                                "--panel-version",
                                "V2.3.4",
                                "--listing-blanks",
                                "after",
                                "--control"};
  int in[2], out[2];
  // The pipes are close-on-exec. dup2 clears that flag on descriptors 0 and 1, so the child keeps
  // only its own ends.
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&fa);
  ::close(in[0]);
  ::close(out[1]);
  std::string first;
  char c = 0;
  while (::read(out[0], &c, 1) == 1 && c != '\n') first.push_back(c);
  // The port is whatever follows the last ':' on the program's first output line.
  std::size_t colon = first.rfind(':');
  ASSERT_NE(colon, std::string::npos) << first;
  auto link = RawLink::tcp(addr, static_cast<uint16_t>(std::stoi(first.substr(colon + 1))));
  ASSERT_TRUE(link);
  EXPECT_EQ(ask(*link, "dir"), "#00007>");
  EXPECT_EQ(ask(*link, "version"), "PANEL FW V2.3.4\r\n#00000>");
  EXPECT_EQ(ask(*link, "dir A:"), "A:\\  0 file(s)  0 bytes\r\n\r\n\r\n#00000>");
  std::string ctl = "console-stale hello>\n";
  // The control line "console-stale" makes the device send its text unasked.
  ASSERT_EQ(::write(in[1], ctl.data(), ctl.size()), static_cast<ssize_t>(ctl.size()));
  EXPECT_EQ(readReply(*link), "hello>");
  // Noise on every byte: each of these leaves with one bit changed.
  ctl = "line-noise 1:5\nconsole-stale xxxxxxxx\n";
  ASSERT_EQ(::write(in[1], ctl.data(), ctl.size()), static_cast<ssize_t>(ctl.size()));
  const std::vector<uint8_t> noisy = link->read(8, t4kvrtest::scaledWaitMs(3000));
  ASSERT_EQ(noisy.size(), 8u);
  for (uint8_t b : noisy) EXPECT_EQ(__builtin_popcount(b ^ 'x'), 1) << int(b);
  // Turning the console off and quitting must end the program with exit status 0.
  ctl = "console off\nquit\n";
  ASSERT_EQ(::write(in[1], ctl.data(), ctl.size()), static_cast<ssize_t>(ctl.size()));
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ::close(in[1]);
  ::close(out[0]);

  // The usage text lists the console options; a bad fault is a usage error.
  for (const char* option : {"--console-fault", "--line-noise", "--listing-blanks", "--cd-drive", "--refusal-text",
                             "--listing-hides"}) {
    // The "--" keeps grep from reading the option name as one of its own flags.
    std::string help = "'" + exe + "' --help | grep -q -- " + option;
    EXPECT_EQ(std::system(help.c_str()), 0) << option;
  }
  for (const char* wrong :
       {"--console-fault nonsense", "--line-noise 0.001/7", "--listing-blanks some", "--cd-drive some",
        "--refusal-text some"}) {
    // A usage error must end the program with exit status 2; its output is thrown away.
    std::string bad = "'" + exe + "' --tcp " + addr + ":0 " + wrong + " > /dev/null 2>&1";
    int rc = std::system(bad.c_str());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 2) << wrong;
  }
}

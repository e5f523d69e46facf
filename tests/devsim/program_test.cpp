// The devsim program: start, the first line on stdout, serving, faults and
// the store from the command line, commands on stdin, clean end on SIGTERM
// and SIGINT, usage text and bad command lines.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "devsimframe.h"
#include "rawlink.h"
#include "testenv.h"

// Passed to posix_spawn so the child runs with the test's own environment.
extern char** environ;

using devsimtest::RawLink;

namespace {

// One run of the program with pipes on stdin and stdout.
class Program {
 public:
  // Starts devsim from the program directory with the given arguments and connects its stdin and
  // stdout to pipes. If a pipe cannot be made, the constructor returns early, pid_ stays -1 and
  // started() reports false. The stdout of the child is read later through readLine or readAll.
  explicit Program(std::vector<std::string> args) {
    std::string exe = t4kvrtest::programDir() + "/devsim";
    // The executable path becomes argv[0], in front of the caller's arguments.
    args.insert(args.begin(), exe);
    int in[2], out[2];
    // O_CLOEXEC keeps the test's pipe ends out of the child. If the child held the write end of
    // its own stdin, closing stdin_ here would never give it end of input, and EndOfStdinIsNotQuit
    // would test nothing.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // A dup2 copy does not carry close-on-exec, so fds 0 and 1 survive the exec while the original
    // pipe fds are closed.
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    std::vector<char*> argv;
    // data() gives the writable char* that argv needs. The strings live in args until the
    // constructor returns, which is after posix_spawn has used them.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // On a failed spawn pid_ is set back to -1, so started() is false and the destructor sends no
    // kill.
    if (posix_spawn(&pid_, exe.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    ::close(out[1]);
    // The parent keeps only the write end of the child's stdin and the read end of its stdout. Its
    // copies of the child's ends are closed above, so a read sees end of file once the child
    // exits.
    stdin_ = in[1];
    stdout_ = out[0];
  }
  // A child that wait() has not reaped gets SIGKILL and is reaped here. That way no devsim
  // outlives its test still holding a port or link, and no zombie remains.
  ~Program() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    closeStdin();
    if (stdout_ >= 0) ::close(stdout_);
  }
  bool started() const { return pid_ > 0; }
  // One line of stdout (without newline); empty on time-out or end.
  std::string readLine(int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      // A complete line already in buffer_ is returned first. Text after the newline stays for the
      // next call; for example, buffer "a\nb" returns "a" and keeps "b".
      std::size_t nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      // On time-out the result is "", which the caller cannot tell apart from an empty line.
      if (left.count() <= 0) return "";
      pollfd p{stdout_, POLLIN, 0};
      // A poll time-out or interruption goes back round, and the remaining time is recomputed from
      // the fixed deadline.
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[512];
      ssize_t n = ::read(stdout_, buf, sizeof(buf));
      // A read of 0 means the child closed stdout; any partial line stays in buffer_.
      if (n <= 0) return "";
      buffer_.append(buf, static_cast<std::size_t>(n));
    }
  }
  // Everything up to the end of stdout.
  std::string readAll(int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{stdout_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[512];
      ssize_t n = ::read(stdout_, buf, sizeof(buf));
      if (n <= 0) break;
      buffer_.append(buf, static_cast<std::size_t>(n));
    }
    std::string all;
    // The swap hands over the text and leaves buffer_ empty.
    all.swap(buffer_);
    return all;
  }
  void write(const std::string& text) {
    // A single write; a short write is not retried and its result is ignored.
    ssize_t n = ::write(stdin_, text.data(), text.size());
    (void)n;
  }
  void closeStdin() {
    if (stdin_ >= 0) ::close(stdin_);
    stdin_ = -1;
  }
  void signal(int sig) { kill(pid_, sig); }
  // Exit status, or -1 when the program has not ended within timeoutMs.
  int wait(int timeoutMs) {
    // Polls waitpid without blocking every 10 ms, about timeoutMs/10 + 1 times in all.
    for (int waited = 0; waited <= timeoutMs; waited += 10) {
      int st = 0;
      pid_t r = waitpid(pid_, &st, WNOHANG);
      if (r == pid_) {
        // Marks the child reaped, so the destructor does not kill or wait for this pid again.
        exited_ = true;
        // Death by a signal maps to 128 plus the signal number; for example, SIGKILL (9) gives
        // 137.
        return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  int stdin_ = -1, stdout_ = -1;
  std::string buffer_;
};

// "listening on 127.0.0.1:40000" -> port.
uint16_t portOf(const std::string& line) {
  return static_cast<uint16_t>(std::stoul(line.substr(line.rfind(':') + 1)));
}

// Port 0 on the command line lets the program choose a port; the first stdout line reports it.
TEST(DevsimProgram, TcpServesAndEndsOnSigterm) {
  std::string addr = t4kvrtest::freeLoopbackAddress(0);
  std::string log = t4kvrtest::tempDir() + "/prog.jsonl";
  Program p({"--tcp", addr + ":0", "--log", log, "--set", "0x00100000=17", "--fault", "wrong-head@2"});
  ASSERT_TRUE(p.started());
  std::string line = p.readLine(t4kvrtest::scaledWaitMs(10000));
  // rfind(prefix, 0) == 0 checks that the line starts with the prefix.
  ASSERT_EQ(line.rfind("listening on " + addr + ":", 0), 0u) << line;
  auto c = RawLink::tcp(addr, portOf(line));
  ASSERT_TRUE(c);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(c->sendRequest(0x6055, 0x00100000, 0));
    auto f = c->read(72, t4kvrtest::scaledWaitMs(5000));
    ASSERT_EQ(f.size(), 72u);
    devsim::Answer a;
    devsim::decodeAnswer(f.data(), f.size(), a);
    EXPECT_TRUE(a.checksumOk);
    // With wrong-head@2, the first two answers come with head 0x6054 (low bit cleared), and the
    // third comes back with the normal 0x6055.
    EXPECT_EQ(a.head, i < 2 ? 0x6054 : 0x6055) << i;
    EXPECT_EQ(a.value, 17u);
  }
  p.signal(SIGTERM);
  EXPECT_EQ(p.wait(t4kvrtest::scaledWaitMs(10000)), 0);
  std::ifstream in(log);
  int requests = 0;
  for (std::string l; std::getline(in, l);)
    if (l.find("\"event\":\"request\"") != std::string::npos) ++requests;
  // The log holds one "request" event per request, three in all. It is read only after the program
  // has ended on SIGTERM.
  EXPECT_EQ(requests, 3);
}

// In pty mode the first stdout line is the slave path. The --link symlink must exist while the
// program runs and be gone after it ends on SIGINT.
TEST(DevsimProgram, PtyPrintsSlavePathAndEndsOnSigint) {
  std::string link = t4kvrtest::tempDir() + "/com9";
  Program p({"--pty", "--link", link});
  ASSERT_TRUE(p.started());
  std::string path = p.readLine(t4kvrtest::scaledWaitMs(10000));
  ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
  auto c = RawLink::pty(path);
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->sendRequest(0x6055, 0x00100003, 0));
  auto f = c->read(72, t4kvrtest::scaledWaitMs(5000));
  ASSERT_EQ(f.size(), 72u);
  // Bytes 8..11 of an answer hold the answer value, the same offset that ask() reads.
  EXPECT_EQ(devsim::getU32(f.data() + 8), 8u);
  // Closes the client side of the pty before the program is told to end.
  c.reset();
  EXPECT_EQ(access(link.c_str(), F_OK), 0);
  p.signal(SIGINT);
  EXPECT_EQ(p.wait(t4kvrtest::scaledWaitMs(10000)), 0);
  EXPECT_NE(access(link.c_str(), F_OK), 0);
}

TEST(DevsimProgram, CommandsOnStdin) {
  Program p({"--tcp", "127.0.0.1:0", "--control"});
  ASSERT_TRUE(p.started());
  std::string line = p.readLine(t4kvrtest::scaledWaitMs(10000));
  ASSERT_FALSE(line.empty());
  // Commands take effect in the order written; nothing on stdout confirms the fault or set lines
  // by themselves.
  p.write("fault silence@always\nset 0x00300001=4242\n");
  p.write("stats\n");  // the answer shows that the lines before it are done
  EXPECT_EQ(p.readLine(t4kvrtest::scaledWaitMs(5000)), "requests 0 bad 0 answers 0 connections 0");
  auto c = RawLink::tcp("127.0.0.1", portOf(line));
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->sendRequest(0x6055, 0x00300001, 0));
  // Under silence@always the request is counted, but no answer arrives within 200 ms. The next
  // stats line shows requests 1, answers 0.
  EXPECT_TRUE(c->read(72, 200).empty());
  p.write("clear\n");
  // clear drops the standing fault; status 3=99 puts 99 in data word 3 of later answers.
  p.write("status 3=99\n");
  p.write("stats\n");
  EXPECT_EQ(p.readLine(t4kvrtest::scaledWaitMs(5000)), "requests 1 bad 0 answers 0 connections 1");
  ASSERT_TRUE(c->sendRequest(0x6055, 0x00300001, 0));
  auto f = c->read(72, t4kvrtest::scaledWaitMs(5000));
  ASSERT_EQ(f.size(), 72u);
  EXPECT_EQ(devsim::getU32(f.data() + 8), 4242u);
  EXPECT_EQ(devsim::answerDataWord(f.data(), 3), 99u);
  p.write("quit\n");
  EXPECT_EQ(p.wait(t4kvrtest::scaledWaitMs(10000)), 0);
}

TEST(DevsimProgram, EndOfStdinIsNotQuit) {
  Program p({"--tcp", "127.0.0.1:0", "--control"});
  ASSERT_TRUE(p.started());
  ASSERT_FALSE(p.readLine(t4kvrtest::scaledWaitMs(10000)).empty());
  p.closeStdin();
  // A result of -1 means the program was still running after 300 ms with its stdin closed. Only
  // SIGTERM ends it.
  EXPECT_EQ(p.wait(300), -1);  // still running
  p.signal(SIGTERM);
  EXPECT_EQ(p.wait(t4kvrtest::scaledWaitMs(10000)), 0);
}

TEST(DevsimProgram, HelpDocumentsEveryOption) {
  Program p({"--help"});
  ASSERT_TRUE(p.started());
  std::string text = p.readAll(t4kvrtest::scaledWaitMs(5000));
  EXPECT_EQ(p.wait(t4kvrtest::scaledWaitMs(5000)), 0);
  // Each token must appear somewhere in the help text; this includes fault names, signal names and
  // control commands, not just options.
  for (const char* opt : {"--pty", "--tcp", "--link", "--log", "--fault", "--set", "--status", "--control", "--help",
                          "silence", "delay:MS", "partial:N", "wrong-head", "bad-checksum", "close", "reset",
                          "restart:MS", "always", "SIGTERM", "53249", "error-word", "bad-channel", "wrong-word", "drop",
                          "#WORD", "--version", "--hwtype", "--port", "--sets", "--setmax", "--pins", "--field",
                          "--store", "--cycle", "--cycle-end", "--motor-result", "--state-byte", "--device-state",
                          "--measure", "--scope", "--basic", "--latency-us", "get NAME"}) {
    EXPECT_NE(text.find(opt), std::string::npos) << opt;
  }
}

TEST(DevsimProgram, BadCommandLinesExitWithTwo) {
  // Each argument list, including the empty one, must make the program exit with 2.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--pty", "--tcp"},
      {"--tcp", "192.0.2.7:53249"},
      {"--tcp", "127.0.0.1:70000"},
      {"--tcp", "--fault", "sometimes"},
      {"--tcp", "--fault", "delay"},
      {"--tcp", "--set", "0x100"},
      {"--tcp", "--status", "15=1"},
      {"--tcp", "--link", "/tmp/x"},
      {"--pty", "--bogus"},
      {"--tcp", "--hwtype", "5000"},
      {"--tcp", "--sets", "9"},
      {"--tcp", "--sets", "0,8"},
      {"--tcp", "--field", "Bogus=1"},
      {"--tcp", "--field", "RpmDefault@8=1"},
      {"--tcp", "--cycle", "0:0"},
      {"--tcp", "--cycle", "3"},
      {"--tcp", "--measure", "11=0:0"},
      {"--tcp", "--version", "TOOLONG99"},
      {"--tcp", "--basic", "--hwtype", "1"},
      {"--tcp", "--latency-us"},
      {"--tcp", "--hwtype"},
  };
  for (const auto& args : cases) {
    // Each case starts a fresh process; joined names the failing case in the message.
    Program p(args);
    ASSERT_TRUE(p.started());
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    EXPECT_EQ(p.wait(t4kvrtest::scaledWaitMs(5000)), 2) << joined;
  }
}

TEST(DevsimProgram, AddressInUseExitsWithOne) {
  Program first({"--tcp", "127.0.0.1:0"});
  ASSERT_TRUE(first.started());
  std::string line = first.readLine(t4kvrtest::scaledWaitMs(10000));
  ASSERT_FALSE(line.empty());
  Program second({"--tcp", "127.0.0.1:" + std::to_string(portOf(line))});
  ASSERT_TRUE(second.started());
  // A port already in use gives exit code 1, not the 2 used for bad command lines.
  EXPECT_EQ(second.wait(t4kvrtest::scaledWaitMs(5000)), 1);
  first.signal(SIGTERM);
  EXPECT_EQ(first.wait(t4kvrtest::scaledWaitMs(10000)), 0);
}

// One status-head exchange on a raw link: {command word, value}; {0xDEAD, 0}
// when no whole answer came.
std::pair<uint32_t, uint32_t> ask(RawLink& c, uint32_t cmd, uint32_t value, uint32_t* word0 = nullptr) {
  // The pair {0xDEAD, 0} is returned when the send fails or fewer than 72 bytes arrive in time.
  // Otherwise the pair holds the command from bytes 4..7 and the value from bytes 8..11, and
  // word0, if given, receives data word 0.
  if (!c.sendRequest(0x6055, cmd, value)) return {0xDEAD, 0};
  auto f = c.read(72, t4kvrtest::scaledWaitMs(5000));
  if (f.size() != 72) return {0xDEAD, 0};
  if (word0 != nullptr) *word0 = devsim::answerDataWord(f.data(), 0);
  return {devsim::getU32(f.data() + 4), devsim::getU32(f.data() + 8)};
}

TEST(DevsimProgram, DeviceSettingsOnTheCommandLine) {
  Program p({"--tcp", "127.0.0.1:0", "--hwtype", "17", "--port", "2", "--version", "V1.7", "--sets", "0,3",
             "--setmax", "12", "--pins", "30", "--field", "RpmDefault@3=1500", "--field", "BalAlgPar[1][3]=7",
             "--cycle", "4:1", "--cycle", "6:0:1,2,3", "--cycle-end", "2", "--state-byte", "0x80",
             "--measure", "6=0x10:4321"});
  ASSERT_TRUE(p.started());
  std::string line = p.readLine(t4kvrtest::scaledWaitMs(10000));
  ASSERT_FALSE(line.empty());
  auto c = RawLink::tcp("127.0.0.1", portOf(line));
  ASSERT_TRUE(c);
  // The expected 0x2011 matches port 2 shifted left by 12 bits over hwtype 17 (0x11).
  EXPECT_EQ(ask(*c, 0x00100000, 0).second, 0x2011u);
  // The --version text "V1.7" comes back as its four characters packed into one word, first
  // character in the high byte.
  EXPECT_EQ(ask(*c, 0x00100001, 0).second, 0x56312E37u);
  EXPECT_EQ(ask(*c, 0x00100003, 0).second, 12u);
  EXPECT_EQ(ask(*c, 0x00F00000, 0).second, 30u);
  // --sets 0,3: set 3 exists (1), set 1 does not (0).
  EXPECT_EQ(ask(*c, 0x00100004, 3).second, 1u);
  EXPECT_EQ(ask(*c, 0x00100004, 1).second, 0u);
  EXPECT_EQ(ask(*c, 0x00A10003, 0).second, 7u);
  // The read below expects the value given for RpmDefault@3, so this exchange with value 3 has to
  // come before it.
  ask(*c, 0x00200006, 3);
  EXPECT_EQ(ask(*c, 0x00300001, 0).second, 1500u);
  EXPECT_EQ(ask(*c, 0x00910004, 0).second, 1u);  // refused
  EXPECT_EQ(ask(*c, 0x00910006, 0).second, 0u);
  // Two identical requests get 1, then 2, so the device keeps state between them.
  EXPECT_EQ(ask(*c, 0x00920006, 0).second, 1u);
  EXPECT_EQ(ask(*c, 0x00920006, 0).second, 2u);
  EXPECT_EQ(ask(*c, 0x00900009, 0).second, 2u);
  uint32_t w0 = 0;
  ask(*c, 0, 0, &w0);
  // The top byte of data word 0 carries the --state-byte value.
  EXPECT_EQ(w0 >> 24, 0x80u);
  p.signal(SIGTERM);
  EXPECT_EQ(p.wait(t4kvrtest::scaledWaitMs(10000)), 0);
}

TEST(DevsimProgram, StoreFileIsLoadedAndWrittenOnSave) {
  std::string path = t4kvrtest::tempDir() + "/device.json";
  {
    std::ofstream out(path);
    // The store starts with Tag 34 and RpmDefault 900 in the first set; both are read back over
    // the link below.
    out << R"({"system": {"Tag": 34}, "sets": [{"RpmDefault": 900}]})";
  }
  Program p({"--tcp", "127.0.0.1:0", "--store", path});
  ASSERT_TRUE(p.started());
  std::string line = p.readLine(t4kvrtest::scaledWaitMs(10000));
  ASSERT_FALSE(line.empty());
  auto c = RawLink::tcp("127.0.0.1", portOf(line));
  ASSERT_TRUE(c);
  EXPECT_EQ(ask(*c, 0x00100008, 0).second, 34u);
  EXPECT_EQ(ask(*c, 0x00300001, 0).second, 900u);
  ask(*c, 0x00200008, 35);
  // The write of 35 is followed by a save; the file is checked only after the program has ended.
  ask(*c, 0x00200003, 0);  // save: the device writes its store
  p.signal(SIGTERM);
  EXPECT_EQ(p.wait(t4kvrtest::scaledWaitMs(10000)), 0);
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The match depends on the writer putting one space after the colon.
  EXPECT_NE(text.find("\"Tag\": 35"), std::string::npos);
  EXPECT_NE(text.find("\"RpmDefault\": 900"), std::string::npos);

  // A store file that cannot be read ends the program with 1; a missing one
  // is made by the first save.
  {
    // The same path is overwritten with text that is not JSON, so the next start must fail with 1.
    std::ofstream out(path);
    out << "{ not json";
  }
  Program bad({"--tcp", "127.0.0.1:0", "--store", path});
  ASSERT_TRUE(bad.started());
  EXPECT_EQ(bad.wait(t4kvrtest::scaledWaitMs(5000)), 1);
  std::string fresh = t4kvrtest::tempDir() + "/fresh.json";
  // The path does not exist yet; after the first save command, it must be readable.
  Program made({"--tcp", "127.0.0.1:0", "--store", fresh});
  ASSERT_TRUE(made.started());
  std::string l2 = made.readLine(t4kvrtest::scaledWaitMs(10000));
  ASSERT_FALSE(l2.empty());
  auto c2 = RawLink::tcp("127.0.0.1", portOf(l2));
  ASSERT_TRUE(c2);
  ask(*c2, 0x00200003, 0);
  made.signal(SIGTERM);
  EXPECT_EQ(made.wait(t4kvrtest::scaledWaitMs(10000)), 0);
  std::ifstream again(fresh);
  EXPECT_TRUE(again.good());
}

TEST(DevsimProgram, DeviceSettingsAsControlLines) {
  Program p({"--tcp", "127.0.0.1:0", "--control"});
  ASSERT_TRUE(p.started());
  std::string line = p.readLine(t4kvrtest::scaledWaitMs(10000));
  ASSERT_FALSE(line.empty());
  // "field Nope=1" puts nothing on stdout: the first line that comes back is the answer to "get
  // HwTypePort".
  p.write("hwtype 17\nfield RpmDefault@2=1234\nfield Nope=1\ncycle 5:3\nget HwTypePort\n");
  EXPECT_EQ(p.readLine(t4kvrtest::scaledWaitMs(5000)), "HwTypePort=17");
  p.write("get RpmDefault@2\nget Nope\n");
  EXPECT_EQ(p.readLine(t4kvrtest::scaledWaitMs(5000)), "RpmDefault@2=1234");
  EXPECT_EQ(p.readLine(t4kvrtest::scaledWaitMs(5000)), "Nope unknown");
  auto c = RawLink::tcp("127.0.0.1", portOf(line));
  ASSERT_TRUE(c);
  // The control line "cycle 5:3" shows up in the answer to 0x00910005.
  EXPECT_EQ(ask(*c, 0x00910005, 0).second, 3u);
  std::string path = t4kvrtest::tempDir() + "/dump.json";
  // stats follows save, and commands run in order, so its line appearing means the file is
  // written.
  p.write("save " + path + "\nstats\n");
  EXPECT_FALSE(p.readLine(t4kvrtest::scaledWaitMs(5000)).empty());  // the save line is done
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\"HwTypePort\": 17"), std::string::npos);
  p.write("quit\n");
  EXPECT_EQ(p.wait(t4kvrtest::scaledWaitMs(10000)), 0);
}

TEST(DevsimProgram, BasicModelStillAvailable) {
  // With --basic, --set stores any command word's value directly; 0x00C00001 reads back 5.
  Program p({"--tcp", "127.0.0.1:0", "--basic", "--set", "0x00C00001=5"});
  ASSERT_TRUE(p.started());
  std::string line = p.readLine(t4kvrtest::scaledWaitMs(10000));
  ASSERT_FALSE(line.empty());
  auto c = RawLink::tcp("127.0.0.1", portOf(line));
  ASSERT_TRUE(c);
  EXPECT_EQ(ask(*c, 0x00C00001, 0).second, 5u);
  EXPECT_EQ(ask(*c, 0x00100004, 5).second, 1u);  // every set exists there
  p.signal(SIGTERM);
  EXPECT_EQ(p.wait(t4kvrtest::scaledWaitMs(10000)), 0);
}

}  // namespace

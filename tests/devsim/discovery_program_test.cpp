// The devsim program as the devices' discovery responder: started with
// --discovery alone, it prints where it listens, answers for its devices,
// takes control lines and ends cleanly.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "devsimdiscovery.h"
#include "discnetns.h"
#include "testenv.h"

// Declared here so that posix_spawn can hand the test's own environment to the devsim child.
extern char** environ;

// The loopback topology is entered during static initialisation, before any test body runs; the
// bool only gives the call a place to happen.
static const bool kNet = discnet::enter(discnet::Topology::Loopback);

namespace {

// Runs the devsim program as a child process with its stdin and stdout on pipes, so a test can
// write control lines and read reported lines; stderr goes to /dev/null and is never seen.
class Devsim {
 public:
  // The program path is put in front of the given arguments as argv[0]; if either pipe cannot be
  // made, the constructor returns with pid_ still -1 and started() is false.
  explicit Devsim(std::vector<std::string> args) {
    const std::string exe = t4kvrtest::programDir() + "/devsim";
    args.insert(args.begin(), exe);
    int in[2], out[2];
    // O_CLOEXEC keeps the parent's pipe ends out of the child; the dup2 actions still give the
    // child its own descriptors 0 and 1 without the flag.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    // argv points into the strings of args, which stays alive until posix_spawn has returned.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, exe.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    ::close(out[1]);
    // Only the parent's ends are kept, and the child's ends were closed just above, so a read on
    // stdout_ sees end of file once the child has exited.
    stdin_ = in[1];
    stdout_ = out[0];
  }
  // A child that terminate() or waitExit() did not reap is killed and waited for, so no process
  // outlives the test.
  ~Devsim() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (stdin_ >= 0) ::close(stdin_);
    if (stdout_ >= 0) ::close(stdout_);
  }
  // Returns the next newline-ended line without its newline and keeps any surplus for later calls;
  // a time-out, end of file or read error gives "", which cannot be told apart from an empty line.
  std::string readLine(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const std::size_t nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) return std::string();
      pollfd p{stdout_, POLLIN, 0};
      // A poll time-out or interruption goes round again, and the deadline check above then ends
      // the wait.
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buf[512];
      const ssize_t n = ::read(stdout_, buf, sizeof(buf));
      if (n <= 0) return std::string();
      buffer_.append(buf, static_cast<std::size_t>(n));
    }
  }
  // The line must carry its own '\n'; the `(void)!` discards the write result without a warning.
  void write(const std::string& line) { (void)!::write(stdin_, line.data(), line.size()); }
  // Exit status after SIGTERM (-1 when it did not end).
  int terminate() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    // The child is checked every 10 ms, so the number of tries is the scaled 5000 ms divided by
    // 10; unscaled, that is 500 tries.
    const int tries = t4kvrtest::scaledWaitMs(5000) / 10;  // 5 s, scaled
    for (int i = 0; i < tries; ++i) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      ::usleep(10000);
    }
    // ended_ stays false here, so the destructor still sends SIGKILL.
    return -1;
  }
  int waitExit() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    ended_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  bool ended_ = false;
  std::string buffer_;
};

std::string scanAnswer() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &a.sin_addr, sizeof(a.sin_addr));
  std::string scan = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<QuorvexDiscoveryScan>\n</QuorvexDiscoveryScan>\n";
  scan.resize(512, '\0');
  sockaddr_in g{};
  g.sin_family = AF_INET;
  g.sin_port = htons(devsim::kDiscoveryPort);
  ::inet_pton(AF_INET, devsim::kDiscoveryGroup, &g.sin_addr);
  ::sendto(fd, scan.data(), scan.size(), 0, reinterpret_cast<sockaddr*>(&g), sizeof(g));
  std::string answer;
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, t4kvrtest::scaledWaitMs(2000)) > 0) {
    char buf[1024];
    const ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
    if (n > 0) answer.assign(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return answer;
}

TEST(DiscoveryProgram, AnswersForItsDevicesAndTakesControlLines) {
  DISCNET_REQUIRE();
  // The long-serial@0 fault applies only to device 0; the test expects a 20-character serial while
  // the answer stays 512 bytes.
  Devsim p({"--discovery", "--disc-device", "T4K0000077,mac=00:11:22:33:44:55,ip=10.0.0.77", "--disc-fault",
            "long-serial@0", "--control"});
  ASSERT_TRUE(p.started());
  // The program's first stdout line names its interface, and waiting for it ensures the responder
  // is listening before the scan goes out.
  ASSERT_EQ(p.readLine(t4kvrtest::scaledWaitMs(5000)), "discovery on 127.0.0.1");
  const std::string answer = scanAnswer();
  EXPECT_EQ(answer.size(), 512u);
  EXPECT_EQ(devsim::discoveryValue(answer, "IPAddress"), "10.0.0.77");
  EXPECT_EQ(devsim::discoveryValue(answer, "SerialCode").size(), 20u);
  // disc-stats replies with a counter line and then one line per device.
  p.write("disc-stats\n");
  EXPECT_EQ(p.readLine(t4kvrtest::scaledWaitMs(2000)), "discovery received 1 sent 1");
  EXPECT_EQ(p.readLine(t4kvrtest::scaledWaitMs(2000)), "device 0 T4K0000077 static 10.0.0.77 255.255.255.0 192.168.1.1");
  p.write("disc-fault silence\n");
  p.write("disc-stats\n");
  // The reply to disc-stats, written after disc-fault, is read so that the silence fault is in
  // place before the next scan; the device line stays buffered.
  ASSERT_FALSE(p.readLine(t4kvrtest::scaledWaitMs(2000)).empty());
  EXPECT_TRUE(scanAnswer().empty());
  EXPECT_EQ(p.terminate(), 0);
}

// Each set of arguments here (none, a bad address, an unknown fault) must make the program exit
// with status 2.
TEST(DiscoveryProgram, BadDiscoveryArgumentsAreRefused) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"--discovery", "not-an-address"}, {"--discovery", "--disc-fault", "nonsense"}}) {
    Devsim p(args);
    ASSERT_TRUE(p.started());
    EXPECT_EQ(p.waitExit(), 2);
  }
}

}  // namespace

/*
 * Runs Xvfb as a child process and learns its display through a pipe. start forks, the child execs
 * Xvfb with the pipe's write end as descriptor 3, and the parent reads characters up to a newline
 * within a scaled deadline. pid_ and display_ are shared by start, stop and the destructor. start
 * first stops any earlier server, and a start that fails stops the child it made.
 */
#include "xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "testenv.h"

namespace {

// The descriptor the server writes its display number to.
constexpr int kDisplayFd = 3;
// Starting takes well under a second; only a broken installation waits this long.
constexpr int kStartWaitMs = 20000;

}  // namespace

XvfbServer::~XvfbServer() { stop(); }

bool XvfbServer::installed() {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t at = 0;
  while (at <= dirs.size()) {
    const std::size_t end = dirs.find(':', at);
    // The segments between colons are tried one by one, and empty ones are skipped: "a::b" tries
    // a, then b.
    const std::string dir = dirs.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!dir.empty() && access((dir + "/Xvfb").c_str(), X_OK) == 0) return true;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return false;
}

bool XvfbServer::start(std::string* error) {
  stop();
  int fds[2];
  // Close-on-exec keeps both ends out of Xvfb except the copy at descriptor 3, so the read end
  // sees end of file once Xvfb closes it or exits.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    *error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    *error = std::string("fork: ") + std::strerror(errno);
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (pid == 0) {
    // The child: the pipe's end as the descriptor named on the command
    // line (dup2 clears its close-on-exec), no terminal output.
    dup2(fds[1], kDisplayFd);
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
           static_cast<char*>(nullptr));
    // Reached only when exec fails. _exit leaves the stdio buffers copied by fork unflushed, and
    // the parent then reads end of file.
    _exit(127);
  }
  // Without this close the parent would hold a writer itself, and read would never see end of
  // file.
  close(fds[1]);
  pid_ = pid;
  std::string number;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(t4kvrtest::scaledWaitMs(kStartWaitMs));
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      *error = "Xvfb did not tell its display";
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    // The time left is worked out again from the deadline on each pass, so an interrupted poll
    // just loops.
    if (poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) {
      *error = std::string("poll: ") + std::strerror(errno);
      break;
    }
    char c = 0;
    const ssize_t n = read(fds[0], &c, 1);
    if (n < 0 && errno == EINTR) continue;
    // 0 means every writer closed before a newline: Xvfb ended or never started.
    if (n <= 0) {
      *error = "Xvfb ended without a display";
      break;
    }
    if (c == '\n') {
      // For example, the characters '9', '9', then a newline give ":99".
      display_ = ":" + number;
      break;
    }
    number += c;
  }
  close(fds[0]);
  if (display_.empty()) stop();
  return !display_.empty();
}

void XvfbServer::stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    // Retried when a signal interrupts it, so the child is reaped before pid_ is cleared.
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
  display_.clear();
}

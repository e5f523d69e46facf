#pragma once
// Runs ring_helper as a second process and reads its output line by line.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "testenv.h"

extern char** environ;

namespace ringtest {

class RingChild {
 public:
  explicit RingChild(const std::vector<std::string>& args) {
    const std::string path = t4kvrtest::programDir() + "/ring_helper";
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], STDOUT_FILENO);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, path.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    fd_ = fds[0];
  }
  ~RingChild() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }
  RingChild(const RingChild&) = delete;
  RingChild& operator=(const RingChild&) = delete;

  bool started() const { return pid_ > 0; }

  // The next output line, or "" when none came within the limit (or the
  // output ended). A limit given is taken as it is; the default is 10 s,
  // scaled.
  std::string readLine(int limitMs = -1) {
    if (limitMs < 0) limitMs = t4kvrtest::scaledWaitMs(10000);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
      const auto nl = buf_.find('\n');
      if (nl != std::string::npos) {
        std::string line = buf_.substr(0, nl);
        buf_.erase(0, nl + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return "";
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char tmp[512];
      const ssize_t n = read(fd_, tmp, sizeof tmp);
      if (n <= 0) return "";
      buf_.append(tmp, static_cast<size_t>(n));
    }
  }

  // Waits for the child's end; its exit code, or -1.
  int wait() {
    if (pid_ <= 0) return -1;
    int st = 0;
    const pid_t r = waitpid(pid_, &st, 0);
    pid_ = -1;
    return (r > 0 && WIFEXITED(st)) ? WEXITSTATUS(st) : -1;
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string buf_;
};

}  // namespace ringtest

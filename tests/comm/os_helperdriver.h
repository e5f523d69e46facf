#pragma once
// Drives a second process of the tests (os_helper, the OS-layer tests' own,
// unless another helper program is named): the helper reads one command per
// line on its standard input and answers one line per command on its
// standard output. Started with plain fork/exec and pipes, independent of
// the process functions under test.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "testenv.h"

namespace ostest {

class Helper {
 public:
  // program: a helper built beside the test programs.
  explicit Helper(const std::string& program = "os_helper") {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    std::string prog = t4kvrtest::programDir() + "/" + program;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      execl(prog.c_str(), prog.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  // Closing its input lets the helper let go of what it holds and end;
  // one that does not end soon is killed.
  ~Helper() {
    if (to_ >= 0) close(to_);
    if (pid_ > 0 && !reaped_ && waitExit(t4kvrtest::scaledWaitMs(5000)) < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (from_ >= 0) close(from_);
  }
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;

  static constexpr int kDefaultWaitMs = -1;

  pid_t pid() const { return pid_; }

  // Sends one command and returns the answer line ("" after 10 s, scaled, or
  // when the helper is gone).
  std::string cmd(const std::string& line, int timeoutMs = kDefaultWaitMs) {
    if (!send(line)) return std::string();
    return readLine(timeoutMs);
  }
  // False when the line could not be written whole.
  bool send(const std::string& line) {
    std::string l = line + "\n";
    return write(to_, l.data(), l.size()) == static_cast<ssize_t>(l.size());
  }
  // A limit given is taken as it is; the default is 10 s, scaled.
  std::string readLine(int timeoutMs = kDefaultWaitMs) {
    if (timeoutMs == kDefaultWaitMs) timeoutMs = t4kvrtest::scaledWaitMs(10000);
    for (;;) {
      auto nl = buf_.find('\n');
      if (nl != std::string::npos) {
        std::string l = buf_.substr(0, nl);
        buf_.erase(0, nl + 1);
        return l;
      }
      pollfd p{from_, POLLIN, 0};
      if (poll(&p, 1, timeoutMs) <= 0) return std::string();
      char b[256];
      ssize_t n = read(from_, b, sizeof(b));
      if (n <= 0) return std::string();
      buf_.append(b, static_cast<size_t>(n));
    }
  }
  // Kills the helper at once (no detach, no release) and reaps it unless
  // told to leave it a zombie.
  void killNow(bool reap = true) {
    kill(pid_, SIGKILL);
    if (reap) {
      waitpid(pid_, nullptr, 0);
      reaped_ = true;
    } else {
      siginfo_t si{};
      waitid(P_PID, static_cast<id_t>(pid_), &si, WEXITED | WNOWAIT);  // dead, left a zombie
    }
  }
  // Waits for the helper's end; its exit code, -1 on a time-out.
  int waitExit(int timeoutMs = kDefaultWaitMs) {
    if (timeoutMs == kDefaultWaitMs) timeoutMs = t4kvrtest::scaledWaitMs(10000);
    for (int t = 0; t < timeoutMs; t += 5) {
      int st = 0;
      if (waitpid(pid_, &st, WNOHANG) == pid_) {
        reaped_ = true;
        return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      }
      usleep(5000);
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  bool reaped_ = false;
  std::string buf_;
};

// Splits an answer line at blanks.
inline std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> w;
  std::string cur;
  for (char c : s) {
    if (c == ' ') {
      if (!cur.empty()) w.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) w.push_back(cur);
  return w;
}

}  // namespace ostest

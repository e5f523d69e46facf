/*
 * Runs helper programs as child processes with standard input and output on pipes, and checks
 * processes through /proc. A Child writes one line per command and reads reply lines, keeping
 * unread bytes in buf_ between calls. It is reaped by waitExit or kill9; either one sets reaped_
 * and exitCode_, so the destructor and later calls never wait twice. copyProgram and freshDir
 * place a program in a folder of its own under the name a test wants.
 */
#include "srvtest.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "serverhalt.h"
#include "testenv.h"

extern char** environ;

namespace srvtest {

Child::Child(const std::string& path, const std::vector<std::string>& args,
             const std::vector<std::string>& extraEnv) {
  int in[2], out[2];
  // Both pipes are close-on-exec, so the child keeps only the two ends that dup2 moves to 0 and 1;
  // the copies dup2 makes are not close-on-exec.
  if (pipe2(in, O_CLOEXEC) != 0) return;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return;
  }
  std::vector<std::string> env;
  // The child gets this process's whole environment with extraEnv appended after it.
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  for (const auto& x : extraEnv) env.push_back(x);
  std::vector<char*> envp;
  for (auto& x : env) envp.push_back(x.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStore;
  argStore.push_back(path);
  for (const auto& a : args) argStore.push_back(a);
  std::vector<char*> argv;
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  // When fork fails, pid_ stays negative and started() is false.
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    execve(path.c_str(), argv.data(), envp.data());
    // Reached only when execve fails, so the parent sees exit code 127.
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  to_ = in[1];
  from_ = out[0];
}

Child::~Child() {
  // Closing the child's input first gives it end of input, so it can end on its own before the
  // wait.
  if (to_ >= 0) close(to_);
  if (pid_ > 0 && !reaped_ && waitExit(t4kvrtest::scaledWaitMs(5000)) < 0) kill9();
  if (from_ >= 0) close(from_);
}

void Child::send(const std::string& line) {
  if (to_ < 0) return;
  std::string l = line + "\n";
  ssize_t w = write(to_, l.data(), l.size());
  (void)w;
}

std::string Child::readLine(int timeoutMs) {
  // Only the default limit is scaled; a limit the caller gives is used as it is.
  if (timeoutMs == kDefaultWaitMs) timeoutMs = t4kvrtest::scaledWaitMs(15000);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    auto nl = buf_.find('\n');
    // A line already buffered is returned even when the deadline has passed.
    if (nl != std::string::npos) {
      std::string l = buf_.substr(0, nl);
      buf_.erase(0, nl + 1);
      return l;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0 || from_ < 0) return std::string();
    pollfd p{from_, POLLIN, 0};
    // A poll that times out or is interrupted loops back, and the deadline check above ends the
    // wait.
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char b[512];
    ssize_t n = read(from_, b, sizeof(b));
    // End of output or a read error gives "", and bytes with no newline stay in buf_.
    if (n <= 0) return std::string();
    buf_.append(b, static_cast<size_t>(n));
  }
}

std::string Child::cmd(const std::string& line, int timeoutMs) {
  send(line);
  return readLine(timeoutMs);
}

int Child::waitExit(int timeoutMs) {
  if (pid_ <= 0) return -1;
  if (reaped_) return exitCode_;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int st = 0;
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      reaped_ = true;
      // A child killed by a signal gives 128 plus its number, so SIGKILL (9) gives 137.
      exitCode_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      return exitCode_;
    }
    if (std::chrono::steady_clock::now() >= end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void Child::kill9() {
  if (pid_ <= 0 || reaped_) return;
  kill(pid_, SIGKILL);
  int st = 0;
  // A blocking wait, since SIGKILL cannot be caught and the child ends soon.
  waitpid(pid_, &st, 0);
  reaped_ = true;
  exitCode_ = 128 + SIGKILL;
}

std::string programPath(const std::string& name) { return t4kvrtest::programDir() + "/" + name; }

bool processAlive(pid_t pid) {
  if (pid <= 0) return false;
  // ESRCH means no such process; any other failure, such as EPERM, goes on to the stat check.
  if (kill(pid, 0) != 0 && errno == ESRCH) return false;
  char path[64];
  std::snprintf(path, sizeof(path), "/proc/%d/stat", static_cast<int>(pid));
  std::ifstream f(path);
  if (!f) return false;
  std::string s;
  std::getline(f, s);
  // The state letter follows ") " after the command name, which may itself hold ')', so the last
  // one is searched.
  auto p = s.rfind(')');
  if (p == std::string::npos || p + 2 >= s.size()) return true;
  // Zombie (Z) and dead (X) processes count as gone.
  return s[p + 2] != 'Z' && s[p + 2] != 'X';
}

bool waitGone(pid_t pid, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (processAlive(pid)) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

bool haltServer(pid_t pid) { return t4kvrtest::haltServer(pid); }

bool copyProgram(const std::string& name, const std::string& dir, const std::string& as) {
  std::ifstream in(programPath(name), std::ios::binary);
  if (!in) return false;
  const std::string dst = dir + "/" + as;
  {
    std::ofstream out(dst, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << in.rdbuf();
    if (!out) return false;
  }
  return chmod(dst.c_str(), 0700) == 0;
}

std::string freshDir(const std::string& tag) {
  // The counter makes names unique within this process: the tag "startfail" gives startfail1, then
  // startfail2.
  static int n = 0;
  std::string d = t4kvrtest::tempDir() + "/" + tag + std::to_string(++n);
  // The mkdir result is not checked, so a folder that already exists is used as it is.
  mkdir(d.c_str(), 0700);
  return d;
}

}  // namespace srvtest

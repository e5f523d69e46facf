// Processes created suspended.
//
// The child is forked at once but stops before it runs the program: it waits
// on its end of a socket pair (the "main thread handle") for one byte.
// Starting writes that byte; the child then executes the program, and the
// parent learns from the same socket whether that worked (the child's end is
// closed on execute, or carries the error). Closing the parent's end first
// makes the waiting child end without running anything. A reaper thread per
// child waits for its end and reaps it, so no zombie is left; the child's
// process id is signalled only while the child is known not to be reaped,
// so it can never reach a process that reused the id.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "apifspath.h"
#include "apihandle.h"
#include "apithread.h"
#include "r7zztiming.h"

extern char** environ;

namespace {

struct Child {
  pid_t pid = 0;
  std::mutex m;
  std::condition_variable cv;
  bool exited = false;
  std::uint32_t exitCode = API_STILL_ACTIVE;
  int gateFd = -1;  // parent's end of the socket pair; -1 once closed
  bool started = false;

  bool waitExit(std::uint32_t ms) {
    std::unique_lock<std::mutex> lock(m);
    if (ms == API_INFINITE) {
      cv.wait(lock, [this] { return exited; });
      return true;
    }
    return cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return exited; });
  }
};

class ProcessHandle : public apiint::HandleObject {
 public:
  explicit ProcessHandle(std::shared_ptr<Child> c) : child(std::move(c)) {}
  std::shared_ptr<Child> child;
};

class MainThreadHandle : public apiint::HandleObject {
 public:
  explicit MainThreadHandle(std::shared_ptr<Child> c) : child(std::move(c)) {}
  std::shared_ptr<Child> child;
  bool close() override {
    std::lock_guard<std::mutex> lock(child->m);
    if (child->gateFd >= 0) ::close(child->gateFd);  // an unstarted child ends now
    child->gateFd = -1;
    return true;
  }
};

void reap(std::shared_ptr<Child> c) {
  siginfo_t si{};
  int rc;
  // Wait without reaping, so that the id stays ours until the lock is held.
  do {
    rc = waitid(P_PID, static_cast<id_t>(c->pid), &si, WEXITED | WNOWAIT);
  } while (rc < 0 && errno == EINTR);
  std::lock_guard<std::mutex> lock(c->m);
  std::uint32_t code = 255;
  if (rc == 0) {
    int st = 0;
    pid_t r;
    do {
      r = waitpid(c->pid, &st, 0);
    } while (r < 0 && errno == EINTR);
    if (r == c->pid) {
      if (WIFEXITED(st)) code = static_cast<std::uint32_t>(WEXITSTATUS(st));
      else if (WIFSIGNALED(st)) code = 128u + static_cast<std::uint32_t>(WTERMSIG(st));
    }
  }
  c->exitCode = code;
  c->exited = true;
  c->cv.notify_all();
}

bool fileExecutable(const std::string& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(p.c_str(), X_OK) == 0;
}

bool endsWithExe(const std::string& s) {
  if (s.size() < 4) return false;
  std::string e = s.substr(s.size() - 4);
  for (char& ch : e) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
  return e == ".exe";
}

// The program's path as the caller asked for it; empty when too long.
std::string programPath(const char* program, bool ownDir) {
  if (!ownDir) return program;
  char dir[4096];
  if (!_APIFSPath___OwnDirGet(dir, sizeof(dir))) return std::string();
  char name[1024], ext[256];
  _APIFSPath__SplitPath_s(program, nullptr, 0, nullptr, 0, name, sizeof(name), ext, sizeof(ext));
  std::string path = std::string(dir) + name + ext;
  // Programs of this system have no ".exe" here; a caller that still names
  // one finds the program under its plain name.
  if (endsWithExe(path) && !fileExecutable(path)) {
    std::string plain = path.substr(0, path.size() - 4);
    if (fileExecutable(plain)) path = plain;
  }
  return path;
}

void closeFrom(int first, int maxFd) {
  if (syscall(SYS_close_range, static_cast<unsigned>(first), ~0u, 0u) == 0) return;
  for (int fd = first; fd < maxFd; ++fd) ::close(fd);
}

// Runs in the forked child: only async-signal-safe calls from here on.
[[noreturn]] void childMain(int gate, const char* path, char* const* argv, char* const* envp,
                            int maxFd) {
  if (gate != 3) {
    if (dup2(gate, 3) < 0) _exit(127);
  }
  fcntl(3, F_SETFD, FD_CLOEXEC);  // closed by the execute: the parent sees the success
  closeFrom(4, maxFd);            // no descriptor of the caller is inherited
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int s = 1; s < NSIG; ++s) sigaction(s, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  setsid();  // outlives the caller's terminal session
  char b = 0;
  ssize_t n;
  do {
    n = read(3, &b, 1);
  } while (n < 0 && errno == EINTR);
  if (n != 1) _exit(127);  // deleted before the start
  execve(path, argv, envp);
  int err = errno;
  ssize_t w = write(3, &err, sizeof(err));
  (void)w;
  _exit(127);
}

std::shared_ptr<Child> childOf(APIHandleT h) {
  if (auto p = apiint::handleGetAs<ProcessHandle>(h)) return p->child;
  if (auto t = apiint::handleGetAs<MainThreadHandle>(h)) return t->child;
  return nullptr;
}

}  // namespace

bool _APIThreadProcessCreate(const char* pszProgram, const char* pszArgs, bool, bool bOwnDir,
                             _APIThread_ProcessS* psProcess) {
  if (psProcess != nullptr) *psProcess = _APIThread_ProcessS{API_NULL_HANDLE, 0, API_NULL_HANDLE, 0};
  if (psProcess == nullptr || pszProgram == nullptr || *pszProgram == '\0') return false;
  const std::string path = programPath(pszProgram, bOwnDir);
  if (path.empty() || !fileExecutable(path)) return false;

  // Everything the child needs is prepared before the fork.
  std::string arg = pszArgs != nullptr ? pszArgs : "";
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  if (pszArgs != nullptr) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  long openMax = sysconf(_SC_OPEN_MAX);
  int maxFd = openMax > 0 && openMax < 65536 ? static_cast<int>(openMax) : 65536;

  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return false;
  pid_t pid = fork();
  if (pid < 0) {
    ::close(sv[0]);
    ::close(sv[1]);
    return false;
  }
  if (pid == 0) childMain(sv[1], path.c_str(), argv.data(), environ, maxFd);
  ::close(sv[1]);

  auto child = std::make_shared<Child>();
  child->pid = pid;
  child->gateFd = sv[0];
  std::thread(reap, child).detach();

  APIHandleT hp = apiint::handleAdd(std::make_shared<ProcessHandle>(child));
  APIHandleT ht = apiint::handleAdd(std::make_shared<MainThreadHandle>(child));
  psProcess->hProcess = hp;
  psProcess->uProcessId = static_cast<std::uint32_t>(pid);
  psProcess->hThread = ht;
  psProcess->uThreadId = static_cast<std::uint32_t>(pid);
  if (hp == API_NULL_HANDLE || ht == API_NULL_HANDLE) {
    _APIThreadProcessDelete(psProcess);
    *psProcess = _APIThread_ProcessS{API_NULL_HANDLE, 0, API_NULL_HANDLE, 0};
    return false;
  }
  return true;
}

bool _APIThreadProcess_Start(const char*, const char*, bool, bool, _APIThread_ProcessS* psProcess) {
  if (psProcess == nullptr || psProcess->hThread == API_NULL_HANDLE) return false;
  auto t = apiint::handleGetAs<MainThreadHandle>(psProcess->hThread);
  if (!t) return false;
  Child& c = *t->child;
  std::lock_guard<std::mutex> lock(c.m);
  if (c.started) return true;
  if (c.gateFd < 0 || c.exited) return false;
  const char go = 'g';
  ssize_t n;
  do {
    n = send(c.gateFd, &go, 1, MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  bool ok = false;
  if (n == 1) {
    // The child's end closes when the program runs; an error number comes
    // back when it could not be run.
    pollfd pfd{c.gateFd, POLLIN, 0};
    int pr;
    do {
      pr = poll(&pfd, 1, static_cast<int>(R7ZZ_TMO_PROCESS_EXEC_REPORT_MS));
    } while (pr < 0 && errno == EINTR);
    if (pr > 0) {
      int err = 0;
      do {
        n = recv(c.gateFd, &err, sizeof(err), 0);
      } while (n < 0 && errno == EINTR);
      ok = n == 0;
    }
  }
  ::close(c.gateFd);
  c.gateFd = -1;
  c.started = ok;
  return ok;
}

void _APIThreadProcessDelete(_APIThread_ProcessS* psProcess) {
  if (psProcess == nullptr) return;
  if (psProcess->hThread != API_NULL_HANDLE) apiint::handleClose(psProcess->hThread);
  psProcess->hThread = API_NULL_HANDLE;
  psProcess->uThreadId = 0;
  if (psProcess->hProcess == API_NULL_HANDLE) return;
  if (auto p = apiint::handleGetAs<ProcessHandle>(psProcess->hProcess)) {
    Child& c = *p->child;
    {
      std::lock_guard<std::mutex> lock(c.m);
      // Not yet reaped while the lock is held: the id is still this child's.
      if (!c.exited) kill(c.pid, SIGKILL);
    }
    c.waitExit(API_INFINITE);
  }
  apiint::handleClose(psProcess->hProcess);
  psProcess->hProcess = API_NULL_HANDLE;
  psProcess->uProcessId = 0;
}

bool _APIThreadProcess_WaEnd(const _APIThread_ProcessS* psProcess, std::uint32_t uWait_ms,
                             std::uint32_t* puExitCode) {
  if (psProcess == nullptr) return false;
  auto c = childOf(psProcess->hProcess);
  if (!c) return false;
  if (!c->waitExit(uWait_ms)) return false;
  if (puExitCode != nullptr) {
    std::lock_guard<std::mutex> lock(c->m);
    *puExitCode = c->exitCode;
  }
  return true;
}

std::uint32_t _APIThreadProcess_IdGet() { return static_cast<std::uint32_t>(getpid()); }

std::uint32_t _APIThreadProcess__Wait(std::uint32_t uWait_ms) { return uWait_ms; }

#pragma once
// Support of the server tests: second processes driven over pipes, process
// and IPC-object checks, and programs copied into a folder of their own (a
// client there starts whatever "t4kvrserver" that folder holds).
#include <sys/types.h>

#include <string>
#include <vector>

#include "testenv.h"

namespace srvtest {

// A program run as a child with its standard input and output on pipes.
class Child {
 public:
  Child(const std::string& path, const std::vector<std::string>& args,
        const std::vector<std::string>& extraEnv = {});
  // Closes the child's input, gives it 5 s (scaled) to end, then kills it.
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  static constexpr int kDefaultWaitMs = -1;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  void send(const std::string& line);
  // The next output line; "" when none came within the limit or the output
  // ended. The default limit is 15 s, scaled (t4kvrtest::scaledWaitMs); a
  // limit given is taken as it is.
  std::string readLine(int timeoutMs = kDefaultWaitMs);
  // send + readLine.
  std::string cmd(const std::string& line, int timeoutMs = kDefaultWaitMs);
  // Exit code (128 + signal for a signal), or -1 when it did not end in time.
  int waitExit(int timeoutMs);
  // Kills the child at once (SIGKILL) and reaps it.
  void kill9();

 private:
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  bool reaped_ = false;
  int exitCode_ = -1;
  std::string buf_;
};

// A program of the test folder (client_helper, fakesrv_helper, devsim, ...).
std::string programPath(const std::string& name);

// True while the process runs (an ended, not yet reaped one counts as gone).
bool processAlive(pid_t pid);
// Holds the server process up as a busy machine would (SIGSTOP), never while
// it holds the comm block's lock, so that this process's access to the block
// goes on; true once every thread of it is stopped. SIGCONT lets it go on.
bool haltServer(pid_t pid);
// Waits until the process is gone; false when it still runs after timeoutMs.
bool waitGone(pid_t pid, int timeoutMs);

// The test's named objects left over (see testenv.h).
using t4kvrtest::ipcObjects;
using t4kvrtest::waitNoIpcObjects;

// Copies program `name` of the test folder into dir as `as` (executable).
bool copyProgram(const std::string& name, const std::string& dir, const std::string& as);
// A fresh folder below the test's temporary folder.
std::string freshDir(const std::string& tag);

}  // namespace srvtest

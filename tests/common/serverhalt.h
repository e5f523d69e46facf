#pragma once
// Holds a server process up as a busy machine would: SIGSTOP, never while
// it holds the comm block's lock, so that the test's own access to the block
// goes on. SIGCONT lets it go on.
#include <dirent.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "apiprotec.h"
#include "r7zzsrvcli.h"
#include "testenv.h"

namespace t4kvrtest {

// True once every thread of the process is stopped (state T), within 2 s
// (scaled).
inline bool allThreadsStopped(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(scaledWaitMs(2000));
  while (std::chrono::steady_clock::now() < end) {
    bool all = true;
    int seen = 0;
    if (DIR* d = opendir(tasks.c_str())) {
      while (dirent* e = readdir(d)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        std::ifstream f(tasks + "/" + e->d_name + "/stat");
        std::string s;
        if (!std::getline(f, s)) continue;  // a thread that ended
        ++seen;
        const auto p = s.rfind(')');
        if (p == std::string::npos || p + 2 >= s.size() || (s[p + 2] != 'T' && s[p + 2] != 't')) all = false;
      }
      closedir(d);
    }
    if (all && seen > 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// True once every thread of the server is stopped outside the lock.
inline bool haltServer(pid_t pid) {
  const APIHandleT h = _APIProtec___Protection(eAPIProtec_Create, R7ZZSrvCliCommProtection, 0, 0);
  bool halted = false;
  for (int tries = 0; tries < 50 && !halted; ++tries) {
    kill(pid, SIGSTOP);
    // The stop takes effect some time after kill() returns.
    if (!allThreadsStopped(pid)) break;
    if (_APIProtec___Protection(eAPIProtec_Wait, nullptr, h, 0) == h) {
      _APIProtec___Protection(eAPIProtec_Release, nullptr, h, 0);
      halted = true;
    } else {
      kill(pid, SIGCONT);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  _APIProtec___Protection(eAPIProtec_Close, nullptr, h, 0);
  if (!halted) kill(pid, SIGCONT);
  return halted;
}

}  // namespace t4kvrtest

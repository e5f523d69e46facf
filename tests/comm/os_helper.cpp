// Second process of the OS-layer tests.
//
// Without arguments it reads commands from its standard input, one per line,
// and answers each with one line (see os_helperdriver.h). With one argument
// (as the process functions under test start it) it does one small job:
//   mark:<path>              write its process id to <path>, end with 0
//   mark-after:<ms>:<path>   the same after <ms> milliseconds
//   mark-orphaned:<pid>:<path> the same once its parent is no longer <pid>
//                            (the process that started it has ended); it
//                            gives up, unmarked, after 60 s (scaled)
//   fds:<path>               write its open descriptors to <path>, end with 0
//   exit:<n>                 end with <n>
#include <dirent.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "apiprotec.h"
#include "apishrmem.h"
#include "apithread.h"
#include "apitstamp.h"
#include "testenv.h"

namespace {

void writeFile(const std::string& path, const std::string& text) {
  std::string tmp = path + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "w");
  if (f == nullptr) return;
  std::fputs(text.c_str(), f);
  std::fclose(f);
  std::rename(tmp.c_str(), path.c_str());
}

int oneJob(const std::string& job) {
  if (job.rfind("mark:", 0) == 0) {
    writeFile(job.substr(5), std::to_string(getpid()));
    return 0;
  }
  if (job.rfind("mark-after:", 0) == 0) {
    std::string rest = job.substr(11);
    auto colon = rest.find(':');
    usleep(static_cast<useconds_t>(std::stoul(rest.substr(0, colon)) * 1000u));
    writeFile(rest.substr(colon + 1), std::to_string(getpid()));
    return 0;
  }
  if (job.rfind("mark-orphaned:", 0) == 0) {
    // The starter's id is given, not read here: a starter that ended before
    // this program got to run (a slowed start) has left it orphaned already.
    const std::string rest = job.substr(14);
    const auto colon = rest.find(':');
    const pid_t starter = static_cast<pid_t>(std::stol(rest.substr(0, colon)));
    const std::uint32_t uStart = _APITStamp_TimeTr_msGet();
    while (getppid() == starter) {
      if (_APITStamp_TimeEl_msGet(uStart) > static_cast<std::uint32_t>(t4kvrtest::scaledWaitMs(60000))) return 1;
      usleep(5000);
    }
    writeFile(rest.substr(colon + 1), std::to_string(getpid()));
    return 0;
  }
  if (job.rfind("fds:", 0) == 0) {
    std::string list;
    DIR* d = opendir("/proc/self/fd");
    int own = d != nullptr ? dirfd(d) : -1;
    while (dirent* e = d != nullptr ? readdir(d) : nullptr) {
      if (e->d_name[0] == '.' || std::atoi(e->d_name) == own) continue;
      list += std::string(e->d_name) + " ";
    }
    if (d != nullptr) closedir(d);
    writeFile(job.substr(4), list);
    return 0;
  }
  if (job.rfind("exit:", 0) == 0) return std::atoi(job.c_str() + 5);
  return 2;
}

std::vector<_APIShrMemAllocatedS*> g_views;
APIHandleT g_mutex = API_NULL_HANDLE;

std::uint32_t num(const std::string& s) { return static_cast<std::uint32_t>(std::stoul(s, nullptr, 0)); }

_APIShrMemAllocatedS* view(std::istringstream& in) {
  std::string i;
  if (!(in >> i)) return g_views.empty() ? nullptr : g_views.back();
  size_t k = std::stoul(i);
  return k < g_views.size() ? g_views[k] : nullptr;
}

std::string run(const std::string& line) {
  std::istringstream in(line);
  std::string c;
  in >> c;
  if (c == "tid") return std::to_string(_APIThread_Thread_IdGet());
  if (c == "tick") return std::to_string(_APITStamp_TimeTr_msGet());
  if (c == "exit") {
    std::string n;
    in >> n;
    _exit(std::atoi(n.c_str()));
  }
  if (c == "shm-alloc") {
    std::string name, size;
    in >> name >> size;
    _APIShrMemAllocatedS* v = _APIShrMem________Alloc(num(size), name.c_str());
    if (v == nullptr) return "fail";
    g_views.push_back(v);
    return "ok " + std::to_string(_APIShrMem_______InfGet(v)) + " " +
           std::to_string(_APIShrMem_______InfGet(v, eAPIShrMem_Own, nullptr)) + " " +
           std::to_string(g_views.size() - 1);
  }
  if (c == "shm-free") {
    _APIShrMemAllocatedS* v = view(in);
    if (v == nullptr) return "fail";
    for (auto& x : g_views)
      if (x == v) x = nullptr;
    return _APIShrMem_________Free(v) ? "ok" : "fail";
  }
  if (c == "shm-count") return std::to_string(_APIShrMem_______InfGet(view(in)));
  if (c == "shm-write") {
    std::string i, off, val;
    in >> i >> off >> val;
    auto* v = g_views.at(std::stoul(i));
    static_cast<unsigned char*>(_APIShrMem______UserGet(v))[num(off)] =
        static_cast<unsigned char>(num(val));
    return "ok";
  }
  if (c == "shm-read") {
    std::string i, off;
    in >> i >> off;
    auto* v = g_views.at(std::stoul(i));
    return std::to_string(static_cast<unsigned char*>(_APIShrMem______UserGet(v))[num(off)]);
  }
  if (c == "shm-churn") {
    std::string name, size, n;
    in >> name >> size >> n;
    for (std::uint32_t k = 0; k < num(n); ++k) {
      _APIShrMemAllocatedS* v = _APIShrMem________Alloc(num(size), name.c_str());
      if (v == nullptr) return "fail";
      _APIShrMem_________Free(v);
    }
    return "ok";
  }
  if (c == "mtx-create") {
    std::string name;
    in >> name;
    g_mutex = _APIProtec___Protection(eAPIProtec_Create, name.c_str(), 0, 0);
    return g_mutex != API_NULL_HANDLE ? "ok" : "fail";
  }
  if (c == "mtx-wait") {
    std::string ms;
    in >> ms;
    return _APIProtec___Protection(eAPIProtec_Wait, nullptr, g_mutex, num(ms)) == g_mutex ? "ok"
                                                                                            : "fail";
  }
  if (c == "mtx-release") {
    _APIProtec___Protection(eAPIProtec_Release, nullptr, g_mutex, 0);
    return "ok";
  }
  if (c == "mtx-close") {
    _APIProtec___Protection(eAPIProtec_Close, nullptr, g_mutex, 0);
    g_mutex = API_NULL_HANDLE;
    return "ok";
  }
  if (c == "post") {
    std::string tid, code, value;
    in >> tid >> code >> value;
    return _APIThread__PostMessage(num(tid), num(code), num(value)) ? "ok" : "fail";
  }
  if (c == "post-as-nobody") {
    // A process of another user posts: the receiver must drop the message.
    std::string tid, code, value;
    in >> tid >> code >> value;
    pid_t p = fork();
    if (p == 0) {
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
      _exit(_APIThread__PostMessage(num(tid), num(code), num(value)) ? 0 : 1);
    }
    int st = 0;
    waitpid(p, &st, 0);
    return WIFEXITED(st) && WEXITSTATUS(st) == 0 ? "ok" : "fail";
  }
  if (c == "spawn") {
    // Starts os_helper with one job through the process functions and
    // answers its process id (the handles are closed, as a client does once
    // the server runs).
    std::string job;
    in >> job;
    _APIThread_ProcessS p{};
    if (!_APIThreadProcessCreate("os_helper", job.c_str(), false, true, &p) ||
        !_APIThreadProcess_Start(nullptr, nullptr, false, false, &p))
      return "fail";
    _APIThread__CloseHandle(p.hThread);
    _APIThread__CloseHandle(p.hProcess);
    return std::to_string(p.uProcessId);
  }
  if (c == "recv") {
    std::string lo, hi, want, tmo;
    in >> lo >> hi >> want >> tmo;
    std::uint32_t s = 0, v = 0;
    std::uint32_t code = _APIThreadReceivMessage(num(lo), num(hi), &s, &v, num(want), num(tmo));
    return std::to_string(code) + " " + std::to_string(s) + " " + std::to_string(v);
  }
  if (c == "echo") {
    // Answers "ready" now; then sends every message back to its sender
    // with the value raised by 1, n times; then answers "done".
    std::string n;
    in >> n;
    std::cout << "ready" << std::endl;
    for (std::uint32_t k = 0; k < num(n); ++k) {
      std::uint32_t s = 0, v = 0;
      std::uint32_t code = _APIThreadReceivMessage(0, 0, &s, &v, 0, 0);
      if (code == 0 || !_APIThread__PostMessage(s, code, v + 1)) return "fail";
    }
    return "done";
  }
  return "unknown";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) return oneJob(argv[1]);
  std::string line;
  while (std::getline(std::cin, line)) std::cout << run(line) << std::endl;
  // End of input: let go of everything, as a well-behaved process does.
  if (g_mutex != API_NULL_HANDLE) _APIProtec___Protection(eAPIProtec_Close, nullptr, g_mutex, 0);
  for (auto* v : g_views)
    if (v != nullptr) _APIShrMem_________Free(v);
  return 0;
}

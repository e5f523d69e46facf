#pragma once
// Network of the discovery tests: the whole test process moves into a
// network namespace of its own (with a user namespace when it is not
// privileged), so that its multicast never reaches a real network and the
// discovery port cannot collide with anything.
//
// Inside: lo up with the multicast route, and with LoopbackAndVeth a veth
// pair as a second network: "pc0" 10.77.0.1/24 (an adapter of the PC) and
// "dev0" 10.77.0.2/24 (where the simulated devices of the second network
// listen). The system lists lo first, then the two ends of the pair.
//
// A namespace can only be entered while the process has one thread, so a
// test file enters it from a static initializer, before main:
//
//   static const bool kNet = discnet::enter(discnet::Topology::LoopbackAndVeth);
//   TEST(...) { DISCNET_REQUIRE(); ... }
//
// When no namespace can be made, every test skips; no interface of the
// host is ever touched.
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sched.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace discnet {

enum class Topology { Loopback, LoopbackAndVeth };

inline constexpr const char* kPcAddress = "10.77.0.1";      // adapter pc0
inline constexpr const char* kDeviceAddress = "10.77.0.2";  // adapter dev0
inline constexpr const char* kPcInterface = "pc0";
inline constexpr const char* kDeviceInterface = "dev0";

struct State {
  bool ok = false;
  std::string why = "the test file did not enter a network namespace";
};

inline State& state() {
  static State s;
  return s;
}

namespace detail {

inline ino_t netnsInode() {
  struct stat st {};
  return ::stat("/proc/self/ns/net", &st) == 0 ? st.st_ino : 0;
}

inline bool writeFile(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

inline std::string ipProgram() {
  for (const char* p : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"})
    if (::access(p, X_OK) == 0) return p;
  return std::string();
}

// Runs "ip ARGS..." quietly; true when it succeeded.
inline bool ip(const std::vector<std::string>& args) {
  const std::string program = ipProgram();
  if (program.empty()) return false;
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline bool running(const char* name) {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return false;
  bool up = false;
  for (ifaddrs* i = list; i != nullptr; i = i->ifa_next)
    if (std::strcmp(i->ifa_name, name) == 0 && (i->ifa_flags & IFF_RUNNING) != 0) up = true;
  ::freeifaddrs(list);
  return up;
}

}  // namespace detail

// Enters a new network namespace with the topology; false (and state().why)
// when that cannot be done. Call once, before any thread runs.
inline bool enter(Topology topology) {
  State& s = state();
  const ino_t before = detail::netnsInode();
  if (::unshare(CLONE_NEWNET) != 0) {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
      s.why = std::string("no network namespace can be made here: ") + std::strerror(errno);
      return false;
    }
    detail::writeFile("/proc/self/setgroups", "deny");
    detail::writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
    detail::writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
  }
  // Interfaces are touched only once the process is surely in a namespace
  // of its own.
  if (before == 0 || detail::netnsInode() == before) {
    s.why = "the network namespace did not change";
    return false;
  }
  if (detail::ipProgram().empty()) {
    s.why = "the ip program (iproute2) is missing";
    return false;
  }
  bool ok = detail::ip({"link", "set", "lo", "up"}) && detail::ip({"route", "add", "224.0.0.0/4", "dev", "lo"});
  if (ok && topology == Topology::LoopbackAndVeth) {
    ok = detail::ip({"link", "add", kDeviceInterface, "type", "veth", "peer", "name", kPcInterface}) &&
         detail::ip({"addr", "add", std::string(kPcAddress) + "/24", "dev", kPcInterface}) &&
         detail::ip({"addr", "add", std::string(kDeviceAddress) + "/24", "dev", kDeviceInterface}) &&
         detail::ip({"link", "set", kPcInterface, "up"}) && detail::ip({"link", "set", kDeviceInterface, "up"});
    // Both ends belong to this namespace: a datagram from the one arrives at
    // the other with a local source address, which is dropped unless allowed.
    for (const char* itf : {"all", kPcInterface, kDeviceInterface}) {
      detail::writeFile(("/proc/sys/net/ipv4/conf/" + std::string(itf) + "/accept_local").c_str(), "1");
      detail::writeFile(("/proc/sys/net/ipv4/conf/" + std::string(itf) + "/rp_filter").c_str(), "0");
    }
    for (int i = 0; ok && i < 200 && !(detail::running(kPcInterface) && detail::running(kDeviceInterface)); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!ok) {
    s.why = "the test network could not be set up in the namespace";
    return false;
  }
  s.ok = true;
  s.why.clear();
  return true;
}

}  // namespace discnet

#define DISCNET_REQUIRE() \
  if (!discnet::state().ok) GTEST_SKIP() << discnet::state().why

#include "testenv.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace t4kvrtest {

namespace {
std::string g_temp;

void removeTree(const std::string& path) {
  std::string cmd = "rm -rf '" + path + "'";
  int rc = std::system(cmd.c_str());
  (void)rc;
}

void cleanUp() {
  if (!g_temp.empty() && std::getenv("T4KVR_KEEP_TEST_DIRS") == nullptr) removeTree(g_temp);
}
}  // namespace

const std::string& tempDir() {
  if (g_temp.empty()) {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/t4kvrtest.XXXXXX";
    char* made = mkdtemp(tmpl.data());
    if (made != nullptr) {
      g_temp = made;
      std::atexit(cleanUp);
    }
  }
  return g_temp;
}

std::string programDir() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return ".";
  std::string p(buf, static_cast<size_t>(n));
  return p.substr(0, p.rfind('/'));
}

std::string ownIpcPrefix(const char* stem) {
  // The process id alone may come again (ids wrap) while objects of an
  // earlier test program that died with that id are still there: the
  // start time makes the prefix this run's own.
  const auto started = std::chrono::steady_clock::now().time_since_epoch();
  const auto stamp = static_cast<unsigned long long>(
      std::chrono::duration_cast<std::chrono::microseconds>(started).count() & 0xFFFFFFFFull);
  char tail[16];
  std::snprintf(tail, sizeof tail, "%08llx", stamp);
  return std::string(stem != nullptr ? stem : "") + "t4kt" + std::to_string(getpid()) + "x" + tail + "_";
}

void useOwnIpcPrefix() {
  // Once per process: the programs a test starts inherit its prefix, and a
  // second call must not move the test away from objects it already named.
  static bool made = false;
  if (made) return;
  made = true;
  // A prefix set in the shell is shared by every test run from it; tests
  // running side by side would meet each other's servers and consoles.
  const std::string prefix = ownIpcPrefix(std::getenv("T4KVR_IPC_PREFIX"));
  setenv("T4KVR_IPC_PREFIX", prefix.c_str(), 1);
}

void setUpProcessEnvironment() {
  useOwnIpcPrefix();
  const std::string& t = tempDir();
  if (!t.empty()) {
    std::string data = t + "/data", config = t + "/config", home = t + "/home";
    mkdir(data.c_str(), 0700);
    mkdir(config.c_str(), 0700);
    mkdir(home.c_str(), 0700);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
  }
}

namespace {

sockaddr_in loopbackSockaddr(const std::string& addr, unsigned short port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  inet_pton(AF_INET, addr.c_str(), &sa.sin_addr);
  return sa;
}

// Takes the lock of 127.0.0.N for this process (kept until it ends: the
// descriptor is never closed). False when another process holds it.
bool reserveLoopback(unsigned n) {
  std::string dir = "/tmp/t4kvr-loopback-" + std::to_string(getuid());
  mkdir(dir.c_str(), 0700);
  std::string path = dir + "/" + std::to_string(n) + ".lock";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return true;  // no lock folder: fall back to the bind probe alone
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  return true;
}

// Binds a socket to addr:port; the descriptor when the port was free, else -1.
int bindProbe(const std::string& addr, unsigned short port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in sa = loopbackSockaddr(addr, port);
  if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

std::string reserveFreeLoopback(unsigned short port, int* boundFd) {
  unsigned start = static_cast<unsigned>(getpid()) % 253u;
  for (unsigned i = 0; i < 253u; ++i) {
    unsigned n = 2 + (start + i) % 253u;
    if (!reserveLoopback(n)) continue;
    std::string addr = "127.0.0." + std::to_string(n);
    int fd = bindProbe(addr, port);
    if (fd < 0) continue;  // someone outside the tests uses it: keep it locked, look further
    if (boundFd != nullptr)
      *boundFd = fd;
    else
      close(fd);
    return addr;
  }
  return "127.0.0.2";
}

}  // namespace

std::string freeLoopbackAddress(unsigned short port) { return reserveFreeLoopback(port, nullptr); }

std::string refusedLoopbackAddress(unsigned short port) {
  int fd = -1;
  std::string addr = reserveFreeLoopback(port, &fd);
  // Bound but not listening: connections get a reset, and the socket stays
  // open until the process ends so no listener can take the port.
  (void)fd;
  return addr;
}

std::vector<std::string> ipcObjects() {
  std::vector<std::string> out;
  const char* prefix = std::getenv("T4KVR_IPC_PREFIX");
  if (prefix == nullptr || *prefix == '\0') return out;
  const std::size_t n = std::strlen(prefix);
  if (DIR* d = opendir("/dev/shm")) {
    while (dirent* e = readdir(d))
      if (std::strncmp(e->d_name, prefix, n) == 0) out.emplace_back(e->d_name);
    closedir(d);
  }
  // Message endpoints "<prefix>tq.<thread id>" in the folder of the message
  // layer; this process's own threads may still have theirs.
  const char* rt = std::getenv("XDG_RUNTIME_DIR");
  const std::string dir = rt != nullptr && *rt == '/' ? std::string(rt) + "/t4kvr"
                                                       : "/tmp/t4kvr-" + std::to_string(geteuid());
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (std::strncmp(e->d_name, prefix, n) != 0 || std::strncmp(e->d_name + n, "tq.", 3) != 0) continue;
      const std::string task = "/proc/self/task/" + std::string(e->d_name + n + 3);
      if (access(task.c_str(), F_OK) == 0) continue;
      out.push_back(dir + "/" + e->d_name);
    }
    closedir(d);
  }
  return out;
}

bool waitNoIpcObjects(int timeoutMs, std::vector<std::string>* left) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    auto objs = ipcObjects();
    if (objs.empty()) return true;
    if (std::chrono::steady_clock::now() >= end) {
      if (left != nullptr) *left = objs;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

int scaledWaitMs(int ms) {
  static const int scale = [] {
    int n = 1;
#if defined(__SANITIZE_ADDRESS__)
    n = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    n = 4;
#endif
#endif
    if (const char* e = std::getenv("T4KVR_TEST_WAIT_SCALE")) {
      const int v = std::atoi(e);
      if (v >= 1 && v <= 100) n = v;
    }
    return n;
  }();
  return ms > 0 && ms < 0x7FFFFFFF / scale ? ms * scale : ms;
}

long loadSlackMs() { return scaledWaitMs(5000); }

}  // namespace t4kvrtest

#include "testenv.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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

void setUpProcessEnvironment() {
  if (std::getenv("T4KVR_IPC_PREFIX") == nullptr) {
    std::string prefix = "t4kt" + std::to_string(getpid()) + "_";
    setenv("T4KVR_IPC_PREFIX", prefix.c_str(), 1);
  }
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

std::string freeLoopbackAddress(unsigned short port) {
  unsigned start = static_cast<unsigned>(getpid()) % 253u;
  for (unsigned i = 0; i < 253u; ++i) {
    unsigned n = 2 + (start + i) % 253u;
    std::string addr = "127.0.0." + std::to_string(n);
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) break;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    inet_pton(AF_INET, addr.c_str(), &sa.sin_addr);
    bool free = bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) == 0;
    close(fd);
    if (free) return addr;
  }
  return "127.0.0.2";
}

}  // namespace t4kvrtest

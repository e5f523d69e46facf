// Thread messages over one datagram socket per thread.
//
// Each thread's endpoint is an AF_UNIX datagram socket bound to the file
// "<IPC prefix>tq.<thread id>" in a folder of the user's own (mode 0700:
// $XDG_RUNTIME_DIR/t4kvr, else /tmp/t4kvr-<uid>), the socket itself 0600, so
// no other user can reach it. On top of that the kernel attaches the sender's
// credentials to every datagram (SO_PASSCRED); a datagram without them, or
// from another user, is dropped. Messages outside the code range a receive
// asks for are kept in a per-thread backlog for later receives. A thread's
// socket file is removed when the thread ends; files left by processes that
// were killed are removed by the next process that opens an endpoint.
#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "apiipcname.h"
#include "apimsgendpoint.h"
#include "apinamedobj.h"
#include "apithread.h"
#include "apitstamp.h"
#include "r7zztiming.h"

namespace {

constexpr std::uint32_t kMagic = 0x4D51345Au;  // "Z4QM"
// A thread that never takes the codes it is sent would grow its backlog
// without end; beyond this many kept messages further ones are dropped.
constexpr std::size_t kBacklogMax = 10000;

struct Wire {
  std::uint32_t uMagic;
  std::uint32_t uCode;
  std::uint32_t uSender;
  std::uint32_t uValue;
};

struct Msg {
  std::uint32_t uCode;
  std::uint32_t uSender;
  std::uint32_t uValue;
};

struct Endpoint {
  int fd = -1;
  std::string path;
  std::deque<Msg> backlog;
  void close() {
    if (fd < 0) return;
    unlink(path.c_str());  // still ours: the thread id is not free before the thread ends
    ::close(fd);
    fd = -1;
    path.clear();
    backlog.clear();
  }
  ~Endpoint() { close(); }
};

thread_local Endpoint t_ep;

// The folder of the endpoints, made on first use; it must be a real folder
// of this user that nobody else can enter. Empty when it is not.
std::string endpointDir() {
  const char* rt = std::getenv("XDG_RUNTIME_DIR");
  std::string dir = rt != nullptr && *rt == '/' ? std::string(rt) + "/t4kvr"
                                                 : "/tmp/t4kvr-" + std::to_string(geteuid());
  static std::mutex lock;
  static std::string& verified = *new std::string();  // outlives threads still posting at exit
  std::lock_guard<std::mutex> guard(lock);
  if (dir == verified) return dir;
  mkdir(dir.c_str(), 0700);
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
      (st.st_mode & 077) != 0)
    return std::string();
  verified = dir;
  return dir;
}

bool allDigits(const char* p) {
  if (*p == '\0') return false;
  for (; *p != '\0'; ++p)
    if (*p < '0' || *p > '9') return false;
  return true;
}

// Removes the socket files of threads that have ended (their processes were
// killed or ended at once), also of those whose process is not reaped yet:
// an ended thread never takes a message again, and its id is not given to a
// new thread before the reap.
void sweepDead(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;
  while (dirent* e = readdir(d)) {
    const char* tq = std::strstr(e->d_name, "tq.");
    if (tq == nullptr || !allDigits(tq + 3)) continue;
    const unsigned long tid = std::strtoul(tq + 3, nullptr, 10);
    if (!apiint::processAlive(static_cast<std::uint32_t>(tid))) unlink((dir + "/" + e->d_name).c_str());
  }
  closedir(d);
}

// The same once per process, when its first endpoint opens.
void sweepStale(const std::string& dir) {
  static std::once_flag once;
  std::call_once(once, [&dir] { sweepDead(dir); });
}

// Address of a thread's endpoint; false when it cannot be formed.
bool endpointAddress(std::uint32_t tid, sockaddr_un* sa, socklen_t* len) {
  std::string dir = endpointDir();
  if (dir.empty()) return false;
  std::string path = dir + "/" + _APIIpcName________Make(("tq." + std::to_string(tid)).c_str());
  std::memset(sa, 0, sizeof(*sa));
  sa->sun_family = AF_UNIX;
  if (path.size() + 1 > sizeof(sa->sun_path)) return false;
  std::memcpy(sa->sun_path, path.c_str(), path.size() + 1);
  *len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  return true;
}

bool inRange(std::uint32_t code, std::uint32_t lo, std::uint32_t hi) {
  if (lo == 0 && hi == 0) return true;
  return code >= lo && code <= hi;
}

// Reads one datagram without waiting. 1: a valid message in *m; 0: nothing
// there; -1: a datagram was read and dropped (bad size, foreign user).
int readOne(int fd, Msg* m) {
  Wire w{};
  iovec iov{&w, sizeof(w)};
  alignas(cmsghdr) char cbuf[CMSG_SPACE(sizeof(ucred))];
  msghdr mh{};
  mh.msg_iov = &iov;
  mh.msg_iovlen = 1;
  mh.msg_control = cbuf;
  mh.msg_controllen = sizeof(cbuf);
  ssize_t n;
  do {
    n = recvmsg(fd, &mh, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return 0;
  bool credOk = false;
  for (cmsghdr* c = CMSG_FIRSTHDR(&mh); c != nullptr; c = CMSG_NXTHDR(&mh, c)) {
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS &&
        c->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
      ucred cr{};
      std::memcpy(&cr, CMSG_DATA(c), sizeof(cr));
      credOk = cr.uid == getuid() || cr.uid == geteuid();
    }
  }
  if (!credOk || n != static_cast<ssize_t>(sizeof(w)) || (mh.msg_flags & MSG_TRUNC) != 0 ||
      w.uMagic != kMagic)
    return -1;
  *m = Msg{w.uCode, w.uSender, w.uValue};
  return 1;
}

void setOutputs(std::uint32_t* s, std::uint32_t* v, std::uint32_t sender, std::uint32_t value) {
  if (s != nullptr) *s = sender;
  if (v != nullptr) *v = value;
}

}  // namespace

namespace apiint {

std::uint32_t currentThreadId() { return static_cast<std::uint32_t>(syscall(SYS_gettid)); }

bool msgEndpointEnsure() {
  if (t_ep.fd >= 0) return true;
  sockaddr_un sa{};
  socklen_t len = 0;
  if (!endpointAddress(currentThreadId(), &sa, &len)) return false;
  sweepStale(endpointDir());
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  int one = 1;
  // The socket file takes the socket's mode: owner only.
  bool ok = setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &one, sizeof(one)) == 0 &&
            fchmod(fd, 0600) == 0;
  if (ok && bind(fd, reinterpret_cast<sockaddr*>(&sa), len) != 0) {
    // A file of this thread id can only be left by a thread that is gone.
    ok = errno == EADDRINUSE && unlink(sa.sun_path) == 0 &&
         bind(fd, reinterpret_cast<sockaddr*>(&sa), len) == 0;
  }
  if (!ok) {
    ::close(fd);
    return false;
  }
  chmod(sa.sun_path, 0600);
  t_ep.fd = fd;
  t_ep.path = sa.sun_path;
  return true;
}

void msgEndpointClose() { t_ep.close(); }

std::string msgEndpointPath(std::uint32_t tid) {
  sockaddr_un sa{};
  socklen_t len = 0;
  return endpointAddress(tid, &sa, &len) ? std::string(sa.sun_path) : std::string();
}

}  // namespace apiint

bool _APIThread__PostMessage(std::uint32_t uThreadId, std::uint32_t uCode, std::uint32_t uValue) {
  sockaddr_un sa{};
  socklen_t len = 0;
  bool ok = false;
  if (uThreadId != 0 && endpointAddress(uThreadId, &sa, &len)) {
    // Sent from the caller's own endpoint when it has one, so that the
    // receiver sees where it came from; any socket will do otherwise.
    int fd = apiint::msgEndpointEnsure() ? t_ep.fd : -1;
    int tmp = -1;
    if (fd < 0) fd = tmp = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
      Wire w{kMagic, uCode, apiint::currentThreadId(), uValue};
      ssize_t n;
      do {
        n = sendto(fd, &w, sizeof(w), MSG_DONTWAIT | MSG_NOSIGNAL,
                   reinterpret_cast<sockaddr*>(&sa), len);
      } while (n < 0 && errno == EINTR);
      ok = n == static_cast<ssize_t>(sizeof(w));
    }
    if (tmp >= 0) ::close(tmp);
  }
  if (!ok) _APIThread_Thread_Sleep(R7ZZ_TIM_POST_FAIL_SLEEP_MS);
  return ok;
}

std::uint32_t _APIThreadReceivMessage(std::uint32_t uCodeLow, std::uint32_t uCodeHigh,
                                      std::uint32_t* puSenderId, std::uint32_t* puValue,
                                      std::uint32_t uWantedSender, std::uint32_t uTimeOut_ms) {
  setOutputs(puSenderId, puValue, 0, 0);
  if (!apiint::msgEndpointEnsure()) return 0;
  const std::uint32_t start = _APITStamp_TimeTr_msGet();

  // Messages kept from earlier receives come first, in their order.
  for (auto it = t_ep.backlog.begin(); it != t_ep.backlog.end();) {
    if (!inRange(it->uCode, uCodeLow, uCodeHigh)) {
      ++it;
      continue;
    }
    Msg m = *it;
    it = t_ep.backlog.erase(it);
    if (uWantedSender != 0 && m.uSender != uWantedSender) continue;  // dispatched
    setOutputs(puSenderId, puValue, m.uSender, m.uValue);
    return m.uCode;
  }

  for (;;) {
    Msg m{};
    int r;
    while ((r = readOne(t_ep.fd, &m)) != 0) {
      if (r < 0) continue;
      if (!inRange(m.uCode, uCodeLow, uCodeHigh)) {
        if (t_ep.backlog.size() < kBacklogMax) t_ep.backlog.push_back(m);
        continue;
      }
      if (uWantedSender != 0 && m.uSender != uWantedSender) continue;  // dispatched
      setOutputs(puSenderId, puValue, m.uSender, m.uValue);
      return m.uCode;
    }
    int waitMs = -1;
    if (uTimeOut_ms != 0) {
      std::uint32_t el = _APITStamp_TimeEl_msGet(start);
      if (el > uTimeOut_ms) return 0;
      std::uint32_t left = uTimeOut_ms - el + 1;
      waitMs = static_cast<int>(left < R7ZZ_TIM_MSG_POLL_STEP_MS ? left : R7ZZ_TIM_MSG_POLL_STEP_MS);
    }
    pollfd pfd{t_ep.fd, POLLIN, 0};
    int pr = poll(&pfd, 1, waitMs);
    if (pr < 0 && errno != EINTR) return 0;
    if (pr > 0 && (pfd.revents & (POLLERR | POLLNVAL)) != 0) return 0;
  }
}

void _APIThreadMsgQueueDelete() {}

void _APIThread_____MsgSweep(bool bProcessEnds) {
  const std::string dir = endpointDir();
  if (dir.empty()) return;
  if (bProcessEnds) {
    if (DIR* d = opendir("/proc/self/task")) {
      while (dirent* e = readdir(d)) {
        if (!allDigits(e->d_name)) continue;
        const std::string path = apiint::msgEndpointPath(static_cast<std::uint32_t>(std::strtoul(e->d_name, nullptr, 10)));
        if (!path.empty()) unlink(path.c_str());
      }
      closedir(d);
    }
  }
  sweepDead(dir);
}

// Thread messages over one datagram socket per thread.
//
// Each thread's endpoint is an AF_UNIX datagram socket bound in the abstract
// namespace to "<IPC prefix>t4kvr.tq.<thread id>". The kernel attaches the
// sender's credentials to every datagram (SO_PASSCRED); a datagram without
// them, or from another user, is dropped, because abstract sockets carry no
// permissions of their own. Messages outside the code range a receive asks
// for are kept in a per-thread backlog for later receives.
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <deque>
#include <string>

#include "apiipcname.h"
#include "apimsgendpoint.h"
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
  std::deque<Msg> backlog;
  ~Endpoint() {
    if (fd >= 0) ::close(fd);
  }
};

thread_local Endpoint t_ep;

// Abstract address of a thread's endpoint; false when the name is too long.
bool endpointAddress(std::uint32_t tid, sockaddr_un* sa, socklen_t* len) {
  std::string name = _APIIpcName________Make(("t4kvr.tq." + std::to_string(tid)).c_str());
  std::memset(sa, 0, sizeof(*sa));
  sa->sun_family = AF_UNIX;
  if (name.size() + 1 > sizeof(sa->sun_path)) return false;
  std::memcpy(sa->sun_path + 1, name.data(), name.size());  // sun_path[0] = 0: abstract
  *len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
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
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  int one = 1;
  sockaddr_un sa{};
  socklen_t len = 0;
  if (setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &one, sizeof(one)) != 0 ||
      !endpointAddress(currentThreadId(), &sa, &len) ||
      bind(fd, reinterpret_cast<sockaddr*>(&sa), len) != 0) {
    ::close(fd);
    return false;
  }
  t_ep.fd = fd;
  return true;
}

void msgEndpointClose() {
  if (t_ep.fd >= 0) ::close(t_ep.fd);
  t_ep.fd = -1;
  t_ep.backlog.clear();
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

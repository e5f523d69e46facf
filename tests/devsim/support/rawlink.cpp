/*
 * Opens a descriptor on a TCP connection or a pty, makes it non-blocking, and writes and reads
 * bytes against deadlines. Each wait sits in poll for only the milliseconds left, so a signal or
 * an early wake just goes round the loop again.
 */
#include "rawlink.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "devsimframe.h"

namespace devsimtest {

namespace {
using Clock = std::chrono::steady_clock;
// Clamps a passed deadline to 0, because poll with a negative time-out would wait with no limit.
int msLeft(Clock::time_point deadline) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return ms < 0 ? 0 : static_cast<int>(ms);
}
}  // namespace

std::unique_ptr<RawLink> RawLink::tcp(const std::string& addr, uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  inet_pton(AF_INET, addr.c_str(), &sa.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0) {
    ::close(fd);
    return nullptr;
  }
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  // Non-blocking is set only after connect, so the connect itself still blocks until it succeeds
  // or fails.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  return std::unique_ptr<RawLink>(new RawLink(fd));
}

std::unique_ptr<RawLink> RawLink::pty(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  termios t{};
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  // cfmakeraw turns parity off, so PARENB is set again here, with PARODD cleared to make it even
  // parity; CLOCAL ignores the modem lines.
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARODD | CSTOPB | CRTSCTS);
  t.c_cflag |= CS8 | PARENB | CLOCAL | CREAD;
  cfsetispeed(&t, B115200);
  cfsetospeed(&t, B115200);
  tcsetattr(fd, TCSANOW, &t);
  return std::unique_ptr<RawLink>(new RawLink(fd));
}

RawLink::~RawLink() { close(); }

void RawLink::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool RawLink::send(const void* data, std::size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  std::size_t done = 0;
  auto deadline = Clock::now() + std::chrono::seconds(2);
  while (done < n) {
    ssize_t w = ::send(fd_, p + done, n - done, MSG_NOSIGNAL);
    // A pty descriptor is not a socket, so send fails with ENOTSOCK and the same bytes go through
    // write instead.
    if (w < 0 && errno == ENOTSOCK) w = ::write(fd_, p + done, n - done);
    if (w > 0) {
      done += static_cast<std::size_t>(w);
      continue;
    }
    if (w < 0 && (errno == EAGAIN || errno == EINTR) && msLeft(deadline) > 0) {
      pollfd pf{fd_, POLLOUT, 0};
      ::poll(&pf, 1, msLeft(deadline));
      continue;
    }
    return false;
  }
  return true;
}

bool RawLink::sendRequest(uint16_t head, uint32_t cmd, uint32_t value) {
  uint8_t req[devsim::kRequestSize];
  devsim::encodeRequest(head, cmd, value, req);
  return send(req, sizeof(req));
}

// Stops early on end of input or on a read error other than EAGAIN or EINTR; with timeoutMs 0 it
// takes only the bytes already buffered.
std::size_t RawLink::read(uint8_t* buf, std::size_t n, int timeoutMs) {
  std::size_t got = 0;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (got < n) {
    ssize_t r = ::read(fd_, buf + got, n - got);
    if (r > 0) {
      got += static_cast<std::size_t>(r);
      continue;
    }
    if (r == 0) break;
    if (errno == EINTR) continue;
    if (errno != EAGAIN) break;
    int left = msLeft(deadline);
    if (left <= 0) break;
    pollfd pf{fd_, POLLIN, 0};
    ::poll(&pf, 1, left);
  }
  return got;
}

std::vector<uint8_t> RawLink::read(std::size_t n, int timeoutMs) {
  std::vector<uint8_t> v(n);
  v.resize(read(v.data(), n, timeoutMs));
  return v;
}

// Throws away any data that arrives while waiting; only a zero read or a hard error counts as the
// end, and a quiet link gives false at the deadline.
bool RawLink::waitEnd(int timeoutMs, int* error) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    uint8_t buf[256];
    ssize_t r = ::read(fd_, buf, sizeof(buf));
    if (r == 0) {
      if (error != nullptr) *error = 0;
      return true;
    }
    if (r < 0 && errno != EAGAIN && errno != EINTR) {
      if (error != nullptr) *error = errno;
      return true;
    }
    int left = msLeft(deadline);
    if (left <= 0) return false;
    pollfd pf{fd_, POLLIN, 0};
    ::poll(&pf, 1, left);
  }
}

}  // namespace devsimtest

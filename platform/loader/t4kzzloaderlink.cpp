/*
 * Wraps one non-blocking descriptor, either a raw serial line or a TCP socket, and imposes every
 * time limit with poll. openTcp stores the address and port so that reconnect can dial them again
 * after the device restarts. send writes the whole block before its deadline. receive waits only
 * for the first data and then drains whatever is ready. close and the destructor release the
 * descriptor and mark the link as not open.
 */
#include "t4kzzloaderlink.h"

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
#include <cstdlib>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

// Clamped to 0, because a negative poll timeout would wait without limit.
int msLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(left);
}

// Any other index, 8 included, gives 115200.
speed_t speedOf(int baudIndex) {
  switch (baudIndex) {
    case 9: return B230400;
    case 10: return B460800;
    case 11: return B921600;
    default: return B115200;
  }
}

}  // namespace

R7zzLoaderLink::~R7zzLoaderLink() { close(); }

// A non-empty T4KVR_COMn wins; otherwise comIdx 3 gives /dev/ttyS2.
std::string R7zzLoaderLink::serialPath(std::uint32_t comIdx) {
  const std::string var = "T4KVR_COM" + std::to_string(comIdx);
  const char* p = std::getenv(var.c_str());
  if (p != nullptr && *p != '\0') return p;
  return "/dev/ttyS" + std::to_string(comIdx == 0 ? 0u : comIdx - 1u);
}

bool R7zzLoaderLink::openSerial(std::uint32_t comIdx) {
  close();
  // Port numbers count from 1; 0 and anything above 256 are refused before any path is built.
  if (comIdx < 1 || comIdx > 256) return false;
  const std::string path = serialPath(comIdx);
  // O_NONBLOCK keeps open and I/O from blocking so that poll governs every wait; O_NOCTTY keeps
  // the port from becoming the process's controlling terminal.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  termios t{};
  if (::tcgetattr(fd, &t) != 0) {
    ::close(fd);
    return false;
  }
  ::cfmakeraw(&t);
  // 8 data bits, no parity, 1 stop bit, no hardware flow control; CLOCAL ignores the modem control
  // lines.
  t.c_cflag &= ~static_cast<tcflag_t>(PARENB | CSTOPB | CSIZE | CRTSCTS);
  t.c_cflag |= CS8 | CLOCAL | CREAD;
  // With software flow control off, XON and XOFF bytes in a frame pass through as data.
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  // read returns at once with whatever is buffered, even nothing.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  ::cfsetispeed(&t, B115200);
  ::cfsetospeed(&t, B115200);
  if (::tcsetattr(fd, TCSANOW, &t) != 0) {
    ::close(fd);
    return false;
  }
  ::tcflush(fd, TCIOFLUSH);
  // fd_ is set only once every setting succeeded, so a failure leaves the link closed.
  fd_ = fd;
  tcp_ = false;
  return true;
}

bool R7zzLoaderLink::openTcp(const std::uint8_t addr[4], std::uint16_t port, int timeoutMs) {
  close();
  std::memcpy(addr_, addr, 4);
  port_ = port;
  // tcp_ stays set even when this connect fails, so a later reconnect can retry the same address.
  tcp_ = true;
  return reconnect(timeoutMs);
}

bool R7zzLoaderLink::reconnect(int timeoutMs) {
  if (!tcp_) return false;
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port_);
  std::memcpy(&sa.sin_addr.s_addr, addr_, 4);
  // A non-blocking connect normally returns EINPROGRESS; the socket becomes writable once the
  // attempt ends.
  int r = ::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa));
  if (r != 0 && errno != EINPROGRESS) {
    ::close(fd);
    return false;
  }
  if (r != 0) {
    pollfd p{fd, POLLOUT, 0};
    do {
      // After an interrupted poll the full timeoutMs starts again.
      r = ::poll(&p, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    int err = 0;
    socklen_t len = sizeof(err);
    // A refused connection is writable too: only SO_ERROR tells.
    if (r <= 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
      ::close(fd);
      return false;
    }
  }
  // TCP_NODELAY sends small frames at once instead of holding them back to coalesce them.
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  fd_ = fd;
  return true;
}

void R7zzLoaderLink::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool R7zzLoaderLink::send(const std::uint8_t* data, std::size_t n, int timeoutMs) {
  if (fd_ < 0) return false;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::size_t done = 0;
  while (done < n) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE.
    const ssize_t w = tcp_ ? ::send(fd_, data + done, n - done, MSG_NOSIGNAL) : ::write(fd_, data + done, n - done);
    if (w > 0) {
      done += static_cast<std::size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    // Output buffer full: poll waits for room within the time left, and the loop then tries the
    // write again whatever poll returned.
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const int left = msLeft(deadline);
      if (left == 0) return false;
      pollfd p{fd_, POLLOUT, 0};
      ::poll(&p, 1, left);
      continue;
    }
    // A zero write or any other error ends the send.
    return false;
  }
  return true;
}

int R7zzLoaderLink::receive(std::vector<std::uint8_t>& into, int waitMs) {
  if (fd_ < 0) return -1;
  // Only this first wait uses waitMs; the reads below never block because the descriptor is
  // non-blocking.
  pollfd p{fd_, POLLIN, 0};
  int r;
  do {
    r = ::poll(&p, 1, waitMs);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return -1;
  if (r == 0) return 0;
  // Reads 2048 bytes at a time until the descriptor reports nothing more ready.
  std::uint8_t buf[2048];
  int total = 0;
  for (;;) {
    const ssize_t n = ::read(fd_, buf, sizeof(buf));
    if (n > 0) {
      into.insert(into.end(), buf, buf + n);
      total += static_cast<int>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return total;
    // End of input: the TCP peer closed, or the serial line hung up.
    if (total > 0) return total;
    // On serial a zero read reports 0, nothing received, so only the TCP link reports its end as
    // -1.
    if (!tcp_ && n == 0) return 0;
    return -1;
  }
}

void R7zzLoaderLink::flushInput() {
  if (fd_ < 0) return;
  if (!tcp_) {
    ::tcflush(fd_, TCIFLUSH);
    return;
  }
  std::uint8_t buf[2048];
  // Drains with MSG_DONTWAIT until nothing is ready, the peer has closed, or an error occurs.
  while (::recv(fd_, buf, sizeof(buf), MSG_DONTWAIT) > 0) {
  }
}

bool R7zzLoaderLink::setSpeed(int baudIndex) {
  if (fd_ < 0) return false;
  if (tcp_) return true;
  termios t{};
  if (::tcgetattr(fd_, &t) != 0) return false;
  ::cfsetispeed(&t, speedOf(baudIndex));
  ::cfsetospeed(&t, speedOf(baudIndex));
  // TCSADRAIN lets output already written go out at the old speed before the switch.
  return ::tcsetattr(fd_, TCSADRAIN, &t) == 0;
}

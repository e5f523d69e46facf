#include "devsimtcp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace devsim {

bool isLoopbackAddress(const std::string& address) {
  in_addr a{};
  if (inet_pton(AF_INET, address.c_str(), &a) != 1) return false;
  return (ntohl(a.s_addr) >> 24) == 127;
}

TcpListener::~TcpListener() { close(); }

bool TcpListener::listen(const std::string& address, uint16_t port, std::string* error) {
  close();
  auto fail = [&](const std::string& what) {
    if (error != nullptr) *error = what;
    close();
    return false;
  };
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  if (inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) return fail("not an IPv4 address: " + address);
  // The simulated device serves the local machine only.
  if (!isLoopbackAddress(address)) return fail("not a loopback address (127.0.0.0/8): " + address);
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return fail(std::string("socket: ") + std::strerror(errno));
  int one = 1;
  // SO_REUSEADDR lets a restarted device bind a port that still has connections in TIME_WAIT; its
  // result is not checked.
  setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0)
    return fail("cannot bind " + address + ":" + std::to_string(port) + ": " + std::strerror(errno));
  if (::listen(fd_, 4) != 0) return fail(std::string("listen: ") + std::strerror(errno));
  sockaddr_in bound{};
  socklen_t len = sizeof(bound);
  // When port 0 was asked for, getsockname reveals the port the kernel chose, and port() reports
  // it.
  getsockname(fd_, reinterpret_cast<sockaddr*>(&bound), &len);
  address_ = address;
  port_ = ntohs(bound.sin_port);
  return true;
}

void TcpListener::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  port_ = 0;
}

int TcpListener::accept(std::string* peer) {
  if (fd_ < 0) return -1;
  sockaddr_in sa{};
  socklen_t len = sizeof(sa);
  int c = ::accept4(fd_, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
  // The listener is non-blocking, so -1 covers both "no connection waiting" and a failed accept.
  if (c < 0) return -1;
  int one = 1;
  // TCP_NODELAY sends each short answer at once instead of holding it for more data.
  setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  if (peer != nullptr) {
    char buf[INET_ADDRSTRLEN] = {0};
    inet_ntop(AF_INET, &sa.sin_addr, buf, sizeof(buf));
    *peer = std::string(buf) + ":" + std::to_string(ntohs(sa.sin_port));
  }
  return c;
}

}  // namespace devsim

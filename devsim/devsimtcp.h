#pragma once
// The device's TCP listener on a loopback address.
#include <cstdint>
#include <string>

namespace devsim {

// True for a dotted IPv4 address in 127.0.0.0/8.
bool isLoopbackAddress(const std::string& address);

class TcpListener {
 public:
  TcpListener() = default;
  ~TcpListener();
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  // Listens on address:port (port 0: a free port). Only loopback addresses.
  bool listen(const std::string& address, uint16_t port, std::string* error = nullptr);
  void close();
  int fd() const { return fd_; }
  const std::string& address() const { return address_; }
  uint16_t port() const { return port_; }
  // Accepts one waiting connection: non-blocking, close-on-exec, no delay.
  // Returns -1 when none waits; `peer` gets "a.b.c.d:port".
  int accept(std::string* peer = nullptr);

 private:
  int fd_ = -1;
  std::string address_;
  uint16_t port_ = 0;
};

}  // namespace devsim

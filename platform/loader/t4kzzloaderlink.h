#pragma once
// The boot-loader library's own link to the device: a serial port (raw,
// 8 data bits, no parity, 1 stop bit) or a TCP connection to the device's
// port 53249.
//
// Serial port n (counted from 1) is the path in the environment variable
// T4KVR_COMn, else /dev/ttyS(n-1).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::uint16_t T4KZZ_DEVICE_TCP_PORT = 53249;

class R7zzLoaderLink {
 public:
  R7zzLoaderLink() = default;
  ~R7zzLoaderLink();
  R7zzLoaderLink(const R7zzLoaderLink&) = delete;
  R7zzLoaderLink& operator=(const R7zzLoaderLink&) = delete;

  static std::string serialPath(std::uint32_t comIdx);

  bool openSerial(std::uint32_t comIdx);
  bool openTcp(const std::uint8_t addr[4], std::uint16_t port, int timeoutMs);
  // TCP: a new connection to the same address (the device restarted).
  bool reconnect(int timeoutMs);
  void close();
  bool isOpen() const { return fd_ >= 0; }
  bool isTcp() const { return tcp_; }

  // The whole block within timeoutMs; false otherwise.
  bool send(const std::uint8_t* data, std::size_t n, int timeoutMs);
  // Appends what arrives within waitMs (returns as soon as something came).
  // The count, or -1 when the link ended or failed.
  int receive(std::vector<std::uint8_t>& into, int waitMs);
  // Drops input still waiting.
  void flushInput();
  // Serial: the local line speed for the baud index (8 115200, 9 230400,
  // 10 460800, 11 921600). TCP: nothing to do.
  bool setSpeed(int baudIndex);

 private:
  int fd_ = -1;
  bool tcp_ = false;
  std::uint8_t addr_[4] = {0, 0, 0, 0};
  std::uint16_t port_ = 0;
};

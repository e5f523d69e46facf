#pragma once
// A bare client of the simulated device for tests: writes request bytes and
// reads answer bytes over TCP or a pty slave, with time-outs, and nothing
// else, so that what the device sends is seen as it is.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace devsimtest {

class RawLink {
 public:
  // Connects to addr:port; null on failure.
  static std::unique_ptr<RawLink> tcp(const std::string& addr, uint16_t port);
  // Opens a pty slave raw at 115200 baud, 8 data bits, even parity, 1 stop bit.
  static std::unique_ptr<RawLink> pty(const std::string& path);
  ~RawLink();

  int fd() const { return fd_; }
  bool send(const void* data, std::size_t n);
  bool sendRequest(uint16_t head, uint32_t cmd, uint32_t value);
  // Reads up to n bytes, waiting at most timeoutMs in all; returns the count
  // (short on time-out or end of input).
  std::size_t read(uint8_t* buf, std::size_t n, int timeoutMs);
  std::vector<uint8_t> read(std::size_t n, int timeoutMs);
  // True when the other side ends the link within timeoutMs (end of input,
  // reset or hang-up); `error` gets errno of the failing read (0 at EOF).
  bool waitEnd(int timeoutMs, int* error = nullptr);
  void close();

 private:
  explicit RawLink(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace devsimtest

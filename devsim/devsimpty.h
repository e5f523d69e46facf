#pragma once
// The device's end of a pseudo-terminal: the master side, set raw at
// 115200 baud, 8 data bits, even parity, 1 stop bit. The slave is left to the
// program that plays the serial port's user.
#include <string>

namespace devsim {

// Line settings found on the pseudo-terminal (what the slave's user set).
// A pseudo-terminal always runs 8 data bits without parity: the kernel
// clears a parity setting, so `parity` reads 'N' whatever was asked.
struct LineSettings {
  unsigned baud = 0;      // 0 when the speed is not one of the usual rates
  unsigned dataBits = 0;  // 5..8
  char parity = 'N';      // 'N', 'E' or 'O'
  unsigned stopBits = 1;
  bool raw = false;       // no echo, no canonical input, no output processing
};

class PtyPort {
 public:
  PtyPort() = default;
  ~PtyPort();
  PtyPort(const PtyPort&) = delete;
  PtyPort& operator=(const PtyPort&) = delete;

  // Opens a new master (non-blocking, close-on-exec) and unlocks its slave.
  bool open(std::string* error = nullptr);
  void close();
  int fd() const { return fd_; }
  const std::string& slavePath() const { return slave_; }
  bool lineSettings(LineSettings& out) const;

 private:
  int fd_ = -1;
  std::string slave_;
};

}  // namespace devsim

/*
 * Creates the master side of a new pseudo-terminal for the simulated device and reads back the
 * line settings that the program on the slave side chose. open goes through /dev/ptmx, grantpt,
 * unlockpt and ptsname_r, then sets the line raw. Any failed step reports the step and the errno
 * text and closes again. close resets the descriptor and the slave path so that open can run
 * again, and the destructor calls it.
 */
#include "devsimpty.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace devsim {

namespace {

// Maps the termios speed constants to baud numbers; any other speed gives 0, as LineSettings
// expects.
unsigned baudOf(speed_t s) {
  switch (s) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
    case B460800: return 460800;
    case B921600: return 921600;
    default: return 0;
  }
}

}  // namespace

PtyPort::~PtyPort() { close(); }

bool PtyPort::open(std::string* error) {
  close();
  // The errno text is read before close(), since ::close may change errno.
  auto fail = [&](const char* what) {
    if (error != nullptr) *error = std::string(what) + ": " + std::strerror(errno);
    close();
    return false;
  };
  fd_ = ::open("/dev/ptmx", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) return fail("cannot open /dev/ptmx");
  if (grantpt(fd_) != 0) return fail("grantpt");
  if (unlockpt(fd_) != 0) return fail("unlockpt");
  char name[256];
  // ptsname_r writes the slave path into the caller's buffer; it is kept for slavePath().
  if (ptsname_r(fd_, name, sizeof(name)) != 0) return fail("ptsname");
  slave_ = name;
  // Raw line at the device's settings, so that nothing is echoed or
  // translated before the serial side sets its own.
  termios t{};
  if (tcgetattr(fd_, &t) != 0) return fail("tcgetattr");
  cfmakeraw(&t);
  // Clears and then sets the character size, parity and stop bit flags: 8 data bits, even parity
  // (PARENB without PARODD), one stop bit, no hardware flow control, modem lines ignored, receiver
  // on.
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARODD | CSTOPB | CRTSCTS);
  t.c_cflag |= CS8 | PARENB | CLOCAL | CREAD;
  cfsetispeed(&t, B115200);
  cfsetospeed(&t, B115200);
  if (tcsetattr(fd_, TCSANOW, &t) != 0) return fail("tcsetattr");
  return true;
}

void PtyPort::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  slave_.clear();
}

bool PtyPort::lineSettings(LineSettings& out) const {
  if (fd_ < 0) return false;
  termios t{};
  // On the master, the terminal calls read the slave's settings.
  if (tcgetattr(fd_, &t) != 0) return false;
  // Only the output speed is read; the input speed is not looked at.
  out.baud = baudOf(cfgetospeed(&t));
  switch (t.c_cflag & CSIZE) {
    case CS5: out.dataBits = 5; break;
    case CS6: out.dataBits = 6; break;
    case CS7: out.dataBits = 7; break;
    default: out.dataBits = 8; break;
  }
  out.parity = (t.c_cflag & PARENB) == 0 ? 'N' : ((t.c_cflag & PARODD) != 0 ? 'O' : 'E');
  out.stopBits = (t.c_cflag & CSTOPB) != 0 ? 2 : 1;
  // Counts as raw only when echo, canonical input, signal characters and output processing are all
  // off.
  out.raw = (t.c_lflag & (ECHO | ICANON | ISIG)) == 0 && (t.c_oflag & OPOST) == 0;
  return true;
}

}  // namespace devsim

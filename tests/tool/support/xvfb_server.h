#pragma once
// An X server of the test's own (Xvfb, one 1280x1024 screen of 24 bits),
// on a display number that the server picks free itself (-displayfd), for
// the tests that look at what the tool shows on a real X display (Qt's xcb
// platform). Stopped, by its process id, when the object goes.
//
//   XvfbServer x;
//   std::string error;
//   ASSERT_TRUE(x.start(&error)) << error;
//   env.insert("DISPLAY", QString::fromStdString(x.display()));
#include <string>
#include <sys/types.h>

class XvfbServer {
 public:
  XvfbServer() = default;
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // Whether the Xvfb program can be found on the PATH.
  static bool installed();
  // Starts the server; true once it takes connections (it has told its
  // display number), false with the reason otherwise.
  bool start(std::string* error);
  // ":N" once started.
  const std::string& display() const { return display_; }
  void stop();

 private:
  pid_t pid_ = -1;
  std::string display_;
};

#include "secretinput.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>

namespace {

bool readLine(std::string* out) {
  out->clear();
  int c;
  while ((c = std::fgetc(stdin)) != EOF && c != '\n') out->push_back(static_cast<char>(c));
  if (!out->empty() && out->back() == '\r') out->pop_back();
  return c != EOF || !out->empty();
}

}  // namespace

bool secretInputIsTerminal() { return isatty(STDIN_FILENO) != 0; }

bool readSecretLine(const char* prompt, std::string* out) {
  const bool tty = secretInputIsTerminal();
  termios saved{};
  if (tty) {
    // Quiet before the prompt: what is typed once the prompt shows is
    // neither echoed nor discarded by the switch.
    tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    std::fprintf(stderr, "%s", prompt);
  }
  const bool got = readLine(out);
  if (tty) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fprintf(stderr, "\n");
  }
  return got;
}

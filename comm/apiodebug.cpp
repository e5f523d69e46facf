/*
 * Writes debug lines to the sink that T4KVR_DEBUG names, and message-box lines to the standard
 * error. Each output call goes through emit, which asks sinkFd for the descriptor, formats the
 * caller's text into a body, wraps it with _APIODebug_LineFormat__ and hands the line to writeAll.
 * sinkFd reads the variable on every call, so output can be switched on, off or redirected while
 * the program runs; g_sinkLock guards the cached path and descriptor.
 */
#include "apiodebug.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "apitstamp.h"

namespace {

// The sink follows T4KVR_DEBUG: the file is opened on first use and opened
// again when the variable names another one. The path is never destroyed:
// threads may still write while the program's static objects go away.
std::mutex g_sinkLock;
std::string& g_sinkPath = *new std::string();
int g_sinkFd = -1;

// The descriptor to write to, -1 when output is off.
int sinkFd() {
  const char* v = std::getenv("T4KVR_DEBUG");
  if (v == nullptr || *v == '\0') return -1;
  if (std::strcmp(v, "stderr") == 0) return STDERR_FILENO;
  std::lock_guard<std::mutex> lock(g_sinkLock);
  // A failed open leaves g_sinkFd at -1, so the next call with the same path tries to open it
  // again rather than staying off.
  if (g_sinkFd >= 0 && g_sinkPath == v) return g_sinkFd;
  if (g_sinkFd >= 0) close(g_sinkFd);
  g_sinkPath = v;
  g_sinkFd = open(v, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  return g_sinkFd;
}

// Loops until every byte is out, because write may take only part of the buffer; EINTR retries,
// and any other error drops the rest of the line silently.
void writeAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

std::uint32_t threadId() { return static_cast<std::uint32_t>(syscall(SYS_gettid)); }

// Formats the text after the "." and writes the whole line.
void emit(const char* pszPrefix, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void emit(const char* pszPrefix, const char* fmt, ...) {
  int fd = sinkFd();
  if (fd < 0) return;
  // The body is cut first at 259 characters; the prefix and header added next can cut the line
  // again in _APIODebug_LineFormat__.
  char body[API_ODEBUG_LINE_MAX];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(body, sizeof(body), fmt, ap);
  va_end(ap);
  char line[API_ODEBUG_LINE_MAX];
  std::size_t n = _APIODebug_LineFormat__(line, sizeof(line), pszPrefix,
                                          static_cast<std::uint32_t>(getpid()), threadId(),
                                          _APITStamp_TimeTr_msGet(), body);
  writeAll(fd, line, n);
}

const char* txt(const char* s) { return s != nullptr ? s : ""; }

}  // namespace

std::size_t _APIODebug_LineFormat__(char* pszOut, std::size_t uSize, const char* pszPrefix,
                                    std::uint32_t uProcessId, std::uint32_t uThreadId,
                                    std::uint32_t uTick, const char* pszBody) {
  if (pszOut == nullptr || uSize == 0) return 0;
  // A one-byte buffer only has room for the terminator; without this guard the cut below would
  // write to pszOut[-1].
  if (uSize < 2) {
    pszOut[0] = '\0';
    return 0;
  }
  // The widths are minimums: an id above 0xffff simply prints with more digits.
  int n = std::snprintf(pszOut, uSize, "%s[%04x:%04x %08lu/-----ms].%s\n", txt(pszPrefix),
                        uProcessId, uThreadId, static_cast<unsigned long>(uTick), txt(pszBody));
  if (n < 0) {
    pszOut[0] = '\0';
    return 0;
  }
  std::size_t len = static_cast<std::size_t>(n);
  // With uSize 260 and a 300-character result, len becomes 259, pszOut[258] becomes '\n' and
  // pszOut[259] '\0', so 259 is returned.
  if (len >= uSize) {
    // Cut: keep the line a line, ending with its line feed.
    len = uSize - 1;
    pszOut[len - 1] = '\n';
    pszOut[len] = '\0';
  }
  return len;
}

void _APIODebug_OutputString(const char* pszPrefix, const char* pszText) {
  emit(pszPrefix, "%s", txt(pszText));
}

void _APIODebug_OutputString(const char* pszPrefix, const char* pszText, unsigned int uValue) {
  emit(pszPrefix, "%s[%u]", txt(pszText), uValue);
}

void _APIODebug_OutputString(const char* pszPrefix, const char* pszText, unsigned int uValue1,
                             unsigned int uValue2) {
  emit(pszPrefix, "%s[%u][%u]", txt(pszText), uValue1, uValue2);
}

void _APIODebug_OutputString(const char* pszPrefix, const char* pszText, int iValue1,
                             unsigned int uValue2) {
  // The int is reinterpreted, so -1 prints as 4294967295.
  _APIODebug_OutputString(pszPrefix, pszText, static_cast<unsigned int>(iValue1), uValue2);
}

void _APIODebug_OutputString(const char* pszPrefix, const char* pszText, unsigned int uValue1,
                             unsigned int uValue2, unsigned int uValue3) {
  emit(pszPrefix, "%s[%u][%u][%u]", txt(pszText), uValue1, uValue2, uValue3);
}

void _APIODebug_OutputString(const char* pszPrefix, const char* pszText, const char* pszText2,
                             unsigned int uValue) {
  emit(pszPrefix, "%s %s[%u]", txt(pszText), txt(pszText2), uValue);
}

void _APIODebug_OutputString(const char* pszPrefix, const char* pszText, const char* pszText2,
                             unsigned int uValue2, const char* pszText3, unsigned int uValue3) {
  emit(pszPrefix, "%s %s[%u] %s[%u]", txt(pszText), txt(pszText2), uValue2, txt(pszText3), uValue3);
}

namespace {
int message(const char* line) {
  std::size_t n = std::strlen(line);
  writeAll(STDERR_FILENO, line, n);
  int fd = sinkFd();
  // n - 1 drops the caller's line feed because emit adds its own; the echo is skipped when the
  // sink is already the standard error, which has just received the line.
  if (fd >= 0 && fd != STDERR_FILENO) emit("MessageBox", "%.*s", static_cast<int>(n - 1), line);
  return 1;
}
}  // namespace

int _APIODebug_OutputMessag(const char* pszText, int iValue) {
  char line[API_ODEBUG_LINE_MAX];
  // Formatting into one byte less keeps room for the appended line feed, so the line plus '\n' and
  // terminator fits in API_ODEBUG_LINE_MAX.
  std::snprintf(line, sizeof(line) - 1, "%s : %d !", txt(pszText), iValue);
  std::strcat(line, "\n");
  return message(line);
}

int _APIODebug_OutputMessag(const char* pszText, unsigned int uValue) {
  char line[API_ODEBUG_LINE_MAX];
  std::snprintf(line, sizeof(line) - 1, "%s : %u !", txt(pszText), uValue);
  std::strcat(line, "\n");
  return message(line);
}

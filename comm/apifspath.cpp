/*
 * Implements the header's path functions: splitting a path into drive, directory, name and
 * extension by Windows rules, joining parts back, and finding the running executable's folder.
 * Splitting writes through put and joining through append; both cut text to the buffer size and
 * terminate it. The executable's folder comes from the /proc/self/exe link.
 */
#include "apifspath.h"

#include <unistd.h>

#include <cstring>

namespace {

// Writes [p, p + n) cut to the output's size, always terminated.
void put(char* out, std::size_t size, const char* p, std::size_t n) {
  if (out == nullptr || size == 0) return;
  // Keeps one byte for the terminator; size is above 0 here, so size - 1 cannot wrap.
  if (n > size - 1) n = size - 1;
  if (n > 0) std::memcpy(out, p, n);
  out[n] = '\0';
}

// Appends s at *len, cut to the size.
void append(char* out, std::size_t size, std::size_t* len, const char* s) {
  if (s == nullptr) return;
  std::size_t n = std::strlen(s);
  // Relies on *len staying below size, which every append keeps. Example: size 8 and len 5 leave
  // room for 2 characters.
  std::size_t room = size - 1 - *len;
  if (n > room) n = room;
  std::memcpy(out + *len, s, n);
  *len += n;
  out[*len] = '\0';
}

bool isSep(char c) { return c == '/' || c == '\\'; }

}  // namespace

bool _APIFSPath__SplitPath_s(const char* pszPath, char* pszDrive, std::size_t uDriveSize,
                             char* pszDir, std::size_t uDirSize, char* pszName,
                             std::size_t uNameSize, char* pszExt, std::size_t uExtSize) {
  const char* p = pszPath != nullptr ? pszPath : "";
  const char* rest = p;
  std::size_t driveLen = 0;
  // Any first character followed by ':' is a drive, so "C:\\a\\b.txt" gives drive "C:" and rest
  // "\\a\\b.txt".
  if (p[0] != '\0' && p[1] == ':') {
    driveLen = 2;
    rest = p + 2;
  }
  const char* end = rest;
  while (*end != '\0' && *end != ':') ++end;

  const char* nameStart = rest;
  for (const char* q = rest; q < end; ++q)
    if (isSep(*q)) nameStart = q + 1;
  const char* dot = nullptr;
  // The search starts after the last separator, so a dot in a folder name never counts, and the
  // last dot wins: "a.tar.gz" gives name "a.tar" and extension ".gz".
  for (const char* q = nameStart; q < end; ++q)
    if (*q == '.') dot = q;
  const char* nameEnd = dot != nullptr ? dot : end;

  put(pszDrive, uDriveSize, p, driveLen);
  put(pszDir, uDirSize, rest, static_cast<std::size_t>(nameStart - rest));
  put(pszName, uNameSize, nameStart, static_cast<std::size_t>(nameEnd - nameStart));
  put(pszExt, uExtSize, nameEnd, static_cast<std::size_t>(end - nameEnd));
  return true;
}

bool _APIFSPath___MakePath_s(char* pszOut, std::size_t uOutSize, const char* pszDrive,
                             const char* pszDir, const char* pszName, const char* pszExt) {
  if (pszOut == nullptr || uOutSize == 0) return true;
  std::size_t len = 0;
  pszOut[0] = '\0';
  append(pszOut, uOutSize, &len, pszDrive);
  append(pszOut, uOutSize, &len, pszDir);
  append(pszOut, uOutSize, &len, pszName);
  append(pszOut, uOutSize, &len, pszExt);
  return true;
}

bool _APIFSPath___OwnDirGet(char* pszOut, std::size_t uOutSize) {
  if (pszOut == nullptr || uOutSize == 0) return false;
  pszOut[0] = '\0';
  char buf[4096];
  // readlink adds no terminator, hence the read of size - 1 and the terminator set below.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return false;
  buf[n] = '\0';
  char* slash = std::strrchr(buf, '/');
  if (slash == nullptr) return false;
  std::size_t len = static_cast<std::size_t>(slash - buf) + 1;
  // len already counts the trailing '/'; the extra 1 is the terminator.
  if (len + 1 > uOutSize) return false;
  std::memcpy(pszOut, buf, len);
  pszOut[len] = '\0';
  return true;
}

#include "apiipcname.h"

#include <cstdlib>
#include <cstring>

const char* _APIIpcName______Prefix() {
  const char* p = std::getenv("T4KVR_IPC_PREFIX");
  return p != nullptr ? p : "";
}

std::string _APIIpcName________Make(const char* pszName) {
  if (pszName == nullptr || *pszName == '\0') return std::string();
  std::string out = _APIIpcName______Prefix();
  out += pszName;
  // POSIX object names are one path component: no separators, and control
  // characters would only make the names hard to inspect.
  for (char& c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) c = '_';
  }
  return out;
}

bool _APIIpcName________Make(char* pszOut, std::size_t uSize, const char* pszName) {
  if (pszOut == nullptr || uSize == 0) return false;
  pszOut[0] = '\0';
  std::string s = _APIIpcName________Make(pszName);
  if (s.empty() || s.size() + 1 > uSize) return false;
  std::memcpy(pszOut, s.c_str(), s.size() + 1);
  return true;
}

// Process identities from the system's process table.
#include "r7zzserveri_peer.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "r7zzserveri_info.h"

namespace {

// Reads a small /proc file; false when it is not there.
bool readProcFile(const char* path, char* buf, std::size_t size) {
  FILE* f = std::fopen(path, "re");
  if (f == nullptr) return false;
  std::size_t n = std::fread(buf, 1, size - 1, f);
  std::fclose(f);
  buf[n] = '\0';
  return n > 0;
}

bool pidOk(std::uint32_t pid) { return pid != 0 && pid <= static_cast<std::uint32_t>(INT_MAX); }

}  // namespace

bool r7zzPeer_Identify(std::uint32_t uPid, R7ZZPeerIdS* psId) {
  if (psId != nullptr) *psId = R7ZZPeerIdS{0, 0};
  if (!pidOk(uPid)) return false;
  char path[64];
  std::snprintf(path, sizeof(path), "/proc/%u/stat", uPid);
  char buf[1024];
  if (!readProcFile(path, buf, sizeof(buf))) return false;
  // "pid (name) S ppid ..." - the name may hold blanks and ')'.
  const char* p = std::strrchr(buf, ')');
  if (p == nullptr || p[1] != ' ') return false;
  p += 2;
  const char state = *p;
  if (state == 'Z' || state == 'X' || state == 'x') return false;
  // Field 3 is the state; the start time is field 22.
  for (int field = 3; field < 22; ++field) {
    p = std::strchr(p, ' ');
    if (p == nullptr) return false;
    ++p;
  }
  char* end = nullptr;
  unsigned long long start = std::strtoull(p, &end, 10);
  if (end == p) return false;
  if (psId != nullptr) *psId = R7ZZPeerIdS{uPid, start};
  return true;
}

bool r7zzPeer_Alive(const R7ZZPeerIdS& sId) {
  R7ZZPeerIdS now{};
  return sId.uPid != 0 && r7zzPeer_Identify(sId.uPid, &now) && now.uStartTime == sId.uStartTime;
}

bool r7zzPeer_IsServerProgram(std::uint32_t uPid) {
  if (!pidOk(uPid)) return false;
  char path[64];
  std::snprintf(path, sizeof(path), "/proc/%u/exe", uPid);
  // The link of another user's process cannot be read: not ours.
  char target[4096];
  ssize_t n = readlink(path, target, sizeof(target) - 1);
  if (n <= 0) return false;
  std::string exe(target, static_cast<std::size_t>(n));
  const std::string deleted = " (deleted)";  // the file was replaced since (a new build)
  if (exe.size() > deleted.size() && exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
    exe.erase(exe.size() - deleted.size());
  const std::size_t slash = exe.rfind('/');
  const std::string base = slash == std::string::npos ? exe : exe.substr(slash + 1);
  return base == R7ZZ_SERVER_PROGRAM;
}

bool r7zzPeer_ThreadOf(std::uint32_t uPid, std::uint32_t uTid) {
  if (!pidOk(uPid) || !pidOk(uTid)) return false;
  char path[96];
  std::snprintf(path, sizeof(path), "/proc/%u/task/%u", uPid, uTid);
  struct stat st {};
  return stat(path, &st) == 0;
}

std::uint32_t r7zzPeer_ThreadProcess(std::uint32_t uTid) {
  if (!pidOk(uTid)) return 0;
  char path[64];
  std::snprintf(path, sizeof(path), "/proc/%u/status", uTid);
  char buf[2048];
  if (!readProcFile(path, buf, sizeof(buf))) return 0;
  const char* t = std::strstr(buf, "\nTgid:");
  if (t == nullptr) return 0;
  unsigned long v = std::strtoul(t + 6, nullptr, 10);
  return pidOk(static_cast<std::uint32_t>(v)) ? static_cast<std::uint32_t>(v) : 0;
}

unsigned r7zzPeer_Attached(const _APIShrMemAllocatedS* psView, const std::uint32_t* puExclude,
                           unsigned uExclude, std::uint32_t* puPids) {
  if (psView == nullptr) return 0;
  // The header is changed by other processes under their own lock: take a
  // copy, and treat each entry only as a hint that is checked.
  _APIShrMemHandleInfS e[API_SHRMEM_ENTRIES];
  std::memcpy(e, psView->sEntry, sizeof(e));
  std::uint32_t found[API_SHRMEM_ENTRIES];
  unsigned n = 0;
  for (const auto& entry : e) {
    const std::uint32_t pid = entry.uProcessId;
    if (pid == 0) continue;
    bool skip = false;
    for (unsigned i = 0; i < uExclude && !skip; ++i) skip = puExclude[i] == pid;
    for (unsigned i = 0; i < n && !skip; ++i) skip = found[i] == pid;
    if (skip || !r7zzPeer_Identify(pid, nullptr)) continue;
    found[n++] = pid;
  }
  if (puPids != nullptr) std::memcpy(puPids, found, n * sizeof(std::uint32_t));
  return n;
}

bool r7zzPeer_EndServer(const R7ZZPeerIdS& sId) {
  if (!r7zzPeer_Alive(sId) || !r7zzPeer_IsServerProgram(sId.uPid)) return false;
  return kill(static_cast<pid_t>(sId.uPid), SIGKILL) == 0;
}

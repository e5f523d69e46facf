#include "apinamedobj.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "apiipcname.h"

namespace apiint {

std::string namedObjPosixName(const char* name, const char* suffix) {
  std::string n = _APIIpcName________Make(name);
  if (n.empty()) return n;
  n = "/" + n + (suffix != nullptr ? suffix : "");
  if (n.size() > NAME_MAX) return std::string();
  return n;
}

namespace {

int openLocked(const std::string& posixName, off_t* size, bool bCreate) {
  if (posixName.empty()) return -1;
  // A removal between our open and our lock is rare; a few tries suffice.
  for (int tries = 0; tries < 100; ++tries) {
    int fd = shm_open(posixName.c_str(), O_RDWR | O_CLOEXEC | (bCreate ? O_CREAT : 0), 0600);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_uid != geteuid()) {
      // Another user's object of this name is never used.
      close(fd);
      return -1;
    }
    if ((st.st_mode & 0777) != 0600) fchmod(fd, 0600);
    int rc;
    do {
      rc = flock(fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0 || fstat(fd, &st) != 0) {
      close(fd);
      return -1;
    }
    if (st.st_nlink == 0) {  // removed by its last user meanwhile
      close(fd);
      continue;
    }
    if (size != nullptr) *size = st.st_size;
    return fd;
  }
  return -1;
}

}  // namespace

int namedObjOpenLocked(const std::string& posixName, off_t* size) { return openLocked(posixName, size, true); }

int namedObjOpenExistingLocked(const std::string& posixName, off_t* size) {
  return openLocked(posixName, size, false);
}

void namedObjUnlock(int fd) {
  if (fd >= 0) flock(fd, LOCK_UN);
}

bool processAlive(std::uint32_t pid) {
  if (pid == 0 || pid > static_cast<std::uint32_t>(INT_MAX)) return false;
  if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return false;
  // A process that ended but was not reaped by its parent yet still answers
  // kill(); its state in /proc says it is gone.
  char path[64];
  std::snprintf(path, sizeof(path), "/proc/%u/stat", pid);
  FILE* f = std::fopen(path, "re");
  if (f == nullptr) return errno != ENOENT;
  char buf[512];
  std::size_t n = std::fread(buf, 1, sizeof(buf) - 1, f);
  std::fclose(f);
  buf[n] = '\0';
  const char* paren = std::strrchr(buf, ')');  // the name may hold blanks and ')'
  if (paren == nullptr || paren[1] != ' ') return true;
  char state = paren[2];
  return state != 'Z' && state != 'X';
}

}  // namespace apiint

// Named shared memory with the attach header, on POSIX shared-memory objects.
//
// The Windows original's objects disappear with the last handle, also when a
// process ends without detaching. Here attach and detach run under an
// exclusive lock on the object (flock on each view's own descriptor); the
// last detach removes the name, and an attach first clears the entries of
// processes that have ended. When no entry is left after that, the object
// is taken as new: what its former users left in it (an active flag, say)
// must not outlive them, just as a new Windows mapping starts zero-filled.
#include "apishrmem.h"

#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "apimsgendpoint.h"
#include "apinamedobj.h"

namespace {

constexpr std::uint64_t kOverhead = API_SHRMEM_HEADER_SIZE + API_SHRMEM_SPARE_SIZE;  // 392
// Larger objects are refused rather than risking a size that wraps.
constexpr std::uint64_t kUserSizeMax = 0x40000000u;

struct ViewInfo {
  int fd;
  std::size_t length;
  std::string posixName;
};

std::mutex g_lock;
std::map<const void*, ViewInfo>& views() {
  static auto* v = new std::map<const void*, ViewInfo>();
  return *v;
}

std::uint32_t myPid() { return static_cast<std::uint32_t>(getpid()); }

bool used(const _APIShrMemHandleInfS& e) { return e.uProcessId != 0 || e.hHandle != -1; }

void clearEntry(_APIShrMemHandleInfS* e) { *e = _APIShrMemHandleInfS{-1, 0, 0}; }

void initHeader(_APIShrMemAllocatedS* h, int fd) {
  h->uAttachCount = 1;
  h->sEntry[0] = _APIShrMemHandleInfS{fd, myPid(), apiint::currentThreadId()};
  for (std::uint32_t i = 1; i < API_SHRMEM_ENTRIES; ++i) clearEntry(&h->sEntry[i]);
}

// Clears the entries of ended processes and brings a count that cannot be
// right back to the entries in use. Returns the entries still in use.
std::uint32_t reclaim(_APIShrMemAllocatedS* h) {
  std::uint32_t inUse = 0;
  for (std::uint32_t i = 0; i < API_SHRMEM_ENTRIES; ++i) {
    _APIShrMemHandleInfS& e = h->sEntry[i];
    if (!used(e)) continue;
    if (e.uProcessId == 0 || !apiint::processAlive(e.uProcessId)) {
      clearEntry(&e);
      if (h->uAttachCount > 0) --h->uAttachCount;
    } else {
      ++inUse;
    }
  }
  // Attaches without an entry happen only with every entry taken, so the
  // count is at most one above a full table, and never below the entries.
  if (h->uAttachCount < inUse || h->uAttachCount > API_SHRMEM_ENTRIES || inUse == 0)
    h->uAttachCount = inUse;
  return inUse;
}

// Index of the caller's entry: its process and thread, else its process.
int ownEntry(const _APIShrMemAllocatedS* h) {
  const std::uint32_t pid = myPid(), tid = apiint::currentThreadId();
  for (std::uint32_t i = 0; i < API_SHRMEM_ENTRIES; ++i)
    if (h->sEntry[i].uProcessId == pid && h->sEntry[i].uThreadId == tid) return static_cast<int>(i);
  for (std::uint32_t i = 0; i < API_SHRMEM_ENTRIES; ++i)
    if (h->sEntry[i].uProcessId == pid) return static_cast<int>(i);
  return -1;
}

void* mapFd(int fd, std::size_t length) {
  void* v = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return v == MAP_FAILED ? nullptr : v;
}

// Makes the object new at the caller's size: zero-filled, header set.
void* makeNew(int fd, std::uint64_t length) {
  if (ftruncate(fd, 0) != 0 || ftruncate(fd, static_cast<off_t>(length)) != 0) return nullptr;
  void* v = mapFd(fd, length);
  if (v != nullptr) initHeader(static_cast<_APIShrMemAllocatedS*>(v), fd);
  return v;
}

}  // namespace

_APIShrMemAllocatedS* _APIShrMem________Alloc(std::uint32_t uUserSize, const char* pszName) {
  if (uUserSize > kUserSizeMax) return nullptr;
  std::string posix = apiint::namedObjPosixName(pszName, nullptr);
  off_t size = 0;
  int fd = apiint::namedObjOpenLocked(posix, &size);
  if (fd < 0) return nullptr;

  const std::uint64_t ownLength = uUserSize + kOverhead;
  void* v = nullptr;
  std::size_t length = 0;
  if (size < static_cast<off_t>(kOverhead)) {
    v = makeNew(fd, ownLength);  // created here (or left half-made by an ended creator)
    length = static_cast<std::size_t>(ownLength);
  } else {
    length = static_cast<std::size_t>(size);
    v = mapFd(fd, length);
    if (v != nullptr) {
      auto* h = static_cast<_APIShrMemAllocatedS*>(v);
      if (reclaim(h) == 0) {
        munmap(v, length);
        v = makeNew(fd, ownLength);
        length = static_cast<std::size_t>(ownLength);
      } else if (h->uAttachCount > API_SHRMEM_ENTRIES - 1) {
        munmap(v, length);  // at most 32 attaches at a time
        v = nullptr;
      } else {
        for (std::uint32_t i = 0; i < API_SHRMEM_ENTRIES; ++i) {
          if (h->sEntry[i].hHandle == -1 && h->sEntry[i].uProcessId == 0) {
            h->sEntry[i] = _APIShrMemHandleInfS{fd, myPid(), apiint::currentThreadId()};
            break;
          }
        }
        ++h->uAttachCount;
      }
    }
  }
  if (v == nullptr) {
    close(fd);
    return nullptr;
  }
  apiint::namedObjUnlock(fd);
  {
    std::lock_guard<std::mutex> lock(g_lock);
    views()[v] = ViewInfo{fd, length, posix};
  }
  return static_cast<_APIShrMemAllocatedS*>(v);
}

namespace {

// Forgets the view and takes its lock; false for an unknown view.
bool takeView(_APIShrMemAllocatedS* psView, ViewInfo* vi) {
  {
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = views().find(psView);
    if (it == views().end()) return false;
    *vi = it->second;
    views().erase(it);
  }
  int rc;
  do {
    rc = flock(vi->fd, LOCK_EX);
  } while (rc != 0 && errno == EINTR);
  return true;
}

// The detach proper, under the lock: the caller's entry goes, and the
// object goes with its last live user.
void detachLocked(_APIShrMemAllocatedS* psView, const ViewInfo& vi) {
  int i = ownEntry(psView);
  if (i >= 0) clearEntry(&psView->sEntry[i]);
  if (psView->uAttachCount > 0) --psView->uAttachCount;
  // Users that ended without detaching (killed) must not keep the object
  // alive after its last live user has gone.
  reclaim(psView);
  if (psView->uAttachCount == 0) {
    bool anyEntry = false;
    for (std::uint32_t k = 0; k < API_SHRMEM_ENTRIES; ++k) anyEntry = anyEntry || used(psView->sEntry[k]);
    struct stat st {};
    // Gone with its last user, under the lock, so a concurrent attach either
    // came before (and counted) or opens a new object.
    if (!anyEntry && fstat(vi.fd, &st) == 0 && st.st_nlink > 0) shm_unlink(vi.posixName.c_str());
  }
}

}  // namespace

bool _APIShrMem_________Free(_APIShrMemAllocatedS* psView) {
  ViewInfo vi;
  if (!takeView(psView, &vi)) return false;
  detachLocked(psView, vi);
  bool ok = munmap(psView, vi.length) == 0;
  ok = close(vi.fd) == 0 && ok;  // also releases the lock
  return ok;
}

bool _APIShrMem______Abandon(_APIShrMemAllocatedS* psView) {
  ViewInfo vi;
  if (!takeView(psView, &vi)) return false;
  detachLocked(psView, vi);
  // The mapping stays and holds the open file, so closing the descriptor
  // alone would keep the lock: let go of it first.
  apiint::namedObjUnlock(vi.fd);
  close(vi.fd);
  return true;
}

bool _APIShrMem________Sweep(const char* pszName) {
  const std::string posix = apiint::namedObjPosixName(pszName, nullptr);
  off_t size = 0;
  const int fd = apiint::namedObjOpenExistingLocked(posix, &size);
  if (fd < 0) return false;
  bool bGone = false;
  if (size < static_cast<off_t>(kOverhead)) {
    // Left half-made by a creator that ended: nobody can be attached.
    bGone = shm_unlink(posix.c_str()) == 0;
  } else {
    void* v = mmap(nullptr, sizeof(_APIShrMemAllocatedS), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (v != MAP_FAILED) {
      if (reclaim(static_cast<_APIShrMemAllocatedS*>(v)) == 0) bGone = shm_unlink(posix.c_str()) == 0;
      munmap(v, sizeof(_APIShrMemAllocatedS));
    }
  }
  close(fd);
  return bGone;
}

std::uint32_t _APIShrMem_______InfGet(const _APIShrMemAllocatedS* psView) {
  return psView != nullptr ? psView->uAttachCount : 0;
}

std::uint32_t _APIShrMem_______InfGet(const _APIShrMemAllocatedS* psView, std::int32_t eSelector,
                                      _APIShrMemHandleInfS* psEntry) {
  if (psEntry != nullptr) *psEntry = _APIShrMemHandleInfS{-1, 0, 0};
  if (psView == nullptr) return 0;
  int found = -1;
  if (eSelector == eAPIShrMem_FirstUsed) {
    for (std::uint32_t i = 0; i < API_SHRMEM_ENTRIES && found < 0; ++i)
      if (used(psView->sEntry[i])) found = static_cast<int>(i);
  } else if (eSelector == eAPIShrMem_OtherProcThr) {
    const std::uint32_t pid = myPid(), tid = apiint::currentThreadId();
    for (std::uint32_t i = 0; i < API_SHRMEM_ENTRIES && found < 0; ++i) {
      const _APIShrMemHandleInfS& e = psView->sEntry[i];
      if (used(e) && e.uProcessId != pid && e.uThreadId != tid) found = static_cast<int>(i);
    }
  } else {
    found = ownEntry(psView);
  }
  if (found < 0) return 0;
  if (psEntry != nullptr) *psEntry = psView->sEntry[found];
  return static_cast<std::uint32_t>(found) + 1;
}

void* _APIShrMem______UserGet(_APIShrMemAllocatedS* psView) {
  return psView != nullptr ? reinterpret_cast<unsigned char*>(psView) + API_SHRMEM_HEADER_SIZE
                           : nullptr;
}

std::uint32_t _APIShrMem______SizeGet(const _APIShrMemAllocatedS* psView) {
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = views().find(psView);
  if (it == views().end() || it->second.length < kOverhead) return 0;
  return static_cast<std::uint32_t>(it->second.length - kOverhead);
}

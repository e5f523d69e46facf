// Named mutexes: a robust, recursive, process-shared POSIX mutex in a small
// named shared-memory object of its own.
//
// Robust: when the owning thread or process ends while holding the mutex,
// the next wait gets told so; it repairs the mutex (made consistent and
// released) and reports -1 ("abandoned"), and later waits acquire it as
// usual. Each process maps a name once, however many handles it opens, and
// records its process id in the object while it has it mapped; the last
// process to let go removes the object, and the ids of processes that ended
// without letting go are cleared by the next one to open it.
#include "apiprotec.h"

#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "apideadline.h"
#include "apihandle.h"
#include "apimsgendpoint.h"
#include "apinamedobj.h"
#include "apiodebug.h"

namespace {

constexpr std::uint32_t kMagic = 0x5854554Du;  // "MUTX"
constexpr std::uint32_t kVersion = 1;
constexpr int kUsers = 64;

struct MutexShared {
  std::uint32_t uMagic;
  std::uint32_t uVersion;
  pthread_mutex_t mtx;
  std::int32_t users[kUsers];  // ids of the processes that have it mapped, 0 free
};

struct Mapping {
  std::string posixName;
  int fd = -1;
  MutexShared* p = nullptr;
  int handles = 0;  // open handles of this process (under g_lock)
  // Acquisitions not yet released, per thread of this process.
  std::mutex holdLock;
  std::map<std::uint32_t, long> holds;

  void held(int delta) {
    const std::uint32_t tid = apiint::currentThreadId();
    std::lock_guard<std::mutex> lock(holdLock);
    long& n = holds[tid];
    n += delta;
    if (n <= 0) holds.erase(tid);
  }
  // Whether a live thread of this process holds the mutex. Threads that
  // ended holding it do not count: once a thread is gone from the task list
  // the system has marked what it held as abandoned.
  bool heldByLiveThread() {
    std::lock_guard<std::mutex> lock(holdLock);
    for (auto it = holds.begin(); it != holds.end();) {
      std::string task = "/proc/self/task/" + std::to_string(it->first);
      if (access(task.c_str(), F_OK) != 0) it = holds.erase(it);
      else ++it;
    }
    return !holds.empty();
  }
};

std::mutex g_lock;
std::map<std::string, std::shared_ptr<Mapping>>& maps() {
  static auto* m = new std::map<std::string, std::shared_ptr<Mapping>>();
  return *m;
}

void reclaimUsers(MutexShared* p) {
  for (int i = 0; i < kUsers; ++i)
    if (p->users[i] != 0 && !apiint::processAlive(static_cast<std::uint32_t>(p->users[i])))
      p->users[i] = 0;
}

bool initMutex(MutexShared* p) {
  pthread_mutexattr_t a;
  if (pthread_mutexattr_init(&a) != 0) return false;
  bool ok = pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED) == 0 &&
            pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST) == 0 &&
            pthread_mutexattr_settype(&a, PTHREAD_MUTEX_RECURSIVE) == 0 &&
            pthread_mutex_init(&p->mtx, &a) == 0;
  pthread_mutexattr_destroy(&a);
  if (!ok) return false;
  for (int i = 0; i < kUsers; ++i) p->users[i] = 0;
  p->uVersion = kVersion;
  p->uMagic = kMagic;
  return true;
}

// Maps the named object into this process (called under g_lock).
std::shared_ptr<Mapping> mapNamed(const std::string& posixName) {
  off_t size = 0;
  int fd = apiint::namedObjOpenLocked(posixName, &size);
  if (fd < 0) return nullptr;
  bool fresh = size < static_cast<off_t>(sizeof(MutexShared));
  if (fresh && ftruncate(fd, sizeof(MutexShared)) != 0) {
    close(fd);
    return nullptr;
  }
  void* v = mmap(nullptr, sizeof(MutexShared), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (v == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  auto* p = static_cast<MutexShared*>(v);
  if ((fresh || p->uMagic != kMagic || p->uVersion != kVersion) && !initMutex(p)) {
    munmap(v, sizeof(MutexShared));
    close(fd);
    return nullptr;
  }
  reclaimUsers(p);
  int slot = -1;
  for (int i = 0; i < kUsers && slot < 0; ++i)
    if (p->users[i] == 0) slot = i;
  if (slot < 0) {
    // Unrecorded, another process could remove the object under our feet.
    munmap(v, sizeof(MutexShared));
    close(fd);
    return nullptr;
  }
  p->users[slot] = static_cast<std::int32_t>(getpid());
  apiint::namedObjUnlock(fd);
  auto m = std::make_shared<Mapping>();
  m->posixName = posixName;
  m->fd = fd;
  m->p = p;
  return m;
}

// Lets go of a mapping nobody in this process uses any more (under g_lock).
void unmapNamed(const std::shared_ptr<Mapping>& m) {
  flock(m->fd, LOCK_EX);
  const std::int32_t me = static_cast<std::int32_t>(getpid());
  for (int i = 0; i < kUsers; ++i)
    if (m->p->users[i] == me) m->p->users[i] = 0;
  reclaimUsers(m->p);
  bool anyone = false;
  for (int i = 0; i < kUsers; ++i) anyone = anyone || m->p->users[i] != 0;
  if (!anyone) shm_unlink(m->posixName.c_str());
  munmap(m->p, sizeof(MutexShared));
  close(m->fd);  // releases the lock
}

class MutexHandle : public apiint::HandleObject {
 public:
  explicit MutexHandle(std::shared_ptr<Mapping> m) : map(std::move(m)) {}
  std::shared_ptr<Mapping> map;
  bool close() override {
    std::lock_guard<std::mutex> lock(g_lock);
    if (--map->handles > 0) return true;
    // A mutex still held by a thread of this process stays mapped: the
    // system must be able to mark it abandoned when that thread ends.
    if (map->heldByLiveThread()) return true;
    maps().erase(map->posixName);
    unmapNamed(map);
    return true;
  }
};

APIHandleT create(const char* name) {
  std::string posix = apiint::namedObjPosixName(name, ".mutex");
  if (posix.empty()) return API_NULL_HANDLE;
  std::lock_guard<std::mutex> lock(g_lock);
  std::shared_ptr<Mapping> m;
  auto it = maps().find(posix);
  if (it != maps().end()) {
    m = it->second;
  } else {
    m = mapNamed(posix);
    if (!m) return API_NULL_HANDLE;
    maps().emplace(posix, m);
  }
  APIHandleT h = apiint::handleAdd(std::make_shared<MutexHandle>(m));
  if (h == API_NULL_HANDLE) {
    if (m->handles == 0 && !m->heldByLiveThread()) {
      maps().erase(posix);
      unmapNamed(m);
    }
    return API_NULL_HANDLE;
  }
  ++m->handles;
  return h;
}

APIHandleT wait(APIHandleT h, std::uint32_t ms) {
  auto obj = apiint::handleGetAs<MutexHandle>(h);
  if (!obj) return API_INVALID_HANDLE;
  pthread_mutex_t* mtx = &obj->map->p->mtx;
  int rc;
  if (ms == API_INFINITE) {
    rc = pthread_mutex_lock(mtx);
  } else if (ms == 0) {
    rc = pthread_mutex_trylock(mtx);
  } else {
    const timespec until = apiint::monotonicDeadline(ms);
    rc = pthread_mutex_clocklock(mtx, CLOCK_MONOTONIC, &until);
  }
  if (rc == 0) {
    obj->map->held(+1);
    return h;
  }
  if (rc == EOWNERDEAD) {
    // The owner ended while holding it: repair and hand it on. This caller
    // is told it does not hold the lock, as an abandoned wait reports.
    pthread_mutex_consistent(mtx);
    pthread_mutex_unlock(mtx);
    _APIODebug_OutputString("APIProtec", "mutex abandoned by its owner, repaired");
  }
  return API_INVALID_HANDLE;
}

APIHandleT release(APIHandleT h) {
  auto obj = apiint::handleGetAs<MutexHandle>(h);
  if (obj && pthread_mutex_unlock(&obj->map->p->mtx) == 0) obj->map->held(-1);
  return h;
}

}  // namespace

APIHandleT _APIProtec___Protection(std::int32_t eCommand, const char* pszName, APIHandleT hHandle,
                                   std::uint32_t uWait_ms) {
  switch (eCommand) {
    case eAPIProtec_Create:
      return create(pszName);
    case eAPIProtec_Wait:
      return wait(hHandle, uWait_ms);
    case eAPIProtec_Release:
      return release(hHandle);
    case eAPIProtec_Close:
      apiint::handleClose(hHandle);
      return API_INVALID_HANDLE;
    default:
      return API_INVALID_HANDLE;
  }
}

bool _APIProtec________Sweep(const char* pszName) {
  const std::string posix = apiint::namedObjPosixName(pszName, ".mutex");
  std::lock_guard<std::mutex> lock(g_lock);
  if (maps().count(posix) != 0) return false;  // this process has it open
  off_t size = 0;
  const int fd = apiint::namedObjOpenExistingLocked(posix, &size);
  if (fd < 0) return false;
  bool bGone = false;
  if (size < static_cast<off_t>(sizeof(MutexShared))) {
    bGone = shm_unlink(posix.c_str()) == 0;  // never made: nobody can use it
  } else {
    void* v = mmap(nullptr, sizeof(MutexShared), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (v != MAP_FAILED) {
      auto* p = static_cast<MutexShared*>(v);
      if (p->uMagic == kMagic && p->uVersion == kVersion) {
        reclaimUsers(p);
        bool anyone = false;
        for (int i = 0; i < kUsers; ++i) anyone = anyone || p->users[i] != 0;
        if (!anyone) bGone = shm_unlink(posix.c_str()) == 0;
      }
      munmap(v, sizeof(MutexShared));
    }
  }
  close(fd);
  return bGone;
}

// Threads, sleeping, ids, handles and the timer resolution.
//
// A thread of this layer is a detached POSIX thread with a small shared state
// (suspend count, exit code, finished flag). The thread publishes its id and
// opens its message endpoint before the creator returns, then waits while its
// suspend count is above 0. Nothing here ever stops a thread from outside.
#include "apithread.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "apideadline.h"
#include "apihandle.h"
#include "apimsgendpoint.h"
#include "apiodebug.h"

namespace {

class ThreadObj : public apiint::HandleObject {
 public:
  std::mutex m;
  std::condition_variable cv;
  std::uint32_t tid = 0;
  bool tidKnown = false;
  std::uint32_t suspendCount = 1;  // created suspended
  bool started = false;
  bool orphaned = false;  // handle closed before the first resume
  bool finished = false;
  std::uint32_t exitCode = API_STILL_ACTIVE;
  _APIThreadFuncT func = nullptr;
  void* param = nullptr;

  bool close() override {
    std::lock_guard<std::mutex> lock(m);
    // Nobody can resume a thread whose handle is gone; one that never ran
    // ends without running its function instead of waiting for ever.
    if (!started) {
      orphaned = true;
      cv.notify_all();
    }
    return true;
  }

  // Waits up to ms (API_INFINITE: without end) for the end; true when ended.
  bool waitEnd(std::uint32_t ms) {
    std::unique_lock<std::mutex> lock(m);
    if (ms == API_INFINITE) {
      cv.wait(lock, [this] { return finished; });
      return true;
    }
    return cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return finished; });
  }
};

void* threadMain(void* arg) {
  std::shared_ptr<ThreadObj> self(std::move(*static_cast<std::shared_ptr<ThreadObj>*>(arg)));
  delete static_cast<std::shared_ptr<ThreadObj>*>(arg);
  // The endpoint exists before the creator learns the id, so a message
  // posted to the id is never lost.
  apiint::msgEndpointEnsure();
  bool run;
  {
    std::unique_lock<std::mutex> lock(self->m);
    self->tid = apiint::currentThreadId();
    self->tidKnown = true;
    self->cv.notify_all();
    self->cv.wait(lock, [&] { return self->suspendCount == 0 || self->orphaned; });
    run = self->suspendCount == 0;
    self->started = true;
  }
  std::uint32_t code = run ? self->func(self->param) : 0;
  apiint::msgEndpointClose();
  {
    std::lock_guard<std::mutex> lock(self->m);
    self->exitCode = code;
    self->finished = true;
    self->cv.notify_all();
  }
  return nullptr;
}

std::shared_ptr<ThreadObj> threadOf(const _APIThread__ThreadS* psThread) {
  if (psThread == nullptr || psThread->hThread == API_NULL_HANDLE ||
      psThread->hThread == API_INVALID_HANDLE)
    return nullptr;
  return apiint::handleGetAs<ThreadObj>(psThread->hThread);
}

}  // namespace

bool _APIThread_ThreadCreate(_APIThreadFuncT pfFunc, _APIThread__ThreadS* psThread, void* pParam) {
  if (psThread == nullptr) return false;
  *psThread = _APIThread__ThreadS{API_NULL_HANDLE, 0, 0};
  if (pfFunc == nullptr) return false;
  auto obj = std::make_shared<ThreadObj>();
  obj->func = pfFunc;
  obj->param = pParam;

  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  auto* arg = new std::shared_ptr<ThreadObj>(obj);
  pthread_t th;
  int rc = pthread_create(&th, &attr, threadMain, arg);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete arg;
    return false;
  }
  {
    std::unique_lock<std::mutex> lock(obj->m);
    obj->cv.wait(lock, [&] { return obj->tidKnown; });
  }
  APIHandleT h = apiint::handleAdd(obj);
  if (h == API_NULL_HANDLE) {
    obj->close();
    return false;
  }
  psThread->hThread = h;
  psThread->uThreadId = obj->tid;
  psThread->uCreatorThreadId = apiint::currentThreadId();
  return true;
}

std::uint32_t _APIThread_ThreadSuspnd(_APIThread__ThreadS* psThread) {
  auto obj = threadOf(psThread);
  if (!obj) return 0;
  std::unique_lock<std::mutex> lock(obj->m);
  if (obj->finished) return 0xFFFFFFFFu;
  const std::uint32_t prev = obj->suspendCount;
  if (obj->tid == apiint::currentThreadId()) {
    ++obj->suspendCount;
    obj->cv.wait(lock, [&] { return obj->suspendCount == 0; });
    return prev;
  }
  // A thread that is not running already (not started, or suspended by
  // itself) can take a further count; a running one cannot be stopped.
  if (prev == 0) return 0xFFFFFFFFu;
  ++obj->suspendCount;
  return prev;
}

std::uint32_t _APIThread_ThreadResume(_APIThreadFuncT, _APIThread__ThreadS* psThread) {
  auto obj = threadOf(psThread);
  if (!obj) return 0;
  std::lock_guard<std::mutex> lock(obj->m);
  const std::uint32_t prev = obj->suspendCount;
  if (obj->suspendCount > 0 && --obj->suspendCount == 0) obj->cv.notify_all();
  return prev;
}

std::uint32_t _APIThread_Thread_WaEnd(_APIThread__ThreadS* psThread, std::uint32_t uWait_ms) {
  auto obj = threadOf(psThread);
  if (!obj) return 0;
  if (obj->waitEnd(uWait_ms)) return 0;
  _APIODebug_OutputString("APIThread", "thread did not end in time, left running",
                          psThread->uThreadId);
  return 1;
}

void _APIThread_Thread__Exit(_APIThread__ThreadS*) {}

std::uint32_t _APIThread_ThreadDelete(_APIThread__ThreadS* psThread, std::uint32_t uWait_ms) {
  auto obj = threadOf(psThread);
  if (!obj) return 0;
  if (uWait_ms != 0) obj->waitEnd(uWait_ms);
  std::uint32_t code;
  {
    std::lock_guard<std::mutex> lock(obj->m);
    code = obj->finished ? obj->exitCode : API_STILL_ACTIVE;
  }
  apiint::handleClose(psThread->hThread);
  *psThread = _APIThread__ThreadS{API_NULL_HANDLE, 0, 0};
  return code;
}

void _APIThread_Thread_Sleep(std::uint32_t uSleep_ms) {
  if (uSleep_ms == 0) {
    sched_yield();
    return;
  }
  const timespec until = apiint::monotonicDeadline(uSleep_ms);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

std::uint32_t _APIThread_Thread_IdGet() {
  apiint::msgEndpointEnsure();
  return apiint::currentThreadId();
}

bool _APIThread__CloseHandle(APIHandleT hHandle) { return apiint::handleClose(hHandle); }

std::uint32_t _APIThread_TimeResolSet(bool, std::uint32_t) { return 0; }

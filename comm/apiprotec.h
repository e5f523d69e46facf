#pragma once
// Operating-system layer: named mutex.
//
// A named mutex excludes other processes and the other threads of the same
// process, is recursive for its owning thread (each wait needs a release),
// and survives an owner that ends while holding it: the next wait repairs it
// and reports -1 once ("abandoned": the caller does not hold the lock), and
// the wait after that acquires it normally. The object is created readable
// and writable by its owner only; its name begins with the IPC prefix
// (apiipcname.h). It disappears when no process has it open any more.
#include <cstdint>

#include "apitypes.h"

enum _APIProtec_CommandE : std::int32_t {
  eAPIProtec_Create = 0,
  eAPIProtec_Wait = 1,
  eAPIProtec_Release = 2,
  eAPIProtec_Close = 3,
};

// eCommand 0 create: creates or opens the mutex pszName, not owned; returns
//   its handle, API_NULL_HANDLE (0) on failure. hHandle and uWait_ms unused.
// 1 wait: waits for hHandle up to uWait_ms (API_INFINITE: without end);
//   returns hHandle when acquired, -1 otherwise (time-out, abandoned, bad
//   handle).
// 2 release: releases one acquisition by the calling thread; returns hHandle.
// 3 close: closes hHandle; returns -1.
// Any other command: -1.
APIHandleT _APIProtec___Protection(std::int32_t eCommand, const char* pszName, APIHandleT hHandle,
                                   std::uint32_t uWait_ms);

// Removes the named mutex when no live process has it open (its users were
// killed, or ended at once without closing it); never creates it. True when
// it was removed.
bool _APIProtec________Sweep(const char* pszName);

#pragma once
// Types shared by the families of the operating-system layer (_APIThread,
// _APIProtec, _APIShrMem).
//
// A handle is a 32-bit value that names an object owned by this process
// (thread, child process, named mutex). 0 is the null handle and -1 the
// invalid handle; every other value names one live object until it is
// closed. Handle values are never reused while the process runs, so a stale
// handle is refused rather than reaching another object.
#include <cstdint>

typedef std::int32_t APIHandleT;

inline constexpr APIHandleT API_NULL_HANDLE = 0;
inline constexpr APIHandleT API_INVALID_HANDLE = -1;

// Wait without end (for the waits that take milliseconds and say so).
inline constexpr std::uint32_t API_INFINITE = 0xFFFFFFFFu;

// Exit code read from a thread or process that is still running.
inline constexpr std::uint32_t API_STILL_ACTIVE = 259u;

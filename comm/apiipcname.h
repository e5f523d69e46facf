#pragma once
// Names of the system's named objects (shared memories, named mutexes,
// thread-message endpoints).
//
// Every named object begins with the value of the environment variable
// T4KVR_IPC_PREFIX (empty when unset). Programs started by a process inherit
// its environment, so the tool, the server it starts and the helpers of a
// test all agree on one prefix, while two test processes with different
// prefixes never see each other's objects.
#include <cstddef>
#include <string>

// The prefix: the value of T4KVR_IPC_PREFIX, or "" when unset. The pointer
// stays valid until the environment variable is changed.
const char* _APIIpcName______Prefix();

// prefix + name, with every character that a POSIX object name cannot hold
// ('/', '\\', NUL-free control characters) replaced by '_'. Returns the
// text; an empty or missing name gives an empty text.
std::string _APIIpcName________Make(const char* pszName);

// The same into a buffer: false (and an empty text when uSize > 0) when the
// name is missing or the result would not fit.
bool _APIIpcName________Make(char* pszOut, std::size_t uSize, const char* pszName);

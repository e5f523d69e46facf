#pragma once
// Internal to the operating-system layer: opening a named POSIX shared-memory
// object under an exclusive lock, the common ground of named mutexes and
// named shared memory.
//
// The object is opened or created (readable and writable by its owner only;
// one of another user is refused) and returned locked with flock(), still
// linked under its name: a concurrent last user that removed it while this
// caller waited for the lock makes the open start over. Whoever finds the
// object shorter than its header initialises it; removal happens only under
// the lock. The lock is released by namedObjUnlock or by closing the
// descriptor.
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace apiint {

// "/" + IPC prefix + name + suffix; empty when the name is missing or too long.
std::string namedObjPosixName(const char* name, const char* suffix);

// The descriptor (close-on-exec) with the lock held and the object's size in
// *size; -1 on failure.
int namedObjOpenLocked(const std::string& posixName, off_t* size);
// The same for an object that exists already: -1 when there is none.
int namedObjOpenExistingLocked(const std::string& posixName, off_t* size);

void namedObjUnlock(int fd);

// Whether a process id belongs to a live process (a zombie counts as ended).
// A thread id is taken the same way: what is read is that thread's state.
bool processAlive(std::uint32_t pid);

}  // namespace apiint

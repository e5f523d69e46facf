#pragma once
// Per-process test environment: each test process works in its own IPC
// namespace, data folders and loopback address, so ctest can run tests in
// parallel without one test seeing another's server, shared memory or device.
#include <string>
#include <vector>

namespace t4kvrtest {

// Sets T4KVR_IPC_PREFIX (see useOwnIpcPrefix), XDG_DATA_HOME,
// XDG_CONFIG_HOME and HOME to fresh per-process values. Called by the test
// mains before any test runs.
void setUpProcessEnvironment();

// The IPC prefix of a process: the stem (may be null), then this process's
// id and a stamp of the moment of the call.
std::string ownIpcPrefix(const char* stem);

// Sets T4KVR_IPC_PREFIX to ownIpcPrefix of its value in the environment
// (the stem; none when unset), once per process: a later call keeps it.
void useOwnIpcPrefix();

// A fresh temporary folder of this process (removed at exit).
const std::string& tempDir();

// The folder of the running test program; programs the tests start
// (t4kvrserver, devsim, helpers) are built there.
std::string programDir();

// A loopback address 127.0.0.N (N in 2..254) on which nothing listens on
// the given TCP port at the time of the call. The address is reserved for
// this process until it ends (a lock file per N), so two tests running in
// parallel never get the same one.
std::string freeLoopbackAddress(unsigned short port = 53249);

// A reserved loopback address (as above) whose port refuses connections for
// as long as this process runs: a socket is bound there without listening,
// so no other process can start a listener on it.
std::string refusedLoopbackAddress(unsigned short port = 53249);

// Names in /dev/shm that begin with this process's IPC prefix (shared
// memories and named mutexes of the test), and the message endpoints (socket
// files) of this prefix but those of this process's own threads.
std::vector<std::string> ipcObjects();
// Waits until none is left; false (with what is left in *left) on time-out.
bool waitNoIpcObjects(int timeoutMs, std::vector<std::string>* left = nullptr);

// The bound of a wait for a state, in ms: ms times T4KVR_TEST_WAIT_SCALE
// (default 1; 4 in a sanitizer build, whose programs run several times
// slower). A bound only stops a stuck test; a test never waits it out.
int scaledWaitMs(int ms);

// The slack an upper bound on a time taken leaves for a loaded machine,
// where a test's threads may wait seconds for a core: 5 s, scaled as above.
// Such a bound tells a call that ends at its time from one that waits out
// another, far longer time or never ends; it proves no speed (a benchmark
// does).
long loadSlackMs();

}  // namespace t4kvrtest

// A test process as the test mains set it up, for the tests of that set-up:
// prints the IPC prefix it got, one line.
#include <cstdio>
#include <cstdlib>

#include "testenv.h"

int main() {
  t4kvrtest::setUpProcessEnvironment();
  const char* prefix = std::getenv("T4KVR_IPC_PREFIX");
  std::printf("%s\n", prefix != nullptr ? prefix : "");
  return 0;
}

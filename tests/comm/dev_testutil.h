#pragma once
// Helpers of the device and link tests: whether a device record's shared
// block exists, and a request telegram as the server sends it.
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "apiipcname.h"
#include "devsim.h"

namespace devtest {

// True when the shared block of the device record `name` ("COM7",
// "10.0.0.5") exists in this process's IPC namespace.
inline bool shmExists(const std::string& name) {
  std::string path = "/dev/shm/" + _APIIpcName________Make(name.c_str());
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// A 12-byte request (a status request unless told otherwise).
inline void makeRequest(std::uint8_t* out, std::uint32_t cmd = 0, std::uint32_t value = 0,
                        std::uint16_t head = devsim::kHeadStatus) {
  devsim::encodeRequest(head, cmd, value, out);
}

}  // namespace devtest

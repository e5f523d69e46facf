// One command-ring put plus its take in another process.
//
//   bench_ring [records]
//
// This process puts a record; a second process (this program again, started
// with --taker) waits for it, takes it and acknowledges it through a word in
// the unused part of the comm block; the time from the put call to the
// acknowledgement is one sample. Prints median, 99th percentile and worst,
// then the rate of a stream of puts that the taker empties as they come.
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "apishrmem.h"
#include "r7zzsrvcli.h"

extern char** environ;

namespace {

// Words beyond the block in use: the taker's acknowledgement and its ready flag.
constexpr std::uint32_t kAckOfs = 0x8000;
constexpr std::uint32_t kReadyOfs = 0x8004;
constexpr std::uint32_t kQuit = 0xFFFFFFFFu;

std::uint64_t monoNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(ts.tv_nsec);
}

std::uint32_t* word(R7ZZSrvCliCommU* c, std::uint32_t ofs) {
  return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(c) + ofs);
}

int runTaker() {
  _APIShrMemAllocatedS* view = _APIShrMem________Alloc(R7ZZ_SRVCLI_COMM_SHM_SIZE, "R7KTShrMemServerComm");
  if (!view || !r7zzSrvCli_MutexCreate()) return 2;
  auto* comm = static_cast<R7ZZSrvCliCommU*>(_APIShrMem______UserGet(view));
  __atomic_store_n(word(comm, kReadyOfs), 1u, __ATOMIC_RELEASE);
  for (;;) {
    // Look at the indexes without the lock first, as a cheap "anything there?".
    if (__atomic_load_n(&comm->sBlk.uPutIdx, __ATOMIC_ACQUIRE) == __atomic_load_n(&comm->sBlk.uGetIdx, __ATOMIC_ACQUIRE)) {
      std::this_thread::yield();
      continue;
    }
    R7ZZCliToSrvCmdS cmd{};
    if (!r7zzSrvCli_GetCommand(comm, &cmd)) continue;
    __atomic_store_n(word(comm, kAckOfs), cmd.uCmnd, __ATOMIC_RELEASE);
    if (cmd.uCmnd == kQuit) break;
  }
  r7zzSrvCli_MutexDelete();
  _APIShrMem_________Free(view);
  return 0;
}

double pctUs(std::vector<std::uint64_t> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
  return static_cast<double>(v[i]) / 1000.0;
}

bool waitAck(R7ZZSrvCliCommU* comm, std::uint32_t code) {
  const std::uint64_t limit = monoNs() + 5000000000ull;
  while (__atomic_load_n(word(comm, kAckOfs), __ATOMIC_ACQUIRE) != code) {
    if (monoNs() > limit) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--taker") == 0) return runTaker();
  const int records = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;

  _APIShrMemAllocatedS* view = _APIShrMem________Alloc(R7ZZ_SRVCLI_COMM_SHM_SIZE, "R7KTShrMemServerComm");
  if (!view || !r7zzSrvCli_MutexCreate()) {
    std::fprintf(stderr, "bench_ring: cannot attach the comm block\n");
    return 1;
  }
  auto* comm = static_cast<R7ZZSrvCliCommU*>(_APIShrMem______UserGet(view));

  char self[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  char arg[] = "--taker";
  char* childArgv[] = {self, arg, nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, self, nullptr, nullptr, childArgv, environ) != 0) {
    std::fprintf(stderr, "bench_ring: cannot start the taker\n");
    return 1;
  }
  while (__atomic_load_n(word(comm, kReadyOfs), __ATOMIC_ACQUIRE) == 0) std::this_thread::yield();

  // Put, then wait until the other process has taken it.
  std::vector<std::uint64_t> samples;
  samples.reserve(static_cast<size_t>(records));
  int failed = 0;
  for (int i = 1; i <= records; ++i) {
    const R7ZZCliToSrvCmdS cmd{static_cast<std::uint32_t>(i), i, i, i, i};
    const std::uint64_t t0 = monoNs();
    if (!r7zzSrvCli_PutCommand(comm, &cmd) || !waitAck(comm, cmd.uCmnd)) {
      ++failed;
      continue;
    }
    samples.push_back(monoNs() - t0);
  }
  std::printf("put + take across processes, %d records: median %.2f us  p99 %.2f us  worst %.2f us  failed %d\n",
              records, pctUs(samples, 0.5), pctUs(samples, 0.99), pctUs(samples, 1.0), failed);

  // A stream: puts as fast as the ring takes them.
  const std::uint64_t s0 = monoNs();
  int refused = 0;
  std::uint32_t last = 0;
  for (int i = 1; i <= records; ++i) {
    const R7ZZCliToSrvCmdS cmd{static_cast<std::uint32_t>(records + i), 0, 0, 0, 0};
    if (r7zzSrvCli_PutCommand(comm, &cmd))
      last = cmd.uCmnd;
    else
      ++refused;
  }
  if (last != 0) waitAck(comm, last);
  const double secs = static_cast<double>(monoNs() - s0) / 1e9;
  std::printf("stream: %d records in %.3f s = %.0f records/s, refused %d\n", records, secs,
              static_cast<double>(records) / secs, refused);

  const R7ZZCliToSrvCmdS quit{kQuit, 0, 0, 0, 0};
  r7zzSrvCli_PutCommand(comm, &quit);
  int st = 0;
  waitpid(pid, &st, 0);
  r7zzSrvCli_MutexDelete();
  _APIShrMem_________Free(view);
  return 0;
}

// Second process for the command-ring tests. It attaches the comm block and
// its mutex under the caller's IPC prefix and then, by its first argument:
//   take <count> <quiet_ms>  takes records until <count> were taken or a take
//                            found the ring empty after none came for
//                            <quiet_ms> (scaled, see testenv.h); prints
//                            "rec <code> <a1> <a2> <a3> <a4>" per record,
//                            then "end <count>"
//   put <count> <base>       puts <count> records with codes base, base+1, ...;
//                            prints "put <index> <0|1> <elapsed_ms>" per record
//   stream <count> <base>    as put, but a refused record is put again until
//                            it goes in (at most 10 s, scaled); prints
//                            "put <index> 1 0"
//   hold <ms>                takes the lock, prints "held", keeps it <ms>,
//                            releases it and prints "released"
// Exit code 0 when the block and the mutex could be attached, 2 otherwise.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "apishrmem.h"
#include "apithread.h"
#include "apitstamp.h"
#include "r7zzsrvcli.h"
#include "testenv.h"

namespace {

// Record i of a put or stream run starting at code base.
R7ZZCliToSrvCmdS runRecord(long lBase, long i) {
  return R7ZZCliToSrvCmdS{static_cast<std::uint32_t>(lBase + i), static_cast<std::int32_t>(i), -1,
                          static_cast<std::int32_t>(0x7FFFFFFF), static_cast<std::int32_t>(i * 3)};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  setvbuf(stdout, nullptr, _IOLBF, 0);
  _APIShrMemAllocatedS* pView = _APIShrMem________Alloc(R7ZZ_SRVCLI_COMM_SHM_SIZE, "R7KTShrMemServerComm");
  if (!pView || !r7zzSrvCli_MutexCreate()) return 2;
  auto* pComm = static_cast<R7ZZSrvCliCommU*>(_APIShrMem______UserGet(pView));
  const char* pszMode = argv[1];

  if (std::strcmp(pszMode, "take") == 0 && argc >= 4) {
    const long lCount = std::atol(argv[2]);
    // The quiet limit counts from the last record taken, and ends the run
    // only at a take that finds the ring empty: a process held up on a
    // loaded machine, however long, never ends before the records there.
    const std::uint32_t uQuiet = static_cast<std::uint32_t>(t4kvrtest::scaledWaitMs(std::atoi(argv[3])));
    std::uint32_t uLast = _APITStamp_TimeTr_msGet();
    long lTaken = 0;
    while (lTaken < lCount) {
      const bool bQuietOver = _APITStamp_TimeEl_msGet(uLast) > uQuiet;
      R7ZZCliToSrvCmdS sCmd{};
      if (r7zzSrvCli_GetCommand(pComm, &sCmd)) {
        ++lTaken;
        uLast = _APITStamp_TimeTr_msGet();
        std::printf("rec %u %d %d %d %d\n", sCmd.uCmnd, sCmd.iArg1, sCmd.iArg2, sCmd.iArg3, sCmd.iArg4);
      } else if (bQuietOver) {
        break;
      } else {
        _APIThread_Thread_Sleep(1);
      }
    }
    std::printf("end %ld\n", lTaken);
  } else if (std::strcmp(pszMode, "put") == 0 && argc >= 4) {
    const long lCount = std::atol(argv[2]);
    const long lBase = std::atol(argv[3]);
    for (long i = 0; i < lCount; ++i) {
      const R7ZZCliToSrvCmdS sCmd = runRecord(lBase, i);
      const std::uint32_t uStart = _APITStamp_TimeTr_msGet();
      const bool bOk = r7zzSrvCli_PutCommand(pComm, &sCmd);
      std::printf("put %ld %d %u\n", i, bOk ? 1 : 0, _APITStamp_TimeEl_msGet(uStart));
    }
  } else if (std::strcmp(pszMode, "stream") == 0 && argc >= 4) {
    const long lCount = std::atol(argv[2]);
    const long lBase = std::atol(argv[3]);
    for (long i = 0; i < lCount; ++i) {
      const R7ZZCliToSrvCmdS sCmd = runRecord(lBase, i);
      const std::uint32_t uStart = _APITStamp_TimeTr_msGet();
      bool bOk = false;
      while (!(bOk = r7zzSrvCli_PutCommand(pComm, &sCmd)) && _APITStamp_TimeEl_msGet(uStart) < static_cast<std::uint32_t>(t4kvrtest::scaledWaitMs(10000))) {
      }
      std::printf("put %ld %d 0\n", i, bOk ? 1 : 0);
    }
  } else if (std::strcmp(pszMode, "hold") == 0) {
    const std::uint32_t uMs = static_cast<std::uint32_t>(std::atol(argv[2]));
    if (!r7zzSrvCli_LockShare()) return 3;
    std::printf("held\n");
    _APIThread_Thread_Sleep(uMs);
    r7zzSrvCli_ReleaseShare();
    std::printf("released\n");
  } else {
    return 2;
  }

  r7zzSrvCli_MutexDelete();
  _APIShrMem_________Free(pView);
  return 0;
}

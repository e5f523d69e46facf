#pragma once
// The command ring as its tests use it: the comm block and its mutex made
// (under the test process's IPC prefix) before every test and let go after
// it, and records whose five fields all differ.
#include <gtest/gtest.h>

#include <cstdint>

#include "apishrmem.h"
#include "r7zzsrvcli.h"

namespace ringtest {

class RingFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    view = _APIShrMem________Alloc(R7ZZ_SRVCLI_COMM_SHM_SIZE, "R7KTShrMemServerComm");
    ASSERT_NE(view, nullptr);
    comm = static_cast<R7ZZSrvCliCommU*>(_APIShrMem______UserGet(view));
    ASSERT_TRUE(r7zzSrvCli_MutexCreate());
  }
  void TearDown() override {
    r7zzSrvCli_MutexDelete();
    _APIShrMem_________Free(view);
  }
  _APIShrMemAllocatedS* view = nullptr;
  R7ZZSrvCliCommU* comm = nullptr;
};

// A record made from its code alone, every field telling it apart.
inline R7ZZCliToSrvCmdS rec(std::uint32_t code) {
  const std::int32_t c = static_cast<std::int32_t>(code);
  return R7ZZCliToSrvCmdS{code, c * 10, -c, c << 16, 0x7FFFFFFF - c};
}

}  // namespace ringtest

// Command ring while another process holds the comm mutex: a put and a take
// give up after the 10 000 ms lock wait, report false and touch nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "apishrmem.h"
#include "r7zzsrvcli.h"
#include "ring_child.h"

namespace {

using Clock = std::chrono::steady_clock;
using ringtest::RingChild;

class RingLocked : public ::testing::Test {
 protected:
  void SetUp() override {
    view = _APIShrMem________Alloc(R7ZZ_SRVCLI_COMM_SHM_SIZE, "R7KTShrMemServerComm");
    ASSERT_NE(view, nullptr);
    comm = static_cast<R7ZZSrvCliCommU*>(_APIShrMem______UserGet(view));
    ASSERT_TRUE(r7zzSrvCli_MutexCreate());
    // Two records waiting, so that a take would find one.
    const R7ZZCliToSrvCmdS a{1, 2, 3, 4, 5}, b{6, 7, 8, 9, 10};
    ASSERT_TRUE(r7zzSrvCli_PutCommand(comm, &a));
    ASSERT_TRUE(r7zzSrvCli_PutCommand(comm, &b));
    holder = std::make_unique<RingChild>(std::vector<std::string>{"hold", "11000"});
    ASSERT_TRUE(holder->started());
    ASSERT_EQ(holder->readLine(), "held");
    before.assign(comm->bfRaw, comm->bfRaw + sizeof(R7ZZSrvCliCommU));
  }
  void TearDown() override {
    holder.reset();
    r7zzSrvCli_MutexDelete();
    _APIShrMem_________Free(view);
  }
  bool unchanged() const {
    return std::vector<std::uint8_t>(comm->bfRaw, comm->bfRaw + sizeof(R7ZZSrvCliCommU)) == before;
  }
  _APIShrMemAllocatedS* view = nullptr;
  R7ZZSrvCliCommU* comm = nullptr;
  std::unique_ptr<RingChild> holder;
  std::vector<std::uint8_t> before;
};

TEST_F(RingLocked, PutGivesUpAfterTheLockWait) {
  const R7ZZCliToSrvCmdS r{77, 1, 1, 1, 1};
  const auto t0 = Clock::now();
  EXPECT_FALSE(r7zzSrvCli_PutCommand(comm, &r));
  const auto took = Clock::now() - t0;
  EXPECT_GE(took, std::chrono::milliseconds(9900));
  EXPECT_LT(took, std::chrono::milliseconds(13000));
  EXPECT_TRUE(unchanged());
}

TEST_F(RingLocked, TakeGivesUpAfterTheLockWait) {
  R7ZZCliToSrvCmdS out{};
  const auto t0 = Clock::now();
  EXPECT_FALSE(r7zzSrvCli_GetCommand(comm, &out));
  const auto took = Clock::now() - t0;
  EXPECT_GE(took, std::chrono::milliseconds(9900));
  EXPECT_LT(took, std::chrono::milliseconds(13000));
  EXPECT_EQ(out.uCmnd, 0u);
  EXPECT_TRUE(unchanged());
  // Once the other process lets go, the waiting record is there.
  EXPECT_EQ(holder->readLine(4000), "released");
  ASSERT_TRUE(r7zzSrvCli_GetCommand(comm, &out));
  EXPECT_EQ(out.uCmnd, 1u);
}

}  // namespace

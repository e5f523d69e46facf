// Command ring while another process holds the comm mutex: a put and a take
// give up after the 10 000 ms lock wait, report false and touch nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "r7zzsrvcli.h"
#include "ring_child.h"
#include "ring_fixture.h"
#include "r7zztiming.h"
#include "testenv.h"

namespace {

using Clock = std::chrono::steady_clock;
using ringtest::RingChild;

const int kHoldMs = static_cast<int>(R7ZZ_TMO_MUTEX_WAIT_MS + t4kvrtest::loadSlackMs());

class RingLocked : public ringtest::RingFixture {
 protected:
  void SetUp() override {
    RingFixture::SetUp();
    if (HasFatalFailure()) return;
    // Two records waiting, so that a take would find one.
    const R7ZZCliToSrvCmdS a{1, 2, 3, 4, 5}, b{6, 7, 8, 9, 10};
    ASSERT_TRUE(r7zzSrvCli_PutCommand(comm, &a));
    ASSERT_TRUE(r7zzSrvCli_PutCommand(comm, &b));
    // Held well past the lock wait, so that a test held up on a loaded
    // machine still finds the lock taken for the whole of its wait.
    holder = std::make_unique<RingChild>(std::vector<std::string>{"hold", std::to_string(kHoldMs)});
    ASSERT_TRUE(holder->started());
    ASSERT_EQ(holder->readLine(), "held");
    before.assign(comm->bfRaw, comm->bfRaw + sizeof(R7ZZSrvCliCommU));
  }
  void TearDown() override {
    holder.reset();
    RingFixture::TearDown();
  }
  bool unchanged() const {
    return std::vector<std::uint8_t>(comm->bfRaw, comm->bfRaw + sizeof(R7ZZSrvCliCommU)) == before;
  }
  std::unique_ptr<RingChild> holder;
  std::vector<std::uint8_t> before;
};

TEST_F(RingLocked, PutGivesUpAfterTheLockWait) {
  const R7ZZCliToSrvCmdS r{77, 1, 1, 1, 1};
  const auto t0 = Clock::now();
  EXPECT_FALSE(r7zzSrvCli_PutCommand(comm, &r));
  const auto took = Clock::now() - t0;
  EXPECT_GE(took, std::chrono::milliseconds(9900));
  EXPECT_LT(took, std::chrono::milliseconds(R7ZZ_TMO_MUTEX_WAIT_MS + t4kvrtest::loadSlackMs()));
  EXPECT_TRUE(unchanged());
}

TEST_F(RingLocked, TakeGivesUpAfterTheLockWait) {
  R7ZZCliToSrvCmdS out{};
  const auto t0 = Clock::now();
  EXPECT_FALSE(r7zzSrvCli_GetCommand(comm, &out));
  const auto took = Clock::now() - t0;
  EXPECT_GE(took, std::chrono::milliseconds(9900));
  EXPECT_LT(took, std::chrono::milliseconds(R7ZZ_TMO_MUTEX_WAIT_MS + t4kvrtest::loadSlackMs()));
  EXPECT_EQ(out.uCmnd, 0u);
  EXPECT_TRUE(unchanged());
  // Once the other process lets go, the waiting record is there.
  EXPECT_EQ(holder->readLine(kHoldMs + t4kvrtest::scaledWaitMs(10000)), "released");
  ASSERT_TRUE(r7zzSrvCli_GetCommand(comm, &out));
  EXPECT_EQ(out.uCmnd, 1u);
}

}  // namespace

// The serial device between two processes: the sharing rule of the port
// record, taking over a port that another process holds open, and a port
// whose holder died.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "dev_testutil.h"
#include "devsim.h"
#include "os_helperdriver.h"
#include "serialdev.h"
#include "testenv.h"

namespace {

// dev_serial_helper, driven line by line over pipes.
class Helper : public ostest::Helper {
 public:
  Helper() : ostest::Helper("dev_serial_helper") {}
};

constexpr std::uint32_t kPortIdx = 6;  // port 7

// The helper inherits T4KVR_COM7 from this process.
class SerialProcessTest : public devtest::Port7Fixture {};

}  // namespace

TEST_F(SerialProcessTest, SecondProcessSharesOnlyWhenNeitherIsExclusive) {
  const struct {
    bool helperExcl;
    bool ourExcl;
    bool ok;
  } cases[] = {{true, false, false}, {false, true, false}, {true, true, false}, {false, false, true}};
  for (const auto& c : cases) {
    Helper h;
    ASSERT_EQ(h.cmd("ctor 6 " + std::to_string(c.helperExcl ? 1 : 0)), "ctor 1");
    bool ok = !c.ok;
    _SerialDevT dev(kPortIdx, c.ourExcl, &ok, 4);
    EXPECT_EQ(ok, c.ok) << c.helperExcl << c.ourExcl;
    EXPECT_EQ(h.cmd("dtor"), "gone");
  }
}

TEST_F(SerialProcessTest, PortHeldByAnotherProcessIsTakenOver) {
  Helper h;
  ASSERT_EQ(h.cmd("ctor 6 0"), "ctor 1");
  ASSERT_EQ(h.cmd("open"), "open 1");
  bool ok = false;
  _SerialDevT dev(kPortIdx, false, &ok, 4);
  ASSERT_TRUE(ok);
  int r = dev.CommDevOpen();
  if (r == 0) {
    std::uint32_t err = dev.CommDevGetLastCommError();
    if (err == EPERM || err == EACCES || err == ENOSYS)
      GTEST_SKIP() << "this system does not let one process take another's descriptor (" << err << ")";
  }
  ASSERT_EQ(r, 2);
  EXPECT_EQ(dev.CommDevGetState(), COMMCODE_TAKEN_OVER);
  EXPECT_TRUE(dev.CommDevIsOpened());
  SerialDevRecS* rec = dev.SerialDevRec();
  EXPECT_NE(rec->iHandle[0], -1);                  // the helper's descriptor
  EXPECT_EQ(rec->iHandle[1], dev.SerialDevFd());  // ours

  // The duplicate is the same open port: an exchange works through it.
  dev.CommDevCmdPrgTimeOut(1, 390, 0, 0);
  ASSERT_TRUE(dev.CommDevCmdSetTimeOut(72, 12, false));
  std::uint8_t req[12];
  devtest::makeRequest(req);
  ASSERT_TRUE(dev.CommDevCmdTxCmd(req, sizeof(req)));
  std::uint8_t ans[72];
  ASSERT_TRUE(dev.CommDevCmdRxCmd(ans, sizeof(ans)));
  devsim::Answer a;
  ASSERT_TRUE(devsim::decodeAnswer(ans, sizeof(ans), a));
  EXPECT_TRUE(a.checksumOk);

  // Our close leaves the port to the helper.
  dev.CommDevClose();
  EXPECT_FALSE(dev.CommDevIsOpened());
  EXPECT_EQ(dev.CommDevGetState(), COMMCODE_OPEN);
  EXPECT_EQ(rec->iHandle[1], -1);
  EXPECT_EQ(h.cmd("close"), "closed");
}

TEST_F(SerialProcessTest, PortOfADeadHolderCanBeOpenedAgain) {
  {
    Helper h;
    ASSERT_EQ(h.cmd("ctor 6 1"), "ctor 1");
    ASSERT_EQ(h.cmd("open"), "open 1");
    h.killNow();  // no close, no detach
  }
  bool ok = false;
  _SerialDevT dev(kPortIdx, true, &ok, 4);
  ASSERT_TRUE(ok);
  EXPECT_EQ(dev.SerialDevRec()->eState, COMMCODE_CLOSED);  // a fresh record
  EXPECT_EQ(dev.CommDevOpen(), 1);
}

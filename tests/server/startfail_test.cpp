// A client whose server program is missing, crashes, or reports a failed
// start: the start gives 3 quickly and leaves no process and no object.
// The client runs from a folder of its own, where "t4kvrserver" is whatever
// the test put there.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "r7zztiming.h"
#include "srvtest.h"

namespace {

using srvtest::Child;

// Processes that run the program file at `path`.
int processesRunning(const std::string& path) {
  int n = 0;
  DIR* d = opendir("/proc");
  if (d == nullptr) return 0;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    char buf[4096];
    std::string link = std::string("/proc/") + e->d_name + "/exe";
    ssize_t k = readlink(link.c_str(), buf, sizeof(buf) - 1);
    if (k <= 0) continue;
    std::string exe(buf, static_cast<size_t>(k));
    if (exe == path && srvtest::processAlive(std::stoi(e->d_name))) ++n;
  }
  closedir(d);
  return n;
}

struct Case {
  const char* what;
  const char* fake;  // nullptr: no server program at all
};

class StartFail : public ::testing::TestWithParam<Case> {};

TEST_P(StartFail, StartGivesThreeQuicklyAndLeavesNothing) {
  const Case c = GetParam();
  const std::string dir = srvtest::freshDir("startfail");
  ASSERT_TRUE(srvtest::copyProgram("client_helper", dir, "client_helper"));
  if (c.fake != nullptr) {
    ASSERT_TRUE(srvtest::copyProgram("fakesrv_helper", dir, "t4kvrserver"));
  }
  Child client(dir + "/client_helper", {}, {std::string("T4KVR_FAKESRV=") + (c.fake ? c.fake : "")});
  ASSERT_TRUE(client.started());

  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(client.cmd("start"), "3");
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_LT(ms, static_cast<long>(R7ZZ_TMO_SERVER_START_HANDSHAKE_MS))
      << "a start that cannot work does not wait out its bound";
  EXPECT_EQ(client.cmd("local"), "0");
  EXPECT_EQ(client.cmd("info"), "none") << "a failed start detaches";
  EXPECT_EQ(client.cmd("req 0"), "20");
  EXPECT_EQ(processesRunning(dir + "/t4kvrserver"), 0);
  client.send("exit");
  EXPECT_EQ(client.waitExit(t4kvrtest::scaledWaitMs(5000)), 0);
  std::vector<std::string> left;
  EXPECT_TRUE(srvtest::waitNoIpcObjects(t4kvrtest::scaledWaitMs(2000), &left)) << (left.empty() ? "" : left.front());
}

INSTANTIATE_TEST_SUITE_P(Server, StartFail,
                         ::testing::Values(Case{"missing", nullptr}, Case{"crash", "crash"},
                                           Case{"failed start", "fail"}),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           std::string n = i.param.what;
                           for (char& ch : n)
                             if (ch == ' ') ch = '_';
                           return n;
                         });

}  // namespace

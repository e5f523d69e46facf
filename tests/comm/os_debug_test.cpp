// Debug output lines: format, cut, sink selection.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "apiodebug.h"
#include "testenv.h"

namespace {

TEST(DebugLine, HasPrefixIdsTickAndText) {
  char line[API_ODEBUG_LINE_MAX];
  // The arguments are the prefix, two ids, the tick and the text. 0x1A2B gives "1a2b" and 0x3C
  // gives "003c" (at least four lowercase hex digits), 1234 gives "00001234" (at least eight
  // decimal digits), then the fixed "/-----ms]." and the text with a newline. The return value is
  // the length without the terminating NUL.
  std::size_t n = _APIODebug_LineFormat__(line, sizeof(line), "P", 0x1A2B, 0x3C, 1234, "T");
  EXPECT_STREQ(line, "P[1a2b:003c 00001234/-----ms].T\n");
  EXPECT_EQ(n, std::string(line).size());
  // Wider values are not cut to four or eight digits.
  _APIODebug_LineFormat__(line, sizeof(line), "", 0x12345, 0xABCDE, 4000000000u, "x");
  EXPECT_STREQ(line, "[12345:abcde 4000000000/-----ms].x\n");
}

TEST(DebugLine, LongLineIsCutAndStillEndsTheLine) {
  std::string body(400, 'b');
  char line[API_ODEBUG_LINE_MAX];
  // The formatter cuts the line to API_ODEBUG_LINE_MAX - 1 characters, keeping room for the NUL,
  // and still ends it with a newline, so the last kept body character sits just before the
  // newline.
  std::size_t n = _APIODebug_LineFormat__(line, sizeof(line), "P", 1, 2, 3, body.c_str());
  EXPECT_EQ(n, API_ODEBUG_LINE_MAX - 1);
  EXPECT_EQ(std::string(line).size(), API_ODEBUG_LINE_MAX - 1);
  EXPECT_EQ(line[n - 1], '\n');
  EXPECT_EQ(line[n - 2], 'b');
}

class DebugSink : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test writes to its own file named after the test. The file is removed first, so lines
    // left by an earlier run are never counted.
    path_ = t4kvrtest::tempDir() + "/debug_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::remove(path_.c_str());
  }
  void TearDown() override { unsetenv("T4KVR_DEBUG"); }
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    std::ifstream f(path_);
    std::string l;
    while (std::getline(f, l)) out.push_back(l);
    return out;
  }
  std::string path_;
};

TEST_F(DebugSink, EveryFormWritesOneLineToTheFile) {
  // T4KVR_DEBUG names the file that debug lines are appended to.
  setenv("T4KVR_DEBUG", path_.c_str(), 1);
  _APIODebug_OutputString("P", "T");
  _APIODebug_OutputString("P", "T", 1u);
  _APIODebug_OutputString("P", "T", 1u, 2u);
  _APIODebug_OutputString("P", "T", 0, 2u);  // literal 0: the two-value form
  _APIODebug_OutputString("P", "T", 1u, 2u, 3u);
  _APIODebug_OutputString("P", "T", "a", 5u);
  _APIODebug_OutputString("P", "T", "a", 5u, "b", 6u);
  auto got = lines();
  ASSERT_EQ(got.size(), 7u);
  char ids[32];
  std::snprintf(ids, sizeof(ids), "%04x:%04x", static_cast<unsigned>(getpid()),
                static_cast<unsigned>(syscall(SYS_gettid)));
  // The ids are the process id and the kernel thread id, each in at least four hex digits, and the
  // tick has eight or more digits. The captured tail is compared to the expected tails.
  const std::regex head(std::string("^P\\[") + ids + " [0-9]{8,}/-----ms\\]\\.(.*)$");
  // Plain values follow the text in brackets, for example "T[1][2]". Named values follow as "
  // name[value]".
  const char* tails[] = {"T", "T[1]", "T[1][2]", "T[0][2]", "T[1][2][3]", "T a[5]", "T a[5] b[6]"};
  for (std::size_t i = 0; i < got.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(got[i], m, head)) << got[i];
    EXPECT_EQ(m[1].str(), tails[i]);
  }
}

TEST_F(DebugSink, OffWithoutTheVariable) {
  // Whether the variable is unset or empty, nothing is written and the file is never created.
  unsetenv("T4KVR_DEBUG");
  _APIODebug_OutputString("P", "T");
  setenv("T4KVR_DEBUG", "", 1);
  _APIODebug_OutputString("P", "T");
  std::ifstream f(path_);
  EXPECT_FALSE(f.good());
}

TEST_F(DebugSink, MessageBoxAnswersOkAndLogs) {
  setenv("T4KVR_DEBUG", path_.c_str(), 1);
  // The message form answers 1 for each value and logs "text : value !".
  EXPECT_EQ(_APIODebug_OutputMessag("bad value", -3), 1);
  EXPECT_EQ(_APIODebug_OutputMessag("count", 7u), 1);
  auto got = lines();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NE(got[0].find("].bad value : -3 !"), std::string::npos) << got[0];
  EXPECT_NE(got[1].find("].count : 7 !"), std::string::npos) << got[1];
}

}  // namespace

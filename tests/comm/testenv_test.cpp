// The IPC prefix every test process makes its own, so that tests run side by
// side never meet each other's servers, consoles or shared memories, also
// when the shell sets one prefix for all of them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "testenv.h"

namespace {

// The prefix a test process started with the given T4KVR_IPC_PREFIX (unset
// for null) gets.
std::string prefixOfATestProcess(const char* stem) {
  const std::string helper = "'" + t4kvrtest::programDir() + "/testenv_helper'";
  const std::string command = stem != nullptr ? "T4KVR_IPC_PREFIX='" + std::string(stem) + "' exec " + helper
                                              : "exec env -u T4KVR_IPC_PREFIX " + helper;
  FILE* out = popen(command.c_str(), "r");
  if (out == nullptr) return "(not started)";
  std::string line;
  char buf[256];
  while (std::fgets(buf, sizeof buf, out) != nullptr) line += buf;
  const int status = pclose(out);
  if (status != 0) return "(ended with " + std::to_string(status) + ")";
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

TEST(TestIpcPrefix, EachTestProcessHasItsOwnWithTheEnvironmentsValueAsItsStem) {
  struct Case {
    const char* stem;  // null: unset
    const char* begins;
  };
  const Case cases[] = {{"shared_", "shared_t4kt"}, {nullptr, "t4kt"}, {"", "t4kt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stem != nullptr ? "stem '" + std::string(c.stem) + "'" : std::string("unset"));
    const std::string a = prefixOfATestProcess(c.stem);
    const std::string b = prefixOfATestProcess(c.stem);
    EXPECT_EQ(a.substr(0, std::strlen(c.begins)), c.begins);
    EXPECT_EQ(b.substr(0, std::strlen(c.begins)), c.begins);
    EXPECT_NE(a, b);
  }
}

// The test mains and the engine's fuzz runs both ask for the process's own
// prefix; the second must not move the process away from names it made.
TEST(TestIpcPrefix, ASecondRequestKeepsTheProcessPrefix) {
  const char* before = std::getenv("T4KVR_IPC_PREFIX");
  ASSERT_NE(before, nullptr);
  const std::string prefix = before;
  t4kvrtest::useOwnIpcPrefix();
  t4kvrtest::setUpProcessEnvironment();
  EXPECT_EQ(std::getenv("T4KVR_IPC_PREFIX"), prefix);
}

}  // namespace

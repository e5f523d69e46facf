// Path splitting and joining (Windows rules, on every platform) and the
// names of named objects.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "apifspath.h"
#include "apiipcname.h"

namespace {

// One row of the table: the input path and the four parts expected back, namely drive, directory,
// name and extension.
struct SplitCase {
  const char* path;
  const char* drive;
  const char* dir;
  const char* name;
  const char* ext;
};

class SplitPathTable : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitPathTable, SplitsIntoFourParts) {
  const SplitCase& c = GetParam();
  // The buffers are large enough for every row, so no part is cut.
  char drive[8], dir[64], name[64], ext[16];
  EXPECT_TRUE(_APIFSPath__SplitPath_s(c.path, drive, sizeof(drive), dir, sizeof(dir), name,
                                      sizeof(name), ext, sizeof(ext)));
  EXPECT_STREQ(drive, c.drive);
  EXPECT_STREQ(dir, c.dir);
  EXPECT_STREQ(name, c.name);
  EXPECT_STREQ(ext, c.ext);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SplitPathTable,
    ::testing::Values(SplitCase{"C:\\dir\\sub\\prog.exe", "C:", "\\dir\\sub\\", "prog", ".exe"},
                      SplitCase{"prog", "", "", "prog", ""},
                      SplitCase{"a.b\\c", "", "a.b\\", "c", ""},  // dot before the separator
                      SplitCase{"/usr/lib/x.tar.gz", "", "/usr/lib/", "x.tar", ".gz"},
                      SplitCase{"a/b\\c.d", "", "a/b\\", "c", ".d"},
                      SplitCase{"C:", "C:", "", "", ""},
                      SplitCase{"", "", "", "", ""},
                      SplitCase{"C:\\a\\b.txt:stream", "C:", "\\a\\", "b", ".txt"},
                      SplitCase{"ab:cd.e", "", "", "ab", ""},
                      SplitCase{"dir/.hidden", "", "dir/", "", ".hidden"},
                      SplitCase{"name.", "", "", "name", "."}));

TEST(SplitPath, OutputsMayBeAbsentOrTooSmall) {
  char dir[4], ext[2];
  // Null outputs are skipped, and each buffer given gets at most its size minus one characters
  // plus a terminator: a dir buffer of 4 takes \di, and an ext buffer of 2 takes only the dot.
  EXPECT_TRUE(_APIFSPath__SplitPath_s("C:\\dir\\sub\\prog.exe", nullptr, 0, dir, sizeof(dir),
                                      nullptr, 0, ext, sizeof(ext)));
  EXPECT_STREQ(dir, "\\di");  // cut, still terminated
  EXPECT_STREQ(ext, ".");
  // A null path with no outputs still returns true.
  EXPECT_TRUE(_APIFSPath__SplitPath_s(nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0));
}

TEST(MakePath, JoinsThePartsAndCutsAtTheSize) {
  char out[64];
  EXPECT_TRUE(_APIFSPath___MakePath_s(out, sizeof(out), "C:", "\\dir\\", "prog", ".exe"));
  EXPECT_STREQ(out, "C:\\dir\\prog.exe");
  // A null drive or a null extension is simply left out of the joined path.
  EXPECT_TRUE(_APIFSPath___MakePath_s(out, sizeof(out), nullptr, "/bin/", "t4kvrserver", nullptr));
  EXPECT_STREQ(out, "/bin/t4kvrserver");
  char small[8];
  // An 8-byte buffer holds the first 7 characters, C:\dir\, plus the terminator, and the call
  // still returns true.
  EXPECT_TRUE(_APIFSPath___MakePath_s(small, sizeof(small), "C:", "\\dir\\", "prog", ".exe"));
  EXPECT_STREQ(small, "C:\\dir\\");
}

TEST(OwnDir, IsTheFolderOfTheRunningProgram) {
  char dir[4096];
  ASSERT_TRUE(_APIFSPath___OwnDirGet(dir, sizeof(dir)));
  std::string d = dir;
  ASSERT_FALSE(d.empty());
  // The directory ends with a separator, so a file name can be appended directly.
  EXPECT_EQ(d.back(), '/');
  char tiny[2];
  // A 2-byte buffer cannot hold the directory, so the call fails and leaves an empty string.
  EXPECT_FALSE(_APIFSPath___OwnDirGet(tiny, sizeof(tiny)));
  EXPECT_STREQ(tiny, "");
}

TEST(IpcName, BeginsWithThePrefixAndHoldsNoSeparator) {
  // The prefix is copied before setenv changes the environment and is restored at the end, because
  // it is read from T4KVR_IPC_PREFIX on each call and later tests depend on it.
  const std::string saved = _APIIpcName______Prefix();
  setenv("T4KVR_IPC_PREFIX", "pfx_", 1);
  EXPECT_EQ(_APIIpcName________Make("R7KTShrMemServerInfo"), "pfx_R7KTShrMemServerInfo");
  // Both kinds of separator become underscores, and the prefix is added in front.
  EXPECT_EQ(_APIIpcName________Make("Global\\a/b"), "pfx_Global_a_b");
  // An empty or null name yields an empty result, with no prefix added.
  EXPECT_EQ(_APIIpcName________Make(""), "");
  EXPECT_EQ(_APIIpcName________Make(nullptr), "");
  char buf[8];
  // pfx_toolongname needs 16 bytes with its terminator but only 8 are given, so the call fails and
  // empties the buffer; pfx_abc fits in 8.
  EXPECT_FALSE(_APIIpcName________Make(buf, sizeof(buf), "toolongname"));
  EXPECT_STREQ(buf, "");
  EXPECT_TRUE(_APIIpcName________Make(buf, sizeof(buf), "abc"));
  EXPECT_STREQ(buf, "pfx_abc");
  unsetenv("T4KVR_IPC_PREFIX");
  EXPECT_STREQ(_APIIpcName______Prefix(), "");
  EXPECT_EQ(_APIIpcName________Make("x"), "x");
  setenv("T4KVR_IPC_PREFIX", saved.c_str(), 1);
}

}  // namespace

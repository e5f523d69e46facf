// The tar extractor on archives built here block by block: files, folders,
// skipped links, the end block, checksums, pausing after a number of files,
// modification times, and names that would leave the destination.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "maint_console.h"
#include "r7zzfileutils.h"
#include "tarextract.h"
#include "testenv.h"

using namespace mainttest;

namespace {

struct Entry {
  std::string name;
  char type = '0';
  std::vector<std::uint8_t> data;
  unsigned long long mtime = 1600000000;
  std::size_t declaredSize = static_cast<std::size_t>(-1);  // size field when it differs from the data
};

void octalField(std::uint8_t* p, std::size_t width, unsigned long long v) {
  std::string s(width - 1, '0');
  for (std::size_t i = width - 1; i-- > 0 && v > 0; v /= 8) s[i] = static_cast<char>('0' + v % 8);
  std::memcpy(p, s.data(), width - 1);
  p[width - 1] = 0;
}

std::vector<std::uint8_t> header(const Entry& e) {
  std::vector<std::uint8_t> h(512, 0);
  std::memcpy(h.data(), e.name.data(), std::min<std::size_t>(e.name.size(), 100));
  octalField(&h[100], 8, 0644);
  octalField(&h[108], 8, 0);
  octalField(&h[116], 8, 0);
  octalField(&h[124], 12, e.declaredSize != static_cast<std::size_t>(-1) ? e.declaredSize : e.data.size());
  octalField(&h[136], 12, e.mtime);
  h[156] = static_cast<std::uint8_t>(e.type);
  std::memcpy(&h[257], "ustar", 6);
  std::memcpy(&h[263], "00", 2);
  std::memset(&h[148], ' ', 8);
  unsigned sum = 0;
  for (std::uint8_t b : h) sum += b;
  char field[8];
  std::snprintf(field, sizeof field, "%06o", sum);
  std::memcpy(&h[148], field, 6);
  h[154] = 0;
  h[155] = ' ';
  return h;
}

std::vector<std::uint8_t> archive(const std::vector<Entry>& entries, int zeroBlocks = 2) {
  std::vector<std::uint8_t> a;
  for (const Entry& e : entries) {
    std::vector<std::uint8_t> h = header(e);
    a.insert(a.end(), h.begin(), h.end());
    std::vector<std::uint8_t> d = e.data;
    d.resize((d.size() + 511) / 512 * 512, 0);
    a.insert(a.end(), d.begin(), d.end());
  }
  a.insert(a.end(), static_cast<std::size_t>(zeroBlocks) * 512, 0);
  return a;
}

std::vector<std::uint8_t> bytesOf(const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

std::wstring wide(const std::string& s) { return QString::fromStdString(s).toStdWString(); }

class TarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Untar_Reset();
    std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    base = t4kvrtest::tempDir() + "/tar_" + test;
    dest = base + "/dest/";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dest)));
  }
  void TearDown() override { Untar_Reset(); }

  // Writes the archive and extracts it (file count n).
  int extract(const std::vector<std::uint8_t>& tar, int n = 0, const std::string& name = "a.tar") {
    writeBytes(base + "/" + name, tar);
    return Untar_Extract(wide(base + "/" + name).c_str(), wide(dest).c_str(), n);
  }
  int resume() { return Untar_Extract(nullptr, wide(dest).c_str(), 0); }
  bool exists(const std::string& rel) const { return QFileInfo::exists(QString::fromStdString(dest + rel)); }
  bool isDir(const std::string& rel) const { return QFileInfo(QString::fromStdString(dest + rel)).isDir(); }

  std::string base, dest;
};

}  // namespace

TEST(TarOctal, FieldsAreReadAsOctalDigits) {
  struct Row {
    const char* field;
    int len;
    unsigned long long value;
  } rows[] = {{"0000644", 8, 0644},        {"  17 ", 5, 017},         {"", 0, 0},
              {"xx12a7", 6, 012},          {"00000001750\0", 12, 01750}, {"777777777777", 12, 0777777777777ull},
              {"1234", 2, 012},            {"8", 1, 0},               {" \0 7", 4, 7}};
  for (const Row& r : rows) EXPECT_EQ(Untar_OctalParse(r.field, r.len), r.value) << r.field;
}

TEST_F(TarTest, ExtractsFilesAndFoldersWithTheirTimes) {
  std::vector<Entry> e = {
      {"pkg/", '5', {}, 1500000000},
      {"pkg/a.txt", '0', bytesOf("alpha"), 1600000000},
      {"b.bin", '\0', pattern(1300), 1234567890},
      {"pkg/sub/", '5', {}},
      {"pkg/sub/c.dat", '7', pattern(512, 2), 1700000001},
      {"pkg/empty", '0', {}, 1111111111},
  };
  ASSERT_EQ(extract(archive(e)), UNTAR_END);
  EXPECT_TRUE(isDir("pkg"));
  EXPECT_TRUE(isDir("pkg/sub"));
  EXPECT_EQ(fileBytes(dest + "pkg/a.txt"), bytesOf("alpha"));
  EXPECT_EQ(fileBytes(dest + "b.bin"), pattern(1300));
  EXPECT_EQ(fileBytes(dest + "pkg/sub/c.dat"), pattern(512, 2));
  EXPECT_TRUE(exists("pkg/empty"));
  EXPECT_TRUE(fileBytes(dest + "pkg/empty").empty());
  for (const Entry& x : e) {
    if (x.type == '5') continue;
    struct stat st {};
    ASSERT_EQ(::stat((dest + x.name).c_str(), &st), 0) << x.name;
    EXPECT_EQ(static_cast<unsigned long long>(st.st_mtime), x.mtime) << x.name;
  }
  // Extracting again replaces the files.
  writeBytes(dest + "pkg/a.txt", bytesOf("changed and longer"));
  ASSERT_EQ(extract(archive(e)), UNTAR_END);
  EXPECT_EQ(fileBytes(dest + "pkg/a.txt"), bytesOf("alpha"));
}

TEST_F(TarTest, EndOfArchive) {
  std::vector<Entry> e = {{"a", '0', bytesOf("1")}};
  EXPECT_EQ(extract(archive(e, 1)), UNTAR_END);
  EXPECT_TRUE(exists("a"));
  // Without any end block the next header is short.
  EXPECT_EQ(extract(archive(e, 0)), UNTAR_CORRUPT);
  EXPECT_EQ(extract({}), UNTAR_CORRUPT);
  std::vector<std::uint8_t> cut = archive(e, 0);
  cut.resize(700);
  EXPECT_EQ(extract(cut), UNTAR_CORRUPT);
  EXPECT_EQ(Untar_Extract(wide(base + "/missing.tar").c_str(), wide(dest).c_str(), 0), UNTAR_OPEN);
  EXPECT_EQ(resume(), UNTAR_NO_ARCHIVE);
}

TEST_F(TarTest, EveryHeaderByteIsCoveredByTheChecksum) {
  std::vector<Entry> e = {{"file.txt", '0', bytesOf("content")}};
  ASSERT_EQ(extract(archive(e)), UNTAR_END);
  for (std::size_t pos : {0u, 5u, 99u, 100u, 124u, 130u, 136u, 150u, 156u, 257u, 300u, 511u}) {
    std::vector<std::uint8_t> tar = archive(e);
    tar[pos] ^= 0x01;
    EXPECT_EQ(extract(tar), UNTAR_CORRUPT) << "byte " << pos;
  }
}

TEST_F(TarTest, LinksDevicesAndFifosMakeNothingAndKeepTheHeadersInStep) {
  std::vector<Entry> e = {
      {"hard", '1', {}},        {"sym", '2', {}},  {"chr", '3', {}}, {"blk", '4', {}},
      {"fifo", '6', pattern(700)},  // odd, but its data is skipped
      {"after.txt", '0', bytesOf("still here")},
  };
  ASSERT_EQ(extract(archive(e)), UNTAR_END);
  for (const char* n : {"hard", "sym", "chr", "blk", "fifo"}) EXPECT_FALSE(exists(n)) << n;
  EXPECT_EQ(fileBytes(dest + "after.txt"), bytesOf("still here"));
}

TEST_F(TarTest, ExistingFolderIsLeftAsItIs) {
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dest + "pkg")));
  writeBytes(dest + "pkg/keep.txt", bytesOf("keep"));
  ASSERT_EQ(extract(archive({{"pkg/", '5', {}}})), UNTAR_END);
  EXPECT_EQ(fileBytes(dest + "pkg/keep.txt"), bytesOf("keep"));
}

TEST_F(TarTest, PausesAfterTheGivenNumberOfFilesAndGoesOn) {
  std::vector<Entry> e = {
      {"one", '0', bytesOf("1")}, {"dir/", '5', {}}, {"dir/two", '0', bytesOf("2")}, {"three", '0', bytesOf("3")}};
  EXPECT_EQ(extract(archive(e), 2), UNTAR_PAUSED);
  EXPECT_TRUE(exists("one"));
  EXPECT_TRUE(exists("dir/two"));
  EXPECT_FALSE(exists("three"));
  EXPECT_EQ(resume(), UNTAR_END);
  EXPECT_TRUE(exists("three"));
  EXPECT_EQ(resume(), UNTAR_NO_ARCHIVE);

  // Slices of one file each, then the end.
  int results[4] = {};
  results[0] = extract(archive(e), 1);
  for (int i = 1; i < 4; ++i) results[i] = Untar_Extract(nullptr, wide(dest).c_str(), 1);
  EXPECT_EQ(results[0], UNTAR_PAUSED);
  EXPECT_EQ(results[1], UNTAR_PAUSED);
  EXPECT_EQ(results[2], UNTAR_PAUSED);
  EXPECT_EQ(results[3], UNTAR_END);

  // A new archive while one is paused starts from its own beginning.
  EXPECT_EQ(extract(archive(e), 1), UNTAR_PAUSED);
  EXPECT_EQ(extract(archive({{"other", '0', bytesOf("o")}, {"other2", '0', bytesOf("p")}}), 1, "b.tar"),
            UNTAR_PAUSED);
  EXPECT_EQ(resume(), UNTAR_END);
  EXPECT_TRUE(exists("other2"));
}

namespace {
int g_timeCalls = 0;
bool failSecondTime(const wchar_t*, const FileStampRecord*) { return ++g_timeCalls < 2; }
}  // namespace

TEST_F(TarTest, FileTimeThatCannotBeSetEndsTheExtraction) {
  g_timeCalls = 0;
  Untar_FileTimeSetterSet(failSecondTime);
  std::vector<Entry> e = {{"a", '0', bytesOf("a")}, {"b", '0', bytesOf("b")}, {"c", '0', bytesOf("c")}};
  EXPECT_EQ(extract(archive(e)), UNTAR_FILE_TIME);
  EXPECT_TRUE(exists("a"));
  EXPECT_TRUE(exists("b"));
  EXPECT_FALSE(exists("c"));
  EXPECT_EQ(resume(), UNTAR_NO_ARCHIVE);
}

TEST_F(TarTest, FileThatCannotBeCreatedIsAWriteFailure) {
  std::vector<Entry> e = {{"first", '0', bytesOf("1")}, {"nodir/x", '0', bytesOf("x")}, {"last", '0', bytesOf("2")}};
  EXPECT_EQ(extract(archive(e)), UNTAR_WRITE);
  EXPECT_TRUE(exists("first"));
  EXPECT_FALSE(exists("last"));
  EXPECT_EQ(resume(), UNTAR_NO_ARCHIVE);
}

TEST_F(TarTest, NamesThatLeaveTheDestinationMakeTheArchiveCorrupt) {
  struct Row {
    const char* name;
    char type;
    const char* outside;  // path below base that must not appear
  } rows[] = {
      {"../evil", '0', "evil"},          {"../evildir/", '5', "evildir"},   {"a/../../evil2", '0', "evil2"},
      {"/abs/evil", '0', "dest/abs"},    {"ok/../inside", '0', "dest/inside"}, {"..", '5', nullptr},
      {"x/..", '0', nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<Entry> e = {{"good.txt", '0', bytesOf("g")}, {r.name, r.type, bytesOf("bad")},
                            {"later.txt", '0', bytesOf("l")}};
    EXPECT_EQ(extract(archive(e)), UNTAR_CORRUPT);
    EXPECT_TRUE(exists("good.txt"));
    EXPECT_FALSE(exists("later.txt"));
    if (r.outside != nullptr) {
      EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(base + "/" + r.outside)));
    }
    QFile::remove(QString::fromStdString(dest + "good.txt"));
  }
  // Names with dots that stay inside are fine.
  ASSERT_EQ(extract(archive({{"./dot/", '5', {}}, {"./dot/..name", '0', bytesOf("d")}, {"a..b", '0', bytesOf("e")}})),
            UNTAR_END);
  EXPECT_TRUE(exists("dot/..name"));
  EXPECT_TRUE(exists("a..b"));
}

TEST_F(TarTest, PathLongerThanTheBufferIsRefused) {
  // The joined path holds at most 255 characters.
  ASSERT_LT(base.size(), 150u);
  std::string deep = base + "/" + std::string(200 - base.size() - 2, 'd') + "/";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(deep)));
  const std::size_t room = 255 - deep.size();
  std::vector<Entry> fits = {{std::string(room, 'f'), '0', bytesOf("x")}};
  std::vector<Entry> over = {{std::string(room + 1, 'o'), '0', bytesOf("x")}};
  writeBytes(base + "/fits.tar", archive(fits));
  writeBytes(base + "/over.tar", archive(over));
  ASSERT_LE(room + 1, 100u);
  EXPECT_EQ(Untar_Extract(wide(base + "/fits.tar").c_str(), wide(deep).c_str(), 0), UNTAR_END);
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(deep + std::string(room, 'f'))));
  EXPECT_EQ(Untar_Extract(wide(base + "/over.tar").c_str(), wide(deep).c_str(), 0), UNTAR_CORRUPT);
}

TEST_F(TarTest, NoSeparatorIsPutBetweenFolderAndName) {
  writeBytes(base + "/a.tar", archive({{"name.txt", '0', bytesOf("n")}}));
  std::string folder = base + "/pre";
  EXPECT_EQ(Untar_Extract(wide(base + "/a.tar").c_str(), wide(folder).c_str(), 0), UNTAR_END);
  EXPECT_EQ(fileBytes(base + "/prename.txt"), bytesOf("n"));
}

TEST_F(TarTest, DataShorterThanTheSizeIsCorrupt) {
  std::vector<Entry> e = {{"a", '0', pattern(100)}};
  e[0].declaredSize = 2000;
  std::vector<std::uint8_t> tar = archive(e, 0);
  EXPECT_EQ(extract(tar), UNTAR_CORRUPT);
}

TEST_F(TarTest, ArchiveMadeByTheTarProgram) {
  if (std::system("tar --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no tar program";
  const std::string src = base + "/src";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(src + "/fw/sub")));
  writeBytes(src + "/fw/main.bin", pattern(5000, 4));
  writeBytes(src + "/fw/sub/ver.txt", bytesOf("V1.2.3\n"));
  ASSERT_EQ(std::system(("touch -d @1500000000 '" + src + "/fw/main.bin' && ln -s main.bin '" + src +
                         "/fw/link' && tar --format=ustar -cf '" + base + "/gnu.tar' -C '" + src + "' .")
                            .c_str()),
            0);
  ASSERT_EQ(Untar_Extract(wide(base + "/gnu.tar").c_str(), wide(dest).c_str(), 0), UNTAR_END);
  EXPECT_EQ(fileBytes(dest + "fw/main.bin"), pattern(5000, 4));
  EXPECT_EQ(fileBytes(dest + "fw/sub/ver.txt"), bytesOf("V1.2.3\n"));
  EXPECT_FALSE(QFileInfo(QString::fromStdString(dest + "fw/link")).exists());
  struct stat st {};
  ASSERT_EQ(::stat((dest + "fw/main.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1500000000);
}

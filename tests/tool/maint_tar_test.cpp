// The tar extractor on archives built here block by block: files, folders,
// skipped links, the end block, checksums, pausing after a number of files,
// modification times, names that would leave the destination or hold what
// no file name should, and the long names of GNU tar (long-name entries,
// extended headers, the ustar prefix), also in archives of the tar program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "maint_console.h"
#include "r7zzfileutils.h"
#include "tarblocks.h"
#include "tarextract.h"
#include "testenv.h"

using namespace mainttest;

namespace {

using Entry = tartest::TarEntry;
using tartest::bytesOf;
using tartest::paxRecords;

// Builds the archive bytes through tartest::tarArchive, ending with zeroBlocks all-zero blocks;
// the default of two is the usual end, and the end-of-archive test passes one or none to see how
// the extractor reacts.
std::vector<std::uint8_t> archive(const std::vector<Entry>& entries, int zeroBlocks = 2) {
  return tartest::tarArchive(entries, zeroBlocks);
}

// Untar_Extract and Untar_List take wide-character paths, so UTF-8 paths go through QString into a
// std::wstring.
std::wstring wide(const std::string& s) { return QString::fromStdString(s).toStdWString(); }

// Each test gets its own folder under the temporary directory, named after the test, holding the
// archives and the extraction target dest.
class TarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears any extraction left paused, so a pause from an earlier test cannot be resumed here;
    // TearDown does the same on the way out.
    Untar_Reset();
    std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    base = t4kvrtest::tempDir() + "/tar_" + test;
    // The trailing slash is required: the extractor puts the entry name straight after the folder
    // with no separator of its own, as NoSeparatorIsPutBetweenFolderAndName shows.
    dest = base + "/dest/";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dest)));
  }
  void TearDown() override { Untar_Reset(); }

  // Writes the archive and extracts it (file count n).
  int extract(const std::vector<std::uint8_t>& tar, int n = 0, const std::string& name = "a.tar") {
    // The archive goes into base, beside dest rather than inside it, so listings of dest see only
    // what was extracted.
    writeBytes(base + "/" + name, tar);
    // n is the number of files after which the extraction pauses; 0 lets it run to the end block
    // or the first failure.
    return Untar_Extract(wide(base + "/" + name).c_str(), wide(dest).c_str(), n);
  }
  // A null archive path continues the paused extraction into the same folder; with nothing paused
  // the result is UNTAR_NO_ARCHIVE.
  int resume() { return Untar_Extract(nullptr, wide(dest).c_str(), 0); }
  // Paths are relative to dest.
  bool exists(const std::string& rel) const { return QFileInfo::exists(QString::fromStdString(dest + rel)); }
  bool isDir(const std::string& rel) const { return QFileInfo(QString::fromStdString(dest + rel)).isDir(); }

  std::string base, dest;
};

}  // namespace

// Untar_OctalParse reads at most len bytes, skips anything before the first octal digit and stops
// at the next non-digit. So "xx12a7" gives 012, "1234" with len 2 gives 012, " \0 7" gives 7, and
// "8" gives 0 because 8 is no octal digit.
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

namespace {

// GNU tar's listing of the archive (numeric owners, times in UTC) and
// whether it read the archive without a complaint; nullopt without GNU tar.
std::optional<std::pair<bool, std::string>> gnuTarListing(const std::vector<std::uint8_t>& tar) {
  // Checked once per process; only GNU tar prints "GNU tar" in its version text.
  static const bool gnu = std::system("tar --version 2>/dev/null | grep -q 'GNU tar'") == 0;
  if (!gnu) return std::nullopt;
  // One fixed file name for every call, so each listing overwrites the one before.
  const std::string base = t4kvrtest::tempDir() + "/gnulist";
  writeBytes(base + ".tar", tar);
  // TZ=UTC0 and --numeric-owner make the listing independent of the host's time zone and user
  // database, so two listings can be compared byte for byte.
  const int status = std::system(("TZ=UTC0 tar --numeric-owner --full-time -tvf '" + base + ".tar' > '" + base +
                                  ".out' 2> '" + base + ".err'")
                                     .c_str());
  const std::vector<std::uint8_t> out = fileBytes(base + ".out");
  // first holds true only when tar exited with 0 and wrote nothing to stderr; second holds the
  // listing text from stdout.
  return std::make_pair(status == 0 && fileBytes(base + ".err").empty(), std::string(out.begin(), out.end()));
}

}  // namespace

// Untar_OctalPlain returns true only for fields that every reader reads as the same number,
// storing that number; the second loop checks this claim against GNU tar itself.
TEST(TarOctal, PlainFieldsAreThoseEveryReaderReadsAlike) {
  struct Row {
    std::string field;
    bool plain;
    unsigned long long value;
    bool gnuRefuses = false;  // GNU tar complains about the field
  } rows[] = {
      // As tar programs write them.
      {std::string("0000644\0", 8), true, 0644},
      {std::string("00000001750\0", 12), true, 01750},
      {std::string("012345\0 ", 8), true, 012345},
      {"777777777777", true, 0777777777777ull},
      {std::string("  1750 \0", 8), true, 01750},
      {"     17 ", true, 017},
      // Empty fields: GNU tar's devmajor and devminor, and a NUL after
      // blanks, also behind a NUL at the start.
      {std::string(8, '\0'), true, 0},
      {std::string(12, '\0'), true, 0},
      {std::string(" \0 \0\0\0\0\0", 8), true, 0},
      {std::string(7, ' ') + '\0', true, 0},
      {std::string(11, ' ') + '\0', true, 0},
      {std::string("      \0 ", 8), true, 0},
      {std::string("\0\0      ", 8), true, 0},
      {std::string("\0 \0     ", 8), true, 0},
      // Read otherwise by one reader or another.
      {std::string("\0000000002000\0", 12), false, 0},  // a NUL first: 0 for some, 1024 for others
      {std::string(8, ' '), false, 0, true},  // blanks alone
      {std::string(12, ' '), false, 0, true},
      {std::string("\0       ", 8), false, 0, true},  // GNU tar passes over the NUL and finds blanks alone
      {std::string("0001 750", 8), false, 0},
      {std::string("0000648\0", 8), false, 0},
      {std::string("00017x0\0", 8), false, 0},
      {std::string("-000001\0", 8), false, 0},
      {std::string("+000001\0", 8), false, 0},
      {std::string("\t000644\0", 8), false, 0},
      {std::string("0000644\n", 8), false, 0},
      {std::string("\x80\0\0\0\0\0\0\x0a", 8), false, 0},  // base 256
  };
  for (const Row& r : rows) {
    // 99 is a sentinel: a plain row must overwrite it with the number taken.
    unsigned long long v = 99;
    EXPECT_EQ(Untar_OctalPlain(r.field.data(), static_cast<int>(r.field.size()), &v), r.plain) << r.field;
    if (r.plain) {
      EXPECT_EQ(v, r.value) << r.field;
    }
  }
  // GNU tar reads every field taken as plain without a complaint, as the
  // number taken, and complains about those rows that say so: a field of 8
  // as the uid, one of 12 as the modification time, listed beside the same
  // entry with the number as tar programs write it.
  for (const Row& r : rows) {
    // Only two widths can be placed in the header: 8 bytes go to offset 108, the uid, and 12 bytes
    // to offset 136, the modification time.
    ASSERT_TRUE(r.field.size() == 8 || r.field.size() == 12) << r.field;
    const std::size_t offset = r.field.size() == 8 ? 108 : 136;
    // raw puts the field's bytes at the given header offset in place of what the builder writes
    // there.
    Entry odd{"odd.txt", '0', bytesOf("odd")};
    odd.raw = {{offset, r.field}};
    const auto listed = gnuTarListing(archive({odd}));
    // Leaves the whole test on the first row when GNU tar is not installed.
    if (!listed) GTEST_SKIP() << "no GNU tar";
    if (r.gnuRefuses) {
      EXPECT_FALSE(listed->first) << r.field;
    }
    unsigned long long v = 0;
    // Fields not taken as plain have no number to compare against, so only the refusal check above
    // applies to them.
    if (!Untar_OctalPlain(r.field.data(), static_cast<int>(r.field.size()), &v)) continue;
    // Digits and a NUL, or digits alone when they fill the field.
    const int width = static_cast<int>(r.field.size());
    char number[16];
    // Writes width-1 octal digits, leaving room for the NUL that ends the field; for 01750 in a
    // field of 8 that is "0001750" plus NUL.
    std::snprintf(number, sizeof number, "%0*llo", width - 1, v);
    // A number that needs every byte, such as 0777777777777 with its 12 digits in a field of 12,
    // is written again with width digits and no NUL.
    if (static_cast<int>(std::strlen(number)) > width - 1) std::snprintf(number, sizeof number, "%0*llo", width, v);
    Entry same = odd;
    // Replaces odd's override, so the two archives differ only in how that one field is written.
    same.raw = {{offset, number}};
    const auto expected = gnuTarListing(archive({same}));
    // The reference form must itself be listed without a complaint, or the comparison below means
    // nothing.
    ASSERT_TRUE(expected && expected->first) << number;
    EXPECT_TRUE(listed->first) << r.field;
    // Equal listings show that GNU tar read the odd field as the same number as the plain one.
    EXPECT_EQ(listed->second, expected->second) << r.field;
  }
}

TEST_F(TarTest, ExtractsFilesAndFoldersWithTheirTimes) {
  // Type '\0' and type '7' are extracted as regular files, as the checks below show; "pkg/sub/"
  // takes the builder's default time.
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
    // Folder times are left unchecked; creating entries inside a folder changes its time in any
    // case.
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
  // A single zero block is already taken as the end of the archive.
  EXPECT_EQ(extract(archive(e, 1)), UNTAR_END);
  EXPECT_TRUE(exists("a"));
  // Without any end block the next header is short.
  EXPECT_EQ(extract(archive(e, 0)), UNTAR_CORRUPT);
  // An empty file has not even a first header.
  EXPECT_EQ(extract({}), UNTAR_CORRUPT);
  std::vector<std::uint8_t> cut = archive(e, 0);
  // The archive without end blocks is one header plus one data block, 1024 bytes; cutting it to
  // 700 leaves the data block short.
  cut.resize(700);
  EXPECT_EQ(extract(cut), UNTAR_CORRUPT);
  EXPECT_EQ(Untar_Extract(wide(base + "/missing.tar").c_str(), wide(dest).c_str(), 0), UNTAR_OPEN);
  // A failed extraction leaves nothing paused.
  EXPECT_EQ(resume(), UNTAR_NO_ARCHIVE);
}

TEST_F(TarTest, EveryHeaderByteIsCoveredByTheChecksum) {
  std::vector<Entry> e = {{"file.txt", '0', bytesOf("content")}};
  ASSERT_EQ(extract(archive(e)), UNTAR_END);
  // The positions reach into the name, mode, size, modification time, the checksum field itself
  // (150), the type flag (156), the magic (257), the group name (300) and the last padding byte
  // (511).
  for (std::size_t pos : {0u, 5u, 99u, 100u, 124u, 130u, 136u, 150u, 156u, 257u, 300u, 511u}) {
    std::vector<std::uint8_t> tar = archive(e);
    // Flipping the lowest bit moves the byte's value by one, for example a NUL becomes 0x01, so
    // any sum over the header changes.
    tar[pos] ^= 0x01;
    EXPECT_EQ(extract(tar), UNTAR_CORRUPT) << "byte " << pos;
  }
}

TEST_F(TarTest, AChecksumOverSignedBytesIsTakenToo) {
  // An owner's name with bytes above 0x7F: the sums over unsigned and over
  // signed bytes differ, and tar programs have written either.
  Entry e{"owner.txt", '0', bytesOf("signed")};
  // Offset 265 is the owner's name field; every byte above 0x7F counts 256 less in a sum over
  // signed bytes than in one over unsigned bytes.
  e.raw = {{265, "j\xf6rg\xe9"}};
  e.signedChecksum = true;
  Entry asUnsigned = e;
  asUnsigned.signedChecksum = false;
  // Proves that the two checksum forms really differ, so both paths of the reader are exercised.
  ASSERT_NE(tartest::tarHeader(e), tartest::tarHeader(asUnsigned));
  for (const Entry& x : {e, asUnsigned}) {
    SCOPED_TRACE(x.signedChecksum ? "signed" : "unsigned");
    ASSERT_EQ(extract(archive({x})), UNTAR_END);
    EXPECT_EQ(fileBytes(dest + "owner.txt"), bytesOf("signed"));
    writeBytes(base + "/l.tar", archive({x}));
    // Listing headers accepts both checksum forms too.
    EXPECT_EQ(Untar_List(wide(base + "/l.tar").c_str(), UNTAR_LIST_HEADERS, nullptr), UNTAR_END);
    // Still a checksum: one byte off matches neither sum.
    std::vector<std::uint8_t> off = archive({x});
    // Byte 266 is inside the same owner field; one bit off moves both sums by one, so neither the
    // signed nor the unsigned sum matches any more.
    off[266] ^= 0x01;
    EXPECT_EQ(extract(off), UNTAR_CORRUPT);
  }
}

// Listing in UNTAR_LIST_HEADERS mode reports, in field, the name of the first header field that
// readers would read differently, or an empty string when every field is plain.
TEST_F(TarTest, HeadersNameTheFieldThatReadersMayReadOtherwise) {
  // Each header field in a form that one reader reads otherwise than
  // another, on the middle one of three entries.
  struct Row {
    const char* what;
    std::vector<std::pair<std::size_t, std::string>> raw;
    std::string chksumForm;
    std::string field;
  } rows[] = {
      {"mode with an 8", {{100, "0000648"}}, "", "mode"},
      {"uid with a blank between digits", {{108, "0001 75"}}, "", "uid"},
      {"gid with a minus", {{116, "-000001"}}, "", "gid"},
      {"size behind a NUL", {{124, std::string(1, '\0')}}, "", "size"},
      {"size in base 256", {{124, std::string("\x80\0\0\0\0\0\0\0\0\0\0\x05", 12)}}, "", "size"},
      {"mtime with a letter", {{136, "1470324753z"}}, "", "mtime"},
      {"chksum with a letter", {}, "%06ox ", "chksum"},
      {"devmajor after a tab", {{329, "\t000001"}}, "", "devmajor"},
      {"devminor with a line end", {{337, std::string("000001\n\0", 8)}}, "", "devminor"},
      {"size of blanks alone", {{124, std::string(12, ' ')}}, "", "size"},
      {"uid of blanks alone", {{108, std::string(8, ' ')}}, "", "uid"},
      {"devmajor of a NUL and blanks", {{329, std::string("\0       ", 8)}}, "", "devmajor"},
      {"prefix under POSIX ustar", {{345, "SUB"}}, "", "prefix"},
      {"prefix under GNU tar's magic", {{257, std::string("ustar  \0", 8)}, {345, "SUB"}}, "", "prefix"},
      {"prefix without a magic", {{257, std::string(8, '\0')}, {345, "SUB"}}, "", "prefix"},
      {"the first of two", {{100, "0000648"}, {345, "SUB"}}, "", "mode"},
      // Plain forms of other writers: nothing to name.
      {"blanks around the numbers",
       {{100, " 000644 "}, {108, "     0 "}, {124, "          5 "}, {329, std::string(7, ' ') + '\0'}},
       " %06o ",
       ""},
      {"empty devmajor and devminor", {{329, std::string(16, '\0')}}, "", ""},
      {"no digit but a NUL after the blanks",
       {{108, std::string(7, ' ') + '\0'}, {116, std::string("\0\0      ", 8)}, {337, std::string(" \0 \0\0\0\0\0", 8)}},
       "",
       ""},
  };
  // The odd entry sits between two plain ones, so the listing must both name its field and stay in
  // step to reach "z.txt".
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Entry odd{"odd.txt", '0', bytesOf("abcde")};
    odd.raw = r.raw;
    odd.chksumForm = r.chksumForm;
    writeBytes(base + "/f.tar", archive({{"a.txt", '0', bytesOf("a")}, odd, {"z.txt", '0', bytesOf("z")}}));
    std::vector<std::string> names, fields, longNames;
    // The visitor returns 0 to let the walk go on.
    const int result = Untar_List(wide(base + "/f.tar").c_str(), UNTAR_LIST_HEADERS, [&](const UntarEntryS& x) {
      names.push_back(x.name);
      fields.push_back(x.field);
      longNames.push_back(x.longName);
      return 0;
    });
    // A size read differently leaves the next header's place unknown, so the walk stops at the odd
    // entry with UNTAR_UNSUPPORTED and Untar_EntryName names it; fields then holds only the first
    // two headers.
    if (r.field == "size") {
      // Where the next header lies is not known.
      EXPECT_EQ(result, UNTAR_UNSUPPORTED);
      EXPECT_EQ(Untar_EntryName(), "odd.txt");
      EXPECT_EQ(fields, (std::vector<std::string>{"", "size"}));
      continue;
    }
    EXPECT_EQ(result, UNTAR_END);
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "odd.txt", "z.txt"}));
    EXPECT_EQ(fields, (std::vector<std::string>{"", r.field, ""}));
    // Every prefix row, whatever the magic, is reported with the name joined as prefix + "/" +
    // name.
    if (r.field == "prefix") {
      EXPECT_EQ(longNames[1], "SUB/odd.txt");
    }
  }
}

TEST_F(TarTest, LinksDevicesAndFifosMakeNothingAndKeepTheHeadersInStep) {
  // Hard links, symlinks, character and block devices and fifos make nothing; the fifo's 700
  // bytes, two blocks, must still be passed over by its size, or "after.txt" would never be
  // reached.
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
  // A folder entry for a folder that already exists must neither fail nor remove what the folder
  // holds.
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dest + "pkg")));
  writeBytes(dest + "pkg/keep.txt", bytesOf("keep"));
  ASSERT_EQ(extract(archive({{"pkg/", '5', {}}})), UNTAR_END);
  EXPECT_EQ(fileBytes(dest + "pkg/keep.txt"), bytesOf("keep"));
}

TEST_F(TarTest, PausesAfterTheGivenNumberOfFilesAndGoesOn) {
  std::vector<Entry> e = {
      {"one", '0', bytesOf("1")}, {"dir/", '5', {}}, {"dir/two", '0', bytesOf("2")}, {"three", '0', bytesOf("3")}};
  // With n = 2 the pause comes after "one" and "dir/two"; "dir/" does not count.
  EXPECT_EQ(extract(archive(e), 2), UNTAR_PAUSED);
  EXPECT_TRUE(exists("one"));
  EXPECT_TRUE(exists("dir/two"));
  EXPECT_FALSE(exists("three"));
  EXPECT_EQ(resume(), UNTAR_END);
  EXPECT_TRUE(exists("three"));
  // Once the end is reached nothing is left to resume.
  EXPECT_EQ(resume(), UNTAR_NO_ARCHIVE);

  // Slices of one file each, then the end.
  int results[4] = {};
  // With n = 1 each call extracts one file: calls one to three end paused after "one", "dir/two"
  // and "three", because the pause comes right after the n-th file, and only the fourth call reads
  // the end block and returns UNTAR_END.
  results[0] = extract(archive(e), 1);
  for (int i = 1; i < 4; ++i) results[i] = Untar_Extract(nullptr, wide(dest).c_str(), 1);
  EXPECT_EQ(results[0], UNTAR_PAUSED);
  EXPECT_EQ(results[1], UNTAR_PAUSED);
  EXPECT_EQ(results[2], UNTAR_PAUSED);
  EXPECT_EQ(results[3], UNTAR_END);

  // A new archive while one is paused starts from its own beginning.
  EXPECT_EQ(extract(archive(e), 1), UNTAR_PAUSED);
  // Starting a second archive drops the paused first one; the resume that follows continues b.tar,
  // so "other2" appears.
  EXPECT_EQ(extract(archive({{"other", '0', bytesOf("o")}, {"other2", '0', bytesOf("p")}}), 1, "b.tar"),
            UNTAR_PAUSED);
  EXPECT_EQ(resume(), UNTAR_END);
  EXPECT_TRUE(exists("other2"));
}

namespace {
int g_timeCalls = 0;
// Returns true on the first call (1 < 2) and false on the second (2 < 2), so the second file's
// time fails.
bool failSecondTime(const wchar_t*, const FileStampRecord*) { return ++g_timeCalls < 2; }
}  // namespace

TEST_F(TarTest, FileTimeThatCannotBeSetEndsTheExtraction) {
  g_timeCalls = 0;
  Untar_FileTimeSetterSet(failSecondTime);
  std::vector<Entry> e = {{"a", '0', bytesOf("a")}, {"b", '0', bytesOf("b")}, {"c", '0', bytesOf("c")}};
  // The time is set after a file is written, so "b" exists, the extraction ends there with
  // UNTAR_FILE_TIME and "c" is never written.
  EXPECT_EQ(extract(archive(e)), UNTAR_FILE_TIME);
  EXPECT_TRUE(exists("a"));
  EXPECT_TRUE(exists("b"));
  EXPECT_FALSE(exists("c"));
  EXPECT_EQ(resume(), UNTAR_NO_ARCHIVE);
}

TEST_F(TarTest, FileThatCannotBeCreatedIsAWriteFailure) {
  // "nodir/x" has no folder entry before it; the extractor does not create missing folders, so
  // opening the file fails.
  std::vector<Entry> e = {{"first", '0', bytesOf("1")}, {"nodir/x", '0', bytesOf("x")}, {"last", '0', bytesOf("2")}};
  // The failure ends the extraction with UNTAR_WRITE and leaves nothing to resume.
  EXPECT_EQ(extract(archive(e)), UNTAR_WRITE);
  EXPECT_TRUE(exists("first"));
  EXPECT_FALSE(exists("last"));
  EXPECT_EQ(resume(), UNTAR_NO_ARCHIVE);
}

TEST_F(TarTest, NamesThatLeaveTheDestinationOrHoldWhatNoNameShouldAreRefused) {
  struct Row {
    std::string name;
    char type;
    // outside is checked relative to base, one level above dest, where a climbing name would land;
    // "dest/abs" checks that an absolute name is not simply joined under dest either.
    const char* outside;  // path below base that must not appear
  } rows[] = {
      {"../evil", '0', "evil"},
      {"../evildir/", '5', "evildir"},
      {"a/../../evil2", '0', "evil2"},
      {"/abs/evil", '0', "dest/abs"},
      {"ok/../inside", '0', "dest/inside"},
      {"..", '5', nullptr},
      {"x/..", '0', nullptr},
      // A separator on Windows: "..\" climbs there.
      {"..\\evil3", '0', nullptr},
      {"sub\\file", '0', nullptr},
      // Line ends and other control characters would end or change a
      // console command the name is put into.
      {"A.TXT 5 1700000000\r\nformat *", '0', nullptr},
      {"A.TXT\n", '0', nullptr},
      {"BELL\x07.TXT", '0', nullptr},
      {"ESC\x1b[2J", '0', nullptr},
      {"DEL\x7f", '5', nullptr},
      {"TAB\tX", '0', nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<Entry> e = {{"good.txt", '0', bytesOf("g")}, {r.name, r.type, bytesOf("bad")},
                            {"later.txt", '0', bytesOf("l")}};
    // Every row ends the extraction at the bad entry with UNTAR_NAME, and Untar_EntryName gives
    // back the refused name exactly as stored. A ".." component is refused even when the path
    // would stay inside, as "ok/../inside" shows, and a backslash is refused whatever the
    // platform.
    EXPECT_EQ(extract(archive(e)), UNTAR_NAME);
    EXPECT_EQ(Untar_EntryName(), r.name);
    EXPECT_TRUE(exists("good.txt"));
    EXPECT_FALSE(exists("later.txt"));
    if (r.outside != nullptr) {
      EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(base + "/" + r.outside)));
    }
    // With "good.txt" gone dest must be empty: the refused entry left no file or folder, not even
    // a partial one.
    QFile::remove(QString::fromStdString(dest + "good.txt"));
    // Nothing but the destination's own entries.
    EXPECT_EQ(QDir(QString::fromStdString(dest)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());
    // base holds only the archive and dest, so nothing landed beside or above dest.
    EXPECT_EQ(QDir(QString::fromStdString(base)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{"a.tar", "dest"}));
  }
  // Names with dots and blanks that stay inside are fine.
  ASSERT_EQ(extract(archive({{"./dot/", '5', {}}, {"./dot/..name", '0', bytesOf("d")}, {"a..b", '0', bytesOf("e")},
                             {"with blank.txt", '0', bytesOf("w")}})),
            UNTAR_END);
  EXPECT_TRUE(exists("dot/..name"));
  EXPECT_TRUE(exists("a..b"));
  EXPECT_TRUE(exists("with blank.txt"));
}

TEST_F(TarTest, PathLongerThanTheBufferIsRefused) {
  // The joined path holds at most 255 characters.
  ASSERT_LT(base.size(), 150u);
  // deep has exactly 200 characters: base, a slash, 200 - base.size() - 2 letters d, and a closing
  // slash.
  std::string deep = base + "/" + std::string(200 - base.size() - 2, 'd') + "/";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(deep)));
  // room is 55, so a name of 55 characters joins to exactly 255 and one of 56 to 256.
  const std::size_t room = 255 - deep.size();
  std::vector<Entry> fits = {{std::string(room, 'f'), '0', bytesOf("x")}};
  std::vector<Entry> over = {{std::string(room + 1, 'o'), '0', bytesOf("x")}};
  writeBytes(base + "/fits.tar", archive(fits));
  writeBytes(base + "/over.tar", archive(over));
  // Both names fit the 100-byte name field, so no long-name entry is involved in the first two
  // archives.
  ASSERT_LE(room + 1, 100u);
  EXPECT_EQ(Untar_Extract(wide(base + "/fits.tar").c_str(), wide(deep).c_str(), 0), UNTAR_END);
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(deep + std::string(room, 'f'))));
  EXPECT_EQ(Untar_Extract(wide(base + "/over.tar").c_str(), wide(deep).c_str(), 0), UNTAR_TOO_LONG);
  // Also when the name comes from a long-name entry.
  std::vector<Entry> longOver = {{"././@LongLink", 'L', bytesOf(std::string(room + 1, 'o'))},
                                 {std::string(100, 'o'), '0', bytesOf("x")}};
  writeBytes(base + "/longover.tar", archive(longOver));
  EXPECT_EQ(Untar_Extract(wide(base + "/longover.tar").c_str(), wide(deep).c_str(), 0), UNTAR_TOO_LONG);
}

TEST_F(TarTest, NoSeparatorIsPutBetweenFolderAndName) {
  // folder below has no trailing slash, so the file lands in base as "pre" followed directly by
  // "name.txt".
  writeBytes(base + "/a.tar", archive({{"name.txt", '0', bytesOf("n")}}));
  std::string folder = base + "/pre";
  EXPECT_EQ(Untar_Extract(wide(base + "/a.tar").c_str(), wide(folder).c_str(), 0), UNTAR_END);
  EXPECT_EQ(fileBytes(base + "/prename.txt"), bytesOf("n"));
}

TEST_F(TarTest, DataShorterThanTheSizeIsCorrupt) {
  std::vector<Entry> e = {{"a", '0', pattern(100)}};
  // The header claims 2000 bytes while only 100 follow, and with no end blocks the data simply
  // runs out.
  e[0].declaredSize = 2000;
  std::vector<std::uint8_t> tar = archive(e, 0);
  EXPECT_EQ(extract(tar), UNTAR_CORRUPT);
}

TEST_F(TarTest, ArchiveMadeByTheTarProgram) {
  // Skipped when no tar program is installed.
  if (std::system("tar --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no tar program";
  const std::string src = base + "/src";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(src + "/fw/sub")));
  writeBytes(src + "/fw/main.bin", pattern(5000, 4));
  writeBytes(src + "/fw/sub/ver.txt", bytesOf("V1.2.3\n"));
  // touch sets a known modification time to check afterwards; the symlink must be skipped by the
  // extractor.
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

namespace {

// Every file and folder below root, relative, sorted ("a/", "a/b").
QStringList treeOf(const std::string& root) {
  QStringList out;
  const QString r = QString::fromStdString(root);
  std::function<void(const QString&)> walk = [&](const QString& rel) {
    const QDir dir(r + QLatin1Char('/') + rel);
    for (const QFileInfo& i : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
      const QString name = rel + i.fileName();
      if (i.isDir()) {
        out << name + QLatin1Char('/');
        walk(name + QLatin1Char('/'));
      } else {
        out << name;
      }
    }
  };
  walk(QString());
  out.sort();
  return out;
}

// 140 characters in all, longer than the 100-byte name field, so it needs a long-name entry or an
// extended header.
const std::string kLong = "long/" + std::string(60, 'd') + "/" + std::string(70, 'f') + ".txt";

}  // namespace

TEST_F(TarTest, LongNamesExtendedHeadersAndThePrefixNameTheEntry) {
  // The extractor does not create missing folders, so the folder of kLong is made beforehand.
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dest + "long/" + std::string(60, 'd'))));
  // In the GNU long-name entries, the long name replaces the cut name of the header after it. For
  // "pax/cut" the header claims 99 bytes while three follow: the extended header's size of 3 is
  // the one taken, which keeps the next header in step, and the fractional times lose their
  // fraction.
  std::vector<Entry> e = {
      // GNU tar: the long name, then the entry with the name cut to 100.
      {"././@LongLink", 'L', bytesOf(kLong + std::string(1, '\0'))},
      {kLong.substr(0, 100), '0', bytesOf("long file"), 1600000100, static_cast<std::size_t>(-1), "", true},
      {"././@LongLink", 'L', bytesOf("long/" + std::string(110, 'e') + "/")},
      {("long/" + std::string(110, 'e')).substr(0, 100), '5', {}},
      // A long link name, then the link: nothing at all.
      {"././@LongLink", 'K', bytesOf(std::string(150, 't'))},
      {"symlink", '2', {}},
      // A global header: its records set nothing here.
      {"pax_global_header", 'g', bytesOf(paxRecords({{"comment", "made for the test"}}))},
      // An extended header: path, size and time of the entry after it.
      {"./PaxHeaders/x", 'x',
       bytesOf(paxRecords({{"path", "pax/" + std::string(120, 'p')}, {"mtime", "1650000000.75"}, {"size", "3"},
                           {"atime", "1.5"}}))},
      {"pax/cut", '0', bytesOf("pax"), 1, 99},
      // An extended header with times only: the header's own name holds.
      {"./PaxHeaders/short", 'x', bytesOf(paxRecords({{"mtime", "1660000000.5"}, {"ctime", "1660000000"}}))},
      {"short.txt", '0', bytesOf("short")},
      // POSIX ustar: prefix + "/" + name.
      {"file.bin", '0', bytesOf("prefixed"), 1600000200, static_cast<std::size_t>(-1), "pre/" + std::string(90, 'x')},
      // GNU format: the bytes at the prefix's place are not a prefix.
      {"gnu.bin", '0', bytesOf("gnu"), 1600000300, static_cast<std::size_t>(-1), "", true, "12345670123"},
  };
  // Folders for the extended header's path and the prefixed file, made for the same reason as
  // above.
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dest + "pax")));
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dest + "pre/" + std::string(90, 'x'))));
  ASSERT_EQ(extract(archive(e)), UNTAR_END);
  EXPECT_EQ(fileBytes(dest + kLong), bytesOf("long file"));
  EXPECT_TRUE(isDir("long/" + std::string(110, 'e')));
  EXPECT_EQ(fileBytes(dest + "pax/" + std::string(120, 'p')), bytesOf("pax"));
  EXPECT_EQ(fileBytes(dest + "short.txt"), bytesOf("short"));
  EXPECT_EQ(fileBytes(dest + "pre/" + std::string(90, 'x') + "/file.bin"), bytesOf("prefixed"));
  EXPECT_EQ(fileBytes(dest + "gnu.bin"), bytesOf("gnu"));
  struct stat st {};
  ASSERT_EQ(::stat((dest + kLong).c_str(), &st), 0);
  // The long-name entry does not disturb the time of the header it names.
  EXPECT_EQ(st.st_mtime, 1600000100);
  ASSERT_EQ(::stat((dest + "pax/" + std::string(120, 'p')).c_str(), &st), 0);
  // From "1650000000.75" in the extended header, the fraction dropped.
  EXPECT_EQ(st.st_mtime, 1650000000);
  ASSERT_EQ(::stat((dest + "short.txt").c_str(), &st), 0);
  // From the extended header's mtime "1660000000.5"; its ctime and the atime above set nothing.
  EXPECT_EQ(st.st_mtime, 1660000000);
  // No header became a file, no name was cut.
  QStringList expected{"gnu.bin",
                                       "long/",
                                       QString::fromStdString("long/" + std::string(110, 'e') + "/"),
                                       QString::fromStdString("long/" + std::string(60, 'd') + "/"),
                                       QString::fromStdString(kLong),
                                       "pax/",
                                       QString::fromStdString("pax/" + std::string(120, 'p')),
                                       "pre/",
                                       QString::fromStdString("pre/" + std::string(90, 'x') + "/"),
                                       QString::fromStdString("pre/" + std::string(90, 'x') + "/file.bin"),
                                       "short.txt"};
  expected.sort();
  // The tree proves that no long-name entry, extended or global header was written as a file and
  // that no name was used cut to 100.
  EXPECT_EQ(treeOf(dest), expected);
}

TEST_F(TarTest, LongNamesAndExtendedHeadersThatCannotBeTakenAreRefused) {
  struct Row {
    const char* what;
    std::vector<Entry> entries;
    int result;
    const char* outside;  // path below base that must not appear
    bool last = false;    // the entries end the archive
  };
  // Each row's entries come after "first.txt"; unless last is set, "later.txt" follows them, and
  // it must never be written.
  const std::vector<Row> rows = {
      {"long name climbing out", {{"././@LongLink", 'L', bytesOf("../../evil")}, {"ok", '0', bytesOf("x")}}, UNTAR_NAME,
       "evil"},
      {"long name with a line end",
       {{"././@LongLink", 'L', bytesOf("A.TXT 1 1\r\nformat *")}, {"ok", '0', bytesOf("x")}},
       UNTAR_NAME, nullptr},
      {"extended path climbing out",
       {{"PaxHeaders/x", 'x', bytesOf(paxRecords({{"path", "../evil2"}}))}, {"ok", '0', bytesOf("x")}}, UNTAR_NAME,
       "evil2"},
      {"extended path with a NUL",
       {{"PaxHeaders/x", 'x', bytesOf(paxRecords({{"path", std::string("ok\0../x", 7)}}))}, {"ok", '0', bytesOf("x")}},
       UNTAR_NAME, nullptr},
      {"extended path with a backslash",
       {{"PaxHeaders/x", 'x', bytesOf(paxRecords({{"path", "..\\..\\C\\CALIB\\TCALIB.BIN"}}))},
        {"ok", '0', bytesOf("x")}},
       UNTAR_NAME, nullptr},
      {"prefix climbing out",
       {{"evil3", '0', bytesOf("x"), 1600000000, static_cast<std::size_t>(-1), ".."}}, UNTAR_NAME, "evil3"},
      {"absolute prefix",
       {{"evil4", '0', bytesOf("x"), 1600000000, static_cast<std::size_t>(-1), "/tmp"}}, UNTAR_NAME, nullptr},
      {"long name and then the end", {{"././@LongLink", 'L', bytesOf("lost")}}, UNTAR_CORRUPT, nullptr, true},
      {"extended header and then the end",
       {{"PaxHeaders/x", 'x', bytesOf(paxRecords({{"path", "lost"}}))}}, UNTAR_CORRUPT, nullptr, true},
      {"record length past the data", {{"PaxHeaders/x", 'x', bytesOf("99 path=a\n")}, {"ok", '0', {}}}, UNTAR_CORRUPT,
       nullptr},
      {"record without its line end", {{"PaxHeaders/x", 'x', bytesOf("11 path=abc")}, {"ok", '0', {}}}, UNTAR_CORRUPT,
       nullptr},
      {"record without a length", {{"PaxHeaders/x", 'x', bytesOf("path=abc\n")}, {"ok", '0', {}}}, UNTAR_CORRUPT,
       nullptr},
      {"size that is no number",
       {{"PaxHeaders/x", 'x', bytesOf(paxRecords({{"size", "12ab"}}))}, {"ok", '0', {}}}, UNTAR_CORRUPT, nullptr},
      {"sparse file (extended header)",
       {{"PaxHeaders/x", 'x', bytesOf(paxRecords({{"GNU.sparse.major", "1"}}))}, {"ok", '0', {}}}, UNTAR_UNSUPPORTED,
       nullptr},
      {"sparse file", {{"sparse", 'S', bytesOf("x")}}, UNTAR_UNSUPPORTED, nullptr},
      {"multi-volume part", {{"part", 'M', bytesOf("x")}}, UNTAR_UNSUPPORTED, nullptr},
      {"incremental folder", {{"dumpdir", 'D', bytesOf("Yfile")}}, UNTAR_UNSUPPORTED, nullptr},
      {"old long names", {{"names", 'N', bytesOf("x")}}, UNTAR_UNSUPPORTED, nullptr},
      {"long name too long to hold", {{"././@LongLink", 'L', pattern(5000)}, {"ok", '0', {}}}, UNTAR_TOO_LONG, nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    std::vector<Entry> e = {{"first.txt", '0', bytesOf("1")}};
    e.insert(e.end(), r.entries.begin(), r.entries.end());
    if (!r.last) e.push_back({"later.txt", '0', bytesOf("l")});
    // For example, "99 path=a\n" is 10 bytes long but claims 99, and "11 path=abc" has the right
    // length but no line end; both are corrupt. Sparse, multi-volume, incremental and
    // old-long-name types are unsupported, and a long name of 5000 bytes is too long to hold.
    EXPECT_EQ(extract(archive(e)), r.result);
    // Only "first.txt": the refused entry made nothing and the extraction stopped before
    // "later.txt".
    EXPECT_EQ(treeOf(dest), QStringList{"first.txt"});
    if (r.outside != nullptr) {
      EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(base + "/" + r.outside)));
    }
    // Every failure leaves nothing paused.
    EXPECT_EQ(resume(), UNTAR_NO_ARCHIVE);
    QFile::remove(QString::fromStdString(dest + "first.txt"));
  }
  // A volume label makes nothing.
  ASSERT_EQ(extract(archive({{"VOLUME 1", 'V', {}}, {"after.txt", '0', bytesOf("a")}})), UNTAR_END);
  EXPECT_EQ(treeOf(dest), QStringList{"after.txt"});
}

TEST_F(TarTest, ListingNamesTheEntriesAndLeavesAPausedExtractionAlone) {
  std::vector<Entry> e = {
      {"./", '5', {}},
      {"one.txt", '0', bytesOf("1")},
      {"sym", '2', {}},
      {"././@LongLink", 'L', bytesOf(kLong)},
      {kLong.substr(0, 100), '0', bytesOf("long"), 1600000000, static_cast<std::size_t>(-1), "", true},
      {"PaxHeaders/t", 'x', bytesOf(paxRecords({{"mtime", "1.5"}}))},
      {"two.txt", '0', bytesOf("2")},
      {"file.bin", '0', bytesOf("prefixed"), 1600000000, static_cast<std::size_t>(-1), "pre"},
      {std::string(100, 'n'), '5', {}},  // a whole name field, no NUL
  };
  // The last entry's name fills all 100 bytes of the name field with no NUL after it.
  writeBytes(base + "/list.tar", archive(e));
  std::vector<std::string> names;
  std::string types;
  std::vector<bool> plain;
  // Records each reported entry's name, type and whether its name came from the header's name
  // field alone.
  auto visit = [&](const UntarEntryS& x) {
    names.push_back(x.name);
    types += x.type;
    plain.push_back(x.plain);
    return 0;
  };
  // A paused extraction of another archive goes on afterwards.
  ASSERT_EQ(extract(archive({{"p1", '0', bytesOf("1")}, {"p2", '0', bytesOf("2")}}), 1), UNTAR_PAUSED);
  ASSERT_EQ(Untar_List(wide(base + "/list.tar").c_str(), UNTAR_LIST_ENTRIES, visit), UNTAR_END);
  // In UNTAR_LIST_ENTRIES mode long-name entries and extended headers are not reported on their
  // own; their names are joined into the entry they name, as is the ustar prefix ("pre/file.bin"),
  // and a full 100-byte name is read whole.
  EXPECT_EQ(names, (std::vector<std::string>{"./", "one.txt", "sym", kLong, "two.txt", "pre/file.bin",
                                             std::string(100, 'n')}));
  EXPECT_EQ(types, "5020005");
  // plain is false exactly where the name came from somewhere other than the name field: the
  // long-name entry and the prefix.
  EXPECT_EQ(plain, (std::vector<bool>{true, true, true, false, true, false, true}));
  // Nothing was written.
  EXPECT_FALSE(exists("one.txt"));
  // The paused extraction goes on after the listing and reaches its end.
  EXPECT_EQ(resume(), UNTAR_END);
  EXPECT_TRUE(exists("p2"));

  // The visitor ends the walk with its result; refused names end it too.
  names.clear();
  // A non-zero result from the visitor stops the walk at once and becomes Untar_List's result, so
  // only "./" and "one.txt" are seen.
  EXPECT_EQ(Untar_List(wide(base + "/list.tar").c_str(), UNTAR_LIST_ENTRIES, [&](const UntarEntryS& x) {
              names.push_back(x.name);
              return x.name == "one.txt" ? 42 : 0;
            }),
            42);
  EXPECT_EQ(names, (std::vector<std::string>{"./", "one.txt"}));
  // A refused name ends the listing with UNTAR_NAME in both modes, just as it ends an extraction.
  writeBytes(base + "/bad.tar", archive({{"ok", '0', {}}, {"a\r\nb", '0', {}}}));
  for (const UntarListE how : {UNTAR_LIST_ENTRIES, UNTAR_LIST_HEADERS}) {
    SCOPED_TRACE(how);
    EXPECT_EQ(Untar_List(wide(base + "/bad.tar").c_str(), how, nullptr), UNTAR_NAME);
    EXPECT_EQ(Untar_EntryName(), "a\r\nb");
    EXPECT_EQ(Untar_List(wide(base + "/missing.tar").c_str(), how, nullptr), UNTAR_OPEN);
    // 2000 bytes of data take four blocks after the header, 2560 bytes in all; cut to 1024, the
    // data runs out.
    std::vector<std::uint8_t> cut = archive({{"ok", '0', pattern(2000)}}, 0);
    cut.resize(1024);
    writeBytes(base + "/cut.tar", cut);
    EXPECT_EQ(Untar_List(wide(base + "/cut.tar").c_str(), how, nullptr), UNTAR_CORRUPT);
    std::vector<std::uint8_t> altered = archive({{"ok", '0', pattern(20)}});
    // Byte 130 lies in the size field, so the checksum no longer matches.
    altered[130] ^= 0x01;
    writeBytes(base + "/altered.tar", altered);
    EXPECT_EQ(Untar_List(wide(base + "/altered.tar").c_str(), how, nullptr), UNTAR_CORRUPT);
  }
}

// In UNTAR_LIST_HEADERS mode every header is reported in the order it stands, long-name entries
// and extended headers included, with longName holding the name such a header gives or the joined
// prefix name.
TEST_F(TarTest, HeadersAreListedAsAReaderOfTheNameAndSizeFieldsAloneReadsThem) {
  // An extended header's size covers the two blocks after A.TXT's header:
  // a reader of the extensions takes them as A.TXT's data, a reader of the
  // header's own size as the next header and its data.
  std::vector<Entry> e = {
      {"./", '5', {}},
      {"./PaxHeaders/A.TXT", 'x', bytesOf(paxRecords({{"size", "1024"}}))},
      {"./A.TXT", '0', {}},
      {"C:/CALIB/TCALIB.BIN", '0', bytesOf("hidden")},
      {"././@LongLink", 'L', bytesOf(kLong + std::string(1, '\0'))},
      {kLong.substr(0, 100), '0', bytesOf("long"), 1600000000, static_cast<std::size_t>(-1), "", true},
      {"./PaxHeaders/p", 'x', bytesOf(paxRecords({{"path", "pax/" + std::string(120, 'p')}}))},
      {"pax/cut", '0', bytesOf("pax")},
      {"file.bin", '0', bytesOf("prefixed"), 1600000000, static_cast<std::size_t>(-1), "pre"},
      {"sym", '2', {}},
      // A folder's size is no data, for either reader.
      {"dir/", '5', {}, 1600000000, 1024},
      {"after.txt", '0', bytesOf("a")},
  };
  writeBytes(base + "/hide.tar", archive(e));
  struct Seen {
    std::string name;
    char type;
    bool plain;
    std::string longName;
    // Compares all four recorded fields at once.
    bool operator==(const Seen& o) const {
      return name == o.name && type == o.type && plain == o.plain && longName == o.longName;
    }
  };
  // Lists the archive in the given mode, expects it to reach the end, and returns both the full
  // records and the names alone.
  auto list = [&](UntarListE how) {
    std::vector<Seen> seen;
    EXPECT_EQ(Untar_List(wide(base + "/hide.tar").c_str(), how,
                         [&](const UntarEntryS& x) {
                           seen.push_back({x.name, x.type, x.plain, x.longName});
                           return 0;
                         }),
              UNTAR_END);
    std::vector<std::string> names;
    for (const Seen& s : seen) names.push_back(s.name);
    return std::make_pair(seen, names);
  };
  // "C:/CALIB/TCALIB.BIN" is missing here, since it counts as A.TXT's data; the folder's declared
  // size of 1024 is skipped by neither reader, so "after.txt" follows "dir/".
  EXPECT_EQ(list(UNTAR_LIST_ENTRIES).second,
            (std::vector<std::string>{"./", "./A.TXT", kLong, "pax/" + std::string(120, 'p'), "pre/file.bin", "sym",
                                      "dir/", "after.txt"}));
  const std::vector<Seen> expected = {
      {"./", '5', true, ""},
      {"./PaxHeaders/A.TXT", 'x', true, ""},
      {"./A.TXT", '0', true, ""},
      {"C:/CALIB/TCALIB.BIN", '0', true, ""},
      {"././@LongLink", 'L', true, kLong},
      {kLong.substr(0, 100), '0', true, ""},
      {"./PaxHeaders/p", 'x', true, "pax/" + std::string(120, 'p')},
      {"pax/cut", '0', true, ""},
      {"file.bin", '0', false, "pre/file.bin"},
      {"sym", '2', true, ""},
      {"dir/", '5', true, ""},
      {"after.txt", '0', true, ""},
  };
  // The hidden file does appear among the headers, as does every header that makes no entry.
  const std::vector<Seen> headers = list(UNTAR_LIST_HEADERS).first;
  ASSERT_EQ(headers.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(headers[i] == expected[i]) << i << ": " << headers[i].name;

  // A size in base 256 is read otherwise by a reader of octal digits alone.
  std::vector<std::uint8_t> big = archive({{"big.bin", '0', pattern(10)}});
  // 0x80 in the first byte of the size field marks base 256; with the ten bytes after it zero, the
  // last byte gives a size of 10.
  big[124] = 0x80;
  std::memset(&big[125], 0, 10);
  big[135] = 10;
  // The checksum is counted with its own field taken as eight blanks, so the field is filled with
  // blanks before summing the 512 bytes as unsigned values.
  std::memset(&big[148], ' ', 8);
  unsigned sum = 0;
  for (int i = 0; i < 512; ++i) sum += big[static_cast<std::size_t>(i)];
  // Six octal digits and a NUL, leaving byte 155 a blank as tar programs write it.
  std::snprintf(reinterpret_cast<char*>(&big[148]), 8, "%06o", sum);
  writeBytes(base + "/big.tar", big);
  // The listing stops at this header with UNTAR_UNSUPPORTED, and Untar_EntryName names it.
  EXPECT_EQ(Untar_List(wide(base + "/big.tar").c_str(), UNTAR_LIST_HEADERS, nullptr), UNTAR_UNSUPPORTED);
  EXPECT_EQ(Untar_EntryName(), "big.bin");
}

TEST_F(TarTest, LongNamesOfTheTarProgramInEachFormat) {
  if (std::system("tar --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no tar program";
  const std::string src = base + "/src";
  // A path of 130 characters below folders, a file name of 110, and a
  // short one.
  const std::string deep = "DIR00001/DIR00002/DIR00003/DIR00004/DIR00005/DIR00006/DIR00007/DIR00008/DIR00009/"
                           "DIR00010/DIR00011/DIR00012/DIR00013/FILE0001.TXT";
  // A file name well over 100 characters, which only the GNU and pax formats can hold.
  const std::string longFile = "lf/" + std::string(110, 'L') + ".dat";
  ASSERT_GT(deep.size(), 100u);
  // Creates every folder of deep before the file is written.
  ASSERT_TRUE(QDir().mkpath(QFileInfo(QString::fromStdString(src + "/" + deep)).absolutePath()));
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(src + "/lf")));
  writeBytes(src + "/" + deep, pattern(3000, 7));
  writeBytes(src + "/" + longFile, pattern(700, 8));
  writeBytes(src + "/SHORT.TXT", bytesOf("short"));
  // Known modification times, checked after each extraction.
  ASSERT_EQ(std::system(("touch -d @1500000000 '" + src + "/" + deep + "' '" + src + "/" + longFile + "'").c_str()), 0);
  for (const char* format : {"gnu", "ustar", "pax"}) {
    SCOPED_TRACE(format);
    const std::string tar = base + "/" + format + ".tar";
    // ustar cannot hold a file name of more than 100 characters.
    const std::string members = std::string(format) == "ustar" ? "./DIR00001 ./SHORT.TXT" : ".";
    ASSERT_EQ(std::system(("cd '" + src + "' && tar --format=" + format + " -cf '" + tar + "' " + members).c_str()), 0);
    // A fresh dest for each format, so the trees of different archives cannot mix.
    QDir(QString::fromStdString(dest)).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dest)));
    ASSERT_EQ(Untar_Extract(wide(tar).c_str(), wide(dest).c_str(), 0), UNTAR_END);
    EXPECT_EQ(fileBytes(dest + deep), pattern(3000, 7));
    EXPECT_EQ(fileBytes(dest + "SHORT.TXT"), bytesOf("short"));
    struct stat st {};
    ASSERT_EQ(::stat((dest + deep).c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1500000000);
    QStringList expected;
    // Adds every folder along deep with its trailing slash: "DIR00001/", then
    // "DIR00001/DIR00002/", and so on down to the file's folder.
    for (std::size_t pos = deep.find('/'); pos != std::string::npos; pos = deep.find('/', pos + 1))
      expected << QString::fromStdString(deep.substr(0, pos + 1));
    expected << QString::fromStdString(deep) << "SHORT.TXT";
    // Only the GNU and pax archives hold the long file and its folder.
    if (std::string(format) != "ustar") {
      EXPECT_EQ(fileBytes(dest + longFile), pattern(700, 8));
      expected << "lf/" << QString::fromStdString(longFile);
    }
    expected.sort();
    // No header file, no cut name.
    EXPECT_EQ(treeOf(dest), expected);
  }
}

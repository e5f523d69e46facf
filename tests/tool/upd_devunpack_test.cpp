// The file-system archive as the update's check reads it (header by header,
// the first field that tar readers may read otherwise named) beside the
// simulated device's own unpacking, a strict reader that knows nothing of
// tar's extensions: where the check finds nothing to name, the device
// unpacks exactly the files the headers name; where it names a field, the
// device's reading shows why (a hidden file written, a name joined from
// the prefix, an unpacking that stops halfway).
#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "devsimconsole.h"
#include "maint_console.h"
#include "tarblocks.h"
#include "tarextract.h"
#include "testenv.h"

namespace {

using tartest::bytesOf;
using tartest::TarEntry;

// One archive: what the check names and what the device makes of it.
struct Row {
  const char* what;
  std::vector<TarEntry> entries;
  std::string field;                     // the field the check names ("": none)
  int deviceResult;                      // the device's answer to "untar"
  std::vector<std::string> deviceFiles;  // below B:\ afterwards, sorted
};

TarEntry withRaw(TarEntry e, std::vector<std::pair<std::size_t, std::string>> raw, std::string chksumForm = {}) {
  e.raw = std::move(raw);
  e.chksumForm = std::move(chksumForm);
  return e;
}

struct Unpacked {
  int result = -1;                                         // the answer to "untar"
  std::map<std::string, std::vector<std::uint8_t>> files;  // on B:
};

// The device unpacks the archive into B:\ (empty before).
Unpacked deviceUnpack(const std::vector<std::uint8_t>& tar) {
  devsim::Console console;
  console.setActive(true);
  console.format('B');
  EXPECT_TRUE(console.writeFile("A:\\F.TAR", tar, 1600000000));
  const std::string line = "untar A:\\F.TAR\r";
  console.input(reinterpret_cast<const std::uint8_t*>(line.data()), line.size(), devsim::Console::Clock::now());
  Unpacked out;
  const std::vector<devsim::ConsoleRecord> journal = console.journal();
  if (!journal.empty()) out.result = journal.back().result;
  for (const std::string& f : console.files())
    if (f.rfind("B:\\", 0) == 0) out.files[f] = console.readFile(f).value_or(std::vector<std::uint8_t>{});
  return out;
}

}  // namespace

TEST(DeviceUnpack, TheDeviceUnpacksWhatTheCheckReadsAndNoMore) {
  const TarEntry root{"./", '5'};
  const TarEntry data{"./DATA/", '5'};
  const TarEntry ok{"./DATA/OK.BIN", '0', bytesOf("ok")};
  // EVIL.TXT's header and data behind A.TXT, whose size field covers them
  // when read from its first digit, and is 0 when read up to its NUL.
  TarEntry evil{"./EVIL.TXT", '0', bytesOf("evil")};
  evil.gnuMagic = true;
  std::vector<std::uint8_t> behind = tartest::tarHeader(evil);
  behind.insert(behind.end(), evil.data.begin(), evil.data.end());
  behind.resize(1024, 0);
  TarEntry owner{"./DATA/OWNER.TXT", '0', bytesOf("signed sum")};
  owner.raw = {{265, "j\xf6rg\xe9"}};
  owner.signedChecksum = true;
  const std::string none(8, '\0');
  const std::string posix = std::string("ustar") + '\0' + "00";

  const std::vector<Row> rows = {
      {"GNU tar's headers", {root, data, ok}, "", 0, {"B:\\DATA\\OK.BIN"}},
      {"numbers between blanks",
       {root, withRaw({"./BLANKS.TXT", '0', bytesOf("blanks")},
                      {{100, " 000644 "}, {108, "     0 "}, {124, "          6 "}, {136, " 13727410000"}}, " %06o ")},
       "",
       0,
       {"B:\\BLANKS.TXT"}},
      {"a checksum over signed bytes", {root, data, owner}, "", 0, {"B:\\DATA\\OWNER.TXT"}},
      {"a size field that begins with a NUL",
       {root, withRaw({"./A.TXT", '0', behind}, {{124, std::string(1, '\0')}})},
       "size",
       0,
       {"B:\\A.TXT", "B:\\EVIL.TXT"}},
      // The device stops at the header it cannot read; what came before stays.
      {"a mode with an 8",
       {root, data, ok, withRaw({"./M.TXT", '0', bytesOf("m")}, {{100, "0000648"}}), {"./Z.TXT", '0', bytesOf("z")}},
       "mode",
       6,
       {"B:\\DATA\\OK.BIN"}},
      {"a uid with a letter", {root, withRaw({"./U.TXT", '0', bytesOf("u")}, {{108, "00017x5"}}), ok}, "uid", 6, {}},
      // Blanks alone: the device stops there too; a size of blanks read as 0
      // would take EVIL.TXT's header from A.TXT's data.
      {"a size of blanks alone",
       {root, data, ok, withRaw({"./A.TXT", '0', behind}, {{124, std::string(12, ' ')}})},
       "size",
       6,
       {"B:\\DATA\\OK.BIN"}},
      {"a devminor of blanks alone", {root, withRaw({"./V.TXT", '0', bytesOf("v")}, {{337, std::string(8, ' ')}}), ok},
       "devminor",
       6,
       {}},
      {"numbers without a digit that end in a NUL",
       {root,
        withRaw({"./ZERO.TXT", '0', {}},
                {{108, std::string(7, ' ') + '\0'},
                 {116, std::string("\0\0      ", 8)},
                 {124, std::string(11, ' ') + '\0'},
                 {329, std::string(8, '\0')},
                 {337, std::string(" \0 \0\0\0\0\0", 8)}})},
       "",
       0,
       {"B:\\ZERO.TXT"}},
      {"a checksum field with a letter",
       {root, withRaw({"./C.TXT", '0', bytesOf("c")}, {}, "%06ox ")},
       "chksum",
       6,
       {}},
      {"a prefix under GNU tar's magic",
       {root, withRaw({"A.TXT", '0', bytesOf("a")}, {{345, "SUB"}})},
       "prefix",
       0,
       {"B:\\SUB\\A.TXT"}},
      {"a prefix under POSIX ustar's magic",
       {root, withRaw({"A.TXT", '0', bytesOf("a")}, {{257, posix}, {345, "SUB"}})},
       "prefix",
       0,
       {"B:\\SUB\\A.TXT"}},
      {"a prefix without a magic",
       {root, withRaw({"A.TXT", '0', bytesOf("a")}, {{257, none}, {345, "SUB"}})},
       "prefix",
       0,
       {"B:\\SUB\\A.TXT"}},
      // The headers are plain; the check refuses the paths (a file and a
      // folder of one name), the device fails halfway.
      {"a file, then a file in a folder of its name",
       {root, {"./WEB", '0', bytesOf("file")}, {"./WEB/INDEX.HTM", '0', bytesOf("page")}},
       "",
       6,
       {"B:\\WEB"}},
  };
  const std::string base = t4kvrtest::tempDir() + "/devunpack";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(base)));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<TarEntry> entries = row.entries;
    for (TarEntry& e : entries)
      if (std::none_of(e.raw.begin(), e.raw.end(), [](const auto& r) { return r.first == 257; })) e.gnuMagic = true;
    const std::vector<std::uint8_t> tar = tartest::tarArchive(entries);
    mainttest::writeBytes(base + "/f.tar", tar);
    const std::wstring path = QString::fromStdString(base + "/f.tar").toStdWString();
    std::vector<std::string> named;
    std::map<std::string, std::vector<std::uint8_t>> read;
    const int listed = Untar_List(path.c_str(), UNTAR_LIST_HEADERS, [&](const UntarEntryS& e) {
      if (!e.field.empty()) named.push_back(e.field);
      if (e.type == '5') return 0;
      const std::string device = "B:\\" + QString::fromStdString(e.name).mid(2).replace('/', '\\').toStdString();
      for (const TarEntry& x : entries)
        if (x.name == e.name) read[device] = x.data;
      return 0;
    });
    const Unpacked device = deviceUnpack(tar);
    EXPECT_EQ(device.result, row.deviceResult);
    std::vector<std::string> files;
    for (const auto& f : device.files) files.push_back(f.first);
    EXPECT_EQ(files, row.deviceFiles);
    if (row.field.empty()) {
      EXPECT_EQ(listed, UNTAR_END);
      EXPECT_TRUE(named.empty());
      // Unpacked whole: the files the headers name, with their bytes.
      if (row.deviceResult == 0) { EXPECT_EQ(device.files, read); }
    } else {
      EXPECT_EQ(named.empty() ? std::string() : named.front(), row.field);
    }
  }
}

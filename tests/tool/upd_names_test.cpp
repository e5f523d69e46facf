// The names and entries an update package gives the device, against the
// simulated device's console (on a pseudo-terminal): a package with a name
// that would break a console command, climb folders on the device, or that
// the device cannot hold, a file-system archive that the device's own
// unpacking reads otherwise than the checks (extension entries, links, "."
// parts, paths that differ only in case), and additional files that are
// links are refused with a message naming the reason and the entry, before
// anything is sent; packages of GNU tar's gnu, ustar and pax formats with
// names of more than 100 characters update byte-exact.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <optional>

#include "devsimconsole.h"
#include "devsimvfs.h"
#include "r7zzstdupdaterun.h"
#include "tarblocks.h"
#include "tarextract.h"
#include "upd_rig.h"

using namespace updtest;

namespace {

// A device path of a package path ("B:\DIR\X.BIN").
std::string devicePath(const char* drive, const QString& path) {
  return drive + QString(path).replace(QLatin1Char('/'), QLatin1Char('\\')).toStdString();
}

// A path of 13 folders and a file, every part an 8.3 name, 126 characters.
QString deepPath(const QString& top, int file) {
  QString p = top;
  for (int i = 1; i <= 12; ++i) p += QStringLiteral("/DIR%1").arg(i, 5, 10, QLatin1Char('0'));
  return p + QStringLiteral("/FILE%1.TXT").arg(file, 4, 10, QLatin1Char('0'));
}

// Every file below a folder (relative paths).
QSet<QString> filesBelow(const QString& root) {
  QSet<QString> out;
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) out << QDir(root).relativeFilePath(it.next());
  return out;
}

// A hostile package and the box that refuses it.
struct Hostile {
  const char* what;
  QList<PkgFile> fs;   // goes into filesys.tar
  QList<PkgFile> add;  // goes into addfiles/
  QString box;
  QString fsFormat{};      // of the package and its filesys.tar (empty: GNU tar's default)
  bool incremental = false;  // also an incremental run (the check does not depend on it)
  char letter = 'R';       // the main unit's type
  bool noCri = false;      // the package lacks the ".bin.cri" images
  QList<PkgLink> fsLinks{};
  QList<PkgLink> addLinks{};
  std::vector<std::uint8_t> fsTar{};  // filesys.tar as it stands (in place of fs)
  QList<PkgFile> appended{};          // appended to the package afterwards
};

const PkgFile kOk{QStringLiteral("DATA/OK.BIN"), "ok"};
PkgFile hostileFile(const QString& path) { return PkgFile{path, "hostile", 1700000000}; }
const QString kNotAllowed = QStringLiteral("ST_UNPACK_ERROR - ST_PACKAGE_NAME_NOT_ALLOWED: ");
const QString kNotForDevice = QStringLiteral("ST_UNPACK_ERROR - ST_PACKAGE_NAME_NOT_FOR_DEVICE: ");
const QString kDeviceUnpack = QStringLiteral("ST_UNPACK_ERROR - ST_PACKAGE_NAME_NOT_FOR_DEVICE_UNPACK: ");
const QString kExtension = QStringLiteral("ST_UNPACK_ERROR - ST_PACKAGE_EXTENSION_HEADER: ");
const QString kNotPlain = QStringLiteral("ST_UNPACK_ERROR - ST_PACKAGE_ENTRY_NOT_PLAIN: ");
const QString kTwice = QStringLiteral("ST_UNPACK_ERROR - ST_PACKAGE_NAME_TWICE: ");
const QString kFileAndFolder = QStringLiteral("ST_UNPACK_ERROR - ST_PACKAGE_FILE_AND_FOLDER: ");
// The box for a header whose numeric field `field` is not plain octal.
QString numberBox(const char* field, const char* entry) {
  return QStringLiteral("ST_UNPACK_ERROR - ST_PACKAGE_HEADER_NUMBER_NOT_PLAIN (%1): \"%2\"|47")
      .arg(QLatin1String(field), QLatin1String(entry));
}

// A file-system archive built block by block: the root and DATA folders and
// DATA/OK.BIN as GNU tar writes them, then the given entries.
std::vector<std::uint8_t> fsArchive(std::vector<tartest::TarEntry> entries) {
  std::vector<tartest::TarEntry> all = {{"./", '5'}, {"./DATA/", '5'}, {"./DATA/OK.BIN", '0', tartest::bytesOf("ok")}};
  all.insert(all.end(), entries.begin(), entries.end());
  for (tartest::TarEntry& e : all) e.gnuMagic = true;
  return tartest::tarArchive(all);
}

Hostile rawFs(const char* what, std::vector<tartest::TarEntry> entries, const QString& box, bool incremental = false) {
  Hostile h{what, {}, {}, box, {}, incremental};
  h.fsTar = fsArchive(std::move(entries));
  return h;
}

class UpdateNames : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig.start());
    rig.console().setPanelVersion("V1.2.0");
  }
  QString work() const { return rig.work(QStringLiteral("names")); }
  // The console was closed at the end (its "byebye" may still be on its way).
  bool closedWithBye() {
    return sesstest::SessionRig::waitFor([this] {
      const auto j = rig.console().journal();
      return !j.empty() && j.back().line == "byebye";
    });
  }
  // The package built with GNU tar, the package in the given format and
  // its filesys.tar in fsFormat (empty: GNU tar's default).
  QString packageAs(const Package& p, const QString& format, const QString& fsFormat) {
    const QString name = QStringLiteral("pkg%1.tar").arg(packages++);
    const QString pkg = buildPackage(work(), name, p);
    if (pkg.isEmpty() || (format.isEmpty() && fsFormat.isEmpty())) return pkg;
    const QString tree = work() + QLatin1Char('/') + name + QStringLiteral(".tree");
    if ((!fsFormat.isEmpty() && p.filesysTar.empty() &&
         !tarFolder(work() + QLatin1Char('/') + name + QStringLiteral(".fs"), tree + QStringLiteral("/filesys.tar"),
                    fsFormat)) ||
        !tarFolder(tree, pkg, format))
      return QString();
    return pkg;
  }
  // Runs each package (overwrite all, and incremental when asked): refused
  // with its box, nothing sent, nothing written outside the unpack folders.
  void refused(const std::vector<Hostile>& cases);
  UpdateRig rig;
  int packages = 0;
};

}  // namespace

TEST(UpdateDeviceNames, EightPointThreeNamesOnly) {
  for (const char* ok : {"A", "F00.BIN", "TCALIB.BIN", "filesys.tar", "ABCDEFGH.XYZ", "X.Y", "A-B_C~1.$$$",
                         "!#$%&'()", "@^`{}~.-_"})
    EXPECT_TRUE(updDeviceNameValid(QString::fromLatin1(ok))) << ok;
  for (const char* bad : {"", ".", "..", ".HIDDEN", "ABCDEFGHI", "ABCDEFGHI.TXT", "A.JPEG", "A.", "A.B.C", "A B",
                          "A\\B", "A/B", "A:B", "A*", "A?", "A+B", "A,B", "A;B", "A=B", "A[B]", "A<B>", "A|B", "A\"B",
                          "A\rB", "A\x7f"})
    EXPECT_FALSE(updDeviceNameValid(QString::fromLatin1(bad))) << bad;
  EXPECT_FALSE(updDeviceNameValid(QString::fromUtf8("\xc3\x84.TXT")));
  EXPECT_FALSE(updDeviceNameValid(QString::fromLatin1("A\0B", 3)));
}

TEST(UpdateDeviceNames, ShownNamesSpellOutControlCharacters) {
  EXPECT_EQ(updNameShown(QStringLiteral("A.TXT 5 1\r\nformat *")), QStringLiteral("\"A.TXT 5 1\\x0D\\x0Aformat *\""));
  EXPECT_EQ(updNameShown(QStringLiteral("\x1b\x7f")), QStringLiteral("\"\\x1B\\x7F\""));
  EXPECT_EQ(updNameShown(QString(130, QLatin1Char('n'))), QLatin1Char('"') + QString(120, QLatin1Char('n')) + QStringLiteral("...\""));
}

void UpdateNames::refused(const std::vector<Hostile>& cases) {
  const std::vector<std::uint8_t> calib = *rig.console().readFile(kCalib);
  const std::vector<std::string> deviceFiles = rig.console().files();
  const QString data = QFileInfo(rig.page->updFolderGet()).absolutePath();
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.what);
    Package p;
    p.fs = c.fs;
    p.add = c.add;
    p.cri = !c.noCri;
    p.fsLinks = c.fsLinks;
    p.addLinks = c.addLinks;
    p.filesysTar = c.fsTar;
    p.appended = c.appended;
    const QString pkg = packageAs(p, c.fsFormat, c.fsFormat);
    ASSERT_FALSE(pkg.isEmpty());
    const QSet<QString> before = filesBelow(data);
    rig.mainUnit(QStringLiteral("V1.4.0"), c.letter);
    for (const bool overwriteAll : {true, false}) {
      if (!overwriteAll && !c.incremental) break;
      SCOPED_TRACE(overwriteAll ? "overwrite all" : "incremental");
      rig.run(pkg, overwriteAll);
      ASSERT_TRUE(closedWithBye());
      // Only the opening of the console and its configuration copy: no
      // firmware, no file, no format.
      EXPECT_TRUE(rig.flashes.isEmpty());
      for (const QString& line : rig.takeJournal())
        EXPECT_TRUE(line.isEmpty() || line == QLatin1String("byebye") || line.startsWith(QLatin1String("baud ")) ||
                    line.startsWith(QLatin1String("xmpack ")) || line == QLatin1String("get C:\\CONFIG\\CONFIG.BIN"))
            << line.toStdString();
      EXPECT_EQ(rig.takeBoxes(), QStringList{QStringLiteral("4|") + c.box});
    }
    EXPECT_EQ(rig.console().files(), deviceFiles);
    const auto calibNow = rig.console().readFile(kCalib);
    ASSERT_TRUE(calibNow.has_value());
    EXPECT_EQ(*calibNow, calib);
    // Nothing written outside the unpack folders (and the log and the
    // configuration copy of the runs).
    for (const QString& f : filesBelow(data) - before) {
      const QString below = QDir(rig.page->updFolderGet()).relativeFilePath(QDir(data).filePath(f));
      EXPECT_TRUE(below.startsWith(QLatin1String("package_s")) || below.startsWith(QLatin1String("log/")) ||
                  below.startsWith(QLatin1String("configcopy/")))
          << f.toStdString();
    }
  }
}

TEST_F(UpdateNames, NamesThatWouldBreakOrClimbAConsoleCommandAreRefused) {
  refused({
      {"line end and a command in the file system", {kOk, hostileFile(QStringLiteral("A.TXT 5 1700000000\r\nformat *"))},
       {}, kNotAllowed + QStringLiteral("\"./A.TXT 5 1700000000\\x0D\\x0Aformat *\"|47"), {}, true},
      {"line end in an additional file", {kOk}, {hostileFile(QStringLiteral("A.TXT\rformat *"))},
       kNotAllowed + QStringLiteral("\"./addfiles/A.TXT\\x0Dformat *\"|47"), {}, true},
      {"control character", {kOk, hostileFile(QStringLiteral("BELL\a.TXT"))}, {},
       kNotAllowed + QStringLiteral("\"./BELL\\x07.TXT\"|47")},
      {"escape in an additional file", {kOk}, {hostileFile(QStringLiteral("E\x1b[2J.TXT"))},
       kNotAllowed + QStringLiteral("\"./addfiles/E\\x1B[2J.TXT\"|47")},
      {"backslashes climbing folders on the device",
       {kOk, hostileFile(QStringLiteral("..\\..\\C\\CALIB\\TCALIB.BIN"))}, {},
       kNotAllowed + QStringLiteral("\"./..\\..\\C\\CALIB\\TCALIB.BIN\"|47")},
      {"backslash in an additional file", {kOk}, {hostileFile(QStringLiteral("SUB\\X.BIN"))},
       kNotAllowed + QStringLiteral("\"./addfiles/SUB\\X.BIN\"|47")},
      {"blank", {kOk, hostileFile(QStringLiteral("A B.TXT"))}, {}, kNotForDevice + QStringLiteral("\"./A B.TXT\"|47")},
      {"blank in an additional file's folder", {kOk}, {hostileFile(QStringLiteral("MY DIR/X.BIN"))},
       kNotForDevice + QStringLiteral("\"MY DIR\"|47")},
  });
}

TEST_F(UpdateNames, NamesOverTheDevicesLimitsAndOtherHardwareAreRefused) {
  // A deep path whose every part the device holds, but whose whole name
  // needs more than the 100 characters of a tar header's name field; the
  // first folder of it past that limit is refused.
  const QString deep = deepPath(QStringLiteral("DEEP"), 1);
  const QString firstOver = QStringLiteral("\"./") + deep.left(deep.indexOf(QLatin1String("DIR00012"))) +
                            QStringLiteral("\"|47");
  refused({
      {"name of nine characters", {kOk, hostileFile(QStringLiteral("LONGNAME1.TXT"))}, {},
       kNotForDevice + QStringLiteral("\"./LONGNAME1.TXT\"|47")},
      {"extension of four characters", {kOk, hostileFile(QStringLiteral("DATA/A.JPEG"))}, {},
       kNotForDevice + QStringLiteral("\"./DATA/A.JPEG\"|47")},
      {"two points in an additional file", {kOk}, {hostileFile(QStringLiteral("A.B.C"))},
       kNotForDevice + QStringLiteral("\"A.B.C\"|47")},
      {"folder name too long", {kOk, hostileFile(QStringLiteral("TOOLONGDIR/F.BIN"))}, {},
       kNotForDevice + QStringLiteral("\"./TOOLONGDIR/\"|47")},
      // The device reads no long-name entry: the name it gives is shown.
      {"GNU long name in the file system", {kOk, hostileFile(deep)}, {}, kExtension + firstOver,
       QStringLiteral("gnu"), true},
      // GNU tar's pax format puts an extended header before every entry,
      // the root folder's first.
      {"extended headers in the file system", {kOk, hostileFile(deep)}, {},
       kExtension + QStringLiteral("\"./PaxHeaders/.\"|47"), QStringLiteral("pax")},
      {"ustar prefix in the file system", {kOk, hostileFile(deep)}, {}, kDeviceUnpack + firstOver,
       QStringLiteral("ustar")},
      {"package of another device kind", {kOk}, {},
       QStringLiteral("ST_UPDATE_ERROR - ST_WRONG_PACKAGE_FILE_FOR_CONNECTED_HARDWARE|"), {}, false, 'c', true},
  });
}

TEST_F(UpdateNames, FileSystemArchivesTheDeviceReadsOtherwiseAreRefused) {
  using tartest::bytesOf;
  using tartest::paxRecords;
  // An extended header's size covers the next two blocks: a reader of the
  // extensions takes them as A.TXT's data, the device as a header and its
  // data, which would write the calibration file.
  tartest::TarEntry hidden{"C:/CALIB/TCALIB.BIN", '0', bytesOf("not the device's calibration")};
  tartest::TarEntry sizeZero{"./A.TXT", '0', {}};
  std::vector<Hostile> cases = {
      rawFs("extended header's size hiding a header",
            {{"./PaxHeaders/A.TXT", 'x', bytesOf(paxRecords({{"size", "1024"}}))}, sizeZero, hidden},
            kExtension + QStringLiteral("\"./PaxHeaders/A.TXT\"|47"), true),
      rawFs("global extended header", {{"pax_global_header", 'g', bytesOf(paxRecords({{"comment", "x"}}))}},
            kExtension + QStringLiteral("\"pax_global_header\"|47")),
      rawFs("file named \".\"", {{".", '0', bytesOf("dot")}}, kNotForDevice + QStringLiteral("\".\"|47")),
      rawFs("file named \"WEB/.\"", {{"./WEB/", '5'}, {"./WEB/.", '0', bytesOf("dot")}},
            kNotForDevice + QStringLiteral("\"./WEB/.\"|47"), true),
      rawFs("\".\" in the middle", {{"./DATA/./X.BIN", '0', bytesOf("x")}},
            kNotForDevice + QStringLiteral("\"./DATA/./X.BIN\"|47")),
      rawFs("\"..\" in the middle", {{"./DATA/../X.BIN", '0', bytesOf("x")}},
            kNotAllowed + QStringLiteral("\"./DATA/../X.BIN\"|47")),
      rawFs("hard link", {{"./DATA/HARD.BIN", '1', {}}}, kNotPlain + QStringLiteral("\"./DATA/HARD.BIN\"|47"), true),
      rawFs("character device", {{"./DATA/TTY", '3', {}}}, kNotPlain + QStringLiteral("\"./DATA/TTY\"|47")),
      rawFs("FIFO", {{"./DATA/PIPE", '6', {}}}, kNotPlain + QStringLiteral("\"./DATA/PIPE\"|47")),
      rawFs("contiguous file", {{"./DATA/CONT.BIN", '7', bytesOf("c")}},
            kNotPlain + QStringLiteral("\"./DATA/CONT.BIN\"|47")),
      rawFs("the same file twice", {{"./DATA/OK.BIN", '0', bytesOf("again")}},
            kTwice + QStringLiteral("\"./DATA/OK.BIN\"|47")),
      rawFs("folders that differ only in case", {{"./data/", '5'}, {"./data/X.BIN", '0', bytesOf("x")}},
            kTwice + QStringLiteral("\"./data/\"|47")),
      rawFs("a file and a folder that differ only in case", {{"./data", '0', bytesOf("x")}},
            kTwice + QStringLiteral("\"./data\"|47")),
      // No folder entry of its own: the folder is only in the file's path.
      // The device's unpacking failed on it after the format.
      rawFs("a file, then a file in a folder of its name",
            {{"./WEB", '0', bytesOf("file")}, {"./WEB/INDEX.HTM", '0', bytesOf("page")}},
            kFileAndFolder + QStringLiteral("\"./WEB/INDEX.HTM\"|47"), true),
      rawFs("a file in a folder, then a file of the folder's name",
            {{"./WEB/INDEX.HTM", '0', bytesOf("page")}, {"./WEB", '0', bytesOf("file")}},
            kFileAndFolder + QStringLiteral("\"./WEB\"|47")),
  };
  Hostile symlink{"symbolic link", {kOk}, {}, kNotPlain + QStringLiteral("\"./DATA/LINK.BIN\"|47"), {}, true};
  symlink.fsLinks << PkgLink{QStringLiteral("DATA/LINK.BIN"), QStringLiteral("OK.BIN")};
  cases.push_back(symlink);
  cases.push_back({"files that differ only in case", {kOk, PkgFile{QStringLiteral("DATA/ok.bin"), "other"}}, {},
                   kTwice + QStringLiteral("\"./DATA/ok.bin\"|47"), {}, true});
  refused(cases);
}

TEST_F(UpdateNames, HeaderFieldsThatReadersReadOtherwiseAreRefused) {
  using tartest::bytesOf;
  using Raw = std::vector<std::pair<std::size_t, std::string>>;
  // A header of a file whose field holds raw bytes (the checksum computed
  // over them).
  auto odd = [](const char* name, Raw raw, const std::string& chksumForm = std::string()) {
    tartest::TarEntry e{name, '0', bytesOf("odd")};
    e.raw = std::move(raw);
    e.chksumForm = chksumForm;
    return e;
  };
  // The size field of A.TXT begins with a NUL: read from its first digit it
  // covers the next header and its data, read up to the NUL it is 0 and
  // that header writes EVIL.TXT.
  tartest::TarEntry evil{"./EVIL.TXT", '0', bytesOf("evil")};
  evil.gnuMagic = true;
  std::vector<std::uint8_t> behind = tartest::tarHeader(evil);
  behind.insert(behind.end(), evil.data.begin(), evil.data.end());
  behind.resize(1024, 0);
  tartest::TarEntry hiding{"./A.TXT", '0', behind};
  hiding.raw = {{124, std::string(1, '\0')}};
  // GNU tar's magic is that of every entry here; POSIX's and none in their
  // rows.
  const std::string posix = std::string("ustar") + '\0' + "00";
  const std::string none(8, '\0');
  std::vector<Hostile> cases = {
      rawFs("size field that begins with a NUL", {hiding}, numberBox("size", "./A.TXT"), true),
      rawFs("mode with an 8", {odd("./M.TXT", {{100, "0000648"}})}, numberBox("mode", "./M.TXT")),
      rawFs("uid with a blank between digits", {odd("./U.TXT", {{108, "0001 75"}})}, numberBox("uid", "./U.TXT")),
      rawFs("gid with a minus", {odd("./G.TXT", {{116, "-000001"}})}, numberBox("gid", "./G.TXT")),
      rawFs("size in base 256", {odd("./S.TXT", {{124, std::string("\x80\0\0\0\0\0\0\0\0\0\0\x03", 12)}})},
            numberBox("size", "./S.TXT")),
      rawFs("mtime with a letter", {odd("./T.TXT", {{136, "1470324753z"}})}, numberBox("mtime", "./T.TXT")),
      rawFs("chksum with a letter", {odd("./C.TXT", {}, "%06ox ")}, numberBox("chksum", "./C.TXT")),
      rawFs("devmajor after a tab", {odd("./J.TXT", {{329, "\t000001"}})}, numberBox("devmajor", "./J.TXT")),
      rawFs("devminor with a line end", {odd("./N.TXT", {{337, std::string("000001\n\0", 8)}})},
            numberBox("devminor", "./N.TXT")),
      // Blanks alone: GNU tar refuses the field.
      rawFs("size of blanks alone", {odd("./B.TXT", {{124, std::string(12, ' ')}})}, numberBox("size", "./B.TXT"),
            true),
      rawFs("mtime of blanks alone", {odd("./W.TXT", {{136, std::string(12, ' ')}})}, numberBox("mtime", "./W.TXT")),
      // A reader may join the prefix whatever the magic: SUB/A.TXT.
      rawFs("prefix under POSIX ustar's magic", {odd("A.TXT", {{257, posix}, {345, "SUB"}})},
            kDeviceUnpack + QStringLiteral("\"SUB/A.TXT\"|47")),
      rawFs("prefix under GNU tar's magic", {odd("A.TXT", {{345, "SUB"}})},
            kDeviceUnpack + QStringLiteral("\"SUB/A.TXT\"|47"), true),
      rawFs("prefix without a magic", {odd("A.TXT", {{257, none}, {345, "SUB"}})},
            kDeviceUnpack + QStringLiteral("\"SUB/A.TXT\"|47")),
  };
  refused(cases);
}

TEST_F(UpdateNames, AdditionalFilesThatAreNoPlainFilesOrMeetTheArchiveAreRefused) {
  const PkgFile a{QStringLiteral("A.TXT"), "a"};
  std::vector<Hostile> cases = {
      {"additional files that differ only in case", {kOk}, {a, PkgFile{QStringLiteral("a.txt"), "other"}},
       kTwice + QStringLiteral("\"a.txt\"|47"), {}, true},
      {"an additional file that the archive has too", {kOk}, {PkgFile{QStringLiteral("DATA/OK.BIN"), "add"}},
       kTwice + QStringLiteral("\"./DATA/OK.BIN\"|47"), {}, true},
      {"an additional folder that differs in case from the archive's", {kOk},
       {PkgFile{QStringLiteral("data/X.BIN"), "add"}}, kTwice + QStringLiteral("\"./DATA/\"|47")},
  };
  // The archive without a folder entry for the file's folder.
  Hostile fileAdded = rawFs("an additional file of the name of a folder of the archive",
                            {{"./WEB/INDEX.HTM", '0', tartest::bytesOf("page")}},
                            kFileAndFolder + QStringLiteral("\"./WEB/INDEX.HTM\"|47"), true);
  fileAdded.add << PkgFile{QStringLiteral("WEB"), "file"};
  cases.push_back(fileAdded);
  Hostile folderAdded = rawFs("an additional folder of the name of a file of the archive",
                              {{"./WEB", '0', tartest::bytesOf("file")}},
                              kFileAndFolder + QStringLiteral("\"./WEB\"|47"));
  folderAdded.add << PkgFile{QStringLiteral("WEB/INDEX.HTM"), "page"};
  cases.push_back(folderAdded);
  Hostile symlink{"symbolic link in the additional files", {kOk}, {a},
                  kNotPlain + QStringLiteral("\"./addfiles/LINK.TXT\"|47"), {}, true};
  symlink.addLinks << PkgLink{QStringLiteral("LINK.TXT"), QStringLiteral("A.TXT")};
  cases.push_back(symlink);
  Hostile hard{"hard link in the additional files", {kOk}, {a}, kNotPlain + QStringLiteral("\"./addfiles/B.TXT\"|47")};
  hard.addLinks << PkgLink{QStringLiteral("B.TXT"), QStringLiteral("A.TXT"), true};
  cases.push_back(hard);
  // An entry appended to the package puts a file where it unpacked a
  // folder: the file cannot be written on the PC.
  Hostile unwritable{"additional file that cannot be written", {kOk}, {PkgFile{QStringLiteral("SUB/A.BIN"), "a"}},
                     QStringLiteral("ST_UNPACK_ERROR - ST_FAILED_TO_WRITE_FILE: \"./addfiles/SUB\"|43"), {}, true};
  unwritable.appended << PkgFile{QStringLiteral("addfiles/SUB"), "a file over the folder"};
  cases.push_back(unwritable);
  refused(cases);
}

TEST_F(UpdateNames, ArchivesEveryReaderReadsAlikeAreUnpackedAsTheCheckReadThem) {
  using tartest::bytesOf;
  // A file-system archive the check takes, and the files it holds.
  struct Alike {
    const char* what;
    QList<PkgFile> files;
    std::vector<tartest::TarEntry> entries{};  // built block by block (else files packed by GNU tar)
  };
  // An owner's name with bytes above 0x7F and the checksum over signed
  // bytes, as some tar programs write it.
  tartest::TarEntry owner{"./DATA/OWNER.TXT", '0', bytesOf("signed sum")};
  owner.raw = {{265, "j\xf6rg\xe9"}};
  owner.signedChecksum = true;
  // Numbers with blanks around them, as other writers put them.
  tartest::TarEntry blanks{"./BLANKS.TXT", '0', bytesOf("blanks")};
  blanks.raw = {{100, " 000644 "}, {108, "     0 "}, {124, "          6 "}, {136, " 13727410000"}};
  blanks.chksumForm = " %06o ";
  // Fields without a digit that end in a NUL: 0 for every reader.
  tartest::TarEntry zero{"./ZERO.TXT", '0', {}};
  zero.raw = {{108, std::string(7, ' ') + '\0'},
              {116, std::string("\0 \0     ", 8)},
              {124, std::string(11, ' ') + '\0'},
              {329, std::string(8, '\0')},
              {337, std::string("      \0 ", 8)}};
  const std::vector<Alike> rows = {
      // As the README makes it: GNU tar's default format, "-C folder .".
      {"the README's archive",
       {PkgFile{QStringLiteral("DATA/HELLO.TXT"), "Hello from the update\n", 1700000100},
        PkgFile{QStringLiteral("SETUP.INI"), "speed=1500\n", 1700000200}}},
      {"a checksum over signed bytes",
       {PkgFile{QStringLiteral("DATA/OWNER.TXT"), "signed sum", 1600000000}},
       {{"./", '5'}, {"./DATA/", '5'}, owner}},
      {"numbers between blanks", {PkgFile{QStringLiteral("BLANKS.TXT"), "blanks", 1600000000}}, {{"./", '5'}, blanks}},
      {"fields of blanks and NULs", {PkgFile{QStringLiteral("ZERO.TXT"), "", 1600000000}}, {{"./", '5'}, zero}},
  };
  for (const Alike& row : rows) {
    SCOPED_TRACE(row.what);
    Package p;
    if (row.entries.empty()) {
      p.fs = row.files;
    } else {
      std::vector<tartest::TarEntry> entries = row.entries;
      for (tartest::TarEntry& e : entries) e.gnuMagic = true;
      p.filesysTar = tartest::tarArchive(entries);
    }
    const QString pkg = packageAs(p, QString(), QString());
    ASSERT_FALSE(pkg.isEmpty());
    // The files of filesys.tar as the check reads it, header by header.
    QStringList read;
    const std::wstring fsTar = (pkg + QStringLiteral(".tree/filesys.tar")).toStdWString();
    EXPECT_EQ(Untar_List(fsTar.c_str(), UNTAR_LIST_HEADERS,
                         [&read](const UntarEntryS& e) {
                           if (e.type != '5') read << QString::fromStdString(e.name).mid(2);
                           return 0;
                         }),
              UNTAR_END);
    QStringList given;
    for (const PkgFile& f : row.files) given << f.path;
    read.sort();
    given.sort();
    EXPECT_EQ(read, given);

    rig.mainUnit(QStringLiteral("V1.5.0"), 'R');
    rig.run(pkg, true);
    ASSERT_TRUE(closedWithBye());
    EXPECT_EQ(rig.takeBoxes(), QStringList{"0|ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED|"});
    // The device holds those files, as they are, and nothing else beside
    // its calibration.
    std::vector<std::string> expected = {kCalib};
    for (const PkgFile& f : row.files) {
      for (const char* drive : {"A:\\", "B:\\"}) {
        const std::string path = devicePath(drive, f.path);
        expected.push_back(path);
        const auto bytes = rig.console().readFile(path);
        if (!bytes) continue;  // missing from the list below
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(bytes->data()), static_cast<int>(bytes->size())), f.data)
            << path;
        EXPECT_EQ(rig.console().fileTime(path), std::optional<std::int64_t>(f.mtime)) << path;
      }
    }
    std::vector<std::string> files = rig.console().files();
    std::sort(files.begin(), files.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected);
  }
}

class UpdateLongNames : public UpdateNames, public ::testing::WithParamInterface<const char*> {};

TEST_P(UpdateLongNames, UpdateByteExact) {
  // Additional files below 13 folders (names of more than 100 characters
  // in the package) and a file system of short names; every part of every
  // name an 8.3 name.
  const QString format = QString::fromLatin1(GetParam());
  Package p;
  p.fs << PkgFile{QStringLiteral("ROOT.TXT"), "root of " + format.toLatin1(), 1700000100}
       << PkgFile{QStringLiteral("DATA/F00.BIN"), QByteArray(1500, 'd') + format.toLatin1(), 1700000200};
  p.add << PkgFile{deepPath(QStringLiteral("ADD"), 1), "deep one of " + format.toLatin1(), 1700000300}
        << PkgFile{deepPath(QStringLiteral("ADD"), 2), QByteArray(3000, 'e') + format.toLatin1(), 1700000400}
        // Into a folder of the file system.
        << PkgFile{QStringLiteral("DATA/EXTRA.BIN"), "extra of " + format.toLatin1(), 1700000450};
  ASSERT_GT(QStringLiteral("./addfiles/").size() + p.add[0].path.size(), 100);
  // The device reads no extended header: its file system stays in a format
  // without them.
  const QString fsFormat = format == QLatin1String("pax") ? QString() : format;
  const QString pkg = packageAs(p, format, fsFormat);
  ASSERT_FALSE(pkg.isEmpty());

  rig.console().format('*');
  ASSERT_TRUE(rig.console().writeFile(kCalib, {1, 2, 3}, 1600000000));
  rig.mainUnit(QStringLiteral("V1.5.0"), 'R');
  rig.run(pkg, true);
  ASSERT_TRUE(closedWithBye());
  EXPECT_EQ(rig.takeBoxes(), QStringList{"0|ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED|"});
  QList<PkgFile> all = p.fs;
  all << p.add;
  for (const PkgFile& f : all) {
    for (const char* drive : {"B:\\", "A:\\"}) {
      const std::string path = devicePath(drive, f.path);
      const auto bytes = rig.console().readFile(path);
      ASSERT_TRUE(bytes.has_value()) << path;
      EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(bytes->data()), static_cast<int>(bytes->size())), f.data) << path;
      EXPECT_EQ(*rig.console().fileTime(path), f.mtime) << path;
    }
  }
  // Nothing else: no header became a file, no name was cut.
  std::vector<std::string> expected = {kCalib};
  for (const PkgFile& f : all)
    for (const char* drive : {"A:\\", "B:\\"}) expected.push_back(devicePath(drive, f.path));
  std::vector<std::string> files = rig.console().files();
  std::sort(files.begin(), files.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files, expected);

  // Incremental: the changed deep file goes again, byte-exact.
  p.add[1].data = "changed " + format.toLatin1();
  p.add[1].mtime = 1700000500;
  const QString pkg2 = packageAs(p, format, fsFormat);
  ASSERT_FALSE(pkg2.isEmpty());
  rig.takeJournal();
  rig.run(pkg2, false);
  ASSERT_TRUE(closedWithBye());
  EXPECT_EQ(rig.takeBoxes(), QStringList{"0|ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED|"});
  const QString dev = QString::fromStdString(devicePath("B:\\", p.add[1].path));
  EXPECT_TRUE(rig.takeJournal().contains(QStringLiteral("put %1 %2 %3").arg(dev).arg(p.add[1].data.size()).arg(1700000500)));
  for (const char* drive : {"B:\\", "A:\\"}) {
    const auto bytes = rig.console().readFile(devicePath(drive, p.add[1].path));
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(bytes->data()), static_cast<int>(bytes->size())), p.add[1].data);
    EXPECT_EQ(*rig.console().fileTime(devicePath(drive, p.add[1].path)), 1700000500);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, UpdateLongNames, ::testing::Values("gnu", "ustar", "pax"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

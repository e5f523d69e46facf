#pragma once
// Support of the standard update tests: update packages built with GNU tar,
// and a rig with the tool's maintenance (update page included) on a
// controller, the simulated device's console on a pseudo-terminal, the
// server detour faked (the device's version and state items), the
// flashing replaced by a recorder and the update's waits counted instead
// of waited.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "devsimconsole.h"
#include "devsimvfs.h"
#include "maint_session.h"
#include "r7zzstdupdate.h"
#include "updatemaintenance.h"

namespace updtest {

// The calibration's path on the simulated device, and the last box of a run
// that ends in plain success.
inline const std::string kCalib = devsim::Vfs::kCalibPath;
inline const char* const kSuccess = "0|ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED|";

// --- Packages -----------------------------------------------------------------

struct PkgFile {
  QString path;  // relative, "/" between folders
  QByteArray data;
  qint64 mtime = 1700000000;  // seconds since 1970 (UTC)
};

// A link in a package's tree, which GNU tar packs as a link entry.
struct PkgLink {
  QString path;    // relative, "/" between folders
  QString target;  // symbolic: the text it points to; hard: the tree's file it is another name of
  bool hard = false;
};

// What goes into an update package.
struct Package {
  QList<PkgFile> fs;   // the device file system, packed as filesys.tar
  QList<PkgFile> add;  // addfiles/
  QList<PkgLink> fsLinks;   // links in the file system's tree
  QList<PkgLink> addLinks;  // links below addfiles/
  // filesys.tar as it stands (in place of fs packed by GNU tar), when not empty.
  std::vector<std::uint8_t> filesysTar;
  // Files appended to the package after it was packed (GNU tar -r); paths
  // from the package's top.
  QList<PkgFile> appended;
  bool withFilesys = true;
  QString panelVersion = QStringLiteral("V1.2.0");  // fwpanel.lsf; empty: none
  QString mainVersion = QStringLiteral("V1.5.0");   // fwmainc.lsf and fwmainr.lsf; empty: none
  bool s19 = true;         // the two ".s19" main-unit images
  bool cri = true;         // the two ".bin.cri" main-unit images
  bool panelImage = true;  // fwpanel/r7ktp.s19
  QString langVer;         // lang.ver; empty: none
  QString imageTag;        // goes before each image's name in its bytes: tells two packages' images apart
};

// Writes a file (folders made) with the modification time; false on failure.
bool writeFile(const QString& path, const QByteArray& data, qint64 mtime = 1700000000);
// A file's bytes, or "<missing>" when it cannot be read.
QByteArray fileContent(const QString& path);
// Packs the contents of folder with GNU tar into archive ("./name" entries,
// sorted by name), in the given format ("gnu", "ustar", "pax"; empty:
// tar's default).
::testing::AssertionResult tarFolder(const QString& folder, const QString& archive, const QString& format = QString());
// The package as work/<name>; its tree stays in work/<name>.tree.
QString buildPackage(const QString& work, const QString& name, const Package& p);
// A container of two hardware variants: work/<base>.tar holding
// <base>_hw1.tar (variant 1) and <base>_hw2.tar (variant 2).
QString buildContainer(const QString& work, const QString& base, const Package& hw1, const Package& hw2);
// The bytes the image files of a package hold (each names itself, after the
// package's image tag).
QByteArray imageBytes(const QString& name);
// n device files "DATA/Fnn.BIN" of distinct content.
QList<PkgFile> numberedFiles(int n, const QString& folder = QStringLiteral("DATA"));

// A console fault of the simulated device bound to a command word (null:
// to every command), letting `skip` of those commands through first.
devsim::ConsoleFault consoleFault(devsim::ConsoleFaultKind kind, int arg, const char* word, int skip = 0);

// The update log of an overwrite-all run of an upper-case "R" main unit that
// flashes main unit and panel (architecture 2), on a device whose
// "dbstatus" reports busy twice: deviceVersion as the console opening
// reports it ("V1.5.0-R"), additionalFiles: how many additional files the
// package has.
QStringList overwriteAllLog(const QString& deviceVersion, int additionalFiles);

// --- Calibration copies --------------------------------------------------------

// The bytes of a device's file as the PC holds them.
QByteArray qbytes(const std::vector<std::uint8_t>& bytes);

// The folder that keeps the calibration of the device with that serial
// number, below the update folder.
QString calibFolderOf(const QString& updateFolder, const QByteArray& serial);
// A copy of the calibration an earlier update kept in that folder for the
// device with that serial number, dated as the device listed it, and its
// record (fetched 100 s after that time).
::testing::AssertionResult keepCalibCopy(const QString& folder, const QByteArray& serial, const QByteArray& bytes,
                                         qint64 listed);

// --- The rig --------------------------------------------------------------------

// One flashing the update asked for.
struct FlashCall {
  int target = 0;
  QString files[4];
  bool reportErrors = false;
  bool forgiveArch4 = false;
  bool deviceConsoleOpen = false;  // the console session was still open
};

class UpdateRig {
 public:
  UpdateRig();
  ~UpdateRig();
  UpdateRig(const UpdateRig&) = delete;
  UpdateRig& operator=(const UpdateRig&) = delete;

  // Starts the simulated device (console on a pseudo-terminal) and sets
  // the main unit's identity the server detour reports: version text
  // ("V1.5.0"), hardware letter ('r', 'c', 'R', 'C', '?') and device state
  // (status item 113; 0 with a lower-case letter... see items()).
  ::testing::AssertionResult start(mainttest::Medium medium = mainttest::Medium::Pty);
  // The same for a device the link settings already point at (one of
  // another process): the server detour is faked, and the server's request
  // to switch to the console (command 7) calls switchToConsole.
  void useDevice(std::function<void()> switchToConsole);
  void mainUnit(const QString& version, char letter, std::uint32_t state = 1);

  // Runs the update with the package.
  void run(const QString& package, bool overwriteAll);

  // The update log's lines (without date and time) of the last run, and
  // whether the log is still open.
  QStringList log() const;
  bool logOpen() const;
  // Console command lines since the last call, without "keepalive".
  QStringList takeJournal();
  // Message boxes since the last call ("type|text|code", see SessionRig).
  QStringList takeBoxes() { return s.takeBoxes(); }
  // Questions are answered with answer (true or QDialog::Accepted: yes;
  // false or QDialog::Rejected: no; QvxMessageBox::AnswerClosed: closed
  // without an answer); other boxes accepted.
  void answerQuestions(int answer);

  devsim::Console& console() { return s.dev.console(); }
  // The console's transfer gate (see devsim::Console::setTransferGate; null:
  // none). While it holds a send, the rig's console clock runs at real
  // speed: the tool's sender waits for the held send's start as long as it
  // would for a slow device, however long the test takes to let it go.
  void holdSends(std::function<bool(const std::string& path)> gate);
  r7zzDirector& director() { return *s.d; }
  QString work(const QString& name) const;

  UpdateMaintenance maintenance;
  sesstest::SessionRig s{&maintenance};
  r7zzStdUpdatePage* page = nullptr;

  // The flashing: every call recorded; its result by target (0 main, 1
  // panel); the architecture the loader reports afterwards; a hook run in
  // its place after recording (may change the result).
  QList<FlashCall> flashes;
  int flashResult[2] = {0, 0};
  int loaderArch = 2;
  std::function<int(const r7zzFwFlashRequest&)> onFlash;
  // The waits of the update, in ms, in order (not waited).
  QList<std::uint32_t> waits;
  QStringList questions;
};

}  // namespace updtest

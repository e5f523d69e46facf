/*
 * Builds update packages with the system tar, writes calibration copies, and drives the standard
 * update page against a simulated device. A package is a tree of files: an optional nested
 * filesys.tar, links, firmware version and image files, and files appended afterwards with tar -r.
 * A container packs two such packages. The UpdateRig constructor replaces the page's waits and
 * flashing with recorders. start brings up the device and wires the fake server so that its
 * command 7 turns the simulated console on. run clears the records and starts the update. A
 * process-wide flag, set by the transfer gate, lets the console clock run at real speed while a
 * send is held.
 */
#include "upd_rig.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "ctl_devsim.h"
#include "devcon.h"
#include "devsimulator.h"
#include "qvxmessagebox.h"
#include "r7zzcalibrecord.h"
#include "r7zzdirector.h"
#include "r7zzoplog.h"
#include "testenv.h"

namespace updtest {

// An unreadable file gives the marker text rather than an empty array, so a missing file and an
// empty one compare differently.
QByteArray fileContent(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Parent folders are made first, so a path may name folders that do not exist yet.
bool writeFile(const QString& path, const QByteArray& data, qint64 mtime) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  if (f.write(data) != data.size() || !f.flush()) return false;
  // The time is set only after the flush, so no buffered write reaches the file afterwards and
  // moves its modification time; for example, 1700000000 is read as seconds in UTC.
  return f.setFileTime(QDateTime::fromSecsSinceEpoch(mtime, Qt::UTC), QFileDevice::FileModificationTime);
}

namespace {

::testing::AssertionResult tarRun(const QStringList& args) {
  // A timeout (a scaled 30 s), a crash or a nonzero exit code all fail, and the failure carries
  // tar's standard error.
  QProcess tar;
  tar.start(QStringLiteral("tar"), args);
  if (!tar.waitForFinished(t4kvrtest::scaledWaitMs(30000)) || tar.exitStatus() != QProcess::NormalExit ||
      tar.exitCode() != 0)
    return ::testing::AssertionFailure() << "tar failed: " << tar.readAllStandardError().toStdString();
  return ::testing::AssertionSuccess();
}

// Stops at the first link that cannot be made; links made before it stay in place.
bool makeLinks(const QString& tree, const QList<PkgLink>& links) {
  for (const PkgLink& l : links) {
    const QString path = tree + QLatin1Char('/') + l.path;
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray where = QFile::encodeName(path);
    // A hard link's target is a file of the tree and is resolved inside it. A symbolic target is
    // stored as given, so the link keeps its relative text.
    const QByteArray target = l.hard ? QFile::encodeName(tree + QLatin1Char('/') + l.target) : QFile::encodeName(l.target);
    // Both calls return 0 on success and fail when the link's path already exists.
    if ((l.hard ? ::link(target.constData(), where.constData()) : ::symlink(target.constData(), where.constData())) != 0)
      return false;
  }
  return true;
}

}  // namespace

::testing::AssertionResult tarFolder(const QString& folder, const QString& archive, const QString& format) {
  // Removed first, so a failed run leaves no older archive behind to be mistaken for this one.
  QFile::remove(archive);
  QStringList args;
  if (!format.isEmpty()) args << QStringLiteral("--format=") + format;
  // In one order, whatever the file system's: which of two entries comes
  // second (a hard link) does not change between runs.
  args << QStringLiteral("--sort=name") << QStringLiteral("-cf") << archive << QStringLiteral("-C") << folder
       << QStringLiteral(".");
  return tarRun(args);
}

QByteArray imageBytes(const QString& name) {
  QByteArray b;
  // Appends "name0\n", "name1\n" and so on until the data holds at least 3000 bytes. The last line
  // may carry it past 3000, and the name, tag included, makes each image's content distinct.
  for (int i = 0; b.size() < 3000; ++i) b += name.toLatin1() + QByteArray::number(i) + '\n';
  return b;
}

QList<PkgFile> numberedFiles(int n, const QString& folder) {
  QList<PkgFile> out;
  for (int i = 0; i < n; ++i) {
    PkgFile f;
    // i = 3 in folder "DATA" gives "DATA/F03.BIN"; from n = 101 on, the numbers take three digits.
    f.path = QStringLiteral("%1/F%2.BIN").arg(folder).arg(i, 2, 10, QLatin1Char('0'));
    // File 3 holds "file 3" and 53 'x's, so sizes differ as well as content; the times lie 10 s
    // apart from 1700000000.
    f.data = QByteArray("file ") + QByteArray::number(i) + QByteArray(50 + i, 'x');
    f.mtime = 1700000000 + i * 10;
    out << f;
  }
  return out;
}

// Lays out the package tree in work/<name>.tree and packs it as work/<name>. An empty string means
// that links, filesys.tar, the packing or an appended file could not be made.
QString buildPackage(const QString& work, const QString& name, const Package& p) {
  const QString tree = work + QLatin1Char('/') + name + QStringLiteral(".tree");
  // The tree is cleared so that files of an earlier build under the same name do not end up in
  // this package.
  QDir(tree).removeRecursively();
  QDir().mkpath(tree);
  if (p.withFilesys) {
    // A tree of its own, so filesys.tar holds only the file system's files and links.
    const QString fsTree = work + QLatin1Char('/') + name + QStringLiteral(".fs");
    QDir(fsTree).removeRecursively();
    QDir().mkpath(fsTree);
    for (const PkgFile& f : p.fs) writeFile(fsTree + QLatin1Char('/') + f.path, f.data, f.mtime);
    if (!makeLinks(fsTree, p.fsLinks)) return QString();
    // Given bytes go in verbatim; the fs tree is still built but is not packed.
    if (!p.filesysTar.empty()) {
      const QByteArray raw(reinterpret_cast<const char*>(p.filesysTar.data()), static_cast<int>(p.filesysTar.size()));
      if (!writeFile(tree + QStringLiteral("/filesys.tar"), raw)) return QString();
    } else if (!tarFolder(fsTree, tree + QStringLiteral("/filesys.tar"))) {
      return QString();
    }
  }
  for (const PkgFile& f : p.add) writeFile(tree + QStringLiteral("/addfiles/") + f.path, f.data, f.mtime);
  if (!makeLinks(tree + QStringLiteral("/addfiles"), p.addLinks)) return QString();
  // The panel's version line ends in CR LF; the main unit's lines end in LF.
  if (!p.panelVersion.isEmpty()) writeFile(tree + QStringLiteral("/fwpanel.lsf"), p.panelVersion.toLatin1() + "\r\n");
  if (!p.mainVersion.isEmpty()) {
    writeFile(tree + QStringLiteral("/fwmainc/fwmainc.lsf"), p.mainVersion.toLatin1() + "\n");
    writeFile(tree + QStringLiteral("/fwmainr/fwmainr.lsf"), p.mainVersion.toLatin1() + "\n");
  }
  if (p.s19) {
    writeFile(tree + QStringLiteral("/fwmainc/r7kte_c.s19"), imageBytes(p.imageTag + QStringLiteral("r7kte_c")));
    writeFile(tree + QStringLiteral("/fwmainr/r7kte_r.s19"), imageBytes(p.imageTag + QStringLiteral("r7kte_r")));
  }
  if (p.cri) {
    writeFile(tree + QStringLiteral("/fwmainc/t4kvr_m7_c.bin.cri"),
              imageBytes(p.imageTag + QStringLiteral("t4kvr_m7_c")));
    writeFile(tree + QStringLiteral("/fwmainr/t4kvr_m7_r.bin.cri"),
              imageBytes(p.imageTag + QStringLiteral("t4kvr_m7_r")));
  }
  if (p.panelImage)
    writeFile(tree + QStringLiteral("/fwpanel/r7ktp.s19"), imageBytes(p.imageTag + QStringLiteral("r7ktp")));
  if (!p.langVer.isEmpty()) writeFile(tree + QStringLiteral("/lang.ver"), p.langVer.toLatin1() + "\n");
  const QString archive = work + QLatin1Char('/') + name;
  QFile::remove(archive);
  if (!tarFolder(tree, archive)) return QString();
  // Appended files are written to their own folder and added with tar -r. -C comes before the
  // paths, so tar takes them relative to that folder, as "./path" like the packed entries, after
  // all of them in the archive.
  if (!p.appended.isEmpty()) {
    const QString later = work + QLatin1Char('/') + name + QStringLiteral(".appended");
    QDir(later).removeRecursively();
    QStringList args{QStringLiteral("-rf"), archive, QStringLiteral("-C"), later};
    for (const PkgFile& f : p.appended) {
      if (!writeFile(later + QLatin1Char('/') + f.path, f.data, f.mtime)) return QString();
      args << QStringLiteral("./") + f.path;
    }
    if (!tarRun(args)) return QString();
  }
  return archive;
}

QString buildContainer(const QString& work, const QString& base, const Package& hw1, const Package& hw2) {
  const QString tree = work + QLatin1Char('/') + base + QStringLiteral(".container");
  // Clearing the tree matters for the copies below too, because QFile::copy does not overwrite an
  // existing file.
  QDir(tree).removeRecursively();
  QDir().mkpath(tree);
  // Each variant is built as an ordinary package in work, where its tree and archive stay.
  const QString v1 = buildPackage(work, base + QStringLiteral("_hw1.tar"), hw1);
  const QString v2 = buildPackage(work, base + QStringLiteral("_hw2.tar"), hw2);
  if (v1.isEmpty() || v2.isEmpty()) return QString();
  QFile::copy(v1, tree + QLatin1Char('/') + base + QStringLiteral("_hw1.tar"));
  QFile::copy(v2, tree + QLatin1Char('/') + base + QStringLiteral("_hw2.tar"));
  const QString archive = work + QLatin1Char('/') + base + QStringLiteral(".tar");
  QFile::remove(archive);
  if (!tarFolder(tree, archive)) return QString();
  return archive;
}

// arg fills both the general field and the xmodem one, the latter as unsigned. A null word leaves
// the command at its default.
devsim::ConsoleFault consoleFault(devsim::ConsoleFaultKind kind, int arg, const char* word, int skip) {
  devsim::ConsoleFault f;
  f.kind = kind;
  f.arg = arg;
  f.xmodem.arg = static_cast<std::uint32_t>(arg);
  if (word != nullptr) f.command = word;
  f.skip = skip;
  return f;
}

QStringList overwriteAllLog(const QString& deviceVersion, int additionalFiles) {
  // The lines expected in order; deviceVersion enters only the sMainFrameVer line.
  QStringList log{"UPDATE START (uConnTimeOut = 0)", "sLinkDescr eType = 1, uCOMIdx = 9, sAddr = 0.0.0.0",
                  "iFileSystemAccess = 1", QStringLiteral("sMainFrameVer = %1").arg(deviceVersion),
                  "fwDownload MAINFRAME: bEnterBootMd = 1, bExitBootMd = 1", "fwDownload result eLoaderErr = 0",
                  "eArch = 2", "fwDownload PANEL: bEnterBootMd = 1, bExitBootMd = 1, iFileSystemAccess = 1",
                  "fwDownload result eLoaderErr = 0",
                  "iFileSystemAccess = 1, bUpdatePanelFW = 1, bUpdateMainfFW = 1, eLoaderErr = 0",
                  "WaitAfterSWResetForFilesystemDownload_ms = 9000 (1)",
                  "Done iResUntarPckg = 0, eErr = 0, qErrInfo = , eLoaderErr = 0, iFileSystemAccess = 1",
                  "Before download: bSkipPanelFW = 0, bUpdateMainfFW = 1, sMainFrameType = R, "
                  "pDirector->isRemotePanelIndex(iPanel) = 0",
                  "download start - bOverWrite = 1", "eErrGetCal = 0", "format all eErr = 0",
                  "iDBTest = 0, eErr = 0, sOut = 1", "iDBTest = 1, eErr = 0, sOut = 1",
                  "iDBTest = 2, eErr = 0, sOut = 0", "FS check eErr = 0", "Calibration restore eErr = 0",
                  "drive b: eErr = 0", "full_download(sMainfTyp = R, bRemotePanel = 0)", "full_download start",
                  "Additional files"};
  // Only when there are additional files. Each file i adds a Put and a Copy line, so 2 files give
  // Tune on, Put 0, Copy 0, Put 1, Copy 1, Tune off and Flush A: seven lines.
  if (additionalFiles > 0) {
    log << "Tune download on 1 bRemotePanel = 0, eErr = 0";
    for (int i = 0; i < additionalFiles; ++i)
      log << QStringLiteral("Put %1 eErr = 0").arg(i) << QStringLiteral("Copy %1 eErr = 0").arg(i);
    log << "Tune download off 1 eErr2 = 0"
        << "Flush A: eErr = 0";
  }
  log << "Tune download on 2 bRemotePanel = 0, eErr = 0"
      << "Put tar eErr = 0"
      << "UNTAR A to B eErr = 0"
      << "DRIVE A eErr = 0"
      << "UNTAR A to A eErr = 0"
      << "DELETE TAR eErr = 0"
      << "Tune download off 2 eErr2 = 0"
      << "full_download end eErr = 0"
      << "End eErr = 0"
      << "Update success - Download completed";
  return log;
}

// --- The rig ------------------------------------------------------------------------

namespace {

// The per-user writable data folder plus "/log", where log() looks for the update log's slot
// files.
QString logFolder() { return QStandardPaths::writableLocation(QStandardPaths::DataLocation) + QStringLiteral("/log"); }

// A send the rig's console holds (holdSends) at the moment.
std::atomic<bool> g_sendHeld{false};
bool sendHeld() { return g_sendHeld.load(); }

// The rig's console clock: sesstest::scaledTick's pace, but real time while
// a send is held. A held send is no step of the device (its thread only
// asks the gate now and then), so the sped-up clock alone would run the
// sender's wait for its start out in a quarter of its real length.
std::uint32_t heldSendTick() {
  // Made on the first call and kept for the whole process, with the scale factor and sendHeld as
  // its arguments.
  static mainttest::SpedUpClock clock(sesstest::kScaledFactor, sendHeld);
  return clock.tick();
}

}  // namespace

UpdateRig::UpdateRig() {
  // The update page comes from the session's director; the operations below are replaced on it.
  page = qobject_cast<r7zzStdUpdatePage*>(s.d->stdUpdatePage);
  // Waits are only recorded, so the update's pauses (9000 ms after a reset, for example) cost no
  // time.
  page->ops().wait = [this](std::uint32_t ms) { waits << ms; };
  // Records the target, the four files, both flags and whether the director's console was still
  // open. It then sets the loader architecture the update reads after flashing.
  page->ops().flash = [this](r7zzDirector& d, const r7zzFwFlashRequest& r) {
    FlashCall c;
    c.target = r.target;
    for (int i = 0; i < 4; ++i) c.files[i] = r.files[i];
    c.reportErrors = r.reportErrors;
    c.forgiveArch4 = r.forgiveArch4;
    c.deviceConsoleOpen = d.consoleState;
    flashes << c;
    d.loaderArchSet(loaderArch);
    // Target 1 takes flashResult[1], and any other target takes flashResult[0]. A set onFlash
    // decides instead, after the recording and the architecture are done.
    int result = flashResult[r.target == 1 ? 1 : 0];
    if (onFlash) result = onFlash(r);
    return result;
  };
  // From the start, questions are answered yes and other boxes are accepted.
  answerQuestions(true);
}

QByteArray qbytes(const std::vector<std::uint8_t>& bytes) {
  // Copies the vector's bytes; the size is narrowed to int.
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
}

QString calibFolderOf(const QString& updateFolder, const QByteArray& serial) {
  // The serial is written as hex, so serial "AB" gives ".../tcalibcopy/dev_4142".
  return updateFolder + QStringLiteral("/tcalibcopy/dev_") + QString::fromLatin1(serial.toHex());
}

::testing::AssertionResult keepCalibCopy(const QString& folder, const QByteArray& serial, const QByteArray& bytes,
                                         qint64 listed) {
  // The copy carries the listed time as its modification time. The record gets listed + 100 and
  // listed, the former as the time it was fetched.
  if (!writeFile(folder + QStringLiteral("/tcalib.bin"), bytes, listed))
    return ::testing::AssertionFailure() << "the copy was not written";
  // An identity holding only the read flag and the serial.
  r7zzDeviceIdentity device;
  device.read = true;
  device.serial = QString::fromLatin1(serial);
  if (!r7zzCalibRecord::of(device, bytes, listed + 100, listed).write(folder + QStringLiteral("/device.txt")))
    return ::testing::AssertionFailure() << "the record was not written";
  return ::testing::AssertionSuccess();
}

UpdateRig::~UpdateRig() {
  // Undoes the process-wide hooks, so later tests in the same process run without them. Clearing
  // the gate also clears the held flag.
  holdSends(nullptr);
  DevCon_TickSourceSet(nullptr);
  QvxMessageBox::setResponder(nullptr);
}

::testing::AssertionResult UpdateRig::start(mainttest::Medium medium) {
  ::testing::AssertionResult started = s.startDevice(medium);
  // A failed device start is passed on as it is, message included.
  if (!started) return started;
  // What earlier tests of this process left.
  QDir(logFolder()).removeRecursively();
  QDir(page->updFolderGet() + QStringLiteral("/tcalibcopy")).removeRecursively();
  // The device starts on its telegrams; the server's command 7 switches it
  // to its console. A console session closed just before ends on the
  // device first (its "byebye" may still be on the line).
  s.dev.console().setActive(false);
  // The switch waits up to a scaled 10 s, polling each millisecond, for the console to report
  // itself inactive. It then turns the console on, and after the deadline it turns it on anyway.
  useDevice([this] {
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(t4kvrtest::scaledWaitMs(10000));
    while (s.dev.console().active() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    s.dev.console().setActive(true);
  });
  return ::testing::AssertionSuccess();
}

void UpdateRig::useDevice(std::function<void()> switchToConsole) {
  s.useFakeServer();
  // Only command 7 switches; other codes are ignored.
  s.server.onCommand = [switchToConsole](int code, std::uint32_t) {
    if (code == 7) switchToConsole();
  };
  // The console's tick source is the shared clock, which runs at real speed while a send is held.
  DevCon_TickSourceSet(heldSendTick);
  // The default identity is "V1.5.0" with letter 'R' and state 1.
  mainUnit(QStringLiteral("V1.5.0"), 'R');
}

void UpdateRig::holdSends(std::function<bool(const std::string& path)> gate) {
  // No gate removes the gate and clears the held flag, so the clock speeds up again.
  if (!gate) {
    s.dev.console().setTransferGate(nullptr);
    g_sendHeld = false;
    return;
  }
  // Each ask stores whether it held the send, so the clock follows the gate's latest answer.
  s.dev.console().setTransferGate([gate](const std::string& path) {
    const bool go = gate(path);
    g_sendHeld = !go;
    return go;
  });
}

void UpdateRig::mainUnit(const QString& version, char letter, std::uint32_t state) {
  // Padded with NULs or cut to 6 bytes. The first four go big-endian into item 92, and the last
  // two into item 93's high bytes. "V1.5.0" gives 0x56312E35 and 0x2E300000.
  const QByteArray v = version.toLatin1().leftJustified(6, '\0', true);
  auto be = [](const char* p, int n) {
    std::uint32_t w = 0;
    for (int i = 0; i < 4; ++i) w = (w << 8) | (i < n ? static_cast<unsigned char>(p[i]) : 0u);
    return w;
  };
  s.server.items[92] = be(v.constData(), 4);
  s.server.items[93] = be(v.constData() + 4, 2);
  // Setting bit 0x20 lowers an ASCII letter, so 'R' and 'r' give 17, 'C' and 'c' give 18, and '?'
  // (already 0x3F) gives 0.
  const char lower = static_cast<char>(letter | 0x20);
  s.server.items[60] = lower == 'r' ? 17u : lower == 'c' ? 18u : 0u;
  // Item 139 is 1 only for a lower-case letter.
  s.server.items[139] = (letter >= 'a' && letter <= 'z') ? 1u : 0u;
  s.server.items[113] = state;
}

void UpdateRig::run(const QString& package, bool overwriteAll) {
  // The log folder and the records are cleared before the start, so log(), waits, flashes and
  // questions show this run alone.
  QDir(logFolder()).removeRecursively();
  page->qPackageFile = package;
  page->modelOptionsCheckedSet(overwriteAll);
  waits.clear();
  flashes.clear();
  questions.clear();
  page->updateStart();
}

QStringList UpdateRig::log() const {
  QStringList out;
  // Slots 0 to 9 are read in order, and missing slot files are skipped.
  for (int slot = 0; slot < 10; ++slot) {
    const QString path = logSlotPath(logFolder(), slot, QStringLiteral("log_update"));
    if (QFileInfo::exists(path)) out << ctltest::logLines(path);
  }
  return out;
}

// The log counts as open while the page still holds its file name.
bool UpdateRig::logOpen() const { return !page->updLogFileName().isEmpty(); }

QStringList UpdateRig::takeJournal() {
  QStringList out;
  // Only lines exactly equal to "keepalive" are dropped.
  for (const QString& line : s.takeJournal())
    if (line != QLatin1String("keepalive")) out << line;
  return out;
}

void UpdateRig::answerQuestions(int answer) {
  // true converts to 1, the value of QDialog::Accepted. Each question's text is recorded before
  // the answer is returned.
  QvxMessageBox::setResponder([this, answer](const QvxMessageBoxRequest& r) {
    if (r.boxType == QvxMessageBox::Question) {
      questions << r.text;
      return answer;
    }
    return int(QDialog::Accepted);
  });
}

QString UpdateRig::work(const QString& name) const { return sesstest::tempPath(name); }

}  // namespace updtest

/*
 * Stands in for the device's console in update tests. install replaces the page's connect,
 * command, packet-size, wait and identity operations with closures that record each call in
 * commands. Commands are answered from the tables answer() sets, matched by the longest prefix.
 * Each answer list gives its entries in turn and then repeats its last. A "cd" sets the current
 * folder, so a bare "dir" can be answered per folder.
 */
#include "upd_script.h"

#include <QFile>

#include "devsimvfs.h"
#include "updatemaintenance.h"

namespace updtest {

void ScriptConsole::install(r7zzStdUpdatePage& page) {
  r7zzUpdateOps& ops = page.ops();
  ops.connect = [this](r7zzDirector&, QString*, bool, bool, bool, int*) {
    commands << QStringLiteral("[connect]");
    // A queued identity replaces the current one for this and later connects, and the queue is
    // emptied.
    if (nextIdentity) identity = *nextIdentity;
    nextIdentity.reset();
    return connectResult;
  };
  ops.disconnect = [this](r7zzDirector&, bool bye) { commands << (bye ? QStringLiteral("byebye") : QStringLiteral("[close]")); };
  ops.command = [this](r7zzDirector&, const QString& command, QString* reply, const QString& localFile, long, long,
                       bool, bool) {
    commands << command;
    const Answer a = take(command);
    if (reply != nullptr) *reply = a.reply;
    // Only a successful "get" writes the answer's bytes to the local file the page named; a file
    // that cannot be opened is skipped.
    if (command.startsWith(QLatin1String("get ")) && a.code == 0) {
      QFile f(localFile);
      if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(a.file);
    }
    return a.code;
  };
  ops.xmpack256 = [this](r7zzDirector&, bool on) {
    commands << QStringLiteral("[xmpack256 %1]").arg(on ? 1 : 0);
    return xmpackAnswer(on, 256);
  };
  ops.xmpack1024 = [this](r7zzDirector&, bool on, bool reduced) {
    commands << QStringLiteral("[xmpack1024 %1 %2]").arg(on ? 1 : 0).arg(reduced ? 1 : 0);
    return xmpackAnswer(on, 1024);
  };
  // Returns the block size the last xmpack switch left.
  ops.blockSize = [this](r7zzDirector&) { return blockSize_; };
  ops.wait = [this](std::uint32_t ms) { waits << ms; };
  ops.identity = [this](r7zzDirector&) { return identity; };
  // A page made without the device's operations reads its package as the
  // device maintenance does.
  const r7zzUpdateOps device = updateOpsDevice();
  // Only untar operations left unset are taken from the device's set; ones already given stay.
  if (!ops.untar) ops.untar = device.untar;
  if (!ops.untarNames) ops.untarNames = device.untarNames;
  if (!ops.untarEntryName) ops.untarEntryName = device.untarEntryName;
}

const char* const ScriptConsole::kCalibDir = "dir C:\\CALIB";
const char* const ScriptConsole::kRootC = "dir C:\\";

r7zzDeviceIdentity ScriptConsole::defaultIdentity() {
  r7zzDeviceIdentity id;
  id.read = true;
  id.hardware = 17;
  id.product = QStringLiteral("T4KVR-S1");
  id.mac = QStringLiteral("00:11:22:33:44:55");
  return id;
}

void ScriptConsole::answer(const QString& prefix, const QList<Answer>& answers) { answers_[prefix] = answers; }

QString ScriptConsole::listing(const QStringList& lines) {
  // A header for drive B with zero counts, then each line, all ending in CR LF.
  QString out = QStringLiteral("B:\\  0 file(s)  0 bytes\r\n");
  for (const QString& l : lines) out += l + QStringLiteral("\r\n");
  return out;
}

QString ScriptConsole::calibListing(const QStringList& lines, qint64 folderTime) {
  return folderListing(QStringLiteral("C:\\CALIB"), lines, folderTime);
}

QString ScriptConsole::folderListing(const QString& folder, const QStringList& lines, qint64 folderTime) {
  QString out = folder + QStringLiteral("\\  0 file(s)  0 bytes\r\n");
  // Entries for "." and ".." are listed as folders dated folderTime before the given lines.
  for (const char* dots : {".", ".."})
    out += QString::fromStdString(devsim::Vfs::listingLine(dots, 0, folderTime, true, false)) + QStringLiteral("\r\n");
  for (const QString& l : lines) out += l + QStringLiteral("\r\n");
  return out;
}

int ScriptConsole::xmpackAnswer(bool on, int block) {
  // A switch off answers 0 and changes neither the block size nor the queued codes.
  if (!on) return 0;
  // Takes the next queued code, or 0 when none is left; code 3 on xmpack1024, for example, leaves
  // 128.
  const int code = xmpackCodes.isEmpty() ? 0 : xmpackCodes.takeFirst();
  // As a serial session: a switch the device did not take leaves the
  // session at 128-byte blocks and reports success.
  blockSize_ = code == 0 ? block : 128;
  return 0;
}

ScriptConsole::Answer ScriptConsole::take(const QString& command) {
  // The folder changes before the lookup, so the reply below already names the new folder.
  if (command.startsWith(QLatin1String("cd "))) folder_ = command.mid(3);
  const QString inFolder = QStringLiteral("dir ") + folder_;
  // Lists under "dir <folder>" take priority for a bare "dir"; after "cd C:\CALIB", a "dir" takes
  // the kCalibDir list.
  if (command == QLatin1String("dir") && !folder_.isEmpty() && !answers_.value(inFolder).isEmpty()) {
    QList<Answer>& list = answers_[inFolder];
    return list.size() > 1 ? list.takeFirst() : list.first();
  }
  QString best;
  bool found = false;
  // The longest key the command starts with wins; for "get C:\CALIB\X", the key "get C:\CALIB"
  // beats "get".
  for (auto it = answers_.cbegin(); it != answers_.cend(); ++it)
    if (command.startsWith(it.key()) && (!found || it.key().size() > best.size())) {
      best = it.key();
      found = true;
    }
  // A "cd" answered as the device does: with the folder it went to.
  Answer went;
  if (command.startsWith(QLatin1String("cd "))) {
    // "cd C:\CALIB" is answered with "C:\CALIB\".
    went.reply = folder_;
    if (!went.reply.endsWith(QLatin1Char('\\'))) went.reply += QLatin1Char('\\');
  }
  // C:\ with nothing said of it: a drive that holds the device's
  // configuration only.
  if (command == QLatin1String("dir") && folder_ == QLatin1String("C:\\") && (!found || answers_[best].isEmpty())) {
    Answer root;
    root.reply = QStringLiteral("C:\\  0 file(s)  0 bytes\r\n") +
                 QString::fromStdString(devsim::Vfs::listingLine("CONFIG", 0, 1700000000, true, false)) +
                 QStringLiteral("\r\n");
    return root;
  }
  // A file nothing was said of is not there: the device refuses it.
  Answer missing;
  // Code 2 is the refusal given to a "get".
  missing.code = 2;
  const bool get = command.startsWith(QLatin1String("get "));
  // Any other unmatched command gets the cd answer, whose reply is empty except after "cd".
  if (!found) return get ? missing : went;
  QList<Answer>& list = answers_[best];
  if (list.isEmpty()) return get ? missing : went;
  // Entries are taken in order, and the last one stays to answer every later call.
  Answer a = list.size() > 1 ? list.takeFirst() : list.first();
  // A success with a null reply takes the folder text; an empty reply set on purpose is kept.
  if (a.code == 0 && a.reply.isNull()) a.reply = went.reply;
  return a;
}

}  // namespace updtest

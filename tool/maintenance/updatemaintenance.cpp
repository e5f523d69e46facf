/*
 * Builds the update page's table of operations from small adapters that turn the page's Qt types
 * into calls to the console session, the tar extractor and the firmware loader. Versions and
 * console text cross over as Latin-1 bytes, and local paths cross over as wide strings. Tar names
 * come back through QFile::decodeName. The adapters keep no state of their own. packageUntar asks
 * for no file limit, so an extraction started here never pauses.
 */
#include "updatemaintenance.h"

#include <QFile>
#include <string>

#include "filesyssession.h"
#include "fwflash.h"
#include "r7zzprogress.h"
#include "tarextract.h"

namespace {

// The cancel button of the shared progress dialog, as the console asks.
int sharedProgressCancelled() { return progressCanceled() ? 1 : 0; }

// The version travels through an 8-byte buffer. Longer text is cut to its first 8 Latin-1
// characters, and shorter text is padded with NULs. Whatever filesysConnect leaves in the buffer
// comes back as all 8 characters, trailing NULs included: "1.2" returns as "1.2" followed by five
// NUL characters.
int consoleOpen(r7zzDirector& d, QString* version, bool showErrors, bool force, bool recovery, int* bootState) {
  char buffer[8] = {};
  if (version != nullptr) {
    const QByteArray given = version->toLatin1();
    for (int i = 0; i < 8 && i < given.size(); ++i) buffer[i] = given.at(i);
  }
  const int r = filesysConnect(d, version != nullptr ? buffer : nullptr, showErrors, force, recovery, bootState);
  if (version != nullptr) *version = QString::fromLatin1(buffer, sizeof buffer);
  return r;
}

int consoleCommand(r7zzDirector& d, const QString& command, QString* reply, const QString& localFile,
                   long expectedSize, long progressTotal, bool progress, bool showErrors) {
  // Without progress the transfer gets no callbacks (a total of 0 would
  // keep those of the transfer before).
  return filesysCommand(d, command, reply, localFile, expectedSize, progress ? progressTotal : -1,
                        progress ? progressSet : nullptr, progress ? sharedProgressCancelled : nullptr, showErrors);
}

int packageUntar(const QString& archive, const QString& destFolder) {
  const std::wstring source = archive.toStdWString();
  const std::wstring dest = destFolder.toStdWString();
  return Untar_Extract(source.c_str(), dest.c_str(), 0);
}

// Each entry is converted inside the lambda and passed on. visit's result is returned unchanged,
// so a non-zero answer ends the walk. Names are decoded as file names; field holds only format
// field names, so Latin-1 is enough for it.
int packageNames(const QString& archive, bool asHeaders, const std::function<int(const r7zzTarEntry&)>& visit) {
  const std::wstring source = archive.toStdWString();
  return Untar_List(source.c_str(), asHeaders ? UNTAR_LIST_HEADERS : UNTAR_LIST_ENTRIES, [&visit](const UntarEntryS& e) {
    r7zzTarEntry t;
    t.name = QFile::decodeName(QByteArray::fromStdString(e.name));
    t.type = e.type;
    t.plain = e.plain;
    t.longName = QFile::decodeName(QByteArray::fromStdString(e.longName));
    t.field = QString::fromLatin1(e.field.c_str());
    t.size = static_cast<qint64>(e.size);
    t.mtime = static_cast<qint64>(e.mtime);
    return visit(t);
  });
}

QString packageEntryName() { return QFile::decodeName(QByteArray::fromStdString(Untar_EntryName())); }

// Copies the request into the loader's arguments field by field, all four file entries included,
// and returns fwLoaderRun's result unchanged.
int firmwareFlash(r7zzDirector& d, const r7zzFwFlashRequest& r) {
  FwLoaderArgs a;
  a.bootFirst = r.bootFirst;
  a.exitFlag = r.exitFlag;
  a.reportErrors = r.reportErrors;
  a.target = r.target;
  for (int i = 0; i < 4; ++i) a.files[i] = r.files[i];
  a.forceScan = r.forceScan;
  a.reportConnErrors = r.reportConnErrors;
  a.quiet = r.quiet;
  a.forgiveArch4 = r.forgiveArch4;
  return fwLoaderRun(d, a);
}

}  // namespace

// Each lambda only forwards to the file-system session. wait is passed straight to
// updWaitProcessing.
r7zzUpdateOps updateOpsDevice() {
  r7zzUpdateOps ops;
  ops.connect = consoleOpen;
  ops.disconnect = [](r7zzDirector& d, bool sayBye) { filesysDisconnect(d, sayBye); };
  ops.command = consoleCommand;
  ops.xmpack256 = [](r7zzDirector& d, bool enable) { return filesysXmpack256(d, enable); };
  ops.xmpack1024 = [](r7zzDirector& d, bool enable, bool reduced) { return filesysXmpack1024(d, enable, reduced); };
  ops.blockSize = [](r7zzDirector& d) { return filesysBlockSizeGet(d); };
  ops.untar = packageUntar;
  ops.untarNames = packageNames;
  ops.untarEntryName = packageEntryName;
  ops.flash = firmwareFlash;
  ops.wait = updWaitProcessing;
  ops.identity = [](r7zzDirector& d) { return filesysDeviceIdentityGet(d); };
  return ops;
}

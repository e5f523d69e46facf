// The copy of a device without serial number, as a person puts it back by
// hand: no later update gives such a device its copy, and the file-system
// page can send an archive and have the device unpack it but cannot make
// the folder a format leaves out, so the archive brings the folder too.
#include <QSaveFile>

#include "r7zzcalibpaths.h"
#include "r7zzstdupdate.h"
#include "r7zzstdupdaterun.h"

namespace {

// A ustar header of an entry (type '0' a file, '5' a folder), every number
// field filled, as the device's unpacking reads it.
QByteArray tarHeader(const QByteArray& name, char type, qint64 size, qint64 mtime) {
  QByteArray h(512, '\0');
  auto put = [&h](int at, const QByteArray& value) { h.replace(at, value.size(), value); };
  auto octal = [&put](int at, int length, qint64 value) {
    put(at, QByteArray::number(value, 8).rightJustified(length - 1, '0'));
  };
  put(0, name);
  octal(100, 8, type == '5' ? 0755 : 0644);
  octal(108, 8, 0);
  octal(116, 8, 0);
  octal(124, 12, size);
  octal(136, 12, mtime);
  h[156] = type;
  put(257, QByteArrayLiteral("ustar"));
  put(263, QByteArrayLiteral("00"));
  octal(329, 8, 0);
  octal(337, 8, 0);
  put(148, QByteArray(8, ' '));
  int sum = 0;
  for (const char c : h) sum += static_cast<unsigned char>(c);
  put(148, QByteArray::number(sum, 8).rightJustified(6, '0') + '\0' + ' ');
  return h;
}

}  // namespace

bool r7zzStdUpdatePage::calibHandArchiveWrite(const QString& kept) {
  // The copy as the file-system page can put it back: an archive that the
  // device unpacks into drive C:'s root as CALIB\TCALIB.BIN, with the time
  // the copy goes back with. The page cannot make the folder, which a
  // format leaves out.
  r7zzCalibRecord record;
  r7zzCalibCopy copy;
  if (calibCopyCheck(kept, &record, &copy) != CopyCheck::Good) return false;
  const QByteArray folder = QByteArray(r7zzcalib::kFolderName) + '/';
  QByteArray tar = tarHeader(folder, '5', 0, copy.putTime) +
                   tarHeader(folder + r7zzcalib::kFileName, '0', copy.bytes.size(), copy.putTime) + copy.bytes;
  tar += QByteArray((512 - copy.bytes.size() % 512) % 512, '\0') + QByteArray(1024, '\0');
  QSaveFile file(updFolderOf(kept) + QStringLiteral("/tcalib.tar"));
  if (!file.open(QIODevice::WriteOnly) || file.write(tar) != tar.size() || !file.commit()) {
    updLogWrite(QStringLiteral("Calibration archive for a put by hand not written: ") + updPathShown(file.fileName()));
    return false;
  }
  return true;
}

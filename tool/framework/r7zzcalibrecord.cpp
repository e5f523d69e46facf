/*
 * Builds, reads and writes the record kept beside a calibration copy. of() fills a record from
 * fetched bytes and the device, text() lays it out as the file's lines, and write() hands that
 * text to fileWriteDurable. read() parses the file back and refuses all of it on any bad line.
 * describes, names and failedPutLeft compare the record with bytes, a device or a device's file
 * through the same hexadecimal forms that of and notePutFailed store, so each pair must keep using
 * digest() and hex of the serial's UTF-8.
 */
#include "r7zzcalibrecord.h"

#include <QCryptographicHash>
#include <QFile>
#include <QList>
#include <QSet>

#include "r7zzcharsshown.h"
#include "r7zzfileutils.h"

const char* const r7zzCalibRecord::kFileName = "device.txt";

namespace {

// Upper and lower case both pass; empty text passes too, so "serial=" reads back as a device
// without a serial.
bool hexOnly(const QByteArray& text) {
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

bool isDigest(const QByteArray& text) { return text.size() == 64 && hexOnly(text); }

// A whole number of digits alone (no sign, no blank), at least 0.
bool readCount(const QByteArray& text, qint64* out) {
  // Signs and blanks are refused here; toLongLong still fails on digits beyond qint64's range,
  // such as twenty nines.
  if (text.isEmpty()) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  bool ok = false;
  *out = text.toLongLong(&ok);
  return ok;
}

// A time in seconds since 1970, which may lie before it.
bool readTime(const QByteArray& text, qint64* out) {
  // "-5" reads as 5 and is negated to -5; "--5" fails because the second '-' is no digit.
  const bool negative = text.startsWith('-');
  if (!readCount(negative ? text.mid(1) : text, out)) return false;
  if (negative) *out = -*out;
  return true;
}

}  // namespace

QByteArray r7zzCalibRecord::digest(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

r7zzCalibRecord r7zzCalibRecord::of(const r7zzDeviceIdentity& device, const QByteArray& bytes, qint64 fetched,
                                    qint64 listed) {
  r7zzCalibRecord rec;
  rec.deviceLine = device.describe();
  // Stored in the same hex form names() builds, so a serial "A1" is kept as "4131".
  rec.serial = device.serial.toUtf8().toHex();
  rec.length = bytes.size();
  rec.sha256 = digest(bytes);
  rec.fetched = fetched;
  // Every negative listed time becomes -1, the "not known" value that text() leaves out.
  rec.listed = listed >= 0 ? listed : -1;
  return rec;
}

bool r7zzCalibRecord::read(const QString& path) {
  *this = r7zzCalibRecord();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QList<QByteArray> lines = file.readAll().split('\n');
  r7zzCalibRecord rec;
  rec.deviceLine = QString::fromUtf8(lines.value(0));
  QSet<QByteArray> seen;
  for (int i = 1; i < lines.size(); ++i) {
    const QByteArray& l = lines.at(i);
    if (l.isEmpty()) continue;
    const int eq = l.indexOf('=');
    // A line without '=', or with nothing before it, ends the read.
    if (eq <= 0) return false;
    const QByteArray key = l.left(eq), value = l.mid(eq + 1);
    if (seen.contains(key)) return false;
    seen.insert(key);
    // ok starts false, so a key none of the branches below knows ends the read.
    bool ok = false;
    if (key == "serial") {
      rec.serial = value;
      ok = hexOnly(value) && value.size() % 2 == 0;
    } else if (key == "length") {
      ok = readCount(value, &rec.length);
    } else if (key == "sha256") {
      rec.sha256 = value;
      ok = isDigest(value);
    } else if (key == "fetched") {
      ok = readTime(value, &rec.fetched);
    } else if (key == "listed") {
      ok = readTime(value, &rec.listed);
    } else if (key == "putstarted") {
      // The value must still be a valid time, though nothing keeps it.
      qint64 ignored = 0;
      ok = readTime(value, &ignored);
    } else if (key == "found") {
      rec.found = value;
      ok = !value.isEmpty();
      for (const char c : value) ok = ok && c >= 'a' && c <= 'z';
    } else if (key == "putfailed") {
      // "<length> <time> <sha256>"
      const QList<QByteArray> f = value.split(' ');
      ok = f.size() == 3 && readCount(f.at(0), &rec.failed.length) && readTime(f.at(1), &rec.failed.time) &&
           isDigest(f.at(2));
      if (ok) rec.failed.sha256 = f.at(2);
    }
    if (!ok) return false;
  }
  // The record is whole only with these three; fetched, listed, found and putfailed may be
  // missing.
  if (!seen.contains("serial") || !seen.contains("length") || !seen.contains("sha256")) return false;
  *this = rec;
  return true;
}

QByteArray r7zzCalibRecord::text() const {
  // Read as it was written: the device's texts never make a line of their
  // own, nor does anything else they may hold.
  QByteArray t = updCharsShown(deviceLine, true).toUtf8() + "\nserial=" + serial +
                 "\nlength=" + QByteArray::number(length) + "\nsha256=" + sha256 +
                 "\nfetched=" + QByteArray::number(fetched) + '\n';
  if (listed >= 0) t += "listed=" + QByteArray::number(listed) + '\n';
  if (!found.isEmpty()) t += "found=" + found + '\n';
  // A failed length of -1 means nothing is noted, so no putfailed line is written.
  if (failed.length >= 0)
    t += "putfailed=" + QByteArray::number(failed.length) + ' ' + QByteArray::number(failed.time) + ' ' +
         failed.sha256 + '\n';
  return t;
}

bool r7zzCalibRecord::write(const QString& path, QString* error) const {
  return fileWriteDurable(path, text(), -1, error);
}

bool r7zzCalibRecord::describes(const QByteArray& bytes) const {
  return bytes.size() == length && digest(bytes) == sha256;
}

bool r7zzCalibRecord::names(const r7zzDeviceIdentity& device) const {
  return serial == device.serial.toUtf8().toHex();
}

void r7zzCalibRecord::notePutFailed(qint64 length, qint64 time, const QByteArray& bytes) {
  failed.length = length;
  failed.time = time;
  failed.sha256 = digest(bytes);
}

void r7zzCalibRecord::notesClear() { failed = FailedPut(); }

bool r7zzCalibRecord::failedPutLeft(qint64 length, qint64 time, const QByteArray& bytes) const {
  // With nothing noted the length -1 matches no file, whose size is never below 0.
  return failed.length >= 0 && failed.length == length && failed.time == time && failed.sha256 == digest(bytes);
}

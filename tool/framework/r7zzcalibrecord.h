#pragma once
// The record kept beside a copy of a device's calibration file on this PC
// (the copy's "device.txt", and the ".txt" beside every other file of the
// device the update keeps). It says what the copy must still be when it
// goes back, what a kept file was found to be, and what the update did with
// the copy, so that a later run decides from it and from what the device
// holds.
//
// The file, one "key=value" a line after the first, each key once:
//   <the device, for the operator>   its description; every character
//                                    below 32, 127 and every character
//                                    above 126 as \xNN, so that no text
//                                    of the device makes a line of its own
//   serial=<hex>      the device's serial number, each byte of its UTF-8 as
//                     two hexadecimal digits (empty: none)
//   length=<n>        the copy's length in bytes
//   sha256=<hex>      the copy's SHA-256, 64 hexadecimal digits
//   fetched=<t>       when it was fetched (seconds since 1970, UTC)
//   listed=<t>        the file's time in the device's listing, the time it
//                     goes back with (missing in an early version's record,
//                     and where the device's listing did not show the file)
//   found=<word>      a kept file of the device (not a copy): what it was
//                     found to be, next to the copy kept for the device
//                     (r7zzCalibShapeKey: "other" another calibration,
//                     "cutshort", "runon", "failedput" what a put of the
//                     copy left) or next to its listing ("notaslisted"
//                     longer or shorter than listed, "unlisted" where the
//                     listing showed none or an empty one)
//   putfailed=<n> <t> <hex>  note: the length, listed time and SHA-256 of
//                     what the device held after the copy's last put did
//                     not take (the update's own file), which the next run
//                     puts the copy over without a question
//   putstarted=<t>    written by an earlier version before each put; read
//                     and ignored (what the device holds decides, not a
//                     note of a put begun)
// A record with any other line, or a key twice, is not one this tool wrote:
// it is not read at all. Every write goes to the disk whole (written beside,
// flushed, renamed into place, its folder flushed) or not at all.
#include <QByteArray>
#include <QString>

#include "r7zzdeviceidentity.h"

class r7zzCalibRecord {
 public:
  static const char* const kFileName;  // "device.txt", beside the kept copy

  // A new record for bytes fetched from device: fetched and listed in
  // seconds since 1970 (listed -1: not known).
  static r7zzCalibRecord of(const r7zzDeviceIdentity& device, const QByteArray& bytes, qint64 fetched,
                            qint64 listed);

  // Reads the record at path. false (and the record left empty): no file,
  // not whole (serial, length or digest missing), or not one this tool
  // wrote.
  bool read(const QString& path);
  // The record as its file holds it.
  QByteArray text() const;
  // Writes the record to path durably; false with *error (when given):
  // the system's reason.
  bool write(const QString& path, QString* error = nullptr) const;

  // The bytes are those the record describes (length and SHA-256).
  bool describes(const QByteArray& bytes) const;
  // The record names the device (by its serial number).
  bool names(const r7zzDeviceIdentity& device) const;

  // The notes.
  void notePutFailed(qint64 length, qint64 time, const QByteArray& bytes);
  void notesClear();
  bool failedPutLeft(qint64 length, qint64 time, const QByteArray& bytes) const;

  static QByteArray digest(const QByteArray& bytes);

  QString deviceLine;  // the first line, as written
  QByteArray serial;   // hexadecimal
  qint64 length = -1;
  QByteArray sha256;   // hexadecimal
  qint64 fetched = -1;
  qint64 listed = -1;  // -1: not known
  QByteArray found;    // empty: none (a copy)
  struct FailedPut {
    qint64 length = -1;  // -1: none noted
    qint64 time = -1;
    QByteArray sha256;
  } failed;
};

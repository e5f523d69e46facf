#pragma once
// Whose is the calibration file a device holds, when a copy of its
// calibration is kept on this PC from an earlier update: the one decision
// a run makes from the copy's record and what the device was seen to hold.
//
// The device's file is the update's own put only where a put of the copy,
// one field of its command changed on the line, could have made it: the
// copy's bytes cut short (0 bytes too: its length changed) or run on by the
// zero fill of the transfer's last block (its length changed), each with the
// time the put was sent with; the copy's bytes whole with another time (its
// time changed); or exactly what the record notes that the copy's last put
// left (length, time and SHA-256). Such a file gets the copy again without
// a question. Only the copy as it was, its time included, ends the copy's
// custody. Any other file, whatever the record notes, is a calibration the
// device got since: the operator is asked which one the device keeps. A
// device without the file gets the copy.
//
// Whatever this decides, the device's file is kept on this PC before the
// copy is put over it: a rule that decided wrongly loses nothing.
#include <QByteArray>

#include "r7zzcalibrecord.h"

// The transfer's largest block: a put whose length the line changed keeps
// at most the zero fill of its last block beyond the copy.
inline constexpr qint64 kCalibPutBlockMax = 1024;

// What the device holds where the calibration goes, as readings that agree
// and a whole fetch showed it.
struct r7zzCalibSeen {
  bool present = false;  // a file, with these bytes and this listed time
  QByteArray bytes;
  qint64 time = 0;
};

// The kept copy: its bytes and the time each of its puts is sent with
// (exact: the record keeps the time the device listed; otherwise it is the
// copy's own time on this PC, which the device may keep to its precision).
struct r7zzCalibCopy {
  QByteArray bytes;
  qint64 putTime = 0;
  bool putTimeExact = true;
};

// What the device's file is, next to the copy.
enum class r7zzCalibShape {
  Absent,         // no file
  Copy,           // the copy's bytes, with the put's time
  CopyOtherTime,  // the copy's bytes, with another time
  CutShort,       // the copy's bytes cut short, with the put's time
  RunOn,          // the copy's bytes and the zero fill of a block, with the put's time
  FailedPut,      // what the record notes the copy's last put left
  Other           // anything else: a calibration the device got since
};

enum class r7zzCustody {
  Ends,        // the device holds the copy: the copy's custody ends
  PutUnasked,  // the copy goes on the device without a question
  Ask          // the operator chooses which one the device keeps
};

struct r7zzCustodyDecision {
  r7zzCalibShape shape = r7zzCalibShape::Other;
  r7zzCustody custody = r7zzCustody::Ask;
};

r7zzCustodyDecision r7zzCustodyDecide(const r7zzCalibRecord& record, const r7zzCalibCopy& copy,
                                      const r7zzCalibSeen& seen);

// What the run does with a device file of that shape.
r7zzCustody r7zzCalibShapeCustody(r7zzCalibShape shape);
// A file a put of the copy made (the update's own, not a calibration of the
// device): kept on this PC under that name, never as the device's.
bool r7zzCalibShapeIsOwnPut(r7zzCalibShape shape);

// The shape as the update log names it.
const char* r7zzCalibShapeText(r7zzCalibShape shape);
// The shape as a kept file's record names it (its "found=").
const char* r7zzCalibShapeKey(r7zzCalibShape shape);

// The device's time is the one the copy goes with (exact, or within the
// slack a device's precision may take).
bool r7zzCalibTimeIsPuts(qint64 onDevice, const r7zzCalibCopy& copy);

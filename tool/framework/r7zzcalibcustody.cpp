#include "r7zzcalibcustody.h"

namespace {

// A copy whose record has no time of the device's listing goes back with
// its own time on this PC, which the device may keep to its own precision:
// within the 2 s the update's comparison of files allows.
constexpr qint64 kTimeSlackSecs = 2;

// The copy's bytes and nothing but zero bytes after them, up to the end of
// the block the copy's last byte went in.
bool runOnByFill(const QByteArray& copy, const QByteArray& held) {
  if (held.size() <= copy.size() || !held.startsWith(copy)) return false;
  const qint64 blocks = (copy.size() + kCalibPutBlockMax - 1) / kCalibPutBlockMax;
  if (held.size() > qMax<qint64>(blocks, 1) * kCalibPutBlockMax) return false;
  for (int i = copy.size(); i < held.size(); ++i)
    if (held.at(i) != '\0') return false;
  return true;
}

}  // namespace

bool r7zzCalibTimeIsPuts(qint64 onDevice, const r7zzCalibCopy& copy) {
  const qint64 off = onDevice - copy.putTime;
  return copy.putTimeExact ? off == 0 : off > -kTimeSlackSecs && off < kTimeSlackSecs;
}

r7zzCustodyDecision r7zzCustodyDecide(const r7zzCalibRecord& record, const r7zzCalibCopy& copy,
                                      const r7zzCalibSeen& seen) {
  using S = r7zzCalibShape;
  r7zzCustodyDecision d;
  if (!seen.present) {
    d.shape = S::Absent;
  } else {
    const bool putsTime = r7zzCalibTimeIsPuts(seen.time, copy);
    const QByteArray& held = seen.bytes;
    if (held == copy.bytes)
      d.shape = putsTime ? S::Copy : S::CopyOtherTime;
    else if (record.failedPutLeft(held.size(), seen.time, held))
      d.shape = S::FailedPut;
    else if (putsTime && held.size() < copy.bytes.size() && copy.bytes.startsWith(held))
      d.shape = S::CutShort;
    else if (putsTime && runOnByFill(copy.bytes, held))
      d.shape = S::RunOn;
    else
      d.shape = S::Other;
  }
  d.custody = r7zzCalibShapeCustody(d.shape);
  return d;
}

r7zzCustody r7zzCalibShapeCustody(r7zzCalibShape shape) {
  // Every shape by name: a new one goes nowhere, least of all on the device
  // unasked, before it is given its place here.
  switch (shape) {
    case r7zzCalibShape::Copy:
      return r7zzCustody::Ends;
    case r7zzCalibShape::Absent:
    case r7zzCalibShape::CopyOtherTime:
    case r7zzCalibShape::CutShort:
    case r7zzCalibShape::RunOn:
    case r7zzCalibShape::FailedPut:
      return r7zzCustody::PutUnasked;
    case r7zzCalibShape::Other:
      return r7zzCustody::Ask;
  }
  return r7zzCustody::Ask;
}

bool r7zzCalibShapeIsOwnPut(r7zzCalibShape shape) {
  switch (shape) {
    case r7zzCalibShape::CutShort:
    case r7zzCalibShape::RunOn:
    case r7zzCalibShape::FailedPut:
      return true;
    case r7zzCalibShape::Absent:
    case r7zzCalibShape::Copy:
    case r7zzCalibShape::CopyOtherTime:
    case r7zzCalibShape::Other:
      return false;
  }
  return false;
}

const char* r7zzCalibShapeKey(r7zzCalibShape shape) {
  switch (shape) {
    case r7zzCalibShape::Absent:
      return "absent";
    case r7zzCalibShape::Copy:
      return "copy";
    case r7zzCalibShape::CopyOtherTime:
      return "copyothertime";
    case r7zzCalibShape::CutShort:
      return "cutshort";
    case r7zzCalibShape::RunOn:
      return "runon";
    case r7zzCalibShape::FailedPut:
      return "failedput";
    case r7zzCalibShape::Other:
      return "other";
  }
  return "other";
}

const char* r7zzCalibShapeText(r7zzCalibShape shape) {
  switch (shape) {
    case r7zzCalibShape::Absent:
      return "no file";
    case r7zzCalibShape::Copy:
      return "the copy";
    case r7zzCalibShape::CopyOtherTime:
      return "the copy's bytes with another time";
    case r7zzCalibShape::CutShort:
      return "the copy's bytes cut short, with the put's time";
    case r7zzCalibShape::RunOn:
      return "the copy's bytes run on by the transfer's fill, with the put's time";
    case r7zzCalibShape::FailedPut:
      return "what the copy's last put left";
    case r7zzCalibShape::Other:
      return "another calibration";
  }
  return "?";
}

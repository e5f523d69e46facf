// The record kept beside a calibration copy, and the one decision a run
// makes from it and from what the device holds: whose is the device's file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>

#include "r7zzcalibcustody.h"
#include "r7zzcalibrecord.h"
#include "testenv.h"

namespace {

constexpr qint64 kT = 1780000000;

QByteArray pattern(int n, int seed) {
  QByteArray b(n, '\0');
  for (int i = 0; i < n; ++i) b[i] = static_cast<char>((i * 7 + seed * 13 + 1) % 251 + 1);
  return b;
}

QString folder() {
  const QString f = QString::fromStdString(t4kvrtest::tempDir()) + QStringLiteral("/custody_") +
                    QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
  QDir(f).removeRecursively();
  QDir().mkpath(f);
  return f;
}

QByteArray read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The record as an earlier version left it: with its note of a put begun.
r7zzCalibRecord withPutStartedNote(const r7zzCalibRecord& rec, const QString& path) {
  r7zzCalibRecord back;
  if (!rec.write(path) || !write(path, read(path) + "putstarted=" + QByteArray::number(kT + 10) + '\n') ||
      !back.read(path))
    ADD_FAILURE() << "the record with its note was not read";
  return back;
}

r7zzDeviceIdentity device(const QString& serial) {
  r7zzDeviceIdentity d;
  d.read = true;
  d.serial = serial;
  d.hardware = 17;
  d.product = QStringLiteral("T4KVR-S1");
  d.mac = QStringLiteral("00:11:22:33:44:55");
  return d;
}

// --- The record ---------------------------------------------------------------

TEST(CalibRecord, WhatIsWrittenIsReadBackWithItsNotes) {
  const QString path = folder() + QStringLiteral("/device.txt");
  const QByteArray copy = pattern(2000, 1);
  r7zzCalibRecord rec = r7zzCalibRecord::of(device(QStringLiteral("A000000001")), copy, 1790000000, kT);
  rec.notePutFailed(1999, kT, copy.left(1999));
  rec.found = "cutshort";
  ASSERT_TRUE(rec.write(path));

  r7zzCalibRecord back;
  ASSERT_TRUE(back.read(path));
  EXPECT_TRUE(back.describes(copy));
  EXPECT_FALSE(back.describes(copy.left(1999)));
  EXPECT_TRUE(back.names(device(QStringLiteral("A000000001"))));
  EXPECT_FALSE(back.names(device(QStringLiteral("A000000002"))));
  EXPECT_EQ(back.fetched, 1790000000);
  EXPECT_EQ(back.listed, kT);
  EXPECT_EQ(back.found, QByteArray("cutshort"));
  EXPECT_TRUE(back.failedPutLeft(1999, kT, copy.left(1999)));
  EXPECT_FALSE(back.failedPutLeft(1999, kT, pattern(1999, 2)));

  // A note that ended its meaning is not written again.
  back.notesClear();
  ASSERT_TRUE(back.write(path));
  EXPECT_FALSE(read(path).contains("putfailed"));

  // The note of a put begun that an earlier version wrote before each put
  // is read (the record stays good) and not written again: nothing decides
  // by it.
  const r7zzCalibRecord early = withPutStartedNote(rec, path);
  EXPECT_TRUE(early.describes(copy));
  ASSERT_TRUE(early.write(path));
  EXPECT_FALSE(read(path).contains("putstarted")) << read(path).toStdString();
}

// The device's serial number and product code are the device's own texts:
// written into the record, they never make a line of their own, so no
// device can write a note into it.
TEST(CalibRecord, TheDevicesTextsNeverMakeALineOfTheirOwn) {
  const QString path = folder() + QStringLiteral("/device.txt");
  r7zzDeviceIdentity d = device(QStringLiteral("A1\nputstarted=1\r"));
  d.product = QStringLiteral("P\nputfailed=2000 1780000000 ") + QString(64, QLatin1Char('a'));
  ASSERT_TRUE(r7zzCalibRecord::of(d, pattern(10, 1), 1, kT).write(path));
  const QByteArray text = read(path);
  EXPECT_EQ(text.count('\n'), 6) << text.toStdString();
  EXPECT_TRUE(text.startsWith("SN=A1\\x0Aputstarted=1\\x0D;")) << text.toStdString();
  r7zzCalibRecord back;
  ASSERT_TRUE(back.read(path));
  EXPECT_EQ(back.failed.length, -1);
  EXPECT_TRUE(back.names(d));
}

// Only a record this tool wrote is read: a key twice, a line that is no
// key of it, or a value that is not of its form, and nothing of it counts.
TEST(CalibRecord, OnlyWhatThisToolWritesIsRead) {
  const QString path = folder() + QStringLiteral("/device.txt");
  const QByteArray digest = r7zzCalibRecord::digest("abc");
  const QByteArray good = "SN=A;HW=1;PC=P;MAC=M\nserial=41\nlength=3\nsha256=" + digest + "\nfetched=5\nlisted=7\n";
  struct Case {
    const char* what;
    QByteArray text;
    bool read;
  } cases[] = {
      {"as written", good, true},
      {"blank lines", good + "\n\n", true},
      {"an early record without the listed time", "x\nserial=41\nlength=3\nsha256=" + digest + "\nfetched=5\n", true},
      {"a note twice", good + "putstarted=1\nputstarted=2\n", false},
      {"a key twice", good + "length=3\n", false},
      {"a line without a key", good + "putstarted\n", false},
      {"an unknown key", good + "putstopped=1\n", false},
      {"what a kept file was found to be", good + "found=notaslisted\n", true},
      {"a finding not of lower-case letters", good + "found=Other 2\n", false},
      {"an empty finding", good + "found=\n", false},
      {"a length with a sign", "x\nserial=41\nlength=+3\nsha256=" + digest + "\nfetched=5\n", false},
      {"a digest cut short", "x\nserial=41\nlength=3\nsha256=" + digest.left(63) + "\nfetched=5\n", false},
      {"a failed put's note of two fields", good + "putfailed=3 7\n", false},
      {"no digest", "x\nserial=41\nlength=3\nfetched=5\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(write(path, c.text));
    r7zzCalibRecord rec;
    EXPECT_EQ(rec.read(path), c.read);
    if (c.read) {
      EXPECT_TRUE(rec.describes("abc"));
    }
  }
}

TEST(CalibRecord, AWriteThatFailsSaysWhy) {
  const QString path = folder() + QStringLiteral("/missing/device.txt");
  QString why;
  EXPECT_FALSE(r7zzCalibRecord::of(device(QStringLiteral("A")), "abc", 1, 2).write(path, &why));
  EXPECT_FALSE(why.isEmpty());
  EXPECT_FALSE(QFile::exists(path));
}

// --- The decision -------------------------------------------------------------

// Every row of the decision: what the device holds, next to the copy and
// the time its puts are sent with, under every note the record may carry.
TEST(CalibCustody, OnlyWhatAPutOfTheCopyCouldHaveMadeGetsTheCopyUnasked) {
  const QByteArray copy = pattern(2000, 1);
  r7zzCalibCopy kept;
  kept.bytes = copy;
  kept.putTime = kT;
  using S = r7zzCalibShape;
  using C = r7zzCustody;
  struct Row {
    const char* what;
    bool present;
    QByteArray bytes;
    qint64 time;
    S shape;
  } rows[] = {
      {"no file", false, {}, 0, S::Absent},
      {"the copy", true, copy, kT, S::Copy},
      {"the copy's bytes a second later", true, copy, kT + 1, S::CopyOtherTime},
      {"the copy's bytes an hour earlier", true, copy, kT - 3600, S::CopyOtherTime},
      {"a byte short, the put's time", true, copy.left(1999), kT, S::CutShort},
      {"empty, the put's time", true, QByteArray(), kT, S::CutShort},
      {"cut short, a later time", true, copy.left(1500), kT + 100, S::Other},
      {"empty, another time", true, QByteArray(), kT + 100, S::Other},
      {"a zero byte more, the put's time", true, copy + QByteArray(1, '\0'), kT, S::RunOn},
      {"filled to the block, the put's time", true, copy + QByteArray(48, '\0'), kT, S::RunOn},
      {"a block more, the put's time", true, copy + QByteArray(48 + 1024, '\0'), kT, S::Other},
      {"a byte more that is no fill, the put's time", true, copy + 'x', kT, S::Other},
      {"run on, a later time", true, copy + QByteArray(1, '\0'), kT + 60, S::Other},
      {"run on by data, a later time", true, copy + pattern(500, 3), kT + 60, S::Other},
      {"other bytes, another length, a later time", true, pattern(1500, 2), kT + 100, S::Other},
      {"other bytes, the same length, a later time", true, pattern(2000, 2), kT + 100, S::Other},
      {"other bytes at the copy's time", true, pattern(2000, 2), kT, S::Other},
  };
  // The notes: none; a put under way (as an earlier version noted it); a
  // failed put that left another file.
  enum Note { None, PutStarted, FailedElsewhere };
  const QString path = folder() + QStringLiteral("/device.txt");
  for (const Note note : {None, PutStarted, FailedElsewhere}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.what) + ", note " + std::to_string(note));
      r7zzCalibRecord rec = r7zzCalibRecord::of(device(QStringLiteral("A")), copy, 1, kT);
      if (note == PutStarted) rec = withPutStartedNote(rec, path);
      if (note == FailedElsewhere) rec.notePutFailed(1234, kT, pattern(1234, 9));
      r7zzCalibSeen seen;
      seen.present = row.present;
      seen.bytes = row.bytes;
      seen.time = row.time;
      const r7zzCustodyDecision d = r7zzCustodyDecide(rec, kept, seen);
      EXPECT_EQ(d.shape, row.shape);
      const C expected = row.shape == S::Copy ? C::Ends : row.shape == S::Other ? C::Ask : C::PutUnasked;
      EXPECT_EQ(d.custody, expected);
    }
  }

  // Exactly what the record notes the last put left: the update's own,
  // whatever its bytes; with any field otherwise, another calibration.
  const QByteArray left = pattern(1800, 5);
  r7zzCalibRecord rec = r7zzCalibRecord::of(device(QStringLiteral("A")), copy, 1, kT);
  rec.notePutFailed(left.size(), kT + 1, left);
  struct Failed {
    const char* what;
    QByteArray bytes;
    qint64 time;
    S shape;
  } failed[] = {
      {"what the note says", left, kT + 1, S::FailedPut},
      {"another time", left, kT + 2, S::Other},
      {"another byte", pattern(1799, 5) + 'q', kT + 1, S::Other},
  };
  for (const Failed& f : failed) {
    SCOPED_TRACE(f.what);
    r7zzCalibSeen seen;
    seen.present = true;
    seen.bytes = f.bytes;
    seen.time = f.time;
    const r7zzCustodyDecision d = r7zzCustodyDecide(rec, kept, seen);
    EXPECT_EQ(d.shape, f.shape);
    EXPECT_EQ(d.custody, f.shape == S::FailedPut ? C::PutUnasked : C::Ask);
  }
}

// A record of an early version keeps no time of the device's listing: the
// copy goes back with its own time on this PC, which a device may keep to
// its own precision.
TEST(CalibCustody, WithoutTheListedTimeTheCopysOwnTimeCountsWithinTwoSeconds) {
  const QByteArray copy = pattern(300, 1);
  r7zzCalibCopy kept;
  kept.bytes = copy;
  kept.putTime = kT;
  kept.putTimeExact = false;
  const r7zzCalibRecord rec = r7zzCalibRecord::of(device(QStringLiteral("A")), copy, 1, -1);
  const struct {
    QByteArray bytes;
    qint64 time;
    r7zzCalibShape shape;
  } rows[] = {
      {copy, kT + 1, r7zzCalibShape::Copy},
      {copy, kT - 1, r7zzCalibShape::Copy},
      {copy, kT + 2, r7zzCalibShape::CopyOtherTime},
      {copy.left(10), kT + 1, r7zzCalibShape::CutShort},
      {copy.left(10), kT + 2, r7zzCalibShape::Other},
  };
  for (const auto& row : rows) {
    r7zzCalibSeen seen;
    seen.present = true;
    seen.bytes = row.bytes;
    seen.time = row.time;
    EXPECT_EQ(r7zzCustodyDecide(rec, kept, seen).shape, row.shape) << row.time - kT;
  }
}

}  // namespace

/*
 * Provides a fake device that is installed as the global device through r7ktDeviceSet for its
 * lifetime. Data and status reads come from maps; status item 59 and record 0 come from
 * statusByte0. Commands and requests are appended to sent, and the clock moves only in sleepMs.
 * Destruction installs nullptr, so only one instance should be alive at a time.
 */
#include "prod_fakedevice.h"

namespace prodtest {

QString commandText(int code, std::uint32_t a1, std::uint32_t a2, std::uint32_t a3, std::uint32_t a4) {
  // The code is written in decimal and the arguments in hex, so commandText(26, 0x1A) gives
  // "C26:1a,0,0,0".
  return QStringLiteral("C%1:%2,%3,%4,%5").arg(code).arg(a1, 0, 16).arg(a2, 0, 16).arg(a3, 0, 16).arg(a4, 0, 16);
}

FakeDevice::FakeDevice() { r7ktDeviceSet(this); }

FakeDevice::~FakeDevice() { r7ktDeviceSet(nullptr); }

void FakeDevice::setSets(const QList<int>& sets) {
  // Writes item 87 for each of sets 0..7 as 1 or 0; listed sets outside that range are ignored.
  for (int s = 0; s < 8; ++s) setData(87, r7ktIndex(0, 0, s), sets.contains(s) ? 1 : 0);
}

std::uint32_t FakeDevice::command(std::int32_t code, std::uint32_t a1, std::uint32_t a2, std::uint32_t a3,
                                  std::uint32_t a4) {
  sent << commandText(code, a1, a2, a3, a4);
  return commandResult;
}

std::uint32_t FakeDevice::request(std::int32_t code) {
  sent << QStringLiteral("R%1").arg(code);
  return 0;
}

std::uint32_t FakeDevice::dataGet(std::int32_t item, std::uint32_t index, std::uint32_t, std::int32_t,
                                  std::uint32_t, std::uint32_t* value) {
  *value = data.value({item, index}, 0);
  return 0;
}

std::uint32_t FakeDevice::statGet(std::int32_t item, std::uint32_t* value) {
  // statusAt is asked first and wins only when it answers true. Item 59 gives the low nibble of
  // statusByte0, so 0xC3 reads 3.
  if (statusAt && statusAt(item, now, value)) return 0;
  if (item == 59) {
    *value = statusByte0 & 0x0Fu;
    return 0;
  }
  *value = stat.value(item, 0);
  return 0;
}

bool FakeDevice::statusRecGet(std::uint8_t record, R7ZZServerI_StatusRecS* rec) {
  // Only record 0 is served, and only while statusRecordReadable is true.
  if (record != 0 || !statusRecordReadable) return false;
  rec->uWord[0] = statusByte0;
  rec->uWord[1] = 0;
  return true;
}

std::uint32_t FakeDevice::devStateGet(std::uint8_t record) {
  R7ZZServerI_StatusRecS rec{};
  if (!statusRecGet(record, &rec)) return 0;
  // Takes the high nibble, so 0xC3 reads 12; an unreadable record also gives 0.
  return (rec.uWord[0] >> 4) & 0x0Fu;
}

void FakeDevice::sleepMs(std::uint32_t ms) {
  // A sleep of 0 still lets time pass, as on a real machine.
  const std::uint32_t step = ms == 0 ? 1 : ms;
  // slept grows by the same step as now, so a sleep of 0 adds 1 to both.
  now += step;
  slept += step;
}

}  // namespace prodtest

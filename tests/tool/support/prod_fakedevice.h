#pragma once
// A device for the product controller's tests, installed in place of the
// server client interface (r7ktDeviceSet): it answers the data items,
// status items and status record 0 from tables the test fills, records
// every command and request in order, and runs on a clock of its own that
// only its sleeps move on, so that the controller's waits take no time.
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "r7ktdevice.h"

namespace prodtest {

class FakeDevice : public r7ktDeviceI {
 public:
  FakeDevice();
  ~FakeDevice() override;

  // Data item by item id and index word (see r7ktIndex); unset items read 0.
  void setData(int item, std::uint32_t index, std::uint32_t value) { data[{item, index}] = value; }
  void setStat(int item, std::uint32_t value) { stat[item] = value; }
  // Status record 0: byte 0 holds the set in use and the device state.
  void setState(int deviceState, int currentSet = 0) {
    statusByte0 = static_cast<std::uint8_t>(((deviceState & 0x0F) << 4) | (currentSet & 0x0F));
  }
  // Items 87 of the sets: those in the list exist.
  void setSets(const QList<int>& sets);
  void setHeadFlags(std::uint32_t flags) { setData(61, 0, flags); }

  QMap<QPair<int, std::uint32_t>, std::uint32_t> data;
  QMap<int, std::uint32_t> stat;
  std::uint8_t statusByte0 = 0xC0;  // manual mode, set 0
  bool statusRecordReadable = true;
  // Optional: the value of a status item at a time of the clock (overrides
  // the table when it answers true).
  std::function<bool(int item, std::uint32_t now, std::uint32_t* value)> statusAt;
  std::uint32_t commandResult = 0;

  // What the controller sent, in order: "C<code>:<a1 hex>,<a2>,<a3>,<a4>"
  // for commands and "R<code>" for requests.
  QStringList sent;
  // Commands and requests only, without the empty keep-alive.
  QStringList sentOf(const QString& prefix) const { return sent.filter(prefix); }

  std::uint32_t now = 100000;  // the clock, in ms
  std::uint32_t slept = 0;     // the sum of all sleeps

  std::uint32_t command(std::int32_t code, std::uint32_t a1, std::uint32_t a2, std::uint32_t a3,
                        std::uint32_t a4) override;
  std::uint32_t request(std::int32_t code) override;
  std::uint32_t dataGet(std::int32_t item, std::uint32_t index, std::uint32_t a2, std::int32_t a3, std::uint32_t a4,
                        std::uint32_t* value) override;
  std::uint32_t statGet(std::int32_t item, std::uint32_t* value) override;
  bool statusRecGet(std::uint8_t record, R7ZZServerI_StatusRecS* rec) override;
  std::uint32_t devStateGet(std::uint8_t record) override;
  std::uint32_t msTick() override { return now; }
  void sleepMs(std::uint32_t ms) override;
};

// "C<code>:<a1 hex>,<a2 hex>,<a3 hex>,<a4 hex>" as FakeDevice records it.
QString commandText(int code, std::uint32_t a1, std::uint32_t a2 = 0, std::uint32_t a3 = 0, std::uint32_t a4 = 0);

}  // namespace prodtest

#pragma once
// Sensor alarm page of the hardware programming: the alarm of one sensor of
// the device, switched on or off, and its delay. One class serves both
// sensors: the acceleration sensor (alarm word data item 140, written with
// code 141) and the speed sensor (item 142, code 143). The alarm word is
// 0x80000000 while the alarm is off, else the delay in thousandths of a
// second (0 to 60 s, shown in whole seconds).
//
// Rows: 0 the alarm on/off, 1 its delay (editable only while it is on).
// The device has the acceleration sensor's alarm from protocol version 5
// on, the speed sensor's from version 7 on; before that both rows stay
// read-only. A system page: edits need manual mode and are stored with the
// OK of its own bar (the controller's SnsHwParamSave) or discarded with its
// Cancel.
#include <cstdint>

#include "r7ktparampage.h"

class r7ktParamSnsHw : public DeviceParamPage {
  Q_OBJECT

 public:
  enum SensorE { SpeedSensor = 0, AccelerationSensor = 1 };
  enum RowE { RowAlarm = 0, RowDelay = 1 };

  // sensor: 1 acceleration, 0 speed (any other value: speed).
  r7ktParamSnsHw(int sensor, bool canEdit, bool initialPending, int pageKind = 0, QWidget* parent = nullptr);
  ~r7ktParamSnsHw() override;

  int sensor() const { return m_sensor; }
  // The device has this sensor's alarm (fixed when the page is made).
  bool alarmAvailable() const { return m_available; }
  // The alarm word read at the last rebuild.
  std::int32_t alarmWord() const { return m_word; }
  bool alarmOn() const { return m_word != kAlarmOff; }
  // The data item read and the code written for this sensor.
  int readId() const;
  int writeCode() const;

  static constexpr std::int32_t kAlarmOff = INT32_MIN;

 protected slots:
  void setEditable(QModelIndex id) override;

 protected:
  void readValues() override;
  QVector<Row> buildRows() override;

 private:
  int m_sensor;
  bool m_available = false;
  std::int32_t m_protocol = 0;
  std::int32_t m_word = kAlarmOff;
};

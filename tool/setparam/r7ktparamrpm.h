#pragma once
// Spindle speed page of a program set: whether the set runs at one default
// speed or within a speed window, the default speed, or the window's
// minimum and maximum. Speeds are whole rpm on the page and thousandths of
// rpm in the device.
//
// Rows: 0 the speed mode (a choice made on the controller's RPM list page),
// then with a default speed 1 the default, without one 1 the minimum and
// 2 the maximum.
#include <cstdint>

#include "r7ktparampage.h"

class r7ktParamRpm : public DeviceParamPage {
  Q_OBJECT
  // The cached default speed for the controller, read by property name.
  Q_PROPERTY(int defaultSpeed READ defaultSpeed)

 public:
  r7ktParamRpm(bool canEdit, bool initialPending, int setNo, int pageKind = 0, QWidget* parent = nullptr);
  ~r7ktParamRpm() override;

  // The values read at the last rebuild (thousandths of rpm); the default
  // is rawNoSpeed while the set uses a speed window.
  std::int32_t defaultSpeed() const { return m_default; }
  std::int32_t minSpeed() const { return m_min; }
  std::int32_t maxSpeed() const { return m_max; }
  bool hasDefaultSpeed() const { return m_default != kNoDefaultSpeed; }

  // The default speed value of a set that uses a speed window.
  static constexpr std::int32_t kNoDefaultSpeed = INT32_MIN;
  // The default speed a set gets when it is switched to default mode.
  static constexpr std::int32_t kNewDefaultSpeed = 1500000;

 signals:
  // Row 0 was touched: the controller shows its RPM list page.
  void RPMListMenuSIGN();

 public slots:
  // The row picked on the RPM list page: 0 default speed, any other row the
  // speed window.
  void RPMListMenuChange(QModelIndex index);

 protected:
  void readValues() override;
  QVector<Row> buildRows() override;

 private:
  std::int32_t m_default = kNoDefaultSpeed;
  std::int32_t m_min = 0;
  std::int32_t m_max = 0;
  std::int32_t m_headWord = 0;
};

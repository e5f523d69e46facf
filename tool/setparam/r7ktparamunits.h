#pragma once
// Units page: the unit of the unbalance values (micrometres or mm/s) and of
// the acoustic-emission values (linear or decibel) the device reports. The
// units are system parameters (data item 63, unit table of channel 0, write
// code 31); one choice sets both entries of a pair (vibration items 3 and 4,
// AE items 9 and 10). The page has its own OK/Cancel bar (the controller's
// UnitsParamSave / UnitsParamAbort) and edits only in manual mode.
//
// Rows: 0 "XT_UNBAL", 1 "XT_AE" (not on the reduced hardware, type 17,
// which has no AE unit). Both are choices made on the controller's list
// pages.
#include <cstdint>

#include "r7ktparampage.h"

class r7ktParamUnits : public DeviceParamPage {
  Q_OBJECT
  // The cached unit codes for the controller's lists, read by property name.
  Q_PROPERTY(int vibUnit READ vibUnit)
  Q_PROPERTY(int aeUnit READ aeUnit)

 public:
  explicit r7ktParamUnits(bool initialPending, int pageKind = 0, QWidget* parent = nullptr);
  ~r7ktParamUnits() override;

  // Unit codes: 4 mm/s (else micrometres, 5); 9 decibel (else linear, 10).
  static constexpr std::int32_t kMmPerS = 4;
  static constexpr std::int32_t kMicrometres = 5;
  static constexpr std::int32_t kDecibel = 9;
  static constexpr std::int32_t kLinear = 10;

  std::int32_t vibUnit() const { return m_vibUnit; }
  std::int32_t aeUnit() const { return m_aeUnit; }
  std::uint32_t hwType() const { return m_hwType; }

 signals:
  void UnitVibListMenuSIGN();
  void UnitAeListMenuSIGN();

 public slots:
  // Row 1 of the list is mm/s (decibel), any other row micrometres (linear).
  void UnitVibListMenuChange(QModelIndex index);
  void UnitAeListMenuChange(QModelIndex index);

 protected:
  void readValues() override;
  QVector<Row> buildRows() override;

 private:
  void writePair(std::uint8_t firstSub, std::int32_t code);

  std::uint32_t m_hwType = 0;
  std::int32_t m_vibUnit = 0;
  std::int32_t m_aeUnit = 0;
};

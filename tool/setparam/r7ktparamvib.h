#pragma once
// Vibration page of a program set: the vibration levels L1 to L3 (rows 0 to
// 2, thousandths of the unbalance unit chosen on the units page), the filter
// values T1 and T2 (rows 3 and 4, millionths, shown with three decimals) and
// the filter type (row 5, a choice made on the controller's filter list page).
#include <cstdint>

#include "r7ktparampage.h"

class r7ktParamVib : public DeviceParamPage {
  Q_OBJECT
  // The cached filter type for the controller, read by property name.
  Q_PROPERTY(int filterType READ filterType)

 public:
  r7ktParamVib(bool canEdit, bool initialPending, int setNo, int pageKind = 0, QWidget* parent = nullptr);
  ~r7ktParamVib() override;

  // The values read at the last rebuild. Filter type 0 is high Q factor,
  // 1 medium Q factor.
  std::int32_t level(int n) const { return n >= 0 && n < 3 ? m_level[n] : 0; }
  std::int32_t filterT1() const { return m_filterT1; }
  std::int32_t filterT2() const { return m_filterT2; }
  std::int32_t filterType() const { return m_filterType; }
  std::int32_t vibrationUnit() const { return m_unit; }

 signals:
  // Row 5 was touched: the controller shows its filter list page.
  void VIBListMenuSIGN();

 public slots:
  // The row picked on the filter list page is the filter type written.
  void VIBListMenuChange(QModelIndex index);

 protected:
  void readValues() override;
  QVector<Row> buildRows() override;

 private:
  std::int32_t m_level[3] = {0, 0, 0};
  std::int32_t m_filterT1 = 0;
  std::int32_t m_filterT2 = 0;
  std::int32_t m_filterType = 0;
  std::int32_t m_unit = 0;
};

#pragma once
// Acceleration page of a program set: the acceleration sensor's maximum
// acceleration (row 0) and its minimum time (row 1), both in thousandths.
#include <cstdint>

#include "r7ktparampage.h"

class r7ktParamAcc : public DeviceParamPage {
  Q_OBJECT

 public:
  r7ktParamAcc(bool canEdit, bool initialPending, int setNo, int pageKind = 0, QWidget* parent = nullptr);
  ~r7ktParamAcc() override;

  // The values read at the last rebuild.
  std::int32_t maxAcceleration() const { return m_maxAcc; }
  std::int32_t minTime() const { return m_minTime; }

 protected:
  void readValues() override;
  QVector<Row> buildRows() override;

 private:
  std::int32_t m_maxAcc = 0;
  std::int32_t m_minTime = 0;
};

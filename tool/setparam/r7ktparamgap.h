#pragma once
// Gap detection page of a program set: the acoustic-emission gap channel
// (sub-index 9). Rows 0-6 as every AE monitor page (r7ktparamaemon.h), then
// the zeroing of the AE signal: 7 zeroing on/off, 8 automatic zeroing, 9 the
// zeroing time (seconds, three decimals, up to 5 s).
//
// The zeroing rows change the device's measurement and need manual mode
// (not a user level). Devices of protocol version 2 or less know no
// zeroing without automatic zeroing: their row 8 only shows row 7's state,
// and switching zeroing on switches automatic zeroing on with it. The
// zeroing rows write the whole AE configuration word, keeping every bit
// outside the zeroing mode as the client copy holds it.
#include <cstdint>

#include "r7ktparamaemon.h"

class r7ktParamGap : public r7ktParamAeMon {
  Q_OBJECT

 public:
  enum GapRowE { RowZeroing = 7, RowAutoZeroing = 8, RowZeroingTime = 9 };

  // notEndUser: the user is above the end-user level (the output rows are
  // his to change).
  r7ktParamGap(bool canEdit, bool notEndUser, bool initialPending, int setNo, int pageKind = 0,
               QWidget* parent = nullptr);
  ~r7ktParamGap() override;

  std::int32_t zeroing() const { return m_zeroing; }
  std::int32_t autoZeroing() const { return m_autoZeroing; }
  std::int32_t zeroingTime() const { return m_zeroingTime; }

 protected slots:
  void setEditable(QModelIndex id) override;

 protected:
  void readBeforeSet() override;
  void readBeforeOutputCode() override;
  QVector<Row> buildRows() override;

 private:
  void toggleZeroing(int row);

  std::int32_t m_zeroing = 0;
  std::int32_t m_autoZeroing = 0;
  std::int32_t m_zeroingTime = 0;
  std::int32_t m_protocol = 0;
};

#pragma once
// Common part of the two acoustic-emission monitor pages of a program set,
// the gap page (channel sub-index 9) and the crash page (sub-index 10):
// rows 0-6, the software gain, the threshold, the three properties of the
// channel's logic output (inversion, direction up, self-locked), the filter
// value and the output's minimum on time.
//
// The output rows change the device's output behaviour, so they need a user
// above the end-user level and the device in manual mode; the inversion row
// also needs a device whose flow-control word (status item 72) has a
// flow-control type (bits 0-2). Those conditions are tested again when a
// row is touched, since the device may have changed since the page was
// drawn. Every toggle writes the whole output code.
#include <cstdint>

#include "r7ktparamaecodes.h"
#include "r7ktparampage.h"

class r7ktParamAeMon : public DeviceParamPage {
  Q_OBJECT

 public:
  // The rows every AE monitor page has, in order.
  enum RowE {
    RowGain = 0,
    RowThreshold = 1,
    RowInversion = 2,
    RowDirectionUp = 3,
    RowSelfLocked = 4,
    RowFilterValue = 5,
    RowMinTimeOn = 6
  };

  // The values read at the last rebuild.
  std::int32_t threshold() const { return m_threshold; }
  std::int32_t filterValue() const { return m_filterValue; }
  std::int32_t minTimeOn() const { return m_minTimeOn; }
  std::int32_t gain() const { return m_gain; }
  AeOutputProps outputProps() const { return m_output; }
  // The unit code of the channel (data item 63): 9 decibel, else linear.
  std::int32_t unitCode() const { return m_unitCode; }
  bool notEndUser() const { return m_notEndUser; }
  // The AE channel (sub-index 9 gap, 10 crash).
  std::uint8_t channel() const { return m_channel; }

 protected:
  struct Channel {
    std::uint8_t subIndex;   // 9 gap, 10 crash
    int thresholdId;         // data item of the threshold
    int thresholdCode;       // its write code
  };

  r7ktParamAeMon(const Channel& channel, bool canEdit, bool notEndUser, bool initialPending, int setNo,
                 int pageKind, QWidget* parent);

  void readValues() override;
  QVector<Row> buildRows() override;

  // Reads of a derived page: after the unit code, before the set byte is
  // set; and after the channel's values, before the output code.
  virtual void readBeforeSet() {}
  virtual void readBeforeOutputCode() {}

 private:
  void toggleOutput(int row);

  Channel m_ch;
  std::uint8_t m_channel;
  bool m_notEndUser;
  std::int32_t m_unitCode = 0;
  std::int32_t m_threshold = 0;
  std::int32_t m_filterValue = 0;
  std::int32_t m_minTimeOn = 0;
  std::int32_t m_gain = 0;
  AeOutputProps m_output;
};

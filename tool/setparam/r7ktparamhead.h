#pragma once
// Balancing head page: whether a head is connected, its type, whether its
// acoustic-emission part and its home function are used, and its motor.
// All of it lives in the head word (data item 61, channel 0; write code 29),
// a system parameter:
//   bits 0-3   connected (1; anything else counts as not connected)
//   bits 4-7   head type: 0x20 "XT_MINI_CT", 0x30 "XT_MINI_CT_AE",
//              0x40 "XT_MINI_CT_LF", 0x10 "XT_EXX" (others show "XT_MINI_CT")
//   bits 8-9   AE (0x100 on; anything else counts as off)
//   bits 10-11 home (0x400 on; anything else counts as off)
//   bits 12-15 motor: 0x1000 "XT_ESCAP", 0x3000 "XT_FAUL1506",
//              0x2000 "XT_FAUL1016", 0x4000 "XT_FAUL1024", 0
//              "XT_MOTOR_TYPE_NONE" (others show "XT_ESCAP")
// The page has its own OK/Cancel bar (HeadParamSave / HeadParamAbort) and
// edits only in manual mode.
//
// Rows: 0 "XT_CONNECTED" (on/off), 1 "XT_RXTX_GROUP" (choice), 2 "XT_AE"
// (on/off), 3 "XT_HOME" (on/off), 4 "XT_MOTOR_TYPE" (choice). The reduced
// hardware (type 17) has one head type without AE and home: its rows are
// "XT_CONNECTED" and "XT_MOTOR_TYPE", and the head type, AE and home bits
// are neither shown nor ever written.
//
// An on/off row is written at once without a rebuild, and changes only its
// own field of the word; every other bit goes back as the client copy holds
// it (a head word the page cannot decode is never rewritten by a touch on
// another row).
#include <cstdint>

#include "r7ktparampage.h"

class r7ktParamHead : public DeviceParamPage {
  Q_OBJECT
  // The head type and motor the page shows, for the controller's lists.
  Q_PROPERTY(int headType READ shownHeadType)
  Q_PROPERTY(int motorType READ shownMotorType)

 public:
  r7ktParamHead(bool canEdit, bool initialPending, int pageKind = 0, QWidget* parent = nullptr);
  ~r7ktParamHead() override;

  enum RowE { RowConnected = 0, RowHeadType = 1, RowAe = 2, RowHome = 3, RowMotor = 4 };

  // The fields as read (masked); the head type, AE and home stay 0 on the
  // reduced hardware.
  std::int32_t connected() const { return m_connected; }
  std::int32_t headType() const { return m_headType; }
  std::int32_t ae() const { return m_ae; }
  std::int32_t home() const { return m_home; }
  std::int32_t motorType() const { return m_motor; }
  // The codes whose texts the rows show (an unknown head type shows as
  // 0x20, an unknown motor as 0x1000): the lists mark the same choice.
  std::int32_t shownHeadType() const;
  std::int32_t shownMotorType() const;
  bool reducedHardware() const { return m_hwType == kHwTypeReduced; }
  // The row of the motor choice (1 on the reduced hardware, else 4).
  int motorRow() const { return reducedHardware() ? 1 : RowMotor; }

  static constexpr std::uint32_t kHwTypeReduced = 17;

 signals:
  void HeadTypeListMenuSIGN();
  void HeadMotorListMenuSIGN();

 public slots:
  // List rows: 0 0x20, 1 0x30, 2 0x40, 3 0x10 (which also sets the motor
  // 0x1000); any other row 0x20.
  void HeadTypeListMenuChange(QModelIndex index);
  // List rows: 0 0x1000, 1 0x3000, 2 0x2000, 3 0x4000, 4 none (0); any
  // other row 0x1000.
  void HeadMotorListMenuChange(QModelIndex index);

 protected:
  void readValues() override;
  QVector<Row> buildRows() override;

 private:
  bool headConnected() const { return m_connected == 1; }
  bool choiceUsable() const { return rowsEditable() && headConnected(); }
  bool motorUsable() const { return choiceUsable() && m_headType != kBandHead; }
  void toggle(int row);
  // Replaces the bits of mask in the word as the client copy holds it now
  // and writes it.
  bool writeBits(std::int32_t mask, std::int32_t bits, const TailSpec& tail);

  static constexpr std::int32_t kBandHead = 0x10;

  std::uint32_t m_hwType = 0;
  std::int32_t m_connected = 0;
  std::int32_t m_headType = 0;
  std::int32_t m_ae = 0;
  std::int32_t m_home = 0;
  std::int32_t m_motor = 0;
};

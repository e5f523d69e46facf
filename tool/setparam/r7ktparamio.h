#pragma once
// PLC I/O page of the hardware programming: how the device talks to the
// machine's PLC over its 24 V I/O. Rows:
//   0 the PLC minimum time (status item 71, thousandths of a second,
//     0.001 to 0.999 s), keyboard, code 39;
//   1 the flow-control type, legacy or enhanced (flow-control word bits
//     0-2), through the controller's FC type list;
//   2 the flow-control start, automatic or manual (bit 5), through the FC
//     boot list;
//   3 WC cycle ignored in manual mode (bit 3), on/off;
//   4 flow-control output manual (bit 6), on/off;
//   5 with enhanced flow control only: the output configuration (the
//     function word of point 11, data item 85), low communication or
//     acceleration counter, through the configuration-bit list.
// The flow-control word (status item 72) is written whole with code 40;
// each write reads it afresh and changes only its own bits. Choosing
// enhanced flow control also sets the output configuration to the
// acceleration counter and turns a band head (head type 0x10, which only
// legacy flow control drives) into a head of type 0x20.
//
// With legacy flow control the device does not use the output
// configuration (the stores skip the points' functions): the page then
// takes it as low communication without asking the device.
//
// A system page: edits need manual mode and are stored with the OK of its
// own bar (the controller's IOParamSave) or discarded with its Cancel.
#include <cstdint>

#include "r7ktparampage.h"

class r7ktParamIO : public DeviceParamPage {
  Q_OBJECT
  // The values the controller's lists mark, read by property name.
  Q_PROPERTY(int fcType READ fcType)
  Q_PROPERTY(int fcBoot READ fcBoot)
  Q_PROPERTY(int configBit READ configBit)

 public:
  enum RowE { RowPlcMin = 0, RowFcType = 1, RowFcBoot = 2, RowWcCycle = 3, RowFcOutMan = 4, RowConfigBit = 5 };

  r7ktParamIO(bool canEdit, bool initialPending, int pageKind = 0, QWidget* parent = nullptr);
  ~r7ktParamIO() override;

  // The values of the last rebuild.
  std::int32_t plcMinTime() const { return m_plcMin; }
  std::int32_t flowControl() const { return m_flow; }
  int fcType() const { return m_flow & kFcTypeBits; }
  int fcBoot() const { return m_flow & kFcBootBit; }
  int wcCycle() const { return m_flow & kWcCycleBit; }
  int fcOutManual() const { return m_flow & kFcOutManBit; }
  int configBit() const { return m_configBit; }
  std::int32_t protocol() const { return m_protocol; }
  std::int32_t hwType() const { return m_hwType; }
  bool legacy() const { return fcType() == 0; }
  // Whether the on/off rows may be used with these device values (before
  // the user level and manual mode are asked).
  bool wcCycleOffered() const;
  bool fcOutManualOffered() const;

  static constexpr std::int32_t kFcTypeBits = 0x07;
  static constexpr std::int32_t kWcCycleBit = 0x08;
  static constexpr std::int32_t kFcBootBit = 0x20;
  static constexpr std::int32_t kFcOutManBit = 0x40;
  static constexpr std::int32_t kConfigLowComm = 0x900000;
  static constexpr std::int32_t kConfigAccCount = 0x990000;

 signals:
  void IOFcListMenuSIGN();
  void BootFcListMenuSIGN();
  void IOBitListMenuSIGN();

 public slots:
  // Rows of the FC type list: 0 legacy, any other enhanced.
  void IOFcListMenuChange(QModelIndex index);
  // Rows of the FC boot list: 0 automatic, any other manual.
  void BootFcListMenuChange(QModelIndex index);
  // Rows of the configuration-bit list: 0 low communication, any other the
  // acceleration counter.
  void IOBitListMenuChange(QModelIndex index);

 protected slots:
  void setEditable(QModelIndex id) override;

 protected:
  void readValues() override;
  QVector<Row> buildRows() override;

 private:
  void toggleFlowBit(int row);

  std::int32_t m_plcMin = 0;
  std::int32_t m_flow = 0;
  std::int32_t m_configBit = kConfigLowComm;
  std::int32_t m_protocol = 0;
  std::int32_t m_hwType = 0;
};

#pragma once
// Digital output test page: every 24 V output point of the device
// (direction 2) with the function assigned to it and its live state, and,
// for a user allowed to, forcing an output on or off by touching its row.
// Showing the page switches the device's I/O test mode on, leaving it
// switches the mode off (r7kttestbitpage.h).
//
// Forcing is locked outside manual mode and for the end user; from
// protocol version 4 on, the flow-control word's "output manual" bit
// (status item 72, 0x40) locks it for every user. The lock is worked out
// again at every poll.
//
// A touch asks the server to drive the point to the other state (client
// code 55) and waits up to a second, with the wait cursor, for the data
// image to show that state; the row then shows what the image holds.
#include <cstdint>
#include <functional>

#include "r7kttestbitpage.h"

class r7ktTestBitOut : public r7ktTestBitPage {
  Q_OBJECT

 public:
  r7ktTestBitOut(bool endUser, int pageKind = 0, QWidget* parent = nullptr);
  ~r7ktTestBitOut() override;

  bool endUser() const { return m_endUser; }
  // Status item 94 as read when the rows were made.
  std::uint32_t protocol() const { return m_protocol; }
  // No output may be forced now (as the last poll found).
  bool outputsLocked() const { return m_locked; }

  // The text id of an output function (data item 85, the whole word);
  // flowControl: status item 72, whose type bits name the alarm output.
  static QString outputFunctionText(std::int32_t function, std::int32_t flowControl);

  // The clock of the wait after a forcing: the millisecond tick and a
  // sleep. Tests set their own; empty functions restore the system's.
  struct Clock {
    std::function<std::uint32_t()> tick;
    std::function<void(unsigned ms)> sleep;
  };
  static void setClock(Clock clock);

 public slots:
  void onTimerTestBitOut();

 protected slots:
  void setEditable(QModelIndex id) override;

 protected:
  void readValues() override;
  QString functionText(std::int32_t function) const override;
  void completeRow(Row& row) const override;
  void pollBegin() override;
  void showState(int row, bool on) override;
  void connectTimer(QTimer* timer) override;

 private:
  bool waitForState(bool on);

  bool m_endUser;
  std::uint32_t m_protocol = 0;
  std::int32_t m_flowAtBuild = 0;
  bool m_locked = true;
};

#pragma once
// Common part of the two I/O test pages (inputs and outputs): one row per
// 24 V point of the page's direction, labelled with the point number
// (index + 1) and the function assigned to the point, and the points'
// states read every 100 ms while the page is shown.
//
// Showing the page switches the device's I/O test mode on (client code 25
// with the record's fourth word 1): the server's exchange then reads the
// points over and over. Leaving it stops the polling and switches the test
// mode off again. The poll timer is made once, on the first showing.
//
// The rows are made when the page is made. A poll hands the n-th point of
// the page's direction it finds to row n; a point beyond the rows (its
// direction changed since) is not shown.
#include <QString>
#include <QVector>
#include <cstdint>

#include "r7ktparampage.h"

class QTimer;

class r7ktTestBitPage : public DeviceParamPage {
  Q_OBJECT

 public:
  enum DirectionE { Input = 1, Output = 2 };

  ~r7ktTestBitPage() override;

  void leaveParam() override;
 public slots:
  void enterParam() override;

 public:
  // The point count read when the rows were made (status item 89).
  int pointCount() const { return m_count; }
  // The point index (0-based) of each row.
  const QVector<int>& rowPoints() const { return m_points; }
  // The poll timer (null before the first showing) and the polls so far.
  QTimer* pollTimer() const { return m_timer; }
  int pollCount() const { return m_polls; }
  // The test mode as the page last asked the server for it.
  bool testModeOn() const { return m_testMode; }

 protected:
  r7ktTestBitPage(DirectionE direction, bool canEdit, int pageKind, QWidget* parent);

  // The function text of a point of the page's direction.
  virtual QString functionText(std::int32_t function) const = 0;
  // The row of a point: type and editable flag (label and value are set).
  virtual void completeRow(Row& row) const = 0;
  // Called once per poll before the points are read.
  virtual void pollBegin() {}
  // The state of the point shown in `row` (always a row of the page).
  virtual void showState(int row, bool on) = 0;
  // Reads every point's direction and hands the state of the n-th point of
  // the page's direction to row n.
  void poll();
  // The slot of the derived class's timer signal calls poll().
  virtual void connectTimer(QTimer* timer) = 0;

  void readValues() override;
  QVector<Row> buildRows() override;

 private:
  void switchTestMode(bool on);

  DirectionE m_direction;
  int m_count = 0;
  QVector<int> m_points;
  QTimer* m_timer = nullptr;
  int m_polls = 0;
  bool m_testMode = false;
};

#pragma once
// Digital input test page: every 24 V input point of the device (direction
// 1) with the function assigned to it and a lamp showing its live state.
// The page writes nothing and takes no touches; showing it switches the
// device's I/O test mode on, leaving it switches the mode off
// (r7kttestbitpage.h).
#include "r7kttestbitpage.h"

class r7ktTestBitIn : public r7ktTestBitPage {
  Q_OBJECT

 public:
  r7ktTestBitIn(int pageKind = 0, QWidget* parent = nullptr);
  ~r7ktTestBitIn() override;

  // The text id of an input function (data item 85, the whole word).
  static QString inputFunctionText(std::int32_t function);

 public slots:
  void onTimerTestBitIn();

 protected:
  QString functionText(std::int32_t function) const override { return inputFunctionText(function); }
  void completeRow(Row& row) const override;
  void showState(int row, bool on) override;
  void connectTimer(QTimer* timer) override;
};

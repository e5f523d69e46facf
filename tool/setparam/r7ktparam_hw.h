#pragma once
// Hardware gain page of a program set: the AE input setting of the balancing
// head (AE configuration word, data item 62). A band head (head type 0x10)
// has a band, 1 or 2 (bits 0-3); every other head a gain, 0x10 low, 0x20
// medium or 0x30 high (bits 4-7). One choice row; the controller fills the
// list page (listEntries() gives its rows and marks) and shows it.
//
// The values are read when the page is built and when a choice is written;
// a rebuild only redraws them. Every write keeps the word's other bits.
#include <QList>
#include <QString>
#include <cstdint>

#include "r7ktparampage.h"

class r7ktParam_Hw : public DeviceParamPage {
  Q_OBJECT
  // The same values for the controller, read by property name.
  Q_PROPERTY(int gainKind READ headType)
  Q_PROPERTY(int gainValue READ shownValue)

 public:
  r7ktParam_Hw(bool canEdit, bool initialPending, int setNo, int pageKind = 0, QWidget* parent = nullptr);
  ~r7ktParam_Hw() override;

  // Band head: the band (word & 0x0F); other heads: the gain (word & 0xF0).
  std::int32_t value() const { return m_value; }
  // The value whose text the row shows: band 2, else 1; gain 0x20 or 0x30,
  // else 0x10 (low). The list marks the same choice.
  std::int32_t shownValue() const;
  // Head word bits 4-7 (0x10 is the band head).
  std::int32_t headType() const { return m_headType; }
  bool isBandHead() const { return m_headType == kBandHead; }

  // The rows of the controller's gain list, in order, the one the page
  // shows now marked.
  struct ListEntry {
    QString textId;
    bool marked = false;
  };
  QList<ListEntry> listEntries() const;

  static constexpr std::int32_t kBandHead = 0x10;

 signals:
  // The row was touched: the controller shows its gain list page.
  void HW_ListMenuSIGN();

 public slots:
  // The row picked on the gain list page: band row + 1, or gain (row + 1) x 16.
  void HW_ListMenuChange(QModelIndex index);

 protected:
  void readValues() override {}
  QVector<Row> buildRows() override;

 private:
  std::int32_t decode(std::int32_t word) const;

  std::int32_t m_headType = 0;
  std::int32_t m_value = 0;
};

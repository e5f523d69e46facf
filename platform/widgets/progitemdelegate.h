#pragma once
// Draws the cells of the touch lists: tall rows with a hairline between
// them, text with an optional picture, faint rows that cannot be used,
// separator lines beside chosen columns and a forward arrow in a chosen
// column.
#include <QSet>
#include <QStyledItemDelegate>

class ProgItemDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit ProgItemDelegate(QObject* parent = nullptr);

  void setSeparators(int first, int second);
  void setArrowColumn(int column) { m_arrowColumn = column; }
  int arrowColumn() const { return m_arrowColumn; }
  void setRowHeight(int h) { m_rowHeight = h; }
  void setFontPixelSize(int px) { m_fontPx = px; }
  bool isSeparatorColumn(int column) const { return m_separators.contains(column); }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  QSet<int> m_separators;
  int m_arrowColumn = -1;
  int m_rowHeight = 56;
  int m_fontPx = 18;
};

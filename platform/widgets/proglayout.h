#pragma once
// Layout of a list page: the touch table view, an optional extra widget
// (for example a button bar) and the OK/Cancel bar, which starts hidden and
// is shown while the page holds changes to confirm or discard.
// The layout installs itself on the page it is given.
#include <QModelIndex>
#include <QString>
#include <QVBoxLayout>

class ProgItemDelegate;
class ProgTableView;
class QFrame;
class QPushButton;
class QTableView;

class ProgLayout : public QVBoxLayout {
  Q_OBJECT
 public:
  // withOkCancel is kept for the pages' information (hasOkCancel()); the
  // bar exists on every layout and starts hidden. second, when given, is
  // placed between the view and the bar. rescalePercent sizes rows and text
  // (0 or less: the current user-interface scale).
  ProgLayout(QWidget* page, bool withOkCancel, QWidget* second, int rescalePercent);
  ~ProgLayout() override;

  QTableView* viewPtr() const;
  ProgTableView* progView() const { return m_view; }
  ProgItemDelegate* delegate() const { return m_delegate; }
  QWidget* secondWidget() const { return m_second; }
  bool hasOkCancel() const { return m_withOkCancel; }
  int rescalePercent() const { return m_percent; }

  void okcancSetVisible(bool visible);
  bool okcancIsVisible() const;
  void okcancSetCancelButtonVisible(bool visible);
  bool okcancIsCancelButtonVisible() const;
  // Button texts by text id.
  void setOkButtonStrID(const QString& id);
  void setCancelButtonStrID(const QString& id);
  QString okButtonText() const;
  QString cancelButtonText() const;

  // Separator lines right of the two columns (-1 for none).
  void viewSetColumnSeparator(int first, int second);
  // A forward arrow at the right end of the column's cells (-1 for none).
  void viewSetArrowItemDelegateForColumn(int column);

  // What touches do (for callers that drive the page without a mouse):
  // a cell touch is reported only for a clickable cell, OK and Cancel only
  // while their buttons are shown. Each returns whether it was reported.
  bool clickCell(int row, int column);
  bool clickOk();
  bool clickCancel();

 signals:
  void viewClicked(const QModelIndex& index);
  void okcancOkClicked();
  void okcancCancelClicked();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void applyScale();

  QWidget* m_page = nullptr;
  ProgTableView* m_view = nullptr;
  ProgItemDelegate* m_delegate = nullptr;
  QWidget* m_second = nullptr;
  QFrame* m_bar = nullptr;
  QPushButton* m_ok = nullptr;
  QPushButton* m_cancel = nullptr;
  QString m_okId, m_cancelId;
  bool m_withOkCancel = false;
  int m_percent = 100;
};

#pragma once
// A selector: a value between a left and a right arrow button.
//
// Type 1 (list): the value is one of the texts of setTexts(); the arrows
// step through them (wrapping round) and the centre reports a touch.
// Type 2 (number): the value is a number with dDecimals decimals; the
// arrows subtract or add one step, where the step is one unit of the digit
// dStepDigit places to the left of the last decimal (decimals 3 and step
// digit 2 give 0.1; decimals 1 and step digit 0 give 0.1 as well). A touch
// on the value opens the numeric keypad; a confirmed number is written with
// the selector's decimals and reported with CenterSIGN, anything else
// (cancel, no number) leaves the value and emits nothing.
//
// The selector writes the new value into its label before it emits
// LeftSIGN or RightSIGN, so the page reads the value from the label in its
// slot. A disabled selector (enableSelector(false, text)) shows the text
// and ignores the arrows.
#include <QLabel>
#include <QStringList>
#include <QWidget>

#include "qvxwidget.h"

class ClickableDynamicLabel;
class SelectorArrow;

class Selector : public QWidget {
  Q_OBJECT
 public:
  enum SelectorTypeE { SelectorNone = 0, SelectorList = 1, SelectorNumber = 2 };

  explicit Selector(QWidget* parent = nullptr);

  // Number format of type 2, read at every step (the pages set them before
  // or after setType).
  double dDecimals = 0.0;
  double dStepDigit = 0.0;

  void setType(int type);
  int type() const { return m_type; }
  // Type 1: the texts; the shown index is kept when it still exists, else 0.
  void setTexts(const QStringList& texts);
  QStringList texts() const { return m_texts; }
  // Type 1: shows the text of index (ignored outside the list).
  void updateSelector(int index);
  int currentIndex() const { return m_index; }
  void enableSelector(bool enabled, const QString& text);
  bool isSelectorEnabled() const { return m_enabled; }

  // The value label (pages read and write its text).
  QLabel* valueLabel() const;
  QString text() const;
  // Type 2: the step that one arrow press adds or subtracts.
  double stepValue() const;
  int decimals() const;

  // What the arrow buttons and the centre do (public for keyboards and tests).
  void stepLeft();
  void stepRight();
  void pressCenter();

  QSize sizeHint() const override;

 signals:
  void LeftSIGN();
  void RightSIGN();
  void CenterSIGN();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // One step left (-1) or right (+1) in the list or the number; false when
  // nothing stepped (disabled, empty list, or a type without steps).
  bool step(int direction);
  void stepNumber(int direction);
  void showIndex();

  ClickableDynamicLabel* m_label = nullptr;
  SelectorArrow* m_left = nullptr;
  SelectorArrow* m_right = nullptr;
  int m_type = SelectorList;
  QStringList m_texts;
  int m_index = 0;
  bool m_enabled = true;
};

class mwSelector : public QvxWidget {
  Q_OBJECT
 public:
  explicit mwSelector(QWidget* parent = nullptr);
  Selector* selector() const { return m_sel; }

 signals:
  void LeftSIGN();
  void RightSIGN();
  void CenterSIGN();

 private:
  Selector* m_sel = nullptr;
};

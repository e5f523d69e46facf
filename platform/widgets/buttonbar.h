#pragma once
// Row of large push buttons below a list (file-system commands).
#include <QColor>
#include <QFrame>
#include <QList>

class QHBoxLayout;
class QPushButton;

class ButtonBar : public QFrame {
  Q_OBJECT
 public:
  // height: design height of the bar (scaled by the user-interface scale).
  explicit ButtonBar(QWidget* parent = nullptr, int height = 81);

  // Adds a button labelled with the translation of textId. width: design
  // width; kind: 0 push button, 1 button that stays down until pressed
  // again. Invalid colours take the style's (primary, white).
  QPushButton* addButton(const QString& textId, int width = 250, int kind = 0, const QColor& background = QColor(),
                         const QColor& text = QColor());
  // Fixed air between buttons.
  void addSeparator();
  void addStretch(int stretch = 1);

  int buttonCount() const { return m_buttons.size(); }
  QPushButton* button(int index) const;
  QList<QPushButton*> buttons() const { return m_buttons; }

 protected:
  void changeEvent(QEvent* e) override;

 private:
  QHBoxLayout* m_layout = nullptr;
  QList<QPushButton*> m_buttons;
};

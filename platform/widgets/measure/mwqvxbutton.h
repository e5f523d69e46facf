#pragma once
// Form widget of the two-face button; re-emits the button's clicked().
#include "qvxbutton.h"
#include "qvxwidget.h"

class mwQvxButton : public QvxWidget {
  Q_OBJECT
 public:
  explicit mwQvxButton(QWidget* parent = nullptr);
  QvxButton* button() const { return m_button; }

 signals:
  void clicked();

 private:
  QvxButton* m_button = nullptr;
};

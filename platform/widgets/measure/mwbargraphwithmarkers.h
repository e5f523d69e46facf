#pragma once
// Form widget around BargraphWithMarkers (caption, action area).
#include "bargraphwithmarkers.h"
#include "qvxwidget.h"

class mwBargraphWithMarkers : public QvxWidget {
  Q_OBJECT
 public:
  explicit mwBargraphWithMarkers(QWidget* parent = nullptr);
  BargraphWithMarkers* bargraph() const { return m_bar; }

 private:
  BargraphWithMarkers* m_bar = nullptr;
};

#pragma once
// Form widget of the histogram, with a configuration button in its top
// right corner (the spectrum page switches the frequency unit with it).
#include <QPixmap>

#include "histogram.h"
#include "qvxwidget.h"

class QToolButton;

class mwHistogram : public QvxWidget {
  Q_OBJECT
 public:
  explicit mwHistogram(QWidget* parent = nullptr);
  Histogram* histogram() const { return m_histo; }

  // Picture of the configuration button and its state (checked: drawn on
  // the primary colour; unchecked: on the secondary colour). The button is
  // shown once a picture is set.
  void setConfigurationBtn(const QPixmap& pixmap, bool checked);
  bool isConfigurationBtnChecked() const { return m_cnfgChecked; }
  QToolButton* configurationBtn() const { return m_cnfg; }

 signals:
  void clickCnfgBtnSIGN();

 private:
  void styleButton();

  Histogram* m_histo = nullptr;
  QToolButton* m_cnfg = nullptr;
  bool m_cnfgChecked = false;
};

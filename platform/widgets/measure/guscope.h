#pragma once
// Form widget of the scope: a label line above the plot (the time base;
// touching it emits scopeLabelCustomSIGN) and a run/pause button. The run
// flag bRun is what the page reads to decide whether it feeds the scope:
// the operator freezes the picture with the button.
#include <QString>

#include "qvxwidget.h"
#include "scope.h"

class ClickableLabel;
class QLabel;
class QToolButton;

class GuScope : public QvxWidget {
  Q_OBJECT
 public:
  explicit GuScope(QWidget* parent = nullptr);

  // Run flag: true while the scope takes new samples (read by the page).
  bool bRun = true;

  Scope* scope() const { return m_scope; }
  void setScopeLabel(const QString& text, Qt::Alignment alignment);
  void showScopeLabel(bool show);
  QString scopeLabel() const;
  bool isScopeLabelShown() const { return m_labelShown; }
  QLabel* scopeLabelWidget() const;
  QToolButton* runButton() const { return m_run; }
  // Sets the run flag as the button does.
  void setRun(bool run);

 signals:
  void scopeLabelCustomSIGN();
  void runChanged(bool run);

 private:
  void styleRun();

  Scope* m_scope = nullptr;
  ClickableLabel* m_label = nullptr;
  QToolButton* m_run = nullptr;
  bool m_labelShown = false;
};

#pragma once
// Header bar of the page container: Back and Home buttons on the left, the
// page title in the middle, the busy indicator and the function button
// (New set / refresh) on the right. Buttons are kept in the order Back,
// Home, function button.
#include <QFrame>
#include <QList>

#include "clickablelabel.h"
class QLabel;
class QTimer;

class guPlainBar : public QFrame {
  Q_OBJECT
 public:
  explicit guPlainBar(QWidget* parent = nullptr);

  ClickableLabel* backButton() const { return m_back; }
  ClickableLabel* homeButton() const { return m_home; }
  ClickableLabel* functionButton() const { return m_function; }
  // Back, Home, function button.
  QList<ClickableLabel*> buttons() const { return {m_back, m_home, m_function}; }

  void setTitle(const QString& text);
  QString title() const;

  // Busy indicator: shown from the first startLoader until the matching
  // stopLoader (calls nest).
  bool isLoaderRunning() const { return m_loaderDepth > 0; }
  int loaderDepth() const { return m_loaderDepth; }

 public slots:
  void setHomeButtonEnabled(bool enabled);
  void setBackButtonEnabled(bool enabled);
  void startLoader();
  void stopLoader();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  ClickableLabel* m_back = nullptr;
  ClickableLabel* m_home = nullptr;
  ClickableLabel* m_function = nullptr;
  QLabel* m_title = nullptr;
  QLabel* m_loader = nullptr;
  QTimer* m_loaderTimer = nullptr;
  int m_loaderDepth = 0;
  int m_loaderAngle = 0;
};

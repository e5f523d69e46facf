#pragma once
// Base of every page shown in the page container. A page asks the header
// to make its Home and Back buttons clickable or not through the two
// enabling signals (whoever creates the page connects them to the header),
// and reports long loads through the loader signals (busy indicator).
#include <QFrame>
#include <QString>

class PlainPage : public QFrame {
  Q_OBJECT
 public:
  // kind is kept for the page's own use (the pages pass 0).
  explicit PlainPage(int kind = 0, QWidget* parent = nullptr);
  ~PlainPage() override;

  int pageKind() const { return m_kind; }

  // Name of the page (a dashboard stores its form's name here).
  QString pageName() const { return m_pageName; }
  void setPageName(const QString& name) { m_pageName = name; }

 signals:
  void enablingHomeSIGN(bool enable);
  void enablingBackSIGN(bool enable);
  void startLoaderSIGN();
  void stopLoaderSIGN();

 protected:
  QString m_pageName;

 private:
  int m_kind = 0;
};

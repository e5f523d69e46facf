#pragma once
// Form host inside every dashboard: builds the measurement widgets that a
// dashboard form names, by exact class name, and finds them by object name.
#include <QList>
#include <QPointer>
#include <QString>

#include "pageviewerbase.h"

class PageViewer : public PageViewerBase {
  Q_OBJECT

 public:
  explicit PageViewer(QWidget* parent = nullptr);
  ~PageViewer() override;

  // Widget factory: one of the twelve measurement classes, by its exact
  // (case-sensitive) name, constructed with parent, its size limits opened
  // so that the form's geometry alone sizes it; null for any other name.
  QWidget* createWidget(const QString& className, QWidget* parent) override;

  // The first created widget, in creation order, whose objectName equals
  // objectName (case-sensitive); null when none does. A widget destroyed
  // with its form is never returned.
  QWidget* findChildWidget(const QString& objectName);

  // Forgets the widgets created so far (a new form is about to replace
  // them).
  void forgetCreatedWidgets();

  // The widgets created so far that still exist, in creation order.
  QList<QWidget*> createdWidgets() const;

 private:
  QList<QPointer<QWidget>> m_created;
};

#pragma once
// Base of every parameter page: the editable flag (true while the page holds
// edited values that are not saved, that is while its OK/Cancel bar is
// shown) and the page's stop and start operations.
#include "plainpage.h"

class ProgLayout;

class ParamViewer : public PlainPage {
  Q_OBJECT

 public:
  ParamViewer(bool editable, int pageKind, QWidget* parent);
  ~ParamViewer() override;

  // Stops the page when it is left (base: nothing).
  virtual void leaveParam();

 public slots:
  // Starts the page each time it becomes the current page (base: nothing).
  virtual void enterParam();

 public:
  bool isEditable() const { return m_editable; }
  // Sets the editable flag; returns the previous value.
  bool setEditableFlag(bool editable);

  // Ask the header to make Back / Home clickable or not.
  void backEnable(bool enable);
  void homeEnable(bool enable);

  // The page's list layout with its OK/Cancel bar; created and stored by
  // the derived page.
  ProgLayout* listLayout = nullptr;

 private:
  bool m_editable = false;
};

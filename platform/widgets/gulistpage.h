#pragma once
// Common frame of the list pages: a page holding one row model shown in the
// touch table of its ProgLayout (view, optional extra widget, OK/Cancel bar).
#include "plainpage.h"
#include "proglayout.h"
#include "progrowmodel.h"

class QTableView;

class guListPage : public PlainPage {
  Q_OBJECT
 public:
  // The layout of the page (its view, OK/Cancel bar and signals).
  ProgLayout* progLayout() const { return m_layout; }
  QTableView* view() const;
  ProgRowModel* model() const { return m_model; }
  int rowCount() const;

 protected:
  guListPage(QWidget* parent, ProgRowModel* model, bool withOkCancel, QWidget* second);

  ProgLayout* m_layout = nullptr;
  ProgRowModel* m_model = nullptr;
};

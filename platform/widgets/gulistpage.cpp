/*
 * Wraps a given row model in a page: the page becomes the model's Qt parent, so the model is
 * deleted with it, and the new layout's view shows the model.
 */
#include "gulistpage.h"

#include <QTableView>

guListPage::guListPage(QWidget* parent, ProgRowModel* model, bool withOkCancel, QWidget* second)
    : PlainPage(0, parent), m_model(model) {
  m_model->setParent(this);
  m_layout = new ProgLayout(this, withOkCancel, second, 0);
  m_layout->viewPtr()->setModel(m_model);
}

QTableView* guListPage::view() const { return m_layout->viewPtr(); }

int guListPage::rowCount() const { return m_model->rowCount(); }

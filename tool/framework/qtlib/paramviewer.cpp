/*
 * Keeps the page's editable flag and forwards requests to enable Back and Home as enablingBackSIGN
 * and enablingHomeSIGN; the base stop and start operations do nothing.
 */
#include "paramviewer.h"

#include "r7zztrace.h"

ParamViewer::ParamViewer(bool editable, int pageKind, QWidget* parent)
    : PlainPage(pageKind, parent), m_editable(editable) {}

ParamViewer::~ParamViewer() { R7ZZ_TRACE_DTOR("qtlib/paramviewer.h", "~ParamViewer"); }

void ParamViewer::leaveParam() {}

void ParamViewer::enterParam() {}

bool ParamViewer::setEditableFlag(bool editable) {
  const bool previous = m_editable;
  m_editable = editable;
  return previous;
}

void ParamViewer::backEnable(bool enable) { emit enablingBackSIGN(enable); }

void ParamViewer::homeEnable(bool enable) { emit enablingHomeSIGN(enable); }

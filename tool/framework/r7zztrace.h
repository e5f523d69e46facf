#pragma once
// Destructor trace of the pages: one debug line (category "default") whose
// text is the destructor's name and whose context names the class header
// and the function, e.g. "~ParamViewer" from "virtual
// ParamViewer::~ParamViewer()" in "qtlib/paramviewer.h".
#include <QMessageLogger>

#define R7ZZ_TRACE_DTOR(header, text) QMessageLogger(header, __LINE__, Q_FUNC_INFO).debug("%s", text)

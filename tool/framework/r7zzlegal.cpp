/*
 * Builds the legal information page base and traces its destruction.
 */
#include "r7zzlegal.h"

#include "r7zztrace.h"

r7zzLegalInfo::r7zzLegalInfo(QWidget* parent) : PlainPage(0, parent) {}

r7zzLegalInfo::~r7zzLegalInfo() { R7ZZ_TRACE_DTOR("r7zzlegal.h", "~r7zzLegalInfo"); }

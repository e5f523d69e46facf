/*
 * Gives every mode-selection operation an empty base body, with false and set number 0 as its
 * results, and keeps the editing flag that flagSet swaps.
 */
#include "modeselviewer.h"

#include "r7zztrace.h"

ModeSelViewer::ModeSelViewer(bool editing, int pageKind, QWidget* parent)
    : PlainPage(pageKind, parent), m_editing(editing) {}

ModeSelViewer::~ModeSelViewer() { R7ZZ_TRACE_DTOR("qtlib/modeselviewer.h", "~ModeSelViewer"); }

void ModeSelViewer::applyModeSel(bool) {}

bool ModeSelViewer::isManualMode() { return false; }

void ModeSelViewer::setManualMode(bool) {}

void ModeSelViewer::setSetIds(quint16*) {}

quint16 ModeSelViewer::currentSetNo() { return 0; }

void ModeSelViewer::enterModeSel(bool) {}

void ModeSelViewer::leaveModeSel(bool) {}

void ModeSelViewer::setSetNo(const QModelIndex&) {}

void ModeSelViewer::getIndex(QModelIndex) {}

void ModeSelViewer::ButtonClicked() {}

void ModeSelViewer::fillModeSelMenu() {}

bool ModeSelViewer::flagSet(bool editing) {
  // The old value is returned: with the flag true, flagSet(false) returns true and leaves it
  // false.
  const bool previous = m_editing;
  m_editing = editing;
  return previous;
}

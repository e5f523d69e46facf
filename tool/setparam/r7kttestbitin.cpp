/*
 * Fills the hooks of r7ktTestBitPage for input points. Each row shows a point's function text as
 * an indicator that takes no touch. Each poll writes the point's live state into the model through
 * showState, and the page's timer calls onTimerTestBitIn, which polls again.
 */
#include "r7kttestbitin.h"

#include <QTimer>

#include "modeloptions.h"
#include "r7zztrace.h"

r7ktTestBitIn::r7ktTestBitIn(int pageKind, QWidget* parent) : r7ktTestBitPage(Input, false, pageKind, parent) {
  // Without this first poll the lamps would stay blank until the first timer tick.
  finishConstruction();
  // The rows start with their current states.
  poll();
}

r7ktTestBitIn::~r7ktTestBitIn() { R7ZZ_TRACE_DTOR("setparam/r7kttestbitin.h", "~r7ktTestBitIn"); }

// The whole word is compared, so a function word with any other bits set falls to the not-assigned
// text.
QString r7ktTestBitIn::inputFunctionText(std::int32_t function) {
  switch (function) {
    case 0x10000: return QStringLiteral("XT_1ST_SET");
    case 0x20000: return QStringLiteral("XT_2ND_SET");
    case 0x30000: return QStringLiteral("XT_3RD_SET");
    case 0x100000: return QStringLiteral("XT_BAL_CYC_EN");
    case 0x110000: return QStringLiteral("XT_ABAL_CYC_REQ");
    case 0x120000: return QStringLiteral("XT_HBAL_CYC_REQ");
    case 0x130000: return QStringLiteral("XT_CRASH_CYC_REQ");
    case 0x140000: return QStringLiteral("XT_GAP_CYC_REQ");
    default: return QStringLiteral("XT_INPUT_NOT_ASSIGNED");
  }
}

void r7ktTestBitIn::completeRow(Row& row) const {
  row.type = ModelOptions::TypeIndicator;
  row.editable = false;
}

// The state goes to column 1 of the row, where the lamp is drawn.
void r7ktTestBitIn::showState(int row, bool on) { optionsModel()->setTarget(row, 1, on); }

void r7ktTestBitIn::connectTimer(QTimer* timer) {
  connect(timer, &QTimer::timeout, this, &r7ktTestBitIn::onTimerTestBitIn);
}

void r7ktTestBitIn::onTimerTestBitIn() { poll(); }

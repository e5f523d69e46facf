/*
 * Adds forcing of outputs to r7ktTestBitPage. readValues keeps the protocol version and the
 * flow-control word so that buildRows can name each point's function. At every poll pollBegin
 * works out the lock, and showState passes it on with each state. A touch reads the point, asks
 * the server to drive it the other way, waits for the data image to show that state, then polls.
 * The wait runs on a process-wide clock that tests can replace through setClock.
 */
#include "r7kttestbitout.h"

#include <QApplication>
#include <QTimer>

#include "apithread.h"
#include "apitstamp.h"
#include "modeloptions.h"
#include "r7ktparamtiming.h"
#include "r7zzguiutils.h"
#include "r7zztrace.h"

namespace {

constexpr int kStatFlowControl = 72;
constexpr int kStatProtocol = 94;
constexpr int kIdState = 91;
constexpr int kCodeForce = 55;
// Flow-control word: the type bits, and the "output manual" bit that locks
// forcing from this protocol version on.
constexpr std::int32_t kFcTypeBits = 0x07;
constexpr std::int32_t kFcOutManBit = 0x40;
constexpr std::uint32_t kProtocolOutManLock = 4;

// Shared by every output page; while its functions are empty the system tick and sleep are used.
r7ktTestBitOut::Clock& waitClock() {
  static r7ktTestBitOut::Clock c;
  return c;
}

std::uint32_t tickNow() { return waitClock().tick ? waitClock().tick() : _APITStamp_TimeTr_msGet(); }

void sleepMs(unsigned ms) {
  if (waitClock().sleep)
    waitClock().sleep(ms);
  else
    _APIThread_Thread_Sleep(ms);
}

}  // namespace

r7ktTestBitOut::r7ktTestBitOut(bool endUser, int pageKind, QWidget* parent)
    : r7ktTestBitPage(Output, true, pageKind, parent), m_endUser(endUser) {
  finishConstruction();
  poll();
}

r7ktTestBitOut::~r7ktTestBitOut() { R7ZZ_TRACE_DTOR("setparam/r7kttestbitout.h", "~r7ktTestBitOut"); }

void r7ktTestBitOut::setClock(Clock c) {
  // A clock is taken only with both functions set; otherwise the system clock comes back, so a
  // test's tick is never paired with the system sleep.
  if (c.tick && c.sleep)
    waitClock() = std::move(c);
  else
    waitClock() = Clock();
}

QString r7ktTestBitOut::outputFunctionText(std::int32_t function, std::int32_t flowControl) {
  switch (function) {
    case 0x810000: return QStringLiteral("XT_AUT_MAN");
    case 0x900000: return QStringLiteral("XT_LOW_COMM");
    case 0x910000: return QStringLiteral("XT_ABAL_CYC_PEND");
    case 0x920000: return QStringLiteral("XT_HBAL_CYC_PEND");
    case 0x930000: return QStringLiteral("XT_CRASH_CYC_PEND");
    case 0x940000: return QStringLiteral("XT_GAP_CYC_PEND");
    case 0x960000:
      // The type bits of the flow-control word read at build choose the text: 0x41 has type 1 and
      // shows XT_ALARM, 0x40 has type 0 and shows XT_WB_ALR.
      return (flowControl & kFcTypeBits) == 0 ? QStringLiteral("XT_WB_ALR") : QStringLiteral("XT_ALARM");
    case 0x970000: return QStringLiteral("XT_AE_ALR");
    case 0x980000: return QStringLiteral("XT_RPM_CNT");
    case 0x990000: return QStringLiteral("XT_ACC_CNT");
    case 0x9A0000: return QStringLiteral("XT_SPD_CNT");
    case 0x9B0000: return QStringLiteral("XT_UNB1_CNT");
    case 0x9C0000: return QStringLiteral("XT_UNB2_CNT");
    case 0x9D0000: return QStringLiteral("XT_UNBHI_CNT");
    case 0x9E0000: return QStringLiteral("XT_CRASH_CNT");
    case 0x9F0000: return QStringLiteral("XT_GAP_CNT");
    default: return QStringLiteral("XT_OUTPUT_NOT_ASSIGNED");
  }
}

void r7ktTestBitOut::readValues() {
  m_protocol = static_cast<std::uint32_t>(paramStatGet(kStatProtocol));
  // Must be read before the base class builds rows, because functionText uses it.
  m_flowAtBuild = paramStatGet(kStatFlowControl);
  r7ktTestBitPage::readValues();
}

QString r7ktTestBitOut::functionText(std::int32_t function) const {
  return outputFunctionText(function, m_flowAtBuild);
}

void r7ktTestBitOut::completeRow(Row& row) const {
  row.type = ModelOptions::TypeOnOff;
  // Forcing follows the lock of each poll, not a flag of the row.
  row.editable = false;
}

void r7ktTestBitOut::pollBegin() {
  const std::int32_t flow = paramStatGet(kStatFlowControl);
  // For example, in manual mode with protocol 5 and flow word 0x40, a user who is not the end user
  // is still locked; with protocol 3 the bit is ignored.
  if (paramDevState() != kParamManualState)
    m_locked = true;
  else if (m_protocol < kProtocolOutManLock)
    m_locked = m_endUser;
  else
    m_locked = (flow & kFcOutManBit) != 0 ? true : m_endUser;
}

void r7ktTestBitOut::showState(int row, bool on) { optionsModel()->setChecked(row, on, !m_locked); }

void r7ktTestBitOut::connectTimer(QTimer* timer) {
  connect(timer, &QTimer::timeout, this, &r7ktTestBitOut::onTimerTestBitOut);
}

void r7ktTestBitOut::onTimerTestBitOut() { poll(); }

void r7ktTestBitOut::setEditable(QModelIndex id) {
  if (m_locked) return;
  const int row = id.row();
  if (row < 0 || row >= rowPoints().size()) return;
  // Rows list only this page's points, so the row is turned into the device's point index.
  m_rec.index = static_cast<std::uint8_t>(rowPoints().at(row));
  // A state of 0 asks for on; any nonzero state asks for off.
  const bool on = paramDataGet(kIdState, m_rec) == 0;
  m_rec.value = on ? 1 : 0;
  const std::uint32_t result = paramCommand(kCodeForce, m_rec);
  if (result != 0) {
    // Not queued: the output stays as it is, and the user is told so.
    showMessageBox(messageError, trPage(QStringLiteral("ST_COMMUNICATION_ERROR")), this, static_cast<int>(result));
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The GUI thread is blocked for up to about a second; whether the state was reached is not used,
  // because the poll below shows what the image holds.
  waitForState(on);
  QApplication::restoreOverrideCursor();
  // The row shows the state reached (or not) at once.
  poll();
}

bool r7ktTestBitOut::waitForState(bool on) {
  const std::uint32_t start = tickNow();
  for (;;) {
    // The state is checked before the time, so a state reached at the last look still counts.
    if ((paramDataGet(kIdState, m_rec) != 0) == on) return true;
    // The unsigned subtraction stays right across a tick wrap: a start of 0xFFFFFF00 and a now of
    // 0x00000100 give 0x200, which is 512 ms.
    if (tickNow() - start > r7ktparam::kForceWaitMs) return false;
    sleepMs(r7ktparam::kForcePollMs);
  }
}

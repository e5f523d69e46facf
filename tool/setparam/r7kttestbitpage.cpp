/*
 * The common frame of the I/O test pages. readValues reads the point count. buildRows keeps the
 * points whose direction matches the page and records each row's point index, and poll walks the
 * points again to hand each row its live state to showState. Showing the page switches the
 * device's test mode on and starts the poll timer; leaving it stops the timer, then switches the
 * mode off.
 */
#include "r7kttestbitpage.h"

#include <QPointer>
#include <QTimer>

#include "r7ktparamtiming.h"
#include "r7zzguiutils.h"

namespace {

constexpr int kStatPointCount = 89;
constexpr int kIdDirection = 90;
constexpr int kIdState = 91;
constexpr int kIdFunction = 85;
constexpr int kCodeTestMode = 25;
// Point indexes go in the record's index byte.
constexpr int kMaxPoints = 256;

DeviceParamPage::PageConfig pageConfig() {
  DeviceParamPage::PageConfig c;
  c.model = DeviceParamPage::OptionsModel;
  c.enter = DeviceParamPage::EnterBack;
  c.leave = DeviceParamPage::LeaveNothing;
  return c;
}

}  // namespace

r7ktTestBitPage::r7ktTestBitPage(DirectionE direction, bool canEdit, int pageKind, QWidget* parent)
    : DeviceParamPage(pageConfig(), canEdit, false, 0, pageKind, parent), m_direction(direction) {}

r7ktTestBitPage::~r7ktTestBitPage() = default;

void r7ktTestBitPage::readValues() {
  // The index byte holds 0 to 255, so a count of 300 becomes 256 and a negative count 0.
  m_count = qBound(0, static_cast<int>(paramStatGet(kStatPointCount)), kMaxPoints);
}

QVector<DeviceParamPage::Row> r7ktTestBitPage::buildRows() {
  QVector<Row> rows;
  m_points.clear();
  for (int i = 0; i < m_count; ++i) {
    m_rec.index = static_cast<std::uint8_t>(i);
    if (paramDataGet(kIdDirection, m_rec) != m_direction) continue;
    m_rec.index = static_cast<std::uint8_t>(i);
    Row r;
    r.label = QString::number(i + 1);
    r.valueText = functionText(paramDataGet(kIdFunction, m_rec));
    completeRow(r);
    rows << r;
    m_points << i;
  }
  return rows;
}

void r7ktTestBitPage::poll() {
  ++m_polls;
  pollBegin();
  const int rows = m_points.size();
  int r = 0;
  // Row r is the r-th point of this direction, as counted in buildRows; the walk ends once every
  // row has a state.
  for (int i = 0; i < m_count && r < rows; ++i) {
    m_rec.index = static_cast<std::uint8_t>(i);
    if (paramDataGet(kIdDirection, m_rec) != m_direction) continue;
    m_rec.index = static_cast<std::uint8_t>(i);
    showState(r, paramDataGet(kIdState, m_rec) != 0);
    ++r;
  }
}

void r7ktTestBitPage::switchTestMode(bool on) {
  m_rec.index = 0;
  m_rec.extra3 = on ? 1 : 0;
  const std::uint32_t result = paramCommand(kCodeTestMode, m_rec);
  // Set even when the command failed, so the flag follows the request, not the device.
  m_testMode = on;
  if (result != 0) {
    // The server did not take it: the states shown are not the test mode's.
    showMessageBox(messageError, trPage(QStringLiteral("ST_COMMUNICATION_ERROR")), this, static_cast<int>(result));
  }
}

void r7ktTestBitPage::enterParam() {
  // switchTestMode may show a message box; if the page is destroyed meanwhile, the guard becomes
  // null and nothing more is done with it.
  QPointer<r7ktTestBitPage> self(this);
  switchTestMode(true);
  if (!self) return;
  // Made once, owned by the page, so showing the page again does not connect the timer twice.
  if (m_timer == nullptr) {
    m_timer = new QTimer(this);
    connectTimer(m_timer);
  }
  m_timer->start(r7ktparam::kTestBitPollMs);
}

void r7ktTestBitPage::leaveParam() {
  // Stopped first so no poll runs while the test mode is being switched off.
  if (m_timer != nullptr) m_timer->stop();
  switchTestMode(false);
}

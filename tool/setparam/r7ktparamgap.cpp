#include "r7ktparamgap.h"

#include "modeloptions.h"
#include "r7zzguiutils.h"
#include "r7zztrace.h"
#include "widgetutils.h"

namespace {

constexpr std::uint8_t kGapChannel = 9;
constexpr int kIdGapThreshold = 79;
constexpr int kCodeGapThreshold = 47;
constexpr int kIdZeroingTime = 84;
constexpr int kIdAeConfig = 62;
constexpr int kCodeZeroingTime = 52;
constexpr int kCodeAeConfig = 30;
constexpr int kStatProtocol = 94;
// From this protocol version on, zeroing and automatic zeroing are chosen apart.
constexpr std::int32_t kProtocolSeparateAuto = 3;
constexpr int kIconTime = 3;

}  // namespace

r7ktParamGap::r7ktParamGap(bool canEdit, bool notEndUser, bool initialPending, int setNo, int pageKind,
                           QWidget* parent)
    : r7ktParamAeMon(Channel{kGapChannel, kIdGapThreshold, kCodeGapThreshold}, canEdit, notEndUser, initialPending,
                     setNo, pageKind, parent) {
  finishConstruction();
}

r7ktParamGap::~r7ktParamGap() { R7ZZ_TRACE_DTOR("setparam/r7ktparamgap.h", "~r7ktParamGap"); }

void r7ktParamGap::readBeforeSet() { m_protocol = paramStatGet(kStatProtocol); }

void r7ktParamGap::readBeforeOutputCode() {
  m_zeroingTime = paramDataGet(kIdZeroingTime, m_rec);
  // A mode the page does not know shows zeroing off, never what an earlier
  // read left in the flags; it is written over only when the user switches
  // zeroing on.
  if (!aeZeroingDecode(paramDataGet(kIdAeConfig, m_rec), m_zeroing, m_autoZeroing)) {
    m_zeroing = 0;
    m_autoZeroing = 0;
  }
}

QVector<DeviceParamPage::Row> r7ktParamGap::buildRows() {
  QVector<Row> rows = r7ktParamAeMon::buildRows();
  const bool manual = paramDevState() == kParamManualState;
  const bool separateAuto = m_protocol >= kProtocolSeparateAuto;

  Row zero;
  zero.type = ModelOptions::TypeOnOff;
  zero.label = QStringLiteral("XT_ZEROING");
  zero.checked = m_zeroing != 0;
  zero.editable = canEdit() && manual;
  zero.choose = [this] { toggleZeroing(RowZeroing); };
  rows << zero;

  Row autoZero;
  autoZero.type = ModelOptions::TypeOnOff;
  autoZero.label = QStringLiteral("XT_AUTO_ZEROING");
  if (separateAuto) {
    autoZero.checked = m_zeroing && m_autoZeroing;
    autoZero.editable = canEdit() && manual && m_zeroing;
  } else {
    autoZero.checked = m_zeroing != 0;
    autoZero.editable = false;
  }
  autoZero.choose = [this] { toggleZeroing(RowAutoZeroing); };
  rows << autoZero;

  Row time;
  time.type = ModelOptions::TypeNumeric;
  time.label = QStringLiteral("XT_ZEROINGTIME");
  time.unitIcon = WidgetUtils::getUnitIconPath(kIconTime, 0, 0);
  valueFormat(m_zeroingTime, 1000, 3, time.valueText);
  time.editable = m_zeroing && canEdit() && manual;
  time.edit.title = QStringLiteral("ST_ZEROINGTIME");
  time.edit.scale = 1000;
  time.edit.decimals = 3;
  time.edit.min = 0;
  time.edit.max = 5000;
  time.edit.writeCode = kCodeZeroingTime;
  time.edit.cached = m_zeroingTime;
  rows << time;
  return rows;
}

void r7ktParamGap::setEditable(QModelIndex id) {
  // The zeroing time is edited only while zeroing is on, in manual mode as
  // the device is now.
  if (id.row() == RowZeroingTime && (!m_zeroing || paramDevState() != kParamManualState)) return;
  r7ktParamAeMon::setEditable(id);
}

void r7ktParamGap::toggleZeroing(int row) {
  if (paramDevState() != kParamManualState) return;
  // The whole word as the client copy holds it now: only the zeroing bits change.
  m_rec.value = paramDataGet(kIdAeConfig, m_rec);
  const bool separateAuto = paramStatGet(kStatProtocol) >= kProtocolSeparateAuto;
  if (row == RowZeroing) {
    m_zeroing = !m_zeroing;
    if (!separateAuto) m_autoZeroing = m_zeroing;
  } else if (separateAuto && m_zeroing) {
    m_autoZeroing = !m_autoZeroing;
  }
  m_rec.value = aeZeroingEncode(m_rec.value, m_zeroing, m_autoZeroing);
  finishWrite(paramCommand(kCodeAeConfig, m_rec), numericTail());
}

#include "r7ktparamio.h"

#include "modeloptions.h"
#include "r7zzguiutils.h"
#include "r7ktparamsyspage.h"
#include "r7zztrace.h"
#include "widgetutils.h"

namespace {

constexpr int kStatHwType = 60;
constexpr int kStatPlcMin = 71;
constexpr int kStatFlowControl = 72;
constexpr int kStatProtocol = 94;
constexpr int kIdFunction = 85;
constexpr int kIdHeadWord = 61;
constexpr int kCodePlcMin = 39;
constexpr int kCodeFlowControl = 40;
constexpr int kCodeFunction = 53;
constexpr int kCodeHeadWord = 29;

// The I/O point whose function word is the output configuration.
constexpr std::uint8_t kConfigPoint = 11;
// The hardware type with fewer features.
constexpr std::int32_t kHwTypeReduced = 17;
// Head word: head type bits, the band head (driven by legacy flow control
// only) and the head that replaces it.
constexpr std::int32_t kHeadTypeBits = 0xF0;
constexpr std::int32_t kHeadBand = 0x10;
constexpr std::int32_t kHeadMiniCt = 0x20;

// PLC minimum time: thousandths of a second, 0.001 to 0.999 s.
constexpr int kScale = 1000;
constexpr std::uint8_t kDecimals = 3;
constexpr std::int32_t kPlcMin = 1;
constexpr std::int32_t kPlcMax = 999;
constexpr int kIconTime = 3;

}  // namespace

r7ktParamIO::r7ktParamIO(bool canEdit, bool initialPending, int pageKind, QWidget* parent)
    : DeviceParamPage(r7ktSystemPageConfig(), canEdit, initialPending, 0, pageKind, parent) {
  finishConstruction();
}

r7ktParamIO::~r7ktParamIO() { R7ZZ_TRACE_DTOR("setparam/r7ktparamio.h", "~r7ktParamIO"); }

bool r7ktParamIO::wcCycleOffered() const {
  return !(legacy() && (m_hwType == kHwTypeReduced || m_protocol <= 4));
}

bool r7ktParamIO::fcOutManualOffered() const { return !(m_protocol <= 3 || (legacy() && m_protocol <= 4)); }

void r7ktParamIO::readValues() {
  m_rec.index = 0;
  m_rec.set = 0;
  m_plcMin = paramStatGet(kStatPlcMin);
  m_flow = paramStatGet(kStatFlowControl);
  m_protocol = paramStatGet(kStatProtocol);
  m_rec.index = kConfigPoint;
  m_configBit = paramDataGet(kIdFunction, m_rec);
  m_rec.index = 0;
  m_hwType = paramStatGet(kStatHwType);
}

QVector<DeviceParamPage::Row> r7ktParamIO::buildRows() {
  const bool editable = rowsEditable();
  // Legacy flow control leaves the output configuration unused (the
  // stores skip it): it counts as low communication.
  if (legacy()) m_configBit = kConfigLowComm;

  Row plc;
  plc.type = ModelOptions::TypeNumeric;
  plc.label = QStringLiteral("XT_PLC_MIN");
  plc.unitIcon = WidgetUtils::getUnitIconPath(kIconTime, 0, 0);
  valueFormat(m_plcMin, kScale, kDecimals, plc.valueText);
  plc.editable = editable;
  plc.edit.title = QStringLiteral("ST_PLC_MIN");
  plc.edit.scale = kScale;
  plc.edit.decimals = kDecimals;
  plc.edit.min = kPlcMin;
  plc.edit.max = kPlcMax;
  plc.edit.writeCode = kCodePlcMin;
  plc.edit.cached = m_plcMin;
  plc.edit.index = 0;

  auto choice = [editable](const char* label, const QString& value, std::function<void()> choose) {
    Row r;
    r.type = ModelOptions::TypeChoice;
    r.label = QLatin1String(label);
    r.valueText = value;
    r.editable = editable;
    r.choose = std::move(choose);
    return r;
  };
  auto onOff = [this](const char* label, const char* value, bool checked, bool enabled, int row) {
    Row r;
    r.type = ModelOptions::TypeOnOff;
    r.label = QLatin1String(label);
    r.valueText = QLatin1String(value);
    r.checked = checked;
    r.editable = enabled;
    r.choose = [this, row] { toggleFlowBit(row); };
    return r;
  };

  QVector<Row> rows;
  rows << plc;
  rows << choice("XT_FC_TYPE", legacy() ? QStringLiteral("XT_LEGACY") : QStringLiteral("XT_ENHANCED"),
                 [this] { emit IOFcListMenuSIGN(); });
  rows << choice("XT_FC_BOOT", fcBoot() != 0 ? QStringLiteral("XT_MANUAL") : QStringLiteral("XT_AUTO"),
                 [this] { emit BootFcListMenuSIGN(); });
  rows << onOff("XT_WC_CYC", "XT_IGNORE_IN_MAN", wcCycle() != 0, editable && wcCycleOffered(), RowWcCycle);
  rows << onOff("XT_FC_OUT_MAN", "XT_ENABLED", fcOutManual() != 0, editable && fcOutManualOffered(), RowFcOutMan);
  if (!legacy()) {
    rows << choice("XT_CONFIG_BIT",
                   m_configBit == kConfigAccCount ? QStringLiteral("XT_ACC_CNT") : QStringLiteral("XT_LOW_COMM"),
                   [this] { emit IOBitListMenuSIGN(); });
  }
  return rows;
}

void r7ktParamIO::setEditable(QModelIndex id) {
  // The device may have left manual mode since the rows were drawn.
  if (!canEdit() || paramDevState() != kParamManualState) return;
  DeviceParamPage::setEditable(id);
}

void r7ktParamIO::toggleFlowBit(int row) {
  if (row == RowWcCycle && !wcCycleOffered()) return;
  if (row == RowFcOutMan && !fcOutManualOffered()) return;
  m_rec.index = 0;
  std::int32_t word = paramStatGet(kStatFlowControl);
  if (row == RowWcCycle)
    word = wcCycle() != 0 ? (word & ~kWcCycleBit) : (word | kWcCycleBit);
  else
    word ^= kFcOutManBit;
  writeChoice(kCodeFlowControl, word, systemTail());
}

void r7ktParamIO::IOFcListMenuChange(QModelIndex index) {
  if (index.row() < 0) return;
  const bool toLegacy = index.row() == 0;
  m_rec.index = 0;
  std::int32_t word = paramStatGet(kStatFlowControl);
  if (toLegacy) {
    // Legacy is a type of 0: every type bit goes.
    word &= ~kFcTypeBits;
    if (m_protocol <= 4) word &= ~kWcCycleBit;
    if (m_hwType == kHwTypeReduced) word |= kWcCycleBit;
  } else if ((word & kFcTypeBits) == 0) {
    // An enhanced type the device has already stays as it is.
    word |= 1;
  }
  m_rec.value = word;
  std::uint32_t result = paramCommand(kCodeFlowControl, m_rec);
  if (result != 0 || toLegacy) {
    // Nothing written, or nothing more to write.
    finishWrite(result, choiceTail());
    return;
  }

  m_configBit = kConfigAccCount;
  m_rec.index = kConfigPoint;
  m_rec.value = kConfigAccCount;
  result = paramCommand(kCodeFunction, m_rec);
  m_rec.index = 0;
  if (result == 0) {
    const std::int32_t head = paramDataGet(kIdHeadWord, m_rec);
    if ((head & kHeadTypeBits) == kHeadBand) {
      m_rec.value = (head & ~kHeadTypeBits) | kHeadMiniCt;
      result = paramCommand(kCodeHeadWord, m_rec);
    }
  }
  if (result != 0) {
    // The flow-control word is changed already: the edit is pending, but
    // the user learns that it is not complete.
    QPointer<r7ktParamIO> self(this);
    showMessageBox(messageError, trPage(QStringLiteral("ST_COMMUNICATION_ERROR")), this, static_cast<int>(result));
    if (!self) return;
  }
  finishWrite(0, choiceTail());
}

void r7ktParamIO::BootFcListMenuChange(QModelIndex index) {
  if (index.row() < 0) return;
  m_rec.index = 0;
  std::int32_t word = paramStatGet(kStatFlowControl);
  word = index.row() == 0 ? (word & ~kFcBootBit) : (word | kFcBootBit);
  writeChoice(kCodeFlowControl, word, choiceTail());
}

void r7ktParamIO::IOBitListMenuChange(QModelIndex index) {
  if (index.row() < 0) return;
  m_configBit = index.row() == 0 ? kConfigLowComm : kConfigAccCount;
  m_rec.index = kConfigPoint;
  // The rebuild that ends the write reads the word back (and the record's
  // index with it).
  writeChoice(kCodeFunction, m_configBit, choiceTail());
}

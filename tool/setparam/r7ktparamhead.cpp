/*
 * Shows and edits the balancing head word as one options page. readValues splits the word into
 * masked fields, buildRows turns them into rows, and toggle and the two list slots write changes
 * back. The head-type, AE and home rows are left out on the reduced hardware. Every write goes
 * through writeBits, which rereads the word from the client copy and replaces only the masked
 * bits. The list slots write only in manual mode; otherwise they call r7ktParamSetPage instead.
 */
#include "r7ktparamhead.h"

#include "modeloptions.h"
#include "r7zztrace.h"

namespace {

constexpr int kIdHeadWord = 61;
constexpr int kCodeHeadWord = 29;
constexpr int kStatHwType = 60;

// Each mask covers one field of the head word. The on values below are compared with the whole
// masked field, so AE bits of 0x200 or 0x300 count as off.
constexpr std::int32_t kConnectedBits = 0x000F;
constexpr std::int32_t kHeadTypeBits = 0x00F0;
constexpr std::int32_t kAeBits = 0x0300;
constexpr std::int32_t kHomeBits = 0x0C00;
constexpr std::int32_t kMotorBits = 0xF000;
constexpr std::int32_t kConnected = 1;
constexpr std::int32_t kAeOn = 0x100;
constexpr std::int32_t kHomeOn = 0x400;
constexpr std::int32_t kMotorEscap = 0x1000;

// Unknown codes get the default text, and shownHeadType maps them to 0x20 so the list marks that
// same entry.
const char* headTypeText(std::int32_t type) {
  switch (type) {
    case 0x30: return "XT_MINI_CT_AE";
    case 0x40: return "XT_MINI_CT_LF";
    case 0x10: return "XT_EXX";
    default: return "XT_MINI_CT";
  }
}

// 0x1000 and every unknown motor code share the default text "XT_ESCAP".
const char* motorText(std::int32_t motor) {
  switch (motor) {
    case 0x3000: return "XT_FAUL1506";
    case 0x2000: return "XT_FAUL1016";
    case 0x4000: return "XT_FAUL1024";
    case 0: return "XT_MOTOR_TYPE_NONE";
    default: return "XT_ESCAP";
  }
}

DeviceParamPage::PageConfig pageConfig() {
  DeviceParamPage::PageConfig c;
  c.model = DeviceParamPage::OptionsModel;
  c.okCancel = true;
  c.touchNeedsManual = true;
  c.enter = DeviceParamPage::EnterRebuild;
  c.leave = DeviceParamPage::LeaveNothing;
  return c;
}

// An on/off row: written at once, no rebuild; Home and Back locked and the
// OK/Cancel bar shown.
DeviceParamPage::TailSpec onOffTail() { return DeviceParamPage::TailSpec{false, true, true, true}; }

}  // namespace

// Index and set 0 address the head word as a system parameter. The hardware type is read once
// here, so reducedHardware keeps one answer for the page's life.
r7ktParamHead::r7ktParamHead(bool canEdit, bool initialPending, int pageKind, QWidget* parent)
    : DeviceParamPage(pageConfig(), canEdit, initialPending, 0, pageKind, parent) {
  m_rec.index = 0;
  m_rec.set = 0;
  m_hwType = static_cast<std::uint32_t>(paramStatGet(kStatHwType));
  finishConstruction();
}

r7ktParamHead::~r7ktParamHead() { R7ZZ_TRACE_DTOR("setparam/r7ktparamhead.h", "~r7ktParamHead"); }

std::int32_t r7ktParamHead::shownHeadType() const {
  switch (m_headType) {
    case 0x30:
    case 0x40:
    case 0x10: return m_headType;
    default: return 0x20;
  }
}

std::int32_t r7ktParamHead::shownMotorType() const {
  switch (m_motor) {
    case 0x3000:
    case 0x2000:
    case 0x4000:
    case 0: return m_motor;
    default: return kMotorEscap;
  }
}

// On the reduced hardware the head-type, AE and home fields are never filled and stay 0.
// HeadTypeListMenuChange also leaves them alone there.
void r7ktParamHead::readValues() {
  m_rec.value = paramDataGet(kIdHeadWord, m_rec);
  const std::int32_t word = m_rec.value;
  m_connected = word & kConnectedBits;
  if (!reducedHardware()) {
    m_headType = word & kHeadTypeBits;
    m_ae = word & kAeBits;
    m_home = word & kHomeBits;
  }
  m_motor = word & kMotorBits;
}

QVector<DeviceParamPage::Row> r7ktParamHead::buildRows() {
  // Each on/off row's action captures its own row number, so toggle knows which field to flip.
  auto onOff = [this](const char* label, bool checked, bool enabled, int row) {
    Row r;
    r.type = ModelOptions::TypeOnOff;
    r.label = QLatin1String(label);
    r.checked = checked;
    r.editable = enabled;
    r.choose = [this, row] { toggle(row); };
    return r;
  };
  Row motor;
  motor.type = ModelOptions::TypeChoice;
  motor.label = QStringLiteral("XT_MOTOR_TYPE");
  motor.valueText = QLatin1String(motorText(m_motor));
  motor.editable = motorUsable();
  motor.choose = [this] { emit HeadMotorListMenuSIGN(); };

  // Connected is always row 0. On the reduced hardware the motor follows as row 1, which matches
  // motorRow.
  QVector<Row> rows{onOff("XT_CONNECTED", headConnected(), rowsEditable(), RowConnected)};
  if (reducedHardware()) {
    rows << motor;
    return rows;
  }
  Row type;
  type.type = ModelOptions::TypeChoice;
  type.label = QStringLiteral("XT_RXTX_GROUP");
  type.valueText = QLatin1String(headTypeText(m_headType));
  type.editable = choiceUsable();
  type.choose = [this] { emit HeadTypeListMenuSIGN(); };
  rows << type;
  rows << onOff("XT_AE", m_ae == kAeOn, choiceUsable(), RowAe);
  rows << onOff("XT_HOME", m_home == kHomeOn, choiceUsable(), RowHome);
  rows << motor;
  return rows;
}

// Example of turning AE off: the word 0x1121 with mask 0x0300 and bits 0 is written as 0x1021, and
// its connected, head-type and motor fields are kept.
bool r7ktParamHead::writeBits(std::int32_t mask, std::int32_t bits, const TailSpec& tail) {
  // The word as the client copy holds it now: the other bits go back as they are.
  m_rec.value = paramDataGet(kIdHeadWord, m_rec);
  return writeChoice(kCodeHeadWord, (m_rec.value & ~mask) | bits, tail);
}

// The other rows are redrawn with their new editability before the write, without a rebuild.
// Disconnecting therefore locks them at once.
void r7ktParamHead::toggle(int row) {
  if (row == RowConnected) {
    // Any connected value other than 1 counts as off, so a touch on it always writes exactly 1.
    m_connected = headConnected() ? 0 : kConnected;
    updateRow(RowConnected, rowsEditable(), headConnected());
    if (reducedHardware()) {
      updateRow(1, motorUsable(), false);
    } else {
      updateRow(RowHeadType, choiceUsable(), false);
      updateRow(RowAe, choiceUsable(), m_ae == kAeOn);
      updateRow(RowHome, choiceUsable(), m_home == kHomeOn);
      updateRow(RowMotor, motorUsable(), false);
    }
    writeBits(kConnectedBits, m_connected, onOffTail());
  } else if (row == RowAe && headConnected()) {
    m_ae = m_ae == kAeOn ? 0 : kAeOn;
    updateRow(RowAe, choiceUsable(), m_ae == kAeOn);
    writeBits(kAeBits, m_ae, onOffTail());
  } else if (row == RowHome && headConnected()) {
    m_home = m_home == kHomeOn ? 0 : kHomeOn;
    updateRow(RowHome, choiceUsable(), m_home == kHomeOn);
    writeBits(kHomeBits, m_home, onOffTail());
  }
}

void r7ktParamHead::HeadTypeListMenuChange(QModelIndex index) {
  if (index.row() < 0 || reducedHardware()) return;
  // A list still open when the device left manual mode writes nothing.
  if (paramDevState() != kParamManualState) {
    r7ktParamSetPage();
    return;
  }
  // List row 0 and any row without its own case give 0x20.
  switch (index.row()) {
    case 1: m_headType = 0x30; break;
    case 2: m_headType = 0x40; break;
    case 3: m_headType = kBandHead; break;
    default: m_headType = 0x20; break;
  }
  // The band head runs with the standard motor only.
  if (m_headType == kBandHead) {
    m_motor = kMotorEscap;
    writeBits(kHeadTypeBits | kMotorBits, m_headType | m_motor, choiceTail());
  } else {
    writeBits(kHeadTypeBits, m_headType, choiceTail());
  }
}

void r7ktParamHead::HeadMotorListMenuChange(QModelIndex index) {
  if (index.row() < 0) return;
  if (paramDevState() != kParamManualState) {
    r7ktParamSetPage();
    return;
  }
  switch (index.row()) {
    case 1: m_motor = 0x3000; break;
    case 2: m_motor = 0x2000; break;
    case 3: m_motor = 0x4000; break;
    // The reduced hardware has no "no motor" choice.
    case 4: m_motor = reducedHardware() ? kMotorEscap : 0; break;
    default: m_motor = kMotorEscap; break;
  }
  writeBits(kMotorBits, m_motor, choiceTail());
}

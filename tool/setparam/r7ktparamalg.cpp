#include "r7ktparamalg.h"

#include <climits>

#include "modeloptions.h"
#include "r7ktparamclock.h"
#include "r7ktparamtiming.h"
#include "r7zzguiutils.h"
#include "r7zztrace.h"
#include "widgetstyles.h"
#include "widgetutils.h"

namespace {

constexpr int kIdHeadWord = 61;
constexpr int kIdHeadDirection = 64;
constexpr int kIdSetDirection = 65;
constexpr int kIdAlgType = 66;
constexpr int kIdRefFirst = 99;
constexpr int kIdStoredFirst = 100;
constexpr int kIdRefSecond = 101;
constexpr int kIdStoredSecond = 102;
constexpr int kCodeHeadDirection = 32;
constexpr int kCodeSetDirection = 33;
constexpr int kCodeAlgType = 34;
constexpr int kCodeAskFirst = 99;
constexpr int kCodeAskSecond = 101;
constexpr int kRequestRefAngles = 21;
constexpr int kStatProtocol = 94;
// From protocol version 5 the angles are the device's and may be edited;
// from version 4 a set may take the hardware-programming direction.
constexpr std::int32_t kProtocolAngles = 4;
constexpr std::int32_t kProtocolHwProg = 3;
// A head of type 0x10 connected: no goniometer.
constexpr std::int32_t kBandHeadConnected = 0x11;

// Angles: thousandths of a degree, shown with one decimal, 0 to 359.9.
constexpr int kAngleScale = 1000;
constexpr std::uint8_t kAngleDecimals = 1;
constexpr std::int32_t kAngleMax = 359900;
constexpr int kFullTurn = 360000;
constexpr int kHalfTurn = 180000;
// Angles of a device without the angle features, and the defaults of the
// system page, in the order 1_1, 1_2, 2_1, 2_2.
constexpr int kFallbackAngles[4] = {60000, 300000, 60000, 240000};
constexpr int kDefaultAngles[4] = {0, 180000, 60000, 180000};

const char* const kAngleLabels[4] = {"XT_WB_WEIGHT_SEL_ANG_1_1", "XT_WB_WEIGHT_SEL_ANG_1_2",
                                     "XT_WB_WEIGHT_SEL_ANG_2_1", "XT_WB_WEIGHT_SEL_ANG_2_2"};
const char* const kAngleTitles[4] = {"ST_WB_WEIGHT_SEL_ANG_1_1", "ST_WB_WEIGHT_SEL_ANG_1_2",
                                     "ST_WB_WEIGHT_SEL_ANG_2_1", "ST_WB_WEIGHT_SEL_ANG_2_2"};

// The direction picture's size before the user-interface scale.
constexpr int kDirectionWidth = 57;
constexpr int kDirectionHeight = 62;

QString angleText(int value) {
  QString text;
  // Not loaded (the device did not answer): no value, never "0.0".
  if (value == r7ktParamAlg::kNoAngle)
    valueFormatAlt(INT32_MIN, kAngleScale, kAngleDecimals, text);
  else
    valueFormat(value, kAngleScale, kAngleDecimals, text);
  return text;
}

DeviceParamPage::PageConfig pageConfig(int setNo) {
  DeviceParamPage::PageConfig c;
  c.model = DeviceParamPage::OptionsModel;
  const bool system = setNo < 0;
  c.okCancel = system;
  c.touchNeedsManual = system;
  c.enter = system ? DeviceParamPage::EnterRebuild : DeviceParamPage::EnterBack;
  c.leave = DeviceParamPage::LeaveCloseKeyboard;
  return c;
}

}  // namespace

r7ktParamAlg::r7ktParamAlg(bool canEdit, bool initialPending, int setNo, bool goniometer, bool deviceConnected,
                           int* angle11, int* angle12, int* angle21, int* angle22, int pageKind, QWidget* parent)
    : DeviceParamPage(pageConfig(setNo), canEdit, initialPending, setNo, pageKind, parent),
      m_goniometer(goniometer),
      m_connected(deviceConnected) {
  if (goniometer) {
    m_angle[Angle11] = angle11;
    m_angle[Angle12] = angle12;
    m_angle[Angle21] = angle21;
    m_angle[Angle22] = angle22;
    // A page made while the fields hold edits shows them without asking.
    m_anglesHeld = angle11 != nullptr && *angle11 != kNoAngle;
  }
  finishConstruction();
}

r7ktParamAlg::~r7ktParamAlg() { R7ZZ_TRACE_DTOR("setparam/r7ktparamalg.h", "~r7ktParamAlg"); }

int r7ktParamAlg::angle(int which) const {
  const int* f = field(which);
  return f != nullptr ? *f : kNoAngle;
}

void r7ktParamAlg::setField(int which, int value) {
  if (int* f = field(which)) *f = value;
}

std::int32_t r7ktParamAlg::shownAlgType() const { return m_algType == 1 || m_algType == 2 ? m_algType : 0; }

std::int32_t r7ktParamAlg::shownDirection() const { return m_direction >= 1 && m_direction <= 3 ? m_direction : 0; }

QString r7ktParamAlg::directionText(std::int32_t direction) {
  switch (direction) {
    case 1: return QStringLiteral("XT_RPM_CCW_GONIO_CW");
    case 2: return QStringLiteral("XT_RPM_CW_GONIO_CCW");
    case 3: return QStringLiteral("XT_RPM_CCW_GONIO_CCW");
    default: return QStringLiteral("XT_RPM_CW_GONIO_CW");
  }
}

QString r7ktParamAlg::directionPicture(std::int32_t direction) {
  switch (direction) {
    case 1: return QStringLiteral(":/IMAGES/images/modelinfo/rpm04.svg");
    case 2: return QStringLiteral(":/IMAGES/images/modelinfo/rpm02.svg");
    case 3: return QStringLiteral(":/IMAGES/images/modelinfo/rpm01.svg");
    default: return QStringLiteral(":/IMAGES/images/modelinfo/rpm03.svg");
  }
}

bool r7ktParamAlg::directionUsable() const {
  return rowsEditable() && !m_inherited && (m_headWord & 0xFF) != kBandHeadConnected;
}

bool r7ktParamAlg::anglesKnown() const {
  for (int which = 0; which < 4; ++which)
    if (angle(which) == kNoAngle) return false;
  return true;
}

bool r7ktParamAlg::anglesUsable() const { return directionUsable() && m_protocol > kProtocolAngles; }

bool r7ktParamAlg::anglesEditable() const { return anglesUsable() && anglesKnown(); }

void r7ktParamAlg::readValues() {
  m_rec.index = 0;
  m_rec.set = static_cast<std::uint8_t>(setNumber() & 0xFF);
  if (isSystemPage()) {
    m_direction = paramDataGet(kIdHeadDirection, m_rec);
  } else {
    m_algType = paramDataGet(kIdAlgType, m_rec);
    m_direction = paramDataGet(kIdSetDirection, m_rec);
  }
  m_rec.value = paramDataGet(kIdHeadWord, m_rec);
  m_headWord = m_rec.value;
  if (!m_goniometer) return;

  m_protocol = paramStatGet(kStatProtocol);
  m_rec.index = 0;
  m_inherited = m_direction == kDirectionOfHead;
  if (m_inherited) m_direction = paramDataGet(kIdHeadDirection, m_rec);
  acquireAngles();
}

void r7ktParamAlg::acquireAngles() {
  const bool fromDevice = m_connected && m_protocol > kProtocolAngles;
  bool deviceFailed = false;
  // Angle index 0 (angles 1_1, 1_2), then 1 (2_1, 2_2); in each the first
  // angle (items 99/100, code 99) and the second (101/102, code 101).
  for (int pair = 0; pair < 2; ++pair) {
    m_rec.index = 0;
    m_rec.subIndex = static_cast<std::uint8_t>(pair);
    if (isSystemPage() || m_inherited)
      m_rec.extra2 = -1;
    else
      m_rec.extra2 = setNumber() + (m_connected ? 1 : 0);
    for (int k = 0; k < 2; ++k) {
      const int which = 2 * pair + k;
      if (field(which) == nullptr || angle(which) != kNoAngle) continue;
      if (fromDevice) {
        // One angle the device did not give ends the asking for this build:
        // each further one would block as long again.
        if (!deviceFailed && !askDevice(which, k == 1)) deviceFailed = true;
      } else if (m_connected) {
        setField(which, kFallbackAngles[which]);
      } else {
        setField(which, paramDataGet(k == 1 ? kIdStoredSecond : kIdStoredFirst, m_rec));
      }
    }
  }
}

bool r7ktParamAlg::askDevice(int which, bool second) {
  const std::uint32_t r = paramCommand(second ? kCodeAskSecond : kCodeAskFirst, m_rec);
  if (r != 0) {
    addNotice(messageError, trPage(QStringLiteral("ST_COMMUNICATION_ERROR")), static_cast<int>(r));
    return false;
  }
  const std::uint32_t start = paramMsTick();
  while (paramElapsedMs(start) <= r7ktparam::kAngleAnswerWindowMs) {
    paramRequest(kRequestRefAngles);
    setField(which, paramDataGet(second ? kIdRefSecond : kIdRefFirst, m_rec));
    if (angle(which) != kNoAngle) return true;
    paramSleepMs(r7ktparam::kAnglePollMs);
  }
  addNotice(messageWarning, trPage(QStringLiteral("ST_WB_WEIGHT_SEL_ANG_NO_ANSWER")));
  return false;
}

QVector<DeviceParamPage::Row> r7ktParamAlg::buildRows() {
  if (!m_goniometer) {
    Row type;
    type.type = ModelOptions::TypeChoice;
    type.label = QStringLiteral("XT_ALG_TYPE");
    type.valueText = m_algType == 1 ? QStringLiteral("XT_SLOW")
                     : m_algType == 2 ? QStringLiteral("XT_FAST")
                                      : QStringLiteral("XT_NORMAL");
    type.editable = rowsEditable() && headConnected();
    type.choose = [this] { emit ALGListMenuSIGN(); };
    return {type};
  }

  QVector<Row> rows;
  Row dir;
  dir.type = ModelOptions::TypeChoice;
  dir.label = QStringLiteral("XT_WEIGHTS_WHEEL_GONIOMETER");
  dir.valueText = directionText(m_direction);
  dir.unitIcon = directionPicture(m_direction);
  const int percent = WidgetStyles::getRescalePercent();
  dir.unitIconSize = QSize(WidgetStyles::calculateRescaledValue(kDirectionWidth, percent),
                           WidgetStyles::calculateRescaledValue(kDirectionHeight, percent));
  dir.editable = directionUsable();
  dir.choose = [this] { emit ALGGonioListMenuSIGN(); };
  rows << dir;

  for (int which = 0; which < 4; ++which) {
    Row a;
    a.type = ModelOptions::TypeNumeric;
    a.label = QLatin1String(kAngleLabels[which]);
    a.unitIcon = WidgetUtils::getUnitIconPath(10, 0, 0);
    a.valueText = angleText(angle(which));
    // While one of the set's angles is unknown none is edited: the save
    // sends the four together, and an entry beside an angle the device did
    // not give could be neither sent nor checked.
    a.editable = anglesEditable();
    a.edit.title = QLatin1String(kAngleTitles[which]);
    a.edit.scale = kAngleScale;
    a.edit.decimals = kAngleDecimals;
    a.edit.min = 0;
    a.edit.max = kAngleMax;
    a.edit.cached = angle(which);
    a.edit.apply = [this, which](std::int32_t value) { editAngle(which, value); };
    rows << a;
  }

  if (isSystemPage()) {
    Row def;
    def.type = ModelOptions::TypeAction;
    def.label = QStringLiteral("XT_SET_DEFAULT");
    def.actionIcon = WidgetUtils::getModelIcon(2, WidgetUtils::IconSetDefault, true, QString());
    // The defaults give all four angles, known or not before.
    def.editable = anglesUsable();
    def.choose = [this] { setDefaultAngles(); };
    rows << def;
  } else {
    Row hw;
    hw.type = ModelOptions::TypeOnOff;
    hw.label = QStringLiteral("XT_HWPROG");
    hw.checked = m_inherited;
    hw.editable = canEdit() && m_protocol > kProtocolHwProg;
    hw.choose = [this] { toggleHwProg(); };
    rows << hw;
  }
  return rows;
}

DeviceParamPage::TailSpec r7ktParamAlg::changeTail() const {
  TailSpec t = choiceTail();
  t.lockBack = isSystemPage();
  t.showOkCancel = isSystemPage();
  return t;
}

void r7ktParamAlg::editAngle(int which, std::int32_t value) {
  setField(which, value);
  m_anglesHeld = true;
  // On a set page the second pair follows the second angle of the first:
  // the same angle, and its opposite (exactly 180.0 degrees apart).
  if (!isSystemPage() && (which == Angle11 || which == Angle12) && angle(Angle12) != kNoAngle) {
    const int a12 = angle(Angle12);
    setField(Angle22, a12);
    int opposite = a12 + kHalfTurn;
    if (opposite > kFullTurn - 1) opposite -= kFullTurn;
    setField(Angle21, opposite);
  }
  finishChange(changeTail());
}

void r7ktParamAlg::setDefaultAngles() {
  if (m_protocol <= kProtocolAngles || !canEdit() || m_inherited) return;
  for (int which = 0; which < 4; ++which) setField(which, kDefaultAngles[which]);
  m_anglesHeld = true;
  finishChange(changeTail());
}

void r7ktParamAlg::toggleHwProg() {
  if (m_protocol <= kProtocolHwProg) return;
  const int row = rowCount() - 1;
  m_rec.index = 0;
  std::int32_t value;
  if (paramDataGet(kIdSetDirection, m_rec) == kDirectionOfHead) {
    // The set takes a copy of the hardware-programming direction.
    updateRow(row, true, false);
    value = paramDataGet(kIdHeadDirection, m_rec);
  } else {
    updateRow(row, true, true);
    value = kDirectionOfHead;
  }
  m_rec.value = value;
  const std::uint32_t r = paramCommand(kCodeSetDirection, m_rec);
  if (r == 0 && m_protocol > kProtocolAngles) {
    // The angles are those of the other direction now: the rebuild asks for them.
    for (int which = 0; which < 4; ++which) setField(which, kNoAngle);
    m_anglesHeld = true;
  }
  finishWrite(r, changeTail());
}

void r7ktParamAlg::ALGListMenuChange(QModelIndex index) {
  if (index.row() < 0) return;
  m_algType = index.row();
  writeChoice(kCodeAlgType, m_algType, choiceTail());
}

void r7ktParamAlg::ALGGonioListMenuChange(QModelIndex index) {
  if (index.row() < 0) return;
  // The hardware-programming direction is set in manual mode only; a list
  // still open when the device left it writes nothing.
  if (isSystemPage() && paramDevState() != kParamManualState) {
    r7ktParamSetPage();
    return;
  }
  m_direction = index.row() <= 3 ? index.row() : kDirectionOfHead;
  writeChoice(isSystemPage() ? kCodeHeadDirection : kCodeSetDirection, m_direction, choiceTail());
}

void r7ktParamAlg::leaveParam() {
  // Angles not edited here (or edits no longer pending) are asked again by
  // the next page.
  if (m_goniometer && !(m_anglesHeld && isEditable()))
    for (int which = 0; which < 4; ++which) setField(which, kNoAngle);
  DeviceParamPage::leaveParam();
}

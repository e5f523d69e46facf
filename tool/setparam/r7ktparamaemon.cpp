/*
 * Reads one AE monitor channel's values into members and turns them into the seven rows of RowE.
 * readValues must run before buildRows, since the rows show the members it fills. Numeric rows
 * carry a write code and limits for the base page's editor. The three on/off rows share one packed
 * output code: toggleOutput flips one property and writes the whole code.
 */
#include "r7ktparamaemon.h"

#include "modeloptions.h"
#include "r7zzguiutils.h"
#include "widgetutils.h"

namespace {

// Data item ids read with the channel's record.
constexpr int kIdUnit = 63;
constexpr int kIdFilterValue = 81;
constexpr int kIdMinTimeOn = 70;
constexpr int kIdGain = 83;
constexpr int kIdOutputCode = 69;
constexpr int kStatFlowControl = 72;

// Write codes the numeric rows hand to the editor.
constexpr int kCodeGain = 51;
constexpr int kCodeOutputCode = 37;
constexpr int kCodeFilterValue = 49;
constexpr int kCodeMinTimeOn = 38;

// Unit code of the channel that means decibel.
constexpr std::int32_t kUnitDecibel = 9;
// Unit icons: decibel, percent (linear), time.
constexpr int kIconDecibel = 5;
constexpr int kIconPercent = 12;
constexpr int kIconTime = 3;

// The flow-control type (bits 0-2 of status item 72): the logic output can
// be inverted only on a device that has one.
constexpr std::int32_t kFlowControlType = 0x7;

// Value model; on enter the page goes back, then rebuilds.
DeviceParamPage::PageConfig pageConfig() {
  DeviceParamPage::PageConfig c;
  c.model = DeviceParamPage::ValueModel;
  c.enter = DeviceParamPage::EnterBackThenRebuild;
  return c;
}

}  // namespace

r7ktParamAeMon::r7ktParamAeMon(const Channel& channel, bool canEdit, bool notEndUser, bool initialPending, int setNo,
                               int pageKind, QWidget* parent)
    : DeviceParamPage(pageConfig(), canEdit, initialPending, setNo, pageKind, parent),
      m_ch(channel),
      m_channel(channel.subIndex),
      m_notEndUser(notEndUser) {}

void r7ktParamAeMon::readValues() {
  // The unit code is read with index 0 and the channel's sub-index; the set byte is still that of
  // the last read.
  m_rec.index = 0;
  m_rec.subIndex = m_ch.subIndex;
  // The unit code stays in the record's value word until the next edit.
  m_rec.value = paramDataGet(kIdUnit, m_rec);
  m_unitCode = m_rec.value;
  readBeforeSet();
  // The set byte is assigned only after readBeforeSet, so a derived page's reads there do not use
  // the current set.
  m_rec.set = static_cast<std::uint8_t>(setNumber());
  m_threshold = paramDataGet(m_ch.thresholdId, m_rec);
  m_filterValue = paramDataGet(kIdFilterValue, m_rec);
  m_minTimeOn = paramDataGet(kIdMinTimeOn, m_rec);
  m_gain = paramDataGet(kIdGain, m_rec);
  readBeforeOutputCode();
  // For example, code 6 gives k 5: direction down, not self-locked, inverted.
  m_output = aeOutputDecode(paramDataGet(kIdOutputCode, m_rec));
}

QVector<DeviceParamPage::Row> r7ktParamAeMon::buildRows() {
  const bool manual = paramDevState() == kParamManualState;
  const bool canInvert = (paramStatGet(kStatFlowControl) & kFlowControlType) != 0;
  const bool outputsEditable = canEdit() && m_notEndUser && manual;

  // The value, min and max share the row's raw units, and scale and decimals only shape the text;
  // the threshold's max 99900 at scale 1000 is 99.9.
  auto numeric = [this](const char* label, int unit, const char* title, std::int32_t value, int scale,
                        std::uint8_t decimals, std::int32_t max, int code) {
    Row r;
    r.type = ModelOptions::TypeNumeric;
    r.label = QLatin1String(label);
    r.unitIcon = WidgetUtils::getUnitIconPath(unit, 0, 0);
    valueFormat(value, scale, decimals, r.valueText);
    r.editable = canEdit();
    r.edit.title = QLatin1String(title);
    r.edit.scale = scale;
    r.edit.decimals = decimals;
    r.edit.min = 0;
    r.edit.max = max;
    r.edit.writeCode = code;
    r.edit.cached = value;
    return r;
  };
  // Whether the row is editable is decided by the caller; a touch goes to toggleOutput with the
  // row's RowE number.
  auto check = [this](const char* label, int row, bool checked, bool enabled) {
    Row r;
    r.type = ModelOptions::TypeOnOff;
    r.label = QLatin1String(label);
    r.checked = checked;
    r.editable = enabled;
    r.choose = [this, row] { toggleOutput(row); };
    return r;
  };

  QVector<Row> rows;
  rows << numeric("XT_SWGAIN", kIconDecibel, "ST_SWGAIN", m_gain, 1, 0, 20, kCodeGain);
  Row thr = numeric("XT_THRESHOLD", m_unitCode == kUnitDecibel ? kIconDecibel : kIconPercent, "ST_THRESHOLD",
                    m_threshold, 1000, 1, 99900, m_ch.thresholdCode);
  thr.valueIcon = WidgetUtils::getModelIcon(2, WidgetUtils::IconThreshold, true, QString());
  rows << thr;
  // On a device without a flow-control type, an inverted code shows as not inverted and the row is
  // locked.
  rows << check("XT_INVERSION", RowInversion, m_output.inversion && canInvert, outputsEditable && canInvert);
  rows << check("XT_DIRECTION_UP", RowDirectionUp, m_output.directionUp != 0, outputsEditable);
  rows << check("XT_SELF_LOCKED", RowSelfLocked, m_output.selfLocked != 0, outputsEditable);
  rows << numeric("XT_FILTER_VALUE", kIconTime, "ST_FILTER_VALUE", m_filterValue, 1000000, 3, 60000, kCodeFilterValue);
  rows << numeric("XT_MINTIMEON", kIconTime, "ST_MINTIMEON", m_minTimeOn, 1000, 3, 9000, kCodeMinTimeOn);
  return rows;
}

void r7ktParamAeMon::toggleOutput(int row) {
  // The device may have left manual mode since the rows were drawn.
  if (!m_notEndUser || paramDevState() != kParamManualState) return;
  // The same test as the row's drawing: only the flow-control type counts.
  if (row == RowInversion && (paramStatGet(kStatFlowControl) & kFlowControlType) == 0) return;
  // For example, code 3 (up, self-locked) with direction toggled encodes to 1 + 4 + 2 = 7.
  AeOutputProps p = m_output;
  if (row == RowInversion) p.inversion = !p.inversion;
  if (row == RowDirectionUp) p.directionUp = !p.directionUp;
  if (row == RowSelfLocked) p.selfLocked = !p.selfLocked;
  // A toggle always writes, also when the code happens to be the device's.
  m_rec.value = aeOutputEncode(p);
  // The member takes the new properties before the command's result is known.
  m_output = p;
  // The interface's result (0, 14, 20 or 22) goes to finishWrite.
  finishWrite(paramCommand(kCodeOutputCode, m_rec), numericTail());
}

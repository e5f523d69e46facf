/*
 * Shows and edits one program set's speed settings on the shared parameter page engine: a mode
 * row, then either a default speed or a minimum and maximum speed. readValues caches the speeds,
 * buildRows turns them into rows, and a mode picked on the controller's list page returns through
 * RPMListMenuChange.
 */
#include "r7ktparamrpm.h"

#include "r7zzguiutils.h"
#include "r7zztrace.h"
#include "widgetutils.h"

namespace {

// Data ids and write codes of the page.
constexpr int kIdDefault = 68;
constexpr int kIdMin = 73;
constexpr int kIdMax = 74;
constexpr int kIdHeadWord = 61;
constexpr int kCodeDefault = 36;
constexpr int kCodeMin = 41;
constexpr int kCodeMax = 42;

// Speeds: thousandths of rpm, shown in whole rpm, 60 to 99999 rpm.
constexpr int kScale = 1000;
constexpr std::uint8_t kDecimals = 0;
constexpr std::int32_t kMin = 60000;
constexpr std::int32_t kMax = 99999000;

// An options-model table with every other setting at its default: no OK/Cancel bar, no manual
// gate, Back clickable on entry.
DeviceParamPage::PageConfig pageConfig() {
  DeviceParamPage::PageConfig c;
  c.model = DeviceParamPage::OptionsModel;
  return c;
}

}  // namespace

r7ktParamRpm::r7ktParamRpm(bool canEdit, bool initialPending, int setNo, int pageKind, QWidget* parent)
    : DeviceParamPage(pageConfig(), canEdit, initialPending, setNo, pageKind, parent) {
  // Called here rather than in the base constructor, so that the rebuild reaches this class's
  // readValues and buildRows.
  finishConstruction();
}

r7ktParamRpm::~r7ktParamRpm() { R7ZZ_TRACE_DTOR("setparam/r7ktparamrpm.h", "~r7ktParamRpm"); }

void r7ktParamRpm::readValues() {
  // Numeric writes use this record's address as it stands, so it must be set before any keyboard
  // edit.
  m_rec.index = 0;
  m_rec.set = static_cast<std::uint8_t>(setNumber());
  m_default = paramDataGet(kIdDefault, m_rec);
  m_min = paramDataGet(kIdMin, m_rec);
  m_max = paramDataGet(kIdMax, m_rec);
  // The head word names the window mode; it is needed only then.
  if (!hasDefaultSpeed()) m_headWord = paramDataGet(kIdHeadWord, m_rec);
}

QVector<DeviceParamPage::Row> r7ktParamRpm::buildRows() {
  const bool editable = rowsEditable();
  auto speedRow = [&](const char* label, const char* title, std::int32_t value, int code) {
    Row r;
    r.type = 0;
    r.label = QLatin1String(label);
    r.unitIcon = WidgetUtils::getUnitIconPath(30, 0, 0);
    valueFormat(value, kScale, kDecimals, r.valueText);
    r.editable = editable;
    r.edit.title = QLatin1String(title);
    r.edit.scale = kScale;
    r.edit.decimals = kDecimals;
    r.edit.min = kMin;
    r.edit.max = kMax;
    r.edit.writeCode = code;
    r.edit.cached = value;
    return r;
  };

  Row mode;
  mode.type = 1;
  mode.label = QStringLiteral("XT_RPM_MODE");
  // Outside default mode, the low four bits of the head word pick the text: 0x21 gives limits, and
  // 0x22 gives external.
  if (hasDefaultSpeed())
    mode.valueText = QStringLiteral("XT_RPM_DEFAULT");
  else
    mode.valueText = (m_headWord & 0x0F) == 1 ? QStringLiteral("XT_RPM_LIMITS") : QStringLiteral("XT_RPM_EXT");
  mode.editable = editable;
  // A choice row: the touch only asks the controller for its list page, and the choice comes back
  // through RPMListMenuChange.
  mode.choose = [this] { emit RPMListMenuSIGN(); };

  QVector<Row> rows{mode};
  if (hasDefaultSpeed()) {
    rows << speedRow("XT_RPM_DEFAULT", "ST_RPM_DEFAULT", m_default, kCodeDefault);
  } else {
    rows << speedRow("XT_RPM_MIN", "ST_RPM_MIN", m_min, kCodeMin);
    rows << speedRow("XT_RPM_MAX", "ST_RPM_MAX", m_max, kCodeMax);
  }
  return rows;
}

void r7ktParamRpm::RPMListMenuChange(QModelIndex index) {
  if (index.row() < 0) return;
  // Any list row other than row 0 switches to a speed window by writing the no-default value.
  std::int32_t value = kNoDefaultSpeed;
  if (index.row() == 0) {
    // Choosing default mode again keeps the default already set; a set that
    // had a speed window starts at 1500 rpm.
    value = hasDefaultSpeed() ? m_default : kNewDefaultSpeed;
  }
  writeChoice(kCodeDefault, value, choiceTail());
}

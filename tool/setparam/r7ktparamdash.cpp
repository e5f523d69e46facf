#include "r7ktparamdash.h"

#include "modelvalue.h"
#include "proglayout.h"
#include "r7ktparamoptview.h"
#include "r7zzsettings.h"
#include "r7zzstyles.h"
#include "r7zztrace.h"
#include "settingsxml.h"

namespace {

const char* const kKeyTimeBase = "grap/tbaseAE1";
const char* const kTimeBaseTexts[r7ktParamDash::kTimeBaseCount] = {"0.100 s/div", "0.200 s/div", "0.500 s/div",
                                                                   "1.000 s/div", "2.000 s/div"};
// The text shown for an index the scope does not know: the scope then runs
// at its middle time base.
constexpr int kUnknownShownAs = 2;

std::uint32_t storedTimeBase(const SettingsXml& settings) {
  return settings.value(QLatin1String(kKeyTimeBase)).toUInt();
}

}  // namespace

r7ktParamDash::r7ktParamDash(bool canEdit, bool initialPending, int pageKind, QWidget* parent)
    : ParamViewer(initialPending, pageKind, parent) {
  m_model = new ModelValue(this);
  // The layout installs itself on the page.
  m_layout = new ProgLayout(this, true, nullptr, rescalePercentGet());
  listLayout = m_layout;
  m_canEdit = canEdit;
  r7ktParamSetPage();
  optionsViewSetUp(m_layout, m_model, 2, 3, ModelValue::ColText, ModelValue::ColUnit);
  if (m_canEdit) connect(m_layout, &ProgLayout::viewClicked, this, &r7ktParamDash::getIndex);
}

r7ktParamDash::~r7ktParamDash() { R7ZZ_TRACE_DTOR("setparam/r7ktparamdash.h", "~r7ktParamDash"); }

QString r7ktParamDash::timeBaseText(std::uint32_t index) {
  const std::uint32_t shown = index < kTimeBaseCount ? index : kUnknownShownAs;
  return QLatin1String(kTimeBaseTexts[shown]);
}

void r7ktParamDash::r7ktParamSetPage() {
  const SettingsXml settings(settingsFilePath());
  optionsRowsClear(m_model);
  m_timeBase = storedTimeBase(settings);
  m_model->append(QStringLiteral("XT_TIMEBASE"), QString(), QString(), timeBaseText(m_timeBase), 1, paletteGrey3,
                  paletteAnthracite, m_canEdit);
}

void r7ktParamDash::enterParam() { r7ktParamSetPage(); }

void r7ktParamDash::getIndex(QModelIndex id) {
  if (id.column() == ModelValue::ColAction) setEditable(id);
}

void r7ktParamDash::setEditable(QModelIndex) { emit TBaseListMenuSIGN(); }

void r7ktParamDash::TBaseListMenuChange(QModelIndex index) {
  // Only a row of the list: the scope takes the stored index as a row of its
  // own time-base table.
  if (!index.isValid() || index.row() < 0 || index.row() >= kTimeBaseCount) return;
  SettingsXml settings(settingsFilePath());
  settings.setValue(QLatin1String(kKeyTimeBase), QVariant(int(index.row())));
  r7ktParamSetPage();
}

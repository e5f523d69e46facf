/*
 * Page with one choice row that edits either the low or the high half-byte of one set's AE
 * configuration word. The constructor reads the head word once to tell a band head from the others
 * and decodes the current value. readValues is empty, so rebuilds show m_value as last read or
 * written. A pick on the controller's list page arrives in HW_ListMenuChange, which merges it into
 * a fresh copy of the word and writes it with code 30.
 */
#include "r7ktparam_hw.h"

#include "modeloptions.h"
#include "r7zztrace.h"

namespace {

constexpr int kIdHeadWord = 61;
constexpr int kIdAeConfig = 62;
constexpr int kCodeAeConfig = 30;
constexpr std::int32_t kBandBits = 0x0F;
constexpr std::int32_t kGainBits = 0xF0;

DeviceParamPage::PageConfig pageConfig() {
  DeviceParamPage::PageConfig c;
  c.model = DeviceParamPage::OptionsModel;
  c.separatorFirst = 0;
  c.separatorSecond = 2;
  c.stretchColumn = 2;
  c.hiddenColumns = {ModelOptions::ColSecond};
  c.enter = DeviceParamPage::EnterBackThenRebuild;
  return c;
}

}  // namespace

r7ktParam_Hw::r7ktParam_Hw(bool canEdit, bool initialPending, int setNo, int pageKind, QWidget* parent)
    : DeviceParamPage(pageConfig(), canEdit, initialPending, setNo, pageKind, parent) {
  m_rec.index = 0;
  m_rec.set = static_cast<std::uint8_t>(setNo & 0xFF);
  // Only bits 4-7 are kept, so a head word of 0x13 gives head type 0x10, a band head.
  m_headType = paramDataGet(kIdHeadWord, m_rec) & 0xF0;
  m_value = decode(paramDataGet(kIdAeConfig, m_rec));
  finishConstruction();
}

r7ktParam_Hw::~r7ktParam_Hw() { R7ZZ_TRACE_DTOR("setparam/r7ktparam_hw.h", "~r7ktParam_Hw"); }

std::int32_t r7ktParam_Hw::decode(std::int32_t word) const {
  return isBandHead() ? (word & kBandBits) : (word & kGainBits);
}

QVector<DeviceParamPage::Row> r7ktParam_Hw::buildRows() {
  Row r;
  r.type = 1;
  if (isBandHead()) {
    r.label = QStringLiteral("XT_BAND");
    r.valueText = shownValue() == 2 ? QStringLiteral("XT_BAND_2") : QStringLiteral("XT_BAND_1");
    // The band is set in manual mode only.
    r.editable = canEdit() && paramDevState() == kParamManualState;
  } else {
    r.label = QStringLiteral("XT_GAIN");
    r.valueText = shownValue() == 0x20   ? QStringLiteral("XT_MEDIUM")
                  : shownValue() == 0x30 ? QStringLiteral("XT_HIGH")
                                         : QStringLiteral("XT_LOW");
    r.editable = true;
  }
  r.choose = [this] { emit HW_ListMenuSIGN(); };
  return {r};
}

std::int32_t r7ktParam_Hw::shownValue() const {
  // Raw values outside the offered choices show as the first one: a gain of 0x00 or 0x40 shows as
  // low (0x10).
  if (isBandHead()) return m_value == 2 ? 2 : 1;
  return m_value == 0x20 || m_value == 0x30 ? m_value : 0x10;
}

QList<r7ktParam_Hw::ListEntry> r7ktParam_Hw::listEntries() const {
  const std::int32_t v = shownValue();
  if (isBandHead()) return {{QStringLiteral("XT_BAND_1"), v == 1}, {QStringLiteral("XT_BAND_2"), v == 2}};
  return {{QStringLiteral("XT_LOW"), v == 0x10}, {QStringLiteral("XT_MEDIUM"), v == 0x20}, {QStringLiteral("XT_HIGH"), v == 0x30}};
}

void r7ktParam_Hw::HW_ListMenuChange(QModelIndex index) {
  // Only the rows the list offers: a larger one would reach the word's other bits.
  if (index.row() < 0 || index.row() >= listEntries().size()) return;
  // Read the word afresh: only this page's bits change, the rest is written back as it is.
  m_rec.value = paramDataGet(kIdAeConfig, m_rec);
  const std::int32_t previous = m_value;
  std::int32_t word;
  if (isBandHead()) {
    m_value = index.row() + 1;
    // Example: word 0x25 and band row 1 give (0x25 & ~0x0F) | 2 = 0x22; the gain half stays.
    word = (m_rec.value & ~kBandBits) | m_value;
  } else {
    // Rows 0, 1 and 2 give 0x10, 0x20 and 0x30.
    m_value = (index.row() + 1) * 16;
    word = (m_rec.value & ~kGainBits) | m_value;
  }
  // The guard tells whether the page still exists after the write; the old value is restored only
  // then.
  QPointer<r7ktParam_Hw> self(this);
  if (!writeChoice(kCodeAeConfig, word, choiceTail()) && self) {
    // Not written: the page keeps showing what the client copy holds.
    m_value = previous;
    r7ktParamSetPage();
  }
}

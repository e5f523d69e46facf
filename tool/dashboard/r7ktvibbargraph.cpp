/*
 * Keeps the vibration bargraph matched to the device's active set. followSet calls setup only when
 * the set changes. setup latches the data with request 19 and selects the set with command 16
 * before it reads L1 and L2. show then fills the bar from the shown text.
 */
#include "r7ktvibbargraph.h"

#include "mwbargraphwithmarkers.h"
#include "r7ktdashdevice.h"
#include "r7ktdashrules.h"

namespace {

constexpr std::int32_t kProgramSetCommand = 16;
constexpr std::int32_t kVibL1Item = 76;
constexpr std::int32_t kVibL2Item = 77;

std::int32_t setItem(std::int32_t item, int set) {
  std::uint32_t v = 0;
  // The set sits in bits 16 to 23 of the index; for example, set 3 gives 0x30000.
  const std::uint32_t index = (static_cast<std::uint32_t>(set) & 0xFFu) << 16;
  // A failed read gives 0, so the limit's marker moves to 0.
  if (r7ktDashDevice().dataGet(item, index, 0, 0, 0, &v) != R7ZZSRVI_OK) return 0;
  return static_cast<std::int32_t>(v);
}

}  // namespace

void r7ktVibBargraph::followSet(const R7ZZServerI_StatusRecS& rec) {
  const int set = static_cast<int>(rec.uWord[0] & 0x0Fu);
  if (set == m_lastSet) return;
  m_lastSet = set;
  setup(set);
}

void r7ktVibBargraph::setup(int set) {
  r7ktDashDeviceI& dev = r7ktDashDevice();
  dev.request(19);
  dev.command(kProgramSetCommand, static_cast<std::uint32_t>(set) & 0xFFu, 0, 0, 0);
  const std::int32_t l1 = setItem(kVibL1Item, set);
  const std::int32_t l2 = setItem(kVibL2Item, set);
  // The full scale is stored even without a widget, so fullScale() still answers.
  m_fullScale = r7ktDashFullScale(l2);
  if (m_widget == nullptr) return;
  BargraphWithMarkers* bar = m_widget->bargraph();
  // Limits are in thousandths: an L1 of 2500 puts the marker at 2.5.
  bar->setMarker(QStringLiteral("L1"), l1 / 1000.0);
  bar->setMarker(QStringLiteral("L2"), l2 / 1000.0);
  bar->setScale(0.0, m_fullScale, m_fullScale / 6.0);
}

void r7ktVibBargraph::show(const QString& valueText, std::int32_t raw, int state, bool deviceIdle) {
  if (m_widget == nullptr) return;
  BargraphWithMarkers* bar = m_widget->bargraph();
  // Reading the text back makes the bar match the rounding that is shown.
  bar->setValue(raw == r7ktDashNoValue ? 0.0 : valueText.toDouble());
  bar->setBarColor(deviceIdle ? r7ktDashIdleBarColor() : r7ktDashBarColor(state));
}

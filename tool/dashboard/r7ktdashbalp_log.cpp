// The trial-weight page's lines of the balancing log: the gates (user,
// device data version, the options page's switch and file), and the values
// of the line read from the device. Formats and the file: r7ktbalplog.cpp.
#include <QVariant>

#include "r7ktdashbalp.h"
#include "r7ktdashdevice.h"
#include "r7ktdashtiming.h"
#include "r7zzsettings.h"
#include "r7zzuserlevel.h"
#include "settingsxml.h"

namespace {

constexpr std::uint32_t kNotDelivered = 0xFFFFFFFFu;
constexpr std::uint32_t kNone = 0x80000000u;
constexpr std::int32_t kCurrentSetItem = 59;
constexpr std::int32_t kMeasureUnitItem = 63;
constexpr std::int32_t kWarningItem = 116;
constexpr std::uint32_t kWarningActive = 0x1u;

}  // namespace

void r7ktDashBalp::writeBalancingLog(int trial, std::uint32_t result) {
  const std::uint32_t set = stat(kCurrentSetItem);
  if (userLevelGet() <= userLevelOem || m_dataVersion <= 3) return;
  QString path;
  {
    SettingsXml settings(settingsFilePath());
    const QVariant file = settings.value(QStringLiteral("balancinglog/logFile"));
    if (!file.isValid() || !settings.value(QStringLiteral("balancinglog/logEnab")).toBool()) return;
    path = file.toString();
  }
  // No file chosen yet, or a path the user did not choose in the dialog.
  if (!r7ktbalplog::pathUsable(path)) return;

  const int setShown = static_cast<int>(set & 0xFFu) + 1;
  r7ktbalplog::appendText(path, [&](bool fileEmpty) {
    QString text;
    if (fileEmpty) text += r7ktbalplog::headerLine(dataItem(kMeasureUnitItem, 3u << 8) == 4);
    const QDateTime when = r7ktbalplog::now();
    if (trial == -1) {
      text += r7ktbalplog::resetLine(when, setShown);
    } else {
      text += r7ktbalplog::stampFields(when) + r7ktbalplog::trialWord(trial) + QString::number(setShown) +
              QLatin1Char(';');
      r7ktbalplog::TrialValues values;
      values.fill(kNone);
      if (result == R7ZZSRVI_OK) {
        for (std::size_t i = 0; i < values.size(); ++i) {
          std::uint32_t& v = values[i];
          pollTrialValue([&] {
            latch();
            v = trialItem(r7ktbalplog::kTrialItems[i], trial);
            return v != kNotDelivered;
          });
        }
      }
      text += r7ktbalplog::valueFields(values);
      QString reason;
      if (result != R7ZZSRVI_OK) {
        // The device tells why it did not take the step with the warning
        // word, whose bit 0 comes with the reason.
        std::uint32_t warnings = 0;
        const bool active = pollTrialValue([&] {
          latch();
          warnings = dataItem(kWarningItem, 0);
          return (warnings & kWarningActive) != 0;
        });
        if (active) {
          if (const char* id = r7ktbalplog::reasonId(warnings)) reason = this->text(id);
        }
      }
      text += r7ktbalplog::resultField(result, reason);
    }
    text += QLatin1Char('\n');
    return text.toUtf8();
  });
}

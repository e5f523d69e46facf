// The header update: every 100 ms while connected it keeps the server
// alive, follows the device's current set and hardware type, draws the mode
// icon of the status bar, polls the alarm and warning words into the alarm
// table, pops up the message of a newly raised alarm and sets the status
// bar's alarm level.
#include "r7ktheader.h"

#include <QHash>
#include <QSize>
#include <QStringList>

#include "gumainstack.h"
#include "guplainpagescontainer.h"
#include "gustatusbar.h"
#include "r7ktalarms.h"
#include "r7ktdevice.h"
#include "r7ktdirector.h"
#include "r7ktmodesel.h"
#include "r7kttiming.h"
#include "widgetstyles.h"
#include "widgetutils.h"

namespace {

constexpr int kSets = 8;
constexpr int kFrames = 4;
constexpr int kActivityStateA = 5;
constexpr int kActivityStateB = 8;

// The icon tables, one entry per set (and frame), made once.
struct IconTables {
  QStringList manual, automatic, activity;  // index set; set; set * 4 + frame
  QString manual17, automatic17;
  QStringList activity17;  // index frame

  IconTables() {
    for (int s = 0; s < kSets; ++s) {
      // The first digit is the set number (from 1), the second the frame
      // (from 1; 0 for the still icons).
      const QString set = QString::number(s + 1);
      manual << QStringLiteral(":/IMAGES/images/man/MAN_ACT") + set + QStringLiteral("0.svg");
      automatic << QStringLiteral(":/IMAGES/images/auto/AUTO_ACT") + set + QStringLiteral("0.svg");
      for (int f = 0; f < kFrames; ++f)
        activity << QStringLiteral(":/IMAGES/images/auto/AUTO_ACT") + set + QString::number(f + 1) +
                        QStringLiteral(".svg");
    }
    manual17 = QStringLiteral(":/IMAGES/images/man/MAN_K41J.svg");
    automatic17 = QStringLiteral(":/IMAGES/images/auto/AUTO_K41J.svg");
    for (int f = 0; f < kFrames; ++f)
      activity17 << QStringLiteral(":/IMAGES/images/auto/AUTO_K41J") + QString::number(f + 1) + QStringLiteral(".svg");
  }
};

const IconTables& iconTables() {
  static const IconTables tables;
  return tables;
}

int rescaled(int v) { return WidgetStyles::calculateRescaledValue(v, WidgetStyles::getRescalePercent()); }

}  // namespace

r7ktModeIconKindE r7ktModeIconKind(int deviceState) {
  if (deviceState == kActivityStateA || deviceState == kActivityStateB) return r7ktModeIconKindE::Activity;
  if (deviceState >= 0 && deviceState <= 11) return r7ktModeIconKindE::Automatic;
  if (deviceState == static_cast<int>(r7ktDevStateManual)) return r7ktModeIconKindE::Manual;
  return r7ktModeIconKindE::None;
}

QString r7ktModeIconPath(r7ktModeIconKindE kind, int set, int hwType, int frame) {
  const IconTables& t = iconTables();
  const bool reduced = hwType == static_cast<int>(r7ktHwTypeReduced);
  // The set is the low nibble of the status: 8 to 15 have no icon.
  if (!reduced && (set < 0 || set >= kSets)) return QString();
  switch (kind) {
    case r7ktModeIconKindE::Manual: return reduced ? t.manual17 : t.manual.at(set);
    case r7ktModeIconKindE::Automatic: return reduced ? t.automatic17 : t.automatic.at(set);
    case r7ktModeIconKindE::Activity:
      if (frame < 0 || frame >= kFrames) return QString();
      return reduced ? t.activity17.at(frame) : t.activity.at(set * kFrames + frame);
    case r7ktModeIconKindE::None: break;
  }
  return QString();
}

void r7ktDirector::resetHeaderState() {
  bConnectionLost = false;
  bHwTypeAsked = false;
  uHwTypeTick = 0;
  closeAlarmBoxes(-1);
}

void r7ktDirector::modeIconDraw(const QString& path, bool manual) {
  if (path.isEmpty()) return;
  guStatusBar* statusBar = mainStack != nullptr ? mainStack->pagesContainer()->statusBar() : nullptr;
  qModeIconPath = path;
  if (statusBar == nullptr) return;
  // The same few pictures every 100 ms: each is rendered once per scale.
  static QHash<QString, QPixmap> rendered;
  const QString key = path + QLatin1Char('@') + QString::number(WidgetStyles::getRescalePercent());
  auto it = rendered.constFind(key);
  if (it == rendered.constEnd()) {
    const QSize size = manual ? QSize(rescaled(43), rescaled(42)) : QSize(rescaled(49), rescaled(44));
    it = rendered.insert(key, WidgetUtils::getPixmapFromSVG(path, size, WidgetStyles::getOnPrimaryColor(), true,
                                                            QSize(rescaled(67), rescaled(60)), 100));
  }
  statusBar->updateModeStatus(it.value(), true);
}

void r7ktDirector::onTimerHeaderUpdate() {
  r7ktDeviceI& device = r7ktDevice();

  // 1. Keep-alive: every command the server takes restarts its 10 s
  // silence watchdog.
  device.request(0);

  // 2. The set in use; unknown while status record 0 cannot be read.
  R7ZZServerI_StatusRecS record{};
  const bool haveRecord = device.statusRecGet(0, &record);
  const int set = haveRecord ? static_cast<int>(record.uWord[0] & 0x0Fu) : -1;

  // 3. The hardware type, read once per connection (a device that reports
  // 0 is asked again, after a pause: the latch may block for 2 s).
  if (iHwType == 0 && (!bHwTypeAsked || r7ktElapsedMs(uHwTypeTick) >= r7kt::kHwTypeRetryMs)) {
    device.request(19);
    iHwType = static_cast<int>(r7ktStat(60));
    bHwTypeAsked = iHwType == 0;
    uHwTypeTick = device.msTick();
  }

  // 4. Another set: the dashboards list follows it.
  if (haveRecord && set != iLastCurrentSet) {
    iLastCurrentSet = set;
    fillDashboardMenu();
  }

  // 6. Mode icon (none while the status cannot be read).
  const int state = haveRecord ? static_cast<int>(device.devStateGet(0)) : -1;
  if (state < 0) {
    // Nothing to draw.
  } else if (state <= 11) {
    const int again = static_cast<int>(device.devStateGet(0));
    if (r7ktModeIconKind(again) == r7ktModeIconKindE::Activity) {
      // The device works on its own: the mode cannot be changed now.
      guPlainPagesContainer* container = mainStack != nullptr ? mainStack->pagesContainer() : nullptr;
      QWidget* shown = container != nullptr ? container->getPage() : nullptr;
      const bool modePageShown =
          modeSelPage != nullptr && (shown == modeSelPage || (setNoPage != nullptr && shown == setNoPage));
      if (modePageShown && (r7ktStat(72) & 0x7u) != 0) Home();
      if (r7ktElapsedMs(uActTick) > r7kt::kActivityFrameMs) {
        const QString path = r7ktModeIconPath(r7ktModeIconKindE::Activity, set, iHwType, iActFrame);
        if (!path.isEmpty()) {
          uActTick = device.msTick();
          modeIconDraw(path, false);
          iActFrame = iActFrame <= 2 ? iActFrame + 1 : 0;
        }
      }
    } else {
      modeIconDraw(r7ktModeIconPath(r7ktModeIconKindE::Automatic, set, iHwType, 0), false);
      iActFrame = 0;
    }
  } else if (state == static_cast<int>(r7ktDevStateManual)) {
    modeIconDraw(r7ktModeIconPath(r7ktModeIconKindE::Manual, set, iHwType, 0), true);
  }

  // 7. Alarm poll; a lost connection ends the update here.
  if (!pollDeviceAlarms(0)) return;

  // 8. Pop-up scan: at most one new alarm box per update and none while
  // another alarm box is pending; warnings never pop up by themselves.
  guStatusBar* statusBar = mainStack != nullptr ? mainStack->pagesContainer()->statusBar() : nullptr;
  bool anyAlarm = false;
  bool popped = false;
  for (int kind = 0; kind < r7ktAlarms::kKinds; ++kind) {
    AlarmTableEntry& e = sAlarm[kind];
    if (e.bActive == 0) continue;
    if (popped) e.bVisible = 0;
    if (kind == r7ktAlarms::kWarningKind) {
      if (statusBar != nullptr) statusBar->updateAlarmStatus(anyAlarm ? guStatusBar::AlarmActive : guStatusBar::AlarmWarning);
      return;
    }
    anyAlarm = true;
    if (e.bShown != 0) continue;
    if (isAlarmPending()) continue;
    Home();
    if (sAlarm[r7ktAlarms::kWarningKind].bVisible != 0) {
      // The alarm's box takes the place of the warning's.
      closeAlarmBoxes(r7ktAlarms::kWarningKind);
      sAlarm[r7ktAlarms::kWarningKind].bVisible = 0;
    }
    showAlarmMessage(0, kind);
    popped = true;
  }
  // 9. No warning active.
  if (statusBar != nullptr) statusBar->updateAlarmStatus(anyAlarm ? guStatusBar::AlarmActive : guStatusBar::AlarmNone);
}

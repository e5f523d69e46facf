#include "r7zzsettings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

#include "r7zzdirector.h"
#include "r7zzguiutils.h"
#include "settingsxml.h"

QString settingsFilePath() { return settingsFilePathFor(QFileInfo(QCoreApplication::applicationFilePath()).fileName()); }

QString settingsFilePathFor(const QString& program) {
  QString base = program;
  int dot = base.indexOf(QLatin1Char('.'));
  if (dot >= 0) base.truncate(dot);
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/QUORVEX/HMIClient/") +
         base.toLower() + QStringLiteral(".xml");
}

int rescalePercentGet() {
  SettingsXml settings(settingsFilePath());
  int percent = settings.value(QStringLiteral("options/rescalePercent")).toInt();
  return percent <= 0 ? 100 : percent;
}

QRect settingsGeometryDefault(const QRect& available) {
  // 32-bit sums halved toward zero, as the screen's own coordinates give them.
  qint32 cx = static_cast<qint32>(static_cast<qint64>(available.left()) + available.right()) / 2;
  qint32 cy = static_cast<qint32>(static_cast<qint64>(available.top()) + available.bottom()) / 2;
  return QRect(cx - 399, cy - 239, 800, 480);
}

void r7zzDirector::settingDefault(const QString& key, const QVariant& value) {
  SettingsXml settings(settingsFilePath());
  if (settings.value(key).toString().isEmpty()) settings.setValue(key, value);
}

void r7zzDirector::settingsDefaults() {
  // A settings file that cannot be read as it stands (damaged, or not a
  // settings file at all) is kept aside before anything is written into
  // its place; what could be read of it goes on. The user is told once the
  // program runs (the language is loaded by then).
  {
    SettingsXml settings(settingsFilePath());
    QString keptAs;
    if (settings.keepAsideIfUnreadable(&keptAs)) {
      QPointer<r7zzDirector> self(this);
      QTimer::singleShot(0, this, [self, keptAs] {
        if (self)
          showMessageBox(messageWarning, self->tr("ST_SETTINGS_FILE_DAMAGED") + QStringLiteral("\n") + keptAs,
                         self->currentPage());
      });
    }
  }
  QRect available;
  // The default screen's available area (what the desktop reports for
  // screen -1).
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) available = screen->availableGeometry();
  }
  const QRect geometry = settingsGeometryDefault(available);

  settingDefault(QStringLiteral("link/connMode"), QVariant(int(0)));
  settingDefault(QStringLiteral("link/communicationPort"), QVariant(int(1)));
  settingDefault(QStringLiteral("link/baudRate"), QVariant(int(115200)));
  settingDefault(QStringLiteral("spec/fftUnit"), QVariant(true));
  settingDefault(QStringLiteral("grap/tbaseAE1"), QVariant(int(1)));
  settingDefault(QStringLiteral("balp/goniozero"), QVariant(QStringLiteral("up")));
  settingDefault(QStringLiteral("balp/start3DisabledBelowL1"), QVariant(true));
  settingDefault(QStringLiteral("balp/rebalDisabledBelowL2"), QVariant(true));
  settingDefault(QStringLiteral("locale/language"), QVariant(QStringLiteral("eng")));
  settingDefault(QStringLiteral("options/breadcrumbVisible"), QVariant(true));
  settingDefault(QStringLiteral("options/messageVisible"), QVariant(true));
  settingDefault(QStringLiteral("options/mainGeometry/x"), QVariant(int(geometry.x())));
  settingDefault(QStringLiteral("options/mainGeometry/y"), QVariant(int(geometry.y())));
  settingDefault(QStringLiteral("options/mainGeometry/width"), QVariant(int(geometry.width())));
  settingDefault(QStringLiteral("options/mainGeometry/height"), QVariant(int(geometry.height())));
  settingDefault(QStringLiteral("options/rescalePercent"), QVariant(int(100)));
}

QString r7zzDirector::dataFolderGet() {
  return QStandardPaths::writableLocation(QStandardPaths::DataLocation);
}

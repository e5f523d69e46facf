// Gallery scenes of the local options pages (scope time base, trial-weight
// dashboard options, balancing log, client options), each built by its own
// class from the values the settings file holds and shown in the main
// window as the controller shows it.
#include <QFile>
#include <QVariant>

#include "gallery.h"
#include "gumainstack.h"
#include "guplainbar.h"
#include "guplainpagescontainer.h"
#include "gustatusbar.h"
#include "r7ktparamclient.h"
#include "r7ktparamdash.h"
#include "r7ktparamdashbalp.h"
#include "r7ktparamlogbal.h"
#include "r7zzsettings.h"
#include "settingsxml.h"

namespace {

void prepare() {
  static const bool installed = [] {
    gallery::useScratchHome(QStringLiteral("options-"));
    return true;
  }();
  (void)installed;
}

// A settings file holding only these values.
void settings(const QList<QPair<QString, QVariant>>& values) {
  QFile::remove(settingsFilePath());
  SettingsXml file(settingsFilePath());
  for (const auto& v : values) file.setValue(v.first, v.second);
}

// The main window showing the page under its title.
QWidget* frame(QWidget* page, const QString& title, guMainStack* stack = nullptr) {
  return gallery::inMainWindow(page, title, 2, QStringLiteral("SERVICE USER"), stack);
}

QWidget* timeBase() {
  prepare();
  settings({{"grap/tbaseAE1", 3}});
  return frame(new r7ktParamDash(true, false, 0, nullptr), "XT_GRAP_DASHBOARD");
}

QWidget* balancing() {
  prepare();
  settings({{"balp/goniozero", QStringLiteral("right")},
            {"balp/start3DisabledBelowL1", true},
            {"balp/rebalDisabledBelowL2", false}});
  return frame(new r7ktParamDashBalp(true, false, 0, nullptr), "XT_BALP_DASHBOARD");
}

QWidget* logFirstVisit() {
  prepare();
  settings({});
  return frame(new r7ktParamLogBal(true, false, 0, nullptr), "XT_LOGGING_BALANCING");
}

QWidget* logOn() {
  prepare();
  settings({{"balancinglog/logEnab", true},
            {"balancinglog/logFile", QStringLiteral("/home/service/balancing/logbal_line4.csv")}});
  return frame(new r7ktParamLogBal(true, false, 0, nullptr), "XT_LOGGING_BALANCING");
}

// Help messages off (as the container shows them at once), scale 125.
QWidget* client() {
  prepare();
  settings({{"options/messageVisible", 0}, {"options/breadcrumbVisible", 1}, {"options/rescalePercent", 125}});
  auto* stack = new guMainStack();
  stack->pagesContainer()->helpVisible(false);
  return frame(new r7ktParamClient(true, false, 0, stack), "XT_CLIENTSETTINGS", stack);
}

}  // namespace

GALLERY_SCENE(options_time_base, "options_scope_time_base", timeBase);
GALLERY_SCENE(options_balancing, "options_balancing_dashboard", balancing);
GALLERY_SCENE(options_log_first, "options_balancing_log_first_visit", logFirstVisit);
GALLERY_SCENE(options_log_on, "options_balancing_log_on", logOn);
GALLERY_SCENE(options_client, "options_client", client);

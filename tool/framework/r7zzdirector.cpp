/*
 * Builds the generic controller and guards the loader status that worker threads share with the
 * GUI thread. The constructor sets the members, then runs startUp only when the parent is a
 * guMainStack. startUp applies the defaults and language first, then builds the menus and pages,
 * shows Home and wires the header. The loader flags are atomics, while the step view is read and
 * written under loaderTextLock.
 */
#include "r7zzdirector.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMutexLocker>
#include <QTimer>

#include "apitstamp.h"
#include "clickablelabel.h"
#include "dbtranslator.h"
#include "gumainstack.h"
#include "guplainbar.h"
#include "guplainpagescontainer.h"
#include "r7zzappeventfilter.h"
#include "r7zzsettings.h"
#include "settingsxml.h"
#include "widgetstyles.h"
#include "widgetutils.h"

r7zzDirector::r7zzDirector(QObject* parent, const QString& appTitle_, const QPixmap& productLogo_,
                           const QString& appName_)
    : QObject(parent), appTitle(appTitle_), productLogo(productLogo_), appName(appName_) {
  // The main window stack that holds the page container; null when the
  // parent is something else (as in the tests of single concerns).
  mainStack = qobject_cast<guMainStack*>(parent);
  maintenance = r7zzMaintenanceGet();
  connected = false;
  ethernetLink = false;
  consoleState = false;
  loadMode = false;
  logOpen = false;
  userLevelName = QStringLiteral("END USER");
  targetFile = QStringLiteral("--------");
  workingFolder = QDir::currentPath();
  // startUp uses mainStack's page container, so it runs only when the parent is a guMainStack.
  if (mainStack != nullptr) startUp();
}

r7zzDirector::~r7zzDirector() {
  // Close the server link and stop the server before the members go.
  if (connected) ConnectDevice(R7ZZ_LNKMODE_OPERATIVE);
  logCloseIfOpen();
}

void r7zzDirector::startUp() {
  const int percent = WidgetStyles::getRescalePercent();
  const QSize logoSize(WidgetStyles::calculateRescaledValue(131, percent),
                       WidgetStyles::calculateRescaledValue(14, percent));
  makerLogo = WidgetUtils::getPixmapFromSVG(QStringLiteral(":/IMAGES/images/logo/quorvex.svg"), logoSize, QColor(),
                                            true, logoSize, 100);

  // Used for the language list only, while the menus are built.
  DBTranslator localTranslator;

  // Defaults go in first, since settingDefault fills only empty keys and the language key is read
  // right after.
  settingsDefaults();
  const QString language = SettingsXml(settingsFilePath()).value(QStringLiteral("locale/language")).toString();
  translator = new DBTranslator(this);
  translator->setDbLanguagesPath(QDir::currentPath() + QStringLiteral("/") + QStringLiteral("language"));
  languages = translator->getLanguages(appName, QStringLiteral("hi"));
  // force applies the stored language even when it matches the current one.
  languageApply(language, true);
  consoleCmdParam = 128;
  appEventFilter::installOnApplication();

  guPlainPagesContainer* container = mainStack->pagesContainer();
  {
    SettingsXml settings(settingsFilePath());
    container->helpVisible(settings.value(QStringLiteral("options/messageVisible")).toBool());
    container->breadcrumbVisible(settings.value(QStringLiteral("options/breadcrumbVisible")).toBool());
  }

  setupMenusAndPages(localTranslator);

  // Home is shown before the header buttons are wired. Home and Back are then made unclickable.
  Home();

  guPlainBar* header = container->header();
  header->functionButton()->setVisible(false);
  connect(header->homeButton(), SIGNAL(clicked()), this, SLOT(Home()));
  connect(header->backButton(), SIGNAL(clicked()), this, SLOT(Back()));
  connect(header->functionButton(), SIGNAL(clicked()), this, SLOT(NewSet()));
  header->homeButton()->setClickEnabled(false);
  header->backButton()->setClickEnabled(false);

  // A zero delay runs onLoad on the first pass of the event loop, after construction has finished.
  // The batch mode can then reach the derived controller's overrides, which virtual calls made
  // from the constructor would not.
  QTimer::singleShot(0, this, SLOT(onLoad()));

  workingFolder = QDir::currentPath();
  dashboardsFolder = QDir::currentPath() + QStringLiteral("/dashb");
  tempDashboardPage = nullptr;

  // Created and connected here but not started.
  headerTimer = new QTimer(this);
  connect(headerTimer, SIGNAL(timeout()), this, SLOT(onTimerHeaderUpdate()));
}

std::uint32_t r7zzDirector::msTickGet() { return _APITStamp_TimeTr_msGet(); }

void r7zzDirector::qTargetFileSet(const QString& file) { targetFile = file; }

QString r7zzDirector::qTargetFileGet() { return targetFile; }

void r7zzDirector::onLoad() { cmdLineBatch(true); }

bool r7zzDirector::loaderBusyGet() const { return loaderBusy.load(); }
void r7zzDirector::loaderBusySet(bool busy) { loaderBusy.store(busy); }
int r7zzDirector::loaderArchGet() const { return loaderArch.load(); }
void r7zzDirector::loaderArchSet(int arch) { loaderArch.store(arch); }
void r7zzDirector::loaderErrSet(int err) { loaderErr.store(err); }
int r7zzDirector::loaderErrGet() const { return loaderErr.load(); }

// Publishes a step without a running call, at percent 0.
void r7zzDirector::loaderTextSet(const QString& text) { loaderStepSet(text, false, 0); }

QString r7zzDirector::loaderTextGet() const {
  QMutexLocker lock(&loaderTextLock);
  return loaderStep.text;
}

// serial grows with each publication, so a reader can tell a new step even when the text repeats.
// For example, two loaderTextSet("Erase") calls leave serial 1, then 2. The lock keeps all four
// fields consistent for loaderStepGet.
void r7zzDirector::loaderStepSet(const QString& text, bool callRunning, int percent) {
  QMutexLocker lock(&loaderTextLock);
  loaderStep.text = text;
  ++loaderStep.serial;
  loaderStep.callRunning = callRunning;
  loaderStep.percent = percent;
}

r7zzDirector::LoaderStep r7zzDirector::loaderStepGet() const {
  QMutexLocker lock(&loaderTextLock);
  return loaderStep;
}

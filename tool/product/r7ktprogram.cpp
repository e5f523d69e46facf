/*
 * Start-up helpers: the run name taken from the arguments, Qt identity, style, fonts and scale,
 * the logo pixmap, the main window's stored place, and a quit on termination signals. Signals
 * reach the event loop through a socket pair. The handler only writes one byte to one end, and a
 * notifier on the other end reads it in the event loop and quits.
 */
#include "r7ktprogram.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QSocketNotifier>

#include "gumainstack.h"
#include "r7zzlanguage.h"
#include "r7zzsettings.h"
#include "settingsxml.h"
#include "widgetstyles.h"
#include "widgetutils.h"

namespace {

const char* const kDefaultAppName = "T4kVRTool";
const char* const kAppNameSwitch = "-apnam=";

// The name becomes a folder name below the user's data folder.
bool usableAsFolderName(const QString& name) {
  // "." and ".." would name the data folder itself or its parent rather than a folder of their
  // own.
  if (name == QLatin1String(".") || name == QLatin1String("..")) return false;
  for (const QChar c : name) {
    if (c == QLatin1Char('/') || c == QLatin1Char('\\')) return false;
    if (c.category() == QChar::Other_Control) return false;
  }
  return true;
}

// Socket pair of the signal path, -1 until made: element 1 is written by the handler, element 0 is
// watched by the notifier.
int g_signalPipe[2] = {-1, -1};

void onTerminationSignal(int) {
  const char byte = 1;
  // Nothing else is safe in a signal handler; a full pipe already holds a wake-up.
  ssize_t written = ::write(g_signalPipe[1], &byte, 1);
  (void)written;
}

}  // namespace

QString r7ktAppNameFromArgs(const QStringList& args) {
  const QStringList matches = args.filter(QLatin1String(kAppNameSwitch), Qt::CaseSensitive);
  if (matches.size() != 1) return QLatin1String(kDefaultAppName);
  const QString& arg = matches.first();
  // Drops the first seven characters, the length of the switch: "-apnam=Lab" (10 characters)
  // leaves "Lab".
  const QString name = arg.right(arg.size() - 7);
  return usableAsFolderName(name) ? name : QLatin1String(kDefaultAppName);
}

void r7ktApplicationPrepare() {
  // A style Qt does not have leaves the default one in place.
  QApplication::setStyle(QStringLiteral("plastique"));
  QCoreApplication::setOrganizationName(QStringLiteral("QUORVEX"));
  QCoreApplication::setOrganizationDomain(QStringLiteral("quorvex.example"));
  QCoreApplication::setApplicationName(r7ktAppNameFromArgs(QCoreApplication::arguments()));
  fontUiLoad(QString());
  QApplication::setFont(WidgetStyles::defaultFont(QString()));
  fontCodeLoad();
  WidgetStyles::setRescalePercent(rescalePercentGet(), true);
}

QPixmap r7ktLogoRender() {
  const int percent = WidgetStyles::getRescalePercent();
  const QSize size(WidgetStyles::calculateRescaledValue(52, percent), WidgetStyles::calculateRescaledValue(13, percent));
  return WidgetUtils::getPixmapFromSVG(QStringLiteral(":/IMAGES/images/logo/t4kvr.svg"), size, QColor(), true, size,
                                       100);
}

void r7ktMainWindowShow(guMainStack* stack) {
  // The window's place as the settings keep it (the start-up writes a
  // centred 800 x 480 the first time); the stack keeps it on the screen.
  {
    // The block ends the settings object before the window is placed and shown.
    SettingsXml settings(settingsFilePath());
    const QString key = QStringLiteral("options/mainGeometry/");
    stack->setStoredGeometry(QRect(settings.value(key + QStringLiteral("x")).toInt(),
                                   settings.value(key + QStringLiteral("y")).toInt(),
                                   settings.value(key + QStringLiteral("width")).toInt(),
                                   settings.value(key + QStringLiteral("height")).toInt()));
  }
  stack->setLastPosition();
  if (WidgetUtils::isARMArchSoftware())
    stack->showFullScreen();
  else
    stack->show();
}

void r7ktQuitOnTerminationSignals() {
  // A second call keeps the first pair and handler; if the pair cannot be made, the signals keep
  // their default action.
  if (g_signalPipe[0] >= 0) return;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [](int fd) {
    char buffer[16];
    // Reading the pending bytes (up to 16) keeps the notifier from firing again for the same
    // signals, so several signals before the read cause one quit.
    ssize_t taken = ::read(fd, buffer, sizeof buffer);
    (void)taken;
    QCoreApplication::quit();
  });
  struct sigaction action {};
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESTART lets system calls interrupted by the signal resume instead of failing.
  action.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &action, nullptr);
}

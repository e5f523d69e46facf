#pragma once
// Start-up steps of the program t4kvrtool, run by main() in this order
// around the creation of the main window stack and the product controller:
//   r7ktQuitOnTerminationSignals, r7ktApplicationPrepare, r7ktLogoRender,
//   (controller), r7ktMainWindowShow.
#include <QPixmap>
#include <QString>
#include <QStringList>

class guMainStack;

// The name the application runs under (it names the data folder with the
// operation log): the one argument that contains "-apnam=" (anywhere, case-
// sensitive, the program path included) without its first seven
// characters; "T4kVRTool" when no argument or more than one contains the
// switch. A name that could leave its folder (one holding a path separator
// or a control character, or "." or "..") is not used either.
QString r7ktAppNameFromArgs(const QStringList& args);

// Widget style, organisation name and domain, application name (from the
// application's arguments), user-interface and code fonts, and the
// user-interface scale from the settings. Needs the QApplication.
void r7ktApplicationPrepare();

// The product logo ":/IMAGES/images/logo/t4kvr.svg" rendered at the
// user-interface scale.
QPixmap r7ktLogoRender();

// Places the main window where the settings keep it ("options/mainGeometry/
// x", "y", "width", "height"; kept on the screen, and centred at 800 x 480
// when they give no usable size) and shows it (full screen on the ARM
// panels).
void r7ktMainWindowShow(guMainStack* stack);

// From now on SIGTERM, SIGINT and SIGHUP end the event loop (at once, or as
// soon as it runs), so that the program closes as when its window is
// closed: the controller disconnects a connected device and stops the
// server on its way out. Needs the application object.
void r7ktQuitOnTerminationSignals();

// t4kvrtool: the operator and service program of the balancing device.
// main prepares the application, builds the main window and the product
// controller on it (which builds every menu and page and shows the home
// page) and runs the event loop. The server is started on the first
// connect, not here.
#include <QApplication>
#include <QPixmap>

#include "updatemaintenance.h"
#include "gumainstack.h"
#include "prodmaintenance.h"
#include "r7ktdirector.h"
#include "r7ktprogram.h"
#include "r7zzbatchpwd.h"
#include "r7zzdebugout.h"

int main(int argc, char** argv) {
  // Debug lines and warnings follow T4KVR_DEBUG from the start on: the
  // terminal the program runs in sees none of them while it is unset.
  r7zzDebugOutputInstall();
  // A password on the command line leaves the process list at once.
  r7zzBatchPasswordsTake(argc, argv);
  QApplication application(argc, argv);
  // A termination asked for during the start-up ends the program as soon
  // as its event loop runs.
  r7ktQuitOnTerminationSignals();
  QPixmap logo;
  r7ktApplicationPrepare();
  // The device maintenance (console session and file-system page, Ethernet
  // discovery and device configuration, firmware flashing, forced format,
  // standard update, production data) behind the controller's maintenance
  // members; installed before the controller, which builds the maintenance
  // pages while it is made.
  static ProdMaintenanceT<UpdateMaintenance> maintenance;
  r7zzMaintenanceSet(&maintenance);
  guMainStack mainStack;
  logo = r7ktLogoRender();
  // Destroyed before the main stack: a device still connected is
  // disconnected while every page still exists.
  r7ktDirector director(&mainStack, QStringLiteral("T4kVRTool"), logo, QStringLiteral("t4kvrtool"));
  r7ktMainWindowShow(&mainStack);
  return application.exec();
}

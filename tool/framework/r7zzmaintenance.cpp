/*
 * Gives the maintenance behaviour of a tool without a device console. Console and discovery
 * operations do nothing or fail with maintNotAvailable. Only the backup page and the Ethernet
 * configuration menu's page choices do work, and they need only the controller. A file-scope
 * built-in object stands in whenever nothing is installed, so r7zzMaintenanceGet never returns
 * null. Derived services override what they provide and register with r7zzMaintenanceSet.
 */
#include "r7zzmaintenance.h"

#include <QTableView>

#include "gumodeldlista.h"
#include "gumodellistlista.h"
#include "gumodeloptionslista.h"
#include "proglayout.h"
#include "r7zzbackuprestore.h"
#include "r7zzdirector.h"
#include "r7zzsettings.h"
#include "settingsxml.h"

namespace {
// Static object that lives for the whole program, so a pointer to it from r7zzMaintenanceGet stays
// valid.
r7zzMaintenanceI builtIn;
// Not owned. Null selects builtIn.
r7zzMaintenanceI* installed = nullptr;
}  // namespace

r7zzMaintenanceI::~r7zzMaintenanceI() = default;

PlainPage* r7zzMaintenanceI::stdUpdatePageCreate(r7zzDirector&, QWidget*) { return nullptr; }
void r7zzMaintenanceI::modelOptionsCheckedSet(r7zzDirector&, bool) {}
// The backup page needs nothing but the controller: every tool has it.
PlainPage* r7zzMaintenanceI::bckRstPageCreate(r7zzDirector& director, QWidget* parent) {
  return new r7zzBckRstPage(parent, &director);
}
void r7zzMaintenanceI::bckRstFileListFill(r7zzDirector& director, BackupRestoreModeE mode) {
  // qobject_cast yields null when bckRstPage is null or is not an r7zzBckRstPage, and then nothing
  // is filled.
  if (auto* page = qobject_cast<r7zzBckRstPage*>(director.bckRstPage)) page->bckRstFileListFill(mode);
}

// 0 is the header's "not ready" answer, so callers stop before any drive selection.
int r7zzMaintenanceI::filesysConnect(r7zzDirector&, QString*, bool, int, bool, int*) { return 0; }
void r7zzMaintenanceI::filesysDisconnect(r7zzDirector&, bool) {}
int r7zzMaintenanceI::filesysDriveSet(r7zzDirector&, const QString&) { return maintNotAvailable; }
int r7zzMaintenanceI::filesysDirList(r7zzDirector&, bool) { return maintNotAvailable; }
void r7zzMaintenanceI::filesysCwdGet(r7zzDirector&) {}
int r7zzMaintenanceI::filesysCommand(r7zzDirector&, const QString&, QString*, QString*, int, int, int, int, bool) {
  return maintNotAvailable;
}
int r7zzMaintenanceI::filesysFileDownload(r7zzDirector&, const QString&) { return maintNotAvailable; }
void r7zzMaintenanceI::filesysForceFormatAll(r7zzDirector&) {}
void r7zzMaintenanceI::filesysTimer(r7zzDirector&) {}
void r7zzMaintenanceI::filesysCheck(r7zzDirector&) {}
void r7zzMaintenanceI::filesysDownload(r7zzDirector&) {}
void r7zzMaintenanceI::filesysFormat(r7zzDirector&) {}
void r7zzMaintenanceI::filesysFormatAll(r7zzDirector&) {}
void r7zzMaintenanceI::filesysEraseFlash(r7zzDirector&) {}
void r7zzMaintenanceI::selFileSys(r7zzDirector&, const QModelIndex&) {}
void r7zzMaintenanceI::selFWUpdate(r7zzDirector&, const QModelIndex&) {}

void r7zzMaintenanceI::ethDevicesScan(r7zzDirector&, bool) {}
int r7zzMaintenanceI::ethConfSend(r7zzDirector&) { return maintNotAvailable; }
void r7zzMaintenanceI::updEthConfMenu(r7zzDirector&, const ETHDeviceInfoT&) {}
void r7zzMaintenanceI::ethConfMenuIconsSet(r7zzDirector&, bool, bool) {}
void r7zzMaintenanceI::selEthConf(r7zzDirector& director, const QModelIndex& index) {
  // Only rows 0 to 2 open a page. Every other row is ignored.
  switch (index.row()) {
    case 0: {
      // IP address selection: the detected devices, picked by a touch.
      if (director.ipAddrSelList == nullptr) return;
      // The scan goes through the controller so that it reaches the installed services. With the
      // built-in services it finds nothing.
      director.ethDevicesScan(true);
      director.showPage(director.ipAddrSelList, true);
      QTableView* view = director.ipAddrSelList->progLayout()->viewPtr();
      // All earlier receivers of clicked are dropped first. Otherwise each choice of row 0 would
      // add another pair of connections, and one touch would call selIPAddress several times. Qt
      // calls slots in connection order, so the list's mark moves before selIPAddress runs.
      QObject::disconnect(view, SIGNAL(clicked(QModelIndex)), nullptr, nullptr);
      QObject::connect(view, SIGNAL(clicked(QModelIndex)), director.ipAddrSelList, SLOT(viewClick(QModelIndex)));
      QObject::connect(view, SIGNAL(clicked(QModelIndex)), &director, SLOT(selIPAddress(QModelIndex)));
      break;
    }
    case 1:
      // The detected devices and their own configuration.
      if (director.ethDevicesList == nullptr) return;
      director.ethDevicesScan(true);
      director.showPage(director.ethDevicesList, true);
      break;
    case 2: {
      // The address typed by hand, starting from the one in use.
      if (director.ipManualEditPage == nullptr) return;
      // The address is read from the settings file each time, so the page starts from the address
      // in use.
      const QString address =
          SettingsXml(settingsFilePath()).value(QStringLiteral("link/communicationIpAddr")).toString();
      // The first visit creates row 0, and later visits only rewrite its value, so the page keeps
      // a single row.
      if (director.ipManualEditPage->rowCount() == 0)
        director.ipManualEditPage->addRow(QStringLiteral("XT_IP_ADDRESS"), QString(), address, 0);
      else
        director.ipManualEditPage->setValue(0, address);
      director.showPage(director.ipManualEditPage, true);
      break;
    }
    default:
      break;
  }
}
void r7zzMaintenanceI::selEthConfMenu(r7zzDirector&, const QModelIndex&) {}

void r7zzMaintenanceI::selProd(r7zzDirector&, const QModelIndex&) {}

// Must run before the controller is built. Null restores builtIn.
void r7zzMaintenanceSet(r7zzMaintenanceI* services) { installed = services; }

r7zzMaintenanceI* r7zzMaintenanceGet() { return installed != nullptr ? installed : &builtIn; }

#pragma once
// The firmware update menu and the forced format behind the controller's
// maintenance seam (r7zzmaintenance.h), on top of the console session and
// file-system page (FilesysMaintenance), which the flashing and the format
// use to send the device's console "boot 1".
//
//   static LoaderMaintenance maintenance;
//   r7zzMaintenanceSet(&maintenance);   // before the controller is made
//
// LoaderMaintenanceT adds the two members to any maintenance class.
#include <QModelIndex>

#include "ffsformat.h"
#include "filesysmaintenance.h"
#include "fwflash.h"

template <class Base>
class LoaderMaintenanceT : public Base {
 public:
  // Row 0 of the firmware update menu flashes the main frame, row 1 the
  // panel.
  void selFWUpdate(r7zzDirector& director, const QModelIndex& index) override {
    if (!index.isValid()) return;
    int target = index.row();
    ::selFWUpdate(director, target);
  }
  void filesysForceFormatAll(r7zzDirector& director) override { ::filesysForceFormatAll(director); }
};

using LoaderMaintenance = LoaderMaintenanceT<FilesysMaintenance>;

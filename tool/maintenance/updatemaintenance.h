#pragma once
// The standard update page behind the controller's maintenance seam
// (r7zzmaintenance.h), on top of the firmware flashing, the forced format,
// the console session and the file-system page (LoaderMaintenance): the page
// is made with the device's operations (console session, tar extractor,
// flashing dialog).
//
//   static UpdateMaintenance maintenance;
//   r7zzMaintenanceSet(&maintenance);   // before the controller is made
#include "loadermaintenance.h"
#include "r7zzdirector.h"
#include "r7zzstdupdate.h"

// The update's operations on the device and the package, as the tool runs
// them.
r7zzUpdateOps updateOpsDevice();

template <class Base>
class UpdateMaintenanceT : public Base {
 public:
  PlainPage* stdUpdatePageCreate(r7zzDirector& director, QWidget* parent) override {
    auto* page = new r7zzStdUpdatePage(parent, &director);
    page->ops() = updateOpsDevice();
    return page;
  }
  void modelOptionsCheckedSet(r7zzDirector& director, bool overwriteAll) override {
    if (auto* page = qobject_cast<r7zzStdUpdatePage*>(director.stdUpdatePage)) page->modelOptionsCheckedSet(overwriteAll);
  }
};

using UpdateMaintenance = UpdateMaintenanceT<LoaderMaintenance>;

#pragma once
// The production page's entries (prodentry.h) behind the controller's
// maintenance seam (r7zzmaintenance.h), added to any maintenance class:
//
//   static ProdMaintenanceT<FilesysMaintenance> maintenance;
//   r7zzMaintenanceSet(&maintenance);   // before the controller is made
#include <QModelIndex>

#include "prodentry.h"

class r7zzDirector;

template <class Base>
class ProdMaintenanceT : public Base {
 public:
  void selProd(r7zzDirector& director, const QModelIndex& index) override { prodEntry(director, index); }
};

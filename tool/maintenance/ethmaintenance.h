#pragma once
// The Ethernet discovery and device configuration behind the controller's
// maintenance seam (r7zzmaintenance.h): the controller's members
// ethDevicesScan, ethConfSend, updEthConfMenu, ethConfMenuIconsSet,
// selEthConf and selEthConfMenu reach ethscan.h and ethdevconf.h through
// this class. The other maintenance services keep the seam's built-in
// behaviour; the maintenance services that add the console derive from
// this class.
//
//   static EthMaintenance maintenance;
//   r7zzMaintenanceSet(&maintenance);   // before the controller is made
#include "r7zzmaintenance.h"

class EthMaintenance : public r7zzMaintenanceI {
 public:
  // The argument is "force": rescan even while the last list is valid.
  void ethDevicesScan(r7zzDirector& director, bool force) override;
  int ethConfSend(r7zzDirector& director) override;
  void updEthConfMenu(r7zzDirector& director, const ETHDeviceInfoT& device) override;
  void ethConfMenuIconsSet(r7zzDirector& director, bool addressRowsEnabled, bool modeRowEnabled) override;
  void selEthConf(r7zzDirector& director, const QModelIndex& index) override;
  void selEthConfMenu(r7zzDirector& director, const QModelIndex& index) override;
};

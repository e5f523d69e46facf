/*
 * Each override forwards its arguments unchanged to the free function of the same name. The ::
 * qualification makes the call reach that global function rather than recurse into the member
 * itself.
 */
#include "ethmaintenance.h"

#include "ethdevconf.h"
#include "ethscan.h"

void EthMaintenance::ethDevicesScan(r7zzDirector& director, bool force) { ::ethDevicesScan(director, force); }

int EthMaintenance::ethConfSend(r7zzDirector& director) { return ::ethConfSend(director); }

void EthMaintenance::updEthConfMenu(r7zzDirector& director, const ETHDeviceInfoT& device) {
  ::updEthConfMenu(director, device);
}

void EthMaintenance::ethConfMenuIconsSet(r7zzDirector& director, bool addressRowsEnabled, bool modeRowEnabled) {
  ::ethConfMenuIconsSet(director, addressRowsEnabled, modeRowEnabled);
}

void EthMaintenance::selEthConf(r7zzDirector& director, const QModelIndex& index) { ::selEthConf(director, index); }

void EthMaintenance::selEthConfMenu(r7zzDirector& director, const QModelIndex& index) {
  ::selEthConfMenu(director, index);
}

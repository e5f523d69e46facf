#pragma once
// The device Ethernet configuration pages of the controller: the Ethernet
// configuration menu (IP address selection, detected devices, manual
// address), the detected device's page with its IP mode, address, mask and
// gateway, and the send of a changed configuration to the device.
//
// Rows of the device page (r7zzDirector::ethDevicePage), in order:
//   0 serial number, 1 IP mode, 2 IP address, 3 subnet mask, 4 default
//   gateway, 5 MAC address, 6 adapter IP address, 7 adapter subnet mask,
//   8 adapter description.
// Rows 1-4 carry a state icon that shows whether they can be edited now.
// The row editors and the OK/Cancel slots are the controller's
// (r7zzconnpages.cpp); they call back into updEthConfMenu,
// ethConfMenuIconsSet and ethConfSend.
//
// Everything here runs on the GUI thread.
#include <QModelIndex>

#include "r7zzethdeviceinfo.h"

class r7zzDirector;

// Rows of the device page.
enum EthDevConfRowE {
  ethConfRowSerial = 0,
  ethConfRowIpMode = 1,
  ethConfRowIpAddr = 2,
  ethConfRowSubnet = 3,
  ethConfRowGateway = 4,
  ethConfRowMac = 5,
  ethConfRowAdapterIp = 6,
  ethConfRowAdapterMask = 7,
  ethConfRowAdapterDescr = 8,
  ethConfRowCount = 9
};

// The label shown for the connection address while a link is open and no
// detected device is known for it.
inline constexpr const char* kEthConfLinkedDeviceLabel = "T4kZZSNO";

// A row of the Ethernet configuration menu (only the row counts): 0 the IP
// address selection, 1 the detected devices (nothing while a link is open),
// 2 the manual address page (display-only while a link is open).
void selEthConf(r7zzDirector& director, const QModelIndex& index);
// A row of the detected-devices page: that device's page.
void selEthConfMenu(r7zzDirector& director, const QModelIndex& index);
// Fills the device page and the device edit record from device; marks the
// IP mode list. Neither shows the page nor touches its OK/Cancel bar.
void updEthConfMenu(r7zzDirector& director, const ETHDeviceInfoT& device);
// State icons of rows 1-4: the mode row's by modeRowEnabled, the address
// rows' by addressRowsEnabled; the page is locked while !modeRowEnabled.
void ethConfMenuIconsSet(r7zzDirector& director, bool addressRowsEnabled, bool modeRowEnabled);
// Sends the configuration shown on the device page to its device (and, in
// automatic mode, waits for the device's new address). 0 done; -1 failed,
// after "ST_ETHERNET_CONFIGURATION_ERROR" when the device refused or did not
// confirm it.
int ethConfSend(r7zzDirector& director);

// Gives the header function button its magnifier pictures (the refresh of
// the device lists).
void ethConfFunctionButtonPixmaps(r7zzDirector& director);

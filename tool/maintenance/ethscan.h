#pragma once
// The Ethernet discovery in the hands of the controller: the scan that fills
// the detected devices and the IP address selection list, and the recovery
// that makes sure the configured device is reachable before the console,
// the forced format or the firmware loader talk to it over Ethernet.
//
// Both run on the GUI thread; the discovery itself runs in a worker thread
// (ethdiscthreads.h) while the GUI goes on handling events, with the header
// bar's busy indicator shown. While a worker is being waited for, a second
// scan or recovery started from an event does nothing (a scan) or fails
// (a recovery, -1).
class r7zzDirector;

// Refills r7zzDirector::ethDevices, the detected-devices page and the IP
// address selection list, and preselects the device whose address is the
// one under "link/communicationIpAddr" (r7zzDirector::selectedConnDevice,
// -1 when no device has it). Without force nothing happens while the last
// scan's list is valid and the selection names one of its rows.
void ethDevicesScan(r7zzDirector& director, bool force);

// 0 when the configured device may be used: it was found and reported its
// address as ready, or no device with that address answered the discovery
// (the connection to the address then succeeds or fails on its own). -1
// when the configured address is not a valid address, or the device found
// does not report a ready address within the recovery limit.
int ethDeviceRecover(r7zzDirector& director, bool force);

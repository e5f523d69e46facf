/*
 * Runs discovery from the GUI thread. The scan repeatedly runs an ETHFindThread through
 * ethDiscWorkerRun. Each run fetches one device: mode 0 for the first, then 1. The loop stops when
 * a run gives a non-zero result. Each new device is appended to director.ethDevices and to both
 * lists, and the first one at the configured address becomes the selection. ethDeviceRecover runs
 * that scan, then an ETHRec_Thread on the selected device. Every busyStart is paired with one
 * busyStop on each path that passes it.
 */
#include "ethscan.h"

#include <cstring>

#include "ethdiscthreads.h"
#include "gumodeldlista.h"
#include "gumodellistlista.h"
#include "guplainbar.h"
#include "r7zzdirector.h"
#include "r7zzmaintutil.h"
#include "r7zzmenuutils.h"
#include "r7zzsettings.h"
#include "settingsxml.h"
#include "widgetutils.h"

static_assert(sizeof(ETHDeviceInfoT) == 78, "a found device is 78 bytes");

namespace {

// The header bar's busy indicator; calls nest.
void busyStart(r7zzDirector& d) {
  if (guPlainBar* header = menuHeader(d)) header->startLoader();
}
void busyStop(r7zzDirector& d) {
  if (guPlainBar* header = menuHeader(d)) header->stopLoader();
}

// Every field must match byte for byte. So the same serial code seen through a second adapter (a
// different adapterIpAddr) is listed as a second device.
bool sameDevice(const ETHDeviceInfoT& a, const ETHDeviceInfoT& b) {
  return std::memcmp(a.serialCode, b.serialCode, sizeof(a.serialCode)) == 0 &&
         std::memcmp(a.protocolVersion, b.protocolVersion, sizeof(a.protocolVersion)) == 0 &&
         a.ipMode == b.ipMode && std::memcmp(a.mac, b.mac, sizeof(a.mac)) == 0 &&
         std::memcmp(a.ipAddr, b.ipAddr, sizeof(a.ipAddr)) == 0 &&
         std::memcmp(a.subnetMask, b.subnetMask, sizeof(a.subnetMask)) == 0 &&
         std::memcmp(a.gateway, b.gateway, sizeof(a.gateway)) == 0 &&
         std::memcmp(a.adapterIpAddr, b.adapterIpAddr, sizeof(a.adapterIpAddr)) == 0 &&
         std::memcmp(a.adapterSubnetMask, b.adapterSubnetMask, sizeof(a.adapterSubnetMask)) == 0 &&
         std::memcmp(a.adapterDescr, b.adapterDescr, sizeof(a.adapterDescr)) == 0;
}

QString latin1Field(const char* field, std::size_t width) {
  // strnlen stops at width, so a field filled to its width without a NUL still gives at most width
  // characters.
  return QString::fromLatin1(field, static_cast<int>(strnlen(field, width)));
}

bool selectionValid(const r7zzDirector& d) {
  return d.selectedConnDevice >= 0 && d.selectedConnDevice < d.ethDevices.size();
}

}  // namespace

void ethDevicesScan(r7zzDirector& d, bool force) {
  // A scan asked for while a discovery worker is being waited for would
  // share the one discovery engine.
  if (ethDiscWorkerWaiting()) return;
  SettingsXml settings(settingsFilePath());
  // selectionValid also rejects -1. So a list in which the configured device was not found is
  // scanned again even without force.
  if (!force && d.ethDeviceListValid && selectionValid(d)) return;

  busyStart(d);
  d.ethDevices.clear();
  if (d.ethDevicesList != nullptr) d.ethDevicesList->clear();
  if (d.ipAddrSelList != nullptr) d.ipAddrSelList->clear();

  QString configured =
      QString::fromLatin1(settings.value(QStringLiteral("link/communicationIpAddr")).toString().toLatin1());
  std::uint8_t octets[4] = {0, 0, 0, 0};
  const bool configuredValid = IpTextNormalize(configured, octets);
  bool matched = false;

  // mode is 0 on the first pass and 1 from then on. The loop ends when no worker could start
  // (another is being waited for) or the worker gives a non-zero result such as 66 or 67.
  for (int mode = 0;; mode = 1) {
    ETHDeviceInfoT found;
    ETHFindThread worker(mode, &found);
    if (!ethDiscWorkerRun(worker) || worker.result != 0) break;

    bool known = false;
    for (const ETHDeviceInfoT& listed : d.ethDevices) known = known || sameDevice(listed, found);
    // A duplicate still moves the cursor on: continue reaches the mode = 1 step and the next
    // device is fetched.
    if (known) continue;
    d.ethDevices.append(found);
    // The first new device marks the list valid and clears the selection. Only a match found in
    // this scan can set it again.
    if (d.ethDevices.size() == 1) {
      d.ethDeviceListValid = true;
      d.selectedConnDevice = -1;
    }
    if (d.ethDevicesList != nullptr) d.ethDevicesList->addRow(latin1Field(found.serialCode, 11), QString(), false);

    const int row = d.ipAddrSelList != nullptr ? d.ipAddrSelList->rowCount() : d.ethDevices.size() - 1;
    const bool isConfigured = configuredValid && !matched && std::memcmp(found.ipAddr, octets, 4) == 0;
    if (isConfigured) {
      matched = true;
      d.selectedConnDevice = row;
    }
    if (d.ipAddrSelList != nullptr) {
      d.ipAddrSelList->addRow(QStringLiteral("%1.%2.%3.%4\t(%5)")
                                  .arg(found.ipAddr[0])
                                  .arg(found.ipAddr[1])
                                  .arg(found.ipAddr[2])
                                  .arg(found.ipAddr[3])
                                  .arg(latin1Field(found.serialCode, 11)),
                              isConfigured);
      d.ipAddrSelList->setRowIcon(row, WidgetUtils::getModelIcon(2, WidgetUtils::IconNetDevice, true));
    }
  }
  busyStop(d);
}

int ethDeviceRecover(r7zzDirector& d, bool force) {
  if (ethDiscWorkerWaiting()) return -1;
  unsigned char connMode = 0;
  R7ZZProt_LnkDescrT descr{};
  // Both early returns come before busyStart, so no busyStop is owed on them.
  if (!d.ConnectModeGet(&connMode, &descr)) return -1;

  busyStart(d);
  ethDevicesScan(d, force);
  if (!selectionValid(d)) {
    // No device with the configured address answered the discovery. It may
    // still answer at its address (another subnet, or a switch that drops
    // multicast): the connection itself then succeeds or fails and says so.
    busyStop(d);
    return 0;
  }
  // The record is copied, so the serial code the worker points to lives on this stack for the
  // whole wait. It does not depend on d.ethDevices staying unchanged meanwhile.
  const ETHDeviceInfoT device = d.ethDevices.at(d.selectedConnDevice);
  std::uint8_t reported[4] = {0, 0, 0, 0};
  ETHRec_Thread worker(device.serialCode, reported);
  const bool ran = ethDiscWorkerRun(worker);
  busyStop(d);
  // Success needs three things: the worker ran, its last request returned 0, and ipReady is set.
  // Running out of time with ipReady still false gives -1 even when the last request returned 0.
  return ran && worker.result == 0 && worker.ipReady ? 0 : -1;
}

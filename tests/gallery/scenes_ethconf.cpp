// Gallery scenes of the device Ethernet configuration pages as the
// discovery code fills them: the device page of a static and of an
// automatic device, the page while its configuration is sent, the detected
// devices with the refresh button, the address list while a link is open,
// and the manual address page. No scene runs a discovery: the gallery runs
// on the real network.
#include <QTableView>
#include <cstring>

#include "clickablelabel.h"
#include "ethdevconf.h"
#include "ethmaintenance.h"
#include "gallery.h"
#include "gumainstack.h"
#include "gumodeldlista.h"
#include "gumodellistlista.h"
#include "gumodeloptionslista.h"
#include "guplainbar.h"
#include "guplainpagescontainer.h"
#include "proglayout.h"
#include "r7zzdirector.h"
#include "r7zzmenuutils.h"

namespace {

void prepare() {
  static const bool ready = [] {
    gallery::useScratchHome(QStringLiteral("ethconf-"));
    return true;
  }();
  Q_UNUSED(ready);
}

// The discovery and device configuration behind the controllers of these
// scenes.
EthMaintenance& maintenance() {
  static EthMaintenance m;
  return m;
}

QWidget* ethScene(const std::function<void(r7zzDirector&)>& step) {
  prepare();
  r7zzMaintenanceSet(&maintenance());
  auto* stack = new guMainStack;
  auto* director = new r7zzDirector(stack, QStringLiteral("T4kVRTool"), QPixmap(), QStringLiteral("t4kvrtool"));
  r7zzMaintenanceSet(nullptr);
  step(*director);
  return stack;
}

ETHDeviceInfoT sampleDevice(std::uint8_t last, std::uint8_t ipMode, const char* serial) {
  ETHDeviceInfoT d;
  std::memcpy(d.serialCode, serial, qMin(sizeof d.serialCode - 1, std::strlen(serial)));
  std::strcpy(d.protocolVersion, "1.0");
  d.ipMode = ipMode;
  const std::uint8_t ip[4] = {192, 168, 0, last}, mask[4] = {255, 255, 255, 0}, gw[4] = {192, 168, 0, 1};
  const std::uint8_t aip[4] = {192, 168, 0, 100}, amask[4] = {255, 255, 255, 0};
  std::memcpy(d.ipAddr, ip, 4);
  std::memcpy(d.subnetMask, mask, 4);
  std::memcpy(d.gateway, gw, 4);
  std::memcpy(d.adapterIpAddr, aip, 4);
  std::memcpy(d.adapterSubnetMask, amask, 4);
  const std::uint8_t mac[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, last};
  std::memcpy(d.mac, mac, 6);
  std::strcpy(d.adapterDescr, "enp3s0");
  return d;
}

// The device page of a device as the detected-devices page opens it.
void openDevice(r7zzDirector& d, const ETHDeviceInfoT& device) {
  d.ethDevices = {device};
  d.ethDevicesList->clear();
  d.ethDevicesList->addRow(QString::fromLatin1(device.serialCode), QString(), false);
  d.selEthConfMenu(d.ethDevicesList->model()->index(0, 0));
}

}  // namespace

GALLERY_SCENE(ethconf_device_static, "ethconf_device_static",
              [] { return ethScene([](r7zzDirector& d) { openDevice(d, sampleDevice(20, 0, "T4K0000117")); }); });

GALLERY_SCENE(ethconf_device_auto, "ethconf_device_auto",
              [] { return ethScene([](r7zzDirector& d) { openDevice(d, sampleDevice(31, 1, "T4K0000342")); }); });

GALLERY_SCENE(ethconf_device_lower_rows, "ethconf_device_lower_rows", [] {
  return ethScene([](r7zzDirector& d) {
    openDevice(d, sampleDevice(20, 0, "T4K0000117"));
    // The rows below the editable ones: MAC address and the PC's adapter.
    d.ethDevicePage->view()->scrollToBottom();
  });
});

GALLERY_SCENE(ethconf_device_sending, "ethconf_device_sending", [] {
  return ethScene([](r7zzDirector& d) {
    openDevice(d, sampleDevice(20, 0, "T4K0000117"));
    // What the page looks like while ethConfSend waits for the device.
    d.ethConfMenuIconsSet(false, false);
    if (guPlainBar* header = menuHeader(d)) header->startLoader();
  });
});

GALLERY_SCENE(ethconf_devices_list, "ethconf_devices_list", [] {
  return ethScene([](r7zzDirector& d) {
    for (const ETHDeviceInfoT& dev : {sampleDevice(20, 0, "T4K0000117"), sampleDevice(31, 1, "T4K0000342")}) {
      d.ethDevices.append(dev);
      d.ethDevicesList->addRow(QString::fromLatin1(dev.serialCode), QString(), false);
    }
    ethConfFunctionButtonPixmaps(d);
    d.showPage(d.ethDevicesList, true);
  });
});

GALLERY_SCENE(ethconf_ip_selection_linked, "ethconf_ip_selection_linked", [] {
  return ethScene([](r7zzDirector& d) {
    menuSettingWrite(QStringLiteral("link/communicationIpAddr"), QStringLiteral("192.168.0.20"));
    d.connected = true;
    d.selEthConf(d.ethConfMenu->model()->index(0, 0));
    // The scene's controller is not really connected: nothing to close.
    d.connected = false;
  });
});

GALLERY_SCENE(ethconf_manual, "ethconf_manual", [] {
  return ethScene([](r7zzDirector& d) {
    menuSettingWrite(QStringLiteral("link/communicationIpAddr"), QStringLiteral("192.168.0.20"));
    d.selEthConf(d.ethConfMenu->model()->index(2, 0));
  });
});

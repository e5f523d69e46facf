// Gallery scenes of the controller's menus as its slots fill them: the
// options list, the users list, the backup list and the connection
// parameter pages (link type, serial port, baud rate, IP address by hand and
// from the discovery, the Ethernet device page being edited, IP mode), the
// language list and the status bar of a connection attempt.
#include <cstring>

#include "gallery.h"
#include "gumainstack.h"
#include "gumodeldlista.h"
#include "gumodellistlista.h"
#include "gumodeloptionslista.h"
#include "guplainbar.h"
#include "guplainpagescontainer.h"
#include "gustatusbar.h"
#include "proglayout.h"
#include "r7zzdirector.h"
#include "widgetstyles.h"
#include "widgetutils.h"

namespace {

// The controller writes its settings at start-up: keep the gallery's run
// away from the user's own files.
void prepare() {
  static const bool ready = [] {
    gallery::useScratchHome(QStringLiteral("menus-"));
    return true;
  }();
  Q_UNUSED(ready);
}

// The main window with its controller (a child of the stack: it goes with
// the scene); step then brings the controller to the page to show.
QWidget* menuScene(const std::function<void(r7zzDirector&)>& step) {
  prepare();
  auto* stack = new guMainStack;
  auto* director = new r7zzDirector(stack, QStringLiteral("T4kVRTool"), QPixmap(), QStringLiteral("t4kvrtool"));
  step(*director);
  return stack;
}

ETHDeviceInfoT sampleDevice(std::uint8_t last, std::uint8_t ipMode, const char* serial) {
  ETHDeviceInfoT d;
  // Eleven characters fill the field without a terminating zero.
  std::memcpy(d.serialCode, serial, qMin(sizeof d.serialCode, std::strlen(serial)));
  d.ipMode = ipMode;
  const std::uint8_t ip[4] = {192, 168, 0, last}, mask[4] = {255, 255, 255, 0}, gw[4] = {192, 168, 0, 1};
  for (int i = 0; i < 4; ++i) {
    d.ipAddr[i] = ip[i];
    d.subnetMask[i] = mask[i];
    d.gateway[i] = gw[i];
  }
  const std::uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, last};
  for (int i = 0; i < 6; ++i) d.mac[i] = mac[i];
  return d;
}

QString serialText(const ETHDeviceInfoT& d) {
  return QString::fromLatin1(d.serialCode, static_cast<int>(qstrnlen(d.serialCode, sizeof d.serialCode)));
}

QString ipText(const std::uint8_t* o) { return QStringLiteral("%1.%2.%3.%4").arg(o[0]).arg(o[1]).arg(o[2]).arg(o[3]); }

// Two devices as the discovery lists them.
void discover(r7zzDirector& d) {
  d.ethDevices = {sampleDevice(20, 0, "T4K00000117"), sampleDevice(31, 1, "T4K00000342")};
  d.ipAddrSelList->clear();
  for (const ETHDeviceInfoT& dev : d.ethDevices) {
    d.ipAddrSelList->addRow(QStringLiteral("%1\t(%2)").arg(ipText(dev.ipAddr), serialText(dev)),
                            false);
  }
  for (int r = 0; r < d.ethDevices.size(); ++r)
    d.ipAddrSelList->setRowIcon(r, WidgetUtils::getModelIcon(2, WidgetUtils::IconNetDevice, true));
  d.ipAddrSelList->selectRadio(0);
}

}  // namespace

GALLERY_SCENE(menus_options, "menus_options", [] {
  return menuScene([](r7zzDirector& d) {
    d.Settings();
    d.Options();
  });
});

GALLERY_SCENE(menus_users, "menus_users", [] {
  return menuScene([](r7zzDirector& d) {
    d.Settings();
    d.Users();
  });
});

GALLERY_SCENE(menus_backup, "menus_backup", [] {
  return menuScene([](r7zzDirector& d) {
    d.Settings();
    d.BackupRestore();
  });
});

GALLERY_SCENE(menus_conn_params, "menus_conn_params", [] {
  return menuScene([](r7zzDirector& d) {
    d.Options();
    d.selOption(d.optionsMenu->model()->index(1, 0));
  });
});

GALLERY_SCENE(menus_conn_config, "menus_conn_config", [] {
  return menuScene([](r7zzDirector& d) {
    d.Options();
    d.selOption(d.optionsMenu->model()->index(1, 0));
    // Ethernet with the slow time-out, as chosen on the two lists.
    d.connModeListMenu(d.connTypeList->model()->index(1, 1));
    d.connTimeOutListMenu(d.connTimeOutList->model()->index(1, 1));
    d.connParams(d.connParamsMenu->model()->index(0, 0));
  });
});

GALLERY_SCENE(menus_com_config, "menus_com_config", [] {
  return menuScene([](r7zzDirector& d) {
    d.connModeListMenu(d.connTypeList->model()->index(0, 1));
    d.Options();
    d.selOption(d.optionsMenu->model()->index(1, 0));
    d.connParams(d.connParamsMenu->model()->index(1, 0));
    d.baudListMenu(d.baudList->model()->index(2, 1));
  });
});

GALLERY_SCENE(menus_baud_list, "menus_baud_list", [] {
  return menuScene([](r7zzDirector& d) {
    d.connModeListMenu(d.connTypeList->model()->index(0, 1));
    d.connParams(d.connParamsMenu->model()->index(1, 0));
    d.selComConf(d.comConfPage->model()->index(1, guModelOptionsListA::ColAction));
  });
});

GALLERY_SCENE(menus_ip_selection, "menus_ip_selection", [] {
  return menuScene([](r7zzDirector& d) {
    d.connModeListMenu(d.connTypeList->model()->index(1, 1));
    d.connParams(d.connParamsMenu->model()->index(2, 0));
    discover(d);
    d.showPage(d.ipAddrSelList, true);
  });
});

GALLERY_SCENE(menus_ip_manual, "menus_ip_manual", [] {
  return menuScene([](r7zzDirector& d) {
    d.connModeListMenu(d.connTypeList->model()->index(1, 1));
    d.connParams(d.connParamsMenu->model()->index(2, 0));
    d.ipManualEditPage->clear();
    d.ipManualEditPage->addRow(QStringLiteral("XT_IP_ADDRESS"), QString(), QStringLiteral("192.168.0.20"),
                               guModelOptionsListA::KindTyped);
    d.showPage(d.ipManualEditPage, true);
  });
});

GALLERY_SCENE(menus_eth_device, "menus_eth_device", [] {
  return menuScene([](r7zzDirector& d) {
    discover(d);
    d.shownDevice = 0;
    d.editDevice = d.ethDevices.at(0);
    const ETHDeviceInfoT& dev = d.editDevice;
    guModelOptionsListA* p = d.ethDevicePage;
    p->clear();
    p->addRow(QStringLiteral("XT_SERIAL_NUMBER"), QString(), serialText(dev),
              guModelOptionsListA::KindDisplay);
    p->addRow(QStringLiteral("XT_IP_MODE"), QString(), QStringLiteral("ST_STATIC_IP"), guModelOptionsListA::KindList);
    p->addRow(QStringLiteral("XT_IP_ADDRESS"), QString(), QStringLiteral("192.168.0.21"),
              guModelOptionsListA::KindTyped);
    p->addRow(QStringLiteral("XT_SUBNET_MASK"), QString(), ipText(dev.subnetMask), guModelOptionsListA::KindTyped);
    p->addRow(QStringLiteral("XT_DEFAULT_GATEWAY"), QString(), ipText(dev.gateway), guModelOptionsListA::KindTyped);
    p->addRow(QStringLiteral("XT_MAC_ADDRESS"), QString(), QStringLiteral("00:1A:2B:3C:4D:14"),
              guModelOptionsListA::KindDisplay);
    d.showPage(p, true);
    // The address was just typed: the page waits for OK or Cancel.
    p->progLayout()->okcancSetVisible(true);
    emit p->enablingHomeSIGN(false);
    emit p->enablingBackSIGN(false);
  });
});

GALLERY_SCENE(menus_ip_mode, "menus_ip_mode", [] {
  return menuScene([](r7zzDirector& d) {
    d.editDevice = sampleDevice(31, 1, "T4K00000342");
    d.ethDevicePage->clear();
    d.ethDevicePage->addRow(QStringLiteral("XT_SERIAL_NUMBER"), QString(), QStringLiteral("T4K00000342"),
                            guModelOptionsListA::KindDisplay);
    d.ethDevicePage->addRow(QStringLiteral("XT_IP_MODE"), QString(), QStringLiteral("ST_AUTO_IP"),
                            guModelOptionsListA::KindList);
    d.showPage(d.ethDevicePage, true);
    d.connEthParams(d.ethDevicePage->model()->index(1, guModelOptionsListA::ColAction));
  });
});

// The language list as the controller builds it from the shipped databases
// (each row the language's own name), and the status bar while a connection
// attempt runs.
GALLERY_SCENE(menus_language, "menus_language", [] {
  return menuScene([](r7zzDirector& d) {
    d.Settings();
    d.Options();
    d.selOption(d.optionsMenu->model()->index(0, 0));
  });
});

GALLERY_SCENE(menus_connecting, "menus_connecting", [] {
  return menuScene([](r7zzDirector& d) {
    d.mainStackGet()->pagesContainer()->statusBar()->beginBusy(r7zzDirector::tr("ST_CONNECTING"));
  });
});

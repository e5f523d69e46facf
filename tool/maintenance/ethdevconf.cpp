/*
 * Builds and drives the Ethernet configuration pages held by the director. selEthConf routes a
 * menu row to the address list, the detected-device list or the manual address page.
 * selEthConfMenu picks a detected device and hands it to updEthConfMenu, which copies it into
 * selectedDevice and editDevice and fills the device page. ethConfMenuIconsSet keeps the page lock
 * and the row icons in step. ethConfSend reads the rows back, runs the configuration worker and,
 * in automatic mode, the recovery worker, then rescans.
 */
#include "ethdevconf.h"

#include <QTableView>
#include <cstdio>
#include <cstring>

#include "clickablelabel.h"
#include "ethdiscthreads.h"
#include "ethscan.h"
#include "gumodeldlista.h"
#include "gumodellistlista.h"
#include "gumodeloptionslista.h"
#include "guplainbar.h"
#include "proglayout.h"
#include "r7zzdirector.h"
#include "r7zzguiutils.h"
#include "r7zzmenuutils.h"
#include "r7zzsettings.h"
#include "settingsxml.h"
#include "widgetstyles.h"
#include "widgetutils.h"

namespace {

// Read anew from the given settings object on every call, so a page always shows the address as
// currently stored.
QString storedAddress(SettingsXml& settings) {
  return settings.value(QStringLiteral("link/communicationIpAddr")).toString();
}

QString dotted(const std::uint8_t* o) {
  return QStringLiteral("%1.%2.%3.%4").arg(o[0]).arg(o[1]).arg(o[2]).arg(o[3]);
}

QString latin1Field(const char* field, std::size_t width) {
  // strnlen stops at the first NUL or at width, so a field filled to its full width without a
  // terminator is still read no further than width bytes.
  return QString::fromLatin1(field, static_cast<int>(strnlen(field, width)));
}

// Six bytes as two-digit hex with leading zeros, joined by colons and upper-cased: 0x0a first
// gives "0A:…".
QString macText(const std::uint8_t* m) {
  QString text;
  for (int i = 0; i < 6; ++i) {
    if (i > 0) text += QLatin1Char(':');
    text += QStringLiteral("%1").arg(m[i], 2, 16, QLatin1Char('0'));
  }
  return text.toUpper();
}

// Four numbers "%u.%u.%u.%u", each byte the low 8 bits of its number; the
// field stays 0.0.0.0 unless all four are read.
void rowAddressRead(const QString& text, std::uint8_t out[4]) {
  std::memset(out, 0, 4);
  unsigned v[4] = {};
  const QByteArray latin = text.toLatin1();
  if (std::sscanf(latin.constData(), "%u.%u.%u.%u", &v[0], &v[1], &v[2], &v[3]) != 4) return;
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(v[i] & 0xFFu);
}

// The list takes no touches from anybody but its owner then.
void listTouchesOff(r7zzDirector& d, guModellistListA* list) {
  QTableView* view = list->progLayout()->viewPtr();
  // Drops every connection from the view's clicked signal to the list and to the director, so a
  // later connect does not add a second slot call per click.
  QObject::disconnect(view, SIGNAL(clicked(QModelIndex)), list, nullptr);
  QObject::disconnect(view, SIGNAL(clicked(QModelIndex)), &d, nullptr);
}

void functionButtonVisible(r7zzDirector& d, bool visible) {
  // menuHeader can give null; then the button is left as it is.
  if (guPlainBar* header = menuHeader(d)) header->functionButton()->setVisible(visible);
}

void busyStart(r7zzDirector& d) {
  if (guPlainBar* header = menuHeader(d)) header->startLoader();
}
void busyStop(r7zzDirector& d) {
  if (guPlainBar* header = menuHeader(d)) header->stopLoader();
}

}  // namespace

void ethConfFunctionButtonPixmaps(r7zzDirector& d) {
  guPlainBar* header = menuHeader(d);
  if (header == nullptr) return;
  const int percent = WidgetStyles::getRescalePercent();
  const QSize icon(WidgetStyles::calculateRescaledValue(38, percent), WidgetStyles::calculateRescaledValue(38, percent));
  const QSize frame(WidgetStyles::calculateRescaledValue(86, percent), WidgetStyles::calculateRescaledValue(86, percent));
  const QString path = QStringLiteral(":/IMAGES/images/widgetcontrols/zoom.svg");
  header->functionButton()->setPixmapEnabled(
      WidgetUtils::getPixmapFromSVG(path, icon, WidgetStyles::getOnPrimaryColor(), true, frame, 100));
  header->functionButton()->setPixmapDisabled(
      WidgetUtils::getPixmapFromSVG(path, icon, WidgetStyles::getOnPrimaryColor(), false, frame, 100));
}

void selEthConf(r7zzDirector& d, const QModelIndex& index) {
  if (!index.isValid()) return;
  SettingsXml settings(settingsFilePath());
  switch (index.row()) {
    case 0: {
      guModellistListA* list = d.ipAddrSelList;
      if (list == nullptr) return;
      // Without a link the scan fills the list. With a link and no known connected device, the
      // list shows one row. With a link and a known device, the list is left as it is.
      if (!d.connected) {
        ethDevicesScan(d, false);
      } else if (d.selectedConnDevice < 0) {
        // The link in use, shown as the one choice there is.
        d.ethDeviceListValid = false;
        list->clear();
        // The stored address and the label, separated by a tab. The Latin-1 round trip replaces
        // characters outside Latin-1.
        list->addRow(QStringLiteral("%1\t(%2)")
                         .arg(QString::fromLatin1(storedAddress(settings).toLatin1()),
                              QLatin1String(kEthConfLinkedDeviceLabel)),
                     true);
      }
      listTouchesOff(d, list);
      // Clicks are wired back only when no link is open; with a link the list only shows.
      if (!d.connected) {
        QTableView* view = list->progLayout()->viewPtr();
        QObject::connect(view, SIGNAL(clicked(QModelIndex)), list, SLOT(viewClick(QModelIndex)));
        QObject::connect(view, SIGNAL(clicked(QModelIndex)), &d, SLOT(selIPAddress(QModelIndex)));
        ethConfFunctionButtonPixmaps(d);
      }
      d.showPage(list, true);
      // The refresh button is offered only while no link is open.
      functionButtonVisible(d, !d.connected);
      break;
    }
    case 1:
      // Does nothing while a link is open or before the devices page exists.
      if (d.connected || d.ethDevicesList == nullptr) return;
      ethDevicesScan(d, false);
      ethConfFunctionButtonPixmaps(d);
      d.showPage(d.ethDevicesList, true);
      functionButtonVisible(d, true);
      break;
    case 2: {
      guModelOptionsListA* page = d.ipManualEditPage;
      if (page == nullptr) return;
      page->clear();
      // One typed row, prefilled with the stored address.
      page->addRow(QStringLiteral("XT_IP_ADDRESS"), QString(), storedAddress(settings),
                   guModelOptionsListA::KindTyped);
      page->setRowIcon(0, WidgetUtils::getModelIcon(2, WidgetUtils::IconEdit, true));
      d.showPage(page, true);
      break;
    }
    default:
      break;
  }
}

void selEthConfMenu(r7zzDirector& d, const QModelIndex& index) {
  if (!index.isValid() || d.ethDevicePage == nullptr) return;
  const int row = index.row();
  // The row must index ethDevices; a stale index from the view is ignored.
  if (row < 0 || row >= d.ethDevices.size()) return;
  functionButtonVisible(d, false);
  d.shownDevice = row;
  // A copy, so later changes to ethDevices do not alter the shown device.
  const ETHDeviceInfoT device = d.ethDevices.at(row);
  updEthConfMenu(d, device);
  d.showPage(d.ethDevicePage, true);
}

void updEthConfMenu(r7zzDirector& d, const ETHDeviceInfoT& device) {
  d.selectedDevice = device;
  // selectedDevice keeps the device as detected. editDevice is the working copy that the row
  // editors change, and ethConfSend restores the icons from selectedDevice's mode after a failure.
  d.editDevice = d.selectedDevice;
  guModelOptionsListA* page = d.ethDevicePage;
  if (page == nullptr) return;
  const ETHDeviceInfoT& e = d.editDevice;
  const bool automatic = e.ipMode == ethIpAuto;
  page->clear();
  page->addRow(QStringLiteral("XT_SERIAL_NUMBER"), QString(), latin1Field(e.serialCode, sizeof(e.serialCode)),
               guModelOptionsListA::KindDisplay);
  page->addRow(QStringLiteral("XT_IP_MODE"), QString(),
               automatic ? QStringLiteral("XT_AUTO_IP") : QStringLiteral("XT_STATIC_IP"), guModelOptionsListA::KindList);
  // Radio 1 is automatic and 0 is static, the same reading that ethConfSend uses.
  if (d.ipModeList != nullptr) d.ipModeList->selectRadio(automatic ? 1 : 0);
  page->addRow(QStringLiteral("XT_IP_ADDRESS"), QString(), dotted(e.ipAddr), guModelOptionsListA::KindTyped);
  page->addRow(QStringLiteral("XT_SUBNET_MASK"), QString(), dotted(e.subnetMask), guModelOptionsListA::KindTyped);
  page->addRow(QStringLiteral("XT_DEFAULT_GATEWAY"), QString(), dotted(e.gateway), guModelOptionsListA::KindTyped);
  page->addRow(QStringLiteral("XT_MAC_ADDRESS"), QString(), macText(e.mac), guModelOptionsListA::KindDisplay);
  page->addRow(QStringLiteral("XT_ADAPTER_IP_ADDRESS"), QString(), dotted(e.adapterIpAddr),
               guModelOptionsListA::KindDisplay);
  page->addRow(QStringLiteral("XT_ADAPTER_SUBNET_MASK"), QString(), dotted(e.adapterSubnetMask),
               guModelOptionsListA::KindDisplay);
  page->addRow(QStringLiteral("XT_ADAPTER_DESCRIPTION"), QString(),
               latin1Field(e.adapterDescr, sizeof(e.adapterDescr)), guModelOptionsListA::KindDisplay);
  // The address rows are editable only in static mode; the mode row always is.
  ethConfMenuIconsSet(d, !automatic, true);
}

void ethConfMenuIconsSet(r7zzDirector& d, bool addressRowsEnabled, bool modeRowEnabled) {
  // The lock is set before the row check, so it follows modeRowEnabled even on an unfilled page.
  d.ethDevicePageLocked = !modeRowEnabled;
  guModelOptionsListA* page = d.ethDevicePage;
  // Rows up to the gateway (five rows) must exist, or no icons are set.
  if (page == nullptr || page->rowCount() <= ethConfRowGateway) return;
  page->setRowIcon(ethConfRowIpMode, WidgetUtils::getModelIcon(2, WidgetUtils::IconList, modeRowEnabled));
  const QPixmap address = WidgetUtils::getModelIcon(2, WidgetUtils::IconEdit, addressRowsEnabled);
  for (int row : {ethConfRowIpAddr, ethConfRowSubnet, ethConfRowGateway}) page->setRowIcon(row, address);
}

int ethConfSend(r7zzDirector& d) {
  guModelOptionsListA* page = d.ethDevicePage;
  // Returns -1 without a message when the page is not filled.
  if (page == nullptr || page->rowCount() <= ethConfRowGateway) return -1;
  busyStart(d);
  // Every editable row looks inactive, and the editors ignore touches, while
  // the send runs.
  ethConfMenuIconsSet(d, false, false);

  char serial[11] = {};
  const QByteArray serialText = page->getValue(ethConfRowSerial).toLatin1();
  // At most 10 bytes go into the 11-byte zeroed buffer, so the serial stays terminated; a longer
  // text is cut.
  std::memcpy(serial, serialText.constData(), static_cast<std::size_t>(qMin(serialText.size(), 10)));
  // Without the mode list the mode counts as static.
  const bool automatic = d.ipModeList != nullptr && d.ipModeList->selected() == 1;
  // What is sent is what the rows show, in automatic mode too.
  std::uint8_t ip[4], mask[4], gateway[4];
  rowAddressRead(page->getValue(ethConfRowIpAddr), ip);
  rowAddressRead(page->getValue(ethConfRowSubnet), mask);
  rowAddressRead(page->getValue(ethConfRowGateway), gateway);

  ETHConfThread conf(serial, automatic ? 1 : 0, ip, mask, gateway);
  const bool ran = ethDiscWorkerRun(conf);
  if (!ran || conf.result != 0) {
    busyStop(d);
    // Icons go back to the detected device's mode, and the page is unlocked.
    ethConfMenuIconsSet(d, d.selectedDevice.ipMode != ethIpAuto, true);
    showMessageBox(1, r7zzDirector::tr("ST_ETHERNET_CONFIGURATION_ERROR"), d.currentPage(), -1);
    return -1;
  }
  // In static mode the confirmed configuration ends the send.
  if (!automatic) {
    busyStop(d);
    return 0;
  }
  // The device takes its new address itself; the recovery asks it until it
  // reports the address as ready.
  ETHRec_Thread recovery(serial, ip);
  // Done only once the device has confirmed its new address as ready.
  const bool recovered = ethDiscWorkerRun(recovery) && recovery.result == 0 && recovery.ipReady;
  // The device list is rescanned only after the new address is confirmed as ready.
  if (recovered) ethDevicesScan(d, true);
  busyStop(d);
  // A failed recovery returns -1 without a message box.
  return recovered ? 0 : -1;
}

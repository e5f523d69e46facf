// Connection parameter pages of the controller: link type and time-out,
// serial port and baud rate, the device's IP address (picked from the
// devices the Ethernet discovery found, or typed), and a detected device's
// own Ethernet configuration edited on the Ethernet device page.
//
// Every link setting is written to the settings file at once; it takes
// effect at the next connect.
#include <QTableView>

#include "gumainstack.h"
#include "gumodeldlista.h"
#include "gumodellistlista.h"
#include "gumodeloptionslista.h"
#include "proglayout.h"
#include "r7zzdirector.h"
#include "r7zzmenuutils.h"
#include "widgetutils.h"

namespace {

// Column of an option row that opens its entry.
constexpr int editColumn = guModelOptionsListA::ColAction;
// Column of a choice row (its text).
constexpr int choiceColumn = Modellist::ColText;

// Whole-text patterns of the keyboard entries.
// COM port: 1 to 256, no leading zero.
const char* const comPortPattern = "[1-9]|[1-9][0-9]|1[0-9][0-9]|2[0-4][0-9]|25[0-6]";
// An IPv4 address: four numbers 0 to 255 (leading zeros allowed).
const char* const ipv4Pattern =
    "((25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.){3}(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)";

// Rows of the Ethernet device page.
enum EthDeviceRowE { ethRowIpMode = 1, ethRowIpAddr = 2, ethRowSubnet = 3, ethRowGateway = 4 };

// Baud rates of the baud rate list, by row.
constexpr int baudRates[] = {115200, 230400, 460800, 921600};

QWidget* keyboardParent(const r7zzDirector& d) {
  QWidget* p = d.currentPage();
  return p ? p : static_cast<QWidget*>(d.mainStack);
}

// The selection icon of the IP address selection list's rows.
QPixmap ipSelectionIcon() { return WidgetUtils::getModelIcon(2, WidgetUtils::IconNetDevice, true); }

}  // namespace

void r7zzDirector::connModeListMenu(const QModelIndex& index) {
  if (!index.isValid()) return;
  const int row = index.row();
  if (row == 0 || row == 1) {
    if (menuSettingWrite(QStringLiteral("link/connMode"), row) && connConfPage)
      connConfPage->setValue(0, row == 0 ? QStringLiteral("ST_COM_PORT") : QStringLiteral("ST_ETHERNET_PORT"));
  }
  // Only the configuration page of the chosen link type can be opened.
  if (connParamsMenu) {
    connParamsMenu->setReadOnly(1, row != 0);
    connParamsMenu->setReadOnly(2, row != 1);
  }
}

void r7zzDirector::connTimeOutListMenu(const QModelIndex& index) {
  if (!index.isValid()) return;
  const int row = index.row();
  if (row != 0 && row != 1) return;
  if (menuSettingWrite(QStringLiteral("link/connTimeOut"), row) && connConfPage)
    connConfPage->setValue(1, row == 0 ? QStringLiteral("ST_TIMEOUT_NORMAL") : QStringLiteral("ST_TIMEOUT_SLOW"));
}

void r7zzDirector::selComConf(const QModelIndex& index) {
  if (!index.isValid() || index.column() != editColumn || !comConfPage) return;
  if (index.row() == 0) {
    const QString current = QString::number(comConfPage->getValue(0).trimmed().toInt());
    bool confirmed = false;
    const QString text = menuKeyboardEntry(keyboardParent(*this), 1, tr("ST_COMMUNICATION_PORT"), current,
                                           QLatin1String(comPortPattern), false, &confirmed);
    if (!confirmed) return;
    if (menuSettingWrite(QStringLiteral("link/communicationPort"), text)) comConfPage->setValue(0, text);
  } else if (index.row() == 1) {
    if (baudList) showPage(baudList, true);
  }
}

void r7zzDirector::baudListMenu(const QModelIndex& index) {
  // The baud rate is stored at once: it has no OK/Cancel of its own, and
  // the Ethernet device page has nothing to do with it.
  if (!index.isValid()) return;
  const int row = index.row();
  if (row > 3) return;
  const int baud = baudRates[row < 0 ? 0 : row];
  if (menuSettingWrite(QStringLiteral("link/baudRate"), baud) && comConfPage)
    comConfPage->setValue(1, QString::number(baud));
}

void r7zzDirector::selIPAddress(const QModelIndex& index) {
  if (!index.isValid() || index.column() != choiceColumn) return;
  const int row = index.row();
  if (row < 0 || row >= ethDevices.size()) return;
  selectedDevice = ethDevices.at(row);
  editDevice = ethDevices.at(row);
  selectedConnDevice = row;
  menuSettingWrite(QStringLiteral("link/communicationIpAddr"), menuIpv4Text(selectedDevice.ipAddr));
}

void r7zzDirector::connIPManualEdit(const QModelIndex& index) {
  if (!index.isValid() || index.column() != editColumn || index.row() != 0) return;
  // The address of the running connection is not changed under it.
  if (connected || !ipManualEditPage) return;
  bool confirmed = false;
  const QString text = menuKeyboardEntry(keyboardParent(*this), 1, tr("ST_IP_ADDRESS"),
                                         ipManualEditPage->getValue(0), QLatin1String(ipv4Pattern), false,
                                         &confirmed);
  if (!confirmed) return;
  if (!menuSettingWrite(QStringLiteral("link/communicationIpAddr"), text)) return;
  ipManualEditPage->setValue(0, text);

  // The typed address names the connection device when a detected device has it.
  selectedConnDevice = -1;
  const int rows = ipAddrSelList ? ipAddrSelList->rowCount() : 0;
  for (int r = 0; r < rows; ++r) ipAddrSelList->setRowIcon(r, ipSelectionIcon());
  std::uint8_t octets[4] = {};
  if (menuIpv4Parse(text, octets)) {
    for (int i = 0; i < ethDevices.size(); ++i) {
      const ETHDeviceInfoT& d = ethDevices.at(i);
      if (d.ipAddr[0] == octets[0] && d.ipAddr[1] == octets[1] && d.ipAddr[2] == octets[2] &&
          d.ipAddr[3] == octets[3]) {
        selectedConnDevice = i;
        if (i < rows) ipAddrSelList->setRowIcon(i, ipSelectionIcon());
        break;
      }
    }
  }
  // The list's mark shows the device the next connect uses (none for an
  // address no detected device has).
  if (ipAddrSelList) ipAddrSelList->selectRadio(selectedConnDevice);
}

void r7zzDirector::connEthParams(const QModelIndex& index) {
  if (!index.isValid() || index.column() != editColumn || !ethDevicePage) return;
  if (ethDevicePageLocked) return;
  const int row = index.row();
  if (row == ethRowIpMode) {
    if (ipModeList) ipModeList->selectRadio(editDevice.ipMode == ethIpAuto ? 1 : 0);
    emit ethDevicePage->enablingBackSIGN(true);
    if (ipModeList) showPage(ipModeList, true);
    return;
  }
  if (row != ethRowIpAddr && row != ethRowSubnet && row != ethRowGateway) return;
  // Address, mask and gateway are the device's own only in static mode.
  if (editDevice.ipMode == ethIpAuto) return;

  const char* title = row == ethRowIpAddr ? "ST_IP_ADDRESS" : row == ethRowSubnet ? "ST_SUBNET_MASK"
                                                                                   : "ST_DEFAULT_GATEWAY";
  const QString previous = ethDevicePage->getValue(row);
  bool confirmed = false;
  const QString text = menuKeyboardEntry(keyboardParent(*this), 1, tr(title), previous,
                                         QLatin1String(ipv4Pattern), false, &confirmed);
  if (!confirmed) return;
  ethDevicePage->setValue(row, text);
  std::uint8_t octets[4] = {};
  if (!menuIpv4Parse(text, octets)) {
    ethDevicePage->setValue(row, previous);
    return;
  }
  std::uint8_t* field = row == ethRowIpAddr ? editDevice.ipAddr : row == ethRowSubnet ? editDevice.subnetMask
                                                                                      : editDevice.gateway;
  for (int i = 0; i < 4; ++i) field[i] = octets[i];
  // The page now holds an edit: the user must confirm or discard it.
  ethDevicePage->progLayout()->okcancSetVisible(true);
  emit ethDevicePage->enablingHomeSIGN(false);
  emit ethDevicePage->enablingBackSIGN(false);
}

void r7zzDirector::connIPMode(const QModelIndex& index) {
  if (!index.isValid() || index.column() != choiceColumn || !ipModeList || !ethDevicePage) return;
  const int row = index.row();
  const bool toStatic = row == 0 && editDevice.ipMode == ethIpAuto;
  const bool toAuto = row == 1 && editDevice.ipMode == ethIpStatic;
  if (!toStatic && !toAuto) return;

  // The list's own mark first, then this slot, for the clicks to come. Only
  // these two receivers are made again: the page layout's own relay of the
  // view's clicks stays as it is.
  QTableView* view = ipModeList->view();
  disconnect(view, SIGNAL(clicked(QModelIndex)), ipModeList, nullptr);
  disconnect(view, SIGNAL(clicked(QModelIndex)), this, nullptr);
  connect(view, SIGNAL(clicked(QModelIndex)), ipModeList, SLOT(viewClick(QModelIndex)));
  connect(view, SIGNAL(clicked(QModelIndex)), this, SLOT(connIPMode(QModelIndex)));

  ethDevicePage->progLayout()->okcancSetVisible(true);
  emit ethDevicePage->enablingHomeSIGN(false);
  ethDevicePage->setValue(ethRowIpMode, toAuto ? QStringLiteral("ST_AUTO_IP") : QStringLiteral("ST_STATIC_IP"));
  editDevice.ipMode = toAuto ? ethIpAuto : ethIpStatic;
  ethConfMenuIconsSet(toStatic, true);
}

void r7zzDirector::SetEthParamSave() {
  if (!ethDevicePage) return;
  ethDevicePage->progLayout()->okcancSetVisible(false);
  if (ethConfSend() == 0) {
    ethDevicesScan(true);
    Back();
  } else if (shownDevice >= 0 && shownDevice < ethDevices.size()) {
    // The failure was reported by the send; the edits go.
    updEthConfMenu(ethDevices.at(shownDevice));
  }
  emit ethDevicePage->enablingHomeSIGN(true);
  emit ethDevicePage->enablingBackSIGN(true);
}

void r7zzDirector::SetEthParamAbort() {
  if (!ethDevicePage) return;
  if (shownDevice >= 0 && shownDevice < ethDevices.size()) updEthConfMenu(ethDevices.at(shownDevice));
  ethDevicePage->progLayout()->okcancSetVisible(false);
  emit ethDevicePage->enablingHomeSIGN(true);
  emit ethDevicePage->enablingBackSIGN(true);
}

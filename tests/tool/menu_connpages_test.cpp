// Connection parameter pages: link settings written at once, the keyboards'
// validators, the device chosen by address, and the Ethernet device page's
// edit state.
#include <QTableView>

#include "clickablelabel.h"
#include "gumainstack.h"
#include "gumodeldlista.h"
#include "gumodellistlista.h"
#include "gumodeloptionslista.h"
#include "guplainbar.h"
#include "guplainpagescontainer.h"
#include "menutest.h"
#include "proglayout.h"
#include "r7zzsettings.h"
#include "settingsxml.h"

using namespace menutest;

namespace {

// kEdit is the action column of option pages, which opens a keyboard or a sub-list. kChoice is the
// text column of plain lists, which picks a row. touch() presses one of these.
constexpr int kEdit = guModelOptionsListA::ColAction;
constexpr int kChoice = Modellist::ColText;

// Each helper does what the maintenance object does before a page appears, so a test can then
// drive the page's slots directly.
class ConnPages : public MenuFixture {
 protected:
  // A fresh settings object each time: what another reader sees now.
  static QVariant setting(const char* key) {
    // A new SettingsXml reads the file again, so a match proves the value was written out at once
    // and was not only held in memory.
    SettingsXml s(settingsFilePath());
    return s.value(QLatin1String(key));
  }
  // Builds a model index so a test can call a slot with it directly. This covers columns or states
  // where touch() would not reach the slot.
  static QModelIndex at(QWidget* page, int row, int column) {
    return qobject_cast<guListPage*>(page)->model()->index(row, column);
  }
  // The device page turns both header buttons off while an edit waits for OK or Cancel, and turns
  // them back on afterwards.
  bool homeClickable() const { return header()->homeButton()->isClickEnabled(); }
  bool backClickable() const { return header()->backButton()->isClickEnabled(); }
  // Detected devices, listed on the IP address selection list.
  void detect(const QList<ETHDeviceInfoT>& devices) {
    // Keeps ethDevices and the list rows in the same order, so list row i is device i. The
    // selection checks compare against these indexes.
    d->ethDevices = devices;
    d->ipAddrSelList->clear();
    for (const ETHDeviceInfoT& dev : devices)
      d->ipAddrSelList->addRow(QStringLiteral("%1.%2.%3.%4").arg(dev.ipAddr[0]).arg(dev.ipAddr[1]).arg(dev.ipAddr[2]).arg(dev.ipAddr[3]),
                               false);
  }
  // The Ethernet device page of device i, as the maintenance fills it.
  void openDevicePage(int i) {
    const ETHDeviceInfoT& dev = d->ethDevices.at(i);
    guModelOptionsListA* p = d->ethDevicePage;
    // Clearing first stops a second call, for another device, from adding rows below the old ones.
    p->clear();
    auto ip = [](const std::uint8_t* o) { return QStringLiteral("%1.%2.%3.%4").arg(o[0]).arg(o[1]).arg(o[2]).arg(o[3]); };
    // The row order is fixed: 0 serial, 1 IP mode, 2 address, 3 mask, 4 gateway. The tests touch
    // rows by these numbers, and the serial row is display-only.
    p->addRow("XT_SERIAL_NUMBER", QString(), "S1", guModelOptionsListA::KindDisplay);
    // A nonzero ipMode shows as automatic, zero as static.
    p->addRow("XT_IP_MODE", QString(), dev.ipMode ? "ST_AUTO_IP" : "ST_STATIC_IP", guModelOptionsListA::KindList);
    p->addRow("XT_IP_ADDRESS", QString(), ip(dev.ipAddr), guModelOptionsListA::KindTyped);
    p->addRow("XT_SUBNET_MASK", QString(), ip(dev.subnetMask), guModelOptionsListA::KindTyped);
    p->addRow("XT_DEFAULT_GATEWAY", QString(), ip(dev.gateway), guModelOptionsListA::KindTyped);
    d->shownDevice = i;
    // editDevice is the working copy that edits change. ethDevices keeps the device as detected,
    // and Cancel brings the page back to it.
    d->editDevice = dev;
    // Unlocked so clicks reach the editors. One test sets the lock afterwards to check that clicks
    // are ignored.
    d->ethDevicePageLocked = false;
    d->showPage(p, true);
    // Home and Back start usable. A taken edit turns them off.
    header()->homeButton()->setClickEnabled(true);
    header()->backButton()->setClickEnabled(true);
  }
  ProgLayout* deviceLayout() const { return d->ethDevicePage->progLayout(); }
};

// The rows 1, 0, 1 switch back and forth, so each pick must overwrite the last. Row 0 is COM and
// row 1 is Ethernet. Menu row 1, the COM configuration, is clickable only for COM, and row 2 only
// for Ethernet. Row 0 stays clickable for both.
TEST_F(ConnPages, LinkTypeIsStoredAtOnceAndOpensOnlyItsConfiguration) {
  d->showPage(d->connTypeList, true);
  for (int row : {1, 0, 1}) {
    SCOPED_TRACE(row);
    ASSERT_TRUE(touch(d->connTypeList, row, kChoice));
    // The stored link mode equals the picked row index.
    EXPECT_EQ(setting("link/connMode").toInt(), row);
    EXPECT_EQ(d->connConfPage->getValue(0), row == 0 ? "ST_COM_PORT" : "ST_ETHERNET_PORT");
    EXPECT_EQ(d->connParamsMenu->isRowClickable(1), row == 0);
    EXPECT_EQ(d->connParamsMenu->isRowClickable(2), row == 1);
    EXPECT_TRUE(d->connParamsMenu->isRowClickable(0));
  }
}

TEST_F(ConnPages, TimeOutIsStoredAtOnce) {
  for (int row : {1, 0}) {
    SCOPED_TRACE(row);
    // Row 0 stores normal timeout and row 1 stores slow, both written at once.
    ASSERT_TRUE(touch(d->connTimeOutList, row, kChoice));
    EXPECT_EQ(setting("link/connTimeOut").toInt(), row);
    EXPECT_EQ(d->connConfPage->getValue(1), row == 0 ? "ST_TIMEOUT_NORMAL" : "ST_TIMEOUT_SLOW");
  }
}

TEST_F(ConnPages, ComPortKeyboardTakesOneTo256WithoutLeadingZero) {
  // Taken texts are decimal 1 to 256 with no leading zero. "0", "07", "257", the empty text, "1a"
  // and the four-digit "1000" are all refused.
  const struct {
    const char* text;
    bool taken;
  } cases[] = {{"1", true},   {"99", true},  {"256", true},  {"7", true},   {"0", false},
               {"07", false}, {"257", false}, {"", false},   {"1a", false}, {"1000", false}};
  d->showPage(d->comConfPage, true);
  QString stored = d->comConfPage->getValue(0);
  // The keyboard must open with the value taken last. So after "7" is taken, the refused "0" opens
  // on "7" and leaves "7" in both the page and the file.
  ASSERT_EQ(stored, "1");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Cleared every round so requests()[0] is the keyboard opened by this touch.
    QvxKeyboard::clearRequests();
    keyboardAnswers(QLatin1String(c.text), true);
    ASSERT_TRUE(touch(d->comConfPage, 0, kEdit));
    ASSERT_EQ(QvxKeyboard::requests().size(), 1);
    EXPECT_EQ(QvxKeyboard::requests()[0].title, "ST_COMMUNICATION_PORT");
    EXPECT_EQ(QvxKeyboard::requests()[0].initialText, stored);
    if (c.taken) stored = QLatin1String(c.text);
    EXPECT_EQ(d->comConfPage->getValue(0), stored);
    EXPECT_EQ(setting("link/communicationPort").toString(), stored);
  }
  // Cancelled: nothing changes. Other columns open nothing.
  keyboardAnswers("42", false);
  // A cancelled keyboard with "42" typed leaves the stored port unchanged.
  ASSERT_TRUE(touch(d->comConfPage, 0, kEdit));
  EXPECT_EQ(setting("link/communicationPort").toString(), stored);
  QvxKeyboard::clearRequests();
  // A click on the label column of the port row opens no keyboard.
  d->selComConf(at(d->comConfPage, 0, guModelOptionsListA::ColLabel));
  EXPECT_TRUE(QvxKeyboard::requests().isEmpty());
  // Row 1 is the baud rate. It opens the baud list instead of a keyboard.
  ASSERT_TRUE(touch(d->comConfPage, 1, kEdit));
  EXPECT_EQ(shown(), d->baudList);
}

TEST_F(ConnPages, BaudRateIsStoredAtOnceAndLeavesTheDevicePageAlone) {
  // The list row is the index into this table, so row 2 stores 460800.
  const int rates[] = {115200, 230400, 460800, 921600};
  for (int row : {3, 1, 0, 2}) {
    SCOPED_TRACE(row);
    ASSERT_TRUE(touch(d->baudList, row, kChoice));
    EXPECT_EQ(setting("link/baudRate").toInt(), rates[row]);
    EXPECT_EQ(d->comConfPage->getValue(1), QString::number(rates[row]));
    EXPECT_EQ(d->baudList->selected(), row);
    // Picking a baud rate must not count as a device-page edit, so that page's OK/Cancel bar stays
    // hidden.
    EXPECT_FALSE(d->ethDevicePage->progLayout()->okcancIsVisible());
  }
}

TEST_F(ConnPages, PickedDeviceBecomesTheConnectionTarget) {
  // The fifth argument of device() becomes ipMode, as the later check of editDevice.ipMode shows.
  detect({device(192, 168, 0, 5, 0), device(10, 0, 0, 17, 1)});
  // selIPAddress acts only on the text column. A radio-column index changes nothing, and -1 means
  // no device is chosen.
  d->selIPAddress(at(d->ipAddrSelList, 1, Modellist::ColRadio));  // not the text: ignored
  EXPECT_EQ(d->selectedConnDevice, -1);
  // The list is wired when the maintenance shows it.
  QObject::connect(d->ipAddrSelList->view(), SIGNAL(clicked(QModelIndex)), d, SLOT(selIPAddress(QModelIndex)));
  ASSERT_TRUE(touch(d->ipAddrSelList, 1, kChoice));
  // The pick copies device 1 into selectedDevice and editDevice and stores its address at once.
  EXPECT_EQ(d->selectedConnDevice, 1);
  EXPECT_EQ(d->editDevice.ipMode, 1);
  EXPECT_EQ(d->selectedDevice.ipAddr[3], 17);
  EXPECT_EQ(setting("link/communicationIpAddr").toString(), "10.0.0.17");
  ASSERT_TRUE(touch(d->ipAddrSelList, 0, kChoice));
  EXPECT_EQ(setting("link/communicationIpAddr").toString(), "192.168.0.5");
}

TEST_F(ConnPages, TypedAddressIsStoredOnlyWhenItIsAnAddress) {
  detect({device(192, 168, 0, 5, 0), device(192, 168, 0, 20, 0), device(1, 2, 3, 4, 0)});
  d->ipManualEditPage->addRow("XT_IP_ADDRESS", QString(), "192.168.0.1", guModelOptionsListA::KindTyped);
  d->showPage(d->ipManualEditPage, true);
  const struct {
    const char* text;
    bool taken;
    int device;  // selected connection device after a taken text
  } cases[] = {
      {"192.168.0.20", true, 1}, {"10.1.1.1", true, -1},  {"01.2.3.4", true, 2},  {"999.1.1.1", false, 2},
      {"256.1.1.1", false, 2},   {"1.2.3", false, 2},      {"1.2.3.4.5", false, 2}, {"1..2.3", false, 2},
      {"255.255.255.255", true, -1},
  };
  QString stored = "192.168.0.1";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    keyboardAnswers(QLatin1String(c.text), true);
    ASSERT_TRUE(touch(d->ipManualEditPage, 0, kEdit));
    if (c.taken) stored = QLatin1String(c.text);
    EXPECT_EQ(d->ipManualEditPage->getValue(0), stored);
    EXPECT_EQ(setting("link/communicationIpAddr").toString(), stored);
    // The selection is checked only after taken texts, since a refused text leaves the previous
    // one in place.
    if (c.taken) {
      EXPECT_EQ(d->selectedConnDevice, c.device);
      EXPECT_EQ(d->ipAddrSelList->selected(), c.device);
    }
  }
  // Refused while connected: no keyboard at all.
  d->connected = true;
  QvxKeyboard::clearRequests();
  keyboardAnswers("192.168.0.5", true);
  d->connIPManualEdit(at(d->ipManualEditPage, 0, kEdit));
  EXPECT_TRUE(QvxKeyboard::requests().isEmpty());
  EXPECT_EQ(setting("link/communicationIpAddr").toString(), stored);
}

TEST_F(ConnPages, DeviceAddressRowsTakeFourOctetsInStaticModeOnly) {
  detect({device(192, 168, 0, 5, 0), device(10, 0, 0, 9, 1)});
  // Device 0 is static, so its address rows are editable.
  openDevicePage(0);
  // Refused texts leave the page clean; the last one is taken.
  const struct {
    const char* text;
    bool taken;
  } cases[] = {{"256.1.1.1", false}, {"1.2.3", false}, {"1.2.3.x", false}, {"01.2.3.4", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    QvxKeyboard::clearRequests();
    // Kept so a refused text can be compared with the value shown before the touch.
    const QString before = d->ethDevicePage->getValue(2);
    keyboardAnswers(QLatin1String(c.text), true);
    ASSERT_TRUE(touch(d->ethDevicePage, 2, kEdit));
    ASSERT_EQ(QvxKeyboard::requests().size(), 1);
    EXPECT_EQ(QvxKeyboard::requests()[0].initialText, before);
    EXPECT_EQ(d->ethDevicePage->getValue(2), c.taken ? QString(c.text) : before);
    // A taken edit shows OK/Cancel and turns Home and Back off. The refused texts come first, so
    // the page stays clean until the last case.
    EXPECT_EQ(deviceLayout()->okcancIsVisible(), c.taken);
    EXPECT_EQ(homeClickable(), !c.taken);
    EXPECT_EQ(backClickable(), !c.taken);
  }
  const std::uint8_t ip[4] = {1, 2, 3, 4};
  EXPECT_EQ(std::vector<std::uint8_t>(d->editDevice.ipAddr, d->editDevice.ipAddr + 4),
            std::vector<std::uint8_t>(ip, ip + 4));
  // This still holds the keyboard of the last loop touch, because clearRequests ran at the start
  // of that round.
  EXPECT_EQ(QvxKeyboard::requests()[0].title, "ST_IP_ADDRESS");

  // Mask and gateway go to their own fields.
  for (int row : {3, 4}) {
    keyboardAnswers(row == 3 ? "255.255.0.0" : "192.168.0.254", true);
    ASSERT_TRUE(touch(d->ethDevicePage, row, kEdit));
  }
  EXPECT_EQ(d->editDevice.subnetMask[2], 0);
  EXPECT_EQ(d->editDevice.gateway[3], 254);

  // Automatic mode: the address rows open nothing; a locked page ignores every click.
  openDevicePage(1);
  QvxKeyboard::clearRequests();
  for (int row : {2, 3, 4}) d->connEthParams(at(d->ethDevicePage, row, kEdit));
  EXPECT_TRUE(QvxKeyboard::requests().isEmpty());
  openDevicePage(0);
  // While locked, even the mode row is ignored: no keyboard opens and the page stays shown.
  d->ethDevicePageLocked = true;
  d->connEthParams(at(d->ethDevicePage, 2, kEdit));
  d->connEthParams(at(d->ethDevicePage, 1, kEdit));
  EXPECT_TRUE(QvxKeyboard::requests().isEmpty());
  EXPECT_EQ(shown(), d->ethDevicePage);
}

TEST_F(ConnPages, IpModeChangesOnlyOnARealChange) {
  detect({device(192, 168, 0, 5, 0)});
  openDevicePage(0);
  ASSERT_TRUE(touch(d->ethDevicePage, 1, kEdit));
  ASSERT_EQ(shown(), d->ipModeList);
  // Device 0 has ipMode 0, so static, row 0, is preselected.
  EXPECT_EQ(d->ipModeList->selected(), 0);  // static

  // Static while static: nothing.
  ASSERT_TRUE(touch(d->ipModeList, 0, kChoice));
  EXPECT_FALSE(deviceLayout()->okcancIsVisible());
  EXPECT_EQ(d->editDevice.ipMode, 0);
  EXPECT_EQ(maint.count("ethConfMenuIconsSet(0,1)") + maint.count("ethConfMenuIconsSet(1,1)"), 0);

  // To automatic, then back to static: one change per click.
  ASSERT_TRUE(touch(d->ipModeList, 1, kChoice));
  EXPECT_EQ(d->editDevice.ipMode, 1);
  EXPECT_EQ(d->ethDevicePage->getValue(1), "ST_AUTO_IP");
  EXPECT_TRUE(deviceLayout()->okcancIsVisible());
  EXPECT_FALSE(homeClickable());
  EXPECT_EQ(maint.count("ethConfMenuIconsSet(0,1)"), 1);
  EXPECT_EQ(d->ipModeList->selected(), 1);
  ASSERT_TRUE(touch(d->ipModeList, 0, kChoice));
  EXPECT_EQ(d->editDevice.ipMode, 0);
  EXPECT_EQ(d->ethDevicePage->getValue(1), "ST_STATIC_IP");
  EXPECT_EQ(maint.count("ethConfMenuIconsSet(1,1)"), 1);
  EXPECT_EQ(d->ipModeList->selected(), 0);
}

TEST_F(ConnPages, DevicePageOkSendsAndCancelDiscards) {
  detect({device(192, 168, 0, 5, 0), device(10, 0, 0, 9, 0)});
  struct Case {
    const char* what;
    bool ok;
    int sendAnswer;
    QStringList calls;
    bool back;
  } cases[] = {
      {"sent", true, 0, {"ethConfSend", "ethDevicesScan(1)"}, true},
      {"send failed", true, 7, {"ethConfSend", "updEthConfMenu(10.0.0.9)"}, false},
      {"cancelled", false, 0, {"updEthConfMenu(10.0.0.9)"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Home and then the device list, so a successful send has a page to go back to.
    d->Home();
    d->showPage(d->ethDevicesList, true);
    openDevicePage(1);
    keyboardAnswers("10.0.0.99", true);
    ASSERT_TRUE(touch(d->ethDevicePage, 2, kEdit));
    ASSERT_TRUE(deviceLayout()->okcancIsVisible());
    ASSERT_FALSE(homeClickable());
    // Cleared so only the calls caused by OK or Cancel are compared.
    maint.calls.clear();
    // confSendAnswer is what the recorded ethConfSend returns.
    maint.confSendAnswer = c.sendAnswer;
    ASSERT_TRUE(c.ok ? deviceLayout()->clickOk() : deviceLayout()->clickCancel());
    EXPECT_EQ(maint.calls, c.calls);
    // Whatever the outcome, the bar hides and Home and Back become usable again.
    EXPECT_FALSE(deviceLayout()->okcancIsVisible());
    EXPECT_TRUE(homeClickable());
    EXPECT_TRUE(backClickable());
    EXPECT_EQ(shown(), c.back ? static_cast<QWidget*>(d->ethDevicesList) : d->ethDevicePage);
    if (!c.back) {
      EXPECT_EQ(d->editDevice.ipAddr[3], 9);  // the edit is gone
    }
  }
}

}  // namespace

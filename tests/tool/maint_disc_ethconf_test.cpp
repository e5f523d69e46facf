// The device Ethernet configuration pages: the Ethernet configuration
// menu with and without a link, the device page's rows, and saving a fixed
// or automatic configuration to a simulated device, or failing to.
#include <gtest/gtest.h>

#include <QImage>

#include "ethdevconf.h"
#include "ethdiscthreads.h"
#include "maint_disc_gui.h"
#include "widgetutils.h"

// Runs during static initialisation, before any test, so the whole binary uses the loopback
// discovery topology.
static const bool kNet = discnet::enter(discnet::Topology::Loopback);

namespace {

using devsim::DiscoveryFault;
using disctest::received;

// kEdit is the column whose touch opens a row's editor and whose decoration holds the state icon;
// kChoice is the column touched to pick a list entry.
constexpr int kEdit = guModelOptionsListA::ColAction;
constexpr int kChoice = Modellist::ColText;

// Adds a loopback-only rig and helpers for the Ethernet device page to the base page fixture.
struct EthConf : disctest::DiscPages {
  void SetUp() override {
    DiscPages::SetUp();
    // The base setup may skip the test; the rig is then left untouched.
    if (IsSkipped()) return;
    disctest::Rig::loopbackOnly();
  }
  QModelIndex at(QWidget* page, int row, int column) const {
    // qobject_cast yields null for a page that is not a guListPage, so only list pages may be
    // passed.
    return qobject_cast<guListPage*>(page)->model()->index(row, column);
  }
  // The state icon of a row of the device page, as an image.
  QImage icon(int row) const {
    // Converts the pixmap to an image so EXPECT_EQ compares icons pixel by pixel against
    // modelIcon.
    return qvariant_cast<QPixmap>(d->ethDevicePage->model()->index(row, kEdit).data(Qt::DecorationRole)).toImage();
  }
  static QImage modelIcon(int id, bool enabled) { return WidgetUtils::getModelIcon(2, id, enabled).toImage(); }
  // One static device 192.168.1.10 on lo, found and shown on its page.
  void openDevice(devsim::DiscoveryDevice dev = disctest::device("T4K0000001", "00:1a:2b:3c:4d:5e",
                                                                   "192.168.1.10")) {
    // Starts the simulator with the device, opens the detected-devices row of the menu and then
    // the single device found.
    ASSERT_TRUE(rig.startLo({dev}));
    d->showPage(d->ethConfMenu, true);
    ASSERT_TRUE(touch(d->ethConfMenu, 1, 0));
    ASSERT_EQ(shown(), d->ethDevicesList);
    ASSERT_EQ(d->ethDevices.size(), 1);
    ASSERT_TRUE(touch(d->ethDevicesList, 0, 0));
    ASSERT_EQ(shown(), d->ethDevicePage);
    ASSERT_FALSE(functionButtonShown());
    // Clearing the log leaves later counts to the test's own actions.
    rig.onLo.clearLog();
  }
  QStringList values() const {
    QStringList v;
    // Reads every row's value in row order.
    for (int r = 0; r < d->ethDevicePage->rowCount(); ++r) v << d->ethDevicePage->getValue(r);
    return v;
  }
  ProgLayout* bar() const { return d->ethDevicePage->progLayout(); }
};

// Builds a fixed device record whose only varying field is ipMode, so the expected row texts can
// be written out in full.
ETHDeviceInfoT sampleDevice(std::uint8_t ipMode) {
  ETHDeviceInfoT dev;
  std::strcpy(dev.serialCode, "T4K0000342");
  std::strcpy(dev.protocolVersion, "1.2");
  dev.ipMode = ipMode;
  const std::uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  std::memcpy(dev.mac, mac, 6);
  const std::uint8_t ip[4] = {192, 168, 0, 5}, mask[4] = {255, 255, 255, 0}, gw[4] = {192, 168, 0, 1};
  const std::uint8_t aip[4] = {192, 168, 0, 100}, amask[4] = {255, 255, 0, 0};
  std::memcpy(dev.ipAddr, ip, 4);
  std::memcpy(dev.subnetMask, mask, 4);
  std::memcpy(dev.gateway, gw, 4);
  std::memcpy(dev.adapterIpAddr, aip, 4);
  std::memcpy(dev.adapterSubnetMask, amask, 4);
  std::strcpy(dev.adapterDescr, "Intel(R) Ethernet Connection...");
  return dev;
}

TEST_F(EthConf, TheDevicePageShowsTheRecordAndItsModesEditableRows) {
  struct Case {
    std::uint8_t ipMode;
    const char* modeText;
    int radio;
  } cases[] = {{1, "XT_AUTO_IP", 1}, {0, "XT_STATIC_IP", 0}, {7, "XT_STATIC_IP", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ipMode);
    d->updEthConfMenu(sampleDevice(c.ipMode));
    EXPECT_EQ(values(), QStringList({"T4K0000342", c.modeText, "192.168.0.5", "255.255.255.0", "192.168.0.1",
                                     "00:1A:2B:3C:4D:5E", "192.168.0.100", "255.255.0.0",
                                     "Intel(R) Ethernet Connection..."}));
    // The mode row and the three address rows have kinds of their own; the serial, MAC and adapter
    // rows share kind 7.
    const int kinds[] = {7, 1, 0, 0, 0, 7, 7, 7, 7};
    for (int r = 0; r < 9; ++r) EXPECT_EQ(d->ethDevicePage->kind(r), kinds[r]) << r;
    EXPECT_EQ(d->ipModeList->selected(), c.radio);
    EXPECT_FALSE(d->ethDevicePageLocked);
    EXPECT_EQ(icon(1), modelIcon(WidgetUtils::IconList, true));
    // The address edit icons are enabled only for a static record.
    EXPECT_EQ(icon(2), modelIcon(WidgetUtils::IconEdit, c.ipMode != 1));
    EXPECT_EQ(icon(4), modelIcon(WidgetUtils::IconEdit, c.ipMode != 1));
    // Loading a record makes editDevice a byte-for-byte copy of selectedDevice.
    EXPECT_EQ(std::memcmp(&d->editDevice, &d->selectedDevice, sizeof(ETHDeviceInfoT)), 0);
  }
  // Locked: every editable row looks inactive, and the page takes no touches.
  d->ethConfMenuIconsSet(false, false);
  EXPECT_TRUE(d->ethDevicePageLocked);
  EXPECT_EQ(icon(1), modelIcon(WidgetUtils::IconList, false));
  EXPECT_EQ(icon(3), modelIcon(WidgetUtils::IconEdit, false));
}

TEST_F(EthConf, WithALinkOpenTheAddressListShowsOnlyTheLinkAndTakesNoTouch) {
  // With a link open the stored address stays fixed: the list offers only it, a choice changes
  // nothing, and no discovery datagram goes out.
  configured(QStringLiteral("10.1.2.3"));
  d->connected = true;
  d->showPage(d->ethConfMenu, true);
  ASSERT_TRUE(touch(d->ethConfMenu, 0, 0));
  EXPECT_EQ(shown(), d->ipAddrSelList);
  EXPECT_EQ(selectionRows(), QStringList({"10.1.2.3\t(T4kZZSNO)"}));
  EXPECT_EQ(d->ipAddrSelList->selected(), 0);
  EXPECT_FALSE(d->ethDeviceListValid);
  EXPECT_FALSE(functionButtonShown());
  touch(d->ipAddrSelList, 0, kChoice);
  EXPECT_EQ(d->selectedConnDevice, -1);
  EXPECT_EQ(setting("link/communicationIpAddr"), "10.1.2.3");
  // No discovery while the link is open.
  EXPECT_EQ(rig.onLo.receivedCount(), 0u);
  // The detected devices cannot be opened; the manual page only shows.
  d->Back();
  // The detected-devices row leaves the menu shown.
  touch(d->ethConfMenu, 1, 0);
  EXPECT_EQ(shown(), d->ethConfMenu);
  ASSERT_TRUE(touch(d->ethConfMenu, 2, 0));
  EXPECT_EQ(shown(), d->ipManualEditPage);
  EXPECT_EQ(d->ipManualEditPage->getValue(0), "10.1.2.3");
  // Queued before the touch so the keyboard it opens returns this address; the stored setting
  // still does not change.
  keyboardAnswers("10.9.9.9", true);
  touch(d->ipManualEditPage, 0, kEdit);
  EXPECT_EQ(setting("link/communicationIpAddr"), "10.1.2.3");
}

TEST_F(EthConf, WithoutALinkTheAddressListIsTheScanAndAChoiceIsStored) {
  ASSERT_TRUE(rig.startLo({disctest::device("T4K0000001", "00:1a:2b:3c:4d:01", "192.168.1.11"),
                           disctest::device("T4K0000002", "00:1a:2b:3c:4d:02", "192.168.1.12")}));
  // Two devices are found; the stored address ending in 12 preselects row 1.
  configured(QStringLiteral("192.168.1.12"));
  d->showPage(d->ethConfMenu, true);
  ASSERT_TRUE(touch(d->ethConfMenu, 0, 0));
  EXPECT_EQ(shown(), d->ipAddrSelList);
  EXPECT_TRUE(functionButtonShown());
  EXPECT_FALSE(header()->functionButton()->pixmapEnabled().isNull());
  EXPECT_EQ(selectionRows().size(), 2);
  EXPECT_EQ(d->ipAddrSelList->selected(), 1);
  // Picking row 0 stores its address and makes it the selected connection device.
  ASSERT_TRUE(touch(d->ipAddrSelList, 0, kChoice));
  EXPECT_EQ(d->ipAddrSelList->selected(), 0);
  EXPECT_EQ(d->selectedConnDevice, 0);
  EXPECT_EQ(setting("link/communicationIpAddr"), "192.168.1.11");
  // Back on the menu and in again: the valid list is kept, nothing is sent.
  d->Back();
  EXPECT_FALSE(functionButtonShown());
  rig.onLo.clearLog();
  // Entering again reuses the valid list, so no datagram is sent.
  ASSERT_TRUE(touch(d->ethConfMenu, 0, 0));
  EXPECT_EQ(rig.onLo.receivedCount(), 0u);
  // The manual page starts from the stored address.
  d->Back();
  ASSERT_TRUE(touch(d->ethConfMenu, 2, 0));
  EXPECT_EQ(d->ipManualEditPage->rowCount(), 1);
  EXPECT_EQ(d->ipManualEditPage->getValue(0), "192.168.1.11");
}

TEST_F(EthConf, AStaticSaveSendsOneConfigurationRescansAndGoesBack) {
  openDevice();
  // The queued keyboard answer becomes row 2's new address when the touch opens the editor.
  keyboardAnswers("192.168.1.20", true);
  ASSERT_TRUE(touch(d->ethDevicePage, 2, kEdit));
  // An edit shows the OK/Cancel bar and blocks home and back until saving ends.
  ASSERT_TRUE(bar()->okcancIsVisible());
  EXPECT_FALSE(homeClickable());
  EXPECT_FALSE(backClickable());
  bool lockedDuringSend = false;
  // Runs while the send waits: it records the lock and touches row 3, which must open no keyboard,
  // as the single keyboard request checked at the end shows.
  duringWait([&] {
    lockedDuringSend = d->ethDevicePageLocked;
    // A touch meanwhile opens nothing.
    touch(d->ethDevicePage, 3, kEdit);
  });
  ASSERT_TRUE(bar()->clickOk());
  EXPECT_TRUE(lockedDuringSend);
  const auto sent = received(rig.onLo, "QuorvexDeviceConfig");
  ASSERT_EQ(sent.size(), 1u);
  // One configuration datagram carries the serial, mode Static, the edited address, and the subnet
  // and gateway.
  EXPECT_EQ(sent[0].bytes, disctest::datagram("QuorvexDeviceConfig", {{"SerialCode", "T4K0000001"},
                                                                      {"IPMode", "Static"},
                                                                      {"IPAddress", "192.168.1.20"},
                                                                      {"Subnet", "255.255.255.0"},
                                                                      {"Gateway", "192.168.1.1"}}));
  EXPECT_EQ(received(rig.onLo, "QuorvexDeviceRecovery").size(), 0u);
  EXPECT_EQ(received(rig.onLo, "QuorvexDiscoveryEnter").size(), 2u);  // the forced scan
  EXPECT_EQ(shown(), d->ethDevicesList);
  ASSERT_EQ(d->ethDevices.size(), 1);
  // The rescan found the device at its new address ending in 20.
  EXPECT_EQ(d->ethDevices.at(0).ipAddr[3], 20);
  EXPECT_FALSE(bar()->okcancIsVisible());
  EXPECT_TRUE(homeClickable());
  EXPECT_TRUE(backClickable());
  EXPECT_EQ(header()->loaderDepth(), 0);
  EXPECT_EQ(QvxKeyboard::requests().size(), 1);
}

TEST_F(EthConf, AnAutomaticSaveRecoversTheDeviceThenRescans) {
  devsim::DiscoveryDevice dev = disctest::device("T4K0000001", "00:1a:2b:3c:4d:5e", "192.168.1.10");
  dev.autoIp = "192.168.1.77";
  dev.readyAfter = 1;
  openDevice(dev);
  ASSERT_TRUE(touch(d->ethDevicePage, 1, kEdit));
  ASSERT_EQ(shown(), d->ipModeList);
  // Row 1 of the mode list picks automatic mode.
  ASSERT_TRUE(touch(d->ipModeList, 1, kChoice));
  d->Back();
  ASSERT_EQ(shown(), d->ethDevicePage);
  EXPECT_EQ(d->ethDevicePage->getValue(1), "ST_AUTO_IP");
  // In automatic mode the address rows take no entry.
  touch(d->ethDevicePage, 2, kEdit);
  EXPECT_TRUE(QvxKeyboard::requests().isEmpty());
  ASSERT_TRUE(bar()->clickOk());
  std::vector<std::string> order;
  for (const devsim::DiscoveryDatagram& g : rig.onLo.log())
    if (g.received && (g.root == "QuorvexDeviceConfig" || g.root == "QuorvexDeviceRecovery")) order.push_back(g.root);
  // The configuration goes first, then two recovery datagrams.
  EXPECT_EQ(order, (std::vector<std::string>{"QuorvexDeviceConfig", "QuorvexDeviceRecovery", "QuorvexDeviceRecovery"}));
  EXPECT_EQ(devsim::discoveryValue(received(rig.onLo, "QuorvexDeviceConfig")[0].bytes, "IPMode"), "Auto");
  // The send rescans once the device reports its address ready, and the
  // Save slot once more before it goes back.
  EXPECT_EQ(received(rig.onLo, "QuorvexDiscoveryEnter").size(), 4u);
  ASSERT_EQ(d->ethDevices.size(), 1);
  EXPECT_EQ(d->ethDevices.at(0).ipMode, 1);
  // The rescan shows the device in automatic mode at the simulator's autoIp.
  EXPECT_EQ(d->ethDevices.at(0).ipAddr[3], 77);
  EXPECT_EQ(shown(), d->ethDevicesList);
}

TEST_F(EthConf, ARefusedSaveShowsTheErrorAndPutsThePageBackAsFound) {
  openDevice();
  // ConfigError makes device 0 refuse the configuration.
  rig.onLo.setFault(0, DiscoveryFault::ConfigError);
  keyboardAnswers("255.255.0.0", true);
  ASSERT_TRUE(touch(d->ethDevicePage, 3, kEdit));
  // The edit shows before saving, so the restored value below proves the page was reset.
  EXPECT_EQ(d->ethDevicePage->getValue(3), "255.255.0.0");
  QvxMessageBox::clearRequests();
  ASSERT_TRUE(bar()->clickOk());
  const auto boxes = QvxMessageBox::requests();
  ASSERT_EQ(boxes.size(), 1);
  // One error box with no code; the page then returns as found with the original mask, the bar
  // hidden, the page unlocked and home and back enabled.
  EXPECT_EQ(boxes[0].text, "ST_ETHERNET_CONFIGURATION_ERROR");
  EXPECT_TRUE(boxes[0].code.isEmpty());
  EXPECT_EQ(shown(), d->ethDevicePage);
  EXPECT_EQ(d->ethDevicePage->getValue(3), "255.255.255.0");
  EXPECT_FALSE(bar()->okcancIsVisible());
  EXPECT_TRUE(homeClickable());
  EXPECT_TRUE(backClickable());
  EXPECT_FALSE(d->ethDevicePageLocked);
  EXPECT_EQ(icon(2), modelIcon(WidgetUtils::IconEdit, true));
  EXPECT_EQ(received(rig.onLo, "QuorvexDeviceRecovery").size(), 0u);
  EXPECT_EQ(header()->loaderDepth(), 0);
}

TEST_F(EthConf, AnAutomaticSaveWhoseRecoveryFailsReportsNoSuccess) {
  openDevice();
  EthDiscTimeScaleSet(5);
  // A confirmed configuration alone is not success: when recovery gives no address, ethConfSend
  // returns -1 and no rescan follows.
  rig.onLo.setFault(0, DiscoveryFault::RecoveryNoAddress);
  ASSERT_TRUE(touch(d->ethDevicePage, 1, kEdit));
  ASSERT_TRUE(touch(d->ipModeList, 1, kChoice));
  d->Back();
  EXPECT_EQ(d->ethConfSend(), -1);
  // No message here: the configuration itself was confirmed.
  EXPECT_TRUE(QvxMessageBox::requests().isEmpty());
  EXPECT_EQ(received(rig.onLo, "QuorvexDiscoveryEnter").size(), 0u);
}

TEST_F(EthConf, AnAutomaticSaveTheDeviceNeverConfirmsReportsNoSuccess) {
  devsim::DiscoveryDevice dev = disctest::device("T4K0000001", "00:1a:2b:3c:4d:5e", "192.168.1.10");
  dev.readyAfter = 1000000;  // its address never becomes ready
  openDevice(dev);
  EthDiscTimeScaleSet(5);     // a recovery limit of 1750 ms
  ASSERT_TRUE(touch(d->ethDevicePage, 1, kEdit));
  ASSERT_TRUE(touch(d->ipModeList, 1, kChoice));
  d->Back();
  EXPECT_EQ(d->ethConfSend(), -1);
  // The recovery datagrams repeat, at least two, until the limit, and then the send returns -1.
  EXPECT_GE(received(rig.onLo, "QuorvexDeviceRecovery").size(), 2u);
  EXPECT_EQ(received(rig.onLo, "QuorvexDiscoveryEnter").size(), 0u) << "no rescan as if it were done";
}

TEST_F(EthConf, ASerialCodeRowOfTwelveCharactersIsSentCutToTen) {
  openDevice(disctest::device("T4K0000001", "00:1a:2b:3c:4d:5e", "192.168.1.10"));
  // ethConfSend takes the serial from row 0 and sends only its first ten characters.
  d->ethDevicePage->setValue(0, QStringLiteral("T4K0000001XY"));
  EXPECT_EQ(d->ethConfSend(), 0);
  const auto sent = received(rig.onLo, "QuorvexDeviceConfig");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(devsim::discoveryValue(sent[0].bytes, "SerialCode"), "T4K0000001");
}

TEST_F(EthConf, AnAddressTheDeviceCannotUseIsRefusedBeforeSending) {
  openDevice();
  // The address is rejected locally: -1, no datagram at all, and one configuration-error box.
  d->ethDevicePage->setValue(2, QStringLiteral("127.0.0.5"));
  EXPECT_EQ(d->ethConfSend(), -1);
  EXPECT_EQ(rig.onLo.receivedCount(), 0u);
  ASSERT_EQ(QvxMessageBox::requests().size(), 1);
  EXPECT_EQ(QvxMessageBox::requests()[0].text, "ST_ETHERNET_CONFIGURATION_ERROR");
}

}  // namespace

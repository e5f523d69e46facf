// The controller's Ethernet scan and recovery: the lists it fills, the
// device it preselects, when it does not scan, the refresh button, one
// discovery at a time, and the recovery before a link over Ethernet.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "ethdiscthreads.h"
#include "ethscan.h"
#include "maint_disc_gui.h"
#include "testenv.h"

// Entering the loopback-and-veth network at static initialization puts the process in it before
// any test runs; a set-up that cannot enter it leaves the fixture's base to skip the tests.
static const bool kNet = discnet::enter(discnet::Topology::LoopbackAndVeth);

namespace {

using devsim::DiscoveryFault;
using disctest::received;

// Every test starts with the PC listing only lo, so a device on the veth network is found only
// where a test lists pc0 itself, as FindsTheDevicesOfBothNetworks does.
struct Scan : disctest::DiscPages {
  void SetUp() override {
    DiscPages::SetUp();
    // A skip taken in the base set-up only returns from that call; without this check the adapter
    // list would still be set for a test that will not run.
    if (IsSkipped()) return;
    disctest::Rig::loopbackOnly();
  }
  // Devices 192.168.1.11 (T4K0000001) and 192.168.1.10 (T4K0000002) on lo.
  void twoDevices() {
    // The second device is in automatic mode, which the first test sees as ipMode 1 at index 1;
    // the lists keep the order in which the devices are given here.
    ASSERT_TRUE(rig.startLo({disctest::device("T4K0000001", "00:1a:2b:3c:4d:01", "192.168.1.11"),
                             disctest::device("T4K0000002", "00:1a:2b:3c:4d:02", "192.168.1.10", true)}));
  }
  // Each scan or recovery that shows a loader must hide it again, so the tests expect this depth
  // back at 0 afterwards.
  int loaderDepth() const { return header()->loaderDepth(); }
};

TEST_F(Scan, FillsBothListsAndPreselectsTheConfiguredAddressAsTyped) {
  twoDevices();
  configured(QStringLiteral("192.168.001.010 "));
  d->ethDevicesScan(true);
  ASSERT_EQ(d->ethDevices.size(), 2);
  EXPECT_EQ(deviceRows(), QStringList({"T4K0000001", "T4K0000002"}));
  EXPECT_EQ(selectionRows(), QStringList({"192.168.1.11\t(T4K0000001)", "192.168.1.10\t(T4K0000002)"}));
  EXPECT_EQ(d->selectedConnDevice, 1);
  EXPECT_EQ(d->ipAddrSelList->selected(), 1);
  EXPECT_TRUE(d->ethDeviceListValid);
  EXPECT_EQ(d->ethDevices.at(1).ipMode, 1);
  EXPECT_EQ(loaderDepth(), 0);
  EXPECT_FALSE(ethDiscWorkerWaiting());
}

TEST_F(Scan, FindsTheDevicesOfBothNetworks) {
  disctest::Rig::adaptersOnly({{"lo", "127.0.0.1", "255.0.0.0"}, {"pc0", discnet::kPcAddress, "255.255.255.0"}});
  ASSERT_TRUE(rig.startLo({disctest::device("T4K0000001", "00:1a:2b:3c:4d:01", "192.168.1.11")}));
  ASSERT_TRUE(rig.startVeth({disctest::device("T4K0000002", "00:1a:2b:3c:4d:02", "10.77.0.20")}));
  configured(QStringLiteral("10.77.0.20"));
  d->ethDevicesScan(true);
  ASSERT_EQ(d->ethDevices.size(), 2);
  EXPECT_STREQ(d->ethDevices.at(0).adapterDescr, "lo");
  EXPECT_STREQ(d->ethDevices.at(1).adapterDescr, "pc0");
  const std::uint8_t pc[4] = {10, 77, 0, 1};
  EXPECT_EQ(std::memcmp(d->ethDevices.at(1).adapterIpAddr, pc, 4), 0);
  EXPECT_EQ(d->selectedConnDevice, 1);
}

TEST_F(Scan, WithoutForceAValidSelectionIsKeptAndNothingIsSent) {
  twoDevices();
  configured(QStringLiteral("192.168.1.11"));
  d->ethDevicesScan(true);
  ASSERT_EQ(d->selectedConnDevice, 0);
  rig.onLo.clearLog();
  // A valid selection makes an unforced scan keep the current list: the responder receives no
  // datagram at all.
  d->ethDevicesScan(false);
  EXPECT_EQ(rig.onLo.receivedCount(), 0u);
  EXPECT_EQ(d->ethDevices.size(), 2);
  // Without a selection the list is not trusted: it scans.
  d->selectedConnDevice = -1;
  d->ethDevicesScan(false);
  EXPECT_EQ(received(rig.onLo, "QuorvexDiscoveryEnter").size(), 2u);
  EXPECT_EQ(d->selectedConnDevice, 0);
}

TEST_F(Scan, AForcedScanThatFindsNothingEmptiesTheLists) {
  twoDevices();
  configured(QStringLiteral("192.168.1.11"));
  d->ethDevicesScan(true);
  rig.onLo.setFault(-1, DiscoveryFault::Silence);
  // The forced scan gets no answer and clears both lists rather than keeping the first scan's
  // devices.
  d->ethDevicesScan(true);
  EXPECT_TRUE(d->ethDevices.isEmpty());
  EXPECT_EQ(d->ethDevicesList->rowCount(), 0);
  EXPECT_EQ(d->ipAddrSelList->rowCount(), 0);
  EXPECT_EQ(loaderDepth(), 0);
}

TEST_F(Scan, AnInvalidConfiguredAddressPreselectsNothing) {
  twoDevices();
  // An address that does not parse still lets the scan fill the list, but no row is preselected
  // (-1).
  configured(QStringLiteral("192.168.1.x"));
  d->ethDevicesScan(true);
  EXPECT_EQ(d->ethDevices.size(), 2);
  EXPECT_EQ(d->selectedConnDevice, -1);
  EXPECT_EQ(d->ipAddrSelList->selected(), -1);
}

TEST_F(Scan, TheRefreshButtonScansOnTheDeviceListsOnly) {
  twoDevices();
  d->showPage(d->ipAddrSelList, true);
  ASSERT_TRUE(functionButtonShown());
  // On the address list the header's function button runs a scan; on the connection menu the same
  // handler calls showSetSelection(-1) and sends nothing.
  header()->functionButton()->click();
  EXPECT_EQ(received(rig.onLo, "QuorvexDiscoveryEnter").size(), 2u);
  EXPECT_EQ(d->ethDevices.size(), 2);
  EXPECT_EQ(d->count("showSetSelection(-1)"), 0);
  rig.onLo.clearLog();
  d->showPage(d->connParamsMenu, true);
  d->FnButtonClick();
  EXPECT_EQ(d->count("showSetSelection(-1)"), 1);
  EXPECT_EQ(rig.onLo.receivedCount(), 0u);
}

TEST_F(Scan, ARefreshWhileAScanRunsStartsNoSecondDiscovery) {
  twoDevices();
  d->showPage(d->ethDevicesList, true);
  bool waitingSeen = false;
  // The callback runs while the scan's worker waits for answers; a click there must not start a
  // second discovery, so only two Enter messages arrive in total.
  duringWait([&] {
    waitingSeen = ethDiscWorkerWaiting();
    d->FnButtonClick();
    // A recovery asked for meanwhile fails instead of sharing the engine.
    EXPECT_EQ(ethDeviceRecover(*d, true), -1);
  });
  d->ethDevicesScan(true);
  EXPECT_TRUE(waitingSeen);
  EXPECT_EQ(received(rig.onLo, "QuorvexDiscoveryEnter").size(), 2u);
  EXPECT_EQ(d->ethDevices.size(), 2);
  EXPECT_EQ(deviceRows().size(), 2);
  EXPECT_EQ(loaderDepth(), 0);
}

TEST_F(Scan, ARecoveryOfTheConfiguredDeviceWaitsUntilItsAddressIsReady) {
  devsim::DiscoveryDevice a = disctest::device("T4K0000001", "00:1a:2b:3c:4d:01", "192.168.1.11");
  // Device a reports its address as not ready once, so the recovery asks twice (two
  // QuorvexDeviceRecovery) before it returns 0 with a at index 1.
  a.readyAfter = 1;
  ASSERT_TRUE(rig.startLo({disctest::device("T4K0000002", "00:1a:2b:3c:4d:02", "192.168.1.10"), a}));
  configured(QStringLiteral("192.168.1.11"));
  EXPECT_EQ(ethDeviceRecover(*d, false), 0);
  EXPECT_EQ(d->selectedConnDevice, 1);
  const auto asked = received(rig.onLo, "QuorvexDeviceRecovery");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(devsim::discoveryValue(asked[0].bytes, "SerialCode"), "T4K0000001");
  EXPECT_EQ(header()->loaderDepth(), 0);
}

TEST_F(Scan, ARecoveryIsNotTriedForAnAddressThatIsNotValidOrNotFound) {
  twoDevices();
  // 300 is out of range: the recovery fails with -1 before any datagram is sent.
  configured(QStringLiteral("300.1.1.1"));
  EXPECT_EQ(ethDeviceRecover(*d, true), -1);
  EXPECT_EQ(rig.onLo.receivedCount(), 0u);
  // An address no device answered for (another subnet, multicast dropped on
  // the way): the link to that address is tried as it stands.
  configured(QStringLiteral("192.168.1.99"));
  EXPECT_EQ(ethDeviceRecover(*d, true), 0);
  EXPECT_EQ(received(rig.onLo, "QuorvexDiscoveryEnter").size(), 2u);
  EXPECT_EQ(received(rig.onLo, "QuorvexDeviceRecovery").size(), 0u);
  EXPECT_EQ(d->selectedConnDevice, -1);
  EXPECT_EQ(header()->loaderDepth(), 0);
  // Nobody answers the discovery at all: the same.
  rig.onLo.clearLog();
  rig.onLo.setFault(-1, DiscoveryFault::Silence);
  configured(QStringLiteral("192.168.1.11"));
  EXPECT_EQ(ethDeviceRecover(*d, true), 0);
  EXPECT_GE(received(rig.onLo, "QuorvexDiscoveryScan").size(), 1u);
  EXPECT_EQ(received(rig.onLo, "QuorvexDeviceRecovery").size(), 0u);
  EXPECT_TRUE(d->ethDevices.isEmpty());
  EXPECT_EQ(header()->loaderDepth(), 0);
}

TEST_F(Scan, ADeviceThatNeverReportsItsAddressFailsTheRecoveryAtTheLimit) {
  // The 35 s limit at 5 percent: 35000 × 5 / 100 = 1750 ms, which is why the test expects at least
  // 1700 ms.
  EthDiscTimeScaleSet(5);  // a limit of 1750 ms
  devsim::DiscoveryDevice a = disctest::device("T4K0000001", "00:1a:2b:3c:4d:01", "192.168.1.11");
  a.readyAfter = 100000;
  ASSERT_TRUE(rig.startLo({a}));
  configured(QStringLiteral("192.168.1.11"));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ethDeviceRecover(*d, true), -1);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(1700));
  EXPECT_LT(took, std::chrono::milliseconds(1750 + t4kvrtest::loadSlackMs()));
  EXPECT_GE(received(rig.onLo, "QuorvexDeviceRecovery").size(), 2u);
}

TEST_F(Scan, TheRecoveryLimitCountsFromTheWorkersConstruction) {
  // At full scale the limit is 35 s; the skew added after construction makes 34000 ms look already
  // spent, leaving 35000 − 34000 = 1000 ms.
  EthDiscTimeScaleSet(100);
  devsim::DiscoveryDevice a = disctest::device("T4K0000001", "00:1a:2b:3c:4d:01", "192.168.1.11");
  a.readyAfter = 100000;
  ASSERT_TRUE(rig.startLo({a}));
  std::uint8_t address[4] = {};
  ETHRec_Thread worker("T4K0000001", address);
  // As if made 34 s before it is started: about one second is left.
  EthDiscTickSkewAdd(34000);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(ethDiscWorkerRun(worker));
  // About one second of the 35 s was left.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000 + t4kvrtest::loadSlackMs()));
  // At the limit the worker ends with result 0 and ipReady still false; it is the flag, not the
  // result, that shows the address never became ready.
  EXPECT_EQ(worker.result, 0);
  EXPECT_FALSE(worker.ipReady);
}

}  // namespace

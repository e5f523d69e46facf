// Discovery protocol: the datagram texts, the scan with its repeats and the
// answers it passes over, the device iterator, the configuration and the
// recovery with their error codes, against the simulated devices.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "ethdisc.h"
#include "ethdiscxml.h"
#include "maint_disc_support.h"
#include "mainttiming.h"
#include "r7zzethdeviceinfo.h"
#include "testenv.h"

// Entered at static initialisation, before any test's SetUp, so that the Protocol fixture can read
// discnet::state() and skip when the loopback and veth network could not be entered; the DiscXml
// tests never consult it.
static const bool kNet = discnet::enter(discnet::Topology::LoopbackAndVeth);

namespace {

using devsim::DiscoveryFault;
using disctest::device;
using disctest::received;
using disctest::scanCopy;
using disctest::Rig;

// --- text operations ------------------------------------------------------------

TEST(DiscXml, LinesAreAppendedOnlyWhileTheyFitWithTheirTerminator) {
  char buf[64] = {};
  // room counts the bytes still free in buf, terminator included; each append returns it less the
  // line's length, so "<Root>\n" takes 24 to 17 and "<A>12345</A>\n" takes 17 to 4.
  int room = 24;
  room = XmlLineAppend(XML_LINE_OPEN, "Root", nullptr, room, buf);  // "<Root>\n" 7
  EXPECT_EQ(room, 17);
  room = XmlLineAppend(XML_LINE_ELEMENT, "A", "12345", room, buf);  // "<A>12345</A>\n" 13
  EXPECT_EQ(room, 4);
  // "</Root>\n" is 8 bytes: it does not fit into the 4 left.
  EXPECT_EQ(XmlLineAppend(XML_LINE_CLOSE, "Root", nullptr, room, buf), 4);
  // The close line that did not fit wrote nothing, so the buffer still ends after the element
  // line.
  EXPECT_STREQ(buf, "<Root>\n<A>12345</A>\n");
  // Exactly room - 1 characters fit, room characters do not.
  char small[8] = {};
  // With room 7, the 6 bytes of "</Ab>\n" and their NUL fit, leaving 1.
  EXPECT_EQ(XmlLineAppend(XML_LINE_CLOSE, "Ab", nullptr, 7, small), 1);  // "</Ab>\n" 6
  char tight[8] = {};
  // "</Abc>\n" is 7 bytes and would need an eighth for the NUL, so the room comes back unchanged
  // and the buffer stays empty.
  EXPECT_EQ(XmlLineAppend(XML_LINE_CLOSE, "Abc", nullptr, 7, tight), 7);
  EXPECT_STREQ(tight, "");
  char decl[64] = {};
  // For a declaration the name argument becomes the version and the value argument the encoding.
  XmlLineAppend(XML_LINE_DECLARATION, "1.0", "utf-8", 64, decl);
  EXPECT_STREQ(decl, "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n");
  char attr[64] = {};
  // For an opening line the value argument is written inside the tag, after a space, as attribute
  // text.
  XmlLineAppend(XML_LINE_OPEN, "Root", "a=\"1\"", 64, attr);
  EXPECT_STREQ(attr, "<Root a=\"1\">\n");
}

TEST(DiscXml, ValuesAreReadFromTheFirstOccurrenceAfterAnOpeningBracket) {
  struct Case {
    const char* text;
    const char* name;
    // size is the room given for the value, terminator included: 11 keeps the first ten characters
    // of the serial code.
    int size;
    int result;
    const char* value;
  } cases[] = {
      {"<a><IPMode>Auto</IPMode>", "IPMode", 16, 0, "Auto"},
      {"<a><IPMode></IPMode>", "IPMode", 16, 0, ""},
      {"<a><Gateway>1.2.3.4", "Gateway", 16, 0, "1.2.3.4"},      // up to the end of the text
      {"<a><SerialCode>ABCDEFGHIJKLMNOPQRST</SerialCode>", "SerialCode", 11, 0, "ABCDEFGHIJ"},
      {"IPMode>Auto", "IPMode", 16, 1, ""},                       // at the very start: not found
      {"<a>xIPMode<IPMode>Auto</IPMode>", "IPMode", 16, 1, ""},  // first occurrence counts
      {"<a><IPAddress>1</IPAddress>", "IPSt", 16, 1, ""},
      {"<a><QuorvexDeviceConfigOKX>", "QuorvexDeviceConfigOK", 16, 0, ">"},  // prefix of a longer name
      {"<a><Name", "Name", 16, 0, ""},
  };
  // As the cases show, the value starts one character after the name and runs to the next '<' or
  // the end of the text, so in the prefix case the 'X' is passed over as if it closed the tag and
  // '>' becomes the value.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // value starts as "?" so that an empty result proves the function wrote the empty string
    // rather than leaving the buffer as it was.
    char value[32] = {'?'};
    ASSERT_EQ(XmlTagValueGet(c.name, value, c.size, c.text), c.result);
    if (c.result == 0) {
      EXPECT_STREQ(value, c.value);
    }
  }
  // A null buffer of size 0 still reports whether the tag is present: 0 found, 1 not.
  EXPECT_EQ(XmlTagValueGet("a", nullptr, 0, "<a>"), 0);
  EXPECT_EQ(XmlTagValueGet("b", nullptr, 0, "<a>"), 1);
}

TEST(DiscXml, AddressesAreCheckedRuleByRule) {
  // The first octet goes in the lowest byte: packed(192, 168, 1, 10) is 0x0A01A8C0.
  auto packed = [](unsigned a, unsigned b, unsigned c, unsigned d) { return a | b << 8 | c << 16 | d << 24; };
  struct Case {
    std::uint32_t address;
    int result;
  } cases[] = {
      {packed(192, 168, 1, 10), 0}, {packed(0, 1, 2, 3), 1},      {packed(127, 0, 0, 1), 2},
      {packed(192, 168, 1, 0), 3},  {packed(255, 1, 1, 1), 4},    {packed(10, 255, 1, 1), 5},
      {packed(10, 1, 255, 1), 6},   {packed(10, 1, 1, 255), 7},   {packed(0, 0, 0, 0), 1},
      {packed(127, 0, 0, 0), 2},    {packed(255, 255, 255, 255), 4},
  };
  for (const Case& c : cases) EXPECT_EQ(IpAddrCheck(c.address), c.result) << std::hex << c.address;
}

// --- against the simulated devices ------------------------------------------------

struct Protocol : ::testing::Test {
  void SetUp() override {
    if (!discnet::state().ok) GTEST_SKIP() << discnet::state().why;
    // 30 is the time scale in percent for the rig's waits, as the reset test's 1000 ms wait,
    // measured at 300 ms, shows.
    rig.setUp(30);
  }
  void TearDown() override { rig.tearDown(); }
  // Mode 0 runs a scan and gives the first device, mode 1 the next one; the fields of d are filled
  // through the pointers passed.
  static int next(int mode, ETHDeviceInfoT& d) {
    return EthDiscDeviceGet(mode, d.serialCode, &d.ipMode, d.protocolVersion, d.mac, d.ipAddr, d.subnetMask,
                            d.gateway, d.adapterIpAddr, d.adapterSubnetMask, d.adapterDescr);
  }
  static int configure(const char* serial, std::uint8_t mode, std::vector<std::uint8_t> ip,
                       std::vector<std::uint8_t> mask = {255, 255, 255, 0},
                       std::vector<std::uint8_t> gw = {192, 168, 1, 1}) {
    return EthDiscDeviceConfig(serial, mode, ip.data(), mask.data(), gw.data());
  }

  Rig rig;
};

TEST_F(Protocol, AScanSendsEnterTwiceScanThreeTimesAndDetectedPerAcceptedAnswer) {
  Rig::loopbackOnly();
  ASSERT_TRUE(rig.startLo({device("T4K0000001", "00:1a:2b:3c:4d:5e", "192.168.1.10")}));
  EthDiscScanRun();
  ASSERT_EQ(EthDiscResult(), 0);
  EXPECT_EQ(received(rig.onLo, "QuorvexDiscoveryEnter").size(), 2u);
  const auto scans = received(rig.onLo, "QuorvexDiscoveryScan");
  // The scan request goes out three times, the enter twice; each accepted answer gets one
  // Detected.
  ASSERT_EQ(scans.size(), 3u);
  // 87 bytes of text, the rest NUL.
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<QuorvexDiscoveryScan>\n</QuorvexDiscoveryScan>\n";
  // Every datagram is 512 bytes: 87 of text and 425 NULs.
  ASSERT_EQ(text.size(), 87u);
  EXPECT_EQ(scans[0].bytes, text + std::string(425, '\0'));
  const auto detected = received(rig.onLo, "QuorvexDiscoveryDetected");
  ASSERT_EQ(detected.size(), 1u);
  EXPECT_EQ(devsim::discoveryValue(detected[0].bytes, "SerialCode"), "T4K0000001");
  // The Detected answer is padded to the full 512 bytes as well.
  EXPECT_EQ(detected[0].bytes.size(), 512u);
  EXPECT_TRUE(rig.onLo.detected(0));
}

TEST_F(Protocol, TwoDevicesOnTwoNetworksAreFoundOnceEachWithTheirAdapter) {
  ASSERT_TRUE(rig.startLo({device("T4K0000001", "00:1a:2b:3c:4d:5e", "192.168.1.10")}));
  // The fourth argument true makes the device report IPMode 1, where the default device reports 0.
  devsim::DiscoveryDevice b = device("T4K0000002", "00:1a:2b:3c:4d:5f", "10.77.0.20", true);
  b.subnet = "255.255.0.0";
  b.gateway = "10.77.0.254";
  b.protVer = "2.13";
  ASSERT_TRUE(rig.startVeth({b}));
  EthDiscScanRun();
  // The second device answers on both ends of the veth pair.
  EXPECT_GE(EthDiscDeviceCount(), 3);
  const auto copy = scanCopy();
  ASSERT_EQ(copy.size(), 2u);
  EXPECT_STREQ(copy[0].SerialCode, "T4K0000001");
  EXPECT_STREQ(copy[0].AdapterIP, "127.0.0.1");
  EXPECT_STREQ(copy[0].AdapterMask, "255.0.0.0");
  EXPECT_STREQ(copy[0].AdapterDescr, "lo");
  EXPECT_EQ(copy[0].IPMode, 0);
  EXPECT_EQ(copy[0].IPSt, 1);
  const EthDiscDeviceRec& r = copy[1];
  EXPECT_STREQ(r.SerialCode, "T4K0000002");
  EXPECT_STREQ(r.ProtVer, "2.13");
  EXPECT_STREQ(r.MACAddr, "00:1a:2b:3c:4d:5f");
  EXPECT_EQ(r.IPMode, 1);
  EXPECT_STREQ(r.IPAddress, "10.77.0.20");
  EXPECT_STREQ(r.Subnet, "255.255.0.0");
  EXPECT_STREQ(r.Gateway, "10.77.0.254");
  // Only the prefix is checked, since either end of the veth pair may be the adapter whose answer
  // was kept.
  EXPECT_EQ(std::string(r.AdapterIP).rfind("10.77.0.", 0), 0u) << r.AdapterIP;
}

TEST_F(Protocol, ADeviceAnsweringEveryScanFillsThreeRecordsAndIsKeptOnce) {
  Rig::loopbackOnly();
  ASSERT_TRUE(rig.startLo({device("T4K0000001", "00:1a:2b:3c:4d:5e", "192.168.1.10")}));
  rig.onLo.setFault(0, DiscoveryFault::AnswerEveryScan);
  EthDiscScanRun();
  // Each of the three scans draws an answer, each gets its own Detected, and the copy keeps the
  // device once.
  EXPECT_EQ(EthDiscDeviceCount(), 3);
  EXPECT_EQ(EthDiscScanCopyCount(), 1);
  EXPECT_EQ(received(rig.onLo, "QuorvexDiscoveryDetected").size(), 3u);
}

TEST_F(Protocol, TheDeviceTableHoldsAtMost16Answers) {
  Rig::loopbackOnly();
  std::vector<devsim::DiscoveryDevice> many;
  // Twenty devices with ten-character serials T4K0000010 to T4K0000029 and distinct MACs, more
  // than the table holds.
  for (int i = 0; i < 20; ++i) {
    char mac[32];
    std::snprintf(mac, sizeof(mac), "00:1a:2b:3c:4d:%02x", i);
    many.push_back(device("T4K00000" + std::to_string(10 + i), mac, "192.168.1." + std::to_string(10 + i)));
  }
  ASSERT_TRUE(rig.startLo(many));
  EthDiscScanRun();
  // The answers past the sixteenth are dropped, and the copy holds the same sixteen.
  EXPECT_EQ(EthDiscDeviceCount(), 16);
  EXPECT_EQ(EthDiscScanCopyCount(), 16);
}

TEST_F(Protocol, AnswersThatAreNotThisDevicesAreIgnoredAndGetNoDetected) {
  Rig::loopbackOnly();
  const DiscoveryFault faults[] = {DiscoveryFault::OtherDeviceType, DiscoveryFault::TrailingSpace,
                                   DiscoveryFault::MissingGateway, DiscoveryFault::ShortDatagram,
                                   DiscoveryFault::OversizeDatagram};
  for (DiscoveryFault f : faults) {
    SCOPED_TRACE(devsim::discoveryFaultName(f));
    // A fresh responder per fault, so no earlier fault or log carries over between cases.
    devsim::DiscoveryResponder r;
    r.addDevice(device("T4K0000001", "00:1a:2b:3c:4d:5e", "192.168.1.10"));
    r.setFault(0, f);
    ASSERT_TRUE(r.start({"127.0.0.1"}));
    ETHDeviceInfoT d;
    // Mode 0 runs a scan; the responder does answer (sentCount below), so the answer is refused on
    // the tool's side.
    EXPECT_EQ(next(0, d), ETHDISC_NO_DEVICE);
    EXPECT_EQ(EthDiscResult(), ETHDISC_ERR_NO_DEVICE);
    EXPECT_GE(r.sentCount(), 1u);
    EXPECT_EQ(r.receivedCount("QuorvexDiscoveryDetected"), 0u);
  }
}

TEST_F(Protocol, AMissingIpStatusDependsOnTheModeAndLongSerialCodesAreCut) {
  Rig::loopbackOnly();
  ASSERT_TRUE(rig.startLo({device("T4K0000001", "00:1a:2b:3c:4d:01", "192.168.1.10", true),
                           device("T4K0000002", "00:1a:2b:3c:4d:02", "192.168.1.11", false),
                           device("T4K0000003", "00:1a:2b:3c:4d:03", "192.168.1.12", false)}));
  // Device 0 is in auto mode and device 1 static; without IPSt the first reads as 2 and the second
  // as 1.
  rig.onLo.setFault(0, DiscoveryFault::MissingIpSt);
  rig.onLo.setFault(1, DiscoveryFault::MissingIpSt);
  rig.onLo.setFault(2, DiscoveryFault::LongSerial);
  EthDiscScanRun();
  const auto copy = scanCopy();
  ASSERT_EQ(copy.size(), 3u);
  EXPECT_EQ(copy[0].IPSt, 2);
  EXPECT_EQ(copy[1].IPSt, 1);
  EXPECT_STREQ(copy[2].SerialCode, "T4K0000003");
  // The Detected message names the device by the ten characters kept.
  EXPECT_TRUE(rig.onLo.detected(2));
}

TEST_F(Protocol, TheIteratorGivesEachDeviceThenTheEnd) {
  Rig::loopbackOnly();
  {
    // Before any responder is started, the first call reports no device and the next call the end
    // of the list.
    ETHDeviceInfoT d;
    EXPECT_EQ(next(0, d), ETHDISC_NO_DEVICE);
    EXPECT_EQ(next(1, d), ETHDISC_END_OF_LIST);
  }
  ASSERT_TRUE(rig.startLo({device("T4K0000001", "00:1a:2b:3c:4d:5e", "192.168.1.10"),
                           device("T4K0000002", "0a:0b:0c:0d:0e:0f", "300.1.2.3"),
                           device("T4K0000003", "00:1a:2b:3c:4d", "10.0.0.3", true)}));
  ETHDeviceInfoT d[4];
  EXPECT_EQ(next(0, d[0]), 0);
  EXPECT_EQ(next(1, d[1]), 0);
  EXPECT_EQ(next(1, d[2]), 0);
  EXPECT_EQ(next(1, d[3]), ETHDISC_END_OF_LIST);
  // The end of the list is reported again on each further call.
  EXPECT_EQ(next(1, d[3]), ETHDISC_END_OF_LIST);
  EXPECT_STREQ(d[0].serialCode, "T4K0000001");
  const std::uint8_t mac0[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
  EXPECT_EQ(std::memcmp(d[0].mac, mac0, 6), 0);
  const std::uint8_t ip0[4] = {192, 168, 1, 10};
  EXPECT_EQ(std::memcmp(d[0].ipAddr, ip0, 4), 0);
  const std::uint8_t lo[4] = {127, 0, 0, 1};
  EXPECT_EQ(std::memcmp(d[0].adapterIpAddr, lo, 4), 0);
  EXPECT_EQ(d[0].adapterSubnetMask[0], 255);
  EXPECT_STREQ(d[0].adapterDescr, "lo");
  EXPECT_STREQ(d[0].protocolVersion, "1.0");
  // Octets are taken modulo 256; a MAC of fewer than six parts reads as zeros.
  EXPECT_EQ(d[1].ipAddr[0], 300 % 256);
  const std::uint8_t zeros[6] = {};
  EXPECT_EQ(std::memcmp(d[2].mac, zeros, 6), 0);
  EXPECT_EQ(d[2].ipMode, 1);
}

TEST_F(Protocol, UnusableAddressesAreRefusedWithoutSendingAnything) {
  Rig::loopbackOnly();
  ASSERT_TRUE(rig.startLo({device("T4K0000001", "00:1a:2b:3c:4d:5e", "192.168.1.10")}));
  // Each breaks one rule of IpAddrCheck and is refused before anything is sent, so the device
  // receives nothing.
  const std::vector<std::vector<std::uint8_t>> refused = {
      {127, 0, 0, 1}, {192, 168, 1, 0}, {0, 1, 2, 3}, {255, 1, 1, 1}, {10, 1, 1, 255}};
  for (const auto& ip : refused) EXPECT_EQ(configure("T4K0000001", 0, ip), ETHDISC_BAD_ADDRESS);
  EXPECT_EQ(rig.onLo.receivedCount(), 0u);
  // 0.0.0.0 leaves the address to the device: it is sent.
  EXPECT_EQ(configure("T4K0000001", 1, {0, 0, 0, 0}), 0);
  const auto sent = received(rig.onLo, "QuorvexDeviceConfig");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(devsim::discoveryValue(sent[0].bytes, "IPAddress"), "0.0.0.0");
  EXPECT_EQ(devsim::discoveryValue(sent[0].bytes, "IPMode"), "Auto");
}

TEST_F(Protocol, AStaticConfigurationIsOneExactDatagramAndTheConfirmedValuesAreKept) {
  Rig::loopbackOnly();
  ASSERT_TRUE(rig.startLo({device("T4K0000001", "00:1a:2b:3c:4d:5e", "192.168.1.10", true)}));
  // The twelve-character serial is cut to ten, which is why the datagram names T4K0000001 and that
  // device accepts it.
  EXPECT_EQ(configure("T4K000000199", 0, {192, 168, 1, 20}, {255, 255, 0, 0}, {192, 168, 1, 254}), 0);
  const auto sent = received(rig.onLo, "QuorvexDeviceConfig");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].bytes, disctest::datagram("QuorvexDeviceConfig", {{"SerialCode", "T4K0000001"},
                                                                      {"IPMode", "Static"},
                                                                      {"IPAddress", "192.168.1.20"},
                                                                      {"Subnet", "255.255.0.0"},
                                                                      {"Gateway", "192.168.1.254"}}));
  const devsim::DiscoveryDevice now = rig.onLo.device(0);
  EXPECT_FALSE(now.autoMode);
  EXPECT_EQ(now.ip, "192.168.1.20");
  EthDiscDeviceRec confirmed;
  // The confirmed record holds the values from the device's confirmation: static mode as 0 and the
  // new address and mask.
  EthDiscConfigRecGet(&confirmed);
  EXPECT_EQ(confirmed.IPMode, 0);
  EXPECT_STREQ(confirmed.IPAddress, "192.168.1.20");
  EXPECT_STREQ(confirmed.Subnet, "255.255.0.0");
}

TEST_F(Protocol, ARefusedConfigurationFailsAfterOneSend) {
  Rig::loopbackOnly();
  ASSERT_TRUE(rig.startLo({device("T4K0000001", "00:1a:2b:3c:4d:5e", "192.168.1.10")}));
  rig.onLo.setFault(0, DiscoveryFault::ConfigError);
  // An error answer ends the configuration at once, with no resend.
  EXPECT_EQ(configure("T4K0000001", 0, {192, 168, 1, 20}), ETHDISC_NOT_CONFIRMED);
  EXPECT_EQ(received(rig.onLo, "QuorvexDeviceConfig").size(), 1u);
}

TEST_F(Protocol, AnUnansweredConfigurationIsSentThreeTimes) {
  // Waits run at 10 % so that the three unanswered rounds stay short.
  EthDiscTimeScaleSet(10);
  Rig::loopbackOnly();
  ASSERT_TRUE(rig.startLo({device("T4K0000001", "00:1a:2b:3c:4d:5e", "192.168.1.10")}));
  rig.onLo.setFault(0, DiscoveryFault::Silence);
  EXPECT_EQ(configure("T4K0000001", 0, {192, 168, 1, 20}), ETHDISC_NOT_CONFIRMED);
  EXPECT_EQ(received(rig.onLo, "QuorvexDeviceConfig").size(), 3u);
}

TEST_F(Protocol, AnIncompleteConfirmationIsWaitedForOnlyThreeTimes) {
  EthDiscTimeScaleSet(10);
  Rig::loopbackOnly();
  ASSERT_TRUE(rig.startLo({device("T4K0000001", "00:1a:2b:3c:4d:5e", "192.168.1.10")}));
  rig.onLo.setFault(0, DiscoveryFault::ConfigOkNoSubnet);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(configure("T4K0000001", 0, {192, 168, 1, 20}), ETHDISC_NOT_CONFIRMED);
  // Three answer waits at the set scale, plus the slack a loaded machine needs: a confirmation
  // missing its subnet does not restart the rounds.
  EXPECT_LT(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(3 * EthDiscWaitMs(MAINT_TMO_DISC_CONFIG_ANSWER_MS) + t4kvrtest::loadSlackMs()));
  EXPECT_LE(received(rig.onLo, "QuorvexDeviceConfig").size(), 3u);
}

TEST_F(Protocol, AConfirmationNamingAnotherDeviceDoesNotCount) {
  EthDiscTimeScaleSet(10);
  Rig::loopbackOnly();
  ASSERT_TRUE(rig.startLo({device("T4K0000001", "00:1a:2b:3c:4d:01", "192.168.1.10"),
                           device("T4K0000002", "00:1a:2b:3c:4d:02", "192.168.1.11")}));
  rig.onLo.setFault(0, DiscoveryFault::Silence);
  // Device 0 stays silent while device 1 answers a request for any serial, naming itself, so
  // neither its OK nor its error confirms for T4K0000001.
  rig.onLo.setFault(1, DiscoveryFault::AnswerAnySerial);
  EXPECT_EQ(configure("T4K0000001", 0, {192, 168, 1, 20}), ETHDISC_NOT_CONFIRMED);
  rig.onLo.setFault(1, DiscoveryFault::ConfigError);
  EXPECT_EQ(configure("T4K0000001", 0, {192, 168, 1, 20}), ETHDISC_NOT_CONFIRMED);
  // Both runs went through all three sends: 3 + 3 = 6.
  EXPECT_EQ(received(rig.onLo, "QuorvexDeviceConfig").size(), 6u);
  // Devices that name nobody in their answers are taken at their word.
  rig.onLo.clearFaults();
  // -1 applies the fault to every device; with no serial in the answer, the OK is accepted.
  rig.onLo.setFault(-1, DiscoveryFault::NoSerialInAnswer);
  EXPECT_EQ(configure("T4K0000001", 0, {192, 168, 1, 20}), 0);
}

TEST_F(Protocol, ARecoveryReportsTheAddressOnceTheDeviceHasItReady) {
  Rig::loopbackOnly();
  devsim::DiscoveryDevice d = device("T4K0000001", "00:1a:2b:3c:4d:5e", "192.168.1.33", true);
  // The device is not ready at the first recovery and is ready at the second.
  d.readyAfter = 1;
  ASSERT_TRUE(rig.startLo({d}));
  std::uint8_t address[4] = {9, 9, 9, 9};
  bool ready = true;
  EXPECT_EQ(EthDiscDeviceRecover("T4K0000001", address, &ready), 0);
  EXPECT_FALSE(ready);
  const std::uint8_t none[4] = {};
  // A not-ready answer reports success with ready false and clears the address, which held 9s.
  EXPECT_EQ(std::memcmp(address, none, 4), 0);
  EXPECT_EQ(EthDiscDeviceRecover("T4K0000001", address, &ready), 0);
  EXPECT_TRUE(ready);
  const std::uint8_t expected[4] = {192, 168, 1, 33};
  EXPECT_EQ(std::memcmp(address, expected, 4), 0);
  const auto sent = received(rig.onLo, "QuorvexDeviceRecovery");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].bytes, disctest::datagram("QuorvexDeviceRecovery", {{"SerialCode", "T4K0000001"}}));
}

TEST_F(Protocol, AFailedRecoveryLeavesTheFlagAlone) {
  EthDiscTimeScaleSet(10);
  Rig::loopbackOnly();
  ASSERT_TRUE(rig.startLo({device("T4K0000001", "00:1a:2b:3c:4d:5e", "192.168.1.33")}));
  struct Case {
    DiscoveryFault fault;
    std::size_t minSends, maxSends;
  } cases[] = {{DiscoveryFault::Silence, 3, 3}, {DiscoveryFault::RecoveryNoAddress, 1, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(devsim::discoveryFaultName(c.fault));
    rig.onLo.clearFaults();
    rig.onLo.clearLog();
    rig.onLo.setFault(0, c.fault);
    std::uint8_t address[4] = {};
    bool ready = true;
    EXPECT_EQ(EthDiscDeviceRecover("T4K0000001", address, &ready), ETHDISC_RECOVERY_FAILED);
    // ready keeps the true it was given when the recovery fails.
    EXPECT_TRUE(ready);
    const std::size_t sends = received(rig.onLo, "QuorvexDeviceRecovery").size();
    EXPECT_GE(sends, c.minSends);
    EXPECT_LE(sends, c.maxSends);
  }
}

TEST_F(Protocol, AdaptersWithoutAddressEndAScanQuickly) {
  Rig::adaptersOnly({{"a", "0.0.0.0", "0.0.0.0"}, {"b", "0.0.0.0", "0.0.0.0"}});
  // Answer phases of 5 s: a scan that ran one would take that long, which a
  // loaded machine cannot make of one that runs none.
  EthDiscTimeScaleSet(500);
  const auto start = std::chrono::steady_clock::now();
  EthDiscScanRun();
  EXPECT_EQ(EthDiscResult(), ETHDISC_ERR_NO_DEVICE);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(EthDiscWaitMs(MAINT_TMO_DISC_SCAN_PHASE_MS)));
  Rig::adaptersOnly({});
  EthDiscScanRun();
  // An empty adapter list is reported apart from adapters that found no device.
  EXPECT_EQ(EthDiscResult(), ETHDISC_ERR_NO_ADAPTER);
}

TEST_F(Protocol, AResetRunSendsTheResetAndStaysOpenItsWait) {
  Rig::loopbackOnly();
  ASSERT_TRUE(rig.startLo({device("T4K0000001", "00:1a:2b:3c:4d:5e", "192.168.1.10")}));
  const auto start = std::chrono::steady_clock::now();
  // The run is driven by hand: EthDiscStep is called until EthDiscBusy turns false.
  EthDiscStart(ETHDISC_MODE_RESET, nullptr);
  while (EthDiscBusy()) EthDiscStep();
  EXPECT_EQ(EthDiscResult(), 0);
  // 1000 ms at 30 %.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  // The device's receipt is awaited separately, with a scaled timeout, before the datagram text is
  // checked.
  ASSERT_TRUE(rig.onLo.waitForReceived("QuorvexDeviceReset", 1, t4kvrtest::scaledWaitMs(5000)));
  EXPECT_EQ(received(rig.onLo, "QuorvexDeviceReset")[0].bytes,
            disctest::datagram("QuorvexDeviceReset", {{"DeviceType", "T4kVR"}, {"DevicePID", "54"}}));
}

TEST_F(Protocol, ConfigurationAndRecoveryWithoutARequestFailAtOnce) {
  // With no request given, configuration and recovery fail without becoming busy, each with its
  // own error code.
  EthDiscStart(ETHDISC_MODE_CONFIG, nullptr);
  EXPECT_FALSE(EthDiscBusy());
  EXPECT_EQ(EthDiscResult(), ETHDISC_ERR_CONFIG);
  EthDiscStart(ETHDISC_MODE_RECOVERY, nullptr);
  EXPECT_FALSE(EthDiscBusy());
  EXPECT_EQ(EthDiscResult(), ETHDISC_ERR_RECOVERY);
}

TEST_F(Protocol, TheAdapterIteratorWalksThePcsAdapters) {
  std::uint8_t a[4], m[4];
  char descr[33];
  Rig::adaptersOnly({});
  // Indexes start at 0; with no adapters the first call reports no device.
  EXPECT_EQ(EthDiscAdapterGet(0, a, m, descr), ETHDISC_NO_DEVICE);
  Rig::adaptersOnly({{"lo", "127.0.0.1", "255.0.0.0"}, {"bad", "x.y", "255.0.0.0"}});
  ASSERT_EQ(EthDiscAdapterGet(0, a, m, descr), 0);
  EXPECT_STREQ(descr, "lo");
  EXPECT_EQ(a[0], 127);
  EXPECT_EQ(m[0], 255);
  ASSERT_EQ(EthDiscAdapterGet(1, a, m, descr), 0);
  EXPECT_STREQ(descr, "bad");
  EXPECT_EQ(a[0], 0);
  EXPECT_EQ(m[0], 0);  // an unreadable address leaves the mask cleared too
  // An index past the last adapter reports the end of the list.
  EXPECT_EQ(EthDiscAdapterGet(1, a, m, descr), ETHDISC_END_OF_LIST);
}

}  // namespace

// Link mode 2 (upload) against the simulated device over TCP and a
// pseudo-terminal: after the upload and a latch (client command 19) the image
// in the comm block equals the device's store, field by field, for a device
// of hardware type 17 and another, with version texts V1.3, V1.5 and V1.7.
// The expected image is built from the device's side: the reset image of an
// upload, with every field the chain visits for that device taken from the
// device's store by its read word.
#include <cstdio>
#include <string>
#include <tuple>

#include "engine_fixture.h"

using namespace enginetest;

namespace {

// Field -> read word of a set record (the set's command words of the stores,
// read group = write group - 1).
struct SetField {
  unsigned w;
  std::uint32_t rd;
};
const SetField kSetParams[] = {{0, 0x00300000}, {1, 0x00300001}, {16, 0x00300005}, {17, 0x00300007}, {18, 0x0030000A}};
const SetField kSetKinds17[] = {{2, 0x00700003},  {3, 0x00700004},  {4, 0x00710003},  {10, 0x00710006},
                                {13, 0x00710007}, {30, 0x00730001}, {31, 0x00730002}, {5, 0x00730003},
                                {6, 0x00730004},  {7, 0x00730005},  {32, 0x00740001}, {34, 0x00750001}};
const SetField kSetKindsLong[] = {{42, 0x00790001}, {8, 0x00790003}, {11, 0x00790006}, {14, 0x00790007},
                                  {44, 0x007A0001}, {9, 0x007A0003}, {12, 0x007A0006}, {15, 0x007A0007}};

std::uint32_t protocOf(const char* v) {
  const int minor = v[3] - '0';
  return minor <= 6 ? static_cast<std::uint32_t>(minor) : 7u;
}

// The device copy an upload of `d` must leave.
txkvrpcom_DataS expectedImage(const EngineDevice::Store& d, bool h17, const char* version) {
  // Reset image of an upload, on a scratch state.
  const txkvrpcom_StateS saved = txkvrpcom_State();
  txkvrpcom_StateReset();
  txkvrpcom_____Init_(eTxkInit_UpLoad);
  txkvrpcom_DataS e = txkvrpcom_State().bfPyPCom_Data;
  txkvrpcom_State() = saved;

  const std::uint32_t pv = protocOf(version);
  e.Sw____Vers[0] = d.sys.at(0x00100001);
  e.Sw____Vers[1] = d.sys.at(0x00100002);
  e.ProtocVers = pv;
  e.HwTypePort = static_cast<std::uint16_t>(d.sys.at(0x00100000));
  e._24VIO_Num = static_cast<std::uint8_t>(d.pins);
  for (unsigned i = 0; i < d.pins; ++i) e._24VIO_Log[i] = d.pinLog[i] & 0x00FF0000u;
  e.BIOFcCfg = d.bioFcCfg;
  e.SetMaxN = static_cast<std::uint8_t>(d.setMax);
  e.BOutTAct = d.sys.at(0x00100007);
  for (unsigned r = 0; r < 3; ++r)
    for (unsigned i = 0; i < 5; ++i) e.BalAlgPar[r][i] = d.balAlg[r][i];
  e.RemAct__Hw = d.sys.at(0x00300004);
  if (!h17) e.GonWheDir = d.sys.at(0x00300006);
  if (pv >= 5) e.AccAlarm = d.sys.at(0x0030000D);
  if (pv >= 7) e.RpmAlarm = d.sys.at(0x0030000E);
  if (!h17 && pv >= 5) {
    e.WB2WeRefAnglTr[0][0] = d.refAngle[0][0];
    e.WB2WeRefAnglTr[0][1] = d.refAngle[0][1];
    e.WB2WeRefAnglTr[1][0] = d.refAngle[1][0];
    e.WB2WeRefAnglTr[1][1] = d.refAngle[1][1];
  }
  for (unsigned k = 0; k < 11; ++k)
    if (!h17 || k <= 5 || k == 7) e.MeasUnit[k] = d.units[k];
  e.Tag = static_cast<std::uint8_t>(d.sys.at(0x00100008));
  if (!h17) e.RemActVers = d.sys.at(0x0030000B);

  // Sets from the top down; a device of type 17 ends after the first
  // flagged set's filter of kind 5.
  for (int s = static_cast<int>(d.setMax) - 1; s >= 0; --s) {
    e.PrgSetFlags[s] = d.flags[s];
    if (d.flags[s] == 0) continue;
    std::uint32_t* w = e.Set[s];
    const auto& m = d.set[s];
    for (const SetField& f : kSetParams) w[f.w] = m.at(f.rd);
    if (!h17 && pv >= 4) w[23] = m.at(0x0030000C);
    if (!h17 && pv > 4) {
      txkvrpcom_SetDataRef(e, s, 0, 0) = d.setData[s][0][0];
      txkvrpcom_SetDataRef(e, s, 0, 1) = d.setData[s][0][1];
      txkvrpcom_SetDataRef(e, s, 1, 0) = d.setData[s][1][0];
      txkvrpcom_SetDataRef(e, s, 1, 1) = d.setData[s][1][1];
    }
    for (const SetField& f : kSetKinds17) w[f.w] = m.at(f.rd);
    if (h17) break;
    for (const SetField& f : kSetKindsLong) w[f.w] = m.at(f.rd);
    if (pv > 1) {
      w[19] = m.at(0x00790008);
      w[20] = m.at(0x00790009);
    }
    if (pv >= 2) w[21] = m.at(0x007A0009);
  }
  return e;
}

std::string imageDiff(const void* got, const txkvrpcom_DataS& want) {
  std::string out;
  for (unsigned n = 0; n < TXKVRPCOM_DATA_WORDS; ++n) {
    std::uint32_t g, w;
    std::memcpy(&g, static_cast<const std::uint8_t*>(got) + 4 * n, 4);
    std::memcpy(&w, reinterpret_cast<const std::uint8_t*>(&want) + 4 * n, 4);
    if (g != w) {
      char buf[80];
      std::snprintf(buf, sizeof buf, "word %u: got 0x%08X want 0x%08X\n", n, g, w);
      out += buf;
    }
  }
  return out;
}

using UploadCase = std::tuple<bool, unsigned, const char*>;  // TCP?, hardware type, version

class UploadTest : public EngineTest, public ::testing::WithParamInterface<UploadCase> {};

}  // namespace

TEST_P(UploadTest, ImageInTheCommBlockEqualsTheDevice) {
  const auto [bTcp, hw, version] = GetParam();
  dev->reset(hw, version);
  {
    // Sets 6 and 3 are missing: their fields are not read.
    std::lock_guard<std::mutex> g(dev->lock());
    dev->store().flags[6] = 0;
    dev->store().flags[3] = 0;
    dev->store().pins = 19;
  }
  connect(bTcp);
  const int ticks = runMode(2);
  ASSERT_GT(ticks, 0) << "upload did not end";
  EXPECT_EQ(r7ktProt_State().eCommState, R7KTPROT_ST_IDLE);
  EXPECT_EQ(comm->sBlk.bDataAvail, 1);

  post(19);
  tick();
  const txkvrpcom_DataS want = expectedImage(dev->store(), hw == 17, version);
  EXPECT_EQ(imageDiff(&comm->sBlk.sImage, want), "");
  // One telegram per tick, and nothing left unanswered.
  const auto reqs = dev->requests();
  EXPECT_EQ(static_cast<int>(reqs.size()), ticks);
  for (const Req& r : reqs) EXPECT_EQ(r.head, R7KTPROT_HEAD_STATUS);
}

INSTANTIATE_TEST_SUITE_P(Devices, UploadTest,
                         ::testing::Combine(::testing::Values(true, false), ::testing::Values(17u, 1u),
                                            ::testing::Values("V1.3", "V1.5", "V1.7")),
                         [](const ::testing::TestParamInfo<UploadCase>& i) {
                           std::string v = std::get<2>(i.param);
                           return std::string(std::get<0>(i.param) ? "Tcp" : "Pty") + "_Hw" +
                                  std::to_string(std::get<1>(i.param)) + "_V" + v.substr(1, 1) + v.substr(3, 1);
                         });

// A device with a version outside V1.0..V1.9 (class 10) also gives its
// product code, serial and network words; the product code and serial end
// with a 0 character.
TEST_F(EngineTest, UploadOfAClass10DeviceReadsIdentity) {
  dev->reset(1, "X2.0");
  connectTcp();
  ASSERT_GT(runMode(2), 0);
  const txkvrpcom_DataS& d = devImg();
  EXPECT_EQ(d.ProtocVers, 10u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.Prod__Code)), "CODE4567890");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.ProdSerial)), "SER4567890");
  EXPECT_EQ(d.Mac___Addr[0], 0x0A000000u);
  EXPECT_EQ(d.Mac___Addr[1], 0x0A000001u);
  EXPECT_EQ(d.Ip____Addr, 0x0A000002u);
  EXPECT_EQ(d.SubNetAddr, 0x0A000003u);
  EXPECT_EQ(d.GatewayAddr, 0x0A000004u);
  EXPECT_EQ(d.Ip____Mode, 0x05u);
  // The balancing-algorithm rows follow the network words.
  EXPECT_EQ(d.BalAlgPar[2][4], 5024u);
}

// Link mode 1: the upload, then the cyclic phase with the read chain
// started over.
TEST_F(EngineTest, OperativeModeUploadsThenTurnsCyclic) {
  dev->reset(1, "V1.5");
  connectTcp();
  ASSERT_GT(runMode(1), 0);
  EXPECT_EQ(r7ktProt_State().eCommState, R7KTPROT_ST_CYCLIC);
  EXPECT_EQ(txkvrpcom_TxPtr_Get()->uCmnd, 0x00100001u);
  // The cyclic chain goes on: the status telegram on every tick.
  dev->clearRequests();
  for (int i = 0; i < 20; ++i) EXPECT_EQ(tick(), 0);
  EXPECT_EQ(dev->requests().size(), 20u);
}

// Link mode 3 (download) against the simulated device: the device's store
// ends equal to the client copy of the image in every field the download
// writes; a device of another hardware type is left untouched.
#include <tuple>

#include "engine_fixture.h"

using namespace enginetest;

namespace {

struct SetField {
  unsigned w;
  std::uint32_t rd;
};
// Fields of a set the short variant (type 17) writes, and those only the long one does.
const SetField kShort[] = {{1, 0x00300001},  {17, 0x00300007}, {18, 0x0030000A}, {2, 0x00700003},  {3, 0x00700004},
                           {4, 0x00710003},  {10, 0x00710006}, {13, 0x00710007}, {30, 0x00730001}, {31, 0x00730002},
                           {5, 0x00730003},  {6, 0x00730004},  {7, 0x00730005},  {32, 0x00740001}, {34, 0x00750001}};
const SetField kLong[] = {{16, 0x00300005}, {42, 0x00790001}, {8, 0x00790003},  {11, 0x00790006}, {14, 0x00790007},
                          {44, 0x007A0001}, {9, 0x007A0003},  {12, 0x007A0006}, {15, 0x007A0007}, {19, 0x00790008},
                          {20, 0x00790009}, {21, 0x007A0009}, {23, 0x0030000C}};

using DownloadCase = std::tuple<unsigned, const char*>;
class DownloadTest : public EngineTest, public ::testing::WithParamInterface<DownloadCase> {
 protected:
  // Uploads the device, latches, and changes the client copy everywhere.
  void prepare(unsigned hw, const char* version) {
    dev->reset(hw, version);
    {
      std::lock_guard<std::mutex> g(dev->lock());
      dev->store().flags[5] = 0;
      dev->store().flags[2] = 0;
    }
    connectTcp();
    ASSERT_GT(runMode(2), 0);
    post(19);
    tick();
    txkvrpcom_DataS& c = cliImg();
    c.BOutTAct += 1;
    c.BIOFcCfg = 0x3;
    c._24VIO_Log[11] = 0x00070000;
    for (auto& row : c.BalAlgPar)
      for (auto& v : row) v += 3;
    c.RemAct__Hw += 5;
    c.GonWheDir += 6;
    c.AccAlarm += 7;
    c.RpmAlarm += 8;
    for (auto& u : c.MeasUnit) u += 40;
    c.Tag = 0x77;
    c.WB2WeRefAnglTr[0][0] = 1;
    c.WB2WeRefAnglTr[0][1] = 2;
    c.WB2WeRefAnglTr[1][0] = 3;
    c.WB2WeRefAnglTr[1][1] = 4;
    for (unsigned s = 0; s < TXKVRPCOM_SETS; ++s) {
      for (unsigned w = 1; w < TXKVRPCOM_SET_WORDS; ++w) c.Set[s][w] = 900000 + 100 * s + w;
      for (unsigned k = 0; k < 2; ++k)
        for (unsigned ch = 0; ch < 2; ++ch) txkvrpcom_SetDataRef(c, s, k, ch) = 800000 + 100 * s + 10 * k + ch;
    }
    // The short variant downloads set 0 only; its upload did not read set 0's flag.
    if (hw == 17) txkvrpcomPrgSetFlagsXch(0, 1);
    dev->clearRequests();
  }
};

}  // namespace

TEST_P(DownloadTest, DeviceEndsEqualToTheClientCopy) {
  const auto [hw, version] = GetParam();
  const bool h17 = hw == 17;
  const std::uint32_t pv = static_cast<std::uint32_t>(version[3] - '0');
  prepare(hw, version);
  ASSERT_GT(runMode(3), 0) << "download did not end";
  EXPECT_EQ(comm->sBlk.bDataAvail, 1);

  const txkvrpcom_DataS& c = cliImg();
  std::lock_guard<std::mutex> g(dev->lock());
  const EngineDevice::Store& d = dev->store();
  EXPECT_EQ(d.factoryResets, 1u);
  EXPECT_EQ(d.sys.at(0x00100007), c.BOutTAct);
  EXPECT_EQ(d.bioFcCfg, c.BIOFcCfg);
  EXPECT_EQ(d.pinLog[11], 0x00070000u);  // only pin index 11 is written
  for (unsigned r = 0; r < 3; ++r)
    for (unsigned i = 0; i < 5; ++i) EXPECT_EQ(d.balAlg[r][i], c.BalAlgPar[r][i]) << r << "," << i;
  EXPECT_EQ(d.sys.at(0x00300004), c.RemAct__Hw);
  if (!h17) {
    EXPECT_EQ(d.sys.at(0x00300006), c.GonWheDir);
  }
  if (pv >= 5) {
    EXPECT_EQ(d.sys.at(0x0030000D), c.AccAlarm);
  }
  if (pv >= 7) {
    EXPECT_EQ(d.sys.at(0x0030000E), c.RpmAlarm);
  }
  if (!h17 && pv >= 5) {
    EXPECT_EQ(d.refAngle[0][0], 1u);
    EXPECT_EQ(d.refAngle[0][1], 2u);
    EXPECT_EQ(d.refAngle[1][0], 3u);
    EXPECT_EQ(d.refAngle[1][1], 4u);
  }
  for (unsigned k = 0; k < 11; ++k) {
    if (!h17 || k <= 5 || k == 7) {
      EXPECT_EQ(d.units[k], c.MeasUnit[k]) << "kind " << k;
    }
  }
  EXPECT_EQ(d.sys.at(0x00100008), c.Tag);
  // Every flagged set from the top (type 17: set 0 only), then saved.
  for (int s = h17 ? 0 : 7; s >= 0; --s) {
    if (txkvrpcomPrgSetFlagsGet(static_cast<unsigned>(s)) == 0) continue;
    for (const SetField& f : kShort) EXPECT_EQ(d.set[s].at(f.rd), c.Set[s][f.w]) << "set " << s << " word " << f.w;
    if (!h17) {
      for (const SetField& f : kLong) {
        if ((f.w == 19 || f.w == 20 || f.w == 21) && pv < 2) continue;
        if (f.w == 23 && pv <= 3) continue;
        EXPECT_EQ(d.set[s].at(f.rd), c.Set[s][f.w]) << "set " << s << " word " << f.w;
      }
      if (pv > 4) {
        for (unsigned k = 0; k < 2; ++k)
          for (unsigned ch = 0; ch < 2; ++ch)
            EXPECT_EQ(d.setData[s][k][ch], txkvrpcom_SetDataRef(c, s, k, ch)) << "set " << s;
      }
    }
    if (h17) break;
  }
  EXPECT_GE(d.saves, 1u);
  EXPECT_EQ(d.curSet, d.progSet);
}

INSTANTIATE_TEST_SUITE_P(Devices, DownloadTest,
                         ::testing::Combine(::testing::Values(17u, 1u), ::testing::Values("V1.3", "V1.5", "V1.7")),
                         [](const ::testing::TestParamInfo<DownloadCase>& i) {
                           std::string v = std::get<1>(i.param);
                           return "Hw" + std::to_string(std::get<0>(i.param)) + "_V" + v.substr(1, 1) + v.substr(3, 1);
                         });

// The download reads the device's hardware type before it writes anything:
// a device of another type gets no automatic-mode or restore-factory pair,
// and the download ends with the device's type in the device copy.
TEST_F(EngineTest, DownloadToAnotherHardwareTypeTouchesNothing) {
  dev->reset(1, "V1.5");
  connectTcp();
  ASSERT_GT(runMode(2), 0);
  post(19);
  tick();
  cliImg().HwTypePort = static_cast<std::uint16_t>((cliImg().HwTypePort & 0xF000u) | 17u);
  dev->clearRequests();
  ASSERT_GT(runMode(3), 0);
  const auto reqs = dev->requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].cmd, 0x00100000u);
  EXPECT_EQ(reqs[1].cmd, 0u);
  EXPECT_EQ(dev->store().factoryResets, 0u);
  EXPECT_EQ(devImg().HwTypePort & 0x0FFFu, 1u);
  EXPECT_EQ(comm->sBlk.bDataAvail, 1);
}

// No set flagged: "delete set 0" and the save, then the end.
TEST_F(EngineTest, DownloadWithoutFlaggedSetsDeletesSetZeroAndSaves) {
  dev->reset(1, "V1.5");
  connectTcp();
  ASSERT_GT(runMode(2), 0);
  post(19);
  tick();
  for (unsigned s = 0; s < TXKVRPCOM_SETS; ++s) txkvrpcomPrgSetFlagsXch(s, 0);
  dev->clearRequests();
  ASSERT_GT(runMode(3), 0);
  const auto reqs = dev->requests();
  ASSERT_GE(reqs.size(), 4u);
  const std::size_t n = reqs.size();
  EXPECT_EQ(reqs[n - 4].cmd, 0x00200008u);
  EXPECT_EQ(reqs[n - 3].cmd, 0x00200002u);
  EXPECT_EQ(reqs[n - 2].cmd, 0x00200003u);
  EXPECT_EQ(reqs[n - 2].value, 0u);
  EXPECT_EQ(reqs[n - 1].cmd, 0u);
}

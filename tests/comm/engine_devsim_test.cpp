// The engine against the simulator's whole device (devsim::Device), over
// loopback TCP and a pseudo-terminal: the upload's image equals the device's
// store for every word the device was asked, a parameter exchange plus set
// store reaches the device as exactly the changed field and the save, a
// store without changes sends nothing, and a download makes the device's
// store the client copy.
#include <set>
#include <tuple>
#include <utility>

#include "engine_fixture.h"

using namespace enginetest;

namespace {

class WholeDeviceTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    whole = std::make_shared<devsim::Device>();
    sim = std::make_unique<devsim::Simulator>(whole);
  }
  // Writes and commands the device was given (reads are not in the journal).
  std::vector<devsim::Device::JournalEntry> told() const { return whole->journal(); }

  std::shared_ptr<devsim::Device> whole;
};

using WholeCase = std::tuple<bool, unsigned, const char*>;
class WholeUploadTest : public WholeDeviceTest, public ::testing::WithParamInterface<WholeCase> {};

}  // namespace

TEST_P(WholeUploadTest, ImageEqualsTheDeviceForEveryWordAsked) {
  const auto [bTcp, hw, version] = GetParam();
  whole->setVersion(version);
  whole->setHwType(hw);
  for (int s : {0, 2, 5}) whole->setSetExists(s, true);
  whole->setField("RpmDefault", 1500, 2);
  whole->setField("Tag", 0x21);
  connect(bTcp);
  ASSERT_GT(runMode(2), 0) << "upload did not end";
  post(19);
  tick();

  // What the device was asked, and which sets the upload went through.
  std::set<std::pair<std::uint32_t, std::uint32_t>> asked;
  std::set<std::uint32_t> askedWords;
  std::set<int> setsVisited;
  for (const devsim::Exchange& e : sim->lastExchanges()) {
    asked.insert({e.cmd, e.value});
    askedWords.insert(e.cmd);
    if (e.cmd == 0x00200006u) setsVisited.insert(static_cast<int>(e.value));
  }
  int compared = 0;
  for (const devsim::Device::UploadWord& w : whole->uploadWords()) {
    if (w.imageByte < 0) continue;
    if (w.set >= 0 ? (setsVisited.count(w.set) == 0 || askedWords.count(w.cmd) == 0)
                   : (w.field != "ProtocVers" && asked.count({w.cmd, w.requestValue}) == 0))
      continue;
    std::uint32_t got = 0;
    std::memcpy(&got, comm->bfRaw + R7ZZ_OFS_IMAGE + w.imageByte, static_cast<std::size_t>(w.width));
    EXPECT_EQ(got, w.imageValue) << w.field << " set " << w.set << " word 0x" << std::hex << w.cmd;
    ++compared;
  }
  EXPECT_GT(compared, 60);
}

INSTANTIATE_TEST_SUITE_P(Devices, WholeUploadTest,
                         ::testing::Combine(::testing::Values(true, false), ::testing::Values(17u, 1u),
                                            ::testing::Values("V1.3", "V1.5", "V1.7")),
                         [](const ::testing::TestParamInfo<WholeCase>& i) {
                           std::string v = std::get<2>(i.param);
                           return std::string(std::get<0>(i.param) ? "Tcp" : "Pty") + "_Hw" +
                                  std::to_string(std::get<1>(i.param)) + "_V" + v.substr(1, 1) + v.substr(3, 1);
                         });

TEST_F(WholeDeviceTest, StoreSendsExactlyTheChangedFieldAndTheSave) {
  whole->setVersion("V1.7");
  connectTcp();
  ASSERT_GT(runMode(1), 0);
  post(19);
  tick();
  for (int i = 0; i < 5; ++i) tick();
  whole->clearJournal();
  post(36, 0, 1234);  // RpmDefault of the programming set
  const std::uint32_t t = postTicket(23);
  ASSERT_GT(tickUntil([&] { return done(t); }, 20), 0);
  const auto j = told();
  ASSERT_EQ(j.size(), 2u);
  EXPECT_EQ(j[0].cmd, 0x00400001u);
  EXPECT_EQ(j[0].value, 1234u);
  EXPECT_EQ(j[1].cmd, 0x00200003u);
  EXPECT_EQ(j[1].value, 0u);
  EXPECT_EQ(whole->field("RpmDefault"), 1234u);
  EXPECT_EQ(whole->saveCount(), 1u);
  // Nothing changed: nothing is sent, and the store is done at once.
  whole->clearJournal();
  const std::uint32_t again = postTicket(23);
  tick();
  EXPECT_TRUE(done(again));
  for (int i = 0; i < 10; ++i) tick();
  EXPECT_TRUE(told().empty());
}

TEST_F(WholeDeviceTest, DownloadMakesTheDeviceTheClientCopy) {
  whole->setVersion("V1.7");
  for (int s : {0, 3}) whole->setSetExists(s, true);
  connectTcp();
  ASSERT_GT(runMode(2), 0);
  post(19);
  tick();
  txkvrpcom_DataS& c = cliImg();
  c.MeasUnit[0] = 7;
  c.BalAlgPar[1][2] = 4444;
  c.Tag = 0x5A;
  c.Set[3][eSetW_RpmDefault] = 3333;
  c.Set[0][eSetW_RpmDefault] = 1111;
  c.Set[3][txkvrpcom_SetWordTFilterUp(9)] = 99;
  ASSERT_GT(runMode(3), 0);
  EXPECT_EQ(whole->factoryCount(), 1u);
  EXPECT_EQ(whole->field("MeasUnit[0]"), 7u);
  EXPECT_EQ(whole->field("BalAlgPar[1][2]"), 4444u);
  EXPECT_EQ(whole->field("Tag"), 0x5Au);
  EXPECT_EQ(whole->field("RpmDefault", 3), 3333u);
  EXPECT_EQ(whole->field("RpmDefault", 0), 1111u);
  EXPECT_EQ(whole->field("TFilterUp[9]", 3), 99u);
}

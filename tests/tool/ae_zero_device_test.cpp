// The AE zeroing dashboard against the real server and the simulated
// device: the zero button makes the device zero its gap channel, a zeroing
// time entered on the keyboard is stored in the device's set, and leaving
// stops the noise-measuring cycle in manual mode only.
#include <QToolButton>
#include <memory>

#include "ae_device.h"
#include "mwadvvalue.h"
#include "mwqvxbutton.h"
#include "qvxkeyboard.h"
#include "r7ktdashzero.h"

using namespace aetest;

namespace {

constexpr std::uint32_t kNoiseStart = 0x00910007;
constexpr std::uint32_t kNoiseStop = 0x00900007;
constexpr std::uint32_t kZeroingStart = 0x00910012;

class ZeroOnDevice : public AeDeviceFixture {
 protected:
  std::unique_ptr<r7ktDashZero> open() {
    auto page = std::make_unique<r7ktDashZero>(0, r7ktDashZero::kNotZeroed, nullptr);
    EXPECT_EQ(page->setDashboard(formPath("wb_zero.ui"), false), DashboardViewer::load_ok);
    return page;
  }
  template <typename W>
  static W* widget(r7ktDashZero& p, const char* name) {
    return qobject_cast<W*>(p.pageWidget(QString::fromLatin1(name)));
  }
};

TEST_F(ZeroOnDevice, ZeroingAndItsTimeReachTheDevice) {
  dev->setSetExists(1, true);
  dev->setField("RemActAe", 0x0100, 1);  // zeroing with automatic zeroing
  dev->setField("Ae_ZeroTime[9]", 1000, 1);
  dev->setField("Control_X[9][0]", 30000, 1);
  dev->setStatusWord(0, (dev->statusWords()[0] & ~0x0Fu) | 1u);  // set 1 in use
  connect(1);
  auto page = open();
  ASSERT_TRUE(page->isRunning());
  EXPECT_EQ(journalOf(kNoiseStart).size(), 1u);
  EXPECT_EQ(page->lastSet(), 1);
  EXPECT_EQ(widget<mwAdvValue>(*page, "ZeroingTime")->advValue()->valueText(), "1.000");
  QvxButton* zero = widget<mwQvxButton>(*page, "ZeroBtn")->button();
  ASSERT_TRUE(zero->isPushEnabled());

  zero->click();
  ASSERT_TRUE(waitFor([&] { return !journalOf(kZeroingStart).empty(); }));
  EXPECT_EQ(journalOf(kZeroingStart).size(), 1u);
  EXPECT_EQ(dev->field("AeGZeroStat", 1).value_or(0), 25000u) << "the device zeroed the set's gap channel";
  // In manual mode the page takes the zeroing as done at the next refresh.
  ASSERT_TRUE(waitFor([&] { return widget<mwQvxButton>(*page, "UnZeroBtn")->button()->isPushEnabled(); }));

  QvxKeyboard::setResponder([](const QvxKeyboardRequest&) { return QvxKeyboardAnswer{QStringLiteral("2.5"), true}; });
  widget<mwAdvValue>(*page, "ZeroingTime")->functBtn()->click();
  const std::uint32_t timeWrite = writeWord("Ae_ZeroTime[9]");
  ASSERT_TRUE(waitFor([&] { return !journalOf(timeWrite).empty(); }));
  EXPECT_EQ(journalOf(timeWrite).back().value, 2500u);
  EXPECT_EQ(dev->field("Ae_ZeroTime[9]", 1).value_or(0), 2500u);
  EXPECT_EQ(widget<mwAdvValue>(*page, "ZeroingTime")->advValue()->valueText(), "2.500");

  page->leaveDash();
  EXPECT_EQ(journalOf(kNoiseStop).size(), 1u);
}

TEST_F(ZeroOnDevice, InAutomaticModeNoCycleIsStartedOrStopped) {
  dev->setField("RemActAe", 0x0200, 0);
  dev->setDeviceState(11);
  connect(0);
  auto page = open();
  EXPECT_TRUE(page->isRunning());
  EXPECT_FALSE(page->ready());
  page->leaveDash();
  EXPECT_TRUE(journalOf(kNoiseStart).empty());
  EXPECT_TRUE(journalOf(kNoiseStop).empty());
}

}  // namespace

// The AE zeroing dashboard against the real server and the simulated
// device: the zero button makes the device zero its gap channel, a zeroing
// time entered on the keyboard is stored in the device's set, and leaving
// stops the noise-measuring cycle in manual mode only.
#include <QDir>
#include <QFile>
#include <QToolButton>
#include <signal.h>
#include <unistd.h>

#include <memory>

#include "ae_device.h"
#include "apiprotec.h"
#include "serverhalt.h"
#include "clickabledynamiclabel.h"
#include "devsimfault.h"
#include "mwadvvalue.h"
#include "mwqvxbutton.h"
#include "qvxkeyboard.h"
#include "qvxmessagebox.h"
#include "r7ktdashzero.h"
#include "r7zzguiutils.h"
#include "r7zzserveri.h"
#include "r7zzsrvcli.h"

using namespace aetest;

namespace {

constexpr std::uint32_t kNoiseStart = 0x00910007;
constexpr std::uint32_t kNoiseStop = 0x00900007;
constexpr std::uint32_t kZeroingStart = 0x00910012;
// The device's save of its parameters, which ends every store.
constexpr std::uint32_t kSave = 0x00200003;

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
  // Zero, unzero, time: usable or not.
  static std::tuple<bool, bool, bool> controls(r7ktDashZero& p) {
    return std::make_tuple(widget<mwQvxButton>(p, "ZeroBtn")->button()->isPushEnabled(),
                           widget<mwQvxButton>(p, "UnZeroBtn")->button()->isPushEnabled(),
                           widget<mwAdvValue>(p, "ZeroingTime")->isPushEnabled());
  }
  static QString timeShown(r7ktDashZero& p) {
    return widget<mwAdvValue>(p, "ZeroingTime")->advValue()->valueText();
  }
  // A setting of the zeroing time on the keyboard.
  static void enterTime(r7ktDashZero& p, const QString& text) {
    QvxKeyboard::setResponder([text](const QvxKeyboardRequest&) { return QvxKeyboardAnswer{text, true}; });
    widget<mwAdvValue>(p, "ZeroingTime")->functBtn()->click();
  }

  // The server stops taking commands: its process is halted (never while it
  // holds the comm block's lock) and its command ring filled, so that every
  // further command finds it full. resumeServer() lets it go on.
  void haltServer() {
    serverPid = static_cast<pid_t>(r7zzServerI_ServerPidGet());
    ASSERT_GT(serverPid, 0);
    ASSERT_TRUE(t4kvrtest::haltServer(serverPid));
    // 15 records fill the 16 slots of the ring (one stays free).
    int queued = 0;
    while (queued <= 16 && r7zzServerI_Request(0) == 0) ++queued;
    ASSERT_EQ(queued, 15);
  }
  void resumeServer() {
    if (serverPid > 0) kill(serverPid, SIGCONT);
    serverPid = 0;
  }
  void TearDown() override {
    resumeServer();
    AeDeviceFixture::TearDown();
  }
  pid_t serverPid = 0;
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

// The server does not take the zeroing nor the zeroing time (its command
// ring stays full): each is told with the server's code, and the page shows
// the set as the device has it, not as after a zeroing, and its time.
TEST_F(ZeroOnDevice, AZeroingOrTimeTheServerDoesNotTakeIsToldAndTheDevicesStateShown) {
  dev->setSetExists(1, true);
  dev->setField("RemActAe", 0x0100, 1);
  dev->setField("Ae_ZeroTime[9]", 1000, 1);
  dev->setStatusWord(0, (dev->statusWords()[0] & ~0x0Fu) | 1u);
  connect(1);
  auto page = open();
  ASSERT_TRUE(page->isRunning());
  ASSERT_EQ(controls(*page), std::make_tuple(true, false, true));
  ASSERT_EQ(timeShown(*page), "1.000");

  ASSERT_NO_FATAL_FAILURE(haltServer());
  widget<mwQvxButton>(*page, "ZeroBtn")->button()->click();
  ASSERT_EQ(QvxMessageBox::requests().size(), 1);
  EXPECT_EQ(QvxMessageBox::requests()[0].text, "ST_ZEROING_FAIL");
  EXPECT_EQ(QvxMessageBox::requests()[0].code, "20");
  enterTime(*page, QStringLiteral("2.5"));
  ASSERT_EQ(QvxMessageBox::requests().size(), 2);
  EXPECT_EQ(QvxMessageBox::requests()[1].text, "ST_ZEROINGTIME_FAIL");
  EXPECT_EQ(QvxMessageBox::requests()[1].code, "20");
  EXPECT_EQ(timeShown(*page), "1.000");
  resumeServer();

  // The next refreshes show the set as not zeroed: zero and time usable,
  // unzero not.
  page->onTimerZero();
  page->onTimerZero();
  EXPECT_EQ(controls(*page), std::make_tuple(true, false, true));
  EXPECT_EQ(page->zeroStatus(), r7ktDashZero::kNotZeroed);
  EXPECT_EQ(timeShown(*page), "1.000");
  page->leaveDash();
  // The device got neither, and no store followed.
  ASSERT_EQ(r7zzServerI_Request(20), 0u);
  EXPECT_TRUE(journalOf(kZeroingStart).empty());
  EXPECT_TRUE(journalOf(writeWord("Ae_ZeroTime[9]")).empty());
  EXPECT_TRUE(journalOf(kSave).empty());
  EXPECT_EQ(dev->field("Ae_ZeroTime[9]", 1).value_or(0), 1000u);
  EXPECT_EQ(QvxMessageBox::requests().size(), 2);
}

// The device refuses the save that ends the store of a new zeroing time:
// the server reports the store failed, which the page tells with the code,
// and the page shows the time the device holds.
TEST_F(ZeroOnDevice, AStoreTheServerReportsFailedIsTold) {
  dev->setField("RemActAe", 0x0100, 0);
  dev->setField("Ae_ZeroTime[9]", 1000, 0);
  connect(0);
  auto page = open();
  ASSERT_TRUE(page->isRunning());
  devsim::Fault refuse;
  refuse.kind = devsim::FaultKind::ErrorWord;
  refuse.onWord = true;
  refuse.word = kSave;
  sim->injectFault(refuse, devsim::kFaultAlways);
  enterTime(*page, QStringLiteral("2.5"));
  ASSERT_EQ(QvxMessageBox::requests().size(), 1);
  EXPECT_EQ(QvxMessageBox::requests()[0].text, "ST_ZEROING_STORE_FAIL");
  EXPECT_EQ(QvxMessageBox::requests()[0].code, "14");
  EXPECT_FALSE(journalOf(writeWord("Ae_ZeroTime[9]")).empty()) << "the store reached the device";
  QString held;
  valueFormat(static_cast<std::int32_t>(dev->field("Ae_ZeroTime[9]", 0).value_or(0)), 1000, 3, held);
  EXPECT_EQ(timeShown(*page), held);
  page->leaveDash();
}

}  // namespace

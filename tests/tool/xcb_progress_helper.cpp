// What the operator sees of a flashing and of the download's sends on a
// real X display: the tool's progress dialog on Qt's xcb platform, looked
// at from the X server. Started by maint_xcb_progress_test with DISPLAY set
// to an X server of that test's own; its own cases run as a test program
// of their own (the platform is chosen once per process).
//
// Each loader step and each send is held (the simulated device's boot
// loader and console wait) until the dialog's window is exposed and the
// X server shows what the dialog paints now, with the step's label: the
// window grabbed from the screen equals the dialog's own rendering.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProgressDialog>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "fwflash.h"
#include "loader_watch.h"
#include "maint_session.h"
#include "mainttiming.h"
#include "progress_watch.h"
#include "qvxmessagebox.h"
#include "t4kzzloaderbackend.h"
#include "testenv.h"
#include "upd_rig.h"
#include "xcb_helper_main.h"

namespace {

// Long enough for a loaded machine; only a dialog that never comes reaches it.
constexpr int kOnScreenWaitMs = 10000;
// A send held by the device must begin before the tool's sender gives up
// waiting for the device's start: one start period short of that.
constexpr int kSendStartWindowMs = static_cast<int>(MAINT_TMO_XM_TX_START_MS) * MAINT_XM_RETRY_MAX;

// Looks, on the GUI thread, whether the dialog is on the screen as asked.
// A question is given up after kOnScreenWaitMs (scaled), or capMs where
// something waits for the held step no longer than that.
class ScreenCheck {
 public:
  explicit ScreenCheck(QProgressDialog* dialog, int capMs = 0x7FFFFFFF)
      : dialog_(dialog), boundMs_(std::min(t4kvrtest::scaledWaitMs(kOnScreenWaitMs), capMs)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
    timer_.start(5);
  }

  // Asks for the dialog on the screen with label (and the bar at percent;
  // -1 any) and returns at once; a second call for the same question
  // tells whether it has been seen since. Any thread.
  bool seenNow(const QString& label, int percent) {
    std::lock_guard<std::mutex> lock(mu_);
    if (!asked_ || label_ != label || percent_ != percent) {
      ask(label, percent);
      return false;
    }
    if (seen_ || expired()) {
      if (!seen_) missed_ << label;
      asked_ = false;
      return true;  // on its way, seen or not: missed_ tells
    }
    return false;
  }
  // Asks and waits until seen; false when it was not within the bound.
  // Any thread but the GUI's.
  bool waitSeen(const QString& label, int percent) {
    std::unique_lock<std::mutex> lock(mu_);
    ask(label, percent);
    changed_.wait_for(lock, std::chrono::milliseconds(boundMs_), [this] { return seen_; });
    const bool seen = seen_;
    if (!seen) missed_ << label;
    asked_ = false;
    return seen;
  }
  QStringList seen() const {
    std::lock_guard<std::mutex> lock(mu_);
    return seenLabels_;
  }
  QStringList missed() const {
    std::lock_guard<std::mutex> lock(mu_);
    return missed_;
  }

 private:
  void ask(const QString& label, int percent) {
    asked_ = true;
    seen_ = false;
    label_ = label;
    percent_ = percent;
    since_.start();
  }
  bool expired() const { return since_.elapsed() > boundMs_; }

  // The dialog is on the screen as asked: shown, its window exposed, the
  // label and value asked for, and the X server's picture of the window
  // the same as the dialog's own rendering of itself now.
  void look() {
    QString label;
    int percent = -1;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (!asked_ || seen_) return;
      label = label_;
      percent = percent_;
    }
    QWindow* window = dialog_->windowHandle();
    if (!dialog_->isVisible() || window == nullptr || !window->isExposed()) return;
    if (dialog_->labelText() != label || (percent >= 0 && dialog_->value() != percent)) return;
    const QImage onScreen =
        QGuiApplication::primaryScreen()->grabWindow(dialog_->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage own = dialog_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (onScreen.isNull() || onScreen != own) return;
    std::lock_guard<std::mutex> lock(mu_);
    seen_ = true;
    seenLabels_ << label;
    changed_.notify_all();
  }

  QProgressDialog* dialog_;
  const int boundMs_;
  QTimer timer_;
  mutable std::mutex mu_;
  std::condition_variable changed_;
  bool asked_ = false;
  bool seen_ = false;
  QString label_;
  int percent_ = -1;
  QElapsedTimer since_;
  QStringList seenLabels_;
  QStringList missed_;
};

// The dialog is a window of its own on the X display, above the rest.
TEST(OnTheXDisplay, TheFlashingDialogIsOnTheScreenThroughEveryStep) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  sesstest::SessionRig rig;
  devsim::Simulator sim;
  devsim::BootSettings bs = sim.bootLoader().settings();
  bs.eraseMs = 60;
  bs.progressMs = 10;
  sim.bootLoader().setSettings(bs);
  std::string err;
  ASSERT_TRUE(sim.startPty(&err)) << err;
  const std::string comVar = "T4KVR_COM" + std::to_string(mainttest::kSerialPort);
  setenv(comVar.c_str(), sim.slavePath().c_str(), 1);
  rig.setSetting(QStringLiteral("link/connMode"), 0);
  rig.setSetting(QStringLiteral("link/communicationPort"), static_cast<int>(mainttest::kSerialPort));
  rig.setSetting(QStringLiteral("link/baudRate"), 115200);
  // The power-cycle question: the user switches the device off and closes
  // the box, and switches it on once the wait for its reset has begun (after
  // that step's hold): the boot loader's window after the power-on (5 s)
  // never runs through a hold.
  std::atomic<bool> switchedOff{false};
  QvxMessageBox::setResponder([&switchedOff](const QvxMessageBoxRequest& r) {
    if (r.text == QLatin1String("ST_SWITCH_OFF_THEN_PRESS_CLOSE_THEN_SWITCH_ON")) switchedOff = true;
    return int(QDialog::Accepted);
  });
  WatchedLoaderBackend backend;
  r7zzloaderBackendSet(&backend);
  backend.setAtWaitReset([&] {
    if (switchedOff.exchange(false)) sim.bootLoader().powerCycle();
  });
  ScreenCheck screen(rig.d->progressDialog);
  backend.holdUntilShown(QStringLiteral("ST_PANEL"),
                         [&screen](const QString& label, int percent) { return screen.waitSeen(label, percent); });

  const QString fw = sesstest::tempPath(QStringLiteral("fw.bin"));
  mainttest::writeBytes(fw.toStdString(), mainttest::pattern(48 * 1024, 3));
  EXPECT_EQ(fwLoaderRun(*rig.d, true, true, true, 1, fw, fw, fw, fw, true, true, false), 0);
  EXPECT_EQ(sim.bootLoader().flash(1), mainttest::fileBytes(fw.toStdString()));
  EXPECT_TRUE(screen.missed().isEmpty()) << screen.missed().join('\n').toStdString();
  EXPECT_EQ(screen.seen(), QStringList({"ST_PANEL: ST_LOADER_CONNECTING", "ST_PANEL: ST_LOADER_WAIT_RESET",
                                        "ST_PANEL: ST_LOADER_ERASE", "ST_PANEL: ST_LOADER_PROGRAM",
                                        "ST_PANEL: ST_LOADER_PROGRAM", "ST_PANEL: ST_LOADER_PROGRAM_CHECK"}));
  EXPECT_FALSE(rig.d->progressDialog->isVisible());

  r7zzloaderBackendSet(nullptr);
  QvxMessageBox::setResponder(nullptr);
  sim.stop();
  unsetenv(comVar.c_str());
}

// The download of an update: each file it sends is held until the shared
// dialog is on the screen naming the download.
TEST(OnTheXDisplay, TheDownloadsDialogIsOnTheScreenForEverySend) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  updtest::UpdateRig rig;
  ASSERT_TRUE(rig.start());
  rig.console().setPanelVersion("V1.2.0");
  ScreenCheck screen(rig.director().progressDialog, kSendStartWindowMs);
  int sends = 0;
  // Only the sends of the package (drives B: and A:) show progress.
  rig.holdSends([&](const std::string& path) {
    if (path.rfind("B:", 0) != 0 && path.rfind("A:", 0) != 0) return true;
    const bool go = screen.seenNow(QStringLiteral("ST_DOWNLOADING"), -1);
    if (go) ++sends;
    return go;
  });
  updtest::Package p;
  p.fs = updtest::numberedFiles(3);
  const QString package = updtest::buildPackage(rig.work(QStringLiteral("w")), QStringLiteral("pkg.tar"), p);
  ASSERT_FALSE(package.isEmpty());
  rig.run(package, false);
  rig.holdSends(nullptr);
  EXPECT_EQ(sends, 3);
  EXPECT_TRUE(screen.missed().isEmpty()) << screen.missed().join('\n').toStdString();
  EXPECT_EQ(screen.seen().size(), 3);
  EXPECT_EQ(rig.takeBoxes(), QStringList({"0|ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED|"}));
  EXPECT_FALSE(rig.director().progressDialog->isVisible());
}

}  // namespace

int main(int argc, char** argv) { return xcbtest::helperMain(argc, argv); }

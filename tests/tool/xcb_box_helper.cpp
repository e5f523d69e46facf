// The boxes of an update on a real X display, answered as the operator
// answers them: a touch on the box's button, delivered the way the xcb
// platform delivers the X server's pointer events (modal blocking
// included). Started by upd_xcb_box_test with DISPLAY set to an X server of
// that test's own; its cases run as a test program of their own (the
// platform is chosen once per process).
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>

#include "devcon.h"
#include "qvxmessagebox.h"
#include "testenv.h"
#include "upd_rig.h"
#include "xcb_helper_main.h"

namespace {

// Only a box that never comes on the screen reaches this.
constexpr int kOnScreenWaitMs = 10000;
// From the touch on OK until the box's wait has returned to the run: the
// step takes well under a millisecond; what the bound catches is a wait
// run inside the box's (a keepalive's reply, which lasts seconds), which
// keeps the box's wait from returning until it is over.
constexpr int kClosedWaitMs = 1000;

// One box of the run as the operator met it.
struct Met {
  QString box;                 // "type|text|code"
  bool onScreen = false;       // shown whole on the X display before the touch
  bool closedAtTouch = false;  // hidden as the touch's events were served
  QString takenBy;             // the modal window that had the input at the touch, when not the box
  qint64 closedMs = -1;        // touch until the box's wait returned (-1: not)
  int sendsWhileShown = 0;     // sends on the link while the box waited, a keepalive tick among them
};

// Answers every box of the run on the GUI thread: waits until the box is on
// the X display as it paints itself, touches its right-hand button (OK), and
// notes what followed. A box the touch did not close is closed by the
// program, so that the run goes on and the case ends.
class BoxToucher {
 public:
  explicit BoxToucher(r7zzDirector& d) : d_(d) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
    timer_.start(5);
  }
  QList<Met> met() const { return met_; }
  QStringList boxes() const {
    QStringList out;
    for (const Met& m : met_) out << m.box;
    return out;
  }

 private:
  void look() {
    const QList<QvxMessageBox*> shown = QvxMessageBox::visibleBoxes();
    if (shown.isEmpty()) return;
    QvxMessageBox* box = shown.last();
    if (box != current_) {
      current_ = box;
      since_.start();
      Met m;
      m.box = QStringLiteral("%1|%2|%3").arg(box->boxType()).arg(box->boxText(), box->boxCode());
      met_ << m;
      QObject::connect(box, &QObject::destroyed, [this, index = met_.size() - 1] {
        if (touched_.isValid()) met_[index].closedMs = touched_.elapsed();
      });
      touched_.invalidate();
      sendsAtShow_ = mainttest::countedSends();
      // The keepalive timer's tick, as it comes when the operator takes
      // longer than its period to touch the box.
      d_.filesysTimer();
    }
    Met& m = met_.last();
    if (touched_.isValid()) return;
    m.onScreen = onScreen(box);
    if (!m.onScreen && since_.elapsed() < t4kvrtest::scaledWaitMs(kOnScreenWaitMs)) return;
    m.sendsWhileShown = mainttest::countedSends() - sendsAtShow_;

    QPushButton* ok = nullptr;
    for (QPushButton* b : box->findChildren<QPushButton*>())
      if (b->isVisible()) ok = b;  // the right-hand one comes last
    if (ok == nullptr) return;
    if (QWidget* modal = QApplication::activeModalWidget(); modal != box && modal != nullptr) {
      m.takenBy = QLatin1String(modal->metaObject()->className());
      if (auto* dialog = qobject_cast<QProgressDialog*>(modal)) m.takenBy += QLatin1Char(' ') + dialog->labelText();
    }
    touched_.start();
    QPointer<QvxMessageBox> watched(box);
    QTest::mouseClick(box->windowHandle(), Qt::LeftButton, Qt::NoModifier, ok->mapTo(box, ok->rect().center()));
    m.closedAtTouch = watched.isNull() || !watched->isVisible();
    if (!m.closedAtTouch && watched) watched->done(QDialog::Accepted);
  }

  // Shown, its window exposed, and the X server's picture of the window the
  // same as the box's own rendering of itself now: nothing covers it.
  static bool onScreen(QvxMessageBox* box) {
    QWindow* window = box->windowHandle();
    if (window == nullptr || !window->isExposed()) return false;
    const QImage onScreen =
        QGuiApplication::primaryScreen()->grabWindow(box->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage own = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    return !onScreen.isNull() && onScreen == own;
  }

  r7zzDirector& d_;
  QTimer timer_;
  QPointer<QvxMessageBox> current_;
  QElapsedTimer since_;
  QElapsedTimer touched_;
  int sendsAtShow_ = 0;
  QList<Met> met_;
};

// The link dropped right after a command of the download, over TCP: the
// console's box comes up (for "untar" as the unpacking bar is asked for),
// one touch on OK closes it at once, and the run goes on to the stop's box;
// nothing goes to the device while a box waits, not even the keepalive
// tick that comes when the operator takes longer than its period.
TEST(OnTheXDisplay, TheBoxOfALinkDroppedInTheDownloadClosesAtOneTouch) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  const struct {
    const char* word;
    bool overwriteAll;
    QStringList boxes;  // each box's start, in order
  } cases[] = {
      {"untar",
       true,
       {"4|ST_COMMUNICATION_ERROR|57",
        "4|ST_UPDATE_ERROR - ST_DOWNLOAD_STOPPED_NOT_KNOWN untar A:\\filesys.tar\n"}},
      {"copy",
       false,
       {"4|ST_COMMUNICATION_ERROR|57", "4|ST_ERROR_WHILE_DOWNLOADING_FILE F00.BIN|57",
        "4|ST_UPDATE_ERROR - ST_DOWNLOAD_STOPPED_NOT_KNOWN copy B:\\DATA\\F00.BIN A: 0\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    updtest::UpdateRig rig;
    ASSERT_TRUE(rig.start(mainttest::Medium::Tcp));
    rig.console().setPanelVersion("V1.2.0");
    updtest::Package p;
    p.fs = updtest::numberedFiles(2);
    const QString package = updtest::buildPackage(rig.work(QStringLiteral("w")), QStringLiteral("pkg.tar"), p);
    ASSERT_FALSE(package.isEmpty());
    // Real boxes on the display, answered by touches.
    QvxMessageBox::setResponder(nullptr);
    rig.console().injectFault(updtest::consoleFault(devsim::ConsoleFaultKind::Disconnect, 0, c.word));
    // The device drops the link at once: the box comes before any pass of
    // the GUI's events.
    mainttest::useCountingEthernet(c.word);
    BoxToucher toucher(rig.director());
    rig.run(package, c.overwriteAll);
    DevCon_DevFactorySet(nullptr);

    const QList<Met> met = toucher.met();
    const std::string all = toucher.boxes().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(met.size(), c.boxes.size()) << all;
    for (int i = 0; i < met.size() && i < c.boxes.size(); ++i) {
      const Met& m = met[i];
      SCOPED_TRACE(m.box.toStdString());
      EXPECT_TRUE(m.box.startsWith(c.boxes[i])) << all;
      EXPECT_TRUE(m.onScreen);
      EXPECT_TRUE(m.closedAtTouch);
      EXPECT_TRUE(m.takenBy.isEmpty()) << m.takenBy.toStdString();
      EXPECT_GE(m.closedMs, 0);
      EXPECT_LE(m.closedMs, t4kvrtest::scaledWaitMs(kClosedWaitMs));
      EXPECT_EQ(m.sendsWhileShown, 0);
    }
    EXPECT_FALSE(rig.director().progressDialog->isVisible());
    EXPECT_FALSE(rig.page->progressDialog()->isVisible());
  }
}

}  // namespace

int main(int argc, char** argv) { return xcbtest::helperMain(argc, argv); }

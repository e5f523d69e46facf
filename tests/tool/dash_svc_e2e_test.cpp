// The service and signal dashboards (motor current, voltage, temperature,
// acoustic emission, spectrum) with the tool's controller, the real server
// and the device simulator program on loopback: which rows of the
// dashboard menu the device's hardware type, head and mode give them, each
// page opened from its row showing the device's values and following a
// change made on the simulator's control input within two refreshes, and
// its cycle (or the spectrum telegram) stopped when the page is left.
#include <gtest/gtest.h>

#include <QFile>
#include <QPointer>
#include <QTableView>
#include <functional>
#include <memory>

#include "analoggauge.h"
#include "dash_support.h"
#include "gumainstack.h"
#include "gumodeldlista.h"
#include "guplainpagescontainer.h"
#include "histogram.h"
#include "motorctrl.h"
#include "mwadvvalue.h"
#include "mwanaloggauge.h"
#include "mwhistogram.h"
#include "mwmotorctrl.h"
#include "mwselector.h"
#include "prod_header_fixture.h"
#include "proglayout.h"
#include "r7ktdashae.h"
#include "r7ktdashcurr.h"
#include "r7ktdashspec.h"
#include "r7ktdashtemp.h"
#include "r7ktdashvolt.h"
#include "r7ktdirector.h"
#include "r7zzserveri.h"
#include "r7zzsettings.h"
#include "r7zzuserlevel.h"
#include "settingsxml.h"

using prodtest::ControlledDevice;
using prodtest::spinUntil;

namespace {

const char* const kClasses[] = {"r7ktDashAe", "r7ktDashSpec", "r7ktDashCurr", "r7ktDashVolt", "r7ktDashTemp"};

class ServiceDashboards : public ::testing::Test {
 protected:
  void TearDown() override { disconnect(); }

  void connectTo(const QStringList& args) {
    QFile::remove(settingsFilePath());
    userLevelReset();
    device = std::make_unique<ControlledDevice>(args);
    ASSERT_TRUE(device->started());
    stack = new guMainStack;
    d = new r7ktDirector(stack, "T4kVRTool", QPixmap(), "t4kvrtool");
    d->dashboardsFolder = QString::fromStdString(t4kvrtest::programDir()) + QStringLiteral("/dashb");
    {
      SettingsXml s(settingsFilePath());
      s.setValue("link/connMode", 1);
      s.setValue("link/communicationIpAddr", device->address());
    }
    d->ConnectDeviceOperative();
    ASSERT_TRUE(d->connected) << "connect failed";
    // The header's first update reads the hardware type the menu depends on.
    ASSERT_TRUE(spinUntil([this] { return d->iHwType != 0; }, 5000));
  }
  void disconnect() {
    if (d != nullptr && d->connected) d->ConnectDeviceOperative();
    delete stack;
    stack = nullptr;
    d = nullptr;
    while (r7zzServerI_LocalCountGet() != 0) r7zzServerI_Stop(true, true);
    device.reset();
  }

  // The dashboard menu's entry of a class: -1 when the menu has none.
  int rowOf(const char* cls) {
    d->Dashboards();
    for (int i = 0; i < d->dashboardEntries.size(); ++i)
      if (d->dashboardEntries[i].className == QLatin1String(cls)) return i;
    return -1;
  }
  // Chooses the class's row; the page shown afterwards.
  QWidget* choose(const char* cls) {
    const int row = rowOf(cls);
    if (row < 0) return nullptr;
    d->selDashByIdx(d->dashboardsList->progLayout()->viewPtr()->model()->index(row, 0));
    return d->currentPage();
  }
  template <typename P>
  // Guarded: a page the program takes down (a link lost on a starved
  // machine) fails the test instead of crashing it.
  QPointer<P> open(const char* cls) {
    P* page = qobject_cast<P*>(choose(cls));
    EXPECT_NE(page, nullptr) << cls;
    if (page != nullptr) {
      EXPECT_TRUE(page->isRunning()) << cls;
    }
    return page;
  }
  // Home; the page goes.
  void leave(QWidget* page) {
    QPointer<QWidget> p(page);
    d->Home();
    EXPECT_TRUE(spinUntil([&p] { return p.isNull(); }, 5000));
  }

  static QString text(QWidget* page, const char* name) {
    if (page == nullptr) return QString();
    return qobject_cast<mwAdvValue*>(qobject_cast<DashboardViewer*>(page)->pageWidget(name))->advValue()->valueText();
  }
  static std::int32_t measured(std::uint8_t item) {
    R7ZZSrvCliMeasS rec{0, INT32_MIN};
    r7zzServerI_MeasValueGet(0, item, &rec);
    return rec.iValue;
  }
  static std::uint16_t spectrumLine(int line) {
    std::uint8_t block[512] = {};
    r7zzServerI_SpectrumGet(0, block);
    return static_cast<std::uint16_t>(block[2 * line] | (block[2 * line + 1] << 8));
  }

  // A control line changes what the device measures: once the server has
  // it in the comm block, the page shows it after at most two refreshes.
  void followsWithinTwoRefreshes(r7ktDashBase* page, const QString& line, const std::function<bool()>& inComm,
                                 const std::function<bool()>& shown) {
    SCOPED_TRACE(line.toStdString());
    device->control(line);
    ASSERT_TRUE(spinUntil(inComm, 5000)) << "the server never had the value";
    int refreshes = 0;
    const QMetaObject::Connection c = QObject::connect(page->pageTimer(), &QTimer::timeout, [&] { ++refreshes; });
    spinUntil([&] { return shown() || refreshes > 2; }, 5000);
    QObject::disconnect(c);
    EXPECT_TRUE(shown());
    EXPECT_LE(refreshes, 2);
  }

  std::unique_ptr<ControlledDevice> device;
  guMainStack* stack = nullptr;
  r7ktDirector* d = nullptr;
  dashtest::BoxAnswerer boxes;
};

// The rows of these pages by hardware type, head flags (item 61: low and
// high nibble, AE bits 0x300) and mode; an enabled row opens its page, a
// disabled one opens nothing.
TEST_F(ServiceDashboards, MenuRowsByHardwareHeadAndMode) {
  enum { Absent, Off, On };
  struct Case {
    const char* what;
    QStringList args;
    int rows[5];  // kClasses order: AE, SPEC, CURR, VOLT, TEMP
  } cases[] = {
      {"head with AE, manual", {"--field", "RemAct__Hw=0x321"}, {On, On, On, On, On}},
      {"head high nibble 1", {"--field", "RemAct__Hw=0x311"}, {On, On, On, On, Absent}},
      {"head low nibble 2, no AE", {"--field", "RemAct__Hw=0x022"}, {Off, On, Off, Off, Off}},
      {"head without AE bits", {"--field", "RemAct__Hw=0x021"}, {Off, On, On, On, On}},
      {"automatic mode", {"--field", "RemAct__Hw=0x321", "--device-state", "11"}, {On, On, Off, Off, Off}},
      {"hardware type 17", {"--hwtype", "17", "--field", "RemAct__Hw=0x321"}, {Absent, On, On, Absent, Absent}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(connectTo(c.args));
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE(kClasses[i]);
      const int row = rowOf(kClasses[i]);
      EXPECT_EQ(row >= 0, c.rows[i] != Absent);
      if (row < 0) continue;
      EXPECT_EQ(d->dashboardEntries[row].disabled, c.rows[i] == Off);
      QWidget* listPage = d->currentPage();
      QWidget* shown = choose(kClasses[i]);
      if (c.rows[i] == On) {
        ASSERT_NE(shown, nullptr);
        EXPECT_STREQ(shown->metaObject()->className(), kClasses[i]);
        leave(shown);
      } else {
        EXPECT_EQ(shown, listPage);
      }
    }
    EXPECT_TRUE(boxes.boxes().isEmpty());
    disconnect();
  }
}

class ServicePages : public ServiceDashboards {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(connectTo({"--field", "RemAct__Hw=0x321", "--measure", "3=0x10:1420", "--measure",
                                       "0=0x12:1800000", "--measure", "6=0x02:23400", "--measure", "8=0x02:41000",
                                       "--measure", "9=0x12:8400", "--measure", "10=0x02:36700", "--motor-current",
                                       "1=412000", "--spectrum", "0=700"}));
  }
};

TEST_F(ServicePages, MotorCurrent) {
  auto page = open<r7ktDashCurr>("r7ktDashCurr");
  ASSERT_FALSE(page.isNull());
  EXPECT_TRUE(spinUntil([this] { return device->loggedValues("0x00910002").size() == 1; }, 5000));
  ASSERT_TRUE(spinUntil([page] { return text(page, "VibValue") == "1.42"; }, 5000));
  MotorCtrl* ctrl = qobject_cast<mwMotorCtrl*>(page->pageWidget("MotorCtrl"))->motorCtrl();
  emit ctrl->button("M1Plus")->pressed();
  EXPECT_TRUE(spinUntil([this] { return device->loggedValues("0x00910000") == QStringList{"0x0000007F"}; }, 5000));
  ASSERT_TRUE(spinUntil([page] { return text(page, "CurrValueCur1") == "412"; }, 5000));
  followsWithinTwoRefreshes(
      page, "motor-current 1=455000", [] { return measured(7) == 455000; },
      [page] { return text(page, "CurrValueCur1") == "455"; });
  emit ctrl->button("M1Plus")->released();
  EXPECT_TRUE(spinUntil([this] { return device->loggedValues("0x00910000").last() == "0x00000000"; }, 5000));
  leave(page);
  EXPECT_TRUE(spinUntil([this] { return device->loggedValues("0x00900002").size() == 1; }, 5000));
}

TEST_F(ServicePages, Voltage) {
  auto page = open<r7ktDashVolt>("r7ktDashVolt");
  ASSERT_FALSE(page.isNull());
  AnalogGauge* gauge = qobject_cast<mwAnalogGauge*>(page->pageWidget("AnalogVolt"))->gauge();
  ASSERT_TRUE(spinUntil([page] { return text(page, "VoltValue") == "23.4"; }, 5000));
  EXPECT_DOUBLE_EQ(gauge->gaugeValue(), 23.4);
  EXPECT_EQ(gauge->scaleMax(), 30.0);
  // A supply that is off reads 0 V, on the number and on the gauge.
  followsWithinTwoRefreshes(
      page, "measure 6=0x02:0", [] { return measured(6) == 0; },
      [page, gauge] { return text(page, "VoltValue") == "0.0" && gauge->hasGaugeValue() && gauge->gaugeValue() == 0.0; });
  leave(page);
  EXPECT_TRUE(spinUntil([this] { return device->loggedValues("0x00900001").size() == 1; }, 5000));
}

TEST_F(ServicePages, Temperature) {
  auto page = open<r7ktDashTemp>("r7ktDashTemp");
  ASSERT_FALSE(page.isNull());
  ASSERT_TRUE(spinUntil([page] { return text(page, "TmpValue") == "41"; }, 5000));
  EXPECT_EQ(text(page, "RpmValue"), "1800");
  followsWithinTwoRefreshes(
      page, "measure 8=0x02:0", [] { return measured(8) == 0; }, [page] { return text(page, "TmpValue") == "0"; });
  leave(page);
  EXPECT_TRUE(spinUntil([this] { return device->loggedValues("0x00900003").size() == 1; }, 5000));
}

TEST_F(ServicePages, AcousticEmission) {
  auto page = open<r7ktDashAe>("r7ktDashAe");
  ASSERT_FALSE(page.isNull());
  EXPECT_TRUE(page->isMeasuring());
  ASSERT_TRUE(spinUntil([page] { return text(page, "GapValue") == "8.4" && text(page, "CrashValue") == "36.7"; },
                        5000));
  followsWithinTwoRefreshes(
      page, "measure 10=0x12:15000", [] { return measured(10) == 15000; },
      [page] { return text(page, "CrashValue") == "15.0"; });
  leave(page);
  EXPECT_TRUE(spinUntil([this] { return device->loggedValues("0x00900007").size() == 1; }, 5000));
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(ServicePages, Spectrum) {
  auto page = open<r7ktDashSpec>("r7ktDashSpec");
  ASSERT_FALSE(page.isNull());
  Histogram* h = qobject_cast<mwHistogram*>(page->pageWidget("AccHistogram"))->histogram();
  h->setCursorPosition(40);
  ASSERT_TRUE(spinUntil([page] { return text(page, "AccValue") == "0.700"; }, 5000));
  followsWithinTwoRefreshes(
      page, "spectrum 0=0,0,0,1500", [] { return spectrumLine(40) == 1500; },
      [page] { return text(page, "AccValue") == "1.500"; });

  // The next band: its own telegram, its own lines.
  qobject_cast<mwSelector*>(page->pageWidget("FreqHistoVal"))->selector()->stepRight();
  followsWithinTwoRefreshes(
      page, "spectrum 1=2500", [] { return spectrumLine(40) == 2500; },
      [page] { return text(page, "AccValue") == "2.500"; });
  EXPECT_GT(device->loggedHeads("0x4255"), 0);

  // Left: the server stops asking for the band's spectrum (a few status
  // exchanges later the count has stopped growing).
  leave(page);
  const int spectra = device->loggedHeads("0x4255");
  const int status = device->loggedHeads("0x6055");
  ASSERT_TRUE(spinUntil([&] { return device->loggedHeads("0x6055") >= status + 20; }, 10000));
  EXPECT_LE(device->loggedHeads("0x4255"), spectra + 1);
}

}  // namespace

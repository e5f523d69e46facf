// Spectrum page: the monitor telegram of its band held while it is shown
// (command 8), the band walk, the cursor's frequency and amplitude, the
// amplitude axis (autoscale, full scale), the frequency unit kept in the
// settings, and what it shows without a spectrum.
#include <gtest/gtest.h>

#include <QSet>
#include <qwt_scale_div.h>

#include "dash_support.h"
#include "histogram.h"
#include "mwadvvalue.h"
#include "mwhistogram.h"
#include "mwselector.h"
#include "r7ktdashspec.h"
#include "r7zzsettings.h"
#include "settingsxml.h"
#include "widgetutils.h"

using namespace dashtest;

namespace {

// The unit setting is stored as true before any page opens, so the fixture's page shows kHz.
// Spectrum line i holds 10·i thousandths, and speed 1420000 shows as "1420".
class DashSpec : public ::testing::Test {
 protected:
  void SetUp() override {
    // Written before open(), since a page reads its unit from this setting when it opens (see the
    // last test).
    SettingsXml(settingsFilePath()).setValue("spec/fftUnit", true);
    dev.setMeas(0, 0x12, 1420000);
    for (int i = 0; i < 256; ++i) dev.spectrum[i] = static_cast<std::uint16_t>(10 * i);
    page = open();
  }
  // Each call makes a new page at band 0. Assigning the result to page deletes the previous one.
  std::unique_ptr<r7ktDashSpec> open() {
    auto p = pageWithForm<r7ktDashSpec>("wb_spec.ui");
    EXPECT_TRUE(p->enterDash());
    return p;
  }
  mwAdvValue* value(const char* n) { return qobject_cast<mwAdvValue*>(page->pageWidget(n)); }
  QString text(const char* n) { return value(n)->advValue()->valueText(); }
  Histogram* histogram() { return qobject_cast<mwHistogram*>(page->pageWidget("AccHistogram"))->histogram(); }
  Selector* selector(const char* n) { return qobject_cast<mwSelector*>(page->pageWidget(n))->selector(); }

  // The masks the server polls after the commands 8 sent so far: it counts
  // the holders of each bit.
  QSet<std::uint32_t> held() const {
    // For each command 8, a hold flag of 1 adds a holder for the mask. A 0 sets the count to zero
    // rather than taking one away. For example, holds 1, 1, then 0 on mask 4 leave nothing held.
    QMap<std::uint32_t, int> count;
    for (const QString& c : dev.commandsOf(8)) {
      // section(':', 1) drops "C8". The comma-separated fields are the four arguments, so words[1]
      // is the mask and words[2] the hold flag.
      const QStringList words = c.section(':', 1).split(',');
      // Base 16, because cmd() writes the arguments in hexadecimal.
      const std::uint32_t mask = words[1].toUInt(nullptr, 16);
      count[mask] = words[2] == "1" ? count[mask] + 1 : 0;
    }
    QSet<std::uint32_t> out;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
      if (it.value() > 0) out << it.key();
    return out;
  }

  FakeDashDevice dev;
  std::unique_ptr<r7ktDashSpec> page;
};

TEST_F(DashSpec, ShowsInAnyModeAndHoldsItsBandOnlyWhileShown) {
  // State 11 refuses the balancing page, but the spectrum page opens anyway.
  dev.setState(11);
  dev.clear();
  page = open();
  // No device-state test, no latch, no cycle: only the band's telegram.
  EXPECT_EQ(dev.sent, QStringList{cmd(8, 0, 2, 1)});
  EXPECT_TRUE(page->pageTimer()->isActive());
  dev.clear();
  // Entering a page already shown sends nothing, not even a second hold.
  EXPECT_TRUE(page->enterDash());
  EXPECT_TRUE(dev.sent.isEmpty());
  page->leaveDash();
  // Leaving releases band 0's mask 2 with flag 0 and stops the refresh.
  EXPECT_EQ(dev.sent, QStringList{cmd(8, 0, 2, 0)});
  EXPECT_FALSE(page->pageTimer()->isActive());
  // The same page shown again asks for the band it was left in.
  page->FreqRight();
  dev.clear();
  EXPECT_TRUE(page->enterDash());
  EXPECT_EQ(dev.commandsOf(8).last(), cmd(8, 0, 4, 1));
}

TEST_F(DashSpec, BandWalkHoldsExactlyOneBand) {
  dev.clear();
  // Reseeded after clear(), so held() counts the entry's hold of mask 2 and sees it released by
  // the first step.
  dev.sent << cmd(8, 0, 2, 1);  // the entry's request
  // Indexed by band 0, 1, then -1 at index 2. Each text is 256 lines times the line width, e.g.
  // 256 × 0.003973640625 = 1.017.
  const QStringList kHzTexts{"1.017", "8.138", "0.127"};
  EXPECT_EQ(selector("FreqHistoVal")->texts(), kHzTexts);
  struct Step {
    bool right;
    int band;
    std::uint32_t mask;
    // Right walks 0 → 1 → -1 → 0, and left reverses it. Band 1 is band 0's line width times 8,
    // band -1 divided by 8, with masks 4, 8 and 2.
    double lineWidth;
  } steps[] = {
      {true, 1, 4, 0.031789125},  {true, -1, 8, 0.000496705078125}, {true, 0, 2, 0.003973640625},
      {false, -1, 8, 0.000496705078125}, {false, 1, 4, 0.031789125}, {false, 0, 2, 0.003973640625},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.band);
    if (s.right) {
      selector("FreqHistoVal")->stepRight();
    } else {
      selector("FreqHistoVal")->stepLeft();
    }
    EXPECT_EQ(page->band(), s.band);
    // Each step releases the old band before holding the new one, so exactly one mask stays held.
    EXPECT_EQ(held(), QSet<std::uint32_t>{s.mask});
    EXPECT_EQ(selector("FreqHistoVal")->text(), kHzTexts[s.band == -1 ? 2 : s.band]);
    EXPECT_DOUBLE_EQ(histogram()->axisFactor(QwtPlot::xBottom), s.lineWidth);
    EXPECT_EQ(histogram()->axisDecimals(QwtPlot::xBottom), 3);
  }
  // From band 0 this goes to band -1, so leaving must release mask 8 and leave nothing held.
  page->FreqLeft();  // band -1
  page->leaveDash();
  EXPECT_TRUE(held().isEmpty());
  EXPECT_EQ(dev.commandsOf(8).last(), cmd(8, 0, 8, 0));
}

TEST_F(DashSpec, FrequencyAtTheCursor) {
  struct Case {
    int line;
    int rights;  // FreqRight presses from band 0
    bool kHz;
    const char* text;
  } cases[] = {
      {100, 0, true, "0.397"}, {100, 0, false, "23841"}, {100, 1, true, "3.178"}, {100, 2, true, "0.049"},
      {0, 0, true, "0.000"},   {255, 1, false, "486373"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A fresh page per case, so the FreqRight presses count from band 0.
    page = open();
    if (!c.kHz) page->FUnitSelect();
    for (int i = 0; i < c.rights; ++i) page->FreqRight();
    histogram()->setCursorPosition(c.line);
    page->onTimerSpec();
    EXPECT_EQ(text("FreqValue"), c.text);
    // Switches back so the setting, and the next case's page, are in kHz again.
    if (!c.kHz) page->FUnitSelect();
  }
}

// The lines are thousandths: the cursor shows them exactly, up to 65.535.
TEST_F(DashSpec, AmplitudeAtTheCursor) {
  // 65535 is the largest line value, and it shows as 65.535.
  for (std::uint16_t v : {std::uint16_t(1001), std::uint16_t(397), std::uint16_t(65535), std::uint16_t(0)}) {
    dev.spectrum[7] = v;
    histogram()->setCursorPosition(7);
    page->onTimerSpec();
    EXPECT_DOUBLE_EQ(histogram()->itemValues(0)[7], v / 1000.0);
    EXPECT_EQ(text("AccValue"), QString::number(v / 1000.0, 'f', 3)) << v;
  }
  // Four refreshes reuse one histogram item instead of adding one each time.
  EXPECT_EQ(histogram()->itemCount(), 1);  // made once, then updated
  EXPECT_EQ(text("RpmValue"), "1420");
  EXPECT_EQ(value("RpmValue")->advValue()->statusValue(), 1);

  // Without a spectrum (no server) the lines are empty and the cursor has
  // no amplitude.
  dev.spectrumReadable = false;
  page->onTimerSpec();
  EXPECT_EQ(histogram()->itemValues(0)[7], 0.0);
  EXPECT_EQ(text("AccValue"), " --- ");
}

TEST_F(DashSpec, SpeedStateIsNoneWhileTheDeviceIsIdle) {
  struct Case {
    int state;
    std::uint32_t status;
    int shown;
  } cases[] = {{12, 0x12, 1}, {12, 0x02, 4}, {12, 0x10, 0}, {11, 0x12, 0}, {10, 0x02, 0}, {0, 0x12, 0}, {5, 0x02, 4}};
  for (const Case& c : cases) {
    dev.setState(c.state);
    dev.setMeas(0, c.status, 1000);
    page->onTimerSpec();
    EXPECT_EQ(value("RpmValue")->advValue()->statusValue(), c.shown) << c.state << " " << c.status;
  }
}

TEST_F(DashSpec, AutoscaleAndTheAmplitudeFullScale) {
  Selector* acc = selector("AccHistoVal");
  EXPECT_FALSE(acc->isSelectorEnabled());
  EXPECT_EQ(acc->text(), "ST_AUTOSCALE");

  // The operator fixes the axis: 0 to 1 and the selector at 1.000.
  histogram()->setAxisAutoScaleEnabled(QwtPlot::yLeft, false);
  page->onTimerSpec();
  EXPECT_TRUE(acc->isSelectorEnabled());
  EXPECT_EQ(acc->text(), "1.000");
  EXPECT_DOUBLE_EQ(histogram()->axisScaleDiv(QwtPlot::yLeft).upperBound(), 1.0);

  struct Case {
    const char* entered;
    std::int32_t fullScale;
    const char* shown;
  } cases[] = {
      {"2.500", 2500, "2.500"}, {"5.000", 4000, "4.000"}, {"0", 1, "0.001"},
      {"4.000", 4000, "4.000"}, {"-3", 1, "0.001"},       {"0.001", 1, "0.001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entered);
    acc->valueLabel()->setText(c.entered);
    // The selector's confirm signal, as when the operator accepts a value.
    emit acc->CenterSIGN();
    EXPECT_EQ(page->amplitudeFullScale(), c.fullScale);
    EXPECT_EQ(acc->text(), c.shown);
    EXPECT_DOUBLE_EQ(histogram()->axisScaleDiv(QwtPlot::yLeft).upperBound(), c.fullScale / 1000.0);
  }
  // An arrow steps by 0.1.
  acc->valueLabel()->setText("2.500");
  acc->stepRight();
  // One step adds 100 thousandths: 2500 becomes 2600.
  EXPECT_EQ(page->amplitudeFullScale(), 2600);

  histogram()->setAxisAutoScaleEnabled(QwtPlot::yLeft, true);
  page->onTimerSpec();
  EXPECT_FALSE(acc->isSelectorEnabled());
  EXPECT_EQ(acc->text(), "ST_AUTOSCALE");
}

TEST_F(DashSpec, UnitSwitchKeepsTheBandAndIsKeptForTheNextPage) {
  // Moving to band 1 first shows the unit switch keeps the band.
  selector("FreqHistoVal")->stepRight();
  emit qobject_cast<mwHistogram*>(page->pageWidget("AccHistogram"))->clickCnfgBtnSIGN();
  EXPECT_FALSE(page->unitIsKHz());
  EXPECT_EQ(page->band(), 1);
  // The rpm texts are the kHz ones times 60000, e.g. 8.138 gives 488281. Likewise the line width
  // 0.031789125 × 60000 = 1907.3475.
  EXPECT_EQ(selector("FreqHistoVal")->texts(), (QStringList{"61035", "488281", "7629"}));
  EXPECT_EQ(selector("FreqHistoVal")->currentIndex(), 1);
  EXPECT_EQ(selector("FreqHistoVal")->text(), "488281");
  EXPECT_DOUBLE_EQ(histogram()->axisFactor(QwtPlot::xBottom), 1907.3475);
  EXPECT_EQ(histogram()->axisDecimals(QwtPlot::xBottom), 0);
  EXPECT_EQ(value("FreqValue")->advValue()->unitIcon()->iconPath(), WidgetUtils::getUnitIconPath(30, 0, 0));
  EXPECT_FALSE(qobject_cast<mwHistogram*>(page->pageWidget("AccHistogram"))->isConfigurationBtnChecked());
  EXPECT_EQ(SettingsXml(settingsFilePath()).value("spec/fftUnit"), QVariant(false));

  // The next page opens in rpm, at band 0.
  page->leaveDash();
  // The new page starts at band 0 but keeps rpm from the setting, so the width is 0.003973640625 ×
  // 60000 = 238.4184375.
  page = open();
  EXPECT_FALSE(page->unitIsKHz());
  EXPECT_EQ(selector("FreqHistoVal")->text(), "61035");
  EXPECT_DOUBLE_EQ(histogram()->axisFactor(QwtPlot::xBottom), 238.4184375);

  page->FUnitSelect();
  EXPECT_TRUE(page->unitIsKHz());
  EXPECT_EQ(value("FreqValue")->advValue()->unitIcon()->iconPath(), WidgetUtils::getUnitIconPath(6, -3, 0));
  EXPECT_EQ(SettingsXml(settingsFilePath()).value("spec/fftUnit"), QVariant(true));
}

TEST_F(DashSpec, WithoutTheSettingThePageShowsKHz) {
  // The fixture's page was opened with the setting present, so a new page is needed to see the
  // default.
  SettingsXml(settingsFilePath()).remove("spec/fftUnit");
  page = open();
  EXPECT_TRUE(page->unitIsKHz());
}

}  // namespace

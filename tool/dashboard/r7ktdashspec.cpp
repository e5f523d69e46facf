/*
 * Shows the device's 256-line spectrum for a chosen band, together with the speed and the
 * frequency and amplitude at the histogram's cursor. While the page is shown it holds a monitor
 * request (command 8) for exactly one band mask: enterDash adds it, changeBand releases the old
 * mask before adding the new one, and leaveDash releases it. On each timer tick onTimerSpec reads
 * the spectrum block, updates the single histogram item and the cursor values, and keeps the
 * amplitude selector in step with the axis autoscale. The frequency unit flag controls the band
 * texts, axis labels, icons and cursor formatting, and it is kept in the settings file.
 */
#include "r7ktdashspec.h"

#include <QLabel>
#include <QTimer>
#include <cmath>
#include <cstring>

#include "clickabledynamiclabel.h"
#include "histogram.h"
#include "mwadvvalue.h"
#include "mwhistogram.h"
#include "mwselector.h"
#include "r7ktdashdevice.h"
#include "r7ktdashrules.h"
#include "r7zzguiutils.h"
#include "r7zzsettings.h"
#include "settingsxml.h"
#include "widgetstyles.h"
#include "widgetutils.h"

namespace {

// Command code that monitorBand sends with the band mask and an add or release flag.
constexpr std::int32_t kMonitorCommand = 8;
constexpr std::uint8_t kSpeedItem = 0;
constexpr int kLines = 256;
// Span of the 256 lines of band 0: in thousandths of a hertz (1.017252
// kHz), and in rpm (hertz times 60).
constexpr double kSpanMilliHz = 1017252.0;
// Band 0's span in rpm: 1017.252 Hz times 60.
constexpr double kSpanRpm = 61035.12;
// Amplitude axis: full scale in thousandths, 0.001 to 4.000.
constexpr int kFullScaleMin = 1;
// In thousandths: 1 is 0.001 and 4000 is 4.000.
constexpr int kFullScaleMax = 4000;

const char* const kUnitKey = "spec/fftUnit";

// Band factor: the span of a band against band 0's.
double bandFactor(int band) { return band == 1 ? 8.0 : band == -1 ? 0.125 : 1.0; }

// The bands in the order of the band selector's texts, and a band's index
// there.
const int kBandOfIndex[3] = {0, 1, -1};
// Inverse of kBandOfIndex: band 0 is at index 0, band 1 at 1 and band -1 at 2.
int bandIndex(int band) { return band == 1 ? 1 : band == -1 ? 2 : 0; }

QString unitIconPath(bool kHz) {
  return kHz ? WidgetUtils::getUnitIconPath(6, -3, 0) : WidgetUtils::getUnitIconPath(30, 0, 0);
}

int axisDecimals(bool kHz) { return kHz ? 3 : 0; }

QString fullScaleText(std::int32_t fullScale) {
  QString t;
  // The full scale is kept in thousandths and formatted with divisor 1000 and three decimals.
  valueFormat(fullScale, 1000, 3, t);
  return t;
}

}  // namespace

r7ktDashSpec::r7ktDashSpec(int pageKind, QWidget* parent) : r7ktDashBase(pageKind, parent) {}

// Each band has its own mask, which is what command 8 adds or releases.
std::uint32_t r7ktDashSpec::bandMask(int band) { return band == 1 ? 4u : band == -1 ? 8u : 2u; }

double r7ktDashSpec::lineWidth(int band, bool kHz) {
  // Band 0 in kHz: 1.017252 / 256 is about 0.003974 kHz per line. Band 1 in rpm: 61035.12 × 8 /
  // 256 is about 1907.35 rpm per line.
  return (kHz ? kSpanMilliHz / 1e6 : kSpanRpm) * bandFactor(band) / kLines;
}

QString r7ktDashSpec::bandText(int band, bool kHz) {
  const double span = (kHz ? kSpanMilliHz / 1e6 : kSpanRpm) * bandFactor(band);
  // Band -1 in kHz is 0.127157, shown as "0.127"; band 0 in rpm shows "61035".
  return QString::number(span, 'f', axisDecimals(kHz));
}

std::int32_t r7ktDashSpec::cursorFrequency(int line, int band, bool kHz) {
  const double m = bandFactor(band);
  if (kHz) return static_cast<std::int32_t>(std::trunc(line * kSpanMilliHz * m / kLines / 1000.0));
  return static_cast<std::int32_t>(std::trunc(line * kSpanRpm * m / kLines));
}

bool r7ktDashSpec::enterDash() {
  // The first entry starts on band 0 and makes the next refresh add the histogram item.
  if (pageTimer() == nullptr) {
    m_firstDraw = true;
    m_band = 0;
    const QVariant unit = SettingsXml(settingsFilePath()).value(QLatin1String(kUnitKey));
    // Until the setting exists the page shows kHz.
    m_kHz = !unit.isValid() || unit.toBool();
    bindWidgets(0);
  }
  if (!isRunning()) {
    // The band is requested before the first refresh, so that the spectrum block is being filled.
    monitorBand(m_band, true);
    onTimerSpec();
    startTimer();
  }
  return true;
}

void r7ktDashSpec::leaveDash() {
  if (!isRunning()) return;
  stopTimer();
  // Releases the mask of the current band, matching the add made in enterDash or changeBand.
  monitorBand(m_band, false);
}

void r7ktDashSpec::bindWidgets(std::uint32_t /*unused*/) {
  m_rpmValue = bind<mwAdvValue>("RpmValue");
  setupValue(m_rpmValue, speedIconPath());
  m_accValue = bind<mwAdvValue>("AccValue");
  setupValue(m_accValue, WidgetUtils::getUnitIconPath(11, 0, 0));
  m_freqValue = bind<mwAdvValue>("FreqValue");
  setupValue(m_freqValue, unitIconPath(m_kHz));

  m_histogram = bind<mwHistogram>("AccHistogram");
  if (m_histogram != nullptr) {
    m_histogram->setLabelVisible(false);
    Histogram* h = m_histogram->histogram();
    // The x axis counts lines from 0 to 256; showFrequencyAxis sets its scale draw from the line
    // width and the unit's decimals.
    h->setAxisScaleDiv(QwtPlot::xBottom, 4, 0.0, static_cast<double>(kLines));
    h->setAxisScaleDraw(QwtPlot::yLeft, 1.0, 2);
    // The selector starts disabled while the axis scales itself, and onTimerSpec uses this value
    // to detect changes.
    m_autoscaleShown = h->getAxisAutoScale(QwtPlot::yLeft);
    connect(m_histogram, SIGNAL(clickCnfgBtnSIGN()), this, SLOT(FUnitSelect()));
  }

  m_accSelector = bind<mwSelector>("AccHistoVal");
  if (m_accSelector != nullptr) {
    m_accSelector->setLabelPos(QvxWidget::LabelBottom);
    Selector* s = m_accSelector->selector();
    // Three decimals, the arrows step by 0.1.
    s->dDecimals = 3.0;
    s->dStepDigit = 2.0;
    s->setType(Selector::SelectorNumber);
    s->enableSelector(!m_autoscaleShown, text("ST_AUTOSCALE"));
    connect(s, SIGNAL(LeftSIGN()), this, SLOT(AccChanged()));
    connect(s, SIGNAL(RightSIGN()), this, SLOT(AccChanged()));
    connect(s, SIGNAL(CenterSIGN()), this, SLOT(AccChanged()));
  }

  m_bandSelector = bind<mwSelector>("FreqHistoVal");
  if (m_bandSelector != nullptr) {
    m_bandSelector->setLabelPos(QvxWidget::LabelBottom);
    Selector* s = m_bandSelector->selector();
    s->setType(Selector::SelectorList);
    connect(s, SIGNAL(LeftSIGN()), this, SLOT(FreqLeft()));
    connect(s, SIGNAL(RightSIGN()), this, SLOT(FreqRight()));
  }
  showUnit();
  makeTimer(SLOT(onTimerSpec()));
}

void r7ktDashSpec::monitorBand(int band, bool add) {
  r7ktDashDevice().command(kMonitorCommand, 0, bandMask(band), add ? 1u : 0u, 0);
}

void r7ktDashSpec::onTimerSpec() {
  const R7ZZSrvCliMeasS rpm = measured(kSpeedItem);
  showValue(m_rpmValue, rpm.iValue, 0);
  // An idle device shows state 0; otherwise 4 is the busy state passed to the speed rule.
  showState(m_rpmValue, r7ktDashDeviceIdle(deviceState()) ? 0 : r7ktDashSpeedState(rpm.uStat, 4));

  // A spectrum that cannot be read (no server) draws as empty lines, and
  // the cursor has no amplitude.
  std::uint8_t block[2 * kLines] = {};
  const bool haveSpectrum = r7ktDashDevice().spectrumGet(block);
  // Clears anything the failed read may have written, so every line draws as 0.
  if (!haveSpectrum) std::memset(block, 0, sizeof block);
  m_lines.resize(kLines);
  for (int i = 0; i < kLines; ++i) {
    std::uint16_t v = 0;
    // Each line is two bytes in host byte order, copied to avoid an unaligned read; the value is
    // in thousandths, so 1500 becomes 1.5.
    std::memcpy(&v, block + 2 * i, sizeof v);
    m_lines[i] = v / 1000.0;
  }

  if (m_histogram == nullptr) return;
  Histogram* h = m_histogram->histogram();
  // The item is added only once; updateItem(0, ...) relies on it being the histogram's first item.
  if (m_firstDraw) {
    m_firstDraw = false;
    h->addItem(kLines, m_lines, QColor(QStringLiteral("#F39200")), Histogram::GraphicColumns, 255);
  }
  h->updateItem(0, kLines, m_lines);

  QString t;
  const std::int32_t f = cursorFrequency(h->getCursorPosition(), m_band, m_kHz);
  valueFormat(f, m_kHz ? 1000 : 1, m_kHz ? 3 : 0, t);
  if (m_freqValue != nullptr) m_freqValue->advValue()->valueLabel()->setText(t);

  // The lines are whole thousandths: rounded back, not cut, so that 1.001
  // does not show as 1.000.
  const QList<double> atCursor = h->getYVal();
  // With no spectrum, or no y value at the cursor, the amplitude shows the no-value marker.
  showValueAlt(m_accValue,
               !haveSpectrum || atCursor.isEmpty() ? r7ktDashNoValue
                                                   : static_cast<std::int32_t>(std::lround(atCursor.first() * 1000.0)),
               3);

  const bool autoscale = h->getAxisAutoScale(QwtPlot::yLeft);
  // The selector changes only when autoscale flips. Turning autoscale off resets the full scale to
  // 1.000, which the axis and the selector text both show.
  if (autoscale != m_autoscaleShown) {
    if (m_accSelector != nullptr)
      m_accSelector->selector()->enableSelector(!autoscale, autoscale ? text("ST_AUTOSCALE") : fullScaleText(1000));
    if (!autoscale) {
      m_fullScale = 1000;
      h->setAxisIntervalScale(QwtPlot::yLeft, 0.0, 1.0);
    }
    m_autoscaleShown = autoscale;
  }
}

void r7ktDashSpec::AccChanged() {
  if (m_accSelector == nullptr) return;
  QLabel* label = m_accSelector->selector()->valueLabel();
  QString entered = label->text();
  // A negative result means the entry is rejected; the end used instead is chosen by the sign that
  // m_fullScale holds after the check.
  if (valueRangeCheck(entered, 1000, 3, kFullScaleMin, kFullScaleMax, &m_fullScale) < 0) {
    m_fullScale = m_fullScale > 0 ? kFullScaleMax : kFullScaleMin;
    label->setText(fullScaleText(m_fullScale));
  }
  if (m_histogram != nullptr)
    m_histogram->histogram()->setAxisIntervalScale(QwtPlot::yLeft, 0.0, m_fullScale / 1000.0);
}

void r7ktDashSpec::changeBand(int band) {
  // The old mask is released before the new one is added, so only one band is ever held.
  monitorBand(m_band, false);
  m_band = band;
  monitorBand(m_band, true);
  showFrequencyAxis();
}

// Left steps 0 → -1 → 1 → 0 and Right steps 0 → 1 → -1 → 0, so Right moves forward through the
// selector's order 0, 1, -1.
void r7ktDashSpec::FreqLeft() { changeBand(m_band == 0 ? -1 : m_band == -1 ? 1 : 0); }

void r7ktDashSpec::FreqRight() { changeBand(m_band == 0 ? 1 : m_band == 1 ? -1 : 0); }

void r7ktDashSpec::FUnitSelect() {
  m_kHz = !m_kHz;
  showUnit();
  // The unit is written to the settings on every toggle, and enterDash reads it back on the first
  // entry.
  SettingsXml(settingsFilePath()).setValue(QLatin1String(kUnitKey), m_kHz);
}

void r7ktDashSpec::showUnit() {
  if (m_bandSelector != nullptr) {
    Selector* s = m_bandSelector->selector();
    QStringList texts;
    for (int b : kBandOfIndex) texts << bandText(b, m_kHz);
    s->setTexts(texts);
    // The selector moves by itself on its arrows; the page's band is what
    // it shows.
    s->updateSelector(bandIndex(m_band));
  }
  if (m_histogram != nullptr) {
    const int p = WidgetStyles::getRescalePercent();
    // The button icon is 40 units square, scaled by the style's rescale percent.
    const int side = WidgetStyles::calculateRescaledValue(40, p);
    const QString path = m_kHz ? QStringLiteral(":/IMAGES/images/widgetcontrols/fft_kHz.svg")
                               : QStringLiteral(":/IMAGES/images/widgetcontrols/fft_RPM.svg");
    m_histogram->setConfigurationBtn(WidgetUtils::getPixmapFromSVG(path, QSize(side, side),
                                                                   WidgetStyles::getOnPrimaryColor(), true,
                                                                   WidgetStyles::getIconSizeForTouch(), 100),
                                     m_kHz);
  }
  if (m_freqValue != nullptr) m_freqValue->setUnitIcon(unitIconPath(m_kHz));
  showFrequencyAxis();
}

void r7ktDashSpec::showFrequencyAxis() {
  if (m_histogram != nullptr)
    m_histogram->histogram()->setAxisScaleDraw(QwtPlot::xBottom, lineWidth(m_band, m_kHz), axisDecimals(m_kHz));
}

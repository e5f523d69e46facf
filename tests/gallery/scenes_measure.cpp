// Gallery scenes of the measurement widgets, each with the values a
// dashboard gives it in use.
#include <QGridLayout>
#include <QLabel>
#include <cmath>

#include "clickabledynamiclabel.h"
#include "gallery.h"
#include "guscope.h"
#include "mwadvvalue.h"
#include "mwanaloggauge.h"
#include "mwbalmassproc.h"
#include "mwbalweightproc.h"
#include "mwbargraphwithmarkers.h"
#include "mwhistogram.h"
#include "mwmotorctrl.h"
#include "mwmotordisp.h"
#include "mwqvxbutton.h"
#include "mwselector.h"
#include "mwstatusobject.h"
#include "widgetstyles.h"
#include "widgetutils.h"

namespace {

// A value widget with the caption of a text id, translated as pages do.
mwAdvValue* value(const QString& captionId, const QString& text, int state, const QString& icon) {
  // The caption is translated through WidgetUtils::trId, while the value text goes into the value
  // label as given, so callers pass already formatted numbers such as "1.23"; state is cast
  // unchecked to AdvValue::AdvValStatusValueE.
  auto* w = new mwAdvValue;
  w->setLabel(WidgetUtils::trId(captionId));
  w->setLabelPos(5);
  w->setFunctBtnVisible(false);
  w->advValue()->valueLabel()->setText(text);
  w->advValue()->setStatusValue(static_cast<AdvValue::AdvValStatusValueE>(state));
  w->setUnitIcon(icon);
  return w;
}

// L1 and L2 are named markers on a scale from 0 to full, with ticks every full/6. For example,
// full 6.0 gives a tick every 1.0, and the value 0.87 used by the scenes lies between L1 0.5 and
// L2 1.2.
mwBargraphWithMarkers* vibBargraph(double l1, double l2, double full, double v, const QColor& c) {
  auto* w = new mwBargraphWithMarkers;
  w->setLabelVisible(false);
  BargraphWithMarkers* b = w->bargraph();
  b->setMarker(QStringLiteral("L1"), l1);
  b->setMarker(QStringLiteral("L2"), l2);
  b->setScale(0.0, full, full / 6.0);
  b->setValue(v);
  b->setBarColor(c);
  return w;
}

// The on face always reads ST_START. The off face and its colour switch to ST_STOP and the stop
// colour only when running. setStatus(1) selects the running look, so both variants come from one
// helper.
mwQvxButton* startStop(bool running) {
  auto* w = new mwQvxButton;
  w->setLabelVisible(false);
  QvxButton* b = w->button();
  // Frame thickness 4 and font size 16 are rescaled by the same percentage as the rest of the
  // styles.
  const int p = WidgetStyles::getRescalePercent();
  b->setFrameThickness(WidgetStyles::calculateRescaledValue(4, p));
  b->setFontPixelSize(WidgetStyles::calculateRescaledValue(16, p));
  b->setOnText(WidgetUtils::trId(QStringLiteral("ST_START")));
  b->setOffText(WidgetUtils::trId(QString::fromLatin1(running ? "ST_STOP" : "ST_START")));
  b->setOnColor(WidgetStyles::getStartColor());
  b->setOffColor(running ? WidgetStyles::getStopColor() : WidgetStyles::getStartColor());
  b->setFontColor(WidgetStyles::getOnStartStopColor());
  b->setStatus(running ? 1 : 0);
  return w;
}

// Builds 256 bins: a floor of 0.04, a ripple of up to 0.03 from the squared sine, and Gaussian
// peaks at bins 48 (0.62), 97 (0.28) and 190 (0.15). Bin 48 therefore comes out between 0.66 and
// 0.69 and is the highest line.
QVector<double> spectrumLines() {
  QVector<double> v(256);
  for (int i = 0; i < 256; ++i)
    v[i] = 0.04 + 0.03 * std::sin(i * 0.7) * std::sin(i * 0.7) + 0.62 * std::exp(-std::pow((i - 48) / 3.0, 2)) +
           0.28 * std::exp(-std::pow((i - 97) / 2.5, 2)) + 0.15 * std::exp(-std::pow((i - 190) / 5.0, 2));
  return v;
}

}  // namespace

GALLERY_SCENE(m_adv, "measure_advvalue", [] {
  return value(QStringLiteral("XT_VIBRATION"), QStringLiteral("1.23"), 1, WidgetUtils::getUnitIconPath(4, 3, 0));
}, QSize(340, 130));

// States 0 to 4 fill the grid at (s/3, s%3): states 0 to 2 take row 0, and states 3 and 4 take row
// 1, columns 0 and 1. This leaves cell (1, 2) free for the zeroing-time value added below.
GALLERY_SCENE(m_adv_states, "measure_advvalue_states", [] {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  const char* texts[] = {" INV ", "0.42", "2.87", "5.61", "-OVR-"};
  for (int s = 0; s <= 4; ++s)
    grid->addWidget(value(QStringLiteral("state %1").arg(s), QString::fromLatin1(texts[s]), s,
                          WidgetUtils::getUnitIconPath(4, 3, 0)),
                    s / 3, s % 3);
  auto* zt = value(QStringLiteral("ST_ZEROINGTIME"), QStringLiteral("2.500"), 0, WidgetUtils::getUnitIconPath(3, 0, 0));
  // Unlike the other values, this one shows its function button, with the keyboard pixmap.
  zt->setFunctBtnVisible(true);
  zt->setFunctBtnPixmap(QStringLiteral(":/IMAGES/images/controls/keyboard.svg"));
  grid->addWidget(zt, 1, 2);
  return page;
}, QSize(960, 280));

GALLERY_SCENE(m_bar, "measure_bargraph", [] {
  return vibBargraph(0.5, 1.2, 6.0, 0.87, WidgetStyles::getWarningColor());
}, QSize(520, 120));

GALLERY_SCENE(m_bar_ae, "measure_bargraph_ae_vertical", [] {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  // The gap scale runs from 0 to 20 in steps of 4. Its value 8.4 stays below the G marker at 12.5.
  auto* gap = new mwBargraphWithMarkers;
  gap->setLabel(QStringLiteral("Gap"));
  gap->bargraph()->setBarColor("#126699");
  gap->bargraph()->setMarker(QStringLiteral("G"), 12.5);
  gap->bargraph()->setScale(0.0, 20.0, 4.0);
  gap->bargraph()->setValue(8.4);
  auto* crash = new mwBargraphWithMarkers;
  crash->setLabel(QStringLiteral("Crash"));
  crash->bargraph()->setBarColor("#F39200");
  crash->bargraph()->setMarker(QStringLiteral("C"), 40.0);
  crash->bargraph()->setScale(0.0, 50.0, 10.0);
  crash->bargraph()->setValue(63.0);  // beyond full scale
  grid->addWidget(gap, 0, 0);
  grid->addWidget(crash, 0, 1);
  return page;
}, QSize(320, 420));

GALLERY_SCENE(m_motordisp, "measure_motordisp", [] {
  auto* w = new mwMotorDisp;
  w->setLabelVisible(false);
  // This is mwMotorDisp's own three-argument move, not QWidget::move.
  w->move(1, -1, 3);
  return w;
}, QSize(360, 170));

GALLERY_SCENE(m_motorctrl, "measure_motorctrl", [] {
  auto* w = new mwMotorCtrl;
  w->setLabelVisible(false);
  w->motorCtrl()->setSpeed(2);
  return w;
}, QSize(420, 300));

GALLERY_SCENE(m_button, "measure_qvxbutton", [] {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  grid->addWidget(startStop(false), 0, 0);
  grid->addWidget(startStop(true), 0, 1);
  // Two zeroing buttons share one text for both faces. Only the first accepts pushes (i == 0), so
  // the row compares an enabled and a disabled button.
  for (int i = 0; i < 2; ++i) {
    auto* z = new mwQvxButton;
    z->setLabelVisible(false);
    QvxButton* b = z->button();
    b->setFontColor(WidgetStyles::getOnStartStopColor());
    b->setOnText(WidgetUtils::trId(QStringLiteral("ST_ZEROING")));
    b->setOffText(b->onText());
    b->setOnColor(WidgetStyles::getPrimaryColor());
    b->setOffColor(WidgetStyles::getOnSurfaceDisabledColor());
    b->setFrameThickness(0);
    b->setPushEnabled(i == 0);
    grid->addWidget(z, 1, i);
  }
  return page;
}, QSize(520, 200));

// Three gauges are placed side by side. The voltage value 24.3 lies past both thresholds, 13.5 and
// 18.0. The temperature value 81 lies past its single threshold of 75, on a scale drawn in the
// other direction.
GALLERY_SCENE(m_gauge, "measure_analoggauge", [] {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  auto* volt = new mwAnalogGauge;
  volt->setLabelVisible(false);
  volt->gauge()->setScale(0.0, 30.0, 15, 0);
  volt->gauge()->setThresholds({13.5, 18.0});
  volt->setDecimalValue(1);
  volt->gauge()->setGaugeValue(24.3);
  auto* temp = new mwAnalogGauge;
  temp->setLabelVisible(false);
  temp->gauge()->setScale(0.0, 100.0, 10, 0);
  temp->gauge()->setThresholds({75.0});
  temp->setDecimalValue(0);
  temp->setScaleDirection(true);
  temp->gauge()->setGaugeValue(81.0);
  auto* none = new mwAnalogGauge;
  none->setLabelVisible(false);
  none->gauge()->setScale(0.0, 16.0, 15, 0);
  none->gauge()->setThresholds({8.0, 12.2});
  none->setDecimalValue(1);
  none->gauge()->setGaugeValue(-2147483.648);  // no value
  grid->addWidget(volt, 0, 0);
  grid->addWidget(temp, 0, 1);
  grid->addWidget(none, 0, 2);
  return page;
}, QSize(900, 320));

GALLERY_SCENE(m_status, "measure_statusobject", [] {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  // The two objects differ only in the colour index, 0 and 1.
  for (int c = 0; c < 2; ++c) {
    auto* w = new mwStatusObject;
    w->setLabel(QStringLiteral("RPM"));
    w->setLabelPos(5);
    w->setColor(c);
    grid->addWidget(w, 0, c);
  }
  return page;
}, QSize(280, 160));

GALLERY_SCENE(m_balmass, "measure_balmassproc", [] {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  // The four states are drawn in the listed order, two per row at (i/2, i%2): states 0 and 4 in
  // row 0, states 1 and 3 in row 1.
  const int states[] = {0, 4, 1, 3};
  for (int i = 0; i < 4; ++i) {
    auto* w = new mwBalMassProc;
    w->setLabelPos(5);
    w->setLabel(QStringLiteral("state %1").arg(states[i]));
    w->setStatus(static_cast<BalMassProc::BalMassProcStatusE>(states[i]));
    grid->addWidget(w, i / 2, i % 2);
  }
  return page;
}, QSize(760, 300));

GALLERY_SCENE(m_balweight, "measure_balweightproc", [] {
  auto* w = new mwBalWeightProc;
  w->setLabelVisible(false);
  // The two directions, the zero-up goniometer, decimals and phase 2 are all set before start is
  // enabled, so the scene shows a fully configured second phase.
  w->setDirections(mwBalWeightProcDirCw, mwBalWeightProcDirCcw);
  w->setGoniometerZeroUp(true);
  w->showDecimals(true);
  w->setAngles(1235, 2750);
  w->setPhase(mwBalWeightProcPhase2);
  w->setStartEnabled(true);
  return w;
}, QSize(640, 400));

GALLERY_SCENE(m_histo, "measure_histogram", [] {
  auto* w = new mwHistogram;
  w->setLabelVisible(false);
  Histogram* h = w->histogram();
  h->setAxisScaleDiv(2, 4, 0.0, 256.0);
  h->setAxisScaleDraw(2, 0.003973640625, 3);
  h->setAxisScaleDraw(0, 1.0, 2);
  // One item spans bins 0 to 255. The cursor at 48 sits on the highest peak of spectrumLines.
  h->addItem(256, spectrumLines(), QColor("#F39200"), 0, 255);
  h->setCursorPosition(48);
  // The configuration button icon is a 40-pixel square rescaled like the other styles.
  const int side = WidgetStyles::calculateRescaledValue(40, WidgetStyles::getRescalePercent());
  w->setConfigurationBtn(WidgetUtils::getPixmapFromSVG(QStringLiteral(":/IMAGES/images/widgetcontrols/fft_kHz.svg"),
                                                       QSize(side, side), WidgetStyles::getOnPrimaryColor(), true,
                                                       WidgetStyles::getIconSizeForTouch(), 100),
                         true);
  return w;
}, QSize(760, 380));

GALLERY_SCENE(m_scope, "measure_scope", [] {
  auto* w = new GuScope;
  w->setLabelVisible(false);
  w->setScopeLabel(WidgetUtils::trId(QStringLiteral("ST_TIMEBASE")) + QStringLiteral(" 0.500 s/div"), Qt::AlignCenter);
  w->showScopeLabel(true);
  QVector<double> gap, crash;
  // Each trace gets 420 floored samples. The gap trace stays within 3 to 15, so it never reaches
  // its threshold of 17.5. The crash trace stays within 13 to 31, except every 97th sample, which
  // adds 30. At i = 0 both sines vanish, so that sample is 52 and crosses the threshold of 45.
  for (int i = 0; i < 420; ++i) {
    gap << std::floor(9 + 4 * std::sin(i / 13.0) + 2 * std::sin(i / 3.1));
    crash << std::floor(22 + 9 * std::sin(i / 6.0) * std::sin(i / 47.0) + (i % 97 == 0 ? 30 : 0));
  }
  w->scope()->appendTraceValues(0, gap);
  w->scope()->appendTraceValues(1, crash);
  w->scope()->setTraceThresholdsValues(0, {17.5});
  w->scope()->setTraceThresholdsValues(1, {45.0});
  return w;
}, QSize(760, 380));

GALLERY_SCENE(m_selector, "measure_selector", [] {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  auto* band = new mwSelector;
  band->setLabel(QStringLiteral("kHz"));
  band->setLabelPos(5);
  // Type 1 shows one of the given texts; updateSelector(1) picks its entry.
  band->selector()->setType(1);
  band->selector()->setTexts({"1.017", "8.138", "0.127"});
  band->selector()->updateSelector(1);
  auto* thr = new mwSelector;
  thr->setLabel(QStringLiteral("Gap threshold"));
  thr->setLabelPos(5);
  thr->selector()->setType(2);
  thr->selector()->dDecimals = 1.0;
  thr->selector()->dStepDigit = 0.0;
  // The threshold text is written straight into the label instead of being derived from a value.
  thr->selector()->valueLabel()->setText(QStringLiteral("12.5"));
  auto* amp = new mwSelector;
  amp->setLabel(QStringLiteral("Full scale"));
  amp->setLabelPos(5);
  amp->selector()->dDecimals = 3.0;
  amp->selector()->dStepDigit = 2.0;
  amp->selector()->setType(2);
  // The selector is disabled and shows the translated ST_AUTOSCALE text instead of a value.
  amp->selector()->enableSelector(false, WidgetUtils::trId(QStringLiteral("ST_AUTOSCALE")));
  grid->addWidget(band, 0, 0);
  grid->addWidget(thr, 0, 1);
  grid->addWidget(amp, 0, 2);
  return page;
}, QSize(960, 130));

// How the widgets sit together on the automatic balancing dashboard.
GALLERY_SCENE(m_dash, "measure_dashboard_bala", [] {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  grid->setSpacing(12);
  // The vibration value uses state 2 and the same 0.87 as the bargraph below, so the two widgets
  // agree.
  grid->addWidget(value(QStringLiteral("XT_VIBRATION"), QStringLiteral("0.87"), 2, WidgetUtils::getUnitIconPath(4, 3, 0)),
                  0, 0);
  grid->addWidget(value(QStringLiteral("XT_RPM"), QStringLiteral("3520"), 1, WidgetUtils::getUnitIconPath(30, 0, 0)), 0, 1);
  // The bargraph spans both columns of row 1, between the values and the motor row.
  grid->addWidget(vibBargraph(0.5, 1.2, 6.0, 0.87, WidgetStyles::getWarningColor()), 1, 0, 1, 2);
  auto* disp = new mwMotorDisp;
  disp->setLabelVisible(false);
  disp->move(-1, -1, 2);
  grid->addWidget(disp, 2, 0);
  grid->addWidget(startStop(true), 2, 1);
  // Stretches 3:2:3 give the bargraph row less height than the value row and the motor row in the
  // 480-pixel page.
  grid->setRowStretch(0, 3);
  grid->setRowStretch(1, 2);
  grid->setRowStretch(2, 3);
  return page;
}, QSize(800, 480));

#include "r7ktdashzero.h"

#include <QCoreApplication>
#include <QTimer>
#include <QToolButton>
#include <cmath>

#include "clickabledynamiclabel.h"
#include "mwadvvalue.h"
#include "mwbargraphwithmarkers.h"
#include "mwqvxbutton.h"
#include "qvxkeyboard.h"
#include "r7ktdashdevice.h"
#include "r7ktdashrules.h"
#include "r7ktdashtiming.h"
#include "r7zzguiutils.h"
#include "widgetstyles.h"
#include "widgetutils.h"

namespace {

constexpr std::uint8_t kGapItem = 9;
constexpr std::int32_t kAeConfigItem = 62;
constexpr std::int32_t kGapThresholdItem = 79;
constexpr std::int32_t kZeroingTimeItem = 84;
constexpr std::int32_t kZeroStatusItem = 121;
constexpr std::int32_t kSelectSetCode = 16;
constexpr std::int32_t kZeroingTimeCode = 52;
constexpr std::int32_t kZeroingCode = 122;
constexpr std::int32_t kUnzeroingCode = 123;
constexpr std::int32_t kStoreSetRequest = 23;

constexpr std::uint32_t kZeroModeMask = 0xF00;
constexpr std::uint32_t kZeroModeAuto = 0x100;
constexpr std::uint32_t kZeroModeManual = 0x200;

// The noise-measuring cycle of this page: argument 2, setup status 1.
constexpr std::uint32_t kNoiseArgument = 2;
constexpr std::uint32_t kNoiseStarted = 1;

// Zeroing time: milliseconds shown as seconds with three decimals, 0 .. 5 s.
constexpr int kTimeScale = 1000;
constexpr std::uint8_t kTimeDecimals = 3;
constexpr std::int32_t kTimeMax = 5000;

constexpr std::uint32_t kUnitDecibel = 9;

// Numeric keypad at the program's size.
constexpr int kKeyboardStyle = 2;

constexpr std::uint32_t dataIndex(std::uint8_t plane, std::uint8_t sub, std::uint8_t set) {
  return static_cast<std::uint32_t>(plane) | (static_cast<std::uint32_t>(sub) << 8) |
         (static_cast<std::uint32_t>(set) << 16);
}

// A text the range check can read as a number (an unreadable one would read
// as 0 and be written).
bool isNumber(const QString& text) {
  bool ok = false;
  const double d = text.trimmed().toDouble(&ok);
  return ok && std::isfinite(d);
}

void styleButton(mwQvxButton* w, const QString& caption) {
  if (w == nullptr) return;
  w->setLabelVisible(false);
  QvxButton* b = w->button();
  b->setFontColor(WidgetStyles::getOnStartStopColor());
  b->setOnText(caption);
  b->setOffText(caption);
  b->setOnColor(WidgetStyles::getPrimaryColor());
  b->setOffColor(WidgetStyles::getOnSurfaceDisabledColor());
  b->setFrameThickness(0);
}

}  // namespace

r7ktDashZero::r7ktDashZero(int pageKind, unsigned int zeroStatus, QWidget* parent)
    : r7ktDashAeCycle(pageKind, parent), m_zeroStatus(zeroStatus) {}

double r7ktDashZero::fullScale(double threshold) {
  if (threshold < 10.0) return 10.0;
  if (threshold < 20.0) return 20.0;
  if (threshold < 50.0) return 50.0;
  return 100.0;
}

std::uint32_t r7ktDashZero::zeroingMode(std::uint8_t set) {
  return dataItem(kAeConfigItem, dataIndex(0, 0, set)) & kZeroModeMask;
}

bool r7ktDashZero::enterDash() {
  QPointer<r7ktDashZero> self(this);
  if (pageTimer() == nullptr) {
    m_lastSet = 0xFF;
    m_storeNeeded = false;
    latch();
    bindWidgets(readMeasureUnit(kGapItem));
  } else {
    R7ZZServerI_StatusRecS rec;
    statusRecord(rec);
    const std::uint8_t set = static_cast<std::uint8_t>(rec.uWord[0] & 0x0Fu);
    latch();
    m_recordSet = set;
    // Without zeroing in the set there is nothing to do here.
    if (zeroingMode(set) == 0) return false;
  }
  if (isRunning()) return true;
  if (!startNoiseMeasure() || !self) return false;
  onTimerZero();
  if (!self) return false;
  startTimer();
  return true;
}

void r7ktDashZero::leaveDash() {
  // A keyboard left open would outlive the page.
  if (m_keyboard) m_keyboard->closeKB();
  if (!isRunning()) return;
  stopTimer();
  std::uint32_t stored = R7ZZSRVI_OK;
  if (m_storeNeeded) {
    stored = r7ktDashDevice().request(kStoreSetRequest);
    m_storeNeeded = false;
  }
  if (deviceState() == kManualState) noiseStop(kNoiseArgument);
  if (stored != R7ZZSRVI_OK) tellRefused("ST_ZEROING_STORE_FAIL", stored);
}

void r7ktDashZero::bindWidgets(std::uint32_t aeUnit) {
  if (mwAdvValue* title = bind<mwAdvValue>("Title")) {
    title->setLabelVisible(false);
    title->setFunctBtnVisible(false);
    title->advValue()->valueLabel()->setText(QStringLiteral("AE"));
    title->setStyleSheet(QStringLiteral("QLabel { qproperty-alignment: 'AlignTop | AlignHCenter'; }"));
  }
  m_value = bind<mwAdvValue>("Value");
  if (m_value != nullptr) {
    m_value->setLabelPos(QvxWidget::LabelBottom);
    m_value->setFunctBtnVisible(false);
    m_value->setUnitIcon(WidgetUtils::getUnitIconPath(aeUnit == kUnitDecibel ? 5 : 12, 0, 0));
  }
  m_bar = bind<mwBargraphWithMarkers>("BarGraph");
  if (m_bar != nullptr) {
    m_bar->setLabelVisible(false);
    m_bar->bargraph()->setBarColor(QColor(QStringLiteral("#126699")));
  }
  m_zeroBtn = bind<mwQvxButton>("ZeroBtn");
  styleButton(m_zeroBtn, text("ST_ZEROING"));
  m_unzeroBtn = bind<mwQvxButton>("UnZeroBtn");
  styleButton(m_unzeroBtn, text("ST_UNZEROING"));
  m_zeroTime = bind<mwAdvValue>("ZeroingTime");
  if (m_zeroTime != nullptr) {
    m_zeroTime->setLabelPos(QvxWidget::LabelBottom);
    m_zeroTime->setFunctBtnVisible(true);
    m_zeroTime->setUnitIcon(WidgetUtils::getUnitIconPath(3, 0, 0));
    m_zeroTime->setFunctBtnPixmap(QStringLiteral(":/IMAGES/images/controls/keyboard.svg"));
  }
  if (m_zeroBtn != nullptr) connect(m_zeroBtn, SIGNAL(clicked()), this, SLOT(zeroingPhy()));
  if (m_unzeroBtn != nullptr) connect(m_unzeroBtn, SIGNAL(clicked()), this, SLOT(unzeroingPhy()));
  if (m_zeroTime != nullptr) connect(m_zeroTime->functBtn(), SIGNAL(clicked()), this, SLOT(zeroingTimePhy()));
  makeTimer(SLOT(onTimerZero()));
}

bool r7ktDashZero::startNoiseMeasure() {
  if (deviceState() != kManualState) {
    // No cycle outside manual mode; it starts once the device is back.
    m_ready = false;
    return true;
  }
  m_ready = true;
  return noiseStart(kNoiseArgument, kNoiseStarted);
}

void r7ktDashZero::onTimerZero() {
  // An alarm box shown by a refresh runs an event loop in which the timer
  // would start the next refresh inside this one.
  if (m_inRefresh) return;
  QPointer<r7ktDashZero> self(this);
  m_inRefresh = true;
  struct Reset {
    QPointer<r7ktDashZero> page;
    ~Reset() {
      if (page) page->m_inRefresh = false;
    }
  } reset{self};

  const std::uint32_t state = deviceState();
  if ((state == kManualState) != m_ready) {
    const bool ok = startNoiseMeasure();
    if (!self) return;
    if (!ok) {
      // The page stands still until it is entered again: it shows no value
      // that could pass for a live one.
      if (pageTimer() != nullptr) pageTimer()->stop();
      showValue(m_value, r7ktDashNoValue, 1);
      showState(m_value, 0);
      if (m_bar != nullptr) m_bar->bargraph()->setValue(0.0);
      return;
    }
  }

  R7ZZServerI_StatusRecS rec;
  statusRecord(rec);
  const std::uint8_t set = static_cast<std::uint8_t>(rec.uWord[0] & 0x0Fu);
  m_recordSet = set;
  const std::uint32_t mode = zeroingMode(set);
  if (mode == kZeroModeAuto || mode == kZeroModeManual) {
    if (set != m_lastSet) {
      m_lastSet = set;
      applySet(set);
      if (m_zeroBtn != nullptr) m_zeroBtn->button()->setPushEnabled(true);
      if (m_zeroTime != nullptr) m_zeroTime->setPushEnabled(true);
    }
    showZeroValue(state);
  } else if (mode == 0) {
    m_lastSet = set;
    enableControls(false, false, false);
  }
  // Other modes are none the page knows: it leaves everything as it is.
}

void r7ktDashZero::applySet(std::uint8_t set) {
  // The zero status and the zeroing time belong to the programmed set.
  r7ktDashDevice().command(kSelectSetCode, set, 0, 0, 0);
  latch();
  setupBargraph();
}

void r7ktDashZero::setupBargraph() {
  const double threshold = static_cast<std::int32_t>(dataItem(kGapThresholdItem, dataIndex(0, 0, m_lastSet))) / 1000.0;
  if (m_bar != nullptr) {
    const double full = fullScale(threshold);
    m_bar->bargraph()->setMarker(QStringLiteral("G"), threshold);
    m_bar->bargraph()->setScale(0.0, full, full / 5.0);
  }
  m_zeroingTime = static_cast<std::int32_t>(dataItem(kZeroingTimeItem, dataIndex(0, kGapItem, m_lastSet)));
  showValue(m_zeroTime, m_zeroingTime, kTimeDecimals);
}

void r7ktDashZero::showZeroValue(std::uint32_t deviceState) {
  const R7ZZSrvCliMeasS rec = measured(kGapItem);
  const QString shown = valueText(rec.iValue, 1);
  showValue(m_value, rec.iValue, 1);
  if (m_bar != nullptr) {
    double level = 0.0;
    if (rec.iValue > 0) {
      // The bar shows the value as the text shows it; an over-range value
      // (no number in the text) fills the bar.
      bool ok = false;
      level = shown.toDouble(&ok);
      if (!ok) level = rec.iValue / 1000.0;
    }
    m_bar->bargraph()->setValue(level);
  }
  int status = 2;
  if ((rec.uStat & 0x02u) == 0 || r7ktDashDeviceIdle(deviceState))
    status = 0;
  else if ((rec.uStat & 0x10u) != 0)
    status = 1;
  showState(m_value, status);

  latch();
  // In manual mode the page's own copy tells whether the set is zeroed; in
  // the other modes the device's.
  const std::uint32_t zero =
      deviceState == kManualState ? m_zeroStatus : dataItem(kZeroStatusItem, dataIndex(0, 0, m_lastSet));
  if (zero == kNotZeroed) {
    if (m_unzeroBtn != nullptr) m_unzeroBtn->button()->setPushEnabled(false);
  } else {
    enableControls(true, true, true);
  }
}

void r7ktDashZero::enableControls(bool zero, bool unzero, bool time) {
  if (m_zeroBtn != nullptr) m_zeroBtn->button()->setPushEnabled(zero);
  if (m_unzeroBtn != nullptr) m_unzeroBtn->button()->setPushEnabled(unzero);
  if (m_zeroTime != nullptr) m_zeroTime->setPushEnabled(time);
}

void r7ktDashZero::zeroingPhy() { sendZeroing(); }

void r7ktDashZero::unzeroingPhy() { sendUnzeroing(); }

void r7ktDashZero::zeroingTimePhy() { editZeroingTime(); }

void r7ktDashZero::sendZeroing() {
  m_zeroStatus = kZeroingAsked;
  enableControls(false, false, false);
  const std::uint32_t r = r7ktDashDevice().command(kZeroingCode, dataIndex(0, kGapItem, m_recordSet), 0, 0, 0);
  if (r != R7ZZSRVI_OK) {
    showDeviceZeroing();
    tellRefused("ST_ZEROING_FAIL", r);
    return;
  }
  m_storeNeeded = true;
}

void r7ktDashZero::sendUnzeroing() {
  m_zeroStatus = kNotZeroed;
  enableControls(true, true, true);
  const std::uint32_t r = r7ktDashDevice().command(kUnzeroingCode, dataIndex(0, kGapItem, m_recordSet), 0, 0, 0);
  if (r != R7ZZSRVI_OK) {
    showDeviceZeroing();
    tellRefused("ST_UNZEROING_FAIL", r);
    return;
  }
  m_storeNeeded = true;
}

void r7ktDashZero::showDeviceZeroing() {
  // The server did not take the command: the set's zeroing is what the
  // device reports, and the controls are those of that state.
  latch();
  m_zeroStatus = dataItem(kZeroStatusItem, dataIndex(0, 0, m_lastSet));
  enableControls(true, m_zeroStatus != kNotZeroed, true);
}

void r7ktDashZero::showDeviceZeroingTime() {
  // The page's copy and the widget follow the device, not the entry.
  latch();
  m_zeroingTime = static_cast<std::int32_t>(dataItem(kZeroingTimeItem, dataIndex(0, kGapItem, m_lastSet)));
  showValue(m_zeroTime, m_zeroingTime, kTimeDecimals);
}

void r7ktDashZero::tellRefused(const char* textId, std::uint32_t result) {
  showMessageBox(messageError, text(textId), this, static_cast<int>(result));
}

void r7ktDashZero::editZeroingTime() {
  if (m_keyboard) return;
  QPointer<r7ktDashZero> self(this);
  QString current;
  valueFormat(m_zeroingTime, kTimeScale, kTimeDecimals, current);
  m_keyboard = new QvxKeyboard(QvxKeyboard::KindNumeric, text("ST_ZEROINGTIME"), current, kKeyboardStyle, this);
  QPointer<QvxKeyboard> kb = m_keyboard;
  bool ok = false;
  QString entered = kb->execKB(&ok);
  // The page (and the keyboard with it) may have gone while it was open.
  if (!self) return;
  delete kb.data();
  m_keyboard = nullptr;
  if (!ok || entered.isEmpty()) return;

  std::int32_t value = 0;
  const bool number = isNumber(entered);
  if (!number || valueRangeCheck(entered, kTimeScale, kTimeDecimals, 0, kTimeMax, &value) < 0) {
    if (!number) {
      // The range check's message, as for a value beyond the limits.
      QString low, high;
      valueFormat(0, kTimeScale, kTimeDecimals, low);
      valueFormat(kTimeMax, kTimeScale, kTimeDecimals, high);
      entered = QCoreApplication::translate("QObject", "ST_OUT_OF_RANGE") + QStringLiteral("\n(") + low +
                QStringLiteral(" \u00F7 ") + high + QStringLiteral(")");
    }
    showMessageBox(messageError, entered, this, -1);
    return;
  }
  if (value == m_zeroingTime) return;
  r7ktDashDeviceI& dev = r7ktDashDevice();
  std::uint32_t r =
      dev.command(kZeroingTimeCode, dataIndex(0, kGapItem, m_recordSet), static_cast<std::uint32_t>(value), 0, 0);
  const char* failure = "ST_ZEROINGTIME_FAIL";
  if (r == R7ZZSRVI_OK) {
    m_zeroingTime = value;
    r = dev.request(kStoreSetRequest);
    failure = "ST_ZEROING_STORE_FAIL";
  }
  if (r != R7ZZSRVI_OK) {
    showDeviceZeroingTime();
    tellRefused(failure, r);
    return;
  }
  if (m_zeroTime != nullptr) m_zeroTime->advValue()->valueLabel()->setText(entered);
}

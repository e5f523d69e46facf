#pragma once
// What every dashboard page shares: the device-cycle protocol of entering
// and leaving the page, the first-entry binding of the form's widgets, the
// page timer, and the reads and the display of measured values.
//
// A page that starts its cycle on entry describes the cycle in a CycleSpec
// and calls cycleEnter / cycleLeave from its enterDash / leaveDash:
//
//   1. outside manual mode (device state 12) nothing happens: false;
//   2. on the first entry the data image is latched (request 19), the
//      measure unit read, the form's widgets bound (bindWidgets) and the
//      page timer made;
//   3. a page that already runs answers true and sends nothing;
//   4. command 24 starts the cycle {cycle << 8, argument, 0, 1};
//   5. a failed command, or (pages that await one) a setup status other
//      than 0 and the expected one within 2 s, stops the cycle again
//      (start flag 0), shows the page's failure text and answers false;
//   6. otherwise the page refreshes once, its timer starts, and it runs.
//
// Leaving a running page stops its timer and its cycle. Pages that start
// their cycle from a button (automatic balancing, homing) and pages without
// a cycle use the pieces below in their own order.
//
// Form widgets that a form lacks stay null: the page then shows what it
// can and never touches the missing one (a warning names it once).
#include <QString>
#include <cstdint>

#include "dashbviewer.h"
#include "r7zzserveri.h"

class QTimer;
class mwAdvValue;
class mwAnalogGauge;

class r7ktDashBase : public DashboardViewer {
  Q_OBJECT

 public:
  // A page's device cycle.
  struct CycleSpec {
    int cycle = 0;                   // device cycle number (byte 1 of word 1)
    std::uint32_t argument = 0;      // word 2
    bool awaitsSetupStatus = false;  // the start waits for status item 112
    std::uint32_t setupStatus = 0;   // the status that means started
    const char* failTextId = "";     // message id shown when the start fails
  };

  ~r7ktDashBase() override;

  // True while the page timer ticks (and, on pages with a cycle started on
  // entry, the cycle runs).
  bool isRunning() const { return m_running; }
  // The page timer; null until the first entry that binds the widgets.
  QTimer* pageTimer() const { return m_timer; }

 protected:
  r7ktDashBase(int pageKind, QWidget* parent);

  // --- The protocol (see above).
  bool cycleEnter(const CycleSpec& spec);
  void cycleLeave(const CycleSpec& spec);

  // First entry: find and set up the form's widgets and make the page timer
  // (makeTimer) with the page's refresh slot. vibUnit is the measure unit
  // read from item 63 (4 = mm/s).
  virtual void bindWidgets(std::uint32_t vibUnit) = 0;
  // The page's refresh slot, called once directly when the page starts.
  virtual void refresh() = 0;

  // --- Pieces.
  // The data latch (request 19); its result.
  std::uint32_t latch();
  // Item 63 with the sub-index in byte 1: the measure unit of a quantity
  // (3: vibration).
  std::uint32_t readMeasureUnit(int subIndex);
  // The page timer, made once with the page as parent, timeout() connected
  // to slot (SLOT(onTimer...())) of this page.
  void makeTimer(const char* slot);
  // Starts the timer with the refresh period and marks the page running;
  // stops it and clears the mark.
  void startTimer();
  void stopTimer();
  // Command 24 with the cycle record of spec and the start flag; the
  // command's result.
  std::uint32_t sendCycle(const CycleSpec& spec, bool start);
  // Waits for status item 112 after a start: 0 keeps waiting (10 ms
  // apart), `expected` means started (true), any other value failed
  // (false); still 0 after 2 s counts as started.
  bool waitSetupStatus(std::uint32_t expected);
  // Status item 112 now (0 when it cannot be read).
  std::uint32_t setupStatus();
  // The device state of plane 0 (12: manual mode).
  std::uint32_t deviceState();
  // Status record 0; false (record zeroed) when it cannot be read.
  bool statusRecord(R7ZZServerI_StatusRecS& rec);
  // A data item by index word; 0 when it cannot be read.
  std::uint32_t dataItem(std::int32_t item, std::uint32_t index);
  // Measured item of plane 0. A record that cannot be read shows no value
  // (status 0, value 0x80000000), never what was read before.
  R7ZZSrvCliMeasS measured(std::uint8_t item);
  // Sleeps on the device's clock.
  void pause(std::uint32_t ms);
  // Message box of kind "alarm" with the text id translated in the page's
  // class context, no code.
  void showFailure(const char* textId);
  // Text id translated in the page's class context.
  QString text(const char* textId) const;

  // The form widget objectName as class W; null (with a warning) when the
  // form has none of that class. A form gives a widget its caption as the
  // text id in the widget's dynamic property "labelId".
  template <typename W>
  W* bind(const char* objectName) {
    W* w = qobject_cast<W*>(pageWidget(QString::fromLatin1(objectName)));
    if (w == nullptr)
      warnMissing(objectName);
    else
      applyCaption(w);
    return w;
  }
  // Value widget set-up: caption below, function button hidden, unit icon.
  static void setupValue(mwAdvValue* w, const QString& iconPath);
  // Unit icon of a vibration value (mm/s for unit 4, else um), of the
  // speed and of the phase.
  static QString vibIconPath(std::uint32_t vibUnit);
  static QString speedIconPath();
  static QString phaseIconPath();
  // Text of a measured value (valueFormat with scale 1000).
  static QString valueText(std::int32_t raw, int decimals);
  // Writes the value's text to the widget; sets the widget's state.
  static void showValue(mwAdvValue* w, std::int32_t raw, int decimals);
  // The same with " --- " for no value (valueFormatAlt).
  static void showValueAlt(mwAdvValue* w, std::int32_t raw, int decimals);
  static void showState(mwAdvValue* w, int state);
  // A measured value on a gauge, in its unit. A record without a value, or
  // one beyond the measuring range, clears the gauge (no needle, " --- "):
  // the marker is never handed on as a number.
  static void showGauge(mwAnalogGauge* w, std::int32_t raw);

 private:
  void warnMissing(const char* objectName) const;
  static void applyCaption(QWidget* w);

  QTimer* m_timer = nullptr;
  bool m_running = false;
};

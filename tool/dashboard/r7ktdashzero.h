#pragma once
// AE zeroing dashboard: zeroes the acoustic-emission gap channel of plane 0
// and sets its zeroing time. It shows the live gap value as a number and as
// a bar with the gap threshold as marker "G", and offers the zero button,
// the unzero button and the zeroing time (0.000 .. 5.000 s, entered on the
// keyboard). Form "wb_zero.ui": Title, Value, ZeroingTime (mwAdvValue),
// BarGraph (mwBargraphWithMarkers), ZeroBtn, UnZeroBtn (mwQvxButton).
//
// The page follows the device's current program set, to which the zeroing
// and its time belong; while the set's zeroing mode is off the controls are
// disabled and the value stands still. While the page is shown in manual
// mode the device's noise-measuring cycle 7 runs. A zeroing or unzeroing is
// stored in the device when the page is left. A zeroing, unzeroing or
// zeroing time the server does not take, and a store it reports failed, are
// told with the server's code; the page then shows the zeroing and the
// zeroing time as the device holds them.
#include <QPointer>
#include <cstdint>

#include "qvxkeyboard.h"
#include "r7ktdashaecycle.h"
#include "r7zztrace.h"

class mwAdvValue;
class mwBargraphWithMarkers;
class mwQvxButton;

class r7ktDashZero : public r7ktDashAeCycle {
  Q_OBJECT

 public:
  // zeroStatus: the set's AE zero status (item 121) when the page is made;
  // 0x80000000 means not zeroed.
  r7ktDashZero(int pageKind = 0, unsigned int zeroStatus = kNotZeroed, QWidget* parent = nullptr);
  ~r7ktDashZero() override { R7ZZ_TRACE_DTOR("dashboard/r7ktdashzero.h", "~r7ktDashZero"); }

  // Stops the page: the cycle (manual mode), a pending store, an open keyboard.
  void leaveDash() override;
  // Starts the page; false when the set's zeroing is off or cycle 7 could
  // not be started.
  bool enterDash() override;

  static constexpr std::uint32_t kNotZeroed = 0x80000000u;
  // The page's copy while a zeroing it asked for is under way.
  static constexpr std::uint32_t kZeroingAsked = 0xFFFFFFFFu;

  // Full scale of the bar for a gap threshold (the shown unit): 10, 20, 50
  // or 100.
  static double fullScale(double threshold);

  // State for tests.
  std::uint32_t zeroStatus() const { return m_zeroStatus; }
  std::int32_t zeroingTime() const { return m_zeroingTime; }
  bool storeNeeded() const { return m_storeNeeded; }
  bool ready() const { return m_ready; }
  int lastSet() const { return m_lastSet; }
  QvxKeyboard* keyboard() const { return m_keyboard.data(); }

 public slots:
  // One refresh (every 100 ms while the page runs).
  void onTimerZero();
  void zeroingPhy();
  void unzeroingPhy();
  void zeroingTimePhy();

 protected:
  void bindWidgets(std::uint32_t aeUnit) override;
  void refresh() override { onTimerZero(); }

 private:
  bool startNoiseMeasure();
  // The set became the device's programmed set: reload its values.
  void applySet(std::uint8_t set);
  // The bar's scale and marker from the set's gap threshold; the set's
  // zeroing time.
  void setupBargraph();
  // The gap value, the bar, the value's state and the buttons.
  void showZeroValue(std::uint32_t deviceState);
  void sendZeroing();
  void sendUnzeroing();
  void editZeroingTime();
  void enableControls(bool zero, bool unzero, bool time);
  // After a command the server did not take: the zero status, and the
  // zeroing time, as the device holds them.
  void showDeviceZeroing();
  void showDeviceZeroingTime();
  // A command or store the server did not take or the device did not
  // acknowledge: an alarm with the result code.
  void tellRefused(const char* textId, std::uint32_t result);
  // The zeroing mode (bits 8-11 of the AE configuration word) of the set.
  std::uint32_t zeroingMode(std::uint8_t set);

  mwAdvValue* m_value = nullptr;
  mwBargraphWithMarkers* m_bar = nullptr;
  mwQvxButton* m_zeroBtn = nullptr;
  mwQvxButton* m_unzeroBtn = nullptr;
  mwAdvValue* m_zeroTime = nullptr;
  bool m_ready = false;
  bool m_storeNeeded = false;
  std::uint8_t m_lastSet = 0xFF;
  // The program set the page's reads and the zeroing time address.
  std::uint8_t m_recordSet = 0;
  std::int32_t m_zeroingTime = 0;
  std::uint32_t m_zeroStatus;
  QPointer<QvxKeyboard> m_keyboard;
  bool m_inRefresh = false;
};

#pragma once
// Acoustic-emission page: the gap and the crash level as numbers and as
// bargraphs that carry the gap and crash thresholds of the active set. In
// manual mode the device runs its noise-measuring cycle (cycle 7) while the
// page is shown; the page follows the device's readiness: when the device
// leaves manual mode it only notes that the cycle no longer runs, and when
// the device is back it starts the cycle again. Form "wb_ae.ui": GapValue,
// CrashValue (mwAdvValue), GapBargraph, CrashBargraph
// (mwBargraphWithMarkers).
#include <cstdint>

#include "r7ktdashaecycle.h"
#include "r7zztrace.h"

class mwAdvValue;
class mwBargraphWithMarkers;

class r7ktDashAe : public r7ktDashAeCycle {
  Q_OBJECT

 public:
  r7ktDashAe(int pageKind = 0, QWidget* parent = nullptr);
  ~r7ktDashAe() override { R7ZZ_TRACE_DTOR("dashboard/r7ktdashae.h", "~r7ktDashAe"); }

  // Binds the form on the first entry (in any device state), starts the
  // noise measurement when the device is ready, and the refresh. False only
  // when the device refused the start.
  bool enterDash() override;
  // Stops the refresh, and the cycle when the device is in manual mode.
  void leaveDash() override;

  // State for tests: the set whose thresholds the bargraphs show (-1 none
  // yet), whether the noise cycle was started while the device was ready,
  // and the two full scales.
  std::int32_t shownSet() const { return m_shownSet; }
  bool isMeasuring() const { return m_measuring; }
  double gapFullScale() const { return m_gapFullScale; }
  double crashFullScale() const { return m_crashFullScale; }

 public slots:
  void onTimerAe();

 protected:
  void bindWidgets(std::uint32_t aeUnit) override;
  void refresh() override { onTimerAe(); }

 private:
  // Starts cycle 7 when the device is ready; outside manual mode only
  // notes that nothing is measured (true). False when the device refused
  // the start (the alarm was shown).
  bool startNoiseMeasure();
  // Selects the set on the device, reads its thresholds and sets the
  // bargraphs' markers and scales.
  void setupBargraphs(int set);

  mwAdvValue* m_gapValue = nullptr;
  mwAdvValue* m_crashValue = nullptr;
  mwBargraphWithMarkers* m_gapBar = nullptr;
  mwBargraphWithMarkers* m_crashBar = nullptr;

  std::int32_t m_shownSet = -1;
  bool m_measuring = false;
  double m_gapFullScale = 0.0;
  double m_crashFullScale = 0.0;
};

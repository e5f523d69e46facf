#pragma once
// Spectrum page: the device's 256-line amplitude spectrum of one of three
// frequency bands as a histogram, with the spindle speed, the frequency and
// the amplitude at the histogram's cursor, a band selector, a selector of
// the amplitude axis' full scale (off while the axis scales itself) and a
// button that switches the frequency unit between kHz and rpm (kept in the
// setting "spec/fftUnit"). It runs no device cycle and shows in any mode:
// while it is shown it holds the server's monitor telegram of its band
// (command 8), which keeps the spectrum block of the comm block filled.
// Form "wb_spec.ui": RpmValue, AccValue, FreqValue (mwAdvValue),
// AccHistogram (mwHistogram), AccHistoVal and FreqHistoVal (mwSelector).
#include <QString>
#include <QVector>
#include <cstdint>

#include "r7ktdashbase.h"
#include "r7zztrace.h"

class mwAdvValue;
class mwHistogram;
class mwSelector;

class r7ktDashSpec : public r7ktDashBase {
  Q_OBJECT

 public:
  r7ktDashSpec(int pageKind = 0, QWidget* parent = nullptr);
  ~r7ktDashSpec() override { R7ZZ_TRACE_DTOR("dashboard/r7ktdashspec.h", "~r7ktDashSpec"); }

  // Binds the form on the first entry, asks for the band's spectrum and
  // starts the refresh; always true.
  bool enterDash() override;
  // Stops the refresh and gives the band's spectrum up.
  void leaveDash() override;

  // The bands: 0 (mask 2), 1 (mask 4, eight times as wide) and -1 (mask 8,
  // an eighth as wide), in the order the band selector lists them.
  static std::uint32_t bandMask(int band);
  // Width of one spectrum line of a band, in kHz or rpm.
  static double lineWidth(int band, bool kHz);
  // The band selector's text of a band: the span of the 256 lines.
  static QString bandText(int band, bool kHz);
  // Frequency at a cursor line: in Hz (kHz shown with three decimals) or
  // in rpm, cut to a whole number.
  static std::int32_t cursorFrequency(int line, int band, bool kHz);

  // State for tests.
  int band() const { return m_band; }
  bool unitIsKHz() const { return m_kHz; }
  std::int32_t amplitudeFullScale() const { return m_fullScale; }

 public slots:
  void onTimerSpec();
  // The amplitude selector's text is the new full scale of the amplitude
  // axis (0.001 .. 4.000; beyond it the nearer end).
  void AccChanged();
  // The previous and the next band (0, 1, -1, round).
  void FreqLeft();
  void FreqRight();
  // Switches the frequency unit and keeps it for the next page.
  void FUnitSelect();

 protected:
  void bindWidgets(std::uint32_t unused) override;
  void refresh() override { onTimerSpec(); }

 private:
  // Command 8 for the mask of the band: add (hold) or release.
  void monitorBand(int band, bool add);
  void changeBand(int band);
  // What follows the unit: the band texts, the button, the frequency icon
  // and the frequency axis.
  void showUnit();
  void showFrequencyAxis();

  mwAdvValue* m_rpmValue = nullptr;
  mwAdvValue* m_accValue = nullptr;
  mwAdvValue* m_freqValue = nullptr;
  mwHistogram* m_histogram = nullptr;
  mwSelector* m_accSelector = nullptr;
  mwSelector* m_bandSelector = nullptr;

  bool m_firstDraw = true;
  int m_band = 0;
  bool m_kHz = true;
  bool m_autoscaleShown = true;
  std::int32_t m_fullScale = 1000;
  QVector<double> m_lines;
};

#pragma once
// A round gauge (voltage, temperature) on a 270 degree arc, with coloured
// zones from the thresholds, a needle and the value as a number below the
// centre.
//
// Zones: the thresholds split the scale. With the scale direction false
// (the default) low values are the bad ones: below the first threshold is
// the alarm zone, between the first and the second the warning zone, above
// the last the good zone. With the scale direction true high values are the
// bad ones (a temperature): above the last threshold is the alarm zone,
// between the second-to-last and the last the warning zone, below the good
// zone. A single threshold makes just an alarm and a good zone.
#ifndef T4KVR_HAVE_QWT
#error "the measurement widgets need Qwt 6.1 (libqwt-qt5-dev)"
#endif
#include <QList>
#include <qwt_dial.h>

class AnalogGauge : public QwtDial {
  Q_OBJECT
 public:
  enum ZoneE { ZoneNone = 0, ZoneGood = 1, ZoneWarning = 2, ZoneAlarm = 3 };

  explicit AnalogGauge(QWidget* parent = nullptr);

  // Scale from min to max with at most maxMajor labelled steps and
  // maxMinor minor ticks per step (0: Qwt's choice).
  void setScale(double min, double max, int maxMajor, int maxMinor);
  void setThresholds(const QList<double>& thresholds);
  // The measured value. Values outside the scale park the needle at the
  // scale's end and show the number in the alarm colour; the no-value
  // marker of the device (0x80000000 / 1000, or anything at or below it,
  // or NaN) hides the needle and shows " --- ".
  void setGaugeValue(double value);
  // No value to show: no needle, " --- ".
  void clearGaugeValue();
  void setDecimalValue(int decimals);
  void setScaleDirection(bool highIsBad);

  double gaugeValue() const { return m_value; }
  bool hasGaugeValue() const;
  double needleValue() const;  // where the needle points
  bool isOutOfScale() const;
  QString valueText() const;
  QList<double> thresholds() const { return m_thresholds; }
  int decimalValue() const { return m_decimals; }
  bool scaleDirection() const { return m_highIsBad; }
  double scaleMin() const { return m_min; }
  double scaleMax() const { return m_max; }
  int maxMajor() const { return m_maxMajor; }
  int maxMinor() const { return m_maxMinor; }
  // Zone of a value on this gauge; the value's own zone colours the number.
  ZoneE zoneOf(double value) const;

  QSize sizeHint() const override;

 protected:
  void drawScaleContents(QPainter* painter, const QPointF& center, double radius) const override;
  void drawNeedle(QPainter* painter, const QPointF& center, double radius, double direction,
                  QPalette::ColorGroup colorGroup) const override;

 private:
  double m_min = 0.0;
  double m_max = 100.0;
  int m_maxMajor = 10;
  int m_maxMinor = 0;
  QList<double> m_thresholds;
  double m_value = 0.0;
  int m_decimals = 0;
  bool m_highIsBad = false;
};

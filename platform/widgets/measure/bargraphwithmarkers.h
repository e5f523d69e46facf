#pragma once
// A bar graph with a linear scale and named markers: the dashboards show a
// measured level against the limits of the active parameter set ("L1",
// "L2", "G", "C"). Horizontal when the widget is wider than tall, vertical
// otherwise.
#include <QColor>
#include <QList>
#include <QString>
#include <QVector>
#include <QWidget>

class BargraphWithMarkers : public QWidget {
  Q_OBJECT
 public:
  struct Marker {
    QString label;
    double value;
  };

  explicit BargraphWithMarkers(QWidget* parent = nullptr);

  // Scale from min to max with a labelled tick every step. A step of 0 or
  // less divides the scale in five; a range that is empty or reversed is
  // kept for the getters but drawn as min .. min + 1.
  void setScale(double min, double max, double step);
  // The level shown; values beyond the scale fill the bar to its end and
  // show an over-range or under-range sign.
  void setValue(double value);
  void setBarColor(const QColor& color);
  // Places the marker with this label; a marker of the same label is moved,
  // not added twice.
  void setMarker(const QString& label, double value);
  bool removeMarker(const QString& label);
  void clearMarkers();

  double value() const { return m_value; }
  double shownValue() const;  // the value clamped to the scale
  bool isOverRange() const;
  bool isUnderRange() const;
  double scaleMin() const { return m_min; }
  double scaleMax() const { return m_max; }
  double scaleStep() const { return m_step; }
  QColor barColor() const { return m_barColor; }
  QList<Marker> markers() const { return m_markers; }
  bool hasMarker(const QString& label) const;
  double markerValue(const QString& label) const;  // NaN when absent
  // Values at which the scale carries a labelled tick.
  QVector<double> scaleTicks() const;
  bool isHorizontal() const { return width() >= height(); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double drawMin() const;
  double drawMax() const;
  double fraction(double v) const;  // 0..1 along the scale, clamped
  QString tickText(double v) const;

  double m_min = 0.0;
  double m_max = 1.0;
  double m_step = 0.2;
  double m_value = 0.0;
  QColor m_barColor;
  QList<Marker> m_markers;
};

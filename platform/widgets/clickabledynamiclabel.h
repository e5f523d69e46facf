#pragma once
// Value text of a measurement widget: a label whose font grows or shrinks so
// that the text always fills its space (values change width while they
// update), and which reports touches with clicked().
#include <QLabel>

class ClickableDynamicLabel : public QLabel {
  Q_OBJECT
 public:
  explicit ClickableDynamicLabel(QWidget* parent = nullptr);

  // Sets the text and fits the font to it.
  void setText(const QString& text);
  QString text() const { return QLabel::text(); }

  // Largest and smallest pixel size the fitted font may take.
  void setMaxPixelSize(int px);
  void setMinPixelSize(int px);
  // Pixel size the last paint used (0 before the first paint).
  int fittedPixelSize() const { return m_fitted; }
  // Pixel size that fits text into size (for layout and tests).
  int fitPixelSize(const QString& text, const QSize& size) const;

  void setClickEnabled(bool enabled) { m_clickEnabled = enabled; }
  bool isClickEnabled() const { return m_clickEnabled; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  int m_maxPx = 96;
  int m_minPx = 6;
  int m_fitted = 0;
  bool m_pressed = false;
  bool m_clickEnabled = true;
};
